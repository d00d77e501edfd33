// The regime window: colour and label rules, display modes, zoom bands,
// search, switching menus, its steady-state calculation, the small panels
// and how the main window opens it.

#include "cgraph_dms.h"
#include "cnavigate.h"
#include "diagramscene.h"
#include "graphitems.h"
#include "cregimshow.h"
#include "helper_regime.h"
#include "netgen.h"
#include "sxemafile.h"
#include "c_urtask.h"
#include "regimpanels.h"
#include "regimscene.h"
#include "sxemaitems.h"
#include "nettables.h"
#include "tablestore.h"
#include "testsupport.h"
#include "urprobe.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStringListModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <QRegularExpression>
#include <functional>
#include <memory>

namespace {
// Expected results of the colour rules, compared component by component. White is what an element
// without a row or with a zero value gets, and Grey is also the result for NaN and for a view
// without a rule, so the two are not interchangeable in the tables below.
const QColor White(255, 255, 255), Cyan(0, 255, 255), Blue(0, 128, 255), Green(0, 178, 0),
    Yellow(228, 228, 0), Red(255, 0, 0), Grey(128, 128, 128), NearBlack(28, 28, 28);

// Label texts on the scene, sorted, with their colours.
QStringList labels(CRegimShow& w, QColor colour = QColor())
{
    QStringList out;
    for (QGraphicsItem* it : w.m_pScene->items()) {
        auto* t = dynamic_cast<TextMS*>(it);
        // The default argument is an invalid QColor, which switches the filter off. Callers pass
        // (0, 255, 255) for node labels, (255, 178, 102) for lines and (102, 255, 102) for
        // transformers.
        if (t && (!colour.isValid() || t->m_Color == colour))
            out << t->m_Lines.join("|");
    }
    // Sorting frees the expected lists from the stacking order. The order is that of strings, not
    // of numbers: "U=10.5" comes before "U=115.3", and "U=36.2" comes last.
    out.sort();
    return out;
}

// The whole first line has to match, not a part of it. Null means no such label, which lets the
// tests also assert that a label is absent.
TextMS* labelWith(CRegimShow& w, const QString& text)
{
    for (QGraphicsItem* it : w.m_pScene->items())
        if (auto* t = dynamic_cast<TextMS*>(it))
            if (t->m_Lines.value(0) == text)
                return t;
    return nullptr;
}

// Searches the items of one type for a key and gives null when the scene holds none. Callers that
// dereference the result at once rely on the fixture containing that key. The pointer belongs to
// the scene, so tests look it up again after a change that may have replaced the items.
template <class T>
T* byKey(QGraphicsScene* s, int type, const QString& key)
{
    for (T* t : itemsOf<T>(s, type))
        if (t->m_Key == key)
            return t;
    return nullptr;
}

// Navigator windows are found through the application's list of top-level widgets, so this also
// finds ones left by an earlier window. The navigation test therefore compares counts before and
// after, and deletes them itself.
QList<CNavigate*> navigators()
{
    QList<CNavigate*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<CNavigate*>(w))
            out << n;
    return out;
}

// Seventeen significant digits are enough to write a double and read the same one back, so two
// equal texts mean equal numbers and not merely close ones. Flags and counts go through it too, as
// 0, 1 and so on.
QString n(double v) { return QString::number(v, 'g', 17); }
QString pt(const QPointF& p) { return n(p.x()) + "," + n(p.y()); }

// Adds the item's position to each path point, so an item that keeps its path in local coordinates
// compares equal to one that keeps it in scene coordinates: the point (10, 0) of an item at (450,
// 306) is written as "460,306". The control points of curves count as elements as well.
QString pathText(const QPainterPath& path, const QPointF& at)
{
    QStringList pts;
    for (int i = 0; i < path.elementCount(); ++i)
        pts << pt(at + QPointF(path.elementAt(i)));
    return pts.join(" ");
}

// Where each element stands on a diagram scene, keyed by element, with the
// exact numbers; and where the labels stand, as a sorted list.
struct Places {
    // One text per element, beginning with its kind and, except for free texts, its key.
    QStringList elements;
    // Place and rotation without the wording, because the two windows label the same element with
    // different texts.
    QStringList labels;
};

// The editor's items and the regime window's twins carry the same members,
// so one description serves both.
template <class Bus>
QString busText(Bus* b)
{
    // Position and size are both written, since a bus of the right size at a wrong place, or the
    // reverse, has to show up as a difference.
    return "bus " + b->m_Key + " " + pt(b->pos()) + " " + n(b->rect().width()) + "x" + n(b->rect().height());
}

template <class Line>
QString lineText(Line* l)
{
    return "line " + l->m_Key + " " + pathText(l->path(), l->pos());
}

// The part common to both kinds of transformer. The transform origin is written beside the
// rotation, because the same angle about another point puts the symbol elsewhere. The text ends in
// "/" after the first voltage so that the caller can add the lower ones.
template <class Tr>
QString trHead(const char* kind, Tr* t)
{
    return QString(kind) + " " + t->m_Key + " " + pt(t->pos()) + " " + n(t->m_iWidth) + "x" + n(t->m_iHeight) +
           " " + n(t->rotation()) + " " + pt(t->transformOriginPoint()) + " " + n(t->m_dUvn) + "/";
}

// With voltages of 110 and 10 and a type of 0 the text ends in "110/10 0".
template <class Tr2>
QString tr2Text(Tr2* t)
{
    return trHead("tr2", t) + n(t->m_dUnn) + " " + n(t->m_iType);
}

template <class Tr3>
QString tr3Text(Tr3* t)
{
    return trHead("tr3", t) + n(t->m_dUsn) + "/" + n(t->m_dUnn) + " " + n(t->m_iType);
}

// Free texts have no key here, so two of them at the same place and angle give the same text; the
// size of the sorted list still tells how many there are.
QString freeText(QGraphicsItem* it)
{
    return "text " + pt(it->pos()) + " " + n(it->rotation());
}

QString labelText(QGraphicsItem* it)
{
    return pt(it->pos()) + " " + n(it->rotation());
}

// Both lists are put in order before they are compared, because the two scenes hand out their
// items in their own stacking order.
Places sorted(Places p)
{
    p.elements.sort();
    p.labels.sort();
    return p;
}

// The type number decides which static_cast is valid, so a new kind of item needs its own case
// with the matching class. Kinds without a case are left out of the comparison.
Places editorPlaces(QGraphicsScene* s)
{
    Places out;
    for (QGraphicsItem* it : s->items()) {
        switch (it->type()) {
        case SxItem::Bus: out.elements << busText(static_cast<BusItem*>(it)); break;
        case SxItem::Line: out.elements << lineText(static_cast<VLKL_Item*>(it)); break;
        case SxItem::Transf2: out.elements << tr2Text(static_cast<Transf2*>(it)); break;
        case SxItem::Transf3: out.elements << tr3Text(static_cast<Transf3*>(it)); break;
        case SxItem::Text: out.elements << freeText(it); break;
        case SxItem::Label: out.labels << labelText(it); break;
        default: break;
        }
    }
    return sorted(out);
}

// Counterpart of editorPlaces for the other window. The classes and type numbers differ, but the
// text builders are shared, so an element drawn alike gives exactly the same text from both.
Places regimePlaces(QGraphicsScene* s)
{
    Places out;
    for (QGraphicsItem* it : s->items()) {
        switch (it->type()) {
        case RegimItem::Bus: out.elements << busText(static_cast<BussItem*>(it)); break;
        case RegimItem::Line: out.elements << lineText(static_cast<VLKLs_Item*>(it)); break;
        case RegimItem::Transf2: out.elements << tr2Text(static_cast<Transf2s*>(it)); break;
        case RegimItem::Transf3: out.elements << tr3Text(static_cast<Transf3s*>(it)); break;
        case RegimItem::Text: out.elements << freeText(it); break;
        default:
            // Labels have no case of their own in this scene and are recognised by their class
            // instead; whatever else reaches the default branch is skipped.
            if (dynamic_cast<TextMS*>(it))
                out.labels << labelText(it);
            break;
        }
    }
    return sorted(out);
}

// Owns a window without a parent and deletes it at the end of the scope. The tests declare it
// after the work directory and the dialog recorder, so it goes first and both still exist while it
// is being destroyed.
struct Window {
    std::unique_ptr<CRegimShow> w;
    Window() : w(new CRegimShow("View", nullptr)) {}
    CRegimShow* operator->() { return w.get(); }
    CRegimShow& operator*() { return *w; }
};

// A network a steady state can be calculated on, with its drawing settings.
void steadyTask(TestWorkDir& wd)
{
    // A failed QVERIFY returns from this helper and not from the calling test; the failure is
    // still recorded. Neither a diagram nor a regim.xml is copied: the tests add the diagram they
    // need, and a missing regime is part of what several of them check.
    for (const char* f : {"uzl.xml", "vtv.xml", "region.xml", "taskparam.xml", "distrkor.xml"})
        QVERIFY(wd.copyFixture(QString("steady/") + f, f));
    QVERIFY(wd.copyFixture("regime_view/sxtool.xml", "sxtool.xml"));
}
}

// Tests that open a window build their own directory and recorder, so they do not depend on one
// another's files. The globals m_iScale and NaviW do outlive a window, which is why zoomBands and
// navigation put them back at their end.
class TestRegimShow : public QObject {
    Q_OBJECT
private slots:
    void openingState();
    void steadyStateRunsOnce();
    void drawsWhereTheEditorDraws_data();
    void drawsWhereTheEditorDraws();
    // Both tests run over the same diagrams. This one reads the someLabels column, the other one
    // the elements column.
    void labelsWithoutAPlace_data() { drawsWhereTheEditorDraws_data(); }
    void labelsWithoutAPlace();
    void nodeColours_data();
    void nodeColours();
    void branchColours_data();
    void branchColours();
    void districtColours();
    void labelTexts();
    void schemeMode();
    void zoomBands();
    void search();
    void searchCentresOnALine();
    void switchingMenus();
    void switchingFollowsTheList();
    void damagedDiagramReportedOnce();
    void boxesOfTheFilesInOrder();
    void regimeNotWhole_data();
    void regimeNotWhole();
    void linesTakeWidthOfRegimeShown();
    void drawingSettingsCells_data();
    void drawingSettingsCells();
    void absurdCellsAreRefused();
    void attributeOfNoColumnNamedRowDrawn();
    void wholeLargeDiagramReadsBack();
    void steadyStateFromTheWindow();
    void failedRunTellsItsReason();
    void viewSwitchDrawsAsARebuild_data();
    void viewSwitchDrawsAsARebuild();
    void labelsStackAsTheSceneStacks_data() { viewSwitchDrawsAsARebuild_data(); }
    void labelsStackAsTheSceneStacks();
    void panels();
    void opensWithinTheScreen_data();
    void opensWithinTheScreen();
    void nothingClipped();
    void navigation();
    void mainWindowOpensIt();
};

void TestRegimShow::openingState()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    // The order of these declarations matters: the constructor already reads the files and may
    // raise boxes, so the directory has to be filled and the recorder listening before the window
    // exists.
    Window w;
    QCOMPARE(rec.count(), 0);
    QCOMPARE(w->windowTitle(), QString("Отображение режимной информации. Выберите в меню варианты отображения"));
    QCOMPARE(w->m_pVidCombo->currentText(), QString("Режимные параметры"));
    // The later tests address the four modes by index: 0 shows regime values, 1 energy, 2 the
    // scheme with its names, 3 the districts.
    QCOMPARE(w->m_pVidCombo->count(), 4);
    QCOMPARE(w->m_pVidNodeCombo->currentText(), QString("Напряжение, кВ"));
    QCOMPARE(w->m_pVidVLKLCombo->currentText(), QString("Загрузка ветвей, %"));
    QCOMPARE(w->m_pVidVLKLCombo->itemText(2), QString("Потери активной мощности, %"));
    QCOMPARE(w->sceneScaleCombo->currentText(), QString("100%"));
    // Index 2 of the scale list is 100 %. Its neighbour 1 is 50 %, and 4 is the top step with a
    // factor of 4.
    QCOMPARE(w->m_iScaleIndex, 2);
    QCOMPARE(w->m_pView->backgroundBrush().color(), QColor(0, 0, 0));
    RegimScene* s = w->m_pScene;
    // Node 3 (10 kV at 9.4 kV) is green, node 1 (110 kV at 116) green.
    QCOMPARE(byKey<BussItem>(s, RegimItem::Bus, "3")->m_Color, Green);
    // Loading: L1 0.456 green, L5 at zero loading white, T2 0.75 yellow.
    QCOMPARE(byKey<VLKLs_Item>(s, RegimItem::Line, "L1")->m_Color, Green);
    QCOMPARE(byKey<VLKLs_Item>(s, RegimItem::Line, "L5")->m_Color, White);
    Transf2s* t2 = byKey<Transf2s>(s, RegimItem::Transf2, "T2");
    QCOMPARE(t2->m_ColorVN, Yellow);
    QCOMPARE(t2->m_ColorNN, Yellow);
    QCOMPARE(byKey<Transf2s>(s, RegimItem::Transf2, "TMISSING")->m_ColorVN, White);
    Transf3s* t3 = itemsOf<Transf3s>(s, RegimItem::Transf3).first();
    QCOMPARE(t3->m_ColorVN, Red);   // 1.01
    QCOMPARE(t3->m_ColorSN, White); // 0
    QCOMPARE(t3->m_ColorNN, White); // no branch
    // Labels for every element whose code is "0" or "01".
    QCOMPARE(labels(*w, QColor(0, 255, 255)),
             (QStringList{"U=10.5Угол=0.0", "U=115.3Угол=-3.1", "U=116.0Угол=0.0", "U=36.2Угол=-181.0"}));
    QCOMPARE(labels(*w, QColor(255, 178, 102)), (QStringList{"P=0.00 +J 0.0", "P=18.50 -J 4.3"}));
    QCOMPARE(labels(*w, QColor(102, 255, 102)), (QStringList{"P=5.00 +J 1.0", "P=6.10 +J 2.3"}));
    TextMS* n2 = labelWith(*w, "U=115.3Угол=-3.1");
    QCOMPARE(n2->pos(), QPointF(400, 80));
    QCOMPARE(n2->rotation(), 90.0);
    TextMS* l5 = labelWith(*w, "P=0.00 +J 0.0");
    QCOMPARE(l5->pos(), QPointF(900, 500));
    QCOMPARE(l5->rotation(), 90.0);
    QCOMPARE(labelWith(*w, "P=6.10 +J 2.3")->pos(), QPointF(480, 160));
}

