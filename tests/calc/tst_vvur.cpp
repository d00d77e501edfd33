/*
 * Checks how C_URtask::vvUR turns the task files into the arrays of a C_URcalc solver, and which
 * return values, log lines and boxes come with it. A test writes its tables into a TestWorkDir,
 * starts a DialogRecorder, lets preparedTask build the task, calls vvUR and compares the solver
 * with figures worked out by hand. The tables are written before the model is taken. The global
 * pTaskPot picks the path: types 1 and 3 use the given powers, types 0, 2, 4, 5 and 6 derive them
 * from energy and hours. Two tests call CalcPotEn to see how a whole run ends.
 */
#include "c_urcalc.h"
#include "c_urtask.h"
#include "helper_taskfiles.h"
#include "readmodel.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>
#include <memory>

using TaskFiles::Row;

namespace {

// Slack 10 (generation 1000 MWh), loads 20, 30 and 40 consuming 720 + 200 +
// 80 = 1000 MWh; line L1, transformer T1, line L2 and a switched-off line L3
// to a node that does not exist.
QList<Row> baseNodes()
{
    // Node 20 carries a power (Pn 5) and an energy (WPn 720 over 720 h, so 1) that lead to
    // different loads, which shows in a result which path was taken. The type БУ is expected as
    // -2, ОУ as 1 and a missing type as 0.
    return {
        Row{{"number", "10"}, {"name", "ПС А 110"}, {"type", "БУ"}, {"Unom", "110"},
            {"U", "115"}, {"Qmin", "-50"}, {"Qmax", "100"}, {"WPg", "1000"}, {"WQg", "300"}},
        Row{{"number", "20"}, {"name", "ПС Б 110"}, {"Unom", "110"}, {"U", "110"}, {"Pn", "5"},
            {"Qn", "0"}, {"Gsch", "2"}, {"Bsch", "-3"}, {"WPn", "720"}, {"WQn", "0"}},
        Row{{"number", "30"}, {"name", "ПС Б 10"}, {"type", "ОУ"}, {"Unom", "10"}, {"U", "10.5"},
            {"Pn", "1"}, {"Qn", "0.5"}, {"Pg", "0.2"}, {"Qmin", "-1"}, {"Qmax", "3"},
            {"WPn", "200"}, {"WQn", "60"}, {"otkl", "120"}},
        Row{{"number", "40"}, {"name", "РП В 10"}, {"Unom", "10"}, {"U", "10.4"},
            {"WPn", "80"}, {"otkl", "720"}},
    };
}

QList<Row> baseBranches()
{
    // TR1 tells the kinds apart: 0 is a line, whose R follows the temperature, 0.0909 (10 / 110) a
    // transformer, whose R does not. L3 has to stay switched off, or its missing node 99 would
    // count as an input problem.
    return {
        Row{{"id", "L1"}, {"NB", "10"}, {"NE", "20"}, {"name", "ВЛ А-Б"}, {"R", "2.0"},
            {"X", "4.0"}, {"BC", "100"}, {"TR1", "0"}, {"Unom", "110"}},
        Row{{"id", "T1"}, {"NB", "20"}, {"NE", "30"}, {"name", "Т-1"}, {"R", "1.5"},
            {"X", "30"}, {"GC", "2"}, {"BC", "10"}, {"TR1", "0.0909"}, {"TR2", "0.001"},
            {"Unom", "110"}},
        Row{{"id", "L2"}, {"NB", "30"}, {"NE", "40"}, {"name", "КЛ Б-В"}, {"R", "0.5"},
            {"X", "0.3"}, {"TR1", "0"}, {"Unom", "10"}},
        Row{{"id", "L3"}, {"NB", "40"}, {"NE", "99"}, {"name", "КЛ В-?"}, {"State", "Откл"},
            {"R", "0.5"}, {"X", "0.3"}, {"TR1", "0"}, {"Unom", "10"}},
    };
}

// A task on the written files with its model taken and a fresh solver, as
// the regime run prepares it.
std::unique_ptr<C_URtask> preparedTask(int taskType)
{
    // The global pTaskPot keeps the value of the test before, so it is set anew for each task
    // ahead of the model. pCalc is a plain pointer: whoever replaces the solver deletes the old
    // one first, as boxesOncePerCall does.
    std::unique_ptr<C_URtask> t(new C_URtask);
    pTaskPot = taskType;
    t->takeModel(new ReadModel(QString()));
    t->pCalc = new C_URcalc;
    return t;
}

// Returns a reference into the list, so assigning through it edits the table that is written next.
// An unknown number gives the first row, which is the slack in baseNodes; the list must not be
// empty.
Row& nodeOf(QList<Row>& nodes, const QString& number)
{
    for (Row& r : nodes)
        if (r["number"] == number)
            return r;
    return nodes.first();
}

} // namespace

