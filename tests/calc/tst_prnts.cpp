// Flows, currents and losses of a solved regime, checked on two-node
// networks whose state is set by hand and whose flows are worked out here
// with complex arithmetic (series admittance y = 1/(R + jX), an ideal
// transformer with ratio t at the end side).

#include "c_urcalc.h"
#include "testsupport.h"
#include "urnet.h"

#include <QtTest>
#include <cmath>
#include <complex>

using cplx = std::complex<double>;

namespace {

const double deg = M_PI / 180.0;

// Puts node i at voltage u and angle theta (degrees) as the iteration
// leaves it.
void setState(C_URcalc& c, int i, double u, double thetaDeg)
{
    const double th = thetaDeg * deg;
    c.U[i] = u;
    c.s[i] = std::tan(th / 2);
    c.cosA[i] = std::cos(th);
    c.sinA[i] = std::sin(th);
}

bool close(double a, double b, double rel = 1e-9)
{
    return std::fabs(a - b) <= rel * std::max(1.0, std::fabs(b));
}

#define QCLOSE(a, b)                                                                          \
    QVERIFY2(close((a), (b)), qPrintable(QString("%1 = %2, expected %3")                      \
                                             .arg(#a)                                         \
                                             .arg((a), 0, 'g', 12)                            \
                                             .arg((b), 0, 'g', 12)))

} // namespace

class TestPrnts : public QObject {
    Q_OBJECT
private slots:
    void lineClosedForm();
    void transformerClosedForm();
    void equalVoltagesTakeNeighbourNominal();
    void logAndReactiveLimits();
    void printLevelZeroLogsNothing();
};

void TestPrnts::lineClosedForm()
{
    C_URcalc c;
    UrNet net(c);
    const int a = net.node(1, 110, -2, 115, 0, 0, 0, 0, -999, 999);
    const int b = net.node(2, 110, 0, 108);
    net.shunt(b, 2e-6, -10e-6);
    const double R = 8, X = 20, BC = -150e-6;
    const int j = net.line(a, b, R, X, BC);
    QVERIFY(!c.contr());
    c.ickl();
    setState(c, a, 115, 0);
    setState(c, b, 108, -3);

    const cplx V1 = std::polar(115.0, 0.0), V2 = std::polar(108.0, -3 * deg);
    const cplx y = 1.0 / cplx(R, X);
    const cplx I = y * (V1 - V2);
    const cplx S1 = V1 * std::conj(I);  // leaving node 1 into the series branch
    const cplx S2 = V2 * std::conj(-I); // leaving node 2
    const double U1 = 115, U2 = 108;
    const double G2 = 2e-6, B2 = -10e-6;
    // The load that balances node 2 at this state.
    c.Pn[b] = -S2.real() - G2 * U2 * U2;
    c.Qn[b] = -S2.imag() - U2 * U2 * BC / 2 - B2 * U2 * U2;

    c.prnts();

    const double dp = R * std::norm(I), dq = X * std::norm(I);
    const double Q1 = S1.imag() + U1 * U1 * BC / 2;
    QCLOSE(c.ptk1[j], -S1.real());
    QCLOSE(c.qtk1[j], -Q1);
    QCLOSE(c.ptk2[j], -S2.real());
    QCLOSE(c.qtk2[j], -(S2.imag() + U2 * U2 * BC / 2));
    QCLOSE(c.tok1[j], std::abs(I) * 577.35);
    QCLOSE(c.tok2[j], std::abs(I) * 577.35);
    QCLOSE(c.dp[j], dp);
    QCLOSE(c.dq[j], dq);
    QCLOSE(c.qvl[j], (U1 * U1 + U2 * U2) * BC / 2);
    QCOMPARE(c.dPGC[j], 0.0);
    // Node 1 has the higher voltage: its nominal voltage is the reference.
    QCLOSE(c.duvl[j], (std::fabs(S1.real() * R) + std::fabs(Q1 * X)) * 100 / (110.0 * 110.0));

    QCLOSE(c.Pg[a], S1.real());
    QCLOSE(c.Qg[a], Q1);
    QCOMPARE(c.Pg[b], 0.0); // a load node's generation stays as given
    QCLOSE(c.sumPn, c.Pn[b]);
    QCLOSE(c.sumQn, c.Qn[b]);
    QCLOSE(c.sumDPn, dp);
    QCLOSE(c.sumDPxx, G2 * U2 * U2);
    QCLOSE(c.sumDQ, c.qvl[j] + dq);
    QCLOSE(c.sumDQxx, c.qvl[j] + B2 * U2 * U2);
    // The slack delivers the load and both kinds of losses.
    QCLOSE(c.Pg[a], c.sumPn + c.sumDPn + c.sumDPxx);
    QCOMPARE(c.Ubase[b], 110.0);
}

void TestPrnts::transformerClosedForm()
{
    C_URcalc c;
    UrNet net(c);
    const int a = net.node(1, 110, -2, 112, 0, 0, 0, 0, -999, 999);
    const int b = net.node(2, 10, 0, 10.4, 5, 2);
    const double R = 2.5, X = 55, t = 0.0955, GC = 1.5e-6, BC = 10e-6;
    const int j = net.branch(a, b, R, X, t, 0, GC, BC);
    QVERIFY(!c.contr());
    c.ickl();
    setState(c, a, 112, 0);
    setState(c, b, 10.4, -4);

    const double U1 = 112;
    const cplx V1 = std::polar(U1, 0.0), V2 = std::polar(10.4, -4 * deg);
    const cplx y = 1.0 / cplx(R, X);
    const cplx I = y * (V1 - V2 / t);
    const cplx S1 = V1 * std::conj(I);
    const cplx S2 = V2 * std::conj(-I / t);
    c.Pn[b] = -S2.real();
    c.Qn[b] = -S2.imag();

    c.prnts();

    const double Q1 = S1.imag() + U1 * U1 * BC / 2;
    QCLOSE(c.ptk1[j], -S1.real());
    QCLOSE(c.qtk1[j], -Q1);
    QCLOSE(c.ptk2[j], -S2.real());
    QCLOSE(c.qtk2[j], -S2.imag()); // no magnetising branch at the end side
    QCLOSE(c.tok1[j], std::abs(I) * 577.35);
    QCLOSE(c.tok2[j], std::abs(I) / t * 577.35);
    QCLOSE(c.dp[j], R * std::norm(I));
    QCLOSE(c.dq[j], X * std::norm(I));
    QCLOSE(c.qvl[j], U1 * U1 * BC / 2);
    QCLOSE(c.dPGC[j], GC * U1 * U1);
    QCLOSE(c.duvl[j], (std::fabs(S1.real() * R) + std::fabs(Q1 * X)) * 100 / (110.0 * 110.0));

    // The data checks moved GC and BC onto the start node.
    QCLOSE(c.Pg[a], S1.real() + GC * U1 * U1);
    QCLOSE(c.Qg[a], S1.imag() + BC * U1 * U1);
    QCLOSE(c.sumDPxx, GC * U1 * U1);
    QCLOSE(c.Pg[a], c.sumPn + c.sumDPn + c.sumDPxx);
    // The 10 kV load is reported in the class of the 110 kV side.
    QCOMPARE(c.Ubase[b], 110.0);
    QCOMPARE(c.Ubase[a], 110.0);
}

void TestPrnts::equalVoltagesTakeNeighbourNominal()
{
    C_URcalc c;
    UrNet net(c);
    const int a = net.node(1, 110, -2, 112, 0, 0, 0, 0, -999, 999);
    const int b = net.node(2, 115, 0, 112);
    const double X = 20, BC = -150e-6;
    const int j = net.line(a, b, 8, X, BC);
    QVERIFY(!c.contr());
    c.ickl();
    setState(c, a, 112, 0);
    setState(c, b, 112, 0);
    c.prnts();

    // No series flow: -0 stored, the drop comes from the charging alone and
    // is referred to the neighbour's nominal voltage.
    QCOMPARE(c.ptk1[j], 0.0);
    QVERIFY(std::signbit(c.ptk1[j]));
    const double Q = 112.0 * 112.0 * BC / 2;
    QCLOSE(c.qtk1[j], -Q);
    QCLOSE(c.duvl[j], std::fabs(Q * X) * 100 / (115.0 * 115.0));
    QCOMPARE(c.dp[j], 0.0);
    QCOMPARE(c.tok1[j], 0.0);
}

void TestPrnts::logAndReactiveLimits()
{
    C_URcalc c;
    UrNet net(c);
    const int a = net.node(1, 110, -2, 115, 0, 0, 0, 0, -999, 999);
    const int b = net.node(2, 110, 0, 108);
    // Nodes without branches are taken out, keeping the Qg they hold.
    const int exact = net.node(3, 35, 1, 35, 0, 0, 0, 0, -10, 10);
    const int over = net.node(4, 35, 1, 35, 0, 0, 0, 0, -10, 10, "ТЭЦ");
    const int under = net.node(5, 35, 1, 35, 0, 0, 0, 0, -10, 10, "ГЭС");
    net.line(a, b, 8, 20, -150e-6);
    QVERIFY(!c.contr());
    c.ickl();
    setState(c, a, 115, 0);
    setState(c, b, 108, -3);
    c.Pn[b] = 30;
    c.Qn[b] = 10;
    c.Qg[exact] = 11.0;
    c.Qg[over] = 12.0;
    c.Qg[under] = -12.0;
    const int before = c.log.size();
    c.prnts();

    QCOMPARE(c.type[exact], 98);
    const QStringList added = c.log.mid(before);
    auto f2 = [](double v) { return QString("%1").arg(v, 8, 'f', 2); };
    QCOMPARE(added, (QStringList{
                        "\n UR: Количество узлов -    5. Количество ветвей -    1.",
                        "Суммарное потребление - " + f2(c.sumPn + c.sumDPn + c.sumDPxx)
                            + " МВт +j" + f2(10) + " мвар. Потери мощности: Нагр -"
                            + f2(c.sumDPn) + " ХХ -" + f2(0) + " +j" + f2(c.sumDQ),
                        "\tНарушены пределы по Q в узле 4 -   12.00 ТЭЦ",
                        "\tНарушены пределы по Q в узле 5 -  -12.00 ГЭС"}));
    QCOMPARE(c.sumPn, 30.0);
    QVERIFY(c.sumDPn > 0);
}

void TestPrnts::printLevelZeroLogsNothing()
{
    C_URcalc c;
    UrNet net(c);
    const int a = net.node(1, 110, -2, 115);
    const int b = net.node(2, 110, 0, 108, 30, 10);
    net.line(a, b, 8, 20);
    QVERIFY(!c.contr());
    c.ickl();
    setState(c, a, 115, 0);
    setState(c, b, 108, -3);
    c.print = 0;
    const QStringList before = c.log;
    c.prnts();
    QCOMPARE(c.log, before);
    QCOMPARE(c.sumPn, 30.0);
    QVERIFY(c.sumDPn > 0);
    QVERIFY(c.Pg[a] > 30);
}

VELMOR_TEST_MAIN_CORE(TestPrnts)
#include "tst_prnts.moc"
