/*
 * Tests the node check at two levels. checkNodeRows() is called directly with rows and the start
 * and end numbers of branches, and returns the findings as lines of text. CDlgTblNodes is then run
 * on files: it takes the branches from "vtv.xml", writes the findings and their total to "err.log"
 * and opens that list, and saving runs the same check without being stopped by it. The hook that
 * makes writes fail is static state of SafeFile, so it is reset before each test.
 */
#include "ctblnodes.h"
#include "helper_tables.h"
#include "netchecks.h"
#include "nettables.h"
#include "safefile.h"
#include "vocabulary.h"

#include <QtTest>
#include <memory>

namespace {

// A node row: number, name, type, Unom, U, then Pg, Qg, Qmin, Qmax.
QStringList nodeRow(const QString& number, const QString& name, const QString& type = QString(),
                    const QString& unom = "110", const QString& u = QString(),
                    const QStringList& gen = {})
{
    // Every column exists from the start, so a row has its full width and whatever a test does not
    // set is empty.
    QStringList r;
    for (int c = 0; c < UzlCol::Count; ++c)
        r << QString();
    r[UzlCol::number] = number;
    r[UzlCol::name] = name;
    r[UzlCol::type] = type;
    r[UzlCol::Unom] = unom;
    r[UzlCol::U] = u;
    const int cols[] = {UzlCol::Pg, UzlCol::Qg, UzlCol::Qmin, UzlCol::Qmax};
    // A shorter list leaves the remaining generation cells empty, and anything past the fourth
    // value is ignored.
    for (int i = 0; i < gen.size() && i < 4; ++i)
        r[cols[i]] = gen[i];
    return r;
}

} // namespace

class TestNodeCheck : public QObject {
    Q_OBJECT
private slots:
    void init() { SafeFile::setFailHook(nullptr); }
    void rules_data();
    void rules();
    void repeatedNumbersReportedFromTheSecond();
    void checkWritesListAndOpensIt();
    void noFindingLeavesOldListAlone();
    void missingBranchFileMakesEveryNodeIsolated();
    void unwritableListIsSaidAndNotShown();
};

