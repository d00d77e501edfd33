/*
 * Checks contr(), the step that validates a network and prepares it for the regime calculation. A
 * test builds a small network through UrNet, which fills the arrays of a C_URcalc, calls contr()
 * once and compares the arrays and the log. contr() returns true when it refuses the network.
 * Nodes and branches are addressed by zero-based index in the arrays and in line() and branch(),
 * but by their given number in the messages.
 */
#include "c_urcalc.h"
#include "testsupport.h"
#include "urnet.h"

#include <QtTest>

namespace {

// The first two are 0.005 and 0.0001 rounded to single precision and widened to double; the third
// is the square of the second. Plain 0.005 would differ by about 2 parts in 10^8, far more than
// the 1 in 10^12 that QCOMPARE allows for doubles.
const double kCouplerX = 0.004999999888241291;
const double kMinZ = 9.999999747378752e-05;
const double kMinZ2 = 9.99999949475751e-09;
// Closes the log after data errors. A network that is too small is refused without this line, as
// the first test shows.
const QString kRefused = QStringLiteral("Ошибки в исходной информации, расчет режима невозможен");

} // namespace

// Each test makes its own calculator, because contr() changes what it was given: node types,
// voltages, reactive limits and shunts can all differ afterwards.
class TestContr : public QObject {
    Q_OBJECT
private slots:
    void tooSmallRefusedWithReason();
    void reactiveRange_data();
    void reactiveRange();
    void slackChoice();
    void admittanceTerms_data();
    void admittanceTerms();
    void diagonalAndTransformerShunts();
    void adjacencySlotOrder();
    void couplerAlignment_data();
    void couplerAlignment();
    void ratioAndLineVoltage_data();
    void ratioAndLineVoltage();
    void islands();
    void dataErrors_data();
    void dataErrors();
    void thinning_data();
    void thinning();
    void logFieldWidthCountsBytes();
};

// Too small to calculate: refused before any node is touched, with the
// reason in the log and in the errors the boxes show.
void TestContr::tooSmallRefusedWithReason()
{
    C_URcalc one;
    UrNet a(one);
    a.node(1, 110, -2);
    QVERIFY(one.contr());
    // One node without a branch breaks both conditions, and both reasons are reported. The second
    // network has enough nodes, so only the branch reason is left.
    const QStringList both{"В расчете меньше двух узлов", "В расчете нет включенных ветвей"};
    QCOMPARE(one.log, both);
    QCOMPARE(one.errors, both);

    C_URcalc noBranch;
    UrNet b(noBranch);
    b.node(1, 110, -2);
    b.node(2, 110);
    QVERIFY(noBranch.contr());
    QCOMPARE(noBranch.log, QStringList{"В расчете нет включенных ветвей"});
    QCOMPARE(noBranch.errors, QStringList{"В расчете нет включенных ветвей"});
    // A node without branches is otherwise given type 98, so the 0 shows that the refusal came
    // before the node types were worked on.
    QCOMPARE(noBranch.type[1], 0);
}

// The range is Qmax - Qmin. A load node starts to hold voltage only above 50: 30 + 20 = 50 stays,
// 25.01 + 25 = 50.01 changes. A controlled node needs at least 5 to stay one, so 4.99 turns it
// into a load. Only the change to voltage control is logged.
void TestContr::reactiveRange_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("qmin");
    QTest::addColumn<double>("qmax");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("logged");
    QTest::newRow("load, range 50 stays") << 0 << -20.0 << 30.0 << 0 << false;
    QTest::newRow("load, range 50.01 holds voltage") << 0 << -25.0 << 25.01 << 1 << true;
    QTest::newRow("controlled, range 5 stays") << 1 << 0.0 << 5.0 << 1 << false;
    QTest::newRow("controlled, range 4.99 becomes load") << 1 << 0.0 << 4.99 << 0 << false;
    // A Qmax of zero still counts as a given limit: 0 + 60 = 60 is above 50.
    QTest::newRow("load, range 60, uncommon order") << 0 << -60.0 << 0.0 << 1 << true;
}

