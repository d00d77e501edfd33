/*
 * Shows the district table in a grid where the print mark is a check box and the colour a cell
 * background, not text. Loading fills the grid from the file, then showMarks turns those two
 * stored texts into box and background; saving reads them back into "1" or "0" and "rgb(r,g,b)"
 * before the rows are written. The constructor must create the grid before LoadRegion uses it.
 * m_damaged carries what was noted at a read to the confirmation of the next save.
 */
#include "cdlgregion.h"

#include "dialogs.h"
#include "mainwindowlink.h"
#include "reftables.h"
#include "refsave.h"
#include "tablegrid.h"

#include <QHeaderView>

namespace {

// "rgb(255, 0, 0)" and the like: three parts after removing "rgb(", ")"
// and blanks, each a base-10 integer (a non-number counts 0).
bool parseColor(const QString& stored, QColor& color)
{
    QString t = stored;
    t.remove(QStringLiteral("rgb(")).remove(QLatin1Char(')')).remove(QLatin1Char(' '));
    const QStringList parts = t.split(QLatin1Char(','));
    if (parts.size() != 3)
        return false;
    int c[3];
    for (int i = 0; i < 3; ++i) {
        if (wholeCell(parts[i], c[i]) != CellNumber::Number)
            c[i] = 0;
        // A component outside 0..255 gives no colour the cell could show.
        if (c[i] < 0 || c[i] > 255)
            return false;
    }
    // The caller's colour is set only here, so on false it stays as it was. "rgb(10, 20, 30)"
    // gives 10, 20, 30 and "rgb(x,0,5)" gives 0, 0, 5, while "rgb(300,0,0)" and "rgb(1,2)" are
    // refused.
    color = QColor(c[0], c[1], c[2]);
    return true;
}

} // namespace

CDlgRegion::CDlgRegion(QWidget* mainWindow) : QDialog(mainWindow)
{
    m_RegionAttrs = attrRegion;
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                   | Qt::WindowCloseButtonHint);
    // Closing destroys the dialog, so any pointer to it kept elsewhere has to be cleared by the
    // destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    move(300, 60);
    m_pMainWindow = mainWindow;

    m_grid = new TableGrid(tableWgt, {regionTable.name, m_RegionAttrs, regionTable.rowElem,
                                      regionTable.rootElem},
                           this);
    m_grid->setKeyColumn(RegCol::number);
    m_grid->setSearchColumns({RegCol::name});

    connect(FindButton, &QPushButton::clicked, this, &CDlgRegion::slot_Find);
    connect(DelButton, &QPushButton::clicked, this, &CDlgRegion::slot_delRow);
    connect(AddButton, &QPushButton::clicked, this, &CDlgRegion::slot_addRow);
    connect(SaveButton, &QPushButton::clicked, this, &CDlgRegion::slot_saveRegion);

    tableWgt->verticalHeader()->hide();
    LoadRegion();
    // Rows a save brings from the file show their box and colour too.
    m_grid->setRowLook([this](int r) { showMarks(r); });
    // slot_saveRegion gives true when nothing was written, and the guard gets that value
    // unchanged.
    m_grid->guardUnsavedEdits([this] { return slot_saveRegion(); });
    m_grid->followFile([this](const ShablonTable&) {
        RefSave::noteRead(m_damaged, m_grid->readStatus(), regionTable.name + ".xml");
        showMarks();
        if (tableWgt->rowCount() == 0)
            slot_addRow();
    });
}

void CDlgRegion::showMarks()
{
    // With Qt sorting on, a change in the sorted column can move its row at once, and a loop by
    // row number would then skip or repeat rows.
    TableGrid::SortPause pause(m_grid);
    for (int r = 0; r < tableWgt->rowCount(); ++r)
        showMarks(r);
}

void CDlgRegion::showMarks(int r)
{
    QTableWidgetItem* p = tableWgt->item(r, RegCol::print);
    QTableWidgetItem* c = tableWgt->item(r, RegCol::color);
    if (!p || !c)
        return;
    p->setFlags(p->flags() | Qt::ItemIsUserCheckable);
    // Just the exact text "1" ticks the box; "0", an empty cell or " 1" leaves it clear.
    p->setCheckState(p->text() == "1" ? Qt::Checked : Qt::Unchecked);
    QColor color;
    if (parseColor(c->text(), color))
        c->setBackground(QBrush(color));
    // The text goes once it has been parsed, so the cell shows colour alone. A second pass over
    // the row finds an empty text, which parseColor refuses, and the background set earlier stays.
    c->setText(QString());
}

