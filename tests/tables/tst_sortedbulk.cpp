// The node and branch tables after a header sort: every bulk step (filters,
// views, recalculation of all branches, add, copy, delete, search, save with
// its emptied cells) and a typed number leaves the table sorted as the user left it and with the
// same rows, flags and hidden rows as the same step done on the unsorted
// table that is sorted afterwards.

#include "ctblbranches.h"
#include "ctblnodes.h"
#include "helper_tables.h"
#include "netgen.h"
#include "nettables.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// A generated network with a catalogue of its wires; one node voltage that
// is no number, so that a save empties it.
void network(TestWorkDir& wd)
{
    GeneratedNetwork net = generateNetwork(300, 7);
    net.nodes[5][UzlCol::Unom] = "11O";
    QVERIFY(writeWorkDir(wd.path(), net));
    wd.write("kat_lin.xml",
             tableXml("katalog_wire", "Wire",
                      {"name=\"АС-150/24\" Unom=\"110\" S=\"150\" KL=\"0\" R=\"0.204\" "
                       "X=\"0.42\" B=\"2.707\"",
                       "name=\"АС-70/11\" Unom=\"35\" S=\"70\" KL=\"0\" R=\"0.429\" X=\"0.432\" "
                       "B=\"2.55\"",
                       "name=\"АС-70/11\" Unom=\"10\" S=\"70\" KL=\"0\" R=\"0.43\" X=\"0.38\" "
                       "B=\"0\""}));
    wd.write("kat_tr.xml", tableXml("katalog_obm_tr", "Obm_tr", {}));
}

struct Window {
    std::unique_ptr<QWidget> w;
    QTableWidget* table = nullptr;
    TableGrid* grid = nullptr;

    explicit Window(bool branches)
    {
        if (branches)
            w.reset(new CDlgTblBranches(nullptr));
        else
            w.reset(new CDlgTblNodes(nullptr));
        w->resize(900, 500);
        w->show();
        table = w->findChild<QTableWidget*>("tableWgt");
        grid = w->findChild<TableGrid*>();
    }
    int column(const QString& caption) const
    {
        for (int c = 0; c < table->columnCount(); ++c)
            if (table->horizontalHeaderItem(c)->text() == caption)
                return c;
        return -1;
    }
    int rowOf(const QString& id) const
    {
        for (int r = 0; r < table->rowCount(); ++r)
            if (grid->text(r, 0) == id)
                return r;
        return -1;
    }
    // Every row in table order: its values, its hidden state, its flags.
    QStringList state() const
    {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r) {
            QString flags;
            for (int f = 0; f < 3; ++f)
                flags += grid->rowFlag(r, f) ? '1' : '0';
            out << grid->rowTexts(r).join('|') + (table->isRowHidden(r) ? " hidden " : " shown ") +
                       flags;
        }
        return out;
    }
    void press(const char* name) { w->findChild<QAbstractButton*>(name)->click(); }
    void voltage(const QString& entry)
    {
        auto* combo = w->findChild<QComboBox*>("UNOMcombo");
        combo->setCurrentIndex(combo->findText(entry));
    }
};

using Step = std::function<void(Window&, DialogRecorder&)>;

const QMap<QString, Step>& steps()
{
    static const QMap<QString, Step> s = {
        {"filter 35",
         [](Window& w, DialogRecorder&) {
             w.voltage(w.w->inherits("CDlgTblNodes") ? "35 кВ" : "35");
         }},
        {"filter 35 and back",
         [](Window& w, DialogRecorder&) {
             const bool nodes = w.w->inherits("CDlgTblNodes");
             w.voltage(nodes ? "35 кВ" : "35");
             w.voltage("Все");
         }},
        {"filter 10, add",
         [](Window& w, DialogRecorder&) {
             const bool nodes = w.w->inherits("CDlgTblNodes");
             w.voltage(nodes ? "10 кВ" : "10");
             w.press("AddButton");
         }},
        {"filter 110, copy",
         [](Window& w, DialogRecorder&) {
             const bool nodes = w.w->inherits("CDlgTblNodes");
             w.voltage(nodes ? "110 кВ" : "110");
             w.table->setCurrentCell(w.rowOf("40"), 1);
             w.press("CopyButton");
         }},
        {"filter 35, delete",
         [](Window& w, DialogRecorder& rec) {
             const bool nodes = w.w->inherits("CDlgTblNodes");
             w.voltage(nodes ? "35 кВ" : "35");
             w.table->setCurrentCell(w.rowOf("77"), 1);
             rec.buttons << Dialogs::Yes;
             w.press("DelButton");
         }},
        {"search",
         [](Window& w, DialogRecorder&) {
             w.w->findChild<QLineEdit*>("LineFind")->setText("1");
             for (int i = 0; i < 3; ++i)
                 w.press("FindButton");
         }},
        {"save",
         [](Window& w, DialogRecorder& rec) {
             rec.buttons << Dialogs::Yes << Dialogs::Yes << Dialogs::Yes;
             w.press("SaveButton");
         }},
        {"typed numbers",
         [](Window& w, DialogRecorder&) {
             QVERIFY(typeIntoCell(w.table, w.rowOf("40"), UzlCol::number, "100000"));
             QVERIFY(typeIntoCell(w.table, w.rowOf("41"), UzlCol::Unom, "0,4"));
         }},
        {"lines view, recalculation",
         [](Window& w, DialogRecorder&) {
             w.w->findChild<QCheckBox*>("LinesShow")->click();
             w.press("CalcAllButton");
         }},
        {"filter 35, recalculation",
         [](Window& w, DialogRecorder&) {
             w.voltage("35");
             w.press("CalcAllButton");
         }},
    };
    return s;
}

} // namespace

