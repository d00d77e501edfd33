/*
 * Lets the user set how branches enter the balance, on a TableGrid over the "vtv" table. Each row
 * carries two flags, one for the branch type and one for the voltage class; a filter slot rewrites
 * its own flag and Filter then applies them. ShowALL goes past the flags, and m_AllShown remembers
 * that, so that sorting and a reread of the file bring back the same view. The grid must be filled
 * before the flags are set, since they belong to rows.
 */
#include "cdlgtblbalance.h"

#include "mainwindowlink.h"
#include "nettables.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QHeaderView>

namespace {
// Columns outside this list are hidden, not dropped: the type filters still read TR1 from its
// hidden column.
const QList<int> shownColumns = {VtvCol::NB,   VtvCol::NE,  VtvCol::name, VtvCol::raion,
                                 VtvCol::Unom, VtvCol::Info, VtvCol::Otp, VtvCol::Pot,
                                 VtvCol::Uoth};
} // namespace

CDlgTblBalance::CDlgTblBalance(QWidget* mainWindow) : QDialog(mainWindow)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    move(100, 60);
    m_pMainWindow = mainWindow;

    connect(FindButton, &QPushButton::clicked, this, &CDlgTblBalance::slot_Find);
    connect(LinesShow, &QCheckBox::clicked, this, &CDlgTblBalance::slot_LinesShow);
    connect(TransfShow, &QCheckBox::clicked, this, &CDlgTblBalance::slot_TransfShow);
    connect(SaveButton, &QPushButton::clicked, this, &CDlgTblBalance::slot_saveVtv);
    // The extra first entry shifts U_noms by one, so index 0 means no voltage restriction in
    // slot_UnomComboChanged.
    m_UnomValues = QStringList{QStringLiteral("Все")} + U_noms;

    m_grid = new TableGrid(tableWgt, {QStringLiteral("vtv"), attrVtv, QStringLiteral("Branch"),
                                      QStringLiteral("Branches")},
                           this);
    m_grid->setKeyColumn(VtvCol::id);
    m_grid->setKeysUnique();
    m_grid->addChoiceColumn(VtvCol::Otp, NetCode::otpTexts, nullptr, true);
    m_grid->addChoiceColumn(VtvCol::Uoth, NetCode::uothTexts);
    m_grid->addCheckColumn(VtvCol::Pot);
    m_grid->setNumericSortColumns(
        {VtvCol::NB, VtvCol::NE, VtvCol::raion, VtvCol::Unom, VtvCol::Uoth});
    m_grid->setSearchColumns({VtvCol::NB, VtvCol::NE, VtvCol::name});
    // The view of all branches outlasts a header click, as it does on the
    // screen: the voltage flags wait for the next filter step.
    connect(m_grid, &TableGrid::rowsLaidOut, this, [this] {
        if (m_AllShown)
            m_grid->showAllRows();
    });

    LoadVtv();
    tableWgt->verticalHeader()->hide();
    UNOMcombo->addItems(m_UnomValues);
    UNOMcombo->setCurrentIndex(0);
    // Connected only after the combo is filled; otherwise filling it would run the filter and end
    // the opening view of all branches.
    connect(UNOMcombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CDlgTblBalance::slot_UnomComboChanged);
    m_CurUnom = m_UnomValues.first();
    m_grid->setRowName([](const QStringList& t) {
        return "ветвь id " + t.value(VtvCol::id) + " \"" + t.value(VtvCol::name) + "\"";
    });
    m_grid->guardUnsavedEdits([this] { return slot_saveVtv(); });
    m_grid->followFile([this](const ShablonTable&) {
        // The view of every branch lasts until the next filter step.
        const bool all = m_AllShown;
        // These slots end in Filter, which clears m_AllShown; hence the copy taken above and the
        // restore below.
        if (LinesShow->isChecked())
            slot_LinesShow();
        else if (TransfShow->isChecked())
            slot_TransfShow();
        slot_UnomComboChanged(UNOMcombo->currentIndex());
        if (all) {
            m_grid->showAllRows();
            m_AllShown = true;
        }
    });
}

CDlgTblBalance::~CDlgTblBalance()
{
    clearMainWindowMember(m_pMainWindow.data(), &Velmor::m_pDlgTblBalance, this);
}

int CDlgTblBalance::LoadVtv()
{
    m_grid->fill(m_grid->read());
    m_grid->setReadOnlyColumns(
        {VtvCol::NB, VtvCol::NE, VtvCol::raion, VtvCol::Unom, VtvCol::Info});
    ShowALL();
    return 0;
}

void CDlgTblBalance::ShowALL()
{
    for (int c = 0; c < tableWgt->columnCount(); ++c)
        tableWgt->setColumnHidden(c, !shownColumns.contains(c));
    // Only the type flag is reset. The voltage flag keeps its value and counts again at the next
    // Filter, so a class chosen in the combo comes back into force then.
    m_grid->setFlags(TypeFlag, [](int) { return true; });
    m_grid->showAllRows();
    m_AllShown = true;
    tableWgt->resizeColumnsToContents();
}

void CDlgTblBalance::Filter()
{
    m_AllShown = false;
    m_grid->applyFlags();
}

void CDlgTblBalance::slot_LinesShow()
{
    if (!LinesShow->isChecked()) {
        ShowALL();
        return;
    }
    // setChecked does not emit clicked, so the other slot does not run and cannot call ShowALL in
    // the middle of this filter.
    TransfShow->setChecked(false);
    m_grid->setFlags(TypeFlag, [this](int r) { return m_grid->number(r, VtvCol::TR1) == 0; });
    Filter();
}

void CDlgTblBalance::slot_TransfShow()
{
    if (!TransfShow->isChecked()) {
        ShowALL();
        return;
    }
    LinesShow->setChecked(false);
    m_grid->setFlags(TypeFlag, [this](int r) { return m_grid->number(r, VtvCol::TR1) > 0; });
    Filter();
}

void CDlgTblBalance::slot_UnomComboChanged(int index)
{
    // Qt reports index -1 when a combo has no current entry.
    if (index < 0 || index >= m_UnomValues.size())
        return;
    m_CurUnom = m_UnomValues[index];
    m_grid->setFlags(UnomFlag, [this, index](int r) {
        return index == 0 || m_grid->text(r, VtvCol::Unom) == m_CurUnom;
    });
    Filter();
}

void CDlgTblBalance::slot_Find()
{
    m_grid->find(LineFind->text());
}

bool CDlgTblBalance::slot_saveVtv()
{
    // True means the rows were not written, which is also the answer guardUnsavedEdits gets.
    return m_grid->save(false) != TableGrid::Saved::Written;
}
