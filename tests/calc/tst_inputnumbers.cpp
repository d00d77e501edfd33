/*
 * Checks what the calculation makes of its input tables: decimal commas, cells that are no number,
 * values out of range, unknown attributes, damaged files and missing load energies. A data row
 * describes the input as Changes to a three-node network or as an edit of the demo. The slot
 * writes the working directory first, then builds C_URtask and calls mainUR() with a mode, or
 * runKorona() or runIzol() alone; the column sweep also builds a ReadModel. The outcome is judged
 * by the return code, the boxes DialogRecorder caught, the lines of task.log and whether files of
 * an earlier result are untouched.
 */
#include "c_urtask.h"
#include "helper_taskfiles.h"
#include "lossmethods.h"
#include "readmodel.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QRegularExpression>
#include <QtTest>
#include <memory>

using TaskFiles::Row;

namespace {

// Cell changes of one table: file -> row index -> attribute -> text.
using Changes = QMap<QString, QMap<int, Row>>;

// The rows come in by value, so the caller's list stays as it was, and a file without changes
// gives the rows back unaltered. An attribute the row does not have yet is added, which is how
// unknown attributes get into a table. The row index must exist: there are no checks here.
QList<Row> changed(const QString& file, QList<Row> rows, const Changes& changes)
{
    const auto c = changes.value(file);
    for (auto it = c.constBegin(); it != c.constEnd(); ++it)
        for (auto a = it.value().constBegin(); a != it.value().constEnd(); ++a)
            rows[it.key()][a.key()] = a.value();
    return rows;
}

// Row 0 is the balancing node without a load, so tests that touch loads change rows 1 and 2. Row 2
// is the sole node of district 2; clearing its energy leaves that district with none. The load
// energies are 144 times the powers: Pn 5 goes with WPn 720, Pn 4 with 576.
QList<Row> nodeRows()
{
    return {Row{{"number", "10"}, {"name", "А"}, {"type", "БУ"}, {"Unom", "110"}, {"U", "115"},
                {"raion", "1"}, {"WPg", "1320"}},
            Row{{"number", "20"}, {"name", "Б"}, {"Unom", "110"}, {"Pn", "5"}, {"Qn", "2"},
                {"WPn", "720"}, {"WQn", "288"}, {"raion", "1"}},
            Row{{"number", "30"}, {"name", "В"}, {"Unom", "110"}, {"Pn", "4"}, {"Qn", "1"},
                {"WPn", "576"}, {"WQn", "144"}, {"raion", "2"}}};
}

// The two branches form a chain 10 - 20 - 30. Row 1 carries the end at node 30, so renumbering
// that node means changing NE here as well.
QList<Row> branchRows()
{
    return {Row{{"id", "1"}, {"NB", "10"}, {"NE", "20"}, {"name", "ВЛ 1"}, {"R", "2"},
                {"X", "4"}, {"TR1", "0"}, {"Unom", "110"}, {"State", "Вкл"}, {"raion", "1"}},
            Row{{"id", "2"}, {"NB", "20"}, {"NE", "30"}, {"name", "ВЛ 2"}, {"R", "2"},
                {"X", "4"}, {"TR1", "0"}, {"Unom", "110"}, {"State", "Вкл"}, {"raion", "2"}}};
}

// Values are put between the quotes without escaping, so a test text must not hold a quote, an
// ampersand or an opening angle bracket.
QByteArray rowsXml(const QString& elem, const QList<Row>& rows)
{
    QByteArray out;
    for (const Row& r : rows) {
        out += "  <" + elem.toUtf8();
        for (auto it = r.constBegin(); it != r.constEnd(); ++it)
            out += " " + it.key().toUtf8() + "=\"" + it.value().toUtf8() + "\"";
        out += "/>\n";
    }
    return out;
}

// The working directory of every mode: the three-node network, its design
// scheme "sx1", one outage, one reverse flow, one transit node and one
// corona line, each changed by changes.
void writeAll(TestWorkDir& wd, const Changes& changes, const Row& settings = Row())
{
    // The fixtures go in first, so the tables written below replace any fixture of the same name
    // and the others stay as copied. Files that writeAll() does not write itself, such as
    // distrkor.xml, come from there.
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeSettings(wd, settings);
    TaskFiles::writeNetwork(wd, changed("uzl.xml", nodeRows(), changes),
                            changed("vtv.xml", branchRows(), changes));
    // A change filed under net/sx1.xml reaches the branch rows alone: the node rows get an empty
    // Changes, since one row index would otherwise hit both tables. A test that needs other nodes
    // in the scheme has to edit the written file, as noEnergiesStop() does.
    wd.write("net/sx1.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sxema>\n <Nodes>\n"
                 + rowsXml("Node", changed("net/sx1.xml", nodeRows(), Changes()))
                 + " </Nodes>\n <Branches>\n"
                 + rowsXml("Branch", changed("net/sx1.xml", branchRows(), changes))
                 + " </Branches>\n</Sxema>\n");
    // Two schemes with different keys share the network sx1. A change to row 0 therefore leaves
    // the second scheme with its good values.
    const Row scheme{{"sxema", "sx1"}, {"kzap", "0.7"}, {"day", "30"}, {"temp", "15"}};
    Row s1 = scheme, s2 = scheme;
    s1["key"] = "1";
    s2["key"] = "2";
    TaskFiles::writeTable(wd, "calcnets.xml", "Nets", "netsx", changed("calcnets.xml", {s1, s2}, changes));
    TaskFiles::writeTable(wd, "lineotkl.xml", "Branches", "Branch",
                          changed("lineotkl.xml",
                                  {Row{{"id", "2"}, {"Date1", "1"}, {"Hour1", "0"}, {"Min1", "0"},
                                       {"Date2", "2"}, {"Hour2", "0"}, {"Min2", "0"}}},
                                  changes));
    TaskFiles::writeTable(wd, "revers.xml", "Nodes", "Node",
                          changed("revers.xml",
                                  {Row{{"number", "30"}, {"enerP", "1"}, {"enerQ", "0.5"},
                                       {"Date1", "1"}, {"Hour1", "0"}, {"Date2", "1"},
                                       {"Hour2", "5"}}},
                                  changes));
    TaskFiles::writeTable(wd, "tranzit.xml", "Nodes", "Node",
                          changed("tranzit.xml", {Row{{"number", "30"}}}, changes));
    TaskFiles::writeTable(wd, "kat_lin.xml", "katalog_wire", "Wire",
                          changed("kat_lin.xml",
                                  {Row{{"name", "ААБ-3х95"}, {"Unom", "10"}, {"S", "95"},
                                       {"KL", "1"}, {"R", "0.32"}, {"X", "0.08"}, {"B", "0"}}},
                                  changes));
    // Written only when a test changes it; otherwise the directory keeps the fixture's districts.
    // Tests that look for district names have to write this table themselves after writeAll().
    if (changes.contains("region.xml"))
        TaskFiles::writeTable(wd, "region.xml", "Regions", "region",
                              changed("region.xml",
                                      {Row{{"number", "1"}, {"name", "Северный РЭС"}, {"print", "1"}},
                                       Row{{"number", "2"}, {"name", "Южный РЭС"}, {"print", "1"}}},
                                      changes));
    TaskFiles::writeTable(wd, "korona.xml", "Kors", "korona",
                          changed("korona.xml",
                                  {Row{{"name", "ВЛ К"}, {"raion", "1"}, {"urab", "115"},
                                       {"otkl", "0"}, {"S", "120"}, {"konstr", "0"},
                                       {"dl", "10"}, {"npl", "1"}, {"w1", "10"}, {"w2", "5"},
                                       {"w3", "1"}}},
                                  changes));
}

// Empty lines are dropped, the one after the final line break included, so positions counted from
// the end refer to lines with text.
QStringList fileLines(const TestWorkDir& wd, const QString& name)
{
    return QString::fromUtf8(wd.read(name)).split('\n', Qt::SkipEmptyParts);
}

// Runs mode over the result files and pages of an earlier calculation. It must
// stop with the error logged and leave every one of them as it was; its boxes
// and task.log are handed back for the caller's own checks.
void runStopsKeepingEarlier(TestWorkDir& wd, int mode, bool insulationPage, QStringList& texts,
                            QStringList& log)
{
    // These are the titles the pages are stored under. The insulation page is added on request,
    // and TaskDescr supplies one title per loss method, so a new entry there is covered without a
    // change here.
    QStringList pages{"Расчет установившегося режима", "Обобщенная характеристика сети",
                      "Расчет токов короткого замыкания", "Расчет потерь электроэнергии на корону"};
    if (insulationPage)
        pages << "Расчет потерь электроэнергии в изоляции кабельных линий";
    for (const QString& method : TaskDescr)
        pages << "Расчет потерь электроэнергии " + method;
    QMap<QString, QByteArray> before{{"regim.xml", "<Regim/>"}, {"poteri.xml", "<ArxivPot/>"}};
    for (const QString& p : pages)
        before.insert("html/" + p + ".html", "прежняя страница");
    // The earlier results must be on disk before the task exists: a task that removed or rewrote
    // one of them, even while being built, would then be caught by the comparison at the end.
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        QVERIFY(wd.write(it.key(), it.value()));

    // The recorder is set up before the task so that it is in place for a box raised during
    // construction.
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(mode, ""), 1);
    texts = rec.texts();
    log = fileLines(wd, "task.log");
    // The error mark is the last line but one, as the log ends with the closing line of the run.
    // With fewer than two lines at() would go out of range.
    QCOMPARE(log.at(log.size() - 2), QString("*** Ошибка расчета ***"));
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        QCOMPARE(wd.read(it.key()), it.value());
}

} // namespace