void TestContr::reactiveRange()
{
    QFETCH(int, type);
    QFETCH(double, qmin);
    QFETCH(double, qmax);
    QFETCH(int, expected);
    QFETCH(bool, logged);
    // The node sits behind a load node so that no slack neighbour thins it.
    C_URcalc c;
    UrNet net(c);
    const int s = net.node(1, 110, -2, 115);
    const int l = net.node(3, 110, 0, 0, 5, 2);
    const int t = net.node(2, 110, type, 112, 0, 0, 10, 0, qmin, qmax, QStringLiteral("ТЭЦ"));
    net.line(s, l, 2, 8);
    net.line(l, t, 2, 8);
    QVERIFY(!c.contr());
    QCOMPARE(c.type[t], expected);
    // The name is padded on the left to 40 bytes: three Cyrillic letters take 6 bytes in UTF-8,
    // which leaves 34 blanks.
    const QString line = QStringLiteral("Введен ОУ - 2 (") + QString(34, ' ') + QStringLiteral("ТЭЦ)");
    QCOMPARE(c.log.contains(line), logged);
}

void TestContr::slackChoice()
{
    {
        // None given: the node with the widest reactive range balances.
        C_URcalc c;
        UrNet net(c);
        net.node(1, 110, 0, 0, 5, 1, 0, 0, -10, 10);
        // The ranges are 20, 80 and 80. The tie between the second and third node goes to the
        // earlier one, so the order of these calls matters.
        const int w = net.node(2, 110, 0, 0, 0, 0, 0, 0, -40, 40);
        net.node(3, 110, 0, 0, 0, 0, 0, 0, -30, 50);
        net.line(0, 1, 1, 4);
        net.line(1, 2, 1, 4);
        QVERIFY(!c.contr());
        QCOMPARE(c.type[w], -2);
        QCOMPARE(c.status, w);
        QCOMPARE(c.type[0], 0);
        QCOMPARE(c.type[2], 0); // range 80 held voltage, then yielded to the slack beside it
        QVERIFY(c.log.contains(QStringLiteral("Введен БУ - 2 (") + QString(30, ' ') + QStringLiteral("Узел 2)")));
    }
    {
        // No positive range anywhere: node 0.
        C_URcalc c;
        UrNet net(c);
        net.node(5, 110);
        net.node(6, 110, 0, 0, 3, 1);
        net.line(0, 1, 1, 4);
        QVERIFY(!c.contr());
        QCOMPARE(c.type[0], -2);
        // status holds an index, not a node number: 0 here is node 5.
        QCOMPARE(c.status, 0);
    }
    {
        // Two slack nodes in one part: both stay, status names the later.
        C_URcalc c;
        UrNet net(c);
        net.node(1, 110, -2, 115);
        net.node(2, 110, 0, 0, 5, 1);
        net.node(3, 110, -2, 114);
        net.line(0, 1, 1, 4);
        net.line(1, 2, 1, 4);
        QVERIFY(!c.contr());
        QCOMPARE(c.type[0], -2);
        QCOMPARE(c.type[2], -2);
        QCOMPARE(c.status, 2);
        QCOMPARE(c.U[1], 110.0); // U not given: Unom
    }
}

