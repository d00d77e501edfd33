// Short-circuit currents from the voltage drop under a test load.
//
// Two nodes: a slack node holding U1 and a load node behind a line R + jX.
// With the sending voltage fixed, a load P + jQ has the receiving voltage V
// from V⁴ − (U1² − 2(PR + QX))V² + (P² + Q²)(R² + X²) = 0, so the drop that
// the test load causes, and the current 1000/1.73 · dP/dU · 1.13 · c, follow
// by hand.

#include "c_urcalc.h"
#include "c_urtask.h"
#include "helper_taskfiles.h"
#include "netgen.h"
#include "testsupport.h"
#include "urprobe.h"
#include "vocabulary.h"

#include "calcprogress.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <thread>

using Row = TaskFiles::Row;

namespace {

const QString pageName = "html/Расчет токов короткого замыкания.html";

double receivingVoltage(double U1, double P, double Q, double R, double X)
{
    const double a = U1 * U1 - 2 * (P * R + Q * X);
    return std::sqrt((a + std::sqrt(a * a - 4 * (P * P + Q * Q) * (R * R + X * X))) / 2);
}

double expectedCurrent(double U1, double P0, double Q0, double R, double X, double dP, double c)
{
    const double Ub = receivingVoltage(U1, P0, Q0, R, X);
    const double Uk = receivingVoltage(U1, P0 + dP, Q0 + 0.4 * dP, R, X);
    return 578.0346820809249 / (Ub - Uk) * dP * 1.13 * c;
}

Row node(int number, const QString& name, double unom, double u, const QString& type = QString(),
         double pn = 0, double qn = 0, double pg = 0)
{
    return Row{{"number", QString::number(number)}, {"name", name}, {"raion", "1"},
               {"type", type}, {"Unom", QString::number(unom)}, {"U", QString::number(u, 'f', 9)},
               {"Pn", QString::number(pn)}, {"Qn", QString::number(qn)},
               {"Pg", QString::number(pg)}, {"Qg", "0"}};
}

Row branch(int id, int nb, int ne, double unom, double r, double x)
{
    return Row{{"id", QString::number(id)}, {"NB", QString::number(nb)},
               {"NE", QString::number(ne)},  {"name", QString("Л-%1").arg(id)},
               {"raion", "1"},               {"State", "Вкл"},
               {"R", QString::number(r)},    {"X", QString::number(x)},
               {"TR1", "0"},                 {"Unom", QString::number(unom)}};
}

// A slack node and a load node behind a line, starting at the closed form.
void twoNodes(QList<Row>& nodes, QList<Row>& branches, int first, double unom, double U1, double R,
              double X, double P0, double Q0, const QString& name)
{
    nodes << node(first, "Питание " + name, unom, U1, "БУ")
          << node(first + 1, name, unom, receivingVoltage(U1, P0, Q0, R, X), QString(), P0, Q0);
    branches << branch(first, first, first + 1, unom, R, X);
}

// The currents of the page by node number.
QMap<QString, QString> pageCurrents(const QString& page)
{
    QMap<QString, QString> out;
    const QRegularExpression re("<a href = \"keyLink=([^\"]*)\">[^<]*</span></p></a>"
                                "<td align='center'>([0-9]+)</span></p></tr>\n");
    auto it = re.globalMatch(page);
    while (it.hasNext()) {
        const auto m = it.next();
        out.insert(m.captured(1), m.captured(2));
    }
    return out;
}

// A vector's bits, for comparing states without keeping them.
template <class T>
quint64 bitsHash(const std::vector<T>& v)
{
    quint64 h = 1469598103934665603ull;
    const auto* b = reinterpret_cast<const unsigned char*>(v.data());
    for (size_t k = 0; k < v.size() * sizeof(T); ++k)
        h = (h ^ b[k]) * 1099511628211ull;
    return h ^ v.size();
}

quint64 bitsOf(double x)
{
    quint64 b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// What one short-circuit calculation gives: after every test solve the
// tested node, its base and test voltages and the whole solver state, then
// the currents, the end state, the logs and the page.
struct TkzRun {
    QStringList solves; // in node order
    // Per tested node its base and test voltages and whether the full
    // iteration solved it (else chord steps did).
    std::map<int, std::pair<double, double>> drops;
    std::map<int, bool> byNewton;
    bool probedOnCaller = false;
    bool probedElsewhere = false;
    QMap<QString, QByteArray> files; // every file written but task.log
    std::vector<double> currents;
    QStringList endState;
    QStringList taskLog, urLog;
    QByteArray page, steadyPage;
    int result = -1;
};

QString stateText(const C_URcalc& c)
{
    return QString("U %1 s %2 Pn %3 Qn %4 Pg %5 Qg %6 type %7 status %8")
        .arg(bitsHash(c.U)).arg(bitsHash(c.s)).arg(bitsHash(c.Pn)).arg(bitsHash(c.Qn))
        .arg(bitsHash(c.Pg)).arg(bitsHash(c.Qg)).arg(bitsHash(c.type)).arg(c.status);
}

// Every file of the folder and below by its relative name.
QMap<QString, QByteArray> filesOf(const QString& dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            out.insert(QDir(dir).relativeFilePath(path), f.readAll());
    }
    return out;
}

TkzRun runTkz(const std::function<bool(TestWorkDir&)>& prepare, bool plain, int workers = 1,
             bool newton = false, double eps = 0)
{
    TkzRun r;
    TestWorkDir wd;
    if (!prepare(wd))
        return r;
    const QMap<QString, QByteArray> before = filesOf(wd.path());
    DialogRecorder rec;
    C_URtask t;
    t.tkzPlain = plain;
    t.tkzWorkers = workers;
    t.tkzNewton = newton;
    t.tkzEps = eps;
    std::map<int, QString> solves;
    const std::thread::id caller = std::this_thread::get_id();
    t.tkzProbe = [&](int node, double Ub, double Uk, const C_URcalc* c) {
        const bool onCaller = std::this_thread::get_id() == caller;
        r.probedOnCaller = r.probedOnCaller || onCaller;
        r.probedElsewhere = r.probedElsewhere || !onCaller;
        solves[node] = QString("%1 Ub %2 Uk %3 ").arg(node).arg(bitsOf(Ub)).arg(bitsOf(Uk))
                       + (c ? stateText(*c) : QString("chord"));
        if (c && c->U[node] != Uk)
            solves[node] += " (the solver's voltage differs)";
        r.drops[node] = {Ub, Uk};
        r.byNewton[node] = c != nullptr;
    };
    r.result = t.mainUR(3, "");
    for (const auto& s : solves)
        r.solves << s.second;
    const QMap<QString, QByteArray> after = filesOf(wd.path());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (it.key() != "task.log" && before.value(it.key()) != it.value())
            r.files.insert(it.key(), it.value());
    r.currents = t.tkzCurrents;
    if (t.pCalc)
        r.endState << stateText(*t.pCalc);
    // Without the clock times of the start and the end.
    for (const QString& line : t.taskLog)
        if (!line.startsWith("Старт расчета") && !line.startsWith("Завершение работы"))
            r.taskLog << line;
    r.urLog = t.urLog;
    r.page = wd.read(pageName);
    r.steadyPage = wd.read("html/Расчет установившегося режима.html");
    return r;
}

// The networks the fast ways are compared on: "NODES SEED" generated, the
// demo, a reference network by name, or "weak", whose fourth node cannot
// carry its test load.
bool prepareNetwork(TestWorkDir& wd, const QString& network)
{
    if (network == "demo")
        return wd.copyFixture("../../demo", ".");
    if (network == "weak") {
        TaskFiles::copyFixtures(wd);
        TaskFiles::writeSettings(wd, {{"temp", "20.0"}});
        QList<Row> nodes, branches;
        // The failing node comes after good ones: what a good test left
        // behind would show in the state its failed solve restores.
        nodes << node(1, "Питание", 10, 10.5, "БУ") << node(2, "Ближний", 10, 10.5)
              << node(3, "За ближним", 10, 10.4, QString(), 0.3, 0.1) << node(4, "Дальний", 10, 10.5)
              << node(5, "Последний", 10, 10.4, QString(), 0.2, 0.1);
        branches << branch(1, 1, 4, 10, 100, 100) << branch(2, 1, 2, 10, 2.1, 2.0)
                 << branch(3, 2, 3, 10, 1.0, 0.8) << branch(4, 2, 5, 10, 1.5, 1.0);
        TaskFiles::writeNetwork(wd, nodes, branches);
        return true;
    }
    const QStringList size = network.split(' ');
    if (size.size() == 2)
        return writeWorkDir(wd.path(), generateNetwork(size[0].toInt(), size[1].toUInt()));
    return TaskFiles::copyLoadFlowFiles(wd, network);
}

} // namespace

