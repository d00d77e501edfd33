/*
 * Edits the energies of the nodes for the calculation period, on a TableGrid over the "uzl" table.
 * LoadNodes fills the grid, completes the rows and reads the two factors used by the
 * recalculations. A single edit of an energy cell reaches Change_Data through itemChanged, while
 * bulk writers wrap their loop in beginWrites and endWrites so that the sums are redone once. Rows
 * without a meter text are hidden until asked for, but the sums and recalculations still include
 * them.
 */
#include "cdlgtblener.h"

#include "busy.h"
#include "dialogs.h"
#include "mainwindowlink.h"
#include "nettables.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QComboBox>
#include <QHeaderView>
#include <cmath>

namespace {
const QString notSet = QStringLiteral("не задан");
const QString styleRed = QStringLiteral("QLabel { background-color : red; color : black; }");
const QString styleBlue = QStringLiteral("QLabel { background-color : blue; color : black; }");
const QString styleWhite = QStringLiteral("QLabel { background-color : white; color : black; }");

// Upper bounds (kV, excluded) of the classes of U_view but the last.
const double classBounds[] = {8, 12, 17, 25, 42, 80, 130, 180, 250, 400};

// A cell of the node table by the tables' rule; one that is none counts 0
// here (the node check names it).
double numberOf(const QString& text)
{
    double v = 0;
    numberCell(text, v);
    return v;
}

// Energies are whole MWh; halves go away from zero.
QString wholeText(double v)
{
    // Adding 0.0 turns a negative zero into a plain one: -0.4 rounds to -0.0 and would otherwise
    // print as "-0". 2.5 gives "3".
    return QString::number(std::round(v) + 0.0, 'f', 0);
}
} // namespace

// A bound belongs to the class above it: 8 gives index 1, not 0. 110 passes the bounds up to 80
// and stops at 130, giving 6; 400 and more run through the loop and give 10.
int energyVoltageClass(double v)
{
    int i = 0;
    for (double b : classBounds) {
        if (v < b)
            return i;
        ++i;
    }
    return i;
}

CDlgTblEner::CDlgTblEner(QWidget* mainWindow) : QWidget(mainWindow)
{
    setupUi(this);
    setBackgroundRole(QPalette::Window);
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    m_pMainWindow = mainWindow;

    m_grid = new TableGrid(tableWgt, {QStringLiteral("uzl"), attrUzl, QStringLiteral("Node"),
                                      QStringLiteral("Nodes")},
                           this);
    m_grid->setKeyColumn(UzlCol::number);
    m_grid->setKeysUnique();
    // The list entry is found by the bounds, not by equal text, so a cell of "115" also selects
    // entry 6.
    m_grid->addChoiceColumn(UzlCol::UVN, U_view, [](const QString& t) {
        return energyVoltageClass(numberOf(t));
    });
    m_grid->setChoiceValues(UzlCol::UVN, U_noms);
    m_grid->addCheckColumn(UzlCol::Q);
    m_grid->setSearchColumns({UzlCol::number, UzlCol::name});

    // Connected before LoadNodes; m_Loaded keeps the slot quiet while the rows are first filled
    // in.
    connect(tableWgt, &QTableWidget::itemChanged, this, &CDlgTblEner::slot_Change_Data);
    connect(QButton, &QPushButton::clicked, this, &CDlgTblEner::slot_CalcQ);
    connect(Shablon, &QPushButton::clicked, this, &CDlgTblEner::slot_Shablon);
    connect(ShowCounter, &QCheckBox::clicked, this, &CDlgTblEner::slot_ShowCounter);
    connect(ShowPQ, &QCheckBox::clicked, this, &CDlgTblEner::slot_ShowPQ);
    connect(FindButton, &QPushButton::clicked, this, &CDlgTblEner::slot_Find);
    connect(SaveButton, &QPushButton::clicked, this, &CDlgTblEner::slot_saveEner);
    connect(ExportButton, &QPushButton::clicked, this, &CDlgTblEner::slot_Export);
    connect(ImportButton, &QPushButton::clicked, this, &CDlgTblEner::slot_Import);

    LoadNodes();
    tableWgt->verticalHeader()->hide();
    m_grid->setRowName([](const QStringList& t) {
        return "узел " + t.value(UzlCol::number) + " \"" + t.value(UzlCol::name) + "\"";
    });
    m_grid->guardUnsavedEdits([this] { return slot_saveEner(); });
}

CDlgTblEner::~CDlgTblEner()
{
    clearMainWindowMember(m_pMainWindow.data(), &Velmor::m_pDlgTblEner, this);
}

// Entries 2 to 9 pair with importedColumns in the workbook code, entry 2 being WPn, so the two
// orders must change together.
const QStringList& CDlgTblEner::workbookHeaders()
{
    static const QStringList headers = {
        "Номер узла",          "Название узла",      "WP нагрузки, мвтч",
        "WQ нагрузки, мварч",  "WP генерации, мвтч", "WQ генерации, мварч",
        "P нагрузки, мвт",     "Q нагрузки, мвар",   "P генерации, мвт",
        "Q генерации, мвар"};
    return headers;
}