// All rows are checked against the same branches: starts 1 and 5, ends 0 and -3. A number outside
// these four brings an extra "isolated" line, which is why most cases use node 1.
void TestNodeCheck::rules_data()
{
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QStringList>("lines");
    const QString pv = NetCode::typePV;
    const QString slack = NetCode::typeSlack;
    QTest::newRow("clean") << nodeRow("1", "A", "", "110", "110") << QStringList{};
    // -3 is the end of a branch, so the bad number is the only finding.
    QTest::newRow("negative number") << nodeRow("-3", "A")
                                     << QStringList{"Неверный номер узла -3 A"};
    QTest::newRow("zero is a number") << nodeRow("0", "A") << QStringList{};
    QTest::newRow("isolated") << nodeRow("9", "Тупик")
                              << QStringList{"Изолированный узел 9 Тупик"};
    // A node number is the same node however it is written.
    QTest::newRow("5.0 is 5") << nodeRow("5.0", "A") << QStringList{};
    // A decimal comma is read like a point, so this node matches the branch end -3. The message
    // still quotes the number as it was written.
    QTest::newRow("-3,0 is -3") << nodeRow("-3,0", "A") << QStringList{"Неверный номер узла -3,0 A"};
    // The fraction is not cut off: 5.5 does not match the branch start 5.
    QTest::newRow("5.5 is no node of a branch")
        << nodeRow("5.5", "A") << QStringList{"Изолированный узел 5.5 A"};
    // Active and reactive generation of 10 and 5 do not help here; this type looks at Qmin and
    // Qmax, and both are 0.
    QTest::newRow("reference without limits")
        << nodeRow("1", "Г", pv, "110", "", {"10", "5", "0", "0"})
        << QStringList{"Ошибочно задан опорный тип узла (не заданы пределы по генерации "
                       "реактивной мощности) 1 Г"};
    // A single limit other than zero is enough, and it may be negative.
    QTest::newRow("reference with one limit")
        << nodeRow("1", "Г", pv, "110", "", {"0", "0", "-20", "0"}) << QStringList{};
    // Here all four generation values are 0. The next case shows that Qmax alone already counts as
    // a sign of generation.
    QTest::newRow("balancing without generation")
        << nodeRow("1", "Б", slack, "110", "", {"0", "0", "0", "0"})
        << QStringList{"Ошибочно задан балансирующий тип узла (не заданы признаки генерации) 1 Б"};
    QTest::newRow("balancing with Qmax") << nodeRow("1", "Б", slack, "110", "", {"0", "0", "0", "10"})
                                         << QStringList{};
    // The type is compared as exact text. With a Latin first letter it is not the reference type,
    // so the missing limits are not reported.
    QTest::newRow("Latin OУ is no type") << nodeRow("1", "Г", "OУ") << QStringList{};
    QTest::newRow("no Unom") << nodeRow("1", "A", "", "0")
                             << QStringList{"Не задано номинальное напряжение в узле 1 A"};
    // An empty Unom counts as 0, like the "0" above. The upper bound is then 0 as well, so the
    // voltage of 10 is reported as too high in addition.
    QTest::newRow("no Unom, U set")
        << nodeRow("1", "A", "", "", "10")
        << QStringList{"Не задано номинальное напряжение в узле 1 A",
                       "Слишком высокое рабочее напряжение (10) в узле 1 A"};
    // For 110 the bounds are 77 and 143, that is 0.7 and 1.3 times Unom. Both bounds are still
    // accepted; 76 and 143.5 fall outside.
    QTest::newRow("U 76 low") << nodeRow("1", "A", "", "110", "76")
                              << QStringList{"Слишком низкое рабочее напряжение (76) в узле 1 A"};
    QTest::newRow("U 77 at the bound") << nodeRow("1", "A", "", "110", "77") << QStringList{};
    QTest::newRow("U 143 at the bound") << nodeRow("1", "A", "", "110", "143") << QStringList{};
    QTest::newRow("U 143.5 high")
        << nodeRow("1", "A", "", "110", "143.5")
        << QStringList{"Слишком высокое рабочее напряжение (143.5) в узле 1 A"};
    // An empty voltage is skipped. Read as 0 it would lie below 77 and be reported as too low.
    QTest::newRow("U empty") << nodeRow("1", "A", "", "110", "") << QStringList{};
    // One row that breaks five rules fixes the order of the lines: number, isolation, type, Unom,
    // voltage. The empty limits count as not given, and 5 exceeds the bound of 0 that follows from
    // Unom 0.
    QTest::newRow("rules in order")
        << nodeRow("-7", "Z", pv, "0", "5")
        << QStringList{"Неверный номер узла -7 Z", "Изолированный узел -7 Z",
                       "Ошибочно задан опорный тип узла (не заданы пределы по генерации "
                       "реактивной мощности) -7 Z",
                       "Не задано номинальное напряжение в узле -7 Z",
                       "Слишком высокое рабочее напряжение (5) в узле -7 Z"};
}

void TestNodeCheck::rules()
{
    QFETCH(QStringList, row);
    QFETCH(QStringList, lines);
    // Node 1 and 0 are a branch's start and end; every other number is isolated.
    QCOMPARE(checkNodeRows({row}, {"1", "5"}, {"0", "-3"}), lines);
}

void TestNodeCheck::repeatedNumbersReportedFromTheSecond()
{
    // The third 5 is separated from the others by node 6, so repeats must be found across the
    // whole table and not just between neighbours.
    const ShablonTable rows = {nodeRow("5", "Первый"), nodeRow("5", "Второй"), nodeRow("6", "X"),
                               nodeRow("5", "Третий")};
    QCOMPARE(checkNodeRows(rows, {"5"}, {"6"}),
             (QStringList{"Повторяется узел 5 Второй", "Повторяется узел 5 Третий"}));
    // Only as NE is not isolated.
    QCOMPARE(checkNodeRows({nodeRow("6", "X")}, {"5"}, {"6"}), QStringList{});
}

