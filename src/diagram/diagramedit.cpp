// The editing of the network on the diagram: new numbers, adding and
// deleting elements with their rows, writing the tables, and the parameter
// panels.

#include "diagramscene.h"

#include "cparam.h"
#include "diagramhistory.h"
#include "dialogs.h"
#include "nettables.h"
#include "tabledoor.h"
#include "vocabulary.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

#include <algorithm>
#include <functional>

namespace {

// One decimal with a point whatever the locale, so 110 is written as "110.0" and 10.5 as "10.5".
QString volt(double u)
{
    return QString::number(u, 'f', 1);
}

// Four decimals, so a 10.5 kV winding against 110 kV, 0.09545 and on, is written as "0.0955".
QString ratio(double r)
{
    return QString::number(r, 'f', 4);
}

// A half rounds up: 2.5 gives 3, -2.5 gives -2.
int roundHalfUp(double v)
{
    return int(qFloor(v + 0.5));
}

const QString noNodeInfo = QStringLiteral("Данного узла нет в модели сети. Добавление невозможно");

// A panel shown whole: at pos, moved up or left as far as it would run past
// the available area of the screen there, and never smaller than its
// captions need.
void showPanel(QWidget* panel, QPoint pos)
{
    // The style has to be applied before the size hint is asked for: polishing may change fonts
    // and margins, and with them the room the captions need.
    panel->ensurePolished();
    panel->resize(panel->size().expandedTo(panel->minimumSizeHint()));
    panel->move(pos);
    panel->show();
    QScreen* screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all there is no area to fit into, and the panel stays where it was first
    // put.
    if (!screen)
        return;
    // The frame the window system adds counts, known once shown.
    const QRect area = screen->availableGeometry();
    const QRect frame = panel->frameGeometry();
    QPoint fit = frame.topLeft();
    // QRect::right() is the last pixel inside, hence the + 1. On an area from 0 to 1919 a frame
    // 400 wide asked for at 1700 goes to 1520. The outer qMax lets the left edge win when the
    // panel is wider than the area, so its beginning stays in view; the next line does the same
    // for the top.
    fit.setX(qMax(area.left(), qMin(fit.x(), area.right() + 1 - frame.width())));
    fit.setY(qMax(area.top(), qMin(fit.y(), area.bottom() + 1 - frame.height())));
    if (fit != frame.topLeft())
        panel->move(fit);
}

} // namespace

// ---------------------------------------------------------------- numbers

namespace {

// The largest whole number in some columns of a table file as it is now
// (another window or program may have added rows since the editor read
// it); read again only when the file changed.
struct FileTop {
    QString path;
    QDateTime stamp;
    qint64 size = -1;
    // Tells whether top holds a number that was read. While it is false top is only a filler, not
    // a number 0 found in the file.
    bool any = false;
    int top = 0;
};

void readTop(FileTop& t, const QString& name, const QStringList& cols, const QString& elem,
             bool nodes)
{
    const QFileInfo fi(Velmor_PATH + name + ".xml");
    if (!fi.exists()) {
        // A missing file clears what was remembered, so that no old top outlives it and a file
        // that comes back is read anew.
        t = FileTop();
        return;
    }
    // Path, time and size must all match for the remembered top to serve. They were noted before
    // the rows were read, so a file replaced during the reading differs from them at the next call
    // and is read again.
    if (fi.filePath() == t.path && fi.lastModified() == t.stamp && fi.size() == t.size)
        return;
    FileTop n;
    n.path = fi.filePath();
    n.stamp = fi.lastModified();
    n.size = fi.size();
    // A file only the full reader takes is left to the save's merge.
    readShablonRowsQuietly(name, cols, elem, [&n, nodes](const TableRowView& row) {
        for (int c = 0; c < row.size(); ++c) {
            int v = 0;
            // Node numbers and branch ids are read by different rules, and the flag picks which.
            // Cells that give no number are passed over and do not count as 0.
            const CellNumber k =
                nodes ? nodeNumberCell(row.at(c), v) : wholeCell(row.at(c), v);
            if (k != CellNumber::Number)
                continue;
            // The first number is taken as it is, not compared with the initial 0: a file holding
            // only -5 has the top -5.
            n.top = n.any ? qMax(n.top, v) : v;
            n.any = true;
        }
    });
    t = n;
}

// The top is remembered between calls, so asking for a new number many times costs one look at the
// file's time and size unless the file changed. The reference is to that one shared copy, which
// the next call may overwrite.
FileTop& uzlTop()
{
    static FileTop t;
    readTop(t, QStringLiteral("uzl"), {QStringLiteral("number")}, QStringLiteral("Node"), true);
    return t;
}

FileTop& vtvIdTop()
{
    static FileTop t;
    readTop(t, QStringLiteral("vtv"), {attrVtv[VtvCol::id]}, QStringLiteral("Branch"), false);
    return t;
}

} // namespace

QString DiagramScene::guidBranch() const
{
    const FileTop& file = vtvIdTop();
    if (m_Vtv.isEmpty() && !file.any)
        return "0";
    int best = file.top;
    bool first = !file.any;
    for (const QStringList& r : m_Vtv) {
        int v = 0;
        wholeCell(cellRef(r, VtvCol::id), v);
        best = first ? v : qMax(best, v);
        first = false;
    }
    // A line or transformer still drawn whose row another writer deleted
    // keeps its number: given again, the diagram would hold two of it.
    for (auto r = m_Recorded.constBegin(); r != m_Recorded.constEnd(); ++r) {
        // A three-winding transformer holds three branch ids, the other two kinds one each. Buses,
        // table 0, leave the list empty, since their keys are node numbers and have no say here.
        QVector<int> cols;
        if (r->table == 1)
            cols = {SxLineCol::key};
        else if (r->table == 2)
            cols = {SxTransfCol::key};
        else if (r->table == 3)
            cols = {SxTransf3Col::key, SxTransf3Col::key2, SxTransf3Col::key3};
        for (int c : qAsConst(cols)) {
            int v = 0;
            if (wholeCell(cellRef(r->row, c), v) == CellNumber::Number) {
                best = first ? v : qMax(best, v);
                first = false;
            }
        }
    }
    // New ids never go below 0: if the largest so far is -5, the result is 0 and not -4.
    return QString::number(qMax(best + 1, 0));
}