double CDlgTblEner::number(int row, int col) const
{
    return m_grid->number(row, col);
}

// Rows just read, each by the file row it shows.
void CDlgTblEner::completeRows(const ShablonTable& rows)
{
    // The writes below may touch the column the table is sorted by. Without the pause a row could
    // move during the loop, and r would then point at another node.
    TableGrid::SortPause pause(m_grid);
    for (int r = 0; r < tableWgt->rowCount(); ++r) {
        // No substation voltage of its own: that of the node.
        if (numberOf(rows.value(m_grid->rowOrigin(r)).value(UzlCol::UVN)) < 0.1)
            m_grid->setChoiceIndex(r, UzlCol::UVN, energyVoltageClass(number(r, UzlCol::Unom)));
        // The placeholder makes the meter cell non-empty, so meterHidden keeps a node with any
        // power in view even when it has no meter text.
        if (m_grid->text(r, UzlCol::Cnt).isEmpty() &&
            (number(r, UzlCol::Pn) != 0 || number(r, UzlCol::Qn) != 0 ||
             number(r, UzlCol::Pg) != 0 || number(r, UzlCol::Qg) != 0))
            m_grid->setText(r, UzlCol::Cnt, notSet);
    }
}

void CDlgTblEner::LoadNodes()
{
    const ShablonTable rows = m_grid->read();
    m_grid->fill(rows);
    completeRows(rows);
    m_Loaded = true;
    // A reread brings fresh rows, so the completion, the row flags and the sums all have to be
    // redone, with completion first because the flags depend on the meter text it writes.
    m_grid->followFile(
        [this](const ShablonTable& read) {
            completeRows(read);
            slot_ShowCounter();
            Change_Data();
        });

    m_grid->setReadOnlyColumns({UzlCol::number});
    m_grid->addNumberEditor(-99999999, 99999999, 10, 0,
                            {UzlCol::WPn, UzlCol::WQn, UzlCol::WPg, UzlCol::WQg});
    m_grid->addNumberEditor(0, 8760, 50, 0, {UzlCol::otkl});
    // The powers take numbers only, as in the node table.
    m_grid->addNumberEditor(-9999, 9999.99, 1, 3, {UzlCol::Pn, UzlCol::Qn});
    m_grid->addNumberEditor(-99999, 99999.9, 1, 2, {UzlCol::Pg, UzlCol::Qg});
    m_grid->setNumericSortColumns({UzlCol::number, UzlCol::UVN});
    for (int c = UzlCol::raion; c <= UzlCol::Bsch; ++c)
        tableWgt->hideColumn(c);
    for (int c : {UzlCol::number, UzlCol::WPn, UzlCol::WQn, UzlCol::Q})
        if (QTableWidgetItem* h = tableWgt->horizontalHeaderItem(c))
            h->setBackground(QColor(0, 0, 0, 20));
    tableWgt->resizeColumnsToContents();

    const ShablonTable params = ReadShablonXML(QStringLiteral("taskparam"),
                                               {QStringLiteral("tgfi"), QStringLiteral("kz")},
                                               QStringLiteral("Params"));
    // Without a settings row the defaults of the class stay: 0.5 and 0.8.
    if (!params.isEmpty()) {
        // Two collectors keep the faults of the two cells apart: a bad "kz" stops slot_Shablon but
        // leaves slot_CalcQ usable, and the other way round.
        NumberCells tgfi(QStringLiteral("taskparam.xml")), kz(QStringLiteral("taskparam.xml"));
        tgfi.row(QStringLiteral("строка 1"));
        kz.row(QStringLiteral("строка 1"));
        m_TgFi = tgfi.number(params.first(), 0, {QStringLiteral("tgfi"), QStringLiteral("kz")});
        m_Kz = kz.number(params.first(), 1, {QStringLiteral("tgfi"), QStringLiteral("kz")});
        m_TgFiBad = tgfi.bad();
        m_KzBad = kz.bad();
    }
    slot_ShowCounter();
    Change_Data();
}

// Calls may nest: the outermost one creates the busy scope, and each call suspends sorting once.
// Each needs its endWrites, or m_Writes stays above zero and slot_Change_Data ignores later edits.
void CDlgTblEner::beginWrites()
{
    if (m_Writes++ == 0)
        m_busy = std::make_unique<BusyScope>();
    m_grid->suspendSorting();
}

void CDlgTblEner::endWrites()
{
    m_grid->restoreSorting();
    // Only the outermost end redoes the sums, and the window stays busy until they are shown.
    if (--m_Writes == 0) {
        Change_Data();
        m_busy.reset();
    }
}

void CDlgTblEner::slot_Change_Data(QTableWidgetItem* item)
{
    if (!m_Loaded || m_Writes != 0 || !item)
        return;
    // Row flags and ticks change items too; redoing the sums for each of
    // them would make a filter over all rows quadratic.
    const int c = item->column();
    if (c == UzlCol::WPn || c == UzlCol::WQn || c == UzlCol::WPg || c == UzlCol::WQg)
        Change_Data();
}

