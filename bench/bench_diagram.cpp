// Diagram editor and regime diagram on generated networks, and pictures of them:
//   velmor-bench-diagram [NODES...]          (default 1000 10000 30000)
//   velmor-bench-diagram --render DIR OUT.png [Create|Update|Edit]
//   velmor-bench-diagram --render-regime DIR OUT.png
//   velmor-bench-diagram --editor NODES
//   velmor-bench-diagram --regime NODES
//   velmor-bench-diagram --prepare DIR NODES [--solve]
// The first form prints per size the milliseconds of the network analysis
// with the first group, of drawing every group to the end, of building the
// diagram record, of drawing that record again in edit mode and of deleting
// everything drawn (with its rows) at once, with the items indexed by place
// as the open editor has them. Then, through the editor window as the user
// drives it (shown, mouse events on its view, its buttons): opening it in
// "Edit" mode up to its first painting ("edit"), a mouse drag of one bus
// ("drag"), undo and redo of that drag ("undo", "redo"), the navigator
// ("navigator") and the deletion of one bus with its branches ("delbus").
// Then the regime diagram on the steady state of the network: opening it up
// to its first painting ("regime"), switching its view to energy losses
// ("rview") and back to regime values ("rback"), both with the regime and
// diagram files as they were drawn, and the switch to energy losses once
// more after regim.xml got a new time, which reads and draws all anew
// ("rnew").
// The second
// opens the editor on the working directory DIR (offscreen works), presses
// the add button until everything is drawn, saves the diagram and saves the
// window as a PNG. The third opens the regime diagram window on DIR (its
// stored diagram and the regime of its last steady-state run, e.g. from
// velmor-run DIR 2) and saves it, 1600 by 1000, as the window shows it
// when opened. The fourth times what a user meets first in a program just
// started: opening the editor in "Edit" mode on a generated network of
// NODES nodes with its whole diagram stored, up to its first painting
// ("edit"), the navigator ("navigator") and the navigator again
// ("navigator2"). The fifth does the same for the regime diagram over the
// network's steady state: opening it up to its first painting ("open") and
// switching its view to energy losses ("rview"), then following a write of
// the node table ("follow") and of regim.xml ("rfollow") by the program's
// own writers, each from the write to the next painting; and a one-cell
// save of the node window, from its button to its box "Данные сохранены"
// painted, with the regime diagram open ("dsave") and, after it is
// closed, the same save again ("save"), and the diagram's following of
// the save from the box answered ("dfollow"). The network is drawn (and,
// with --solve, its steady state written to regim.xml) by the last form in a
// process of its own, so that the timed one starts as fresh as the program
// does; run them several times for a median.
//   velmor-bench-diagram --follow NODES
// times, through the main window and its registry of open windows, what
// following a file costs beside opening the window: the editor opened in
// "Edit" mode ("edit"), Sxema_base.xml saved by another writer with its
// first bus moved ("diagram"), with a line row taken away too ("dgone"),
// with its first two buses listed the other way round ("dswap") and with a
// free text added ("dtext"), each taken in where the elements stand, then
// with a bus listed twice ("dnew", opened anew, up to the old window let
// go; its view first painted at "dshown"), then a bus moved in the editor
// and uzl.xml written by another writer with one
// node renamed ("one"), with every node renamed ("all"), with the rows the
// editor holds ("same"), with one node's voltage class changed ("volt"),
// with a node row added ("added") and taken away again ("gone"), and a
// line row added to vtv.xml between two drawn nodes ("line"), each from
// the write done up to the editor showing them (the longest of the writes
// themselves: "wrote"); then the editor, saved, closed and opened again
// later in the session ("edit2"), and a network loaded under it, every
// node numbered anew in the three files at once ("net", opened anew, up to
// its first painting); then the regime tables opened on regim.xml
// ("regim") and regim.xml written anew ("rfollow").