class TestSortedBulk : public QObject {
    Q_OBJECT
private slots:
    void sameAsUnsorted_data();
    void sameAsUnsorted();
};

void TestSortedBulk::sameAsUnsorted_data()
{
    QTest::addColumn<bool>("branches");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("clicks"); // 1 ascending, 2 descending

    const QStringList common = {"filter 35", "filter 35 and back", "filter 10, add",
                                "filter 110, copy", "filter 35, delete", "search", "save"};
    for (const QString& step : common) {
        QTest::addRow("nodes, %s, Номер", qPrintable(step)) << false << step << "Номер" << 1;
        QTest::addRow("nodes, %s, Uном descending", qPrintable(step)) << false << step << "Uном" << 2;
        QTest::addRow("nodes, %s, Название", qPrintable(step)) << false << step << "Название" << 1;
        QTest::addRow("branches, %s, Начало", qPrintable(step)) << true << step << "Начало" << 1;
        QTest::addRow("branches, %s, R descending", qPrintable(step)) << true << step << "R, Ом" << 2;
    }
    QTest::newRow("nodes, typed numbers, Номер") << false << "typed numbers" << "Номер" << 1;
    QTest::newRow("nodes, typed numbers, Uном descending")
        << false << "typed numbers" << "Uном" << 2;
    for (const QString& step : {QString("lines view, recalculation"), QString("filter 35, recalculation")}) {
        QTest::addRow("branches, %s, Начало", qPrintable(step)) << true << step << "Начало" << 1;
        QTest::addRow("branches, %s, X descending", qPrintable(step)) << true << step << "X, Ом" << 2;
        QTest::addRow("branches, %s, Марка", qPrintable(step)) << true << step << "Марка" << 1;
    }
}

void TestSortedBulk::sameAsUnsorted()
{
    QFETCH(bool, branches);
    QFETCH(QString, step);
    QFETCH(QString, header);
    QFETCH(int, clicks);
    TestWorkDir wd;
    network(wd);
    DialogRecorder rec;

    // Sorted first, as the user left it.
    Window sorted(branches);
    const int col = sorted.column(header);
    QVERIFY(col >= 0);
    for (int i = 0; i < clicks; ++i)
        clickHeader(sorted.table, col);
    const QStringList before = sorted.state();
    steps()[step](sorted, rec);
    QVERIFY(sorted.table->isSortingEnabled());
    QCOMPARE(sorted.table->horizontalHeader()->sortIndicatorSection(), col);
    const QStringList fast = sorted.state();
    QCOMPARE(fast.size(), sorted.table->rowCount());
    const QByteArray fastFile = wd.read(branches ? "vtv.xml" : "uzl.xml");

    // The plain path: the same step on the table in file order, then the
    // same header clicks.
    network(wd);
    rec.clear();
    Window plain(branches);
    steps()[step](plain, rec);
    for (int i = 0; i < clicks; ++i)
        clickHeader(plain.table, col);
    if (step.contains("recalculation") && header == "X, Ом") {
        // The step changes the sorted column itself: rows that come to be
        // equal there stand in the order they had, which differs between
        // the two paths; the table is in order all the same.
        QStringList a = fast;
        QStringList b = plain.state();
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        QCOMPARE(a, b);
        for (int r = 1; r < sorted.table->rowCount(); ++r)
            QVERIFY(sorted.grid->number(r - 1, col) >= sorted.grid->number(r, col));
    } else {
        QCOMPARE(fast, plain.state());
    }
    if (step == "search") {
        QCOMPARE(fast, before);
        QVERIFY(sorted.table->currentRow() >= 0);
    }
    if (step == "save") {
        // What the sorted window wrote is what it shows, in its order.
        const auto rows = xmlRows(fastFile, branches ? "Branch" : "Node",
                                  branches ? attrVtv : attrUzl);
        QCOMPARE(rows.size(), sorted.table->rowCount());
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(rows[r], sorted.grid->rowTexts(r));
    }
}

VELMOR_TEST_MAIN_GUI(TestSortedBulk)
#include "tst_sortedbulk.moc"
