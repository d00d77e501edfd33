#include "c_urcalc.h"
#include "c_urtask.h"
#include "helper_taskfiles.h"
#include "readmodel.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>

#include <cmath>
#include <memory>

// Reference networks solved by an independent load-flow program, run through
// the whole chain: model, regime input, checks, ordering, iteration.
class TestLoadFlow : public QObject {
    Q_OBJECT
private slots:
    void referenceNetworks_data();
    void referenceNetworks();
    void longLinesSolvedWithLimitedStep();
    void retryLeavesFirstAttemptAlone_data();
    void retryLeavesFirstAttemptAlone();
    void unsolvableRegimeFailsTheTask();
};

void TestLoadFlow::referenceNetworks_data()
{
    QTest::addColumn<QString>("net");
    for (const QString& net : TaskFiles::referenceNetworks())
        QTest::newRow(qPrintable(net)) << net;
}

void TestLoadFlow::referenceNetworks()
{
    QFETCH(QString, net);
    TestWorkDir wd;
    QVERIFY(TaskFiles::copyLoadFlowFiles(wd, net));
    DialogRecorder rec;

    C_URtask task;
    pTaskPot = 1; // the steady-state mode's power path
    task.takeModel(new ReadModel());
    QCOMPARE(task.CalcPotEn(), 0);
    QVERIFY(task.pCalc);
    const C_URcalc& c = *task.pCalc;
    QCOMPARE(c.status, 0);

    // Passes from the flat start: the header, then one line per step.
    int header = -1, headers = 0;
    for (int k = 0; k < c.log.size(); ++k) {
        if (c.log[k].startsWith(QStringLiteral("ШАГ "))) {
            header = k;
            ++headers;
        }
    }
    QCOMPARE(headers, 1);
    int steps = 0;
    while (header + 1 + steps < c.log.size()
           && QRegularExpression("^ *\\d+ ").match(c.log[header + 1 + steps]).hasMatch())
        ++steps;
    QVERIFY2(steps >= 1 && steps <= 9, qPrintable(QString("%1 steps").arg(steps)));
    QCOMPARE(c.log.value(header + 1 + steps), QStringLiteral("Расчет УР окончен"));

    QFile ref(fixturePath("loadflow/" + net + "/reference.csv"));
    QVERIFY(ref.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(ref.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size() - 1, c.n);
    double worstU = 0, worstA = 0;
    for (const QString& line : lines.mid(1)) {
        const QStringList f = line.split(';');
        const int number = f[0].toInt();
        const auto it = std::find(c.number.begin(), c.number.end(), number);
        QVERIFY(it != c.number.end());
        const int i = int(it - c.number.begin());
        const double du = std::abs(c.U[i] - f[1].toDouble()) / c.Unom[i];
        const double da = std::abs(2.0 * std::atan(c.s[i]) * 180.0 / M_PI - f[2].toDouble());
        worstU = std::max(worstU, du);
        worstA = std::max(worstA, da);
        // The stopping test decides the regime down to 0.4 kV networks.
        QVERIFY2(du <= 1e-4, qPrintable(QString("node %1: U %2, reference %3").arg(number).arg(c.U[i]).arg(f[1])));
        QVERIFY2(da <= 0.01, qPrintable(QString("node %1: angle off by %2 degrees").arg(number).arg(da)));
    }
    if (net == "features13") {
        // Outputs the iteration fills in, from the reference solution.
        QVERIFY(std::abs(c.Pg[0] - 22.758) < 0.05);
        QVERIFY(std::abs(c.Qg[0] - 23.261) < 0.05);
        QCOMPARE(c.type[4], 1);
        QVERIFY(std::abs(c.Qg[4] - -6.949) < 0.05);
    }
    qInfo("%s: %d steps, worst U %.2g of Unom, worst angle %.2g degrees", qPrintable(net), steps, worstU,
          worstA);
}

// A plant exporting 3,640 MW over three 520 km circuits of 500 kV, 86
// degrees ahead of the slack node. The full first step from the flat start
// diverges; repeated with a limited step the attempt reaches the
// independent solution, where the recovery kept the plant as a slack node.
void TestLoadFlow::longLinesSolvedWithLimitedStep()
{
    for (bool retry : {true, false}) {
        TestWorkDir wd;
        QVERIFY(TaskFiles::copyLoadFlowFiles(wd, "long500"));
        DialogRecorder rec;
        C_URtask task;
        pTaskPot = 1;
        task.takeModel(new ReadModel());
        task.pCalc = new C_URcalc;
        QCOMPARE(task.vvUR(), 0);
        C_URcalc& c = *task.pCalc;
        c.limitedRetry = retry;
        QVERIFY(!c.contr());
        c.ickl();
        c.neut();
        const int plant = int(std::find(c.number.begin(), c.number.end(), 9) - c.number.begin());
        const QString log = c.log.join('\n');
        if (!retry) {
            // The plain recovery: the plant is kept as a slack node.
            QVERIFY(log.contains(QStringLiteral("*** Попытка расчета УР с нулевыми углами ***")));
            QCOMPARE(c.status, 1);
            QCOMPARE(c.typeChanged, std::vector<int>{plant});
            continue;
        }
        QCOMPARE(c.status, 0);
        QVERIFY(c.typeChanged.empty());
        QVERIFY(c.loadDropped.empty());
        QCOMPARE(c.log.filter(QStringLiteral("ШАГ ")).size(), 2);
        QCOMPARE(c.log.filter(QStringLiteral("*** Попытка расчета УР с ограничением шага ***")).size(), 1);
        QVERIFY(!log.contains(QStringLiteral("нулевыми углами")));
        QVERIFY(!log.contains(QStringLiteral("Назначен новый БУ")));
        QCOMPARE(c.log.last(), QStringLiteral("Расчет УР окончен"));
        QCOMPARE(c.type[plant], 1);

        QFile ref(fixturePath("loadflow/long500/reference.csv"));
        QVERIFY(ref.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(ref.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size() - 1, c.n);
        for (const QString& line : lines.mid(1)) {
            const QStringList f = line.split(';');
            const int i = int(std::find(c.number.begin(), c.number.end(), f[0].toInt()) - c.number.begin());
            QVERIFY(i < c.n);
            const double a = 2.0 * std::atan(c.s[i]) * 180.0 / M_PI;
            QVERIFY2(std::abs(c.U[i] - f[1].toDouble()) <= 1e-4 * c.Unom[i],
                     qPrintable(QString("node %1: U %2, reference %3").arg(f[0]).arg(c.U[i]).arg(f[1])));
            QVERIFY2(std::abs(a - f[2].toDouble()) <= 0.01,
                     qPrintable(QString("node %1: angle %2, reference %3").arg(f[0]).arg(a).arg(f[2])));
        }
        QVERIFY(2.0 * std::atan(c.s[plant]) * 180.0 / M_PI > 60);
    }
}

void TestLoadFlow::retryLeavesFirstAttemptAlone_data()
{
    referenceNetworks_data();
    QTest::newRow("demo") << QString("demo");
}

// A regime that converges in its first attempt is the same to the last bit
// whether a diverging attempt would be retried with a limited step or not.
void TestLoadFlow::retryLeavesFirstAttemptAlone()
{
    QFETCH(QString, net);
    TestWorkDir wd;
    QVERIFY(net == "demo" ? wd.copyFixture("../../demo", ".") : TaskFiles::copyLoadFlowFiles(wd, net));
    DialogRecorder rec;
    pTaskPot = 1;
    std::unique_ptr<C_URcalc> solved[2];
    for (int retry = 0; retry < 2; ++retry) {
        C_URtask task;
        task.takeModel(new ReadModel());
        task.pCalc = new C_URcalc;
        QCOMPARE(task.vvUR(), 0);
        C_URcalc& c = *task.pCalc;
        c.limitedRetry = retry == 1;
        QVERIFY(!c.contr());
        c.ickl();
        c.neut();
        QCOMPARE(c.status, 0);
        solved[retry].reset(task.pCalc);
        task.pCalc = nullptr;
    }
    const C_URcalc& off = *solved[0];
    const C_URcalc& on = *solved[1];
    QVERIFY(!on.log.join('\n').contains(QStringLiteral("Попытка расчета УР")));
    QCOMPARE(on.log, off.log);
    QCOMPARE(on.U, off.U);
    QCOMPARE(on.s, off.s);
    QCOMPARE(on.Pg, off.Pg);
    QCOMPARE(on.Qg, off.Qg);
    QCOMPARE(on.type, off.type);
}

void TestLoadFlow::unsolvableRegimeFailsTheTask()
{
    // Twelve 10 kV feeders, each loaded beyond what its line can carry.
    TestWorkDir wd;
    QVERIFY(TaskFiles::copyLoadFlowFiles(wd));
    QList<TaskFiles::Row> nodes{{{"number", "1"}, {"name", "ПС"}, {"type", "БУ"}, {"Unom", "10"}, {"U", "10.5"}}};
    QList<TaskFiles::Row> branches;
    for (int i = 2; i <= 13; ++i) {
        nodes << TaskFiles::Row{{"number", QString::number(i)}, {"name", QString("ТП %1").arg(i)},
                                {"Unom", "10"}, {"Pn", "40"}, {"Qn", "20"}};
        branches << TaskFiles::Row{{"id", QString::number(i)}, {"NB", "1"}, {"NE", QString::number(i)},
                                   {"State", "Вкл"}, {"R", "1"}, {"X", "2"}, {"TR1", "0"}};
    }
    TaskFiles::writeNetwork(wd, nodes, branches);
    DialogRecorder rec;
    C_URtask* task = new C_URtask;
    QCOMPARE(task->mainUR(2, ""), 3);
    delete task;
    QCOMPARE(rec.texts(), QStringList{QStringLiteral("Ошибка при расчете УР")});
    QCOMPARE(rec.titles(), QStringList{QStringLiteral("Предупреждение")});
    const QStringList urLog = QString::fromUtf8(wd.read("ur.log")).split('\n');
    QVERIFY(urLog.contains(QStringLiteral("*** Итерационный процесс расходится, расчет УР невозможен ***")));
    QVERIFY(!wd.exists("regim.xml"));
}

VELMOR_TEST_MAIN_CORE(TestLoadFlow)
#include "tst_loadflow.moc"
