// Regimes that the load-flow recovery had to change: a 10 kV feeder whose
// end node asks for 25 MW, far more than its lines can carry (the largest
// power a 2 + j3.2 Ohm path from 10.5 kV delivers at this power factor is
// about 11 MW), behind a node of 2 MW that the feeder carries easily. The
// recovery drops the 25 MW and solves the rest; every result of such a
// regime says so.

#include "c_urtask.h"
#include "helper_taskfiles.h"
#include "lossarchive.h"
#include "readregim.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QRegularExpression>
#include <QtTest>
#include <cmath>
#include <memory>

using TaskFiles::Row;

namespace {

const QString droppedLine = "Режим рассчитан со снятой нагрузкой в узлах: 3 Конец фидера - "
                            "25.000 МВт; всего снято 25.000 МВт";

// April: 720 hours; the energies give the same loads as the powers.
void writeFeeder(TestWorkDir& wd)
{
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeNetwork(
        wd,
        {Row{{"number", "1"}, {"name", "ПС Исток"}, {"raion", "1"}, {"type", "БУ"},
             {"Unom", "10"}, {"U", "10.5"}, {"WPg", "19440"}},
         Row{{"number", "2"}, {"name", "ТП Середина"}, {"raion", "1"}, {"Unom", "10"},
             {"U", "10"}, {"Pn", "2"}, {"Qn", "0.8"}, {"WPn", "1440"}, {"WQn", "576"}},
         Row{{"number", "3"}, {"name", "Конец фидера"}, {"raion", "1"}, {"Unom", "10"},
             {"U", "10"}, {"Pn", "25"}, {"Qn", "10"}, {"WPn", "18000"}, {"WQn", "7200"}}},
        {Row{{"id", "1"}, {"NB", "1"}, {"NE", "2"}, {"name", "Ф-1 уч.1"}, {"raion", "1"},
             {"R", "1"}, {"X", "1.6"}, {"TR1", "0"}, {"Unom", "10"}},
         Row{{"id", "2"}, {"NB", "2"}, {"NE", "3"}, {"name", "Ф-1 уч.2"}, {"raion", "1"},
             {"R", "1"}, {"X", "1.6"}, {"TR1", "0"}, {"Unom", "10"}}});
    TaskFiles::writeTable(wd, "lineotkl.xml", "LineOtkl", "Branch", {});
    TaskFiles::writeTable(wd, "revers.xml", "Revers", "Node", {});
    TaskFiles::writeTable(wd, "tranzit.xml", "Tranzit", "Node", {});
}

QString page(const TestWorkDir& wd, const QString& title)
{
    return QString::fromUtf8(wd.read("html/" + title + ".html"));
}

QString caption(const QString& text)
{
    return "<caption><h3 align = 'left'>" + text + "</h3></caption>\n";
}

} // namespace

class TestRecovered : public QObject {
    Q_OBJECT
private slots:
    void regimeWithDroppedLoad_data();
    void regimeWithDroppedLoad();
    void shortReportCountsDroppedLoad();
    void keptSlackNode();
};

void TestRecovered::regimeWithDroppedLoad_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("label");
    QTest::newRow("steady state") << 2 << QString();
    QTest::newRow("maximum loads") << 11 << QString();
    QTest::newRow("average loads") << 12 << QString();
    QTest::newRow("outages, one regime") << 21 << "Без отключений: ";
    QTest::newRow("reverse flows, one regime") << 22 << "Без реверса: ";
    QTest::newRow("transit") << 23 << QString();
}

// The result code of the recovery stays 0; one warning after the
// calculation names the node and the load, the steady-state page and every
// loss page carry the same line (labelled by regime for the methods of
// several regimes), and the result file keeps its format.
void TestRecovered::regimeWithDroppedLoad()
{
    QFETCH(int, mode);
    QFETCH(QString, label);
    TestWorkDir wd;
    writeFeeder(wd);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(mode, ""), 0);
    QCOMPARE(rec.texts(), QStringList{label + droppedLine});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
    QCOMPARE(t->droppedPn, 25.0);

    const QString steady = page(wd, "Расчет установившегося режима");
    QVERIFY2(steady.contains("<caption><h3 align='left'>" + droppedLine + "</h3></caption>\n"),
             qPrintable(steady));
    QVERIFY(QString::fromUtf8(wd.read("task.log")).contains(droppedLine));
    if (mode == 2)
        return;
    const QString losses = page(wd, "Расчет потерь электроэнергии " + TaskDescr[pTaskPot]);
    QVERIFY2(losses.contains(caption(label + droppedLine)), qPrintable(losses));
    const QVector<RaionPoter> result = ReadArxivXML(wd.file("poteri.xml"));
    QCOMPARE(result.size(), 1);
    QCOMPARE(result[0].type, pTaskPot);
    QVERIFY(!result[0].rows.isEmpty());
    QCOMPARE(result[0].rows[0].size(), attrArx.size());
}

