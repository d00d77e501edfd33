#pragma once
// The one way a working table is saved from what a window or editor holds:
// the rows it read are kept with the key they had then; a save puts only
// what was changed, added and deleted since onto the file as it is at that
// moment, keeping every other row, cell and the file's order, and asks where
// both sides changed the same thing.

#include "tablestore.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// A flat table file: Velmor_PATH + name + ".xml".
struct TableSpec {
    QString name;       // base name of the file
    QStringList attrs;  // attribute names = columns, in order
    QString rowElem;    // element of one row
    QString rootElem;   // root element written by the save
};

class TableDoor {
public:
    // keyCol: the column that tells rows apart (node number, branch id);
    // -1 finds a row by its place in the file.
    explicit TableDoor(const TableSpec& spec, int keyCol = -1);

    const TableSpec& spec() const { return m_spec; }
    int keyColumn() const { return m_keyCol; }
    void setKeyColumn(int col) { m_keyCol = col; }
    // How the conflict question names a column (default: its attribute).
    void setColumnNames(const QStringList& names) { m_colNames = names; }

    // The rows as read; row i of base has origin i.
    void setBase(const ShablonTable& rows) { m_base = rows; m_stamp.clear(); }
    void appendBase(const ShablonTable& rows) { m_base += rows; m_stamp.clear(); }
    // Says that base is exactly what the file holds now, so that a save
    // finding the file unchanged need not read its rows again.
    void stampFile();
    const ShablonTable& base() const { return m_base; }

    enum class Outcome {
        Merged,   // merged() is what to write
        Declined, // the user kept nothing of the save (Отмена)
    };
    // mine: the rows as held now. origins[i]: the base row mine[i] was read
    // as, -1 for a row added; empty: found by the key column. name(i): how a
    // box names mine[i] (default: by key or place). The file is re-read
    // now; a missing file takes mine whole, a damaged one only after a
    // question.
    Outcome merge(const ShablonTable& mine, const QVector<int>& origins = {},
                  const std::function<QString(int)>& name = nullptr);
    // The same with the file's rows given (read by the caller just now).
    Outcome mergeOnto(const ShablonTable& now, const ShablonTable& mine,
                      const QVector<int>& origins = {},
                      const std::function<QString(int)>& name = nullptr);

    // Takes mine as the whole new table (a file the user agreed to replace).
    void replaceWhole(const ShablonTable& mine);

    const ShablonTable& merged() const { return m_merged; }
    // Where mine[i] stands in merged(), or -1 when the file's deletion was kept.
    const QVector<int>& placeOfMine() const { return m_placeOfMine; }
    // True when nothing was changed, added or deleted.
    bool unchanged() const { return m_unchanged; }

    // Writes merged() with its ".bak"; once in place it is the new base.
    bool write(EmptyTable empty = EmptyTable::Refuse);
    // merged() into a set; call written() once the set is committed.
    void addTo(TableSetWriter& set) const;
    void written();

private:
    QString keyOf(const QStringList& row) const;
    QString defaultName(const QStringList& row, int place) const;
    QString columnName(int col) const;

    TableSpec m_spec;
    int m_keyCol;
    QStringList m_colNames;
    ShablonTable m_base;
    ShablonTable m_merged;
    QVector<int> m_placeOfMine;
    bool m_unchanged = true;
    // Digest of the file's bytes when base is exactly its rows; else empty.
    QByteArray m_stamp;
};
