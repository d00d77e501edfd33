// The node and energy windows open at once, driven at random through the
// main window: after every save uzl.xml holds each window's own changes and
// nothing else changed, no node twice, and each window shows the file with
// its unsaved changes on it.

#include "cdlgtblener.h"
#include "ctblnodes.h"
#include "helper_app.h"
#include "helper_writers.h"
#include "listpick.h"
#include "netgen.h"
#include "nettables.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QtTest>
#include <memory>

namespace {

WritersRun nodeRun()
{
    WritersRun run;
    run.table = "uzl";
    run.attrs = attrUzl;
    run.rowElem = "Node";
    run.keyCol = UzlCol::number;
    run.nameCol = UzlCol::name;
    run.compared = {UzlCol::name, UzlCol::Pn, UzlCol::WPn};
    run.a.control = "EditNodes";
    run.a.window = [](Velmor& w) -> QWidget* { return w.m_pDlgTblNodes; };
    run.a.grid = [](QWidget* w) { return static_cast<CDlgTblNodes*>(w)->grid(); };
    run.a.editCols = {UzlCol::name, UzlCol::Pn};
    run.a.addsRows = true;
    run.b.control = "Edit_Load";
    run.b.window = [](Velmor& w) -> QWidget* { return w.m_pDlgTblEner; };
    run.b.grid = [](QWidget* w) { return static_cast<CDlgTblEner*>(w)->grid(); };
    run.b.editCols = {UzlCol::WPn};
    return run;
}

} // namespace

class TestWritersNodes : public QObject {
    Q_OBJECT
private slots:
    void randomSteps_data();
    void randomSteps();
};

void TestWritersNodes::randomSteps_data()
{
    QTest::addColumn<int>("nodes"); // 0: the demo
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    QTest::newRow("demo, seed 1") << 0 << quint32(1) << 300;
    QTest::newRow("demo, seed 2") << 0 << quint32(2) << 300;
    QTest::newRow("demo, seed 3") << 0 << quint32(3) << 300;
    QTest::newRow("2500 nodes, seed 4") << 2500 << quint32(4) << 100;
}

void TestWritersNodes::randomSteps()
{
    QFETCH(int, nodes);
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    TestWorkDir wd;
    QVERIFY(nodes > 0 ? writeWorkDir(wd.path(), generateNetwork(nodes, seed)) : copyDemo(wd));
    WriterSeam seam;
    Velmor main;
    QVERIFY(showActive(&main));
    const WritersRun run = nodeRun();
    const QString fault = runWriters(main, seam, run, seed, steps);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

VELMOR_TEST_MAIN_GUI(TestWritersNodes)
#include "tst_writersnodes.moc"
