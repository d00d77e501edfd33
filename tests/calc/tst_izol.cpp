// Cable insulation losses: which branches count, the specific losses by
// voltage and cross-section band, the booking per district and class, and
// the page.
//
// tests/fixtures/izol: a catalogue with cables of 6.3, 10, 15 and 110 kV, an
// overhead wire, a cable too large for the table and a mark entered twice;
// four districts ("2" first not admitted, then admitted; "3" not admitted);
// seventeen branches of which eight count (see the table of the test).

#include "c_urtask.h"
#include "helper_taskfiles.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>
#include <cmath>
#include <memory>

using Row = TaskFiles::Row;

namespace {

const QString pageName = "html/Расчет потерь электроэнергии в изоляции кабельных линий.html";

// Annual kWh per km → MW for a cable of L km, as booked.
double mw(double perKm, double L)
{
    return perKm * L / 8640000.0;
}

QString cellText(const QString& text)
{
    return "<td align='center'>" + text + "</span></p>";
}

} // namespace

class TestIzol : public QObject {
    Q_OBJECT
private slots:
    void bookedAndReported();
    void oneCableByHand();
    void missingTables();
    void damagedBranchTable();
};

// Built during construction when the settings ask for it; every branch of
// the fixture either counts with the value of its bands or is left out.
void TestIzol::bookedAndReported()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    for (const char* f : {"kat_lin.xml", "vtv.xml", "region.xml"})
        QVERIFY(wd.copyFixture(QString("izol/") + f, f));
    TaskFiles::writeSettings(wd, {{"Izol", "1"}}); // April 2024: 30 days
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(rec.count(), 0);
    TaskFiles::settle(*t);
    QVERIFY(wd.exists(pageName));

    // Counted, in branch order (voltage band, cross-section band → kWh/km):
    //  1 10 kV 95 mm² 2.5 km      (1, 6) 990
    //  2 10 kV 100 mm² (a bound)  (1, 7) 1080
    //  3 district "2": the admitted second entry
    // 10 15 kV 500 mm² 2 km       (2, 13) 4000, the 17-25 kV value
    // 11 110 kV 240 mm² 3 km      (6, 10) 32400, voltage class 3
    // 12 6.3 kV 95 mm² 4 km       (0, 6) 550
    // 15 the repeated mark takes its later row, 150 mm² (1, 8) 1170; empty TR1 is a line
    // 16 no length: a row of 0.000
    // Left out: district not admitted (4) or unknown (14), switched off (5),
    // state not "Вкл" (17), transformer (6), overhead wire (7), 2000 mm² (8),
    // "6" against the catalogue's "6.3" (9), no mark (13).
    const double d1c0 = mw(990, 2.5) + mw(1080, 1) + mw(4000, 2) + mw(550, 4) + mw(1170, 2);
    const double d1c3 = mw(32400, 3);
    const double d2c0 = mw(990, 1);
    QCOMPARE(t->raionIzol.size(), 4);
    auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-12; };
    QVERIFY2(near(t->raionIzol[0][0], d1c0), qPrintable(QString::number(t->raionIzol[0][0], 'g', 15)));
    QVERIFY(near(t->raionIzol[0][3], d1c3));
    QVERIFY(near(t->raionIzol[2][0], d2c0));
    for (int d : {1, 3})
        QCOMPARE(t->raionIzol[d], t->zero11);
    for (int k : {1, 2, 4, 5, 6, 7, 8, 9, 10})
        QCOMPARE(t->raionIzol[0][k], 0.0);

    const QString page = QString::fromUtf8(wd.read(pageName));
    QVERIFY(page.contains("<caption><h2 align = 'left'>Расчетный период: Апрель 2024 года</h2>"));
    QVERIFY(page.contains("<tr><th rowspan=\"3\"><br>Название линии</th><th rowspan=\"3\"><br>Район"
                          "</th><th rowspan=\"3\">Номинальное<br>напряжение,<br>кВ</th><th rowspan="
                          "\"3\">Марка<br>провода</th><th rowspan=\"3\">Суммарная<br>длина<br>линий,"
                          " км</th><th rowspan=\"3\">Потери<br>эл.энергии,<br>тыс.кВтч</th></tr>\n"
                          "<tr></tr>\n<tr></tr>\n"));
    QStringList names;
    for (const QString& part : page.split("<tr BGCOLOR = '#FFFFFF'>").mid(1))
        names << part.section("</span></p>", 0, 0).mid(QString("<td align='center'>").size());
    QCOMPARE(names, (QStringList{"КЛ-1", "КЛ-2", "КЛ-3", "КЛ-10", "КЛ-11", "КЛ-12", "КЛ-15",
                                 "КЛ &lt;16&gt;"}));
    // Texts as in the table, the energy of the period: 24 h × 30 days × a.
    QVERIFY(page.contains("<tr BGCOLOR = '#FFFFFF'>" + cellText("КЛ-12") + cellText("1")
                          + cellText("6.3") + cellText("АСБ-3х95") + cellText("4")
                          + cellText(QString::number(720 * mw(550, 4), 'f', 3)) + "</tr>\n"));
    QVERIFY(page.contains(cellText("") + cellText(QString::number(0.0, 'f', 3)) + "</tr>\n"));
    const double totalE = 720 * (d1c0 + d1c3 + d2c0);
    const QString bold = "<td align='center'><span style=\" font-weight:600; \">";
    QVERIFY(page.contains("<tr BGCOLOR = '#BBFFFF'>" + bold + "Всего</span></p><td></td><td></td>"
                          "<td></td>" + bold + "15.50</span></p>" + bold
                          + QString::number(totalE, 'f', 3) + "</span></p></tr>\n</table>\n"));
}

