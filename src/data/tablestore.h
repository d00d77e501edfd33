#pragma once
// The flat XML table store: one root element holding one empty element per
// row, one attribute per column, columns in the order of an attribute list.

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
// The same for a row being read, and the cell's text without a copy.
double cellDouble(const TableRowView& row, int col);
int cellInt(const TableRowView& row, int col);
QString cell(const TableRowView& row, int col);
QStringRef cellRef(const TableRowView& row, int col);
QStringRef cellRef(const QStringList& row, int col);

// A number cell as the calculation reads it, the one rule for every table
// it takes numbers from: a decimal comma is the decimal point, an empty cell
// is 0. Bad (value 0) for text, a second separator, "nan", "inf" or a value
// past the range of double.
enum class CellNumber { Empty, Number, Bad };
CellNumber numberCell(const QStringRef& text, double& value);
CellNumber numberCell(const QString& text, double& value);

// A cell the calculation needs as a number and cannot read: file as the
// user knows it ("vtv.xml"), its row ("ветвь 1", "узел 10", "строка 3"),
// the column's attribute and the cell's text.
struct BadNumber {
    QString file;
    QString row;
    QString column;
    QString text;
};
// The task-log line of one cell.
QString badNumberLine(const BadNumber& bad);
// The box of a calculation refused for them: the first cell and the count.
QString badNumbersText(const QVector<BadNumber>& all);