class TestTkz : public QObject {
    Q_OBJECT
private slots:
    void init() { pTaskPot = 0; }
    void twoNodesByHand_data();
    void twoNodesByHand();
    void approachesClosedFormCurrent_data();
    void approachesClosedFormCurrent();
    void limitsGeneratorsAndStiffNodes();
    void failedTestSolveLeavesOthersAlone();
    void pageCarriesBaseRegimeNotes();
    void failuresWriteNoPage_data();
    void failuresWriteNoPage();
    void baseCaseSolvedWithLimitedStep();
    void usualWayAsPlainWay_data();
    void usualWayAsPlainWay();
    void workersAsOne_data();
    void workersAsOne();
    void progressInNodeOrder_data();
    void progressInNodeOrder();
    void chordAsNewton_data();
    void chordAsNewton();
    void limitsDecidedByFullIteration_data();
    void limitsDecidedByFullIteration();
};

void TestTkz::twoNodesByHand_data()
{
    QTest::addColumn<double>("unom");
    QTest::addColumn<double>("U1");
    QTest::addColumn<double>("R");
    QTest::addColumn<double>("X");
    QTest::addColumn<double>("P0");
    QTest::addColumn<double>("Q0");
    QTest::addColumn<double>("dP");
    QTest::addColumn<double>("c");
    QTest::newRow("110 kV, loaded") << 110.0 << 115.0 << 21.0 << 20.0 << 10.0 << 4.0 << 1.0 << 1.1;
    QTest::newRow("150 kV, the report's limit") << 150.0 << 158.0 << 12.0 << 25.0 << 30.0 << 10.0 << 1.0 << 1.1;
    QTest::newRow("35 kV") << 35.0 << 36.75 << 4.2 << 4.0 << 2.0 << 0.8 << 1.0 << 1.1;
    QTest::newRow("25 kV takes the low row") << 25.0 << 26.0 << 2.1 << 2.0 << 1.0 << 0.4 << 0.5 << 1.0;
    QTest::newRow("10 kV, loaded") << 10.0 << 10.5 << 2.1 << 2.0 << 1.0 << 0.4 << 0.5 << 1.0;
    QTest::newRow("10 kV, stiff cable") << 10.0 << 10.5 << 0.3 << 0.1 << 2.0 << 0.8 << 0.5 << 1.0;
}

