#include "c_urcalc.h"
#include "c_urtask.h"
#include "helper_taskfiles.h"
#include "netgen.h"
#include "nettables.h"
#include "readmodel.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>

#include <cmath>
#include <memory>
#include <random>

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
    void startVoltagesDoNotDecide_data();
    void startVoltagesDoNotDecide();
    void lowVoltageRegimeAnnounced();
};

namespace {

using TaskFiles::Row;

// A 10 kV hub under a 110/10 kV transformer feeding spokes of 2 kW; the
// hub's start voltage as typed.
void writeHub(TestWorkDir& wd, int spokes, const QString& hubU)
{
    TaskFiles::copyFixtures(wd);
    QList<Row> nodes{Row{{"number", "1"}, {"name", "ПС 110"}, {"raion", "1"}, {"type", "БУ"}, {"Unom", "110"},
                         {"U", "115"}},
                     Row{{"number", "2"}, {"name", "Узел 10"}, {"raion", "1"}, {"Unom", "10"}, {"U", hubU}}};
    QList<Row> branches{Row{{"id", "1"}, {"NB", "1"}, {"NE", "2"}, {"raion", "1"}, {"R", "2.5"}, {"X", "55"},
                            {"TR1", "0.0957"}, {"Unom", "110"}}};
    for (int k = 3; k < 3 + spokes; ++k) {
        nodes << Row{{"number", QString::number(k)}, {"name", "ТП " + QString::number(k)}, {"raion", "1"},
                     {"Unom", "10"}, {"U", "10"}, {"Pn", "0.002"}, {"Qn", "0.001"}};
        branches << Row{{"id", QString::number(k)}, {"NB", "2"}, {"NE", QString::number(k)}, {"raion", "1"},
                        {"R", "0.8"}, {"X", "0.4"}, {"TR1", "0"}, {"Unom", "10"}};
    }
    TaskFiles::writeNetwork(wd, nodes, branches);
}

// The generated network with the voltages of its load nodes scattered by up
// to +-10 % of Unom, as hand-typed working voltages would be; 0 leaves them.
bool writeScattered(TestWorkDir& wd, double spread)
{
    GeneratedNetwork net = generateNetwork(2543, 888469);
    std::mt19937 draw(7);
    std::uniform_real_distribution<double> share(-spread, spread);
    for (QStringList& row : net.nodes) {
        if (!row[UzlCol::type].isEmpty() || cellNumber(row, UzlCol::Pg) != 0)
            continue;
        const double unom = cellNumber(row, UzlCol::Unom);
        row[UzlCol::U] = QString::number(unom * (1 + share(draw)), 'f', 3);
    }
    return writeWorkDir(wd.path(), net);
}

// The steady-state calculation of the working directory, its solver kept.
std::unique_ptr<C_URcalc> solveDir(bool flatStart, int* result = nullptr, bool limitedRetry = true)
{
    C_URtask task;
    pTaskPot = 1;
    task.takeModel(new ReadModel());
    task.pCalc = new C_URcalc;
    if (task.vvUR() != 0)
        return nullptr;
    C_URcalc& c = *task.pCalc;
    c.flatStart = flatStart;
    c.limitedRetry = limitedRetry;
    if (c.contr())
        return nullptr;
    c.ickl();
    c.neut();
    if (result)
        *result = c.status;
    std::unique_ptr<C_URcalc> out(task.pCalc);
    task.pCalc = nullptr;
    return out;
}

} // namespace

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
        c.flatStart = retry;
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

