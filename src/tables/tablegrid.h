#pragma once
// What every table window shares, kept apart from the window class so that
// dialogs and plain widgets alike can use it: one QTableWidget showing one
// flat table file (one row per row element, one column per attribute),
// choice columns whose cells keep the entry's index and get a combo box only
// while edited, number editors, sorting by value in number columns,
// per-row visibility flags that travel with their rows when sorted (and,
// being no data of the cells, never re-sort them), the
// search that steps through matches, the next free number, add, copy and
// delete, and the save flow with its questions.
//
// A window makes one TableGrid for its table in its constructor (the grid
// is a child of the window), configures it, and forwards its slots:
//
//   m_grid = new TableGrid(tableWgt, {"uzl", attrUzl, "Node", "Nodes"}, this);
//   m_grid->addChoiceColumn(3, {"", "ОУ", "БУ"});
//   m_grid->addNumberEditor(0, 999.99, 1, 2, {4, 5, 12});
//   m_grid->setSearchColumns({0, 1});
//   m_grid->fill(m_grid->read());
//   void slot_Find()  { m_grid->find(LineFind->text()); }
//   bool slot_save()  { check(); return m_grid->save(true) != TableGrid::Saved::Written; }

#include "tabledoor.h"
#include "tablestore.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QTableWidget;
class QTableWidgetItem;
class QWidget;
class DSBDelegate;
class NonEditTableColumnDelegate;
struct GridColumns;


class TableGrid : public QObject {
    Q_OBJECT
public:
    // The grid takes the table as the form made it (sorting on or off) and
    // keeps a header click as the only thing that reorders rows.
    TableGrid(QTableWidget* table, const TableSpec& spec, QWidget* window);
    ~TableGrid() override;

    QTableWidget* table() const { return m_table; }
    const TableSpec& spec() const { return m_spec; }

    // ---- set-up
    // A column whose value is the chosen one of fixed items (or, with
    // valueIsIndex, the chosen index as a decimal text); the cell shows the
    // item, a click on it opens the list. indexOf maps a stored text to the
    // item chosen; by default its position among the items (with
    // valueIsIndex: the text read as the index), or 0 when it is none of them.
    // A cell still showing what its file text shows is no change: a save
    // keeps that text (so do check columns).
    void addChoiceColumn(int col, const QStringList& items,
                         std::function<int(const QString&)> indexOf = nullptr,
                         bool valueIsIndex = false);
    bool isChoiceColumn(int col) const;
    QStringList choiceItems(int col) const;
    // The value of a choice column is values[index] instead of the item's
    // text (items shown with a unit, values stored without one).
    void setChoiceValues(int col, const QStringList& values);
    // A column shown as a check box of its item: the stored text "1" ticks
    // it, any other text leaves it unticked; the item shows no text and its
    // value is "1" when ticked in any way, else "0".
    void addCheckColumn(int col);
    bool isCheckColumn(int col) const { return m_checkCols.contains(col); }
    // What a cell shows for the text of a file's cell.
    QString shownValue(int col, const QString& fileText) const;
    // One editor (made with the window as parent) for the given columns.
    DSBDelegate* addNumberEditor(double min, double max, double step, int decimals,
                                 const QList<int>& cols);
    bool isNumberColumn(int col) const { return m_numberCols.contains(col); }
    // Columns that sort by value though they have no number editor (number
    // editors' columns always do): numbers ascending, then the cells that
    // hold no number.
    void setNumericSortColumns(const QList<int>& cols);
    NonEditTableColumnDelegate* setReadOnlyColumns(const QList<int>& cols);
    void setSearchColumns(const QList<int>& cols) { m_searchCols = cols; }
    // Column holding the row number that add and copy continue (default 0).
    void setIdColumn(int col) { m_idCol = col; }

