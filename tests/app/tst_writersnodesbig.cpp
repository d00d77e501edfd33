// The node and energy windows open at once, driven at random through the
// main window, another program writing uzl.xml now and then: after every
// save uzl.xml holds what the model of each window says for the answers
// given (each window's own changes, nothing else changed, no node twice),
// and each window shows the file with its unsaved changes on it. At 2,500 nodes.

#include "helper_app.h"
#include "helper_writers.h"

#include <QtTest>

class TestWritersNodesBig : public QObject {
    Q_OBJECT
private slots:
    void randomSteps_data();
    void randomSteps();
};

void TestWritersNodesBig::randomSteps_data()
{
    QTest::addColumn<int>("nodes"); // 0: the demo
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("steps");
    for (quint32 seed = 6; seed <= 7; ++seed)
        QTest::newRow(qPrintable(QString("2500 nodes, seed %1").arg(seed))) << 2500 << seed << 120;
}

void TestWritersNodesBig::randomSteps()
{
    QFETCH(int, nodes);
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    const QString fault = runWritersCase(nodeWriters(), nodes, seed, steps);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

VELMOR_TEST_MAIN_GUI(TestWritersNodesBig)
#include "tst_writersnodesbig.moc"
