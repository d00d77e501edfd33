// The navigator's picture and the editor's view: labels whose glyphs vanish
// at their scale are not shaped, and the pictures stay the same pixel for
// pixel, whatever fonts the labels carry.

#include "cnavigate.h"
#include "diagramscene.h"
#include "graphitems.h"
#include "helper_diagram.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtTest>
#include <memory>

namespace {

// Chains of 110 kV lines with 10 kV substations.
void writeSmallNet()
{
    writeSxTool();
    QList<N> nodes;
    QList<B> branches;
    int id = 1;
    for (int i = 1; i <= 30; ++i) {
        nodes << N{QString::number(i), 110, "Узел " + QString::number(i)};
        if (i > 1)
            branches << B{QString::number(id++), QString::number(i - 1), QString::number(i)};
        if (i % 3 == 0) {
            nodes << N{QString::number(100 + i), 10, "ТП-" + QString::number(i)};
            branches << B{QString::number(id++), QString::number(i), QString::number(100 + i), 0.09};
        }
    }
    writeNet(nodes, branches);
}

void drawWhole(DiagramScene* s)
{
    for (int k = 0; k < 1000 && (s->m_iNodeLeft > 0 || s->m_iOrderPos < s->m_Order.size()); ++k)
        s->AddPST();
}

struct NaviWidth {
    explicit NaviWidth(int w) : old(NaviW) { NaviW = w; }
    ~NaviWidth() { NaviW = old; }
    int old;
};

} // namespace

class TestNavigator : public QObject {
    Q_OBJECT
private slots:
    void pictureAsPlain_data();
    void pictureAsPlain();
    void editorAsPlain_data();
    void editorAsPlain();
    void glyphsVanishOnlyFarBelowAPixel();
    void pictureAsScene_data();
    void pictureAsScene();
    void lineAsItsPath_data();
    void lineAsItsPath();
};

void TestNavigator::pictureAsPlain_data()
{
    QTest::addColumn<QString>("net");
    QTest::addColumn<int>("width");  // 0: the scene's own width
    // Some labels vanish at that scale (at 20 wide not all of the small net's).
    QTest::addColumn<bool>("vanish");
    // Labels in three fonts by turns: the shared one, an equal one of their
    // own, and a larger one; the picture switches between them.
    QTest::addColumn<bool>("mixed");
    for (int w : {4, 10, 20, 40, 60, 100, 500, 3000, 0})
        QTest::addRow("demo, %d wide", w) << "demo" << w << (w > 0 && w <= 20) << false;
    for (int w : {4, 10, 20, 40, 60, 100, 500, 0})
        QTest::addRow("small net, %d wide", w) << "small" << w << (w > 0 && w <= 20) << false;
    for (int w : {4, 10, 20, 100, 0}) {
        QTest::addRow("demo, mixed fonts, %d wide", w) << "demo" << w << (w > 0 && w <= 20) << true;
        QTest::addRow("small net, mixed fonts, %d wide", w) << "small" << w << (w > 0 && w <= 20) << true;
    }
}

namespace {

// The network opened in the editor, not yet painted: the demo, or the
// small net drawn whole, saved and reopened so that every element has its
// label.
struct Opened {
    std::unique_ptr<DemoEditor> demo;
    std::unique_ptr<TestWorkDir> wd;
    std::unique_ptr<DialogRecorder> rec;
    std::unique_ptr<CGraph_DMS> editor;
    CGraph_DMS* w = nullptr;

    explicit Opened(const QString& net, bool mixed)
    {
        if (net == "demo") {
            demo.reset(new DemoEditor);
            w = demo->copied ? &demo->w : nullptr;
        } else {
            wd.reset(new TestWorkDir);
            rec.reset(new DialogRecorder);
            writeSmallNet();
            {
                CGraph_DMS create("Create", nullptr);
                drawWhole(create.scene());
                create.SaveGraphToXML(QString());
            }
            editor.reset(new CGraph_DMS("Edit", nullptr));
            w = editor.get();
        }
        if (w && mixed) {
            int k = 0;
            for (TextParam* t : itemsOf<TextParam>(w->scene(), SxItem::Label)) {
                if (k % 3 == 1)
                    t->m_Font = QFont(QStringLiteral("SansSerif"), 8);
                else if (k % 3 == 2)
                    t->m_Font = QFont(QStringLiteral("SansSerif"), 11);
                ++k;
            }
        }
    }
};

} // namespace


