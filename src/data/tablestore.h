#pragma once
// The flat XML table store: one root element holding one empty element per
// row, one attribute per column, columns in the order of an attribute list.

#include <QStringList>
#include <QVector>

typedef QVector<QStringList> ShablonTable;

enum class TableRead {
    Ok,
    Missing, // file missing or unreadable; the table is empty
    Damaged  // XML error; the rows before it are returned
};

// Reads Velmor_PATH + name + ".xml": one row per element elem at any depth.
// A missing file warns "Отсутствует файл -", a damaged one "Файл поврежден -";
// status (when given) tells the caller which.
ShablonTable ReadShablonXML(const QString& name, const QStringList& attrs, const QString& elem,
                            TableRead* status = nullptr);

enum class EmptyTable {
    Refuse,     // warn "Пустая таблица -" and write nothing
    WriteRoot   // write the root element alone
};

// Writes rows as Velmor_PATH + name + ".xml", keeping the previous file as
// ".bak". Returns true when the new file is in place; a file that cannot be
// written is left as it was and "Невозможно создать файл -" is shown.
bool saveShablonXML(const QString& name, const QStringList& attrs, const QString& rowElem,
                    const QString& rootElem, const ShablonTable& rows,
                    EmptyTable empty = EmptyTable::Refuse);

// Cell helpers used by every reader of the tables: an empty or unreadable
// number counts as 0.
double cellDouble(const QStringList& row, int col);
int cellInt(const QStringList& row, int col);
QString cell(const QStringList& row, int col);
