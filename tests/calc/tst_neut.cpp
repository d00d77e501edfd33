#include "c_urcalc.h"
#include "c_urnewton.h"
#include "testsupport.h"
#include "urnet.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <complex>

namespace {

using cplx = std::complex<double>;

double degrees(double s) { return 2.0 * std::atan(s) * 180.0 / M_PI; }

// Injections from the solved voltages, worked out with complex numbers for
// a network of lines only: y = 1/(R + jX), half the charging susceptance BC
// (negative when it produces) and the node shunt at each end.
std::vector<cplx> lineInjections(const C_URcalc& c)
{
    const int n = int(c.number.size());
    std::vector<cplx> v(n), cur(n);
    for (int i = 0; i < n; ++i)
        v[i] = std::polar(c.U[i], 2.0 * std::atan(c.s[i]));
    for (int i = 0; i < n; ++i)
        cur[i] = cplx(c.Gsch[i], -c.Bsch[i]) * v[i];
    for (size_t b = 0; b < c.ip.size(); ++b) {
        const int i = c.ip[b], j = c.iq[b];
        const cplx y = 1.0 / cplx(c.R[b], c.X[b]);
        const cplx half(0, -0.5 * c.BC[b]);
        cur[i] += y * (v[i] - v[j]) + half * v[i];
        cur[j] += y * (v[j] - v[i]) + half * v[j];
    }
    std::vector<cplx> s(n);
    for (int i = 0; i < n; ++i)
        s[i] = v[i] * std::conj(cur[i]);
    return s;
}

// Log lines other than the iteration table, and the number of tables.
QStringList recoveryLines(const C_URcalc& c, int* tables = nullptr)
{
    QStringList out;
    int headers = 0;
    for (const QString& l : c.log) {
        if (l.startsWith(QStringLiteral("ШАГ ")))
            ++headers;
        else if (!QRegularExpression("^ *\\d+ +\\d").match(l).hasMatch())
            out << l;
    }
    if (tables)
        *tables = headers;
    return out;
}

// Slack 10.5 kV, then a feeder of five 10 kV nodes with equal loads.
void feeder(C_URcalc& c, double p, double q)
{
    UrNet net(c);
    net.node(1, 10, -2, 10.5);
    for (int i = 1; i <= 5; ++i)
        net.node(i + 1, 10, 0, 0, p, q);
    for (int i = 1; i <= 5; ++i)
        net.line(i - 1, i, 0.5, 0.8);
}

} // namespace

class TestNeut : public QObject {
    Q_OBJECT
private slots:
    void mismatchSweepAsAssembly();
    void keptWorkspaceAsFreshOne_data();
    void keptWorkspaceAsFreshOne();
    void twoNodeClosedForm_data();
    void twoNodeClosedForm();
    void jacobianMatchesFiniteDifferences();
    void injectionsBalance();
    void balancedStartTakesNoStep();
    void nodesOutOfCalculation();
    void recovery_data();
    void recovery();
    void unsolvableEndsWithStatus3();
};

void TestNeut::twoNodeClosedForm_data()
{
    QTest::addColumn<double>("r");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("q");
    QTest::newRow("10 kV load") << 1.0 << 2.0 << 3.0 << 1.0;
    QTest::newRow("reactive output") << 0.4 << 1.1 << 2.0 << -1.5;
    QTest::newRow("resistive cable, heavy") << 2.0 << 0.5 << 6.0 << 2.0;
    QTest::newRow("20 MW on a short line") << 0.1 << 0.2 << 20.0 << 8.0;
}

