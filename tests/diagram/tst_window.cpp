// The editor window and its controls, the navigation window, the drawing
// settings dialog, and how the main window opens them.

#include "cgraph_dms.h"
#include "cnavigate.h"
#include "csxtool.h"
#include "diagramscene.h"
#include "helper_diagram.h"
#include "netgen.h"
#include "nettables.h"
#include "safefile.h"
#include "sxemafile.h"
#include "testsupport.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QValidator>
#include <QtTest>
#include <algorithm>

namespace {

// Looks for an action of that object name first and for a button only if there is none, so one
// helper serves the menu and the toolbar. QFAIL returns from this helper alone: the calling test
// is marked failed but runs on, which is why callers check the window pointer right afterwards.
void trigger(Velmor& w, const char* name)
{
    if (auto* a = w.findChild<QAction*>(name))
        a->trigger();
    else if (auto* b = w.findChild<QAbstractButton*>(name))
        b->click();
    else
        QFAIL(name);
}

// The navigation windows are found among the application's top-level widgets, whichever test
// opened them. Qt promises no order for that list, so an index into the result does not tell which
// window was opened first.
QList<CNavigate*> navigators()
{
    QList<CNavigate*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* n = qobject_cast<CNavigate*>(w))
            out << n;
    }
    return out;
}

// The centre is taken in whole viewport pixels and then mapped to the scene, so it can be off by a
// fraction of a pixel or more when zoomed out. Callers therefore compare a distance with a small
// limit instead of testing for equality.
QPointF viewCentre(QGraphicsView* v)
{
    return v->mapToScene(v->viewport()->rect().center());
}

// Keys are given from 1 in the order of the points, so the first point belongs to node "1" of the
// table written by writeNet, the second to "2" and so on. It replaces the whole Sxema_base.xml and
// has to run before the editor is constructed, since the constructor reads the file.
void storedNodes(TestWorkDir& wd, const QList<QPointF>& at)
{
    QByteArray xml = "<OS_sxemes>";
    int k = 1;
    for (const QPointF& p : at)
        xml += QString("<Node x=\"%1\" y=\"%2\" w=\"20\" h=\"5\" key=\"%3\" hide=\"2\"/>")
                   .arg(p.x())
                   .arg(p.y())
                   .arg(k++)
                   .toUtf8();
    xml += "</OS_sxemes>";
    wd.write("Sxema_base.xml", xml);
}

} // namespace

// Each test works in a directory of its own, set up before the window that reads it. Locals are
// destroyed in reverse order, so the window goes before the directory and the dialog recorder it
// may still use. Answers to questions are queued in the recorder before the press that raises the
// dialog.
class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void modes_data();
    void modes();
    void rejectedModel();
    void navigateButtonThreshold();
    void zoom();
    void fitting();
    void rotation();
    void stacking();
    void stackingKeptOverSaves();
    void stackingKeptAtLargeSize();
    void search();
    void searchLine();
    void foundIsSelected_data();
    void foundIsSelected();
    void saveReportsEveryFile_data();
    void saveReportsEveryFile();
    void unreadRowsStay_data();
    void unreadRowsStay();
    void rowsOfGoneElementsStay();
    void openedRecordIsTheSavedOne_data();
    void openedRecordIsTheSavedOne();
    void fontAndColour();
    void background();
    void labelsShownAndRefreshed();
    void navigator();
    void sxToolLoadAndSave();
    void sxToolColours();
    void mainWindowOpensEditor();
    void mainWindowOpensSxTool();
};

// Qt Test calls this before each test function and each data row. Both variables are globals that
// outlive the windows: zoom() leaves m_iScale at 2.0, and navigator() relies on NaviW being 500
// for the size of its picture.
void TestWindow::init()
{
    m_iScale = 1.0;
    NaviW = 500;
}

// The columns pair the mode text given to the constructor with the m_iBuild it must lead to.
// Adding is possible in every mode but "Edit".
void TestWindow::modes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("build");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("add");
    QTest::newRow("Edit") << "Edit" << 0 << "Режим редактирования схемы." << false;
    QTest::newRow("Create") << "Create" << 1
                            << "Режим создания новой схемы. Нажимайте на кнопку + , чтобы "
                               "вывести новые объекты"
                            << true;
    QTest::newRow("Update") << "Update" << 2
                            << "Режим обновления схемы. Нажимайте на кнопку + , чтобы вывести "
                               "отсутствующие объекты"
                            << true;
    // Mode names are matched with their case: "edit" is not "Edit", so it falls through to build 1
    // with adding enabled, as for "Create", but gets no window title.
    QTest::newRow("other") << "edit" << 1 << "" << true;
}

void TestWindow::modes()
{
    QFETCH(QString, mode);
    QFETCH(int, build);
    QFETCH(QString, title);
    QFETCH(bool, add);
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110}}, {});
    // The files have to be in place by now: the class list and the node table are read while the
    // window is constructed, and all that follows is checked without showing it.
    CGraph_DMS w(mode, nullptr);
    QCOMPARE(w.scene()->m_iBuild, build);
    QCOMPARE(w.windowTitle(), title);
    QCOMPARE(w.AddButton->isEnabled(), add);
    // 1750 by 850 where the screen has room (the test screen has less).
    QVERIFY(w.width() <= 1750 && w.height() <= 850);
    QVERIFY(w.screen()->availableGeometry().contains(w.geometry()));
    QCOMPARE(w.UnomCombo->count(), 11);
    QCOMPARE(w.UnomCombo->currentText(), QString("110 кВ"));
    QVERIFY(!w.UndoButton->isEnabled());
    QVERIFY(!w.RedoButton->isEnabled());
    QCOMPARE(w.sceneScaleCombo->currentText(), QString("100%"));
    QCOMPARE(w.comboClr->count(), 8);
    QCOMPARE(w.fontSizeCombo->itemText(9), QString("26"));
    // Only a drawn stored diagram sets the background.
    if (build != 1)
        QCOMPARE(w.m_pView->backgroundBrush().color(), QColor(0, 0, 0));
}

// Branch "1" runs from node 5 to node 7, and the table has no node 7. The window still opens, but
// with a critical message, an empty voltage list and its editing buttons off, so that a half-read
// model cannot reach the files.
void TestWindow::rejectedModel()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"5", 110}}, {{"1", "5", "7"}});
    CGraph_DMS w("Edit", nullptr);
    // The node numbers are padded to a fixed width in the message, so the runs of spaces are part
    // of the expected text.
    QCOMPARE(rec.texts(), QStringList{"Для ветви      5 -      7 нет узла      7"});
    QCOMPARE(rec.dialogs[0].icon, int(Dialogs::Icon::Critical));
    QCOMPARE(rec.titles(), QStringList{"Ошибка"});
    QCOMPARE(w.size(), QSize(1440, 849));
    QCOMPARE(w.UnomCombo->count(), 0);
    // Nothing that would replace the diagram or the tables can be pressed.
    for (QWidget* b : std::initializer_list<QWidget*>{w.SaveXmLButton, w.AddNode, w.AddButton,
                                                      w.DeleteButton, w.DelEmpty, w.UndoButton,
                                                      w.RedoButton})
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    // The window must be shown and active for the mouse clicks below to be delivered as a user's
    // would be. The recorder is cleared after that, so the empty list checked later speaks for the
    // two clicks and not for the message at opening.
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    rec.clear();
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    QTest::mouseClick(w.AddNode, Qt::LeftButton);
    QVERIFY(!wd.exists("Sxema_base.xml"));
    QCOMPARE(rec.texts(), QStringList());
    // The one node that was read is still there, and the click on the disabled add button has put
    // no second one beside it.
    QCOMPARE(w.scene()->m_Uzl.size(), 1);
    // Called past the disabled button: saving has to refuse by itself as well, since a caller
    // other than the button could reach it.
    w.SaveGraphToXML(QString());
    QVERIFY(!wd.exists("Sxema_base.xml"));
}

