#include "tablegrid.h"

#include "dialogs.h"
#include "dsbdelegate.h"
#include "nonedittablecolumndelegate.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <cmath>

namespace {
// Flags live in the row's first item, so sorting carries them along.
constexpr int FlagRole = Qt::UserRole + 100;
constexpr int MaxListedBadCells = 10;

bool isNumberText(const QString& text)
{
    if (text.trimmed().isEmpty())
        return true;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v);
}
} // namespace

TableGrid::TableGrid(QTableWidget* table, const TableSpec& spec, QWidget* window)
    : QObject(window), m_table(table), m_spec(spec), m_window(window)
{
    // Until the user clicks a header nothing is sorted: turning sorting on
    // again after filling must keep the rows in file order.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(m_table->model(), &QAbstractItemModel::layoutChanged, this, &TableGrid::applyFlags);
}

TableGrid::~TableGrid() = default;

void TableGrid::addChoiceColumn(int col, const QStringList& items,
                                std::function<int(const QString&)> indexOf, bool valueIsIndex)
{
    Choice c;
    c.items = items;
    c.valueIsIndex = valueIsIndex;
    if (indexOf) {
        c.indexOf = indexOf;
    } else if (valueIsIndex) {
        const int n = items.size();
        c.indexOf = [n](const QString& text) {
            bool ok = false;
            const int i = text.toInt(&ok);
            return ok && i >= 0 && i < n ? i : 0;
        };
    } else {
        c.indexOf = [items](const QString& text) { return qMax(0, items.indexOf(text)); };
    }
    m_choices.insert(col, c);
}

QStringList TableGrid::choiceItems(int col) const
{
    return m_choices.value(col).items;
}

void TableGrid::setChoiceValues(int col, const QStringList& values)
{
    if (m_choices.contains(col))
        m_choices[col].values = values;
}

void TableGrid::addCheckColumn(int col)
{
    if (!m_checkCols.contains(col))
        m_checkCols << col;
}

QTableWidgetItem* TableGrid::makeItem(int col, const QString& text) const
{
    if (!m_checkCols.contains(col))
        return new QTableWidgetItem(text);
    auto* it = new QTableWidgetItem(QString());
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
    return ReadShablonXML(m_spec.name, m_spec.attrs, m_spec.rowElem, &m_readStatus);
}

void TableGrid::fill(const ShablonTable& rows)
{
    m_table->horizontalHeader()->setStyleSheet("::section{Background-color:rgb(190,190,190)}");
    suspendSorting();
    const int cols = m_table->columnCount();
    int r = m_table->rowCount();
    m_table->setRowCount(r + rows.size());
    for (const QStringList& row : rows) {
        for (int c = 0; c < cols; ++c) {
            const QString t = c < row.size() ? row[c] : QString();
            m_table->setItem(r, c, makeItem(c, t));
            if (m_choices.contains(c))
                makeCombo(r, c, m_choices[c].indexOf(t));
        }
        ++r;
    }
    restoreSorting();
}

QComboBox* TableGrid::makeCombo(int row, int col, int index)
{
    auto* combo = new QComboBox;
    combo->addItems(m_choices[col].items);
    combo->setCurrentIndex(index);
    m_table->setCellWidget(row, col, combo);
    return combo;
}

QString TableGrid::text(int row, int col) const
{
    const auto choice = m_choices.constFind(col);
    if (choice != m_choices.constEnd()) {
        if (QComboBox* c = combo(row, col)) {
            if (choice->valueIsIndex)
                return QString::number(c->currentIndex());
            if (!choice->values.isEmpty())
                return choice->values.value(c->currentIndex());
            return c->currentText();
        }
    }
    const QTableWidgetItem* it = m_table->item(row, col);
    if (m_checkCols.contains(col))
        return it && it->checkState() != Qt::Unchecked ? QStringLiteral("1") : QStringLiteral("0");
    return it ? cellValueText(it->data(Qt::DisplayRole)) : QString();
}