void TestNodeCheck::checkWritesListAndOpensIt()
{
    TestWorkDir wd;
    // Node A has a voltage below 77, B has no finding, and C repeats B's number and lacks Unom.
    // Lines are grouped by row, with the repetition ahead of the Unom finding.
    wd.write("uzl.xml", tableXml("Nodes", "Node",
                                 {"number=\"1\" name=\"A\" Unom=\"110\" U=\"76\"",
                                  "number=\"2\" name=\"B\" Unom=\"110\"",
                                  "number=\"2\" name=\"C\" Unom=\"0\""}));
    wd.write("vtv.xml", tableXml("Branches", "Branch", {"NB=\"1\" NE=\"2\""}));
    DialogRecorder rec;
    std::unique_ptr<CDlgTblNodes> w(new CDlgTblNodes(nullptr));
    // Leaves only what the check itself shows for the counts at the end.
    rec.clear();
    // The return value is the number of findings, the same figure as in the last line of the list.
    QCOMPARE(w->CheckNodes(), 3);
    QCOMPARE(QString::fromUtf8(wd.read("err.log")),
             QString("Слишком низкое рабочее напряжение (76) в узле 1 A\n"
                     "Повторяется узел 2 C\n"
                     "Не задано номинальное напряжение в узле 2 C\n"
                     "Всего ошибок 3\n"));
    QCOMPARE(reportsOf(rec, "err.log"), 1);
    QCOMPARE(rec.count(), 0);
}

void TestNodeCheck::noFindingLeavesOldListAlone()
{
    TestWorkDir wd;
    wd.write("uzl.xml", tableXml("Nodes", "Node", {"number=\"1\" name=\"A\" Unom=\"110\""}));
    wd.write("vtv.xml", tableXml("Branches", "Branch", {"NB=\"1\" NE=\"2\""}));
    wd.write("err.log", "old list\n");
    DialogRecorder rec;
    std::unique_ptr<CDlgTblNodes> w(new CDlgTblNodes(nullptr));
    rec.buttons << Dialogs::Yes;
    // False means the save went through. The check ran as part of it, but without findings it
    // neither rewrites nor empties the list, and opens no report.
    QVERIFY(!w->slot_saveNodes());
    QCOMPARE(wd.read("err.log"), QByteArray("old list\n"));
    QCOMPARE(rec.count("report"), 0);
}

void TestNodeCheck::missingBranchFileMakesEveryNodeIsolated()
{
    TestWorkDir wd;
    wd.write("uzl.xml", tableXml("Nodes", "Node",
                                 {"number=\"1\" name=\"A\" Unom=\"110\"",
                                  "number=\"2\" name=\"B\" Unom=\"110\""}));
    DialogRecorder rec;
    std::unique_ptr<CDlgTblNodes> w(new CDlgTblNodes(nullptr));
    // The missing file is reported once and the check goes on with no branches at all, so both
    // nodes count as isolated instead of the check being abandoned.
    QCOMPARE(w->CheckNodes(), 2);
    QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file("vtv.xml")});
    QCOMPARE(QString::fromUtf8(wd.read("err.log")),
             QString("Изолированный узел 1 A\nИзолированный узел 2 B\nВсего ошибок 2\n"));
}

void TestNodeCheck::unwritableListIsSaidAndNotShown()
{
    TestWorkDir wd;
    // Unom 0 supplies the finding; without one the list would not be written and the failure could
    // not occur.
    wd.write("uzl.xml", tableXml("Nodes", "Node", {"number=\"1\" name=\"A\" Unom=\"0\""}));
    wd.write("vtv.xml", tableXml("Branches", "Branch", {"NB=\"1\" NE=\"2\""}));
    wd.write("err.log", "stale list of another check\n");
    DialogRecorder rec;
    std::unique_ptr<CDlgTblNodes> w(new CDlgTblNodes(nullptr));
    // Only paths ending in "err.log" fail, so the table itself can still be saved.
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("err.log"); });
    rec.clear();
    // Yes answers the question about saving, Ok the message about the list that could not be
    // created.
    rec.buttons << Dialogs::Yes << Dialogs::Ok;
    QVERIFY(!w->slot_saveNodes());
    // The stale list is not shown as this check's result; the save goes on.
    QCOMPARE(rec.count("report"), 0);
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?",
                                       "Невозможно создать файл -" + wd.file("err.log"),
                                       "Данные сохранены"}));
    QCOMPARE(wd.read("err.log"), QByteArray("stale list of another check\n"));
}

VELMOR_TEST_MAIN_GUI(TestNodeCheck)
#include "tst_nodecheck.moc"