void TestRegimShow::drawsWhereTheEditorDraws_data()
{
    QTest::addColumn<QString>("diagram");
    // Counts the texts that the Places builders make for the diagram, free texts included and
    // labels excluded.
    QTest::addColumn<int>("elements");
    QTest::addColumn<QVector<QPointF>>("someLabels");
    // Written by the editor's automatic drawing and by the conversion of
    // coordinates: fractional places, "110.0" voltages, no label places.
    // The labels of bus 3 or 1, T2 and T3a, worked out from the rows.
    QTest::newRow("automatic drawing") << "Sxema_autodraw.xml" << 11
                                       << QVector<QPointF>{{249.4, 241}, {197.4, 308}, {90, 180}};
    QTest::newRow("conversion") << "Sxema_converted.xml" << 9
                                << QVector<QPointF>{{120.65, 110}, {436, 296}, {91, 209}};
}

void TestRegimShow::drawsWhereTheEditorDraws()
{
    QFETCH(QString, diagram);
    QFETCH(int, elements);
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    // Takes the place of the diagram that fillRegimeDir put there, so the network and the regime
    // stay the same and only the drawing differs.
    QVERIFY(wd.copyFixture("regime_view/" + diagram, "Sxema_base.xml"));
    DialogRecorder rec;
    CGraph_DMS editor("Edit", nullptr);
    // The editor's picture is turned into plain texts before the second window opens; no item
    // pointer is kept across.
    const Places drawn = editorPlaces(editor.scene());
    Window w;
    const Places shown = regimePlaces(w->m_pScene);
    // Checked against a fixed number first, because two empty lists would compare equal as well.
    QCOMPARE(shown.elements.size(), elements);
    QCOMPARE(shown.elements, drawn.elements);
    // Windings keep the colours of their voltage classes.
    w->m_pVidCombo->setCurrentIndex(2);
    // These diagrams write voltages with a decimal part, as "110.0". The scheme view has to find
    // the voltage class from such a text, or the windings would not get the colours below.
    Transf2s* t2 = byKey<Transf2s>(w->m_pScene, RegimItem::Transf2, "T2");
    QCOMPARE(t2->m_ColorVN, QColor(255, 0, 0));
    QCOMPARE(t2->m_ColorNN, QColor(102, 0, 204));
    Transf3s* t3 = byKey<Transf3s>(w->m_pScene, RegimItem::Transf3, "T3a");
    QCOMPARE(t3->m_ColorSN, QColor(0, 128, 255));
}

void TestRegimShow::labelsWithoutAPlace()
{
    QFETCH(QString, diagram);
    QFETCH(QVector<QPointF>, someLabels);
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    QVERIFY(wd.copyFixture("regime_view/" + diagram, "Sxema_base.xml"));
    DialogRecorder rec;
    CGraph_DMS editor("Edit", nullptr);
    const Places drawn = editorPlaces(editor.scene());
    Window w;
    const Places shown = regimePlaces(w->m_pScene);
    // Every element's label stands where the editor puts a new one.
    QCOMPARE(shown.labels.size(), 9);
    QCOMPARE(shown.labels, drawn.labels);
    // Agreement with the editor alone would also hold if both windows were wrong in the same way.
    // These points, worked out by hand, tie the labels to absolute places.
    for (const QPointF& p : someLabels) {
        bool found = false;
        for (QGraphicsItem* it : w->m_pScene->items())
            found = found || (dynamic_cast<TextMS*>(it) && it->pos() == p);
        // The message names the point that was looked for and lists the label places there are, as
        // a bare failure would not tell which label moved.
        QVERIFY2(found, qPrintable(pt(p) + " in " + shown.labels.join("; ")));
    }
}

void TestRegimShow::nodeColours_data()
{
    QTest::addColumn<double>("unom");
    QTest::addColumn<double>("u");
    QTest::addColumn<double>("angle");
    QTest::addColumn<int>("view");
    QTest::addColumn<QColor>("colour");
    // The rows for 110 kV stand in pairs on the two sides of a change of colour: 98 and 99, 103.9
    // and 104, 120 and 121, 126 and 127. A limit moved past either value of a pair fails that row.
    QTest::newRow("110: 98") << 110.0 << 98.0 << 0.0 << 0 << Cyan;
    QTest::newRow("110: 99") << 110.0 << 99.0 << 0.0 << 0 << Blue;
    QTest::newRow("110: 103.9") << 110.0 << 103.9 << 0.0 << 0 << Blue;
    QTest::newRow("110: 104") << 110.0 << 104.0 << 0.0 << 0 << Green;
    QTest::newRow("110: 120") << 110.0 << 120.0 << 0.0 << 0 << Green;
    QTest::newRow("110: 121") << 110.0 << 121.0 << 0.0 << 0 << Yellow;
    QTest::newRow("110: 126") << 110.0 << 126.0 << 0.0 << 0 << Yellow;
    QTest::newRow("110: 127") << 110.0 << 127.0 << 0.0 << 0 << Red;
    QTest::newRow("0.4 kV: class 0") << 0.4 << 0.85 << 0.0 << 0 << Blue;
    // Without a voltage class there are no limits to compare with, so even 10 kV at a 1150 kV node
    // is green.
    QTest::newRow("1150 kV: no class") << 1150.0 << 10.0 << 0.0 << 0 << Green;
    // Zero means no voltage at all and is white, not the cyan of a low one. The last row shows the
    // same rule winning over the angle, where 181 degrees would otherwise be red.
    QTest::newRow("voltage 0") << 110.0 << 0.0 << 0.0 << 0 << White;
    // The size of the angle counts and not its sign: -95 is yellow as a value between 90 and 180
    // would be. The rows 90, 180 and 181 show that 90 is still green and 180 still yellow.
    QTest::newRow("angle -95") << 110.0 << 110.0 << -95.0 << 1 << Yellow;
    QTest::newRow("angle 90") << 110.0 << 110.0 << 90.0 << 1 << Green;
    QTest::newRow("angle 180") << 110.0 << 110.0 << 180.0 << 1 << Yellow;
    QTest::newRow("angle 181") << 110.0 << 110.0 << 181.0 << 1 << Red;
    QTest::newRow("angle, voltage 0") << 110.0 << 0.0 << 181.0 << 1 << White;
}

void TestRegimShow::nodeColours()
{
    QFETCH(double, unom);
    QFETCH(double, u);
    QFETCH(double, angle);
    QFETCH(int, view);
    QFETCH(QColor, colour);
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    Window w;
    // The values are put straight into the scene's arrays and the rule is called directly.
    // Choosing the view through the combo box would redraw the diagram in between and might bring
    // back the numbers of the file.
    const int k = w->m_pScene->m_NodeIndex.value("1");
    w->m_pScene->m_NodeUnom[k] = unom;
    w->m_pScene->m_NodeU[k] = u;
    w->m_pScene->m_NodeAngle[k] = angle;
    w->m_iVidNode = view;
    QCOMPARE(w->LimitU(k), colour);
    // An index of -1 stands for an element with no row. It must give white without touching the
    // arrays.
    QCOMPARE(w->LimitU(-1), White);
}

void TestRegimShow::branchColours_data()
{
    QTest::addColumn<bool>("transformer");
    QTest::addColumn<int>("view");
    QTest::addColumn<double>("kz");
    QTest::addColumn<double>("du");
    QTest::addColumn<double>("dp");
    QTest::addColumn<double>("s");
    QTest::addColumn<QColor>("colour");
    // Loading is a fraction, with 1.0 as full load. Yellow includes both of its ends tested here,
    // 0.7 and 1.0, and red begins above 1.0.
    QTest::newRow("line kz 0.7") << false << 0 << 0.7 << 0.0 << 0.0 << 0.0 << Yellow;
    QTest::newRow("line kz 1.0") << false << 0 << 1.0 << 0.0 << 0.0 << 0.0 << Yellow;
    QTest::newRow("line kz 1.01") << false << 0 << 1.01 << 0.0 << 0.0 << 0.0 << Red;
    QTest::newRow("line kz 0.1") << false << 0 << 0.1 << 0.0 << 0.0 << 0.0 << Cyan;
    QTest::newRow("line kz 0") << false << 0 << 0.0 << 0.0 << 0.0 << 0.0 << White;
    // Comparisons with NaN are false, so it would slip through a chain of limits to whatever
    // stands last. The row fixes the result as grey.
    QTest::newRow("line kz nan") << false << 0 << qQNaN() << 0.0 << 0.0 << 0.0 << Grey;
    QTest::newRow("line du 0.4") << false << 1 << 0.0 << 0.4 << 0.0 << 0.0 << Cyan;
    QTest::newRow("line du 0.9") << false << 1 << 0.0 << 0.9 << 0.0 << 0.0 << Green;
    // A drop of 1.5 is grey on a line and yellow on a transformer, and 2.5 is yellow on a line
    // while 2.6 is red on a transformer: the two rules have limits of their own.
    QTest::newRow("line du 1.5") << false << 1 << 0.0 << 1.5 << 0.0 << 0.0 << Grey;
    QTest::newRow("line du 2.5") << false << 1 << 0.0 << 2.5 << 0.0 << 0.0 << Yellow;
    QTest::newRow("line du 5.0") << false << 1 << 0.0 << 5.0 << 0.0 << 0.0 << Yellow;
    QTest::newRow("line du 5.1") << false << 1 << 0.0 << 5.1 << 0.0 << 0.0 << Red;
    // The losses in the row's name are the product of du and dp: 1.5 x 0.2 = 0.3 here, and 3.0 x
    // 0.2 = 0.6 in the next row.
    QTest::newRow("line losses 0.3") << false << 2 << 0.0 << 1.5 << 0.2 << 0.0 << Grey;
    QTest::newRow("line losses 0.6") << false << 2 << 0.0 << 3.0 << 0.2 << 0.0 << Yellow;
    QTest::newRow("tr du 0.1") << true << 1 << 0.0 << 0.1 << 0.0 << 0.0 << Cyan;
    QTest::newRow("tr du 0.9") << true << 1 << 0.0 << 0.9 << 0.0 << 0.0 << Green;
    QTest::newRow("tr du 1.5") << true << 1 << 0.0 << 1.5 << 0.0 << 0.0 << Yellow;
    QTest::newRow("tr du 2.6") << true << 1 << 0.0 << 2.6 << 0.0 << 0.0 << Red;
    // With S at 0 there is nothing to take a percentage of. This case has a colour of its own,
    // apart from the white of a missing row and the grey of an unknown view.
    QTest::newRow("tr losses S 0") << true << 2 << 0.0 << 0.0 << 0.0 << 0.0 << NearBlack;
    // A transformer's losses are dp against S as a percentage, with a factor of 1000 between their
    // units: 0.04 x 1000 / 10000 x 100 = 0.4. In the same way 0.005 gives 0.05 and 0.12 gives 1.2.
    QTest::newRow("tr losses 0.4") << true << 2 << 0.0 << 0.0 << 0.04 << 10000.0 << Grey;
    QTest::newRow("tr losses 0.05") << true << 2 << 0.0 << 0.0 << 0.005 << 10000.0 << Cyan;
    QTest::newRow("tr losses 1.2") << true << 2 << 0.0 << 0.0 << 0.12 << 10000.0 << Red;
    QTest::newRow("tr kz 0.8") << true << 0 << 0.8 << 0.0 << 0.0 << 0.0 << Yellow;
    // A view outside 0 to 2 is grey even though the loading of 0.5 would have a colour in view 0.
    QTest::newRow("view 3") << false << 3 << 0.5 << 0.0 << 0.0 << 0.0 << Grey;
}

void TestRegimShow::branchColours()
{
    QFETCH(bool, transformer);
    QFETCH(int, view);
    QFETCH(double, kz);
    QFETCH(double, du);
    QFETCH(double, dp);
    QFETCH(double, s);
    QFETCH(QColor, colour);
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    Window w;
    RegimScene& sc = *w->m_pScene;
    // One row serves both rules: TrKz and LineKz are given a row number, so the row of a line can
    // be filled with a transformer's values.
    const int k = sc.m_BranchIndex.value("L1");
    sc.m_BranchKz[k] = kz;
    sc.m_BranchDU[k] = du;
    sc.m_BranchDP[k] = dp;
    sc.m_BranchS[k] = s;
    w->m_iVidVLKL = view;
    QCOMPARE(transformer ? w->TrKz(k) : w->LineKz(k), colour);
    QCOMPARE(transformer ? w->TrKz(-1) : w->LineKz(-1), White);
}

void TestRegimShow::districtColours()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    Window w;
    w->m_pVidCombo->setCurrentIndex(3);
    QCOMPARE(w->m_iVid, 3);
    RegimScene* s = w->m_pScene;
    QCOMPARE(byKey<BussItem>(s, RegimItem::Bus, "1")->m_Color, QColor(10, 20, 30));
    QCOMPARE(byKey<BussItem>(s, RegimItem::Bus, "2")->m_Color, QColor(128, 128, 128));
    QCOMPARE(byKey<BussItem>(s, RegimItem::Bus, "4")->m_Color, White); // district 9 unknown
    QCOMPARE(byKey<VLKLs_Item>(s, RegimItem::Line, "L5")->m_Color, QColor(70, 80, 90));
    QCOMPARE(byKey<Transf2s>(s, RegimItem::Transf2, "T2")->m_ColorNN, QColor(128, 128, 128));
    QCOMPARE(byKey<Transf2s>(s, RegimItem::Transf2, "TMISSING")->m_ColorVN, White);
    QCOMPARE(itemsOf<Transf3s>(s, RegimItem::Transf3).first()->m_ColorNN, QColor(10, 20, 30));
    // The district view draws no labels, whatever values were chosen for the other views.
    QVERIFY(labels(*w).isEmpty());
}

