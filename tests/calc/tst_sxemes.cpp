// Losses of the period from design schemes: each listed network file of
// "net" is solved for its days with its own fill factor and temperature,
// and the energies of all schemes are summed.
//
// tests/fixtures/methods/net: scheme_a is slack 1 (110 kV, 115 kV) feeding
// node 2 (20 + j10 MW) over a line of 10 + j4.7 Ohm, district 1. scheme_b
// has that line (X 3.92 Ohm) with 15 + j6 MW, and two 35 kV lines of its
// own, 3 - 4 (2 + j1 MW, 3 + j1.47 Ohm) in district 1 and 5 - 6
// (3 + j1.2 MW, 2 + j0.784 Ohm) in district 2, so its rows for district 1
// at 35 kV and for district 2 have no partner in the sum of scheme_a. At
// the temperatures of the lists below (5 °C for scheme_a, 15 °C for
// scheme_b; line R x (1 + (t - 20) 0.004)) every line has X/R = Q/P, the
// angles are 0 and the start voltages are the solutions.

#include "c_urtask.h"
#include "helper_taskfiles.h"
#include "lossnet.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QRegularExpression>
#include <QtTest>
#include <memory>

using Row = TaskFiles::Row;
using LossNet::lineLoss;

namespace {

void prepare(TestWorkDir& wd, const QList<Row>& schemes)
{
    for (const char* f : {"uzl.xml", "vtv.xml", "region.xml", "distrkor.xml"})
        QVERIFY(wd.copyFixture(QString("methods/") + f, f));
    QVERIFY(wd.copyFixture("methods/net", "net"));
    TaskFiles::writeSettings(wd, {{"temp", "20.0"}});
    TaskFiles::writeTable(wd, "calcnets.xml", "Nets", "netsx", schemes);
}

Row scheme(const QString& key, const QString& file, double kzap, double day, double temp)
{
    return {{"key", key},
            {"sxema", file},
            {"kzap", QString::number(kzap)},
            {"day", QString::number(day)},
            {"temp", QString::number(temp)}};
}

// Line losses of the schemes at 5 and 15 degrees.
const double La = lineLoss(115, 20, 10, 9.4, 4.7);
const double Lb12 = lineLoss(115, 15, 6, 9.8, 3.92);
const double Lb34 = lineLoss(36, 2, 1, 2.94, 1.47);
const double Lb56 = lineLoss(36, 3, 1.2, 1.96, 0.784);

const QStringList summedKeys{"Северный РЭС-110 кВ|1|4", "Северный РЭС-35 кВ|1|2",
                             "Всего по району|1|0",     "Южный РЭС-35 кВ|2|2",
                             "Всего по району|2|0",     "Вся сеть-35 кВ|itog|2",
                             "Вся сеть-110 кВ|itog|4",  "Всего по сети|itog|0",
                             "Поступление от балансирующих узлов|balanse|77"};

QString page(const QString& method)
{
    return "html/Расчет потерь электроэнергии по расчетным схемам (" + method + ").html";
}

} // namespace

class TestSxemes : public QObject {
    Q_OBJECT
private slots:
    void averageLoads();
    void maximumLoads();
    void failedAndRefusedSchemes();
    void noSchemeKeepsResults_data();
    void noSchemeKeepsResults();
    void schemeNotCalculatedStops_data();
    void schemeNotCalculatedStops();
};

