/*
 * Loads a wire catalogue into a TableGrid, shows the rows of the voltage class chosen in the combo
 * box and multiplies the current row's R, X and B by a length. The constructor sets up the grid,
 * loads it and only then applies the filter, which works on rows already present. A click on a
 * cell or a new length leads to slot_Calc. Names of files that were read badly gather in
 * m_damaged, which the save question takes into account and a successful save clears.
 */
#include "cdlgkatlin.h"

#include "catalogue.h"
#include "dialogs.h"
#include "mainwindowlink.h"
#include "reftables.h"
#include "refsave.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QHeaderView>

CDlgKatLin::CDlgKatLin(QWidget* mainWindow) : QDialog(mainWindow)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    move(100, 60);
    m_pMainWindow = mainWindow;

    m_grid = new TableGrid(tableWgt,
                           {katLinTable.name, attrLin, katLinTable.rowElem, katLinTable.rootElem},
                           this);
    m_grid->setSearchColumns({LinCol::name});
    // A wire is its mark at its voltage; the kind of line is its box.
    m_grid->setKeyColumns({LinCol::name, LinCol::Unom});
    m_grid->addCheckColumn(LinCol::KL);

    connect(FindButton, &QPushButton::clicked, this, &CDlgKatLin::slot_Find);
    connect(DelButton, &QPushButton::clicked, this, &CDlgKatLin::slot_delRow);
    connect(AddButton, &QPushButton::clicked, this, &CDlgKatLin::slot_addRow);
    connect(CopyButton, &QPushButton::clicked, this, &CDlgKatLin::slot_copyRow);
    connect(CounterHide, &QCheckBox::clicked, this, &CDlgKatLin::slot_Number);
    connect(SaveButton, &QPushButton::clicked, this, &CDlgKatLin::slot_saveLine);
    connect(Line_L, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &CDlgKatLin::slot_Calc);

    LoadLine();
    tableWgt->verticalHeader()->hide();

    // Filled before the combo box is connected, because slot_UnomComboChanged looks the class up
    // here by the combo's index. U_view must therefore list its entries in the same order.
    m_UnomValues = Catalogue::UnomValues;
    UNOMcombo->addItems(U_view);
    connect(UNOMcombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CDlgKatLin::slot_UnomComboChanged);
    UNOMcombo->setCurrentIndex(6);
    m_CurUnom = QStringLiteral("110");
    // Index 6 is "110". The direct call makes sure the filter is applied even if setting the index
    // sent no signal.
    slot_UnomComboChanged(6);
    m_grid->setRowName([](const QStringList& t) {
        return "марка \"" + t.value(LinCol::name) + "\", " + t.value(LinCol::Unom) + " кВ";
    });
    // The callback passes on the result of slot_saveLine, where true means that nothing was saved.
    m_grid->guardUnsavedEdits([this] { return slot_saveLine(); });
    m_grid->followFile([this](const ShablonTable&) {
        RefSave::noteRead(m_damaged, m_grid->readStatus(), katLinTable.name + ".xml");
    });
}

CDlgKatLin::~CDlgKatLin()
{
    // The QPointer gives null here if the main window has already been destroyed, not a dangling
    // address.
    clearMainWindowMember(m_pMainWindow.data(), &Velmor::m_pDlgKatLin, this);
}

// Meant to run once per dialog: each call adds another cellClicked connection, and a click would
// then compute once for each.
int CDlgKatLin::LoadLine()
{
    const ShablonTable rows = m_grid->read();
    RefSave::noteRead(m_damaged, m_grid->readStatus(), katLinTable.name + ".xml");
    m_grid->fill(rows);
    m_grid->addNumberEditor(0, 9999.9, 1, 1, {LinCol::S});
    m_grid->addNumberEditor(0, 999.99, 0.1, 3, {LinCol::R, LinCol::X, LinCol::B});
    // The kind is the box alone: a typed text would never be saved.
    m_grid->setReadOnlyColumns({LinCol::KL});
    tableWgt->hideColumn(LinCol::Unom);
    tableWgt->resizeColumnsToContents();
    connect(tableWgt, &QTableWidget::cellClicked, this, &CDlgKatLin::slot_Calc1);
    return 0;
}

void CDlgKatLin::slot_UnomComboChanged(int index)
{
    // The combo box reports -1 when it has no current item; the last class then stays in force.
    if (index < 0 || index >= m_UnomValues.size())
        return;
    m_CurUnom = m_UnomValues[index];
    Catalogue::filterByUnom(m_grid, LinCol::Unom, m_CurUnom);
}

void CDlgKatLin::slot_addRow()
{
    QStringList texts;
    for (int c = 0; c < attrLin.size(); ++c)
        texts << QString();
    texts[LinCol::name] = QStringLiteral("Новый");
    // The new row takes the class on show, so it belongs with the rows in view: combo index 6
    // gives "110". An index outside the list falls back to m_CurUnom.
    texts[LinCol::Unom] = m_UnomValues.value(UNOMcombo->currentIndex(), m_CurUnom);
    m_grid->selectRow(m_grid->appendRow(texts));
}

void CDlgKatLin::slot_copyRow()
{
    m_grid->copyRow(tableWgt->currentRow(), false);
}

void CDlgKatLin::slot_delRow()
{
    m_grid->deleteCurrentRow();
}

void CDlgKatLin::slot_Find()
{
    m_grid->find(LineFind->text());
}

void CDlgKatLin::slot_Number()
{
    m_grid->setNumberingHidden(CounterHide->isChecked());
}

void CDlgKatLin::slot_Calc1(int, int)
{
    // The arguments are not needed: a clicked cell is already the current one, and slot_Calc takes
    // its row from there.
    slot_Calc(Line_L->value());
}

void CDlgKatLin::slot_Calc(double L)
{
    // Before a brand is chosen there is nothing to compute. (0 - x keeps a
    // zero from showing as -0.00.)
    const int r = tableWgt->currentRow();
    if (r < 0)
        return;
    // A cell that is no number is named in its label, never taken for 0.
    const auto show = [&](QLabel* label, const QString& prefix, int col, double sign) {
        double v = 0;
        if (numberCell(m_grid->text(r, col), v) == CellNumber::Bad) {
            Catalogue::showNotNumber(label, prefix, attrLin[col], m_grid->text(r, col));
        } else {
            // With R 0.249 and a length of 100 the label reads "R= 24.90". The tip is emptied so
            // that an earlier complaint about a bad cell does not linger.
            label->setText(prefix + QString::number(0.0 + sign * v * L, 'f', 2));
            label->setToolTip(QString());
        }
    };
    show(RLin, "R= ", LinCol::R, 1.0);
    show(XLin, "X= ", LinCol::X, 1.0);
    // The sign is turned for B alone: 2.7 over a length of 10 shows as -27.00.
    show(BLin, "BC= ", LinCol::B, -1.0);
}

// Returns true when the rows were not saved, because the user declined or the write did not go
// through, and false once they are written.
bool CDlgKatLin::slot_saveLine()
{
    if (!RefSave::confirm(m_grid, m_damaged, QStringLiteral("Сохранить изменения?")))
        return true;
    if (!m_grid->writeRows(m_grid->rows(), EmptyTable::Refuse))
        return true;
    // Cleared only after the write, so a failed save leaves the damaged names for the next
    // question.
    m_damaged.clear();
    Dialogs::information(QStringLiteral("Данные сохранены"));
    return false;
}