// Mode 3 end to end on two nodes: the current of the load node, the slack
// node reported as a generator, the page, the base regime and its report.
void TestTkz::twoNodesByHand()
{
    QFETCH(double, unom);
    QFETCH(double, U1);
    QFETCH(double, R);
    QFETCH(double, X);
    QFETCH(double, P0);
    QFETCH(double, Q0);
    QFETCH(double, dP);
    QFETCH(double, c);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, {{"temp", "20.0"}});
    QList<Row> nodes, branches;
    twoNodes(nodes, branches, 1, unom, U1, R, X, P0, Q0, "Нагрузка");
    TaskFiles::writeNetwork(wd, nodes, branches);

    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QSignalSpy calculated(t.get(), &C_URtask::TaskCalculated);
    QCOMPARE(t->mainUR(3, ""), 0);
    QCOMPARE(rec.count(), 0);
    QCOMPARE(calculated.count(), 1);
    QCOMPARE(pTaskPot, 1);

    const double I = expectedCurrent(U1, P0, Q0, R, X, dP, c);
    const QMap<QString, QString> got = pageCurrents(QString::fromUtf8(wd.read(pageName)));
    QCOMPARE(got.keys(), QStringList{"2"});
    // The page rounds to whole amperes.
    QVERIFY2(std::fabs(got["2"].toDouble() - I) <= 1e-4 * I + 0.5,
             qPrintable(QString("page %1, by hand %2").arg(got["2"]).arg(I, 0, 'f', 2)));

    const QStringList log = QString::fromUtf8(wd.read("task.log")).split('\n');
    QCOMPARE(log.at(1), QString("Расчет токов короткого замыкания"));
    QVERIFY(log.contains("Узел Питание Нагрузка генераторный"));
    const QStringList lines = log.filter("Расчет ТКЗ для Нагрузка U = ");
    QCOMPARE(lines.size(), 1);
    const double Uk = receivingVoltage(U1, P0 + dP, Q0 + 0.4 * dP, R, X);
    QVERIFY2(lines[0].startsWith("Расчет ТКЗ для Нагрузка U = " + QString("%1").arg(Uk, 7, 'f', 2)),
             qPrintable(lines[0]));
    // The base regime: its steady-state page, loads and losses.
    QVERIFY(wd.exists("html/Расчет установившегося режима.html"));
    const double loss = (P0 * P0 + Q0 * Q0) * R / std::pow(receivingVoltage(U1, P0, Q0, R, X), 2);
    QCOMPARE(t->shortReport, QStringList{QString("Нагрузка: всего %1, отключено %2, потери %3")
                                             .arg(P0, 6, 'f', 1)
                                             .arg(0.0, 6, 'f', 1)
                                             .arg(loss, 6, 'f', 1)});
    // The solver is left with the base regime.
    const int k = t->pCalc->number[0] == 2 ? 0 : 1;
    QCOMPARE(t->pCalc->Pn[k], P0);
    QVERIFY(std::fabs(t->pCalc->U[k] - receivingVoltage(U1, P0, Q0, R, X)) < 1e-4);
}

void TestTkz::approachesClosedFormCurrent_data()
{
    QTest::addColumn<double>("unom");
    QTest::addColumn<double>("U1");
    QTest::addColumn<double>("scale");
    // R + 0.4 X = |Z| when X/R = 20/21: the test load's drop is then
    // |Z| · dP / U to first order, whatever the scale of Z.
    QTest::newRow("110 kV, Z = 21 + j20") << 110.0 << 115.0 << 1.0;
    QTest::newRow("10 kV, Z = 2.1 + j2") << 10.0 << 10.5 << 0.1;
}

// Without load, the method's current divided by its factors 1.13 · c is
// the three-phase current U / (√3 · |Z|) up to the constant 1.73 for √3
// (+0.12 %) and the second-order part of the drop (−0.2 % at 110 kV, −1.4 %
// at 10 kV here).
void TestTkz::approachesClosedFormCurrent()
{
    QFETCH(double, unom);
    QFETCH(double, U1);
    QFETCH(double, scale);
    const double R = 21 * scale, X = 20 * scale, Z = 29 * scale;
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, {{"temp", "20.0"}});
    QList<Row> nodes, branches;
    twoNodes(nodes, branches, 1, unom, U1, R, X, 0, 0, "Узел");
    TaskFiles::writeNetwork(wd, nodes, branches);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(3, ""), 0);
    const double c = unom > 25 ? 1.1 : 1.0;
    const double I = pageCurrents(QString::fromUtf8(wd.read(pageName))).value("2").toDouble();
    const double Ik = 1000 * U1 / (std::sqrt(3.0) * Z);
    const double ratio = I / (1.13 * c) / Ik;
    QVERIFY2(std::fabs(ratio - 1) < 0.015, qPrintable(QString::number(ratio, 'f', 5)));
    // and, exactly, the closed-form drop.
    QVERIFY(std::fabs(I - expectedCurrent(U1, 0, 0, R, X, c > 1 ? 1.0 : 0.5, c)) <= 1e-4 * I + 0.5);
    qInfo("%s", qPrintable(QString("I/(1.13c) = %1 A, U/(√3|Z|) = %2 A, ratio %3")
                               .arg(I / (1.13 * c), 0, 'f', 1)
                               .arg(Ik, 0, 'f', 1)
                               .arg(ratio, 0, 'f', 5)));
}