void TestNeut::twoNodeClosedForm()
{
    QFETCH(double, r);
    QFETCH(double, x);
    QFETCH(double, p);
    QFETCH(double, q);
    // Receiving end V2 = U2 at angle 0: V1 = U2 + (R + jX)(P - jQ)/U2, so
    // U2^4 + (2a - U1^2) U2^2 + a^2 + b^2 = 0 with a = PR + QX, b = PX - QR,
    // and V2 lags V1 by atan(b / (U2^2 + a)).
    const double u1 = 10.5;
    const double a = p * r + q * x, b = p * x - q * r;
    const double k = u1 * u1 - 2 * a;
    const double u2 = std::sqrt((k + std::sqrt(k * k - 4 * (a * a + b * b))) / 2);
    const double theta = -std::atan(b / (u2 * u2 + a)) * 180.0 / M_PI;

    for (bool tight : {false, true}) {
        C_URcalc c;
        UrNet net(c);
        net.node(1, 10, -2, u1);
        net.node(2, 10, 0, 0, p, q);
        net.line(0, 1, r, x);
        QVERIFY(!c.contr());
        c.ickl();
        if (tight)
            c.eps = 1e-9;
        c.neut();
        QCOMPARE(c.status, 0);
        // The solver's own stopping test: 1e-5 of Unom, 0.001 degree and the
        // line loss to 1e-5 of itself; pressed hard, the closed form itself.
        const double tolU = tight ? 1e-8 : 1e-5 * 10, tolA = tight ? 1e-8 : 1e-3;
        QVERIFY2(std::abs(c.U[1] - u2) < tolU, qPrintable(QString::number(c.U[1] - u2)));
        QVERIFY2(std::abs(degrees(c.s[1]) - theta) < tolA, qPrintable(QString::number(degrees(c.s[1]) - theta)));
        QCOMPARE(c.U[0], u1);
        QCOMPARE(c.s[0], 0.0);
        // The slack supplies the load and the line loss I^2 R.
        const double i2 = (p * p + q * q) / (u2 * u2);
        const double tolS = tight ? 1e-7 : 1e-5 * i2 * x;
        QVERIFY2(std::abs(c.Pg[0] - (p + i2 * r)) < tolS, qPrintable(QString::number(c.Pg[0] - p - i2 * r)));
        QVERIFY2(std::abs(c.Qg[0] - (q + i2 * x)) < tolS, qPrintable(QString::number(c.Qg[0] - q - i2 * x)));
        QCOMPARE(c.Pg[1], 0.0);
    }
}

void TestNeut::jacobianMatchesFiniteDifferences()
{
    C_URcalc c;
    UrNet net(c);
    const int sl = net.node(1, 110, -2, 115);
    const int a = net.node(2, 110, 0, 0, 20, 8);
    const int h = net.node(3, 110, 1, 113, 5, 0, 30, 0, -50, 50); // voltage-controlled
    const int m = net.node(4, 110, 0, 0, 12, 5);
    const int lv = net.node(5, 10, 0, 0, 6, 3);
    net.shunt(a, 40e-6, 90e-6);
    net.shunt(lv, 300e-6, -2000e-6);
    net.line(sl, a, 4.0, 16.0, -110e-6);
    net.line(a, m, 6.0, 20.0, -90e-6);
    net.line(m, a, 6.5, 19.0, -90e-6); // parallel, reversed
    net.line(a, h, 3.0, 12.0, -70e-6);
    net.line(h, m, 5.0, 18.0, -60e-6);
    net.branch(m, lv, 2.5, 55.0, 10.5 / 110, 0.012, 2e-6, 12e-6); // transverse ratio
    net.branch(lv, h, 0.8, 30.0, 110.0 / 10.5, 0.0);               // from the low side
    QVERIFY(!c.contr());
    QCOMPARE(c.type[h], 1);
    c.ickl();

    // Any state will do: away from flat so that every term counts.
    const double s0[] = {0.0, -0.06, 0.03, -0.09, -0.15};
    const double u0[] = {115, 108.5, 113, 106.2, 9.7};
    for (int i = 0; i < 5; ++i) {
        c.s[i] = s0[i];
        c.U[i] = u0[i];
    }
    C_URnewton nr(c);
    nr.angles();
    nr.assemble();
    const std::vector<double> H = nr.Hd, N = nr.Nd, J = nr.Jd, L = nr.Ld;
    std::vector<std::vector<std::array<double, 4>>> blocks(5, std::vector<std::array<double, 4>>(5));
    std::vector<std::vector<bool>> present(5, std::vector<bool>(5, false));
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            if (i != j)
                present[i][j] = nr.block(i, j, blocks[i][j].data());

    // Blocks only between coupled non-slack nodes, both ways.
    QVERIFY(present[a][m] && present[m][a] && present[a][h] && present[h][a] && present[m][lv]
            && present[lv][h] && present[h][lv]);
    QVERIFY(present[m][h] && !present[a][sl] && !present[sl][a] && !present[a][lv]);

    for (int j = 0; j < 5; ++j) {
        if (c.type[j] == -2)
            continue;
        for (int var = 0; var < 2; ++var) {
            if (var == 1 && c.type[j] != 0)
                continue; // a held voltage is no variable
            std::vector<double>& v = var == 0 ? c.s : c.U;
            const double step = var == 0 ? 1e-7 : 1e-5;
            const double keep = v[j];
            v[j] = keep + step;
            nr.angles();
            nr.assemble();
            const std::vector<double> pp = nr.Pcalc, qp = nr.Qcalc;
            v[j] = keep - step;
            nr.angles();
            nr.assemble();
            const std::vector<double> pm = nr.Pcalc, qm = nr.Qcalc;
            v[j] = keep;
            for (int i = 0; i < 5; ++i) {
                if (c.type[i] == -2)
                    continue;
                const double dp = (pp[i] - pm[i]) / (2 * step);
                const double dq = (qp[i] - qm[i]) / (2 * step);
                double got[4] = {0, 0, 0, 0};
                if (i == j) {
                    got[0] = H[i];
                    got[1] = N[i];
                    got[2] = J[i];
                    got[3] = L[i];
                } else if (present[i][j]) {
                    std::copy(blocks[i][j].begin(), blocks[i][j].end(), got);
                }
                const double scale = 1.0 + std::abs(dp) + std::abs(dq);
                const QString where = QString("row %1, column %2, by %3").arg(i).arg(j).arg(var ? "U" : "s");
                QVERIFY2(std::abs(got[var] - dp) < 1e-5 * scale, qPrintable(where + " P"));
                if (c.type[i] == 0)
                    QVERIFY2(std::abs(got[2 + var] - dq) < 1e-5 * scale, qPrintable(where + " Q"));
                else
                    QCOMPARE(got[2 + var], 0.0); // no reactive equation
            }
        }
        // No derivative by the held voltage of a voltage-controlled column.
        if (c.type[j] == 1)
            for (int i = 0; i < 5; ++i)
                if (present[i][j]) {
                    QCOMPARE(blocks[i][j][1], 0.0);
                    QCOMPARE(blocks[i][j][3], 0.0);
                }
    }
}