// Qt Test runs a slot that has a _data twin once for each row of the twin. Column names and types
// there must match the QFETCH lines.
class TestVvur : public QObject {
    Q_OBJECT
private slots:
    void solverFilledInModelOrder();
    void powerPath_data();
    void powerPath();
    void energyPath_data();
    void energyPath();
    void balance_data();
    void balance();
    void boxesOncePerCall();
    void lineResistanceFollowsTemperature_data();
    void lineResistanceFollowsTemperature();
    void branchWithoutNode_data();
    void branchWithoutNode();
    void emptyNetwork_data();
    void emptyNetwork();
    void nodeLinesAtDetailedPrint();
    void regimeRunStopsOnInputError();
    void nothingFedButTheSlacks_data();
    void nothingFedButTheSlacks();
};

void TestVvur::solverFilledInModelOrder()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeNetwork(wd, baseNodes(), baseBranches());
    DialogRecorder rec;
    auto t = preparedTask(1);
    // This line must be the sole one in the solver's log afterwards: vvUR neither clears that log
    // nor adds to it.
    t->pCalc->log << "до ввода";
    QCOMPARE(t->vvUR(), 0);
    QCOMPARE(rec.count(), 0);
    QCOMPARE(t->nUzl, 4);
    // The task counts the switched-off L3 too, while the solver gets three branches, so branch
    // counts differ between the two.
    QCOMPARE(t->nVtv, 4);
    QCOMPARE(t->s, QVector<double>(4, 0.0));
    QCOMPARE(t->U, (QVector<double>{115, 110, 10.5, 10.4}));
    QCOMPARE(t->type, (QVector<int>{-2, 0, 1, 0}));

    const C_URcalc& c = *t->pCalc;
    QCOMPARE(c.number, (std::vector<int>{10, 20, 30, 40}));
    QCOMPARE(c.numberText, (std::vector<QString>{"10", "20", "30", "40"}));
    QCOMPARE(c.name[3], QString("РП В 10"));
    QCOMPARE(c.Unom, (std::vector<double>{110, 110, 10, 10}));
    QCOMPARE(c.U, (std::vector<double>{115, 110, 10.5, 10.4}));
    QCOMPARE(c.Qmin, (std::vector<double>{-50, 0, -1, 0}));
    QCOMPARE(c.Qmax, (std::vector<double>{100, 0, 3, 0}));
    QCOMPARE(c.type, (std::vector<int>{-2, 0, 1, 0}));
    QCOMPARE(c.type0, c.type);
    // Shunts are scaled by 1e-6 on the way to the solver, so Gsch 2 becomes 2e-6; GC and BC of the
    // branches are treated alike.
    QCOMPARE(c.Gsch[1], 2e-6);
    QCOMPARE(c.Bsch[1], -3e-6);
    QCOMPARE(c.Pn, (std::vector<double>{0, 5, 1, 0}));
    // Node 20 has a load but a Qn of 0, so it gets Pn times tgfi, 5 * 0.4 = 2. Node 30 keeps its
    // given 0.5.
    QCOMPARE(c.Qn, (std::vector<double>{0, 2, 0.5, 0}));
    QCOMPARE(c.Pg, (std::vector<double>{0, 0, 0.2, 0}));
    QCOMPARE(c.Qg, (std::vector<double>{0, 0, 0, 0}));
    QCOMPARE(c.log, QStringList{"до ввода"});

    // L3 is switched off: three branches, by node index.
    QCOMPARE(c.id, (std::vector<QString>{"L1", "T1", "L2"}));
    QCOMPARE(c.nameV[1], QString("Т-1"));
    // ip and iq are positions in the node arrays, NB and NE node numbers: branch 20 - 30 is stored
    // as 1 - 2.
    QCOMPARE(c.ip, (std::vector<int>{0, 1, 2}));
    QCOMPARE(c.iq, (std::vector<int>{1, 2, 3}));
    QCOMPARE(c.NB, (std::vector<int>{10, 20, 30}));
    QCOMPARE(c.NE, (std::vector<int>{20, 30, 40}));
    QCOMPARE(c.TR1, (std::vector<double>{0, 0.0909, 0}));
    QCOMPARE(c.TR2, (std::vector<double>{0, 0.001, 0}));
    QCOMPARE(c.X, (std::vector<double>{4.0, 30, 0.3}));
    QCOMPARE(c.bV, c.X);
    // 15 degrees: lines times 0.98, the transformer unchanged.
    QCOMPARE(c.R[0], 1.96);
    QCOMPARE(c.R[1], 1.5);
    QCOMPARE(c.R[2], 0.49);
    // gV is filled after the temperature correction, so its first value is 1.96 and not the
    // table's 2.0.
    QCOMPARE(c.gV, c.R);
    QCOMPARE(c.GC[1], 2e-6);
    QCOMPARE(c.BC[0], 1e-4);
    QCOMPARE(c.BC[1], 1e-5);
}

