// A network sent out as "ЦДУ" cards and read back: the demo and a generated
// network through export, import, export, import.

#include "c_urtask.h"
#include "cduimport.h"
#include "netgen.h"
#include "nettables.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

struct Regime {
    double dP = 0;   // MW, all losses
    double dPxx = 0; // MW, no-load losses
    QVector<double> U;
};

Regime solve()
{
    std::unique_ptr<C_URtask> t(new C_URtask);
    const int result = t->mainUR(2, "");
    if (result != 0)
        qWarning("mode 2 returned %d", result);
    return Regime{t->sumDP, t->sumDPxx, t->U};
}

// The export as the main window's action and mode 7777 run it.
QByteArray exportCards(const TestWorkDir& wd)
{
    std::unique_ptr<C_URtask> t(new C_URtask);
    if (t->mainUR(7777, "") != 0)
        qWarning("mode 7777 refused");
    return wd.read("CDU.txt");
}

struct Tables {
    ShablonTable uzl, vtv;
};

// Export, then the import of its file into the same working directory.
Tables roundTrip(const TestWorkDir& wd)
{
    exportCards(wd);
    if (ImportCDU(wd.file("CDU.txt")) != CduLoaded)
        qWarning("import refused");
    return Tables{readUzl(), readVtv()};
}

// The columns the cards carry.
QStringList carried(const QStringList& row, const QList<int>& cols)
{
    QStringList out;
    for (int c : cols)
        out << row.value(c);
    return out;
}

const QList<int> nodeCols{UzlCol::number, UzlCol::name, UzlCol::type, UzlCol::Unom, UzlCol::U,
                          UzlCol::Pn, UzlCol::Qn, UzlCol::Pg, UzlCol::Qg, UzlCol::Qmin,
                          UzlCol::Qmax, UzlCol::Gsch, UzlCol::Bsch};
const QList<int> branchCols{VtvCol::NB, VtvCol::NE, VtvCol::State, VtvCol::R, VtvCol::X,
                            VtvCol::GC, VtvCol::BC, VtvCol::TR1};

void compareTables(const Tables& a, const Tables& b)
{
    QCOMPARE(b.uzl.size(), a.uzl.size());
    QCOMPARE(b.vtv.size(), a.vtv.size());
    for (int i = 0; i < a.uzl.size(); ++i)
        QCOMPARE(carried(b.uzl[i], nodeCols), carried(a.uzl[i], nodeCols));
    for (int i = 0; i < a.vtv.size(); ++i)
        QCOMPARE(carried(b.vtv[i], branchCols), carried(a.vtv[i], branchCols));
}

void compareRegimes(const Regime& a, const Regime& b, double lossTol)
{
    QCOMPARE(b.U.size(), a.U.size());
    for (int i = 0; i < a.U.size(); ++i)
        QVERIFY2(std::fabs(a.U[i] - b.U[i]) <= 0.01,
                 qPrintable(QString("node row %1: %2 and %3 kV").arg(i).arg(a.U[i]).arg(b.U[i])));
    QVERIFY2(std::fabs(a.dP - b.dP) <= lossTol,
             qPrintable(QString("losses %1 and %2 MW").arg(a.dP, 0, 'f', 7).arg(b.dP, 0, 'f', 7)));
    QVERIFY2(std::fabs(a.dPxx - b.dPxx) <= lossTol,
             qPrintable(QString("no-load losses %1 and %2 MW").arg(a.dPxx, 0, 'f', 7).arg(b.dPxx, 0, 'f', 7)));
}

} // namespace

class TestCduRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void demo_data();
    void demo();
    void generatedNetwork();
    void demoCataloguesWithCommas();
};

void TestCduRoundTrip::demo_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::newRow("demo") << QByteArray() << QByteArray();
    // A transformer with a conductance and no susceptance keeps its no-load
    // losses.
    QTest::newRow("branch 10 without BC") << QByteArray("GC=\"1.059\" BC=\"5.29\"")
                                          << QByteArray("GC=\"1.059\" BC=\"0\"");
}

