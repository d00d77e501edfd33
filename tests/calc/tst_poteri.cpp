// Energy losses of the period (modes 11 and 12): the conversion of the loss
// rows into energies and their sum over regimes, the report rows and page,
// "poteri.xml" and its way into the loss archive.
//
// The network of tests/fixtures/poteri is two radial lines, each fed by a
// slack node of its own: 1 (110 kV, 115 kV, shunt 10 µS) - 2 (20 + j10 MW)
// with R 10, X 5 Ohm in district 1, and 3 (35 kV, 36 kV) - 4 (5 + j2 MW)
// with R 2, X 0.8 Ohm in district 2. With the sending voltage fixed, a line
// feeding P + jQ has the receiving voltage V² from
//   V⁴ - (U1² - 2(PR + QX)) V² + (P² + Q²)(R² + X²) = 0
// and the load loss (P² + Q²) R / V²; the shunt loses U1² G. PX = QR makes
// both angles 0, and the load nodes start at their closed-form voltages
// (112.78336 and 35.67484 kV), so the solver, which may stop at a mismatch
// of 0.01 MW per kV, stops at that regime. The energies of uzl.xml (a
// 30-day month) and uzl_year.xml (2024) give the same mean loads.

#include "c_urtask.h"
#include "helper_taskfiles.h"
#include "lossarchive.h"
#include "readmodel.h"
#include "safefile.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>
#include <cmath>
#include <memory>

using Row = TaskFiles::Row;

namespace {

double lineLoss(double U1, double P, double Q, double R, double X)
{
    const double a = U1 * U1 - 2 * (P * R + Q * X);
    const double V = (a + std::sqrt(a * a - 4 * (P * P + Q * Q) * (R * R + X * X))) / 2;
    return (P * P + Q * Q) * R / V;
}

const double shuntLoss = 115.0 * 115.0 * 10e-6; // node 1

void copyNetwork(TestWorkDir& wd, const Row& settings, bool year = false)
{
    for (const char* f : {"vtv.xml", "region.xml", "distrkor.xml"})
        QVERIFY(wd.copyFixture(QString("poteri/") + f, f));
    QVERIFY(wd.copyFixture(year ? "poteri/uzl_year.xml" : "poteri/uzl.xml", "uzl.xml"));
    Row s{{"temp", "20.0"}};
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
        s[it.key()] = it.value();
    TaskFiles::writeSettings(wd, s);
}

QStringList keys(const ShablonTable& rows)
{
    QStringList out;
    for (const QStringList& r : rows)
        out << r.value(0) + "|" + r.value(1) + "|" + r.value(2);
    return out;
}

// Within a part in 10^5 of the expected: the starting voltages are rounded
// to 5 decimals, and the cells to 7.
bool near(const QString& cell, double expected, QString& why)
{
    const double v = cell.toDouble();
    const double tol = 1e-5 * std::fabs(expected) + 1e-6;
    if (std::fabs(v - expected) <= tol)
        return true;
    why = QString("got %1, expected %2").arg(cell).arg(expected, 0, 'f', 7);
    return false;
}

#define CELL(row, k, expected)                                                                  \
    do {                                                                                        \
        QString why;                                                                            \
        QVERIFY2(near((row).value(k), (expected), why),                                         \
                 qPrintable(QString("%1 cell %2: ").arg((row).value(0)).arg(k) + why));         \
    } while (0)

QStringList row16(const QStringList& head, const QList<double>& v)
{
    QStringList r = head;
    for (double x : v)
        r << (x == 0 ? QString() : QString::number(x, 'f', 7));
    while (r.size() < 16)
        r << QString();
    return r;
}

} // namespace

class TestPoteri : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SafeFile::setFailHook(nullptr); }
    void energiesByHand_data();
    void energiesByHand();
    void additionalLossesAndPage();
    void reportRowsWithoutNetworkTotal_data();
    void reportRowsWithoutNetworkTotal();
    void conversionOfOneRow();
    void sumOverRegimes();
    void secondCalculationStartsAfresh();
    void failedCalculationKeepsResult_data();
    void failedCalculationKeepsResult();
    void resultNotWritten();
    void resultIntoArchive();
};