void TestVvur::powerPath_data()
{
    QTest::addColumn<int>("taskType");
    QTest::addColumn<Row>("settings");
    QTest::addColumn<QString>("Pn");
    QTest::addColumn<QString>("Qn");
    QTest::addColumn<double>("expPn");
    QTest::addColumn<double>("expQn");
    QTest::addColumn<bool>("correctionBox");
    // tgfi fills in Qn for a positive Pn with a Qn of 0, here 5 * 0.4 = 2; the load of -2 below
    // keeps 0 instead of getting -0.8.
    QTest::newRow("Qn from tgfi") << 1 << Row{} << "5" << "0" << 5.0 << 2.0 << false;
    QTest::newRow("no load stays empty") << 1 << Row{} << "0" << "0" << 0.0 << 0.0 << false;
    QTest::newRow("negative load keeps Qn 0") << 1 << Row{} << "-2" << "0" << -2.0 << 0.0 << false;
    QTest::newRow("given Qn kept") << 3 << Row{} << "5" << "1.5" << 5.0 << 1.5 << false;
    // Each factor acts on its own quantity: 5 * 1.20 = 6 and 3 * 0.50 = 1.5.
    QTest::newRow("correction factors")
        << 1 << Row{{"korPn", "1.20"}, {"korQn", "0.50"}} << "5" << "3" << 6.0 << 1.5 << true;
    // The correction comes first: 5 * 1.20 = 6, then 6 * 0.50 = 3. Taking tgfi from the
    // uncorrected load would give 2.5. One factor off 1 is enough for the box.
    QTest::newRow("tgfi after correction")
        << 3 << Row{{"korPn", "1.20"}, {"tgfi", "0.50"}} << "5" << "0" << 6.0 << 3.0 << true;
}