    // ---- loading
    // Reads the table file; a damaged file is remembered so that the save
    // asks before it replaces the file with the rows that could be read.
    ShablonTable read();
    TableRead readStatus() const { return m_readStatus; }
    // Header style, then one table row per table row in the given order.
    // The rows are kept as read, so that a save puts only what changed
    // since onto the file as it is then.
    void fill(const ShablonTable& rows);
    // The column that finds a row in the file at a save (node number,
    // branch id); by default a row is found by its place.
    void setKeyColumn(int col) { m_door.setKeyColumn(col); }
    // Rows told apart by several columns together (a wire by mark and
    // voltage); a table of one row leaves them empty (by place).
    void setKeyColumns(const QVector<int>& cols) { m_door.setKeyColumns(cols); }
    // No save writes the key twice (a node's number, a branch's id).
    void setKeysUnique() { m_door.setKeysUnique(true); }

    // ---- cells
    // The value a column has for the program: the chosen item (or its stored
    // value, or its index) in a choice column, else the item's text (edited
    // numbers plain).
    QString text(int row, int col) const;
    // text read as a number; text that is no finite number counts 0.
    double number(int row, int col) const;
    // Sets the item's text (a choice column chooses what indexOf gives for
    // it; a check column takes the text as its tick).
    void setText(int row, int col, const QString& text);
    // The index of the item chosen in a choice cell (-1 elsewhere), and
    // choosing one.
    int choiceIndex(int row, int col) const;
    void setChoiceIndex(int row, int col, int index);
    QStringList rowTexts(int row) const;
    // Every row in table order, hidden rows included.
    ShablonTable rows() const;
    // The row of the file a table row was read as (-1: added here).
    int rowOrigin(int row) const;

    // ---- rows
    // Appends a row: one new item per column with the given text ("" when
    // the list is short), each choice cell at the given index (choiceIndex
    // missing: the position indexOf gives for the text), all
    // visibility flags set. Sorting is off while it is filled. Returns the
    // row it stands at afterwards.
    int appendRow(const QStringList& texts, const QMap<int, int>& choiceIndex = {});
    // A new last row with the texts and choices of row source and,
    // with renumber, the next free number; the copy is selected. -1 (and
    // nothing changed) without a source.
    int copyRow(int source, bool renumber = true);
    // Selects the row and gives the table the keyboard focus.
    void selectRow(int row);
    // m_MaxId: the largest whole number in the id column, hidden rows
    // included (other texts count 0), and, where that column is the key,
    // in the file as it is now, plus 1.
    int calcMaxId();
    // The row's number in the id column was given by the window (add,
    // copy), not typed: a save that finds it taken in the file gives the
    // next free one, unless the user typed another since.
    void markNumberedHere(int row);
    int maxId() const { return m_MaxId; }
    int currentRow() const;
    // "Удалить запись?" / "Удаление"; removes the current row on Yes.
    // True when a row was removed.
    bool deleteCurrentRow();

    // ---- visibility
    // A row is shown exactly when all its flags are set; flags start set.
    void setRowFlag(int row, int flag, bool on);
    // Sets one flag of every row from on(row).
    void setFlags(int flag, const std::function<bool(int row)>& on);
    bool rowFlag(int row, int flag) const;
    void applyFlags();
    // Shows every row, whatever its flags (until the next applyFlags).
    void showAllRows();

    // ---- search and numbering
    // Next visible row at or after the previous hit whose searched columns
    // contain the lower-cased text; wraps to the top once a search ran out.
    // Returns the row found or -1.
    int find(const QString& text);
    int findRow() const { return m_FindRow; }
    QString findText() const { return m_FindText; }
    void setNumberingHidden(bool hidden);

    // Writing cells of the sorted column moves rows; code that writes a row
    // by its index pauses sorting around the writes (pauses nest). The rows
    // are sorted again at the end only when a row came or a cell of the
    // sorted column changed.
    void suspendSorting();
    void restoreSorting();
    class SortPause {
    public:
        explicit SortPause(TableGrid* g) : m_g(g) { m_g->suspendSorting(); }
        ~SortPause() { m_g->restoreSorting(); }
        SortPause(const SortPause&) = delete;
        SortPause& operator=(const SortPause&) = delete;