// For a line g = R / (R² + X²) and b = X / (R² + X²), with b positive for an inductive branch: 3 +
// j4 gives 3/25 = 0.12 and 4/25 = 0.16.
void TestContr::admittanceTerms_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("tr1");
    QTest::addColumn<double>("tr2");
    QTest::addColumn<double>("g");
    QTest::addColumn<double>("b");
    const double dc = kMinZ2 + kCouplerX * kCouplerX;
    QTest::newRow("line 3+j4") << 3.0 << 4.0 << 0.0 << 0.0 << 0.12 << 0.16;
    // With R = 0 both coupler rows get the same fixed impedance, kMinZ + j kCouplerX, whatever
    // their X and its sign. This avoids dividing by a value near zero.
    QTest::newRow("coupler R 0, X 0.003") << 0.0 << 0.003 << 0.0 << 0.0 << kMinZ / dc << kCouplerX / dc;
    QTest::newRow("coupler R 0, X negative") << 0.0 << -0.2 << 0.0 << 0.0 << kMinZ / dc << kCouplerX / dc;
    // An X smaller in magnitude than kMinZ is replaced by +kMinZ, so the negative X of the next
    // row gives the same positive b. A larger negative X keeps its sign: -2 / (1 + 4) = -0.4.
    QTest::newRow("tiny X") << 2.0 << 0.00005 << 0.0 << 0.0 << 2.0 / (4.0 + kMinZ2) << kMinZ / (4.0 + kMinZ2);
    QTest::newRow("tiny negative X") << 2.0 << -0.00005 << 0.0 << 0.0 << 2.0 / (4.0 + kMinZ2) << kMinZ / (4.0 + kMinZ2);
    QTest::newRow("capacitive X kept") << 1.0 << -2.0 << 0.0 << 0.0 << 0.2 << -0.4;
    // The squared ratio sums both components, 0.01 + 0.0001 = 0.0101, and divides the series term:
    // g = 1 / (101 · 0.0101) = 0.9803, b ten times that.
    const double k2 = 0.1 * 0.1 + 0.01 * 0.01;
    QTest::newRow("transformer with transverse ratio") << 1.0 << 10.0 << 0.1 << 0.01 << 1.0 / (101.0 * k2) << 10.0 / (101.0 * k2);
}

void TestContr::admittanceTerms()
{
    QFETCH(double, r);
    QFETCH(double, x);
    QFETCH(double, tr1);
    QFETCH(double, tr2);
    QFETCH(double, g);
    QFETCH(double, b);
    C_URcalc c;
    UrNet net(c);
    net.node(1, 110, -2, 115);
    // The nominal voltage at the far end follows the ratio, 110 · 0.1 = 11 kV, as a transformer
    // ratio that disagrees with the nominal voltages would be refused.
    net.node(2, 110 * (tr1 > 0 ? tr1 : 1.0), 0, 0, 1, 1);
    net.branch(0, 1, r, x, tr1, tr2);
    QVERIFY(!c.contr());
    QCOMPARE(c.gV[0], g);
    QCOMPARE(c.bV[0], b);
    // The copies of R and X and the ratio stay as given.
    QCOMPARE(c.R[0], r);
    QCOMPARE(c.X[0], x);
    QCOMPARE(c.TR1[0], tr1);
}