#include "c_urtask.h"
#include "cdlgregim.h"
#include "cgraph_dms.h"
#include "cnavigate.h"
#include "cregimshow.h"
#include "ctblnodes.h"
#include "tablegrid.h"
#include "diagramscene.h"
#include "dialogs.h"
#include "quietdialogs.h"
#include "regimscene.h"
#include "safefile.h"
#include "sxemafile.h"
#include "netgen.h"
#include "nettables.h"
#include "safefile.h"
#include "tablestore.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QMouseEvent>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void writeSxTool()
{
    ShablonTable rows;
    const char* unom[] = {"0.4", "3", "6", "10", "15", "20", "35", "66", "110", "150", "220", "330", "500", "750"};
    for (int k = 0; k < 14; ++k)
        rows << QStringList{unom[k], QString("rgb(%1,%2,%3)").arg(40 * (k % 6)).arg(255 - 15 * k).arg(18 * k),
                            QString::number(60 + 10 * k), "6", QString::number(1 + k / 4),
                            QString::number(16 + 2 * k), QString::number(24 + 2 * k), QString::number(24 + 2 * k)};
    saveShablonXML("sxtool", SxToolSettings::attrs(), "sxtool", "SxTools", rows);
}

int drawAll(DiagramScene& s)
{
    int presses = 0;
    while (s.m_iNodeLeft > 0 || s.m_iOrderPos < s.m_Order.size()) {
        s.AddPST();
        if (++presses > 1000000)
            break;
    }
    s.AddPST();
    return presses + 1;
}

// Yes to every question: the deletion asks first.
class Yes : public QuietDialogs {
public:
    int box(const Dialogs::Box& b) override
    {
        return (b.buttons & Dialogs::Yes) ? int(Dialogs::Yes) : int(Dialogs::Ok);
    }
};

void painted(CGraph_DMS& w)
{
    QApplication::processEvents();
    w.m_pView->viewport()->repaint();
}

void mouse(QWidget* viewport, QEvent::Type type, QPoint at)
{
    const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, viewport->mapToGlobal(at), b, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &e);
}

// A bus with lines, shown on top at a point of the view centred on it.
BusItem* busToGrab(CGraph_DMS& w, QPoint* at)
{
    DiagramScene* s = w.scene();
    const int n = s->m_Objects.size();
    for (int k = 0; k < n; ++k) {
        const SORTED_OBJECT_INF* rec = s->m_Objects[(n / 2 + 7 * k) % n];
        if (rec->kind != 0 || rec->keys.isEmpty() || !rec->item)
            continue;
        auto* bus = static_cast<BusItem*>(rec->item);
        w.m_pView->centerOn(bus);
        for (double f : {0.5, 0.25, 0.75, 0.1, 0.9}) {
            const QPointF p = bus->mapToScene(QPointF(bus->rect().width() * f, bus->rect().height() / 2));
            const QPoint v = w.m_pView->mapFromScene(p);
            if (w.m_pView->itemAt(v) == bus) {
                *at = v;
                return bus;
            }
        }
    }
    return nullptr;
}

qint64 navigatorTime(CGraph_DMS& w)
{
    if (!w.NavigateButton->isEnabled())
        return -1;
    QElapsedTimer t;
    t.start();
    w.NavigateButton->click();
    QApplication::processEvents();
    const qint64 ms = t.elapsed();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<CNavigate*>(top))
            delete top;
    }
    return ms;
}

struct WindowTimes {
    qint64 edit = -1, drag = -1, undo = -1, redo = -1, navigator = -1, delbus = -1;
};

WindowTimes windowTimes()
{
    WindowTimes r;
    QElapsedTimer t;
    t.start();
    auto* w = new CGraph_DMS("Edit", nullptr);
    w->resize(1750, 850);
    w->show();
    painted(*w);
    r.edit = t.elapsed();
    QWidget* vp = w->m_pView->viewport();

    QPoint at;
    if (busToGrab(*w, &at)) {
        painted(*w);
        t.restart();
        mouse(vp, QEvent::MouseButtonPress, at);
        for (int k = 1; k <= 4; ++k)
            mouse(vp, QEvent::MouseMove, at + QPoint(10 * k, 5 * k));
        mouse(vp, QEvent::MouseButtonRelease, at + QPoint(40, 20));
        painted(*w);
        r.drag = t.elapsed();
        if (w->UndoButton->isEnabled()) {
            t.restart();
            w->UndoButton->click();
            painted(*w);
            r.undo = t.elapsed();
            t.restart();
            w->RedoButton->click();
            painted(*w);
            r.redo = t.elapsed();
        }
    }

    r.navigator = navigatorTime(*w);

    if (busToGrab(*w, &at)) {
        painted(*w);
        mouse(vp, QEvent::MouseButtonPress, at);
        mouse(vp, QEvent::MouseButtonRelease, at);
        t.restart();
        w->DeleteButton->click();
        painted(*w);
        r.delbus = t.elapsed();
    }
    delete w;
    return r;
}