// The next free node number, found the way guidBranch finds an id. The ends of the branches count
// as well as the nodes: if a branch ends at 40 and no node 40 exists, a new node given 40 would be
// joined to that branch unasked, so it gets 41 at the least.
QString DiagramScene::guidNode() const
{
    const FileTop& file = uzlTop();
    if (m_Uzl.isEmpty() && m_Vtv.isEmpty() && !file.any)
        return "0";
    int best = file.top;
    bool first = !file.any;
    const auto take = [&](int v) {
        best = first ? v : qMax(best, v);
        first = false;
    };
    const auto node = [](const QStringRef& text) {
        int v = 0;
        nodeNumberCell(text, v);
        return v;
    };
    for (const QStringList& r : m_Uzl)
        take(node(cellRef(r, UzlCol::number)));
    for (const QStringList& r : m_Vtv) {
        take(node(cellRef(r, VtvCol::NB)));
        take(node(cellRef(r, VtvCol::NE)));
    }
    // A bus still drawn whose node another writer deleted keeps its number.
    for (auto r = m_Recorded.constBegin(); r != m_Recorded.constEnd(); ++r) {
        int v = 0;
        if (r->table == 0 && nodeNumberCell(cellRef(r->row, SxNodeCol::key), v) == CellNumber::Number)
            take(v);
    }
    return QString::number(qMax(best + 1, 0));
}

// ---------------------------------------------------------------- adding

void DiagramScene::AddNewBus(int index)
{
    // The index comes from outside and picks the voltage from U_noms; one out of range adds
    // nothing.
    if (index < 0 || index >= U_noms.size())
        return;
    const double U = U_noms[index].toDouble();
    // Taken once and used for both the drawn bus and its row: the equal number is what ties the
    // two together.
    const QString n = guidNode();
    BusAdd(m_LastPos, sizeAt(m_WBus, m_iNewClass), sizeAt(m_HBus, m_iNewClass), 1, U, n,
           "Новый узел", QStringList(), "2", QPointF(0, 0));
    // The row starts as a copy of the template, so columns not set below keep the template's
    // values.
    QStringList row = m_NewNode;
    row[UzlCol::number] = n;
    row[UzlCol::name] = "Новый узел";
    row[UzlCol::Unom] = volt(U);
    m_Uzl.append(row);
    // Marks the number as one made here. SaveModel passes this on to the merge, which may then
    // give the row another number, and undoneKeys finds in this set the rows an undo took away.
    m_NumberedNodes.insert(n);
    m_bChanged = true;
    // Comes after the row is in the table, so that the state recorded has the bus and its row
    // together.
    SaveGraf();
}

// Draws a line from the selected bus to the bus with the typed number and appends its branch row.
// All the refusals come before the first change, so a refused line leaves the diagram, the tables
// and the history as they were.
void DiagramScene::AddLine(QString typed)
{
    // The number typed finds its node as the tables' "31.0" does.
    const QString number = nodeKey(typed);
    if (!m_pNodeItem || m_pNodeItem->type() != SxItem::Bus)
        return;
    auto* B = static_cast<BusItem*>(m_pNodeItem);
    m_CurPos = B->pos();
    const double U = B->m_dUnom;
    const QString missing = "Одного из узлов нет в модели сети. Добавление невозможно";
    // Both ends must be in the model, not merely drawn: a bus may stay on the diagram when its
    // node is gone from the tables.
    if (!m_NodeIndex.contains(B->m_Key) || !m_NodeIndex.contains(number)) {
        Dialogs::error(missing);
        return;
    }
    if (number == B->m_Key) {
        Dialogs::error("Узел не может быть соединен сам с собой. Добавление невозможно");
        return;
    }
    BusItem* other = nullptr;
    for (QGraphicsItem* it : items()) {
        if (it->type() == SxItem::Bus && static_cast<BusItem*>(it)->m_Key == number) {
            other = static_cast<BusItem*>(it);
            break;
        }
    }
    // The node can be in the model and still have no bus on the diagram. There is then nowhere to
    // draw the line to, and it is refused with the same message.
    if (!other) {
        Dialogs::error(missing);
        return;
    }
    // A line has a single voltage, so the ends must match exactly: 110 against 115 is refused.
    if (other->m_dUnom != U) {
        Dialogs::error("Второй узел имеет другое номинальное напряжение. Добавление невозможно");
        return;
    }
    const int x1 = roundHalfUp(other->scenePos().x());
    const int y1 = roundHalfUp(other->scenePos().y());
    const QString id = guidBranch();
    // Each bus on record lists the branches that hang on it, and dragging a bus moves the lines
    // listed. Both ends need the new id, or the line would stay behind when one of them is moved.
    if (SORTED_OBJECT_INF* r = recordOf(B))
        r->keys << id;
    if (SORTED_OBJECT_INF* r = recordOf(other))
        r->keys << id;
    const QPainterPath path = linePath(m_CurPos + QPointF(5, 2), QPointF(x1 + 5, y1 + 2));
    LineAdd(path, U, id, B->m_Key, "Новая линия", "2", QPointF(0, 0));
    QStringList row = m_NewLine;
    row[VtvCol::id] = id;
    row[VtvCol::NB] = B->m_Key;
    row[VtvCol::NE] = number;
    row[VtvCol::name] = "Новая линия";
    row[VtvCol::Unom] = volt(U);
    m_Vtv.append(row);
    m_NumberedBranches.insert(id);
    m_bChanged = true;
    // ParamUCH finds the row by this key, so the row must already be in m_Vtv and the key set
    // before the panel is opened.
    m_BranchKey = id;
    ParamUCH(4, QPoint(x1, y1));
    SaveGraf();
    // Set last, since ParamUCH resets it to -1 and SaveGraf settles m_iUndo. It ties the open
    // panel to the step just recorded, and slot_ParamApplied then puts the parameters into that
    // step instead of making a second one.
    m_iParamStep = m_iUndo;
}

// The selected bus if its node is in the model, else null. It is silent when no bus is selected
// and tells the user when the bus is drawn but its node is missing; the callers just return on
// null.
BusItem* DiagramScene::selectedModelBus()
{
    if (!m_pNodeItem || m_pNodeItem->type() != SxItem::Bus)
        return nullptr;
    auto* B = static_cast<BusItem*>(m_pNodeItem);
    if (!m_NodeIndex.contains(B->m_Key)) {
        Dialogs::information(noNodeInfo);
        return nullptr;
    }
    return B;
}