void TestPoteri::energiesByHand_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Row>("settings");
    QTest::addColumn<int>("period");
    QTest::addColumn<double>("T");
    QTest::addColumn<double>("tau");
    // April 2024: 720 h; the year 2024: 366 days.
    const double T = 720, Ty = 8784;
    QTest::newRow("maximum loads, kz, month")
        << 11 << Row{} << 3 << T << (0.667 * 0.7 + 0.333) * 0.7 * T * 1.04;
    QTest::newRow("maximum loads, Tay, month")
        << 11 << Row{{"useTay", "1"}, {"Tay", "380"}} << 3 << T << 380.0;
    QTest::newRow("maximum loads, kz 0.6, year")
        << 11 << Row{{"period", "12"}, {"kz", "0.6"}} << 12 << Ty
        << (0.667 * 0.6 + 0.333) * 0.6 * Ty * 1.04;
    QTest::newRow("average loads, kz, month")
        << 12 << Row{} << 3 << T << (0.333 / 0.7 + 0.667) * 1.03 * T;
    QTest::newRow("average loads, kfor, month")
        << 12 << Row{{"useKf", "1"}, {"kfor", "1.15"}} << 3 << T << 1.15 * 1.03 * T;
    QTest::newRow("average loads, kz, year")
        << 12 << Row{{"period", "12"}} << 12 << Ty << (0.333 / 0.7 + 0.667) * 1.03 * Ty;
}