    private:
        TableGrid* m_g;
    };

    // ---- naming rows in boxes
    // How a box names a row of this table by its cells (a node by its
    // number and name, a branch by its id and name), rows of the file
    // alike; by default its place in the table.
    void setRowName(std::function<QString(const QStringList& texts)> name);
    // The row's name, and that a filter hides it when one does.
    QString rowName(int row) const;

    // ---- unsaved edits
    // From now on a change of a cell or of the rows is an edit not saved
    // until a write succeeds. The window's Escape and its close button then
    // ask "Сохранить изменения?": Да runs save (true when it wrote nothing:
    // the window stays) without asking that again, Нет drops the edits,
    // Отмена keeps the window.
    void guardUnsavedEdits(std::function<bool()> save);
    bool isModified() const { return m_modified; }
    // While its save puts its own rows onto the file.
    bool isWriting() const { return m_ownWrite; }
    // The question "Сохранить изменения?" of a save flow; true to go on.
    // Already answered Yes when the window's closing asked it.
    bool confirmSave(const QString& question = QStringLiteral("Сохранить изменения?"));

    // ---- following the file
    // Reads the file again and shows it in place of the rows (the sort by
    // a header click kept), then runs the window's hook; no edit is left.
    void reload();
    // From now on the grid takes in every write of its file by others:
    // the rows read are replaced by the file's, and the user's own changes
    // (cells, rows added and deleted) stay on their rows; view, sort,
    // current cell and selection are kept. afterReload redoes what the
    // window did after its first fill (filters, numbering, caches); it
    // runs with the rows the grid's rows were read as (rowOrigin), before
    // a header sort moves them.
    void followFile(std::function<void(const ShablonTable& rows)> afterReload = nullptr);
    // What the window does to a row it shows beyond its texts (a colour,
    // a box), run on rows a save brought from the file or changed.
    void setRowLook(std::function<void(int row)> look) { m_rowLook = std::move(look); }
    // A control outside the grid whose value the window's save writes
    // (false: a save of the window's own wrote them).
    void markEdited(bool edited = true) { m_modified = edited; }
    // Before a command replaces the file: asks as closing does, naming the
    // window (Да saves, Нет drops the edits and shows the file); false on
    // Отмена or when the save wrote nothing. With drop given, Нет only
    // sets it: the caller drops the edits (reload) once the command ran.
    bool mayReplaceFile(bool* drop = nullptr);