namespace {

// A meshed network with every kind of node and branch, and a node out of
// the calculation.
void mixedNetwork(C_URcalc& c)
{
    UrNet net(c);
    const int sl = net.node(1, 110, -2, 115);
    const int a = net.node(2, 110, 0, 0, 20, 8);
    const int h = net.node(3, 110, 1, 113, 5, 0, 30, 0, -50, 50);
    const int m = net.node(4, 110, 0, 0, 12, 5);
    const int lv = net.node(5, 10, 0, 0, 6, 3);
    const int far = net.node(6, 10, 0, 0, 1, 0.5);
    net.node(7, 10, 0, 0, 2, 1); // no branch: out of the calculation
    net.shunt(a, 40e-6, 90e-6);
    net.shunt(lv, 300e-6, -2000e-6);
    net.line(sl, a, 4.0, 16.0, -110e-6);
    net.line(a, m, 6.0, 20.0, -90e-6);
    net.line(m, a, 6.5, 19.0, -90e-6);
    net.line(a, h, 3.0, 12.0, -70e-6);
    net.line(h, m, 5.0, 18.0, -60e-6);
    net.branch(m, lv, 2.5, 55.0, 10.5 / 110, 0.012, 2e-6, 12e-6);
    net.branch(lv, h, 0.8, 30.0, 110.0 / 10.5, 0.0);
    net.line(lv, far, 1.2, 0.9);
}

bool sameBits(const std::vector<double>& x, const std::vector<double>& y)
{
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
}

} // namespace

void TestNeut::mismatchSweepAsAssembly()
{
    // A pass that converges makes no Jacobian: its mismatches, injections
    // and outputs must be those of the full assembly, bit for bit.
    C_URcalc c;
    mixedNetwork(c);
    QVERIFY(!c.contr());
    c.ickl();
    const double s0[] = {0.0, -0.06, 0.03, -0.09, -0.15, -0.16, 0.0};
    const double u0[] = {115, 108.5, 113, 106.2, 9.7, 9.6, 0.0};
    for (int i = 0; i < 7; ++i) {
        c.s[i] = s0[i];
        c.U[i] = u0[i];
    }
    C_URnewton nr(c);
    nr.angles();
    C_URcalc before = c;
    nr.mismatches();
    const std::vector<double> dP = nr.dP, dQ = nr.dQ, P = nr.Pcalc, Q = nr.Qcalc;
    const std::vector<double> Pg = c.Pg, Qg = c.Qg, U = c.U, Pn = c.Pn;
    c.Pg = before.Pg;
    c.Qg = before.Qg;
    c.U = before.U;
    c.Pn = before.Pn;
    nr.assemble();
    QVERIFY(sameBits(nr.dP, dP));
    QVERIFY(sameBits(nr.dQ, dQ));
    QVERIFY(sameBits(nr.Pcalc, P));
    QVERIFY(sameBits(nr.Qcalc, Q));
    QVERIFY(sameBits(c.Pg, Pg));
    QVERIFY(sameBits(c.Qg, Qg));
    QVERIFY(sameBits(c.U, U));
    QVERIFY(sameBits(c.Pn, Pn));
}