// Key 1: scheme_a for 10 days (kzap 0.6, 5 °C), scheme_b for 20 days (0.8,
// 15 °C), with the ending ".xml" left off; the key 2 row is not used.
void TestSxemes::averageLoads()
{
    TestWorkDir wd;
    prepare(wd, {scheme("1", "scheme_a.xml", 0.6, 10, 5), scheme("2", "scheme_a.xml", 0.5, 30, 5),
                 scheme("1", "scheme_b", 0.8, 20, 15)});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(20, ""), 0);
    QCOMPARE(rec.texts(), QStringList());
    QCOMPARE(pTaskPot, 2);
    QCOMPARE(t->shortReport.size(), 2);

    // Mean loads are the energies over the 720 hours of April.
    const double tauA = (0.333 / 0.6 + 0.667) * 240 * 1.03;
    const double tauB = (0.333 / 0.8 + 0.667) * 480 * 1.03;
    const ShablonTable rows = LossNet::resultRows(wd.file("poteri.xml"));
    QCOMPARE(ReadArxivXML(wd.file("poteri.xml")).value(0).type, 2);
    QCOMPARE(LossNet::keys(rows), summedKeys);
    auto check = [&rows](int r, double loss, double load) {
        LOSS_CELL(rows[r], 3, loss);
        LOSS_CELL(rows[r], 5, loss);
        LOSS_CELL(rows[r], 10, loss);
        LOSS_CELL(rows[r], 11, loss + load);
        LOSS_CELL(rows[r], 12, loss + load);
        QCOMPARE(rows[r].value(13).toDouble(), 0.0);
    };
    const double d1 = La * tauA + Lb12 * tauB;
    check(0, d1, 20 * 240 + 15 * 480);
    check(1, Lb34 * tauB, 2 * 480);
    check(2, d1 + Lb34 * tauB, 20 * 240 + 17 * 480);
    check(3, Lb56 * tauB, 3 * 480);
    check(4, Lb56 * tauB, 3 * 480);
    check(5, (Lb34 + Lb56) * tauB, 5 * 480);
    check(6, d1, 20 * 240 + 15 * 480);
    check(7, d1 + (Lb34 + Lb56) * tauB, 20 * 240 + 20 * 480);
    const double postup = 240 * (20 + La) + 480 * (20 + Lb12 + Lb34 + Lb56);
    QVERIFY(std::fabs(t->postup - postup) < 1e-5 * postup);

    // The caption shows the day-weighted fill factor and temperature.
    QVERIFY(std::fabs(t->kz - 22.0 / 30) < 1e-12);
    QVERIFY(std::fabs(t->temp - 350.0 / 30) < 1e-12);
    QVERIFY(QString::fromUtf8(wd.read(page("метод 1")))
                .contains("Коэффициент заполнения = 0.73: температура = 11.7</h3>"));
}

// Key 2: node powers of the scheme files; scheme_b with the fill factor 0.5
// for 10 days.
void TestSxemes::maximumLoads()
{
    TestWorkDir wd;
    prepare(wd, {scheme("1", "scheme_a.xml", 0.6, 10, 5), scheme("2", "scheme_a.xml", 0.5, 30, 5),
                 scheme("2", "scheme_b.xml", 0.5, 10, 15)});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(10, ""), 0);
    QCOMPARE(rec.texts(), QStringList());
    QCOMPARE(pTaskPot, 3);

    const double tau = (0.667 * 0.5 + 0.333) * 0.5 * 720 * 1.04;
    const double tauB = tau / 3;
    const ShablonTable rows = LossNet::resultRows(wd.file("poteri.xml"));
    QCOMPARE(LossNet::keys(rows), summedKeys);
    LOSS_CELL(rows[0], 3, La * tau + Lb12 * tauB);
    LOSS_CELL(rows[0], 11, La * tau + Lb12 * tauB + 20 * 720 + 15 * 240);
    LOSS_CELL(rows[1], 3, Lb34 * tauB);
    LOSS_CELL(rows[1], 11, Lb34 * tauB + 2 * 240);
    LOSS_CELL(rows[7], 10, La * tau + (Lb12 + Lb34 + Lb56) * tauB);
    LOSS_CELL(rows[7], 11, La * tau + (Lb12 + Lb34 + Lb56) * tauB + 20 * 720 + 20 * 240);
    QCOMPARE(t->kz, 0.5);
    QCOMPARE(t->temp, 7.5);
    QVERIFY(wd.exists(page("метод 2")));
}