// Adds a new bus to the lower right of the selected one, together with the line that joins them:
// two rows, two items and one step of undo.
void DiagramScene::AddLineBus()
{
    BusItem* B = selectedModelBus();
    if (!B)
        return;
    m_CurPos = B->pos();
    const double x0 = m_CurPos.x(), y0 = m_CurPos.y();
    const double U = B->m_dUnom;
    // Both numbers are taken before anything is drawn or appended, because each item and row below
    // refers to the other's number.
    const QString n = guidNode();
    const QString id = guidBranch();
    BusAdd(QPointF(x0 + 195, y0 + 150), sizeAt(m_WBus, m_iNewClass),
           sizeAt(m_HBus, m_iNewClass), 1, U, n, "Новый узел", QStringList{id}, "2",
           QPointF(0, 0));
    // The new bus was given the branch id when it was added; the bus at the start of the line gets
    // it here, through its record.
    if (SORTED_OBJECT_INF* r = recordOf(B))
        r->keys << id;
    QStringList node = m_NewNode;
    node[UzlCol::number] = n;
    node[UzlCol::name] = "Новый узел";
    node[UzlCol::Unom] = volt(U);
    m_Uzl.append(node);
    m_NumberedNodes.insert(n);
    QPainterPath path;
    path.moveTo(x0 + 5, y0 + 2);
    path.lineTo(x0 + 202, y0 + 2);
    path.lineTo(x0 + 202, y0 + 152);
    LineAdd(path, U, id, B->m_Key, "Новая линия", "2", QPointF(0, 0));
    // The scene only grows. With x0 = 900 and a right edge at 1000, 1120 lies past the edge and it
    // moves to 1200; had the edge been at 1150 it would stay. The height is treated alike.
    if (x0 + 220 > m_iRight)
        m_iRight = int(x0 + 300);
    if (y0 + 170 > m_iBottom)
        m_iBottom = int(y0 + 200);
    setSceneRect(0, 0, m_iRight, m_iBottom);
    QStringList row = m_NewLine;
    row[VtvCol::id] = id;
    row[VtvCol::NB] = B->m_Key;
    row[VtvCol::NE] = n;
    row[VtvCol::name] = "Новая линия";
    row[VtvCol::Unom] = volt(U);
    m_Vtv.append(row);
    m_NumberedBranches.insert(id);
    m_bChanged = true;
    m_BranchKey = id;
    ParamUCH(4, QPoint(int(x0 + 220), int(y0 + 170)));
    SaveGraf();
    m_iParamStep = m_iUndo;
}

// Hangs a two-winding transformer on the selected bus and gives its low side a node and a bus of
// its own. The branch runs from the selected bus to the new node, and the whole addition is one
// step of undo.
void DiagramScene::AddTP(double unn)
{
    BusItem* B = selectedModelBus();
    if (!B)
        return;
    m_CurPos = B->pos();
    const double x0 = m_CurPos.x(), y0 = m_CurPos.y();
    const double uvn = B->m_dUnom;
    const int k = _KU(float(uvn));
    const QString id = guidBranch();
    const QString n = guidNode();
    TRAdd(QPointF(x0 - 10, y0 + 5), sizeAt(m_WTr2, k), sizeAt(m_HTr2, k), uvn, unn, id,
          "Новый тр-р", 0, 0, "2", QPointF(0, 0));
    // Fetched before BusAdd is called below, while the last found item is still the transformer
    // that TRAdd has just put there.
    QGraphicsItem* tr = m_FindItems.isEmpty() ? nullptr : m_FindItems.last();
    QStringList row = m_NewTR;
    row[VtvCol::id] = id;
    row[VtvCol::NB] = B->m_Key;
    row[VtvCol::NE] = n;
    row[VtvCol::name] = "Новый тр-р";
    // Low voltage over high, so the ratio is below 1 for a step-down transformer: 10.5 / 110 gives
    // "0.0955".
    row[VtvCol::TR1] = ratio(unn / uvn);
    // The branch's voltage is its high winding's, not the template's 110 kV.
    row[VtvCol::Unom] = volt(uvn);
    m_Vtv.append(row);
    m_NumberedBranches.insert(id);
    m_bChanged = true;
    m_BranchKey = id;
    BusAdd(QPointF(x0, y0 + sizeAt(m_HTr2, m_iNewClass)), 10, 5, 1, unn, n, "Узел обмотки НН",
           QStringList(), "2", QPointF(0, 0));
    QStringList node = m_NewNode;
    node[UzlCol::number] = n;
    node[UzlCol::name] = "Узел обмотки НН";
    node[UzlCol::Unom] = volt(unn);
    m_Uzl.append(node);
    m_NumberedNodes.insert(n);
    // The panel reports a change of transformer kind to slot_ATchanged, which acts on this item,
    // and ParamUCH hands m_iTrType to the panel. Both must therefore describe the new transformer
    // before the panel opens.
    m_pTransItem = tr;
    m_iTrType = 0;
    ParamUCH(2, QPoint(int(x0 + 120), int(y0 + 100)));
    SaveGraf();
    m_iParamStep = m_iUndo;
}

// The tables hold a three-winding transformer as three branches that meet in a star node. With the
// bus 7, b = 20 and z = 50 the rows are 20 from 7 to 50, 21 from 50 to 51 and 22 from 50 to 52.
// Node 50 is the star, which gets a row but no bus of its own on the diagram.
void DiagramScene::AddTP3(double usn, double unn)
{
    BusItem* B = selectedModelBus();
    if (!B)
        return;
    m_CurPos = B->pos();
    const double x0 = m_CurPos.x(), y0 = m_CurPos.y();
    const double uvn = B->m_dUnom;
    const int k = _KU(float(uvn));
    const int s = sizeAt(m_WTr3, k);
    // Asked once and counted up by hand: guidBranch would give the same id again, as no row is
    // appended in between. It returns one past the largest, so the next two are free as well. The
    // same goes for the three node numbers below.
    const int b = guidBranch().toInt();
    const QString b1 = QString::number(b), b2 = QString::number(b + 1),
                  b3 = QString::number(b + 2);
    TR3Add(QPointF(x0 - 15, y0 + 5), s, uvn, usn, unn, b1, b2, b3, "Новый тр-р", 0, 0, "2",
           QPointF(0, 0));
    const int z = guidNode().toInt();
    const QString z0 = QString::number(z), z1 = QString::number(z + 1),
                  z2 = QString::number(z + 2);
    const auto winding = [&](const QString& id, const QString& nb, const QString& ne,
                             const QString& name, const QString& tr1) {
        QStringList row = m_NewTR;
        row[VtvCol::id] = id;
        row[VtvCol::NB] = nb;
        row[VtvCol::NE] = ne;
        row[VtvCol::name] = name;
        // An empty ratio keeps the template's value, which is what the high winding wants; the
        // other two get their own voltage over the high one.
        if (!tr1.isEmpty())
            row[VtvCol::TR1] = tr1;
        // All three rows carry the high winding's voltage. The voltage each winding really leads
        // to stands only in the node at its far end, and ParamTR3 looks it up there.
        row[VtvCol::Unom] = volt(uvn);
        m_Vtv.append(row);
        m_NumberedBranches.insert(id);
    };
    const auto node = [&](const QString& number, const QString& name, double u,
                          const QString& type) {
        QStringList row = m_NewNode;
        row[UzlCol::number] = number;
        row[UzlCol::name] = name;
        row[UzlCol::Unom] = volt(u);
        // A null type leaves the template's own, and only the star node is given one. The test is
        // for null, so an empty but non-null string would be written.
        if (!type.isNull())
            row[UzlCol::type] = type;
        m_Uzl.append(row);
        m_NumberedNodes.insert(number);
    };
    winding(b1, B->m_Key, z0, "Обмотка ВН", QString());
    m_iNewNumber = z;
    node(z0, "Ср. точка тр-ра", uvn, "0");
    winding(b2, z0, z1, "Обмотка-2", ratio(usn / uvn));
    BusAdd(QPointF(x0 + s - 15, y0 + s / 2.0), 10, 5, 1, usn, z1, "Обмотка-2", QStringList(),
           "2", QPointF(0, 0));
    node(z1, "Узел обмотки СН", usn, QString());
    winding(b3, z0, z2, "Обмотка-3", ratio(unn / uvn));
    BusAdd(QPointF(x0 + s / 2.0 - 15, y0 + s), 10, 5, 1, unn, z2, "Обмотка-3", QStringList(),
           "2", QPointF(0, 0));
    node(z2, "Узел обмотки НН", unn, QString());
    m_bChanged = true;
    SaveGraf();
}