// A regime that converges in its first attempt with no node below half its
// Unom is the same to the last bit whether a diverging attempt would be
// retried with a limited step and from the flat start or not.
void TestLoadFlow::retryLeavesFirstAttemptAlone()
{
    QFETCH(QString, net);
    TestWorkDir wd;
    QVERIFY(net == "demo" ? wd.copyFixture("../../demo", ".") : TaskFiles::copyLoadFlowFiles(wd, net));
    DialogRecorder rec;
    pTaskPot = 1;
    // Neither retry, the limited step alone, both.
    std::unique_ptr<C_URcalc> solved[3];
    for (int retry = 0; retry < 3; ++retry) {
        solved[retry] = solveDir(retry == 2, nullptr, retry >= 1);
        QVERIFY(solved[retry]);
        QCOMPARE(solved[retry]->status, 0);
    }
    const C_URcalc& on = *solved[2];
    QVERIFY(!on.log.join('\n').contains(QStringLiteral("Попытка расчета УР")));
    QVERIFY(on.lowVoltage.empty());
    for (int retry = 0; retry < 2; ++retry) {
        const C_URcalc& off = *solved[retry];
        QCOMPARE(on.log, off.log);
        QCOMPARE(on.U, off.U);
        QCOMPARE(on.s, off.s);
        QCOMPARE(on.Pg, off.Pg);
        QCOMPARE(on.Qg, off.Qg);
        QCOMPARE(on.type, off.type);
    }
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
    QCOMPARE(rec.titles(), QStringList{QStringLiteral("Предупреждение")});
    // The box says how far the recovery went and points to ur.log; the
    // task log holds the reason too.
    const QStringList box = rec.texts().value(0).split('\n');
    QCOMPARE(box.size(), 3);
    QCOMPARE(box[0], QStringLiteral("Ошибка при расчете УР"));
    QVERIFY2(box[1].startsWith(QStringLiteral("Итерационный процесс расходится: восстановление "
                                              "сделало балансирующими (БУ) ")),
             qPrintable(box[1]));
    QCOMPARE(box[2], QStringLiteral("Назначенные узлы и таблицы итераций - в ur.log"));
    QVERIFY(QString::fromUtf8(wd.read("task.log")).split('\n').contains(box[1]));
    const QStringList urLog = QString::fromUtf8(wd.read("ur.log")).split('\n');
    // As many new slacks as the log names.
    const int named = urLog.filter(QStringLiteral("* Назначен новый БУ: ")).size();
    QVERIFY(named > 0);
    QVERIFY2(box[1].contains(QString("(БУ) %1 узл").arg(named)), qPrintable(box[1]));
    QVERIFY(urLog.contains(QStringLiteral("*** Итерационный процесс расходится, расчет УР невозможен ***")));
    QVERIFY(!wd.exists("regim.xml"));
}

void TestLoadFlow::startVoltagesDoNotDecide_data()
{
    QTest::addColumn<QString>("network");
    // The hub typed at 10.5 kV: the plain attempts settle on the hub at a
    // fraction of a kV and a slack node supplying hundreds of Mvar.
    QTest::newRow("hub of 2000 spokes") << "hub";
    // Start voltages scattered by 10 %: the plain attempts diverge.
    QTest::newRow("generated 2543, scattered") << "scattered";
}

