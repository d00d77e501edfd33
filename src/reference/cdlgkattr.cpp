/*
 * Loads a catalogue of transformer windings into a TableGrid, narrows it to one voltage class and
 * computes two shunt values for the clicked row. Loading comes before filtering in the
 * constructor, since the filter flags rows that are already in the grid. Edits stay in the grid
 * until slot_saveTrans writes them, and the same slot serves the button and the guard against
 * losing unsaved changes. Read problems are collected in m_damaged on loading and on following the
 * file, and are dropped after a successful save.
 */
#include "cdlgkattr.h"

#include "catalogue.h"
#include "dialogs.h"
#include "mainwindowlink.h"
#include "reftables.h"
#include "refsave.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QHeaderView>

CDlgKatTR::CDlgKatTR(QWidget* mainWindow) : QDialog(mainWindow)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    move(100, 60);
    m_pMainWindow = mainWindow;

    m_grid = new TableGrid(tableWgt,
                           {katTrTable.name, attrTR, katTrTable.rowElem, katTrTable.rootElem}, this);
    m_grid->setSearchColumns({TrCol::name});
    // A winding is its mark, voltage and winding number together.
    m_grid->setKeyColumns({TrCol::name, TrCol::Unom, TrCol::Obm});

    connect(FindButton, &QPushButton::clicked, this, &CDlgKatTR::slot_Find);
    connect(DelButton, &QPushButton::clicked, this, &CDlgKatTR::slot_delRow);
    connect(AddButton, &QPushButton::clicked, this, &CDlgKatTR::slot_addRow);
    connect(CopyButton, &QPushButton::clicked, this, &CDlgKatTR::slot_copyRow);
    connect(CounterHide, &QCheckBox::clicked, this, &CDlgKatTR::slot_Number);
    connect(SaveButton, &QPushButton::clicked, this, &CDlgKatTR::slot_saveTrans);

    LoadTrans();
    tableWgt->verticalHeader()->hide();

    // The combo's index is an index into this list, so it must be in place before the first change
    // is signalled, and U_view must keep the same order.
    m_UnomValues = Catalogue::UnomValues;
    UNOMcombo->addItems(U_view);
    connect(UNOMcombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CDlgKatTR::slot_UnomComboChanged);
    UNOMcombo->setCurrentIndex(6);
    m_CurUnom = QStringLiteral("110");
    // Called directly as well, so that the rows are filtered whether or not setCurrentIndex sent a
    // signal. Index 6 stands for "110".
    slot_UnomComboChanged(6);
    m_grid->setRowName([](const QStringList& t) {
        return "марка \"" + t.value(TrCol::name) + "\", " + t.value(TrCol::Unom) + " кВ";
    });
    // The guard gets true when the save did not happen, whether it was declined or failed.
    m_grid->guardUnsavedEdits([this] { return slot_saveTrans(); });
    m_grid->followFile([this](const ShablonTable&) {
        RefSave::noteRead(m_damaged, m_grid->readStatus(), katTrTable.name + ".xml");
    });
}

CDlgKatTR::~CDlgKatTR()
{
    // If the main window went first, the QPointer yields null in place of a stale address.
    clearMainWindowMember(m_pMainWindow.data(), &Velmor::m_pDlgKatTR, this);
}

// Call it once: the connection at the end is added anew each time, and slot_Calc would run
// repeatedly for one click.
int CDlgKatTR::LoadTrans()
{
    const ShablonTable rows = m_grid->read();
    RefSave::noteRead(m_damaged, m_grid->readStatus(), katTrTable.name + ".xml");
    m_grid->fill(rows);
    // One width per column, in the order of TrCol. A column added there needs an entry here too,
    // or its width would be initialised to 0.
    const int widths[TrCol::Count] = {140, 0, 70, 60, 60, 60, 60, 60};
    for (int c = 0; c < TrCol::Count; ++c)
        tableWgt->setColumnWidth(c, widths[c]);
    m_grid->addNumberEditor(0, 4, 1, 0, {TrCol::Obm});
    m_grid->addNumberEditor(0, 2000000, 1, 1, {TrCol::S, TrCol::Qx});
    m_grid->addNumberEditor(0, 9999.99, 0.1, 3, {TrCol::R});
    // X is the one column whose limits reach below zero: in the star equivalent of a three-winding
    // transformer one reactance can come out negative.
    m_grid->addNumberEditor(-9999, 9999.99, 0.1, 3, {TrCol::X});
    m_grid->addNumberEditor(0, 99999, 0.5, 2, {TrCol::Px});
    tableWgt->hideColumn(TrCol::Unom);
    connect(tableWgt, &QTableWidget::cellClicked, this, &CDlgKatTR::slot_Calc);
    return 0;
}

