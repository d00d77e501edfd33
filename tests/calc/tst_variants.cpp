// Loss methods that vary the network of the period: branches switched off
// during given minutes, generation given for hours (reverse flows) and the
// generation of transit nodes removed.
//
// The network of tests/fixtures/methods: slack 1 (110 kV, 115 kV) feeds
// node 2 (load 20 + j10, generation 5 + j2.5 MW from the energies of April
// 2024) over two equal lines A1, A2 (20 + j10 Ohm each); slack 3 (35 kV,
// 36 kV) feeds node 4 (5 + j2 MW) over line B (2 + j0.8 Ohm), its only
// branch. Loads, generation and lines keep Q/P = X/R, so the angles are 0,
// and the start voltages (9 decimals) are those of the regime without
// changes. The solver stops at a mismatch of 0.01 MW per kV of the node's
// nominal voltage, so a regime started from another regime's voltages is
// only solved to a few parts in 1000: exact comparisons need regimes that
// start at their own solution, or quantities that do not depend on it.

#include "c_urtask.h"
#include "helper_taskfiles.h"
#include "lossnet.h"
#include "readmodel.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>
#include <memory>

using Row = TaskFiles::Row;
using LossNet::lineLoss;

namespace {

const double kAvg = LossNet::tauPerHour(0.7);

void copyNetwork(TestWorkDir& wd, const QString& nodes = "uzl.xml")
{
    for (const char* f : {"vtv.xml", "region.xml", "distrkor.xml"})
        QVERIFY(wd.copyFixture(QString("methods/") + f, f));
    QVERIFY(wd.copyFixture("methods/" + nodes, "uzl.xml"));
    TaskFiles::writeSettings(wd, {{"temp", "20.0"}});
}

Row outage(const QString& id, int d1, int h1, int m1, int d2, int h2, int m2)
{
    return {{"id", id},
            {"NB", ""},
            {"NE", ""},
            {"name", ""},
            {"Date1", QString::number(d1)},
            {"Hour1", QString::number(h1)},
            {"Min1", QString::number(m1)},
            {"Date2", QString::number(d2)},
            {"Hour2", QString::number(h2)},
            {"Min2", QString::number(m2)}};
}

Row reverse(const QString& number, double enerP, double enerQ, int d1, int h1, int d2, int h2)
{
    return {{"number", number},
            {"name", ""},
            {"enerP", QString::number(enerP)},
            {"enerQ", QString::number(enerQ)},
            {"Date1", QString::number(d1)},
            {"Hour1", QString::number(h1)},
            {"Date2", QString::number(d2)},
            {"Hour2", QString::number(h2)}};
}

void writeOutages(TestWorkDir& wd, const QList<Row>& rows)
{
    TaskFiles::writeTable(wd, "lineotkl.xml", "LineOtkl", "Branch", rows);
}

void writeReverses(TestWorkDir& wd, const QList<Row>& rows)
{
    TaskFiles::writeTable(wd, "revers.xml", "Revers", "Node", rows);
}

QStringList taskLog(const TestWorkDir& wd)
{
    return QString::fromUtf8(wd.read("task.log")).split('\n');
}

const QStringList networkKeys{"Северный РЭС-110 кВ|1|4", "Всего по району|1|0",
                              "Южный РЭС-35 кВ|2|2",     "Всего по району|2|0",
                              "Вся сеть-35 кВ|itog|2",   "Вся сеть-110 кВ|itog|4",
                              "Всего по сети|itog|0",
                              "Поступление от балансирующих узлов|balanse|77"};

// Line losses of both districts over the period, their sum in the network
// rows, and the supply of district 1 (its load is 20 MW in every regime).
void checkLineLosses(const ShablonTable& rows, double EA, double EB, double rel = 1e-5)
{
    QCOMPARE(LossNet::keys(rows), networkKeys);
    for (int r : {0, 1, 5}) {
        LOSS_CELL_NEAR(rows[r], 3, EA, rel);
        LOSS_CELL_NEAR(rows[r], 5, EA, rel);
        LOSS_CELL_NEAR(rows[r], 10, EA, rel);
        LOSS_CELL_NEAR(rows[r], 11, EA + 20 * 720.0, rel);
        QCOMPARE(rows[r].value(6).toDouble(), 0.0);
    }
    for (int r : {2, 3, 4}) {
        LOSS_CELL_NEAR(rows[r], 3, EB, rel);
        LOSS_CELL_NEAR(rows[r], 10, EB, rel);
    }
    LOSS_CELL_NEAR(rows[6], 3, EA + EB, rel);
    LOSS_CELL_NEAR(rows[6], 10, EA + EB, rel);
}

} // namespace