// One network of several islands: a reported node; a node with generation;
// a stiff node whose drop is below the valid limit, and one below the limit
// of computing at all; a 220 kV node and a weak 10 kV node whose currents
// stay out of the report. The ordering is made once; every tested node
// costs two solves, the base case and the end one more each.
void TestTkz::limitsGeneratorsAndStiffNodes()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, {{"temp", "20.0"}, {"korPn", "1.00"}, {"korQn", "0.5"}});
    QList<Row> nodes, branches;
    twoNodes(nodes, branches, 1, 110, 115, 21, 20, 10, 8, "Основной");
    nodes << node(3, "Станция", 110, 115, QString(), 0, 0, 5);
    branches << branch(3, 1, 3, 110, 2, 4);
    nodes << node(4, "Жесткий", 110, 115);
    branches << branch(4, 1, 4, 110, 0.1, 0.1);
    nodes << node(5, "Шины", 110, 115);
    branches << branch(5, 1, 5, 110, 0.002, 0.002);
    twoNodes(nodes, branches, 11, 220, 230, 21, 20, 10, 4, "Высокий");
    twoNodes(nodes, branches, 21, 10, 10.5, 21, 20, 0.1, 0.04, "Слабый");
    TaskFiles::writeNetwork(wd, nodes, branches);

    int orderings = 0, solves = 0;
    UrProbe::install([&](const char* step, bool begin, int) {
        if (!begin)
            return;
        if (QByteArray(step) == "ordering")
            ++orderings;
        if (QByteArray(step) == "newton")
            ++solves;
    });
    DialogRecorder rec;
    StepRecorder progress;
    std::unique_ptr<C_URtask> t(new C_URtask);
    // One worker: the probe hears only the solves of its own thread.
    t->tkzWorkers = 1;
    int byNewton = 0;
    t->tkzProbe = [&byNewton](int, double, double, const C_URcalc* c) { byNewton += c != nullptr; };
    const int result = t->mainUR(3, "");
    UrProbe::install(nullptr);
    QCOMPARE(result, 0);
    // One step per tested node, none for the generating ones.
    QStringList steps;
    for (int k = 1; k <= 5; ++k)
        steps << QString("Расчет токов короткого замыкания: узел %1 из 5 %1/5").arg(k);
    QCOMPARE(progress.steps, steps);
    QCOMPARE(rec.texts(), QStringList{"Коэффициенты коррекции нагрузки не равны 1. Расчет может быть неверным"});
    QCOMPARE(orderings, 1);
    // Tested: 2, 4, 5, 12, 22. The second solve refines the base case, the
    // third gives the base solution of every test; then one per test left to
    // the full iteration, the others taking chord steps.
    QVERIFY(byNewton < 5);
    QCOMPARE(solves, 1 + 1 + 1 + byNewton + 1);

    const QString page = QString::fromUtf8(wd.read(pageName));
    QCOMPARE(pageCurrents(page).keys(), QStringList{"2"});
    // Reactive loads are halved by the correction.
    const double I = expectedCurrent(115, 10, 4, 21, 20, 1.0, 1.1);
    QVERIFY(std::fabs(pageCurrents(page).value("2").toDouble() - I) <= 1e-4 * I + 0.5);
    QVERIFY(page.contains("<tr>\n<td align='center'><a href = \"keyLink=2\">Основной</span></p></a>"));
    QVERIFY(page.contains("</table>\n<caption><h3 align = 'left'>Температура = 20.0: Коэффициенты "
                          "коррекции нагрузки активной = 1.00: реактивной = 0.50</h3></caption>\n"
                          "</body>"));

    const QStringList log = t->taskLog;
    for (const char* gen : {"Питание Основной", "Станция", "Питание Высокий", "Питание Слабый"})
        QVERIFY2(log.contains(QString("Узел %1 генераторный").arg(gen)), gen);
    auto lineOf = [&log](const QString& start) {
        const QStringList l = log.filter(QRegularExpression("^" + QRegularExpression::escape(start)));
        return l.size() == 1 ? l[0] : QString();
    };
    // Stiff: about 0.0012 kV, reported in the log with the formula's current.
    const double dUstiff = receivingVoltage(115, 0, 0, 0.1, 0.1) - receivingVoltage(115, 1, 0.4, 0.1, 0.1);
    const QString stiff = lineOf("* Расчет ТКЗ для Жесткий ");
    QVERIFY2(stiff.startsWith("* Расчет ТКЗ для Жесткий Uисх = 115.000 Uрас = 114.999 ТКЗ = "),
             qPrintable(stiff));
    const double Istiff = stiff.section("ТКЗ = ", 1).toDouble();
    const double IstiffHand = 578.0346820809249 / dUstiff * 1.13 * 1.1;
    QVERIFY2(std::fabs(Istiff - IstiffHand) < 1e-3 * IstiffHand,
             qPrintable(QString("%1 / %2").arg(Istiff).arg(IstiffHand)));
    // Busbar-like: below 5e-05 kV no current at all.
    QCOMPARE(lineOf("* Расчет ТКЗ для Шины "),
             QString("* Расчет ТКЗ для Шины Uисх = 115.000 Uрас = 115.000 ТКЗ =       0"));
    // Above 150 kV and below 500 A: in the log only.
    auto logCurrent = [&lineOf](const QString& name) {
        return lineOf("Расчет ТКЗ для " + name + " ").section("ТКЗ = ", 1).toDouble();
    };
    const double Ihigh = expectedCurrent(230, 10, 2, 21, 20, 1.0, 1.1);
    QVERIFY(std::fabs(logCurrent("Высокий") - Ihigh) <= 1e-4 * Ihigh + 0.5);
    const double Iweak = expectedCurrent(10.5, 0.1, 0.02, 21, 20, 0.5, 1.0);
    QVERIFY(Iweak < 500);
    QVERIFY(std::fabs(logCurrent("Слабый") - Iweak) <= 1e-4 * Iweak + 0.5);
}