void DiagramScene::AddBranchPoints()
{
    if (m_pBranchItem && m_pBranchItem->type() == SxItem::Line && m_pBranchItem->isVisible())
        static_cast<VLKL_Item*>(m_pBranchItem)->InsertNewPoints();
}

void DiagramScene::DelBranchPoints()
{
    if (m_pBranchItem && m_pBranchItem->type() == SxItem::Line && m_pBranchItem->isVisible())
        static_cast<VLKL_Item*>(m_pBranchItem)->DeletePoints();
}

// ---------------------------------------------------------------- deleting

void DiagramScene::removeRows(ShablonTable& table, QHash<QString, int> count)
{
    // Each count says how many rows of that number may go. The copy is used up as rows are
    // dropped: if two rows hold 31 and one bus 31 was deleted, the first row goes and the second
    // stays. Keys are looked for in the node number column, so this serves node tables only.
    if (count.isEmpty())
        return;
    ShablonTable kept;
    kept.reserve(table.size());
    for (const QStringList& r : qAsConst(table)) {
        auto it = count.find(nodeKey(cell(r, UzlCol::number)));
        if (it != count.end() && it.value() > 0) {
            --it.value();
            m_bChanged = true;
            continue;
        }
        kept.append(r);
    }
    table = kept;
}

// Works out what a deletion would take and changes nothing. It starts from the selection, adds the
// branches at the deleted buses, widens one winding to its whole transformer with the star node,
// and last adds the items and labels of all these. DelItems carries out the plan.
DiagramScene::Deletion DiagramScene::planDeletion() const
{
    Deletion d;
    const QList<QGraphicsItem*> sel = selectedItems();
    d.items = sel;
    // Going are the selected items and those taken with them: only the
    // latter need a set of their own.
    QSet<QGraphicsItem*> taken;
    const auto take = [&](QGraphicsItem* it) {
        if (it && !it->isSelected() && !taken.contains(it)) {
            taken.insert(it);
            d.items.append(it);
        }
    };
    // An element's label leaves with it: left behind it would name what is
    // gone, and undo, redo and the saved file would drop it anyway.
    const auto withLabels = [&]() -> Deletion& {
        // The number of elements is fixed before the loop, because take appends the labels to the
        // very list being walked.
        const int elements = d.items.size();
        for (int i = 0; i < elements; ++i) {
            QGraphicsItem* it = d.items.at(i);
            const QString* key = nullptr;
            QLatin1String prefix;
            switch (it->type()) {
            case SxItem::Bus:
                key = &static_cast<BusItem*>(it)->m_Key;
                prefix = QLatin1String("Node");
                break;
            case SxItem::Line:
                key = &static_cast<VLKL_Item*>(it)->m_Key;
                prefix = QLatin1String("Line");
                break;
            case SxItem::Transf2:
                key = &static_cast<Transf2*>(it)->m_Key;
                prefix = QLatin1String("TR2_");
                break;
            case SxItem::Transf3:
                key = &static_cast<Transf3*>(it)->m_Key;
                prefix = QLatin1String("TR3_");
                break;
            default:
                break;
            }
            // Grey leftovers have no key, and their labels no name of theirs.
            if (!key || key->isEmpty())
                continue;
            // Labels are filed under the element's kind and key, such as "Line17" or "TR2_17", so
            // equal numbers of different kinds do not mix.
            const auto at = m_LabelsOfName.constFind(prefix + *key);
            if (at != m_LabelsOfName.constEnd())
                for (TextParam* t : *at)
                    take(t);
        }
        return d;
    };

    // The windings of each three-winding transformer the editor knows,
    // drawn or not, so that one winding brings the other two.
    QHash<QString, int> tr3OfWinding;
    QVector<QStringList> tr3;
    // Notes each transformer once, known by its high winding, and the first source to name it
    // wins. All three ids lead to the same index, which is the size of the list before the new
    // entry is appended.
    const auto noteTr3 = [&](const QString& hv, const QString& mv, const QString& lv) {
        if (tr3OfWinding.contains(hv))
            return;
        for (const QString& id : {hv, mv, lv})
            tr3OfWinding.insert(id, tr3.size());
        tr3 << QStringList{hv, mv, lv};
    };
    for (const TR3link& t : m_TR3)
        noteTr3(t.idHV, t.idMV, t.idLV);
    for (const SORTED_OBJECT_INF* rec : m_Objects) {
        if (rec->kind == 3 && rec->item && rec->item->type() == SxItem::Transf3) {
            auto* t = static_cast<Transf3*>(rec->item);
            noteTr3(t->m_Key, t->m_Key2, t->m_Key3);
        }
    }

    QSet<QString> buses;
    for (QGraphicsItem* it : sel) {
        switch (it->type()) {
        case SxItem::Bus: {
            const QString key = static_cast<BusItem*>(it)->m_Key;
            ++d.nodes[key];
            // An empty key must stay out of the set: the branch search below would otherwise match
            // rows whose end is empty.
            if (!key.isEmpty())
                buses.insert(key);
            break;
        }
        case SxItem::Line:
            ++d.branches[static_cast<VLKL_Item*>(it)->m_Key];
            break;
        case SxItem::Transf2:
            ++d.branches[static_cast<Transf2*>(it)->m_Key];
            break;
        case SxItem::Transf3: {
            auto* tr = static_cast<Transf3*>(it);
            ++d.branches[tr->m_Key];
            ++d.branches[tr->m_Key2];
            ++d.branches[tr->m_Key3];
            break;
        }
        default:
            break;
        }
    }
    // With no bus selected and no three-winding transformer known, nothing can draw other rows
    // along; the selected branches are already counted.
    if (buses.isEmpty() && tr3OfWinding.isEmpty())
        return withLabels();

    // A star node is the start of its transformer's MV winding as the table
    // holds it now.
    QSet<QString> mvWindings;
    for (const QStringList& t : qAsConst(tr3))
        mvWindings.insert(t[1]);
    QHash<QString, QString> startOf;
    for (const QStringList& r : m_Vtv) {
        const QString id = cell(r, VtvCol::id);
        // Only the first row of an id counts when the table holds it twice.
        if (mvWindings.contains(id) && !startOf.contains(id))
            startOf.insert(id, nodeKey(cell(r, VtvCol::NB)));
    }
    QSet<QString> goneBranches;
    // Takes the whole transformer that a winding belongs to, and does nothing for an ordinary
    // branch. The star is added once however many windings lead here, since counting it again
    // could take a second row of that number.
    const auto takeTr3 = [&](const QString& winding) {
        const int t = tr3OfWinding.value(winding, -1);
        if (t < 0)
            return;
        for (const QString& id : tr3[t])
            goneBranches.insert(id);
        const QString star = startOf.value(tr3[t][1]);
        if (!star.isEmpty() && startOf.contains(tr3[t][1]) && !d.endNodes.contains(star)) {
            d.endNodes.insert(star);
            ++d.nodes[star];
            // The star node often has no bus drawn; the lookup then gives null, which take
            // ignores.
            take(m_BusOfKey.value(star));
        }
    };
    for (QGraphicsItem* it : sel) {
        if (it->type() == SxItem::Transf3)
            takeTr3(static_cast<Transf3*>(it)->m_Key2);
    }
    // Every branch at a deleted bus goes with it; one winding of a
    // three-winding transformer takes the whole transformer.
    // Branch ends by their node keys, as the buses are keyed.
    const auto nb = [](const QStringList& r) { return nodeKey(cell(r, VtvCol::NB)); };
    const auto ne = [](const QStringList& r) { return nodeKey(cell(r, VtvCol::NE)); };
    for (const QStringList& r : m_Vtv) {
        if (buses.contains(nb(r)) || buses.contains(ne(r))) {
            goneBranches.insert(cell(r, VtvCol::id));
            takeTr3(cell(r, VtvCol::id));
        }
    }
    // The buses and the star nodes taken so far; the stars are copied over.
    buses.unite(d.endNodes);
    // After the swap endNodes holds every deleted bus and star. The pass below needs them all: the
    // stars became known only during the first pass, and any other branch that ends at one must go
    // too.
    d.endNodes.swap(buses);
    for (const QStringList& r : m_Vtv) {
        const QString id = cell(r, VtvCol::id);
        if (d.endNodes.contains(nb(r)) || d.endNodes.contains(ne(r)) || goneBranches.contains(id)) {
            goneBranches.insert(id);
            // Counts the rows that leave without having been selected themselves.
            if (!d.branches.contains(id))
                ++d.withBuses;
        }
    }
    if (goneBranches.isEmpty())
        return withLabels();

    // Their items leave the diagram too.
    for (const SORTED_OBJECT_INF* rec : m_Objects) {
        if ((rec->kind == 2 || rec->kind == 3 || rec->kind == 4) && goneBranches.contains(rec->key))
            take(rec->item);
    }
    return withLabels();
}

