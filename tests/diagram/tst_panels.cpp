// The parameter panels of the diagram editor are whole: every caption at
// its full width whatever the desktop's font, and the panel inside the
// screen's available area however close to its edge it was opened.

#include "cgraph_dms.h"
#include "cmenus.h"
#include "cparam.h"
#include "diagramscene.h"
#include "helper_diagram.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QCheckBox>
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

} // namespace

class TestPanels : public QObject {
    Q_OBJECT
private slots:
    void init() { m_font = QApplication::font(); }
    void cleanup() { QApplication::setFont(m_font); }
    void wholeOnScreen_data();
    void wholeOnScreen();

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
    QVERIFY(QTest::qWaitForWindowExposed(p));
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

VELMOR_TEST_MAIN_GUI(TestPanels)
#include "tst_panels.moc"
