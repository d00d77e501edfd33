// Steady-state report, regime file and overload analysis on a small network
// with districts, transformers and balance attributes (tests/fixtures/steady)
// whose solver results are set by hand, so every expected cell is a sum
// worked out here.

#include "c_urcalc.h"
#include "c_urtask.h"
#include "readmodel.h"
#include "safefile.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>
#include <memory>

namespace {

// The page title doubles as its file name: page() puts html/ before it and .html after it, and the
// write-error texts expected below are built from the same string.
const QString steadyTitle = "Расчет установившегося режима";
const QString overloadPage = "Анализ перегруженных элементов сети";

// QVERIFY expands to a plain return on failure, so this helper has to be void, and a failed copy
// ends only the helper. handSolved() returns a pointer and therefore cannot use QVERIFY itself.
void copySteady(TestWorkDir& wd)
{
    for (const char* f : {"uzl.xml", "vtv.xml", "region.xml", "taskparam.xml", "distrkor.xml"})
        QVERIFY(wd.copyFixture(QString("steady/") + f, f));
}

// The fixture network read and handed to a solver by the regime input, then
// the solver's results put in by hand as flows and losses would leave them.
// Solver nodes are the model's 8 rows; its branches are ids 1..7 (8 is off).
std::unique_ptr<C_URtask> handSolved(TestWorkDir& wd)
{
    // The fixtures have to lie in the work directory before the ReadModel is built, since it is
    // given no path. The model and the solver are both set before vvUR(), which carries data from
    // one to the other.
    copySteady(wd);
    std::unique_ptr<C_URtask> t(new C_URtask);
    // pTaskPot is a global, not a member of the task. Setting it here keeps a value left by an
    // earlier test from reaching this one.
    pTaskPot = 1;
    t->takeModel(new ReadModel());
    t->pCalc = new C_URcalc;
    // A failed regime input gives a null pointer; the QVERIFY(t) after the call in the tests turns
    // that into a failure before anything is dereferenced.
    if (t->vvUR() != 0)
        return nullptr;
    // The assignments below replace whole vectors that vvUR() may have filled. What is not
    // assigned here, such as number and name, stays as the regime input left it, and the recovery
    // tests look nodes up by it.
    C_URcalc& c = *t->pCalc;
    c.n = 8;
    c.m = 7;
    c.U = {116, 113.5, 10.3, 34.2, 41, 8.2, 0, 34.1};
    // s is the tangent of half the angle. Node 2 with -0.01 gives 2 atan(-0.01) = -0.02 rad, which
    // regimeFile() expects as -1.15 degrees.
    c.s = {0, -0.01, -0.05, -0.03, -0.02, -0.06, 0, -0.031};
    // Position 6 is node 7: type 98 together with voltage 0 stands for a node out of service.
    // Position 4 is node 5, which holds type 1 and is the one named in typeChanged and loadDropped
    // below.
    c.type = {-2, 0, 0, 0, 1, 0, 98, 0};
    c.Pn = {0, 12, 6, 4, 0, 1.5, 0, 0};
    c.Qn = {0, 5, 2.5, 1.5, 0, 0.6, 0, 0};
    // Node 8 has a negative generation. In the loss rows it is not subtracted from the generation:
    // the network total there is 30.5 + 3 = 33.5, and the 0.8 stands in the last column.
    c.Pg = {30.5, 0, 0, 0, 3, 0, 0, -0.8};
    c.Qg = {12.4, 0, 0, 0, 1, 0, 0, 0};
    // Transformer GC and BC moved onto their start nodes (1, 2 and 4).
    c.Gsch = {1.5e-6, 2e-6, 0, 4e-6, 0, 0, 0, 0};
    c.Bsch = {10e-6, 14e-6, 0, -12e-6, 0, 0, 0, 0};
    c.Ubase = {110, 110, 110, 35, 35, 35, 110, 35};
    // The vectors hold seven branches, ids 1 to 7, while the model has eight. getUR() has to put
    // them back by id and leave zeros for the eighth.
    c.dp = {0.20, 0.05, 0.04, 0.02, 0.01, 0.03, 0.006};
    c.dq = {0.6, 1.1, 0.8, 0.03, 0.08, 0.09, 0.01};
    c.dPGC = {0, 0.0024, 0.0018, 0, 0.0012, 0, 0};
    c.ptk1 = {-30.0, -18.2, -9.0, 2.5, -1.5, -5.1, 0.8};
    c.qtk1 = {-12.0, -7.8, -3.0, 1.0, -0.6, -2.1, 0.3};
    // The two ends of a branch have opposite signs and differ by its dp: -30.0 + 29.8 is 0.20 in
    // size for branch 1, and 0.8 - 0.794 = 0.006 for branch 7. Keep this balance when changing a
    // flow or a loss.
    c.ptk2 = {29.8, 18.15, 8.96, -2.48, 1.49, 5.07, -0.794};
    c.qtk2 = {11.9, 7.0, 2.9, -0.9, 0.5, 2.0, -0.29};
    c.tok1 = {160, 100, 50, 45, 30, 28, 14};
    c.tok2 = {159, 99, 49, 44, 29, 27, 13};
    c.duvl = {2.0, 4.0, 3.5, 1.0, 0.5, 1.5, 0.2};
    c.qvl = {-1.4, 0.12, 0.13, -0.06, 0.009, -1.1, 0};
    // These are the sums of the loads above: 12 + 6 + 4 + 1.5 = 23.5 MW and 5 + 2.5 + 1.5 + 0.6 =
    // 9.6 Mvar. A changed load needs a changed sum, because nothing here recomputes it.
    c.sumPn = 23.5;
    c.sumQn = 9.6;
    // The dp values add up to 0.356, not 0.361, so the check of t->sumDP against 0.361 + 0.019
    // passes only if the task takes the solver's total instead of adding up the branches.
    c.sumDPn = 0.361;
    c.sumDPxx = 0.019;
    c.log = QStringList{"журнал решателя"};
    // Both lists hold zero-based solver positions, not node numbers: 4 is node 5. Its table load
    // is nothing, so the dropped-load note reads 0.000 MW unless a test puts a load into t->Pn.
    c.typeChanged = {4};
    c.loadDropped = {4};
    return t;
}

// Elements of a regime file in order: the element name, then name=value of
// each attribute in the order written.
QList<QStringList> elements(const QByteArray& xml)
{
    // The root counts as an element too, so for the fixture network position 0 is estimated_regim,
    // 1 to 8 are the nodes and 9 to 16 the branches; the tests index the list on that basis.
    QList<QStringList> out;
    QXmlStreamReader r(xml);
    // atEnd() is also true after a parse error, so a malformed file ends the loop with the
    // elements read so far. The size checks of the callers are what notice a shortened file.
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The name takes position 0, so the first attribute is at 1. For a branch this puts ptk1
        // at 4, kz at 12 and Node1 at 14, the offsets used with mid() and [12] below.
        QStringList e{r.name().toString()};
        for (const QXmlStreamAttribute& a : r.attributes())
            e << a.name().toString() + "=" + a.value().toString();
        out << e;
    }
    return out;
}