class TestVariants : public QObject {
    Q_OBJECT
private slots:
    void outagesByHand();
    void reverseFlowsByHand();
    void transitByHand();
    void withoutListIsAverageLoads_data();
    void withoutListIsAverageLoads();
    void rowsOutsideThePeriodAreRefused_data();
    void rowsOutsideThePeriodAreRefused();
    void stoppedMethodKeepsResults_data();
    void stoppedMethodKeepsResults();
    void damagedListStopsTheMethod_data();
    void damagedListStopsTheMethod();
};

// uzl_otkl.xml makes node 2 a slack node at 113 kV, so lines A1 and A2
// lose (115 - 113)² R / (R² + X²) = 0.16 MW each whatever is switched, and
// node 4 starts at the solution for its corrected load. Minutes: A1 out
// 0:00-1:59 of day 1, B out 1:00-2:59 of day 1 and on days 2 and 3, listed
// a third time for 0:00-11:59 of day 3 (the set B, B); Z9 is no branch of
// the network. Node 4 hangs on B alone and is cut off for 3000 minutes, so
// the rest of the period carries its energy.
void TestVariants::outagesByHand()
{
    TestWorkDir wd;
    copyNetwork(wd, "uzl_otkl.xml");
    writeOutages(wd, {outage("A1", 1, 0, 0, 1, 1, 59), outage("B", 1, 1, 0, 1, 2, 59),
                      outage("B", 2, 0, 0, 3, 23, 59), outage("B", 3, 0, 0, 3, 11, 59),
                      outage("Z9", 5, 0, 0, 5, 0, 59)});
    DialogRecorder rec;
    StepRecorder progress;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(21, ""), 0);
    QStringList steps;
    for (int k = 1; k <= 6; ++k)
        steps << QString("с учетом отключений оборудования: режим %1 из 6 %2/6").arg(k).arg(k - 1);
    QCOMPARE(progress.steps, steps);
    // The id that names no branch is said once, and on the page.
    const QString unknown = "Ветви списка отключений отсутствуют в сети: Z9";
    QCOMPARE(rec.texts(), QStringList{unknown});
    QCOMPARE(pTaskPot, 4);

    const double f = 43200.0 / (43200.0 - 3000.0);
    const double LB = lineLoss(36, 5 * f, 2 * f, 2, 0.8);
    // Hours of the sets: none 668, A1 1, A1+B 1, B 37, B+B 12, Z9 1.
    const double EA = kAvg * (0.32 * (668 + 37 + 12 + 1) + 0.16 * (1 + 1));
    const double EB = kAvg * (668 + 1 + 1) * LB;
    const ShablonTable rows = LossNet::resultRows(wd.file("poteri.xml"));
    checkLineLosses(rows, EA, EB);
    // The slack nodes deliver the loads in service and the losses.
    const double postup = 669 * (20 + 0.32 + 5 * f + LB) + 1 * (20 + 0.16 + 5 * f + LB)
                          + 1 * (20 + 0.16) + 49 * (20 + 0.32);
    QVERIFY2(std::fabs(t->postup - postup) < 1e-5 * postup,
             qPrintable(QString("postup %1, expected %2").arg(t->postup).arg(postup)));
    QCOMPARE(rows.last().value(11), QString::number(t->postup, 'f', 3));
    QCOMPARE(t->shortReport.size(), 6);

    // The corrected energies of node 4 (the losses above hardly see them:
    // the solver stops at once near its start voltage).
    QCOMPARE(t->WPn.value(3), 3600 * f);
    QCOMPARE(t->WQn.value(3), 1440 * f);
    QCOMPARE(t->WPn.value(1), 14400.0);
    const QStringList log = taskLog(wd);
    QVERIFY(log.contains("Коэффициент корррекции нагрузки для узла ПС Озерная 35 = 1.07"));
    QVERIFY(log.contains(unknown));
    // The switching state of the table is back after the method.
    QCOMPARE(t->State, (QVector<int>{0, 0, 0}));
    QVERIFY(QString::fromUtf8(
                wd.read("html/Расчет потерь электроэнергии с учетом отключений оборудования.html"))
                .contains("<caption><h3 align = 'left'>" + unknown + "</h3></caption>"));
}

