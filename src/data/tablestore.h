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

// An attribute of a row that is no column of its table, row counted from 1.
struct UnknownAttribute {
    int row = 0;
    QString name;
    QString text;
    QString meant; // meantColumn, or empty
};

// Reads Velmor_PATH + name + ".xml": one row per element elem at any depth.
// A missing file warns "Отсутствует файл -", a damaged one "Файл поврежден -";
// status (when given) tells the caller which.
// An attribute that is no column of the table is named in a warning box,
// unless unknown takes them for the caller to name.
ShablonTable ReadShablonXML(const QString& name, const QStringList& attrs, const QString& elem,
                            TableRead* status = nullptr,
                            QVector<UnknownAttribute>* unknown = nullptr);
// The same through the full XML reader whatever the file, without the quick
// reader ReadShablonXML tries first: the plain reader that one is held to.
ShablonTable readShablonXmlFully(const QString& name, const QStringList& attrs,
                                 const QString& elem, TableRead* status = nullptr,
                                 QVector<UnknownAttribute>* unknown = nullptr);

// One row of a flat table while it is being read: each cell a trimmed view
// of the parser's text, empty for an absent attribute. Valid only inside the
// call that receives it; it spares the large tables a copy of every cell.
class TableRowView {
public:
    int size() const { return int(m_cells.size()); }
    QStringRef at(int col) const { return m_cells[size_t(col)]; }
    // Attributes of the row that are no column of its table (name, value).
    int unknownCount() const { return int(m_unknown.size()); }
    QStringRef unknownName(int k) const { return m_unknown[size_t(k)].first; }
    QStringRef unknownValue(int k) const { return m_unknown[size_t(k)].second; }

private:
    friend class TableRowReader;
    std::vector<QStringRef> m_cells;
    std::vector<std::pair<QStringRef, QStringRef>> m_unknown;
};

// The whole attribute list of table name's rows elem (attrUzl for the nodes
// of "uzl" or a network file, attrVtv for their branches, the catalogues,
// the districts, the corona and variant lists), so that a reader taking a
// few columns still tells an attribute of another column from one of none.
// attrParams for the settings. Null for a table whose readers take parts of
// a list kept elsewhere (the drawing tools): attributes are not checked there. attrs:
// the reader's own list, the whole one for the lists that have no other.
const QStringList* tableColumns(const QString& name, const QString& elem, const QStringList& attrs);

// The column an attribute that is none of columns may have meant: one whose
// name differs only by case or by letters that look alike ("BС" with a
// Cyrillic С for "BC"); empty when there is none.
QString meantColumn(const QStringRef& name, const QStringList& columns);


// The rows of ReadShablonXML handed one at a time to row, with the same
// cells, warnings and status, but without building the table. A plain file
// as our writers make it is read by a quick reader of its own (quick, when
// given, says so); any other goes through the full XML reader.
void readShablonRows(const QString& name, const QStringList& attrs, const QString& elem,
                     const std::function<void(const TableRowView&)>& row,
                     TableRead* status = nullptr, bool* quick = nullptr,
                     QVector<UnknownAttribute>* unknown = nullptr);

// The same for a plain file as our writers make it, read whole by the quick
// reader without a word (safe on any thread); unknown attributes are left to
// the caller in the rows. False, with no row handed on,
// when the file needs readShablonRows: missing, marked, damaged or written
// otherwise. A caller that drops what it was handed on false may read in
// one pass (checkFirst false): the rows before a fault have gone on then.
bool readShablonRowsQuietly(const QString& name, const QStringList& attrs, const QString& elem,
                            const std::function<void(const TableRowView&)>& row,
                            bool checkFirst = true);

// A row read appended to rows. Most cells repeat the one above (districts,
// states, zeros): they share its text instead of each making a copy, which
// is much of the memory and time of reading a large table, and shared texts
// compare at once.
void appendShared(ShablonTable& rows, const TableRowView& v);

enum class EmptyTable {
    Refuse,     // warn "Пустая таблица -" and write nothing
    WriteRoot   // write the root element alone
};

// Writes rows as Velmor_PATH + name + ".xml", keeping the previous file as
// ".bak". Returns true when the new file is in place, or when it already
// held these rows (nothing is written then, its stamp and ".bak" kept); a
// file that cannot be written (or may not: read-only for the user) is left
// as it was and "Невозможно создать файл -" is shown. A write through a
// symbolic link replaces the file it points to.
bool saveShablonXML(const QString& name, const QStringList& attrs, const QString& rowElem,
                    const QString& rootElem, const ShablonTable& rows,
                    EmptyTable empty = EmptyTable::Refuse);

// Tables (and other files) that only make sense together, written as one
// set: every file holds the new content, or every file stays as it was and
// "Невозможно создать файл -" names the one that failed. Each table keeps
// its ".bak" as saveShablonXML does, made only once the whole set stands;
// a table that already held its rows is not written.
class TableSetWriter {
public:
    void addTable(const QString& name, const QStringList& attrs, const QString& rowElem,
                  const QString& rootElem, const ShablonTable& rows);
    // A file of another format: its content goes into the device returned
    // (nullptr when it cannot be made; commit then fails naming it).
    QIODevice* addFile(const QString& path, const FilePlacing& placing = FilePlacing());
    bool commit();
    QString failedPath() const { return m_failed; }

private:
    SafeFileSet m_set;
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
// A node number, the one rule for every key that names a node (a node's
// number, a branch's ends, the regime's ids, a diagram's bus): wholeCell,
// so "31.0" and "31,0" are node 31.
CellNumber nodeNumberCell(const QStringRef& text, int& value);
// The text a node is known by wherever it is looked up or written: "31" for
// "31.0"; a text that is no whole number is kept as it is (and named by its
// reader).
QString nodeKey(const QStringRef& text);
QString nodeKey(const QString& text);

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
    // An attribute that is no column of the table: column is its name,
    // meant the column it may stand for (or empty).
    bool unknown = false;
    QString meant = QString();
};
// An attribute that is no column of columns, as a cell that cannot be read.
BadNumber unknownAttribute(const QString& file, const QString& row, const QString& name,
                           const QString& text, const QStringList& columns);
// The log line of one cell.
QString badNumberLine(const BadNumber& bad);
// What is wrong with the cell, the line's first words.
QString badNumberWhat(const BadNumber& bad);
// The box of a command refused for them: the first badNumbersShown cells,
// how many more, the count and what became of the command. A calculation
// says "Расчет не выполнен" and points to task.log, where it logs every cell.
constexpr int badNumbersShown = 5;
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
    // A node number by nodeNumberCell ("31.0" is 31); a text that is none
    // is named "Неверный номер узла". An empty cell reads 0 unnamed.
    int node(const QStringRef& text, const QString& column);
    int node(const QStringList& r, int col, const QStringList& attrs)
    {
        return node(cellRef(r, col), attrs.value(col));
    }
    // A cell found wrong by its reader's own rule (a node number wider than
    // its card field, say).
    void refuse(const QString& column, const QString& text, const QString& what);
    // An attribute that is no column of columns.
    void unknown(const QString& name, const QString& text, const QStringList& columns)
    {
        m_bad.append(unknownAttribute(m_file, m_row, name, text, columns));
    }
    bool clean() const { return m_bad.isEmpty(); }
    const QVector<BadNumber>& bad() const { return m_bad; }
    const QString& file() const { return m_file; }

private:
    QString m_file;
    QString m_row;
    QVector<BadNumber> m_bad;
};
