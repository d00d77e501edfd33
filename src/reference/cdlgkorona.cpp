/*
 * Edits the table of lines for the corona loss calculation together with a split of the losses
 * over twelve months, kept in a second file. LoadKorona fills the grid, the three weather boxes
 * and the month boxes. The boxes hold whole numbers while the files may hold fractions, so the
 * stored texts are kept beside them and used until the user changes a box. slot_Save merges both
 * tables and commits them as one set; slot_Calc runs the calculation and opens its result. The
 * save slot returns true when nothing was saved.
 */
#include "cdlgkorona.h"

#include "busy.h"
#include "c_urtask.h"
#include "dialogs.h"
#include "mainwindowlink.h"
#include "reftables.h"
#include "refsave.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QComboBox>
#include <QHeaderView>
#include <cmath>

namespace {

const QString pageKorona = QStringLiteral("Расчет потерь электроэнергии на корону");
const QString distrName = QStringLiteral("distrkor");
// January to December in percent, adding up to 100; used when the split file gives no row.
const QList<int> defaultSplit = {10, 10, 9, 8, 7, 6, 6, 7, 8, 9, 10, 10};

// A share or a code for a whole-number box: "12,5" and "12.5" are 13, not 0.
int wholeOrZero(const QString& text)
{
    double v = 0;
    numberCell(text, v);
    // Bounded before rounding, because a double too large for an int has no defined conversion:
    // 1e12 becomes 1000000.
    return qRound(qBound(-1e6, v, 1e6));
}

} // namespace

CDlgKorona::CDlgKorona(QWidget* mainWindow) : QDialog(mainWindow)
{
    m_KonstrNames = KoronaKonstr;
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    move(300, 60);
    m_pMainWindow = mainWindow;

    m_grid = new TableGrid(tableWgt,
                           {koronaTable.name, attrKor, koronaTable.rowElem, koronaTable.rootElem},
                           this);
    // The construction is stored as its index; a stored index outside the
    // list leaves the combo without a current item (saved as -1).
    m_grid->addChoiceColumn(KorCol::konstr, m_KonstrNames, wholeOrZero, true);
    m_grid->setNumericSortColumns({KorCol::raion});
    m_grid->setKeyColumns({KorCol::name, KorCol::raion});

    connect(DistrButton, &QCheckBox::clicked, this, &CDlgKorona::slot_DistrKor);
    connect(sumButton, &QPushButton::clicked, this, &CDlgKorona::slot_DistrSum);
    connect(CalcAllButton, &QPushButton::clicked, this, &CDlgKorona::slot_Calc);
    connect(ProcButt, &QPushButton::clicked, this, &CDlgKorona::slot_Proc);
    connect(DelButton, &QPushButton::clicked, this, &CDlgKorona::slot_delRow);
    connect(AddButton, &QPushButton::clicked, this, &CDlgKorona::slot_addRow);
    connect(CopyButton, &QPushButton::clicked, this, &CDlgKorona::slot_copyRow);
    connect(SaveButton, &QPushButton::clicked, this, &CDlgKorona::slot_Save);
    connect(CounterHide, &QCheckBox::clicked, this, &CDlgKorona::slot_Number);

    tableWgt->verticalHeader()->hide();
    DistrBox->hide();
    LoadKorona();
    m_grid->setRowName([](const QStringList& t) { return "линия \"" + t.value(KorCol::name) + "\""; });
    // Installed after loading, and slot_Save answers true when the edits are still unsaved.
    m_grid->guardUnsavedEdits([this] { return slot_Save(); });
    // Only the lines and the weather boxes are shown anew here; the month split and its base
    // m_distrRead stay as loadDistr left them.
    m_grid->followFile([this](const ShablonTable& rows) {
        RefSave::noteRead(m_damaged, m_grid->readStatus(), koronaTable.name + ".xml");
        loadWeather(rows);
        if (tableWgt->rowCount() == 0)
            slot_addRow();
        widenCombos();
    });
}

CDlgKorona::~CDlgKorona()
{
    clearMainWindowMember(m_pMainWindow.data(), &Velmor::m_pDlgKorona, this);
}

QList<QSpinBox*> CDlgKorona::monthSpins() const
{
    // The position in this list is the month's index, shared with m_distrStored, m_distrTouched,
    // defaultSplit and the columns of the split file.
    return {spinBox_1, spinBox_2, spinBox_3, spinBox_4,  spinBox_5,  spinBox_6,
            spinBox_7, spinBox_8, spinBox_9, spinBox_10, spinBox_11, spinBox_12};
}

void CDlgKorona::widenCombos()
{
    // The construction names need room in the cell and in its list.
    if (tableWgt->columnWidth(KorCol::konstr) < 105)
        tableWgt->setColumnWidth(KorCol::konstr, 105);
}

