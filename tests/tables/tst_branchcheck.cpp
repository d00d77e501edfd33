/*
 * Checks the consistency rules for branches against the nodes at their ends. The table-driven test
 * passes one made-up branch at a time to checkBranchRows together with fixed node lists, and
 * compares the report lines word for word. The window test puts node and branch files in the work
 * directory and expects CheckLines to count the errors and write them to err.log.
 */
#include "ctblbranches.h"
#include "helper_tables.h"
#include "netchecks.h"
#include "nettables.h"

#include <QCheckBox>
#include <QtTest>
#include <memory>

namespace {

// The defaults describe a line that breaks no sign rule: zero ratio, positive reactance, negative
// charging. A case then spells out just the values it is about.
QStringList br(const QString& name, const QString& nb, const QString& ne, const QString& unom,
               const QString& tr1 = "0", const QString& x = "1", const QString& bc = "-1")
{
    QStringList r;
    // Every column gets an empty string first, so the assignments by column index below stay
    // within the list.
    for (int c = 0; c < VtvCol::Count; ++c)
        r << QString();
    r[VtvCol::name] = name;
    r[VtvCol::NB] = nb;
    r[VtvCol::NE] = ne;
    r[VtvCol::Unom] = unom;
    r[VtvCol::TR1] = tr1;
    r[VtvCol::X] = x;
    r[VtvCol::BC] = bc;
    return r;
}

// Node numbers with their nominal voltages; "7" twice, the later one counts.
const QStringList numbers = {"101", "102", "150", "160", "35", "88", "10", "0v", "7", "7"};
// Paired with the numbers by position, so both lists must keep the same length and order.
const QStringList voltages = {"110", "110", "150", "160", "35", "88", "10", "0", "35", "110"};

} // namespace

class TestBranchCheck : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void windowChecksEveryRowAgainstNodeFile();
};

// An empty list of lines means that the branch passes without a report.
void TestBranchCheck::rules_data()
{
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("clean line") << br("Л", "101", "102", "110", "0", "5.1", "-12.4") << QStringList{};
    QTest::newRow("no end node")
        << br("Л-5", "101", "999", "110")
        << QStringList{"Для ветви Л-5, 101-999 нет узла 999"};
    // Class 10, reactance -1 and charging 5 would each be open to complaint, yet the missing start
    // node ends the check after one line.
    QTest::newRow("no start node: nothing more")
        << br("Л", "998", "35", "10", "0", "-1", "5")
        << QStringList{"Для ветви Л, 998-35 нет узла 998"};
    QTest::newRow("no nodes at all")
        << br("Л", "1", "2", "110")
        << QStringList{"Для ветви Л, 1-2 нет узла 1", "Для ветви Л, 1-2 нет узла 2"};
    // The start node is known, so the class is still compared with its 110.
    QTest::newRow("end missing: class still checked")
        << br("Л", "101", "5", "35")
        << QStringList{"Для ветви Л, 101-5 нет узла 5",
                       "Для ветви Л, 101-5 не верно задан класс напряжения 35 должен быть 110"};
    QTest::newRow("35 kV line at 110 kV node")
        << br("Л", "101", "102", "35")
        << QStringList{"Для ветви Л, 101-102 не верно задан класс напряжения 35 должен быть 110"};
    // With the next case this brackets the tolerance: class 110 is accepted at a 150 node and
    // refused at a 160 one.
    QTest::newRow("110 at 150 passes") << br("Л", "150", "150", "110") << QStringList{};
    QTest::newRow("110 at 160 fails")
        << br("Л", "160", "160", "110")
        << QStringList{"Для ветви Л, 160-160 не верно задан класс напряжения 110 должен быть 160"};
    QTest::newRow("class Все")
        << br("Л", "101", "102", "Все")
        << QStringList{"Для ветви Л, 101-102 не верно задан класс напряжения Все должен быть 110"};
    QTest::newRow("ends of different voltages")
        << br("Л", "101", "35", "110")
        << QStringList{"Для ветви Л, 101-35 номинальные напряжения Uнач (110) Uкон = (35) заданы неверно"};
    // 88 is 0.8 of 110, and this difference between the ends is still accepted.
    QTest::newRow("110 to 88 at the bound") << br("Л", "101", "88", "110") << QStringList{};
    QTest::newRow("negative reactance")
        << br("Л", "101", "102", "110", "0", "-0.5", "0")
        << QStringList{"Для ветви Л, 101-102 задан неверный знак реактивного сопротивления ВЛ"};
    QTest::newRow("positive charging")
        << br("Л", "101", "102", "110", "0", "1", "12.4")
        << QStringList{"Для ветви Л, 101-102 задан неверный знак реактивной генерации ВЛ"};
    // The expected ratio is end voltage over start voltage, 10 / 110 = 0.0909, printed as 0.091.
    QTest::newRow("ratio far off")
        << br("Т", "101", "10", "110", "0.5", "1", "3")
        << QStringList{"Для ветви Т, 101-10 задан неверный КТТ (0.5) Расчетный КТТ (0.091)"};
    // 0.095 is near enough to 0.0909. The negative reactance draws no report here, as that rule is
    // for lines.
    QTest::newRow("ratio close") << br("Т", "101", "10", "110", "0.095", "-1", "3") << QStringList{};
    // The shunt sign rule is the reverse of the line's: 3 passes in the cases above, -3 is
    // reported.
    QTest::newRow("transformer shunt sign")
        << br("Т", "101", "10", "110", "0.0909", "-5", "-3")
        << QStringList{"Для ветви Т, 101-10 задан неверный знак реактивного шунта трансформатора"};
    // A start voltage of 0 leaves nothing to divide by, so the report gives the ratio as
    // undefined.
    QTest::newRow("start node without voltage")
        << br("Т", "0v", "10", "110", "0.1", "1", "1")
        << QStringList{"Для ветви Т, 0v-10 не верно задан класс напряжения 110 должен быть 0",
                       "Для ветви Т, 0v-10 задан неверный КТТ (0.1) Расчетный КТТ (не определен)"};
    // The node table's numbers are found however the branch writes them.
    QTest::newRow("ends as decimals") << br("Л", "101.0", "102,0", "110", "0", "5.1", "-12.4")
                                      << QStringList{};
    QTest::newRow("end no whole number")
        << br("Л", "101", "102.5", "110") << QStringList{"Для ветви Л, 101-102.5 нет узла 102.5"};
    // Class 35 would suit the first entry for node 7; the report shows that the second one, 110,
    // is used.
    QTest::newRow("repeated node: the later voltage")
        << br("Л", "7", "102", "35")
        << QStringList{"Для ветви Л, 7-102 не верно задан класс напряжения 35 должен быть 110"};
}

