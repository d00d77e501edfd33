#include "tablegrid.h"

#include "busy.h"
#include "choicedelegate.h"
#include "dialogs.h"
#include "dsbdelegate.h"
#include "filenews.h"
#include "nonedittablecolumndelegate.h"
#include "vocabulary.h"

#include <QAbstractItemDelegate>
#include <QDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

struct GridColumns {
    struct Choice {
        QStringList items;
        std::function<int(const QString&)> indexOf;
        bool valueIsIndex = false;
        QStringList values;

        QString value(int index) const
        {
            if (valueIsIndex)
                return QString::number(index);
            if (!values.isEmpty())
                return values.value(index);
            return items.value(index);
        }
    };
    QMap<int, Choice> choices;
    QSet<int> numeric;
};

namespace {
// The chosen index of a choice cell.
constexpr int ChoiceRole = Qt::UserRole + 99;
// The number the window gave a row it added, on the row's first item.
constexpr int NumberedRole = Qt::UserRole + 98;
constexpr int MaxListedBadCells = 10;

// A cell by the rule every file of ours is read by: "1,5" is 1.5.
bool numberOf(const QString& text, double* v)
{
    return numberCell(text, *v) == CellNumber::Number;
}

bool isNumberText(const QString& text)
{
    double v = 0;
    return numberCell(text, v) != CellNumber::Bad;
}

// A cell of the grid. A choice cell keeps its index and shows its item (the
// edit role is the index); every cell sorts by the kind of its column.
class GridItem : public QTableWidgetItem {
public:
    GridItem(std::shared_ptr<const GridColumns> cols, int col)
        : QTableWidgetItem(UserType), m_cols(std::move(cols)), m_col(col)
    {
    }

    const GridColumns::Choice* choice() const
    {
        const auto it = m_cols->choices.constFind(m_col);
        return it == m_cols->choices.constEnd() ? nullptr : &*it;
    }
    int index() const { return QTableWidgetItem::data(ChoiceRole).toInt(); }

    // Visibility flags of the row whose first item this is; kept here, so
    // that sorting carries them along, and outside the item's data, so that
    // setting them tells the model nothing: in a sorted table every change
    // of data re-sorts, and no flag is part of an order.
    bool flag(int f) const { return !(m_flagsOff & (1u << f)); }
    void setFlag(int f, bool on)
    {
        if (on)
            m_flagsOff &= ~(1u << f);
        else
            m_flagsOff |= (1u << f);
    }
    bool allFlags() const { return m_flagsOff == 0; }
    // The row as read, for the save (kept on the row's first item, which
    // travels with it when sorted).
    int origin() const { return m_origin; }
    void setOrigin(int o) { m_origin = o; }

    QVariant data(int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            if (const GridColumns::Choice* c = choice()) {
                if (role == Qt::EditRole)
                    return index();
                return c->items.value(index());
            }
        }
        return QTableWidgetItem::data(role);
    }

    void setData(int role, const QVariant& value) override
    {
        m_keyKnown = false;
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            if (const GridColumns::Choice* c = choice()) {
                int i = role == Qt::EditRole && value.userType() == QMetaType::Int
                            ? value.toInt()
                            : c->indexOf(value.toString());
                // As a combo box: an index outside the list chooses nothing.
                if (i < 0 || i >= c->items.size())
                    i = -1;
                QTableWidgetItem::setData(ChoiceRole, i);
                return;
            }
        }
        QTableWidgetItem::setData(role, value);
    }

    // The number of the cell for sorting, read once per value: a sort
    // compares each cell many times.
    bool sortNumber(double* v) const
    {
        if (!m_keyKnown) {
            m_keyIsNumber = numberOf(valueText(), &m_key);
            m_keyKnown = true;
        }
        *v = m_key;
        return m_keyIsNumber;
    }

    // The text the column stands for: a choice's value, else the cell's.
    QString valueText() const
    {
        if (const GridColumns::Choice* c = choice())
            return c->value(index());
        return cellValueText(data(Qt::DisplayRole));
    }

    bool operator<(const QTableWidgetItem& other) const override
    {
        const auto* o = other.type() == UserType ? static_cast<const GridItem*>(&other) : nullptr;
        if (!o)
            return QTableWidgetItem::operator<(other);
        // Texts in the user's collation, as the toolkit sorts them.
        if (!m_cols->numeric.contains(m_col))
            return QTableWidgetItem::operator<(other);
        double a = 0;
        double b = 0;
        const bool an = sortNumber(&a);
        const bool bn = o->sortNumber(&b);
        if (an && bn)
            return a < b;
        if (an != bn) {
            // Cells without a number stand after the numbers in both orders.
            const QTableWidget* t = tableWidget();
            const bool descending =
                t && t->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder;
            return descending ? !an : an;
        }
        return valueText() < o->valueText();
    }

