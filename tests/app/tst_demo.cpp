// The demo working directory must start the program without a word and hold
// a network that the calculations accept as it is.

#include "c_urtask.h"
#include "cdlgkorona.h"
#include "cdlgtblnets.h"
#include "cregimshow.h"
#include "regimpanels.h"
#include "regimscene.h"
#include "sxemaitems.h"
#include "ctblrevers.h"
#include "ctbltranzit.h"
#include "ctblvarline.h"
#include "helper_app.h"
#include "nettables.h"
#include "readregim.h"
#include "tablestore.h"
#include "ui_velmor.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QAbstractButton>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QXmlStreamReader>
#include <QtTest>

// Runs the demo network through Qt Test, from its plain tables up to the windows that use them.
// Each test function, and each data row, gets a fresh copy of the demo directory from init and
// loses it in cleanup, so a test may calculate or rewrite files without affecting the next. The
// early tests cross-check the tables read by ReadShablonXML, and the diagram and archive tests
// walk the XML themselves. The later ones run C_URtask, draw the regime diagram or click the
// commands of the main window. Dialogs are collected by the shared recorder, whose list shows
// whether anything complained.
class TestDemo : public QObject {
    Q_OBJECT
private slots:
    void init();
    void startsSilently();
    void networkIsConsistent();
    void referenceTables();
    void emptyNetworkFile();
    void variantListsFitTheNetwork();
    void storedResults();
    void diagramShowsEveryElement();
    void branchesHaveShownLabels();
    void regimeDiagramLabelsBranches_data();
    void regimeDiagramLabelsBranches();
    void regimeDiagramReachesEveryItem();
    void everyModeComputes_data();
    void everyModeComputes();
    void everyCommandFindsItsFiles_data();
    void everyCommandFindsItsFiles();

private:
    // Both objects are owned by the test: init creates them, cleanup deletes them, and in between
    // every test function may rely on them being there.
    TestWorkDir* m_wd = nullptr;
    DialogRecorder* m_rec = nullptr;

private slots:
    // Runs after each test function or data row, also when a check in it failed. The recorder goes
    // first, the reverse of the order of creation, and the pointers are cleared so that none is
    // left dangling.
    void cleanup()
    {
        delete m_rec;
        delete m_wd;
        m_rec = nullptr;
        m_wd = nullptr;
    }
};

namespace {

// The label codes of the lines and transformers of a diagram file.
QStringList branchLabelCodes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives a one-entry list, which fails the caller's count as well
    // as its check of the codes, so it cannot pass for a diagram without labels.
    if (!f.open(QIODevice::ReadOnly))
        return {"unreadable"};
    QXmlStreamReader x(&f);
    QStringList codes;
    // The reader also reports its end on a parse error, so a broken file gives only the codes
    // found before the break and is caught by the count.
    while (!x.atEnd()) {
        x.readNext();
        // A three-winding transformer is one element with one label, so it adds one code here
        // although it stands for three branches of the network. A missing "hide" gives an empty
        // code.
        if (x.isStartElement() && (x.name() == "Line" || x.name() == "Transf" || x.name() == "Transf_3"))
            codes << x.attributes().value("hide").toString();
    }
    return codes;
}

// Labels are told apart by colour alone: the callers ask for one colour per kind of element. The
// scene keeps ownership of the items, so the list is valid only while the scene lives.
QList<TextMS*> labelsOf(RegimScene* s, const QColor& colour)
{
    QList<TextMS*> out;
    for (QGraphicsItem* it : s->items())
        if (auto* t = dynamic_cast<TextMS*>(it))
            if (t->m_Color == colour)
                out << t;
    return out;
}