QString page(const TestWorkDir& wd, const QString& title)
{
    return QString::fromUtf8(wd.read("html/" + title + ".html"));
}

} // namespace

// The tests share the same pattern: fill a temporary work directory, record the dialogs, run one
// or more steps of the task (getUR, SaveRegim, AnalizRegim) and compare fields, boxes, the log and
// the files written. Each builds its own task and directory, so the order of the slots does not
// matter. Slots ending in _data supply the rows for the slot of the same name.
class TestSteadyReport : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also when a failed check
    // returned early. The fail hook is static, so without the reset it would go on refusing writes
    // in the tests that follow.
    void cleanup() { SafeFile::setFailHook(nullptr); }
    void resultsBackInModelOrder();
    void lossRowsByDistrictAndClass();
    void taskLogSummary();
    void smallChangesReadAsNonZero();
    void tinyChangesKeepTheirDigits();
    void longNodeListsCutInTheBox();
    void steadyPage();
    void pageNotWritten();
    void regimeFile();
    void regimeFileDecimals_data();
    void regimeFileDecimals();
    void regimeFileNotWritten();
    void overloadBands();
    void overloadOfHandSolvedRegime();
    void overloadSeesValuesAsWritten();
    void overloadNamesUnreadableLines_data();
    void overloadNamesUnreadableLines();
    void overloadNamesCutRegime();
    void overloadNamesOtherAttributes();
    void overloadNamesValuesWrittenPastLimit();
    void overloadPageOpensOnlyWhenUnbalanced_data();
    void overloadPageOpensOnlyWhenUnbalanced();
};

// Checks the copy from solver order to model order. Exact comparison is used on purpose for the
// vectors: the values are to be carried over, not recomputed.
void TestSteadyReport::resultsBackInModelOrder()
{
    TestWorkDir wd;
    DialogRecorder rec;
    auto t = handSolved(wd);
    QVERIFY(t);
    t->getUR();
    // The log set by hand arrives as it is, with no line added or lost.
    QCOMPARE(t->urLog, QStringList{"журнал решателя"});
    QCOMPARE(t->sumPn, 23.5);
    QCOMPARE(t->sumDPxx, 0.019);
    QCOMPARE(t->sumDP, 0.361 + 0.019);
    QCOMPARE(t->sumP, 23.5 + 0.361 + 0.019);
    QCOMPARE(t->U, (QVector<double>{116, 113.5, 10.3, 34.2, 41, 8.2, 0, 34.1}));
    QCOMPARE(t->type, (QVector<int>{-2, 0, 0, 0, 1, 0, 98, 0}));
    QCOMPARE(t->UVN, (QVector<double>{110, 110, 110, 35, 35, 35, 110, 35}));
    // The switched-off branch 8 keeps zeros; the others come by id.
    QCOMPARE(t->dp, (QVector<double>{0.20, 0.05, 0.04, 0.02, 0.01, 0.03, 0.006, 0}));
    QCOMPARE(t->ptk1, (QVector<double>{-30.0, -18.2, -9.0, 2.5, -1.5, -5.1, 0.8, 0}));
    // Branch 8 has no entry in the solver's seven values, so its place in the model-sized vector
    // must hold 0 and not the value of a neighbour.
    QCOMPARE(t->tok2.last(), 0.0);
    QCOMPARE(t->dPGC, (QVector<double>{0, 0.0024, 0.0018, 0, 0.0012, 0, 0, 0}));
    QCOMPARE(t->wdp, QVector<double>(8, 0.0));
    QCOMPARE(t->WPxx, QVector<double>(8, 0.0));
    // No-load terms: node 4's Gsch holds its own 3 µS and transformer 5's
    // 1 µS, which dPGC already counts; dPsch0 takes the own part only.
    QCOMPARE(t->dPsch[3], 34.2 * 34.2 * 4e-6);
    QCOMPARE(t->dQsch[3], 34.2 * 34.2 * -12e-6);
    // Worked out: 34.2² is 1169.64, so the whole 4 µS give 0.00468 MW and the node's own 3 µS give
    // 0.00351 MW. Using dPsch in the loss rows would count the transformer's 1 µS twice.
    QCOMPARE(t->dPsch0[3], 34.2 * 34.2 * 3e-6);
    QCOMPARE(t->dPsch0[1], 0.0); // only a transformer's GC
    QCOMPARE(t->dPsch[1], 113.5 * 113.5 * 2e-6);
    // Statistics: node 7 off (its table load 5 MW), node 6 low, node 5 high.
    QCOMPARE(t->nOffUzl, 1);
    // The solver's Pn for node 7 was set to 0, so the 5 MW can only come from the task's own table
    // of loads.
    QCOMPARE(t->offPn, 5.0);
    QCOMPARE(t->nUminus, 2);
    QCOMPARE(t->nUplus, 1);
    // Only the 30.5 MW of node 1 count here; the 3 MW of node 5 and the -0.8 MW of node 8 are left
    // out.
    QCOMPARE(t->Ppostup, 30.5);
    QCOMPARE(rec.count(), 0);
}