void TestRegimShow::labelTexts()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    Window w;
    // The first number chooses the node value and the second the branch value, as CparamShow sends
    // them: 0 to 3 for the choices of the panel and -1 for none.
    w->slot_ParamView(1, 1);
    QCOMPARE(labels(*w, QColor(0, 255, 255)), (QStringList{"Sн= 1.00 +J 0.50", "Sн= 12.35 -J 3.20"}));
    QVERIFY(labelWith(*w, "Ток=153 Кз=0.46"));
    QVERIFY(labelWith(*w, "Ток=33 Кз=0.75"));
    w->slot_ParamView(2, 2);
    QCOMPARE(labels(*w, QColor(0, 255, 255)), (QStringList{"Sг= 31.00 +J 12.00", "Sг= 5.00 +J 2.00"}));
    QVERIFY(labelWith(*w, "dP=0.41 -J 1"));
    w->slot_ParamView(3, 3);
    QCOMPARE(labels(*w, QColor(0, 255, 255)), (QStringList{"Pxx= 0.01 +J -0.1", "Pxx= 0.03 +J 0.2"}));
    QVERIFY(labelWith(*w, "dU 2.3"));
    // This text differs from the one above by the "=" alone. Since labelWith compares whole lines,
    // the two checks find two different labels.
    QVERIFY(labelWith(*w, "dU= 2.3"));
    // Energy values in mode 1.
    w->slot_ParamView(1, 0);
    w->m_pVidCombo->setCurrentIndex(1);
    QVERIFY(labelWith(*w, "Wн= 14400 +J 5760"));
    // The energy follows from the power shown in mode 0: 18.50 x 720 = 13320, and 3060 / 720 =
    // 4.25, which mode 0 rounds to 4.3.
    QVERIFY(labelWith(*w, "W=13320 -J 3060"));
    w->slot_ParamView(3, 2);
    // Again 720 times the power: 0.03 gives 21.6, shown as 22, and 0.2 gives 144. The other node
    // that had a label for this value in mode 0 has none here.
    QCOMPARE(labels(*w, QColor(0, 255, 255)), (QStringList{"Wxx= 22 +J 144"}));
    QVERIFY(labelWith(*w, "dW=297 -J 1008"));
    // None chosen: no labels at all.
    w->slot_ParamView(-1, -1);
    QVERIFY(labels(*w).isEmpty());
}

void TestRegimShow::schemeMode()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    Window w;
    w->m_pVidCombo->setCurrentIndex(2);
    RegimScene* s = w->m_pScene;
    VLKLs_Item* l1 = byKey<VLKLs_Item>(s, RegimItem::Line, "L1");
    QCOMPARE(l1->m_dWidth, 4.8);
    // The scheme view keeps line colours free of loading; the same line is green by its loading in
    // mode 0.
    QCOMPARE(l1->m_Color, QColor(80, 100, 200)); // drawn colour kept
    // Reactive generation marks the node red.
    QCOMPARE(byKey<BussItem>(s, RegimItem::Bus, "1")->m_Color, Red);
    // Node 3 keeps its drawn colour, which shows that the red of node 1 is a mark for that node
    // and not the colour of the view.
    QCOMPARE(byKey<BussItem>(s, RegimItem::Bus, "3")->m_Color, QColor(30, 100, 200));
    QVERIFY(labelWith(*w, "ВЛ 110 Северная-Южная цеАС-240, L= 12.50"));
    QVERIFY(labelWith(*w, "ПС Южная 110"));
    QVERIFY(!labelWith(*w, "ПС Южная 10 с очень длин")); // its code hides it
    QVERIFY(labelWith(*w, "Т-1 ЮжнаяТДН, Kт= 0.0957"));
    // The scheme view takes its texts from the network, yet a choice of -1 still hides the node
    // names. The branch texts stay as they were.
    w->slot_ParamView(-1, 0);
    QVERIFY(!labelWith(*w, "ПС Южная 110"));
    QVERIFY(labelWith(*w, "Т-1 ЮжнаяТДН, Kт= 0.0957"));
}

void TestRegimShow::zoomBands()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    Window w;
    const int all = labels(*w).size();
    // Four node labels, two of lines and two of transformers, as openingState lists them.
    QCOMPARE(all, 8);
    w->Scale_minus->click();
    QCOMPARE(w->sceneScaleCombo->currentText(), QString("50%"));
    QCOMPARE(m_iScale, 0.5);
    QCOMPARE(w->m_pView->transform().m11(), 0.5);
    QVERIFY(labels(*w).isEmpty());
    // The flag remembers that zooming out took the labels away, so that zooming in can bring back
    // the user's choice. It is 0 again once the labels are restored.
    QCOMPARE(w->m_bParamSaved, 1);
    w->Scale_minus->click();
    QVERIFY(!w->Scale_minus->isEnabled());
    // A disabled button ignores click(), so the slot is called directly to show that it too stops
    // at the lowest index.
    w->slot_Scale_minus();
    QCOMPARE(w->sceneScaleCombo->currentIndex(), 0);
    w->sceneScaleCombo->setCurrentIndex(2);
    QCOMPARE(labels(*w).size(), all);
    QCOMPARE(w->m_bParamSaved, 0);
    w->sceneScaleCombo->setCurrentIndex(4);
    QVERIFY(!w->Scale_plus->isEnabled());
    // The upper end is checked like the lower one: the slot, reached past the disabled button,
    // must not go beyond index 4.
    w->slot_Scale_plus();
    QCOMPARE(w->sceneScaleCombo->currentIndex(), 4);
    QCOMPARE(m_iScale, 4.0);
    // With node labels off the branch labels stay at 50 %.
    w->slot_ParamView(-1, 0);
    w->sceneScaleCombo->setCurrentIndex(1);
    QCOMPARE(w->m_bParamSaved, 0);
    QCOMPARE(labels(*w).size(), 4);
    w->sceneScaleCombo->setCurrentIndex(2);
    // m_iScale is a global and outlives this window, so the next test would otherwise start from
    // what this one left.
    m_iScale = 1.0;
}

void TestRegimShow::search()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    Window w;
    w->resize(400, 300);
    RegimScene* s = w->m_pScene;
    w->FindLine->setText("Север");
    w->m_pFindButton->click();
    // The first element in drawing order whose name holds the text: bus 1.
    QCOMPARE(byKey<BussItem>(s, RegimItem::Bus, "1")->m_Color, Red);
    QCOMPARE(byKey<BussItem>(s, RegimItem::Bus, "5")->m_Color, Green);
    w->FindLine->setText("АТ Север");
    w->m_pFindButton->click();
    QCOMPARE(itemsOf<Transf3s>(s, RegimItem::Transf3).first()->m_ColorVN, Red);
    w->FindLine->setText("Т-1 Юж");
    w->m_pFindButton->click();
    Transf2s* t2 = byKey<Transf2s>(s, RegimItem::Transf2, "T2");
    QCOMPARE(t2->m_ColorVN, Red);
    // A found transformer is marked on its high-voltage winding; the other winding keeps its
    // loading colour.
    QCOMPARE(t2->m_ColorNN, Yellow);
    // Free texts and unknown names do nothing; a rebuild clears the mark.
    w->FindLine->setText("Район");
    w->m_pFindButton->click();
    w->FindLine->setText("");
    w->m_pFindButton->click();
    // Draws the current mode again. This removes the mark, because colours are then taken from the
    // rules and not from the last search.
    w->ViewComboChanged(0);
    QCOMPARE(byKey<BussItem>(s, RegimItem::Bus, "1")->m_Color, Green);
    QCOMPARE(rec.count(), 0);
}

void TestRegimShow::searchCentresOnALine()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    Window w;
    w->resize(500, 400);
    // The centre of the view can be trusted only once the window has its final size on the screen,
    // so the window is shown and active before the search.
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.w.get()));
    for (const QChar c : QString("КЛ 10")) // Cyrillic is typed by its text
        QTest::sendKeyEvent(QTest::Click, w->FindLine, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(w->FindLine->text(), QString("КЛ 10"));
    QTest::mouseClick(w->m_pFindButton, Qt::LeftButton);
    // The cable runs from (450, 306) to (1750, 700): its middle is the place.
    QCOMPARE(byKey<VLKLs_Item>(w->m_pScene, RegimItem::Line, "L5")->m_Color, Red);
    // Maps the middle of the viewport back to the scene. The expected values are (450 + 1750) / 2
    // = 1100 and (306 + 700) / 2 = 503; the two units of tolerance allow for scrolling in whole
    // pixels.
    const QPointF centre = w->m_pView->mapToScene(w->m_pView->viewport()->rect().center());
    QVERIFY2(qAbs(centre.x() - 1100) < 2 && qAbs(centre.y() - 503) < 2, qPrintable(pt(centre)));
}

void TestRegimShow::switchingMenus()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    Window w;
    RegimScene* s = w->m_pScene;
    // A right press on a line reaches the window after the press.
    VLKLs_Item* l1 = byKey<VLKLs_Item>(s, RegimItem::Line, "L1");
    // The signal is emitted directly, without a mouse. The menu is still hidden on the next line,
    // because the slot runs only when the event loop gets its turn.
    emit l1->LineMenu(QPointF(100.4, 200.6), "L1");
    QVERIFY(!w->m_pMenuLine->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(w->m_CurName, QString("L1"));
    QVERIFY(w->m_pMenuLine->isVisible());
    // A line's menu opens at the press point moved 25 up: 200.6 - 25 = 175.6, about 176, with x
    // unchanged. Two pixels of tolerance cover rounding and the window manager.
    QVERIFY(qAbs(w->m_pMenuLine->x() - 100) <= 2 && qAbs(w->m_pMenuLine->y() - 176) <= 2);
    w->m_pMenuLine->OffButton->click();
    QVERIFY(!w->m_pMenuLine->isVisible());
    // The list is what lasts: the item's own m_iOff is a mark for drawing, and views drawn later
    // take it from the list.
    QCOMPARE(s->m_OffList, QStringList{"L1"});
    QCOMPARE(l1->m_iOff, 1);
    // The mark and the white colour survive every rebuild.
    w->m_pVidCombo->setCurrentIndex(1);
    w->m_pVidCombo->setCurrentIndex(0);
    // The item is looked up anew, so the check holds whether the view change kept the old item or
    // made another.
    l1 = byKey<VLKLs_Item>(s, RegimItem::Line, "L1");
    QCOMPARE(l1->m_iOff, 1);
    QCOMPARE(l1->m_Color, White);
    // Transformers.
    Transf2s* t2 = byKey<Transf2s>(s, RegimItem::Transf2, "T2");
    emit t2->TrMenu(QPointF(10, 50), "T2");
    QCoreApplication::processEvents();
    // A transformer's menu is also moved 25 to the right: (10, 50) becomes (35, 25).
    QVERIFY(qAbs(w->m_pMenuTr->x() - 35) <= 2 && qAbs(w->m_pMenuTr->y() - 25) <= 2);
    w->m_pMenuTr->OffButton->click();
    // Keys stand in the order in which they were switched off.
    QCOMPARE(s->m_OffList, (QStringList{"L1", "T2"}));
    QCOMPARE(t2->m_iOff, 1);
    // Calling the slot directly sets m_CurName without waiting for the event loop. The buttons act
    // on that name, so each menu has to be opened for its element before On is pressed.
    w->slot_TrMenu(QPointF(0, 0), "T2");
    w->m_pMenuTr->OnButton->click();
    w->slot_LineMenu(QPointF(0, 0), "L1");
    w->m_pMenuLine->OnButton->click();
    QVERIFY(s->m_OffList.isEmpty());
    // The slot takes 0 for off and 1 for on; another number must leave the list alone.
    w->slot_LineExec(7);
    QVERIFY(s->m_OffList.isEmpty());
}

namespace {
// A right press on the scene point p of the shown window's view.
void rightPressAt(CRegimShow& w, const QPointF& p)
{
    // The mapping depends on the present scroll and scale, so it is worked out at each press. The
    // events go to the viewport, the widget that receives mouse input in a graphics view.
    const QPoint at = w.m_pView->mapFromScene(p);
    QTest::mousePress(w.m_pView->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(w.m_pView->viewport(), Qt::RightButton, {}, at);
}

// The colours drawn over a scene rectangle.
QSet<QRgb> coloursIn(QGraphicsScene* s, const QRectF& r)
{
    // Four times enlarged, so that thin strokes have pixels in their full colour and not just
    // blended edges. A rectangle of 24 x 44 becomes an image of 96 x 176.
    QImage img(r.size().toSize() * 4, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    s->render(&p, QRectF(img.rect()), r);
    // The painter has to let go of the image before its pixels are read.
    p.end();
    QSet<QRgb> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            out.insert(img.pixel(x, y) & 0xffffff);
    return out;
}
}

void TestRegimShow::switchingFollowsTheList()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    Window w;
    w->resize(900, 600);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.w.get()));
    RegimScene* s = w->m_pScene;
    // Lambdas instead of stored pointers, so each check asks the scene for the item it holds at
    // that moment.
    const auto line = [&] { return byKey<VLKLs_Item>(s, RegimItem::Line, "L1"); };
    const auto tr = [&] { return byKey<Transf2s>(s, RegimItem::Transf2, "T2"); };
    // Two units wider on each side than the 20 x 40 symbol centred at (460, 170), which is also
    // the point pressed below.
    const QRectF trRect(448, 148, 24, 44);
    const QRgb white = 0xffffff, yellow = Yellow.rgb() & 0xffffff;

    // Switch the line off from its menu; a rebuild keeps it white.
    rightPressAt(*w, QPointF(230, 80));
    // The menu is opened through the event loop after the press, hence the repeated check. Its
    // button is clicked only once the menu is on the screen.
    QTRY_VERIFY(w->m_pMenuLine->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(w->m_pMenuLine));
    QTest::mouseClick(w->m_pMenuLine->OffButton, Qt::LeftButton);
    QCOMPARE(line()->m_iOff, 1);
    // Choosing another node value redraws the view, which is the rebuild the line's mark has to
    // survive.
    w->m_pVidNodeCombo->setCurrentIndex(1);
    QCOMPARE(line()->m_iOff, 1);
    QCOMPARE(line()->m_Color, White);
    // Switched on again it takes its loading colour at once.
    rightPressAt(*w, QPointF(230, 80));
    QTRY_VERIFY(w->m_pMenuLine->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(w->m_pMenuLine));
    QTest::mouseClick(w->m_pMenuLine->OnButton, Qt::LeftButton);
    QCOMPARE(line()->m_iOff, 0);
    // No view change comes between the click and this check, so the slot itself has to give the
    // line its colour back.
    QCOMPARE(line()->m_Color, Green);
    QVERIFY(s->m_OffList.isEmpty());

    // A transformer switched off looks switched off, also after rebuilds.
    QVERIFY(coloursIn(s, trRect).contains(yellow));
    rightPressAt(*w, QPointF(460, 170));
    QTRY_VERIFY(w->m_pMenuTr->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(w->m_pMenuTr));
    QTest::mouseClick(w->m_pMenuTr->OffButton, Qt::LeftButton);
    QCOMPARE(s->m_OffList, QStringList{"T2"});
    // The combo box is at 0 already, so the first pass changes nothing and checks the state right
    // after the click. The other two passes redraw, first in the scheme view and then back in the
    // regime view.
    for (int mode : {0, 2, 0}) {
        w->m_pVidCombo->setCurrentIndex(mode);
        QCOMPARE(tr()->m_iOff, 1);
        const QSet<QRgb> drawn = coloursIn(s, trRect);
        QVERIFY(drawn.contains(white));
        // White alone is not enough: one winding left in its loading colour would still make the
        // transformer look connected.
        QVERIFY(!drawn.contains(yellow));
    }
    rightPressAt(*w, QPointF(460, 170));
    QTRY_VERIFY(w->m_pMenuTr->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(w->m_pMenuTr));
    QTest::mouseClick(w->m_pMenuTr->OnButton, Qt::LeftButton);
    QCOMPARE(tr()->m_iOff, 0);
    QVERIFY(coloursIn(s, trRect).contains(yellow));
    QVERIFY(!coloursIn(s, trRect).contains(white));
    QCOMPARE(rec.count(), 0);
}

