// The branch and balance windows open at once, driven at random through the
// main window, another program writing vtv.xml now and then: after every
// save vtv.xml holds what the model of each window says for the answers
// given (each window's own changes, nothing else changed, no branch twice),
// and each window shows the file with its unsaved changes on it. On the demo.

#include "helper_app.h"
#include "helper_writers.h"

#include <QtTest>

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
    for (quint32 seed = 1; seed <= 5; ++seed)
        QTest::newRow(qPrintable(QString("demo, seed %1").arg(seed))) << 0 << seed << 300;
}

void TestWritersBranches::randomSteps()
{
    QFETCH(int, nodes);
    QFETCH(quint32, seed);
    QFETCH(int, steps);
    const QString fault = runWritersCase(branchWriters(), nodes, seed, steps);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

VELMOR_TEST_MAIN_GUI(TestWritersBranches)
#include "tst_writersbranches.moc"