void TestContr::diagonalAndTransformerShunts()
{
    C_URcalc c;
    UrNet net(c);
    const int a = net.node(1, 110, -2, 115);
    const int h = net.node(2, 110);
    const int l = net.node(3, 10, 0, 0, 4, 2);
    net.shunt(h, 2e-6, -5e-6);
    net.line(a, h, 3, 4, -100e-6);                        // g 0.12, b 0.16
    net.branch(h, l, 5, 0, 10.0 / 110, 0, 3e-6, 20e-6);    // transformer h -> l
    QVERIFY(!c.contr());
    // The squared ratio is 1/121, so dt is about 25 / 121 = 0.2066 and the transformer's g about
    // 24.2. Its X of 0 is replaced by kMinZ, which is why xt is not zero.
    const double kt = (10.0 / 110) * (10.0 / 110);
    const double xt = kMinZ;
    const double dt = (25.0 + kMinZ2) * kt;
    QCOMPARE(c.gV[1], 5.0 / dt);
    QCOMPARE(c.bV[1], xt / dt);
    // Line: its series term and half its charging at both ends.
    QCOMPARE(c.G[a], 0.12);
    QCOMPARE(c.B[a], 0.16 - 50e-6);
    // Transformer start node: its no-load admittance, also added to the shunt.
    QCOMPARE(c.G[h], 2e-6 + 0.12 + 3e-6);
    QCOMPARE(c.B[h], -5e-6 + 0.16 - 50e-6 + 20e-6);
    // The stored shunt itself is changed: 2e-6 + 3e-6 = 5e-6 and -5e-6 + 20e-6 = 15e-6. The end
    // node's shunt stays 0.
    QCOMPARE(c.Gsch[h], 2e-6 + 3e-6);
    QCOMPARE(c.Bsch[h], -5e-6 + 20e-6);
    // Transformer end node: the series term.
    QCOMPARE(c.G[l], 5.0 / dt);
    QCOMPARE(c.B[l], xt / dt);
    QCOMPARE(c.Gsch[l], 0.0);
    QCOMPARE(c.Ubase, c.Unom);
    // These work arrays are sized and zeroed here: s has one entry per node, dp one per branch.
    QCOMPARE(c.s, std::vector<double>(3, 0.0));
    QCOMPARE(c.dp, std::vector<double>(2, 0.0));
}

void TestContr::adjacencySlotOrder()
{
    // Branches 0-2, 0-1, 2-0, 0-1, 1-3: parallels lie together, the higher
    // branch first, neighbours ascending.
    C_URcalc c;
    UrNet net(c);
    net.node(1, 110, -2, 115);
    net.node(2, 110, 0, 0, 1, 0);
    net.node(3, 110, 0, 0, 1, 0);
    net.node(4, 110, 0, 0, 1, 0);
    net.line(0, 2, 1, 4);
    net.line(0, 1, 1, 4);
    net.line(2, 0, 1, 4);
    net.line(0, 1, 1, 4);
    net.line(3, 1, 1, 4);
    QVERIFY(!c.contr());
    // Each branch takes a slot at both of its ends, so five branches fill ten slots. Node 0 owns
    // slots 0 to 3: neighbour 1 through branches 3 and 1, then neighbour 2 through branches 2 and
    // 0. adjStart has no closing entry, so the end of a node's slots is its start plus adjCount.
    QCOMPARE(c.adjStart, (std::vector<int>{0, 4, 7, 9}));
    QCOMPARE(c.adjCount, (std::vector<int>{4, 3, 2, 1}));
    QCOMPARE(c.adjNode, (std::vector<int>{1, 1, 2, 2, 0, 0, 3, 0, 0, 1}));
    QCOMPARE(c.adjBranch, (std::vector<int>{3, 1, 2, 0, 3, 1, 4, 2, 0, 4}));
}

void TestContr::couplerAlignment_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("type2");
    QTest::addColumn<double>("u2");
    QTest::addColumn<double>("u3");
    QTest::addColumn<double>("e2");
    QTest::addColumn<double>("e3");
    QTest::newRow("coupler 0.6 kV apart, both loads") << 0.0 << 0.003 << 0 << 110.6 << 110.0 << 110.3 << 110.3;
    QTest::newRow("coupler 0.4 kV apart") << 0.0 << 0.003 << 0 << 110.4 << 110.0 << 110.4 << 110.0;
    // A slack keeps its given voltage, so the other end is moved to 112 instead of both going to
    // the mean of 111.
    QTest::newRow("coupler from a slack") << 0.0 << 0.003 << -2 << 112.0 << 110.0 << 112.0 << 112.0;
    QTest::newRow("short branch 5.5 kV apart") << 0.2 << 0.8 << 0 << 115.5 << 110.0 << 112.75 << 112.75;
    QTest::newRow("short branch 4.5 kV apart") << 0.2 << 0.8 << 0 << 114.5 << 110.0 << 114.5 << 110.0;
    QTest::newRow("ordinary line 20 kV apart") << 2.0 << 8.0 << 0 << 130.0 << 110.0 << 130.0 << 110.0;
}

