#pragma once
// Reference tables beside the network: wire catalogue "kat_lin", transformer
// windings "kat_tr", districts "region" and corona lines "korona"; their
// column positions, element names and the loaders that turn the catalogues
// and the district list into numbers with a lookup by key.

#include "tablestore.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <map>
#include <vector>

// Districts have no global attribute list; this is the fixed one.
extern const QStringList attrRegion; // "number", "name", "print", "color"

// Corona line constructions; "konstr" stores the index.
extern const QStringList KoronaKonstr;

struct RefTableInfo {
    QString name;     // base name of the file
    QString rowElem;
    QString rootElem; // root as the reference windows write it
    QString netGroup; // group element of a network file (and root by the unpacking)
    const QStringList* attrs;
};
extern const RefTableInfo katLinTable; // "kat_lin", "Wire", "katalog_wire"
extern const RefTableInfo katTrTable;  // "kat_tr", "Obm_tr", "katalog_obm_tr"
extern const RefTableInfo regionTable; // "region", "region", "regions" / "Regions"
extern const RefTableInfo koronaTable; // "korona", "korona", "kors" / "Kors"

namespace LinCol { enum : int { name, Unom, S, KL, R, X, B, Count }; }
namespace TrCol { enum : int { name, Unom, Obm, S, R, X, Px, Qx, Count }; }
namespace RegCol { enum : int { number, name, print, color, Count }; }
namespace KorCol { enum : int { name, raion, urab, otkl, S, konstr, dl, npl, w1, w2, w3, Count }; }

// The loaders read their file from Velmor_PATH when constructed. A missing
// file leaves them empty without a word; a damaged one is named in the
// warning "Файл поврежден -", keeps the rows before the damage and sets
// damaged. Rows may stand at any depth. When two rows share a key the map
// points to the later. The catalogues read their numbers as every reader of
// the files does (numberCell; whole columns through wholeCell): a cell that
// holds no number of its column reads 0 and is listed in bad, so that a
// caller never takes a catalogue it could read only in part.

// "kat_lin.xml", rows "Wire"; a missing attribute reads as "".
class ReadKatLin {
public:
    ReadKatLin();
    std::vector<double> R;    // Ohm/km
    std::vector<double> X;    // Ohm/km
    std::vector<double> B;    // µS/km
    std::vector<double> Unom; // kV
    std::vector<QString> name;
    std::vector<int> S;       // mm²
    std::vector<int> KL;      // 1 cable, 0 overhead
    std::map<QString, int> nameIndex;
    QVector<BadNumber> bad;
    bool damaged = false;
};

// "kat_tr.xml", rows "Obm_tr"; a missing attribute reads as "0". The winding
// number is not kept.
class ReadKatTR {
public:
    ReadKatTR();
    std::vector<double> R;    // Ohm
    std::vector<double> X;    // Ohm
    std::vector<double> Qx;   // kvar
    std::vector<double> Px;   // kW
    std::vector<double> Unom; // kV
    std::vector<QString> name;
    std::vector<int> S;       // kVA
    std::map<QString, int> nameIndex;
    QVector<BadNumber> bad;
    bool damaged = false;
};

// "region.xml", rows "region"; a missing attribute reads as "0".
class ReadRaion {
public:
    ReadRaion();
    std::vector<QString> number; // compared as text
    std::vector<QString> name;
    std::vector<QString> color;  // "rgb(r,g,b)"
    std::vector<int> print;      // 1: admitted to the loss reports
    std::map<QString, int> numberIndex;
    // "print" cells that are no whole number (read as 0).
    QVector<BadNumber> badNumbers;
};

// A catalogue row as a message names it: its mark and voltage class.
QString catalogueRowName(const QStringList& row);

// The row reader behind the loaders, for other reference readers: rows of
// elem at any depth of Velmor_PATH + fileName, cells trimmed, missing
// attributes set to defaultText. damaged (when given) tells a damaged file.
QVector<QStringList> readRefRows(const QString& fileName, const QString& elem,
                                 const QStringList& attrs, const QString& defaultText,
                                 bool* damaged = nullptr);