// The right edge is the rightmost node's x plus 300. With x = 1249 it is 1549 and navigation stays
// off; with x = 1250 it is 1550 and navigation turns on. The pair pins the limit from both sides,
// each with a fresh directory and window.
void TestWindow::navigateButtonThreshold()
{
    for (const int x : {1249, 1250}) {
        TestWorkDir wd;
        DialogRecorder rec;
        writeSxTool();
        writeNet({{"1", 110}}, {});
        storedNodes(wd, {QPointF(x, 10)});
        CGraph_DMS w("Edit", nullptr);
        QCOMPARE(w.scene()->m_iRight, x + 300);
        QCOMPARE(w.NavigateButton->isEnabled(), x == 1250);
    }
}

// The list position, the global m_iScale and the view's transform have to agree after every
// change, whether it comes from a button or from the list. The scale is a factor, not a
// percentage: 50% is 0.5. Each end of the list switches off the button that would step past it.
void TestWindow::zoom()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110}}, {});
    CGraph_DMS w("Edit", nullptr);
    w.Scale_minus->click();
    QCOMPARE(w.sceneScaleCombo->currentText(), QString("50%"));
    QCOMPARE(m_iScale, 0.5);
    w.sceneScaleCombo->setCurrentIndex(0);
    QCOMPARE(m_iScale, 0.12);
    QCOMPARE(w.m_pView->transform().m11(), 0.12);
    QVERIFY(!w.Scale_minus->isEnabled());
    // A disabled button ignores click(), so the slot is invoked by name to reach the code behind
    // it. At the first position it must stay at index 0 and not step to -1, which would leave the
    // list with no entry chosen.
    QMetaObject::invokeMethod(&w, "slot_Scale_minus");
    QCOMPARE(w.sceneScaleCombo->currentIndex(), 0);
    w.sceneScaleCombo->setCurrentIndex(5);
    QVERIFY(!w.Scale_plus->isEnabled());
    QVERIFY(w.Scale_minus->isEnabled());
    QCOMPARE(m_iScale, 4.0);
    QCOMPARE(w.m_pView->transform().m22(), 4.0);
    // One step down from the last position, index 5 with factor 4.0, lands on index 4 with factor
    // 2.0.
    w.Scale_minus->click();
    QCOMPARE(w.m_iScaleIndex, 4);
    QCOMPARE(m_iScale, 2.0);
}

// On an empty scene the fitted rectangle is 100 to either side of zero and 50 above and below it.
// With a bus at (-300, 400) the left edge becomes -300 - 100 = -400 and the height 400 + 100 =
// 500, while the top and the width stay as they were.
void TestWindow::fitting()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110}}, {});
    CGraph_DMS w("Edit", nullptr);
    w.SizeButton->click();
    QCOMPARE(w.scene()->sceneRect(), QRectF(-100, -50, 200, 100));
    w.scene()->BusAdd(QPointF(-300, 400), 20, 5, 1, 110, "1", "A", {}, "2", QPointF());
    w.SizeButton->click();
    QCOMPARE(w.scene()->sceneRect(), QRectF(-400, -50, 200, 500));
    QCOMPARE(w.scene()->m_iRight, 1200);
}

// A bus and a transformer turn in different ways: the bus swaps its width and height, the
// transformer adds 90 to an angle. One selected element turns at once, several need a Yes first,
// and none at all is quietly ignored.
void TestWindow::rotation()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110}, {"2", 110}}, {});
    CGraph_DMS w("Edit", nullptr);
    DiagramScene* s = w.scene();
    s->BusAdd(QPointF(0, 0), 120, 6, 1, 110, "1", "A", {}, "2", QPointF());
    s->TRAdd(QPointF(300, 0), 20, 40, 110, 10, "8", "T", 0, 0, "2", QPointF());
    BusItem* bus = busOf(s, "1");
    auto* tr = itemsOf<Transf2>(s, SxItem::Transf2)[0];
    w.RotateButton->click(); // nothing selected
    // The 120 by 6 bar becomes 6 by 120 with no dialog recorded, as it is the sole selected
    // element.
    bus->setSelected(true);
    w.RotateButton->click();
    QCOMPARE(rec.count(), 0);
    QCOMPARE(bus->rect(), QRectF(0, 0, 6, 120));
    tr->setSelected(true);
    // With two elements selected the answer No has to leave both untouched: the bar stays at 6 by
    // 120 from the turn before, and the transformer's angle stays 0.
    rec.buttons.enqueue(Dialogs::No);
    w.RotateButton->click();
    QCOMPARE(rec.texts(), QStringList{"Вы хотите повернуть несколько объектов?"});
    QCOMPARE(rec.titles(), QStringList{"Подтверждение действия"});
    QCOMPARE(bus->rect(), QRectF(0, 0, 6, 120));
    QCOMPARE(tr->m_iRotate, 0);
    rec.buttons.enqueue(Dialogs::Yes);
    w.RotateButton->click();
    QCOMPARE(bus->rect(), QRectF(0, 0, 120, 6));
    QCOMPARE(bus->m_iWidth, 120);
    // With the bus out of the selection the next four turns concern the transformer alone and
    // raise no question. Together with the confirmed turn that makes five.
    bus->setSelected(false);
    for (int i = 0; i < 4; ++i)
        w.RotateButton->click();
    // The stored angle is not wrapped at 360: five turns give 5 * 90 = 450, and the record for the
    // file holds "450" too. The drawn rotation is the same angle brought into one turn, 450 - 360
    // = 90.
    QCOMPARE(tr->m_iRotate, 450);
    QCOMPARE(tr->rotation(), 90.0);
    SxemaLin r;
    s->fillRecord(r);
    QCOMPARE(r.transf[0][SxTransfCol::rotate], QString("450"));
}