// Leaves at least one row in the grid: an empty or unreadable table gets a blank one.
void CDlgKorona::LoadKorona()
{
    const ShablonTable rows = m_grid->read();
    RefSave::noteRead(m_damaged, m_grid->readStatus(), koronaTable.name + ".xml");
    m_grid->fill(rows);
    loadWeather(rows);
    m_grid->addNumberEditor(0, 9999, 1, 1, {KorCol::urab, KorCol::otkl, KorCol::dl});
    m_grid->addNumberEditor(0, 1000, 1, 0, {KorCol::S});
    m_grid->addNumberEditor(0, 100, 1, 0, {KorCol::npl, KorCol::w1, KorCol::w2, KorCol::w3});
    if (tableWgt->rowCount() == 0)
        slot_addRow();
    tableWgt->resizeColumnsToContents();
    // Has to follow the resize to contents, which may have made the construction column narrower
    // than its names need.
    widenCombos();
    loadDistr();
}

void CDlgKorona::loadWeather(const ShablonTable& rows)
{
    const QList<QSpinBox*> weather = {spinRain, spinSnow, spinCold};
    m_weatherStored.clear();
    m_weatherTouched.fill(false, 3);
    for (int i = 0; i < 3; ++i) {
        // Only a stored number is carried to the other rows as it stood.
        double v = 0;
        // Counts on w1, w2 and w3 being consecutive columns, in the order of the three boxes. The
        // boxes speak for the first row only.
        const QString text = rows.isEmpty() ? QString() : cell(rows.first(), KorCol::w1 + i);
        // Anything but a number is kept as an empty text, which tells slot_Proc to use the box
        // instead.
        m_weatherStored << (numberCell(text, v) == CellNumber::Number ? text : QString());
        if (!rows.isEmpty())
            weather[i]->setValue(wholeOrZero(text));
        connect(weather[i], QOverload<int>::of(&QSpinBox::valueChanged), this,
                [this, i] { m_weatherTouched[i] = true; }, Qt::UniqueConnection);
    }
    // Shown again from a file that changed: not touched by the user.
    m_weatherTouched.fill(false, 3);
}

void CDlgKorona::loadDistr()
{
    TableRead status = TableRead::Ok;
    const ShablonTable rows = ReadShablonXML(distrName, attrDistrK, QStringLiteral("Distr"), &status);
    // The name recorded here must be the one slot_Save looks for in m_damaged, or a damaged split
    // would be merged and not replaced whole.
    RefSave::noteRead(m_damaged, status, distrName + ".xml");
    m_distrRead = rows;
    const QList<QSpinBox*> spins = monthSpins();
    m_distrStored.clear();
    m_distrTouched.fill(false, 12);
    for (int m = 0; m < 12; ++m) {
        m_distrStored << (rows.isEmpty() ? QString::number(defaultSplit[m]) : cell(rows.first(), m));
        // The box is filled before it is connected, so that loading the split neither marks the
        // month as touched nor the grid as edited.
        spins[m]->setValue(rows.isEmpty() ? defaultSplit[m] : wholeOrZero(cell(rows.first(), m)));
        // The split is saved with the lines: a changed month is an edit.
        connect(spins[m], QOverload<int>::of(&QSpinBox::valueChanged), this,
                [this, m] {
                    m_distrTouched[m] = true;
                    m_grid->markEdited();
                },
                Qt::UniqueConnection);
    }
}

QString CDlgKorona::distrText(int month) const
{
    // An untouched month gives back its stored text: "8.4" shows as 8 in the box but is still
    // saved as "8.4". Once touched, the box's whole number counts.
    if (!m_distrTouched.value(month, true))
        return m_distrStored.value(month);
    return QString::number(monthSpins()[month]->value());
}

double CDlgKorona::distrSum() const
{
    double s = 0;
    for (int m = 0; m < 12; ++m) {
        double v = 0;
        // Adds what would be saved, not what the boxes show: stored shares of 8.5 and 7.5 show as
        // 9 and 8 but add 16.
        numberCell(distrText(m), v);
        s += v;
    }
    return s;
}

bool CDlgKorona::slot_addRow()
{
    QStringList texts;
    for (int c = 0; c < attrKor.size(); ++c)
        texts << QString();
    // The new line starts with the first construction in the list, index 0, and blank texts
    // elsewhere.
    m_grid->appendRow(texts, {{KorCol::konstr, 0}});
    widenCombos();
    return false;
}

bool CDlgKorona::slot_copyRow()
{
    // copyRow gives the new row's index; a negative one means that no row was copied, and the slot
    // then returns false.
    const int r = m_grid->copyRow(tableWgt->currentRow(), false);
    widenCombos();
    return r >= 0;
}