void TestPoteri::energiesByHand()
{
    QFETCH(int, mode);
    QFETCH(Row, settings);
    QFETCH(int, period);
    QFETCH(double, T);
    QFETCH(double, tau);
    TestWorkDir wd;
    copyNetwork(wd, settings, period == 12);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(mode, ""), 0);
    // Generation energies within 10 % of consumption: no balance box.
    QCOMPARE(rec.count(), 0);
    QCOMPARE(pTaskPot, mode == 11 ? 1 : 0);

    // Loads: the node powers for maximum loads, energies over T for average.
    double P2 = 20, Q2 = 10, P4 = 5, Q4 = 2;
    if (mode == 12) {
        const double k = period == 12 ? 12.2 : 1.0; // 8784 h / 720 h
        P2 = 14400 * k / T;
        Q2 = 7200 * k / T;
        P4 = 3600 * k / T;
        Q4 = 1440 * k / T;
    }
    const double lossA = lineLoss(115, P2, Q2, 10, 5);
    const double lossB = lineLoss(36, P4, Q4, 2, 0.8);

    ArxivRead status;
    const QVector<RaionPoter> recs = ReadArxivXML(wd.file("poteri.xml"), &status);
    QCOMPARE(status, ArxivRead::Ok);
    QCOMPARE(recs.size(), 1);
    QCOMPARE(recs[0].period, period);
    QCOMPARE(recs[0].year, 2024);
    QCOMPARE(recs[0].type, mode == 11 ? 1 : 0);
    const ShablonTable& rows = recs[0].rows;
    QCOMPARE(keys(rows), (QStringList{"Северный РЭС-110 кВ|1|4", "Всего по району|1|0",
                                      "Южный <РЭС>-35 кВ|2|2", "Всего по району|2|0",
                                      "Вся сеть-35 кВ|itog|2", "Вся сеть-110 кВ|itog|4",
                                      "Всего по сети|itog|0",
                                      "Поступление от балансирующих узлов|balanse|77"}));

    // District 1 and its 110 kV network row: line losses × tau, the shunt × T.
    for (int r : {0, 1, 5}) {
        const QStringList& x = rows[r];
        CELL(x, 3, lossA * tau);
        QCOMPARE(x[4], QString());
        CELL(x, 5, lossA * tau);
        CELL(x, 6, shuntLoss * T);
        QCOMPARE(x[7], QString());
        QCOMPARE(x[8], QString());
        CELL(x, 9, shuntLoss * T);
        CELL(x, 10, lossA * tau + shuntLoss * T);
        CELL(x, 11, lossA * tau + shuntLoss * T + P2 * T);
        CELL(x, 12, lossA * tau + shuntLoss * T + P2 * T);
        QCOMPARE(x[13], QString("0.0000000"));
    }
    for (int r : {2, 3, 4}) {
        const QStringList& x = rows[r];
        CELL(x, 3, lossB * tau);
        CELL(x, 5, lossB * tau);
        QCOMPARE(x[6], QString());
        QCOMPARE(x[9], QString());
        CELL(x, 10, lossB * tau);
        CELL(x, 11, lossB * tau + P4 * T);
        CELL(x, 12, lossB * tau + P4 * T);
    }
    const QStringList& total = rows[6];
    CELL(total, 5, (lossA + lossB) * tau);
    CELL(total, 9, shuntLoss * T);
    CELL(total, 10, (lossA + lossB) * tau + shuntLoss * T);
    CELL(total, 11, (lossA + lossB) * tau + shuntLoss * T + (P2 + P4) * T);
    // The slack nodes deliver loads and losses over the period.
    const QStringList& supply = rows[7];
    QCOMPARE(supply.mid(3, 8), QVector<QString>(8).toList());
    CELL(supply, 11, (P2 + P4 + lossA + lossB + shuntLoss) * T);
    QCOMPARE(supply.mid(12), (QStringList{"", ""}));
    QVERIFY(std::fabs(t->postup - (P2 + P4 + lossA + lossB + shuntLoss) * T) < 1e-4 * t->postup);

    // Branch and node energies of the regime file.
    const ReadModel& md = *t->pModel;
    QVERIFY(std::fabs(t->wdp[0] - lossA * tau) < 1e-5 * lossA * tau);
    QVERIFY(std::fabs(t->wdp[1] - lossB * tau) < 1e-5 * lossB * tau);
    QCOMPARE(t->wptk[0], t->ptk1[0] * T);
    QVERIFY(std::fabs(t->WPxx[md.uzlRow(1)] - shuntLoss * T) < 1e-9 * T);
    QVERIFY(wd.read("regim.xml").contains(
        "wdp=\"" + QByteArray::number(t->wdp[0], 'f', 3) + "\""));
    const QString page = "html/Расчет потерь электроэнергии " + TaskDescr[pTaskPot] + ".html";
    QVERIFY(wd.exists(page));
    QVERIFY(QString::fromUtf8(wd.read(page)).contains("Южный &lt;РЭС&gt;-35 кВ"));
}