namespace {
// The name of an invalid colour would read as black, so it gets a sign of its own. The alpha part
// is written too, since a colour may differ by its transparency alone.
QString rgb(const QColor& c) { return c.isValid() ? c.name(QColor::HexArgb) : QString("-"); }

// Everything a view draws, in stacking order, with exact numbers.
QStringList drawn(RegimScene* s)
{
    QStringList out;
    // Unlike in Places, the order is kept and not sorted away: two drawings with the same items
    // stacked differently must not compare equal.
    for (QGraphicsItem* it : s->items(Qt::DescendingOrder)) {
        QString d = QString::number(it->type()) + " " + pt(it->pos()) + " " + n(it->rotation()) + " z"
                    + n(it->zValue()) + (it->isSelected() ? " selected" : "");
        switch (it->type()) {
        case RegimItem::Bus: {
            auto* b = static_cast<BussItem*>(it);
            d += " " + b->m_Key + " " + rgb(b->m_Color) + " " + n(b->m_bNoData) + " " + n(b->rect().width());
            break;
        }
        case RegimItem::Line: {
            auto* l = static_cast<VLKLs_Item*>(it);
            d += " " + l->m_Key + " " + rgb(l->m_Color) + " w" + n(l->m_dWidth) + " off" + n(l->m_iOff) + " "
                 + n(l->m_bNoData) + " " + pathText(l->path(), l->pos());
            break;
        }
        case RegimItem::Transf2: {
            auto* t = static_cast<Transf2s*>(it);
            d += " " + t->m_Key + " " + rgb(t->m_ColorVN) + rgb(t->m_ColorNN) + " off" + n(t->m_iOff) + " "
                 + n(t->m_bNoData);
            break;
        }
        case RegimItem::Transf3: {
            auto* t = static_cast<Transf3s*>(it);
            d += " " + t->m_Key + " " + rgb(t->m_ColorVN) + rgb(t->m_ColorSN) + rgb(t->m_ColorNN) + " off"
                 + n(t->m_iOff) + " " + n(t->m_bNoDataVN) + n(t->m_bNoDataSN) + n(t->m_bNoDataNN);
            break;
        }
        case RegimItem::Text: d += " " + static_cast<QGraphicsTextItem*>(it)->toHtml(); break;
        default:
            if (auto* t = dynamic_cast<TextMS*>(it))
                d += " label " + t->m_Lines.join("|") + " " + rgb(t->m_Color);
            break;
        }
        out << d;
    }
    // The scene area goes in as the last entry, so a view change that leaves wrong scroll bounds
    // is found even when each item is right.
    const QRectF r = s->sceneRect();
    out << "area " + pt(r.topLeft()) + " " + pt(r.bottomRight());
    return out;
}

QImage picture(CRegimShow& w)
{
    RegimScene* s = w.m_pScene;
    const QRectF r = s->sceneRect();
    // Limits the longer side to 2000 pixels and never enlarges. A scene of 8000 x 1000 gives k =
    // 0.25 and an image of 2000 x 250; without it a long generated diagram would need a huge
    // image.
    const double k = std::min(1.0, 2000.0 / std::max(r.width(), r.height()));
    QImage img((r.size() * k).toSize(), QImage::Format_RGB32);
    // Rendering the scene does not paint the view's own background brush, so the image is filled
    // with its colour first.
    img.fill(w.m_pView->backgroundBrush().color());
    QPainter p(&img);
    s->render(&p, QRectF(img.rect()), r);
    return img;
}

// What the view shows now against what reading and drawing the files anew
// shows in the same view.
// A label measures itself at its first painting, which the shown window
// may or may not have done yet: both are compared once painted.
void sameAsRebuild(CRegimShow& w, const QString& what)
{
    // A first painting whose image is thrown away: it makes the labels measure themselves before
    // the state is recorded. The rebuilt scene below is treated the same way.
    picture(w);
    const QImage fastPicture = picture(w);
    const QStringList fast = drawn(w.m_pScene);
    // Makes the next drawing start from the files instead of reusing the elements. The mode passed
    // on is the one already shown, so nothing but the way of drawing changes.
    w.m_pScene->forgetBuild();
    w.ViewComboChanged(w.m_iVid);
    picture(w);
    const QImage fullPicture = picture(w);
    const QStringList full = drawn(w.m_pScene);
    if (fast != full) {
        // Reports the first difference only, since one shift tends to repeat through the whole
        // list. Beyond the end of the shorter list value() gives an empty text, so a missing entry
        // is reported as well.
        for (int i = 0; i < std::max(fast.size(), full.size()); ++i)
            if (fast.value(i) != full.value(i)) {
                qWarning("%s: %s\n  rebuilt: %s", qPrintable(what), qPrintable(fast.value(i)),
                         qPrintable(full.value(i)));
                break;
            }
    }
    // The list tells what the items hold and the pictures what they paint; a difference in how
    // something is painted shows in the second alone. A failure returns from this helper only, so
    // loops have to ask currentTestFailed themselves.
    QVERIFY2(fast == full, qPrintable(what));
    QVERIFY2(fullPicture == fastPicture, qPrintable(what));
}

// A view change keeps the elements drawn: it did not rebuild.
bool keptItems(CRegimShow& w, const std::function<void()>& change)
{
    // The address of the first element stands for them all: a rebuild would create new items. An
    // empty diagram gives null and so counts as not kept.
    QGraphicsItem* first = w.m_pScene->m_FindItems.value(0);
    change();
    return first && w.m_pScene->m_FindItems.value(0) == first;
}

// A generated network with its automatic diagram and its steady state.
bool generatedDir(TestWorkDir& wd)
{
    // writeWorkDir is given the directory's path without its last character, unlike wd.path()
    // itself.
    if (!writeWorkDir(wd.path().chopped(1), generateNetwork(300, 7)))
        return false;
    if (!wd.copyFixture("regime_view/sxtool.xml", "sxtool.xml"))
        return false;
    DiagramScene s(nullptr);
    // The automatic drawing is driven without a window: set the mode, prepare the model, then call
    // AddPST until no node is left and the order is used up. The count in the loop ends the test
    // should the drawing never finish.
    s.m_iBuild = 1;
    s.CalcModel();
    for (int i = 0; i < 100000 && (s.m_iNodeLeft > 0 || s.m_iOrderPos < s.m_Order.size()); ++i)
        s.AddPST();
    s.AddPST();
    // The diagram has to be saved before any window opens, because the windows read it from the
    // file.
    SxemaLin rec;
    s.fillRecord(rec);
    if (!saveSxemaXML(rec))
        return false;
    C_URtask task;
    // Both are required: the calculation reports success by 0, and the tests need the regime file
    // it writes.
    return task.mainUR(2, "") == 0 && wd.exists("regim.xml");
}
}

void TestRegimShow::viewSwitchDrawsAsARebuild_data()
{
    QTest::addColumn<bool>("generated");
    QTest::newRow("demo") << false;
    QTest::newRow("generated") << true;
}

// A change of view recolours and relabels the elements drawn instead of
// reading and drawing the files again; what it shows must be what a whole
// rebuild shows, whatever view came before.
void TestRegimShow::viewSwitchDrawsAsARebuild()
{
    QFETCH(bool, generated);
    TestWorkDir wd;
    DialogRecorder rec;
    if (generated)
        QVERIFY(generatedDir(wd));
    else
        QVERIFY(wd.copyFixture("../../demo", "."));
    // Drops whatever was recorded while the files were being made, so that the recorder starts
    // with the window.
    rec.clear();
    Window w;
    w->resize(1200, 800);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.w.get()));
    RegimScene* s = w->m_pScene;
    // Guards against an empty diagram, for which each comparison below would hold trivially.
    QVERIFY(s->m_FindItems.size() > 20);
    QVERIFY(!labels(*w).isEmpty());
    // A first comparison before any change of view. If the two already differ here, the fault is
    // not in the switching.
    sameAsRebuild(*w, "opened");

    // Every display mode with every node and branch view, reached from a
    // different view each time.
    for (int mode : {0, 2, 1, 3, 0, 3, 2, 1})
        for (int line : {2, 0, 1})
            for (int node : {1, 0}) {
                const QString what = QString("mode %1 node %2 line %3").arg(mode).arg(node).arg(line);
                // Up to three combo boxes change in one go, and the elements have to survive all
                // of them. The eight modes, three branch views and two node views make 48 cases.
                QVERIFY2(keptItems(*w,
                                   [&] {
                                       w->m_pVidCombo->setCurrentIndex(mode);
                                       w->m_pVidVLKLCombo->setCurrentIndex(line);
                                       w->m_pVidNodeCombo->setCurrentIndex(node);
                                   }),
                         qPrintable(what));
                QCOMPARE(w->m_iVid, mode);
                sameAsRebuild(*w, what);
                // A failed check inside sameAsRebuild does not leave this function. Without this
                // test the remaining cases would run on and bury the first failure.
                if (QTest::currentTestFailed())
                    return;
            }
    // Every choice of labelled values, and the zoom band that hides them.
    for (int mode : {0, 1, 2})
        for (auto p : {qMakePair(1, 1), qMakePair(2, 2), qMakePair(3, 3), qMakePair(-1, 0), qMakePair(0, -1)}) {
            w->m_pVidCombo->setCurrentIndex(mode);
            // The mode is chosen outside the check and the labelled values inside it, so it is the
            // change of labels alone that must keep the elements. Five choices in three modes make
            // 15 cases.
            QVERIFY(keptItems(*w, [&] { w->slot_ParamView(p.first, p.second); }));
            sameAsRebuild(*w, QString("mode %1 labels %2/%3").arg(mode).arg(p.first).arg(p.second));
        }
    w->slot_ParamView(0, 0);
    // Index 1 is 50 %, where the labels are hidden; the rebuild has to hide them too.
    w->sceneScaleCombo->setCurrentIndex(1);
    sameAsRebuild(*w, "zoomed out");
    w->sceneScaleCombo->setCurrentIndex(2);
    m_iScale = 1.0;

    // A search mark, a dragged or selected free text and switched elements
    // are what a rebuild puts back or keeps.
    w->m_pVidCombo->setCurrentIndex(0);
    VLKLs_Item* line = nullptr;
    // There is no break, so this ends with the last line in the list.
    for (QGraphicsItem* it : qAsConst(s->m_FindItems))
        if (it->type() == RegimItem::Line)
            line = static_cast<VLKLs_Item*>(it);
    QVERIFY(line);
    w->FindLine->setText(s->m_BranchName[line->m_iIndex]);
    w->m_pFindButton->click();
    for (QGraphicsItem* it : s->items())
        if (it->type() == RegimItem::Text) {
            // Moving and selecting a free text changes the item itself and no file. A rebuild
            // reads the text back to its place and unselected, so a view change that keeps the
            // item has to undo both.
            it->setPos(it->pos() + QPointF(33, 17));
            it->setSelected(true);
        }
    w->m_pScene->slot_LineDisconnect(line->m_Key);
    for (QGraphicsItem* it : qAsConst(s->m_FindItems))
        if (it->type() == RegimItem::Transf2 || it->type() == RegimItem::Transf3) {
            // The same way a menu takes: the name first, then slot_TrExec with 0 for off. One
            // transformer is enough, hence the break.
            w->m_CurName = it->type() == RegimItem::Transf2 ? static_cast<Transf2s*>(it)->m_Key
                                                             : static_cast<Transf3s*>(it)->m_Key;
            w->slot_TrExec(0);
            break;
        }
    // Starts with 2, because the window is in mode 0 and choosing that again would change nothing.
    for (int mode : {2, 3, 1, 0}) {
        QVERIFY(keptItems(*w, [&] { w->m_pVidCombo->setCurrentIndex(mode); }));
        sameAsRebuild(*w, QString("switched, mode %1").arg(mode));
    }

    // A steady state from the window, with a line off: the regime it
    // wrote is drawn, as a window opened anew draws it.
    const QStringList off = s->m_OffList;
    // Leaves mode 0 first: the calculation returns the window to that mode by itself, and this
    // shows that it does so from another view.
    w->m_pVidCombo->setCurrentIndex(2);
    const QByteArray before = wd.read("regim.xml");
    w->UrAction->click();
    QVERIFY(wd.read("regim.xml") != before);
    // Away and back again, so the check covers a view reached by switching and not just the
    // drawing made right after the calculation.
    w->m_pVidVLKLCombo->setCurrentIndex(1);
    w->m_pVidVLKLCombo->setCurrentIndex(0);
    sameAsRebuild(*w, "after the steady state");
    {
        Window fresh;
        fresh->m_pScene->m_OffList = off;
        // The list was set behind the window's back, so it takes effect only when the view is
        // drawn again.
        fresh->ViewComboChanged(0);
        QCOMPARE(drawn(fresh->m_pScene), drawn(s));
    }

    // regim.xml replaced outside: the next view change shows it.
    QByteArray text = wd.read("regim.xml");
    // The leading blank keeps the pattern from matching inside a longer attribute name that ends
    // in u.
    const QRegularExpression u(" u=\"([0-9.]+)\"");
    const QRegularExpressionMatch m = u.match(QString::fromUtf8(text));
    QVERIFY(m.hasMatch());
    // Replaces each place where this same voltage is written, which may be more than one node.
    text.replace(m.captured(0).toUtf8(), " u=\"1\"");
    QVERIFY(wd.write("regim.xml", text));
    QFile f(wd.file("regim.xml"));
    QVERIFY(f.open(QIODevice::ReadWrite));
    // The file is dated five seconds ahead, so that its time certainly differs from the one noted
    // before. Two writes in quick succession could otherwise carry the same time.
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    const QStringList old = drawn(s);
    w->m_pVidNodeCombo->setCurrentIndex(1);
    w->m_pVidNodeCombo->setCurrentIndex(0);
    QVERIFY(drawn(s) != old);
    // The new voltage has to reach the scene's values, not merely alter something in the picture.
    QVERIFY(s->m_NodeU.contains(1.0));
    {
        Window fresh;
        fresh->m_pScene->m_OffList = off;
        fresh->ViewComboChanged(0);
        QCOMPARE(drawn(fresh->m_pScene), drawn(s));
    }
    sameAsRebuild(*w, "regime replaced");

    // The node table written anew, its rows the other way round, a node
    // named anew and one of another voltage: the elements drawn stay,
    // joined to the rows by their keys, and show what a rebuild shows.
    {
        ShablonTable rows = ReadShablonXML("uzl", attrUzl, "Node");
        // Reversing moves almost each node to another row. An element that kept its old row number
        // would now show another node's values.
        std::reverse(rows.begin(), rows.end());
        rows[0][UzlCol::name] += " новая";
        rows[1][UzlCol::Unom] = "35";
        QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", rows));
        QGraphicsItem* first = s->m_FindItems.value(0);
        w->m_pVidNodeCombo->setCurrentIndex(1);
        w->m_pVidNodeCombo->setCurrentIndex(0);
        QCOMPARE(s->m_FindItems.value(0), first);
        // The names used by the search have to follow the table too, although the elements
        // themselves were kept.
        QVERIFY(s->m_FindNames.contains(rows[0][UzlCol::name]));
        sameAsRebuild(*w, "node table reversed");
        Window fresh;
        fresh->m_pScene->m_OffList = off;
        fresh->ViewComboChanged(0);
        QCOMPARE(drawn(fresh->m_pScene), drawn(s));
    }
}