// The selected rectangle is placed 0.1 beyond the others: below the lowest at -1 gives -1.1, above
// the highest at 0 gives 0.1. Running it with the two z values exchanged shows that the result
// does not depend on which neighbour is met first.
void TestWindow::stacking()
{
    for (const bool reversed : {false, true}) {
        TestWorkDir wd;
        DialogRecorder rec;
        writeSxTool();
        writeNet({}, {});
        CGraph_DMS w("Edit", nullptr);
        DiagramScene* s = w.scene();
        // The three squares overlap each other, from 0 to 10, 5 to 15 and 8 to 18 on both axes, so
        // both neighbours share some area with the one being moved.
        auto* a = s->addRect(0, 0, 10, 10);
        auto* b = s->addRect(5, 5, 10, 10);
        auto* c = s->addRect(8, 8, 10, 10);
        b->setZValue(reversed ? -1.0 : 0.0);
        c->setZValue(reversed ? 0.0 : -1.0);
        // Without this flag setSelected has no effect on a graphics item, and the buttons would
        // find nothing to move.
        a->setFlag(QGraphicsItem::ItemIsSelectable);
        a->setSelected(true);
        w.sendBackButton->click();
        QCOMPARE(a->zValue(), -1.1);
        w.toFrontButton->click();
        QVERIFY(qAbs(a->zValue() - 0.1) < 1e-9);
    }
}

namespace {

// The buses under a point, the top one first.
QStringList busesAt(DiagramScene* s, const QPointF& p)
{
    QStringList keys;
    // QGraphicsScene::items returns the items under a point in descending stacking order, so the
    // keys need no sorting. Labels and other elements at the point are passed over, and the type
    // check is what makes the static_cast valid.
    for (QGraphicsItem* it : s->items(p))
        if (it->type() == SxItem::Bus)
            keys << static_cast<BusItem*>(it)->m_Key;
    return keys;
}

// The bus keys in the order of the file's rows, read afresh from disk. As that order carries the
// stacking, it is compared directly with what busesAt reports from the scene.
QStringList storedBuses()
{
    QStringList keys;
    for (const QStringList& r : ReadSxem().nodes)
        keys << r.value(SxNodeCol::key);
    return keys;
}

} // namespace

// Three bars on one spot, the file listing the top one first as the editor
// writes it: the first row is drawn on top, a bar put to the front stays
// there after saving and opening again, and any number of saves and
// openings keep the order.
void TestWindow::stackingKeptOverSaves()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110, "Узел 1"}, {"2", 110, "Узел 2"}, {"3", 110, "Узел 3"}}, {});
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OS_sxemes>\n";
    for (const char* key : {"1", "2", "3"})
        xml += QByteArray("<Node x=\"100\" y=\"100\" w=\"40\" h=\"6\" key=\"") + key
               + "\" xkt=\"0\" ykt=\"0\" hide=\"2\"/>\n";
    xml += "</OS_sxemes>\n";
    QVERIFY(wd.write("Sxema_base.xml", xml));
    // The bars are 40 by 6 at (100, 100), so this point lies 10 in and 3 down, inside all three of
    // them.
    const QPointF spot(110, 103);
    {
        // The window lives in a block of its own, so it is gone before the next opening and the
        // rounds below see just what was written to the file.
        CGraph_DMS w("Edit", nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        DiagramScene* s = w.scene();
        QCOMPARE(busesAt(s, spot), QStringList({"1", "2", "3"}));
        // Anything else left selected would be brought to the front together with bar 3 and spoil
        // the expected order.
        s->clearSelection();
        busOf(s, "3")->setSelected(true);
        QTest::mouseClick(w.toFrontButton, Qt::LeftButton);
        QCOMPARE(busesAt(s, spot), QStringList({"3", "1", "2"}));
        rec.clear();
        QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});
        QCOMPARE(storedBuses(), QStringList({"3", "1", "2"}));
    }
    // The first opening gives the bars their labels' places; from then on
    // a save changes nothing.
    QByteArray saved;
    // Round 0 takes the bytes its save produced, and rounds 1 and 2 compare theirs with the round
    // before. The order of the bars is checked in every round, both on the scene and in the file.
    for (int round = 0; round < 3; ++round) {
        CGraph_DMS w("Edit", nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(busesAt(w.scene(), spot), QStringList({"3", "1", "2"}));
        QVERIFY(!w.hasUnsavedChanges());
        rec.clear();
        QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
        QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});
        QCOMPARE(storedBuses(), QStringList({"3", "1", "2"}));
        // Nothing changed: nothing written, not even the stamp.
        if (round > 0)
            QCOMPARE(wd.read("Sxema_base.xml"), saved);
        saved = wd.read("Sxema_base.xml");
    }
}

// 30,000 bars, each pair on one spot: no pair swaps on a save and the next
// opening, and the file keeps its order.
void TestWindow::stackingKeptAtLargeSize()
{
    const int count = 30000;
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    QList<N> nodes;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OS_sxemes>\n";
    for (int n = 1; n <= count; ++n) {
        nodes.append({QString::number(n), 110, "Узел " + QString::number(n)});
        // Integer division puts two successive numbers on one spot: 1 and 2 make pair 0, 3 and 4
        // make pair 1. The 15,000 pairs fill 200 columns and 75 rows at steps of 100 and 50, wide
        // enough for the 40 by 6 bars of different pairs not to touch.
        const int pair = (n - 1) / 2;
        xml += QString("<Node x=\"%1\" y=\"%2\" w=\"40\" h=\"6\" key=\"%3\" xkt=\"0\" ykt=\"0\" "
                       "hide=\"2\"/>\n")
                   .arg(pair % 200 * 100)
                   .arg(pair / 200 * 50)
                   .arg(n)
                   .toUtf8();
    }
    xml += "</OS_sxemes>\n";
    writeNet(nodes, {});
    QVERIFY(wd.write("Sxema_base.xml", xml));
    // The moved number is that of the bar put to the front, or 0 for none. In its pair the second
    // bar is then expected on top; in all others the first. For 20000 the pair is 9999, as 2 *
    // 9999 + 2 = 20000, and bar 19999 lies beneath. The first mismatch is logged and ends the
    // search, so a failure does not print thousands of lines.
    const auto topsOk = [&](DiagramScene* s, int moved) {
        for (int pair = 0; pair < count / 2; ++pair) {
            const QPointF spot(pair % 200 * 100 + 10, pair / 200 * 50 + 3);
            const QStringList at = busesAt(s, spot);
            const QString first = QString::number(2 * pair + 1), second = QString::number(2 * pair + 2);
            const QStringList want = 2 * pair + 2 == moved ? QStringList{second, first}
                                                           : QStringList{first, second};
            if (at != want) {
                qWarning() << pair << at << want;
                return false;
            }
        }
        return true;
    };
    QStringList order;
    {
        CGraph_DMS w("Edit", nullptr);
        DiagramScene* s = w.scene();
        QVERIFY(topsOk(s, 0));
        s->clearSelection();
        // The bar chosen is the lower one of its pair. Bringing up an odd number would leave its
        // pair looking the same and prove nothing.
        busOf(s, "20000")->setSelected(true);
        QTest::mouseClick(w.toFrontButton, Qt::LeftButton);
        rec.clear();
        w.SaveGraphToXML(QString());
        QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});
        order = storedBuses();
        QCOMPARE(order.size(), count);
    }
    // The file as drawn: the bar put to the front first, the others in
    // their order.
    QStringList expected{"20000"};
    // The remaining bars follow in rising number, so a single swap anywhere among the 29,999
    // others fails the comparison.
    for (int n = 1; n <= count; ++n)
        if (n != 20000)
            expected << QString::number(n);
    QCOMPARE(order, expected);
    // A second window reads the saved file, and the order has to come back from the rows alone.
    // Opening must not count as a change either, even at this size.
    CGraph_DMS w("Edit", nullptr);
    QVERIFY(topsOk(w.scene(), 20000));
    QVERIFY(!w.hasUnsavedChanges());
}