void TestNeut::keptWorkspaceAsFreshOne_data()
{
    QTest::addColumn<bool>("firstPass");
    QTest::newRow("each solve from the last") << false;
    // Every solve from one start: the first pass replayed, the later ones
    // eliminated by the course recorded for the node types, made anew when
    // the recovery changes a type and again when it is given back.
    QTest::newRow("first pass kept") << true;
}

void TestNeut::keptWorkspaceAsFreshOne()
{
    // Solves that follow one another on one solver, through a recovery
    // (a load no feeder can carry) and back: the kept workspace must give
    // the bits of a fresh one every time.
    QFETCH(bool, firstPass);
    C_URcalc kept, fresh;
    mixedNetwork(kept);
    mixedNetwork(fresh);
    fresh.keepWorkspace = false;
    kept.keepFirstPass = firstPass;
    for (C_URcalc* c : {&kept, &fresh}) {
        QVERIFY(!c->contr());
        c->ickl();
    }
    const std::vector<double> startU = kept.U, startS = kept.s;
    const double loads[] = {0, 3, 250, 0.5, 40, 0, 3, 0.5};
    for (double extra : loads) {
        for (C_URcalc* c : {&kept, &fresh}) {
            if (firstPass) {
                c->U = startU;
                c->s = startS;
            }
            c->Pn[5] = 1 + extra;
            c->Qn[5] = 0.5 + 0.4 * extra;
            c->neut();
        }
        QCOMPARE(kept.status, fresh.status);
        QVERIFY(sameBits(kept.U, fresh.U));
        QVERIFY(sameBits(kept.s, fresh.s));
        QVERIFY(sameBits(kept.Pg, fresh.Pg));
        QVERIFY(sameBits(kept.Qg, fresh.Qg));
        QCOMPARE(kept.type, fresh.type);
        QCOMPARE(kept.log, fresh.log);
    }
    QVERIFY(recoveryLines(kept).size() > 1);
}

void TestNeut::injectionsBalance()
{
    C_URcalc c;
    UrNet net(c);
    net.node(1, 110, -2, 116);
    net.node(2, 110, 0, 0, 35, 14);
    net.node(3, 110, 0, 0, 18, 9, 0, 0, 0, 0);
    net.node(4, 110, 1, 112, 10, 2, 40, 0, -30, 30);
    net.node(5, 110, 0, 0, 22, 11);
    net.shunt(2, 15e-6, 60e-6);
    net.line(0, 1, 5.0, 21.0, -140e-6);
    net.line(1, 2, 7.0, 25.0, -120e-6);
    net.line(2, 4, 6.0, 22.0, -100e-6);
    net.line(4, 1, 4.0, 17.0, -90e-6);
    net.line(2, 3, 3.0, 14.0, -80e-6);
    QVERIFY(!c.contr());
    QCOMPARE(c.type[3], 1);
    c.ickl();
    c.neut();
    QCOMPARE(c.status, 0);
    const std::vector<cplx> inj = lineInjections(c);
    for (int i = 0; i < 5; ++i) {
        // Load nodes balance to the tolerance; the iteration fills in the
        // outputs of the slack and the voltage-controlled node.
        QVERIFY2(std::abs(inj[i].real() - (c.Pg[i] - c.Pn[i])) < 0.01 * c.Unom[i], qPrintable(QString::number(i)));
        QVERIFY2(std::abs(inj[i].imag() - (c.Qg[i] - c.Qn[i])) < 0.01 * c.Unom[i], qPrintable(QString::number(i)));
    }
    QCOMPARE(c.U[3], 112.0);
    QCOMPARE(c.Pg[3], 40.0);
    QCOMPARE(c.Pg[1], 0.0); // a load node's generation is never touched
    // Generation covers loads and losses: the slack supplies more than the net load.
    QVERIFY(c.Pg[0] > 35 + 18 + 22 + 10 - 40);
}