void TestBranchCheck::rules()
{
    QFETCH(QStringList, row);
    QFETCH(QStringList, lines);
    // Whole lists are compared, so an extra line or another order fails too.
    QCOMPARE(checkBranchRows({row}, numbers, voltages), lines);
}

void TestBranchCheck::windowChecksEveryRowAgainstNodeFile()
{
    TestWorkDir wd;
    for (const char* f : {"kat_lin.xml", "kat_tr.xml"})
        wd.copyFixture(QString("tables/") + f, f);
    // Node 201 at 10 kV gives the transformer a calculated ratio of 0.091, equal to its TR1, so
    // only its shunt sign is wrong. Node 999 is left out on purpose of the first branch.
    wd.write("uzl.xml", tableXml("Nodes", "Node",
                                 {"number=\"101\" Unom=\"110\"", "number=\"201\" Unom=\"10\""}));
    wd.write("vtv.xml", tableXml("Branches", "Branch",
                                 {"id=\"1\" NB=\"101\" NE=\"999\" name=\"Л-5\" TR1=\"0\" Unom=\"110\"",
                                  "id=\"2\" NB=\"101\" NE=\"201\" name=\"Т\" TR1=\"0.091\" BC=\"-3\" "
                                  "Unom=\"110\""}));
    DialogRecorder rec;
    std::unique_ptr<CDlgTblBranches> w(new CDlgTblBranches(nullptr));
    // The transformer is hidden by the view and checked all the same.
    w->findChild<QCheckBox*>("LinesShow")->click();
    // The result is the number of errors, the same figure as in the last line of the log.
    QCOMPARE(w->CheckLines(), 2);
    QCOMPARE(QString::fromUtf8(wd.read("err.log")),
             QString("Для ветви Л-5, 101-999 нет узла 999\n"
                     "Для ветви Т, 101-201 задан неверный знак реактивного шунта трансформатора\n"
                     "Всего ошибок 2\n"));
    QCOMPARE(reportsOf(rec, "err.log"), 1);

    // Without a node file every branch misses both ends.
    QFile::remove(wd.file("uzl.xml"));
    rec.clear();
    // Two branches with two ends each make four errors. The node file is read at every check, and
    // its absence is announced once, not per branch.
    QCOMPARE(w->CheckLines(), 4);
    QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file("uzl.xml")});
}

VELMOR_TEST_MAIN_GUI(TestBranchCheck)
#include "tst_branchcheck.moc"
