/*
 * Runs the C_URtask calculation on small XML tables and checks its settings, return codes, message
 * boxes, logs and result files. Each test makes its own working directory, copies the fixtures
 * there, changes the tables it is about, and only then constructs the task, because the
 * constructor already reads taskparam.xml. The dialog recorder is created before the task, since
 * the constructor can show a box. Some tests stop at the fields the constructor filled or call one
 * method directly, while others go through mainUR and then read the files it left. The global
 * pTaskPot outlives each task, so the tests that check it depend on mainUR setting it anew.
 */
#include "c_urcalc.h"
#include "c_urtask.h"
#include "helper_taskfiles.h"
#include "readmodel.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using TaskFiles::Row;

namespace {

// A two-node network with one line; good enough for every mode that fails
// before or without solving.
void writeSmallNetwork(TestWorkDir& wd, const QString& endNode = "20")
{
    // Node 10 holds the voltage of 115 and node 20 carries the load. Passing an endNode that is
    // not in the node table, such as "99", leaves the line with a missing end, which is how a test
    // gets an input failure from otherwise good data.
    TaskFiles::writeNetwork(
        wd,
        {Row{{"number", "10"}, {"name", "А"}, {"type", "БУ"}, {"Unom", "110"}, {"U", "115"}},
         Row{{"number", "20"}, {"name", "Б"}, {"Unom", "110"}, {"Pn", "5"}, {"Qn", "2"},
             {"WPn", "720"}, {"WQn", "288"}}},
        {Row{{"id", "1"}, {"NB", "10"}, {"NE", endNode}, {"name", "ВЛ"}, {"R", "2"},
             {"X", "4"}, {"TR1", "0"}, {"Unom", "110"}}});
}

// Tests compare the number of lines and positions counted from the end, so the final newline must
// not add an empty element. "a\nb\n" gives two lines, and a file that is empty or holds one
// newline gives an empty list, not a list with one empty string.
QStringList fileLines(const TestWorkDir& wd, const QString& name)
{
    QString text = QString::fromUtf8(wd.read(name));
    // Just one newline is cut, so a blank line written at the end of a log still counts as a line.
    if (text.endsWith('\n'))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split('\n');
}

// Every file of the working directory and its folders but the two logs.
QMap<QString, QByteArray> resultFiles(const TestWorkDir& wd)
{
    // Keyed by relative name, so comparing two of these maps finds a file that was added or
    // removed as well as one whose bytes changed. The input tables are in the map too, which means
    // a run that rewrote its own input would also show.
    QMap<QString, QByteArray> m;
    QDirIterator it(wd.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // The cut relies on wd.path() ending with a separator. Without it the keys would begin
        // with a slash, and the two log names in the next condition would never match.
        const QString name = it.next().mid(wd.path().size());
        // The logs are left out because a failed run writes them as well, so they would differ in
        // every comparison.
        if (name != "task.log" && name != "ur.log")
            m[name] = wd.read(name);
    }
    return m;
}

// Earlier results of every kind, for a run to keep or replace.
void writeEarlierResults(TestWorkDir& wd)
{
    // QVERIFY returns from this helper only: a failed write marks the test as failed, but the
    // calling test goes on.
    QVERIFY(wd.write("regim.xml", "<Regim/>"));
    QVERIFY(wd.write("poteri.xml", "<ArxivPot/>"));
    QStringList pages{"Расчет установившегося режима", "Расчет токов короткого замыкания",
                      "Анализ перегруженных элементов сети",
                      "Расчет потерь электроэнергии на корону"};
    // One page for each loss method in TaskDescr, so a method added to that list is covered here
    // with no further change.
    for (const QString& method : TaskDescr)
        pages << "Расчет потерь электроэнергии " + method;
    for (const QString& p : pages)
        QVERIFY(wd.write("html/" + p + ".html", "прежняя страница"));
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test:
// it supplies the rows for the slot of the same name without the ending, and that slot then runs
// once for each row with a new directory and a new task.
class TestUrTask : public QObject {
    Q_OBJECT
private slots:
    void settingsFromFile();
    void settingsLogLines_data();
    void settingsLogLines();
    void periodArithmetic_data();
    void periodArithmetic();
    void missingSettingsTakeFormDefaults_data();
    void missingSettingsTakeFormDefaults();
    void partialSettingsRow();
    void badPeriodOrYearRefused_data();
    void badPeriodOrYearRefused();
    void lossHours_data();
    void lossHours();
    void lossHoursRefused_data();
    void lossHoursRefused();
    void zeroFillFactorStopsLossMode();
    void voltageClass_data();
    void voltageClass();
    void logsOfEveryCall();
    void inputFailureOfRegimeModes_data();
    void inputFailureOfRegimeModes();
    void emptyNetwork();
    void damagedTableStopsBeforeAnyFile_data();
    void damagedTableStopsBeforeAnyFile();
    void settingsAttributes_data();
    void settingsAttributes();
    void failedRunChangesNoResult_data();
    void failedRunChangesNoResult();
};

// Pins the state right after construction with the fixture settings unchanged. The other tests
// name only the settings they alter, so the values here are the base they start from.
void TestUrTask::settingsFromFile()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(rec.count(), 0);
    QVERIFY(t->settingsOk());
    QCOMPARE(t->print, 1);
    QCOMPARE(t->pQreg, 50.0);
    QCOMPARE(t->korPn, 1.0);
    QCOMPARE(t->korQn, 1.0);
    QCOMPARE(t->korPg, 1.0);
    QCOMPARE(t->korQg, 1.0);
    QCOMPARE(t->period, 3);
    QCOMPARE(t->year, 2024);
    QCOMPARE(t->kz, 0.7);
    QCOMPARE(t->temp, 15.0);
    QCOMPARE(t->kfor, 1.2);
    QCOMPARE(t->Tay, 560.0);
    QCOMPARE(t->kholi, 0.8);
    QCOMPARE(t->tgfi, 0.4);
    QCOMPARE(t->Izol, 0);
    QCOMPARE(t->Korona, 0);
    // Periods count from zero, so 3 is April, which gives 30 days.
    QCOMPARE(t->days, 30);
    QCOMPARE(t->periodText, QString("Апрель 2024 года"));
    QCOMPARE(t->kDistr, 0.07);
    QCOMPARE(t->raionNumber, (QStringList{"1", "2"}));
    QCOMPARE(t->raionName, (QStringList{"Северный РЭС", "Южный РЭС"}));
    QCOMPARE(t->raionPrint, (QStringList{"1", "0"}));
    QCOMPARE(t->raionKor.size(), 2);
    QCOMPARE(t->raionIzol.size(), 2);
    // The second district has no corona figures of its own and gets the shared row of 11 zeros.
    QCOMPARE(t->raionKor[1], t->zero11);
    QCOMPARE(t->zero11.size(), 11);
    QCOMPARE(t->noBalance, 0);
    // Construction reads settings only. The network model and the solver do not exist until a
    // calculation is started.
    QVERIFY(!t->pModel);
    QVERIFY(!t->pCalc);
    // The log is empty because the fixture has correction factors of 1, print level 1, and neither
    // insulation nor corona switched on. The next test shows which values add a line.
    QCOMPARE(t->taskLog, QStringList());
    // 33 is the length of the opening span tag, the same text that follows the td tag in tdBold on
    // the next line.
    QCOMPARE(t->spanBold.size(), 33);
    QCOMPARE(t->tdBold, QString("<td align='center'><span style=\" font-weight:600; \">"));
}

void TestUrTask::settingsLogLines_data()
{
    QTest::addColumn<Row>("changes");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("factors") << Row{{"korPn", "1.20"}, {"korQn", "0.90"}}
                             << QStringList{"Коэффициент коррекции активной нагрузки =   1.20",
                                            "Коэффициент коррекции реактивной нагрузки =   0.90"};
    QTest::newRow("print 0") << Row{{"print", "0"}}
                             << QStringList{"Печать промежуточных результатов расчета отключена"};
    QTest::newRow("print 2") << Row{{"print", "2"}}
                             << QStringList{"Расчетный период, дней =  30"};
}

// The whole list is compared, so a row fails on an additional line, a different order or a change
// in the padding of the numbers, not just on a missing message.
void TestUrTask::settingsLogLines()
{
    QFETCH(Row, changes);
    QFETCH(QStringList, log);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, changes);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->taskLog, log);
}