// Additional losses of the settings: the network total becomes the
// additional-losses row followed by the new total; the page shows shares of
// each row's own supply, totals in bold.
void TestPoteri::additionalLossesAndPage()
{
    TestWorkDir wd;
    copyNetwork(wd, {{"dPLin", "1.5"}, {"dPtr", "0.5"}, {"dPxx", "0.25"}, {"korPn", "1.10"}});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(11, ""), 0);
    QCOMPARE(rec.texts(), QStringList{"Коэффициенты коррекции нагрузки не равны 1. Расчет может "
                                      "быть неверным"});
    const ShablonTable rows = ReadArxivXML(wd.file("poteri.xml")).value(0).rows;
    QCOMPARE(rows.size(), 9);
    QCOMPARE(keys(rows.mid(5)), (QStringList{"Вся сеть-110 кВ|itog|4",
                                             "Дополнительные потери|itog|0",
                                             "Всего по сети|itog|0",
                                             "Поступление от балансирующих узлов|balanse|77"}));
    QCOMPARE(rows[6], (QStringList{"Дополнительные потери", "itog", "0", "1.500", "0.500", "2.000",
                                   "0.250", "", "", "0.250", "2.250", "2.250", "2.250", ""}));
    // The old total, as the conversion left it, plus the additions.
    const QStringList old = t->potSum.last();
    QCOMPARE(old.value(0), QString("Всего по сети"));
    auto v = [&old](int k) { return old.value(k).toDouble(); };
    const QStringList expected{"Всего по сети", "itog", "0",
                               QString::number(v(3) + 1.5, 'f', 3),
                               QString::number(v(4) + 0.5, 'f', 3),
                               QString::number(v(5) + 2.0, 'f', 3),
                               QString::number(v(6), 'f', 3),
                               QString::number(v(7), 'f', 3),
                               QString::number(v(8), 'f', 3),
                               QString::number(v(9) + 0.25, 'f', 3),
                               QString::number(v(10) + 2.25, 'f', 3),
                               QString::number(v(11) + 2.25, 'f', 3),
                               QString::number(v(12) + 2.25, 'f', 3),
                               QString::number(v(13), 'f', 3)};
    QCOMPARE(rows[7], expected);

    const QString page = QString::fromUtf8(
        wd.read("html/Расчет потерь электроэнергии методом максимальных нагрузок.html"));
    const QString bold = "<td align='center'><span style=\" font-weight:600; \">";
    const QString plain = "<td align='center'>";
    const QString end = "</span></p>";
    // 1.5 of a supply of 2.25 is 66.67 %; supply and deliveries carry no share.
    QVERIFY(page.contains("<tr BGCOLOR = '#FFFFFF'>" + bold + "Дополнительные потери" + end + bold
                          + "1.500<br>66.67 %" + end + bold + "0.500<br>22.22 %" + end + bold
                          + "2.000<br>88.89 %" + end + bold + "0.250<br>11.11 %" + end + bold
                          + end + bold + end + bold + "0.250<br>11.11 %" + end + bold
                          + "2.250<br>100.00 %" + end + bold + "2.250" + end + bold + "2.250"
                          + end + bold + end + "</tr>"));
    QVERIFY(page.contains("<tr BGCOLOR = '#FFFFFF'>" + plain + "Поступление от балансирующих узлов"
                          + end + QString(plain + end).repeated(8) + plain
                          + QString::number(t->postup, 'f', 3) + end + plain + end + plain + end
                          + "</tr>"));
    QVERIFY(page.contains("<th colspan=\"4\">Холостого xода</th>"));
    QVERIFY(page.contains("<caption><h3 align = 'left'>Коэффициент заполнения = 0.70: "
                          "температура = 20.0: Коэффициенты коррекции нагрузки активной = 1.10: "
                          "реактивной = 1.00</h3></caption>"));
}

// A table without a network total (or none at all) gets one built from
// zeros after its last row; no real row is overwritten.
void TestPoteri::reportRowsWithoutNetworkTotal_data()
{
    QTest::addColumn<QVector<QStringList>>("rows");
    QTest::newRow("empty") << QVector<QStringList>();
    QTest::newRow("district rows only")
        << QVector<QStringList>{{"Северный РЭС-110 кВ", "1", "4", "", "", "", "", "", "", "",
                                 "3.0000000", "10.0000000", "10.0000000", "0.0000000", "", ""},
                                {"Всего по району", "1", "0", "", "", "", "", "", "", "",
                                 "3.0000000", "10.0000000", "10.0000000", "0.0000000", "", ""}};
}