// Compares the complete table of loss rows, so an extra row, a changed order or a different number
// of decimals fails the test just as a wrong sum does.
void TestSteadyReport::lossRowsByDistrictAndClass()
{
    TestWorkDir wd;
    DialogRecorder rec;
    auto t = handSolved(wd);
    QVERIFY(t);
    // A row put in before the call must still be first afterwards: getUR() appends to potRows and
    // does not clear it.
    t->potRows.append(QStringList{"строка прежнего режима"});
    t->getUR();

    // District 1: everything in "110 кВ", the 10 kV load behind the 110 kV
    // transformer included (12 + 6 MW). District 2 ("print" 0 is printed):
    // the autotransformer is counted at its balance voltage 35 kV, and its
    // flow (Otp 2) is taken off the loads: 4 + 9 MW, 1.5 + 3 Mvar; no-load
    // 0.0018 + 0.0012 + 34.2² x 3e-6 = 0.00650892. District 3 (empty
    // "print") and district 7 (not in region.xml) give no rows.
    const QVector<QStringList> expected = {
        {"строка прежнего режима"},
        {"Северный РЭС <1>-110 кВ", "1", "4", "0.2000000", "0.0500000", "0.2500000", "0.0024000", "",
         "", "0.0024000", "0.2524000", "18.0000000", "7.5000000", "30.5000000", "12.4000000", ""},
        {"Всего по району", "1", "0", "0.2000000", "0.0500000", "0.2500000", "0.0024000", "", "",
         "0.0024000", "0.2524000", "18.0000000", "7.5000000", "30.5000000", "", ""},
        {"Южный РЭС-35 кВ", "2", "2", "0.0200000", "0.0500000", "0.0700000", "0.0065089", "", "",
         "0.0065089", "0.0765089", "13.0000000", "4.5000000", "3.0000000", "1.0000000",
         "0.8000000"},
        {"Всего по району", "2", "0", "0.0200000", "0.0500000", "0.0700000", "0.0065089", "", "",
         "0.0065089", "0.0765089", "4.0000000", "1.5000000", "3.0000000", "", "0.8000000"},
        {"Вся сеть-35 кВ", "itog", "2", "0.0200000", "0.0500000", "0.0700000", "0.0065089", "", "",
         "0.0065089", "0.0765089", "13.0000000", "4.5000000", "3.0000000", "1.0000000",
         "0.8000000"},
        {"Вся сеть-110 кВ", "itog", "4", "0.2000000", "0.0500000", "0.2500000", "0.0024000", "", "",
         "0.0024000", "0.2524000", "18.0000000", "7.5000000", "30.5000000", "12.4000000", ""},
        {"Всего по сети", "itog", "0", "0.2200000", "0.1000000", "0.3200000", "0.0089089", "", "",
         "0.0089089", "0.3289089", "22.0000000", "9.0000000", "33.5000000", "13.4000000",
         "0.8000000"},
    };
    // The net-wide load is 18 + 4 = 22 MW, not 18 + 13 = 31, because the 9 MW passed on through
    // the autotransformer are already part of the 18. The same holds for the reactive load, 7.5 +
    // 1.5 = 9. Node 6's 1.5 MW are in none of the rows, which is why 22 is also below the solver's
    // 23.5.
    QCOMPARE(t->potRows, expected);
    // These cells separate what the class row of district 2 shows added up: 4 MW of its own load,
    // and the 9 MW and 3 Mvar of the autotransformer flow. Column 8 holds the totals for the whole
    // network, where that flow must stay 0.
    QCOMPARE(t->potClass[7][1], 4.0);
    QCOMPARE(t->potClass[11][1], 9.0);
    QCOMPARE(t->potClass[12][1], 3.0);
    QCOMPARE(t->potClass[6][8], 0.8);
    QCOMPARE(t->potClass[7][8], 22.0);
    QCOMPARE(t->potClass[11][8], 0.0);
    QCOMPARE(t->potClass[0][0], 0.0);

    // Insulation and corona losses of a district join its class row.
    std::unique_ptr<C_URtask> t2 = handSolved(wd);
    // Both values have to be set before getUR(), which builds the rows. No-load losses become
    // 0.0024 + 0.001 + 0.002 = 0.0054, and with the 0.25 of load losses the sum is 0.2554.
    t2->raionIzol[0][3] = 0.001;
    t2->raionKor[0][3] = 0.002;
    t2->getUR();
    // This task had no earlier row, so the class row is at 0 here, while it is at 1 in the table
    // above. Cells 6 to 10 are the four no-load columns and the overall sum.
    const QStringList row = t2->potRows[0];
    QCOMPARE(row.mid(6, 5), (QStringList{"0.0024000", "0.0010000", "0.0020000", "0.0054000",
                                         "0.2554000"}));
    QCOMPARE(t2->potRows[1][10], QString("0.2554000"));
}

void TestSteadyReport::taskLogSummary()
{
    TestWorkDir wd;
    DialogRecorder rec;
    auto t = handSolved(wd);
    QVERIFY(t);
    // Reading the network may already have logged something, so only the lines added by getUR()
    // are compared.
    const int before = t->taskLog.size();
    t->getUR();
    // The branch count is the model's 8, not the solver's 7. Consumption is 23.5 + 0.361 + 0.019 =
    // 23.88 MW, losses included. The branch outside the districts is number 7, whose 0.006 MW
    // rounds to 0.01; the power in the slack note is node 5's Pg of 3 MW.
    QCOMPARE(t->taskLog.mid(before),
             (QStringList{"\nКоличество узлов -    8. Количество ветвей -    8.",
                          "Суммарное потребление -    23.88 МВт. Потери мощности -     0.38 МВт.",
                          "Потери мощности нагрузочные -     0.36 МВт. Потери мощности ХХ-     0.02 МВт.",
                          "Отключенных узлов -    1. Отключенной нагрузки -     5.00 МВт.",
                          "Узлов с отклонениями напряжения (-)    2 (+)    1",
                          "Вне районов region.xml (не вошли в строки районов): узлов -    1, "
                          "нагрузка -     1.50 МВт; ветвей -    1, потери -     0.01 МВт.",
                          "Режим рассчитан с изменением типа узлов на БУ: 5 Мини-ТЭЦ 35 - 3.000 МВт",
                          "Режим рассчитан со снятой нагрузкой в узлах: 5 Мини-ТЭЦ 35 - 0.000 МВт; "
                          "всего снято 0.000 МВт"}));
}

// 1.2 kW dropped and 0.9 kW supplied by the added slack node of a 0.4 kV
// network: three decimals, so that neither reads as nothing.
void TestSteadyReport::smallChangesReadAsNonZero()
{
    TestWorkDir wd;
    DialogRecorder rec;
    auto t = handSolved(wd);
    QVERIFY(t);
    t->pCalc->Pg[4] = 0.0009;
    // The dropped load is read from the task's table, not from the solver, where it is already 0.
    // The solver position has to go through the node number to reach the model row, since the two
    // orders need not agree.
    t->Pn[t->pModel->uzlRow(t->pCalc->number[4])] = 0.0012;
    t->getUR();
    QCOMPARE(t->recoveryNotes(),
             (QStringList{"Режим рассчитан с изменением типа узлов на БУ: 5 Мини-ТЭЦ 35 - 0.001 МВт",
                          "Режим рассчитан со снятой нагрузкой в узлах: 5 Мини-ТЭЦ 35 - 0.001 МВт; "
                          "всего снято 0.001 МВт"}));
}

// 0.4 kW dropped, 0.03 kW supplied: more decimals rather than a zero.
void TestSteadyReport::tinyChangesKeepTheirDigits()
{
    TestWorkDir wd;
    DialogRecorder rec;
    auto t = handSolved(wd);
    QVERIFY(t);
    // With three decimals this would print as 0.000, the same text as for a load that is really
    // zero. The expected texts keep the first significant digit instead: 0.00003 and 0.0004.
    t->pCalc->Pg[4] = 0.00003;
    t->Pn[t->pModel->uzlRow(t->pCalc->number[4])] = 0.0004;
    t->getUR();
    QCOMPARE(t->recoveryNotes(),
             (QStringList{"Режим рассчитан с изменением типа узлов на БУ: 5 Мини-ТЭЦ 35 - 0.00003 МВт",
                          "Режим рассчитан со снятой нагрузкой в узлах: 5 Мини-ТЭЦ 35 - 0.0004 МВт; "
                          "всего снято 0.0004 МВт"}));
}

