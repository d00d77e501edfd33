/*
 * Edits the list of calculation schemes for one of two methods and starts the loss calculation
 * over them. The "calcnets" table holds the rows of both methods; the key column tells them apart,
 * and the row flag and both day sums go by it. The calculation works from the saved list, not from
 * the window, so slot_Calc compares the days of both with the period TmRas before it starts the
 * task. Adding, deleting and choosing a network change only the table until slot_saveNets writes
 * it.
 */
#include "cdlgtblnets.h"

#include "busy.h"
#include "c_urtask.h"
#include "dialogs.h"
#include "mainwindowlink.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QHeaderView>
#include <cmath>

namespace {
// Same order as m_AttrNets and as the cells given to appendRow; a new column has to go into all
// three at the same place.
enum Col { colKey, colSxema, colKzap, colDay, colTemp };
// Days come in hundredths; anything closer than this is the same sum.
constexpr double DayTolerance = 1e-6;

double numberOf(const QString& text)
{
    double v = 0;
    numberCell(text, v);
    return v;
}

bool sameDays(double sum)
{
    // Sums of fractions such as 10.1 + 20.9 may miss the whole number by a rounding error, which
    // passes; a real difference of 0.01 day does not.
    return std::fabs(sum - TmRas) <= DayTolerance;
}

QString daysMessage(const QString& lead, double sum)
{
    return lead + " заданных периодов = " + QString::number(sum, 'f', 2) +
           " дней не совпадает с расчетным периодом " + QString::number(TmRas);
}
} // namespace

CDlgTblNets::CDlgTblNets(QWidget* mainWindow, QString method) : QDialog(mainWindow)
{
    m_AttrNets = QStringList{"key", "sxema", "kzap", "day", "temp"};
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    move(300, 60);
    m_pMainWindow = mainWindow;
    m_Method = method;
    // Only "1" selects the first title; any other method gets the second.
    setWindowTitle(m_Method == "1" ? QStringLiteral("Расчетные схемы для метода средних нагрузок")
                                   : QStringLiteral("Расчетные схемы для метода смаксимальных потерь"));

    m_grid = new TableGrid(tableWgt, {QStringLiteral("calcnets"), m_AttrNets,
                                      QStringLiteral("netsx"), QStringLiteral("Nets")},
                           this);
    // A scheme is its method and its network file.
    m_grid->setKeyColumns({0, 1});
    connect(SaveButt, &QPushButton::clicked, this, &CDlgTblNets::slot_saveNets);
    connect(SelectButt, &QPushButton::clicked, this, &CDlgTblNets::slot_Select);
    connect(AddButt, &QPushButton::clicked, this, &CDlgTblNets::slot_addRow);
    connect(DelButt, &QPushButton::clicked, this, &CDlgTblNets::slot_delRow);
    connect(CalcButt, &QPushButton::clicked, this, &CDlgTblNets::slot_Calc);
    tableWgt->verticalHeader()->hide();
    LoadNets();
    m_grid->setRowName([](const QStringList& t) { return "схема \"" + t.value(colSxema) + "\""; });
    m_grid->guardUnsavedEdits([this] { return slot_saveNets(); });
}

CDlgTblNets::~CDlgTblNets()
{
    clearMainWindowMember(m_pMainWindow.data(), &Velmor::m_pDlgTblNets, this);
}

void CDlgTblNets::LoadNets()
{
    m_grid->fill(m_grid->read());
    // Rows of the other method stay in the table, hidden, and are saved back.
    m_grid->setFlags(0, [this](int r) { return m_grid->text(r, colKey) == m_Method; });
    m_grid->applyFlags();
    if (tableWgt->rowCount() == 0)
        slot_addRow();
    m_grid->addNumberEditor(0.3, 1.0, 0.1, 2, {colKzap});
    m_grid->addNumberEditor(0, 366, 1, 2, {colDay});
    m_grid->addNumberEditor(-50, 50, 1, 1, {colTemp});
    tableWgt->hideColumn(colKey);
    tableWgt->resizeColumnsToContents();
}