// A node where the test load cannot be carried: its solve fails or has to
// make a new slack node. The node gets no current and a log line, and the
// next node is computed from the intact base case.
void TestTkz::failedTestSolveLeavesOthersAlone()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, {{"temp", "20.0"}});
    QList<Row> nodes, branches;
    nodes << node(1, "Питание", 10, 10.5, "БУ") << node(2, "Дальний", 10, 10.5)
          << node(3, "Ближний", 10, 10.5);
    // 0.5 + j0.2 MW over 100 + j100 Ohm from 10.5 kV has no solution.
    branches << branch(1, 1, 2, 10, 100, 100) << branch(2, 1, 3, 10, 2.1, 2.0);
    TaskFiles::writeNetwork(wd, nodes, branches);
    DialogRecorder rec;
    StepRecorder progress;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(3, ""), 0);
    QCOMPARE(rec.count(), 0);
    // A failed test is a step done as well.
    QCOMPARE(progress.steps, (QStringList{"Расчет токов короткого замыкания: узел 1 из 2 1/2",
                                          "Расчет токов короткого замыкания: узел 2 из 2 2/2"}));
    QVERIFY(t->taskLog.contains(
        "* Расчет ТКЗ для Дальний: режим с тестовой нагрузкой не рассчитан, ТКЗ не определен"));
    const QString page = QString::fromUtf8(wd.read(pageName));
    const QMap<QString, QString> got = pageCurrents(page);
    QCOMPARE(got.keys(), QStringList{"3"});
    // The page names the node, not to be taken for one below its threshold.
    QVERIFY2(page.contains("<caption><h3 align = 'left'>Температура = 20.0</h3></caption>\n"
                           "<caption><h3 align = 'left'>ТКЗ не определен (режим с тестовой нагрузкой не "
                           "рассчитан) в узлах: 2 Дальний</h3></caption>\n</body>"),
             qPrintable(page));
    const double I = expectedCurrent(10.5, 0, 0, 2.1, 2.0, 0.5, 1.0);
    QVERIFY2(std::fabs(got["3"].toDouble() - I) <= 1e-4 * I + 0.5, qPrintable(got["3"]));
    // Nothing of the failed solve is left in the end regime.
    const C_URcalc& c = *t->pCalc;
    QCOMPARE(c.type, (std::vector<int>{-2, 0, 0}));
    QCOMPARE(c.Pn, (std::vector<double>{0, 0, 0}));
    QCOMPARE(c.status, 0);
}

// A base regime that had to drop a load says so on the short-circuit page
// as on the steady-state page; a failed test above 150 kV is left out by
// rule, unnamed. The feeder's end asks for 25 MW where its 2 + j3.2 Ohm
// carry about 11 MW.
void TestTkz::pageCarriesBaseRegimeNotes()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, {{"temp", "20.0"}});
    QList<Row> nodes, branches;
    nodes << node(1, "Исток", 10, 10.5, "БУ") << node(2, "Середина", 10, 10, QString(), 2, 0.8)
          << node(3, "Конец фидера", 10, 10, QString(), 25, 10);
    branches << branch(1, 1, 2, 10, 1, 1.6) << branch(2, 2, 3, 10, 1, 1.6);
    nodes << node(11, "Питание 220", 220, 230, "БУ") << node(12, "Далекая 220", 220, 230);
    // 1 + j0.4 MW over 40000 + j40000 Ohm from 230 kV has no solution.
    branches << branch(11, 11, 12, 220, 40000, 40000);
    TaskFiles::writeNetwork(wd, nodes, branches);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(3, ""), 0);
    const QString dropped = "Режим рассчитан со снятой нагрузкой в узлах: 3 Конец фидера - 25.000 МВт; "
                            "всего снято 25.000 МВт";
    QCOMPARE(rec.texts(), QStringList{dropped});
    const QString page = QString::fromUtf8(wd.read(pageName));
    QVERIFY2(page.contains("<caption><h3 align = 'left'>Температура = 20.0</h3></caption>\n"
                           "<caption><h3 align = 'left'>" + dropped + "</h3></caption>\n</body>"),
             qPrintable(page));
    QVERIFY(t->taskLog.contains(
        "* Расчет ТКЗ для Далекая 220: режим с тестовой нагрузкой не рассчитан, ТКЗ не определен"));
    QVERIFY(!page.contains("ТКЗ не определен"));
}

void TestTkz::failuresWriteNoPage_data()
{
    QTest::addColumn<int>("missingNode");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("box");
    // The box names the branch and the node it lacks.
    QTest::newRow("input: branch to a missing node")
        << 7 << 1 << "Ошибка при вводе исходной информации\nВетвь 9 (1 - 7 Л-9): нет узла 7";
    QTest::newRow("input: node number 0")
        << 0 << 1
        << refusedBox({"Неверный номер узла (допустимо целое от 1 до 99999999) в файле uzl.xml: "
                       "узел 0, столбец number = \"0\"",
                       "Неверный номер узла (допустимо целое от 1 до 99999999) в файле vtv.xml: "
                       "ветвь 9, столбец NE = \"0\""},
                      "Расчет не выполнен");
}

void TestTkz::failuresWriteNoPage()
{
    QFETCH(int, missingNode);
    QFETCH(int, expected);
    QFETCH(QString, box);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, {});
    QList<Row> nodes, branches;
    twoNodes(nodes, branches, 1, 110, 115, 21, 20, 10, 4, "Нагрузка");
    if (missingNode == 0)
        nodes << node(0, "Ноль", 110, 115);
    branches << branch(9, 1, missingNode, 110, 1, 1);
    TaskFiles::writeNetwork(wd, nodes, branches);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QSignalSpy calculated(t.get(), &C_URtask::TaskCalculated);
    QCOMPARE(t->mainUR(3, ""), expected);
    QCOMPARE(rec.texts(), QStringList{box});
    QCOMPARE(calculated.count(), 0);
    QVERIFY(!wd.exists(pageName));
    QVERIFY(!wd.exists("html/Расчет установившегося режима.html"));
    QVERIFY(t->taskLog.contains("*** Ошибка расчета ***"));
    QVERIFY(t->taskLog.filter("ТКЗ").isEmpty());
    QVERIFY(wd.exists("ur.log"));
}