struct RegimeTimes {
    qint64 open = -1, view = -1, back = -1, fresh = -1;
};

// The regime diagram of the stored diagram, over the steady state solved
// here, timed as the user meets it: shown and painted.
RegimeTimes regimeTimes()
{
    RegimeTimes r;
    {
        C_URtask task;
        if (task.mainUR(2, "") != 0)
            return r;
    }
    QElapsedTimer t;
    t.start();
    auto* w = new CRegimShow("View", nullptr);
    w->resize(1600, 1000);
    w->show();
    QApplication::processEvents();
    w->m_pView->viewport()->repaint();
    r.open = t.elapsed();
    t.restart();
    w->m_pVidCombo->setCurrentIndex(1);
    QApplication::processEvents();
    w->m_pView->viewport()->repaint();
    r.view = t.elapsed();
    t.restart();
    w->m_pVidCombo->setCurrentIndex(0);
    QApplication::processEvents();
    w->m_pView->viewport()->repaint();
    r.back = t.elapsed();
    {
        QFile f(Velmor_PATH + "regim.xml");
        if (f.open(QIODevice::ReadWrite))
            f.setFileTime(QDateTime::currentDateTime().addSecs(2), QFileDevice::FileModificationTime);
    }
    t.restart();
    w->m_pVidCombo->setCurrentIndex(1);
    QApplication::processEvents();
    w->m_pView->viewport()->repaint();
    r.fresh = t.elapsed();
    delete w;
    return r;
}

// A generated network in dir with its whole diagram stored; the number of
// items drawn.
int prepareDiagram(const QString& dir, int size, QObject* owner)
{
    const GeneratedNetwork net = generateNetwork(size, 1);
    if (!writeWorkDir(dir, net))
        return -1;
    Velmor_PATH = dir + "/";
    writeSxTool();
    auto* s = new DiagramScene(owner);
    s->m_iBuild = 1;
    s->CalcModel();
    drawAll(*s);
    SxemaLin rec;
    s->fillRecord(rec);
    saveSxemaXML(rec);
    const int items = s->items().size();
    delete s;
    return items;
}

// The prepared directory of a fresh process: the number of items drawn, or
// -1 when the preparation failed.
int prepared(const char* self, const QString& dir, int size, bool solve)
{
    QProcess prep;
    prep.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{"--prepare", dir, QString::number(size)};
    if (solve)
        args << "--solve";
    prep.start(QString::fromLocal8Bit(self), args);
    if (!prep.waitForFinished(-1) || prep.exitStatus() != QProcess::NormalExit || prep.exitCode() != 0)
        return -1;
    return QString::fromLatin1(prep.readAllStandardOutput()).trimmed().toInt();
}

int editorFirst(const char* self, int size)
{
    QTemporaryDir dir;
    const int items = prepared(self, dir.path(), size, false);
    if (items < 0)
        return 1;
    Velmor_PATH = dir.path() + "/";
    QDir::setCurrent(Velmor_PATH);
    QElapsedTimer t;
    t.start();
    auto* w = new CGraph_DMS("Edit", nullptr);
    w->resize(1750, 850);
    w->show();
    painted(*w);
    const qint64 edit = t.elapsed();
    const qint64 nav = navigatorTime(*w);
    const qint64 nav2 = navigatorTime(*w);
    delete w;
    std::printf("%8s %8s %8s %10s %10s\n", "nodes", "items", "edit", "navigator", "navigator2");
    std::printf("%8d %8d %8lld %10lld %10lld\n", size, items, edit, nav, nav2);
    return 0;
}