// A list of twenty nodes below half Unom: the box names fifteen and counts
// the rest; the page and the log keep all twenty.
void TestSteadyReport::longNodeListsCutInTheBox()
{
    TestWorkDir wd;
    DialogRecorder rec;
    auto t = handSolved(wd);
    QVERIFY(t);
    // The other two lists are emptied so that the low-voltage note is the only one left and the
    // whole result can be compared.
    t->pCalc->typeChanged.clear();
    t->pCalc->loadDropped.clear();
    // Makes twenty entries that all hold position 1, so one node is named twenty times. Its 113.5
    // kV is not low at all: the note follows the solver's list and neither checks the voltage
    // again nor drops duplicates.
    t->pCalc->lowVoltage.assign(20, 1);
    t->getUR();
    const QString one = QString::number(t->pCalc->number[1]) + " " + t->pCalc->name[1] + " - "
                        + QString::number(t->pCalc->U[1], 'f', 3) + " кВ";
    const QString head = "Режим рассчитан с напряжением ниже 0.5 Uном в узлах: ";
    QStringList all;
    for (int k = 0; k < 20; ++k)
        all << one;
    QCOMPARE(t->recoveryNotes(), QStringList{head + all.join("; ")});
    // The argument is the number of nodes named per list; the rest is counted, 20 - 15 = 5.
    // Without an argument nothing is cut.
    QCOMPARE(t->recoveryNotes(15), QStringList{head + all.mid(0, 15).join("; ") + "; … и еще 5"});
    // getUR() keeps both forms side by side: the full text in recoveredRegimes and the shortened
    // one in recoveredShort, so that cutting the box does not cut the log or the page.
    QCOMPARE(t->recoveredRegimes, QStringList{head + all.join("; ")});
    QCOMPARE(t->recoveredShort, QStringList{head + all.mid(0, 15).join("; ") + "; … и еще 5"});
}

void TestSteadyReport::steadyPage()
{
    TestWorkDir wd;
    DialogRecorder rec;
    auto t = handSolved(wd);
    QVERIFY(t);
    // Set after the loads were put in by hand, so the rows still show 18 MW; the factor appears
    // only in the closing line of the page. Since one factor differs from 1, both are printed,
    // 1.20 and 1.00.
    t->korPn = 1.2;
    t->getUR();
    const QString html = page(wd, steadyTitle);
    QVERIFY(html.contains("<caption><h2 align = 'left'>Расчетный период: Апрель 2024 года</h2>"));
    QVERIFY(html.contains("<tr><th rowspan=\"3\"><br>Район</th><th colspan=\"8\">Потери мощности, "
                          "тыс. кВт</th><th colspan=\"2\">Нагрузка</th><th colspan=\"3\">Генерация"
                          "</th></tr><tr><th colspan=\"3\">Нагрузочные</th><th colspan=\"4\">"
                          "Холостого xода</th><th rowspan=\"2\">cуммарные</th>"));
    QVERIFY(html.contains("<tr><th>в линиях</th><th>в транс-<br>форматорах</th><th>cуммарные</th>\n"
                          "<th>в транс-<br>форматорах</th><th>в изоляции КЛ</th><th>на корону</th>"
                          "<th>cуммарные</th>\n<tr BGCOLOR"));
    // A class row: plain cells, the district name escaped, number and class
    // left out.
    const QString td = "<td align='center'>";
    // Plain and bold cells share this ending; what tells them apart is the opening span that only
    // the bold ones have. The text is matched literally, so any change in the page's markup has to
    // be repeated here.
    const QString end = "</span></p>";
    // These are 14 of the 16 cells of the row in potRows: positions 1 and 2 are left out, and the
    // empty cells for insulation and corona stay as empty columns.
    QStringList cells{"Северный РЭС &lt;1&gt;-110 кВ", "0.2000000", "0.0500000", "0.2500000",
                      "0.0024000", "", "", "0.0024000", "0.2524000", "18.0000000", "7.5000000",
                      "30.5000000", "12.4000000", ""};
    QString row = "<tr BGCOLOR = '#FFFFFF'>";
    for (const QString& c : cells)
        row += td + c + end;
    QVERIFY2(html.contains(row + "</tr>\n"), qPrintable(html));
    // Total rows are bold.
    const QString bold = td + "<span style=\" font-weight:600; \">";
    QVERIFY(html.contains("<tr BGCOLOR = '#FFFFFF'>" + bold + "Всего по сети" + end + bold
                          + "0.2200000" + end));
    QVERIFY(html.contains("</tr>\n</table>\n<caption><h3 align='left'>Всего узлов = 8: ветвей = 8: "
                          "Коэффициенты коррекции нагрузки активной = 1.20: реактивной = 1.00"
                          "</h3></caption>\n"));
    QVERIFY(html.contains("<caption><h3 align='left'>Режим рассчитан с изменением типа узлов на БУ: "
                          "5 Мини-ТЭЦ 35 - 3.000 МВт</h3></caption>\n"));
    // The name from the table contains angle brackets; if they reached the page as they are, a
    // browser would take the number for a tag.
    QVERIFY(!html.contains("Северный РЭС <1>"));
    QCOMPARE(rec.count(), 0);
    QVERIFY(!t->resultsNotWritten);

    // Both factors 1: only the counts.
    auto t2 = handSolved(wd);
    // Without the recovery lists no note follows the counts, so the end of the page can be
    // compared up to the closing tags. This page replaces the one written by the first task.
    t2->pCalc->typeChanged.clear();
    t2->pCalc->loadDropped.clear();
    t2->getUR();
    const QString html2 = page(wd, steadyTitle);
    QVERIFY(html2.endsWith("</table>\n<caption><h3 align='left'>Всего узлов = 8: ветвей = 8</h3>"
                           "</caption>\n</body></html>"));
}

void TestSteadyReport::pageNotWritten()
{
    TestWorkDir wd;
    DialogRecorder rec;
    auto t = handSolved(wd);
    QVERIFY(t);
    QVERIFY(wd.write("html/" + steadyTitle + ".html", "прежняя страница"));
    // Installed after the old page is in place and the network has been read, so that only the
    // page written by getUR() is refused. cleanup() takes the hook out again.
    SafeFile::setFailHook([](const QString& p) { return p.endsWith(".html"); });
    t->getUR();
    const QString text = "Ошибка записи файла html/" + steadyTitle + ".html";
    QCOMPARE(rec.texts(), QStringList{text});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
    QCOMPARE(t->taskLog.last(), text);
    // The flag stays set after the box is gone, so that later code can tell that the results on
    // disk are not those of this calculation. The old page must also survive unharmed, not be left
    // empty or half written.
    QVERIFY(t->resultsNotWritten);
    QCOMPARE(wd.read("html/" + steadyTitle + ".html"), QByteArray("прежняя страница"));
}