void DiagramScene::DelItems()
{
    DelItems(planDeletion());
}

// Carries out a plan and records it as one step. The plan is taken by value because it is used up:
// the branch counts are run down and the node counts are moved out.
void DiagramScene::DelItems(Deletion d)
{
    // Nothing selected: nothing changes, and no step is recorded.
    if (d.items.isEmpty())
        return;
    // The leaving elements as they stand: edits that recorded no step of
    // their own become part of the state the deletion was made from, so
    // that one undo gives back everything this takes.
    Change fold, step;
    // Rows lost earlier without a step belong to the state before the deletion, not to the
    // deletion, so they are moved into the fold and the store is emptied.
    fold.gone = m_LostRows;
    m_LostRows = SxemaLin();
    for (QGraphicsItem* it : qAsConst(d.items)) {
        if (!isElement(it))
            continue;
        int t;
        QStringList row;
        const RecordedAt r = m_Recorded.find(it);
        // An element that still matches its record only leaves. One changed since, say a bus
        // recorded at x = 100 and now at 150, first has its record corrected in the fold, the row
        // with 100 out and the one with 150 in, and then leaves with 150. Undoing the deletion
        // thus brings it back at 150.
        if (standsAsRecorded(it, r, &t, &row)) {
            tableOf(step.gone, t) << row;
        } else {
            if (r != m_Recorded.end())
                tableOf(fold.gone, r->table) << r->row;
            if (t >= 0) {
                tableOf(fold.added, t) << row;
                tableOf(step.gone, t) << row;
            }
        }
        // Last in the loop, since the recorded row is still read above through this iterator.
        if (r != m_Recorded.end())
            forgetRecorded(r);
    }
    // The tables and the drawing progress as they were, kept for the history entry below; they
    // have to be copied before any row is dropped.
    const ShablonTable vtvBefore = m_Vtv, uzlBefore = m_Uzl;
    const DrawState drawBefore = drawState();

    QHash<QString, int>& branchCount = d.branches;
    ShablonTable keptVtv;
    keptVtv.reserve(m_Vtv.size());
    QVector<int> goneRows;
    for (int i = 0; i < vtvBefore.size(); ++i) {
        const QStringList& r = vtvBefore.at(i);
        // A row goes if either end is a deleted node, or if its id still has a count left. With
        // two rows of one id and one selected line, only the first goes by the count.
        bool gone = d.endNodes.contains(nodeKey(cell(r, VtvCol::NB)))
                    || d.endNodes.contains(nodeKey(cell(r, VtvCol::NE)));
        auto it = branchCount.find(cell(r, VtvCol::id));
        if (it != branchCount.end() && it.value() > 0) {
            --it.value();
            gone = true;
        }
        if (gone)
            goneRows << i;
        else
            keptVtv.append(r);
    }
    removeElements(d.items);
    // Lines and transformers that leave are no longer among the branches of
    // the buses that stay, whose drag would otherwise move them.
    for (int i : qAsConst(goneRows)) {
        const QStringList& r = vtvBefore.at(i);
        for (const QString& end : {nodeKey(cell(r, VtvCol::NB)), nodeKey(cell(r, VtvCol::NE))}) {
            if (BusItem* bus = m_BusOfKey.value(end)) {
                if (SORTED_OBJECT_INF* rec = recordOf(bus))
                    rec->keys.removeAll(cell(r, VtvCol::id));
            }
        }
    }
    if (!goneRows.isEmpty()) {
        m_Vtv = keptVtv;
        m_bChanged = true;
    }
    removeRows(m_Uzl, std::move(d.nodes));

    // The state before, tables and drawing progress included.
    const int screen = qBound(0, m_iUndo - 1, m_UndoSxema.size() - 1);
    // m_iUndo counts from 1, so the state on the screen is at m_iUndo - 1. Its tables are replaced
    // by those from before the deletion, because edits made since it was recorded may not be in it
    // yet. With no states recorded the test fails and nothing is written.
    if (screen >= 0 && screen < m_UndoVtv.size()) {
        m_UndoVtv[screen] = vtvBefore;
        m_UndoUzl[screen] = uzlBefore;
        m_UndoDraw[screen] = drawBefore;
    }
    // The step holds what the deletion took, the fold what has to be added to the state before it.
    pushHistory(step, &fold);
}

