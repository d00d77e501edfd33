// Corona losses: the energy of one line from the construction tables, the
// voltage factor, the weather shares and the period's share of the year;
// the booking per district and class; the page; and the way insulation and
// corona losses reach the loss rows of a loss calculation.

#include "c_urtask.h"
#include "helper_taskfiles.h"
#include "lossarchive.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>
#include <cmath>
#include <memory>

using Row = TaskFiles::Row;

namespace {

const QString pageName = "html/Расчет потерь электроэнергии на корону.html";

Row line(const QString& urab, const QString& S, const QString& konstr, const QString& dl,
         const QString& otkl = "0", const QString& w1 = "0", const QString& w2 = "0",
         const QString& w3 = "0", const QString& raion = "1")
{
    return Row{{"name", "ВЛ"}, {"raion", raion}, {"urab", urab}, {"otkl", otkl}, {"S", S},
               {"konstr", konstr}, {"dl", dl}, {"npl", "1"}, {"w1", w1}, {"w2", w2}, {"w3", w3}};
}

double Ku(double U, double Un)
{
    return 6.88 * U * U / (Un * Un) - 5.88 * U / Un;
}

// Split whose April share is 8 % and whose year is the whole.
void writeSplit(TestWorkDir& wd)
{
    TaskFiles::writeTable(wd, "distrkor.xml", "DistrKor", "Distr",
                          {Row{{"d1", "10"}, {"d2", "10"}, {"d3", "9"}, {"d4", "8"}, {"d5", "7"},
                               {"d6", "6"}, {"d7", "6"}, {"d8", "7"}, {"d9", "8"}, {"d10", "9"},
                               {"d11", "10"}, {"d12", "10"}, {"god", "100"}}});
}

} // namespace

class TestKorona : public QObject {
    Q_OBJECT
private slots:
    void oneLine_data();
    void oneLine();
    void bookingAndPage();
    void inputRanges_data();
    void inputRanges();
    void classOnlyCoronaFills();
    void coronaTotalsAreTheRowsSum();
    void insulationAndCoronaInLossRows();
    void periodShare_data();
    void periodShare();
};

void TestKorona::oneLine_data()
{
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("period");
    QTest::addColumn<double>("E");
    QTest::addColumn<int>("cls");
    // April 2024 (30 days), share 8 %; weather district 6.
    QTest::newRow("110 kV, construction 0, worked case")
        << line("110", "120", "0", "10") << "3" << 0.55 * 0.08 * 10 << 3;
    QTest::newRow("115 kV keeps Un 110")
        << line("115", "120", "0", "10") << "3" << 0.55 * Ku(115, 110) * 0.08 * 10 << 3;
    QTest::newRow("weather shares 10, 5, 2")
        << line("110", "120", "0", "10", "0", "10", "5", "2") << "3"
        << (0.013 * 83 + 0.017 * 10 + 0.04 * 5 + 0.69 * 2) * 0.01 * 10 * 0.08 << 3;
    // A share with a fraction is taken as written, with a comma as well.
    QTest::newRow("weather share 12,5")
        << line("110", "120", "0", "10", "0", "12,5", "5", "2") << "3"
        << (0.013 * 80.5 + 0.017 * 12.5 + 0.04 * 5 + 0.69 * 2) * 0.01 * 10 * 0.08 << 3;
    QTest::newRow("shares over 100: negative fair weight")
        << line("110", "120", "0", "10", "0", "60", "30", "20") << "3"
        << (0.013 * -10 + 0.017 * 60 + 0.04 * 30 + 0.69 * 20) * 0.01 * 10 * 0.08 << 3;
    QTest::newRow("150 kV: Un 154, 6 days off, section 2 × reference")
        << line("150", "370", "4", "5", "6") << "3"
        << 3.9 * Ku(150, 154) * 0.08 * (370.0 * 5 / 185 * 24 / 30) << 4;
    QTest::newRow("330 kV construction 11: Un 220, Ku 6.66")
        << line("330", "800", "11", "1") << "3" << 27.5 * 6.66 * 0.08 * 1 << 5;
    QTest::newRow("500 kV construction 12")
        << line("500", "1200", "12", "2") << "3" << 74.2 * Ku(500, 220) * 0.08 * 2 << 5;
    QTest::newRow("off the whole month") << line("110", "120", "0", "10", "30") << "3" << 0.0 << 3;
    QTest::newRow("off longer than the month") << line("110", "120", "0", "10", "45") << "3" << 0.0 << 3;
    QTest::newRow("year 2024: whole annual loss, 8 days off")
        << line("220", "300", "6", "4", "8") << "12" << 10.4 * Ku(220, 220) * 1.0 * 4 * 358 / 366
        << 5;
}