// From a write to the window drawn anew and painted; -1 when it never read
// the file again.
qint64 followTime(CRegimShow& w, QElapsedTimer& t)
{
    // A follow that waits for a writer's box looks again after a moment.
    QElapsedTimer waited;
    waited.start();
    while (!w.m_pScene->changedFiles().isEmpty() && waited.elapsed() < 30000) {
        QApplication::processEvents();
        if (!w.m_pScene->changedFiles().isEmpty())
            QThread::msleep(1);
    }
    if (!w.m_pScene->changedFiles().isEmpty())
        return -1;
    w.m_pView->viewport()->repaint();
    return t.elapsed();
}

// Boxes as the toolkit shows them: a question is answered Yes, any other
// box is shown application-modal with a loop of its own until it has
// painted, and the moment it painted is kept by its text.
class PaintedBoxes : public QuietDialogs {
public:
    explicit PaintedBoxes(const QElapsedTimer& clock) : m_clock(clock) {}
    QHash<QString, qint64> painted;
    int box(const Dialogs::Box& b) override
    {
        if (b.buttons & Dialogs::Yes)
            return Dialogs::Yes;
        QMessageBox m(QMessageBox::Information, b.title, b.text, QMessageBox::Ok, b.parent);
        m.setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        PaintWatch watch(&loop);
        m.installEventFilter(&watch);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        m.show();
        loop.exec();
        painted.insert(b.text, m_clock.elapsed());
        m.hide();
        return Dialogs::Ok;
    }

private:
    struct PaintWatch : QObject {
        explicit PaintWatch(QEventLoop* loop) : m_loop(loop) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                m_loop->quit();
            return false;
        }
        QEventLoop* m_loop;
    };
    const QElapsedTimer& m_clock;
};

// One cell of the node window changed and saved by its button: from the
// click to its box "Данные сохранены" painted; -1 when it never showed.
qint64 nodeSaveTime(CDlgTblNodes& nodes, PaintedBoxes& boxes, QElapsedTimer& t, const QString& name)
{
    QApplication::processEvents();
    nodes.grid()->setText(0, UzlCol::name, name);
    boxes.painted.clear();
    t.restart();
    nodes.findChild<QPushButton*>(QStringLiteral("SaveButton"))->click();
    return boxes.painted.value(QStringLiteral("Данные сохранены"), -1);
}

int regimeFirst(const char* self, int size)
{
    QTemporaryDir dir;
    const int items = prepared(self, dir.path(), size, true);
    if (items < 0)
        return 1;
    Velmor_PATH = dir.path() + "/";
    QDir::setCurrent(Velmor_PATH);
    QElapsedTimer t;
    t.start();
    PaintedBoxes boxes(t);
    Dialogs::install(&boxes);
    auto* w = new CRegimShow("View", nullptr);
    w->resize(1600, 1000);
    w->show();
    QApplication::processEvents();
    w->m_pView->viewport()->repaint();
    const qint64 open = t.elapsed();
    t.restart();
    w->m_pVidCombo->setCurrentIndex(1);
    QApplication::processEvents();
    w->m_pView->viewport()->repaint();
    const qint64 view = t.elapsed();
    // The node table written by the program's own writer, one node renamed,
    // while the window is open: it reads the files again and draws anew
    // ("follow"), and once more after regim.xml is written ("rfollow").
    ShablonTable nodes = ReadShablonXML("uzl", attrUzl, "Node");
    if (!nodes.isEmpty())
        nodes[0][1] = nodes[0][1] + " 2";
    saveShablonXML("uzl", attrUzl, "Node", "Nodes", nodes);
    t.restart();
    const qint64 follow = followTime(*w, t);
    QByteArray regime;
    {
        QFile f(Velmor_PATH + "regim.xml");
        if (f.open(QIODevice::ReadOnly))
            regime = f.readAll();
    }
    writeFileSafely(Velmor_PATH + "regim.xml", regime);
    t.restart();
    const qint64 rfollow = followTime(*w, t);
    // The same save with the regime diagram open ("dsave"), and the
    // diagram's following of it from the box answered to its painting
    // ("dfollow").
    // The node window opened, a save to bring the files into the system's
    // cache and have the diagram follow it; then the timed one.
    auto* nodeWindow = new CDlgTblNodes(nullptr);
    nodeWindow->resize(1200, 700);
    nodeWindow->show();
    nodeSaveTime(*nodeWindow, boxes, t, QStringLiteral("Узел а"));
    followTime(*w, t);
    const qint64 dsave = nodeSaveTime(*nodeWindow, boxes, t, QStringLiteral("Узел б"));
    t.restart();
    const qint64 dfollow = followTime(*w, t);
    delete w;
    QApplication::processEvents();
    const qint64 save = nodeSaveTime(*nodeWindow, boxes, t, QStringLiteral("Узел в"));
    delete nodeWindow;
    Dialogs::install(nullptr);
    std::printf("%8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "nodes", "items", "open", "rview", "follow", "rfollow",
                "save", "dsave", "dfollow");
    std::printf("%8d %8d %8lld %8lld %8lld %8lld %8lld %8lld %8lld\n", size, items, open, view, follow, rfollow, save,
                dsave, dfollow);
    return 0;
}