// Opens the network in the editor and paints its navigator picture twice:
// first with labels never painted before, then again.
static void pictures(const QString& net, int width, bool mixed, bool drawVanishing, QImage* first,
                     QImage* second, int* vanishing)
{
    Opened o(net, mixed);
    QVERIFY(o.w);
    if (o.demo)
        QVERIFY(o.demo->open());
    DiagramScene* s = o.w->scene();
    const QList<TextParam*> labels = itemsOf<TextParam>(s, SxItem::Label);
    QVERIFY(labels.size() > 10);
    const int W = s->m_iRight, H = s->m_iBottom;
    QVERIFY(W > 0 && H > 0);
    NaviWidth nw(width ? width : W);
    const double scale = qMin(double(NaviW) / W, double(int(qint64(H) * NaviW / W)) / H);
    *vanishing = 0;
    for (TextParam* t : labels)
        *vanishing += glyphsVanish(t->m_Font, QTransform::fromScale(scale, scale), t->m_Lines.join(""));
    TextParam::s_bDrawVanishing = drawVanishing;
    *first = navigatorPicture(s, W, H);
    *second = navigatorPicture(s, W, H);
    TextParam::s_bDrawVanishing = false;
}

void TestNavigator::pictureAsPlain()
{
    QFETCH(QString, net);
    QFETCH(int, width);
    QFETCH(bool, vanish);
    QFETCH(bool, mixed);
    QImage plain, plainAgain, fast, fastAgain;
    int vanishing = 0;
    pictures(net, width, mixed, true, &plain, &plainAgain, &vanishing);
    if (QTest::currentTestFailed())
        return;
    pictures(net, width, mixed, false, &fast, &fastAgain, &vanishing);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(vanishing > 0, vanish);
    QCOMPARE(fast.size(), plain.size());
    QCOMPARE(fast.format(), plain.format());
    QVERIFY(fast == plain);
    QVERIFY(fastAgain == plainAgain);
    // The picture shows something besides the background.
    QVERIFY(plain != QImage(plain.size(), plain.format()));
}

void TestNavigator::editorAsPlain_data()
{
    QTest::addColumn<QString>("net");
    QTest::addColumn<int>("zoom"); // position in the zoom list
    QTest::addColumn<bool>("mixed");
    for (int z : {0, 1, 3, 5}) {
        for (bool mixed : {false, true}) {
            QTest::addRow("demo, zoom %d%s", z, mixed ? ", mixed fonts" : "") << "demo" << z << mixed;
            QTest::addRow("small net, zoom %d%s", z, mixed ? ", mixed fonts" : "") << "small" << z << mixed;
        }
    }
}

// The editor's view as the user first sees it, at each zoom, painted with
// every label drawn and the usual way.
static QImage editorPicture(const QString& net, int zoom, bool mixed, bool drawVanishing)
{
    Opened o(net, mixed);
    if (!o.w)
        return QImage();
    TextParam::s_bDrawVanishing = drawVanishing;
    o.w->sceneScaleCombo->setCurrentIndex(zoom);
    o.w->resize(1200, 800);
    o.w->show();
    if (!QTest::qWaitForWindowExposed(o.w))
        return QImage();
    o.w->m_pView->centerOn(o.w->scene()->itemsBoundingRect().center());
    QImage image = o.w->m_pView->viewport()->grab().toImage();
    TextParam::s_bDrawVanishing = false;
    return image;
}

void TestNavigator::editorAsPlain()
{
    QFETCH(QString, net);
    QFETCH(int, zoom);
    QFETCH(bool, mixed);
    const QImage plain = editorPicture(net, zoom, mixed, true);
    const QImage fast = editorPicture(net, zoom, mixed, false);
    QVERIFY(!plain.isNull());
    QCOMPARE(fast.size(), plain.size());
    QVERIFY(fast == plain);
    // Something besides the background is shown.
    QVERIFY(plain != QImage(plain.size(), plain.format()));
    int other = 0;
    const QRgb bg = plain.pixel(0, 0);
    for (int y = 0; y < plain.height(); y += 3) {
        for (int x = 0; x < plain.width(); x += 3)
            other += plain.pixel(x, y) != bg;
    }
    QVERIFY(other > 50);
}