// Removes drawn elements whose node or branch is not in the model. A three-winding transformer is
// judged by its first key alone. The tables are left as they are, since there is no row to delete.
void DiagramScene::DelEmpty()
{
    QList<QGraphicsItem*> gone;
    for (QGraphicsItem* it : items()) {
        switch (it->type()) {
        case SxItem::Bus:
            if (!m_NodeIndex.contains(static_cast<BusItem*>(it)->m_Key))
                gone << it;
            break;
        case SxItem::Line:
            if (!m_BranchIdSet.contains(static_cast<VLKL_Item*>(it)->m_Key))
                gone << it;
            break;
        case SxItem::Transf2:
            if (!m_BranchIdSet.contains(static_cast<Transf2*>(it)->m_Key))
                gone << it;
            break;
        case SxItem::Transf3:
            if (!m_BranchIdSet.contains(static_cast<Transf3*>(it)->m_Key))
                gone << it;
            break;
        default:
            break;
        }
    }
    removeElements(gone);
    if (gone.isEmpty())
        Dialogs::information("Нет объектов для удаления");
    else
        Dialogs::information("Удалено объектов - " + QString::number(gone.size()));
}

namespace {

// Cells of a row that name a node (found as the program reads the number)
// or a branch, given their new numbers.
void renumberNodes(QStringList& r, const QHash<QString, QString>& map, std::initializer_list<int> cols)
{
    // Nodes are looked up by nodeKey, so a cell "31.0" finds the entry of 31. A row too short for
    // a column is left alone, and a cell is written only on a match, so the other rows stay
    // shared.
    for (int c : cols) {
        const auto it = c < r.size() ? map.constFind(nodeKey(r.at(c))) : map.constEnd();
        if (it != map.constEnd())
            r[c] = *it;
    }
}

void renumberBranches(QStringList& r, const QHash<QString, QString>& map,
                      std::initializer_list<int> cols)
{
    // Branch ids are compared as the text stands, with no reading of the number as for nodes.
    for (int c : cols) {
        const auto it = c < r.size() ? map.constFind(r.at(c)) : map.constEnd();
        if (it != map.constEnd())
            r[c] = *it;
    }
}

// The editor's own keys no row on the screen holds (rows an undo took
// away), in the order of their numbers.
QStringList undoneKeys(const QSet<QString>& own, const ShablonTable& shown, bool node)
{
    // What remains of the editor's own numbers once those of the shown rows are taken out. The
    // order is by value and not by text, so 9 comes before 10.
    QSet<QString> u = own;
    if (!u.isEmpty())
        for (const QStringList& r : shown)
            u.remove(node ? nodeKey(cell(r, UzlCol::number)) : cell(r, VtvCol::id));
    QStringList sorted(u.cbegin(), u.cend());
    const auto number = [](const QString& k) {
        int v = 0;
        wholeCell(k, v);
        return v;
    };
    std::sort(sorted.begin(), sorted.end(),
              [&](const QString& a, const QString& b) { return number(a) < number(b); });
    return sorted;
}

} // namespace

// Merges the editor's rows into the tables as the files now are and adds both to the set. Nodes go
// first, because the merge may give a new node another number and the branch ends must follow it.
// If either merge is declined it returns false before the set is filled or the editor's own rows
// are renumbered.
bool DiagramScene::SaveModel(TableSetWriter& set, const ShablonTable& uzlRead,
                             const ShablonTable& vtvRead, QString* renumbered)
{
    TableDoor uzl({"uzl", attrUzl, "Node", "Nodes"}, UzlCol::number);
    TableDoor vtv({"vtv", attrVtv, "Branch", "Branches"}, VtvCol::id);
    uzl.setBase(uzlRead);
    vtv.setBase(vtvRead);
    uzl.setNumberedHere(
        [this](int i) { return m_NumberedNodes.contains(nodeKey(cell(m_Uzl[i], UzlCol::number))); });
    // A row renumbered here never takes the number of an undone one.
    uzl.setHeldElsewhere(undoneKeys(m_NumberedNodes, m_Uzl, true));
    if (uzl.merge(m_Uzl, {}, [this](int i) { return "узел " + cell(m_Uzl[i], UzlCol::number); })
        == TableDoor::Outcome::Declined)
        return false;
    // The branches of a bus written under a new number end at that number.
    const QHash<QString, QString> nodes = uzl.renumbered();
    // A copy: m_Vtv must stay as it is until the second merge has gone through too, and
    // renumberNew then brings it in line.
    ShablonTable vtvRows = m_Vtv;
    if (!nodes.isEmpty())
        for (QStringList& r : vtvRows)
            renumberNodes(r, nodes, {VtvCol::NB, VtvCol::NE});
    vtv.setNumberedHere([this, &vtvRows](int i) {
        return m_NumberedBranches.contains(cell(vtvRows[i], VtvCol::id));
    });
    vtv.setHeldElsewhere(undoneKeys(m_NumberedBranches, m_Vtv, false));
    if (vtv.merge(vtvRows, {}, [&vtvRows](int i) { return "ветвь " + cell(vtvRows[i], VtvCol::id); })
        == TableDoor::Outcome::Declined)
        return false;
    // A branch ends with its node: one the file holds that the editor
    // cannot see (another writer's row under the number of its own new
    // one, or saved since the editor took the file in) goes with a node
    // this save deletes, as the editor's own deletion takes a bus's branches.
    QSet<QString> goneNodes;
    // Nodes that were in the file when read but are neither shown now nor in the merged table. If
    // 5, 6 and 7 were read and 6 was deleted here, 6 remains; should the merge have kept 6 after
    // all, it is struck out and its branches stay.
    for (const QStringList& r : uzlRead)
        goneNodes.insert(nodeKey(cell(r, UzlCol::number)));
    for (const QStringList& r : m_Uzl)
        goneNodes.remove(nodeKey(cell(r, UzlCol::number)));
    for (const QStringList& r : uzl.merged())
        goneNodes.remove(nodeKey(cell(r, UzlCol::number)));
    if (!goneNodes.isEmpty())
        vtv.dropMerged([&goneNodes](const QStringList& r) {
            return goneNodes.contains(nodeKey(cell(r, VtvCol::NB)))
                   || goneNodes.contains(nodeKey(cell(r, VtvCol::NE)));
        });
    uzl.addTo(set);
    vtv.addTo(set);
    const QHash<QString, QString> branches = vtv.renumbered();
    if (renumbered) {
        QStringList texts;
        for (const QString& t : {uzl.renumberedText(), vtv.renumberedText()})
            if (!t.isEmpty())
                texts << t;
        *renumbered = texts.join("\n\n");
    }
    // The rows on the screen and in the history take the numbers the merge gave, so that later
    // edits, undo and redo speak of the same nodes and branches as the tables.
    renumberNew(nodes, branches);
    return true;
}