// Hours of April: r0 gives node 2 -5 - j2.5 MW (a reverse flow out of the
// network) on day 1; r2 gives node 4 -1 - j0.4 MW in hours 12..21 of it;
// r1 gives node 2 15 + j7.5 MW in hours 0..11 of day 2, where r6 (later in
// the list) decides hours 0..5 with -10 - j5 MW. The sets come in the order
// (none), r0, r0+r2, r1, r1+r6, so node 4 must get its table generation back
// after r0+r2. Row 99 is no node of the network; two rows lie outside the
// period or end before they start. Negative generation is the "Переток"
// that becomes the delivery to external consumers, hours times power,
// whatever the solver's accuracy: those cells are checked exactly (no set
// lets the network send power back into a slack node, whose intake would
// count too).
void TestVariants::reverseFlowsByHand()
{
    TestWorkDir wd;
    copyNetwork(wd);
    writeReverses(wd, {reverse("2", -120, -60, 1, 0, 1, 23), reverse("2", 180, 90, 2, 0, 2, 11),
                       reverse("4", -10, -4, 1, 12, 1, 21), reverse("2", 50, 25, 3, 10, 3, 5),
                       reverse("2", 50, 25, 31, 0, 31, 5), reverse("99", 50, 25, 4, 0, 4, 3),
                       reverse("2", -60, -30, 2, 0, 2, 5)});
    DialogRecorder rec;
    StepRecorder progress;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(22, ""), 0);
    QStringList steps;
    for (int k = 1; k <= 5; ++k)
        steps << QString("с учетом реверсивных перетоков: режим %1 из 5 %2/5").arg(k).arg(k - 1);
    QCOMPARE(progress.steps, steps);
    QCOMPARE(pTaskPot, 5);
    // A generation given for a set unbalances the energies: one box for all.
    const QString unknown = "Узлы списка реверсов отсутствуют в сети: 99";
    QCOMPARE(rec.count(), 3);
    QCOMPARE(rec.texts().value(0),
             QString("Не учтено строк списка реверсов: 2 (подробности в task.log)"));
    QCOMPARE(rec.texts().value(1), unknown);
    QVERIFY(rec.texts().value(2).startsWith("В сети не соблюдается баланс мощности"));
    QCOMPARE(t->shortReport.size(), 5);

    const ShablonTable rows = LossNet::resultRows(wd.file("poteri.xml"));
    QCOMPARE(LossNet::keys(rows), networkKeys);
    // Delivery to external consumers: node 2 5 MW for 24 h and 10 MW for
    // 6 h, node 4 1 MW for 10 h.
    for (int r : {0, 1, 5})
        QCOMPARE(rows[r].value(13), QString("180.0000000"));
    for (int r : {2, 3, 4})
        QCOMPARE(rows[r].value(13), QString("10.0000000"));
    QCOMPARE(rows[6].value(13), QString("190.0000000"));

    // Node 2 takes 20 + j10 less its generation: 15 + j7.5 without a row,
    // 25 + j12.5 (r0), 5 + j2.5 (r1), 30 + j15 (r6); node 4 6 + j2.4 (r2).
    const double EA = kAvg
                      * (684 * lineLoss(115, 15, 7.5, 10, 5) + 24 * lineLoss(115, 25, 12.5, 10, 5)
                         + 6 * lineLoss(115, 5, 2.5, 10, 5) + 6 * lineLoss(115, 30, 15, 10, 5));
    const double EB = kAvg * (710 * lineLoss(36, 5, 2, 2, 0.8) + 10 * lineLoss(36, 6, 2.4, 2, 0.8));
    // Only the first regime starts at its own solution.
    checkLineLosses(rows, EA, EB, 3e-3);
    // Supply less delivery outside: losses and loads of the district.
    LOSS_CELL_NEAR(rows[0], 12, EA + 20 * 720.0 - 180, 3e-3);

    const QStringList log = taskLog(wd);
    QVERIFY(log.contains("Строка 4 списка реверсов (узел 2): окончание раньше начала, строка не "
                         "учтена"));
    QVERIFY(log.contains("Строка 5 списка реверсов (узел 2): дата или час вне расчетного периода, "
                         "строка не учтена"));
    QVERIFY(log.contains(unknown));
    // The node table's generation is back after the method.
    QCOMPARE(t->WPg, (QVector<double>{11200, 3600, 3700, 0}));
    QVERIFY(QString::fromUtf8(
                wd.read("html/Расчет потерь электроэнергии с учетом реверсивных перетоков.html"))
                .contains("<caption><h3 align = 'left'>" + unknown + "</h3></caption>"));
}