// The writes come from the main window, as a command's do: a window
// follows what others write, not its own.
void mainActive(QWidget& main)
{
    QApplication::setActiveWindow(&main);
    QApplication::processEvents();
}

// Events handed out until the open windows have followed a write; a
// window let go is deleted then, as the program's loop deletes it.
void followed()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// When a diagram editor other than the one given first paints its view.
struct FirstPaint : QObject {
    FirstPaint(QWidget* old, const QElapsedTimer& t) : m_old(old), m_t(t)
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(o);
        // The old one may be gone already, its address taken by the new.
        if (at < 0 && e->type() == QEvent::Paint && w && (!m_old || w->window() != m_old)
            && qobject_cast<CGraph_DMS*>(w->window()))
            at = m_t.elapsed();
        return false;
    }
    qint64 at = -1;
    QPointer<QWidget> m_old;
    const QElapsedTimer& m_t;
};

int followFirst(const char* self, int size)
{
    QTemporaryDir dir;
    const int items = prepared(self, dir.path(), size, true);
    if (items < 0)
        return 1;
    Velmor_PATH = dir.path() + "/";
    QDir::setCurrent(Velmor_PATH);
    Velmor main;
    main.show();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    main.slot_Graph_Edit();
    CGraph_DMS* w = main.m_pGraphDMS;
    if (!w)
        return 1;
    painted(*w);
    const qint64 edit = t.elapsed();
    // The diagram saved by another writer, its first bus moved: the editor
    // without edits takes it in where its elements stand.
    mainActive(main);
    QFile sx(Velmor_PATH + "Sxema_base.xml");
    sx.open(QIODevice::ReadOnly);
    QByteArray sxema = sx.readAll();
    sx.close();
    const int x0 = sxema.indexOf("<Node x=\"") + 9, x1 = sxema.indexOf('"', x0);
    sxema.replace(x0, x1 - x0, QByteArray::number(sxema.mid(x0, x1 - x0).toDouble() + 10));
    qint64 wrote = 0;
    QElapsedTimer d;
    // From another writer's write done to the editor painted, the diagram
    // taken in where its elements stand; -1 where it opened anew.
    const auto takenIn = [&] {
        d.start();
        writeFileSafely(sx.fileName(), sxema);
        wrote = qMax(wrote, d.restart());
        followed();
        if (main.m_pGraphDMS != w)
            return qint64(-1);
        painted(*w);
        return d.elapsed();
    };
    const qint64 diagram = takenIn();
    // Its first line row taken away too.
    const int line0 = sxema.indexOf("<Line ");
    sxema.remove(line0, sxema.indexOf("/>", line0) + 2 - line0);
    const qint64 diagramGone = takenIn();
    // Its first two buses the other way round.
    const int n0 = sxema.indexOf("<Node "), e0 = sxema.indexOf("/>", n0) + 2;
    const int n1 = sxema.indexOf("<Node ", e0), e1 = sxema.indexOf("/>", n1) + 2;
    const QByteArray bus0 = sxema.mid(n0, e0 - n0), bus1 = sxema.mid(n1, e1 - n1);
    sxema.replace(n1, e1 - n1, bus0);
    sxema.replace(n0, e0 - n0, bus1);
    const qint64 diagramSwap = takenIn();
    // A free text added.
    sxema.insert(sxema.indexOf("<Node "), "<static-text x=\"300\" y=\"120\" name=\"Подстанции\" "
                                          "color=\"rgb(255,255,0)\" font=\"Arial\" size=\"12\" "
                                          "rotate=\"0\"/>\n");
    const qint64 diagramText = takenIn();
    if (diagram < 0 || diagramGone < 0 || diagramSwap < 0 || diagramText < 0)
        return 1;
    // A bus listed twice: opened anew.
    const int twice = sxema.indexOf("<Node ");
    sxema.insert(twice, sxema.mid(twice, sxema.indexOf("/>", twice) + 2 - twice) + "\n");
    d.restart();
    writeFileSafely(sx.fileName(), sxema);
    wrote = qMax(wrote, d.restart());
    // The new window's first painting: the user sees the file from then
    // on, while the old one is let go.
    FirstPaint first(w, d);
    const QPointer<CGraph_DMS> oldEditor = w;
    followed();
    while ((oldEditor || first.at < 0) && d.elapsed() < 20000) {
        followed();
        QThread::msleep(1);
    }
    const qint64 diagramNew = d.elapsed();
    const qint64 diagramShown = first.at;
    w = main.m_pGraphDMS;
    if (!w)
        return 1;
    // As a user leaves it: a bus moved and kept selected, a step in the
    // history.
    for (QGraphicsItem* it : w->scene()->items())
        if (it->type() == SxItem::Bus) {
            it->setSelected(true);
            break;
        }
    w->scene()->moveSelectedItemsByKey(10, 0);
    w->scene()->SaveGraf();

    mainActive(main);
    ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    // The other writer's own time apart: from its write done to the
    // editor painted.
    const auto writeTable = [&](const QString& name, const QStringList& attrs, const QString& row,
                                const QString& root, const ShablonTable& rows) {
        QElapsedTimer f;
        f.start();
        saveShablonXML(name, attrs, row, root, rows);
        wrote = qMax(wrote, f.restart());
        followed();
        if (main.m_pGraphDMS)
            painted(*main.m_pGraphDMS);
        return f.elapsed();
    };
    const auto writeNodes = [&](const ShablonTable& rows) {
        return writeTable("uzl", attrUzl, "Node", "Nodes", rows);
    };
    uzl[uzl.size() / 2][UzlCol::name] += " 2";
    const qint64 one = writeNodes(uzl);
    for (QStringList& r : uzl)
        r[UzlCol::name] += " 3";
    const qint64 all = writeNodes(uzl);
    const qint64 same = writeNodes(uzl);
    // One node's voltage class changed: its bus and lines drawn in place.
    uzl[uzl.size() / 3][UzlCol::Unom] = uzl[uzl.size() / 3][UzlCol::Unom] == "10" ? "35" : "10";
    const qint64 volt = writeNodes(uzl);
    // A node row added, then taken away again.
    QStringList row = uzl.last();
    row[UzlCol::number] = QString::number(10 * size + 7);
    uzl << row;
    const qint64 added = writeNodes(uzl);
    uzl.removeLast();
    const qint64 gone = writeNodes(uzl);
    // A line row added between two nodes drawn: the buses' lists of lines
    // change, their elements are drawn again.
    ShablonTable vtv = ReadShablonXML("vtv", attrVtv, "Branch");
    int line = 0;
    while (line < vtv.size() && vtv[line][VtvCol::TR1] != "0")
        ++line;
    QStringList branch = vtv.value(line);
    branch[VtvCol::id] = QString::number(10 * size + 9);
    vtv << branch;
    const qint64 lineAdded = writeTable("vtv", attrVtv, "Branch", "Branches", vtv);
    const bool shown = main.m_pGraphDMS && main.m_pGraphDMS->scene()->m_Uzl == uzl
                       && main.m_pGraphDMS->scene()->m_Vtv == vtv;

    if (!main.m_pGraphDMS)
        return 1;
    main.m_pGraphDMS->SaveGraphToXML(QString());
    // The editor closed and opened again, in a process that has run a
    // while, as the user opens it later in a session ("edit2").
    delete main.m_pGraphDMS;
    followed();
    d.restart();
    main.slot_Graph_Edit();
    if (!main.m_pGraphDMS)
        return 1;
    painted(*main.m_pGraphDMS);
    const qint64 edit2 = d.elapsed();
    // A network loaded: every node numbered anew in the tables and the
    // diagram, written at once. The editor opens anew.
    mainActive(main);
    const auto renumbered = [](QString& key) { key = QString::number(key.toLongLong() + 1000000); };
    for (QStringList& r : uzl)
        renumbered(r[UzlCol::number]);
    for (QStringList& r : vtv) {
        renumbered(r[VtvCol::NB]);
        renumbered(r[VtvCol::NE]);
    }
    SxemaLin net = ReadSxem(false);
    for (QStringList& r : net.nodes)
        renumbered(r[SxNodeCol::key]);
    QByteArray netXml;
    QBuffer netBuf(&netXml);
    netBuf.open(QIODevice::WriteOnly);
    writeSxema(&netBuf, net);
    QPointer<CGraph_DMS> netEditor = main.m_pGraphDMS;
    FirstPaint netFirst(netEditor, d);
    saveShablonXML("uzl", attrUzl, "Node", "Nodes", uzl);
    saveShablonXML("vtv", attrVtv, "Branch", "Branches", vtv);
    writeFileSafely(sx.fileName(), netXml);
    d.restart();
    while (netFirst.at < 0 && d.elapsed() < 20000) {
        followed();
        QThread::msleep(1);
    }
    const qint64 netShown = netFirst.at;
    while (netEditor && d.elapsed() < 20000)
        followed();

    t.restart();
    QMetaObject::invokeMethod(&main, "slot_CDlgRegim");
    QApplication::processEvents();
    const qint64 regim = t.elapsed();
    QFile f(Velmor_PATH + "regim.xml");
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    mainActive(main);
    t.restart();
    writeFileSafely(Velmor_PATH + "regim.xml", bytes);
    followed();
    const qint64 rfollow = t.elapsed();
    std::printf("%8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n",
                "nodes", "items", "edit", "diagram", "dgone", "dswap", "dtext", "one", "all", "same",
                "volt", "added", "gone", "line", "dshown", "dnew", "net", "edit2", "wrote", "regim",
                "rfollow");
    std::printf("%8d %8d %8lld %8lld %8lld %8lld %8lld %8lld %8lld %8lld %8lld %8lld %8lld %8lld %8lld %8lld %8lld %8lld %8lld %8lld %8lld%s%s\n",
                size, items, edit, diagram, diagramGone, diagramSwap, diagramText, one, all, same,
                volt, added, gone, lineAdded, diagramShown, diagramNew, netShown, edit2, wrote, regim,
                rfollow,
                shown ? "" : "  (the editor did not show the rows)",
                oldEditor ? "  (the old editor was not let go)" : "");
    return 0;
}