// The labels are made in the order the elements stack, topmost first, and
// the later made label lies above: the window keeps that order itself
// rather than have the scene sort every item. It must be the scene's own.
void TestRegimShow::labelsStackAsTheSceneStacks()
{
    QFETCH(bool, generated);
    TestWorkDir wd;
    DialogRecorder rec;
    if (generated)
        QVERIFY(generatedDir(wd));
    else
        QVERIFY(wd.copyFixture("../../demo", "."));
    Window w;
    w->resize(1200, 800);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.w.get()));
    RegimScene* s = w->m_pScene;
    // The scene's own order without the labels, topmost first; the list kept by the window has to
    // match it item by item.
    auto stacked = [s] {
        QVector<QGraphicsItem*> out;
        for (QGraphicsItem* it : s->items(Qt::DescendingOrder))
            if (!dynamic_cast<TextMS*>(it))
                out << it;
        return out;
    };
    // The area holds every element and label, as the scene's own union of
    // them gives it.
    auto area = [s] {
        // The fixed area of the scene joined with the bounds of its items, widened by 20 on each
        // side.
        return QRectF(s->m_iLeft, s->m_iTop, s->m_iRight, s->m_iBottom)
            .united(s->itemsBoundingRect().adjusted(-20, -20, 20, 20));
    };
    // As with the other comparisons, a minimum size keeps two empty lists from passing.
    QVERIFY(s->drawnItems().size() > 20);
    QCOMPARE(s->drawnItems(), stacked());
    w->ViewComboChanged(0);
    QCOMPARE(s->sceneRect(), area());
    // Every kind of element (and free texts where the diagram has them).
    QSet<int> kinds;
    for (QGraphicsItem* it : s->drawnItems())
        kinds << it->type();
    QCOMPARE(kinds.size(), generated ? 5 : 4);

    // A view change, a moved and selected free text, and a rebuild.
    w->m_pVidCombo->setCurrentIndex(1);
    QCOMPARE(s->drawnItems(), stacked());
    // items() returns a list of its own, so moving items inside the loop does not disturb it.
    // Selecting and moving are what could upset an order kept outside the scene.
    for (QGraphicsItem* it : s->items())
        if (it->type() == RegimItem::Text) {
            it->setPos(it->pos() + QPointF(5, 5));
            it->setSelected(true);
        }
    w->m_pVidCombo->setCurrentIndex(2);
    QCOMPARE(s->drawnItems(), stacked());
    QCOMPARE(s->sceneRect(), area());
    // The order has to hold on both ways of drawing: so far elements were reused, and from here
    // they are built anew.
    s->forgetBuild();
    w->m_pVidCombo->setCurrentIndex(0);
    QCOMPARE(s->drawnItems(), stacked());
    QCOMPARE(s->sceneRect(), area());
}

void TestRegimShow::damagedDiagramReportedOnce()
{
    TestWorkDir wd;
    steadyTask(wd);
    QByteArray broken = fixtureBytes("regime_view/Sxema_base.xml");
    // A stray "<" inside the tag makes the XML unreadable from that line on, while the rows before
    // it can still be read.
    broken.replace("<Line points=\"450", "<Line <points=\"450");
    QVERIFY(wd.write("Sxema_base.xml", broken));
    const QString damaged = "Файл поврежден -" + wd.file("Sxema_base.xml");
    DialogRecorder rec;
    Window w;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.w.get()));
    const QString noRegime = "Нет файла режима regim.xml: режимные параметры не показаны";
    // The whole list is compared here, which fixes both the order of the two boxes and that there
    // is no third.
    QCOMPARE(rec.texts(), (QStringList{damaged, noRegime}));
    // The rows before the fault are drawn at every rebuild.
    QVERIFY(byKey<VLKLs_Item>(w->m_pScene, RegimItem::Line, "1") || !itemsOf<BussItem>(w->m_pScene, RegimItem::Bus).isEmpty());
    // From here on each step draws the view again by another route: mode, node value, branch
    // value, zoom, the panel and two calculations.
    for (int mode : {1, 2, 3, 0})
        w->m_pVidCombo->setCurrentIndex(mode);
    w->m_pVidNodeCombo->setCurrentIndex(1);
    w->m_pVidVLKLCombo->setCurrentIndex(2);
    QTest::mouseClick(w->Scale_minus, Qt::LeftButton);
    QTest::mouseClick(w->Scale_plus, Qt::LeftButton);
    w->ViewButtonTriggered();
    QVERIFY(QTest::qWaitForWindowExposed(w->m_pParamShow));
    QTest::mouseClick(w->m_pParamShow->CheckParamButton, Qt::LeftButton);
    QTest::mouseClick(w->UrAction, Qt::LeftButton);
    QTest::mouseClick(w->UrAction, Qt::LeftButton);
    // Counted instead of compared as a list, because the calculations may add boxes of their own.
    QCOMPARE(rec.texts().count(damaged), 1);
    QCOMPARE(rec.texts().count(noRegime), 1);
}

// The network tables, the diagram and the regime are read side by side;
// what each says reaches the user from the window's thread, in the order of
// reading them one after the other: network, diagram, regime.
void TestRegimShow::boxesOfTheFilesInOrder()
{
    TestWorkDir wd;
    steadyTask(wd);
    QByteArray broken = fixtureBytes("regime_view/Sxema_base.xml");
    broken.replace("<Line points=\"450", "<Line <points=\"450");
    QVERIFY(wd.write("Sxema_base.xml", broken));
    const QByteArray nodes = wd.read("uzl.xml");
    // Two thirds of the file are kept: enough for some nodes to be read and drawn, with a break
    // that makes the table damaged.
    QVERIFY(wd.write("uzl.xml", nodes.left(nodes.size() * 2 / 3)));
    DialogRecorder rec;
    Window w;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.w.get()));
    const QStringList texts = rec.texts();
    const int network = texts.indexOf("Файл поврежден -" + wd.file("uzl.xml"));
    const int diagram = texts.indexOf("Файл поврежден -" + wd.file("Sxema_base.xml"));
    const int regime = texts.indexOf("Нет файла режима regim.xml: режимные параметры не показаны");
    // indexOf gives -1 for a missing text. Since the first must be at least 0 and the others
    // larger in turn, this one condition shows that all three boxes came and in which order.
    QVERIFY2(network >= 0 && diagram > network && regime > diagram, qPrintable(texts.join(" / ")));
    QVERIFY(!itemsOf<BussItem>(w->m_pScene, RegimItem::Bus).isEmpty());
}

namespace {
// Elements drawn as having no regime values, as "bus 6", "line L5",
// "tr2 T2" or "tr3 T3a VN".
QStringList noDataElements(QGraphicsScene* s)
{
    QStringList out;
    for (BussItem* b : itemsOf<BussItem>(s, RegimItem::Bus))
        if (b->m_bNoData)
            out << "bus " + b->m_Key;
    for (VLKLs_Item* l : itemsOf<VLKLs_Item>(s, RegimItem::Line))
        if (l->m_bNoData)
            out << "line " + l->m_Key;
    for (Transf2s* t : itemsOf<Transf2s>(s, RegimItem::Transf2))
        if (t->m_bNoData)
            out << "tr2 " + t->m_Key;
    for (Transf3s* t : itemsOf<Transf3s>(s, RegimItem::Transf3)) {
        if (t->m_bNoDataVN)
            out << "tr3 " + t->m_Key + " VN";
        if (t->m_bNoDataSN)
            out << "tr3 " + t->m_Key + " SN";
        if (t->m_bNoDataNN)
            out << "tr3 " + t->m_Key + " NN";
    }
    out.sort();
    return out;
}
}

void TestRegimShow::regimeNotWhole_data()
{
    QTest::addColumn<QString>("regime"); // "whole", "cut", "foreign" or "missing"
    // Empty when no box is expected; told is empty in the same rows.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("told");   // %1: the regime file's path
    QTest::addColumn<QStringList>("noData");
    QTest::addColumn<QStringList>("nodeLabels");
    QTest::addColumn<QStringList>("branchLabels");
    const QStringList allLabels{"U=10.5Угол=0.0", "U=115.3Угол=-3.1", "U=116.0Угол=0.0", "U=36.2Угол=-181.0"};
    QTest::newRow("whole") << "whole" << "" << "" << QStringList() << allLabels
                           << QStringList{"P=0.00 +J 0.0", "P=18.50 -J 4.3", "P=5.00 +J 1.0", "P=6.10 +J 2.3"};
    // Cut inside node 4: nodes 1 to 3 and no line are left.
    QTest::newRow("cut") << "cut" << "Предупреждение" << "Файл поврежден -%1\nПоказано узлов: 3, ветвей: 0"
                         << QStringList{"bus 4", "bus 5", "bus 6", "line L1", "line L5", "tr2 T2", "tr3 T3a SN",
                                        "tr3 T3a VN"}
                         << QStringList{"U=115.3Угол=-3.1", "U=116.0Угол=0.0"} << QStringList();
    // Node 3 at 35 kV in the regime and node 6 missing: both, and the
    // branches at them, have no data; the box says what differs.
    const QString notThis = "Режим не соответствует сети схемы: узлов без режима - %1, отличающихся от "
                            "узлов сети - %2, ветвей без режима - %3\n";
    const QString node3 = "3 ПС Южная 10 с очень длинным названием: в режиме ";
    const QStringList twoBranches{"P=18.50 -J 4.3", "P=5.00 +J 1.0"};
    // The box counts no missing branch, yet L5 and T2 are without data: they have rows of their
    // own, but an end at a node that has none. The label "U=10.5" goes together with node 6.
    QTest::newRow("foreign")
        << "foreign" << "Предупреждение"
        << notThis.arg(1).arg(1).arg(0) + node3 + "'ПС Южная 10 с очень длинным названием', 35 кВ\n6 Поселок 10"
        << QStringList{"bus 3", "bus 6", "line L5", "tr2 T2"}
        << QStringList{"U=115.3Угол=-3.1", "U=116.0Угол=0.0", "U=36.2Угол=-181.0"} << twoBranches;
    // Number and voltage alike, the name another network's.
    QTest::newRow("other name") << "other name" << "Предупреждение"
                                << notThis.arg(0).arg(1).arg(0) + node3 + "'Узел 3', 10 кВ"
                                << QStringList{"bus 3", "line L5", "tr2 T2"} << allLabels << twoBranches;
    // A cell that is no number: named, and its node has no data.
    QTest::newRow("nan") << "nan" << "Предупреждение"
                         << "Не число в файле regim.xml: узел 3, столбец u = \"nan\"\nВсего ячеек, не "
                            "читаемых как число: 1 (подробности в task.log)\nЭлементы с такими ячейками показаны "
                            "без данных"
                         << QStringList{"bus 3", "line L5", "tr2 T2"} << allLabels << twoBranches;
    // Unlike a bad cell of a node, one of a branch stays with that branch: its end nodes keep
    // their data and labels.
    QTest::newRow("kz inf") << "kz inf" << "Предупреждение"
                            << "Не число в файле regim.xml: ветвь L1, столбец kz = \"inf\"\nВсего ячеек, не "
                               "читаемых как число: 1 (подробности в task.log)\nЭлементы с такими ячейками "
                               "показаны без данных"
                            << QStringList{"line L1"} << allLabels
                            << QStringList{"P=0.00 +J 0.0", "P=5.00 +J 1.0", "P=6.10 +J 2.3"};
    // An attribute of no column: named, the node drawn with its values.
    const QString note = "Неизвестный атрибут в файле regim.xml: узел 3, атрибут note = \"x\"\nВсего "
                         "неизвестных атрибутов: 1 (подробности в task.log)\nЭти атрибуты не прочитаны";
    QTest::newRow("other attribute") << "other attribute" << "Предупреждение" << note << QStringList()
                                     << allLabels
                                     << QStringList{"P=0.00 +J 0.0", "P=18.50 -J 4.3", "P=5.00 +J 1.0",
                                                    "P=6.10 +J 2.3"};
    // Beside one that may stand for a column: one box names both.
    QTest::newRow("look-alike and other attribute")
        << "look-alike and other attribute" << "Предупреждение"
        << "Неизвестный атрибут в файле regim.xml: узел 3, атрибут U = \"9.4\" (возможно, столбец u)\nВсего "
           "неизвестных атрибутов: 1 (подробности в task.log)\nЭлементы с такими ячейками показаны без "
           "данных\n" + note
        << QStringList{"bus 3", "line L5", "tr2 T2"} << allLabels << twoBranches;
    // A comma is the point: the regime is whole.
    QTest::newRow("comma") << "comma" << "" << "" << QStringList() << allLabels
                           << QStringList{"P=0.00 +J 0.0", "P=18.50 -J 4.3", "P=5.00 +J 1.0", "P=6.10 +J 2.3"};
    // The writer keeps no decimals above 15 kV: a 15.3 kV node written
    // "15" is this network's.
    QTest::newRow("15.3 kV") << "15.3 kV" << "" << "" << QStringList() << allLabels
                             << QStringList{"P=0.00 +J 0.0", "P=18.50 -J 4.3", "P=5.00 +J 1.0", "P=6.10 +J 2.3"};
    // A line added after the calculation: counted, drawn without data.
    QTest::newRow("new line") << "new line" << "Предупреждение"
                              << notThis.arg(0).arg(0).arg(1) + "ветвь L5 КЛ 10 Южная-Поселок"
                              << QStringList{"line L5"} << allLabels
                              << QStringList{"P=18.50 -J 4.3", "P=5.00 +J 1.0", "P=6.10 +J 2.3"};
    // The winding T3a NN is not in the list: it has no branch in the network, so there is no value
    // of it that could be missing.
    QTest::newRow("missing") << "missing" << "Информация"
                             << "Нет файла режима regim.xml: режимные параметры не показаны"
                             << QStringList{"bus 1", "bus 2", "bus 3", "bus 4", "bus 5", "bus 6", "line L1",
                                            "line L5", "tr2 T2", "tr3 T3a SN", "tr3 T3a VN"}
                             << QStringList() << QStringList();
}