private:
    std::shared_ptr<const GridColumns> m_cols;
    int m_col;
    quint8 m_flagsOff = 0;
    int m_origin = -1;
    mutable bool m_keyKnown = false;
    mutable bool m_keyIsNumber = false;
    mutable double m_key = 0;
};

GridItem* gridItem(QTableWidgetItem* it)
{
    return it && it->type() == QTableWidgetItem::UserType ? static_cast<GridItem*>(it) : nullptr;
}

// Hiding or showing a row makes a header that may repaint recount every
// position; with its updates off a pass over all rows stays linear.
class HeaderBatch {
public:
    explicit HeaderBatch(QHeaderView* h) : m_h(h), m_was(h->updatesEnabled())
    {
        m_h->setUpdatesEnabled(false);
    }
    ~HeaderBatch() { m_h->setUpdatesEnabled(m_was); }
    HeaderBatch(const HeaderBatch&) = delete;
    HeaderBatch& operator=(const HeaderBatch&) = delete;

private:
    QHeaderView* m_h;
    bool m_was;
};
} // namespace

TableGrid::TableGrid(QTableWidget* table, const TableSpec& spec, QWidget* window)
    : QObject(window), m_table(table), m_spec(spec), m_door(spec), m_window(window),
      m_cols(std::make_shared<GridColumns>())
{
    // Until the user clicks a header nothing is sorted: turning sorting on
    // again after filling must keep the rows in file order.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(m_table->model(), &QAbstractItemModel::layoutChanged, this, [this] {
        applyFlags();
        emit rowsLaidOut();
    });
    connect(m_table, &QAbstractItemView::clicked, this, &TableGrid::openChoiceList);
    // While sorting is paused: whether the rows may have left their order.
    connect(m_table->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                const int c = m_table->horizontalHeader()->sortIndicatorSection();
                if (m_suspend > 0 && from.column() <= c && c <= to.column())
                    m_reorder = true;
            });
    connect(m_table->model(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_suspend > 0)
            m_reorder = true;
    });
}

void TableGrid::openChoiceList(const QModelIndex& index)
{
    if (index.isValid() && isChoiceColumn(index.column()) &&
        (index.flags() & Qt::ItemIsEditable))
        m_table->edit(index);
}

TableGrid::~TableGrid() = default;

void TableGrid::addChoiceColumn(int col, const QStringList& items,
                                std::function<int(const QString&)> indexOf, bool valueIsIndex)
{
    GridColumns::Choice c;
    c.items = items;
    c.valueIsIndex = valueIsIndex;
    if (indexOf) {
        c.indexOf = indexOf;
    } else if (valueIsIndex) {
        const int n = items.size();
        c.indexOf = [n](const QString& text) {
            int i = 0;
            return wholeCell(text, i) == CellNumber::Number && i >= 0 && i < n ? i : 0;
        };
    } else {
        c.indexOf = [items](const QString& text) { return qMax(0, items.indexOf(text)); };
    }
    m_cols->choices.insert(col, c);
    m_table->setItemDelegateForColumn(col, new ChoiceDelegate(items, m_window.data()));
}

bool TableGrid::isChoiceColumn(int col) const
{
    return m_cols->choices.contains(col);
}

QStringList TableGrid::choiceItems(int col) const
{
    return m_cols->choices.value(col).items;
}

void TableGrid::setChoiceValues(int col, const QStringList& values)
{
    if (m_cols->choices.contains(col))
        m_cols->choices[col].values = values;
}

void TableGrid::setNumericSortColumns(const QList<int>& cols)
{
    for (int c : cols)
        m_cols->numeric.insert(c);
}

void TableGrid::addCheckColumn(int col)
{
    if (!m_checkCols.contains(col))
        m_checkCols << col;
}

