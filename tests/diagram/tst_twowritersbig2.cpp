// The diagram editor and the node window driven at random through the main
// window at 2,500 nodes and on the demo, on seeds of their own beside
// tst_twowritersbig and tst_twowriters:
// after each save the files hold every writer's own changes and nothing
// else changed; each window shows the files with its unsaved changes on
// them. Some rows undo and redo.

#include "helper_twowriters.h"

#include <QtTest>

class TestTwoWritersBig2 : public QObject {
    Q_OBJECT
private slots:
    void randomEditorAndNodeWindow_data();
    void randomEditorAndNodeWindow();
};

void TestTwoWritersBig2::randomEditorAndNodeWindow_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("redo");
    QTest::newRow("2500 nodes, seed 6") << 2500 << quint32(6) << 120 << false;
    // Seed 8 found another window's row the editor left out while it held
    // a bus of that number, never shown once the bus was gone from its
    // history.
    QTest::newRow("demo, seed 8") << 0 << quint32(8) << 120 << false;
    QTest::newRow("demo, seed 9, with redo") << 0 << quint32(9) << 400 << true;
    QTest::newRow("2500 nodes, seed 10, with redo") << 2500 << quint32(10) << 80 << true;
}

void TestTwoWritersBig2::randomEditorAndNodeWindow()
{
    QFETCH(int, nodes);
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    QFETCH(bool, redo);
    ::randomEditorAndNodeWindow(nodes, seed, steps, redo);
}

VELMOR_TEST_MAIN_GUI(TestTwoWritersBig2)
#include "tst_twowritersbig2.moc"
