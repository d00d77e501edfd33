#pragma once
// The flat XML table store: one root element holding one empty element per
// row, one attribute per column, columns in the order of an attribute list.

#include "safefile.h"

#include <QStringList>
#include <QStringRef>
#include <QVector>
#include <functional>
#include <vector>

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

// One row of a flat table while it is being read: each cell a trimmed view
// of the parser's text, empty for an absent attribute. Valid only inside the
// call that receives it; it spares the large tables a copy of every cell.
class TableRowView {
public:
    int size() const { return int(m_cells.size()); }
    QStringRef at(int col) const { return m_cells[size_t(col)]; }

private:
    friend class TableRowReader;
    std::vector<QStringRef> m_cells;
};

// The rows of ReadShablonXML handed one at a time to row, with the same
// cells, warnings and status, but without building the table. A plain file
// as our writers make it is read by a quick reader of its own (quick, when
// given, says so); any other goes through the full XML reader.
void readShablonRows(const QString& name, const QStringList& attrs, const QString& elem,
                     const std::function<void(const TableRowView&)>& row,
                     TableRead* status = nullptr, bool* quick = nullptr);

// The same for a plain file as our writers make it, read whole by the quick
// reader without a word (safe on any thread). False, with no row handed on,
// when the file needs readShablonRows: missing, marked, damaged or written
// otherwise.
bool readShablonRowsQuietly(const QString& name, const QStringList& attrs, const QString& elem,
                            const std::function<void(const TableRowView&)>& row);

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

// Tables (and other files) that only make sense together, written as one
// set: every file holds the new content, or every file stays as it was and
// "Невозможно создать файл -" names the one that failed. Each table keeps
// its ".bak" as saveShablonXML does.
class TableSetWriter {
public:
    void addTable(const QString& name, const QStringList& attrs, const QString& rowElem,
                  const QString& rootElem, const ShablonTable& rows);
    // A file of another format: its content goes into the device returned
    // (nullptr when it cannot be made; commit then fails naming it).
    QIODevice* addFile(const QString& path);
    bool commit();
    QString failedPath() const { return m_failed; }

private:
    SafeFileSet m_set;
    QStringList m_baks;
    QString m_writeFailed;
    QString m_failed;
};

// The text of a cell; empty past the row's end. Numbers go through
// numberCell below, never the text's own conversions.
QString cell(const QStringList& row, int col);
QString cell(const TableRowView& row, int col);
QStringRef cellRef(const TableRowView& row, int col);
QStringRef cellRef(const QStringList& row, int col);

// A number cell as the program reads it from any of its files, the one rule
// for every table it takes numbers from: a decimal comma is the decimal
// point, an empty cell is 0. Bad (value 0) for text, a second separator,
// "nan", "inf", or a magnitude past cellNumberLimit, which no quantity of
// ours comes near and which would only carry garbage into the results.
enum class CellNumber { Empty, Number, Bad };
constexpr double cellNumberLimit = 1e9;
CellNumber numberCell(const QStringRef& text, double& value);
CellNumber numberCell(const QString& text, double& value);
// The same for a column of whole numbers (node numbers, counts, codes): a
// fraction or a value past the range of int is Bad too, never cut to a
// neighbour.
CellNumber wholeCell(const QStringRef& text, int& value);
CellNumber wholeCell(const QString& text, int& value);

// A cell the program needs as a number and cannot read: file as the user
// knows it ("vtv.xml"), its row ("ветвь 1", "узел 10", "строка 3"), the
// column's attribute and the cell's text. what, when set, says what is wrong
// instead of "Не число" (a fraction in a whole column, say).
struct BadNumber {
    QString file;
    QString row;
    QString column;
    QString text;
    QString what = QString();
};
// The log line of one cell.
QString badNumberLine(const BadNumber& bad);
// The box of a command refused for them: the first cell, the count and what
// became of the command. A calculation says "Расчет не выполнен" and points
// to task.log, where it logs every cell.
QString badNumbersText(const QVector<BadNumber>& all,
                       const QString& outcome = QStringLiteral("Расчет не выполнен"),
                       bool logged = true);

// Reads the number cells of one file through numberCell and wholeCell,
// keeping every cell it cannot read with its file, row and column, so that
// each reader reports them the one way above. An unreadable cell reads 0;
// the caller decides by clean() whether what it read may be used.
class NumberCells {
public:
    explicit NumberCells(const QString& file) : m_file(file) {}
    // Names the row of the cells that follow, as the user finds it.
    void row(const QString& name) { m_row = name; }
    double number(const QStringRef& text, const QString& column);
    double number(const QString& text, const QString& column)
    {
        return number(QStringRef(&text), column);
    }
    int whole(const QStringRef& text, const QString& column);
    int whole(const QString& text, const QString& column)
    {
        return whole(QStringRef(&text), column);
    }
    // Cells of a row in attribute-list order; column names the attribute.
    double number(const QStringList& r, int col, const QStringList& attrs)
    {
        return number(cellRef(r, col), attrs.value(col));
    }
    double number(const TableRowView& r, int col, const QStringList& attrs)
    {
        return number(cellRef(r, col), attrs.value(col));
    }
    int whole(const QStringList& r, int col, const QStringList& attrs)
    {
        return whole(cellRef(r, col), attrs.value(col));
    }
    int whole(const TableRowView& r, int col, const QStringList& attrs)
    {
        return whole(cellRef(r, col), attrs.value(col));
    }
    // A cell found wrong by its reader's own rule (a node number wider than
    // its card field, say).
    void refuse(const QString& column, const QString& text, const QString& what);
    bool clean() const { return m_bad.isEmpty(); }
    const QVector<BadNumber>& bad() const { return m_bad; }
    const QString& file() const { return m_file; }

private:
    QString m_file;
    QString m_row;
    QVector<BadNumber> m_bad;
};