void TestNeut::balancedStartTakesNoStep()
{
    C_URcalc c;
    feeder(c, 1.0, 0.5);
    QVERIFY(!c.contr());
    c.ickl();
    c.neut();
    QCOMPARE(c.status, 0);
    int tables = 0;
    recoveryLines(c, &tables);
    QCOMPARE(tables, 1);
    // The first line of the table starts with step 1 and the worst mismatch of the flat start.
    const int header = c.log.indexOf(QStringLiteral(
        "ШАГ Hебаланс по P  (Pn), УЗЕЛ  Hебаланс по Q  (Qn), УЗEЛ  Шаг по углу,УЗEЛ Шаг по напряж,УЗEЛ"));
    QVERIFY(header >= 0);
    QVERIFY(QRegularExpression("^  1 +\\d+\\.\\d \\( +-?\\d+\\.\\d\\) \\d+ +\\d+\\.\\d \\( +-?\\d+\\.\\d\\) \\d+ +\\d\\.\\d{4} \\d+ +\\d+\\.\\d\\d \\d+$")
                .match(c.log[header + 1]).hasMatch());

    // Solving again from the solution: converged at once, no table at all.
    const std::vector<double> u = c.U, s = c.s;
    c.log.clear();
    c.neut();
    QCOMPARE(c.status, 0);
    QCOMPARE(c.log, QStringList{QStringLiteral("Расчет УР окончен")});
    QCOMPARE(c.U, u);
    QCOMPARE(c.s, s);
}

void TestNeut::nodesOutOfCalculation()
{
    C_URcalc c;
    UrNet net(c);
    net.node(1, 110, -2, 115);
    net.node(2, 110, 0, 0, 10, 4);
    net.node(3, 10, 0, 10.2, 3, 1, 0, 0);
    net.node(4, 10, 0, 10.1, 2, 1, 0, 0);
    net.line(0, 1, 3, 12);
    net.line(2, 3, 0.6, 0.9); // an island with loads only
    QVERIFY(!c.contr());
    QCOMPARE(c.type[2], 98);
    c.ickl();
    c.neut();
    QCOMPARE(c.status, 0);
    for (int i : {2, 3}) {
        QCOMPARE(c.U[i], 0.0);
        QCOMPARE(c.s[i], 0.0);
        QCOMPARE(c.Pn[i], 0.0);
        QCOMPARE(c.Qn[i], 0.0);
        QCOMPARE(c.Pg[i], 0.0);
        QCOMPARE(c.Qg[i], 0.0);
    }
    QVERIFY(c.U[1] > 100 && c.U[1] < 115);
}

void TestNeut::recovery_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("flatStart");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("tables");
    QTest::addColumn<int>("status");
    QTest::addColumn<std::vector<int>>("changed");
    QTest::addColumn<std::vector<int>>("dropped");
    const QString end = QStringLiteral("Расчет УР окончен");
    const QString limited = QStringLiteral("*** Попытка расчета УР с ограничением шага ***");
    const QString zero = QStringLiteral("*** Попытка расчета УР с нулевыми углами ***");
    const QString slack = QStringLiteral("* Назначен новый БУ: 6  Узел 6");
    const QString back = QStringLiteral("Возвращен исходный статус узлa  6  Узел 6");
    const QString refused = QStringLiteral("*  Невозможно вернуть статус узла: 6  Узел 6");
    const QString noLoad = QStringLiteral("Попытка расчета с нулевой нагрузкой: 6  Узел 6");
    const QString flat = QStringLiteral("*** Попытка расчета УР с плоского старта ***");
    // The limited attempt ends at a voltage through zero, which is no regime;
    // the flat start finds the regime the start had hidden.
    QTest::newRow("wild start angle, solved from the flat start")
        << 0 << true << QStringList{limited, flat, end} << 3 << 0 << std::vector<int>{} << std::vector<int>{};
    QTest::newRow("wild start angle, no flat start, solved from zero angles")
        << 0 << false << QStringList{limited, zero, end} << 3 << 0 << std::vector<int>{} << std::vector<int>{};
    // Limited to 0.3 a step, the way back from near 180 degrees is too long.
    QTest::newRow("start angle near 180 degrees, solved from the flat start")
        << 4 << true << QStringList{limited, flat, end} << 3 << 0 << std::vector<int>{} << std::vector<int>{};
    QTest::newRow("start angle near 180 degrees, no flat start, solved from zero angles")
        << 4 << false << QStringList{limited, zero, end} << 3 << 0 << std::vector<int>{} << std::vector<int>{};
    // Its own start voltage no longer needs a new slack node.
    QTest::newRow("wild start voltage, solved from the flat start")
        << 1 << true << QStringList{limited, flat, end} << 3 << 0 << std::vector<int>{} << std::vector<int>{};
    QTest::newRow("wild start voltage, no flat start, new slack given back")
        << 1 << false << QStringList{limited, zero, slack, back, end} << 5 << 0 << std::vector<int>{}
        << std::vector<int>{};
    QTest::newRow("overloaded feeder, given back without its load")
        << 2 << true << QStringList{limited, flat, zero, slack, back, refused, noLoad, end} << 7 << 0
        << std::vector<int>{} << std::vector<int>{5};
    // Given up, the node's restart from the last solution needs no step.
    QTest::newRow("overloaded feeder, kept as a slack")
        << 3 << true
        << QStringList{limited, flat, zero, slack, back, refused, noLoad, refused,
                       QStringLiteral("Изменен тип узла на БУ- 6 (Pn=    0.00 Qn=    0.00) Узел 6"),
                       QStringLiteral("* Расчет УР окончен с изменением типа узлов")}
        << 7 << 1 << std::vector<int>{5} << std::vector<int>{5};
}