void TestContr::couplerAlignment()
{
    QFETCH(double, r);
    QFETCH(double, x);
    QFETCH(int, type2);
    QFETCH(double, u2);
    QFETCH(double, u3);
    QFETCH(double, e2);
    QFETCH(double, e3);
    C_URcalc c;
    UrNet net(c);
    net.node(1, 110, -2, 115);
    const int a = net.node(2, 110, type2, u2, 1, 0);
    const int b = net.node(3, 110, 0, u3, 1, 0);
    net.line(0, a, 2, 8);
    net.branch(a, b, r, x, 0, 0, 0, 0, QStringLiteral("ШСВ-1"));
    QVERIFY(!c.contr());
    QCOMPARE(c.U[a], e2);
    QCOMPARE(c.U[b], e3);
    // The message is expected exactly when one of the two voltages moved.
    QCOMPARE(c.log.contains(QStringLiteral("Рабочие напряжения по концам ШСВ ШСВ-1 скорректированы")), e2 != u2 || e3 != u3);
}

// The ratio is compared with the nominal voltages, end over start: 10/110 = 0.0909 accepts 0.1 but
// neither 0.05 nor 0.12, and 35/110 = 0.318 refuses 0.0909. A line, which has ratio 0, may join
// unequal voltages to a degree: 88/110 = 0.80 passes, 85/110 = 0.77 does not.
void TestContr::ratioAndLineVoltage_data()
{
    QTest::addColumn<double>("unom1");
    QTest::addColumn<double>("unom2");
    QTest::addColumn<double>("tr1");
    QTest::addColumn<QString>("error");
    QTest::newRow("110/10 kV, ratio 0.1") << 110.0 << 10.0 << 0.1 << QString();
    QTest::newRow("110/10 kV, ratio 0.05") << 110.0 << 10.0 << 0.05 << QStringLiteral("Неверный КТТ, ветвь В1\n");
    QTest::newRow("110/10 kV, ratio 0.12") << 110.0 << 10.0 << 0.12 << QStringLiteral("Неверный КТТ, ветвь В1\n");
    QTest::newRow("110/35 kV on a 110/10 ratio") << 110.0 << 35.0 << 0.0909 << QStringLiteral("Неверный КТТ, ветвь В1\n");
    QTest::newRow("line 110 to 100 kV") << 110.0 << 100.0 << 0.0 << QString();
    QTest::newRow("line 110 to 88 kV") << 110.0 << 88.0 << 0.0 << QString();
    QTest::newRow("line 110 to 85 kV")
        << 110.0 << 85.0 << 0.0
        << QStringLiteral("Номинальные напряжения Uнач =  110.0 Uкон =   85.0 в линии 11 - 12 В1 заданы неверно");
    QTest::newRow("line 10 to 6 kV")
        << 10.0 << 6.0 << 0.0
        << QStringLiteral("Номинальные напряжения Uнач =   10.0 Uкон =    6.0 в линии 11 - 12 В1 заданы неверно");
}

void TestContr::ratioAndLineVoltage()
{
    QFETCH(double, unom1);
    QFETCH(double, unom2);
    QFETCH(double, tr1);
    QFETCH(QString, error);
    C_URcalc c;
    UrNet net(c);
    net.node(11, unom1, -2, unom1 * 1.05);
    net.node(12, unom2, 0, 0, 2, 1);
    net.branch(0, 1, 1, 10, tr1, 0, 0, 0, QStringLiteral("В1"));
    QCOMPARE(c.contr(), !error.isEmpty());
    if (error.isEmpty()) {
        QVERIFY(!c.log.contains(kRefused));
    } else {
        // The refusal closes the log and the reason stands right before it; lines logged earlier
        // are not compared.
        QCOMPARE(c.log.mid(c.log.size() - 2), (QStringList{error, kRefused}));
    }
}