QTableWidgetItem* TableGrid::makeItem(int col, const QString& text, const int* choice) const
{
    auto* it = new GridItem(m_cols, col);
    const auto c = m_cols->choices.constFind(col);
    if (c != m_cols->choices.constEnd()) {
        it->setData(Qt::EditRole, choice ? *choice : c->indexOf(text));
        return it;
    }
    if (!m_checkCols.contains(col)) {
        it->setData(Qt::DisplayRole, text);
        return it;
    }
    // Typed text would never be saved: the box is the value.
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    it->setCheckState(text == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
    return it;
}

DSBDelegate* TableGrid::addNumberEditor(double min, double max, double step, int decimals,
                                        const QList<int>& cols)
{
    auto* d = new DSBDelegate(min, max, step, decimals, m_window.data());
    for (int c : cols) {
        m_table->setItemDelegateForColumn(c, d);
        if (!m_numberCols.contains(c))
            m_numberCols << c;
        m_cols->numeric.insert(c);
    }
    return d;
}

NonEditTableColumnDelegate* TableGrid::setReadOnlyColumns(const QList<int>& cols)
{
    auto* d = new NonEditTableColumnDelegate(m_window.data());
    for (int c : cols)
        m_table->setItemDelegateForColumn(c, d);
    return d;
}

ShablonTable TableGrid::read()
{
    m_justRead = ReadShablonXML(m_spec.name, m_spec.attrs, m_spec.rowElem, &m_readStatus);
    return m_justRead;
}

void TableGrid::fill(const ShablonTable& rows)
{
    m_table->horizontalHeader()->setStyleSheet("::section{Background-color:rgb(190,190,190)}");
    const SortPause pause(this);
    const int cols = m_table->columnCount();
    int r = m_table->rowCount();
    // An empty grid takes its file anew (a window showing its file again).
    if (r == 0)
        m_door.setBase({});
    int origin = m_door.base().size();
    m_door.appendBase(rows);
    // The rows just read, whole: the file's digest spares the save a re-read.
    if (origin == 0 && m_readStatus == TableRead::Ok && !rows.isEmpty()
        && rows.constData() == m_justRead.constData())
        m_door.stampFile();
    m_justRead.clear();
    m_table->setRowCount(r + rows.size());
    for (const QStringList& row : rows) {
        for (int c = 0; c < cols; ++c) {
            const QString t = c < row.size() ? row[c] : QString();
            m_table->setItem(r, c, makeItem(c, t));
        }
        setRowOrigin(r, origin++);
        ++r;
    }
}

int TableGrid::rowOrigin(int row) const
{
    const GridItem* it = gridItem(m_table->item(row, 0));
    return it ? it->origin() : -1;
}

void TableGrid::setRowOrigin(int row, int origin)
{
    if (GridItem* it = gridItem(m_table->item(row, 0)))
        it->setOrigin(origin);
}

QString TableGrid::text(int row, int col) const
{
    const QTableWidgetItem* it = m_table->item(row, col);
    if (isChoiceColumn(col))
        return it ? static_cast<const GridItem*>(it)->valueText() : QString();
    if (m_checkCols.contains(col))
        return it && it->checkState() != Qt::Unchecked ? QStringLiteral("1") : QStringLiteral("0");
    return it ? cellValueText(it->data(Qt::DisplayRole)) : QString();
}

double TableGrid::number(int row, int col) const
{
    double v = 0;
    numberCell(text(row, col), v);
    return v;
}

void TableGrid::changeItem(int row, int col, const std::function<void(QTableWidgetItem*)>& change)
{
    QTableWidgetItem* it = m_table->item(row, col);
    if (!it)
        return;
    const QHeaderView* h = m_table->horizontalHeader();
    if (m_table->isSortingEnabled() && h->sortIndicatorSection() == col) {
        // The toolkit moves the row to its new place; a single write.
        change(it);
        return;
    }
    // A change made through an item makes the toolkit look for the item's
    // place, and after a header sort that is a search through every cell.
    // An item taken out is no one's, and put back it is placed by row and
    // column; the view hears of it once, when it is back.
    {
        const QSignalBlocker quiet(m_table->model());
        m_table->takeItem(row, col);
    }
    change(it);
    m_table->setItem(row, col, it);
}

void TableGrid::setText(int row, int col, const QString& text)
{
    const QTableWidgetItem* it = m_table->item(row, col);
    if (!it) {
        m_table->setItem(row, col, makeItem(col, text));
    } else if (m_checkCols.contains(col)) {
        const Qt::CheckState state =
            text == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
        if (it->checkState() != state)
            changeItem(row, col, [state](QTableWidgetItem* i) { i->setCheckState(state); });
    } else if (isChoiceColumn(col) || it->data(Qt::DisplayRole) != QVariant(text)) {
        changeItem(row, col, [&text](QTableWidgetItem* i) { i->setText(text); });
    }
}

int TableGrid::choiceIndex(int row, int col) const
{
    const QTableWidgetItem* it = m_table->item(row, col);
    return it && isChoiceColumn(col) ? it->data(Qt::EditRole).toInt() : -1;
}

void TableGrid::setChoiceIndex(int row, int col, int index)
{
    QTableWidgetItem* it = m_table->item(row, col);
    if (!isChoiceColumn(col))
        return;
    if (!it)
        m_table->setItem(row, col, makeItem(col, QString(), &index));
    else
        changeItem(row, col, [index](QTableWidgetItem* i) { i->setData(Qt::EditRole, index); });
}

QStringList TableGrid::rowTexts(int row) const
{
    QStringList out;
    const int cols = m_table->columnCount();
    out.reserve(cols);
    for (int c = 0; c < cols; ++c)
        out << text(row, c);
    return out;
}

ShablonTable TableGrid::rows() const
{
    ShablonTable out;
    out.reserve(m_table->rowCount());
    for (int r = 0; r < m_table->rowCount(); ++r)
        out << rowTexts(r);
    return out;
}

void TableGrid::suspendSorting()
{
    if (m_suspend++ == 0) {
        m_reorder = false;
        // Sorted by no column, the toolkit moves no row as cells change,
        // and turning sorting on again would only sort every row by none:
        // a tenth of a second at 50,000 rows, for each pause.
        m_sorting = m_table->isSortingEnabled();
        m_byNone = m_sorting && m_table->horizontalHeader()->sortIndicatorSection() < 0;
        if (m_sorting && !m_byNone)
            m_table->setSortingEnabled(false);
    }
}

void TableGrid::restoreSorting()
{
    if (m_suspend == 1 && m_byNone) {
        --m_suspend;
        // As a sort that moved no row leaves them.
        applyFlags();
        emit rowsLaidOut();
        return;
    }
    if (--m_suspend == 0 && m_sorting) {
        // Sorts again only by a column the user chose by a header click;
        // the rows a filter hides move with their rows.
        const HeaderBatch batch(m_table->verticalHeader());
        QHeaderView* h = m_table->horizontalHeader();
        const int col = h->sortIndicatorSection();
        if (m_reorder || col < 0) {
            m_table->setSortingEnabled(true);
            return;
        }
        // Nothing the rows are sorted by changed and no row came: sorting
        // goes on by no column, which keeps every row where it stands (as
        // in a table never sorted), and the column is shown again.
        const Qt::SortOrder order = h->sortIndicatorOrder();
        {
            const QSignalBlocker quiet(h);
            h->setSortIndicator(-1, order);
        }
        m_table->setSortingEnabled(true);
        const QSignalBlocker quiet(h);
        h->setSortIndicator(col, order);
    }
}

int TableGrid::appendRow(const QStringList& texts, const QMap<int, int>& choiceIndex)
{
    QTableWidgetItem* first = nullptr;
    {
        const SortPause pause(this);
        const int r = m_table->rowCount();
        m_table->insertRow(r);
        for (int c = 0; c < m_table->columnCount(); ++c) {
            const QString t = c < texts.size() ? texts[c] : QString();
            const auto given = choiceIndex.constFind(c);
            m_table->setItem(r, c,
                             makeItem(c, t, given == choiceIndex.constEnd() ? nullptr : &*given));
        }
        first = m_table->item(r, 0);
    }
    return m_table->row(first);
}

int TableGrid::copyRow(int source, bool renumber)
{
    if (source < 0 || source >= m_table->rowCount())
        return -1;
    QStringList texts;
    QMap<int, int> index;
    for (int c = 0; c < m_table->columnCount(); ++c) {
        const QTableWidgetItem* it = m_table->item(source, c);
        if (m_checkCols.contains(c))
            texts << text(source, c);
        else
            texts << (it ? cellValueText(it->data(Qt::DisplayRole)) : QString());
        if (isChoiceColumn(c))
            index[c] = choiceIndex(source, c);
    }
    QTableWidgetItem* first = nullptr;
    {
        const SortPause pause(this);
        const int r = appendRow(texts, index);
        if (renumber) {
            calcMaxId();
            setText(r, m_idCol, QString::number(m_MaxId));
            markNumberedHere(r);
        }
        first = m_table->item(r, 0);
    }
    const int r = m_table->row(first);
    selectRow(r);
    return r;
}

void TableGrid::selectRow(int row)
{
    if (row < 0)
        return;
    m_table->selectRow(row);
    m_table->setFocus();
}

int TableGrid::calcMaxId()
{
    m_MaxId = 0;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        int v = 0;
        if (wholeCell(text(r, m_idCol), v) == CellNumber::Number && v > m_MaxId)
            m_MaxId = v;
    }
    // Another window or program may have added rows since this one read.
    if (m_door.keyColumns() == QVector<int>{m_idCol}) {
        const QFileInfo fi(Velmor_PATH + m_spec.name + ".xml");
        if (!fi.exists()) {
            m_fileMaxId = 0;
            m_fileMaxSize = -1;
        } else if (fi.filePath() != m_fileMaxPath || fi.lastModified() != m_fileMaxStamp
                   || fi.size() != m_fileMaxSize) {
            int top = 0;
            const bool read = readShablonRowsQuietly(
                m_spec.name, {m_spec.attrs.value(m_idCol)}, m_spec.rowElem,
                [&top](const TableRowView& row) {
                    int v = 0;
                    if (wholeCell(row.at(0), v) == CellNumber::Number && v > top)
                        top = v;
                });
            // A file only the full reader takes is left to the save's merge.
            m_fileMaxId = read ? top : 0;
            m_fileMaxPath = fi.filePath();
            m_fileMaxStamp = fi.lastModified();
            m_fileMaxSize = fi.size();
        }
        m_MaxId = qMax(m_MaxId, m_fileMaxId);
    }
    ++m_MaxId;
    return m_MaxId;
}