void TestVvur::powerPath()
{
    QFETCH(int, taskType);
    QFETCH(Row, settings);
    QFETCH(QString, Pn);
    QFETCH(QString, Qn);
    QFETCH(double, expPn);
    QFETCH(double, expQn);
    QFETCH(bool, correctionBox);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, settings);
    QList<Row> nodes = baseNodes();
    nodeOf(nodes, "20")["Pn"] = Pn;
    nodeOf(nodes, "20")["Qn"] = Qn;
    TaskFiles::writeNetwork(wd, nodes, baseBranches());
    DialogRecorder rec;
    auto t = preparedTask(taskType);
    QCOMPARE(t->vvUR(), 0);
    QCOMPARE(t->pCalc->Pn[1], expPn);
    QCOMPARE(t->pCalc->Qn[1], expQn);
    // The task keeps the corrected loads in its own arrays too, and they must agree with the
    // solver's.
    QCOMPARE(t->Pn[1], expPn);
    QCOMPARE(t->Qn[1], expQn);
    // Generation is taken as the table gives it.
    QCOMPARE(t->pCalc->Pg[2], 0.2);
    QCOMPARE(t->noBalance, 0);
    if (correctionBox) {
        // Comparing the whole list also proves that no other box came up.
        QCOMPARE(rec.texts(), QStringList{"Коэффициенты коррекции нагрузки не равны 1. "
                                          "Расчет может быть неверным"});
        QCOMPARE(rec.titles(), QStringList{"Информация"});
    } else {
        QCOMPARE(rec.count(), 0);
    }
}

void TestVvur::energyPath_data()
{
    QTest::addColumn<int>("taskType");
    QTest::addColumn<Row>("settings");
    QTest::addColumn<Row>("node");
    QTest::addColumn<double>("expPn");
    QTest::addColumn<double>("expQn");
    QTest::addColumn<double>("expPg");
    // Mean power is energy over hours in service: 720 / (30 * 24) = 1.0. With no WQn, Qn is 1.0 *
    // 0.4.
    QTest::newRow("720 MWh over 720 h")
        << 0 << Row{} << Row{{"WPn", "720"}} << 1.0 << 0.4 << 0.0;
    // 720 / (720 - 120) = 1.2, and 1.2 * 0.4 = 0.48.
    QTest::newRow("120 hours off")
        << 0 << Row{} << Row{{"WPn", "720"}, {"otkl", "120"}} << 1.2 << 0.48 << 0.0;
    // Hours off equal to the period would leave zero hours to divide by, and 900 a negative
    // number. Both count as no outage, so the result is 720 / 720 = 1.0 again.
    QTest::newRow("off the whole period")
        << 2 << Row{} << Row{{"WPn", "720"}, {"otkl", "720"}} << 1.0 << 0.4 << 0.0;
    QTest::newRow("off longer than the period")
        << 4 << Row{} << Row{{"WPn", "720"}, {"otkl", "900"}} << 1.0 << 0.4 << 0.0;
    QTest::newRow("given WQn") << 5 << Row{} << Row{{"WPn", "720"}, {"WQn", "360"}} << 1.0
                               << 0.5 << 0.0;
    // 720 / 720 * 1.50 = 1.5 and 144 / 720 * 2.00 = 0.4, while generation stays at 100 / 720.
    // Total generation is then 1100 MWh against 1000, near enough to raise no balance box beside
    // the correction box.
    QTest::newRow("generation has no correction")
        << 6 << Row{{"korPn", "1.50"}, {"korQn", "2.00"}}
        << Row{{"WPn", "720"}, {"WQn", "144"}, {"WPg", "100"}} << 1.5 << 0.4 << 100.0 / 720;
    // A period of 31 days has 744 hours, so 744 MWh gives 1.0.
    QTest::newRow("31 days") << 0 << Row{{"period", "0"}} << Row{{"WPn", "744"}} << 1.0 << 0.4
                             << 0.0;
}

