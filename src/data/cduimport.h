#pragma once
// Import of a network from a "ЦДУ" card file into the working node and
// branch tables. The whole network is built in memory first; the tables are
// written only when every card was understood.

#include "tablestore.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <QStringList>

class ReadKatLin;
class ReadKatTR;

enum CduImportResult : int {
    CduLoaded = 0,
    CduNotOpened = 1,  // the file cannot be opened; nothing written
    CduRefused = 2,    // garbled cards or no node card; nothing written
    CduNotWritten = 3  // a table could not be written; the old tables stay
};

// path: complete path of the card file. Replaces "uzl.xml" and "vtv.xml"
// (the table store keeps the previous ones as ".bak") and says
// "Данные загружены". A line that ends early reads as blank fields; lines
// that are no card of the network are passed over. Every garbled card is
// named with its line in one warning, and then no table is touched.
// mayWrite, when given, is asked once the cards are read and found good,
// before anything is written: false writes nothing, silently (CduRefused).
int ImportCDU(QString path, const std::function<bool()>& mayWrite = nullptr);

// The network of a card text, built in memory; nothing is written.
struct CduNetwork {
    ShablonTable uzl;     // rows of attrUzl, in node card order
    ShablonTable vtv;     // rows of attrVtv, in branch card order
    QStringList problems; // "Строка N: ..." per garbled card; tables empty then
};

// text: the file's bytes, UTF-8. The catalogues give the estimated line and
// transformer columns.
CduNetwork readCduCards(const QByteArray& text, const ReadKatLin& lin, const ReadKatTR& tr);