// Each slot with a _data partner runs once per row, and the names and types in QFETCH have to
// match the addColumn calls there. Slots share no state: each run builds its own working directory
// and task, so they may run in any order.
class TestInputNumbers : public QObject {
    Q_OBJECT
private slots:
    void commaReadsAsPoint_data();
    void commaReadsAsPoint();
    void cellWithoutNumberStops_data();
    void cellWithoutNumberStops();
    void unusedTableDoesNotStop();
    void demoSteadyStateWithCoronaAndInsulation_data();
    void demoSteadyStateWithCoronaAndInsulation();
    void demoWithoutLoadEnergiesStops_data();
    void demoWithoutLoadEnergiesStops();
    void demoDistrictWithoutLoadEnergiesNamed();
    void nodeNumbers_data();
    void nodeNumbers();
    void everyColumnOfTheEngineFiles_data();
    void everyColumnOfTheEngineFiles();
    void damagedTableStops_data();
    void damagedTableStops();
    void directCallsRefuse_data();
    void directCallsRefuse();
    void directRunsWriteTheirLog_data();
    void directRunsWriteTheirLog();
    void attributeOfNoColumn_data();
    void attributeOfNoColumn();
    void noEnergiesStop_data();
    void noEnergiesStop();
    void districtWithoutEnergiesNamed();
    void schemeFillFactorAndDays_data();
    void schemeFillFactorAndDays();
};

void TestInputNumbers::commaReadsAsPoint_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Changes>("point");
    QTest::addColumn<Changes>("comma");
    QTest::addColumn<Row>("pointSettings");
    QTest::addColumn<Row>("commaSettings");
    // Both sets touch a node cell and a branch cell, so the two network tables are covered by the
    // same row. The pairs must stay equal in value, for example 4.516 and 4,516, or the comparison
    // of the results means nothing.
    const Changes netPoint{{"uzl.xml", {{1, Row{{"Pn", "6.5"}, {"WPn", "720.25"}}}}},
                           {"vtv.xml", {{0, Row{{"R", "4.516"}, {"X", "11.729"}}}}}};
    const Changes netComma{{"uzl.xml", {{1, Row{{"Pn", "6,5"}, {"WPn", "720,25"}}}}},
                           {"vtv.xml", {{0, Row{{"R", "4,516"}, {"X", "11,729"}}}}}};
    QTest::newRow("steady state") << 1 << netPoint << netComma << Row() << Row();
    QTest::newRow("average loads, settings")
        << 12 << netPoint << netComma << Row{{"kz", "0.65"}} << Row{{"kz", "0,65"}};
    QTest::newRow("maximum loads") << 11 << netPoint << netComma << Row() << Row();
    QTest::newRow("design schemes")
        << 20
        << Changes{{"calcnets.xml", {{0, Row{{"kzap", "0.65"}, {"day", "29.5"}}}}},
                   {"net/sx1.xml", {{0, Row{{"R", "4.516"}}}}}}
        << Changes{{"calcnets.xml", {{0, Row{{"kzap", "0,65"}, {"day", "29.5"}}}}},
                   {"net/sx1.xml", {{0, Row{{"R", "4,516"}}}}}}
        << Row() << Row();
    QTest::newRow("reverse flows")
        << 22 << Changes{{"revers.xml", {{0, Row{{"enerP", "0.125"}}}}}}
        << Changes{{"revers.xml", {{0, Row{{"enerP", "0.125"}}}}}} << Row() << Row();
    // Corona losses are calculated only with the Korona setting on, so both settings columns carry
    // it; without it the changed cells would not reach the result.
    QTest::newRow("corona")
        << 12 << Changes{{"korona.xml", {{0, Row{{"urab", "117.5"}, {"dl", "12.25"}}}}}}
        << Changes{{"korona.xml", {{0, Row{{"urab", "117,5"}, {"dl", "12,25"}}}}}}
        << Row{{"Korona", "1"}} << Row{{"Korona", "1"}};
}

// What a decimal comma means is the number written with a point: the same
// regime, the same losses, no box.
void TestInputNumbers::commaReadsAsPoint()
{
    QFETCH(int, mode);
    QFETCH(Changes, point);
    QFETCH(Changes, comma);
    QFETCH(Row, pointSettings);
    QFETCH(Row, commaSettings);
    // Index 0 holds the results of the first run and index 1 those of the second. Each pass gets a
    // fresh directory and task, so nothing of the first run can leak into the second.
    QList<QVector<QStringList>> sums;
    QList<double> losses;
    for (int k = 0; k < 2; ++k) {
        TestWorkDir wd;
        writeAll(wd, k == 0 ? point : comma, k == 0 ? pointSettings : commaSettings);
        DialogRecorder rec;
        std::unique_ptr<C_URtask> t(new C_URtask);
        QCOMPARE(t->mainUR(mode, ""), 0);
        QVERIFY2(rec.texts().isEmpty(), qPrintable(rec.texts().join("|")));
        sums << t->potSum;
        losses << t->sumDP;
        // Two runs without any losses would also be equal, so the total has to be above zero for
        // the comparison to say something.
        QVERIFY(t->sumDP > 0);
        QVERIFY(!fileLines(wd, "task.log").join('\n').contains("Не число"));
    }
    // The sums are compared as texts and have to match exactly; the total is a double, for which
    // QCOMPARE allows a small relative difference.
    QCOMPARE(sums[1], sums[0]);
    QCOMPARE(losses[1], losses[0]);
}