// The base case of a network whose first full step diverges goes through
// the limited-step retry like any regime: the far plant keeps its own type
// and the test loads start from the true regime, not from one with an
// added slack node.
void TestTkz::baseCaseSolvedWithLimitedStep()
{
    TestWorkDir wd;
    QVERIFY(TaskFiles::copyLoadFlowFiles(wd, "long500"));
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(3, ""), 0);
    const QString urLog = QString::fromUtf8(wd.read("ur.log"));
    QVERIFY(urLog.contains("*** Попытка расчета УР с ограничением шага ***"));
    QVERIFY(!urLog.contains("Назначен новый БУ"));
    const C_URcalc& c = *t->pCalc;
    QCOMPARE(c.status, 0);
    QCOMPARE(c.type0, c.type);
    // Independent solution (tests/fixtures/loadflow/long500/reference.csv).
    const std::map<int, std::pair<double, double>> ref{{4, {451.130415, 35.731690}}, {9, {520.0, 86.051365}}};
    for (const auto& [number, uv] : ref) {
        const int i = int(std::find(c.number.begin(), c.number.end(), number) - c.number.begin());
        QVERIFY(std::fabs(c.U[i] - uv.first) <= 0.05);
        QVERIFY(std::fabs(2 * std::atan(c.s[i]) * 180 / M_PI - uv.second) <= 0.01);
    }
    QVERIFY(t->taskLog.filter("Расчет ТКЗ для ПС Озерная 500 U =  451.").size() == 1);
}

void TestTkz::usualWayAsPlainWay_data()
{
    QTest::addColumn<QString>("network");
    QTest::newRow("generated 150") << "150 1";
    QTest::newRow("generated 400") << "400 17";
    QTest::newRow("generated 900") << "900 5";
    QTest::newRow("ieee118") << "ieee118";
    QTest::newRow("long500, limited steps") << "long500";
    QTest::newRow("a test solve that fails") << "weak";
}

void TestTkz::usualWayAsPlainWay()
{
    // The full iteration's usual way keeps one workspace, solves the base
    // once and reuses the first pass of every test; the plain way does all
    // of it for every node.
    // Both must give the same bits after every test solve, not only the
    // same rounded page.
    QFETCH(QString, network);
    auto prepare = [network](TestWorkDir& wd) { return prepareNetwork(wd, network); };
    const TkzRun plain = runTkz(prepare, true);
    const TkzRun usual = runTkz(prepare, false, 1, true);
    QCOMPARE(plain.result, 0);
    QCOMPARE(usual.result, 0);
    QVERIFY(plain.solves.size() > 1);
    QCOMPARE(usual.solves, plain.solves);
    QCOMPARE(usual.currents.size(), plain.currents.size());
    for (size_t k = 0; k < plain.currents.size(); ++k)
        QCOMPARE(bitsOf(usual.currents[k]), bitsOf(plain.currents[k]));
    QCOMPARE(usual.endState, plain.endState);
    QCOMPARE(usual.taskLog, plain.taskLog);
    QCOMPARE(usual.urLog, plain.urLog);
    QCOMPARE(usual.page, plain.page);
    QCOMPARE(usual.steadyPage, plain.steadyPage);
    QCOMPARE(usual.files, plain.files);
    QVERIFY(!plain.page.isEmpty());
}

void TestTkz::workersAsOne_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("workers");
    QTest::newRow("generated 150, 3 workers") << "150 1" << 3;
    QTest::newRow("generated 900, 4 workers") << "900 5" << 4;
    QTest::newRow("generated 2000, 8 workers") << "2000 3" << 8;
    QTest::newRow("ieee118, 2 workers") << "ieee118" << 2;
    QTest::newRow("ieee118, 7 workers") << "ieee118" << 7;
    QTest::newRow("long500, 3 workers") << "long500" << 3;
    QTest::newRow("a test solve that fails, 2 workers") << "weak" << 2;
    QTest::newRow("a test solve that fails, more workers than tests") << "weak" << 6;
}

void TestTkz::workersAsOne()
{
    // Several workers take the tests in turn, each with lanes of chord steps
    // of its own, and the full iteration's on solvers of their own; put
    // together in node order their solves, logs, files and pages are those
    // of the one worker, bit for bit.
    QFETCH(QString, network);
    QFETCH(int, workers);
    auto prepare = [network](TestWorkDir& wd) { return prepareNetwork(wd, network); };
    const TkzRun one = runTkz(prepare, false, 1);
    const TkzRun many = runTkz(prepare, false, workers);
    QCOMPARE(one.result, 0);
    QCOMPARE(many.result, 0);
    QVERIFY(one.probedOnCaller);
    QVERIFY(!one.probedElsewhere);
    QVERIFY(many.probedElsewhere);
    QVERIFY(one.solves.size() > 1);
    QCOMPARE(many.solves, one.solves);
    QCOMPARE(many.currents.size(), one.currents.size());
    for (size_t k = 0; k < one.currents.size(); ++k)
        QCOMPARE(bitsOf(many.currents[k]), bitsOf(one.currents[k]));
    QCOMPARE(many.endState, one.endState);
    QCOMPARE(many.taskLog, one.taskLog);
    QCOMPARE(many.urLog, one.urLog);
    QVERIFY(one.files.contains("html/Расчет токов короткого замыкания.html"));
    QVERIFY(one.files.contains("ur.log"));
    QCOMPARE(many.files.keys(), one.files.keys());
    for (const QString& name : one.files.keys())
        QVERIFY2(many.files[name] == one.files[name], qPrintable(name));
    if (network == "weak")
        QVERIFY(one.taskLog.contains(
            "* Расчет ТКЗ для Дальний: режим с тестовой нагрузкой не рассчитан, ТКЗ не определен"));
}

void TestTkz::progressInNodeOrder_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("workers");
    QTest::newRow("generated 400, 4 workers") << "400 17" << 4;
    QTest::newRow("a test solve that fails, 3 workers") << "weak" << 3;
}

