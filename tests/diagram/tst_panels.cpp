// The parameter panels of the diagram editor are whole: every caption at
// its full width whatever the desktop's font, and the panel inside the
// screen's available area however close to its edge it was opened.

#include "cgraph_dms.h"
#include "cmenus.h"
#include "nettables.h"
#include "vocabulary.h"
#include "cparam.h"
#include "diagramscene.h"
#include "helper_diagram.h"
#include "netgen.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>

namespace {

// Each caption of the panel shown at its full size hint, inside the panel.
QStringList cutCaptions(QWidget* panel)
{
    QStringList out;
    const QRect inside = panel->rect();
    const auto check = [&](QWidget* w, const QString& text, int need) {
        const QRect r(w->mapTo(panel, QPoint(0, 0)), w->size());
        if (w->width() < need || !inside.contains(r))
            out << QString("%1 (%2 of %3)").arg(text).arg(w->width()).arg(need);
    };
    for (QLabel* l : panel->findChildren<QLabel*>())
        check(l, l->text(), l->sizeHint().width());
    for (QAbstractButton* b : panel->findChildren<QAbstractButton*>())
        check(b, b->text(), b->sizeHint().width());
    for (QGroupBox* g : panel->findChildren<QGroupBox*>())
        check(g, g->title(), g->fontMetrics().horizontalAdvance(g->title()) + 16);
    return out;
}

bool onScreen(QWidget* panel)
{
    return panel->screen()->availableGeometry().contains(panel->frameGeometry());
}

bool rightClick(CGraph_DMS& w, QGraphicsItem* item)
{
    const ViewMouse m{w.m_pView};
    QPointF p;
    if (!m.spotOf(item, &p))
        return false;
    m.click(p, Qt::RightButton);
    return true;
}

QStringList listed(QWidget* panel, const char* name)
{
    auto* c = panel->findChild<QComboBox*>(name);
    QStringList out;
    for (int i = 0; c && i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

QString current(QWidget* panel, const char* name)
{
    auto* c = panel->findChild<QComboBox*>(name);
    return c ? c->currentText() : QString("-");
}

} // namespace

class TestPanels : public QObject {
    Q_OBJECT
private slots:
    void init() { m_font = QApplication::font(); }
    void cleanup() { QApplication::setFont(m_font); }
    void wholeOnScreen_data();
    void wholeOnScreen();
    void untouchedKeepsMarks_data();
    void untouchedKeepsMarks();
    void windingListsByTheirVoltage();

private:
    QFont m_font;
};

void TestPanels::wholeOnScreen_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("panel");
    for (const char* family : {"DejaVu Sans", "Liberation Sans", "Liberation Serif"}) {
        for (const char* panel : {"line", "two-winding", "three-winding"})
            QTest::newRow(qPrintable(QString("%1, %2").arg(family, panel))) << family << panel;
    }
}

// Bus 104 of the demo lies low on the diagram: a line with a new node or a
// transformer added there opens its panel below the screen's edge.
void TestPanels::wholeOnScreen()
{
    QFETCH(QString, family);
    QFETCH(QString, panel);
    QApplication::setFont(QFont(family, 10));
    DemoEditor d;
    QVERIFY(d.open());
    CGraph_DMS& w = d.w;
    DiagramScene* s = w.scene();
    QWidget* p = nullptr;
    QPoint asked;
    if (panel == "three-winding") {
        for (Transf3* t : itemsOf<Transf3>(s, SxItem::Transf3))
            if (t->m_Key == "7")
                QVERIFY(rightClick(w, t));
        p = s->paramTR3();
    } else {
        QVERIFY(rightClick(w, busOf(s, "104")));
        QVERIFY(QTest::qWaitFor([&] { return w.menuNode()->isVisible(); }));
        QVERIFY(QTest::qWaitForWindowExposed(w.menuNode()));
        const QPointF at = busOf(s, "104")->pos();
        if (panel == "line") {
            QTest::mouseClick(w.menuNode()->AddLineButton, Qt::LeftButton);
            p = s->paramUCH();
            asked = QPoint(int(at.x() + 220), int(at.y() + 170));
        } else {
            QTest::mouseClick(w.menuNode()->AddTpButton, Qt::LeftButton);
            p = s->paramTR2();
            asked = QPoint(int(at.x() + 120), int(at.y() + 100));
        }
    }
    QVERIFY(QTest::qWaitFor([&] { return p->isVisible(); }));
    QVERIFY(QTest::qWaitForWindowActive(p));
    const QRect area = p->screen()->availableGeometry();
    QVERIFY2(onScreen(p), qPrintable(QString("%1,%2 %3x%4").arg(p->x()).arg(p->y()).arg(p->width()).arg(p->height())));
    if (!asked.isNull()) {
        // Opened below the edge: moved up, as little as it takes.
        QVERIFY(asked.y() + p->frameGeometry().height() > area.bottom() + 1);
        QCOMPARE(p->frameGeometry().bottom(), area.bottom());
        // Not moved sideways (give or take the frame the platform adds).
        QVERIFY(qAbs(p->frameGeometry().left() - asked.x()) <= 2);
    }
    QCOMPARE(cutCaptions(p), QStringList());
}

void TestPanels::untouchedKeepsMarks_data()
{
    QTest::addColumn<bool>("generated");
    QTest::addColumn<int>("type");
    for (bool generated : {false, true}) {
        const char* net = generated ? "generated" : "demo";
        QTest::addRow("%s lines", net) << generated << int(SxItem::Line);
        QTest::addRow("%s two-winding", net) << generated << int(SxItem::Transf2);
        QTest::addRow("%s three-winding", net) << generated << int(SxItem::Transf3);
    }
}

// Every branch of the kind on the demo, and on a generated network whose
// transformers and bus couplers have no mark (with the demo's catalogues):
// its panel opened by the mouse, "Применить" (or "OK") clicked with nothing
// changed; the saved table holds every cell as before.
void TestPanels::untouchedKeepsMarks()
{
    QFETCH(bool, generated);
    QFETCH(int, type);
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo", "."));
    if (generated) {
        QVERIFY(writeWorkDir(wd.path().chopped(1), generateNetwork(60, 3)));
        QVERIFY(QFile::remove(wd.file("Sxema_base.xml")));
    }
    DialogRecorder rec;
    // The backups of the last saves that changed the files.
    const QStringList files{"uzl", "vtv", "Sxema_base"};
    for (const QString& f : files)
        QVERIFY(wd.write(f + ".bak", f.toUtf8() + " before"));
    CGraph_DMS w(generated ? "Create" : "Edit", nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    DiagramScene* s = w.scene();
    if (generated) {
        // "+" until all is drawn.
        for (int i = 0; i < 200 && !rec.texts().join('\n').contains("Все элементы отрисованы"); ++i)
            QTest::mouseClick(w.AddButton, Qt::LeftButton);
        QCOMPARE(s->m_iNodeLeft, 0);
    }
    const ShablonTable before = readVtv();
    QVERIFY(!before.isEmpty());
    QMap<QString, QByteArray> bytes;
    for (const QString& f : files)
        bytes.insert(f, wd.read(f + ".xml"));
    const ViewMouse m{w.m_pView};
    QStringList opened;
    int withoutMark = 0;
    for (QGraphicsItem* it : s->items(Qt::AscendingOrder)) {
        if (it->type() != type)
            continue;
        QPointF at;
        if (m.spotOf(it, &at)) {
            m.click(at, Qt::RightButton);
        } else if (type == SxItem::Line) {
            // A parallel line drawn over the other: its menu as its own
            // right press asks for it.
            auto* line = static_cast<VLKL_Item*>(it);
            emit line->BranchMenu(w.m_pView->mapToGlobal(QPoint(100, 100)), line->m_Key, line);
        } else {
            // A transformer the automatic drawing put under another.
            QVERIFY2(generated, qPrintable(drawn(s).join(' ')));
            if (type == SxItem::Transf2)
                emit static_cast<Transf2*>(it)->TransMenu(QPointF(100, 100), static_cast<Transf2*>(it)->m_Key, it);
            else
                emit static_cast<Transf3*>(it)->TransMenu(QPointF(100, 100), static_cast<Transf3*>(it)->m_Key, it);
        }
        QWidget* p = nullptr;
        QList<QPair<QByteArray, QString>> own; // list and its row
        if (type == SxItem::Line) {
            QVERIFY(QTest::qWaitFor([&] { return w.menuBranch()->isVisible(); }));
            QVERIFY(QTest::qWaitForWindowExposed(w.menuBranch()));
            QTest::mouseClick(w.menuBranch()->ParamButton, Qt::LeftButton);
            p = s->paramUCH();
            own << qMakePair(QByteArray("Markacombo"), static_cast<VLKL_Item*>(it)->m_Key);
        } else if (type == SxItem::Transf2) {
            p = s->paramTR2();
            own << qMakePair(QByteArray("Markacombo"), static_cast<Transf2*>(it)->m_Key);
        } else {
            p = s->paramTR3();
            auto* t = static_cast<Transf3*>(it);
            own << qMakePair(QByteArray("Markacombo"), t->m_Key) << qMakePair(QByteArray("Markacombo_2"), t->m_Key2)
                << qMakePair(QByteArray("Markacombo_3"), t->m_Key3);
        }
        QVERIFY(QTest::qWaitFor([&] { return p->isVisible(); }));
        QVERIFY(QTest::qWaitForWindowActive(p));
        for (const auto& o : qAsConst(own)) {
            // A row without a mark shows none selected.
            const QString mark = rowOf(before, o.second)[VtvCol::Info];
            QCOMPARE(current(p, o.first.constData()), mark);
            withoutMark += mark.isEmpty();
            opened << o.second;
        }
        QTest::mouseClick(p->findChild<QPushButton*>("OKButton"), Qt::LeftButton);
        QVERIFY(!p->isVisible());
    }
    QVERIFY(!opened.isEmpty());
    // The generated network's transformers and bus couplers have no mark.
    if (generated)
        QVERIFY(withoutMark > 0);
    rec.clear();
    QTest::mouseClick(w.SaveXmLButton, Qt::LeftButton);
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});
    const ShablonTable after = readVtv();
    QCOMPARE(after.size(), before.size());
    for (const QStringList& r : before)
        QCOMPARE(rowOf(after, r[VtvCol::id]), r);
    // A save that changed nothing wrote nothing: files, stamps and backups
    // as they were (the drawn diagram of a new one is written).
    for (const QString& f : files) {
        if (generated && f == "Sxema_base")
            continue;
        QCOMPARE(wd.read(f + ".xml"), bytes.value(f));
        QCOMPARE(wd.read(f + ".bak"), f.toUtf8() + " before");
    }
}