void TestRegimShow::regimeNotWhole()
{
    QFETCH(QString, regime);
    QFETCH(QString, title);
    QFETCH(QString, told);
    QFETCH(QStringList, noData);
    QFETCH(QStringList, nodeLabels);
    QFETCH(QStringList, branchLabels);
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    QByteArray text = fixtureBytes("regime_view/regim.xml");
    if (regime == "cut") {
        // Ends the text 20 bytes after the start of node 4's row, inside its tag, so this row is
        // lost with all that follow.
        text.truncate(text.indexOf("<Nodes id=\"4\"") + 20);
    } else if (regime == "foreign") {
        // The end of the name is part of the searched text, so the voltage changes at this node
        // and not at others of 10 kV.
        text.replace("названием\" unom=\"10\"", "названием\" unom=\"35\"");
        const int at = text.indexOf("  <Nodes id=\"6\"");
        // Removes the whole row with its line break: from the start of the row to one past the
        // next newline.
        text.remove(at, text.indexOf('\n', at) + 1 - at);
    } else if (regime == "other name") {
        text.replace("name=\"ПС Южная 10 с очень длинным названием\"", "name=\"Узел 3\"");
    } else if (regime == "nan") {
        text.replace("u=\"9.4\"", "u=\"nan\"");
    } else if (regime == "kz inf") {
        text.replace("kz=\"0.456\"", "kz=\"inf\"");
    } else if (regime == "other attribute") {
        text.replace("u=\"9.4\"", "u=\"9.4\" note=\"x\"");
    } else if (regime == "look-alike and other attribute") {
        text.replace("u=\"9.4\"", "U=\"9.4\" note=\"x\"");
    } else if (regime == "comma") {
        text.replace("u=\"115.26\"", "u=\"115,26\"");
    } else if (regime == "15.3 kV") {
        // Here the network is changed as well: its node is at 15.3 kV while the regime says 15,
        // the pair that must count as equal.
        QByteArray uzl = wd.read("uzl.xml");
        QVERIFY(uzl.contains("названием\" raion=\"2\" type=\"\" Unom=\"10\""));
        QVERIFY(wd.write("uzl.xml", uzl.replace("названием\" raion=\"2\" type=\"\" Unom=\"10\"",
                                                "названием\" raion=\"2\" type=\"\" Unom=\"15.3\"")));
        text.replace("названием\" unom=\"10\"", "названием\" unom=\"15\"");
    } else if (regime == "new line") {
        const int at = text.indexOf("  <Lines id=\"L5\"");
        text.remove(at, text.indexOf('\n', at) + 1 - at);
    }
    // replace() does nothing when the text is not found, and the case would then pass or fail for
    // the wrong reason. This makes sure that the fixture was really altered.
    QVERIFY(regime == "whole" || regime == "missing" || text != fixtureBytes("regime_view/regim.xml"));
    if (regime == "missing")
        QVERIFY(QFile::remove(wd.file("regim.xml")));
    else
        QVERIFY(wd.write("regim.xml", text));
    DialogRecorder rec;
    Window w;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.w.get()));
    // The path is known only at run time, as each run has its own directory. Texts without a
    // placeholder are taken as they are, because arg() would complain about them.
    const QStringList expected = told.isEmpty()            ? QStringList()
                                 : told.contains("%1") ? QStringList{told.arg(wd.file("regim.xml"))}
                                                       : QStringList{told};
    QCOMPARE(rec.texts(), expected);
    if (!title.isEmpty())
        QCOMPARE(rec.titles(), QStringList{title});
    // Each unreadable cell and unknown attribute in a line of task.log, once.
    QString logged;
    // The log is derived from the expected box: the lines that name a cell or an attribute go
    // there, the totals and explanations do not.
    for (const QString& line : told.split('\n'))
        if (line.startsWith(QStringLiteral("Не число")) || line.startsWith(QStringLiteral("Неизвестный")))
            logged += line + "\n";
    if (!logged.isEmpty())
        QCOMPARE(QString::fromUtf8(wd.read("task.log")), logged);
    RegimScene* s = w->m_pScene;
    QCOMPARE(noDataElements(s), noData);
    QCOMPARE(labels(*w, QColor(0, 255, 255)), nodeLabels);
    // Two sorted lists put end to end are not sorted, hence the second sort.
    QStringList branches = labels(*w, QColor(255, 178, 102)) + labels(*w, QColor(102, 255, 102));
    branches.sort();
    QCOMPARE(branches, branchLabels);
    // The energy view has no data there either; the scheme and district
    // views draw the network's own values.
    w->m_pVidCombo->setCurrentIndex(1);
    QCOMPARE(noDataElements(s), noData);
    for (int mode : {2, 3}) {
        w->m_pVidCombo->setCurrentIndex(mode);
        QCOMPARE(noDataElements(s), QStringList());
    }
    w->m_pVidCombo->setCurrentIndex(0);
    QTest::mouseClick(w->Scale_minus, Qt::LeftButton);
    // Hidden labels at 50 % do not hide the look of an element without data.
    QCOMPARE(noDataElements(s), noData);
    // Said once while the file stays as it is.
    QCOMPARE(rec.texts(), expected);
    if (!logged.isEmpty())
        QCOMPARE(QString::fromUtf8(wd.read("task.log")), logged);
    // The list is sorted and "bus" comes before "line" and "tr", so if a bus is among the elements
    // it is the first one.
    if (!noData.isEmpty() && noData.first().startsWith("bus ")) {
    // The look: dotted grey, no fill, whatever the colour rules gave.
    BussItem* bus = byKey<BussItem>(s, RegimItem::Bus, noData.first().mid(4));
    QVERIFY(bus);
    // Two units of margin, so the outline is inside the image to its full width.
    const QRectF area = bus->mapRectToScene(bus->boundingRect()).adjusted(-2, -2, 2, 2);
    QImage img(area.size().toSize(), QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    s->render(&p, QRectF(QPointF(0, 0), area.size()), area);
    p.end();
    QSet<QRgb> drawn;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            drawn << (img.pixel(x, y) & 0xffffff);
    QVERIFY(drawn.contains(0x969696));
    // The colours the rules can give a node: white, green, cyan, blue, yellow and red. If one of
    // them is found, the rule has painted over the look of missing data.
    for (QRgb c : {0xffffffu, 0x00b200u, 0x00ffffu, 0x0080ffu, 0xe4e400u, 0xff0000u})
        QVERIFY2(!drawn.contains(c), qPrintable(QString::number(c, 16)));
    }
    // A switched-off line keeps its own look.
    s->slot_LineDisconnect("L1");
    w->ViewComboChanged(0);
    VLKLs_Item* l1 = byKey<VLKLs_Item>(s, RegimItem::Line, "L1");
    QCOMPARE(l1->m_iOff, 1);
    QCOMPARE(l1->m_Color, White);
}

// Cells that are no numbers, or places and sizes beyond ten million scene
// units, are named once by each diagram window and their rows are drawn by
// neither (a bus at x="1e30" used to vanish); a comma is the point.
void TestRegimShow::absurdCellsAreRefused()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    QByteArray d = fixtureBytes("regime_view/Sxema_base.xml");
    // Each pair is a piece of the fixture and its spoilt form. The pieces begin with enough of the
    // row to be found at the intended element. The row at x = -30 is the exception: its comma is
    // valid and it has to be drawn.
    const QVector<QPair<QByteArray, QByteArray>> spoilt = {
        {"<Node x=\"100\" y=\"100\" w=\"120\" h=\"6\"", "<Node x=\"100\" y=\"100\" w=\"1e12\" h=\"-1e12\""},
        {"<Node x=\"400\" y=\"100\"", "<Node x=\"nan\" y=\"inf\""},
        {"<Node x=\"400\" y=\"300\"", "<Node x=\"2e7\" y=\"300\""},
        {"<Node x=\"-30\" y=\"300\"", "<Node x=\"-30,5\" y=\"300\""},
        {"<Node x=\"1700\" y=\"700\"", "<Node x=\"1e30\" y=\"700\""},
        {"points=\"160,100 300,60 460,100\"", "points=\"160,100 1e39,60 300,inf 460,100\""},
        {"w=\"20\" h=\"40\" u_vn=\"110\" u_nn=\"10\" key=\"T2\" rotate=\"0\" type=\"0\"",
         "w=\"99999999999\" h=\"inf\" u_vn=\"110\" u_nn=\"10\" key=\"T2\" rotate=\"-1e30\" type=\"7e9\""},
        {"size=\"12\" rotate=\"0\"", "size=\"12.5\" rotate=\"4e9\""}};
    for (const auto& p : spoilt) {
        // Checked first, since a replacement that finds nothing would leave the cell intact
        // without a word.
        QVERIFY(d.contains(p.first));
        d.replace(p.first, p.second);
    }
    QVERIFY(wd.write("Sxema_base.xml", d));
    DialogRecorder rec;
    CGraph_DMS editor("Edit", nullptr);
    const Places drawn = editorPlaces(editor.scene());
    Window w;
    const Places shown = regimePlaces(w->m_pScene);
    QStringList all;
    // The same file read directly, without a window. It gives the lines from which the expected
    // box is built, and their number is then fixed at 13.
    for (const BadNumber& b : ReadSxem(false).bad)
        all << badNumberLine(b);
    QCOMPARE(all.size(), 13);
    QVERIFY(all.first().startsWith("Слишком большое число в файле Sxema_base.xml: узел 1, столбец w = \"1e12\""));
    const QString named = refusedBox(all, "Элементы с такими ячейками не показаны на схеме");
    // Once from the editor and once from the regime window; both read the same file.
    QCOMPARE(rec.texts().count(named), 2);
    // Every cell in task.log, by each window.
    QCOMPARE(wd.read("task.log").count('\n'), 2 * 13);
    // The blank after the key is needed: without it "bus 1" would match the rows of a bus 10 as
    // well. Returning the rows found makes a failure show which of them was drawn.
    auto refused = [](const QStringList& all) {
        QStringList out;
        for (const QString& e : all)
            for (const char* start : {"bus 1 ", "bus 2 ", "bus 3 ", "bus 6 ", "line L1 ", "tr2 T2 ", "text "})
                if (e.startsWith(start))
                    out << e;
        return out;
    };
    QCOMPARE(refused(drawn.elements), QStringList());
    QCOMPARE(refused(shown.elements), QStringList());
    RegimScene* s = w->m_pScene;
    QCOMPARE(byKey<BussItem>(s, RegimItem::Bus, "4")->pos(), QPointF(-30.5, 300));
    // L5 is drawn although both buses it joins are refused, because a line takes its place from
    // its own points.
    QVERIFY(byKey<VLKLs_Item>(s, RegimItem::Line, "L5"));
    // The scene keeps to what is drawn.
    QVERIFY(s->sceneRect().right() < 1e5);
}