// Period 12 stands for the whole year and has a share of 1.0, while 0 to 11 are months. The share
// depends on the month alone: February gives 0.10 with 28 days and with 29. The last row shows
// that "0.0" and "2024.0" are accepted as whole numbers, whereas "3.5" is refused further down.
void TestUrTask::periodArithmetic_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("year");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("share");
    QTest::newRow("leap February") << "1" << "2024" << 29 << "Февраль 2024 года" << 0.10;
    QTest::newRow("leap year") << "12" << "2024" << 366 << "Год 2024 года" << 1.0;
    QTest::newRow("2100 counts as leap") << "1" << "2100" << 29 << "Февраль 2100 года" << 0.10;
    QTest::newRow("February") << "1" << "2023" << 28 << "Февраль 2023 года" << 0.10;
    QTest::newRow("year") << "12" << "2023" << 365 << "Год 2023 года" << 1.0;
    QTest::newRow("March") << "2" << "2024" << 31 << "Март 2024 года" << 0.09;
    QTest::newRow("December") << "11" << "2025" << 31 << "Декабрь 2025 года" << 0.10;
    QTest::newRow("written with a fraction") << "0.0" << "2024.0" << 31 << "Январь 2024 года" << 0.11;
}

void TestUrTask::periodArithmetic()
{
    QFETCH(QString, period);
    QFETCH(QString, year);
    QFETCH(int, days);
    QFETCH(QString, text);
    QFETCH(double, share);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, {{"period", period}, {"year", year}});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QVERIFY(t->settingsOk());
    QCOMPARE(t->days, days);
    QCOMPARE(t->periodText, text);
    QCOMPARE(t->kDistr, share);
}

