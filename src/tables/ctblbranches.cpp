/*
 * Shows the branches in a grid, fills in their brands and parameters from two catalogues, and
 * checks them when they are saved. A click records the branch and column, lists the brands that
 * fit that branch, and so decides where a picked brand goes and which branch a single
 * recalculation changes. Two flags per row, one for the voltage class and one for the kind of
 * branch, are set separately and applied together by Filter. Catalogues are read again when their
 * files are replaced, and the brand list is then rebuilt. Rows are remembered as persistent
 * indexes and turned into row numbers only at the moment of use.
 */
#include "ctblbranches.h"

#include "branchparams.h"
#include "busy.h"
#include "dialogs.h"
#include "filenews.h"
#include "mainwindowlink.h"
#include "netchecks.h"
#include "nettables.h"
#include "reftables.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QHeaderView>
#include <QSignalBlocker>

namespace {
const QString newLineName = QStringLiteral("Новая линия");
const QString newTransName = QStringLiteral("Новый тр-р");
// Has to be one of U_noms: addRow looks up its index in the list of classes, and a text that is
// not there would give -1.
const QString newUnom = QStringLiteral("35");

// Columns each view hides; the others are shown.
const QList<int> hiddenAll = {VtvCol::id,  VtvCol::L2,  VtvCol::Info2, VtvCol::L3,
                              VtvCol::Info3, VtvCol::L4, VtvCol::Info4, VtvCol::Otp,
                              VtvCol::Pot, VtvCol::Uoth};
// The columns L2 to L4 and Info2 to Info4 are visible in this view only.
const QList<int> hiddenLines = {VtvCol::id, VtvCol::GC, VtvCol::TR1, VtvCol::TR2,
                                VtvCol::Otp, VtvCol::Pot, VtvCol::Uoth};
const QList<int> hiddenTrans = {VtvCol::id,  VtvCol::L,  VtvCol::L2,  VtvCol::Info2,
                                VtvCol::L3,  VtvCol::Info3, VtvCol::L4, VtvCol::Info4,
                                VtvCol::Otp, VtvCol::Pot, VtvCol::Uoth};
} // namespace

CDlgTblBranches::CDlgTblBranches(QWidget* mainWindow) : QDialog(mainWindow)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    move(100, 60);
    m_pMainWindow = mainWindow;

    connect(CalcButton, &QPushButton::clicked, this, &CDlgTblBranches::slot_Calc);
    connect(CalcAllButton, &QPushButton::clicked, this, &CDlgTblBranches::slot_CalcAll);
    connect(FindButton, &QPushButton::clicked, this, &CDlgTblBranches::slot_Find);
    connect(DelButton, &QPushButton::clicked, this, &CDlgTblBranches::slot_delRow);
    connect(AddButton, &QPushButton::clicked, this, &CDlgTblBranches::slot_addLine);
    connect(AddTRtButt, &QPushButton::clicked, this, &CDlgTblBranches::slot_addTrans);
    connect(CopyButton, &QPushButton::clicked, this, &CDlgTblBranches::slot_copyRow);
    connect(CounterHide, &QCheckBox::clicked, this, &CDlgTblBranches::slot_Number);
    connect(LinesShow, &QCheckBox::clicked, this, &CDlgTblBranches::slot_LinesShow);
    connect(TransfShow, &QCheckBox::clicked, this, &CDlgTblBranches::slot_TransfShow);
    connect(SaveButton, &QPushButton::clicked, this, &CDlgTblBranches::slot_saveVtv);
    connect(PrintButton, &QPushButton::clicked, this, &CDlgTblBranches::slot_PrintVtv);

    // The added entry takes index 0, which slot_UnomComboChanged reads as "no filter". The choice
    // column and the filter combo use this same list, so an index means the same class in both.
    m_UnomValues = QStringList{QStringLiteral("Все")} + U_noms;

    m_grid = new TableGrid(tableWgt, {QStringLiteral("vtv"), attrVtv, QStringLiteral("Branch"),
                                      QStringLiteral("Branches")},
                           this);
    m_grid->setKeyColumn(VtvCol::id);
    m_grid->setKeysUnique();
    // Any text other than kaYes, an empty one included, becomes entry 1, kaNo. The state column
    // below works the same way, with stateOff as the fallback.
    m_grid->addChoiceColumn(VtvCol::KA, {NetCode::kaYes, NetCode::kaNo},
                            [](const QString& t) { return t == NetCode::kaYes ? 0 : 1; });
    m_grid->addChoiceColumn(VtvCol::State, {NetCode::stateOn, NetCode::stateOff},
                            [](const QString& t) { return t == NetCode::stateOn ? 0 : 1; });
    m_grid->addChoiceColumn(VtvCol::Unom, m_UnomValues);
    m_grid->setNumericSortColumns({VtvCol::Unom});
    m_grid->setSearchColumns({VtvCol::NB, VtvCol::NE, VtvCol::name});

    LoadVtv();
    tableWgt->verticalHeader()->hide();
    UNOMcombo->addItems(m_UnomValues);
    UNOMcombo->setCurrentIndex(0);
    // Connected only after the combo is filled, since adding the first entry already changes the
    // current index and would run the slot during set-up.
    connect(UNOMcombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CDlgTblBranches::slot_UnomComboChanged);
    connect(Markacombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CDlgTblBranches::slot_MarkaChanged);
    m_CurUnom = m_UnomValues.first();
    m_grid->setRowName([](const QStringList& t) {
        return "ветвь id " + t.value(VtvCol::id) + " \"" + t.value(VtvCol::name) + "\"";
    });
    m_grid->guardUnsavedEdits([this] { return slot_saveVtv(); });
    m_grid->followFile([this](const ShablonTable&) {
        if (tableWgt->rowCount() == 0)
            slot_addLine();
        if (LinesShow->isChecked())
            slot_LinesShow();
        else if (TransfShow->isChecked())
            slot_TransfShow();
        // The voltage flags are set per row, so they are worked out again for the rows now in the
        // table; this call also applies the kind flags set just above.
        slot_UnomComboChanged(UNOMcombo->currentIndex());
        m_MarkaRow = QPersistentModelIndex();
    });
    // The marks offered and the parameters computed are those of the
    // catalogues as they are now.
    FileNews::followHere(this, {Velmor_PATH + katLinTable.name + ".xml",
                                Velmor_PATH + katTrTable.name + ".xml"});
    // The signal comes from an object shared by the program, so the path is compared to pick out
    // the two catalogues.
    connect(FileNews::instance(), &FileNews::fileReplaced, this, [this](const QString& path) {
        if (path == FileNews::key(Velmor_PATH + katLinTable.name + ".xml")
            || path == FileNews::key(Velmor_PATH + katTrTable.name + ".xml")) {
            LoadKatLinTR();
            // slot_RowChanged keeps the brand list while the same branch stays current; without
            // this reset the old catalogue's brands would remain.
            m_MarkaRow = QPersistentModelIndex();
            // The marks offered for the current row are listed anew now.
            if (rowOf(m_CurRow) >= 0)
                slot_RowChanged(rowOf(m_CurRow), m_CurCol);
        }
    });
}