// The whole scene as the view paints it; the labels learn their sizes.
QImage paintScene(RegimScene* s)
{
    // One scene unit becomes one pixel, apart from rounding the size to whole numbers, so labels
    // are painted at their natural scale.
    QImage img(s->sceneRect().size().toSize(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it needs a background before anything is painted on
    // it.
    img.fill(Qt::black);
    QPainter p(&img);
    s->render(&p, QRectF(img.rect()), s->sceneRect());
    return img;
}

} // namespace

// If the copy fails, Qt Test skips the test function itself, so no test runs on a half-filled
// directory.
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
    // January has 31 days, in step with the period named in the status line.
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

    // Region numbers are compared as text here, so a node has to write its region exactly as the
    // region table does.
    QSet<QString> districts;
    for (const QStringList& r : regions)
        districts << r[0];
    QHash<int, double> unom;
    QSet<QString> classes;
    double consumed = 0, generated = 0;
    int supply = 0;
    for (const QStringList& n : nodes) {
        QVERIFY2(districts.contains(n[UzlCol::raion]), qPrintable(n[UzlCol::name]));
        // The duplicate check has to come before the number is stored, otherwise every node would
        // find itself.
        QVERIFY2(!unom.contains(cellWhole(n, UzlCol::number)), qPrintable(n[UzlCol::number]));
        unom[cellWhole(n, UzlCol::number)] = cellNumber(n, UzlCol::Unom);
        // Classes are collected as written, so a spelling such as "110.0" would count as a further
        // class and fail the comparison below.
        classes << n[UzlCol::Unom];
        consumed += cellNumber(n, UzlCol::WPn);
        generated += cellNumber(n, UzlCol::WPg);
        if (n[UzlCol::type] == "БУ") {
            ++supply;
            QCOMPARE(cellNumber(n, UzlCol::Unom), 110.0);
        }
        // Loads and their month's energies go together.
        QCOMPARE(cellNumber(n, UzlCol::Pn) > 0, cellNumber(n, UzlCol::WPn) > 0);
    }
    QCOMPARE(supply, 1);
    QCOMPARE(classes, (QSet<QString>{"110", "35", "10"}));
    // Without this check a network with no energy at all would pass the balance below, as 0 lies
    // between 0 and 0. With 1000 consumed, the balance accepts 900 to 1100 generated.
    QVERIFY(consumed > 0);
    QVERIFY2(generated >= 0.9 * consumed && generated <= 1.1 * consumed,
             qPrintable(QString("%1 / %2").arg(generated).arg(consumed)));

    QHash<QString, QStringList> wireOf;
    // A wire is found by name and voltage class together, as the same name may have different
    // parameters per class. The windings below are found by name alone.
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
        // Both ends have to be known before the voltages are fetched: operator[] would quietly
        // insert 0 for an unknown number, and the ratio further down would divide by it.
        QVERIFY2(unom.contains(cellWhole(b, VtvCol::NB)) && unom.contains(cellWhole(b, VtvCol::NE)),
                 qPrintable(name));
        const double ub = unom[cellWhole(b, VtvCol::NB)];
        const double ue = unom[cellWhole(b, VtvCol::NE)];
        const double tr1 = cellNumber(b, VtvCol::TR1);
        // A zero ratio is what marks a branch as a line; any other value sends it to the
        // transformer checks.
        if (tr1 == 0) {
            // A line: same class at both ends, parameters from its catalogue wire.
            QCOMPARE(ub, ue);
            const QStringList w = wireOf.value(b[VtvCol::Info] + "|" + b[VtvCol::Unom]);
            QVERIFY2(!w.isEmpty(), qPrintable(name));
            const double len = cellNumber(b, VtvCol::L);
            QVERIFY(len > 0);
            // Resistance and reactance are the catalogue value per unit of length times the
            // length, within an absolute 0.002. With 0.2 and a length of 10 the product is 2, so
            // 1.999 passes and 2.003 does not.
            QVERIFY2(qAbs(cellNumber(b, VtvCol::R) - cellNumber(w, 4) * len) < 0.002, qPrintable(name));
            QVERIFY2(qAbs(cellNumber(b, VtvCol::X) - cellNumber(w, 5) * len) < 0.002, qPrintable(name));
            QVERIFY(cellNumber(b, VtvCol::BC) <= 0);
            QCOMPARE(b[VtvCol::S], w[2]);
        } else {
            // A transformer: from the higher voltage, a ratio the checks accept,
            // rated in kVA as its catalogue entry.
            const double r = ue / ub;
            // The ratio is end voltage over beginning voltage and may be off by 30 percent. From
            // 110 to 10 it is about 0.0909, so roughly 0.0636 to 0.1182 is accepted.
            QVERIFY2(tr1 >= 0.7 * r && tr1 <= 1.3 * r, qPrintable(name));
            const QStringList t = windingOf.value(b[VtvCol::Info]);
            QVERIFY2(!t.isEmpty(), qPrintable(name));
            QCOMPARE(b[VtvCol::S], t[3]);
            QVERIFY(cellNumber(b, VtvCol::BC) >= 0);
            // A first winding between equal voltages leads into a star node and is counted at its
            // end; the other windings leave the star and are counted at their beginning. A star of
            // class 110 thus gets one from 110 to 110, one from 110 to 35 and one from 110 to 10,
            // three in all. A first winding between different voltages is a whole two-winding
            // transformer.
            if (t[2] == "1" && ub == ue)
                windingsAtNode[cellWhole(b, VtvCol::NE)] += 1;
            else if (t[2] != "1")
                windingsAtNode[cellWhole(b, VtvCol::NB)] += 1;
            else
                ++twoWinding;
        }
    }
    QVERIFY(twoWinding >= 2);
    // Three-winding transformers: a star node with its high, medium and low windings.
    int threeWinding = 0;
    // The comparison adds 1 or 0, so only nodes with exactly three windings count; a star that
    // lacks one winding adds nothing.
    for (int n : windingsAtNode.keys())
        threeWinding += windingsAtNode[n] == 3;
    QVERIFY(threeWinding >= 1);
}