void TestPoteri::reportRowsWithoutNetworkTotal()
{
    QFETCH(QVector<QStringList>, rows);
    TestWorkDir wd;
    copyNetwork(wd, {{"dPLin", "1"}, {"dPtr", "0"}, {"dPxx", "0"}});
    DialogRecorder rec;
    C_URtask t;
    pTaskPot = 0;
    t.potRows = rows;
    t.postup = 12.5;
    t.PrintPotEn();
    TaskFiles::settle(t);
    QCOMPARE(t.potRows.size(), rows.size() + 3);
    QCOMPARE(t.potRows.mid(0, rows.size()), rows);
    QCOMPARE(t.potRows[rows.size()], (QStringList{"Дополнительные потери", "itog", "0", "1.000",
                                                  "0.000", "1.000", "0.000", "", "", "0.000",
                                                  "1.000", "1.000", "1.000", ""}));
    QCOMPARE(t.potRows[rows.size() + 1],
             (QStringList{"Всего по сети", "itog", "0", "1.000", "0.000", "1.000", "0.000",
                          "0.000", "0.000", "0.000", "1.000", "1.000", "1.000", "0.000"}));
    QCOMPARE(t.potRows.last().value(11), QString("12.500"));
    QVERIFY(wd.exists("html/Расчет потерь электроэнергии методом средних нагрузок.html"));
    QCOMPARE(rec.count(), 0);
}

void TestPoteri::conversionOfOneRow()
{
    TestWorkDir wd;
    copyNetwork(wd, {});
    DialogRecorder rec;
    C_URtask t;
    t.dp = {0.5, 0};
    t.dq = {1.0, 0};
    t.ptk1 = {20, -3};
    t.qtk1 = {10, 0};
    t.dPsch = {0.1};
    t.dQsch = {-0.4};
    t.Ppostup = 25;
    // Cells 3..15: a negative load loss, a zero, an unreadable cell.
    t.potRows = {{"Р-110 кВ", "1", "4", "-0.5000000", "0.2500000", "", "0.0100000", "", "0.0020000",
                  "0.0120000", "99", "10.0000000", "4.0000000", "7.0000000", "1.0000000",
                  "2.0000000"},
                 {"Всего по району", "1", "0", "", "", "", "", "", "", "", "", "x", "", "", "", ""}};
    t.SumPotEn(100, 40);
    QCOMPARE(t.wdp, (QVector<double>{20, 0}));
    QCOMPARE(t.wdq, (QVector<double>{40, 0}));
    QCOMPARE(t.wptk, (QVector<double>{2000, -300}));
    QCOMPARE(t.wqtk, (QVector<double>{1000, 0}));
    QCOMPARE(t.WPxx, (QVector<double>{10}));
    QCOMPARE(t.WQxx, (QVector<double>{-40}));
    // 3..5 × tau, 6..9 × T; 10 = E5 + E9 = 0 + 1.2; 11 = 10 + 10×T;
    // 12 = 11 - 2×T; 13 = 2×T; 14 and 15 keep their powers.
    QCOMPARE(t.potRows[0], (QStringList{"Р-110 кВ", "1", "4", "", "10.0000000", "", "1.0000000", "",
                                        "0.2000000", "1.2000000", "1.2000000", "1001.2000000",
                                        "801.2000000", "200.0000000", "1.0000000", "2.0000000"}));
    QCOMPARE(t.potRows[1], (QStringList{"Всего по району", "1", "0", "", "", "", "", "", "", "",
                                        "0.0000000", "0.0000000", "0.0000000", "0.0000000", "",
                                        ""}));
    QCOMPARE(t.potSum, t.potRows);
    QCOMPARE(t.postup, 2500.0);
}