bool CDlgTblNets::slot_addRow()
{
    // The key cell is hidden from the user, so it is filled here: without the method the row would
    // be left out of shownDays and of the saved sum.
    m_grid->appendRow({m_Method, QString(), QStringLiteral("0.6"), QStringLiteral("15"),
                       QStringLiteral("17")});
    return false;
}

bool CDlgTblNets::slot_delRow()
{
    // True tells the caller that the user did not agree. False follows an agreed deletion, even if
    // there was no current row to remove.
    if (MsgBox(QStringLiteral("Удалить запись?"), QStringLiteral("Удаление")))
        return true;
    const int r = tableWgt->currentRow();
    if (r >= 0 && r < tableWgt->rowCount())
        tableWgt->removeRow(r);
    return false;
}

void CDlgTblNets::slot_Select()
{
    // The chooser comes from a function set from outside; until one is set, the button does
    // nothing.
    if (!m_MakeChooser)
        return;
    QWidget* chooser = m_MakeChooser(this);
    if (!chooser)
        return;
    // The chooser is known here only as a QWidget, so its signal is named as text and looked up at
    // run time. UniqueConnection keeps slot_Model from running twice per choice if the same
    // chooser is handed out again.
    connect(chooser, SIGNAL(signalFileDialogSelected(QString)), this, SLOT(slot_Model(QString)),
            Qt::UniqueConnection);
    chooser->show();
}

void CDlgTblNets::slot_Model(QString model)
{
    // Without a current row the name has nowhere to go.
    const int r = tableWgt->currentRow();
    if (r < 0 || r >= tableWgt->rowCount())
        return;
    // The new name may change the sort position of the row, so sorting waits until the cell is
    // written.
    TableGrid::SortPause pause(m_grid);
    m_grid->setText(r, colSxema, model);
}

double CDlgTblNets::shownDays() const
{
    double sum = 0;
    // The table also holds hidden rows of the other method; their days must not count towards this
    // period.
    for (int r = 0; r < tableWgt->rowCount(); ++r)
        if (m_grid->text(r, colKey) == m_Method)
            sum += m_grid->number(r, colDay);
    return sum;
}

void CDlgTblNets::slot_Calc()
{
    CalcBusy busy(this);
    const double sum = shownDays();
    // With a period of 31 days, schemes of 15 and 15 sum to 30 and are refused; 15 and 16 go on to
    // the second check.
    if (!sameDays(sum)) {
        Dialogs::error(daysMessage(QStringLiteral("Сумма"), sum));
        return;
    }
    // The calculation reads the saved list: its days must make up the
    // period too, or the losses would be those of another period.
    const ShablonTable saved = ReadShablonXML(QStringLiteral("calcnets"), m_AttrNets,
                                              QStringLiteral("netsx"));
    // The file is summed by the same rule as the window: own method only, and a day cell that is
    // no number counts 0.
    double savedSum = 0;
    for (const QStringList& row : saved)
        if (cell(row, colKey) == m_Method)
            savedSum += numberOf(cell(row, colDay));
    if (!sameDays(savedSum)) {
        Dialogs::error(daysMessage(QStringLiteral("В сохраненном списке сумма"), savedSum) +
                       ". Сохраните изменения перед расчетом");
        return;
    }

    const bool second = m_Method == "2";
    const QString page = second
                             ? QStringLiteral("Расчет потерь электроэнергии по расчетным схемам (метод 2)")
                             : QStringLiteral("Расчет потерь электроэнергии по расчетным схемам (метод 1)");
    // The first argument depends on the method: 10 for "2", 20 otherwise. deleteLater frees the
    // task only once control is back in the event loop, after this slot has handed the result on.
    auto* task = new C_URtask;
    const int result = task->mainUR(second ? 10 : 20, QString());
    task->deleteLater();
    openMethodOutcome(result, page);
}

bool CDlgTblNets::slot_saveNets()
{
    // True means the list was not written; guardUnsavedEdits gets the same answer.
    return m_grid->save(true) != TableGrid::Saved::Written;
}
