// The demo working directory must start the program without a word and hold
// a network that the calculations accept as it is.

#include "helper_app.h"
#include "nettables.h"
#include "tablestore.h"
#include "ui_velmor.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QSet>
#include <QtTest>

class TestDemo : public QObject {
    Q_OBJECT
private slots:
    void init();
    void startsSilently();
    void networkIsConsistent();
    void referenceTables();
    void emptyNetworkFile();

private:
    TestWorkDir* m_wd = nullptr;
    DialogRecorder* m_rec = nullptr;

private slots:
    void cleanup()
    {
        delete m_rec;
        delete m_wd;
        m_rec = nullptr;
        m_wd = nullptr;
    }
};

void TestDemo::init()
{
    m_wd = new TestWorkDir;
    m_rec = new DialogRecorder;
    QVERIFY(copyDemo(*m_wd));
}

void TestDemo::startsSilently()
{
    Velmor w;
    QCOMPARE(m_rec->count(), 0);
    for (const char* folder : {"net", "html", "sxema", "regim", "arxives"})
        QVERIFY2(QFileInfo(m_wd->file(folder)).isDir(), folder);
    QCOMPARE(w.form()->checkIzol->isChecked(), false);
    QCOMPARE(w.form()->checkKorona->isChecked(), false);
    QCOMPARE(w.form()->tabMain1->currentIndex(), 4);
    QCOMPARE(w.statusLabel()->text(), QString("Расчетный период: Январь 2025 год. Модель сети  "));
    QCOMPARE(TmRas, 31);
}

void TestDemo::networkIsConsistent()
{
    const ShablonTable nodes = ReadShablonXML("uzl", attrUzl, "Node");
    const ShablonTable branches = ReadShablonXML("vtv", attrVtv, "Branch");
    const ShablonTable regions = ReadShablonXML("region", {"number", "name", "print", "color"}, "region");
    const ShablonTable wires = ReadShablonXML("kat_lin", attrLin, "Wire");
    const ShablonTable windings = ReadShablonXML("kat_tr", attrTR, "Obm_tr");
    QCOMPARE(m_rec->count(), 0);
    QVERIFY(nodes.size() >= 40 && nodes.size() <= 80);
    QVERIFY(regions.size() >= 2 && regions.size() <= 3);

    QSet<QString> districts;
    for (const QStringList& r : regions)
        districts << r[0];
    QHash<int, double> unom;
    QSet<QString> classes;
    double consumed = 0, generated = 0;
    int supply = 0;
    for (const QStringList& n : nodes) {
        QVERIFY2(districts.contains(n[UzlCol::raion]), qPrintable(n[UzlCol::name]));
        QVERIFY2(!unom.contains(cellInt(n, UzlCol::number)), qPrintable(n[UzlCol::number]));
        unom[cellInt(n, UzlCol::number)] = cellDouble(n, UzlCol::Unom);
        classes << n[UzlCol::Unom];
        consumed += cellDouble(n, UzlCol::WPn);
        generated += cellDouble(n, UzlCol::WPg);
        if (n[UzlCol::type] == "БУ") {
            ++supply;
            QCOMPARE(cellDouble(n, UzlCol::Unom), 110.0);
        }
        // Loads and their month's energies go together.
        QCOMPARE(cellDouble(n, UzlCol::Pn) > 0, cellDouble(n, UzlCol::WPn) > 0);
    }
    QCOMPARE(supply, 1);
    QCOMPARE(classes, (QSet<QString>{"110", "35", "10"}));
    QVERIFY(consumed > 0);
    QVERIFY2(generated >= 0.9 * consumed && generated <= 1.1 * consumed,
             qPrintable(QString("%1 / %2").arg(generated).arg(consumed)));

    QHash<QString, QStringList> wireOf;
    for (const QStringList& w : wires)
        wireOf[w[0] + "|" + w[1]] = w;
    QHash<QString, QStringList> windingOf;
    for (const QStringList& t : windings)
        windingOf[t[0]] = t;
    QHash<int, int> windingsAtNode;
    int twoWinding = 0;
    QSet<QString> ids;
    for (const QStringList& b : branches) {
        const QString name = b[VtvCol::name];
        QVERIFY2(!ids.contains(b[VtvCol::id]), qPrintable(name));
        ids << b[VtvCol::id];
        QVERIFY2(unom.contains(cellInt(b, VtvCol::NB)) && unom.contains(cellInt(b, VtvCol::NE)),
                 qPrintable(name));
        const double ub = unom[cellInt(b, VtvCol::NB)];
        const double ue = unom[cellInt(b, VtvCol::NE)];
        const double tr1 = cellDouble(b, VtvCol::TR1);
        if (tr1 == 0) {
            // A line: same class at both ends, parameters from its catalogue wire.
            QCOMPARE(ub, ue);
            const QStringList w = wireOf.value(b[VtvCol::Info] + "|" + b[VtvCol::Unom]);
            QVERIFY2(!w.isEmpty(), qPrintable(name));
            const double len = cellDouble(b, VtvCol::L);
            QVERIFY(len > 0);
            QVERIFY2(qAbs(cellDouble(b, VtvCol::R) - cellDouble(w, 4) * len) < 0.002, qPrintable(name));
            QVERIFY2(qAbs(cellDouble(b, VtvCol::X) - cellDouble(w, 5) * len) < 0.002, qPrintable(name));
            QVERIFY(cellDouble(b, VtvCol::BC) <= 0);
            QCOMPARE(b[VtvCol::S], w[2]);
        } else {
            // A transformer: from the higher voltage, a ratio the checks accept,
            // rated in kVA as its catalogue entry.
            const double r = ue / ub;
            QVERIFY2(tr1 >= 0.7 * r && tr1 <= 1.3 * r, qPrintable(name));
            const QStringList t = windingOf.value(b[VtvCol::Info]);
            QVERIFY2(!t.isEmpty(), qPrintable(name));
            QCOMPARE(b[VtvCol::S], t[3]);
            QVERIFY(cellDouble(b, VtvCol::BC) >= 0);
            if (t[2] == "1" && ub == ue)
                windingsAtNode[cellInt(b, VtvCol::NE)] += 1;
            else if (t[2] != "1")
                windingsAtNode[cellInt(b, VtvCol::NB)] += 1;
            else
                ++twoWinding;
        }
    }
    QVERIFY(twoWinding >= 2);
    // Three-winding transformers: a star node with its high, medium and low windings.
    int threeWinding = 0;
    for (int n : windingsAtNode.keys())
        threeWinding += windingsAtNode[n] == 3;
    QVERIFY(threeWinding >= 1);
}