// Several regimes: matching rows (same district and class) are summed in
// every energy cell, supply and deliveries included; rows of a later regime
// without partner are inserted where they belong instead of being dropped.
void TestPoteri::sumOverRegimes()
{
    TestWorkDir wd;
    copyNetwork(wd, {});
    DialogRecorder rec;
    C_URtask t;
    // Powers: load loss in lines (3), load P (11).
    auto row = [](const QString& name, const QString& id, const QString& cls, double loss,
                  double load) {
        return row16({name, id, cls}, {loss, 0, loss, 0, 0, 0, 0, loss, load});
    };
    t.Ppostup = 10;
    t.potRows = {row("A-110 кВ", "1", "4", 1, 10), row("Всего по району", "1", "0", 1, 10),
                 row("Вся сеть-110 кВ", "itog", "4", 1, 10), row("Всего по сети", "itog", "0", 1, 10)};
    t.SumPotEn(10, 5);
    t.potRows = {row("A-35 кВ", "1", "2", 2, 20), row("A-110 кВ", "1", "4", 1, 10),
                 row("Всего по району", "1", "0", 3, 30), row("B-35 кВ", "2", "2", 4, 40),
                 row("Всего по району", "2", "0", 4, 40), row("Вся сеть-35 кВ", "itog", "2", 6, 60),
                 row("Вся сеть-110 кВ", "itog", "4", 1, 10), row("Всего по сети", "itog", "0", 7, 70)};
    t.Ppostup = 20;
    t.SumPotEn(20, 8);

    QCOMPARE(keys(t.potSum),
             (QStringList{"A-110 кВ|1|4", "A-35 кВ|1|2", "Всего по району|1|0", "B-35 кВ|2|2",
                          "Всего по району|2|0", "Вся сеть-35 кВ|itog|2", "Вся сеть-110 кВ|itog|4",
                          "Всего по сети|itog|0"}));
    // First regime: loss 1 × 5 h, supply 5 + 10 × 10 h; second: loss 1 × 8 h,
    // supply 8 + 10 × 20 h.
    const QStringList a110 = t.potSum[0];
    QCOMPARE(a110.mid(3, 11),
             (QStringList{"13.0000000", "0.0000000", "13.0000000", "0.0000000", "0.0000000",
                          "0.0000000", "0.0000000", "13.0000000", "313.0000000", "313.0000000",
                          "0.0000000"}));
    // Inserted rows keep their own energies of the second regime.
    QCOMPARE(t.potSum[1].value(3), QString("16.0000000"));
    QCOMPARE(t.potSum[1].value(11), QString("416.0000000"));
    QCOMPARE(t.potSum[3].value(11), QString("832.0000000"));
    // Totals: 1 × 5 + 3 × 8 and 5 + 100 + 24 + 600.
    QCOMPARE(t.potSum[2].value(5), QString("29.0000000"));
    QCOMPARE(t.potSum[2].value(11), QString("729.0000000"));
    QCOMPARE(t.potSum[7].value(10), QString("61.0000000"));
    QCOMPARE(t.potSum[7].value(12), QString("1561.0000000"));
    QCOMPARE(t.postup, 10 * 10 + 20 * 20.0);
}

// postup and the loss rows start afresh with every calculation of a task.
void TestPoteri::secondCalculationStartsAfresh()
{
    TestWorkDir wd;
    copyNetwork(wd, {});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(11, ""), 0);
    const QByteArray first = wd.read("poteri.xml");
    const double postup = t->postup;
    QCOMPARE(t->mainUR(11, ""), 0);
    QCOMPARE(t->postup, postup);
    QCOMPARE(ReadArxivXML(wd.file("poteri.xml")).value(0).rows,
             parseArxivXML(first).value(0).rows);
}

// A failed calculation changes no result: the last one stays as it was,
// byte for byte.
void TestPoteri::failedCalculationKeepsResult_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Row>("settings");
    QTest::addColumn<bool>("brokenNetwork");
    QTest::newRow("maximum loads, broken network") << 11 << Row{} << true;
    QTest::newRow("average loads, broken network") << 12 << Row{} << true;
    QTest::newRow("average loads, kz 0") << 12 << Row{{"kz", "0"}} << false;
}

void TestPoteri::failedCalculationKeepsResult()
{
    QFETCH(int, mode);
    QFETCH(Row, settings);
    QFETCH(bool, brokenNetwork);
    TestWorkDir wd;
    copyNetwork(wd, settings);
    QVERIFY(wd.copyFixture("archive/poteri.xml", "poteri.xml"));
    if (brokenNetwork)
        wd.write("vtv.xml", QString::fromUtf8(wd.read("vtv.xml")).replace("NE=\"4\"", "NE=\"9\"").toUtf8());
    const QByteArray before = wd.read("poteri.xml");
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(mode, ""), 1);
    QCOMPARE(wd.read("poteri.xml"), before);
    QVERIFY(!wd.exists("regim.xml"));
    QVERIFY(!wd.exists("html"));
}