void TestDemo::referenceTables()
{
    const ShablonTable split = ReadShablonXML("distrkor", attrDistrK, "Distr");
    // The single row is required first because the checks below read split[0] directly.
    QCOMPARE(split.size(), 1);
    int sum = 0;
    // The first twelve columns are shares that have to make up 100 exactly, and the column after
    // them holds that total as text.
    for (int i = 0; i < 12; ++i)
        sum += cellWhole(split[0], i);
    QCOMPARE(sum, 100);
    QCOMPARE(split[0][12], QString("100"));

    const QStringList sxAttrs = {"unom", "color", "w_bus", "h_bus", "s_line", "w_tr2", "h_tr2", "w_tr3"};
    const ShablonTable sx = ReadShablonXML("sxtool", sxAttrs, "sxtool");
    QCOMPARE(sx.size(), 14);
    // The pattern fixes the form of a colour: one to three digits per part, commas between them
    // and no spaces.
    const QRegularExpression rgb("^rgb\\(\\d{1,3},\\d{1,3},\\d{1,3}\\)$");
    for (const QStringList& r : sx) {
        QVERIFY2(rgb.match(r[1]).hasMatch(), qPrintable(r[1]));
        // Columns 2 to 7 are the sizes that follow the voltage and the colour; each has to be a
        // positive whole number.
        for (int c = 2; c < 8; ++c)
            QVERIFY(cellWhole(r, c) > 0);
    }
    const ShablonTable kor = ReadShablonXML("korona", attrKor, "korona");
    QVERIFY(!kor.isEmpty());
    for (const QStringList& r : kor)
        QVERIFY(cellWhole(r, 5) >= 0 && cellWhole(r, 5) <= 13);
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

void TestDemo::variantListsFitTheNetwork()
{
    QSet<QString> nodes, generators, branches;
    for (const QStringList& n : ReadShablonXML("uzl", attrUzl, "Node")) {
        nodes << n[UzlCol::number];
        // A node counts as a generator when its active or reactive energy for the month is not
        // zero. Reverse flows and transit below may name only such nodes.
        if (cellNumber(n, UzlCol::WPg) != 0 || cellNumber(n, UzlCol::WQg) != 0)
            generators << n[UzlCol::number];
    }
    for (const QStringList& b : ReadShablonXML("vtv", attrVtv, "Branch"))
        branches << b[VtvCol::id];
    QVERIFY(generators.size() >= 2);

    // Design schemes of both methods: existing network files whose days
    // make up the demo's month.
    QHash<QString, double> days;
    // Days are summed per key, each sum starting from 0. Rows of 10, 11 and 10 days under key "1"
    // give the 31 expected below; one day short or over fails.
    for (const QStringList& r : ReadShablonXML("calcnets", {"key", "sxema", "kzap", "day", "temp"}, "netsx")) {
        QVERIFY2(QFile::exists(m_wd->file("net/" + r[1])), qPrintable(r[1]));
        QVERIFY(r[1].endsWith(".xml"));
        days[r[0]] += cellNumber(r, 3);
    }
    QCOMPARE(days.keys().size(), 2);
    QCOMPARE(days.value("1"), 31.0);
    QCOMPARE(days.value("2"), 31.0);
    QDir net(m_wd->file("net"));
    QVERIFY(net.entryList({"*.xml"}, QDir::Files).size() >= 3);

    // Outages, reverse flows and transit: known elements, times inside January.
    const ShablonTable otkl = ReadShablonXML(
        "lineotkl", {"id", "NB", "NE", "name", "Date1", "Hour1", "Min1", "Date2", "Hour2", "Min2"}, "Branch");
    QVERIFY(otkl.size() >= 3);
    for (const QStringList& r : otkl) {
        QVERIFY2(branches.contains(r[0]), qPrintable(r[0]));
        // Times become minutes from the start of the month, so outages that cross midnight compare
        // correctly. Day 3 at 05:30 is 2 * 1440 + 5 * 60 + 30 = 3210, and day 1 at 00:00 is 0.
        const int start = (cellWhole(r, 4) - 1) * 1440 + cellWhole(r, 5) * 60 + cellWhole(r, 6);
        const int end = (cellWhole(r, 7) - 1) * 1440 + cellWhole(r, 8) * 60 + cellWhole(r, 9);
        // Since the start lies before the end, a lower bound on the first day and an upper bound
        // on the last are enough, as long as the hours stay within a day.
        QVERIFY(cellWhole(r, 4) >= 1 && cellWhole(r, 7) <= 31 && start < end);
    }
    const ShablonTable rev = ReadShablonXML(
        "revers", {"number", "name", "enerP", "enerQ", "Date1", "Hour1", "Date2", "Hour2"}, "Node");
    QVERIFY(rev.size() >= 2);
    for (const QStringList& r : rev) {
        QVERIFY2(generators.contains(r[0]), qPrintable(r[0]));
        QVERIFY(cellWhole(r, 4) >= 1 && cellWhole(r, 6) <= 31);
        // The same order check in whole hours: day 2, hour 3 is 24 + 3 = 27.
        QVERIFY((cellWhole(r, 4) - 1) * 24 + cellWhole(r, 5) < (cellWhole(r, 6) - 1) * 24 + cellWhole(r, 7));
        QVERIFY(cellNumber(r, 2) > 0);
    }
    const ShablonTable tranzit = ReadShablonXML("tranzit", {"number", "name", "enerP", "enerQ"}, "Node");
    QVERIFY(!tranzit.isEmpty());
    for (const QStringList& r : tranzit)
        QVERIFY2(generators.contains(r[0]), qPrintable(r[0]));

    // Daily graphs and node coordinates.
    QStringList hours{"nom"};
    // The graph's number takes index 0, so index h is hour h and the loop below can use the hour
    // as the column.
    for (int h = 1; h <= 24; ++h)
        hours << "t" + QString::number(h);
    const ShablonTable graphs = ReadShablonXML("grafiki", hours, "nomgr");
    QVERIFY(graphs.size() >= 3);
    for (const QStringList& g : graphs)
        for (int h = 1; h <= 24; ++h)
            QVERIFY(cellNumber(g, h) > 0);
    const ShablonTable coord = ReadShablonXML("coord", {"number", "Xk", "Yk", "Bus_H"}, "Coord");
    QCOMPARE(coord.size(), nodes.size() - 2); // the star points have none
    for (const QStringList& c : coord)
        QVERIFY2(nodes.contains(c[0]) && cellNumber(c, 1) > 0, qPrintable(c[0]));
    QCOMPARE(m_rec->count(), 0);
}

void TestDemo::storedResults()
{
    // A loss archive of several periods and methods.
    QSet<QString> periods, methods;
    QFile f(m_wd->file("arxivpot.xml"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QXmlStreamReader x(&f);
    int rows = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == "PoteriEn") {
            // Year and period are joined so that the same period in two years counts as two.
            periods << x.attributes().value("year").toString() + "/" + x.attributes().value("period").toString();
            methods << x.attributes().value("type").toString();
        } else if (x.isStartElement() && x.name() == "RaionU") {
            ++rows;
        }
    }
    // The loop above also ends on a parse error, so only this check tells a complete archive from
    // a truncated one.
    QVERIFY(!x.hasError());
    QVERIFY(periods.size() >= 3);
    QVERIFY(methods.size() >= 3);
    QVERIFY(rows > 0);

    // Two archived regimes and the current one, of the whole network.
    const QStringList archived = QDir(m_wd->file("regim")).entryList(QDir::Files);
    QCOMPARE(archived.size(), 2);
    // The current regime lies one level above the archive, hence the "../" that lets one path
    // prefix serve all three files.
    for (const QString& name : archived + QStringList{"../regim.xml"}) {
        ReadRegim r(m_wd->file("regim/" + name));
        QVERIFY2(!r.damaged && r.nUzl == 48, qPrintable(name));
        QVERIFY(r.nVtv >= 50);
    }
    // Exactly two archived files were required above, so both indexes exist.
    ReadRegim a(m_wd->file("regim/" + archived[0])), b(m_wd->file("regim/" + archived[1]));
    double differs = 0;
    // Voltages are compared position by position and the largest difference is kept; one node
    // differing by more than 0.1 is enough to tell the regimes apart.
    for (int i = 0; i < a.nUzl && i < b.nUzl; ++i)
        differs = qMax(differs, qAbs(a.u[i] - b.u[i]));
    QVERIFY2(differs > 0.1, "the two regimes are of different schemes");
}

void TestDemo::diagramShowsEveryElement()
{
    // Every bus, line and transformer of the network is drawn once.
    QFile f(m_wd->file("Sxema_base.xml"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QXmlStreamReader x(&f);
    QStringList nodes, branches;
    QString background;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const QXmlStreamAttributes a = x.attributes();
        if (x.name() == "OS_sxemes")
            background = a.value("background-color").toString();
        else if (x.name() == "Node")
            nodes << a.value("key").toString();
        else if (x.name() == "Line" || x.name() == "Transf")
            branches << a.value("key").toString();
        else if (x.name() == "Transf_3")
            branches << a.value("key").toString() << a.value("key2").toString() << a.value("key3").toString();
    }
    QVERIFY(!x.hasError());
    QVERIFY(!background.isEmpty());
    QStringList allNodes, allBranches;
    for (const QStringList& n : ReadShablonXML("uzl", attrUzl, "Node"))
        allNodes << n[UzlCol::number];
    for (const QStringList& b : ReadShablonXML("vtv", attrVtv, "Branch"))
        allBranches << b[VtvCol::id];
    QCOMPARE(nodes.size(), allNodes.size() - 2); // two star points
    // A set drops repeats, so equal sizes mean that no bus is drawn twice.
    QCOMPARE(QSet<QString>(nodes.begin(), nodes.end()).size(), nodes.size());
    // Sorting makes the drawing order irrelevant but keeps repeats, so a branch drawn twice or
    // left out still breaks the comparison.
    std::sort(branches.begin(), branches.end());
    std::sort(allBranches.begin(), allBranches.end());
    QCOMPARE(branches, allBranches);
}

void TestDemo::branchesHaveShownLabels()
{
    // Every line and transformer shows its label, and the diagram kept in
    // "sxema" is the same drawing.
    const QStringList codes = branchLabelCodes(m_wd->file("Sxema_base.xml"));
    QCOMPARE(codes.size(), 37 + 11);
    for (const QString& c : codes)
        QVERIFY2(c == "0" || c == "01", qPrintable(c));
    // The two files are compared by their full content, so a change to one has to be made to the
    // other as well.
    QCOMPARE(m_wd->read("sxema/normal.xml"), m_wd->read("Sxema_base.xml"));
}

void TestDemo::regimeDiagramLabelsBranches_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("lineParam");
    const QStringList values{"flow", "current", "losses", "voltage drop"};
    // Two modes times four line values give eight rows, and the scheme below adds a ninth.
    for (int mode : {0, 1})
        for (int v = 0; v < values.size(); ++v)
            QTest::newRow(qPrintable(QString("%1, %2").arg(mode ? "energies" : "regime", values[v]))) << mode << v;
    QTest::newRow("scheme") << 2 << 0;
}

void TestDemo::regimeDiagramLabelsBranches()
{
    QFETCH(int, mode);
    QFETCH(int, lineParam);
    // Mode 2 is the steady state calculation. It has to succeed before the window opens, so that
    // the diagram shows a finished regime.
    QCOMPARE(C_URtask().mainUR(2, ""), 0);
    CRegimShow w("View", nullptr);
    emit w.m_pParamShow->signalCheckParamButton(0, lineParam);
    w.m_pVidCombo->setCurrentIndex(mode);
    RegimScene* s = w.m_pScene;
    // Painting comes before the overlap check because the labels have no proper rectangles until
    // they have been painted.
    const QImage img = paintScene(s);
    const QList<TextMS*> lines = labelsOf(s, QColor(255, 178, 102));
    const QList<TextMS*> transformers = labelsOf(s, QColor(102, 255, 102));
    QCOMPARE(lines.size(), 37);
    QCOMPARE(transformers.size(), 11);
    // Every branch label stands clear of every other label.
    QList<TextMS*> all = lines + transformers + labelsOf(s, QColor(0, 255, 255));
    QStringList overlaps;
    for (int i = 0; i < all.size(); ++i)
        for (int j = i + 1; j < all.size(); ++j)
            if (i < lines.size() + transformers.size()
                && all[i]->sceneBoundingRect().adjusted(1, 1, -1, -1).intersects(all[j]->sceneBoundingRect().adjusted(1, 1, -1, -1)))
                overlaps << all[i]->m_Lines.value(0) + " / " + all[j]->m_Lines.value(0);
    const QString out = qEnvironmentVariable("VELMOR_DEMO_PNG");
    // The picture is saved before the overlap verdict, so a drawing that fails can still be looked
    // at.
    if (!out.isEmpty())
        img.save(out + QString("-%1-%2.png").arg(mode).arg(lineParam));
    // The scheme mode has to show the right number of labels but is not held to the rule on
    // overlaps.
    if (mode != 2)
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join("; ")));
}