void TestDemo::referenceTables()
{
    const ShablonTable split = ReadShablonXML("distrkor", attrDistrK, "Distr");
    QCOMPARE(split.size(), 1);
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += cellInt(split[0], i);
    QCOMPARE(sum, 100);
    QCOMPARE(split[0][12], QString("100"));

    const QStringList sxAttrs = {"unom", "color", "w_bus", "h_bus", "s_line", "w_tr2", "h_tr2", "w_tr3"};
    const ShablonTable sx = ReadShablonXML("sxtool", sxAttrs, "sxtool");
    QCOMPARE(sx.size(), 14);
    const QRegularExpression rgb("^rgb\\(\\d{1,3},\\d{1,3},\\d{1,3}\\)$");
    for (const QStringList& r : sx) {
        QVERIFY2(rgb.match(r[1]).hasMatch(), qPrintable(r[1]));
        for (int c = 2; c < 8; ++c)
            QVERIFY(cellInt(r, c) > 0);
    }
    const ShablonTable kor = ReadShablonXML("korona", attrKor, "korona");
    QVERIFY(!kor.isEmpty());
    for (const QStringList& r : kor)
        QVERIFY(cellInt(r, 5) >= 0 && cellInt(r, 5) <= 13);
    QCOMPARE(m_rec->count(), 0);
}

void TestDemo::emptyNetworkFile()
{
    // Every group of the empty network has rows, so loading it never
    // leaves a table of the previous network behind.
    for (const auto& g : QList<QPair<QString, QStringList>>{
             {"Node", attrUzl}, {"Branch", attrVtv}, {"Wire", attrLin}, {"Obm_tr", attrTR},
             {"korona", attrKor}, {"region", {"number", "name", "print", "color"}}})
        QVERIFY2(!ReadShablonXML("net/empty", g.second, g.first).isEmpty(), qPrintable(g.first));
    QCOMPARE(m_rec->count(), 0);
}

VELMOR_TEST_MAIN_GUI(TestDemo)
#include "tst_demo.moc"