// The page shows the line's energy; the booked power is its mean over the
// hours of the period, so the loss rows (power × hours) carry the same
// energy for a month and for the year.
void TestKorona::oneLine()
{
    QFETCH(Row, row);
    QFETCH(QString, period);
    QFETCH(double, E);
    QFETCH(int, cls);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    writeSplit(wd);
    TaskFiles::writeSettings(wd, {{"period", period}});
    TaskFiles::writeTable(wd, "korona.xml", "kors", "korona", {row});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    t->CalcKorona();
    QCOMPARE(rec.count(), 0);
    const double hours = 24.0 * (period == "12" ? 366 : 30);
    for (int k = 0; k < 11; ++k) {
        const double expected = k == cls ? E / hours : 0.0;
        QVERIFY2(std::fabs(t->raionKor[0][k] - expected) <= 1e-12 * (1 + std::fabs(expected)),
                 qPrintable(QString("class %1: %2 instead of %3")
                                .arg(k)
                                .arg(t->raionKor[0][k], 0, 'g', 12)
                                .arg(expected, 0, 'g', 12)));
    }
    // The page is in place once the task has ended.
    t.reset();
    const QString page = QString::fromUtf8(wd.read(pageName));
    QVERIFY(page.contains("<td align='center'>" + QString::number(E, 'f', 3)
                          + "</span></p></tr>\n<tr BGCOLOR = '#BBFFFF'>"));
}

// Rows are reported and totalled whatever their district; a line books to
// the first entry of its number that the loss rows report (print not
// empty), "0" as well as "1"; an entry left out of the reports books nothing.
void TestKorona::bookingAndPage()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    writeSplit(wd);
    TaskFiles::writeSettings(wd, {});
    TaskFiles::writeTable(wd, "region.xml", "regions", "region",
                          {Row{{"number", "1"}, {"name", "А"}, {"print", ""}},
                           Row{{"number", "1"}, {"name", "Б"}, {"print", "0"}},
                           Row{{"number", "1"}, {"name", "В"}, {"print", "1"}},
                           Row{{"number", "2"}, {"name", "Г"}, {"print", ""}}});
    Row a = line("110", "120", "0", "10");
    a["name"] = "ВЛ <А>";
    a["npl"] = "2";
    Row b = line("110", "120", "3", "2.5", "0", "0", "0", "0", "2");
    TaskFiles::writeTable(wd, "korona.xml", "kors", "korona", {a, b});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    t->CalcKorona();
    QCOMPARE(rec.count(), 0);
    const double Ea = 0.55 * 0.08 * 10, Eb = 0.48 * 0.08 * 2.5;
    QCOMPARE(t->raionKor[0], t->zero11);
    QVERIFY(std::fabs(t->raionKor[1][3] - Ea / 720) < 1e-15);
    QCOMPARE(t->raionKor[2], t->zero11);
    QCOMPARE(t->raionKor[3], t->zero11);
    t.reset();

    const QString page = QString::fromUtf8(wd.read(pageName));
    const QString td = "<td align='center'>", end = "</span></p>";
    QString rowA = "<tr BGCOLOR = '#FFFFFF'>";
    for (const QString& v : {"ВЛ &lt;А&gt;", "1", "110", "0", "120", "110ст-1х120", "10", "2", "0",
                             "0", "0", "0.440"})
        rowA += td + v + end;
    QVERIFY(page.contains(rowA + "</tr>\n"));
    QVERIFY(page.contains(td + "110жб/2ц-1х120" + end));
    const QString bold = td + "<span style=\" font-weight:600; \">";
    QVERIFY(page.contains("<tr BGCOLOR = '#BBFFFF'>" + bold + "Всего" + end
                          + "<td></td><td></td><td></td><td></td><td></td>" + bold + "12.50" + end
                          + bold + "3" + end + "<td></td><td></td><td></td>" + bold
                          + QString::number(Ea + Eb, 'f', 3) + end + "</tr>\n</table>\n"));
    QVERIFY(page.contains("<th colspan=\"3\">Погодные условия, %</th>"));
}