// A solvable network solves to the regime it has from its nominal start,
// whatever voltages its table holds; the first of the retries that reaches
// it is the flat start, and it says so in the log.
void TestLoadFlow::startVoltagesDoNotDecide()
{
    QFETCH(QString, network);
    const bool hub = network == "hub";
    DialogRecorder rec;
    std::unique_ptr<C_URcalc> typed, plain, nominal;
    int plainStatus = -1;
    {
        TestWorkDir wd;
        QVERIFY(hub ? (writeHub(wd, 2000, "10.5"), true) : writeScattered(wd, 0.1));
        typed = solveDir(true);
        plain = solveDir(false, &plainStatus);
    }
    {
        TestWorkDir wd;
        QVERIFY(hub ? (writeHub(wd, 2000, "10"), true) : writeScattered(wd, 0));
        nominal = solveDir(true);
    }
    QVERIFY(typed && plain && nominal);
    QCOMPARE(nominal->status, 0);
    QVERIFY(nominal->lowVoltage.empty());
    // The fixture shows the fault: without the flat start the start decides.
    if (hub) {
        QCOMPARE(plainStatus, 0);
        QVERIFY2(plain->U[1] < 1.0, qPrintable(QString::number(plain->U[1])));
    } else {
        QCOMPARE(plainStatus, 3);
    }
    QCOMPARE(typed->status, 0);
    QVERIFY(typed->typeChanged.empty());
    QVERIFY(typed->loadDropped.empty());
    QVERIFY(typed->lowVoltage.empty());
    QCOMPARE(typed->log.filter(QStringLiteral("*** Попытка расчета УР с плоского старта ***")).size(), 1);
    QCOMPARE(typed->n, nominal->n);
    double worst = 0;
    for (int i = 0; i < typed->n; ++i)
        worst = std::max(worst, std::abs(typed->U[i] - nominal->U[i]) / nominal->Unom[i]);
    QVERIFY2(worst < 1e-6, qPrintable(QString::number(worst)));
    if (hub) {
        // 115 kV by the ratio 0.0957 less the drops of 4 MW: about 10.9 kV.
        QVERIFY2(typed->U[1] > 10.5 && typed->U[1] < 11.1, qPrintable(QString::number(typed->U[1])));
        QVERIFY(typed->sumDPn < 0.1);
    }
}

// A 10 kV feeder whose source voltage was typed as 4.5 kV: its only regime
// lies below half of Unom. The flat start finds the same, and the regime is
// announced as a dropped load is. The load end by hand: V^4 - (U1^2 -
// 2(PR + QX))V^2 + (P^2 + Q^2)(R^2 + X^2) = 0.
void TestLoadFlow::lowVoltageRegimeAnnounced()
{
    TestWorkDir wd;
    QVERIFY(TaskFiles::copyLoadFlowFiles(wd));
    TaskFiles::writeNetwork(
        wd,
        {Row{{"number", "1"}, {"name", "ПС"}, {"raion", "1"}, {"type", "БУ"}, {"Unom", "10"}, {"U", "4.5"}},
         Row{{"number", "2"}, {"name", "ТП"}, {"raion", "1"}, {"Unom", "10"}, {"U", "10"}, {"Pn", "0.3"},
             {"Qn", "0.1"}}},
        {Row{{"id", "1"}, {"NB", "1"}, {"NE", "2"}, {"raion", "1"}, {"R", "1"}, {"X", "2"}, {"TR1", "0"},
             {"Unom", "10"}}});
    const double a = 4.5 * 4.5 - 2 * (0.3 * 1 + 0.1 * 2);
    const double V = std::sqrt((a + std::sqrt(a * a - 4 * (0.09 + 0.01) * (1 + 4))) / 2);
    TaskFiles::writeTable(wd, "lineotkl.xml", "LineOtkl", "Branch", {});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    const int result = t->mainUR(2, "");
    QVERIFY2(result == 0, qPrintable(t->urLog.join('\n') + t->taskLog.join('\n')));
    const QString line = "Режим рассчитан с напряжением ниже 0.5 Uном в узлах: 1 ПС - 4.500 кВ; 2 ТП - "
                         + QString::number(V, 'f', 3) + " кВ";
    QVERIFY2(rec.texts().join('\n') == line, qPrintable(rec.texts().join('\n') + " / " + line));
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
    const QString steady = QString::fromUtf8(wd.read("html/Расчет установившегося режима.html"));
    QVERIFY2(steady.contains("<caption><h3 align='left'>" + line + "</h3></caption>\n"), qPrintable(steady));
    QVERIFY(QString::fromUtf8(wd.read("task.log")).contains(line));
    const QString urLog = QString::fromUtf8(wd.read("ur.log"));
    QCOMPARE(urLog.count(QStringLiteral("*** Попытка расчета УР с плоского старта ***")), 1);
}

VELMOR_TEST_MAIN_CORE(TestLoadFlow)
#include "tst_loadflow.moc"