CDlgTblBranches::~CDlgTblBranches()
{
    clearMainWindowMember(m_pMainWindow.data(), &Velmor::m_pDlgTblBranches, this);
}

void CDlgTblBranches::LoadVtv()
{
    const ShablonTable rows = m_grid->read();
    m_grid->fill(rows);
    connect(tableWgt, &QTableWidget::cellClicked, this, &CDlgTblBranches::slot_RowChanged);
    // An empty table gets one new line, so that the selection of row 0 further down has a row to
    // work on.
    if (rows.isEmpty())
        slot_addLine();
    ShowALL();
    // The catalogues must be read before slot_RowChanged, which fills the brand list from them.
    LoadKatLinTR();
    m_MarkaRow = QPersistentModelIndex();
    slot_RowChanged(0, 0);
    m_grid->addNumberEditor(0.001, 999.99, 0.01, 4, {VtvCol::TR1});
    m_grid->addNumberEditor(0, 999.99, 0.1, 3,
                            {VtvCol::R, VtvCol::GC, VtvCol::L, VtvCol::L2, VtvCol::L3, VtvCol::L4});
    m_grid->addNumberEditor(-999, 999.99, 0.1, 3, {VtvCol::X, VtvCol::BC, VtvCol::TR2});
    m_grid->addNumberEditor(0, 99999999, 1, 0, {VtvCol::NB, VtvCol::NE, VtvCol::raion, VtvCol::S});
}

void CDlgTblBranches::LoadKatLinTR()
{
    TableRead lin = TableRead::Ok, tr = TableRead::Ok;
    m_KatLin = ReadShablonXML(katLinTable.name, attrLin, katLinTable.rowElem, &lin);
    m_KatTR = ReadShablonXML(katTrTable.name, attrTR, katTrTable.rowElem, &tr);
    // Only a damaged file sets the flag; with any other outcome of the read the flag is false and
    // recalcRows uses the entries that were returned.
    m_KatLinDamaged = lin == TableRead::Damaged;
    m_KatTRDamaged = tr == TableRead::Damaged;
}

void CDlgTblBranches::showColumns(const QList<int>& hidden)
{
    // Every column is set either way, so a change of view needs no reset of the view before it.
    for (int c = 0; c < tableWgt->columnCount(); ++c)
        tableWgt->setColumnHidden(c, hidden.contains(c));
}