void TestContr::islands()
{
    C_URcalc c;
    UrNet net(c);
    net.node(1, 110, -2, 115);
    net.node(2, 110, 0, 0, 10, 3);
    // A 10 kV part with a generator: its first feeding node balances it.
    net.node(3, 10, 0, 10.4, 1, 0);
    // Node 3 comes first in this part and has a voltage, but no generation, so it is passed over.
    const int g10 = net.node(4, 10, 0, 10.5, 0, 0, 5, 0, -3, 3);
    // A 35 kV part fed by a voltage-controlled node: no voltage raise.
    const int g35 = net.node(5, 35, 1, 36, 0, 0, 5, 0, -10, 10);
    net.node(6, 35, 0, 0, 2, 1);
    // Loads only: out of the calculation, silently.
    net.node(7, 0, 0, 0, 1, 1); // no nominal voltages, but out anyway
    net.node(8, 0, 0, 0, 1, 1);
    // No branch at all.
    net.node(9, 110, 0, 0, 1, 1);
    net.line(0, 1, 2, 8);
    net.line(2, 3, 0.5, 1.5);
    net.line(4, 5, 1, 3);
    net.line(6, 7, 1, 3);
    QVERIFY(!c.contr());
    // Each part with a source ends up with its own slack (-2). The part with loads only and the
    // node without a branch get 98, which takes them out without an error, even where the nominal
    // voltage is 0.
    QCOMPARE(c.type, (std::vector<int>{-2, 0, 0, -2, -2, 0, 98, 98, 98}));
    // A generator that was a plain load node is raised by one percent, 10.5 to 10.605 kV. The
    // voltage-controlled node keeps the 36 kV it was told to hold.
    QCOMPARE(c.U[g10], 10.5 * 1.01);
    QCOMPARE(c.U[g35], 36.0);
    // A node made slack has to cover whatever its part lacks, so its own limits of 3 and 10 give
    // way to 999.
    QCOMPARE(c.Qmax[g10], 999.0);
    QCOMPARE(c.Qmin[g10], -999.0);
    QCOMPARE(c.Qmax[g35], 999.0);
    // The slacks added for the other parts do not replace the given one in status.
    QCOMPARE(c.status, 0);
    QCOMPARE(c.log, (QStringList{
        QStringLiteral("Учтен БУ - 1 (") + QString(30, ' ') + QStringLiteral("Узел 1)"),
        QStringLiteral("Введен дополнительный БУ - 4 Узел 4"),
        QStringLiteral("Введен дополнительный БУ - 5 Узел 5"),
    }));
}

// kind selects the network built in the switch below; the strings are the errors it must log, in
// order.
void TestContr::dataErrors_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("node number below one") << 0 << QStringList{QStringLiteral("Номер узла меньше единицы - Узел 0")};
    QTest::newRow("no nominal voltage in a part with a slack")
        << 1 << QStringList{QStringLiteral("Номинальное напряжение узла - 3 Узел 3 задано неверно"),
                            QStringLiteral("Номинальное напряжение узла - 4 Узел 4 задано неверно")};
    QTest::newRow("negative ratio") << 2 << QStringList{QStringLiteral("Отрицательный КТТ в ветви 1 - 2 Т-2")};
    QTest::newRow("repeated node number") << 3 << QStringList{QStringLiteral("Номер узла повторяется - 2 Узел 2б")};
    QTest::newRow("repeated branch id") << 4 << QStringList{QStringLiteral("Идентификатор ветви повторяется - 7 (2 - 3) Л-2")};
    QTest::newRow("branch closed on one node") << 5 << QStringList{QStringLiteral("Начало и конец ветви 9 в одном узле 2 Л-9")};
    // Checking goes on after the first error. Node errors come before branch errors, and the
    // branch errors follow the order of the branches.
    QTest::newRow("every error of one run")
        << 6 << QStringList{QStringLiteral("Номер узла повторяется - 2 Узел 2б"),
                            QStringLiteral("Отрицательный КТТ в ветви 1 - 2 Т-2"),
                            QStringLiteral("Неверный КТТ, ветвь Т-3\n")};
}