void TestSteadyReport::regimeFile()
{
    TestWorkDir wd;
    DialogRecorder rec;
    auto t = handSolved(wd);
    QVERIFY(t);
    t->getUR();
    // SaveRegim() writes the task's own vectors, so getUR() has to fill them from the solver
    // first.
    t->SaveRegim();
    QCOMPARE(rec.count(), 0);
    QVERIFY(!t->resultsNotWritten);
    const QByteArray xml = wd.read("regim.xml");
    QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<estimated_regim created=\""));
    QVERIFY(xml.contains("\n  <Nodes id=\"1\""));
    QVERIFY(!wd.exists("regim.xml.bak"));

    const QList<QStringList> e = elements(xml);
    QCOMPARE(e.size(), 1 + 8 + 8);
    QCOMPARE(e[0].mid(0, 1), QStringList{"estimated_regim"});
    // The time of writing cannot be predicted, so only its form is checked; the other attributes
    // are compared exactly.
    QVERIFY(QRegularExpression("^created=\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                .match(e[0][1]).hasMatch());
    QCOMPARE(e[0][2], QString("modeling_authority=VESKA-14"));

    // Angles in degrees: 2 atan(s) 180 / pi.
    QCOMPARE(e[1], (QStringList{"Nodes", "id=1", "name=ПС Центральная 110", "tip_uzl=-2", "unom=110",
                                "u=116.00", "pg=30.50", "qg=12.40", "dPxx=0.0202", "dQxx=0.13"}));
    // Attributes without content are left out: type 0 gives no tip_uzl, and no generation gives no
    // pg or qg. The no-load values are voltage squared times the shunt: 113.5² x 2e-6 = 0.0258 MW
    // and 113.5² x 14e-6 = 0.18 Mvar.
    QCOMPARE(e[2], (QStringList{"Nodes", "id=2", "name=ПС Речная 110", "unom=110", "u=113.50",
                                "s=-1.15", "pl=12.000", "ql=5.000", "dPxx=0.0258", "dQxx=0.18"}));
    QCOMPARE(e[3], (QStringList{"Nodes", "id=3", "name=ПС Речная 10", "unom=10.0", "u=10.300",
                                "s=-5.72", "pl=6.000", "ql=2.500"}));
    QCOMPARE(e[4], (QStringList{"Nodes", "id=4", "name=ПС Полевая 35", "unom=35", "u=34.20",
                                "s=-3.44", "pl=4.000", "ql=1.500", "dPxx=0.0047", "dQxx=-0.01"}));
    QCOMPARE(e[5], (QStringList{"Nodes", "id=5", "name=Мини-ТЭЦ 35", "tip_uzl=1", "unom=35",
                                "u=41.00", "s=-2.29", "pg=3.00", "qg=1.00"}));
    // The node out of service is still written, with voltage 0, but its type 98 is not shown and
    // no load is given for it.
    QCOMPARE(e[7], (QStringList{"Nodes", "id=7", "name=ПС Западная 110", "unom=110", "u=0.00"}));
    QCOMPARE(e[8], (QStringList{"Nodes", "id=8", "name=Отбор 35", "unom=35", "u=34.10", "s=-3.55",
                                "pg=-0.80"}));

    // A line's load factor is a ratio of currents: 160 / 400 = 0.40, with the limit repeated in
    // imax. The transformer in the next element is judged by power instead.
    QCOMPARE(e[9], (QStringList{"Lines", "id=1", "name=ВЛ 110 Центральная-Речная", "unom=110.0",
                                "ptk1=-30.00", "qtk1=-12.00", "tok1=160.0", "tok2=159.0",
                                "dp=0.20000", "dq=0.600", "qvl=-1.4", "duvl=2.0", "kz=0.40",
                                "imax=400.0", "Node1=1", "Node2=2", "wptk=0.0", "wqtk=0",
                                "wdp=0.000", "wdq=0.0"}));
    // A transformer's load factor: 1000 sqrt(18.2² + 7.8²) / 16000 kVA.
    QCOMPARE(e[10].mid(4, 11), (QStringList{"ptk1=-18.20", "qtk1=-7.80", "tok1=100.0", "tok2=99.0",
                                            "dp=0.05000", "dq=1.100", "qvl=0.1", "duvl=4.0",
                                            "kz=1.24", "imax=16000.0", "Node1=2"}));
    QCOMPARE(e[11][12], QString("kz=0.38"));
    QCOMPARE(e[13][12], QString("kz=0.26"));
    // The switched-off branch is written with zeros.
    QCOMPARE(e[16], (QStringList{"Lines", "id=8", "name=ВЛ 110 резерв", "unom=110.0", "ptk1=0.00",
                                 "qtk1=0.00", "tok1=0.0", "tok2=0.0", "dp=0.00000", "dq=0.000",
                                 "qvl=0.0", "duvl=0.0", "kz=0.00", "imax=400.0", "Node1=2",
                                 "Node2=7", "wptk=0.0", "wqtk=0", "wdp=0.000", "wdq=0.0"}));

    // A second regime replaces the first whole.
    t->U[0] = 117;
    // The voltage was changed in the task and not in the solver, and no getUR() runs in between,
    // which shows that the file is made from the task's values alone.
    t->SaveRegim();
    QVERIFY(wd.read("regim.xml").contains("u=\"117.00\""));
    QVERIFY(!wd.read("regim.xml").contains("u=\"116.00\""));
}

// Pins down where the number of decimals changes. The nominal voltage has one decimal at 6 and 15
// kV and none from 20 kV up; the voltage has three decimals up to and including 25 kV and two from
// 35 kV up.
void TestSteadyReport::regimeFileDecimals_data()
{
    QTest::addColumn<double>("unom");
    QTest::addColumn<double>("u");
    QTest::addColumn<QString>("unomText");
    QTest::addColumn<QString>("uText");
    QTest::newRow("6 kV") << 6.0 << 6.3 << "6.0" << "6.300";
    QTest::newRow("15 kV") << 15.0 << 15.75 << "15.0" << "15.750";
    QTest::newRow("20 kV") << 20.0 << 20.5 << "20" << "20.500";
    QTest::newRow("25 kV") << 25.0 << 25.123 << "25" << "25.123";
    QTest::newRow("35 kV") << 35.0 << 36.456 << "35" << "36.46";
    QTest::newRow("220 kV") << 220.0 << 231.004 << "220" << "231.00";
}

void TestSteadyReport::regimeFileDecimals()
{
    QFETCH(double, unom);
    QFETCH(double, u);
    QFETCH(QString, unomText);
    QFETCH(QString, uText);
    TestWorkDir wd;
    copySteady(wd);
    const QString un = QString::number(unom);
    // Replaces the fixture's nodes with two of its own, so this has to come after copySteady() and
    // before the ReadModel is built.
    wd.write("uzl.xml", ("<Nodes><Node number=\"01\" name=\"А\" Unom=\"" + un
                         + "\" Pn=\"5\" Qn=\"1\" Pg=\"-1\" type=\"БУ\"/>"
                           "<Node number=\"2\" name=\"Б\" Unom=\"" + un
                         + "\" Pn=\"5\" Qn=\"1\" Pg=\"2\" Qg=\"1\"/></Nodes>")
                            .toUtf8());
    // End node 3 is not among the two nodes, and S is 0: the first tests the empty Node2, the
    // second the division of the 50 A by a zero limit.
    wd.write("vtv.xml", ("<Branches><Branch id=\"Л1\" NB=\"1\" NE=\"3\" name=\"Л\" Unom=\"" + un
                         + "\" S=\"0\" R=\"1\" X=\"2\"/></Branches>")
                            .toUtf8());
    DialogRecorder rec;
    C_URtask t;
    t.takeModel(new ReadModel());
    // No solver takes part here and getUR() is not called; the results are put straight into the
    // task's fields that SaveRegim() reads.
    t.nUzl = 2;
    t.nVtv = 1;
    t.U = {u, 0};
    t.s = {0, 0.01};
    t.Pn = {5, 5};
    t.Qn = {1, 1};
    t.Pg = {-1, 2};
    t.Qg = {0, 1};
    t.ptk1 = {3};
    t.qtk1 = {4};
    t.tok1 = {50};
    t.SaveRegim();
    const QList<QStringList> e = elements(wd.read("regim.xml"));
    QCOMPARE(e.size(), 4);
    // The id is the node's whole number, as the branches name it ("01" is
    // node 1); the loads only with a voltage.
    QCOMPARE(e[1], (QStringList{"Nodes", "id=1", "name=А", "tip_uzl=-2", "unom=" + unomText,
                                "u=" + uText, "pg=-1.00", "pl=5.000", "ql=1.000"}));
    // At voltage 0 the load of 5 MW and the generation of 2 MW are both left out, while the angle
    // is written: 2 atan(0.01) is 1.15 degrees.
    QCOMPARE(e[2], (QStringList{"Nodes", "id=2", "name=Б", "unom=" + unomText,
                                "u=" + QString(unom <= 25 ? "0.000" : "0.00"), "s=1.15"}));
    // An end node that is not in the model leaves Node2 empty; S 0 gives kz 0.
    QCOMPARE(e[3].mid(12, 4), (QStringList{"kz=0.00", "imax=0.0", "Node1=1", "Node2="}));
}

void TestSteadyReport::regimeFileNotWritten()
{
    TestWorkDir wd;
    DialogRecorder rec;
    auto t = handSolved(wd);
    QVERIFY(t);
    t->getUR();
    QVERIFY(wd.write("regim.xml", "прежний режим"));
    // The hook is set after getUR(), so the steady-state page is written normally and the one box
    // expected can only come from the regime file.
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("regim.xml"); });
    t->SaveRegim();
    QCOMPARE(wd.read("regim.xml"), QByteArray("прежний режим"));
    QCOMPARE(t->taskLog.last(), QString("Ошибка открытия файла regim.xml"));
    QCOMPARE(rec.texts(), QStringList{"Ошибка открытия файла regim.xml"});
    QVERIFY(t->resultsNotWritten);
}