// A missing file brings up one box. A file that is there but has no Params element brings up none.
// Both end in the same defaults and the same log line.
void TestUrTask::missingSettingsTakeFormDefaults_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("boxes");
    QTest::newRow("no file") << QByteArray() << 1;
    QTest::newRow("no Params element")
        << QByteArray("<?xml version=\"1.0\"?>\n<TaskTool created=\"x\"/>\n") << 0;
}

void TestUrTask::missingSettingsTakeFormDefaults()
{
    QFETCH(QByteArray, file);
    QFETCH(int, boxes);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    // The fixture file has to go first, or the "no file" row would read the fixture's settings.
    QFile::remove(wd.file("taskparam.xml"));
    if (!file.isEmpty())
        wd.write("taskparam.xml", file);
    writeSmallNetwork(wd);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(rec.count(), boxes);
    // Missing settings are not an error: the task stays usable and calculates with the defaults.
    QVERIFY(t->settingsOk());
    QCOMPARE(t->kz, 0.70);
    QCOMPARE(t->temp, 15.0);
    QCOMPARE(t->tgfi, 0.40);
    QCOMPARE(t->kfor, 1.20);
    QCOMPARE(t->Tay, 560.0);
    QCOMPARE(t->kholi, 0.80);
    QCOMPARE(t->korPn, 1.0);
    QCOMPARE(t->korQn, 1.0);
    QCOMPARE(t->pQreg, 50.0);
    QCOMPARE(t->Izol, 0);
    QCOMPARE(t->Korona, 0);
    QCOMPARE(t->useKf, 0);
    QCOMPARE(t->useTay, 0);
    QCOMPARE(t->print, 1);
    // The fixture has period 3 and year 2024, so 0 and 2023 prove that these values are the
    // defaults and not something left over from the copied file.
    QCOMPARE(t->period, 0);
    QCOMPARE(t->year, 2023);
    QCOMPARE(t->days, 31);
    QCOMPARE(t->periodText, QString("Январь 2023 года"));
    // Neither insulation nor corona was started, only the fact is logged.
    QCOMPARE(t->taskLog,
             QStringList{"Нет настроек расчета (taskparam.xml), приняты значения по умолчанию"});

    // The line resistance is corrected for 15 degrees, not for 0.
    pTaskPot = 1;
    // vvUR is called directly here, without mainUR, so the test itself has to set pTaskPot and
    // hand over a model before the call.
    t->takeModel(new ReadModel(QString()));
    QCOMPARE(t->vvUR(), 0);
    // The factor agrees with the usual 1 + 0.004 * (t - 20): 15 degrees gives 0.98 and so 1.96 for
    // the line's 2 ohms. A temperature taken as 0 would give 0.92 and 1.84.
    QCOMPARE(t->pCalc->R.at(0), 2.0 * 0.98);
}

// Defaults are applied one setting at a time. The five settings without a value take theirs, while
// korPn and the period keep what the file says. An empty string, as for tgfi, counts as missing
// and appears in the same log line as the others.
void TestUrTask::partialSettingsRow()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, {{"kz", "-"}, {"temp", "-"}, {"Izol", "-"}, {"Korona", "-"},
                                  {"tgfi", ""}, {"korPn", "1.10"}});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(rec.count(), 0);
    QCOMPARE(t->kz, 0.70);
    QCOMPARE(t->temp, 15.0);
    QCOMPARE(t->tgfi, 0.40);
    QCOMPARE(t->Izol, 0);
    QCOMPARE(t->Korona, 0);
    QCOMPARE(t->korPn, 1.1);
    QCOMPARE(t->period, 3);
    QCOMPARE(t->taskLog,
             (QStringList{"В настройках расчета нет параметров kz, temp, tgfi, Izol, Korona, "
                          "приняты значения по умолчанию",
                          "Коэффициент коррекции активной нагрузки =   1.10"}));
}

// Each message quotes the value as it was written in the file, so "3.5" and "май" come back
// unchanged. A fraction is refused, not rounded to the nearest month.
void TestUrTask::badPeriodOrYearRefused_data()
{
    QTest::addColumn<Row>("changes");
    QTest::addColumn<QString>("error");
    QTest::newRow("period 13")
        << Row{{"period", "13"}}
        << "Неверный расчетный период в настройках расчета: 13 (допустимо от 0 до 12)";
    QTest::newRow("period -1")
        << Row{{"period", "-1"}}
        << "Неверный расчетный период в настройках расчета: -1 (допустимо от 0 до 12)";
    QTest::newRow("period text")
        << Row{{"period", "май"}}
        << "Неверный расчетный период в настройках расчета: май (допустимо от 0 до 12)";
    QTest::newRow("period fraction")
        << Row{{"period", "3.5"}}
        << "Неверный расчетный период в настройках расчета: 3.5 (допустимо от 0 до 12)";
    QTest::newRow("year text") << Row{{"year", "20x4"}}
                               << "Неверный год в настройках расчета: 20x4";
}