// A diagram row with an attribute that stands for no column is named once
// by each diagram window, in the box and in task.log, and drawn as the
// intact row; the editor's save writes the row's cells as they were
// (without the attribute, which the box named).
void TestRegimShow::attributeOfNoColumnNamedRowDrawn()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    for (const char* f : {"kat_lin.xml", "kat_tr.xml"})
        QVERIFY(wd.copyFixture(QString("reference/") + f, f));
    Places intactEditor, intactRegime;
    const ReadSxem intact(false);
    // The expected row is addressed by its number further on, so the test first makes sure that
    // row 2 is bus 3.
    QCOMPARE(intact.nodes[2][SxNodeCol::key], QString("3"));
    SxemaLin intactSaved;
    {
        DialogRecorder quiet;
        Window w;
        intactRegime = regimePlaces(w->m_pScene);
        CGraph_DMS editor("Edit", nullptr);
        intactEditor = editorPlaces(editor.scene());
        // The intact diagram is saved by the editor as well, since a save may write more than was
        // read. The later save is compared with this one and not with the fixture.
        editor.SaveXmLButton->click();
        QCOMPARE(quiet.texts(), QStringList{"Данные сохранены"});
        intactSaved = ReadSxem(false);
    }
    // Starts from the fixture again, because the save above has rewritten the file in the
    // directory.
    QByteArray d = fixtureBytes("regime_view/Sxema_base.xml");
    const QByteArray bus3 = "<Node x=\"400\" y=\"300\" w=\"100\" h=\"6\" key=\"3\"";
    QVERIFY(d.contains(bus3));
    d.replace(bus3, bus3 + " layer=\"2\"");
    QVERIFY(wd.write("Sxema_base.xml", d));
    // No log exists so far, so each line found later comes from the altered diagram.
    QVERIFY(!wd.exists("task.log"));

    const QString line = "Неизвестный атрибут в файле Sxema_base.xml: узел 3, атрибут layer = \"2\"";
    const QString named = line + "\nВсего неизвестных атрибутов: 1 (подробности в task.log)\nЭти атрибуты не прочитаны";
    DialogRecorder rec;
    CGraph_DMS editor("Edit", nullptr);
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QCOMPARE(rec.texts(), QStringList{named});
    QCOMPARE(QString::fromUtf8(wd.read("task.log")), line + "\n");
    QCOMPARE(editorPlaces(editor.scene()).elements, intactEditor.elements);

    {
        Window w;
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.w.get()));
        QCOMPARE(regimePlaces(w->m_pScene).elements, intactRegime.elements);
        // Drawn again for another view: said once.
        w->m_pVidCombo->setCurrentIndex(2);
        w->m_pVidCombo->setCurrentIndex(0);
        QCOMPARE(rec.texts(), (QStringList{named, named}));
        QCOMPARE(QString::fromUtf8(wd.read("task.log")), line + "\n" + line + "\n");
    }

    // The editor has lost the focus to the regime window, and the real mouse click below is meant
    // for an active window.
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    rec.clear();
    QTest::mouseClick(editor.SaveXmLButton, Qt::LeftButton);
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});
    const ReadSxem saved(false);
    QCOMPARE(saved.nodes, intactSaved.nodes);
    // Beyond being equal to the other save, the row of bus 3 is the one first read: dropping the
    // attribute did not cost it a cell.
    QVERIFY(saved.nodes.contains(intact.nodes[2]));
    QCOMPARE(saved.otherAttributes.size(), 0);
}

// A network the size of a grid company's, drawn to the end: its places run
// into millions of units. Both windows read back every element where the
// drawing put it, and the editor's plain save keeps them all.
void TestRegimShow::wholeLargeDiagramReadsBack()
{
    TestWorkDir wd;
    QVERIFY(writeWorkDir(wd.path().chopped(1), generateNetwork(50000, 1)));
    QVERIFY(wd.copyFixture("regime_view/sxtool.xml", "sxtool.xml"));
    DialogRecorder rec;
    Places drawn;
    int buses = 0, lines = 0, transformers = 0;
    {
        DiagramScene s(nullptr);
        s.m_iBuild = 1;
        s.CalcModel();
        // The same steps as in generatedDir, with a higher bound for the larger network.
        for (int i = 0; i < 1000000 && (s.m_iNodeLeft > 0 || s.m_iOrderPos < s.m_Order.size()); ++i)
            s.AddPST();
        s.AddPST();
        // The loop may also end by its bound; this tells that the drawing is really finished.
        QCOMPARE(s.m_iNodeLeft, 0);
        drawn = editorPlaces(&s);
        // Both windows read path points in single precision.
        for (QString& e : drawn.elements) {
            // Rounds the expected points the way the reader does. Near two million a float moves
            // in steps of 0.125, so 2000000.3 is read back as 2000000.25, and an exact comparison
            // would fail without this. The first two parts are the word "line" and the key.
            if (!e.startsWith("line "))
                continue;
            QStringList parts = e.split(' ');
            for (int i = 2; i < parts.size(); ++i) {
                const QStringList xy = parts[i].split(',');
                parts[i] = n(float(xy.value(0).toDouble())) + "," + n(float(xy.value(1).toDouble()));
            }
            e = parts.join(' ');
        }
        double right = 0;
        for (QGraphicsItem* it : s.items()) {
            // A comparison adds 1 when it holds and 0 otherwise.
            buses += it->type() == SxItem::Bus;
            lines += it->type() == SxItem::Line;
            transformers += it->type() == SxItem::Transf2 || it->type() == SxItem::Transf3;
            right = qMax(right, it->scenePos().x());
        }
        // Makes sure that the places reach into seven digits, where a number written with too few
        // of them would come back changed.
        QVERIFY2(right > 2e6, qPrintable(n(right)));
        SxemaLin r;
        s.fillRecord(r);
        QVERIFY(saveSxemaXML(r));
    }
    QVERIFY2(buses > 40000 && lines > 40000 && transformers > 4000,
             qPrintable(QString("%1 %2 %3").arg(buses).arg(lines).arg(transformers)));
    const QString unread = "в файле Sxema_base.xml";
    // Looks for the file's name in each box, so any complaint about a cell or a row of the diagram
    // is caught whatever its wording. The text is cut to 300 characters, as such a box could be
    // very long.
    auto noneUnread = [&] {
        for (const QString& t : rec.texts())
            QVERIFY2(!t.contains(unread), qPrintable(t.left(300)));
    };
    noneUnread();
    // Kept before the editor saves, because that overwrites the same file.
    const QByteArray written = wd.read("Sxema_base.xml");
    {
        CGraph_DMS editor("Edit", nullptr);
        noneUnread();
        QCOMPARE(editorPlaces(editor.scene()).elements, drawn.elements);
        editor.SaveXmLButton->click();
        QCOMPARE(rec.texts().last(), QString("Данные сохранены"));
    }
    // Saved again by the editor: the same places, now with their labels.
    const QByteArray resaved = wd.read("Sxema_base.xml");
    QCOMPARE(resaved.count("<Node "), written.count("<Node "));
    QCOMPARE(resaved.count("<Line "), written.count("<Line "));
    // The common beginning of the tag, so both kinds of transformer are counted together.
    QCOMPARE(resaved.count("<Transf"), written.count("<Transf"));
    Window w;
    noneUnread();
    // This window reads the file saved by the editor, so the places have by now passed through two
    // writings and two readings.
    QCOMPARE(regimePlaces(w->m_pScene).elements, drawn.elements);
}

void TestRegimShow::steadyStateFromTheWindow()
{
    TestWorkDir wd;
    steadyTask(wd);
    QVERIFY(wd.copyFixture("regime_view/Sxema_base.xml", "Sxema_base.xml"));
    DialogRecorder rec;
    Window w;
    // No regime yet: the model's voltages.
    RegimScene* s = w->m_pScene;
    const int n2 = s->m_NodeIndex.value("2");
    // With no regime file the model's own 110.0 is used, an exact number that a calculated voltage
    // will hardly repeat. The check after the run relies on this.
    QCOMPARE(s->m_NodeU[n2], 110.0);
    w->m_pVidCombo->setCurrentIndex(2);
    // The line is switched off before the run, so the calculation is made with a switched element
    // and the list has to survive the rebuild that follows.
    s->slot_LineDisconnect("1");
    QVERIFY(!wd.exists("regim.xml"));
    w->UrAction->click();
    // The calculation wrote the regime, and the rebuild in mode 0 shows it.
    QVERIFY(wd.exists("regim.xml"));
    QCOMPARE(w->m_pVidCombo->currentIndex(), 0);
    QCOMPARE(w->m_iVid, 0);
    QVERIFY(s->m_NodeU[n2] != 110.0);
    // A wide range on purpose: it catches a failed or unread result without tying the test to the
    // last digits of the solution.
    QVERIFY(s->m_NodeU[n2] > 90 && s->m_NodeU[n2] < 130);
    QVERIFY(!w->m_pSplash->isVisible());
    QCOMPARE(w->m_pSplash->m_pLabel->text(), QString("Расчет УР"));
    QVERIFY(w->m_pShowReport->isVisible());
    QCOMPARE(w->m_pShowReport->windowTitle(), QString("Отчет УР"));
    // The report is filled through a string list model. The cast gives null for another kind of
    // model, which the next check reports before it is used.
    auto* model = qobject_cast<QStringListModel*>(w->m_pShowReport->ShowView->model());
    QVERIFY(model);
    QCOMPARE(model->stringList().size(), 1);
    QVERIFY2(model->stringList().first().startsWith("Нагрузка: всего"), qPrintable(model->stringList().first()));
    QCOMPARE(s->m_OffList, QStringList{"1"}); // the list stays with the scene
    // A failed calculation says it failed in one box with its reason and
    // lists nothing, neither an empty list nor the last one.
    QVERIFY(wd.write("uzl.xml", "<Nodes><Node number=\"1\" Unom=\"110\" U=\"0\" type=\"\"/></Nodes>"));
    rec.clear();
    w->UrAction->click();
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.texts().last().split('\n').first(), QString("Расчет УР не выполнен (подробности в task.log)"));
    QVERIFY2(rec.texts().last().split('\n').size() > 1, qPrintable(rec.texts().last()));
    QVERIFY(!w->m_pShowReport->isVisible());
    model = qobject_cast<QStringListModel*>(w->m_pShowReport->ShowView->model());
    // The hidden report still holds the one row of the earlier run; nothing was added by the
    // failed one.
    QCOMPARE(model->stringList().size(), 1);
}

// A node at 15.2 kV behind a 35/10 kV transformer fails the data check:
// one box says so with the reason the run logged, task.log holds it, and
// nothing is written from the regime before. The regime drawn, which no
// longer matches the network, is told about once.
void TestRegimShow::failedRunTellsItsReason()
{
    TestWorkDir wd;
    steadyTask(wd);
    QVERIFY(wd.copyFixture("regime_view/Sxema_base.xml", "Sxema_base.xml"));
    DialogRecorder rec;
    Window w;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(&*w));
    QTest::mouseClick(w->UrAction, Qt::LeftButton);
    QVERIFY(wd.exists("regim.xml"));
    const QString page = "html/Анализ перегруженных элементов сети.html";
    // Both outputs of the good run are kept as bytes, so that the failed runs can be shown to
    // leave them exactly as they were.
    const QByteArray regime = wd.read("regim.xml"), analysis = wd.read(page);
    QByteArray uzl = wd.read("uzl.xml");
    const QByteArray node6 = "name=\"Завод 10\" raion=\"7\" type=\"\" Unom=\"10\"";
    QVERIFY(uzl.contains(node6));
    uzl.replace(node6, "name=\"Завод 10\" raion=\"7\" type=\"\" Unom=\"15.2\"");
    QVERIFY(wd.write("uzl.xml", uzl));
    // Run twice, because the second failure must not be quieter or louder than the first: again
    // one box with its full reason.
    for (int run = 0; run < 2; ++run) {
        rec.clear();
        QTest::mouseClick(w->UrAction, Qt::LeftButton);
        QCOMPARE(rec.count(), 1);
        const QStringList box = rec.texts().first().split('\n');
        QCOMPARE(box.value(0), QString("Расчет УР не выполнен (подробности в task.log)"));
        QVERIFY2(box.contains("Ошибка при контроле исходной информации"), qPrintable(box.join('|')));
        QVERIFY2(box.contains("Неверный КТТ, ветвь Т Завод"), qPrintable(box.join('|')));
        QVERIFY(wd.read("task.log").contains("Неверный КТТ, ветвь Т Завод"));
        QCOMPARE(wd.read("regim.xml"), regime);
        QCOMPARE(wd.read(page), analysis);
        QVERIFY(!w->m_pShowReport->isVisible());
    }
}

// A second click on "Расчет УР", waiting while the first runs (the splash
// lets events in), computes nothing more than the one click.
void TestRegimShow::steadyStateRunsOnce()
{
    TestWorkDir wd;
    steadyTask(wd);
    QVERIFY(wd.copyFixture("regime_view/Sxema_base.xml", "Sxema_base.xml"));
    DialogRecorder rec;
    Window w;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(&*w));
    int solves = 0;
    UrProbe::install([&solves](const char* step, bool begin, int) {
        // The probe is told of the beginning and the end of a step, and counting the beginnings
        // alone gives one for each solve. The name is compared as a QByteArray, by its contents
        // and not by its address.
        if (begin && QByteArray(step) == "newton")
            ++solves;
    });
    QTest::mouseClick(w->UrAction, Qt::LeftButton);
    // One click may solve more than once, so its count is measured and not assumed to be 1.
    const int one = solves;
    QVERIFY(one > 0);
    solves = 0;
    // Both clicks are put in the queue before either is handled. The first starts the calculation
    // and the second is delivered while that is running.
    postClick(w->UrAction);
    postClick(w->UrAction);
    QCoreApplication::processEvents();
    // A second round, so that a click merely put off by the first would still be carried out and
    // counted.
    QCoreApplication::processEvents();
    // The probe refers to a local variable and has to be taken out before this function ends.
    UrProbe::install(nullptr);
    QCOMPARE(solves, one);
    // A run that returned early without undoing its wait cursor would leave one behind.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestRegimShow::panels()
{
    CparamShow p;
    QSignalSpy spy(&p, &CparamShow::signalCheckParamButton);
    // The test connects the button itself. Were it already connected inside the panel, a click
    // would send the signal twice and the next takeFirst would return the older one.
    connect(p.CheckParamButton, SIGNAL(clicked()), &p, SLOT(Param_OK()));
    QVERIFY(p.checkU->isChecked());
    QVERIFY(p.checkLin_P->isChecked());
    p.CheckParamButton->click();
    QCOMPARE(spy.takeFirst(), (QList<QVariant>{0, 0}));
    p.CheckNone->setChecked(true);
    p.CheckLineNone->setChecked(true);
    p.CheckParamButton->click();
    // -1 means no labels, the value slot_ParamView takes for none.
    QCOMPARE(spy.takeFirst(), (QList<QVariant>{-1, -1}));
    p.checkXX->setChecked(true);
    p.checkLin_dU->setChecked(true);
    p.Param_OK();
    QCOMPARE(spy.takeFirst(), (QList<QVariant>{3, 3}));
    QCOMPARE(p.windowTitle(), QString("Режимные параметры"));
    CmenuLine ml;
    QSignalSpy line(&ml, &CmenuLine::signalLineMenu);
    ml.Off_OK();
    ml.On_OK();
    // 0 for off and 1 for on, the codes that slot_LineExec expects. Both menus use the same ones.
    QCOMPARE(line.at(0).at(0).toInt(), 0);
    QCOMPARE(line.at(1).at(0).toInt(), 1);
    QCOMPARE(ml.OffButton->text(), QString("Отключить линию"));
    CmenuTr mt;
    QSignalSpy tr(&mt, &CmenuTr::signalTrMenu);
    mt.Off_OK();
    mt.On_OK();
    QCOMPARE(tr.at(0).at(0).toInt(), 0);
    QCOMPARE(tr.at(1).at(0).toInt(), 1);
    QCOMPARE(mt.OnButton->toolTip(), QString("Включить трансформатор со стороны ВН"));
    CSplashScreen sp;
    QCOMPARE(sp.m_pLabel->text(), QString("Идет работа..."));
    QVERIFY(!sp.m_pLabelPix->pixmap()->isNull());
}

