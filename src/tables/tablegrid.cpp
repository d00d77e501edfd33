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
    // The round of edits in which the user last changed the row.
    quint32 editRound() const { return m_editRound; }
    void setEditRound(quint32 round) { m_editRound = round; }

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
    quint32 m_editRound = 0;
    mutable bool m_keyKnown = false;
    mutable bool m_keyIsNumber = false;
    mutable double m_key = 0;
};

// The headers under which the windows of a table show its columns, so that
// a window hiding a column names it as one showing it does.
QHash<QString, QHash<int, QString>>& shownHeaders()
{
    static QHash<QString, QHash<int, QString>> headers;
    return headers;
}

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
    // A row the user changed keeps its cells when others change its row in
    // the file. Told before a sort moves the row, unlike the model's change.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_inside == 0)
            if (GridItem* it = gridItem(m_table->item(item->row(), 0)))
                it->setEditRound(m_editRound);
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
    m_door.setShownForm(col, [this, col](const QString& t) { return shownValue(col, t); });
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
    m_door.setShownForm(col, [this, col](const QString& t) { return shownValue(col, t); });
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
    const QScopedValueRollback<int> inside(m_inside, m_inside + 1);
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

bool TableGrid::rowEdited(int row) const
{
    const GridItem* it = gridItem(m_table->item(row, 0));
    return it && it->editRound() == m_editRound;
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
    QVector<int> origins(rows.size(), -1);
    for (int r = 0; r < rows.size(); ++r)
        origins[r] = rowOrigin(r);
    // A table read from a damaged file replaces it whole: the user agreed.
    if (m_readStatus == TableRead::Damaged) {
        if (m_door.replaceWhole(rows, TableDoor::Way::Damaged, origins)
            == TableDoor::Outcome::Declined) {
            m_pending.clear();
            return Saved::Declined;
        }
        return Saved::Written;
    }
    noteHeaders();
    const QHash<int, QString> shown = shownHeaders().value(m_spec.name);
    QStringList headers;
    for (int c = 0; c < m_table->columnCount(); ++c) {
        const QTableWidgetItem* h = m_table->horizontalHeaderItem(c);
        headers << (m_table->isColumnHidden(c) && shown.contains(c) ? shown.value(c)
                                                                     : h ? h->text() : QString());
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
    const QScopedValueRollback<int> inside(m_inside, m_inside + 1);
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
            if (shownValue(c, cell(now, c)) != cell(was, c))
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
    putInFileOrder();
    m_readStatus = TableRead::Ok;
    m_modified = false;
    ++m_editRound;
}

void TableGrid::putInFileOrder()
{
    if (m_table->horizontalHeader()->sortIndicatorSection() >= 0)
        return;
    const int n = m_table->rowCount();
    int k = 0;
    while (k < n && rowOrigin(k) == k)
        ++k;
    if (k == n)
        return;
    // Rows from the first out of place on, each one of the file's.
    QVector<int> from(n - k, -1);
    for (int r = k; r < n; ++r) {
        const int o = rowOrigin(r);
        if (o < k || o >= n || from[o - k] >= 0)
            return;
        from[o - k] = r;
    }
    QTableWidgetItem* current = m_table->currentItem();
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    const int cols = m_table->columnCount();
    {
        const QSignalBlocker quiet(m_table);
        m_table->setUpdatesEnabled(false);
        QVector<QVector<QTableWidgetItem*>> items(n - k);
        for (int r = k; r < n; ++r)
            for (int c = 0; c < cols; ++c)
                items[r - k] << m_table->takeItem(r, c);
        for (int o = k; o < n; ++o) {
            const QVector<QTableWidgetItem*>& row = items[from[o - k] - k];
            for (int c = 0; c < cols; ++c)
                if (row[c])
                    m_table->setItem(o, c, row[c]);
        }
        m_table->setUpdatesEnabled(true);
    }
    applyFlags();
    if (current && current->tableWidget() == m_table)
        m_table->setCurrentItem(current);
    for (QTableWidgetItem* it : selected)
        if (it->tableWidget() == m_table)
            it->setSelected(true);
}

void TableGrid::noteHeaders() const
{
    QHash<int, QString>& known = shownHeaders()[m_spec.name];
    for (int c = 0; c < m_table->columnCount(); ++c) {
        const QTableWidgetItem* h = m_table->horizontalHeaderItem(c);
        if (h && !h->text().isEmpty() && !m_table->isColumnHidden(c))
            known.insert(c, h->text());
    }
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

void TableGrid::setRowName(std::function<QString(const QStringList&)> name)
{
    m_rowName = name;
    m_door.setRowNamer(std::move(name));
}

QString TableGrid::rowName(int row) const
{
    QString name = m_rowName ? m_rowName(rowTexts(row)) : "строка " + QString::number(row + 1);
    if (row >= 0 && row < m_table->rowCount() && m_table->isRowHidden(row))
        name += QStringLiteral(" (скрыта фильтром)");
    return name;
}

void TableGrid::guardUnsavedEdits(std::function<bool()> save)
{
    m_saveForClose = std::move(save);
    m_modified = false;
    ++m_editRound; // what the window did as it opened is no edit
    noteHeaders();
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
    // The current cell stays on its row, found again by its key.
    const QVector<int>& keys = m_door.keyColumns();
    const int cols = m_table->columnCount();
    const auto keyAt = [&](int r) {
        QStringList k;
        for (int c = 0; c < cols; ++c)
            k << (keys.contains(c) ? text(r, c) : QString());
        return m_door.keyOf(k);
    };
    const int current = m_table->currentRow();
    const int currentCol = m_table->currentColumn();
    const QString currentKey = current >= 0 && !keys.isEmpty() ? keyAt(current) : QString();
    {
        const QScopedValueRollback<int> inside(m_inside, m_inside + 1);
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
    if (!currentKey.isEmpty())
        for (int r = 0; r < m_table->rowCount(); ++r)
            if (keyAt(r) == currentKey) {
                m_table->setCurrentCell(r, currentCol);
                break;
            }
    m_FindRow = 0;
    m_modified = false;
    ++m_editRound;
    m_table->verticalScrollBar()->setValue(scroll);
}

void TableGrid::followFile(std::function<void(const ShablonTable&)> afterReload)
{
    m_afterReload = std::move(afterReload);
    ++m_editRound; // what the window did as it filled is no edit
    if (m_following)
        return;
    m_following = true;
    FileNews::followHere(m_window, {Velmor_PATH + m_spec.name + ".xml"});
    connect(FileNews::instance(), &FileNews::fileReplaced, this, [this](const QString& path) {
        // A save of this grid's own rows brings nothing new.
        if (m_ownWrite || path != FileNews::key(Velmor_PATH + m_spec.name + ".xml"))
            return;
        TableRead status = TableRead::Ok;
        const ShablonTable now =
            ReadShablonXML(m_spec.name, m_spec.attrs, m_spec.rowElem, &status);
        if (status == TableRead::Ok && m_readStatus == TableRead::Ok) {
            takeIn(now);
            return;
        }
        // Rows of a damaged file are no base to keep edits on: an unedited
        // grid shows what could be read, edits wait for their save.
        if (m_modified || (status == m_readStatus && now == m_door.base()))
            return;
        m_readStatus = status;
        showRows(now);
    });
}

QString TableGrid::shownValue(int col, const QString& fileText) const
{
    const auto choice = m_cols->choices.constFind(col);
    if (choice != m_cols->choices.constEnd()) {
        int i = choice->indexOf(fileText);
        if (i < 0 || i >= choice->items.size())
            i = -1;
        return choice->value(i);
    }
    if (m_checkCols.contains(col))
        return fileText == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
    return fileText;
}

void TableGrid::takeIn(const ShablonTable& now)
{
    const ShablonTable base = m_door.base();
    const int nb = base.size();
    const int nf = now.size();
    const int n = m_table->rowCount();
    const int cols = m_table->columnCount();

    // Which row of the file each row read is now: where the file kept its
    // rows and their keys, the row of the same place. Each row is compared
    // once: a large table changes in a row or two.
    QVector<int> fileOf(nb, TableDoor::Gone);
    QVector<char> sameAt(qMin(nb, nf), 0); // file row b is base row b unchanged
    bool allSame = nf == nb;
    bool inPlace = nf == nb && !m_door.keyColumns().isEmpty();
    for (int b = 0; b < sameAt.size(); ++b) {
        if (now[b] == base[b]) {
            sameAt[b] = 1;
            fileOf[b] = b;
            continue;
        }
        allSame = false;
        if (inPlace && m_door.keyOf(now[b]) == m_door.keyOf(base[b]))
            fileOf[b] = b;
        else
            inPlace = false;
    }
    if (allSame)
        return; // the rows read, as read
    if (!inPlace)
        fileOf = m_door.match(now, {}, {}).fileOf;
    const auto unchanged = [&](int f, int b) {
        return f == b && b < sameAt.size() ? sameAt[b] != 0 : now[f] == base[b];
    };
    noteHeaders();

    // Which grid row shows each row read; rows added here show none.
    QVector<int> heldBy(nb, -1);
    QVector<int> originOf(n, -1);
    for (int r = 0; r < n; ++r) {
        const int o = rowOrigin(r);
        if (o >= 0 && o < nb && heldBy[o] < 0) {
            heldBy[o] = r;
            originOf[r] = o;
        } else if (o >= 0) {
            setRowOrigin(r, -1);
        }
    }

    // The new base is the file, but where both sides changed a cell (or the
    // user deleted a row the file changed) it keeps what the user's change
    // was made on: the save finds the conflict and asks.
    ShablonTable newBase = now;
    const auto keepRead = [&](int f, int c, const QString& was) {
        QStringList& r = newBase[f];
        while (r.size() <= c)
            r << QString();
        r[c] = was;
    };
    QVector<int> newOrigin(n, -1);
    QVector<int> shownAt(nf, -1);
    QVector<char> deletedHere(nf, 0);
    struct Put {
        int row;
        int col;
        int file;
    };
    QVector<Put> puts;
    QVector<int> changed;
    QVector<int> gone;
    const auto mineChanged = [&](int r, const QStringList& read) {
        if (!rowEdited(r))
            return false;
        for (int c = 0; c < cols; ++c)
            if (text(r, c) != shownValue(c, cell(read, c)))
                return true;
        return false;
    };
    for (int b = 0; b < nb; ++b) {
        const int f = fileOf[b];
        const int r = heldBy[b];
        if (r < 0) {
            if (f >= 0) {
                deletedHere[f] = 1;
                if (!unchanged(f, b))
                    newBase[f] = base[b];
            }
            continue;
        }
        if (f >= 0) {
            shownAt[f] = r;
            newOrigin[r] = f;
            if (unchanged(f, b))
                continue;
            bool touched = false;
            const bool edited = rowEdited(r);
            for (int c = 0; c < cols; ++c) {
                const QString was = cell(base[b], c);
                const QString theirs = cell(now[f], c);
                const QString shown = text(r, c);
                if (!edited) {
                    // As a new grid shows it: what the window made of the
                    // row read goes with it.
                    if (shown != shownValue(c, theirs)) {
                        puts.append({r, c, f});
                        touched = true;
                    }
                    continue;
                }
                if (theirs == was)
                    continue;
                if (shown == shownValue(c, was)) {
                    puts.append({r, c, f});
                    touched = true;
                } else if (shown != shownValue(c, theirs)) {
                    keepRead(f, c, was);
                }
            }
            if (touched)
                changed << r;
            continue;
        }
        // Gone there (or its row cannot be told): a row the user left goes
        // too; one the user changed stays, read as it was.
        if (mineChanged(r, base[b])) {
            newOrigin[r] = newBase.size();
            newBase.append(base[b]);
        } else {
            gone << r;
        }
    }
    QVector<int> came;
    for (int f = 0; f < nf; ++f)
        if (shownAt[f] < 0 && !deletedHere[f])
            came << f;

    if (puts.isEmpty() && gone.isEmpty() && came.isEmpty()) {
        // The same rows, perhaps elsewhere in the file: nothing to show.
        for (int r = 0; r < n; ++r)
            if (newOrigin[r] != originOf[r])
                setRowOrigin(r, newOrigin[r]);
        m_door.setBase(newBase);
        return;
    }
    const bool modified = m_modified;
    {
        const QScopedValueRollback<int> inside(m_inside, m_inside + 1);
        const SortPause pause(this);
        QVector<QTableWidgetItem*> dressed;
        {
            const QSignalBlocker quiet(m_table);
            m_table->setUpdatesEnabled(false);
            for (int r = 0; r < n; ++r)
                if (newOrigin[r] != originOf[r])
                    setRowOrigin(r, newOrigin[r]);
            for (const Put& p : qAsConst(puts)) {
                const QString t = cell(now[p.file], p.col);
                const auto choice = m_cols->choices.constFind(p.col);
                if (choice != m_cols->choices.constEnd()) {
                    int i = choice->indexOf(t);
                    if (i < 0 || i >= choice->items.size())
                        i = -1;
                    if (choiceIndex(p.row, p.col) == i)
                        continue;
                }
                setText(p.row, p.col, t);
            }
            for (int r : qAsConst(changed))
                dressed << m_table->item(r, 0);
            std::sort(gone.begin(), gone.end());
            for (int k = gone.size() - 1; k >= 0; --k)
                m_table->removeRow(gone[k]);
            for (int f : qAsConst(came)) {
                const int r = appendRow(now[f]);
                setRowOrigin(r, f);
                dressed << m_table->item(r, 0);
            }
            m_table->setUpdatesEnabled(true);
        }
        m_door.setBase(newBase);
        if (!came.isEmpty() || !gone.isEmpty())
            applyFlags();
        // Found by their items: rows removed above moved them.
        if (m_rowLook)
            for (QTableWidgetItem* it : qAsConst(dressed))
                if (it && it->tableWidget() == m_table)
                    m_rowLook(it->row());
        if (m_afterReload)
            m_afterReload(m_door.base());
    }
    m_modified = modified;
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