void TestUrTask::badPeriodOrYearRefused()
{
    QFETCH(Row, changes);
    QFETCH(QString, error);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    // Insulation and corona are switched on so that the checks below mean something: with both
    // off, their log lines would be absent whether or not the period was refused.
    changes["Izol"] = "1";
    changes["Korona"] = "1";
    TaskFiles::writeSettings(wd, changes);
    writeSmallNetwork(wd);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QVERIFY(!t->settingsOk());
    QCOMPARE(t->settingsError, error);
    // The constructor keeps the error to itself, and the box appears only when mainUR is called.
    QCOMPARE(rec.count(), 0);
    // Nothing that depends on the period ran.
    QVERIFY(!t->taskLog.join("\n").contains("изоляции"));
    QVERIFY(!t->taskLog.join("\n").contains("корону"));

    QCOMPARE(t->mainUR(2, ""), 1);
    QCOMPARE(rec.texts(), QStringList{error});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
    QVERIFY(!t->pModel);
    QVERIFY(!t->pCalc);
    const QStringList log = fileLines(wd, "task.log");
    // The error comes first because it was logged during construction, before mainUR added its
    // start line. The title of the mode is missing, since the run stopped before getting that far.
    QCOMPARE(log.size(), 4);
    QCOMPARE(log[0], error);
    QVERIFY(log[1].startsWith("Старт расчета "));
    QCOMPARE(log[2], QString("*** Ошибка расчета ***"));
    QVERIFY(log[3].startsWith("Завершение работы "));
}

// Mode 11 takes its loss hours from kz, or from Tay when useTay is set. Mode 12 takes them from
// kz, or from kfor when useKf is set and kfor is not 1.0. Neither looks at the other's setting. T
// is the number of days times 24: 30 days make 720 hours and 31 make 744.
void TestUrTask::lossHours_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Row>("changes");
    QTest::addColumn<double>("T");
    QTest::addColumn<double>("tau");
    const Row april{{"period", "3"}, {"year", "2023"}, {"kz", "0.7"}};
    const Row january{{"period", "0"}, {"year", "2023"}, {"kz", "0.7"}};
    // The row is taken by value, so january and april stay unchanged for the rows that follow.
    // Values in more replace those already in the row.
    auto with = [](Row r, const Row& more) {
        for (auto it = more.constBegin(); it != more.constEnd(); ++it)
            r[it.key()] = it.value();
        return r;
    };
    QTest::newRow("maximum loads, kz 0.7, 30 days") << 11 << april << 720.0 << 419.28;
    QTest::newRow("average loads, kz 0.7, 31 days") << 12 << january << 744.0 << 875.68;
    QTest::newRow("average loads, Kf2 1.0 is not exact")
        << 12 << with(january, {{"useKf", "1"}, {"kfor", "1.0"}}) << 744.0 << 875.68;
    // This row and the next expect the same 1149.48, which is 744 * 1.545, with kz 0.7 and with kz
    // 0. That shows kz plays no part once an exact factor is given.
    QTest::newRow("average loads, exact Kf2")
        << 12 << with(january, {{"useKf", "1"}, {"kfor", "1.5"}}) << 744.0 << 1149.48;
    QTest::newRow("average loads, exact Kf2 needs no kz")
        << 12 << with(january, {{"useKf", "1"}, {"kfor", "1.5"}, {"kz", "0"}}) << 744.0
        << 1149.48;
    QTest::newRow("average loads ignore Tay")
        << 12 << with(january, {{"useTay", "1"}}) << 744.0 << 875.68;
    QTest::newRow("maximum loads, exact Tay")
        << 11 << with(april, {{"useTay", "1"}, {"Tay", "560"}, {"kz", "0"}}) << 720.0 << 560.0;
    QTest::newRow("maximum loads ignore Kf2")
        << 11 << with(april, {{"useKf", "1"}, {"kfor", "1.5"}}) << 720.0 << 419.28;
}

void TestUrTask::lossHours()
{
    QFETCH(int, mode);
    QFETCH(Row, changes);
    QFETCH(double, T);
    QFETCH(double, tau);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, changes);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    // Starting from -1 shows whether lossHours really set both results.
    double gotT = -1, gotTau = -1;
    QCOMPARE(t->lossHours(mode, gotT, gotTau), 0);
    QCOMPARE(gotT, T);
    // The expected hours are given to two decimals, while QCOMPARE on doubles demands far closer
    // agreement. Both sides are therefore rounded to hundredths: 419.28 is compared as 41928.
    QCOMPARE(qRound64(gotTau * 100), qRound64(tau * 100));
    QCOMPARE(rec.count(), 0);
}

