#pragma once
// A network file: the six working tables of one network (nodes, branches,
// wire catalogue, transformer windings, corona lines, districts) in one XML
// document, kept in the folder "net". Also the node-coordinate table "coord"
// that unpacking a network file may bring along.

#include "tablestore.h"

#include <QString>
#include <QStringList>
#include <functional>

// Coordinate table "coord": root "net_coord", rows "Coord".
extern const QStringList attrCoord; // "number", "Xk", "Yk", "Bus_H"
namespace CoordCol {
enum : int {
    number, // node number
    Xk,     // steps of 50 drawing units
    Yk,     // steps of 50 drawing units
    Bus_H,  // bus length, steps of 5 drawing units
    Count
};
}

// One table of a network file: its group element in the file, its row
// element, and the working table it comes from and goes back to.
struct NetGroupInfo {
    QString group;     // group element in the network file
    QString rowElem;
    QString table;     // base name of the working table
    QString tableRoot; // root written when the table is unpacked
    const QStringList* attrs;
};
// The six groups in file order: nodes, branches, wires, windings, corona
// lines, districts.
const QVector<NetGroupInfo>& netGroups();

// Packs the working tables of Velmor_PATH into the network file at path (a
// complete path, used as given, no ".bak"). A missing working table warns
// "Отсутствует файл -" and its group is written empty. A damaged working
// table, or a file that cannot be written, leaves path as it was and warns
// "Невозможно создать файл -"+path. True when the file is in place.
bool CreateNet(const QString& path);

// Unpacks the network file at path (a complete path) into the working
// tables, each with its ".bak", and into "coord" when
// the file holds "Coord" rows. Rows are found by element name at any depth.
// A kind without rows warns "Пустая таблица -" and keeps its table. Nothing
// is written when the file is missing ("Отсутствует файл -") or damaged
// ("Файл поврежден -"); the tables are written as one set, so that when one
// cannot be written none is replaced and the warning names it. True when
// every table that had rows was replaced. mayWrite, when given, is asked
// once the file is read and found good, before anything is written: false
// writes nothing, silently (the windows' question was declined).
bool LoadNet(const QString& path, const std::function<bool()>& mayWrite = nullptr);

// The coordinate table of the working directory, through the table store.
ShablonTable readCoord(TableRead* status = nullptr);