// The demo's regime, losses and no-load losses survive two round trips; its
// two transformers at one node keep both no-load admittances. The second
// trip changes no table, and its export is the first one's.
void TestCduRoundTrip::demo()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    TestWorkDir wd;
    for (const QString& f :
         QDir(fixturePath("../../demo")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        QVERIFY(wd.copyFixture("../../demo/" + f, f));
    if (!from.isEmpty()) {
        QByteArray vtv = wd.read("vtv.xml");
        QCOMPARE(vtv.count(from), 1);
        QVERIFY(wd.write("vtv.xml", vtv.replace(from, to)));
    }
    DialogRecorder rec;
    const ShablonTable uzl0 = readUzl();
    const Regime original = solve();
    QVERIFY(original.dPxx > 0.1);

    const Tables first = roundTrip(wd);
    compareRegimes(original, solve(), 1e-6);
    const QByteArray firstExport = exportCards(wd);
    const Tables second = roundTrip(wd);
    compareTables(first, second);
    compareRegimes(original, solve(), 1e-6);
    QCOMPARE(QString::fromUtf8(exportCards(wd)), QString::fromUtf8(firstExport));

    // Node numbers, names and the slack nodes come back in their order.
    QCOMPARE(second.uzl.size(), uzl0.size());
    for (int i = 0; i < uzl0.size(); ++i) {
        QCOMPARE(second.uzl[i].at(UzlCol::number), uzl0[i].at(UzlCol::number));
        QCOMPARE(second.uzl[i].at(UzlCol::name), uzl0[i].at(UzlCol::name).simplified());
        QCOMPARE(second.uzl[i].at(UzlCol::type) == NetCode::typeSlack,
                 uzl0[i].at(UzlCol::type) == NetCode::typeSlack);
    }
    QCOMPARE(rec.count(), 2);
}

// A generated network: both round trips give the same regime, no-load
// losses included, and the second changes no table. Its small generators
// come back as load nodes, the cards carrying no such type; given that type
// back, the network is the original one.
void TestCduRoundTrip::generatedNetwork()
{
    TestWorkDir wd;
    const GeneratedNetwork net = generateNetwork(400, 3);
    QVERIFY(net.generators > 0);
    QVERIFY(writeWorkDir(wd.path(), net));
    DialogRecorder rec;
    const Regime original = solve();

    const Tables first = roundTrip(wd);
    const Regime firstRegime = solve();
    const QByteArray firstExport = exportCards(wd);
    Tables second = roundTrip(wd);
    compareTables(first, second);
    QCOMPARE(QString::fromUtf8(exportCards(wd)), QString::fromUtf8(firstExport));
    compareRegimes(firstRegime, solve(), 0.0);

    QCOMPARE(second.uzl.size(), net.nodes.size());
    int generators = 0;
    for (int i = 0; i < net.nodes.size(); ++i)
        if (net.nodes[i].at(UzlCol::type) == NetCode::typePV) {
            QCOMPARE(second.uzl[i].at(UzlCol::type), NetCode::typeLoad);
            second.uzl[i][UzlCol::type] = NetCode::typePV;
            ++generators;
        }
    QCOMPARE(generators, net.generators);
    QVERIFY(saveUzl(second.uzl));
    compareRegimes(original, solve(), 1e-3);
}

// The demo's cards read back with its catalogues written with decimal
// commas: the same tables as with points, every line with its length.
void TestCduRoundTrip::demoCataloguesWithCommas()
{
    TestWorkDir wd;
    for (const QString& f :
         QDir(fixturePath("../../demo")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        QVERIFY(wd.copyFixture("../../demo/" + f, f));
    DialogRecorder rec;
    exportCards(wd);
    QCOMPARE(ImportCDU(wd.file("CDU.txt")), int(CduLoaded));
    const ShablonTable points = readVtv();
    int withLength = 0;
    for (const QStringList& r : points)
        if (r[VtvCol::TR1] == "0" && r[VtvCol::L] != "0.0")
            ++withLength;
    QVERIFY(withLength > 10);

    for (const char* f : {"kat_lin.xml", "kat_tr.xml"}) {
        QString text = QString::fromUtf8(wd.read(f));
        const int before = text.size();
        text.replace(QRegularExpression(" (Unom|S|R|X|B|Px|Qx)=\"(-?[0-9]+)\\.([0-9]+)\""),
                     " \\1=\"\\2,\\3\"");
        QVERIFY(text.count(',') > 10);
        QCOMPARE(text.size(), before);
        QVERIFY(wd.write(f, text.toUtf8()));
    }
    QCOMPARE(ImportCDU(wd.file("CDU.txt")), int(CduLoaded));
    QCOMPARE(readVtv(), points);
}

VELMOR_TEST_MAIN_CORE(TestCduRoundTrip)
#include "tst_cduroundtrip.moc"