int render(const QString& dir, const QString& out, const QString& mode)
{
    Velmor_PATH = QDir(dir).absolutePath() + "/";
    QDir::setCurrent(Velmor_PATH);
    CGraph_DMS w(mode, nullptr);
    if (mode != "Edit") {
        drawAll(*w.scene());
        // Kept, so that a later "Edit" picture shows the stored diagram.
        w.SaveGraphToXML(QString());
    }
    w.resize(1750, 850);
    w.show();
    QApplication::processEvents();
    w.m_pView->fitInView(w.scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
    QApplication::processEvents();
    return w.grab().save(out) ? 0 : 1;
}

int renderRegime(const QString& dir, const QString& out)
{
    Velmor_PATH = QDir(dir).absolutePath() + "/";
    QDir::setCurrent(Velmor_PATH);
    if (!QFile::exists(Velmor_PATH + "regim.xml"))
        std::fprintf(stderr, "%s has no regim.xml: the picture shows the network's own values\n",
                     qPrintable(dir));
    CRegimShow w("View", nullptr);
    w.resize(1600, 1000);
    w.show();
    QApplication::processEvents();
    return w.grab().save(out) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuietDialogs quiet;
    Dialogs::install(&quiet);
    initVelmorResources();
    if (argc >= 4 && QString(argv[1]) == "--render")
        return render(argv[2], argv[3], argc >= 5 ? QString(argv[4]) : QString("Create"));
    if (argc >= 4 && QString(argv[1]) == "--render-regime")
        return renderRegime(argv[2], argv[3]);
    if (argc >= 3 && QString(argv[1]) == "--editor")
        return editorFirst(argv[0], QString(argv[2]).toInt());
    if (argc >= 3 && QString(argv[1]) == "--follow")
        return followFirst(argv[0], QString(argv[2]).toInt());
    if (argc >= 3 && QString(argv[1]) == "--regime")
        return regimeFirst(argv[0], QString(argv[2]).toInt());
    if (argc >= 4 && QString(argv[1]) == "--prepare") {
        QObject owner;
        const int items = prepareDiagram(argv[2], QString(argv[3]).toInt(), &owner);
        // The steady state the regime diagram shows, as "Расчет УР" writes it.
        if (items >= 0 && argc >= 5 && QString(argv[4]) == "--solve") {
            QDir::setCurrent(Velmor_PATH);
            C_URtask task;
            if (task.mainUR(2, "") != 0)
                return 1;
        }
        std::printf("%d\n", items);
        return items < 0 ? 1 : 0;
    }
    Yes yes;
    Dialogs::install(&yes);

    std::vector<int> sizes;
    for (int k = 1; k < argc; ++k)
        sizes.push_back(QString(argv[k]).toInt());
    if (sizes.empty())
        sizes = {1000, 10000, 30000};
    std::printf("%8s %8s %8s %10s %10s %10s %10s %10s %8s %8s %8s %8s %10s %8s %8s %8s %8s %8s\n", "nodes",
                "items", "presses", "analysis", "drawing", "record", "reload", "delete", "edit", "drag",
                "undo", "redo", "navigator", "delbus", "regime", "rview", "rback", "rnew");
    for (const int size : sizes) {
        QTemporaryDir dir;
        const GeneratedNetwork net = generateNetwork(size, 1);
        if (!writeWorkDir(dir.path(), net))
            return 1;
        Velmor_PATH = dir.path() + "/";
        writeSxTool();
        QElapsedTimer t;
        QObject owner;
        auto* s = new DiagramScene(&owner);
        s->m_iBuild = 1;
        t.start();
        s->CalcModel();
        const qint64 analysis = t.elapsed();
        t.restart();
        const int presses = drawAll(*s);
        const qint64 drawing = t.elapsed();
        t.restart();
        SxemaLin rec;
        s->fillRecord(rec);
        const qint64 record = t.elapsed();
        saveSxemaXML(rec);
        const int items = s->items().size();
        delete s;
        auto* e = new DiagramScene(&owner);
        e->m_iBuild = 0;
        t.restart();
        e->CalcModel();
        const qint64 reload = t.elapsed();
        for (QGraphicsItem* it : e->items())
            it->setSelected(true);
        // The editor's view has the scene index every item by its place at
        // the first paint; a lookup by place does the same here.
        QCoreApplication::processEvents();
        e->itemAt(QPointF(0, 0), QTransform());
        t.restart();
        e->DelItems();
        const qint64 removal = t.elapsed();
        delete e;
        QDir::setCurrent(Velmor_PATH);
        const WindowTimes wt = windowTimes();
        const RegimeTimes rt = regimeTimes();
        std::printf("%8d %8d %8d %10lld %10lld %10lld %10lld %10lld %8lld %8lld %8lld %8lld %10lld %8lld %8lld "
                    "%8lld %8lld %8lld\n",
                    size, items, presses, analysis, drawing, record, reload, removal, wt.edit, wt.drag,
                    wt.undo, wt.redo, wt.navigator, wt.delbus, rt.open, rt.view, rt.back, rt.fresh);
        std::fflush(stdout);
    }
    Dialogs::install(nullptr);
    return 0;
}