void TableGrid::markNumberedHere(int row)
{
    if (QTableWidgetItem* it = m_table->item(row, 0))
        it->setData(NumberedRole, text(row, m_idCol));
}

int TableGrid::currentRow() const
{
    return m_table->currentRow();
}

bool TableGrid::deleteCurrentRow()
{
    if (MsgBox(QStringLiteral("Удалить запись?"), QStringLiteral("Удаление")))
        return false;
    const int r = m_table->currentRow();
    if (r < 0 || r >= m_table->rowCount())
        return false;
    m_table->removeRow(r);
    applyFlags();
    return true;
}

QTableWidgetItem* TableGrid::flagItem(int row) const
{
    return m_table->item(row, 0);
}

void TableGrid::setRowFlag(int row, int flag, bool on)
{
    if (GridItem* it = gridItem(flagItem(row)))
        it->setFlag(flag, on);
}

void TableGrid::setFlags(int flag, const std::function<bool(int row)>& on)
{
    for (int r = 0; r < m_table->rowCount(); ++r)
        setRowFlag(r, flag, on(r));
}

bool TableGrid::rowFlag(int row, int flag) const
{
    const GridItem* it = gridItem(flagItem(row));
    return !it || it->flag(flag);
}

void TableGrid::applyFlags()
{
    const HeaderBatch batch(m_table->verticalHeader());
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const GridItem* it = gridItem(flagItem(r));
        const bool shown = !it || it->allFlags();
        if (m_table->isRowHidden(r) == shown)
            m_table->setRowHidden(r, !shown);
    }
}