void TestContr::dataErrors()
{
    QFETCH(int, kind);
    QFETCH(QStringList, errors);
    C_URcalc c;
    UrNet net(c);
    net.node(1, 110, -2, 115);
    switch (kind) {
    case 0:
        net.node(0, 110, 0, 0, 3, 1, 0, 0, 0, 0, QStringLiteral("Узел 0"));
        net.line(0, 1, 2, 8);
        break;
    case 1:
        // A part of its own with a slack but no voltages: only the node check sees it.
        net.node(2, 110, 0, 0, 3, 1);
        // Zero voltages are an error here because this part has a slack and is calculated; the
        // loads-only part in islands() has them too and passes.
        net.node(3, 0, -2);
        net.node(4, 0, 0, 0, 3, 1);
        net.line(0, 1, 2, 8);
        net.line(2, 3, 2, 8);
        break;
    case 2:
        // The 10 kV end makes 0.09 a fitting ratio in size, so the minus sign is the only thing
        // wrong.
        net.node(2, 10, 0, 0, 3, 1);
        net.branch(0, 1, 2, 40, -0.09, 0, 0, 0, QStringLiteral("Т-2"));
        break;
    case 3:
        net.node(2, 110, 0, 0, 3, 1);
        // The message names the later of the two nodes, hence the distinct name.
        net.node(2, 110, 0, 0, 3, 1, 0, 0, 0, 0, QStringLiteral("Узел 2б"));
        net.line(0, 1, 2, 8);
        net.line(1, 2, 2, 8);
        break;
    case 4:
        net.node(2, 110, 0, 0, 3, 1);
        net.node(3, 110, 0, 0, 3, 1);
        // Both branches carry id 7 and differ in name and ends; the second one, 2 - 3, is
        // reported.
        net.branch(0, 1, 2, 8, 0, 0, 0, 0, QStringLiteral("Л-1"), QStringLiteral("7"));
        net.branch(1, 2, 2, 8, 0, 0, 0, 0, QStringLiteral("Л-2"), QStringLiteral("7"));
        break;
    case 5:
        net.node(2, 110, 0, 0, 3, 1);
        // A sound line keeps node 2 connected, so the closed branch is the only error.
        net.line(0, 1, 2, 8);
        net.branch(1, 1, 2, 8, 0, 0, 0, 0, QStringLiteral("Л-9"), QStringLiteral("9"));
        break;
    case 6:
        net.node(2, 10, 0, 0, 3, 1);
        net.node(2, 35, 0, 0, 3, 1, 0, 0, 0, 0, QStringLiteral("Узел 2б"));
        net.branch(0, 1, 2, 40, -0.09, 0, 0, 0, QStringLiteral("Т-2"));
        // The repeated node is at 35 kV, so 0.09 is far from 35/110 = 0.318 and gives the third
        // error.
        net.branch(0, 2, 2, 40, 0.09, 0, 0, 0, QStringLiteral("Т-3"));
        break;
    }
    QVERIFY(c.contr());
    // Compares the expected errors plus the closing refusal with the end of the log; the accepted
    // slack may have been logged before them.
    QCOMPARE(c.log.mid(c.log.size() - errors.size() - 1), errors + QStringList{kRefused});
}