// kz is checked only where it is used. The negative kz row sets useKf, but a kfor of 1.0 falls
// back on kz, so the run is refused. Unreadable text such as "abc" is treated as 0 and refused,
// unlike a missing kz, which takes the default 0.70.
void TestUrTask::lossHoursRefused_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Row>("changes");
    QTest::addColumn<QString>("error");
    QTest::newRow("maximum loads, kz 0")
        << 11 << Row{{"kz", "0"}}
        << "Коэффициент заполнения графика kz = 0 должен быть больше 0, расчет потерь невозможен";
    QTest::newRow("average loads, kz 0")
        << 12 << Row{{"kz", "0.00"}}
        << "Коэффициент заполнения графика kz = 0 должен быть больше 0, расчет потерь невозможен";
    QTest::newRow("average loads, negative kz")
        << 12 << Row{{"kz", "-0.5"}, {"useKf", "1"}, {"kfor", "1.0"}}
        << "Коэффициент заполнения графика kz = -0.5 должен быть больше 0, расчет потерь "
           "невозможен";
    QTest::newRow("average loads, unreadable kz")
        << 12 << Row{{"kz", "abc"}}
        << "Коэффициент заполнения графика kz = 0 должен быть больше 0, расчет потерь невозможен";
    QTest::newRow("maximum loads, exact Tay 0")
        << 11 << Row{{"useTay", "1"}, {"Tay", "0"}}
        << "Время максимальных потерь Tay = 0 должно быть больше 0, расчет потерь невозможен";
}

void TestUrTask::lossHoursRefused()
{
    QFETCH(int, mode);
    QFETCH(Row, changes);
    QFETCH(QString, error);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, changes);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    double T = 0, tau = -1;
    QCOMPARE(t->lossHours(mode, T, tau), 1);
    // A refusal sets tau to 0, so the caller is not left with the -1 it passed in.
    QCOMPARE(tau, 0.0);
    QCOMPARE(t->taskLog.last(), error);
    QCOMPARE(rec.texts(), QStringList{error});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
}

void TestUrTask::zeroFillFactorStopsLossMode()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, {{"kz", "0"}});
    writeSmallNetwork(wd);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    // The same refusal as above, but reached through mainUR: the loss hours are checked before the
    // network is solved, so a bad kz costs no calculation.
    QCOMPARE(t->mainUR(12, ""), 1);
    QCOMPARE(pTaskPot, 0);
    // Refused before any regime: no solver, no balance or input boxes.
    QVERIFY(!t->pCalc);
    QCOMPARE(rec.count(), 1);
    const QStringList log = fileLines(wd, "task.log");
    QVERIFY(log.contains("Расчет потерь электроэнергии методом средних нагрузок"));
    QVERIFY(log.contains(
        "Коэффициент заполнения графика kz = 0 должен быть больше 0, расчет потерь невозможен"));
    // The last line is the closing time stamp, so the failure mark is the one before it. Other
    // tests count from the end in the same way.
    QCOMPARE(log.at(log.size() - 2), QString("*** Ошибка расчета ***"));
    QVERIFY(!wd.exists("poteri.xml"));
}

// The rows sit on and next to the bounds: 24.99 is class 0 and 25 is class 1, 1999.9 is class 7
// and 2000 has no class. In single precision neighbouring values near 50 lie about 0.000004 apart,
// so 50 - 1e-12 becomes exactly 50 and lands in class 2.
void TestUrTask::voltageClass_data()
{
    QTest::addColumn<double>("U");
    QTest::addColumn<int>("cls");
    QTest::newRow("6") << 6.0 << 0;
    QTest::newRow("24.99") << 24.99 << 0;
    QTest::newRow("25") << 25.0 << 1;
    QTest::newRow("35") << 35.0 << 1;
    QTest::newRow("66") << 66.0 << 2;
    QTest::newRow("110") << 110.0 << 3;
    QTest::newRow("154") << 154.0 << 4;
    QTest::newRow("220") << 220.0 << 5;
    QTest::newRow("330") << 330.0 << 6;
    QTest::newRow("500") << 500.0 << 7;
    QTest::newRow("1999.9") << 1999.9 << 7;
    QTest::newRow("2000") << 2000.0 << -1;
    // Compared in single precision: just below a bound in double is the bound.
    QTest::newRow("50 - 1e-12") << 50.0 - 1e-12 << 2;
}

void TestUrTask::voltageClass()
{
    QFETCH(double, U);
    QFETCH(int, cls);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->voltageClass(U), cls);
    // -1 means no class and is no index, so the name is looked up only for classes from 0 up.
    if (cls >= 0) {
        const QStringList names{"до 20 кВ", "35 кВ", "60 кВ", "110 кВ",
                                "150 кВ",   "220 кВ", "330 кВ", "500 кВ"};
        QCOMPARE(t->className[cls], names[cls]);
    }
}