void TestSteadyReport::overloadBands()
{
    TestWorkDir wd;
    copySteady(wd);
    // id, name, Node1, Node2, ptk1, qtk1, tok1, dp, kz, duvl
    const QList<QStringList> rows = {
        {"1", "Доля 2.5", "1", "2", "-20", "3", "110", "0.5", "0.5", "1.0"},
        {"2", "На границах", "1", "2", "50", "1", "200", "0.5", "0.7", "5.0"},
        {"3", "kz 0.71", "1", "2", "0.1", "0", "20", "0.5", "0.71", "5.0"},
        {"4", "kz 1.0", "1", "2", "10", "0", "20", "0", "1.0", "3.0"},
        {"5", "kz 1.01", "1", "2", "10", "0", "20", "0", "1.01", "0"},
        {"6", "Доля 1.5", "1", "2", "10", "0", "20", "0.15", "0", "0"},
        {"7", "Доля 3.5", "1", "2", "-10", "0", "20", "0.35", "0", "0"},
        {"8", "Падение 5.01", "1", "", "10", "0", "20", "0", "0", "5.01"},
        {"123456789012345678901234567890123456", "Ф<1> & \"Б\"", "1", "2", "10", "0", "20", "0",
         "0.8", "0"},
    };
    QByteArray xml = "<estimated_regim>";
    for (const QStringList& r : rows) {
        QString e = "<Lines id=\"%1\" name=\"%2\" Node1=\"%3\" Node2=\"%4\" ptk1=\"%5\" qtk1=\"%6\" "
                    "tok1=\"%7\" dp=\"%8\" kz=\"%9\" duvl=\"%10\"/>";
        QString name = r[1];
        // The ampersand has to be replaced first; done later, it would also change the ampersands
        // that the other two replacements put in.
        name.replace("&", "&amp;").replace("<", "&lt;").replace("\"", "&quot;");
        // The call with nine strings fills %1 to %9 in one pass, so a percent sign in a name is
        // not taken for a marker. %10 is then the lowest marker left and is filled by the second
        // call.
        xml += e.arg(r[0], name, r[2], r[3], r[4], r[5], r[6], r[7], r[8]).arg(r[9]).toUtf8();
    }
    xml += "</estimated_regim>";
    wd.write("regim.xml", xml);
    DialogRecorder rec;
    C_URtask t;
    t.AnalizRegim();
    QCOMPARE(rec.count("report"), 0);
    const QString html = page(wd, overloadPage);
    QVERIFY(!html.contains("Расчетный период"));

    const QString sb = "<span style=\" font-weight:600; \">";
    const QString head = "<td align='center'>" + sb + "Участок</span></p>\n<td align='center'>" + sb
                         + "Начало - конец</span></p>\n<td align='center'>" + sb
                         + "Pлин,<br>МВт</span></p>\n";
    QVERIFY(html.contains("<tr>" + head));
    auto open = [](const QString& id, const QString& name) {
        return "<tr BGCOLOR = '#FFFFFF'><td align='center'><a href = \"keyLink=" + id + "\">" + name
               + "</span></p>\n</a></td>";
    };
    const QString red = "<span><font color='red'>", brown = "<span><font color='brown'>";
    // Two spellings of the same cell tag: the coloured voltage drop is written with spaces around
    // the equals sign, the other coloured cells without. The comparison is literal, so they must
    // not be merged.
    const QString c = "<td align='center'>", cs = "<td align = 'center'>";
    const QString endc = " </font></span></td>";
    const QStringList expected = {
        open("1", "Доля 2.5") + "<td>1 - 2</td><td>-20.00</td><td>3.00</td><td>110.0</td>" + c
            + brown + "0.50 (2.5 %)" + endc + "<td>0.50</td><td>1.0</td></tr>",
        open("3", "kz 0.71") + "<td>1 - 2</td><td>0.10</td><td>0.00</td><td>20.0</td>"
            + "<td>0.500</td>" + c + brown + "0.71" + endc + cs + brown + "5.00" + endc + "</tr>",
        open("4", "kz 1.0") + "<td>1 - 2</td><td>10.00</td><td>0.00</td><td>20.0</td>"
            + "<td>0.000</td>" + c + brown + "1.00" + endc + "<td>3.0</td></tr>",
        open("5", "kz 1.01") + "<td>1 - 2</td><td>10.00</td><td>0.00</td><td>20.0</td>"
            + "<td>0.000</td>" + c + red + "1.01" + endc + "<td>0.0</td></tr>",
        open("6", "Доля 1.5") + "<td>1 - 2</td><td>10.00</td><td>0.00</td><td>20.0</td>"
            + "<td>0.150</td><td>0.00</td><td>0.0</td></tr>",
        open("7", "Доля 3.5") + "<td>1 - 2</td><td>-10.00</td><td>0.00</td><td>20.0</td>" + c + red
            + "0.35 (3.5 %)" + endc + "<td>0.00</td><td>0.0</td></tr>",
        open("8", "Падение 5.01") + "<td>1 - </td><td>10.00</td><td>0.00</td><td>20.0</td>"
            + "<td>0.000</td><td>0.00</td>" + cs + red + "5.01" + endc + "</tr>",
        open("12345678901234567890123456789012", "Ф&lt;1&gt; &amp; &quot;Б&quot;")
            + "<td>1 - 2</td><td>10.00</td><td>0.00</td><td>20.0</td><td>0.000</td>" + c + brown
            + "0.80" + endc + "<td>0.0</td></tr>",
    };
    const int first = html.indexOf("<tr BGCOLOR");
    QVERIFY(first > 0);
    const int last = html.indexOf("</table>\n</body></html>");
    QVERIFY(last > first);
    QCOMPARE(html.mid(first, last - first), expected.join(""));
}