void TableGrid::showAllRows()
{
    const HeaderBatch batch(m_table->verticalHeader());
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (m_table->isRowHidden(r))
            m_table->setRowHidden(r, false);
}

int TableGrid::find(const QString& searchText)
{
    const QString t = searchText.toLower();
    int start = 0;
    if (t == m_FindText) {
        start = m_FindRow + 1;
    } else {
        m_FindText = t;
        start = 0;
    }
    const int n = m_table->rowCount();
    if (start >= n) {
        if (n == 0) {
            m_FindRow = -1;
            return -1;
        }
        start = 0;
    }
    for (int r = start; r < n; ++r) {
        if (m_table->isRowHidden(r))
            continue;
        for (int c : m_searchCols) {
            if (text(r, c).toLower().contains(t)) {
                m_FindRow = r;
                if (QTableWidgetItem* it = m_table->item(r, 0))
                    m_table->scrollToItem(it);
                selectRow(r);
                return r;
            }
        }
    }
    m_FindRow = -1;
    return -1;
}

void TableGrid::setNumberingHidden(bool hidden)
{
    m_table->verticalHeader()->setVisible(!hidden);
}

QList<QPair<int, int>> TableGrid::badNumberCells() const
{
    QList<QPair<int, int>> out;
    for (int r = 0; r < m_table->rowCount(); ++r)
        for (int c : m_numberCols)
            if (!isNumberText(text(r, c)))
                out << qMakePair(r, c);
    return out;
}

bool TableGrid::confirmBadNumbers()
{
    const QList<QPair<int, int>> bad = badNumberCells();
    if (bad.isEmpty())
        return true;
    QStringList lines;
    for (int i = 0; i < bad.size() && i < MaxListedBadCells; ++i) {
        const int r = bad[i].first;
        const int c = bad[i].second;
        const QTableWidgetItem* h = m_table->horizontalHeaderItem(c);
        const QString header = h && !h->text().isEmpty() ? h->text() : m_spec.attrs.value(c);
        lines << rowName(r) + ", столбец \"" + header + "\": \"" + text(r, c) + "\"";
    }
    if (bad.size() > MaxListedBadCells)
        lines << "и еще " + QString::number(bad.size() - MaxListedBadCells);
    if (!MsgBox("В числовых столбцах есть значения, которые не являются числами:\n" +
                    lines.join("\n") + "\nПри сохранении эти ячейки останутся пустыми. "
                                       "Сохранить?",
                QStringLiteral("Сохранение")))
        return true;
    // Shown, so that it can be mended, even when a filter hid it.
    const int r = bad.first().first;
    m_table->setRowHidden(r, false);
    m_table->setCurrentCell(r, bad.first().second);
    m_table->scrollToItem(m_table->item(r, bad.first().second));
    return false;
}