void TestTkz::progressInNodeOrder()
{
    // Whatever order the workers finish in, the window hears of every
    // tested node once, in node order, on its own thread: the steps of the
    // one worker.
    QFETCH(QString, network);
    QFETCH(int, workers);
    struct Recorder : StepRecorder {
        std::thread::id thread = std::this_thread::get_id();
        bool otherThread = false;
        void step(const QString& text, int done, int total) override
        {
            otherThread = otherThread || std::this_thread::get_id() != thread;
            StepRecorder::step(text, done, total);
        }
    };
    auto run = [&network](int w, QStringList& steps, int& tests) {
        TestWorkDir wd;
        QVERIFY(prepareNetwork(wd, network));
        DialogRecorder dialogs;
        Recorder rec;
        C_URtask t;
        t.tkzWorkers = w;
        int probed = 0;
        t.tkzProbe = [&probed](int, double, double, const C_URcalc*) { ++probed; };
        QCOMPARE(t.mainUR(3, ""), 0);
        QVERIFY(!rec.otherThread);
        steps = rec.steps;
        tests = probed;
    };
    QStringList one, many;
    int tests = 0, testsMany = 0;
    run(1, one, tests);
    run(workers, many, testsMany);
    QVERIFY(tests > 1);
    QCOMPARE(testsMany, tests);
    QStringList expected;
    for (int k = 1; k <= tests; ++k)
        expected << QString("Расчет токов короткого замыкания: узел %1 из %2 %1/%2").arg(k).arg(tests);
    QCOMPARE(one, expected);
    QCOMPARE(many, expected);
}

// Within 1 A or 0.01 % of the full iteration's current, whichever is larger.
bool closeCurrent(double a, double b)
{
    return std::fabs(a - b) <= std::max(1.0, 1e-4 * std::fabs(b));
}

// A text with its numbers taken out, and the numbers with the size of a
// unit of their last digit.
QString withoutNumbers(const QString& text, QList<std::pair<double, double>>* numbers = nullptr)
{
    static const QRegularExpression re("-?[0-9]+(\\.[0-9]+)?");
    QString out;
    int from = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(from, m.capturedStart() - from) + "#";
        from = m.capturedEnd();
        if (numbers)
            *numbers << std::make_pair(m.captured(0).toDouble(), std::pow(10.0, -m.captured(1).size() + (m.captured(1).isEmpty() ? 0 : 1)));
    }
    return out + text.mid(from);
}

// Two printed lines alike but for their figures, each figure within 0.01 %
// or one unit of its last digit of the other's (the figures printed from
// values that agree so closely may still round apart), currents within 1 A.
bool closeLine(const QString& a, const QString& b)
{
    QList<std::pair<double, double>> x, y;
    if (withoutNumbers(a, &x) != withoutNumbers(b, &y) || x.size() != y.size())
        return false;
    for (int k = 0; k < x.size(); ++k) {
        const double unit = y[k].second;
        if (std::fabs(x[k].first - y[k].first) > std::max(1e-4 * std::fabs(y[k].first), unit) + unit)
            return false;
    }
    return true;
}

void TestTkz::chordAsNewton_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("workers");
    QTest::newRow("demo") << "demo" << 1;
    QTest::newRow("ieee118") << "ieee118" << 1;
    QTest::newRow("long500, limited steps") << "long500" << 1;
    QTest::newRow("generated 150") << "150 1" << 1;
    QTest::newRow("generated 2000, 4 workers") << "2000 3" << 4;
    QTest::newRow("a test solve that fails") << "weak" << 1;
    QTest::newRow("a test solve that fails, 3 workers") << "weak" << 3;
}