bool CDlgKorona::slot_delRow()
{
    return m_grid->deleteCurrentRow();
}

void CDlgKorona::slot_Number()
{
    m_grid->setNumberingHidden(CounterHide->isChecked());
}

void CDlgKorona::slot_Proc()
{
    // A box the user did not change carries the first row's share as it
    // stood (12.5, shown as 13).
    const QList<QSpinBox*> weather = {spinRain, spinSnow, spinCold};
    QStringList texts;
    for (int i = 0; i < 3; ++i)
        texts << (m_weatherTouched.value(i, true) || m_weatherStored.value(i).isEmpty()
                      ? weather[i]->text()
                      : m_weatherStored[i]);
    // Sorting is held until the end of the function. Were the table sorted by one of these
    // columns, a row could move while being written, and the loop would miss some rows and visit
    // others twice.
    TableGrid::SortPause pause(m_grid);
    for (int r = 0; r < tableWgt->rowCount(); ++r) {
        m_grid->setText(r, KorCol::w1, texts[0]);
        m_grid->setText(r, KorCol::w2, texts[1]);
        m_grid->setText(r, KorCol::w3, texts[2]);
    }
}

void CDlgKorona::slot_DistrKor()
{
    DistrBox->setVisible(DistrButton->isChecked());
}

int CDlgKorona::slot_DistrSum()
{
    const double s = distrSum();
    // Fractions such as 8.1 are not exact in binary, so a sum within 1e-9 of 100 counts as 100 and
    // is shown as such.
    const bool whole = std::fabs(s - 100) < 1e-9;
    label_5->setText(QString::number(whole ? 100 : s) + " %");
    QPalette pal = label_5->palette();
    pal.setColor(QPalette::WindowText, whole ? QColor(Qt::black) : QColor(Qt::red));
    label_5->setPalette(pal);
    // The result is rounded while the label is not: a sum of 99.5 shows "99.5 %" in red but
    // returns 100. Judge the split by distrSum, as slot_Save does.
    return qRound(qBound(-1e6, s, 1e6));
}

bool CDlgKorona::slot_Save()
{
    slot_DistrSum();
    // A sum other than 100 does not forbid saving; it only changes the question put to the user.
    const QString question =
        std::fabs(distrSum() - 100) >= 1e-9
            ? QStringLiteral("Сумма распределения потерь по месяцам не равна 100%. Все равно сохранить?")
            : QStringLiteral("Сохранить изменения?");
    if (!RefSave::confirm(m_grid, m_damaged, question))
        return true;
    QStringList split;
    for (int m = 0; m < 12; ++m)
        split << distrText(m);
    // The thirteenth value follows the twelve months and is written as 100 whatever their actual
    // sum.
    split << QStringLiteral("100");
    // The lines and their split are one input of the calculation: both
    // files are written, or neither. An emptied list is written empty, so
    // that the calculation no longer counts the lines the user removed.
    const BusyScope busy;
    if (m_grid->mergeRows(m_grid->rows()) != TableGrid::Saved::Written)
        return true;
    TableDoor distr({distrName, attrDistrK, QStringLiteral("Distr"), QStringLiteral("DistrKor")});
    // The merge is made against the split as it was last read, so this base must be set before
    // merge is called.
    distr.setBase(m_distrRead);
    const TableDoor::Outcome distrOut =
        m_damaged.contains(distrName + ".xml")
            ? distr.replaceWhole({split}, TableDoor::Way::Damaged)
            : distr.merge({split}, {m_distrRead.isEmpty() ? -1 : 0});
    if (distrOut == TableDoor::Outcome::Declined)
        return true;
    TableSetWriter set;
    m_grid->addMerged(set);
    distr.addTo(set);
    // Both tables go through this one commit. Until it succeeds neither is marked as written and
    // m_damaged keeps its names, so a failed save can be tried again.
    if (!m_grid->commitSet(set))
        return true;
    m_grid->mergedWritten();
    distr.written();
    // The next save must merge against what has just been written, not against the split read when
    // the dialog opened.
    m_distrRead = distr.base();
    m_damaged.clear();
    Dialogs::information(QStringLiteral("Данные сохранены"));
    return false;
}

bool CDlgKorona::slot_Calc()
{
    CalcBusy busy(this);
    C_URtask* task = new C_URtask;
    // Only this calculation's page is opened, never one left by an earlier
    // calculation when this one could not write its own (the constructor
    // may have written pages of its own already).
    const int result = task->runKorona();
    task->deleteLater();
    openMethodOutcome(result, pageKorona);
    // True when the calculation returned 0. The outcome is handed to openMethodOutcome in either
    // case.
    return result == 0;
}