// The search looks for the typed text anywhere in a name, paints the found bus red and brings it
// to the middle of the view. An empty field leaves the bus in its own colour.
void TestWindow::search()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110, "ПС 110 Северная"}, {"2", 35, "ПС 211"}, {"3", 35, "ПС 3"}}, {});
    // The window is wider than 1200: the scene must be wider still.
    storedNodes(wd, {QPointF(100, 100), QPointF(2000, 500), QPointF(4000, 10)});
    CGraph_DMS w("Edit", nullptr);
    // The small window makes sure the view has to scroll to reach the bus; a view showing the
    // whole scene could not be centred on it.
    w.resize(400, 300);
    w.show();
    BusItem* first = busOf(w.scene(), "1");
    BusItem* second = busOf(w.scene(), "2");
    const QColor before = second->m_Color;
    w.FindLine->setText("");
    w.m_pFindButton->click();
    QCOMPARE(first->m_Color, CL(8));
    // "11" occurs in both "ПС 110 Северная" and "ПС 211". Just the first node in the table is
    // marked, and the second keeps the colour noted before the search.
    w.FindLine->setText("11");
    w.m_pFindButton->click();
    QCOMPARE(first->m_Color, QColor(255, 0, 0));
    QCOMPARE(second->m_Color, before);
    w.FindLine->setText("211");
    w.m_pFindButton->click();
    QCOMPARE(second->m_Color, QColor(255, 0, 0));
    QVERIFY(QLineF(viewCentre(w.m_pView), QPointF(2000, 500)).length() < 2);
    QCOMPARE(first->m_Color, QColor(255, 0, 0)); // not restored
}

void TestWindow::searchLine()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110}, {"2", 110}}, {{"5", "1", "2", 0, "ВЛ 110 № 57"}});
    // The stored path runs from x = 2005 to 2805 and from y = 1300 to 1502, so the middle of its
    // bounds is (2405, 1401). That is the place the view is expected to show after the search.
    wd.write("Sxema_base.xml",
             "<OS_sxemes>"
             "<Node x=\"2000\" y=\"1500\" w=\"20\" h=\"5\" key=\"1\" hide=\"2\"/>"
             "<Node x=\"2800\" y=\"1500\" w=\"20\" h=\"5\" key=\"2\" hide=\"2\"/>"
             "<Line points=\"2005,1502 2400,1300 2805,1502\" key=\"5\" hide=\"2\"/>"
             "</OS_sxemes>");
    CGraph_DMS w("Edit", nullptr);
    w.resize(600, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClicks(w.FindLine, "57");
    QTest::mouseClick(w.m_pFindButton, Qt::LeftButton);
    VLKL_Item* line = itemsOf<VLKL_Item>(w.scene(), SxItem::Line)[0];
    QCOMPARE(line->m_Color, QColor(255, 0, 0));
    // The middle of the line's path, not the item's origin.
    QVERIFY(QLineF(viewCentre(w.m_pView), QPointF(2405, 1401)).length() < 5);
}

// Both rows expect key "2": nodes and branches are numbered in separate tables, so the same key
// names a bus in one row and a line in the other. The type column tells them apart.
void TestWindow::foundIsSelected_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("key");
    QTest::newRow("bus") << "Северная 110" << int(SxItem::Bus) << "2";
    QTest::newRow("line") << "Северная - Луговая" << int(SxItem::Line) << "2";
}