// Sums run over all table rows, hidden ones included, so ticking the meter box does not change the
// totals.
void CDlgTblEner::Change_Data()
{
    double swpn = 0;
    double swqn = 0;
    double swpg = 0;
    double swqg = 0;
    for (int r = 0; r < tableWgt->rowCount(); ++r) {
        swpn += number(r, UzlCol::WPn);
        swqn += number(r, UzlCol::WQn);
        swpg += number(r, UzlCol::WPg);
        swqg += number(r, UzlCol::WQg);
    }
    Wpn->setText("Pнаг=" + wholeText(swpn));
    Wqn->setText("Qнаг=" + wholeText(swqn));
    Wpg->setText("Pген=" + wholeText(swpg));
    Wqg->setText("Qген=" + wholeText(swqg));
    // Only active energy is judged. With a load of 1000, generation of 850 is below 900 and marks
    // the load red, 1250 is above 1200 and marks the generation red, and 900 to 1200 leaves both
    // white. Two zero sums meet neither condition and stay white too.
    if (swpg < 0.9 * swpn) {
        Wpn->setStyleSheet(styleRed);
        Wpg->setStyleSheet(styleBlue);
    } else if (swpg > 1.2 * swpn) {
        Wpg->setStyleSheet(styleRed);
        Wpn->setStyleSheet(styleBlue);
    } else {
        Wpn->setStyleSheet(styleWhite);
        Wpg->setStyleSheet(styleWhite);
    }
}

void CDlgTblEner::slot_CalcQ()
{
    // The factor is checked before the first write, so a refusal leaves the table as it was.
    if (!m_TgFiBad.isEmpty()) {
        Dialogs::warning(badNumbersText(m_TgFiBad, QStringLiteral("Энергии не пересчитаны"), false));
        return;
    }
    beginWrites();
    // Only rows with the Q box ticked are changed: WPn of 1000 at a factor of 0.5 gives WQn "500".
    for (int r = 0; r < tableWgt->rowCount(); ++r)
        if (m_grid->text(r, UzlCol::Q) == QLatin1String("1"))
            m_grid->setText(r, UzlCol::WQn, wholeText(number(r, UzlCol::WPn) * m_TgFi));
    endWrites();
}

void CDlgTblEner::slot_Shablon()
{
    // A true result from MsgBox means the user did not agree.
    if (MsgBox(QStringLiteral("Пересчитать все энергии по шаблону?"),
               QStringLiteral("Пересчет энергий")))
        return;
    if (!m_KzBad.isEmpty()) {
        Dialogs::warning(badNumbersText(m_KzBad, QStringLiteral("Энергии не пересчитаны"), false));
        return;
    }
    // Days times factor times 24 hours: 30 days at 0.8 give 576, so a power of 10 becomes an
    // energy of 5760.
    const double f = TmRas * m_Kz * 24;
    beginWrites();
    // All four energies are overwritten in each row, hidden or not; a power of 0 writes "0" over
    // an energy typed in by hand.
    for (int r = 0; r < tableWgt->rowCount(); ++r) {
        const double pn = number(r, UzlCol::Pn);
        const double qn = number(r, UzlCol::Qn);
        const double pg = number(r, UzlCol::Pg);
        const double qg = number(r, UzlCol::Qg);
        m_grid->setText(r, UzlCol::WPn, wholeText(pn * f));
        m_grid->setText(r, UzlCol::WQn, wholeText(qn * f));
        m_grid->setText(r, UzlCol::WPg, wholeText(pg * f));
        m_grid->setText(r, UzlCol::WQg, wholeText(qg * f));
    }
    endWrites();
}

// slot_Export asks this too, so rows hidden here are also left out of the workbook.
bool CDlgTblEner::meterHidden(int row) const
{
    return m_grid->text(row, UzlCol::Cnt).isEmpty() && !ShowCounter->isChecked();
}

void CDlgTblEner::slot_ShowCounter()
{
    m_grid->setFlags(0, [this](int r) { return !meterHidden(r); });
    m_grid->applyFlags();
}

void CDlgTblEner::slot_ShowPQ()
{
    for (int c = UzlCol::Pn; c <= UzlCol::Qg; ++c)
        tableWgt->setColumnHidden(c, !ShowPQ->isChecked());
}

void CDlgTblEner::slot_Find()
{
    m_grid->find(LineFind->text());
}

bool CDlgTblEner::slot_saveEner()
{
    const TableGrid::Saved saved = m_grid->save(true);
    // A power the save asks to mend is shown even when the powers box had
    // its columns hidden.
    const int c = tableWgt->currentColumn();
    // This relies on the save leaving the current cell on the value it asks about. Other outcomes
    // leave the columns as the user set them.
    if (saved == TableGrid::Saved::Declined && c >= UzlCol::Pn && c <= UzlCol::Qg &&
        tableWgt->isColumnHidden(c)) {
        ShowPQ->setChecked(true);
        // Called directly because setChecked does not emit clicked, the signal this slot is
        // connected to.
        slot_ShowPQ();
        tableWgt->scrollToItem(tableWgt->currentItem());
    }
    // True means not written, the answer guardUnsavedEdits gets as well.
    return saved != TableGrid::Saved::Written;
}