void TestRegimShow::opensWithinTheScreen_data()
{
    QTest::addColumn<bool>("editor");
    QTest::newRow("regime diagram") << false;
    QTest::newRow("diagram editor") << true;
}

void TestRegimShow::opensWithinTheScreen()
{
    QFETCH(bool, editor);
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    // The cast gives the two branches a common type, since the windows are different classes.
    std::unique_ptr<QWidget> w(editor ? static_cast<QWidget*>(new CGraph_DMS("Edit", nullptr))
                                      : new CRegimShow("View", nullptr));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // The available area leaves out task bars and panels, and the frame includes the title bar, so
    // the window has to fit as the user sees it.
    const QRect area = w->screen()->availableGeometry();
    QVERIFY2(area.contains(w->frameGeometry()),
             qPrintable(QString("%1x%2 on %3x%4").arg(w->width()).arg(w->height()).arg(area.width()).arg(area.height())));
}

namespace {
// The widgets of a window whose text does not fit them, or that stand
// partly outside their parent.
QStringList clippedIn(QWidget* top)
{
    QStringList out;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        // Hidden widgets may never have been laid out, so their sizes tell nothing. Names
        // beginning with "qt_" belong to parts that Qt makes inside its own widgets.
        if (!w->isVisible() || w->objectName().startsWith("qt_"))
            continue;
        const QFontMetrics fm(w->font());
        // A widget's geometry is given in its parent's coordinates, so it can be compared with the
        // parent's rectangle directly.
        bool bad = w->parentWidget() && !w->parentWidget()->rect().contains(w->geometry());
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            // Asks the style for the space left for text, without the arrow. Each item is measured
            // and not just the current one, because any of them may be chosen later.
            const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
            for (int i = 0; i < c->count(); ++i)
                bad = bad || fm.horizontalAdvance(c->itemText(i)) > field.width() || fm.height() > field.height() + 2;
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            // A label with several lines needs the width of its longest one and the height of them
            // all.
            int width = 0;
            const QStringList lines = l->text().split('\n');
            for (const QString& line : lines)
                width = qMax(width, fm.horizontalAdvance(line));
            bad = bad || (!l->text().isEmpty() && (width > l->contentsRect().width() ||
                                                   lines.size() * fm.height() > l->contentsRect().height() + 2));
        } else if (qobject_cast<QRadioButton*>(w)) {
            // The size hint includes the round mark beside the text, which the text width alone
            // would leave out.
            bad = bad || w->sizeHint().width() > w->width();
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            // Eight pixels are kept for the button's edges; the group box below keeps 16 for its
            // title.
            bad = bad || fm.horizontalAdvance(b->text()) + 8 > b->width() || fm.height() > b->height();
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            bad = bad || QFontMetrics(g->font()).horizontalAdvance(g->title()) + 16 > g->width();
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            bad = bad || fm.height() > e->contentsRect().height();
        }
        if (bad)
            out << w->objectName();
    }
    return out;
}
}

void TestRegimShow::nothingClipped()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    Window w;
    w->resize(1600, 1000);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.w.get()));
    // The layout may refuse a size that is too small for it. Without this check the result would
    // be about another size than the one asked for.
    QCOMPARE(w->size(), QSize(1600, 1000));
    QCOMPARE(clippedIn(w.w.get()), QStringList());
    QTest::mouseClick(w->m_pViewButton, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(w->m_pParamShow));
    QCOMPARE(clippedIn(w->m_pParamShow), QStringList());
    w->m_pParamShow->hide();
    for (QWidget* menu : QList<QWidget*>{w->m_pMenuLine, w->m_pMenuTr}) {
        menu->show();
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QCOMPARE(clippedIn(menu), QStringList());
        menu->hide();
    }
}

void TestRegimShow::navigation()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    const int oldNavi = NaviW;
    // A fixed navigator width makes the factor in the check below known: 1820 / 500 = 3 in whole
    // numbers, so 250 leads to 750.
    NaviW = 500;
    {
        Window w;
        QVERIFY(w->NavigateButton->isEnabled()); // right bound 1820
        const int before = navigators().size();
        w->NavigateButton->click();
        w->NavigateButton->click();
        // Each click opens another navigator and does not bring back the first.
        QCOMPARE(navigators().size(), before + 2);
        QVERIFY(wd.exists("scene.png"));
        // Made small so that the view can scroll; in a view wider than the scene the centre could
        // not move to the clicked place.
        w->resize(400, 300);
        w->show();
        emit navigators().last()->clicked(QPointF(250, 100));
        const QPointF centre = w->m_pView->mapToScene(w->m_pView->viewport()->rect().center());
        QVERIFY(qAbs(centre.x() - 750) < 3); // 250 x (1820 / 500 in whole numbers)
        // Deletes the navigators so that none is left for the tests that follow. The loop runs
        // over a list made once, which the deletions do not change.
        for (CNavigate* n : navigators())
            delete n;
    }
    // A diagram narrower than 1550 keeps the button disabled.
    wd.write("Sxema_base.xml", "<OS_sxemes><Node x=\"100\" y=\"100\" w=\"20\" h=\"5\" key=\"1\"/></OS_sxemes>");
    {
        Window w;
        QVERIFY(!w->NavigateButton->isEnabled());
    }
    // NaviW is a global, so the value found at the start is put back for the other tests.
    NaviW = oldNavi;
}

void TestRegimShow::mainWindowOpensIt()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    DialogRecorder rec;
    Velmor main;
    // Boxes shown while the main window was starting are not part of this test.
    rec.clear();
    main.findChild<QAction*>("ViewGraph")->trigger();
    // A QPointer becomes null when the window is deleted, which is how the test tells closing from
    // deleting.
    QPointer<CRegimShow> first = main.m_pRegimShow;
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QVERIFY(!first->parent());
    QCOMPARE(rec.count(), 0);
    first->close(); // only hides
    QVERIFY(first);
    main.findChild<QAbstractButton*>("Sx_Show")->click();
    // Opening it again deletes the hidden window and makes a new one, so the files are read
    // afresh.
    QVERIFY(!first);
    QVERIFY(main.m_pRegimShow);
    // Back to the editor after a Yes.
    rec.buttons.enqueue(QMessageBox::Yes);
    QPointer<CRegimShow> second = main.m_pRegimShow;
    second->EditGraphAction->click();
    QCOMPARE(rec.texts().value(0), QString("Перейти в режим редактирования?"));
    QCOMPARE(rec.titles().value(0), QString("Подтверждение действия"));
    QVERIFY(main.m_pGraphDMS);
    QVERIFY(!second->isVisible());
    delete second.data();
    // The main window's own pointer has to follow a deletion made elsewhere; otherwise the next
    // opening would use a dead window.
    QVERIFY(!main.m_pRegimShow);
}

// The window opened before the first calculation and rebuilt after it, and
// then over a regime of another network: each line keeps the width and,
// in the scheme view, the colour of its class in the network; a value of
// the regime before does not outlive it (bus 1 red by its generation).
void TestRegimShow::linesTakeWidthOfRegimeShown()
{
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    QVERIFY(QFile::remove(wd.file("regim.xml")));
    DialogRecorder rec;
    Window w;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.w.get()));
    RegimScene* s = w->m_pScene;
    const int thin = s->m_SLine.value(0);
    const int wide = s->m_SLine.value(s->voltageClass(110));
    // If both classes had the same width, the checks below could not tell a right width from a
    // default one.
    QVERIFY(wide != thin);
    QCOMPARE(byKey<VLKLs_Item>(s, RegimItem::Line, "L1")->m_dWidth, double(wide));
    // The scheme view draws widths by S; colours by the class.
    auto look = [&](const char* key) { return byKey<VLKLs_Item>(s, RegimItem::Line, key)->m_Color.name(); };
    const QString l1 = s->m_ColorU.value(s->voltageClass(110)).name();
    const QString l5 = s->m_ColorU.value(s->voltageClass(10)).name();
    w->m_pVidCombo->setCurrentIndex(2);
    QCOMPARE(look("L1"), l1);
    QCOMPARE(look("L5"), l5);
    // The regime appears while the window is open, as after a first calculation, and the next
    // change of view has to take it up.
    QVERIFY(wd.copyFixture("regime_view/regim.xml", "regim.xml"));
    w->m_pVidCombo->setCurrentIndex(1);
    QCOMPARE(byKey<VLKLs_Item>(s, RegimItem::Line, "L1")->m_dWidth, double(wide));
    w->m_pVidCombo->setCurrentIndex(2);
    QCOMPARE(look("L1"), l1);
    QCOMPARE(look("L5"), l5);
    QCOMPARE(byKey<BussItem>(s, RegimItem::Bus, "1")->m_Color, Red);
    // A regime of another network in its place: drawn as a fresh open
    // draws it.
    QByteArray other = wd.read("regim.xml");
    // Node 1 is now missing from the regime, so whatever bus 1 still showed of its generation
    // would be a leftover of the file before.
    other.replace("id=\"1\"", "id=\"901\"");
    QVERIFY(wd.write("regim.xml", other));
    QFile f(wd.file("regim.xml"));
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Dated ahead, so that the replaced file cannot carry the time of the one already read.
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    w->m_pVidCombo->setCurrentIndex(0);
    w->m_pVidCombo->setCurrentIndex(2);
    const Places replaced = regimePlaces(s);
    QStringList colours;
    // Colour and width are gathered together with the key. The order of the items does not matter
    // here, and both lists are sorted before they are compared.
    for (QGraphicsItem* it : s->items(Qt::AscendingOrder))
        if (auto* b = dynamic_cast<BussItem*>(it))
            colours << b->m_Key + " " + b->m_Color.name();
        else if (auto* l = dynamic_cast<VLKLs_Item*>(it))
            colours << l->m_Key + " " + l->m_Color.name() + " " + QString::number(l->m_dWidth);
    Window fresh;
    fresh->m_pVidCombo->setCurrentIndex(2);
    QStringList freshColours;
    for (QGraphicsItem* it : fresh->m_pScene->items(Qt::AscendingOrder))
        if (auto* b = dynamic_cast<BussItem*>(it))
            freshColours << b->m_Key + " " + b->m_Color.name();
        else if (auto* l = dynamic_cast<VLKLs_Item*>(it))
            freshColours << l->m_Key + " " + l->m_Color.name() + " " + QString::number(l->m_dWidth);
    colours.sort();
    freshColours.sort();
    QCOMPARE(colours, freshColours);
    // Comparing the two windows would miss an error they share, so the leftover named above is
    // also checked by itself.
    QVERIFY(byKey<BussItem>(s, RegimItem::Bus, "1")->m_Color != Red);
    QCOMPARE(regimePlaces(fresh->m_pScene).labels, replaced.labels);
}

// A width of the drawing settings: a comma is the point, anything else is
// named by each diagram window when it opens.
void TestRegimShow::drawingSettingsCells_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("width"); // -1: named
    // With the comma read as a point this is 3.0, a whole number and therefore a valid width.
    // "2.5" below is a number as well, but not a whole one, and is refused.
    QTest::newRow("comma") << QByteArray("3,0") << 3;
    QTest::newRow("x") << QByteArray("x") << -1;
    QTest::newRow("fraction") << QByteArray("2.5") << -1;
    // Too large for a double, so it cannot be taken as a number although its form is right.
    QTest::newRow("1e999") << QByteArray("1e999") << -1;
}

void TestRegimShow::drawingSettingsCells()
{
    QFETCH(QByteArray, text);
    QFETCH(int, width);
    TestWorkDir wd;
    QVERIFY(fillRegimeDir(wd));
    QByteArray t = wd.read("sxtool.xml");
    const QByteArray first = "<sxtool unom=\"0\" color=\"rgb(0,100,200)\" w_bus=\"60\" h_bus=\"6\" s_line=\"1\"";
    QVERIFY(t.contains(first));
    // The pattern is copied before it is changed, because replace() alters the array it is called
    // on. Naming the whole start of the row makes sure that class 0 is the one hit.
    QVERIFY(wd.write("sxtool.xml", t.replace(first, QByteArray(first).replace("s_line=\"1\"", "s_line=\"" + text + "\""))));
    DialogRecorder rec;
    CGraph_DMS editor("Edit", nullptr);
    Window w;
    // Boxes about other files are left aside.
    const QStringList named = rec.texts().filter("sxtool.xml");
    if (width >= 0) {
        QCOMPARE(named, QStringList());
        QCOMPARE(w->m_pScene->m_SLine.value(0), width);
        return;
    }
    const QString cellText = "в файле sxtool.xml: класс 0, столбец s_line = \"" + QString(text) + "\"";
    QCOMPARE(named.size(), 2);
    for (const QString& n : named) {
        const QString line = n.section('\n', 0, 0);
        QVERIFY2(line.endsWith(cellText), qPrintable(n));
        // Rebuilds the expected box from the first line it shows. The rest of the text is so
        // compared in full, while the beginning of that line may differ between the kinds of bad
        // cell.
        QCOMPARE(n, refusedBox({line}, "Такие размеры взяты равными 0", false));
    }
}

VELMOR_TEST_MAIN_GUI(TestRegimShow)
#include "tst_regimshow.moc"