void TestContr::thinning_data()
{
    QTest::addColumn<int>("parallels");
    QTest::addColumn<bool>("besideSlack");
    QTest::addColumn<std::vector<int>>("types");
    QTest::addColumn<QStringList>("removed");
    QTest::newRow("two controlled nodes, one line") << 1 << false << std::vector<int>{-2, 0, 0, 1}
                                                     << QStringList{QStringLiteral("Узел 3")};
    // Parallel lines join the same neighbour once: still only one yields.
    QTest::newRow("two controlled nodes, two lines") << 2 << false << std::vector<int>{-2, 0, 0, 1}
                                                      << QStringList{QStringLiteral("Узел 3")};
    QTest::newRow("two controlled nodes, three lines") << 3 << false << std::vector<int>{-2, 0, 0, 1}
                                                        << QStringList{QStringLiteral("Узел 3")};
    // Node 2 yields to the slack beside it, and node 3 still yields to node 4. Node 4, with no
    // controlled neighbour left, keeps type 1.
    QTest::newRow("controlled node beside the slack") << 1 << true << std::vector<int>{-2, 0, 0, 1}
                                                       << QStringList{QStringLiteral("Узел 2"), QStringLiteral("Узел 3")};
    QTest::newRow("beside the slack by two lines") << 2 << true << std::vector<int>{-2, 0, 0, 1}
                                                    << QStringList{QStringLiteral("Узел 2"), QStringLiteral("Узел 3")};
}

void TestContr::thinning()
{
    QFETCH(int, parallels);
    QFETCH(bool, besideSlack);
    QFETCH(std::vector<int>, types);
    QFETCH(QStringList, removed);
    C_URcalc c;
    UrNet net(c);
    net.node(1, 110, -2, 115);
    net.node(2, 110, besideSlack ? 1 : 0, 112, 5, 1, besideSlack ? 5 : 0, 0, -20, 20);
    // Both ranges are 40, above the lower limit of 5, so a node that loses its voltage control
    // loses it to a neighbour and not to the range rule.
    net.node(3, 110, 1, 112, 0, 0, 10, 0, -20, 20);
    net.node(4, 110, 1, 113, 0, 0, 10, 0, -20, 20);
    net.line(0, 1, 2, 8);
    net.line(1, 2, 2, 8);
    // The count applies to the link between nodes 3 and 4 in every row; the slack and node 2 are
    // joined by one line.
    for (int k = 0; k < parallels; ++k)
        net.line(2, 3, 2, 8);
    QVERIFY(!c.contr());
    QCOMPARE(c.type, types);
    QStringList got;
    // The prefix is 26 characters long, so mid(26) leaves the node name alone. Other log lines are
    // skipped.
    for (const QString& l : c.log)
        if (l.startsWith(QStringLiteral("Убран опорный узел в узле ")))
            got << l.mid(26);
    QCOMPARE(got, removed);
}

void TestContr::logFieldWidthCountsBytes()
{
    C_URcalc c;
    UrNet net(c);
    // 21 bytes in UTF-8 (19 characters): 19 blanks pad it to 40 bytes.
    net.node(17, 110, -2, 115, 0, 0, 0, 0, 0, 0, QStringLiteral("ПС Северная"));
    // This node has no reactive range and stays a load, so it adds no line to the log; it keeps
    // node 19 away from the slack, which would otherwise take its voltage control.
    net.node(18, 110, 0, 0, 1, 0, 0, 0, 0, 0, QString(45, QChar(0x0416))); // wider than the field
    net.line(0, 1, 2, 8);
    // The range of 60 makes this node hold voltage and so brings its name into the log. 45 letters
    // of two bytes are 90 bytes, over the field of 40: no blanks are added and nothing is cut.
    net.node(19, 110, 0, 0, 0, 0, 0, 0, -30, 30, QString(45, QChar(0x0416)));
    net.line(1, 2, 2, 8);
    QVERIFY(!c.contr());
    QCOMPARE(c.log, (QStringList{
        QStringLiteral("Учтен БУ - 17 (") + QString(19, ' ') + QStringLiteral("ПС Северная)"),
        QStringLiteral("Введен ОУ - 19 (") + QString(45, QChar(0x0416)) + QStringLiteral(")"),
    }));
}

VELMOR_TEST_MAIN_CORE(TestContr)
#include "tst_contr.moc"