void TestVvur::energyPath()
{
    QFETCH(int, taskType);
    QFETCH(Row, settings);
    QFETCH(Row, node);
    QFETCH(double, expPn);
    QFETCH(double, expQn);
    QFETCH(double, expPg);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, settings);
    QList<Row> nodes = baseNodes();
    // Columns that the data row does not name keep their values from baseNodes.
    for (auto it = node.constBegin(); it != node.constEnd(); ++it)
        nodeOf(nodes, "20")[it.key()] = it.value();
    TaskFiles::writeNetwork(wd, nodes, baseBranches());
    DialogRecorder rec;
    auto t = preparedTask(taskType);
    QCOMPARE(t->vvUR(), 0);
    const C_URcalc& c = *t->pCalc;
    QCOMPARE(c.Pn[1], expPn);
    QCOMPARE(c.Qn[1], expQn);
    QCOMPARE(c.Pg[1], expPg);
    QCOMPARE(t->Pn[1], expPn);
    // The table's powers count for nothing on this path.
    QCOMPARE(c.Pn[0], 0.0);
    // Hours are taken from the task's days, so the check holds for periods of 720 and 744 hours
    // alike.
    QCOMPARE(c.Pg[0], 1000.0 / (t->days * 24));
    QCOMPARE(c.Qg[0], 300.0 / (t->days * 24));
    // Node 30 has a Pg of 0.2 in the table but no WPg, so its generation is 0 here.
    QCOMPARE(c.Pg[2], 0.0);
    // Node 30 is off 120 h of 720, node 40 all 720 h (which counts as none).
    if (t->days == 30) {
        QCOMPARE(c.Pn[2], 200.0 / 600 * t->korPn);
        QCOMPARE(c.Qn[2], 60.0 / 600 * t->korQn);
        QCOMPARE(c.Pn[3], 80.0 / 720 * t->korPn);
        // Node 40 has no WQn, so its Qn follows from the corrected Pn and korQn does not act on
        // it.
        QCOMPARE(c.Qn[3], 80.0 / 720 * t->korPn * 0.4);
    }
    const bool corrected = settings.contains("korPn");
    QCOMPARE(rec.count(), corrected ? 1 : 0);
}

void TestVvur::balance_data()
{
    QTest::addColumn<QString>("generation");
    QTest::addColumn<bool>("box");
    QTest::addColumn<QString>("text");
    // The rows fit a limit of ten percent of the generation: 95 / 905 is 10.5 percent and raises
    // the box, while 111 / 1111 is 9.99 percent and does not, though it is 11.1 percent of the
    // consumption.
    QTest::newRow("1000 against 905") << "905" << true
                                      << "В сети не соблюдается баланс мощности: Потребление= "
                                         "1000 мвтч, Генерация= 905 мвтч Возможны ошибки в "
                                         "расчете";
    QTest::newRow("1000 against 950") << "950" << false << "";
    QTest::newRow("1000 against 1111") << "1111" << false << "";
    QTest::newRow("1000 against 1200") << "1200" << true
                                       << "В сети не соблюдается баланс мощности: Потребление= "
                                          "1000 мвтч, Генерация= 1200 мвтч Возможны ошибки в "
                                          "расчете";
    // The box shows six significant digits, so 1234567.8 appears as 1.23457e+06.
    QTest::newRow("1000 against 1234567.8")
        << "1234567.8" << true
        << "В сети не соблюдается баланс мощности: Потребление= 1000 мвтч, Генерация= "
           "1.23457e+06 мвтч Возможны ошибки в расчете";
}

void TestVvur::balance()
{
    QFETCH(QString, generation);
    QFETCH(bool, box);
    QFETCH(QString, text);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    QList<Row> nodes = baseNodes();
    nodeOf(nodes, "10")["WPg"] = generation;
    TaskFiles::writeNetwork(wd, nodes, baseBranches());
    DialogRecorder rec;
    auto t = preparedTask(0);
    QCOMPARE(t->vvUR(), 0);
    // On a task's first call the flag and the box go together; boxesOncePerCall shows how they
    // part on later calls.
    QCOMPARE(t->noBalance, box ? 1 : 0);
    QCOMPARE(rec.texts(), box ? QStringList{text} : QStringList());
    if (box)
        QCOMPARE(rec.titles(), QStringList{"Информация"});
}