// On the demo: what the search finds is selected as a click selects it, so
// that the delete button and the keys act on it.
void TestWindow::foundIsSelected()
{
    QFETCH(QString, typed);
    QFETCH(int, type);
    QFETCH(QString, key);
    DemoEditor d;
    QVERIFY(d.open());
    CGraph_DMS& w = d.w;
    DiagramScene* s = w.scene();
    const ViewMouse m{w.m_pView};
    // Another bus is selected first, so the test shows that the search replaces the selection
    // instead of adding to it. Bus 104 must then also survive the deletion further down.
    QVERIFY(clickBus(m, s, "104"));
    QTest::mouseClick(w.FindLine, Qt::LeftButton);
    // Key by key, with the Cyrillic letters as their text.
    for (const QChar c : typed)
        QTest::sendKeyEvent(QTest::Click, w.FindLine, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(w.FindLine->text(), typed);
    QTest::mouseClick(w.m_pFindButton, Qt::LeftButton);
    const QList<QGraphicsItem*> sel = s->selectedItems();
    QCOMPARE(sel.size(), 1);
    QCOMPARE(sel[0]->type(), type);
    if (type == SxItem::Bus) {
        auto* bus = static_cast<BusItem*>(sel[0]);
        QCOMPARE(bus->m_Key, key);
        QCOMPARE(bus->m_Color, QColor(255, 0, 0));
        // The keys move it, as after a click.
        const QPointF was = bus->pos();
        QTest::keyClick(w.m_pView->viewport(), Qt::Key_D);
        QCOMPARE(bus->pos(), was + QPointF(10, 0));
    } else {
        QCOMPARE(static_cast<VLKL_Item*>(sel[0])->m_Key, key);
    }
    // One answer is queued and one dialog expected: deleting the found element asks once. Had the
    // search left bus 104 selected too, it would have gone with it.
    d.rec.buttons.enqueue(Dialogs::Yes);
    QTest::mouseClick(w.DeleteButton, Qt::LeftButton);
    QCOMPARE(d.rec.count(), 1);
    if (type == SxItem::Bus) {
        QVERIFY(!busOf(s, key));
        QVERIFY(rowOf(s->m_Uzl, key).isEmpty());
        QVERIFY(!rowOf(s->m_Uzl, "104").isEmpty());
    } else {
        // For a line both sides are checked, the branch table and the drawing, as deleting it has
        // to take the row and the item away together.
        QVERIFY(rowOf(s->m_Vtv, key).isEmpty());
        QVERIFY(!drawn(s).contains("line " + key));
    }
}

void TestWindow::saveReportsEveryFile_data()
{
    QTest::addColumn<QString>("failing");
    QTest::newRow("all written") << "";
    QTest::newRow("Sxema_base.xml fails") << "Sxema_base.xml";
    QTest::newRow("vtv.xml fails") << "vtv.xml";
    QTest::newRow("uzl.xml fails") << "uzl.xml";
}

// A node added on the demo, then saved while one file cannot be written:
// success is told only when all three are in place, and a failure names its
// file; a second save without the fault writes everything.
void TestWindow::saveReportsEveryFile()
{
    QFETCH(QString, failing);
    DemoEditor d;
    QVERIFY(d.open());
    CGraph_DMS& w = d.w;
    DiagramScene* s = w.scene();
    const ViewMouse m{w.m_pView};
    QPointF spot;
    QVERIFY(m.emptySpot(&spot));
    m.click(spot);
    // The number is read before the press because it is the one the new node is about to get. The
    // check after the press confirms that the bus appeared under exactly this key.
    const QString n = s->guidNode();
    QTest::mouseClick(w.AddNode, Qt::LeftButton);
    QVERIFY(busOf(s, n));
    // The three files are kept as bytes from before the save, so that the failure case can show
    // none of them was touched, including those whose own writing was not made to fail.
    const QByteArray sxema = d.wd.read("Sxema_base.xml");
    const QByteArray uzl = d.wd.read("uzl.xml");
    const QByteArray vtv = d.wd.read("vtv.xml");
    // These two read the files from disk and not the scene: the node has to be found in the node
    // table and, as a bus, in the diagram. A save that wrote just one of them would be caught.
    const auto savedNode = [&] { return !rowOf(readUzl(), n).isEmpty(); };
    const auto savedBus = [&] {
        for (const QStringList& r : ReadSxem().nodes)
            if (r.value(SxNodeCol::key) == n)
                return true;
        return false;
    };
    // The slash in front of the name ties the match to a whole file name, so a path merely ending
    // in the same letters is not hit.
    if (!failing.isEmpty())
        SafeFile::setFailHook([&](const QString& p) { return p.endsWith("/" + failing); });
    d.rec.clear();
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    // The hook is taken out before any check: a failing QCOMPARE returns from the function at
    // once, and the hook would stay installed for later tests while holding a reference to a local
    // that no longer exists.
    SafeFile::setFailHook(nullptr);
    if (failing.isEmpty()) {
        QCOMPARE(d.rec.texts(), QStringList{"Данные сохранены"});
        QVERIFY(savedNode());
        QVERIFY(savedBus());
        return;
    }
    QCOMPARE(d.rec.texts(), QStringList{"Невозможно создать файл -" + d.wd.file(failing)});
    // Whole or not at all: every file as it was.
    QCOMPARE(d.wd.read("uzl.xml"), uzl);
    QCOMPARE(d.wd.read("vtv.xml"), vtv);
    QCOMPARE(d.wd.read("Sxema_base.xml"), sxema);
    // The failed save must have left the new node in the editor as unsaved work, so pressing again
    // with no fault in the way is enough to store it.
    d.rec.clear();
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    QCOMPARE(d.rec.texts(), QStringList{"Данные сохранены"});
    QVERIFY(savedNode());
    QVERIFY(savedBus());
}

// Each damage is tried in both modes because they treat the rows differently: "Update" draws
// elements missing from the diagram, and "Edit" does not.
void TestWindow::unreadRowsStay_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("cut");
    for (const char* mode : {"Edit", "Update"}) {
        QTest::addRow("bus far off, %s", mode) << mode << false;
        QTest::addRow("cut file, %s", mode) << mode << true;
    }
}

// A row the editor cannot draw goes back into the file as it stood; a file
// read only in part is opened to look at, and no save puts the part in
// place of the whole.
void TestWindow::unreadRowsStay()
{
    QFETCH(QString, mode);
    QFETCH(bool, cut);
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo", "."));
    QByteArray file = wd.read("Sxema_base.xml");
    // The row of bus 104 is changed in its x alone, to 1e30, a place the editor cannot draw. The
    // rest of the row stays as in the demo, and the full row is kept to be looked for byte by byte
    // after the save.
    const QByteArray bus104 = "<Node x=\"40\" y=\"480\" w=\"70\" h=\"5\" key=\"104\"";
    const QByteArray farBus = "<Node x=\"1e30\" y=\"480\" w=\"70\" h=\"5\" key=\"104\"";
    const QByteArray far104 = farBus + " xkt=\"67\" ykt=\"489\" hide=\"01\"/>";
    // Guards the fixture: if the demo's row were written differently, the replacement below would
    // silently change nothing and the test would pass without testing.
    QVERIFY(file.contains(bus104));
    // Cutting at 3000 bytes ends the XML in the middle, but whole rows remain before the cut. The
    // check that follows makes sure at least one node row begins there, so the file is read in
    // part and not found empty.
    if (cut)
        file.truncate(3000);
    else
        file.replace(bus104, farBus);
    QVERIFY(file.contains(cut ? QByteArray("<Node ") : far104));
    QVERIFY(wd.write("Sxema_base.xml", file));
    DialogRecorder rec;
    CGraph_DMS w(mode, nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QString lookOnly = "Файл Sxema_base.xml прочитан не полностью. Схема открыта только для "
                             "просмотра: сохранение заменило бы весь файл прочитанной частью";
    QCOMPARE(rec.texts().contains(lookOnly), cut);
    QCOMPARE(w.m_bLookOnly, cut);
    QCOMPARE(w.SaveXmLButton->isEnabled(), !cut);
    rec.clear();
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    // In the cut case the save button is off: the press raises no dialog, the file keeps its
    // bytes, and closing would not ask about unsaved work that could not be saved anyway.
    if (cut) {
        QCOMPARE(rec.count(), 0);
        QCOMPARE(wd.read("Sxema_base.xml"), file);
        QVERIFY(!w.hasUnsavedChanges());
        return;
    }
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});
    const QByteArray saved = wd.read("Sxema_base.xml");
    QVERIFY2(saved.contains(far104), saved.constData());
    // Updating draws bus 104 anew besides; its row as it stood stays.
    if (mode == "Edit") {
        QCOMPARE(saved.count("<Node "), file.count("<Node "));
        QCOMPARE(saved.count("<Line "), file.count("<Line "));
    } else {
        // The count takes in any element with key 104, not just the bus, so it is compared with
        // the source file's count plus the newly drawn bus instead of with a fixed number.
        QCOMPARE(saved.count("key=\"104\""), file.count("key=\"104\"") + 1);
    }
    // Read again, and saved again: still one row of bus 104.
    rec.clear();
    // The undrawn row and the bus drawn anew now stand side by side in the file. A second opening
    // in the same mode must recognise this and not add another bus with each save.
    CGraph_DMS again(mode, nullptr);
    QTest::mouseClick(again.SaveXmLButton, Qt::LeftButton);
    QCOMPARE(wd.read("Sxema_base.xml").count("key=\"104\""), saved.count("key=\"104\""));
    QVERIFY(wd.read("Sxema_base.xml").contains(far104));
}