CDlgRegion::~CDlgRegion()
{
    // m_pMainWindow is a QPointer, so data() gives null, not a dangling address, if the main
    // window was destroyed first.
    clearMainWindowMember(m_pMainWindow.data(), &Velmor::m_pDlgRegion, this);
}

// Call it once per dialog: each call connects cellClicked again, and after a second one a single
// click would open the colour dialog twice.
void CDlgRegion::LoadRegion()
{
    const ShablonTable rows = m_grid->read();
    RefSave::noteRead(m_damaged, m_grid->readStatus(), regionTable.name + ".xml");
    m_grid->fill(rows);
    const int widths[RegCol::Count] = {55, 150, 55, 30};
    for (int c = 0; c < RegCol::Count; ++c)
        tableWgt->setColumnWidth(c, widths[c]);
    // The constructor registers the row look after this method has returned, so the first rows
    // need their boxes and colours set here.
    showMarks();
    // The mark is the box and the colour the background: typed texts
    // there would never be saved.
    m_grid->setReadOnlyColumns({RegCol::print, RegCol::color});
    m_grid->setNumericSortColumns({RegCol::number});
    if (tableWgt->rowCount() == 0)
        slot_addRow();
    connect(tableWgt, &QTableWidget::cellClicked, this, &CDlgRegion::slot_bgColor);
}

bool CDlgRegion::slot_addRow()
{
    TableGrid::SortPause pause(m_grid);
    const int r = m_grid->appendRow({QStringLiteral(" "), QStringLiteral("Район-"), QString(),
                                     QString()});
    QTableWidgetItem* p = tableWgt->item(r, RegCol::print);
    p->setFlags(p->flags() | Qt::ItemIsUserCheckable);
    p->setCheckState(Qt::Unchecked);
    // White is set explicitly because a cell without a solid background is saved as "rgb(0,0,0)";
    // a new district left alone is saved as "rgb(255,255,255)".
    tableWgt->item(r, RegCol::color)->setBackground(QBrush(QColor(255, 255, 255)));
    return false;
}

bool CDlgRegion::slot_delRow()
{
    return m_grid->deleteCurrentRow();
}

bool CDlgRegion::slot_Find()
{
    return m_grid->find(LineFind->text()) >= 0;
}

bool CDlgRegion::slot_bgColor(int row, int column)
{
    // The click signal comes from every column, so clicks outside the colour column end here.
    if (column != RegCol::color || row < 0 || row >= tableWgt->rowCount())
        return false;
    const QColor c = Dialogs::seam().color(QColor(Qt::white), QString(), nullptr);
    // A cancelled dialog leaves the colour as it was.
    if (!c.isValid())
        return false;
    tableWgt->item(row, RegCol::color)->setBackground(QBrush(c));
    return true;
}

QString CDlgRegion::colorText(int row) const
{
    int rgb[3] = {0, 0, 0};
    if (const QTableWidgetItem* it = tableWgt->item(row, RegCol::color)) {
        const QBrush b = it->background();
        if (b.style() == Qt::SolidPattern) {
            rgb[0] = b.color().red();
            rgb[1] = b.color().green();
            rgb[2] = b.color().blue();
        }
    }
    // Written without blanks in the form parseColor takes apart, so a saved colour loads again as
    // the same three numbers.
    return "rgb(" + QString::number(rgb[0]) + "," + QString::number(rgb[1]) + ","
           + QString::number(rgb[2]) + ")";
}

// The result is inverted: true means the user declined or the write did not succeed, false means
// the rows are saved.
bool CDlgRegion::slot_saveRegion()
{
    if (!RefSave::confirm(m_grid, m_damaged, QStringLiteral("Сохранить изменения?")))
        return true;
    ShablonTable rows = m_grid->rows();
    for (int r = 0; r < rows.size(); ++r) {
        const QTableWidgetItem* p = tableWgt->item(r, RegCol::print);
        // The grid's texts do not hold these two columns: ticking changes the check state, not the
        // text, and showMarks emptied the colour text. Both are therefore taken from the table
        // items, with row r of the list matching row r of the table.
        rows[r][RegCol::print] = p && p->checkState() != Qt::Unchecked ? "1" : "0";
        rows[r][RegCol::color] = colorText(r);
    }
    if (!m_grid->writeRows(rows, EmptyTable::Refuse))
        return true;
    // Cleared after a successful write only, so a failed one keeps the notes for the next
    // confirmation.
    m_damaged.clear();
    Dialogs::information(QStringLiteral("Данные сохранены"));
    return false;
}