void TestInputNumbers::cellWithoutNumberStops_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<Row>("settings");
    QTest::addColumn<QStringList>("lines");
    // The expected line names file, row, column and the text as it stands in the cell. The row is
    // named by what a user knows it by: a branch id, a node number, a cable mark with its voltage,
    // or the line number in a table without such a key.
    const QString head = "Не число в файле ";
    QTest::newRow("branch R, text")
        << 1 << Changes{{"vtv.xml", {{0, Row{{"R", "abc"}}}}}} << Row()
        << QStringList{head + "vtv.xml: ветвь 1, столбец R = \"abc\""};
    QTest::newRow("node Pn, nan")
        << 2 << Changes{{"uzl.xml", {{1, Row{{"Pn", "nan"}}}}}} << Row()
        << QStringList{head + "uzl.xml: узел 20, столбец Pn = \"nan\""};
    QTest::newRow("node WPn, inf")
        << 12 << Changes{{"uzl.xml", {{2, Row{{"WPn", "inf"}}}}}} << Row()
        << QStringList{head + "uzl.xml: узел 30, столбец WPn = \"inf\""};
    QTest::newRow("branch X, past double")
        << 11 << Changes{{"vtv.xml", {{1, Row{{"X", "1e999"}}}}}} << Row()
        << QStringList{head + "vtv.xml: ветвь 2, столбец X = \"1e999\""};
    // The L cell has both a comma and a point, so replacing the comma would leave 1.234.5, which
    // is no number. The NE text is a digit followed by a letter. NE is expected before L, and the
    // order counts because the log lines are compared in sequence.
    QTest::newRow("two separators, node number")
        << 3 << Changes{{"vtv.xml", {{0, Row{{"L", "1,234.5"}, {"NE", "2О"}}}}}} << Row()
        << QStringList{head + "vtv.xml: ветвь 1, столбец NE = \"2О\"",
                       head + "vtv.xml: ветвь 1, столбец L = \"1,234.5\""};
    // The cells of uzl.xml come before those of vtv.xml and within a file the rows go in order. A
    // unit behind the number, or a lone dash, makes the cell unreadable as well.
    QTest::newRow("three cells, two files")
        << 12
        << Changes{{"uzl.xml", {{1, Row{{"Qn", "2 Мвар"}}}, {2, Row{{"Pn", "-"}}}}},
                   {"vtv.xml", {{1, Row{{"R", "nan"}}}}}}
        << Row()
        << QStringList{head + "uzl.xml: узел 20, столбец Qn = \"2 Мвар\"",
                       head + "uzl.xml: узел 30, столбец Pn = \"-\"",
                       head + "vtv.xml: ветвь 2, столбец R = \"nan\""};
    QTest::newRow("settings") << 12 << Changes() << Row{{"kz", "0,7x"}}
                              << QStringList{head + "taskparam.xml: строка 1, столбец kz = \"0,7x\""};
    QTest::newRow("corona line")
        << 12 << Changes{{"korona.xml", {{0, Row{{"dl", "десять"}}}}}} << Row{{"Korona", "1"}}
        << QStringList{head + "korona.xml: линия ВЛ К, столбец dl = \"десять\""};
    QTest::newRow("corona line, steady state")
        << 2 << Changes{{"korona.xml", {{0, Row{{"dl", "x"}}}}}} << Row{{"Korona", "1"}}
        << QStringList{head + "korona.xml: линия ВЛ К, столбец dl = \"x\""};
    QTest::newRow("corona line, regime of the diagram")
        << 1 << Changes{{"korona.xml", {{0, Row{{"npl", "1e999"}}}}}} << Row{{"Korona", "1"}}
        << QStringList{head + "korona.xml: линия ВЛ К, столбец npl = \"1e999\""};
    // Three refusals have to be told apart. 1e999 does not fit a double and is reported as no
    // number, 1.5e9 is a number but too large for any column, and 5e8 passes that check and fails
    // the range of its own column.
    QTest::newRow("corona line, magnitude")
        << 2 << Changes{{"korona.xml", {{0, Row{{"S", "1.5e9"}}}}}} << Row{{"Korona", "1"}}
        << QStringList{"Слишком большое число в файле korona.xml: линия ВЛ К, столбец S = "
                       "\"1.5e9\""};
    QTest::newRow("corona line, negative working voltage")
        << 12 << Changes{{"korona.xml", {{0, Row{{"urab", "-115"}}}}}} << Row{{"Korona", "1"}}
        << QStringList{"Значение вне допустимых пределов (больше 0 до 9999) в файле korona.xml: "
                       "линия ВЛ К, столбец urab = \"-115\""};
    QTest::newRow("corona line, length of the earth's orbit")
        << 2 << Changes{{"korona.xml", {{0, Row{{"dl", "5e8"}}}}}} << Row{{"Korona", "1"}}
        << QStringList{"Значение вне допустимых пределов (от 0 до 9999) в файле korona.xml: "
                       "линия ВЛ К, столбец dl = \"5e8\""};
    QTest::newRow("cable section, steady state")
        << 2 << Changes{{"kat_lin.xml", {{0, Row{{"S", "x"}}}}}} << Row{{"Izol", "1"}}
        << QStringList{head + "kat_lin.xml: марка ААБ-3х95, 10 кВ, столбец S = \"x\""};
    // Switches and codes take whole numbers: 0.5 can be read, yet it is refused with a message of
    // its own instead of being rounded.
    QTest::newRow("settings switch, fraction")
        << 2 << Changes() << Row{{"Korona", "0.5"}}
        << QStringList{"Не целое число в файле taskparam.xml: строка 1, столбец Korona = \"0.5\""};
    QTest::newRow("corona construction, fraction")
        << 2 << Changes{{"korona.xml", {{0, Row{{"konstr", "1.5"}}}}}} << Row{{"Korona", "1"}}
        << QStringList{"Не целое число в файле korona.xml: линия ВЛ К, столбец konstr = \"1.5\""};
    // Having region.xml in the changes also makes writeAll() write that table, so row 1 is
    // district 2 of its list and not a row of the fixture.
    QTest::newRow("district flag")
        << 2 << Changes{{"region.xml", {{1, Row{{"print", "nan"}}}}}} << Row()
        << QStringList{head + "region.xml: район 2, столбец print = \"nan\""};
    // The message quotes the cell with its comma. The value is readable as 0.5, so what is
    // reported is the fraction and not the separator.
    QTest::newRow("outage list, half an hour")
        << 21 << Changes{{"lineotkl.xml", {{0, Row{{"Hour1", "0,5"}}}}}} << Row()
        << QStringList{"Не целое число в файле lineotkl.xml: строка 1, столбец Hour1 = \"0,5\""};
    QTest::newRow("design scheme list")
        << 20 << Changes{{"calcnets.xml", {{0, Row{{"kzap", "abc"}}}}}} << Row()
        << QStringList{head + "calcnets.xml: схема sx1, столбец kzap = \"abc\""};
    QTest::newRow("design scheme network")
        << 10 << Changes{{"net/sx1.xml", {{1, Row{{"X", "inf"}}}}}} << Row()
        << QStringList{head + "net/sx1.xml: ветвь 2, столбец X = \"inf\""};
    QTest::newRow("outage list")
        << 21 << Changes{{"lineotkl.xml", {{0, Row{{"Hour2", "x"}}}}}} << Row()
        << QStringList{head + "lineotkl.xml: строка 1, столбец Hour2 = \"x\""};
    QTest::newRow("reverse list")
        << 22 << Changes{{"revers.xml", {{0, Row{{"enerP", "nan"}}}}}} << Row()
        << QStringList{head + "revers.xml: строка 1, столбец enerP = \"nan\""};
}

// A cell that is no number stops the calculation as an input error before
// anything of an earlier result is removed or replaced: one box naming the
// first cell with the count of all, a task-log line for each.
void TestInputNumbers::cellWithoutNumberStops()
{
    QFETCH(int, mode);
    QFETCH(Changes, changes);
    QFETCH(Row, settings);
    QFETCH(QStringList, lines);
    TestWorkDir wd;
    writeAll(wd, changes, settings);
    QStringList texts, log;
    runStopsKeepingEarlier(wd, mode, false, texts, log);
    // A failed check inside the helper returns from the helper alone. Without this test the slot
    // would go on with texts and log that may be empty and report misleading follow-up failures.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(texts, QStringList{refusedBox(lines, "Расчет не выполнен")});
    // The lines must stand together and in the given order. Finding the first and comparing a
    // slice of the same length checks both, and a missing line shifts the slice and fails.
    const int at = log.indexOf(lines.first());
    QVERIFY2(at >= 0, qPrintable(log.join('\n')));
    QCOMPARE(log.mid(at, lines.size()), lines);
}

// A variant list counts only for its own method; a steady state is
// calculated whatever it holds.
void TestInputNumbers::unusedTableDoesNotStop()
{
    // Both tables hold a cell that stops modes 22 and 21 in cellWithoutNumberStops_data(). Mode 2
    // uses neither table, so it has to finish without a box.
    TestWorkDir wd;
    writeAll(wd, Changes{{"revers.xml", {{0, Row{{"enerP", "x"}}}}},
                         {"lineotkl.xml", {{0, Row{{"Hour1", "x"}}}}}});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(2, ""), 0);
    QCOMPARE(rec.texts(), QStringList());
}

void TestInputNumbers::damagedTableStops_data()
{
    // empty selects a file of 0 bytes; otherwise the end of the file is cut off. By the row names,
    // mode 0 is the characteristic, 3 the short-circuit currents, 10 and 20 the design schemes,
    // and 21, 22 and 23 outages, reverse flows and transit.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<Row>("settings");
    // The corona and cable tables count only while their switch is on, so rows that damage them
    // turn it on.
    const Row corona{{"Korona", "1"}};
    const Row izol{{"Izol", "1"}};
    QTest::newRow("districts, average loads") << 12 << "region.xml" << false << Row();
    QTest::newRow("districts, steady state") << 1 << "region.xml" << false << Row();
    QTest::newRow("districts, empty file") << 2 << "region.xml" << true << Row();
    QTest::newRow("districts, characteristic") << 0 << "region.xml" << false << Row();
    QTest::newRow("settings") << 1 << "taskparam.xml" << false << Row();
    QTest::newRow("settings, empty file") << 12 << "taskparam.xml" << true << Row();
    QTest::newRow("corona lines") << 12 << "korona.xml" << false << corona;
    QTest::newRow("corona lines, empty file") << 21 << "korona.xml" << true << corona;
    QTest::newRow("corona split") << 11 << "distrkor.xml" << false << corona;
    QTest::newRow("cable catalogue") << 12 << "kat_lin.xml" << false << izol;
    QTest::newRow("corona lines, steady state") << 2 << "korona.xml" << false << corona;
    QTest::newRow("corona lines, empty file, steady state") << 2 << "korona.xml" << true << corona;
    QTest::newRow("corona split, empty file, steady state")
        << 2 << "distrkor.xml" << true << corona;
    QTest::newRow("corona split, short-circuit currents") << 3 << "distrkor.xml" << false << corona;
    QTest::newRow("cable catalogue, steady state") << 2 << "kat_lin.xml" << true << izol;
    QTest::newRow("winding catalogue") << 0 << "kat_tr.xml" << false << Row();
    QTest::newRow("design schemes") << 20 << "calcnets.xml" << false << Row();
    QTest::newRow("design schemes, empty file") << 10 << "calcnets.xml" << true << Row();
    QTest::newRow("outages") << 21 << "lineotkl.xml" << false << Row();
    QTest::newRow("reverse flows, empty file") << 22 << "revers.xml" << true << Row();
    QTest::newRow("transit") << 23 << "tranzit.xml" << false << Row();
}

