/*
 * Prepares the input of the diagram tests, acts as the user's mouse and keyboard, and turns what a
 * scene shows into plain strings that can be compared. Settings, catalogues and networks go
 * through ShablonTable rows into XML files, which a test writes before it makes the scene that is
 * to use them. Scene positions are turned into viewport pixels by ViewMouse::at just before each
 * event, because the mapping changes when the view scrolls.
 */
#include "helper_diagram.h"

#include "vocabulary.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QtTest>

void writeSxTool(int rows)
{
    writeCatalogues();
    ShablonTable t;
    for (int k = 0; k < rows; ++k)
        t << QStringList{QString::number(k), QString("rgb(%1,100,200)").arg(10 * k),
                         QString::number(WB(k)), QString::number(HB(k)), QString::number(SL(k)),
                         QString::number(W2(k)), QString::number(H2(k)), QString::number(W3(k))};
    saveShablonXML("sxtool", SxToolSettings::attrs(), "sxtool", "SxTools", t);
}

void writeCatalogues()
{
    // Cells stand in the order of attrLin, seven to a row; the windings below follow attrTR with
    // eight.
    saveShablonXML("kat_lin", attrLin, "Wire", "katalog_wire",
                   {{"АС-70", "110", "70", "0", "0.4", "0.4", "2.5"},
                    {"АС-95", "88", "95", "0", "0.3", "0.4", "2.6"},
                    {"АС-120", "131.9", "120", "0", "0.2", "0.4", "2.7"},
                    {"АС-150", "132", "150", "0", "0.2", "0.4", "2.7"},
                    {"АС-35", "35", "35", "0", "0.8", "0.4", "2.5"}});
    saveShablonXML("kat_tr", attrTR, "Obm_tr", "katalog_obm_tr",
                   {{"ТДН-10000/110", "110", "1", "10000", "7.9", "139", "14", "70"},
                    {"ТДТН-16000/110", "110", "1", "16000", "2.6", "88", "23", "112"},
                    {"ТМН-6300/35", "35", "1", "6300", "1.4", "14", "9", "50"}});
}

// Makes a row of the full attrUzl width, blank but for its first five cells. The indices rely on
// the order number, name, raion, type, Unom. A node "3" of 110 kV without a name becomes 3, "Узел
// 3", 1, an empty type, 110.
QStringList nodeRow(const N& n)
{
    QStringList r;
    for (int i = 0; i < attrUzl.size(); ++i)
        r << QString();
    r[0] = n.number;
    r[1] = n.name.isEmpty() ? "Узел " + n.number : n.name;
    r[2] = "1";
    r[3] = n.type;
    r[4] = QString::number(n.unom);
    return r;
}

QStringList branchRow(const B& b)
{
    QStringList r;
    for (int i = 0; i < attrVtv.size(); ++i)
        r << QString();
    r[0] = b.id;
    r[1] = b.nb;
    r[2] = b.ne;
    r[3] = b.name.isEmpty() ? "Ветвь " + b.id : b.name;
    // Cells 6, 11 and 13 are State, TR1 and Unom in attrVtv. Unom is 110 for every branch,
    // whatever the voltage of its end nodes.
    r[6] = "Вкл";
    r[11] = QString::number(b.tr1);
    r[13] = "110";
    return r;
}

void writeNet(const QList<N>& nodes, const QList<B>& branches)
{
    ShablonTable u, v;
    for (const N& n : nodes)
        u << nodeRow(n);
    for (const B& b : branches)
        v << branchRow(b);
    saveShablonXML("uzl", attrUzl, "Node", "Nodes", u, EmptyTable::WriteRoot);
    saveShablonXML("vtv", attrVtv, "Branch", "Branches", v, EmptyTable::WriteRoot);
}

SceneHost::SceneHost(int build, bool calc)
{
    scene = new DiagramScene(&owner);
    // The build mode is set before CalcModel so that the model is loaded under it. Without calc,
    // rejected stays false and says nothing about the network.
    scene->m_iBuild = build;
    if (calc)
        rejected = scene->CalcModel();
}

SceneHost::~SceneHost() = default;

BusItem* busOf(QGraphicsScene* s, const QString& key)
{
    for (QGraphicsItem* it : s->items()) {
        // The type test must come first, as it is what makes the cast valid.
        if (it->type() == SxItem::Bus && static_cast<BusItem*>(it)->m_Key == key)
            return static_cast<BusItem*>(it);
    }
    return nullptr;
}

QStringList pathPoints(const QPainterPath& p)
{
    QStringList out;
    // A curve adds three elements, its control points included, so the list can be longer than the
    // corners seen. Numbers keep six significant digits: 1234.567 reads 1234.57.
    for (int i = 0; i < p.elementCount(); ++i)
        out << QString("%1,%2").arg(p.elementAt(i).x).arg(p.elementAt(i).y);
    return out;
}