void CDlgTblBranches::ShowALL()
{
    showColumns(hiddenAll);
    m_grid->setFlags(TypeFlag, [](int) { return true; });
    m_grid->showAllRows();
    tableWgt->resizeColumnsToContents();
}

void CDlgTblBranches::Filter()
{
    m_grid->applyFlags();
}

void CDlgTblBranches::slot_LinesShow()
{
    if (!LinesShow->isChecked()) {
        // ShowALL shows all rows; Filter then brings the chosen voltage class back into effect.
        ShowALL();
        Filter();
        return;
    }
    // setChecked does not emit clicked, the signal that is connected, so the other view's slot
    // does not run and undo this one.
    TransfShow->setChecked(false);
    showColumns(hiddenLines);
    // TR1 decides the kind: a new line carries "0." and is kept here, a new transformer carries
    // "1." and is hidden.
    m_grid->setFlags(TypeFlag, [this](int r) { return m_grid->number(r, VtvCol::TR1) == 0; });
    Filter();
}

void CDlgTblBranches::slot_TransfShow()
{
    if (!TransfShow->isChecked()) {
        ShowALL();
        Filter();
        return;
    }
    LinesShow->setChecked(false);
    showColumns(hiddenTrans);
    m_grid->setFlags(TypeFlag, [this](int r) { return m_grid->number(r, VtvCol::TR1) > 0; });
    Filter();
}

void CDlgTblBranches::slot_UnomComboChanged(int index)
{
    if (index < 0 || index >= m_UnomValues.size())
        return;
    m_CurUnom = m_UnomValues[index];
    // Only the voltage flag is rewritten, so a view of lines or transformers survives a change of
    // class. The match is by text: "35" in the cell must equal the entry "35" exactly.
    m_grid->setFlags(UnomFlag, [this, index](int r) {
        return index == 0 || m_grid->text(r, VtvCol::Unom) == m_CurUnom;
    });
    Filter();
}

void CDlgTblBranches::CalcMaxId()
{
    m_grid->calcMaxId();
}

void CDlgTblBranches::addRow(int type)
{
    // Must come before maxId(), which returns the number worked out here.
    CalcMaxId();
    QStringList texts;
    for (int c = 0; c < attrVtv.size(); ++c)
        texts << QString();
    texts[VtvCol::id] = QString::number(m_grid->maxId());
    texts[VtvCol::name] = type == 1 ? newTransName : newLineName;
    texts[VtvCol::TR1] = type == 1 ? QStringLiteral("1.") : QStringLiteral("0.");
    // Choice cells take the index of their entry, not its text: with the lists given in the
    // constructor, 1 is kaNo and 0 is stateOn.
    const QMap<int, int> combos = {{VtvCol::KA, 1},
                                   {VtvCol::State, 0},
                                   {VtvCol::Unom, m_UnomValues.indexOf(newUnom)}};
    const int r = m_grid->appendRow(texts, combos);
    m_grid->markNumberedHere(r);
    m_grid->selectRow(r);
}

void CDlgTblBranches::slot_addLine()
{
    addRow(0);
}

void CDlgTblBranches::slot_addTrans()
{
    addRow(1);
}

void CDlgTblBranches::slot_copyRow()
{
    m_grid->copyRow(tableWgt->currentRow());
}

void CDlgTblBranches::slot_delRow()
{
    m_grid->deleteCurrentRow();
}

void CDlgTblBranches::slot_Find()
{
    m_grid->find(LineFind->text());
}

void CDlgTblBranches::slot_Number()
{
    m_grid->setNumberingHidden(CounterHide->isChecked());
}

void CDlgTblBranches::slot_PrintVtv()
{
    Dialogs::seam().openReport(QStringLiteral("vtv.xml"), false);
}

bool CDlgTblBranches::isMarkColumn(int col) const
{
    return col == VtvCol::Info || col == VtvCol::Info2 || col == VtvCol::Info3 ||
           col == VtvCol::Info4;
}

void CDlgTblBranches::slot_RowChanged(int row, int col)
{
    // A row outside the table gives an invalid index, so rowOf returns -1 afterwards and the brand
    // and recalculation slots do nothing.
    m_CurRow = QPersistentModelIndex(tableWgt->model()->index(row, 0));
    m_CurCol = col;
    if (row < 0 || row >= tableWgt->rowCount())
        return;
    // Clearing and filling the combo changes its index. Unblocked, that would run
    // slot_MarkaChanged and write a brand into the clicked cell without any choice by the user.
    const QSignalBlocker blocker(Markacombo);
    // The list is rebuilt only for another branch. An invalid m_MarkaRow gives -1, which equals no
    // row, and so forces a rebuild.
    if (row != rowOf(m_MarkaRow)) {
        const QString u = m_grid->text(row, VtvCol::Unom);
        Markacombo->clear();
        const bool trans = branchIsTransformer(m_grid->rowTexts(row));
        const ShablonTable& kat = trans ? m_KatTR : m_KatLin;
        for (const QStringList& k : kat) {
            // Both catalogues keep the name first and the class second.
            if (cell(k, LinCol::Unom) == u)
                Markacombo->addItem(cell(k, LinCol::name));
        }
        m_MarkaRow = m_CurRow;
        // A brand that is not listed for this class gives -1: the combo shows no entry, while the
        // cell keeps its text.
        Markacombo->setCurrentIndex(Markacombo->findText(m_grid->text(row, VtvCol::Info)));
    }
    // In a mark column the combo follows the clicked cell; a click in Info3 shows the brand of
    // Info3 instead of that of Info.
    if (isMarkColumn(col))
        Markacombo->setCurrentIndex(Markacombo->findText(m_grid->text(row, col)));
}