// Values the tables have no entry for, and a district the list does not
// hold, are input errors named like the other ranges: through the corona
// window's own call and through a regime run with corona losses on, the
// calculation stops and every result file stays as it was.
void TestKorona::inputRanges_data()
{
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("named");
    QTest::addColumn<bool>("refused");
    const Row ok = line("110", "120", "0", "10");
    auto with = [&ok](const QString& col, const QString& v) {
        Row r = ok;
        r[col] = v;
        return r;
    };
    const QString range = "Значение вне допустимых пределов (";
    QTest::newRow("section 5e8") << with("S", "5e8") << range + "больше 0 до 2400) в файле korona.xml: линия ВЛ, столбец S = \"5e8\"" << true;
    QTest::newRow("section 0") << with("S", "0") << range + "больше 0 до 2400)" << true;
    QTest::newRow("section -1") << with("S", "-1") << range + "больше 0 до 2400)" << true;
    QTest::newRow("section 2400.5") << with("S", "2400.5") << range + "больше 0 до 2400)" << true;
    QTest::newRow("section 2400") << with("S", "2400") << QString() << false;
    QTest::newRow("section 0.5") << with("S", "0.5") << QString() << false;
    QTest::newRow("construction 14") << with("konstr", "14") << range + "от 0 до 13)" << true;
    QTest::newRow("construction -1") << with("konstr", "-1") << range + "от 0 до 13)" << true;
    QTest::newRow("construction 13") << with("konstr", "13") << QString() << false;
    QTest::newRow("district 7, not in the list")
        << with("raion", "7")
        << "Района нет в списке районов (region.xml) в файле korona.xml: линия ВЛ, столбец raion = \"7\""
        << true;
    QTest::newRow("district empty") << with("raion", "")
                                    << "Района нет в списке районов (region.xml)" << true;
    QTest::newRow("district 2") << with("raion", "2") << QString() << false;
    // The voltage factor 6.88x² - 5.88x (x = urab/Un) is not positive up
    // to x = 5.88/6.88: 94.01 kV with Un 110, 188.02 kV with Un 220.
    auto at = [&ok](const QString& urab, const QString& konstr, const QString& S) {
        Row r = ok;
        r["urab"] = urab;
        r["konstr"] = konstr;
        r["S"] = S;
        return r;
    };
    const QString low = "Рабочее напряжение вне области формулы потерь на корону (коэффициент "
                        "6.88x² - 5.88x при x = urab/";
    const QString cell = " в файле korona.xml: линия ВЛ, район 1, столбец urab = ";
    QTest::newRow("90 kV, Un 110") << at("90", "0", "120")
                                   << low + "110 не больше 0; для Un 110 кВ напряжение должно быть "
                                            "больше 94.0 кВ)" + cell + "\"90\"" << true;
    QTest::newRow("50 kV") << at("50", "0", "120") << low + "110" << true;
    QTest::newRow("94 kV") << at("94", "0", "120") << low + "110" << true;
    QTest::newRow("94.1 kV") << at("94.1", "0", "120") << QString() << false;
    QTest::newRow("185 kV on 220, Un 220") << at("185", "6", "300")
                                           << low + "220 не больше 0; для Un 220 кВ напряжение "
                                                    "должно быть больше 188.0 кВ)" << true;
    QTest::newRow("188.1 kV on 220") << at("188.1", "6", "300") << QString() << false;
    // Above the highest operating voltage of the construction's class.
    const QString high = "Рабочее напряжение выше наибольшего рабочего напряжения ";
    QTest::newRow("126 kV on 110") << at("126", "0", "120") << QString() << false;
    QTest::newRow("126.5 kV on 110") << at("126.5", "3", "120")
                                     << high + "126 кВ конструкции 110жб/2ц-1х120" + cell
                                            + "\"126.5\"" << true;
    QTest::newRow("9999 kV on 110") << at("9999", "0", "120") << high + "126 кВ" << true;
    QTest::newRow("170 kV on 154") << at("170", "5", "185") << QString() << false;
    QTest::newRow("171 kV on 154") << at("171", "4", "185") << high + "170 кВ конструкции 154-1х185"
                                   << true;
    QTest::newRow("252 kV on 220") << at("252", "10", "1500") << QString() << false;
    QTest::newRow("253 kV on 220") << at("253", "9", "300") << high + "252 кВ" << true;
    QTest::newRow("363 kV on 330") << at("363", "11", "800") << QString() << false;
    QTest::newRow("364 kV on 330") << at("364", "11", "800") << high + "363 кВ" << true;
    QTest::newRow("525 kV on 500") << at("525", "13", "2400") << QString() << false;
    QTest::newRow("526 kV on 500") << at("526", "12", "1200") << high + "525 кВ" << true;
}