// Rows without a scheme name are refused, and the method goes on with the
// schemes it has (their days weigh the caption's averages).
void TestSxemes::failedAndRefusedSchemes()
{
    TestWorkDir wd;
    prepare(wd, {scheme("1", "scheme_a.xml", 0.6, 10, 5), scheme("1", "", 0.6, 5, 5),
                 scheme("1", ".xml", 0.6, 5, 5)});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(20, ""), 0);
    QCOMPARE(rec.texts(), (QStringList{"Не учтено строк списка расчетных схем: 2 (подробности в "
                                       "task.log)"}));
    const QStringList log = QString::fromUtf8(wd.read("task.log")).split('\n');
    QVERIFY(log.contains("Строка 2 списка расчетных схем (схема ): не задано имя схемы, строка "
                         "не учтена"));

    const double tauA = (0.333 / 0.6 + 0.667) * 240 * 1.03;
    const ShablonTable rows = LossNet::resultRows(wd.file("poteri.xml"));
    QCOMPARE(LossNet::keys(rows), (QStringList{"Северный РЭС-110 кВ|1|4", "Всего по району|1|0",
                                               "Вся сеть-110 кВ|itog|4", "Всего по сети|itog|0",
                                               "Поступление от балансирующих узлов|balanse|77"}));
    LOSS_CELL(rows[3], 10, La * tauA);
    QVERIFY(std::fabs(t->postup - 240 * (20 + La)) < 1e-5 * t->postup);
    QCOMPARE(t->kz, 0.6);
    QCOMPARE(t->temp, 5.0);
    QVERIFY(QString::fromUtf8(wd.read(page("метод 1")))
                .contains("<caption><h3 align = 'left'>Не учтены расчетные схемы:  (дней: 5), "
                          ".xml (дней: 5)</h3></caption>"));
}

void TestSxemes::schemeNotCalculatedStops_data()
{
    QTest::addColumn<QList<Row>>("schemes");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("pageKept"); // stopped before the method began
    QTest::newRow("missing file")
        << QList<Row>{scheme("1", "scheme_a", 0.6, 15, 5), scheme("1", "nosuch", 0.5, 10, -10)}
        << QStringList{"Расчетная схема nosuch (calcnets.xml): нет файла net/nosuch.xml, расчет не "
                       "выполнен"}
        << true;
    QTest::newRow("missing file, the only scheme")
        << QList<Row>{scheme("1", "nosuch", 0.6, 30, 5)}
        << QStringList{"Расчетная схема nosuch (calcnets.xml): нет файла net/nosuch.xml, расчет не "
                       "выполнен"}
        << true;
    QTest::newRow("damaged file")
        << QList<Row>{scheme("1", "scheme_a", 0.6, 15, 5), scheme("1", "cut", 0.9, 5, 30)}
        << QStringList{"Файл поврежден -net/cut.xml",
                       "Расчетная схема cut (calcnets.xml): файл net/cut.xml поврежден, расчет не "
                       "выполнен"}
        << true;
    QTest::newRow("temperature out of range")
        << QList<Row>{scheme("1", "scheme_a", 0.6, 15, 5000)}
        << QStringList{"Расчетная схема scheme_a (calcnets.xml): температура temp = 5000 вне "
                       "-50..50, расчет не выполнен"}
        << true;
    QTest::newRow("temperature below the range")
        << QList<Row>{scheme("1", "scheme_a", 0.6, 15, -50.5)}
        << QStringList{"Расчетная схема scheme_a (calcnets.xml): температура temp = -50.5 вне "
                       "-50..50, расчет не выполнен"}
        << true;
    QTest::newRow("regime not solved")
        << QList<Row>{scheme("1", "scheme_a", 0.6, 15, 5), scheme("1", "heavy", 0.6, 10, 5)}
        << QStringList{"Ошибка при контроле исходной информации\nВ расчете нет включенных ветвей",
                       "Расчетная схема heavy не рассчитана, расчет не выполнен"}
        << false;
    Row noTemp = scheme("1", "scheme_a", 0.6, 15, 5);
    noTemp["temp"] = "";
    QTest::newRow("temperature empty")
        << QList<Row>{noTemp}
        << QStringList{"Расчетная схема scheme_a (calcnets.xml): не задана температура temp, "
                       "расчет не выполнен"}
        << true;
}