// A reference table cut short (or left empty) is read whole or refused: the
// store names it once, and the calculation stops before anything of an
// earlier result is removed or replaced.
void TestInputNumbers::damagedTableStops()
{
    QFETCH(int, mode);
    QFETCH(QString, table);
    QFETCH(bool, empty);
    QFETCH(Row, settings);
    TestWorkDir wd;
    writeAll(wd, Changes(), settings);
    // The catalogues are written out here with one complete row each, so that cutting them damages
    // a table known to be whole. kat_tr.xml is not among the files writeAll() writes.
    TaskFiles::writeTable(wd, "kat_lin.xml", "katalog_wire", "Wire",
                          {Row{{"name", "ААБ-3х95"}, {"Unom", "10"}, {"S", "95"}, {"KL", "1"},
                               {"R", "0.32"}, {"X", "0.08"}, {"B", "0"}}});
    TaskFiles::writeTable(wd, "kat_tr.xml", "katalog_obm_tr", "Obm_tr",
                          {Row{{"name", "ТМ-1000"}, {"Unom", "10"}, {"Obm", "1"}, {"S", "1000"},
                               {"R", "1.2"}, {"X", "5.4"}, {"Px", "2.1"}, {"Qx", "14"}}});
    // Dropping the last 20 bytes cuts into the closing tag of the root element, so the XML can no
    // longer be read to its end. The size check makes sure that more than half of the file remains
    // and that the cut case differs from the empty one.
    const QByteArray whole = wd.read(table);
    QVERIFY(whole.size() > 40);
    QVERIFY(wd.write(table, empty ? QByteArray() : whole.left(whole.size() - 20)));

    QStringList texts, log;
    runStopsKeepingEarlier(wd, mode, true, texts, log);
    if (QTest::currentTestFailed())
        return;
    // Comparing the whole list also proves that there is exactly one box, even if several readers
    // use the same table. The box gives the full path, the log line the bare file name.
    QCOMPARE(texts, QStringList{"Файл поврежден -" + wd.file(table)});
    QVERIFY2(log.contains("Файл " + table + " поврежден, расчет не выполнен"),
             qPrintable(log.join('\n')));
}

void TestInputNumbers::directCallsRefuse_data()
{
    QTest::addColumn<bool>("corona");
    QTest::addColumn<QString>("file");
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("line");
    // These are the tails of a box reporting a single finding; the cases below put the finding's
    // own line in front. The log gets that line without the tail, hence the separate boxes and
    // line columns.
    const QString count = "\nВсего ячеек, не читаемых как число: 1 (подробности в task.log)\nРасчет не "
                          "выполнен";
    const QString attributes = "\nВсего неизвестных атрибутов: 1 (подробности в task.log)\nРасчет не "
                               "выполнен";
    QTest::newRow("corona, districts cut")
        << true << "region.xml" << Changes() << QStringList{"Файл поврежден -region.xml"}
        << "Файл region.xml поврежден, потери на корону не рассчитаны";
    const QString dl = "Не число в файле korona.xml: линия ВЛ К, столбец dl = \"x\"";
    QTest::newRow("corona, line without number")
        << true << QString() << Changes{{"korona.xml", {{0, Row{{"dl", "x"}}}}}}
        << QStringList{dl + count} << dl;
    // The ranges of the corona window's editors.
    const QString range = "Значение вне допустимых пределов (";
    // bounds is the wording of the range inside the message, not a value to compare with. The
    // texts lie just outside or well outside: 101 for a limit of 100, 10000 for 9999. For urab
    // zero is refused too, whereas the other columns start at 0 inclusive.
    const struct { const char* name; const char* column; const char* text; const char* bounds; } ranges[] = {
        {"corona, negative working voltage", "urab", "-115", "больше 0 до 9999"},
        {"corona, no working voltage", "urab", "0", "больше 0 до 9999"},
        {"corona, working voltage too high", "urab", "10000", "больше 0 до 9999"},
        {"corona, length too long", "dl", "5e8", "от 0 до 9999"},
        {"corona, negative length", "dl", "-1", "от 0 до 9999"},
        {"corona, too many lines", "npl", "101", "от 0 до 100"},
        {"corona, negative days off", "otkl", "-1", "от 0 до 9999"},
        {"corona, rain share past the whole", "w1", "101", "от 0 до 100"},
        {"corona, negative frost share", "w3", "-5", "от 0 до 100"},
    };
    for (const auto& r : ranges) {
        const QString line = range + r.bounds + ") в файле korona.xml: линия ВЛ К, столбец " + r.column
                             + " = \"" + r.text + "\"";
        QTest::newRow(r.name) << true << QString()
                              << Changes{{"korona.xml", {{0, Row{{r.column, r.text}}}}}}
                              << QStringList{refusedBox({line}, "Расчет не выполнен")} << line;
    }
    // The dash marks dl for removal before the run, which leaves DL as the sole carrier of the
    // length. The task must not take it for dl by itself; it names the likely column and stops.
    const QString unknown = "Неизвестный атрибут в файле korona.xml: линия ВЛ К, атрибут DL = \"10\" "
                            "(возможно, столбец dl)";
    QTest::newRow("corona, column name in capitals")
        << true << QString() << Changes{{"korona.xml", {{0, Row{{"dl", "-"}, {"DL", "10"}}}}}}
        << QStringList{unknown + attributes} << unknown;
    QTest::newRow("insulation, settings cut")
        << false << "taskparam.xml" << Changes() << QStringList{"Файл поврежден -taskparam.xml"}
        << "Файл taskparam.xml поврежден, потери в изоляции не рассчитаны";
    const QString section = "Не число в файле kat_lin.xml: марка ААБ-3х95, 10 кВ, столбец S = \"x\"";
    QTest::newRow("insulation, cable without section")
        << false << QString() << Changes{{"kat_lin.xml", {{0, Row{{"S", "x"}}}}}}
        << QStringList{section + count} << section;
    // The branches have no Info attribute in this network, so the misspelt one is the only place
    // where the cable mark appears.
    const QString info = "Неизвестный атрибут в файле vtv.xml: ветвь 1, атрибут info = \"ААБ-3х95\" "
                         "(возможно, столбец Info)";
    QTest::newRow("insulation, column name in small letters")
        << false << QString() << Changes{{"vtv.xml", {{0, Row{{"info", "ААБ-3х95"}}}}}}
        << QStringList{info + attributes} << info;
}

// The corona and insulation windows run their losses alone on a new task:
// a table the task found damaged, a cell that is no number or out of the
// window's range, or an attribute of no column gives no page instead of one
// from part of the input, and the task log the box points to is written.
void TestInputNumbers::directCallsRefuse()
{
    QFETCH(bool, corona);
    QFETCH(QString, file);
    QFETCH(Changes, changes);
    QFETCH(QStringList, boxes);
    QFETCH(QString, line);
    TestWorkDir wd;
    // "-" leaves an attribute out.
    Changes c = changes;
    writeAll(wd, c);
    // Attributes whose text is a dash are taken out of the files, because Changes can set an
    // attribute but not remove one. The pattern accepts names made of letters only, which is
    // enough for dl; a name with a digit would stay in place.
    for (const QString& f : {QStringLiteral("korona.xml"), QStringLiteral("vtv.xml"), QStringLiteral("kat_lin.xml")})
        QVERIFY(wd.write(f, QString::fromUtf8(wd.read(f))
                                .replace(QRegularExpression(" [A-Za-z]+=\"-\""), "")
                                .toUtf8()));
    // An old log is laid down so that the end of the test can tell a new log from lines added to
    // the old one.
    QVERIFY(wd.write("task.log", "прежний лог\n"));
    // The cut comes after the dash removal, since rewriting a file afterwards would be done on
    // already damaged text. An empty file name means that the refusal comes from the changed cells
    // alone.
    if (!file.isEmpty()) {
        const QByteArray whole = wd.read(file);
        QVERIFY(wd.write(file, whole.left(whole.size() - 20)));
    }
    const QString page = corona ? "Расчет потерь электроэнергии на корону"
                                : "Расчет потерь электроэнергии в изоляции кабельных линий";
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    // Both entry points report a refusal with 1, as mainUR() does. pageWritten must stay false as
    // well, and the page itself must not exist; the directory started without one.
    QCOMPARE(corona ? t->runKorona() : t->runIzol(), 1);
    QVERIFY(!t->pageWritten);
    QVERIFY(!wd.exists("html/" + page + ".html"));
    // The working directory differs from run to run, so its path is cut out of the texts and only
    // the file name is compared.
    QStringList texts = rec.texts();
    for (QString& text : texts)
        text.replace(wd.path(), QString());
    QCOMPARE(texts, boxes);
    const QStringList log = fileLines(wd, "task.log");
    QVERIFY2(log.contains(line), qPrintable(log.join('\n')));
    // The title of the calculation is logged although the run is refused, so the log shows which
    // calculation the error belongs to.
    QVERIFY(log.contains(page));
    QCOMPARE(log.at(log.size() - 2), QString("*** Ошибка расчета ***"));
    QVERIFY(!log.contains("прежний лог"));
}

// Run alone with good input, each writes its page and a task log of its own.
void TestInputNumbers::directRunsWriteTheirLog_data()
{
    QTest::addColumn<bool>("corona");
    QTest::newRow("corona") << true;
    QTest::newRow("insulation") << false;
}

void TestInputNumbers::directRunsWriteTheirLog()
{
    QFETCH(bool, corona);
    TestWorkDir wd;
    writeAll(wd, Changes());
    QVERIFY(wd.write("task.log", "прежний лог\n"));
    // The title serves twice: as the name of the page file and as a line of the log.
    const QString page = corona ? "Расчет потерь электроэнергии на корону"
                                : "Расчет потерь электроэнергии в изоляции кабельных линий";
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(corona ? t->runKorona() : t->runIzol(), 0);
    QCOMPARE(rec.texts(), QStringList());
    QVERIFY(wd.exists("html/" + page + ".html"));
    const QStringList log = fileLines(wd, "task.log");
    // The first line must be the start line, which also shows that the old log was replaced and
    // not continued.
    QVERIFY(log.first().startsWith("Старт расчета "));
    QVERIFY(log.contains(page));
    QVERIFY(log.last().startsWith("Завершение работы "));
    QVERIFY(!log.contains("*** Ошибка расчета ***"));
}