void TestNeut::recovery()
{
    QFETCH(int, kind);
    QFETCH(bool, flatStart);
    QFETCH(QStringList, lines);
    QFETCH(int, tables);
    QFETCH(int, status);
    QFETCH(std::vector<int>, changed);
    QFETCH(std::vector<int>, dropped);
    C_URcalc c;
    const double load[] = {1.0, 1.0, 2.5, 4.0, 1.0};
    feeder(c, load[kind], kind == 2 || kind == 3 ? 1.0 : 0.5);
    c.flatStart = flatStart;
    QVERIFY(!c.contr());
    c.ickl();
    if (kind == 0)
        c.s[5] = 1.0;
    if (kind == 4)
        c.s[5] = 30.0;
    if (kind == 1)
        c.U[5] = 30.0;
    c.log.clear();
    c.neut();
    int gotTables = 0;
    QCOMPARE(recoveryLines(c, &gotTables), lines);
    QCOMPARE(gotTables, tables);
    QCOMPARE(c.status, status);
    QCOMPARE(c.typeChanged, changed);
    QCOMPARE(c.loadDropped, dropped);
    QCOMPARE(c.type[5], status == 1 ? -2 : 0);
    if (dropped.empty()) {
        QCOMPARE(c.Pn[5], load[kind]);
        // Given back with its own generation: the end node carries its load.
        QVERIFY2(c.U[5] > 8.5 && c.U[5] < 10.5, qPrintable(QString("U %1 s %2 / %3").arg(c.U[5]).arg(c.s[5]).arg(c.log.join("\n"))));
    } else {
        QCOMPARE(c.Pn[5], 0.0);
        QCOMPARE(c.Qn[5], 0.0);
    }
}

void TestNeut::unsolvableEndsWithStatus3()
{
    // Twelve feeders, each loaded far beyond what its line can carry: every
    // new slack node leaves others that cannot be solved.
    C_URcalc c;
    UrNet net(c);
    net.node(1, 10, -2, 10.5);
    for (int i = 1; i <= 12; ++i) {
        net.node(i + 1, 10, 0, 0, 40, 20);
        net.line(0, i, 1.0, 2.0);
    }
    QVERIFY(!c.contr());
    c.ickl();
    const std::vector<double> u = c.U, pg = c.Pg, pn = c.Pn;
    c.log.clear();
    c.neut();
    QCOMPARE(c.status, 3);
    const QStringList l = recoveryLines(c);
    QCOMPARE(l.value(0), QStringLiteral("*** Попытка расчета УР с ограничением шага ***"));
    QCOMPARE(l.value(1), QStringLiteral("*** Попытка расчета УР с плоского старта ***"));
    QCOMPARE(l.value(2), QStringLiteral("*** Попытка расчета УР с нулевыми углами ***"));
    QCOMPARE(l.filter(QStringLiteral("* Назначен новый БУ: ")).size(), 10);
    QCOMPARE(l.last(), QStringLiteral("*** Итерационный процесс расходится, расчет УР невозможен ***"));
    // Nothing of the failed attempts stays in the solver.
    QCOMPARE(c.type, std::vector<int>(c.type0));
    QCOMPARE(c.U, u);
    QCOMPARE(c.Pg, pg);
    QCOMPARE(c.Pn, pn);
    QVERIFY(c.typeChanged.empty());
}

VELMOR_TEST_MAIN_CORE(TestNeut)
#include "tst_neut.moc"