void TestKorona::inputRanges()
{
    QFETCH(Row, row);
    QFETCH(QString, named);
    QFETCH(bool, refused);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    writeSplit(wd);
    TaskFiles::writeTable(wd, "korona.xml", "kors", "korona", {row});
    QDir(wd.path()).mkpath("html");
    const QByteArray oldPage = "<html>старая страница</html>";
    QVERIFY(wd.write(pageName, oldPage));

    // The corona window's call.
    TaskFiles::writeSettings(wd, {});
    {
        DialogRecorder rec;
        std::unique_ptr<C_URtask> t(new C_URtask);
        QCOMPARE(t->runKorona() != 0, refused);
        t.reset();
        if (refused) {
            QCOMPARE(rec.count(), 1);
            QVERIFY2(rec.texts().value(0).startsWith(named), qPrintable(rec.texts().value(0)));
            QVERIFY(rec.texts().value(0).endsWith("Расчет не выполнен"));
            QCOMPARE(wd.read(pageName), oldPage);
            QVERIFY(wd.read("task.log").contains(named.toUtf8()));
        } else {
            QCOMPARE(rec.count(), 0);
            QVERIFY(wd.read(pageName) != oldPage);
        }
    }
    if (!refused)
        return;

    // A run with corona losses on: every result stays, byte for byte.
    QVERIFY(wd.write(pageName, oldPage));
    for (const char* f : {"uzl.xml", "vtv.xml", "region.xml"})
        QVERIFY(wd.copyFixture(QString("poteri/") + f, f));
    TaskFiles::writeSettings(wd, {{"Korona", "1"}});
    QVERIFY(wd.write("poteri.xml", "<старый/>"));
    QVERIFY(wd.write("regim.xml", "<старый/>"));
    for (int mode : {1, 2, 3, 11, 12}) {
        DialogRecorder rec;
        std::unique_ptr<C_URtask> t(new C_URtask);
        QCOMPARE(t->mainUR(mode, ""), 1);
        t.reset();
        QVERIFY2(rec.texts().value(0).startsWith(named), qPrintable(rec.texts().join('|')));
        QCOMPARE(wd.read(pageName), oldPage);
        QCOMPARE(wd.read("poteri.xml"), QByteArray("<старый/>"));
        QCOMPARE(wd.read("regim.xml"), QByteArray("<старый/>"));
        QCOMPARE(QDir(wd.file("html")).entryList(QDir::Files),
                 QStringList{"Расчет потерь электроэнергии на корону.html"});
    }
}