void TestUrTask::logsOfEveryCall()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, {{"korPn", "1.20"}});
    writeSmallNetwork(wd);
    wd.write("task.log", "старый журнал\n");
    wd.write("ur.log", "старый журнал\n");
    DialogRecorder rec;
    // Set to a value that mode 5 does not use, so the 0 checked after the run must come from
    // mainUR.
    pTaskPot = 4;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(5, ""), 0);
    QCOMPARE(t->mode, 5);
    QCOMPARE(pTaskPot, 0);
    QVERIFY(t->pModel);
    QCOMPARE(t->pModel->nUzl, 2);
    // The line has no State attribute and is read as 0. The energies follow the order of the node
    // table, with 0 for node 10, which gives none.
    QCOMPARE(t->State, (QVector<int>{0}));
    // The energy stays as read: the correction factor of 1.20 is logged but not applied here, or
    // the value would be 864.
    QCOMPARE(t->WPn, (QVector<double>{0, 720}));
    QCOMPARE(t->WQn, (QVector<double>{0, 288}));
    const QStringList log = fileLines(wd, "task.log");
    // Three lines in all, so the old journal was replaced and not added to. The line logged by the
    // constructor is kept and stands before the start line.
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0], QString("Коэффициент коррекции активной нагрузки =   1.20"));
    QVERIFY2(QRegularExpression("^Старт расчета \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                 .match(log[1]).hasMatch(), qPrintable(log[1]));
    QVERIFY2(QRegularExpression("^Завершение работы \\d\\d:\\d\\d:\\d\\d$").match(log[2]).hasMatch(),
             qPrintable(log[2]));
    QVERIFY(wd.exists("ur.log"));
    // ur.log is emptied even when the mode writes nothing to it, so an old journal cannot pass for
    // this run's.
    QCOMPARE(wd.read("ur.log"), QByteArray());
}

void TestUrTask::inputFailureOfRegimeModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("taskType");
    QTest::addColumn<QString>("title");
    QTest::newRow("1") << 1 << 1 << "Расчет установившегося режима";
    QTest::newRow("2") << 2 << 1 << "Расчет установившегося режима с выводом структуры потерь";
    QTest::newRow("11") << 11 << 1 << "Расчет потерь электроэнергии методом максимальных нагрузок";
    QTest::newRow("12") << 12 << 0 << "Расчет потерь электроэнергии методом средних нагрузок";
}

void TestUrTask::inputFailureOfRegimeModes()
{
    QFETCH(int, mode);
    QFETCH(int, taskType);
    QFETCH(QString, title);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    // The line now ends at node 99, which is not in the node table.
    writeSmallNetwork(wd, "99");
    wd.write("regim.xml", "прежний режим");
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    // The spy must be connected before mainUR runs, or a signal sent during the run would go
    // unseen.
    QSignalSpy calculated(t.get(), &C_URtask::TaskCalculated);
    QCOMPARE(t->mainUR(mode, ""), 1);
    QCOMPARE(t->result, 1);
    QCOMPARE(pTaskPot, taskType);
    QCOMPARE(t->title, title);
    QCOMPARE(calculated.count(), 0);
    // The box names the branch and the node it lacks.
    QVERIFY2(rec.texts().contains("Ошибка при вводе исходной информации\nВетвь 1 (10 - 99 ВЛ): нет узла 99"),
             qPrintable(rec.texts().join('|')));
    QCOMPARE(t->shortReport, QStringList());
    const QStringList log = fileLines(wd, "task.log");
    QCOMPARE(log.mid(1, 2), (QStringList{title, "Для ветви     10 -     99 нет узла     99"}));
    QCOMPARE(log.at(log.size() - 2), QString("*** Ошибка расчета ***"));
    QVERIFY(wd.exists("ur.log"));
    QCOMPARE(wd.read("regim.xml"), QByteArray("прежний режим"));
    QVERIFY(!wd.exists("poteri.xml"));
}

// The fixtures bring no node or branch table. The list fixes both the number and the order of the
// boxes: one for each missing file, then the reason, then the general input message.
void TestUrTask::emptyNetwork()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(2, ""), 1);
    QCOMPARE(rec.texts(), (QStringList{"Отсутствует файл -" + wd.file("uzl.xml"),
                                       "Отсутствует файл -" + wd.file("vtv.xml"),
                                       "В расчетной схеме нет узлов или ветвей",
                                       "Ошибка при вводе исходной информации"}));
    QVERIFY(fileLines(wd, "task.log").contains("В расчетной схеме нет узлов или ветвей"));
}