void CDlgTblBranches::slot_MarkaChanged(int)
{
    const int row = rowOf(m_CurRow);
    // A pick is written only if the last click was in a mark column of a row that still exists.
    if (!isMarkColumn(m_CurCol) || row < 0)
        return;
    m_grid->setText(row, m_CurCol, Markacombo->currentText());
}

namespace {

// The parameters of rows from the catalogues. A catalogue cell or a length
// that holds no number would give parameters of 0: then no row changes and
// the cells are named. A catalogue read only in part would give some rows
// the parameters of a mark that was not meant, or none: no row changes
// either.
void recalcRows(TableGrid* grid, const QVector<int>& rows, const ShablonTable& katLin,
                const ShablonTable& katTR, bool linDamaged, bool trDamaged)
{
    // All rows are tested before anything is computed, and each only against the catalogue of its
    // own kind: a damaged transformer catalogue does not stop a recalculation of lines alone.
    for (int row : rows) {
        const bool trans = branchIsTransformer(grid->rowTexts(row));
        if (trans ? trDamaged : linDamaged) {
            Dialogs::warning("Файл " + (trans ? katTrTable.name : katLinTable.name)
                             + ".xml поврежден\nПараметры ветвей не пересчитаны");
            return;
        }
    }
    // The new texts are gathered for all rows first and written only if no bad number turned up,
    // so a recalculation is done completely or not at all.
    QVector<QMap<int, QString>> values;
    QVector<BadNumber> bad;
    for (int row : rows)
        values << branchParamsFromCatalogue(grid->rowTexts(row), katLin, katTR, &bad);
    if (!bad.isEmpty()) {
        Dialogs::warning(badNumbersText(bad, "Параметры ветвей не пересчитаны", false));
        return;
    }
    // values[i] belongs to rows[i] and maps a column to its new text; columns missing from the map
    // keep theirs.
    for (int i = 0; i < rows.size(); ++i)
        for (auto it = values[i].constBegin(); it != values[i].constEnd(); ++it)
            grid->setText(rows[i], it.key(), it.value());
}

} // namespace

void CDlgTblBranches::calcRow(int row)
{
    recalcRows(m_grid, {row}, m_KatLin, m_KatTR, m_KatLinDamaged, m_KatTRDamaged);
}

void CDlgTblBranches::slot_Calc()
{
    const int row = rowOf(m_CurRow);
    if (row < 0)
        return;
    // The row is addressed by number while several of its cells are written; sorting in between
    // could move it and send the rest to another branch.
    const TableGrid::SortPause pause(m_grid);
    calcRow(row);
}

void CDlgTblBranches::slot_CalcAll()
{
    const BusyScope busy;
    const TableGrid::SortPause pause(m_grid);
    QVector<int> rows;
    // Takes in every row, also those hidden by the filter or the view.
    for (int r = 0; r < tableWgt->rowCount(); ++r)
        rows << r;
    recalcRows(m_grid, rows, m_KatLin, m_KatTR, m_KatLinDamaged, m_KatTRDamaged);
}

int CDlgTblBranches::CheckLines()
{
    // The nodes come from the file, so edits not yet saved in the node table are not seen. The two
    // lists below stay in step: entry i of both describes the same node.
    const ShablonTable nodes =
        ReadShablonXML(QStringLiteral("uzl"), {QStringLiteral("number"), QStringLiteral("Unom")},
                       QStringLiteral("Node"));
    QStringList numbers;
    QStringList unom;
    for (const QStringList& n : nodes) {
        numbers << n.value(0);
        unom << n.value(1);
    }
    return reportFindings(checkBranchRows(m_grid->rows(), numbers, unom));
}

bool CDlgTblBranches::slot_saveVtv()
{
    {
        const BusyScope busy;
        // The count of findings is not used: they are reported, but the save goes ahead. The busy
        // scope ends with this block, before the save starts.
        CheckLines();
    }
    // True means not written, which is also what the guard for unsaved edits receives.
    return m_grid->save(false) != TableGrid::Saved::Written;
}