void TestVvur::boxesOncePerCall()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    // With korQn off 1 and a generation of 500 against 1000 MWh, both warnings are due in each of
    // the three calls.
    TaskFiles::writeSettings(wd, {{"korQn", "1.10"}});
    QList<Row> nodes = baseNodes();
    nodeOf(nodes, "10")["WPg"] = "500";
    TaskFiles::writeNetwork(wd, nodes, baseBranches());
    DialogRecorder rec;
    auto t = preparedTask(0);
    // A method with several regimes fills a solver for each of them.
    for (int k = 0; k < 3; ++k) {
        // The task itself stays the same through the loop, so whatever it remembers about boxes
        // already shown carries over; the solver alone is new.
        delete t->pCalc;
        t->pCalc = new C_URcalc;
        QCOMPARE(t->vvUR(), 0);
        QCOMPARE(t->noBalance, 1);
        QCOMPARE(int(t->pCalc->number.size()), 4);
        QCOMPARE(int(t->pCalc->type0.size()), 4);
    }
    // Three calls leave two boxes, the balance first and then the correction, while noBalance
    // reads 1 after each call.
    QCOMPARE(rec.count(), 2);
    QVERIFY(rec.texts()[0].startsWith("В сети не соблюдается баланс мощности"));
    QVERIFY(rec.texts()[1].startsWith("Коэффициенты коррекции нагрузки не равны 1"));
}

void TestVvur::lineResistanceFollowsTemperature_data()
{
    QTest::addColumn<QString>("temp");
    QTest::addColumn<double>("lineR");
    // The expected values follow R * (1 + 0.004 * (temp - 20)): at -10 degrees 2.0 * 0.88 = 1.76,
    // at 20 the table value, at 45 2.0 * 1.1 = 2.2.
    QTest::newRow("-10") << "-10" << 1.76;
    QTest::newRow("20") << "20" << 2.0;
    QTest::newRow("45") << "45" << 2.2;
}

void TestVvur::lineResistanceFollowsTemperature()
{
    QFETCH(QString, temp);
    QFETCH(double, lineR);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, {{"temp", temp}});
    TaskFiles::writeNetwork(wd, baseNodes(), baseBranches());
    DialogRecorder rec;
    auto t = preparedTask(1);
    QCOMPARE(t->vvUR(), 0);
    QCOMPARE(t->pCalc->R[0], lineR);
    QCOMPARE(t->pCalc->gV[0], lineR);
    QCOMPARE(t->pCalc->R[1], 1.5);
    QCOMPARE(t->pCalc->gV[1], 1.5);
    // The reactance does not depend on the temperature.
    QCOMPARE(t->pCalc->X[0], 4.0);
}

void TestVvur::branchWithoutNode_data()
{
    QTest::addColumn<QList<Row>>("extra");
    // This is the value vvUR returns, and it equals the number of log lines.
    QTest::addColumn<int>("problems");
    QTest::addColumn<QStringList>("lines");
    // Node numbers are padded to six places, so 9 gets five extra blanks and 123456 in the next
    // row none.
    QTest::newRow("start node missing")
        << QList<Row>{Row{{"id", "X1"}, {"NB", "9"}, {"NE", "20"}, {"R", "1"}, {"X", "1"}}} << 1
        << QStringList{"Для ветви      9 -     20 нет узла      9"};
    QTest::newRow("end node missing")
        << QList<Row>{Row{{"id", "X1"}, {"NB", "20"}, {"NE", "123456"}, {"R", "1"}, {"X", "1"}}}
        << 1 << QStringList{"Для ветви     20 - 123456 нет узла 123456"};
    // X1 lacks both its nodes but makes one problem, named after the start node; X2 adds the
    // second.
    QTest::newRow("both missing, counted once")
        << QList<Row>{Row{{"id", "X1"}, {"NB", "7"}, {"NE", "8"}, {"R", "1"}, {"X", "1"}},
                      Row{{"id", "X2"}, {"NB", "30"}, {"NE", "5"}, {"R", "1"}, {"X", "1"}}}
        << 2
        << QStringList{"Для ветви      7 -      8 нет узла      7",
                       "Для ветви     30 -      5 нет узла      5"};
    QTest::newRow("switched off, no message")
        << QList<Row>{Row{{"id", "X1"}, {"NB", "9"}, {"NE", "20"}, {"State", "Откл"}}} << 0
        << QStringList();
}

