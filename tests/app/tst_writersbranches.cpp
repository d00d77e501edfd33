// The branch and balance windows open at once, driven at random through the
// main window: after every save vtv.xml holds each window's own changes and
// nothing else changed, no branch twice, and each window shows the file with
// its unsaved changes on it.

#include "cdlgtblbalance.h"
#include "ctblbranches.h"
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

WritersRun branchRun()
{
    WritersRun run;
    run.table = "vtv";
    run.attrs = attrVtv;
    run.rowElem = "Branch";
    run.keyCol = VtvCol::id;
    run.nameCol = VtvCol::name;
    run.checkCols = {VtvCol::Pot};
    run.compared = {VtvCol::name, VtvCol::R, VtvCol::Pot};
    run.a.control = "EditBranches";
    run.a.window = [](Velmor& w) -> QWidget* { return w.m_pDlgTblBranches; };
    run.a.grid = [](QWidget* w) { return static_cast<CDlgTblBranches*>(w)->grid(); };
    run.a.editCols = {VtvCol::name, VtvCol::R};
    run.a.addsRows = true;
    run.a.announces = false;
    run.b.control = "BalansEn";
    run.b.window = [](Velmor& w) -> QWidget* { return w.m_pDlgTblBalance; };
    run.b.grid = [](QWidget* w) { return static_cast<CDlgTblBalance*>(w)->grid(); };
    run.b.editCols = {VtvCol::Pot};
    run.b.announces = false;
    return run;
}

} // namespace

class TestWritersBranches : public QObject {
    Q_OBJECT
private slots:
    void randomSteps_data();
    void randomSteps();
};

void TestWritersBranches::randomSteps_data()
{
    QTest::addColumn<int>("nodes"); // 0: the demo
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    QTest::newRow("demo, seed 1") << 0 << quint32(1) << 300;
    QTest::newRow("demo, seed 2") << 0 << quint32(2) << 300;
    QTest::newRow("demo, seed 3") << 0 << quint32(3) << 300;
    QTest::newRow("2500 nodes, seed 4") << 2500 << quint32(4) << 100;
}

void TestWritersBranches::randomSteps()
{
    QFETCH(int, nodes);
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    TestWorkDir wd;
    QVERIFY(nodes > 0 ? writeWorkDir(wd.path(), generateNetwork(nodes, seed)) : copyDemo(wd));
    WriterSeam seam;
    Velmor main;
    QVERIFY(showActive(&main));
    const WritersRun run = branchRun();
    const QString fault = runWriters(main, seam, run, seed, steps);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

VELMOR_TEST_MAIN_GUI(TestWritersBranches)
#include "tst_writersbranches.moc"