// Moves the numbers of rows an undo took away when the file may by now hold them: a redo would
// otherwise bring such a row back under a number that belongs to another.
void DiagramScene::setAsideUndoneNumbers()
{
    // Keys the editor made itself: whole numbers.
    const auto number = [](const QString& k) {
        int v = 0;
        wholeCell(k, v);
        return v;
    };
    // Only a number the file may hold moves: one past its top stays, and
    // the save gives its own rows numbers past it (see SaveModel).
    const FileTop nodeTop = uzlTop(), branchTop = vtvIdTop();
    const auto mayHold = [&](QStringList keys, const FileTop& file) {
        // With 20 as the file's top, an undone 18 moves and an undone 23 stays. A file with no
        // numbers moves none.
        keys.erase(std::remove_if(keys.begin(), keys.end(),
                                  [&](const QString& k) { return !file.any || number(k) > file.top; }),
                   keys.end());
        return keys;
    };
    const QStringList nodes = mayHold(undoneKeys(m_NumberedNodes, m_Uzl, true), nodeTop);
    const QStringList branches = mayHold(undoneKeys(m_NumberedBranches, m_Vtv, false), branchTop);
    if (nodes.isEmpty() && branches.isEmpty())
        return;
    // Past the file, the rows shown, the editor's numbers and as many more
    // as the save may give its own rows.
    const auto past = [&](const QSet<QString>& own, const ShablonTable& shown, bool node,
                          const FileTop& file) {
        int top = file.any ? file.top : 0;
        for (const QStringList& r : shown) {
            int v = 0;
            if ((node ? nodeNumberCell(cellRef(r, UzlCol::number), v) : wholeCell(cellRef(r, VtvCol::id), v))
                == CellNumber::Number)
                top = qMax(top, v);
        }
        for (const QString& k : own)
            top = qMax(top, number(k));
        // With 20 in the file, 24 the largest shown and the editor's own numbers 18, 23 and 24,
        // this gives 24 + 3 + 1 = 28. The numbers 25 to 27 stay free for the three rows the save
        // might have to renumber.
        return top + int(own.size()) + 1;
    };
    QHash<QString, QString> nodeMap, branchMap;
    int n = past(m_NumberedNodes, m_Uzl, true, nodeTop);
    // The keys come sorted, so the moved rows keep their order among themselves.
    for (const QString& k : nodes)
        nodeMap.insert(k, QString::number(n++));
    n = past(m_NumberedBranches, m_Vtv, false, branchTop);
    for (const QString& k : branches)
        branchMap.insert(k, QString::number(n++));
    renumberNew(nodeMap, branchMap);
}

// Puts new numbers in every place that holds the old ones: the undo states, the redo tail, the
// tables, the sets of own numbers and the selected keys. A place left out would bring the old
// number back on some undo or redo, so a new store of keys has to be added here as well.
void DiagramScene::renumberNew(const QHash<QString, QString>& nodes,
                               const QHash<QString, QString>& branches)
{
    if (nodes.isEmpty() && branches.isEmpty())
        return;
    // What changed without a step of its own joins the state on the
    // screen, which is then drawn again from the history.
    refreshLastState();
    // Only rows that hold an old number are touched: the others stay
    // shared between the states, as the history tells rows apart by that.
    const auto eachRow = [](ShablonTable& t, const std::function<void(QStringList&)>& f) {
        // The row is changed as a copy and written back only if it differs, because t[i] alone
        // would already detach the table from the states it is shared with.
        for (int i = 0; i < t.size(); ++i) {
            QStringList r = t.at(i);
            f(r);
            if (r != t.at(i))
                t[i] = r;
        }
    };
    const auto uzlOf = [&](ShablonTable& t) {
        eachRow(t, [&](QStringList& r) { renumberNodes(r, nodes, {UzlCol::number}); });
    };
    const auto vtvOf = [&](ShablonTable& t) {
        eachRow(t, [&](QStringList& r) {
            renumberBranches(r, branches, {VtvCol::id});
            renumberNodes(r, nodes, {VtvCol::NB, VtvCol::NE});
        });
    };
    // Renumbers the drawing rows of one state, where only the keys name nodes and branches. Inside
    // this function the name hides the scene's own recordOf, which finds the record of an item.
    const auto recordOf = [&](SxemaLin& rec) {
        eachRow(rec.nodes, [&](QStringList& r) { renumberNodes(r, nodes, {SxNodeCol::key}); });
        eachRow(rec.lines, [&](QStringList& r) { renumberBranches(r, branches, {SxLineCol::key}); });
        eachRow(rec.transf,
                [&](QStringList& r) { renumberBranches(r, branches, {SxTransfCol::key}); });
        eachRow(rec.transf3, [&](QStringList& r) {
            renumberBranches(r, branches,
                             {SxTransf3Col::key, SxTransf3Col::key2, SxTransf3Col::key3});
        });
    };
    // The drawing progress holds plain lists of numbers instead of rows; nodes are again looked up
    // by nodeKey and branches by their text.
    const auto keysOf = [](const QHash<QString, QString>& map, QStringList& keys, bool node) {
        for (QString& k : keys) {
            const auto it = map.constFind(node ? nodeKey(k) : k);
            if (it != map.constEnd())
                k = *it;
        }
    };
    const auto drawOf = [&](DrawState& d) {
        keysOf(nodes, d.nodeNum, true);
        keysOf(branches, d.branchId, false);
    };
    for (ShablonTable& t : m_UndoUzl)
        uzlOf(t);
    for (ShablonTable& t : m_RedoTail.uzl)
        uzlOf(t);
    for (ShablonTable& t : m_UndoVtv)
        vtvOf(t);
    for (ShablonTable& t : m_RedoTail.vtv)
        vtvOf(t);
    for (QVector<SxemaLin>* v :
         {&m_UndoSxema, &m_UndoGone, &m_RedoTail.sxema, &m_RedoTail.gone})
        for (SxemaLin& rec : *v)
            recordOf(rec);
    for (DrawState& d : m_UndoDraw)
        drawOf(d);
    for (DrawState& d : m_RedoTail.draw)
        drawOf(d);
    uzlOf(m_Uzl);
    vtvOf(m_Vtv);
    const auto renamed = [](const QHash<QString, QString>& map, QSet<QString>& set) {
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            if (set.remove(it.key()))
                set.insert(it.value());
    };
    renamed(nodes, m_NumberedNodes);
    renamed(branches, m_NumberedBranches);
    // A key that was not renumbered falls back to itself, so the selection still names the same
    // element.
    m_NodeKey = nodes.value(nodeKey(m_NodeKey), m_NodeKey);
    m_BranchKey = branches.value(m_BranchKey, m_BranchKey);
    // Draws the state on the screen again, so that the items carry the new keys too. It relies on
    // refreshLastState above having put the latest edits into that state, which would be lost in
    // the redrawing otherwise.
    UndoUCH(qBound(0, m_iUndo - 1, m_UndoSxema.size() - 1));
}