// "Т-1 ПС Северная": the medium winding leads to the 35 kV node 21, the low
// one to the 10 kV node 31.
void TestPanels::windingListsByTheirVoltage()
{
    DemoEditor d;
    QVERIFY(d.open());
    CGraph_DMS& w = d.w;
    DiagramScene* s = w.scene();
    for (Transf3* t : itemsOf<Transf3>(s, SxItem::Transf3))
        if (t->m_Key == "7")
            QVERIFY(rightClick(w, t));
    CparamTR3* p = s->paramTR3();
    QVERIFY(QTest::qWaitFor([&] { return p->isVisible(); }));
    QCOMPARE(listed(p, "Markacombo"),
             QStringList({"ТДН-10000/110", "ТДН-16000/110", "ТДН-25000/110", "ТРДН-40000/110",
                          "ТДТН-16000/110 ВН", "ТДТН-25000/110 ВН"}));
    QCOMPARE(listed(p, "Markacombo_2"),
             QStringList({"ТДТН-16000/110 СН", "ТДТН-25000/110 СН", "ТМН-2500/35", "ТМН-4000/35",
                          "ТМН-6300/35"}));
    QCOMPARE(listed(p, "Markacombo_3"),
             QStringList({"ТДТН-16000/110 НН", "ТДТН-25000/110 НН", "ТМ-400/10", "ТМ-630/10"}));
    QCOMPARE(current(p, "Markacombo_2"), QString("ТДТН-25000/110 СН"));
    QCOMPARE(current(p, "Markacombo_3"), QString("ТДТН-25000/110 НН"));
}

VELMOR_TEST_MAIN_GUI(TestPanels)
#include "tst_panels.moc"