    // ---- save
    enum class Saved {
        Written,  // the file holds the table now
        Declined, // the user answered No to one of the questions
        Failed    // the store could not write (it said why)
    };
    // Cells of number columns whose text is neither empty nor a number,
    // in table order.
    QList<QPair<int, int>> badNumberCells() const;
    // Lists the cells badNumberCells finds and asks whether to write them
    // empty; on No shows the first of them. True when there are none or the
    // answer was Yes.
    bool confirmBadNumbers();
    // Writes rows as the table file, cells of number columns that hold no
    // number empty (and, once written, emptied in the table too). False when
    // the store could not write (it said why).
    // rows[i] is what table row i writes: only what differs from the row as
    // read is put onto the file as it is now (a conflict asks), and the
    // table then shows the file as written.
    bool writeRows(ShablonTable rows, EmptyTable empty = EmptyTable::Refuse);
    // The same in steps, for a table written in one set with other files:
    // the rows merged (Declined when a conflict's question was cancelled),
    // the merged table into the set, and once the set is in place the
    // table showing it. rows[i] is what table row i writes.
    Saved mergeRows(ShablonTable rows);
    void addMerged(TableSetWriter& set) const { m_door.addTo(set); }
    // How the last merge made the rows to write.
    TableDoor::Way mergeWay() const { return m_door.way(); }
    // Commits a set holding this grid's table (its own write is no news to
    // the grid); mergedWritten follows on success.
    bool commitSet(TableSetWriter& set);
    void mergedWritten();
    // The window's data check, run on the rows as a save will write them
    // (after the merge onto the file), before they are written.
    void setCheckBeforeWrite(std::function<void(const ShablonTable& rows)> check)
    {
        m_check = std::move(check);
    }
    // The save flow after the window's data check: cells of number columns
    // that hold no number are listed and, on Yes, written empty (No shows
    // the first of them); a table read from a damaged file asks before it
    // replaces the file; then "Сохранить изменения?", the write, and on
    // success "Данные сохранены" when announce is set.
    Saved save(bool announce);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The rows laid out again, as after a sort, their flags applied.
    void rowsLaidOut();

private:
    // The door's merge of rows onto the file, its write and the table
    // shown as written: the one way writeRows and save write.
    Saved commitRows(ShablonTable rows, EmptyTable empty);
    // True when the window may close: nothing unsaved, or the user chose
    // to drop the edits or saved them.
    bool mayDropEdits(bool named = false);
    // The rows in place of the shown ones, as reload does; the current
    // cell stays on the row of its key.
    void showRows(const ShablonTable& rows);
    // The file's rows as the new rows read, each change of the user's kept
    // on its row: only rows the file changed, added or took away are
    // touched. A cell both changed keeps the user's value and the value it
    // was changed from, so that the save asks; a row changed here and
    // gone there stays, asked about at the save.
    void takeIn(const ShablonTable& now);
    // The headers of the columns this window shows, for the boxes of every
    // window of the table.
    void noteHeaders() const;
    // The rows in the order of the file (a table no header click sorted).
    void putInFileOrder();
    // Commits the cell editor left open; false when its number was refused.
    bool commitOpenEditor();
    // A choice cell takes *choice when given (-1 chooses nothing), else what
    // indexOf gives for the text.
    QTableWidgetItem* makeItem(int col, const QString& text, const int* choice = nullptr) const;
    QTableWidgetItem* flagItem(int row) const;
    // Applies change to the item at row, col, placing it by row and column.
    void changeItem(int row, int col, const std::function<void(QTableWidgetItem*)>& change);
    void openChoiceList(const QModelIndex& index);

    void setRowOrigin(int row, int origin);
    // The user changed a cell of the row since the rows were last read,
    // taken in as read, or saved.
    bool rowEdited(int row) const;

    QTableWidget* m_table;
    TableSpec m_spec;
    TableDoor m_door;
    // What mergeRows was given, and its cells that held no number, until
    // mergedWritten shows the file.
    ShablonTable m_pending;
    QList<QPair<int, int>> m_pendingBad;
    // What read() returned, until fill() takes it.
    ShablonTable m_justRead;
    QPointer<QWidget> m_window;
    // Shared with the items, which read it to show a choice and to sort.
    std::shared_ptr<GridColumns> m_cols;
    QList<int> m_numberCols;
    QList<int> m_checkCols;
    QList<int> m_searchCols;
    int m_idCol = 0;
    TableRead m_readStatus = TableRead::Ok;
    int m_suspend = 0;
    bool m_sorting = false;
    bool m_byNone = false;
    bool m_reorder = false;

    std::function<QString(const QStringList&)> m_rowName;
    std::function<bool()> m_saveForClose;
    bool m_guarded = false;
    bool m_modified = false;
    bool m_saveAnswered = false;

    std::function<void(const ShablonTable&)> m_afterReload;
    bool m_following = false;
    bool m_ownWrite = false;
    // Changes of cells the grid makes itself (filling, taking in, showing
    // what it wrote) are none of the user's.
    int m_inside = 0;
    quint32 m_editRound = 1;

    std::function<void(int)> m_rowLook;
    std::function<void(const ShablonTable&)> m_check;

    int m_FindRow = 0;
    QString m_FindText;
    int m_MaxId = 0;
    // The largest number in the file's key column, and when it was read.
    int m_fileMaxId = 0;
    QString m_fileMaxPath;
    QDateTime m_fileMaxStamp;
    qint64 m_fileMaxSize = -1;
};