// The regime diagram lists the short report: the dropped load counts as
// switched off, the load in service is the 2 MW left.
void TestRecovered::shortReportCountsDroppedLoad()
{
    TestWorkDir wd;
    writeFeeder(wd);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(1, ""), 0);
    QCOMPARE(t->shortReport.size(), 1);
    QVERIFY2(t->shortReport[0].startsWith("Нагрузка: всего    2.0, отключено   25.0, потери "),
             qPrintable(t->shortReport[0]));
    QCOMPARE(rec.texts(), QStringList{droppedLine});
}

// Five 4 + j1 MW nodes in a row on 0.5 + j0.8 Ohm sections from 10.5 kV:
// a node the recovery makes a slack cannot be given back even without its
// load, so it stays one. The warning, the page and the short report say
// both.
void TestRecovered::keptSlackNode()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    QList<Row> nodes{Row{{"number", "1"}, {"name", "ПС"}, {"raion", "1"}, {"type", "БУ"},
                         {"Unom", "10"}, {"U", "10.5"}}};
    QList<Row> branches;
    for (int k = 2; k <= 6; ++k) {
        nodes << Row{{"number", QString::number(k)}, {"name", "ТП " + QString::number(k)},
                     {"raion", "1"}, {"Unom", "10"}, {"U", "10"}, {"Pn", "4"}, {"Qn", "1"}};
        branches << Row{{"id", QString::number(k)}, {"NB", QString::number(k - 1)},
                        {"NE", QString::number(k)}, {"raion", "1"}, {"R", "0.5"}, {"X", "0.8"},
                        {"TR1", "0"}, {"Unom", "10"}};
    }
    TaskFiles::writeNetwork(wd, nodes, branches);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(2, ""), 0);
    // Which node the recovery takes is the solver's business; the lines
    // name it with its dropped 4 MW.
    QCOMPARE(rec.count(), 1);
    const QStringList lines = rec.texts().value(0).split('\n');
    QCOMPARE(lines.size(), 2);
    const QRegularExpression slack(
        "^Режим рассчитан с изменением типа узлов на БУ: (\\d) ТП \\1 - (\\d+\\.\\d\\d\\d) МВт$");
    const QRegularExpressionMatch m = slack.match(lines[0]);
    QVERIFY2(m.hasMatch(), qPrintable(lines[0]));
    const QString node = m.captured(1);
    QCOMPARE(lines[1], "Режим рассчитан со снятой нагрузкой в узлах: " + node + " ТП " + node
                           + " - 4.000 МВт; всего снято 4.000 МВт");
    // What the kept slack node supplies: with the source it balances the
    // loads left and the losses of the regime file.
    const ReadRegim r(wd.file("regim.xml"));
    const double supplied = m.captured(2).toDouble();
    QCOMPARE(QString::number(r.pg[r.uzlIndex.value(node)], 'f', 2), QString::number(supplied, 'f', 2));
    double load = 0, loss = 0;
    for (int i = 0; i < r.nUzl; ++i)
        load += r.pl[i];
    for (int i = 0; i < r.nVtv; ++i)
        loss += r.dp[i];
    QVERIFY(supplied > 1);
    QVERIFY2(std::abs(r.pg[r.uzlIndex.value("1")] + supplied - load - loss) < 0.02,
             qPrintable(QString("%1 + %2 vs %3 + %4").arg(r.pg[0]).arg(supplied).arg(load).arg(loss)));
    const QString steady = page(wd, "Расчет установившегося режима");
    for (const QString& l : lines)
        QVERIFY(steady.contains("<caption><h3 align='left'>" + l + "</h3></caption>\n"));
    QVERIFY2(t->shortReport.value(0).startsWith("Нагрузка: всего   16.0, отключено    4.0, "),
             qPrintable(t->shortReport.value(0)));
}

VELMOR_TEST_MAIN_CORE(TestRecovered)
#include "tst_recovered.moc"