void TestNavigator::glyphsVanishOnlyFarBelowAPixel()
{
    QFont f(QStringLiteral("SansSerif"), 8);
    const QString text = "Узел 12 ТП-3";
    QVERIFY(glyphsVanish(f, QTransform::fromScale(0.001, 0.001), text));
    QVERIFY(glyphsVanish(f, QTransform::fromScale(0.001, 0.001).rotate(90), text));
    QVERIFY(!glyphsVanish(f, QTransform(), text));
    QVERIFY(!glyphsVanish(f, QTransform::fromScale(0.5, 0.5), text));
    QVERIFY(!glyphsVanish(f, QTransform().rotate(90), text));
    // The cache of one scale does not answer for another.
    QVERIFY(glyphsVanish(f, QTransform::fromScale(0.001, 0.001), text));
    QVERIFY(!glyphsVanish(QFont(QStringLiteral("SansSerif"), 20), QTransform::fromScale(0.3, 0.3), text));
    // A font equal to the last one but of its own answers as that one; a
    // different one as itself, one after the other.
    const QTransform tiny = QTransform::fromScale(0.001, 0.001), half = QTransform::fromScale(0.5, 0.5);
    QVERIFY(glyphsVanish(f, tiny, text));
    QVERIFY(glyphsVanish(QFont(QStringLiteral("SansSerif"), 8), tiny, text));
    QVERIFY(!glyphsVanish(QFont(QStringLiteral("SansSerif"), 8), half, text));
    QVERIFY(!glyphsVanish(QFont(QStringLiteral("SansSerif"), 4000), tiny, text));
    QVERIFY(glyphsVanish(f, tiny, text));
}

void TestNavigator::pictureAsScene_data()
{
    QTest::addColumn<QString>("net");
    QTest::addColumn<int>("width"); // 0: the scene's own width
    // Transformers keep a picture of themselves for the view; the scene
    // renders them from one made at the picture's scale.
    QTest::addColumn<bool>("cached");
    for (bool cached : {false, true}) {
        for (int w : {10, 100, 500, 3000, 0}) {
            QTest::addRow("demo, %d wide%s", w, cached ? ", cached" : "") << "demo" << w << cached;
            QTest::addRow("small net, %d wide%s", w, cached ? ", cached" : "") << "small" << w << cached;
        }
    }
}

namespace {

struct Pictures {
    QImage first, second;
    QVector<QRect> transformers; // where they are in the pictures
};

} // namespace

// The network opened with elements selected, moved, turned, hidden and
// lying partly outside the picture, pictured twice (labels are measured at
// their first painting) by the navigator or by the scene's own rendering.
static void picturesOfChanged(const QString& net, int width, bool cached, bool navigator, Pictures* out)
{
    Opened o(net, false);
    QVERIFY(o.w);
    if (o.demo)
        QVERIFY(o.demo->open());
    DiagramScene* s = o.w->scene();
    const QList<VLKL_Item*> lines = itemsOf<VLKL_Item>(s, SxItem::Line);
    const QList<BusItem*> buses = itemsOf<BusItem>(s, SxItem::Bus);
    const QList<Transf2*> tr2 = itemsOf<Transf2>(s, SxItem::Transf2);
    const QList<TextParam*> labels = itemsOf<TextParam>(s, SxItem::Label);
    QVERIFY(lines.size() > 4 && buses.size() > 4 && !tr2.isEmpty() && labels.size() > 4);
    lines[0]->setSelected(true);
    lines[1]->moveBy(-400, 35);
    lines[2]->setVisible(false);
    buses[0]->setSelected(true);
    buses[1]->setPos(-30, 50);
    labels[0]->setSelected(true);
    labels[1]->setRotation(90);
    tr2[0]->setSelected(true);
    // A line with a bend, and one through its own start.
    QPainterPath bent(QPointF(100, 100));
    bent.lineTo(300, 140);
    bent.lineTo(320, 400);
    lines[3]->setPath(bent);
    lines[4]->setPath(linePath(QPointF(500, 200), QPointF(500, 200)));
    const int W = s->m_iRight, H = s->m_iBottom;
    NaviWidth nw(width ? width : W);
    const int h = int(qint64(H) * NaviW / W);
    const double ratio = qMin(double(NaviW) / W, double(h) / H);
    for (QGraphicsItem* it : s->items()) {
        if (it->type() == SxItem::Transf2 || it->type() == SxItem::Transf3) {
            QVERIFY(it->cacheMode() != QGraphicsItem::NoCache);
            if (!cached)
                it->setCacheMode(QGraphicsItem::NoCache);
            const QRectF r = QTransform::fromScale(ratio, ratio).mapRect(it->sceneBoundingRect());
            out->transformers << r.toAlignedRect().adjusted(-1, -1, 1, 1);
        }
    }
    for (QImage* image : {&out->first, &out->second}) {
        if (navigator) {
            *image = navigatorPicture(s, W, H);
            continue;
        }
        *image = QImage(NaviW, qMax(h, 1), QImage::Format_RGB32);
        image->fill(Qt::transparent);
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing);
        s->render(&p, QRectF(0, 0, NaviW, h), QRectF(0, 0, W, H), Qt::KeepAspectRatio);
    }
}