QStringList drawn(QGraphicsScene* s, bool labels, bool busPositions)
{
    QStringList out;
    for (QGraphicsItem* it : s->items()) {
        switch (it->type()) {
        case SxItem::Bus: {
            auto* b = static_cast<BusItem*>(it);
            out << "bus " + b->m_Key
                       + (busPositions ? QString("@%1,%2").arg(b->x()).arg(b->y()) : QString());
            break;
        }
        case SxItem::Line: out << "line " + static_cast<VLKL_Item*>(it)->m_Key; break;
        case SxItem::Transf2: out << "tr2 " + static_cast<Transf2*>(it)->m_Key; break;
        case SxItem::Transf3: out << "tr3 " + static_cast<Transf3*>(it)->m_Key; break;
        case SxItem::Label:
            if (labels)
                out << "label " + static_cast<TextParam*>(it)->m_Name;
            break;
        default: break;
        }
    }
    // items() follows the stacking order, which sorting removes. The order is that of text, so
    // "bus 10" comes before "bus 2".
    out.sort();
    return out;
}

QPoint ViewMouse::at(const QPointF& scene) const
{
    return view->mapFromScene(scene);
}

bool ViewMouse::spotOf(QGraphicsItem* item, QPointF* scene) const
{
    // Centring scrolls the view, so pixel positions taken before this call no longer hold.
    view->centerOn(item->sceneBoundingRect().center());
    const QRectF r = item->sceneBoundingRect();
    for (int i = 1; i < 8; ++i) {
        for (int j = 1; j < 4; ++j) {
            // Tries 21 inner points and leaves out the edges: on an item 40 by 8 the first lies 5
            // right of and 2 below its top left corner.
            const QPointF p(r.left() + r.width() * i / 8, r.top() + r.height() * j / 4);
            const QPoint v = at(p);
            if (view->viewport()->rect().contains(v) && view->itemAt(v) == item) {
                *scene = p;
                return true;
            }
        }
    }
    return false;
}

bool ViewMouse::emptySpot(QPointF* scene) const
{
    const QRect r = view->viewport()->rect();
    // Probes pixels on a coarse grid; in a viewport 100 wide x takes 15, 44 and 73. A gap smaller
    // than the steps can be missed, so false does not prove the view full.
    for (int y = r.top() + 15; y < r.bottom(); y += 23) {
        for (int x = r.left() + 15; x < r.right(); x += 29) {
            if (!view->itemAt(QPoint(x, y))) {
                *scene = view->mapToScene(QPoint(x, y));
                return true;
            }
        }
    }
    return false;
}

void ViewMouse::click(const QPointF& p, Qt::MouseButton b) const
{
    QTest::mouseClick(view->viewport(), b, Qt::NoModifier, at(p));
}

void ViewMouse::drag(const QPointF& from, const QPointF& to) const
{
    QWidget* vp = view->viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, at(from));
    for (int k = 1; k <= 4; ++k) {
        // Moving from x = 0 to 40 stops at 10, 20, 30 and 40, so the last move already reaches the
        // release point. Each stop is mapped anew in case the view scrolled during the drag.
        const QPoint v = at(from + (to - from) * k / 4);
        // A move has no button of its own; the held one is given in the buttons state, which is
        // how a receiver tells a drag from a hover.
        QMouseEvent e(QEvent::MouseMove, v, vp->mapToGlobal(v), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, at(to));
}

bool clickBus(const ViewMouse& m, DiagramScene* s, const QString& key)
{
    BusItem* bus = busOf(s, key);
    QPointF p;
    if (!bus || !m.spotOf(bus, &p))
        return false;
    m.click(p);
    // Comparing whole lists also fails when another item stayed selected beside the bus.
    return s->selectedItems() == QList<QGraphicsItem*>{bus};
}

Shown shownOf(DiagramScene* s)
{
    SxemaLin r;
    s->fillRecord(r, true);
    Shown out;
    const auto add = [&](const char* kind, const ShablonTable& t) {
        for (const QStringList& row : t)
            out.rows << QString::fromLatin1(kind) + ' ' + row.join('|');
    };
    add("node", r.nodes);
    add("line", r.lines);
    add("tr2", r.transf);
    add("tr3", r.transf3);
    add("text", r.texts);
    out.rows.sort();
    out.uzl = s->m_Uzl;
    out.vtv = s->m_Vtv;
    return out;
}

bool DemoEditor::open()
{
    w.show();
    // When the copy failed the result is false at once, without waiting for the window.
    return copied && QTest::qWaitForWindowActive(&w);
}

QStringList rowOf(const ShablonTable& t, const QString& key)
{
    // With a repeated key the first row is returned.
    for (const QStringList& r : t)
        if (r.value(0) == key)
            return r;
    return {};
}

QStringList cells(const QStringList& row, const QList<int>& cols)
{
    QStringList out;
    for (int c : cols)
        out << row.value(c);
    return out;
}

bool pick(QComboBox* combo, const QString& text)
{
    const int i = combo->findText(text);
    if (i < 0)
        return false;
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* view = combo->view();
    // The list opens asynchronously, and the keys below are meant for the open list.
    if (!QTest::qWaitFor([&] { return view->isVisible(); }))
        return false;
    // Home makes the count independent of the current entry: from the top, index 3 takes three
    // Downs.
    QTest::keyClick(view, Qt::Key_Home);
    for (int k = 0; k < i; ++k)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    // The index is checked as well, since the list may close on a different entry, for instance if
    // Down skipped a disabled one.
    return QTest::qWaitFor([&] { return !view->isVisible(); }) && combo->currentIndex() == i;
}