// A corona line of a class no element of its district fills: the class
// gets its row, and the district's and the network's totals carry its
// energy. Network of tests/fixtures/poteri: district 1 has 110 kV only.
void TestKorona::classOnlyCoronaFills()
{
    TestWorkDir wd;
    for (const char* f : {"uzl.xml", "vtv.xml", "region.xml"})
        QVERIFY(wd.copyFixture(QString("poteri/") + f, f));
    writeSplit(wd);
    TaskFiles::writeSettings(wd, {{"temp", "20.0"}, {"Korona", "1"}});
    // 230 kV: Un 220, Ku by the formula; construction 6 (220 kV, 300 mm²),
    // 300 mm², 10 km.
    TaskFiles::writeTable(wd, "korona.xml", "kors", "korona",
                          {line("110", "120", "0", "10"), line("230", "300", "6", "10")});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(12, ""), 0);
    t.reset();
    const double E110 = 0.55 * 0.08 * 10;
    const double E230 = 10.4 * Ku(230, 220) * 0.08 * 10;
    const double tol = 720 * 0.5e-7;
    const ShablonTable rows = ReadArxivXML(wd.file("poteri.xml")).value(0).rows;
    QMap<QString, QStringList> byKey;
    for (const QStringList& r : rows)
        byKey[r.value(1) + "|" + r.value(2)] = r;
    // Class 6 is "220 кВ" (class index 5).
    QVERIFY2(byKey.contains("1|6"), qPrintable(QStringList(byKey.keys()).join(' ')));
    QCOMPARE(byKey["1|6"].value(0), QString("Северный РЭС-220 кВ"));
    QVERIFY(std::fabs(byKey["1|6"].value(8).toDouble() - E230) <= tol);
    QVERIFY(byKey["1|6"].value(3).isEmpty());
    QVERIFY(std::fabs(byKey["1|4"].value(8).toDouble() - E110) <= tol);
    QVERIFY(std::fabs(byKey["1|0"].value(8).toDouble() - (E110 + E230)) <= tol);
    QVERIFY(std::fabs(byKey["itog|6"].value(8).toDouble() - E230) <= tol);
    QVERIFY(std::fabs(byKey["itog|0"].value(8).toDouble() - (E110 + E230)) <= tol);
}

// The network's corona cells are the sums of the districts' cells shown:
// no line can book a loss below 0 that a district row hides. Network of
// tests/fixtures/poteri, districts 1 and 2.
void TestKorona::coronaTotalsAreTheRowsSum()
{
    TestWorkDir wd;
    for (const char* f : {"uzl.xml", "vtv.xml", "region.xml"})
        QVERIFY(wd.copyFixture(QString("poteri/") + f, f));
    writeSplit(wd);
    TaskFiles::writeSettings(wd, {{"temp", "20.0"}, {"Korona", "1"}});
    TaskFiles::writeTable(wd, "korona.xml", "kors", "korona",
                          {line("110", "120", "0", "10"),
                           line("100", "120", "0", "5", "0", "0", "0", "0", "2"),
                           line("95", "120", "0", "4", "0", "0", "0", "0", "2")});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(12, ""), 0);
    t.reset();
    // x = 100/110: Ku = 6.88 * 0.826446 - 5.88 * 0.909091 = 0.340496;
    // x = 95/110: Ku = 6.88 * 0.745868 - 5.88 * 0.863636 = 0.053388.
    const double E1 = 0.55 * 0.08 * 10;
    const double E2 = 0.55 * 0.340496 * 0.08 * 5 + 0.55 * 0.053388 * 0.08 * 4;
    const double tol = 720 * 0.5e-7 + 1e-5;
    QMap<QString, double> kor;
    for (const QStringList& r : ReadArxivXML(wd.file("poteri.xml")).value(0).rows)
        kor[r.value(1) + "|" + r.value(2)] = r.value(8).toDouble();
    QVERIFY(std::fabs(kor["1|4"] - E1) <= tol);
    QVERIFY(std::fabs(kor["2|4"] - E2) <= tol);
    QVERIFY(std::fabs(kor["itog|4"] - (kor["1|4"] + kor["2|4"])) <= tol);
    QVERIFY(std::fabs(kor["itog|0"] - (kor["1|0"] + kor["2|0"])) <= tol);
    QVERIFY(std::fabs(kor["itog|0"] - (E1 + E2)) <= tol);
}

