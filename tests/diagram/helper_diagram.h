#pragma once
// Small networks and drawing settings for the diagram tests.

#include "cgraph_dms.h"
#include "diagramscene.h"
#include "tablestore.h"
#include "testsupport.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

class QComboBox;
class QGraphicsView;

// Drawing settings whose every value tells its class k apart:
// colour rgb(10k,100,200), bus 10k+20 by k+3, line k+1, two-winding
// 2k+10 by 2k+20, three-winding 3k+10.
// Also writes small wire and winding catalogues (writeCatalogues).
void writeSxTool(int rows = 14);
// Wires АС-70 (110 kV), АС-95 (88), АС-120 (131.9), АС-150 (132), АС-35
// (35); windings ТДН-10000/110, ТДТН-16000/110 (110 kV), ТМН-6300/35.
void writeCatalogues();
inline int WB(int k) { return 10 * k + 20; }
inline int HB(int k) { return k + 3; }
inline int SL(int k) { return k + 1; }
inline int W2(int k) { return 2 * k + 10; }
inline int H2(int k) { return 2 * k + 20; }
inline int W3(int k) { return 3 * k + 10; }
inline QColor CL(int k) { return QColor(10 * k, 100, 200); }

struct N {
    QString number;
    double unom;
    QString name;
    QString type = QString();
};
struct B {
    QString id;
    QString nb;
    QString ne;
    double tr1 = 0;
    QString name = QString();
};
QStringList nodeRow(const N& n);
QStringList branchRow(const B& b);
// The row of a table whose key (first cell) is key, or an empty list.
QStringList rowOf(const ShablonTable& t, const QString& key);
// The cells of a row at those columns, empty past its end.
QStringList cells(const QStringList& row, const QList<int>& cols);
// Writes "uzl.xml" and "vtv.xml" of the working directory.
void writeNet(const QList<N>& nodes, const QList<B>& branches);

// A scene in a given build mode with its model loaded; owned by the object.
struct SceneHost {
    explicit SceneHost(int build = 0, bool calc = true);
    ~SceneHost();
    QObject owner;
    DiagramScene* scene = nullptr;
    bool rejected = false;
};

// The items of one type on the scene, in creation order of their keys.
template <class T>
QList<T*> itemsOf(QGraphicsScene* s, int type)
{
    QList<T*> out;
    for (QGraphicsItem* it : s->items(Qt::AscendingOrder)) {
        if (it->type() == type)
            out << static_cast<T*>(it);
    }
    return out;
}
BusItem* busOf(QGraphicsScene* s, const QString& key);
QStringList pathPoints(const QPainterPath& p);
// What the diagram shows, element by element, sorted: "bus 3", "line 7",
// "tr2 9", "tr3 10", with "@x,y" of buses when asked, and "label Line7"
// when asked. (A reopened diagram gives every element without a label one;
// undo and redo do not.)
QStringList drawn(QGraphicsScene* s, bool labels = false, bool busPositions = false);

// A user's mouse on a diagram view, in scene coordinates: real presses,
// moves with the button held and releases on the viewport.
struct ViewMouse {
    QGraphicsView* view;
    QPoint at(const QPointF& scene) const;
    // A point of the item where the view shows it on top (the view is
    // centred on the item first); false when it is covered everywhere.
    bool spotOf(QGraphicsItem* item, QPointF* scene) const;
    // A point where the view shows nothing; false when none was found.
    bool emptySpot(QPointF* scene) const;
    void click(const QPointF& p, Qt::MouseButton b = Qt::LeftButton) const;
    // Press at from, four moves with the button held, release at to.
    void drag(const QPointF& from, const QPointF& to) const;
};
// Picks the entry of that text from the combo's list as the user does: a
// click opens the list, the keys go to it, Return takes it.
bool pick(QComboBox* combo, const QString& text);
// Selects the bus of that number by a click on it; false when it cannot be
// clicked or the click did not select it alone.
bool clickBus(const ViewMouse& m, DiagramScene* s, const QString& key);

// What the scene shows, as its history record would hold it (rows sorted),
// with the node and branch tables: equal values are the same state.
struct Shown {
    QStringList rows;
    ShablonTable uzl;
    ShablonTable vtv;
    bool operator==(const Shown& o) const { return rows == o.rows && uzl == o.uzl && vtv == o.vtv; }
};
Shown shownOf(DiagramScene* s);

// The demo copied into a work folder of its own, dialogs recorded, and an
// editor in the given mode made on it.
struct DemoEditor {
    explicit DemoEditor(const QString& mode = "Edit") : w(mode, nullptr) {}
    TestWorkDir wd;
    DialogRecorder rec;
    const bool copied = wd.copyFixture("../../demo", ".");
    CGraph_DMS w;
    // Shows the editor; true when the demo was copied whole and the editor is active.
    bool open();
};