double TableGrid::number(int row, int col) const
{
    bool ok = false;
    const double v = text(row, col).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

void TableGrid::setText(int row, int col, const QString& text)
{
    QTableWidgetItem* it = m_table->item(row, col);
    if (!it)
        m_table->setItem(row, col, makeItem(col, text));
    else if (m_checkCols.contains(col))
        it->setCheckState(text == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
    else
        it->setText(text);
}

QComboBox* TableGrid::combo(int row, int col) const
{
    return qobject_cast<QComboBox*>(m_table->cellWidget(row, col));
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
        m_sorting = m_table->isSortingEnabled();
        m_table->setSortingEnabled(false);
    }
}

void TableGrid::restoreSorting()
{
    if (--m_suspend == 0 && m_sorting) {
        // Sorts again only by a column the user chose by a header click.
        m_table->setSortingEnabled(true);
    }
}

int TableGrid::appendRow(const QStringList& texts, const QMap<int, int>& choiceIndex)
{
    suspendSorting();
    const int r = m_table->rowCount();
    m_table->insertRow(r);
    for (int c = 0; c < m_table->columnCount(); ++c) {
        const QString t = c < texts.size() ? texts[c] : QString();
        m_table->setItem(r, c, makeItem(c, t));
        if (m_choices.contains(c))
            makeCombo(r, c, choiceIndex.contains(c) ? choiceIndex[c] : m_choices[c].indexOf(t));
    }
    QTableWidgetItem* first = m_table->item(r, 0);
    restoreSorting();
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
        if (m_choices.contains(c)) {
            const QComboBox* cb = combo(source, c);
            index[c] = cb ? cb->currentIndex() : 0;
        }
    }
    suspendSorting();
    int r = appendRow(texts, index);
    if (renumber) {
        calcMaxId();
        setText(r, m_idCol, QString::number(m_MaxId));
    }
    QTableWidgetItem* first = m_table->item(r, 0);
    restoreSorting();
    r = m_table->row(first);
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
        bool ok = false;
        const int v = text(r, m_idCol).toInt(&ok, 10);
        if (ok && v > m_MaxId)
            m_MaxId = v;
    }
    ++m_MaxId;
    return m_MaxId;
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
    if (QTableWidgetItem* it = flagItem(row))
        it->setData(FlagRole + flag, on);
}

void TableGrid::setFlags(int flag, const std::function<bool(int row)>& on)
{
    for (int r = 0; r < m_table->rowCount(); ++r)
        setRowFlag(r, flag, on(r));
}

bool TableGrid::rowFlag(int row, int flag) const
{
    const QTableWidgetItem* it = flagItem(row);
    if (!it)
        return true;
    const QVariant v = it->data(FlagRole + flag);
    return !v.isValid() || v.toBool();
}

void TableGrid::applyFlags()
{
    for (int r = 0; r < m_table->rowCount(); ++r) {
        bool shown = true;
        if (const QTableWidgetItem* it = flagItem(r)) {
            for (int f = 0; f < 8 && shown; ++f) {
                const QVariant v = it->data(FlagRole + f);
                shown = !v.isValid() || v.toBool();
            }
        }
        if (m_table->isRowHidden(r) == shown)
            m_table->setRowHidden(r, !shown);
    }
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
        lines << "строка " + QString::number(r + 1) + ", столбец \"" + header + "\": \"" +
                     text(r, c) + "\"";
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
    const QList<QPair<int, int>> bad = badNumberCells();
    for (const auto& b : bad)
        if (b.first < rows.size() && b.second < rows[b.first].size())
            rows[b.first][b.second].clear();
    if (!saveShablonXML(m_spec.name, m_spec.attrs, m_spec.rowElem, m_spec.rootElem, rows, empty))
        return false;
    // The table shows what the file holds.
    SortPause pause(this);
    for (const auto& b : bad)
        setText(b.first, b.second, QString());
    m_readStatus = TableRead::Ok;
    return true;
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
    if (MsgBox(QStringLiteral("Сохранить изменения?"), QStringLiteral("Сохранение")))
        return Saved::Declined;
    if (!writeRows(rows()))
        return Saved::Failed;
    if (announce)
        Dialogs::information(QStringLiteral("Данные сохранены"));
    return Saved::Written;
}