void TestVvur::branchWithoutNode()
{
    QFETCH(QList<Row>, extra);
    QFETCH(int, problems);
    QFETCH(QStringList, lines);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    QList<Row> branches = baseBranches();
    // The first extra branch goes between L1 and T1 and the others to the end, so a rejected
    // branch in the middle must leave no gap in the solver's arrays.
    branches.insert(1, extra.first());
    branches << extra.mid(1);
    TaskFiles::writeNetwork(wd, baseNodes(), branches);
    DialogRecorder rec;
    auto t = preparedTask(1);
    QCOMPARE(t->vvUR(), problems);
    QCOMPARE(t->taskLog, lines);
    QCOMPARE(rec.count(), 0);
    // The branches that can be placed are all there.
    QCOMPARE(t->pCalc->id, (std::vector<QString>{"L1", "T1", "L2"}));
}

void TestVvur::emptyNetwork_data()
{
    QTest::addColumn<bool>("nodes");
    QTest::addColumn<bool>("branches");
    QTest::newRow("no branches") << true << false;
    QTest::newRow("no nodes") << false << true;
}

void TestVvur::emptyNetwork()
{
    QFETCH(bool, nodes);
    QFETCH(bool, branches);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeNetwork(wd, nodes ? baseNodes() : QList<Row>(),
                            branches ? baseBranches() : QList<Row>());
    DialogRecorder rec;
    auto t = preparedTask(1);
    // Unlike a branch without a node, which is logged without a box, an empty network is both
    // logged and shown.
    QCOMPARE(t->vvUR(), 1);
    QCOMPARE(t->taskLog, QStringList{"В расчетной схеме нет узлов или ветвей"});
    QCOMPARE(rec.texts(), QStringList{"В расчетной схеме нет узлов или ветвей"});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
    // Nothing reaches the solver even when the nodes are there and just the branches are missing.
    QVERIFY(t->pCalc->number.empty());
}

void TestVvur::nodeLinesAtDetailedPrint()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, {{"print", "3"}});
    TaskFiles::writeNetwork(wd, baseNodes(), baseBranches());
    DialogRecorder rec;
    auto t = preparedTask(0);
    // Emptied so that the indexes below count from the first line vvUR writes.
    t->taskLog.clear();
    QCOMPARE(t->vvUR(), 0);
    QCOMPARE(t->taskLog.size(), 8);
    // The source line shows the table's power of 5.00, although the calculated line comes from the
    // energy, 720 / 720 = 1.00.
    QCOMPARE(t->taskLog[2], QString("1 Узел 20 Исх  Нагрузка: Р     5.00, Q     0.00 "
                                    "Генерация: Р     0.00, Q     0.00"));
    QCOMPARE(t->taskLog[3], QString("1 Узел 20 Расч Нагрузка: Р     1.00, Q     0.40 "
                                    "Генерация: Р     0.00, Q     0.00"));
    // 1000 / 720 = 1.39 and 300 / 720 = 0.42.
    QCOMPARE(t->taskLog[1], QString("0 Узел 10 Расч Нагрузка: Р     0.00, Q     0.00 "
                                    "Генерация: Р     1.39, Q     0.42"));
}