// ---------------------------------------------------------------- panels

void DiagramScene::ParamUCH(int kind, QPoint pos)
{
    // A panel opened by itself belongs to no addition. The methods that add an element set the
    // step after this call returns.
    m_iParamStep = -1;
    m_bParamEdited = false;
    const QStringList* row = nullptr;
    for (const QStringList& r : qAsConst(m_Vtv)) {
        if (cell(r, VtvCol::id) == m_BranchKey) {
            row = &r;
            break;
        }
    }
    // A branch that is drawn but has no row has nothing to edit, and no panel opens.
    if (!row)
        return;
    QWidget* panel = nullptr;
    if (kind == 4) {
        m_pParamUCH->SetUCH(*row);
        panel = m_pParamUCH;
    } else if (kind == 2) {
        m_pParamTR2->SetUCH(*row, m_iTrType);
        panel = m_pParamTR2;
    } else {
        return;
    }
    showPanel(panel, pos);
}

// Opens the panel for all three windings at once. It needs the three rows and, for each winding,
// the voltage of the node it leads to, as the rows all carry the high voltage when the transformer
// was added here.
void DiagramScene::ParamTR3(QGraphicsItem* item, QPoint pos)
{
    if (!item || item->type() != SxItem::Transf3)
        return;
    auto* tr = static_cast<Transf3*>(item);
    m_iParamStep = -1;
    m_bParamEdited = false;
    const QStringList* rows[3] = {nullptr, nullptr, nullptr};
    const QString keys[3] = {tr->m_Key, tr->m_Key2, tr->m_Key3};
    for (const QStringList& r : qAsConst(m_Vtv)) {
        for (int k = 0; k < 3; ++k) {
            // The first row of an id wins, as in ParamUCH.
            if (!rows[k] && cell(r, VtvCol::id) == keys[k])
                rows[k] = &r;
        }
    }
    if (!rows[0] || !rows[1] || !rows[2])
        return;
    // The winding's far end from the star point, the node all three share.
    const auto ends = [](const QStringList* r) {
        return QStringList{nodeKey(cell(*r, VtvCol::NB)), nodeKey(cell(*r, VtvCol::NE))};
    };
    // The star is the node found in all three rows, whichever end it stands at. For the windings
    // 7-50, 50-51 and 50-52 it is 50, and the far ends are 7, 51 and 52.
    QString star;
    for (const QString& n : ends(rows[0])) {
        if (ends(rows[1]).contains(n) && ends(rows[2]).contains(n))
            star = n;
    }
    QVector<double> unom(3, 0.0);
    // With no common node the far ends are unknown and the voltages stay 0, which the panel
    // replaces by the voltage of the high winding's row.
    for (int k = 0; k < 3 && !star.isEmpty(); ++k) {
        const QStringList e = ends(rows[k]);
        const QString far = e[0] == star ? e[1] : e[0];
        for (const QStringList& n : qAsConst(m_Uzl)) {
            if (nodeKey(cell(n, UzlCol::number)) == far) {
                // The editor's model already named a Unom that is no number.
                numberCell(cellRef(n, UzlCol::Unom), unom[k]);
                break;
            }
        }
    }
    m_pParamTR3->SetUCH(*rows[0], *rows[1], *rows[2], m_iTrType, unom);
    showPanel(m_pParamTR3, pos);
}

// Takes one edited row back from a panel and puts it in place of the row with the same id. A
// three-winding transformer has several rows, so no step is recorded here; slot_ParamApplied does
// that once the whole edit is in. A row deleted while the panel was open is not brought back.
void DiagramScene::slot_ParamUCH(QStringList UCH)
{
    const QString id = cell(UCH, VtvCol::id);
    for (QStringList& r : m_Vtv) {
        if (cell(r, VtvCol::id) == id) {
            // Compared before the row is overwritten. The flag is only ever raised here, so one
            // changed row among several is enough for a step.
            if (r != UCH)
                m_bParamEdited = true;
            r = UCH;
            m_bChanged = true;
            return;
        }
    }
}

void DiagramScene::slot_ParamApplied()
{
    // OK pressed with nothing changed leaves no empty step in the history.
    if (!m_bParamEdited)
        return;
    m_bParamEdited = false;
    const int top = m_UndoSxema.size();
    // Holds only while the addition is still the newest state and the one on the screen. If adding
    // a line made state 6 of 6, OK updates state 6 and a single undo removes the line with its
    // parameters. After a further step or an undo the numbers no longer agree, and the edit
    // becomes a step of its own.
    if (m_iParamStep > 0 && m_iParamStep == m_iUndo && m_iUndo == top) {
        // The panel the addition opened: the new element's state is the one
        // with its parameters.
        refreshLastState();
        return;
    }
    SaveGraf();
}

// Sets the kind of the two-winding transformer being edited: status 1 gives kind 1, any other
// value 0. The flag raised on a real change lets slot_ParamApplied record a step even when no row
// differs.
void DiagramScene::slot_ATchanged(int status)
{
    if (!m_pTransItem || m_pTransItem->type() != SxItem::Transf2)
        return;
    auto* tr = static_cast<Transf2*>(m_pTransItem);
    const int kind = status == 1 ? 1 : 0;
    if (tr->m_iType != kind)
        m_bParamEdited = true;
    tr->m_iType = kind;
    m_iTrType = tr->m_iType;
    tr->update();
}

// The same for three windings, with three kinds: 0 and 1 are kept, and any other status gives 2.
void DiagramScene::slot_AT3changed(int status)
{
    if (!m_pTransItem || m_pTransItem->type() != SxItem::Transf3)
        return;
    auto* tr = static_cast<Transf3*>(m_pTransItem);
    const int kind = status == 0 ? 0 : (status == 1 ? 1 : 2);
    if (tr->m_iType != kind)
        m_bParamEdited = true;
    tr->m_iType = kind;
    m_iTrType = tr->m_iType;
    tr->update();
}