void TestSteadyReport::overloadOfHandSolvedRegime()
{
    TestWorkDir wd;
    DialogRecorder rec;
    auto t = handSolved(wd);
    QVERIFY(t);
    t->getUR();
    t->SaveRegim();
    t->AnalizRegim();
    // Only the 110/10 kV transformer: load factor 1.24, drop 4 %.
    const QString html = page(wd, overloadPage);
    // The loss share of the listed transformer is just 0.05 / 18.2 = 0.27 %, so its loss cell
    // stays plain. For the other branches the share stays below 1 % as well, the highest being
    // 0.02 / 2.5 = 0.8 % for branch 4.
    QCOMPARE(html.count("<tr BGCOLOR"), 1);
    QVERIFY(html.contains(
        "<tr BGCOLOR = '#FFFFFF'><td align='center'><a href = \"keyLink=2\">Т Речная</span></p>\n"
        "</a></td><td>2 - 3</td><td>-18.20</td><td>-7.80</td><td>100.0</td><td>0.050</td>"
        "<td align='center'><span><font color='red'>1.24 </font></span></td><td align = 'center'>"
        "<span><font color='brown'>4.00 </font></span></td></tr></table>\n"));
}

void TestSteadyReport::overloadSeesValuesAsWritten()
{
    // The analysis after the file is written compares the values as the
    // file holds them, not as computed.
    TestWorkDir wd;
    DialogRecorder rec;
    auto t = handSolved(wd);
    QVERIFY(t);
    t->getUR();
    // Line 1 (S 400): kz 0.704950 and a drop of 5.04 % are written 0.70 and
    // 5.0, so it is not listed.
    t->tok1[0] = 281.98;
    // Taken as computed, both values are past their limits, 0.70495 against 0.7 and 5.04 against
    // 5, and would list the line.
    t->duvl[0] = 5.04;
    // Line 7: 0.10004 MW of 10.004 MW is 1.0 % computed, but 0.10004 of the
    // written 10.00 is above 1 %, so it is listed.
    t->ptk1[6] = 10.004;
    t->dp[6] = 0.10004;
    t->SaveRegim();
    // SaveRegim() keeps the lines as it wrote them, and the next AnalizRegim() uses them up, as
    // the check after it shows. This has to hold for one call only, or a later analysis would work
    // on lines of an older regime.
    QVERIFY(t->writtenLines);
    t->AnalizRegim();
    QVERIFY(!t->writtenLines);
    const QString html = page(wd, overloadPage);
    QCOMPARE(html.count("<tr BGCOLOR"), 2);
    QVERIFY(!html.contains("keyLink=1\""));
    QVERIFY(html.contains("<a href = \"keyLink=7\">ВЛ 35 Полевая-Отбор</span></p>\n</a></td>"
                          "<td>4 - 8</td><td>10.00</td><td>0.30</td><td>14.0</td><td>0.100</td>"));
    // A second analysis, with nothing kept, reads the same from the file.
    t->AnalizRegim();
    QCOMPARE(page(wd, overloadPage), html);
}

void TestSteadyReport::overloadNamesUnreadableLines_data()
{
    QTest::addColumn<QString>("attr");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::newRow("kz x") << "kz" << "x" << "Не число";
    QTest::newRow("kz nan") << "kz" << "nan" << "Не число";
    QTest::newRow("duvl 1e999") << "duvl" << "1e999" << "Не число";
    // This one is a valid number, but past what the regime reader accepts, so it is refused with a
    // wording of its own.
    QTest::newRow("dp past the limit") << "dp" << "2e9" << "Слишком большое число";
}

void TestSteadyReport::overloadNamesUnreadableLines()
{
    // A line whose cell is no number was taken for an unloaded one (its kz
    // read 0) and left off the page without a word.
    QFETCH(QString, attr);
    QFETCH(QString, text);
    QFETCH(QString, what);
    TestWorkDir wd;
    QString line2 = "<Lines id=\"2\" name=\"Л2\" Node1=\"1\" Node2=\"3\" ptk1=\"10\" qtk1=\"1\" "
                    "tok1=\"50\" dp=\"0.01\" kz=\"0.9\" duvl=\"1.0\"/>";
    line2.replace(QRegularExpression(" " + attr + "=\"[^\"]*\""), " " + attr + "=\"" + text + "\"");
    const QString xml =
        "<estimated_regim><Nodes id=\"1\" name=\"У1\" unom=\"110\" u=\"yy\"/>"
        "<Lines id=\"1\" name=\"Л1\" Node1=\"1\" Node2=\"2\" ptk1=\"10,5\" qtk1=\"1\" "
        "tok1=\"50\" dp=\"0.01\" kz=\"0,8\" duvl=\"1.0\"/>"
        + line2 + "</estimated_regim>";
    copySteady(wd);
    wd.write("regim.xml", xml.toUtf8());
    DialogRecorder rec;
    C_URtask t;
    t.AnalizRegim();
    // Named once, the line's cell only (the node's is not on this page).
    const QString line = what + " в файле regim.xml: ветвь 2, столбец " + attr + " = \"" + text + "\"";
    QCOMPARE(rec.texts(), QStringList{refusedBox({line}, "Ветви с такими ячейками показаны без данных")});
    QVERIFY(QString::fromUtf8(wd.read("task.log")).contains(line));
    const QString html = page(wd, overloadPage);
    // The comma cells are the values written.
    QVERIFY(html.contains("<td>1 - 2</td><td>10.50</td><td>1.00</td><td>50.0</td><td>0.010</td>"
                          "<td align='center'><span><font color='brown'>0.80 </font>"));
    // A line with a refused cell is listed with its name and ends but with all six value cells
    // blank, even those that could be read, so that it cannot pass for a line within its limits.
    QVERIFY(html.contains("keyLink=2\">Л2</span></p>\n</a></td><td>1 - 3</td><td> </td><td> </td>"
                          "<td> </td><td> </td><td> </td><td> </td></tr>"));
}