// Transit: node 2 loses its generation for the whole period; the energies
// of the list play no part, a number outside the network changes nothing.
void TestVariants::transitByHand()
{
    TestWorkDir wd;
    copyNetwork(wd);
    // Node 2 starts at the solution without its generation.
    QByteArray nodes = wd.read("uzl.xml");
    nodes.replace("U=\"113.345769759\"", "U=\"112.783360969\"");
    QVERIFY(wd.write("uzl.xml", nodes));
    TaskFiles::writeTable(wd, "tranzit.xml", "Tranzit", "Node",
                          {{{"number", "2"}, {"name", "ПС Лесная 110"}, {"enerP", "999"},
                            {"enerQ", "999"}},
                           {{"number", "77"}, {"name", ""}, {"enerP", "1"}, {"enerQ", "1"}}});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(23, ""), 0);
    QCOMPARE(pTaskPot, 6);
    // 18000 MWh consumed against 14900 MWh generated without node 2.
    const QString unknown = "Узлы списка транзитов отсутствуют в сети: 77";
    QCOMPARE(rec.count(), 2);
    QCOMPARE(rec.texts().value(0), unknown);
    QVERIFY(rec.texts().value(1).startsWith("В сети не соблюдается баланс мощности"));

    const double EA = kAvg * 720 * lineLoss(115, 20, 10, 10, 5);
    const double EB = kAvg * 720 * lineLoss(36, 5, 2, 2, 0.8);
    checkLineLosses(LossNet::resultRows(wd.file("poteri.xml")), EA, EB);
    QVERIFY(taskLog(wd).contains(unknown));
    QVERIFY(QString::fromUtf8(
                wd.read("html/Расчет потерь электроэнергии без учета транзитных перетоков.html"))
                .contains("<caption><h3 align = 'left'>" + unknown + "</h3></caption>"));
}

// Without a list (the file is missing) each variant solves the unchanged
// network over the whole period with the fill-factor formula, the squared
// form factor of the settings notwithstanding.
void TestVariants::withoutListIsAverageLoads_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("list");
    QTest::newRow("outages") << 21 << "lineotkl.xml";
    QTest::newRow("reverse flows") << 22 << "revers.xml";
    QTest::newRow("transit") << 23 << "tranzit.xml";
}

void TestVariants::withoutListIsAverageLoads()
{
    QFETCH(int, mode);
    QFETCH(QString, list);
    TestWorkDir wd;
    copyNetwork(wd);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> avg(new C_URtask);
    QCOMPARE(avg->mainUR(12, ""), 0);
    const ShablonTable expected = LossNet::resultRows(wd.file("poteri.xml"));
    QCOMPARE(expected.size(), networkKeys.size());
    checkLineLosses(expected, kAvg * 720 * lineLoss(115, 15, 7.5, 10, 5),
                    kAvg * 720 * lineLoss(36, 5, 2, 2, 0.8));

    TaskFiles::writeSettings(wd, {{"temp", "20.0"}, {"useKf", "1"}, {"kfor", "1.3"}});
    rec.clear();
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(mode, ""), 0);
    QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file(list)});
    QCOMPARE(LossNet::resultRows(wd.file("poteri.xml")), expected);
    QCOMPARE(ReadArxivXML(wd.file("poteri.xml")).value(0).type, mode - 17);
}