void TestUrTask::damagedTableStopsBeforeAnyFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("table");
    // Ten modes with two tables give 20 rows, so the check for damage has to come before the modes
    // part ways.
    for (int mode : {0, 1, 2, 3, 11, 12, 21, 22, 23, 7777})
        for (const char* table : {"uzl.xml", "vtv.xml"})
            QTest::addRow("mode %d, %s", mode, table) << mode << QString(table);
}

// A table cut inside its rows reads as part of the network: the store warns
// once, and the calculation stops as an input failure before it removes or
// writes a result file or a page.
void TestUrTask::damagedTableStopsBeforeAnyFile()
{
    QFETCH(int, mode);
    QFETCH(QString, table);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    // Larger than the small network so that something usable is left after the cut: a cut vtv.xml
    // still holds the complete branch 10 - 20, which could pass for the whole table if the damage
    // went unnoticed.
    TaskFiles::writeNetwork(
        wd,
        {Row{{"number", "10"}, {"name", "А"}, {"type", "БУ"}, {"Unom", "110"}, {"U", "115"}},
         Row{{"number", "20"}, {"name", "Б"}, {"Unom", "110"}, {"Pn", "5"}, {"Qn", "2"},
             {"WPn", "720"}, {"WQn", "288"}},
         Row{{"number", "30"}, {"name", "В"}, {"Unom", "110"}, {"Pn", "4"}, {"Qn", "1"},
             {"WPn", "576"}, {"WQn", "144"}}},
        {Row{{"id", "1"}, {"NB", "10"}, {"NE", "20"}, {"name", "ВЛ 1"}, {"R", "2"},
             {"X", "4"}, {"TR1", "0"}, {"Unom", "110"}},
         Row{{"id", "2"}, {"NB", "20"}, {"NE", "30"}, {"name", "ВЛ 2"}, {"R", "2"},
             {"X", "4"}, {"TR1", "0"}, {"Unom", "110"}}});
    // Cut inside the last row, as a write broken off leaves the file.
    const QByteArray whole = wd.read(table);
    // Leaves the last row ending in "nam", with neither the row nor the table closed.
    QVERIFY(wd.write(table, whole.left(whole.lastIndexOf("name=") + 3)));

    QStringList pages{"Расчет установившегося режима", "Обобщенная характеристика сети",
                      "Расчет токов короткого замыкания"};
    for (const QString& method : TaskDescr)
        pages << "Расчет потерь электроэнергии " + method;
    const QMap<QString, QByteArray> before{{"regim.xml", "<Regim/>"},
                                           {"poteri.xml", "<ArxivPot/>"},
                                           {"CDU.txt", "прежние карты\n"}};
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        QVERIFY(wd.write(it.key(), it.value()));
    for (const QString& p : pages)
        QVERIFY(wd.write("html/" + p + ".html", "прежняя страница"));

    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QSignalSpy calculated(t.get(), &C_URtask::TaskCalculated);
    QCOMPARE(t->mainUR(mode, ""), 1);
    // The list must match exactly, so the general input message seen in the other failures does
    // not follow this box.
    QCOMPARE(rec.texts(), QStringList{"Файл поврежден -" + wd.file(table)});
    QCOMPARE(calculated.count(), 0);
    QCOMPARE(t->shortReport, QStringList());
    const QStringList log = fileLines(wd, "task.log");
    QVERIFY2(log.contains("Файл " + table + " поврежден, расчет не выполнен"),
             qPrintable(log.join('\n')));
    QCOMPARE(log.at(log.size() - 2), QString("*** Ошибка расчета ***"));
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        QCOMPARE(wd.read(it.key()), it.value());
    for (const QString& p : pages)
        QCOMPARE(wd.read("html/" + p + ".html"), QByteArray("прежняя страница"));
}

// The settings are read by the tables' attribute rule: an attribute of no
// setting is named, and one that looks like a setting the calculation reads
// ("Temp" for "temp") stops it, as a cell that is no number would.
void TestUrTask::settingsAttributes_data()
{
    QTest::addColumn<Row>("changes");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    const QString head = "Неизвестный атрибут в файле taskparam.xml: строка 1, атрибут ";
    // The first row replaces temp by Temp and the second has both. The run stops either way: a
    // correct temp in the file does not make up for the look-alike.
    QTest::newRow("Temp for temp, mean loads")
        << Row{{"temp", "-"}, {"Temp", "-8.0"}} << 12 << 1
        << head + "Temp = \"-8.0\" (возможно, столбец temp)" << "Расчет не выполнен";
    QTest::newRow("Temp beside temp, steady state")
        << Row{{"Temp", "-8.0"}} << 2 << 1
        << head + "Temp = \"-8.0\" (возможно, столбец temp)" << "Расчет не выполнен";
    QTest::newRow("korPN for korPn")
        << Row{{"korPN", "1.10"}} << 2 << 1
        << head + "korPN = \"1.10\" (возможно, столбец korPn)" << "Расчет не выполнен";
    // NTab resembles a setting too, but not one that the calculation reads, so it is reported and
    // the run goes on.
    QTest::newRow("NTab, a setting of the window only")
        << Row{{"NTab", "3"}} << 2 << 0
        << head + "NTab = \"3\" (возможно, столбец Ntab)" << "Эти атрибуты не прочитаны";
    QTest::newRow("note, no setting at all")
        << Row{{"note", "x"}} << 2 << 0 << head + "note = \"x\"" << "Эти атрибуты не прочитаны";
}