bool TableGrid::writeRows(ShablonTable rows, EmptyTable empty)
{
    return commitRows(std::move(rows), empty) == Saved::Written;
}

TableGrid::Saved TableGrid::commitRows(ShablonTable rows, EmptyTable empty)
{
    const BusyScope busy;
    if (mergeRows(std::move(rows)) != Saved::Written)
        return Saved::Declined;
    if (m_check)
        m_check(m_door.merged());
    bool written;
    {
        // The grid shows what it writes: its own write is no news to it.
        const QScopedValueRollback<bool> own(m_ownWrite, true);
        written = m_door.write(empty);
    }
    if (!written)
        return Saved::Failed;
    const QString renumbered = m_door.renumberedText();
    mergedWritten();
    if (!renumbered.isEmpty())
        Dialogs::information(renumbered);
    return Saved::Written;
}

bool TableGrid::commitSet(TableSetWriter& set)
{
    const QScopedValueRollback<bool> own(m_ownWrite, true);
    return set.commit();
}

TableGrid::Saved TableGrid::mergeRows(ShablonTable rows)
{
    const BusyScope busy;
    const QList<QPair<int, int>> bad = badNumberCells();
    m_pendingBad = bad;
    for (const auto& b : bad)
        if (b.first < rows.size() && b.second < rows[b.first].size())
            rows[b.first][b.second].clear();
    m_pending = rows;
    // A table read from a damaged file replaces it whole: the user agreed.
    if (m_readStatus == TableRead::Damaged) {
        m_door.replaceWhole(rows);
        return Saved::Written;
    }
    QVector<int> origins(rows.size(), -1);
    for (int r = 0; r < rows.size(); ++r)
        origins[r] = rowOrigin(r);
    QStringList headers;
    for (int c = 0; c < m_table->columnCount(); ++c) {
        const QTableWidgetItem* h = m_table->horizontalHeaderItem(c);
        headers << (h ? h->text() : QString());
    }
    m_door.setColumnNames(headers);
    m_door.setNumberedHere([this, &rows](int r) {
        const QTableWidgetItem* it = m_table->item(r, 0);
        const QVariant given = it ? it->data(NumberedRole) : QVariant();
        return rowOrigin(r) < 0 && given.isValid()
               && given.toString() == cell(rows[r], m_idCol);
    });
    const TableDoor::Outcome out = m_door.merge(rows, origins, [this](int r) { return rowName(r); });
    m_door.setNumberedHere(nullptr);
    if (out == TableDoor::Outcome::Declined) {
        m_pending.clear();
        return Saved::Declined;
    }
    return Saved::Written;
}

void TableGrid::mergedWritten()
{
    // Once the door wrote its file itself, it knows it already.
    if (m_door.base().constData() != m_door.merged().constData())
        m_door.written();
    const ShablonTable mine = m_pending;
    m_pending.clear();
    const ShablonTable& file = m_door.base();
    const QVector<int>& place = m_door.placeOfMine();
    const int cols = m_table->columnCount();
    // What the table must take to show the file: cells emptied for holding
    // no number, what others wrote meanwhile, rows they added or removed.
    // Worked out first, so that a table that already shows it is left
    // alone (a pause of sorting costs a pass over every row).
    struct Cell {
        int row;
        int col;
    };
    QVector<Cell> cells;
    QVector<int> gone;
    QVector<char> shown(file.size(), 0);
    const int held = qMin(mine.size(), m_table->rowCount());
    for (int r = 0; r < held; ++r) {
        const int f = place.value(r, -1);
        if (f < 0 || f >= file.size()) {
            gone << r;
            continue;
        }
        shown[f] = 1;
        setRowOrigin(r, f);
        const QStringList& was = mine[r];
        const QStringList& now = file[f];
        for (int c = 0; c < cols; ++c)
            if (cell(now, c) != cell(was, c))
                cells.append({r, c});
    }
    QVector<int> came;
    for (int f = 0; f < file.size(); ++f)
        if (!shown[f])
            came << f;
    if (!m_pendingBad.isEmpty() || !cells.isEmpty() || !gone.isEmpty() || !came.isEmpty()) {
        {
            const SortPause pause(this);
            for (const auto& b : qAsConst(m_pendingBad))
                setText(b.first, b.second, QString());
            QVector<QTableWidgetItem*> dressed;
            for (const Cell& c : qAsConst(cells)) {
                setText(c.row, c.col, cell(file[place[c.row]], c.col));
                dressed << m_table->item(c.row, 0);
            }
            for (int f : qAsConst(came)) {
                const int r = appendRow(file[f]);
                setRowOrigin(r, f);
                dressed << m_table->item(r, 0);
            }
            for (int k = gone.size() - 1; k >= 0; --k)
                m_table->removeRow(gone[k]);
            // Found by their items: rows removed above moved them.
            if (m_rowLook)
                for (QTableWidgetItem* it : qAsConst(dressed))
                    if (it && it->tableWidget() == m_table)
                        m_rowLook(it->row());
        }
        if (!came.isEmpty() || !gone.isEmpty())
            applyFlags();
    }
    m_pendingBad.clear();
    m_lastRead = m_door.base();
    m_readStatus = TableRead::Ok;
    m_modified = false;
}