// Days, hours and minutes outside the period are not moved into it: the
// row is left out with a line in the task log and one warning.
void TestVariants::rowsOutsideThePeriodAreRefused_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QStringList>("lines");
    const QString outside = "дата или время вне расчетного периода, строка не учтена";
    QTest::newRow("outages")
        << 21
        << QList<Row>{outage("A1", 30, 0, 0, 31, 0, 0), outage("A1", 0, 0, 0, 1, 1, 0),
                      outage("A1", -1, 0, 0, 1, 1, 0), outage("B", 1, 24, 0, 1, 23, 0),
                      outage("B", 1, 0, 0, 1, 1, 60), outage("B", 2, 5, 0, 2, 4, 59)}
        << QStringList{"Строка 1 списка отключений (ветвь A1): " + outside,
                       "Строка 2 списка отключений (ветвь A1): " + outside,
                       "Строка 3 списка отключений (ветвь A1): " + outside,
                       "Строка 4 списка отключений (ветвь B): " + outside,
                       "Строка 5 списка отключений (ветвь B): " + outside,
                       "Строка 6 списка отключений (ветвь B): окончание раньше начала, строка не "
                       "учтена"};
    QTest::newRow("reverse flows")
        << 22
        << QList<Row>{reverse("2", 100, 50, 1, 0, 31, 0), reverse("2", 100, 50, 0, 0, 1, 0),
                      reverse("4", 100, 40, 1, -1, 1, 2), reverse("4", 100, 40, 1, 0, 1, 24)}
        << QStringList{"Строка 1 списка реверсов (узел 2): дата или час вне расчетного периода, "
                       "строка не учтена",
                       "Строка 2 списка реверсов (узел 2): дата или час вне расчетного периода, "
                       "строка не учтена",
                       "Строка 3 списка реверсов (узел 4): дата или час вне расчетного периода, "
                       "строка не учтена",
                       "Строка 4 списка реверсов (узел 4): дата или час вне расчетного периода, "
                       "строка не учтена"};
}

void TestVariants::rowsOutsideThePeriodAreRefused()
{
    QFETCH(int, mode);
    QFETCH(QList<Row>, rows);
    QFETCH(QStringList, lines);
    TestWorkDir wd;
    copyNetwork(wd);
    if (mode == 21)
        writeOutages(wd, rows);
    else
        writeReverses(wd, rows);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(mode, ""), 0);
    const QString list = mode == 21 ? "списка отключений" : "списка реверсов";
    QCOMPARE(rec.texts(), QStringList{"Не учтено строк " + list + ": "
                                      + QString::number(lines.size())
                                      + " (подробности в task.log)"});
    const QStringList log = taskLog(wd);
    for (const QString& line : lines)
        QVERIFY2(log.contains(line), qPrintable(line));
    // One regime, the unchanged network over the period.
    QCOMPARE(t->shortReport.size(), 1);
    checkLineLosses(LossNet::resultRows(wd.file("poteri.xml")),
                    kAvg * 720 * lineLoss(115, 15, 7.5, 10, 5),
                    kAvg * 720 * lineLoss(36, 5, 2, 2, 0.8));
}

// Twelve 10 kV feeders, each on two lines that carry its 15 + j7.5 MW
// together but not alone (nor twice the load together). On day 2 one line
// of every feeder is out, or every feeder takes a reverse flow of -15 MW:
// that regime cannot be solved. The method stops with the failure code and
// the earlier result file and page as they were.
void TestVariants::stoppedMethodKeepsResults_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("page");
    QTest::newRow("outages") << 21 << "с учетом отключений оборудования";
    QTest::newRow("reverse flows") << 22 << "с учетом реверсивных перетоков";
}