void TestInputNumbers::attributeOfNoColumn_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("line");
    // result 1 means that the attribute may stand for a column the calculation uses, so running
    // without it would give wrong losses; result 0 means that it is reported and the run goes on.
    QTest::newRow("branch charging in small letters")
        << 12 << Changes{{"vtv.xml", {{0, Row{{"bc", "-70"}}}}}} << 1
        << "Неизвестный атрибут в файле vtv.xml: ветвь 1, атрибут bc = \"-70\" (возможно, столбец BC)";
    // The second letter is Cyrillic and looks just like the Latin one, so the name is written with
    // its code to keep the difference visible in the source.
    QTest::newRow("branch charging with a Cyrillic letter")
        << 2 << Changes{{"vtv.xml", {{1, Row{{"B\u0421", "-70"}}}}}} << 1
        << "Неизвестный атрибут в файле vtv.xml: ветвь 2, атрибут B\u0421 = \"-70\" (возможно, столбец BC)";
    QTest::newRow("branch resistance in a design scheme")
        << 20 << Changes{{"net/sx1.xml", {{1, Row{{"r", "2"}}}}}} << 1
        << "Неизвестный атрибут в файле net/sx1.xml: ветвь 2, атрибут r = \"2\" (возможно, столбец R)";
    // The real Hour1 is taken out by the dash, so HOUR1 is the one attribute left that could hold
    // the hour.
    QTest::newRow("outage list, hour in capitals")
        << 21 << Changes{{"lineotkl.xml", {{0, Row{{"Hour1", "-"}, {"HOUR1", "0"}}}}}} << 1
        << "Неизвестный атрибут в файле lineotkl.xml: строка 1, атрибут HOUR1 = \"0\" (возможно, столбец Hour1)";
    QTest::newRow("a column the calculation does not read")
        << 12 << Changes{{"vtv.xml", {{0, Row{{"ka", "Есть"}}}}}} << 0
        << "Неизвестный атрибут в файле vtv.xml: ветвь 1, атрибут ka = \"Есть\" (возможно, столбец KA)";
    // The name resembles no column, so the message has no suggestion in brackets, and the
    // calculation goes on.
    QTest::newRow("no column at all")
        << 2 << Changes{{"uzl.xml", {{1, Row{{"note", "x"}}}}}} << 0
        << "Неизвестный атрибут в файле uzl.xml: узел 20, атрибут note = \"x\"";
}

// An attribute that is no column of its table is named in a box and the
// task log; one that may stand for a column the calculation reads stops it
// as a cell that is no number does.
void TestInputNumbers::attributeOfNoColumn()
{
    QFETCH(int, mode);
    QFETCH(Changes, changes);
    QFETCH(int, result);
    QFETCH(QString, line);
    TestWorkDir wd;
    writeAll(wd, changes);
    // "-" leaves an attribute out.
    QVERIFY(wd.write("lineotkl.xml", QString::fromUtf8(wd.read("lineotkl.xml"))
                                         .replace(QRegularExpression(" [A-Za-z0-9]+=\"-\""), "")
                                         .toUtf8()));
    const QString count = "\nВсего неизвестных атрибутов: 1 (подробности в task.log)\n";
    QStringList texts, log;
    // Either way the box has the finding and the count and differs in its last sentence. In the
    // first case earlier results must also survive; in the second the run ends with 0 and its own
    // log is read.
    if (result == 1) {
        runStopsKeepingEarlier(wd, mode, false, texts, log);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(texts, QStringList{line + count + "Расчет не выполнен"});
    } else {
        DialogRecorder rec;
        std::unique_ptr<C_URtask> t(new C_URtask);
        QCOMPARE(t->mainUR(mode, ""), 0);
        QCOMPARE(rec.texts(), QStringList{line + count + "Эти атрибуты не прочитаны"});
        log = fileLines(wd, "task.log");
    }
    QVERIFY2(log.contains(line), qPrintable(log.join('\n')));
}

void TestInputNumbers::noEnergiesStop_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("reactive"); // the reactive energies stay
    const QString network = "В сети нет энергий нагрузки узлов за расчетный период (WPn, WQn), "
                            "расчет потерь невозможен";
    const QString scheme = "В расчетной схеме sx1 нет энергий нагрузки узлов за расчетный период "
                           "(WPn, WQn), расчет потерь невозможен";
    // The four methods use the main network and share one message; the design schemes have
    // networks of their own, so their message names the scheme.
    for (int mode : {12, 21, 22, 23})
        QTest::addRow("mode %d", mode) << mode << network << false;
    QTest::newRow("design schemes") << 20 << scheme << false;
    // Without active energies each row's supply would be its loss.
    for (int mode : {12, 21, 22, 23})
        QTest::addRow("mode %d, reactive energies only", mode) << mode << network << true;
    QTest::newRow("design schemes, reactive energies only") << 20 << scheme << true;
}

// A method that takes its loads from the energies of the period says it
// has none before it calculates, instead of booking shares of no supply.
void TestInputNumbers::noEnergiesStop()
{
    QFETCH(int, mode);
    QFETCH(QString, line);
    QFETCH(bool, reactive);
    TestWorkDir wd;
    // The two variants cover different ways of having no energy: an empty WPn with WQn at 0, or
    // WPn at 0 while WQn keeps its value.
    const Row none = reactive ? Row{{"WPn", "0"}} : Row{{"WPn", ""}, {"WQn", "0"}};
    // The slack's metered generation (WPg) stays: it is no load.
    writeAll(wd, Changes{{"uzl.xml", {{1, none}, {2, none}}}});
    // writeAll() leaves the scheme's node rows alone, so its energies are taken out of the written
    // file. The pattern ends in n and therefore spares WPg. With reactive set it removes WPn and
    // keeps WQn, matching the change made to the main network.
    if (mode == 20)
        QVERIFY(wd.write("net/sx1.xml",
                         QString::fromUtf8(wd.read("net/sx1.xml"))
                             .replace(QRegularExpression(reactive ? " WPn=\"[0-9]+\"" : " W[PQ]n=\"[0-9]+\""), "")
                             .toUtf8()));
    // The old loss archive must survive, which shows that the stop comes before anything is
    // stored.
    QVERIFY(wd.write("poteri.xml", "<ArxivPot/>"));
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(mode, ""), 1);
    // The line is the whole box here: this is a statement about the network as a whole, so no
    // count of cells is added.
    QCOMPARE(rec.texts(), QStringList{line});
    QVERIFY(fileLines(wd, "task.log").contains(line));
    QCOMPARE(wd.read("poteri.xml"), QByteArray("<ArxivPot/>"));
}

// A district without energies among others that have them is calculated
// and named above the loss table.
void TestInputNumbers::districtWithoutEnergiesNamed()
{
    // Node 30 is the only one in district 2, so setting its WPn to 0 empties that district while
    // district 1 keeps the 720 of node 20.
    TestWorkDir wd;
    // Its reactive energy alone is none: the shares are of active energy.
    writeAll(wd, Changes{{"uzl.xml", {{2, Row{{"WPn", "0"}}}}}});
    // writeAll() writes the districts only when they are among the changes, so the names the note
    // has to show are put in here.
    TaskFiles::writeTable(wd, "region.xml", "Regions", "region",
                          {Row{{"number", "1"}, {"name", "Северный РЭС"}, {"print", "1"}},
                           Row{{"number", "2"}, {"name", "Южный РЭС"}, {"print", "1"}}});
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(12, ""), 0);
    const QString note =
        "Нет энергий нагрузки узлов за расчетный период (WPn, WQn) в районах: Южный РЭС";
    const QString page = QString::fromUtf8(
        wd.read("html/Расчет потерь электроэнергии методом средних нагрузок.html"));
    // The whole caption is matched, since a bare search for the text would also succeed if the
    // note ended up elsewhere on the page. On failure the first 3000 characters are shown.
    QVERIFY2(page.contains("<caption><h3 align = 'left'>" + note + "</h3></caption>"),
             qPrintable(page.left(3000)));
    QVERIFY(fileLines(wd, "task.log").contains(note));

    // With energies everywhere the page has no such line.
    TestWorkDir wd2;
    // This is the counter-test: with unchanged energies the calculation succeeds too, and only the
    // missing note makes the difference.
    writeAll(wd2, Changes());
    TaskFiles::writeTable(wd2, "region.xml", "Regions", "region",
                          {Row{{"number", "1"}, {"name", "Северный РЭС"}, {"print", "1"}},
                           Row{{"number", "2"}, {"name", "Южный РЭС"}, {"print", "1"}}});
    std::unique_ptr<C_URtask> t2(new C_URtask);
    QCOMPARE(t2->mainUR(12, ""), 0);
    QVERIFY(!wd2.read("html/Расчет потерь электроэнергии методом средних нагрузок.html")
                 .contains("Нет энергий"));
}