void TestSteadyReport::overloadNamesOtherAttributes()
{
    // An attribute that stands for no column is named, in the one box and
    // in task.log; its line is judged by its values as any other.
    TestWorkDir wd;
    const QString xml =
        "<estimated_regim created=\"x\" modeling_authority=\"VESKA-14\">"
        "<Nodes id=\"1\" name=\"У1\" unom=\"110\" u=\"110\"/>"
        "<Lines id=\"1\" name=\"Л1\" Node1=\"1\" Node2=\"2\" ptk1=\"10\" qtk1=\"1\" "
        "tok1=\"50\" dp=\"0.01\" kz=\"0.8\" duvl=\"1.0\"/>"
        "<Lines id=\"2\" name=\"Л2\" Node1=\"1\" Node2=\"3\" ptk1=\"10\" qtk1=\"1\" "
        "tok1=\"50\" dp=\"0.01\" kz=\"0.8\" duvl=\"1.0\" note=\"проверить\"/></estimated_regim>";
    copySteady(wd);
    wd.write("regim.xml", xml.toUtf8());
    DialogRecorder rec;
    C_URtask t;
    t.AnalizRegim();
    const QString line = "Неизвестный атрибут в файле regim.xml: ветвь 2, атрибут note = \"проверить\"";
    // Unlike a cell that is no number, an unknown attribute does not blank the line: both lines
    // must show the same values, as checked below.
    QCOMPARE(rec.texts(), QStringList{line + "\nВсего неизвестных атрибутов: 1 (подробности в task.log)\n"
                                             "Эти атрибуты не прочитаны"});
    QVERIFY(QString::fromUtf8(wd.read("task.log")).contains(line + "\n"));
    const QString html = page(wd, overloadPage);
    for (const char* l : {"keyLink=1\">Л1</span></p>\n</a></td><td>1 - 2</td>",
                          "keyLink=2\">Л2</span></p>\n</a></td><td>1 - 3</td>"})
        QVERIFY2(html.contains(QString::fromUtf8(l) + "<td>10.00</td><td>1.00</td><td>50.0</td><td>0.010</td>"
                                                       "<td align='center'><span><font color='brown'>0.80 </font>"),
                 l);
}

void TestSteadyReport::overloadNamesCutRegime()
{
    // A regim.xml cut off after its first line gave a page of that line
    // alone, as if the others were not overloaded.
    TestWorkDir wd;
    // The text stops inside an attribute of the second line, so that element is never complete and
    // the count of analysed branches is 1.
    const QString xml =
        "<estimated_regim><Nodes id=\"1\" name=\"У1\" unom=\"110\" u=\"110\"/>"
        "<Lines id=\"1\" name=\"Л1\" Node1=\"1\" Node2=\"2\" ptk1=\"10\" qtk1=\"1\" "
        "tok1=\"50\" dp=\"0.01\" kz=\"1.3\" duvl=\"1.0\"/>"
        "<Lines id=\"2\" name=\"Л2\" Node1=\"1\" Node2=\"3\" ptk1=\"10\" qt";
    copySteady(wd);
    wd.write("regim.xml", xml.toUtf8());
    DialogRecorder rec;
    C_URtask t;
    t.AnalizRegim();
    // The box and the log carry the same message, with a line break before the count in the box
    // and a space in the log, which keeps it on one log line.
    QCOMPARE(rec.texts(), QStringList{"Файл поврежден -" + wd.file("regim.xml") + "\nПроанализировано ветвей: 1"});
    QVERIFY(QString::fromUtf8(wd.read("task.log")).contains("Файл поврежден -" + wd.file("regim.xml") + " Проанализировано ветвей: 1"));
    QVERIFY(page(wd, overloadPage).contains("keyLink=1\">Л1"));
}

void TestSteadyReport::overloadNamesValuesWrittenPastLimit()
{
    // A current the solver gave past what the regime reader takes would
    // read back as a line without values: the file is not written, the cell
    // is named, and the analysis has no lines of this call to take.
    TestWorkDir wd;
    DialogRecorder rec;
    auto t = handSolved(wd);
    QVERIFY(t);
    t->getUR();
    // Changed after getUR(), in the task's own vector, so that SaveRegim() is the first step to
    // meet the value.
    t->tok1[0] = 5e9;
    // The state before the call is recorded, whether a file is there or not, and must be the same
    // afterwards.
    const bool existed = wd.exists("regim.xml");
    const QByteArray before = wd.read("regim.xml");
    t->SaveRegim();
    QVERIFY(!t->writtenLines);
    QVERIFY(t->resultsNotWritten);
    const QString line = "Слишком большое число в рассчитанном режиме: ветвь 1, tok1 = \"5000000000.0\"";
    // The box tells the cause in terms of the calculation first.
    QCOMPARE(rec.count(), 1);
    const QStringList box = rec.texts().first().split('\n');
    // The first line of the box is not compared. The second gives the cause in words of the
    // calculation, and the closing lines give the attribute with the text that would have been
    // written.
    QCOMPARE(box.value(1), QString("ветвь 1: ток = 5000000000.0"));
    QVERIFY(rec.texts().first().endsWith(line + "\nРезультаты расчета не изменены"));
    // The value comes from the calculation and never reached a file, so naming the file in the box
    // would send the user to the wrong place.
    QVERIFY(!rec.texts().first().contains("regim.xml"));
    QVERIFY(t->taskLog.contains(line));
    QCOMPARE(wd.exists("regim.xml"), existed);
    QCOMPARE(wd.read("regim.xml"), before);
}

void TestSteadyReport::overloadPageOpensOnlyWhenUnbalanced_data()
{
    QTest::addColumn<int>("noBalance");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("opened");
    QTest::newRow("balanced") << 0 << false << 0;
    QTest::newRow("unbalanced") << 1 << false << 1;
    // A page that could not be written must not be opened, because the reader would see the old
    // one under the new calculation.
    QTest::newRow("unbalanced, page not written") << 1 << true << 0;
}

void TestSteadyReport::overloadPageOpensOnlyWhenUnbalanced()
{
    QFETCH(int, noBalance);
    QFETCH(bool, fails);
    QFETCH(int, opened);
    TestWorkDir wd;
    copySteady(wd);
    wd.write("html/" + overloadPage + ".html", "прежняя страница");
    DialogRecorder rec;
    QStringList reports;
    // The callback appends to a local list held by reference, so the list has to live as long as
    // the recorder can still be called. It also notes whether the report was announced as HTML.
    rec.onReport = [&reports](const QString& name, bool isHtml) {
        reports << name + (isHtml ? " html" : " text");
    };
    C_URtask t;
    t.noBalance = noBalance;
    // Set after the old page was written, since that file ends in .html as well.
    if (fails)
        SafeFile::setFailHook([](const QString& p) { return p.endsWith(".html"); });
    // No regime file: the page holds the header row and the table end only.
    t.AnalizRegim();
    QCOMPARE(reports.size(), opened);
    if (opened)
        QCOMPARE(reports.first(), overloadPage + " html");
    if (fails) {
        QCOMPARE(rec.texts(), QStringList{"Ошибка записи файла html/" + overloadPage + ".html"});
        QCOMPARE(wd.read("html/" + overloadPage + ".html"), QByteArray("прежняя страница"));
    } else {
        QCOMPARE(rec.count(), 0);
        // An absent regime file raises no box: the page is still written, and the table ends right
        // after the last heading.
        QVERIFY(page(wd, overloadPage).endsWith("напряжения, %</span></p>\n</table>\n</body></html>"));
    }
    // The flag stays clear even when this page fails, unlike for the steady-state page: the
    // analysis only reads the results, so those on disk are still the ones calculated.
    QVERIFY(!t.resultsNotWritten);
}

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included here,
// after the class it refers to.
VELMOR_TEST_MAIN_CORE(TestSteadyReport)
#include "tst_steadyreport.moc"