void TestVvur::regimeRunStopsOnInputError()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    QList<Row> branches = baseBranches();
    branches << Row{{"id", "X1"}, {"NB", "20"}, {"NE", "77"}, {"R", "1"}, {"X", "1"}};
    TaskFiles::writeNetwork(wd, baseNodes(), branches);
    DialogRecorder rec;
    // preparedTask is not used: the test sets no solver and expects to find one after CalcPotEn.
    std::unique_ptr<C_URtask> t(new C_URtask);
    pTaskPot = 1;
    t->takeModel(new ReadModel(QString()));
    t->urLog << "журнал решателя";
    QCOMPARE(t->CalcPotEn(), 1);
    // The box names the branch and the node it lacks.
    QCOMPARE(rec.texts(), QStringList{"Ошибка при вводе исходной информации\n"
                                      "Ветвь X1 (20 - 77): нет узла 77"});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
    QVERIFY(t->pCalc);
    QCOMPARE(t->shortReport, QStringList());
    // The solver log reaches ur.log even though the run stops at its input.
    QCOMPARE(wd.read("ur.log"), QByteArray("журнал решателя\n"));
}

void TestVvur::nothingFedButTheSlacks_data()
{
    // The first word is the branch to switch off; a trailing " 20" also turns node 20 into a
    // slack.
    QTest::addColumn<QString>("off");
    // The value of CalcPotEn: 2 marks this refusal, as against the 1 of an input error.
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("box");
    // Node 30 a plain load here: nothing but the slack could feed 20-40.
    QTest::newRow("L1 off: 20, 30 and 40 cut off from the slack")
        << "L1" << 2
        << "Ошибка при контроле исходной информации\n"
           "Ни один узел, кроме балансирующих (БУ), не получает питания: узлов, отделенных от "
           "всех БУ, - 3\n"
           "Их отделяют отключенные ветви: L1 (10 - 20 ВЛ А-Б)";
    // Node 20 still hangs on the slack through L1, so the run goes on without 30 and 40.
    QTest::newRow("T1 off: 30 and 40 cut off, 20 fed") << "T1" << 0 << QString();
    QTest::newRow("L2 off: an island of 40") << "L2" << 0 << QString();
    // Two slacks joined by a line carry a flow, whatever is cut off.
    QTest::newRow("T1 off, 20 a slack too") << "T1 20" << 0 << QString();
}

// A regime of which no node but the slacks is fed fails as a refused data
// check and names why; an island beside a fed network is left out as before.
void TestVvur::nothingFedButTheSlacks()
{
    QFETCH(QString, off);
    QFETCH(int, result);
    QFETCH(QString, box);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    QList<Row> nodes = baseNodes();
    // Without voltage control and generation of its own, node 30 cannot feed the part that is cut
    // off.
    nodeOf(nodes, "30")["type"] = "";
    nodeOf(nodes, "30")["Pg"] = "0";
    QList<Row> branches = baseBranches();
    for (Row& b : branches)
        if (b["id"] == off.section(' ', 0, 0))
            b["State"] = "Откл";
    if (off.endsWith(" 20"))
        nodeOf(nodes, "20")["type"] = "БУ";
    TaskFiles::writeNetwork(wd, nodes, branches);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    pTaskPot = 1;
    t->takeModel(new ReadModel(QString()));
    t->taskLog.clear();
    QCOMPARE(t->CalcPotEn(), result);
    QCOMPARE(rec.texts(), box.isEmpty() ? QStringList() : QStringList{box});
    if (result == 0) {
        // The rows with result 0 all cut off node 40, at index 3, and its type changes from 0 to
        // 98.
        QCOMPARE(t->type[3], 98);
        QCOMPARE(t->shortReport.size(), 1);
        return;
    }
    // The reason is in the task log as well.
    for (const QString& line : box.split('\n').mid(1))
        QVERIFY2(t->taskLog.contains(line), qPrintable(t->taskLog.join('\n')));
    QCOMPARE(t->shortReport, QStringList());
}

// The moc file is included below because the Q_OBJECT class is declared in a .cpp file.
VELMOR_TEST_MAIN_CORE(TestVvur)
#include "tst_vvur.moc"