// The worked case: a 10 kV cable of 95 mm², 2.5 km, 30 days: 0.206
// thousand kWh; over a 31-day month 0.213.
void TestIzol::oneCableByHand()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeTable(wd, "kat_lin.xml", "katalog_wire", "Wire",
                          {Row{{"name", "АСБ-3х95"}, {"Unom", "10"}, {"S", "95"}, {"KL", "1"}}});
    TaskFiles::writeTable(wd, "vtv.xml", "Branches", "Branch",
                          {Row{{"id", "1"}, {"name", "КЛ"}, {"raion", "1"}, {"State", "Вкл"},
                               {"TR1", "0"}, {"Unom", "10"}, {"L", "2.5"}, {"Info", "АСБ-3х95"}}});
    for (const auto& c : {qMakePair(QString("3"), QString("0.206")),
                          qMakePair(QString("4"), QString("0.213"))}) {
        TaskFiles::writeSettings(wd, {{"period", c.first}});
        DialogRecorder rec;
        std::unique_ptr<C_URtask> t(new C_URtask);
        t->CalcIzol();
        TaskFiles::settle(*t);
        QCOMPARE(rec.count(), 0);
        QCOMPARE(t->raionIzol[0][0], 990 * 2.5 / 8640000.0);
        QVERIFY(QString::fromUtf8(wd.read(pageName)).contains(cellText(c.second) + "</tr>\n"));
        // Each call books again.
        t->CalcIzol();
        QCOMPARE(t->raionIzol[0][0], 2 * 990 * 2.5 / 8640000.0);
    }
}

// No catalogue or no branch table: the store's warning, nothing booked, a
// page with the header and a zero total.
void TestIzol::missingTables()
{
    for (const QString& missing : {QString("kat_lin.xml"), QString("vtv.xml")}) {
        TestWorkDir wd;
        TaskFiles::copyFixtures(wd);
        for (const char* f : {"kat_lin.xml", "vtv.xml"})
            if (f != missing)
                QVERIFY(wd.copyFixture(QString("izol/") + f, f));
        DialogRecorder rec;
        std::unique_ptr<C_URtask> t(new C_URtask);
        t->CalcIzol();
        TaskFiles::settle(*t);
        QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file(missing)});
        for (const QList<double>& d : t->raionIzol)
            QCOMPARE(d, t->zero11);
        const QString page = QString::fromUtf8(wd.read(pageName));
        QVERIFY(!page.contains("<tr BGCOLOR = '#FFFFFF'>"));
        QVERIFY(page.contains("<td></td>" "<td align='center'><span style=\" font-weight:600; \">"
                              "0.00</span></p><td align='center'><span style=\" font-weight:600;"
                              " \">0.000</span></p></tr>\n</table>\n"));
    }
}

// A branch table cut inside its rows books nothing and writes no page (the
// page of an earlier calculation stays); the store's warning says why.
void TestIzol::damagedBranchTable()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    for (const char* f : {"kat_lin.xml", "vtv.xml", "region.xml"})
        QVERIFY(wd.copyFixture(QString("izol/") + f, f));
    const QByteArray vtv = wd.read("vtv.xml");
    QVERIFY(wd.write("vtv.xml", vtv.left(vtv.size() / 2)));
    QVERIFY(wd.write(pageName, "прежняя страница"));
    TaskFiles::writeSettings(wd, {{"Izol", "1"}});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(rec.texts(), QStringList{"Файл поврежден -" + wd.file("vtv.xml")});
    QVERIFY(t->taskLog.contains("Файл vtv.xml поврежден, потери в изоляции не рассчитаны"));
    for (const QList<double>& d : t->raionIzol)
        QCOMPARE(d, t->zero11);
    QCOMPARE(wd.read(pageName), QByteArray("прежняя страница"));
}

VELMOR_TEST_MAIN_CORE(TestIzol)
#include "tst_izol.moc"
