/*
 * Edits the nodes in a grid, filters them by bands of nominal voltage and checks them against the
 * ends of the stored branches. Loading fills the grid and sets the limits of the number cells; the
 * filter then marks each row by its voltage and applies the marks. The check is handed to the grid
 * and runs as part of the save, on the rows passed to it, whereas CheckNodes without arguments
 * looks at the table as it stands.
 */
#include "ctblnodes.h"

#include "busy.h"
#include "dialogs.h"
#include "mainwindowlink.h"
#include "netchecks.h"
#include "nettables.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QHeaderView>

CDlgTblNodes::CDlgTblNodes(QWidget* mainWindow) : QDialog(mainWindow)
{
    // Entry i of both lists bounds one voltage band and belongs to entry i of the combo. The
    // bounds themselves are outside: 35 lies in band 5, from 25 to 45, and also in the wide band
    // 0.
    m_UnomLow = {0, 5, 8, 13, 17, 25, 50, 80, 130, 180, 280, 400};
    m_UnomHigh = {900, 7, 12, 18, 25, 45, 80, 140, 180, 260, 380, 600};
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    move(100, 60);
    m_pMainWindow = mainWindow;

    m_grid = new TableGrid(tableWgt, {QStringLiteral("uzl"), attrUzl, QStringLiteral("Node"),
                                      QStringLiteral("Nodes")},
                           this);
    m_grid->setKeyColumn(UzlCol::number);
    m_grid->setKeysUnique();
    m_grid->addChoiceColumn(UzlCol::type, NetCode::typeTexts);
    m_grid->setSearchColumns({UzlCol::number, UzlCol::name});

    connect(SaveButton, &QPushButton::clicked, this, &CDlgTblNodes::slot_saveNodes);
    connect(PrintButton, &QPushButton::clicked, this, &CDlgTblNodes::slot_PrintUzl);
    connect(CopyButton, &QPushButton::clicked, this, &CDlgTblNodes::slot_copyRow);
    connect(AddButton, &QPushButton::clicked, this, &CDlgTblNodes::slot_addRow);
    connect(DelButton, &QPushButton::clicked, this, &CDlgTblNodes::slot_delRow);
    connect(FindButton, &QPushButton::clicked, this, &CDlgTblNodes::slot_Find);
    connect(CounterHide, &QCheckBox::clicked, this, &CDlgTblNodes::slot_Number);

    tableWgt->verticalHeader()->hide();
    UNOMcombo->addItems(U_spr);
    UNOMcombo->setCurrentIndex(0);
    LoadNodes();
    // Called directly because the combo is connected only afterwards, so setting its index above
    // filtered nothing.
    slot_UnomComboChanged(0);
    connect(UNOMcombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CDlgTblNodes::slot_UnomComboChanged);
    m_grid->setRowName([](const QStringList& t) {
        return "узел " + t.value(UzlCol::number) + " \"" + t.value(UzlCol::name) + "\"";
    });
    m_grid->guardUnsavedEdits([this] { return slot_saveNodes(); });
    m_grid->followFile([this](const ShablonTable&) {
        // The row is added before the filter runs, so that it gets its flag along with the others.
        if (tableWgt->rowCount() == 0)
            slot_addRow();
        slot_UnomComboChanged(UNOMcombo->currentIndex());
    });
}

CDlgTblNodes::~CDlgTblNodes()
{
    clearMainWindowMember(m_pMainWindow.data(), &Velmor::m_pDlgTblNodes, this);
}

void CDlgTblNodes::LoadNodes()
{
    const ShablonTable rows = m_grid->read();
    m_grid->fill(rows);
    if (rows.isEmpty())
        slot_addRow();
    m_grid->addNumberEditor(0, 99999999, 1, 0, {UzlCol::number});
    m_grid->setNumericSortColumns({UzlCol::raion});
    m_grid->addNumberEditor(0, 999.99, 1, 2, {UzlCol::Unom, UzlCol::U, UzlCol::Gsch});
    m_grid->addNumberEditor(-9999, 9999.99, 1, 3, {UzlCol::Pn, UzlCol::Qn});
    m_grid->addNumberEditor(-99999, 99999.9, 1, 2,
                            {UzlCol::Pg, UzlCol::Qg, UzlCol::Qmin, UzlCol::Qmax, UzlCol::Bsch});
    // Relies on the columns from WPn to Cnt standing next to each other in UzlCol; a column
    // inserted between them would be hidden too. Hidden columns remain part of the table.
    for (int c = UzlCol::WPn; c <= UzlCol::Cnt; ++c)
        tableWgt->hideColumn(c);
    tableWgt->resizeColumnsToContents();
}

void CDlgTblNodes::CalcMaxId()
{
    m_grid->calcMaxId();
}

void CDlgTblNodes::slot_addRow()
{
    // Refreshes the number that maxId() returns a few lines below.
    CalcMaxId();
    QStringList texts;
    for (int c = 0; c < attrUzl.size(); ++c)
        texts << QString();
    texts[UzlCol::number] = QString::number(m_grid->maxId());
    // Index 0 is the first entry of NetCode::typeTexts; apart from the number, the other cells
    // start empty.
    const int r = m_grid->appendRow(texts, {{UzlCol::type, 0}});
    m_grid->markNumberedHere(r);
    m_grid->selectRow(r);
}

void CDlgTblNodes::slot_copyRow()
{
    m_grid->copyRow(tableWgt->currentRow());
}

void CDlgTblNodes::slot_delRow()
{
    m_grid->deleteCurrentRow();
}

void CDlgTblNodes::slot_Find()
{
    m_grid->find(LineFind->text());
}

void CDlgTblNodes::slot_Number()
{
    m_grid->setNumberingHidden(CounterHide->isChecked());
}

void CDlgTblNodes::slot_UnomComboChanged(int index)
{
    // Keeps an index of -1 from an empty combo, or one beyond the bands, away from the lists.
    if (index < 0 || index >= m_UnomLow.size())
        return;
    const double low = m_UnomLow[index];
    const double high = m_UnomHigh[index];
    // The lambda refers to the local low and high, so it may be used only during this call; if the
    // grid were to keep it, they would have to be captured by value.
    m_grid->setFlags(0, [&](int r) {
        const double u = m_grid->number(r, UzlCol::Unom);
        return low < u && u < high;
    });
    m_grid->applyFlags();
}

void CDlgTblNodes::slot_PrintUzl()
{
    // The file as stored, not the unsaved table.
    Dialogs::seam().openReport(QStringLiteral("uzl.xml"), false);
}

int CDlgTblNodes::CheckNodes(const ShablonTable& rows)
{
    // Only the two end numbers of each stored branch are read; nb and ne stay in step, one entry
    // per branch.
    const ShablonTable ends =
        ReadShablonXML(QStringLiteral("vtv"), {QStringLiteral("NB"), QStringLiteral("NE")},
                       QStringLiteral("Branch"));
    QStringList nb;
    QStringList ne;
    for (const QStringList& e : ends) {
        nb << e.value(0);
        ne << e.value(1);
    }
    return reportFindings(checkNodeRows(rows, nb, ne));
}

int CDlgTblNodes::CheckNodes()
{
    return CheckNodes(m_grid->rows());
}

bool CDlgTblNodes::slot_saveNodes()
{
    // The nodes as they will be written: with what others saved meanwhile.
    m_grid->setCheckBeforeWrite([this](const ShablonTable& rows) {
        const BusyScope busy;
        CheckNodes(rows);
    });
    return m_grid->save(true) != TableGrid::Saved::Written;
}