// Rows of elements the tables no longer have are drawn as grey stand-ins;
// a save writes them back whole, keys and voltages included.
void TestWindow::rowsOfGoneElementsStay()
{
    TestWorkDir wd;
    writeSxTool();
    // The tables hold nodes 1 and 2 and branch "a". None of the keys 99, zz, T9 or K1 to K3 in the
    // rows below occurs there, so each of those rows belongs to an element that is gone.
    writeNet({{"1", 110}, {"2", 110}}, {{"a", "1", "2"}});
    // The rows are compared as bytes with the saved file, so their attributes must stand in the
    // order and form in which the editor writes them. A change to the writer's format means
    // changing these rows too.
    const QByteArray gone[] = {
        "<Node x=\"100\" y=\"300\" w=\"20\" h=\"5\" key=\"99\" xkt=\"0\" ykt=\"0\" hide=\"0\"/>",
        "<Line points=\"1,1 2,2\" key=\"zz\" xkt=\"0\" ykt=\"0\" hide=\"0\"/>",
        "<Transf x=\"50\" y=\"60\" w=\"20\" h=\"40\" u_vn=\"110\" u_nn=\"10\" key=\"T9\" rotate=\"90\" "
        "type=\"1\" xkt=\"0\" ykt=\"0\" hide=\"0\"/>",
        "<Transf_3 x=\"70\" y=\"80\" w=\"30\" h=\"30\" u_vn=\"110\" u_sn=\"35\" u_nn=\"10\" key=\"K1\" "
        "key2=\"K2\" key3=\"K3\" rotate=\"0\" type=\"2\" xkt=\"0\" ykt=\"0\" hide=\"0\"/>"};
    QByteArray doc = "<OS_sxemes><Node x=\"100\" y=\"100\" w=\"20\" h=\"5\" key=\"1\" hide=\"2\"/>";
    for (const QByteArray& g : gone)
        doc += g;
    QVERIFY(wd.write("Sxema_base.xml", doc + "</OS_sxemes>"));
    DialogRecorder rec;
    CGraph_DMS w("Edit", nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    // The last message is checked and not the whole list, as the opening may have recorded
    // messages of its own.
    QCOMPARE(rec.texts().last(), QString("Данные сохранены"));
    const QByteArray saved = wd.read("Sxema_base.xml");
    for (const QByteArray& g : gone)
        QVERIFY2(saved.contains(g), saved.constData());
}

void TestWindow::openedRecordIsTheSavedOne_data()
{
    QTest::addColumn<bool>("generated");
    QTest::newRow("demo") << false;
    QTest::newRow("generated") << true;
}

// The state the editor opened with is kept without writing its rows; when
// asked for, after edits, it is what a save right after the opening would
// have written, and the question about unsaved work compares with it.
void TestWindow::openedRecordIsTheSavedOne()
{
    QFETCH(bool, generated);
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(wd.copyFixture("../../demo", "."));
    // The generated case first needs a diagram, so the demo's tables are replaced, its diagram
    // file is removed, and a "Create" window draws and saves a new one. That window is closed by
    // the end of the block, before the one under test opens.
    if (generated) {
        QVERIFY(writeWorkDir(wd.path().chopped(1), generateNetwork(120, 7)));
        QVERIFY(QFile::remove(wd.file("Sxema_base.xml")));
        CGraph_DMS draw("Create", nullptr);
        draw.show();
        QVERIFY(QTest::qWaitForWindowActive(&draw));
        // Each press puts out some of the nodes that are still to be drawn. The limit of 300
        // presses turns a counter that stops falling into a failed check on the next line instead
        // of an endless loop.
        for (int i = 0; i < 300 && draw.scene()->m_iNodeLeft > 0; ++i)
            QTest::mouseClick(draw.AddButton, Qt::LeftButton);
        QCOMPARE(draw.scene()->m_iNodeLeft, 0);
        QTest::mouseClick(draw.SaveXmLButton, Qt::LeftButton);
        QCOMPARE(rec.texts().last(), QString("Данные сохранены"));
    }
    CGraph_DMS w("Edit", nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // This copy is taken before any edit and serves as the reference for everything below. The
    // checks after it make sure that it has nodes, lines and transformers, as comparing empty
    // tables would prove nothing.
    const SxemaLin opened = w.currentRecord();
    QVERIFY(!opened.nodes.isEmpty());
    QVERIFY(!opened.lines.isEmpty());
    QVERIFY(!opened.transf.isEmpty() || !opened.transf3.isEmpty());
    // Free texts come with the drawing.
    QCOMPARE(opened.texts.isEmpty(), !generated);

    // An edit first, then the question: the kept state is still the opened one.
    DiagramScene* s = w.scene();
    const QString key = itemsOf<BusItem>(s, SxItem::Bus).first()->m_Key;
    const ViewMouse m{w.m_pView};
    QVERIFY(clickBus(m, s, key));
    QTest::keyClick(w.m_pView, Qt::Key_D);
    QVERIFY(w.hasUnsavedChanges());
    const SxemaLin& saved = w.savedRecord();
    QCOMPARE(saved.background, opened.background);
    QCOMPARE(saved.nodes, opened.nodes);
    QCOMPARE(saved.lines, opened.lines);
    QCOMPARE(saved.transf, opened.transf);
    QCOMPARE(saved.transf3, opened.transf3);
    QCOMPARE(saved.texts, opened.texts);
    // The counterpart of the comparisons above: the current rows do differ, so the equality of the
    // saved record is not just a sign that the edit did nothing.
    QVERIFY(w.currentRecord().nodes != opened.nodes);

    // Undone, the same rows; the question asks exactly when the record
    // differs from the opened one (the undone bus is drawn anew on top, and
    // the order of the rows is the stacking order).
    QTest::mouseClick(w.UndoButton, Qt::LeftButton);
    const SxemaLin undone = w.currentRecord();
    // Takes its table by value, so the rows of the records themselves keep their order. The order
    // is needed again just below, where the unsorted tables decide whether there is anything to
    // save.
    const auto sorted = [](ShablonTable t) {
        std::sort(t.begin(), t.end());
        return t;
    };
    QCOMPARE(sorted(undone.nodes), sorted(opened.nodes));
    QCOMPARE(sorted(undone.lines), sorted(opened.lines));
    QCOMPARE(sorted(undone.texts), sorted(opened.texts));
    QCOMPARE(w.hasUnsavedChanges(), undone.nodes != opened.nodes || undone.lines != opened.lines
                                         || undone.transf != opened.transf
                                         || undone.transf3 != opened.transf3
                                         || undone.texts != opened.texts);
    // Redoing moves the bus again, so there is unsaved work whichever way the undo left the order
    // of the rows.
    QTest::mouseClick(w.RedoButton, Qt::LeftButton);
    QVERIFY(w.hasUnsavedChanges());
    // Saved, the saved state is the new one.
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    QCOMPARE(rec.texts().last(), QString("Данные сохранены"));
    QVERIFY(!w.hasUnsavedChanges());
    QCOMPARE(w.savedRecord().nodes, w.currentRecord().nodes);
    // Moved after the save, and moved back: nothing left to save.
    QVERIFY(clickBus(m, s, key));
    QTest::keyClick(w.m_pView, Qt::Key_D);
    QVERIFY(w.hasUnsavedChanges());
    // D moves the bus by 10 to the right and A takes it back. The answer comes from comparing the
    // records and not from counting edits, so two moves that cancel out leave nothing to save.
    QTest::keyClick(w.m_pView, Qt::Key_A);
    QVERIFY(!w.hasUnsavedChanges());
}

void TestWindow::fontAndColour()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({}, {});
    CGraph_DMS w("Edit", nullptr);
    int pos = 0;
    QString big = "70";
    // The size field can be typed into, so its validator has to keep out what the list does not
    // offer: 70 is not accepted.
    QCOMPARE(w.fontSizeCombo->validator()->validate(big, pos) == QValidator::Acceptable, false);
    // The scene takes ownership with addItem, so the text is not deleted here. It is selected
    // because the colour and font controls act on the selected text and also set what the scene
    // uses for later ones.
    auto* t = new DiagramTextItem;
    w.scene()->addItem(t);
    t->setSelected(true);
    w.comboClr->setCurrentIndex(3);
    QCOMPARE(t->defaultTextColor(), QColor(Qt::blue));
    QCOMPARE(w.scene()->m_TextColor, QColor(Qt::blue));
    w.fontSizeCombo->setCurrentText("20");
    w.boldAction->click();
    QCOMPARE(t->font().pointSize(), 20);
    // 75 is QFont::Bold on Qt's weight scale from 0 to 99.
    QCOMPARE(t->font().weight(), 75);
    QCOMPARE(w.scene()->m_Font.pointSize(), 20);
}

// The picked colour is held both as the view's brush and as text for the file. The text has no
// spaces after the commas, and the save has to write it in the same form even when the diagram has
// no elements.
void TestWindow::background()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({}, {});
    CGraph_DMS w("Edit", nullptr);
    rec.colors.enqueue(QColor(1, 2, 3));
    w.bkGroundButton->click();
    QCOMPARE(w.m_BkColor, QString("rgb(1,2,3)"));
    rec.colors.enqueue(QColor()); // cancelled: the colour stays
    w.bkGroundButton->click();
    QCOMPARE(w.m_pView->backgroundBrush().color(), QColor(1, 2, 3));
    w.SaveXmLButton->click();
    QCOMPARE(ReadSxem().background, QString("rgb(1,2,3)"));
}