// A task built with both settings on computes both at construction, before
// any mode; the average-load mode then runs and its loss rows carry the
// insulation and corona energies of the pages in their district and class.
// Network of tests/fixtures/poteri: a 110 kV line in district 1 (here also
// a corona line) and a 35 kV line in district 2 (here a cable).
void TestKorona::insulationAndCoronaInLossRows()
{
    TestWorkDir wd;
    for (const char* f : {"uzl.xml", "vtv.xml", "region.xml"})
        QVERIFY(wd.copyFixture(QString("poteri/") + f, f));
    writeSplit(wd);
    TaskFiles::writeSettings(wd, {{"temp", "20.0"}, {"Izol", "1"}, {"Korona", "1"}});
    QByteArray vtv = wd.read("vtv.xml");
    vtv.replace("Unom=\"35\" L=\"\" S=\"300\" Info=\"\"",
                "Unom=\"35\" L=\"5\" S=\"300\" Info=\"АПвП-3х120\"");
    QVERIFY(wd.write("vtv.xml", vtv));
    TaskFiles::writeTable(wd, "kat_lin.xml", "katalog_wire", "Wire",
                          {Row{{"name", "АПвП-3х120"}, {"Unom", "35"}, {"S", "120"}, {"KL", "1"}}});
    TaskFiles::writeTable(wd, "korona.xml", "kors", "korona", {line("110", "120", "0", "10")});

    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    // The construction's pages wait for the run's end, with its results.
    QVERIFY(!wd.exists("html/Расчет потерь электроэнергии в изоляции кабельных линий.html"));
    QVERIFY(!wd.exists(pageName));
    QVERIFY(!wd.exists("task.log"));
    QCOMPARE(t->mainUR(12, ""), 0);
    QVERIFY(wd.exists("html/Расчет потерь электроэнергии в изоляции кабельных линий.html"));
    QVERIFY(wd.exists(pageName));
    QCOMPARE(rec.count(), 0);
    QVERIFY(!t->taskLog.join("\n").contains("Недоступно"));

    // 35 kV: voltage band 25-45, 120 mm² band 100-130: 4660 kWh/km a year.
    const double Eiz = 4660 * 5 / 8640000.0 * 720;
    const double Ekor = 0.55 * 0.08 * 10;
    // The regime's loss rows hold powers to 7 decimals (MW) before they
    // become energies over 720 h.
    const double tol = 720 * 0.5e-7;
    const ShablonTable rows = ReadArxivXML(wd.file("poteri.xml")).value(0).rows;
    QStringList seen;
    for (const QStringList& r : rows) {
        const QString key = r.value(1) + "|" + r.value(2);
        seen << key;
        const bool iz = key == "2|2" || key == "2|0" || key == "itog|2" || key == "itog|0";
        const bool kor = key == "1|4" || key == "1|0" || key == "itog|4" || key == "itog|0";
        if (key == "balanse|77")
            continue;
        QVERIFY2(iz ? std::fabs(r.value(7).toDouble() - Eiz) <= tol : r.value(7).isEmpty(),
                 qPrintable(key + " pot_iz " + r.value(7)));
        QVERIFY2(kor ? std::fabs(r.value(8).toDouble() - Ekor) <= tol : r.value(8).isEmpty(),
                 qPrintable(key + " pot_kor " + r.value(8)));
    }
    QCOMPARE(seen, (QStringList{"1|4", "1|0", "2|2", "2|0", "itog|2", "itog|4", "itog|0",
                                "balanse|77"}));
    // The no-load sum of the network total takes both.
    const QStringList total = rows.value(6);
    QCOMPARE(total.value(0), QString("Всего по сети"));
    const double shunt = 115.0 * 115.0 * 10e-6 * 720;
    QVERIFY(std::fabs(total.value(9).toDouble() - (shunt + Eiz + Ekor)) < 1e-3);
}

