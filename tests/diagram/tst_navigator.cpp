// The navigator's picture: labels whose glyphs vanish at its scale are not
// shaped, and the picture stays the same pixel for pixel.

#include "cnavigate.h"
#include "diagramscene.h"
#include "graphitems.h"
#include "helper_diagram.h"
#include "testsupport.h"
#include "vocabulary.h"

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
    void glyphsVanishOnlyFarBelowAPixel();
};

void TestNavigator::pictureAsPlain_data()
{
    QTest::addColumn<QString>("net");
    QTest::addColumn<int>("width");  // 0: the scene's own width
    // Some labels vanish at that scale (at 20 wide not all of the small net's).
    QTest::addColumn<bool>("vanish");
    for (int w : {4, 10, 20, 40, 60, 100, 500, 3000, 0})
        QTest::addRow("demo, %d wide", w) << "demo" << w << (w > 0 && w <= 20);
    for (int w : {4, 10, 20, 40, 60, 100, 500, 0})
        QTest::addRow("small net, %d wide", w) << "small" << w << (w > 0 && w <= 20);
}

// Opens the network in the editor and paints its navigator picture twice:
// first with labels never painted before, then again.
static void pictures(const QString& net, int width, bool drawVanishing, QImage* first, QImage* second,
                     int* vanishing)
{
    std::unique_ptr<DemoEditor> demo;
    std::unique_ptr<TestWorkDir> wd;
    std::unique_ptr<DialogRecorder> rec;
    std::unique_ptr<CGraph_DMS> editor;
    DiagramScene* s = nullptr;
    if (net == "demo") {
        demo.reset(new DemoEditor);
        QVERIFY(demo->open());
        s = demo->w.scene();
    } else {
        wd.reset(new TestWorkDir);
        rec.reset(new DialogRecorder);
        writeSmallNet();
        {
            CGraph_DMS create("Create", nullptr);
            drawWhole(create.scene());
            create.SaveGraphToXML(QString());
        }
        // Reopened, every element has its label.
        editor.reset(new CGraph_DMS("Edit", nullptr));
        s = editor->scene();
    }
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
    QImage plain, plainAgain, fast, fastAgain;
    int vanishing = 0;
    pictures(net, width, true, &plain, &plainAgain, &vanishing);
    if (QTest::currentTestFailed())
        return;
    pictures(net, width, false, &fast, &fastAgain, &vanishing);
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
}

VELMOR_TEST_MAIN_GUI(TestNavigator)
#include "tst_navigator.moc"