void TestInputNumbers::schemeFillFactorAndDays_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("kzap");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QStringList>("lines");
    // The lambdas build the message from the text of the cell, so the table below shows at a
    // glance which value is refused for which reason. The value is quoted as written: -0,5 keeps
    // its comma.
    const QString head = "Расчетная схема sx1 (calcnets.xml): ";
    auto kz = [&](const QString& v) {
        return head + "коэффициент заполнения kzap = " + v + " вне (0, 1], расчет не выполнен";
    };
    auto days = [&](const QString& v) {
        return head + "число дней day = " + v + " вне 1..30, расчет не выполнен";
    };
    // Past any magnitude of ours: named as a cell that cannot be read.
    auto huge = [&](const QString& col, const QString& v) {
        return "Слишком большое число в файле calcnets.xml: схема sx1, столбец " + col + " = \""
               + v + "\"";
    };
    // 1e200 fits a double but is far beyond what a cell may hold, so it is refused while the table
    // is read and never gets to the range check.
    QTest::newRow("huge fill factor") << 20 << "1e200" << "30" << QStringList{huge("kzap", "1e200")};
    QTest::newRow("fill factor above 1") << 10 << "1.01" << "30" << QStringList{kz("1.01")};
    QTest::newRow("zero fill factor, maximum loads") << 10 << "0" << "30" << QStringList{kz("0")};
    QTest::newRow("negative fill factor") << 20 << "-0,5" << "30" << QStringList{kz("-0,5")};
    QTest::newRow("huge days") << 20 << "0.7" << "1e300" << QStringList{huge("day", "1e300")};
    QTest::newRow("days past the period") << 10 << "0.7" << "31" << QStringList{days("31")};
    QTest::newRow("half a day") << 20 << "0.7" << "0.5" << QStringList{days("0.5")};
    // Both values of the row are wrong, so two lines are expected, the fill factor first. 0 days
    // is below the lower bound of 1.
    QTest::newRow("both") << 20 << "2" << "0" << QStringList{kz("2"), days("0")};
    // The ends of the ranges that belong to them are accepted: kzap 1 and day 30 here, day 1 in
    // the next row. For kzap the lower end 0 is excluded, so 0,01 stands for a small valid value.
    QTest::newRow("bounds") << 20 << "1" << "30" << QStringList();
    QTest::newRow("lower day bound") << 10 << "0,01" << "1" << QStringList();
}

// A hand-edited design-scheme list cannot give losses of any size: a fill
// factor outside (0, 1] or days outside the period stop the method.
void TestInputNumbers::schemeFillFactorAndDays()
{
    QFETCH(int, mode);
    QFETCH(QString, kzap);
    QFETCH(QString, day);
    QFETCH(QStringList, lines);
    TestWorkDir wd;
    // Both schemes get the same values, so neither can calculate with good ones. They share the
    // name sx1, and the expected texts hold each message once.
    const Row scheme{{"kzap", kzap}, {"day", day}};
    writeAll(wd, Changes{{"calcnets.xml", {{0, scheme}, {1, scheme}}}});
    QVERIFY(wd.write("poteri.xml", "<ArxivPot/>"));
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    const int result = t->mainUR(mode, "");
    if (lines.isEmpty()) {
        QCOMPARE(result, 0);
        QCOMPARE(rec.texts(), QStringList());
        return;
    }
    QCOMPARE(result, 1);
    // The kind of box depends on where the value is stopped. An unreadable cell gives the box with
    // the count that refusedBox() builds; a value out of range gives the messages alone, joined by
    // line breaks.
    const bool unreadable = lines.first().startsWith("Слишком большое число");
    QCOMPARE(rec.texts(), QStringList{unreadable ? refusedBox(lines.mid(0, 1), "Расчет не выполнен")
                                                 : lines.join('\n')});
    const QStringList log = fileLines(wd, "task.log");
    for (const QString& l : lines)
        QVERIFY2(log.contains(l), qPrintable(log.join('\n')));
    // The archive placed before the run must still be there, so no losses were stored for the
    // refused schemes.
    QCOMPARE(wd.read("poteri.xml"), QByteArray("<ArxivPot/>"));
}

namespace {

// The demo working directory with one attribute of a file's rows changed by
// a regular expression (all rows when row is empty).
bool demoWith(TestWorkDir& wd, const QString& file, const QString& pattern, const QString& to)
{
    // The whole demo is copied to the root of the working directory. With an empty file name the
    // demo is left as it is.
    if (!wd.copyFixture("../../demo", "."))
        return false;
    if (file.isEmpty())
        return true;
    const QString text = QString::fromUtf8(wd.read(file));
    QString changed = text;
    changed.replace(QRegularExpression(pattern), to);
    // An edit that changes nothing counts as a failure. Otherwise a pattern that no longer fits
    // the demo would let a test pass on unchanged input.
    return changed != text && wd.write(file, changed.toUtf8());
}

// The demo's nodes with every load energy (WPn, WQn) of district, or of all
// districts when it is empty, set to 0; generation stays.
QByteArray demoNodesWithoutLoadEnergies(const QByteArray& uzl, const QString& district)
{
    // The work goes line by line, so it needs each Node element on one line. The blank after the
    // tag name keeps the enclosing Nodes element out, and the blank before each attribute name
    // makes sure that a whole name is matched.
    QStringList lines = QString::fromUtf8(uzl).split('\n');
    for (QString& l : lines) {
        if (!l.contains("<Node ") || (!district.isEmpty() && !l.contains(" raion=\"" + district + "\"")))
            continue;
        l.replace(QRegularExpression(" WPn=\"[^\"]*\""), " WPn=\"0\"");
        l.replace(QRegularExpression(" WQn=\"[^\"]*\""), " WQn=\"0\"");
    }
    return lines.join('\n').toUtf8();
}

} // namespace

void TestInputNumbers::demoSteadyStateWithCoronaAndInsulation_data()
{
    QTest::addColumn<QString>("settings"); // what taskparam.xml's Izol="0" Korona="0" becomes
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("box"); // empty: calculated as with the point
    const QString corona = "Izol=\"0\" Korona=\"1\"";
    const QString izol = "Izol=\"1\" Korona=\"0\"";
    // The value stays the same and only its separator changes, so box is empty and the loss table
    // has to equal that of the unchanged demo.
    QTest::newRow("corona, comma") << corona << "korona.xml" << "dl=\"28.4\"" << "dl=\"28,4\""
                                   << QString();
    QTest::newRow("insulation, comma") << izol << "kat_lin.xml" << "S=\"95\" KL=\"1\""
                                       << "S=\"95,0\" KL=\"1,0\"" << QString();
    QTest::newRow("insulation, voltage with a comma")
        << izol << "kat_lin.xml" << "Unom=\"10\" S=\"95\"" << "Unom=\"10,0\" S=\"95\"" << QString();
    const QString tail = "\nВсего ячеек, не читаемых как число: 1 (подробности в task.log)\n"
                         "Расчет не выполнен";
    QTest::newRow("corona, length x")
        << corona << "korona.xml" << "dl=\"28.4\"" << "dl=\"x\""
        << "Не число в файле korona.xml: линия ВЛ 110 кВ Центральная - Северная, столбец dl = "
           "\"x\"" + tail;
    // Removing the closing root tag leaves complete rows behind, yet the file counts as damaged:
    // rows that could still be read must not be used.
    QTest::newRow("corona, cut file")
        << corona << "korona.xml" << "</kors>\\s*$" << "" << "Файл поврежден -korona.xml";
    // The pattern spans the whole text, line breaks included, and replaces it with nothing, which
    // leaves a file of 0 bytes.
    QTest::newRow("corona, 0-byte file")
        << corona << "korona.xml" << "^[\\s\\S]*$" << "" << "Файл поврежден -korona.xml";
    QTest::newRow("corona split, 0-byte file")
        << corona << "distrkor.xml" << "^[\\s\\S]*$" << "" << "Файл поврежден -distrkor.xml";
    QTest::newRow("insulation, cable section x")
        << izol << "kat_lin.xml" << "ААБл-3х95\" Unom=\"10\" S=\"95\""
        << "ААБл-3х95\" Unom=\"10\" S=\"x\""
        << "Не число в файле kat_lin.xml: марка ААБл-3х95, 10 кВ, столбец S = \"x\"" + tail;
    // One mark at two voltages: the lines tell the rows apart.
    QTest::newRow("insulation, one mark at 10 and 6.3 kV")
        << izol << "kat_lin.xml" << "(ААБл-3х70\" Unom=\"(10|6.3)\" S=\")70\"" << "\\1x\""
        << "Не число в файле kat_lin.xml: марка ААБл-3х70, 10 кВ, столбец S = \"x\"\n"
           "Не число в файле kat_lin.xml: марка ААБл-3х70, 6.3 кВ, столбец S = \"x\"\n"
           "Всего ячеек, не читаемых как число: 2 (подробности в task.log)\nРасчет не выполнен";
    QTest::newRow("insulation, 0-byte catalogue")
        << izol << "kat_lin.xml" << "^[\\s\\S]*$" << "" << "Файл поврежден -kat_lin.xml";
}