void TestUrTask::settingsAttributes()
{
    QFETCH(Row, changes);
    QFETCH(int, mode);
    QFETCH(int, result);
    QFETCH(QString, first);
    QFETCH(QString, last);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, changes);
    writeSmallNetwork(wd);
    writeEarlierResults(wd);
    const QMap<QString, QByteArray> before = resultFiles(wd);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(mode, ""), result);
    // The task is destroyed before the files are compared, so anything its destructor wrote would
    // count as well.
    t.reset();
    QVERIFY(!rec.texts().isEmpty());
    const QStringList box = rec.texts().first().split('\n');
    // The first line of the box names the attribute and the last says whether the run was stopped.
    // The lines between are not checked.
    QCOMPARE(box.first(), first);
    QCOMPARE(box.last(), last);
    QVERIFY(fileLines(wd, "task.log").contains(first));
    // The comparison works both ways: a refused run leaves the files as they were, while an
    // accepted one must have changed something, which shows that it was not stopped quietly.
    if (result != 0)
        QCOMPARE(resultFiles(wd), before);
    else
        QVERIFY(resultFiles(wd) != before);
}

// A run that fails changes no result file and no page, whatever its mode:
// the previous results stay byte for byte, and task.log says why, as the
// box does.
void TestUrTask::failedRunChangesNoResult_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reason");
    for (int mode : {1, 2, 3, 11, 12}) {
        // A network with every branch off returns 2, not the 1 of an input failure, so a caller
        // can tell the two apart.
        QTest::addRow("mode %d, every branch off", mode)
            << mode << "off" << 2 << "В расчете нет включенных ветвей";
        QTest::addRow("mode %d, a look-alike setting", mode)
            << mode << "Temp" << 1 << "Неизвестный атрибут в файле taskparam.xml: строка 1, атрибут Temp = \"5\" (возможно, столбец temp)";
    }
    for (int mode : {2, 11, 12})
        QTest::addRow("mode %d, corona of a district not in the list", mode)
            << mode << "corona" << 1
            << "Района нет в списке районов (region.xml) в файле korona.xml: линия ВЛ, столбец raion = \"9\"";
}

void TestUrTask::failedRunChangesNoResult()
{
    QFETCH(int, mode);
    QFETCH(QString, failure);
    QFETCH(int, result);
    QFETCH(QString, reason);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    writeSmallNetwork(wd);
    // The replacement works on the bytes of the file and does nothing if name="ВЛ" is not found.
    // The small network has just this one line, so switching it off leaves no branch on.
    if (failure == "off")
        QVERIFY(wd.write("vtv.xml", wd.read("vtv.xml").replace("name=\"ВЛ\"", "name=\"ВЛ\" State=\"Откл\"")));
    TaskFiles::writeSettings(wd, failure == "Temp" ? Row{{"Temp", "5"}}
                                 : failure == "corona" ? Row{{"Korona", "1"}}
                                                        : Row{});
    // The corona row uses the name of the network's line, but district 9, while the fixture list
    // has only 1 and 2.
    if (failure == "corona")
        TaskFiles::writeTable(wd, "korona.xml", "kors", "korona",
                              {Row{{"name", "ВЛ"}, {"raion", "9"}, {"urab", "110"}, {"S", "120"},
                                   {"konstr", "0"}, {"dl", "10"}, {"npl", "1"}}});
    writeEarlierResults(wd);
    // Taken after the last input file is written, so any difference found later comes from the run
    // itself.
    const QMap<QString, QByteArray> before = resultFiles(wd);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QSignalSpy calculated(t.get(), &C_URtask::TaskCalculated);
    QCOMPARE(t->mainUR(mode, ""), result);
    t.reset();
    QCOMPARE(calculated.count(), 0);
    QVERIFY2(rec.texts().join('\n').contains(reason), qPrintable(rec.texts().join('|')));
    // The reason must be a whole line in the log, while in the boxes it may be part of a longer
    // text.
    QVERIFY2(fileLines(wd, "task.log").contains(reason), qPrintable(fileLines(wd, "task.log").join('|')));
    QCOMPARE(resultFiles(wd), before);
}

// The test class is declared in a .cpp file, so the moc output has to be included at the end of
// it; without that the code behind Q_OBJECT would be missing at link time.
VELMOR_TEST_MAIN_CORE(TestUrTask)
#include "tst_urtask.moc"
