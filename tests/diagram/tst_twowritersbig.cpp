// The diagram editor and the node window driven at random through the main
// window at 2,500 nodes: after each save the files hold every writer's own
// changes and nothing else changed; each window shows the files with its
// unsaved changes on them.

#include "helper_twowriters.h"

#include <QtTest>

class TestTwoWritersBig : public QObject {
    Q_OBJECT
private slots:
    void randomEditorAndNodeWindow_data();
    void randomEditorAndNodeWindow();
};

void TestTwoWritersBig::randomEditorAndNodeWindow_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    // Seed 3 found a row the node window wrote back unasked, and later a
    // bus the editor added under the number of a bus still drawn whose
    // node the node window had deleted (the diagram then named two buses
    // by one number).
    QTest::newRow("2500 nodes, seed 3") << 2500 << quint32(3) << 150;
}

void TestTwoWritersBig::randomEditorAndNodeWindow()
{
    QFETCH(int, nodes);
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    ::randomEditorAndNodeWindow(nodes, seed, steps);
}

VELMOR_TEST_MAIN_GUI(TestTwoWritersBig)
#include "tst_twowritersbig.moc"