// "Расчет УР" on the demo with corona or insulation losses on: a comma is
// the point; a cell, or a corona or insulation table, that cannot be read
// stops the regime as the loss methods stop, with nothing replaced.
void TestInputNumbers::demoSteadyStateWithCoronaAndInsulation()
{
    QFETCH(QString, settings);
    QFETCH(QString, file);
    QFETCH(QString, pattern);
    QFETCH(QString, to);
    QFETCH(QString, box);
    QVector<QStringList> pointRows;
    {
        // The first run uses the demo with nothing but the switch turned on. Its loss table is the
        // reference for the rows that only change a separator.
        TestWorkDir wd;
        QVERIFY(demoWith(wd, "taskparam.xml", "Izol=\"0\" Korona=\"0\"", settings));
        DialogRecorder rec;
        std::unique_ptr<C_URtask> t(new C_URtask);
        QCOMPARE(t->mainUR(2, ""), 0);
        // The rows are copied out because the task and its directory end with this block, before
        // the second directory is set up.
        pointRows = t->potRows;
        // The corona or insulation column of the network total is filled.
        const QStringList total = pointRows.last();
        QCOMPARE(total.value(0), QString("Всего по сети"));
        // Column 7 of the total holds the insulation losses and column 8 the corona losses. A
        // value above zero proves that the switch took effect, so the cells under test are really
        // used.
        QVERIFY(total.value(settings == "Izol=\"1\" Korona=\"0\"" ? 7 : 8).toDouble() > 0);
    }
    TestWorkDir wd;
    QVERIFY(demoWith(wd, "taskparam.xml", "Izol=\"0\" Korona=\"0\"", settings));
    {
        const QString text = QString::fromUtf8(wd.read(file));
        QString changed = text;
        changed.replace(QRegularExpression(pattern), to);
        // Guards against a pattern that misses the demo's text, in which case the run would have
        // nothing to refuse.
        QVERIFY(changed != text);
        QVERIFY(wd.write(file, changed.toUtf8()));
    }
    if (box.isEmpty()) {
        DialogRecorder rec;
        std::unique_ptr<C_URtask> t(new C_URtask);
        QCOMPARE(t->mainUR(2, ""), 0);
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(t->potRows, pointRows);
        return;
    }
    QStringList texts, log;
    // The insulation page is among the earlier pages here, since this run may have the insulation
    // losses turned on and must leave that page alone too.
    runStopsKeepingEarlier(wd, 2, true, texts, log);
    if (QTest::currentTestFailed())
        return;
    for (QString& text : texts)
        text.replace(wd.path(), QString());
    QCOMPARE(texts, QStringList{box});
    // A box with several lines is about cells, and its first line is also in the log. A one-line
    // box is about a damaged file, for which the log has a wording of its own.
    const QString line = box.contains("\n") ? box.section('\n', 0, 0)
                                            : "Файл " + file + " поврежден, расчет не выполнен";
    QVERIFY2(log.contains(line), qPrintable(log.join('\n')));
}

void TestInputNumbers::demoWithoutLoadEnergiesStops_data()
{
    QTest::addColumn<int>("mode");
    for (int mode : {12, 21, 22, 23})
        QTest::addRow("mode %d", mode) << mode;
}

// The demo's slack and plants keep their metered generation (WPg); with no
// load energy anywhere a method of energies has nothing to share out.
void TestInputNumbers::demoWithoutLoadEnergiesStops()
{
    QFETCH(int, mode);
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo", "."));
    QVERIFY(wd.write("uzl.xml", demoNodesWithoutLoadEnergies(wd.read("uzl.xml"), QString())));
    // Confirms that the edit spared the generation. Without that the test would only show a
    // network with no energies at all, not one whose generation is no substitute for loads.
    QVERIFY(QString::fromUtf8(wd.read("uzl.xml")).contains("WPg=\"28067\""));
    QVERIFY(wd.write("poteri.xml", "<ArxivPot/>"));
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(mode, ""), 1);
    const QString line = "В сети нет энергий нагрузки узлов за расчетный период (WPn, WQn), "
                         "расчет потерь невозможен";
    QCOMPARE(rec.texts(), QStringList{line});
    QVERIFY(fileLines(wd, "task.log").contains(line));
    QCOMPARE(wd.read("poteri.xml"), QByteArray("<ArxivPot/>"));
}

// District 3 of the demo without load energies is named, though its node 27
// keeps a generation of 520 MWh.
void TestInputNumbers::demoDistrictWithoutLoadEnergiesNamed()
{
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo", "."));
    // Only the nodes of district 3 lose their load energies, so the other districts still have
    // something to share and the run can succeed.
    QVERIFY(wd.write("uzl.xml", demoNodesWithoutLoadEnergies(wd.read("uzl.xml"), "3")));
    QVERIFY(QString::fromUtf8(wd.read("uzl.xml")).contains("WPg=\"520\""));
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(12, ""), 0);
    const QString note =
        "Нет энергий нагрузки узлов за расчетный период (WPn, WQn) в районах: Заречный РЭС";
    QVERIFY(fileLines(wd, "task.log").contains(note));
    const QString page = QString::fromUtf8(
        wd.read("html/Расчет потерь электроэнергии методом средних нагрузок.html"));
    QVERIFY(page.contains("<caption><h3 align = 'left'>" + note + "</h3></caption>"));
}

void TestInputNumbers::nodeNumbers_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line"); // empty: calculated
    const QString wrong = "Неверный номер узла (допустимо целое от 1 до 99999999) в файле ";
    // 99999999 is the largest number allowed, 100000000 in a later row the first one refused. 30,0
    // is accepted as well, because it is a whole number by value whatever its spelling.
    QTest::newRow("widest") << 2 << "uzl.xml" << 2 << "number" << "99999999" << QString();
    QTest::newRow("written with a fraction") << 12 << "uzl.xml" << 2 << "number" << "30,0"
                                             << QString();
    QTest::newRow("one past the card field")
        << 2 << "uzl.xml" << 2 << "number" << "100000000"
        << wrong + "uzl.xml: узел 100000000, столбец number = \"100000000\"";
    QTest::newRow("negative")
        << 12 << "uzl.xml" << 2 << "number" << "-30" << wrong + "uzl.xml: узел -30, столбец number = \"-30\"";
    QTest::newRow("fraction")
        << 1 << "vtv.xml" << 1 << "NE" << "30.5" << wrong + "vtv.xml: ветвь 2, столбец NE = \"30.5\"";
    // At this size the general check for too large numbers speaks first, so the message is not the
    // one about node numbers.
    QTest::newRow("past any magnitude")
        << 3 << "vtv.xml" << 0 << "NB" << "1e12"
        << "Слишком большое число в файле vtv.xml: ветвь 1, столбец NB = \"1e12\"";
    // The export is refused like a calculation, with 0 being just below the lowest number.
    // nodeNumbers() also checks that the exported file is left alone.
    QTest::newRow("card export") << 7777 << "uzl.xml" << 0 << "number" << "0"
                                 << wrong + "uzl.xml: узел 0, столбец number = \"0\"";
}

// A node number is a positive whole number that fits a card's field; any
// other stops the calculation and names the cell.
void TestInputNumbers::nodeNumbers()
{
    QFETCH(int, mode);
    QFETCH(QString, file);
    QFETCH(int, row);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, line);
    TestWorkDir wd;
    // A single cell is changed. For an accepted number the branch end is renumbered too, or branch
    // 2 would point to a node that is gone; a refused number needs no such care, as the run stops
    // at the cell itself.
    Changes c{{file, {{row, Row{{column, text}}}}}};
    // The branches follow the renumbered node.
    if (file == "uzl.xml" && row == 2 && line.isEmpty())
        c.insert("vtv.xml", {{1, Row{{"NE", text}}}});
    writeAll(wd, c);
    if (line.isEmpty()) {
        DialogRecorder rec;
        std::unique_ptr<C_URtask> t(new C_URtask);
        QCOMPARE(t->mainUR(mode, ""), 0);
        QCOMPARE(rec.texts(), QStringList());
        return;
    }
    // The file of the card export is not among those the helper guards, so it is placed and
    // compared here.
    QVERIFY(wd.write("CDU.txt", "прежний файл"));
    QStringList texts, log;
    runStopsKeepingEarlier(wd, mode, false, texts, log);
    if (QTest::currentTestFailed())
        return;
    // Only the beginning of the box is compared: the cell named first has to be the changed one,
    // while the number of findings is left open.
    QVERIFY2(texts.value(0).startsWith(line + "\nВсего "), qPrintable(texts.join('\n')));
    QVERIFY2(log.contains(line), qPrintable(log.join('\n')));
    QCOMPARE(wd.read("CDU.txt"), QByteArray("прежний файл"));
}