// The navigator paints the elements itself: its picture is the one the
// scene renders, pixel for pixel. Only a transformer the scene would render
// from a picture of it made at that scale is painted as the view paints
// it, straight, and its pixels may differ a little.
void TestNavigator::pictureAsScene()
{
    QFETCH(QString, net);
    QFETCH(int, width);
    QFETCH(bool, cached);
    Pictures navigator, scene;
    picturesOfChanged(net, width, cached, true, &navigator);
    if (QTest::currentTestFailed())
        return;
    picturesOfChanged(net, width, cached, false, &scene);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(navigator.first.size(), scene.first.size());
    QVERIFY(scene.first != QImage(scene.first.size(), scene.first.format()));
    if (cached) {
        for (QImage* image : {&navigator.first, &navigator.second, &scene.first, &scene.second}) {
            QPainter p(image);
            for (const QRect& r : qAsConst(scene.transformers))
                p.fillRect(r, Qt::magenta);
        }
    }
    QVERIFY(navigator.first == scene.first);
    QVERIFY(navigator.second == scene.second);
}

void TestNavigator::lineAsItsPath_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("selected");
    for (double k : {0.0004, 0.03, 0.125, 0.5, 1.0, 4.0}) {
        QTest::addRow("scale %g", k) << k << false;
        QTest::addRow("scale %g, selected", k) << k << true;
    }
}

// A line is drawn through its points: the stroke of its path as the painter
// draws a path, whatever the scale, bends, loops and closed ones included.
void TestNavigator::lineAsItsPath()
{
    QFETCH(double, scale);
    QFETCH(bool, selected);
    QVector<QPainterPath> paths;
    QPainterPath bent(QPointF(10, 10));
    bent.lineTo(250, 60);
    bent.lineTo(260, 300);
    bent.lineTo(40, 280);
    paths << bent << linePath(QPointF(120, 90), QPointF(120, 90)) << linePath(QPointF(5, 5), QPointF(300, 200));
    QPainterPath closed(QPointF(30, 30));
    closed.lineTo(200, 30);
    closed.lineTo(30, 200);
    closed.lineTo(30, 30);
    paths << closed;
    QPainterPath twice(QPointF(50, 50));
    twice.lineTo(50, 50);
    twice.lineTo(180, 70);
    paths << twice;
    for (const QPainterPath& path : qAsConst(paths)) {
        VLKL_Item line;
        line.setPath(path);
        line.m_Color = QColor(0, 200, 255);
        line.m_dWidth = 3;
        line.setSelected(selected);
        QGraphicsScene s;
        s.addItem(&line);
        line.setSelected(selected);
        const QSize size(qMax(8, int(330 * scale)), qMax(8, int(330 * scale)));
        QImage drawn(size, QImage::Format_RGB32), stroked(size, QImage::Format_RGB32);
        drawn.fill(Qt::black);
        stroked.fill(Qt::black);
        const QStyleOptionGraphicsItem option;
        {
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(scale, scale);
            line.paint(&p, &option, nullptr);
        }
        {
            QPainter p(&stroked);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(scale, scale);
            p.setPen(selected ? selectionPen()
                              : QPen(QBrush(line.m_Color), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(path);
        }
        s.removeItem(&line);
        QVERIFY(drawn == stroked);
        QVERIFY(drawn != QImage(size, QImage::Format_RGB32));
    }
}

VELMOR_TEST_MAIN_GUI(TestNavigator)
#include "tst_navigator.moc"