void TestWindow::labelsShownAndRefreshed()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110}, {"2", 110}}, {{"5", "1", "2"}, {"6", "1", "2", 0.5}});
    // All three labels are stored at (500, 500), far from their elements, so a label that the
    // refresh does not reach shows up at once in the positions compared below.
    wd.write("Sxema_base.xml",
             "<OS_sxemes>"
             "<Node x=\"100\" y=\"200\" w=\"20\" h=\"5\" key=\"1\" xkt=\"500\" ykt=\"500\" hide=\"0\"/>"
             "<Line points=\"0,0 100,50 300,50\" key=\"5\" xkt=\"500\" ykt=\"500\" hide=\"0\"/>"
             "<Transf x=\"300\" y=\"10\" w=\"20\" h=\"40\" key=\"6\" xkt=\"500\" ykt=\"500\" hide=\"1\"/>"
             "</OS_sxemes>");
    CGraph_DMS w("Edit", nullptr);
    const QList<TextParam*> labels = itemsOf<TextParam>(w.scene(), SxItem::Label);
    QCOMPARE(labels.size(), 3);
    // The first press hides every label and the second brings them back, including that of the
    // transformer, whose row has a different hide value from the other two.
    w.ViewParam->click();
    for (TextParam* l : labels)
        QVERIFY(!l->isVisible());
    w.ViewParam->click();
    // Refreshing puts the labels beside their elements again: the node at (100, 200) gets its
    // label at (140, 170), and the transformer at (300, 10) at (230, 40). The same label items are
    // moved and not made anew, as the pointers collected earlier are still read afterwards.
    w.RefreshButton->click();
    QStringList at;
    for (TextParam* l : labels)
        at << l->m_Name + QString("@%1,%2").arg(l->x()).arg(l->y());
    // The scene does not return its items in the order of the file, so the names are sorted before
    // they are compared.
    at.sort();
    QCOMPARE(at, QStringList({"Line5@75,0", "Node1@140,170", "TR2_6@230,40"}));
}

// The scene ends at 2700 + 300 = 3000 by 1000 + 200 = 1200. Drawn NaviW = 500 wide, it is reduced
// by 3000 / 500 = 6, which makes the picture 1200 / 6 = 200 high. The same factor leads back from
// a point in the picture to the scene.
void TestWindow::navigator()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110}, {"2", 110}}, {});
    storedNodes(wd, {QPointF(2700, 1000), QPointF(10, 10)});
    CGraph_DMS w("Edit", nullptr);
    QCOMPARE(w.scene()->m_iRight, 3000);
    QCOMPARE(w.scene()->m_iBottom, 1200);
    w.resize(400, 300);
    w.show();
    QVERIFY(w.NavigateButton->isEnabled());
    w.NavigateButton->click();
    QImage png(wd.file("scene.png"));
    QCOMPARE(png.size(), QSize(500, 200));
    QList<CNavigate*> navs = navigators();
    QCOMPARE(navs.size(), 1);
    QCOMPARE(navs[0]->windowTitle(), QString("Окно навигации"));
    QVERIFY(navs[0]->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!navs[0]->label->pixmap(Qt::ReturnByValue).isNull());
    // A second press opens another navigation window beside the first. Both steer the same view,
    // so it does not matter which one the checks below pick from the list.
    w.NavigateButton->click();
    navs = navigators();
    QCOMPARE(navs.size(), 2);
    QTest::mouseClick(navs[1], Qt::RightButton, Qt::NoModifier, QPoint(300, 50));
    const QPoint g = navs[1]->mapToGlobal(QPoint(300, 50));
    QVERIFY(QLineF(viewCentre(w.m_pView), QPointF(g.x() * 6, g.y() * 6)).length() < 2);
    // The signal is raised directly to test the way from the picture to the view without the
    // mouse: (250, 100) times 6 is (1500, 600).
    emit navs[0]->clicked(QPointF(250, 100));
    QVERIFY(QLineF(viewCentre(w.m_pView), QPointF(1500, 600)).length() < 2);
    // Left alive, these top-level windows would be counted by the next call of navigators(), and
    // they have to go before the editor they are connected to.
    qDeleteAll(navs);
}