namespace {

// Every number the model holds, in one list, for comparing two models.
QVector<double> modelNumbers(const ReadModel& m)
{
    // Values are appended in a fixed order, so two models agree exactly when their lists do. A
    // vector added to ReadModel has to be listed here too, or a difference in it goes unnoticed.
    QVector<double> out;
    for (const std::vector<double>* v :
         {&m.Unom, &m.U, &m.Qmax, &m.Qmin, &m.Gsch, &m.Bsch, &m.Pn, &m.Pg, &m.Qn, &m.Qg, &m.WPn,
          &m.WQn, &m.WPg, &m.WQg, &m.R, &m.X, &m.BC, &m.GC, &m.TR1, &m.TR2, &m.UnomV, &m.L, &m.S,
          &m.Uoth})
        for (double d : *v)
            out << d;
    for (const std::vector<int>* v : {&m.number, &m.NB, &m.NE, &m.otkl, &m.Sint})
        for (int i : *v)
            out << i;
    return out;
}

// The table of each list file kind as writeAll writes it, and its mode.
int listMode(const QString& file)
{
    // Anything that is neither calcnets.xml nor lineotkl.xml gets 22, so ask only for these two
    // and revers.xml.
    return file == "calcnets.xml" ? 20 : file == "lineotkl.xml" ? 21 : 22;
}

} // namespace

void TestInputNumbers::everyColumnOfTheEngineFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("point"); // the value with a point, or a whole number
    QTest::addColumn<QString>("text");  // what the cell holds
    // whole has to be a subset of columns. It decides how the comma variant is written, because a
    // fraction in such a column would be refused for being one.
    struct Kind {
        QString file;
        QStringList columns;
        QStringList whole; // columns of whole numbers
    };
    const QList<Kind> kinds = {
        {"uzl.xml",
         {"number", "Unom", "U", "Pn", "Qn", "Pg", "Qg", "Qmin", "Qmax", "Gsch", "Bsch", "WPn",
          "WQn", "WPg", "WQg", "otkl", "UVN"},
         {"number"}},
        {"vtv.xml",
         {"NB", "NE", "R", "X", "GC", "BC", "TR1", "TR2", "Unom", "L", "S", "Uoth"},
         {"NB", "NE"}},
        {"korona.xml", {"urab", "otkl", "S", "konstr", "dl", "npl", "w1", "w2", "w3"},
         {"konstr", "npl"}},
        {"kat_lin.xml", {"Unom", "S", "KL"}, {"KL"}},
        {"distrkor.xml", {"d4"}, {}},
        {"region.xml", {"print"}, {"print"}},
        {"calcnets.xml", {"kzap", "day", "temp"}, {}},
        {"lineotkl.xml", {"Date1", "Hour1", "Min1", "Date2", "Hour2", "Min2"},
         {"Date1", "Hour1", "Min1", "Date2", "Hour2", "Min2"}},
        {"revers.xml", {"enerP", "enerQ", "Date1", "Hour1", "Date2", "Hour2"},
         {"Date1", "Hour1", "Date2", "Hour2"}},
        {"taskparam.xml",
         {"print", "pQreg", "korPn", "korQn", "period", "year", "kz", "temp", "kfor", "useKf",
          "Tay", "useTay", "kholi", "tgfi", "dPLin", "dPtr", "dPxx", "Izol", "Korona"},
         {"print", "period", "year", "useKf", "useTay", "Izol", "Korona"}},
    };
    for (const Kind& k : kinds)
        for (const QString& c : k.columns) {
            // Each column gives five data rows: one with a comma, which must be accepted, and four
            // that must be named.
            const bool whole = k.whole.contains(c);
            // Values each column can take, so that only the writing differs.
            QString point = whole ? "1" : "0.5";
            if (c == "number" || c == "NE")
                point = "30";
            else if (c == "NB")
                point = "10";
            else if (c == "year")
                point = "2024";
            else if (c == "period")
                point = "3";
            else if (c == "day")
                point = "29.5";
            else if (c == "urab")
                point = "115.5"; // a voltage the corona formula serves
            else if (c == "kzap")
                point = "0.65";
            // A whole number gets ,0 appended, so 30 becomes 30,0 with the same value. A fraction
            // has its point replaced, so 29.5 becomes 29,5.
            const QString comma = whole ? point + ",0" : QString(point).replace('.', ',');
            const QString tag = k.file + " " + c;
            QTest::addRow("%s, comma", qPrintable(tag)) << k.file << c << point << comma;
            // The four texts fail in different ways: no digits at all, a word some parsers accept
            // as a number, a value too large for a double, and one that can be read but is beyond
            // the allowed magnitude.
            for (const char* bad : {"x", "nan", "1e999", "2e9"})
                QTest::addRow("%s, %s", qPrintable(tag), bad) << k.file << c << point << bad;
        }
}

// Every number column of every file the engine reads: a comma is the point,
// anything else is named by file, row and column.
void TestInputNumbers::everyColumnOfTheEngineFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, column);
    QFETCH(QString, point);
    QFETCH(QString, text);
    // The variant is told by the text alone: the refused texts contain no comma, so a new bad text
    // with one would be taken for an accepted value.
    const bool comma = text.contains(',');
    // The row whose cell is changed: the third node (its branch follows a
    // new number), the second branch, the first row of the others.
    auto changes = [&](const QString& value) {
        Changes c;
        if (file == "uzl.xml")
            c[file][2][column] = value;
        else if (file == "vtv.xml")
            c[file][1][column] = value;
        else if (file != "taskparam.xml" && file != "distrkor.xml")
            c[file][0][column] = value;
        return c;
    };
    // The switch belonging to the table under test is turned on so that the task reads that table;
    // the other one stays off.
    const Row settings{{"Korona", file == "korona.xml" || file == "distrkor.xml" ? "1" : "0"},
                       {"Izol", file == "kat_lin.xml" ? "1" : "0"}};
    auto prepare = [&](TestWorkDir& wd, const QString& value) {
        // When Korona or Izol is itself the column under test, its cell replaces the value chosen
        // above. The corona split is written after writeAll(), which has no rows of its own for
        // it.
        Row s = settings;
        if (file == "taskparam.xml")
            s[column] = value;
        writeAll(wd, changes(value), s);
        if (file == "distrkor.xml")
            TaskFiles::writeTable(wd, "distrkor.xml", "DistrKor", "Distr", {Row{{"d4", value}}});
    };

    // The two network tables are checked on ReadModel directly. The point variant runs first and
    // must be read without complaint, then the text under test follows in a new directory.
    if (file == "uzl.xml" || file == "vtv.xml") {
        QVector<double> numbers;
        for (const QString& value : {point, text}) {
            TestWorkDir wd;
            prepare(wd, value);
            DialogRecorder rec;
            // The model reads the files while it is being constructed, so the directory has to be
            // complete before this line.
            const ReadModel m;
            // A bad text ends the test here. Exactly one finding is expected, which also shows
            // that the other cells of the network were read.
            if (value == text && !comma) {
                QCOMPARE(m.badNumbers.size(), 1);
                const BadNumber& b = m.badNumbers[0];
                QCOMPARE(b.file, file);
                QCOMPARE(b.column, column);
                QCOMPARE(b.text, text);
                return;
            }
            QCOMPARE(m.badNumbers.size(), 0);
            numbers << modelNumbers(m);
        }
        // The first half of the list comes from the point, the second half from the comma; equal
        // halves mean that the spelling made no difference to any listed value.
        QCOMPARE(numbers.mid(numbers.size() / 2), numbers.mid(0, numbers.size() / 2));
        return;
    }

    TestWorkDir wd;
    prepare(wd, text);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    // The variant lists are read on request for the method that needs them, so they have to be
    // asked for before badNumbers is examined. The other tables are already judged once the task
    // is built.
    if (file == "calcnets.xml" || file == "lineotkl.xml" || file == "revers.xml")
        QVERIFY(LossMethods::prereadList(*t, listMode(file)));
    if (comma) {
        // value(0) gives an empty entry when there are no findings, whereas [0] would be out of
        // range; the message may be evaluated even if the check passes.
        QVERIFY2(t->badNumbers.isEmpty(), qPrintable(badNumberLine(t->badNumbers.value(0))));
        QVERIFY2(t->settingsOk(), qPrintable(t->settingsError));
        return;
    }
    // The share is reported through settingsError with its own wording and the text of the cell,
    // not as an entry of badNumbers.
    if (file == "distrkor.xml") {
        // The share of the period is a setting of the corona losses.
        QCOMPARE(t->settingsError,
                 "Неверная доля потерь на корону за период Апрель в distrkor.xml: \"" + text + "\"");
        return;
    }
    // Period and year are refused through the settings check. Only the text of the cell is looked
    // for, because the wording around it may differ between the two.
    if (file == "taskparam.xml" && (column == "period" || column == "year")) {
        // Checked with their ranges.
        QVERIFY(!t->settingsOk());
        QVERIFY2(t->settingsError.contains(text), qPrintable(t->settingsError));
        return;
    }
    // The list may hold further findings, so it is searched for the entry that matches in file,
    // column and text.
    bool named = false;
    for (const BadNumber& b : t->badNumbers)
        named = named || (b.file == file && b.column == column && b.text == text);
    QVERIFY2(named, qPrintable(t->badNumbers.isEmpty() ? QString("none")
                                                       : badNumberLine(t->badNumbers[0])));
}

// The test class is declared in this source file, so the code moc generates for it has to be
// included here, after the class.
VELMOR_TEST_MAIN_CORE(TestInputNumbers)
#include "tst_inputnumbers.moc"