void TestVariants::stoppedMethodKeepsResults()
{
    QFETCH(int, mode);
    QFETCH(QString, page);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    QList<Row> nodes{{{"number", "1"}, {"name", "ПС"}, {"type", "БУ"}, {"Unom", "10"}, {"U", "10.5"},
                      {"WPg", "129600"}}};
    QList<Row> branches, outages, reverses;
    for (int i = 2; i <= 13; ++i) {
        const QString n = QString::number(i);
        nodes << Row{{"number", n}, {"name", "ТП " + n}, {"Unom", "10"}, {"U", "10"},
                     {"WPn", "10800"}, {"WQn", "5400"}};
        for (const QString& l : {"a", "b"})
            branches << Row{{"id", l + n}, {"NB", "1"}, {"NE", n}, {"State", "Вкл"}, {"R", "1"},
                            {"X", "2"}, {"TR1", "0"}};
        outages << outage("a" + n, 2, 0, 0, 2, 23, 59);
        reverses << reverse(n, -360, -180, 2, 0, 2, 23);
    }
    TaskFiles::writeNetwork(wd, nodes, branches);
    writeOutages(wd, outages);
    writeReverses(wd, reverses);
    const QString pagePath = "html/Расчет потерь электроэнергии " + page + ".html";
    QVERIFY(wd.write(pagePath, "<html>earlier</html>"));
    QVERIFY(wd.write("poteri.xml", "<ArxivPot/>"));

    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(mode, ""), 3);
    QCOMPARE(rec.texts().last().section('\n', 0, 0), QString("Ошибка при расчете УР"));
    QCOMPARE(rec.texts().filter("Ошибка при расчете УР").size(), 1);
    // As every failed run, it leaves the earlier results as they were.
    QCOMPARE(wd.read("poteri.xml"), QByteArray("<ArxivPot/>"));
    QCOMPARE(wd.read(pagePath), QByteArray("<html>earlier</html>"));
    QVERIFY(!wd.exists("regim.xml"));
    QVERIFY(!wd.exists("html/Расчет установившегося режима.html"));
    const QStringList log = taskLog(wd);
    QVERIFY(log.contains("*** Ошибка расчета ***"));
    QVERIFY(log.join('\n').contains("Расчет прерван: не рассчитан режим с "));
    // The regime without changes was solved first, the failing one stopped.
    QCOMPARE(t->shortReport.size(), 1);
    QCOMPARE(t->State, QVector<int>(24, 0));
    QCOMPARE(t->WPg.value(1), 0.0);
}

// A list cut off part-way would drop its later rows without a word: the
// method (the design schemes' too) computes nothing after the table store's
// warning.
void TestVariants::damagedListStopsTheMethod_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("design schemes")
        << 20 << "calcnets.xml"
        << QByteArray("<Nets><netsx key=\"1\" sxema=\"scheme_a\" day=\"30\"/><netsx key=");
    QTest::newRow("outages") << 21 << "lineotkl.xml"
                             << QByteArray("<LineOtkl><Branch id=\"A1\" Date1=\"1\"/><Branch");
    QTest::newRow("reverse flows") << 22 << "revers.xml"
                                   << QByteArray("<Revers><Node number=\"2\"/><Node number=");
    QTest::newRow("transit") << 23 << "tranzit.xml"
                             << QByteArray("<Tranzit><Node number=\"2\"/><Node number=");
}

void TestVariants::damagedListStopsTheMethod()
{
    QFETCH(int, mode);
    QFETCH(QString, list);
    QFETCH(QByteArray, content);
    TestWorkDir wd;
    copyNetwork(wd);
    QVERIFY(wd.write(list, content));
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(mode, ""), 1);
    QCOMPARE(rec.texts(), QStringList{"Файл поврежден -" + wd.file(list)});
    QVERIFY(taskLog(wd).contains("Файл " + list.chopped(4) + ".xml поврежден, расчет не выполнен"));
    QCOMPARE(t->shortReport.size(), 0);
    QVERIFY(!wd.exists("poteri.xml"));
}

VELMOR_TEST_MAIN_CORE(TestVariants)
#include "tst_variants.moc"