TableGrid::Saved TableGrid::save(bool announce)
{
    if (!confirmBadNumbers())
        return Saved::Declined;
    if (m_readStatus == TableRead::Damaged &&
        MsgBox("Файл " + m_spec.name + ".xml был прочитан не полностью: он поврежден. "
               "При сохранении он будет заменен строками этой таблицы. Продолжить?",
               QStringLiteral("Сохранение")))
        return Saved::Declined;
    if (!confirmSave())
        return Saved::Declined;
    const Saved saved = commitRows(rows(), EmptyTable::Refuse);
    if (saved != Saved::Written)
        return saved;
    if (announce)
        Dialogs::information(QStringLiteral("Данные сохранены"));
    return Saved::Written;
}

QString TableGrid::rowName(int row) const
{
    QString name = m_rowName ? m_rowName(row) : "строка " + QString::number(row + 1);
    if (row >= 0 && row < m_table->rowCount() && m_table->isRowHidden(row))
        name += QStringLiteral(" (скрыта фильтром)");
    return name;
}

void TableGrid::guardUnsavedEdits(std::function<bool()> save)
{
    m_saveForClose = std::move(save);
    m_modified = false;
    if (m_guarded || !m_window)
        return;
    m_guarded = true;
    QAbstractItemModel* model = m_table->model();
    const auto edited = [this] { m_modified = true; };
    connect(model, &QAbstractItemModel::dataChanged, this, edited);
    connect(model, &QAbstractItemModel::rowsInserted, this, edited);
    connect(model, &QAbstractItemModel::rowsRemoved, this, edited);
    m_window->installEventFilter(this);
}

bool TableGrid::confirmSave(const QString& question)
{
    // Only this question was answered; others (a damaged file, a split
    // that is not 100 %) are still asked.
    if (m_saveAnswered && question == QStringLiteral("Сохранить изменения?"))
        return true;
    return !MsgBox(question, QStringLiteral("Сохранение"));
}

bool TableGrid::commitOpenEditor()
{
    // The grid puts no widgets in cells: one there is the open editor.
    const QModelIndex index = m_table->currentIndex();
    QWidget* editor = index.isValid() ? m_table->indexWidget(index) : nullptr;
    if (!editor)
        return true;
    // What is typed in an open cell is an edit too: committed as leaving
    // the cell commits it; a refused number keeps the editor and the window.
    QMetaObject::invokeMethod(m_table, "commitData", Q_ARG(QWidget*, editor));
    const auto* numbers = qobject_cast<DSBDelegate*>(m_table->itemDelegateForColumn(index.column()));
    if (numbers && numbers->refusedLast())
        return false;
    QMetaObject::invokeMethod(m_table, "closeEditor", Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint,
                                    QAbstractItemDelegate::NoHint));
    return true;
}

bool TableGrid::mayDropEdits(bool named)
{
    if (!commitOpenEditor())
        return false;
    if (!m_modified)
        return true;
    QWidget* window = m_window.data();
    const int answer = Dialogs::seam().box(
        named && window ? Dialogs::saveChangesBox(window, window->window()->windowTitle())
                        : Dialogs::saveChangesBox(window));
    if (answer == Dialogs::No)
        return true;
    if (answer != Dialogs::Yes || !m_saveForClose)
        return false;
    m_saveAnswered = true;
    const bool declined = m_saveForClose();
    m_saveAnswered = false;
    return !declined && !m_modified;
}

