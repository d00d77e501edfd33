// The diagram editor and the branch window driven at random through the
// main window: after each save the files hold every writer's own changes
// and nothing else changed; each window shows the files with its unsaved
// changes on them.

#include "helper_twowritersbranches.h"
#include "testsupport.h"

#include <QtTest>

class TestTwoWritersBranches : public QObject {
    Q_OBJECT
private slots:
    void randomEditorAndBranchWindow_data();
    void randomEditorAndBranchWindow();
};

void TestTwoWritersBranches::randomEditorAndBranchWindow_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    // Seed 1 found a branch the branch window saved under the id of the
    // editor's new line: the editor, unable to show it, deleted a bus it
    // ends at, and its save left the branch to a missing node (step 146, in
    // about one run of three: the program's hashed sets vary per run).
    QTest::newRow("demo, seed 1") << 0 << quint32(1) << 300;
    QTest::newRow("demo, seed 2") << 0 << quint32(2) << 300;
    // Seed 59: the editor's line undone, a bus deleted that the branch
    // window's branch of the line's id ends at (step 34).
    QTest::newRow("demo, seed 59") << 0 << quint32(59) << 40;
    QTest::newRow("2500 nodes, seed 3") << 2500 << quint32(3) << 100;
}

void TestTwoWritersBranches::randomEditorAndBranchWindow()
{
    QFETCH(int, nodes);
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    ::randomEditorAndBranchWindow(nodes, seed, steps);
}

VELMOR_TEST_MAIN_GUI(TestTwoWritersBranches)
#include "tst_twowritersbranches.moc"