// The second row is deliberately damaged, with an unreadable colour and a letter for a number, to
// show what the dialog makes of each when it loads and saves.
void TestWindow::sxToolLoadAndSave()
{
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("sxtool.xml",
             "<SxTools>"
             "<sxtool unom=\"6\" color=\"rgb(1, 2, 3)\" w_bus=\"80\" h_bus=\"6\" s_line=\"1\" "
             "w_tr2=\"18\" h_tr2=\"28\" w_tr3=\"28\"/>"
             "<sxtool unom=\"0.4\" color=\"bad\" w_bus=\"a\" h_bus=\"6\" s_line=\"1\" "
             "w_tr2=\"18\" h_tr2=\"28\" w_tr3=\"28\"/>"
             "</SxTools>");
    CSxTool d(nullptr);
    QCOMPARE(d.windowTitle(), QString("Настройки отображения графических элементов"));
    QCOMPARE(d.tableWgt->rowCount(), 2);
    // The colour is shown as the cell's background with no text in it. A colour that cannot be
    // read leaves the cell without a brush.
    QCOMPARE(d.tableWgt->item(0, 1)->text(), QString());
    QCOMPARE(d.tableWgt->item(0, 1)->background().color(), QColor(1, 2, 3));
    QCOMPARE(d.tableWgt->item(1, 1)->background().style(), Qt::NoBrush);
    QCOMPARE(d.tableWgt->horizontalHeaderItem(7)->text(), QString("Ш/В ТР3"));
    QVERIFY(!d.tableWgt->isSortingEnabled());
    const QByteArray before = wd.read("sxtool.xml");
    // Answering No leaves the file as it was, byte for byte. The bytes read before are used again
    // below, where they must turn up in the backup once the save is confirmed.
    rec.buttons.enqueue(Dialogs::No);
    d.SaveButton->click();
    QCOMPARE(wd.read("sxtool.xml"), before);
    QCOMPARE(rec.titles(), QStringList{"Сохранение"});
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    d.SaveButton->click();
    QCOMPARE(rec.texts(), QStringList({"Сохранить изменения?", "Данные сохранены"}));
    QCOMPARE(wd.read("sxtool.bak"), before);
    // Saving writes colours in one form, without the spaces. The unreadable one comes out as
    // black, which is the colour of an empty brush, while the "a" in the width column is kept as
    // typed.
    const ShablonTable t = ReadShablonXML("sxtool", d.m_AttrSx, "sxtool");
    QCOMPARE(t, ShablonTable({{"6", "rgb(1,2,3)", "80", "6", "1", "18", "28", "28"},
                              {"0.4", "rgb(0,0,0)", "a", "6", "1", "18", "28", "28"}}));
}

void TestWindow::sxToolColours()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool(2);
    CSxTool d(nullptr);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // The cells are painted on the table's viewport and visualItemRect gives coordinates in it, so
    // the click has to be sent to the viewport and not to the table itself.
    const auto click = [&](int row, int col) {
        QTableWidget* t = d.tableWgt;
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier,
                          t->visualItemRect(t->item(row, col)).center());
    };
    // Column 2 is an ordinary number cell: the colour dialog belongs to column 1 and must not open
    // here.
    click(0, 2);
    QCOMPARE(rec.count("color"), 0);
    rec.colors.enqueue(QColor(9, 8, 7));
    click(0, 1);
    QCOMPARE(rec.count("color"), 1);
    QCOMPARE(d.tableWgt->item(0, 1)->background().color(), QColor(9, 8, 7));
    // Cancel keeps the class colour: black would vanish on the black diagram.
    rec.colors.enqueue(QColor());
    click(1, 1);
    QCOMPARE(rec.count("color"), 2);
    // The class colour CL(1) is the one saved below as rgb(10,100,200), so a cancelled choice
    // comes through both on the screen and in the file.
    QCOMPARE(d.tableWgt->item(1, 1)->background().color(), CL(1));
    rec.buttons.enqueue(Dialogs::Yes);
    QTest::mouseClick(d.SaveButton, Qt::LeftButton);
    const ShablonTable t = ReadShablonXML("sxtool", d.m_AttrSx, "sxtool");
    QCOMPARE(t[0][1], QString("rgb(9,8,7)"));
    QCOMPARE(t[1][1], QString("rgb(10,100,200)"));

    // An empty table is not written, and not announced as saved.
    CSxTool empty(nullptr);
    empty.tableWgt->setRowCount(0);
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    empty.SaveButton->click();
    QCOMPARE(rec.texts(), QStringList({"Сохранить изменения?", "Пустая таблица -sxtool"}));
}

// The main window keeps one editor at a time. Closing hides it, opening it in another mode
// replaces it, and replacing the diagram by a new one is asked about first.
void TestWindow::mainWindowOpensEditor()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    writeNet({{"1", 110}, {"2", 110}}, {{"5", "1", "2"}});
    Velmor main;
    trigger(main, "Sx_Edit");
    CGraph_DMS* first = main.m_pGraphDMS;
    QVERIFY(first);
    QVERIFY(first->isVisible());
    // The editor is a window of its own without a parent, so Qt does not delete it along with the
    // main window object. That is why the test deletes it at the end.
    QVERIFY(!first->parent());
    QCOMPARE(first->scene()->m_iBuild, 0);
    first->close();
    QCOMPARE(main.m_pGraphDMS, first); // closing only hides it
    rec.clear();
    rec.buttons.enqueue(Dialogs::No);
    trigger(main, "Sx_Create");
    QCOMPARE(rec.texts(), QStringList{"Существующая схема будет заменена новой. Продолжить?"});
    QCOMPARE(main.m_pGraphDMS, first);
    // The guarded pointer turns null when the old editor is deleted. The plain pointer used until
    // now would dangle after the Yes and could not show that.
    QPointer<CGraph_DMS> old = first;
    rec.buttons.enqueue(Dialogs::Yes);
    trigger(main, "Sx_Create");
    QVERIFY(!old);
    QVERIFY(main.m_pGraphDMS);
    QCOMPARE(main.m_pGraphDMS->scene()->m_iBuild, 1);
    trigger(main, "Sx_Update");
    QCOMPARE(main.m_pGraphDMS->scene()->m_iBuild, 2);
    // The main window's member clears itself when the editor is destroyed from outside, so a later
    // command does not reach for a deleted window.
    delete main.m_pGraphDMS;
    QVERIFY(!main.m_pGraphDMS);
}

// Unlike the editor, the settings dialog is a child of the main window and is destroyed when
// closed, so the next press would build a new one from the file.
void TestWindow::mainWindowOpensSxTool()
{
    TestWorkDir wd;
    DialogRecorder rec;
    writeSxTool();
    Velmor main;
    trigger(main, "Sx_Tool");
    QPointer<CSxTool> first = main.m_pSxTool;
    QVERIFY(first);
    QCOMPARE(first->parentWidget(), &main);
    QCOMPARE(first->tableWgt->rowCount(), 14);
    // A second press brings the same window to the front.
    trigger(main, "Sx_Tool");
    QVERIFY(first);
    QCOMPARE(main.m_pSxTool, first.data());
    main.m_pSxTool->close();
    // The dialog is not gone by the time close() returns: its deletion waits for the event loop.
    // QTRY_VERIFY keeps events running until the pointer is cleared or the time is up, where a
    // plain check would fail.
    QTRY_VERIFY(!main.m_pSxTool);
}

VELMOR_TEST_MAIN_GUI(TestWindow)
#include "tst_window.moc"