bool TableGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window.data()) {
        if (event->type() == QEvent::Close) {
            if (!mayDropEdits()) {
                event->ignore();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                   qobject_cast<QDialog*>(m_window.data())) {
            // A dialog leaves on Escape without a close event.
            if (!mayDropEdits())
                return true;
            m_modified = false;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TableGrid::reload()
{
    showRows(read());
}

void TableGrid::showRows(const ShablonTable& rows)
{
    const int scroll = m_table->verticalScrollBar()->value();
    m_lastRead = rows;
    {
        const SortPause pause(this);
        {
            // The window's cell handlers would run once for every cell,
            // and the view would lay out the rows as they come.
            const QSignalBlocker quiet(m_table);
            m_table->setUpdatesEnabled(false);
            m_table->setRowCount(0);
            fill(rows);
            m_table->setUpdatesEnabled(true);
        }
        if (m_afterReload)
            m_afterReload(rows);
    }
    m_FindRow = 0;
    m_modified = false;
    m_table->verticalScrollBar()->setValue(scroll);
}

void TableGrid::followFile(std::function<void(const ShablonTable&)> afterReload,
                           const ShablonTable& asRead)
{
    m_afterReload = std::move(afterReload);
    m_lastRead = asRead;
    if (m_following)
        return;
    m_following = true;
    FileNews::followHere(m_window, {Velmor_PATH + m_spec.name + ".xml"});
    connect(FileNews::instance(), &FileNews::fileReplaced, this, [this](const QString& path) {
        // Edits wait for their save; a save of this grid's own rows
        // brings nothing new.
        if (m_modified || m_ownWrite || path != FileNews::key(Velmor_PATH + m_spec.name + ".xml"))
            return;
        TableRead status = TableRead::Ok;
        const ShablonTable now =
            ReadShablonXML(m_spec.name, m_spec.attrs, m_spec.rowElem, &status);
        if (status == m_readStatus && (now == m_lastRead || sameRows(now)))
            return;
        if (status != TableRead::Ok || m_readStatus != TableRead::Ok || !takeInChangedRows(now)) {
            m_readStatus = status;
            showRows(now);
        }
    });
}

bool TableGrid::takeInChangedRows(const ShablonTable& rows)
{
    const int n = m_table->rowCount();
    if (rows.size() != n || m_lastRead.size() != n)
        return false;
    // Each row of the grid one of the file, wherever a sort put it.
    QVector<int> shownAt(n, -1);
    for (int r = 0; r < n; ++r) {
        const int f = rowOrigin(r);
        if (f < 0 || f >= n || shownAt[f] >= 0)
            return false;
        shownAt[f] = r;
    }
    // A row the file left as it was shows what it showed: the window makes
    // it look as it does from that row alone. A changed row takes every
    // cell of the file, as a new grid would, and the window's look again.
    QVector<int> changed;
    for (int f = 0; f < n; ++f)
        if (rows[f] != m_lastRead[f])
            changed << f;
    const int cols = m_table->columnCount();
    {
        const SortPause pause(this);
        {
            const QSignalBlocker quiet(m_table);
            m_table->setUpdatesEnabled(false);
            for (int f : qAsConst(changed))
                for (int c = 0; c < cols; ++c) {
                    const int r = shownAt[f];
                    const QString t = cell(rows[f], c);
                    const auto choice = m_cols->choices.constFind(c);
                    if (choice != m_cols->choices.constEnd()) {
                        int i = choice->indexOf(t);
                        if (i < 0 || i >= choice->items.size())
                            i = -1;
                        if (choiceIndex(r, c) == i)
                            continue;
                    }
                    setText(r, c, t);
                }
            m_table->setUpdatesEnabled(true);
        }
        m_lastRead = rows;
        if (m_rowLook)
            for (int f : qAsConst(changed))
                m_rowLook(shownAt[f]);
        if (m_afterReload)
            m_afterReload(rows);
    }
    m_FindRow = 0;
    m_modified = false;
    return true;
}

bool TableGrid::sameRows(const ShablonTable& file) const
{
    if (file.size() != m_table->rowCount())
        return false;
    // In file order, a changed file shows at its first changed row.
    int r = 0;
    while (r < file.size() && rowTexts(r) == file[r])
        ++r;
    if (r == file.size())
        return true;
    if (m_table->horizontalHeader()->sortIndicatorSection() < 0)
        return false;
    // A header sort shows the rows in another order than the file's.
    ShablonTable shown = rows();
    ShablonTable read = file;
    std::sort(shown.begin(), shown.end());
    std::sort(read.begin(), read.end());
    return shown == read;
}

bool TableGrid::mayReplaceFile(bool* drop)
{
    if (!mayDropEdits(true))
        return false;
    if (!m_modified)
        return true;
    if (drop)
        *drop = true;
    else
        reload(); // dropped: what is shown is the file again, not the edits
    return true;
}