void TestPoteri::resultNotWritten()
{
    TestWorkDir wd;
    copyNetwork(wd, {});
    QVERIFY(wd.copyFixture("archive/poteri.xml", "poteri.xml"));
    const QString path = wd.file("poteri.xml");
    SafeFile::setFailHook([path](const QString& p) { return p == path; });
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(12, ""), C_URtask::ResultNotWritten);
    QCOMPARE(rec.texts(), QStringList{"Ошибка записи файла poteri.xml"});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
    QCOMPARE(wd.read("poteri.xml"), fixtureBytes("archive/poteri.xml"));
    const QString log = QString::fromUtf8(wd.read("task.log"));
    QVERIFY(log.contains("Ошибка записи файла poteri.xml\n*** Ошибка расчета ***"));
    // Without its result the run changes nothing: no page, no regime.
    QVERIFY(!wd.exists("html/Расчет потерь электроэнергии методом средних нагрузок.html"));
    QVERIFY(!wd.exists("regim.xml"));
}

// A computed result taken into the archive: the first save copies it, a
// different method appends after the question, the same one replaces.
void TestPoteri::resultIntoArchive()
{
    TestWorkDir wd;
    copyNetwork(wd, {});
    DialogRecorder rec;
    QCOMPARE(std::unique_ptr<C_URtask>(new C_URtask)->mainUR(12, ""), 0);
    QCOMPARE(SaveArxiv(), 0);
    QCOMPARE(rec.count(), 0);
    QCOMPARE(wd.read("arxivpot.xml"), wd.read("poteri.xml"));

    QCOMPARE(std::unique_ptr<C_URtask>(new C_URtask)->mainUR(11, ""), 0);
    const QString question = "Сохранить данные последнего расчета в архив? Расчетный период: "
                             "Апрель 2024 г. Расчет проведен методом максимальных нагрузок";
    rec.buttons << Dialogs::Yes;
    QCOMPARE(SaveArxiv(), 0);
    QCOMPARE(rec.texts(), (QStringList{question, "Данные добалены в архив"}));
    QCOMPARE(rec.titles(), (QStringList{"Сохранение данных в архив потерь", "Информация"}));
    QVector<RaionPoter> a = ReadArxivXML(wd.file("arxivpot.xml"));
    QCOMPARE(a.size(), 2);
    QCOMPARE(a[1].type, 1);
    QCOMPARE(a[1].rows, ReadArxivXML(wd.file("poteri.xml")).value(0).rows);

    // The same period and method again, with other hours: asked, replaced.
    TaskFiles::writeSettings(wd, {{"temp", "20.0"}, {"useTay", "1"}, {"Tay", "300"}});
    QCOMPARE(std::unique_ptr<C_URtask>(new C_URtask)->mainUR(11, ""), 0);
    const ShablonTable rows = ReadArxivXML(wd.file("poteri.xml")).value(0).rows;
    QVERIFY(rows != a[1].rows);
    rec.clear();
    rec.buttons << Dialogs::No;
    const QByteArray before = wd.read("arxivpot.xml");
    QCOMPARE(SaveArxiv(), 0);
    QCOMPARE(rec.texts(), QStringList{question});
    QCOMPARE(wd.read("arxivpot.xml"), before);
    rec.buttons << Dialogs::Yes;
    QCOMPARE(SaveArxiv(), 0);
    a = ReadArxivXML(wd.file("arxivpot.xml"));
    QCOMPARE(a.size(), 2);
    QCOMPARE(a[0].type, 0);
    QCOMPARE(a[1].rows, rows);
}

VELMOR_TEST_MAIN_CORE(TestPoteri)
#include "tst_poteri.moc"