void TestKorona::periodShare_data()
{
    QTest::addColumn<QString>("korona");
    QTest::addColumn<QString>("share");
    QTest::addColumn<double>("kDistr"); // -1: refused
    QTest::newRow("on, 8.5") << "1" << "8.5" << 0.085;
    QTest::newRow("on, 8") << "1" << "8" << 0.08;
    QTest::newRow("on, empty") << "1" << "" << -1.0;
    QTest::newRow("on, text") << "1" << "восемь" << -1.0;
    // Without corona losses the share is read by the same rule and used by
    // nothing; a cell it cannot take leaves the default and stops nothing.
    QTest::newRow("off, 8.5") << "0" << "8.5" << 0.085;
    QTest::newRow("off, 8,5") << "0" << "8,5" << 0.085;
    QTest::newRow("off, empty") << "0" << "" << 0.08;
    QTest::newRow("off, text") << "0" << "восемь" << 0.08;
    QTest::newRow("off, 7") << "0" << "7" << 0.07;
}

// With corona losses on, the April share is a real number; an empty or
// non-numeric one stops every calculation as an input error naming the
// month, and the corona window's calculation gives no page.
void TestKorona::periodShare()
{
    QFETCH(QString, korona);
    QFETCH(QString, share);
    QFETCH(double, kDistr);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, {{"Korona", korona}});
    TaskFiles::writeTable(wd, "distrkor.xml", "DistrKor", "Distr",
                          {Row{{"d1", "10"}, {"d2", "10"}, {"d3", "9"}, {"d4", share},
                               {"d5", "7"}, {"d6", "6"}, {"d7", "6"}, {"d8", "7"}, {"d9", "8"},
                               {"d10", "9"}, {"d11", "10"}, {"d12", "10"}, {"god", "100"}}});
    TaskFiles::writeTable(wd, "korona.xml", "kors", "korona", {line("110", "120", "0", "10")});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    if (kDistr >= 0) {
        QVERIFY(t->settingsOk());
        QCOMPARE(t->kDistr, kDistr);
        if (korona == "1")
            QCOMPARE(t->raionKor[0][3], 0.55 * kDistr * 10 / 720);
        return;
    }
    const QString error = "Неверная доля потерь на корону за период Апрель в distrkor.xml: \""
                          + share + "\"";
    QCOMPARE(t->settingsError, error);
    QVERIFY(!wd.exists(pageName));
    QCOMPARE(t->raionKor[0][3], 0.0);
    QCOMPARE(t->mainUR(2, ""), 1);
    QCOMPARE(rec.texts(), QStringList{error});
    QVERIFY(QString::fromUtf8(wd.read("task.log")).contains("*** Ошибка расчета ***"));
    rec.clear();
    t->CalcKorona();
    QCOMPARE(rec.texts(), QStringList{error});
    QVERIFY(!wd.exists(pageName));
}

VELMOR_TEST_MAIN_CORE(TestKorona)
#include "tst_korona.moc"