void CDlgKatTR::slot_UnomComboChanged(int index)
{
    // Guards against -1, sent when the combo has no current item, and against an entry of U_view
    // with no stored class.
    if (index < 0 || index >= m_UnomValues.size())
        return;
    m_CurUnom = m_UnomValues[index];
    Catalogue::filterByUnom(m_grid, TrCol::Unom, m_CurUnom);
}

void CDlgKatTR::slot_addRow()
{
    QStringList texts;
    // One text per attribute first, so that the assignments by TrCol index below stay inside the
    // list.
    for (int c = 0; c < attrTR.size(); ++c)
        texts << QString();
    texts[TrCol::name] = QStringLiteral("Новый");
    // Stored as the catalogue writes it, for example "6.3", because the filter compares texts
    // exactly; another spelling of the same voltage would hide the row.
    texts[TrCol::Unom] = m_CurUnom;
    m_grid->selectRow(m_grid->appendRow(texts));
}

void CDlgKatTR::slot_copyRow()
{
    m_grid->copyRow(tableWgt->currentRow(), false);
}

void CDlgKatTR::slot_delRow()
{
    m_grid->deleteCurrentRow();
}

void CDlgKatTR::slot_Find()
{
    m_grid->find(LineFind->text());
}

void CDlgKatTR::slot_Number()
{
    m_grid->setNumberingHidden(CounterHide->isChecked());
}

void CDlgKatTR::slot_Calc(int row, int)
{
    // The row comes from the caller and not from the grid's current row, so it is checked against
    // the table before any cell is read.
    if (row < 0 || row >= tableWgt->rowCount())
        return;
    // A cell that is no number is named in the label, never taken for 0.
    double U = 0;
    // Read once for both labels: a bad voltage spoils both values, and both then name the Unom
    // column and not their own.
    const bool badU = numberCell(m_grid->text(row, TrCol::Unom), U) == CellNumber::Bad;
    // The factor the branch table uses for the same values (900, not 1000).
    const double k = 900 / U / U;
    const auto show = [&](QLabel* label, const QString& prefix, int col) {
        double v = 0;
        if (badU) {
            Catalogue::showNotNumber(label, prefix, attrTR[TrCol::Unom],
                                     m_grid->text(row, TrCol::Unom));
        } else if (numberCell(m_grid->text(row, col), v) == CellNumber::Bad) {
            Catalogue::showNotNumber(label, prefix, attrTR[col], m_grid->text(row, col));
        } else {
            label->setText(prefix + QString::number(v * k, 'f', 2));
            label->setToolTip(QString());
        }
    };
    show(GTr, "Gш= ", TrCol::Px);
    show(BTr, "Bш= ", TrCol::Qx);
}

// True means not saved and false means saved, the sense the guard set in the constructor relies
// on.
bool CDlgKatTR::slot_saveTrans()
{
    if (!RefSave::confirm(m_grid, m_damaged, QStringLiteral("Сохранить изменения?")))
        return true;
    if (!m_grid->writeRows(m_grid->rows(), EmptyTable::Refuse))
        return true;
    // Left until the write has succeeded; after a failure the next attempt must still know which
    // file was damaged.
    m_damaged.clear();
    Dialogs::information(QStringLiteral("Данные сохранены"));
    return false;
}