void TestDemo::regimeDiagramReachesEveryItem()
{
    QCOMPARE(C_URtask().mainUR(2, ""), 0);
    CRegimShow w("View", nullptr);
    // A fixed size keeps the view smaller than the scene, which the scrolling and search checks
    // below depend on.
    w.resize(1000, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    RegimScene* s = w.m_pScene;
    paintScene(s);
    // Changing the line value changes the label texts, so the scene is painted again before its
    // rectangle and those of its items are read.
    emit w.m_pParamShow->signalCheckParamButton(0, 0);
    paintScene(s);
    const QRectF area = s->sceneRect();
    for (QGraphicsItem* it : s->items())
        QVERIFY2(area.contains(it->sceneBoundingRect()),
                 qPrintable(QString("%1 %2,%3").arg(it->type()).arg(it->sceneBoundingRect().right()).arg(it->sceneBoundingRect().bottom())));
    // The scroll bars reach the reserve line along the bottom.
    VLKLs_Item* reserve = nullptr;
    for (QGraphicsItem* it : s->items())
        if (it->type() == RegimItem::Line && static_cast<VLKLs_Item*>(it)->m_Key == "52")
            reserve = static_cast<VLKLs_Item*>(it);
    QVERIFY(reserve);
    // The visible part is worked out anew at each call, because every scroll and the search move
    // it.
    const auto seen = [&w] { return w.m_pView->mapToScene(w.m_pView->viewport()->rect()).boundingRect(); };
    w.m_pView->verticalScrollBar()->setValue(w.m_pView->verticalScrollBar()->maximum());
    QVERIFY2(seen().bottom() >= reserve->sceneBoundingRect().bottom(), qPrintable(QString::number(seen().bottom())));
    // A search for it brings it into view.
    w.m_pView->verticalScrollBar()->setValue(0);
    w.m_pView->horizontalScrollBar()->setValue(0);
    // The line has to be out of sight at the start, otherwise finding it in view after the search
    // would prove nothing.
    QVERIFY(!seen().intersects(reserve->sceneBoundingRect()));
    // The letters are sent one by one as key events whose text carries the character, so the field
    // receives them as typed input.
    for (const QChar c : QString("резерв"))
        QTest::sendKeyEvent(QTest::Click, w.FindLine, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::mouseClick(w.m_pFindButton, Qt::LeftButton);
    QVERIFY(seen().contains(reserve->sceneBoundingRect().center()));
}

void TestDemo::everyModeComputes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("extras"); // insulation and corona losses switched on
    // Numbers from 0 up are passed to mainUR. The two negative ones are markers of this test for
    // calculations that have methods of their own.
    const QList<QPair<const char*, int>> modes = {
        {"characteristic", 0}, {"steady state", 2}, {"short circuit", 3}, {"maximum loads", 11},
        {"average loads", 12}, {"design schemes 2", 10}, {"design schemes 1", 20}, {"outages", 21},
        {"reverse flows", 22}, {"transit", 23}, {"corona", -1}, {"insulation", -2}};
    for (const auto& m : modes) {
        QTest::newRow(m.first) << m.second << false;
        QTest::newRow(qPrintable(QString(m.first) + ", insulation and corona on")) << m.second << true;
    }
}

void TestDemo::everyModeComputes()
{
    QFETCH(int, mode);
    QFETCH(bool, extras);
    if (extras) {
        QByteArray settings = m_wd->read("taskparam.xml");
        // Replacing text that is not there would do nothing without notice, and the row would then
        // repeat the plain one. The settings are changed before the task is created, so it starts
        // with them.
        QVERIFY(settings.contains("Izol=\"0\" Korona=\"0\""));
        settings.replace("Izol=\"0\" Korona=\"0\"", "Izol=\"1\" Korona=\"1\"");
        m_wd->write("taskparam.xml", settings);
    }
    C_URtask* task = new C_URtask;
    // The two direct calculations return nothing here, so for them the result stays 0 and the
    // dialogs and the log are the real check.
    int result = 0;
    if (mode == -1)
        task->CalcKorona();
    else if (mode == -2)
        task->CalcIzol();
    else
        result = task->mainUR(mode, "");
    // The task is destroyed before the checks, so a dialog or log line from its destructor counts
    // too.
    delete task;
    QCOMPARE(result, 0);
    // Comparing the texts instead of their number makes a failure print what the dialog said.
    QCOMPARE(m_rec->texts(), QStringList());
    const QString log = QString::fromUtf8(m_wd->read("task.log"));
    QVERIFY(!log.contains("Ошибка"));
    QVERIFY(!log.contains("Отсутствует"));
}

void TestDemo::everyCommandFindsItsFiles_data()
{
    QTest::addColumn<QString>("control");
    // An empty value means that the click on the command is the whole test.
    QTest::addColumn<QString>("then"); // the button that calculates in the window opened
    for (const char* c : {"UR_Calc", "UR_Regim", "MetodMid", "VvodEnMid", "BalansEn", "Metod_Izol", "ShowArxiv",
                          "MetodMax", "MetodTKZ", "KatLin_Show", "KatTR_Show", "Raion_Show", "Grafik_Show",
                          "Reg_Show", "Reg_Compare", "Reg_View_Ulimit", "Reg_View_OverLoad", "Sx_Show", "Sx_Edit",
                          "Sx_Update", "Sx_Convert", "Sx_Tool", "Param_View", "Model_Uzl", "Model_Vtv"})
        QTest::newRow(c) << c << "";
    QTest::newRow("MetodMidTip") << "MetodMidTip" << "CalcButt";
    QTest::newRow("MetodMaxTip") << "MetodMaxTip" << "CalcButt";
    QTest::newRow("Metod_Otkl") << "Metod_Otkl" << "pushButton";
    QTest::newRow("Metod_Revers") << "Metod_Revers" << "pushButton";
    QTest::newRow("Metod_Tranzit") << "Metod_Tranzit" << "pushButton";
    QTest::newRow("Metod_Korona") << "Metod_Korona" << "CalcAllButton";
}

void TestDemo::everyCommandFindsItsFiles()
{
    QFETCH(QString, control);
    QFETCH(QString, then);
    Velmor w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The conversion asks before it replaces the diagram.
    if (control == "Sx_Convert")
        m_rec->buttons.enqueue(Dialogs::Yes);
    // Buttons are looked up by object name, so renaming one in the form breaks its row here.
    auto* button = w.findChild<QAbstractButton*>(control);
    QVERIFY2(button, qPrintable(control));
    button->click();
    if (!then.isEmpty()) {
        // The window pointers are copied into the table after the click, so they show what the
        // command has opened. Both "Tip" commands share one dialog.
        const QHash<QString, QWidget*> opened = {
            {"MetodMidTip", w.m_pDlgTblNets}, {"MetodMaxTip", w.m_pDlgTblNets}, {"Metod_Otkl", w.m_pTblVarLine},
            {"Metod_Revers", w.m_pTblRevers}, {"Metod_Tranzit", w.m_pTblTranzit}, {"Metod_Korona", w.m_pDlgKorona}};
        QWidget* window = opened.value(control);
        // A command without an entry gives a null window, which fails here before it can be used.
        QVERIFY2(window && window->isVisible(), qPrintable(control));
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->findChild<QAbstractButton*>(then)->click();
    }
    // Other messages are allowed, as some commands have something to report; only a missing file
    // or an empty table fails the row.
    for (const QString& text : m_rec->texts()) {
        QVERIFY2(!text.startsWith("Отсутствует файл"), qPrintable(text));
        QVERIFY2(!text.startsWith("Пустая таблица"), qPrintable(text));
    }
    if (control == "Sx_Convert")
        QVERIFY(m_rec->texts().contains("Сформирована графическая схема. Откройте ее в редакторе"));
    // VELMOR_DEMO_PNG names a folder for pictures of the windows opened.
    const QString pictures = qEnvironmentVariable("VELMOR_DEMO_PNG");
    if (!pictures.isEmpty()) {
        int n = 0;
        // The main window is left out, and the rest are numbered from 1 in the order Qt lists
        // them.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && t != &w)
                QVERIFY(t->grab().save(QDir(pictures).filePath(QString("%1-%2.png").arg(control).arg(++n))));
    }
}

VELMOR_TEST_MAIN_GUI(TestDemo)
#include "tst_demo.moc"
