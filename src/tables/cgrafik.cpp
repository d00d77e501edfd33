/*
 * Edits the stored daily load graphs, one row per graph, and shows the coefficients of the graph
 * that was clicked. Column 0 holds the graph's number and column h the load of hour h, so the
 * loops from 1 to 24 serve as hour and column index alike. The constructor builds the column names
 * before it hands them to the grid, which then does the reading, filling and saving. A click
 * passes the row's hours through grafikCoefficients, which knows nothing of the window.
 */
#include "cgrafik.h"

#include "dialogs.h"
#include "mainwindowlink.h"
#include "tablegrid.h"

#include <QHeaderView>
#include <algorithm>

namespace {
constexpr int Hours = 24;

QString coefficientText(double v)
{
    return QString::number(v, 'f', 2);
}
} // namespace

// One pass gathers the sum, the sum of squares and the maximum. With 12 hours at 10 and 12 at 5
// these are 180, 1500 and 10, so kz = 0.75, tau = 0.625 and kf2 = 24 * 1500 / 180 / 180 = 1.11.
GrafikCoefficients grafikCoefficients(const QVector<double>& hours)
{
    GrafikCoefficients k;
    double s = 0;
    double q = 0;
    double m = 0;
    for (double p : hours) {
        s += p;
        q += p * p;
        m = std::max(m, p);
    }
    // The maximum starts at 0, so an empty day or one without a load above 0 ends here, before the
    // divisions by m.
    if (!(m > 0))
        return k;
    k.valid = true;
    // The divisor is the fixed 24, not the size of the list: the caller must pass a full day.
    k.kz = s / Hours / m;
    k.tau = q / Hours / m / m;
    // Loads that cancel out (negative hours typed into the file) have no
    // mean to compare with.
    k.kf2Valid = s != 0;
    k.kf2 = k.kf2Valid ? Hours * q / s / s : 0;
    return k;
}

CGrafik::CGrafik(QWidget* mainWindow) : QDialog(mainWindow)
{
    m_AttrGrafik << QStringLiteral("nom");
    for (int h = 1; h <= Hours; ++h)
        m_AttrGrafik << "t" + QString::number(h);
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    move(100, 60);
    m_pMainWindow = mainWindow;

    m_grid = new TableGrid(tableWgt, {QStringLiteral("grafiki"), m_AttrGrafik,
                                      QStringLiteral("nomgr"), QStringLiteral("grafiki")},
                           this);
    m_grid->setKeyColumn(0); // the graph's number
    connect(SaveButton, &QPushButton::clicked, this, &CGrafik::slot_saveGrafik);
    connect(AddButton, &QPushButton::clicked, this, &CGrafik::slot_addRow);
    connect(CopyButton, &QPushButton::clicked, this, &CGrafik::slot_copyRow);
    connect(DelButton, &QPushButton::clicked, this, &CGrafik::slot_delRow);
    tableWgt->verticalHeader()->hide();
    LoadGrafik();
    m_grid->setRowName([](const QStringList& t) { return "график " + t.value(0); });
    m_grid->guardUnsavedEdits([this] { return slot_saveGrafik(); });
}

CGrafik::~CGrafik()
{
    clearMainWindowMember(m_pMainWindow.data(), &Velmor::m_pGrafik, this);
}

void CGrafik::LoadGrafik()
{
    m_grid->fill(m_grid->read());
    QList<int> hourCols;
    for (int h = 1; h <= Hours; ++h)
        hourCols << h;
    m_grid->addNumberEditor(0, 999.99, 0.1, 2, hourCols);
    // As text, graph 10 would sort before graph 2.
    m_grid->setNumericSortColumns({0});
    tableWgt->resizeColumnsToContents();
    connect(tableWgt, &QTableWidget::cellClicked, this, &CGrafik::slot_Calc1);
}

bool CGrafik::slot_addRow()
{
    QStringList zeros;
    for (int c = 0; c < m_AttrGrafik.size(); ++c)
        zeros << QStringLiteral("0");
    m_grid->appendRow(zeros);
    return false;
}

bool CGrafik::slot_copyRow()
{
    // A copy keeps the number of its graph.
    m_grid->copyRow(tableWgt->currentRow(), false);
    return false;
}

bool CGrafik::slot_delRow()
{
    // A true answer means the deletion was not confirmed.
    if (MsgBox(QStringLiteral("Удалить запись?"), QStringLiteral("Удаление")))
        return true;
    const int r = tableWgt->currentRow();
    if (r >= 0 && r < tableWgt->rowCount())
        tableWgt->removeRow(r);
    return false;
}

bool CGrafik::slot_saveGrafik()
{
    // The result is inverted: true means the graphs were not written.
    return m_grid->save(true) != TableGrid::Saved::Written;
}

void CGrafik::slot_Calc1(int row, int)
{
    QVector<double> hours;
    for (int h = 1; h <= Hours; ++h)
        hours << m_grid->number(row, h);
    const GrafikCoefficients k = grafikCoefficients(hours);
    if (!k.valid)
        return;
    Kz->setText("Кз= " + coefficientText(k.kz));
    Tay->setText("ТАУ= " + coefficientText(k.tau));
    Kf2->setText("Кф2= " + (k.kf2Valid ? coefficientText(k.kf2) : QStringLiteral("-")));
}