void TestTkz::chordAsNewton()
{
    // The tests by chord steps on the base regime's Jacobian against the
    // full iteration of every test as it stops, and as it ends when driven
    // to 1e-11 (the exact regime): each drop within 0.01 % of the exact one
    // and of the full iteration's but for that one's own distance from the
    // exact; each current and log line within 1 A or 0.01 % of one of them;
    // the same nodes on the page and named as undetermined as the full
    // iteration's; every other file and the end state bit for bit.
    QFETCH(QString, network);
    QFETCH(int, workers);
    auto prepare = [network](TestWorkDir& wd) { return prepareNetwork(wd, network); };
    const TkzRun newton = runTkz(prepare, false, 1, true);
    const TkzRun exact = runTkz(prepare, false, 1, true, 1e-11);
    const TkzRun chord = runTkz(prepare, false, workers);
    QCOMPARE(newton.result, 0);
    QCOMPARE(exact.result, 0);
    QCOMPARE(chord.result, 0);
    QVERIFY(newton.drops.size() > 1);
    QCOMPARE(chord.drops.size(), newton.drops.size());
    int byChord = 0;
    for (const auto& [node, d] : newton.drops) {
        QVERIFY(newton.byNewton.at(node));
        QVERIFY(chord.drops.count(node));
        const auto& e = chord.drops.at(node);
        QCOMPARE(bitsOf(e.first), bitsOf(d.first));
        if (chord.byNewton.at(node)) {
            // Left to the full iteration: its very numbers.
            QCOMPARE(bitsOf(e.second), bitsOf(d.second));
            continue;
        }
        ++byChord;
        const double dU = std::fabs(d.first - d.second);
        const double got = std::fabs(e.first - e.second);
        const double exactDrop = std::fabs(exact.drops.at(node).first - exact.drops.at(node).second);
        const double unit = 1e-4 * std::max(exactDrop, 5e-05);
        QVERIFY2(std::fabs(got - exactDrop) <= unit && std::fabs(got - dU) <= unit + std::fabs(dU - exactDrop),
                 qPrintable(QString("node %1: %2 against %3, exactly %4")
                                .arg(node)
                                .arg(got, 0, 'g', 12)
                                .arg(dU, 0, 'g', 12)
                                .arg(exactDrop, 0, 'g', 12)));
    }
    QVERIFY(byChord > 0);
    // How far the full iteration as it stops is from the exact currents,
    // and the chord steps from both.
    double offNewton = 0, offExact = 0, newtonOff = 0;
    int beyond = 0;
    for (size_t k = 0; k < newton.currents.size(); ++k) {
        const double a = chord.currents[k], b = newton.currents[k], x = exact.currents[k];
        if (b == 0)
            continue;
        offNewton = std::max(offNewton, std::fabs(a - b) / b);
        offExact = std::max(offExact, std::fabs(a - x) / x);
        newtonOff = std::max(newtonOff, std::fabs(b - x) / x);
        beyond += !closeCurrent(a, b);
    }
    qInfo("%d tests, %d by chord steps; currents off the full iteration's by %.2g at most (%d beyond "
          "1 A or 0.01 %%), off the exact by %.2g; the full iteration's off the exact by %.2g",
          int(newton.drops.size()), byChord, offNewton, beyond, offExact, newtonOff);
    QCOMPARE(chord.currents.size(), newton.currents.size());
    for (size_t k = 0; k < newton.currents.size(); ++k) {
        QCOMPARE(chord.currents[k] == 0, newton.currents[k] == 0);
        QVERIFY2(closeCurrent(chord.currents[k], newton.currents[k])
                     || closeCurrent(chord.currents[k], exact.currents[k]),
                 qPrintable(QString("%1 against %2").arg(chord.currents[k]).arg(newton.currents[k])));
    }
    QCOMPARE(chord.taskLog.size(), newton.taskLog.size());
    for (int k = 0; k < newton.taskLog.size(); ++k)
        QVERIFY2(closeLine(chord.taskLog[k], newton.taskLog[k]) || closeLine(chord.taskLog[k], exact.taskLog[k]),
                 qPrintable(chord.taskLog[k] + " / " + newton.taskLog[k]));
    // The same rows, their currents close; the same notes.
    const QString page = QString::fromUtf8(chord.page), expected = QString::fromUtf8(newton.page);
    const QMap<QString, QString> rows = pageCurrents(page), expectedRows = pageCurrents(expected),
                                 exactRows = pageCurrents(QString::fromUtf8(exact.page));
    QCOMPARE(rows.keys(), expectedRows.keys());
    auto closeRow = [](const QString& a, const QString& b) {
        return std::fabs(a.toDouble() - b.toDouble()) <= std::max(1.0, 1e-4 * b.toDouble()) + 1;
    };
    for (const QString& node : expectedRows.keys())
        QVERIFY2(closeRow(rows[node], expectedRows[node]) || closeRow(rows[node], exactRows.value(node)),
                 qPrintable(node + ": " + rows[node] + " against " + expectedRows[node]));
    QCOMPARE(withoutNumbers(page), withoutNumbers(expected));
    QCOMPARE(page.contains("ТКЗ не определен"), expected.contains("ТКЗ не определен"));
    QCOMPARE(chord.endState, newton.endState);
    QCOMPARE(chord.urLog, newton.urLog);
    QCOMPARE(chord.steadyPage, newton.steadyPage);
    QCOMPARE(chord.files.keys(), newton.files.keys());
    for (const QString& name : newton.files.keys())
        if (name != pageName)
            QVERIFY2(chord.files[name] == newton.files[name], qPrintable(name));
    if (network == "weak") {
        QVERIFY(chord.byNewton.at(3));
        QVERIFY(chord.taskLog.contains(
            "* Расчет ТКЗ для Дальний: режим с тестовой нагрузкой не рассчитан, ТКЗ не определен"));
    }
}

void TestTkz::limitsDecidedByFullIteration_data()
{
    // The drop the node is built to have under its test load (10 kV, 0.5 MW).
    QTest::addColumn<double>("drop");
    QTest::addColumn<bool>("byNewton");
    QTest::newRow("the drop of 500 A") << 578.0346820809249 * 0.5 * 1.13 / 500.0 << true;
    QTest::newRow("the drop of a valid result") << 0.005 << true;
    QTest::newRow("the drop of any current") << 5e-05 << true;
    QTest::newRow("far from every limit") << 0.1 << false;
}

void TestTkz::limitsDecidedByFullIteration()
{
    // A node whose drop lies at a limit of the page or of the log is decided
    // by the full iteration, the chord steps' rounding being of no weight
    // there; the others take the chord steps.
    QFETCH(double, drop);
    QFETCH(bool, byNewton);
    const double U1 = 10.5, dP = 0.5;
    auto dropAt = [&](double r) {
        return receivingVoltage(U1, 0, 0, r, r) - receivingVoltage(U1, dP, 0.4 * dP, r, r);
    };
    double lo = 0, hi = 50;
    for (int k = 0; k < 200; ++k)
        (dropAt((lo + hi) / 2) < drop ? lo : hi) = (lo + hi) / 2;
    const double R = (lo + hi) / 2;
    QVERIFY(std::fabs(dropAt(R) - drop) <= 1e-9 * drop);
    auto prepare = [R, U1](TestWorkDir& wd) {
        TaskFiles::copyFixtures(wd);
        TaskFiles::writeSettings(wd, {{"temp", "20.0"}});
        QList<Row> nodes, branches;
        twoNodes(nodes, branches, 1, 10, U1, R, R, 0, 0, "Узел");
        // A stiff node beside it, far from every limit, for the chord steps.
        twoNodes(nodes, branches, 11, 10, U1, 0.5, 0.5, 0, 0, "Сосед");
        branches << branch(20, 1, 11, 10, 0.001, 0.001);
        TaskFiles::writeNetwork(wd, nodes, branches);
        return true;
    };
    const TkzRun chord = runTkz(prepare, false);
    const TkzRun newton = runTkz(prepare, false, 1, true);
    QCOMPARE(chord.result, 0);
    // Nodes 2 and 12 by index.
    QCOMPARE(chord.byNewton.at(1), byNewton);
    QVERIFY(!chord.byNewton.at(3));
    QCOMPARE(chord.page, newton.page);
    QCOMPARE(chord.taskLog.filter("Узел"), newton.taskLog.filter("Узел"));
}

VELMOR_TEST_MAIN_CORE(TestTkz)
#include "tst_tkz.moc"