// A scheme that is missing, damaged, out of the temperature range or not
// solved stops the method: without its days the sum would pass for the
// period's losses. The last result stays as it was.
void TestSxemes::schemeNotCalculatedStops()
{
    QFETCH(QList<Row>, schemes);
    QFETCH(QStringList, texts);
    QFETCH(bool, pageKept);
    TestWorkDir wd;
    prepare(wd, schemes);
    const QByteArray b = wd.read("net/scheme_b.xml");
    QVERIFY(wd.write("net/cut.xml", b.left(b.lastIndexOf("<Branch") + 20)));
    // Its only line switched off, the load node has no regime.
    QVERIFY(wd.write("net/heavy.xml", wd.read("net/scheme_a.xml").replace("State=\"Вкл\"", "State=\"Откл\"")));
    QVERIFY(wd.write(page("метод 1"), "<html>earlier</html>"));
    QVERIFY(wd.write("poteri.xml", "<ArxivPot/>"));
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(20, ""), 1);
    for (QString& text : texts)
        text.replace("поврежден -", "поврежден -" + wd.path());
    QStringList shown = rec.texts();
    if (!pageKept)
        shown = shown.filter(QRegularExpression("^(Ошибка при|Расчетная схема)"));
    QCOMPARE(shown, texts);
    const QStringList log = QString::fromUtf8(wd.read("task.log")).split('\n');
    QVERIFY2(log.contains(texts.last()), qPrintable(log.join('\n')));
    QVERIFY(log.contains("*** Ошибка расчета ***"));
    QCOMPARE(wd.read("poteri.xml"), QByteArray("<ArxivPot/>"));
    // A scheme that fails midway leaves the earlier page too.
    QCOMPARE(wd.read(page("метод 1")), QByteArray("<html>earlier</html>"));
}

// Without a scheme that gives a regime there is no result, and the earlier
// page and "poteri.xml" stay as they were.
void TestSxemes::noSchemeKeepsResults_data()
{
    QTest::addColumn<bool>("writeList");
    QTest::addColumn<QList<Row>>("schemes");
    QTest::addColumn<QStringList>("texts");
    const QString none = "Нет рассчитанных расчетных схем, результат не получен";
    QTest::newRow("no row of the method")
        << true << QList<Row>{scheme("2", "scheme_a.xml", 0.5, 30, 5)} << QStringList{none};
    QTest::newRow("no list") << false << QList<Row>{}
                             << QStringList{"Отсутствует файл -calcnets.xml", none};
}

void TestSxemes::noSchemeKeepsResults()
{
    QFETCH(bool, writeList);
    QFETCH(QList<Row>, schemes);
    QFETCH(QStringList, texts);
    TestWorkDir wd;
    prepare(wd, schemes);
    if (!writeList)
        QVERIFY(QFile::remove(wd.file("calcnets.xml")));
    QVERIFY(wd.write(page("метод 1"), "<html>earlier</html>"));
    QVERIFY(wd.write("poteri.xml", "<ArxivPot/>"));
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(20, ""), 1);
    for (QString& text : texts)
        text.replace("файл -", "файл -" + wd.path());
    QCOMPARE(rec.texts(), texts);
    QCOMPARE(wd.read("poteri.xml"), QByteArray("<ArxivPot/>"));
    QCOMPARE(wd.read(page("метод 1")), QByteArray("<html>earlier</html>"));
}

VELMOR_TEST_MAIN_CORE(TestSxemes)
#include "tst_sxemes.moc"
