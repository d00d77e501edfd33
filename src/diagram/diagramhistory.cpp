// The diagram record built from the items, and the undo history that keeps
// the states of the diagram with the node and branch tables.

#include "diagramhistory.h"

#include "diagramscene.h"
#include "nettables.h"
#include "vocabulary.h"

#include <algorithm>
#include <functional>

namespace {

const int maxHistory = 11;

QString real(double v)
{
    return QString::number(v, 'g', 6);
}

QString whole(int v)
{
    return QString::number(v);
}

QString rgbText(const QColor& c)
{
    return QString("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

bool sameRows(const ShablonTable& a, const ShablonTable& b)
{
    return a.constData() == b.constData() || a == b;
}

} // namespace

ShablonTable& tableOf(SxemaLin& r, int t)
{
    switch (t) {
    case 0: return r.nodes;
    case 1: return r.lines;
    case 2: return r.transf;
    case 3: return r.transf3;
    default: return r.texts;
    }
}

const ShablonTable& tableOf(const SxemaLin& r, int t)
{
    return tableOf(const_cast<SxemaLin&>(r), t);
}

QString rowKey(int t, const QStringList& r)
{
    // "31.0" in an older file is the bus of node 31.
    return t == 0 ? nodeKey(cell(r, SxNodeCol::key))
                  : cell(r, t == 1 ? int(SxLineCol::key) : t == 2 ? int(SxTransfCol::key)
                                                                  : int(SxTransf3Col::key));
}

int labelColumn(int t)
{
    return t == 0 ? int(SxNodeCol::xkt) : t == 1 ? int(SxLineCol::xkt)
         : t == 2 ? int(SxTransfCol::xkt) : int(SxTransf3Col::xkt);
}

QString labelPrefix(int t)
{
    static const char* const prefix[] = {"Node", "Line", "TR2_", "TR3_"};
    return QString::fromLatin1(prefix[qBound(0, t, 3)]);
}

// ---------------------------------------------------------------- record

namespace {

using LabelCells = std::function<QStringList(const QString&)>;

void shootItem(RecordShot& shot, QGraphicsItem* it)
{
    switch (it->type()) {
    case SxItem::Bus: {
        auto* b = static_cast<BusItem*>(it);
        shot.buses.append({b->pos(), b->rect().size(), b->m_Key});
        break;
    }
    case SxItem::Line: {
        auto* l = static_cast<VLKL_Item*>(it);
        shot.lines.append({l->pos(), l->path(), l->m_Key});
        break;
    }
    case SxItem::Transf2: {
        auto* t = static_cast<Transf2*>(it);
        shot.transf.append({t->pos(), t->m_iWidth, t->m_iHeight, t->m_iRotate, t->m_iType,
                            t->m_dUvn, 0.0, t->m_dUnn, t->m_Key, QString(), QString()});
        break;
    }
    case SxItem::Transf3: {
        auto* t = static_cast<Transf3*>(it);
        shot.transf3.append({t->pos(), t->m_iWidth, t->m_iHeight, t->m_iRotate, t->m_iType,
                             t->m_dUvn, t->m_dUsn, t->m_dUnn, t->m_Key, t->m_Key2, t->m_Key3});
        break;
    }
    case SxItem::Text: {
        auto* t = static_cast<DiagramTextItem*>(it);
        // An empty text shows nothing, and reading a diagram skips it.
        const QString text = t->toPlainText();
        if (text.isEmpty())
            break;
        shot.texts.append({t->pos(), text, t->defaultTextColor(), t->font(), t->m_iRotate});
        break;
    }
    default:
        break;
    }
}

void writeRows(SxemaLin& rec, const RecordShot& shot, const LabelCells& labelCells)
{
    for (const RecordShot::Bus& b : shot.buses)
        rec.nodes << (QStringList{sxPlaceText(b.pos.x()), sxPlaceText(b.pos.y()),
                                  sxPlaceText(b.size.width()), sxPlaceText(b.size.height()), b.key}
                      + labelCells("Node" + b.key));
    for (const RecordShot::Line& l : shot.lines) {
        const QPainterPath& p = l.path;
        QStringList pts;
        // A line moved as a whole (by keys or by dragging) is written
        // where it is seen.
        const QPointF off = l.pos;
        for (int i = 0; i < p.elementCount(); ++i)
            pts << sxPointText(p.elementAt(i).x + off.x()) + "," + sxPointText(p.elementAt(i).y + off.y());
        rec.lines << (QStringList{pts.join(' '), l.key} + labelCells("Line" + l.key));
    }
    for (const RecordShot::Transf& t : shot.transf)
        rec.transf << (QStringList{sxPlaceText(t.pos.x()), sxPlaceText(t.pos.y()), whole(t.width),
                                   whole(t.height), real(t.uvn), real(t.unn),
                                   t.key, whole(t.rotate), whole(t.kind)}
                       + labelCells("TR2_" + t.key));
    for (const RecordShot::Transf& t : shot.transf3)
        rec.transf3 << (QStringList{sxPlaceText(t.pos.x()), sxPlaceText(t.pos.y()), whole(t.width),
                                    whole(t.height), real(t.uvn), real(t.usn),
                                    real(t.unn), t.key, t.key2, t.key3,
                                    whole(t.rotate), whole(t.kind)}
                        + labelCells("TR3_" + t.key));
    for (const RecordShot::Text& t : shot.texts)
        rec.texts << QStringList{sxPlaceText(t.pos.x()), sxPlaceText(t.pos.y()), t.text,
                                 rgbText(t.color), t.font.family(),
                                 whole(t.font.pointSize()), whole(t.rotate)};
}

void appendRow(SxemaLin& rec, QGraphicsItem* it, const LabelCells& labelCells)
{
    RecordShot shot;
    shootItem(shot, it);
    writeRows(rec, shot, labelCells);
}

// rows less one of each row of take (rows as a multiset); what of take
// was not there is left in take.
void takeRows(ShablonTable& rows, ShablonTable& take)
{
    if (take.isEmpty())
        return;
    QHash<QStringList, int> count;
    for (const QStringList& r : qAsConst(take))
        ++count[r];
    ShablonTable kept;
    kept.reserve(rows.size());
    for (const QStringList& r : qAsConst(rows)) {
        auto it = count.find(r);
        if (it != count.end() && it.value() > 0) {
            --it.value();
            continue;
        }
        kept.append(r);
    }
    rows = kept;
    ShablonTable left;
    for (const QStringList& r : qAsConst(take)) {
        auto it = count.find(r);
        if (it != count.end() && it.value() > 0) {
            --it.value();
            left.append(r);
        }
    }
    take = left;
}

// The record after the rows gone went and the rows added came.
void applyRows(SxemaLin& rec, const SxemaLin& gone, const SxemaLin& added)
{
    for (int t = 0; t < sxTables; ++t) {
        ShablonTable take = tableOf(gone, t);
        takeRows(tableOf(rec, t), take);
        tableOf(rec, t) += tableOf(added, t);
    }
}

// One change after another as one: what the second takes of what the first
// brought cancels out.
void composeRows(SxemaLin& gone, SxemaLin& added, const SxemaLin& nextGone,
                 const SxemaLin& nextAdded)
{
    for (int t = 0; t < sxTables; ++t) {
        ShablonTable take = tableOf(nextGone, t);
        takeRows(tableOf(added, t), take);
        tableOf(gone, t) += take;
        tableOf(added, t) += tableOf(nextAdded, t);
    }
}

} // namespace

void DiagramScene::takeShot(RecordShot& shot) const
{
    const QList<QGraphicsItem*> all = items();
    // Sized at once: a vector grown step by step copies its strings each time.
    int labels = 0, buses = 0, lines = 0;
    for (QGraphicsItem* it : all) {
        const int type = it->type();
        labels += type == SxItem::Label;
        buses += type == SxItem::Bus;
        lines += type == SxItem::Line;
    }
    shot.labels.reserve(labels);
    shot.buses.reserve(buses);
    shot.lines.reserve(lines);
    for (QGraphicsItem* it : all) {
        if (it->type() != SxItem::Label)
            continue;
        auto* t = static_cast<TextParam*>(it);
        shot.labels.append({t->m_Name, int(t->pos().x()), int(t->pos().y()), t->m_Hide});
    }
    for (QGraphicsItem* it : all)
        shootItem(shot, it);
}

namespace {

// Exactly, not within the toolkit's tolerance: a move below it still
// writes another number.
bool same(const QPointF& a, const QPointF& b)
{
    return a.x() == b.x() && a.y() == b.y();
}

bool same(const QPainterPath& a, const QPainterPath& b)
{
    if (a.elementCount() != b.elementCount())
        return false;
    for (int i = 0; i < a.elementCount(); ++i) {
        const QPainterPath::Element e = a.elementAt(i), f = b.elementAt(i);
        if (e.type != f.type || e.x != f.x || e.y != f.y)
            return false;
    }
    return true;
}

} // namespace

bool sameShot(const RecordShot& a, const RecordShot& b)
{
    if (a.buses.size() != b.buses.size() || a.lines.size() != b.lines.size()
        || a.transf.size() != b.transf.size() || a.transf3.size() != b.transf3.size()
        || a.texts.size() != b.texts.size() || a.labels.size() != b.labels.size())
        return false;
    for (int i = 0; i < a.buses.size(); ++i) {
        const RecordShot::Bus &p = a.buses[i], &q = b.buses[i];
        if (!same(p.pos, q.pos) || p.size.width() != q.size.width()
            || p.size.height() != q.size.height() || p.key != q.key)
            return false;
    }
    for (int i = 0; i < a.lines.size(); ++i) {
        const RecordShot::Line &p = a.lines[i], &q = b.lines[i];
        if (!same(p.pos, q.pos) || !same(p.path, q.path) || p.key != q.key)
            return false;
    }
    for (const auto* t : {&a.transf, &a.transf3}) {
        const QVector<RecordShot::Transf>& u = t == &a.transf ? b.transf : b.transf3;
        for (int i = 0; i < t->size(); ++i) {
            const RecordShot::Transf &p = (*t)[i], &q = u[i];
            if (!same(p.pos, q.pos) || p.width != q.width || p.height != q.height
                || p.rotate != q.rotate || p.kind != q.kind || p.uvn != q.uvn || p.usn != q.usn
                || p.unn != q.unn || p.key != q.key || p.key2 != q.key2 || p.key3 != q.key3)
                return false;
        }
    }
    for (int i = 0; i < a.texts.size(); ++i) {
        const RecordShot::Text &p = a.texts[i], &q = b.texts[i];
        if (!same(p.pos, q.pos) || p.text != q.text || p.color != q.color || p.font != q.font
            || p.rotate != q.rotate)
            return false;
    }
    for (int i = 0; i < a.labels.size(); ++i) {
        const RecordShot::Label &p = a.labels[i], &q = b.labels[i];
        if (p.name != q.name || p.x != q.x || p.y != q.y || p.hide != q.hide)
            return false;
    }
    return true;
}

void writeRecord(SxemaLin& rec, const RecordShot& shot, bool forHistory)
{
    rec.nodes.clear();
    rec.lines.clear();
    rec.transf.clear();
    rec.transf3.clear();
    rec.texts.clear();

    struct Label {
        QString x, y, hide;
    };
    QHash<QString, Label> labels;
    for (const RecordShot::Label& l : shot.labels)
        labels.insert(l.name, {whole(l.x), whole(l.y), l.hide});
    const LabelCells labelCells = [&](const QString& name) {
        auto l = labels.constFind(name);
        if (l == labels.constEnd())
            return QStringList{"0", "0", forHistory ? "2" : "0"};
        return QStringList{l->x, l->y, l->hide};
    };
    writeRows(rec, shot, labelCells);
}

void DiagramScene::fillRecord(SxemaLin& rec, bool forHistory) const
{
    RecordShot shot;
    takeShot(shot);
    writeRecord(rec, shot, forHistory);
}

void DiagramScene::recordItems(SxemaLin& rec, const QList<QGraphicsItem*>& items) const
{
    const LabelCells none = [](const QString&) { return QStringList{"0", "0", "2"}; };
    for (QGraphicsItem* it : items)
        appendRow(rec, it, none);
}

int DiagramScene::itemRow(QGraphicsItem* it, const LabelCells& labelCells, QStringList* row) const
{
    SxemaLin one;
    appendRow(one, it, labelCells);
    for (int t = 0; t < sxTables; ++t) {
        if (!tableOf(one, t).isEmpty()) {
            *row = tableOf(one, t).first();
            return t;
        }
    }
    return -1;
}

int DiagramScene::rowOf(QGraphicsItem* it, QStringList* row) const
{
    const LabelCells labelCells = [&](const QString& name) {
        const QVector<TextParam*> labels = m_LabelsOfName.value(name);
        if (labels.isEmpty())
            return QStringList{"0", "0", "2"};
        const TextParam* t = labels.first();
        return QStringList{whole(int(t->pos().x())), whole(int(t->pos().y())), t->m_Hide};
    };
    return itemRow(it, labelCells, row);
}

bool DiagramScene::SaveGraf()
{
    const Change c = scanChanges();
    // A change that leaves the diagram and the tables as they were is no
    // step: undo would show nothing and the history lose a place.
    const int screen = qBound(0, m_iUndo - 1, m_UndoSxema.size() - 1);
    if (c.isEmpty() && !m_UndoSxema.isEmpty() && sameRows(m_Vtv, m_UndoVtv[screen])
        && sameRows(m_Uzl, m_UndoUzl[screen])) {
        m_UndoDraw[screen] = drawState();
        return false;
    }
    pushHistory(c);
    return true;
}

void DiagramScene::dropUndoneStep(int from)
{
    const int top = m_UndoSxema.size() - 1;
    if (top < 1 || m_iUndo != top + 1)
        return;
    if (!sameRows(m_UndoVtv[top], m_UndoVtv[top - 1]) || !sameRows(m_UndoUzl[top], m_UndoUzl[top - 1]))
        return;
    // Rows it took away and brought back cancel out.
    SxemaLin gone = m_UndoGone[top], added = m_UndoSxema[top];
    for (int t = 0; t < sxTables; ++t) {
        ShablonTable take = tableOf(gone, t);
        takeRows(tableOf(added, t), take);
        if (!take.isEmpty() || !tableOf(added, t).isEmpty())
            return;
    }
    m_UndoSxema.removeLast();
    m_UndoGone.removeLast();
    m_UndoVtv.removeLast();
    m_UndoUzl.removeLast();
    m_UndoDraw.removeLast();
    m_iUndo = qBound(0, from, m_UndoSxema.size());
    m_iKeyStep = -1;
    m_iParamStep = -1;
    // The states the step had cut off come back, and Redo with them.
    bool redo = false;
    if (m_RedoTail.step == top && top == m_UndoSxema.size()) {
        m_UndoSxema += m_RedoTail.sxema;
        m_UndoGone += m_RedoTail.gone;
        m_UndoVtv += m_RedoTail.vtv;
        m_UndoUzl += m_RedoTail.uzl;
        m_UndoDraw += m_RedoTail.draw;
        redo = m_iUndo < m_UndoSxema.size();
    }
    m_RedoTail = RedoTail();
    emit UndoChanged(m_iUndo);
    emit RedoChanged(redo ? 1 : 0);
}

// ---------------------------------------------------------------- history

DiagramScene::DrawState DiagramScene::drawState() const
{
    DrawState d;
    d.orderPos = m_iOrderPos;
    d.searchFrom = m_iSearchFrom;
    d.nodeLeft = m_iNodeLeft;
    d.freeCount = m_iFreeCount;
    d.nodeDone = m_bNodeDone;
    d.branchDone = m_bBranchDone;
    d.nodePos = m_NodePos;
    d.pendingLines = m_PendingLines;
    d.nodeNum = m_NodeNum;
    d.branchId = m_BranchId;
    return d;
}

namespace {

// Row of the current tables for each saved row, matched by number (or id);
// rows of one number pair up in order, -1 where the row is gone.
QVector<int> rowsByKey(const QStringList& saved, int savedRows, const QStringList& current)
{
    QHash<QString, QVector<int>> rowsOf;
    for (int i = 0; i < current.size(); ++i)
        rowsOf[current[i]].append(i);
    QHash<QString, int> used;
    QVector<int> out(savedRows, -1);
    for (int r = 0; r < savedRows && r < saved.size(); ++r) {
        const auto it = rowsOf.constFind(saved[r]);
        if (it == rowsOf.constEnd())
            continue;
        int& u = used[saved[r]];
        if (u < it->size())
            out[r] = it->at(u++);
    }
    return out;
}

} // namespace

void DiagramScene::setDrawState(const DrawState& d)
{
    m_iOrderPos = d.orderPos;
    m_iSearchFrom = d.searchFrom;
    m_iFreeCount = d.freeCount;

    // The state is kept by the rows it was taken with; the restored tables
    // may lack rows before them. Rows the drawing never knew (added by
    // hand) are not its to draw.
    const int N = m_NodeNum.size();
    const int M = m_BranchId.size();
    const auto shared = [](const QStringList& a, const QStringList& b) {
        return a.size() == b.size() && (a.isEmpty() || &a.constFirst() == &b.constFirst());
    };
    if (shared(d.nodeNum, m_NodeNum) && shared(d.branchId, m_BranchId)
        && d.nodeDone.size() == N && d.nodePos.size() == N && d.branchDone.size() == M) {
        // Taken with the very rows the indices hold now.
        m_bNodeDone = d.nodeDone;
        m_NodePos = d.nodePos;
        m_iNodeLeft = int(std::count(m_bNodeDone.cbegin(), m_bNodeDone.cend(), false));
        m_bBranchDone = d.branchDone;
        m_PendingLines.clear();
        for (int b : d.pendingLines) {
            if (b >= 0 && b < M)
                m_PendingLines.insert(b);
        }
        if (!shared(m_TRRowsFor, m_NodeNum))
            remapTransformers();
        return;
    }
    m_bNodeDone = QVector<bool>(N, true);
    m_NodePos = QVector<QPointF>(N, m_StartPos);
    const QVector<int> nodeRow = rowsByKey(d.nodeNum, d.nodeDone.size(), m_NodeNum);
    for (int r = 0; r < nodeRow.size(); ++r) {
        const int i = nodeRow[r];
        if (i < 0)
            continue;
        m_bNodeDone[i] = d.nodeDone[r];
        m_NodePos[i] = d.nodePos.value(r, m_StartPos);
    }
    m_iNodeLeft = int(std::count(m_bNodeDone.cbegin(), m_bNodeDone.cend(), false));

    m_bBranchDone = QVector<bool>(M, true);
    const QVector<int> branchRow = rowsByKey(d.branchId, d.branchDone.size(), m_BranchId);
    for (int r = 0; r < branchRow.size(); ++r) {
        if (branchRow[r] >= 0)
            m_bBranchDone[branchRow[r]] = d.branchDone[r];
    }
    m_PendingLines.clear();
    for (int b : d.pendingLines) {
        if (b >= 0 && b < branchRow.size() && branchRow[b] >= 0)
            m_PendingLines.insert(branchRow[b]);
    }

    remapTransformers();
}

void DiagramScene::remapTransformers()
{
    // The transformer lists follow their nodes from the analysed rows to
    // the new ones; a node gone here may come back with a later restore.
    m_TRRowsFor = m_NodeNum;
    const QVector<int> trRow = rowsByKey(m_TRNodeNum, m_TRNodeNum.size(), m_NodeNum);
    const auto moved = [&](int row) { return row >= 0 && row < trRow.size() ? trRow[row] : -1; };
    for (int k = 0; k < m_TR2.size() && k < m_TR2Analysed.size(); ++k) {
        m_TR2[k].nb = moved(m_TR2Analysed[k].nb);
        m_TR2[k].ne = moved(m_TR2Analysed[k].ne);
    }
    for (int k = 0; k < m_TR3.size() && k < m_TR3Analysed.size(); ++k) {
        m_TR3[k].hv = moved(m_TR3Analysed[k].hv);
        m_TR3[k].mv = moved(m_TR3Analysed[k].mv);
        m_TR3[k].lv = moved(m_TR3Analysed[k].lv);
        m_TR3[k].star = moved(m_TR3Analysed[k].star);
    }
}

bool DiagramScene::Change::isEmpty() const
{
    for (int t = 0; t < sxTables; ++t) {
        if (!tableOf(gone, t).isEmpty() || !tableOf(added, t).isEmpty())
            return false;
    }
    return true;
}

SxemaLin DiagramScene::historyRecord(int i) const
{
    if (m_UndoSxema.isEmpty())
        return SxemaLin();
    SxemaLin out = m_UndoSxema[0];
    for (int k = 1; k <= i && k < m_UndoSxema.size(); ++k)
        applyRows(out, m_UndoGone.value(k), m_UndoSxema[k]);
    return out;
}

void DiagramScene::refreshLastState()
{
    // What changed since becomes part of the last state: no step.
    if (m_UndoSxema.isEmpty())
        return;
    amendGraf();
}

void DiagramScene::noteRecorded(QGraphicsItem* item, int table, const QStringList& row)
{
    auto old = m_Recorded.find(item);
    if (old != m_Recorded.end()) {
        auto it = m_ItemsOfRow[old->table].find(old->row);
        if (it != m_ItemsOfRow[old->table].end()) {
            it->removeOne(item);
            if (it->isEmpty())
                m_ItemsOfRow[old->table].erase(it);
        }
    }
    m_Recorded.insert(item, Recorded{table, row, lookOf(item)});
    m_ItemsOfRow[table][row].append(item);
}

void DiagramScene::forgetRecorded(QGraphicsItem* item, bool lost)
{
    auto old = m_Recorded.find(item);
    if (old == m_Recorded.end())
        return;
    if (lost)
        tableOf(m_LostRows, old->table) << old->row;
    forgetRecorded(old);
}

void DiagramScene::forgetRecorded(RecordedAt old)
{
    auto it = m_ItemsOfRow[old->table].find(old->row);
    if (it != m_ItemsOfRow[old->table].end()) {
        it->removeOne(old.key());
        if (it->isEmpty())
            m_ItemsOfRow[old->table].erase(it);
    }
    m_Recorded.erase(old);
}

void DiagramScene::clearRecorded()
{
    m_LostRows = SxemaLin();
    m_Recorded.clear();
    for (auto& rows : m_ItemsOfRow)
        rows.clear();
}

DiagramScene::Look DiagramScene::lookOf(QGraphicsItem* it) const
{
    Look l;
    l.pos = it->pos();
    switch (it->type()) {
    case SxItem::Bus:
        l.size = static_cast<BusItem*>(it)->rect().size();
        l.label = "Node" + static_cast<BusItem*>(it)->m_Key;
        break;
    case SxItem::Line:
        l.path = static_cast<VLKL_Item*>(it)->path();
        l.label = "Line" + static_cast<VLKL_Item*>(it)->m_Key;
        break;
    case SxItem::Transf2: {
        auto* t = static_cast<Transf2*>(it);
        l.size = QSizeF(t->m_iWidth, t->m_iHeight);
        l.rotate = t->m_iRotate;
        l.kind = t->m_iType;
        l.label = "TR2_" + t->m_Key;
        break;
    }
    case SxItem::Transf3: {
        auto* t = static_cast<Transf3*>(it);
        l.size = QSizeF(t->m_iWidth, t->m_iHeight);
        l.rotate = t->m_iRotate;
        l.kind = t->m_iType;
        l.label = "TR3_" + t->m_Key;
        break;
    }
    default:
        // A free text is written whole each time: its text and font are
        // no geometry.
        l.always = true;
        return l;
    }
    const auto labels = m_LabelsOfName.constFind(l.label);
    if (labels != m_LabelsOfName.constEnd() && !labels->isEmpty()) {
        l.labelItem = labels->first();
        l.labelPos = l.labelItem->pos();
        l.labelHide = l.labelItem->m_Hide;
    }
    return l;
}

bool DiagramScene::Look::operator==(const Look& o) const
{
    return !always && !o.always && pos == o.pos && size == o.size && path == o.path
           && rotate == o.rotate && kind == o.kind && labelItem == o.labelItem
           && labelPos == o.labelPos && labelHide == o.labelHide;
}

bool DiagramScene::isElement(const QGraphicsItem* it)
{
    const int type = it->type();
    return type == SxItem::Bus || type == SxItem::Line || type == SxItem::Transf2
           || type == SxItem::Transf3 || type == SxItem::Text;
}

bool DiagramScene::standsAsRecorded(QGraphicsItem* it, RecordedAt r, int* table, QStringList* row)
{
    const bool held = r != m_Recorded.end();
    // Nothing moved, turned or resized: the row stands as recorded.
    const Look look = lookOf(it);
    if (held && r->look == look) {
        *table = r->table;
        *row = r->row;
        return true;
    }
    *table = rowOf(it, row);
    if (held && r->table == *table && r->row == *row) {
        r->look = look;
        return true;
    }
    return false;
}

DiagramScene::Change DiagramScene::scanChanges()
{
    Change c;
    c.gone = m_LostRows;
    m_LostRows = SxemaLin();
    const QList<QGraphicsItem*> all = items();
    QSet<QGraphicsItem*> seen;
    seen.reserve(m_Recorded.size());
    for (QGraphicsItem* it : all) {
        if (!isElement(it))
            continue;
        int t;
        QStringList row;
        const RecordedAt r = m_Recorded.find(it);
        if (standsAsRecorded(it, r, &t, &row)) {
            seen.insert(it);
            continue;
        }
        if (t < 0)
            continue;
        seen.insert(it);
        if (r != m_Recorded.end())
            tableOf(c.gone, r->table) << r->row;
        tableOf(c.added, t) << row;
        noteRecorded(it, t, row);
    }
    QList<QGraphicsItem*> left;
    for (auto r = m_Recorded.constBegin(); r != m_Recorded.constEnd(); ++r) {
        if (!seen.contains(r.key())) {
            tableOf(c.gone, r->table) << r->row;
            left << r.key();
        }
    }
    for (QGraphicsItem* it : qAsConst(left))
        forgetRecorded(it, false);
    return c;
}

void DiagramScene::amendGraf()
{
    const Change c = scanChanges();
    const int screen = qBound(0, m_iUndo - 1, m_UndoSxema.size() - 1);
    if (m_UndoSxema.isEmpty())
        return;
    if (screen == 0) {
        applyRows(m_UndoSxema[0], c.gone, c.added);
    } else {
        composeRows(m_UndoGone[screen], m_UndoSxema[screen], c.gone, c.added);
    }
    m_UndoVtv[screen] = m_Vtv;
    m_UndoUzl[screen] = m_Uzl;
    m_UndoDraw[screen] = drawState();
}

void DiagramScene::pushHistory(const Change& step, const Change* fold)
{
    m_iParamStep = -1;
    m_iKeyStep = -1;
    m_iParamStep = -1;
    m_iKeyStep = -1;
    // The states after the one on the screen could only have been redone.
    const int screen = qBound(0, m_iUndo - 1, m_UndoSxema.size() - 1);
    const int kept = screen + 1;
    m_RedoTail = RedoTail();
    if (kept < m_UndoSxema.size()) {
        const int n = m_UndoSxema.size() - kept;
        m_RedoTail.step = kept;
        m_RedoTail.sxema = m_UndoSxema.mid(kept, n);
        m_RedoTail.gone = m_UndoGone.mid(kept, n);
        m_RedoTail.vtv = m_UndoVtv.mid(kept, n);
        m_RedoTail.uzl = m_UndoUzl.mid(kept, n);
        m_RedoTail.draw = m_UndoDraw.mid(kept, n);
    }
    m_UndoSxema.resize(kept);
    m_UndoGone.resize(kept);
    m_UndoVtv.resize(kept);
    m_UndoUzl.resize(kept);
    m_UndoDraw.resize(kept);
    if (fold) {
        // The state the step was made from, with the edits that recorded
        // no step of their own.
        if (screen == 0)
            applyRows(m_UndoSxema[0], fold->gone, fold->added);
        else
            composeRows(m_UndoGone[screen], m_UndoSxema[screen], fold->gone, fold->added);
    }
    m_UndoSxema.append(step.added);
    m_UndoSxema.last().background = m_SxemaSnap.background;
    m_UndoGone.append(step.gone);
    m_UndoVtv.append(m_Vtv);
    m_UndoUzl.append(m_Uzl);
    m_UndoDraw.append(drawState());
    if (m_UndoSxema.size() > maxHistory) {
        // A full history forgets its oldest state only; the next one then
        // stands on its own.
        applyRows(m_UndoSxema[0], m_UndoGone[1], m_UndoSxema[1]);
        m_UndoSxema[1] = m_UndoSxema[0];
        m_UndoGone[1] = SxemaLin();
        m_UndoSxema.remove(0);
        m_UndoGone.remove(0);
        m_UndoVtv.remove(0);
        m_UndoUzl.remove(0);
        m_UndoDraw.remove(0);
    }
    m_iUndo = m_UndoSxema.size();
    emit UndoChanged(m_iUndo);
    emit RedoChanged(0);
}

void DiagramScene::UndoGraf()
{
    // Positions 0 (nothing done yet) and 1 both show entry 0.
    if (m_iUndo <= 1) {
        emit UndoChanged(1);
        return;
    }
    --m_iUndo;
    restoreStep(m_iUndo, m_iUndo - 1);
    emit UndoChanged(m_iUndo);
    emit RedoChanged(1);
}

void DiagramScene::RedoGraf()
{
    const int n = m_UndoSxema.size();
    const int pos = qMax(m_iUndo, 1);
    if (pos >= n) {
        emit RedoChanged(0);
        return;
    }
    restoreStep(pos - 1, pos);
    m_iUndo = pos + 1;
    emit UndoChanged(m_iUndo);
    emit RedoChanged(m_iUndo < n ? 1 : 0);
}

void DiagramScene::indexRows(NumberCells& uzl, NumberCells& vtv, QHash<int, int>& nodeOfInt,
                             QVector<int>& nb, QVector<int>& ne, QStringList& ids)
{
    m_NodeNum.clear();
    m_NodeIndex.clear();
    m_NodeName.clear();
    m_NodeType.clear();
    m_NodeUnom.clear();
    for (int i = 0; i < m_Uzl.size(); ++i) {
        const QStringList& r = m_Uzl[i];
        // The node's key as the other tables and the diagram name it: the
        // row itself keeps the file's text.
        const QString number = nodeKey(cell(r, UzlCol::number));
        m_NodeNum << number;
        m_NodeIndex[number] = i;
        uzl.row("узел " + cell(r, UzlCol::number));
        nodeOfInt[uzl.node(r, UzlCol::number, attrUzl)] = i;
        m_NodeName << cell(r, UzlCol::name);
        m_NodeType << cell(r, UzlCol::type).toInt();
        m_NodeUnom << uzl.number(r, UzlCol::Unom, attrUzl);
    }
    const int M = m_Vtv.size();
    nb = QVector<int>(M, 0);
    ne = QVector<int>(M, 0);
    m_BranchIndex.clear();
    m_BranchName.clear();
    m_BranchKT.clear();
    for (int j = 0; j < M; ++j) {
        const QStringList& r = m_Vtv[j];
        const QString id = cell(r, VtvCol::id);
        ids << id;
        m_BranchIndex[id] = j;
        m_BranchName << cell(r, VtvCol::name);
        vtv.row("ветвь " + id);
        nb[j] = vtv.node(r, VtvCol::NB, attrVtv);
        ne[j] = vtv.node(r, VtvCol::NE, attrVtv);
        m_BranchKT << vtv.number(r, VtvCol::TR1, attrVtv);
    }
}

QStringList DiagramScene::rebuildModelMarked(bool keep, const QSet<QString>& branches)
{
    QStringList stars;
    for (int i = 0; m_bAnalysedTypes && i < m_NodeType.size() && i < m_NodeNum.size(); ++i)
        if (m_NodeType[i] < 0)
            stars << m_NodeNum[i];
    const bool analysed = m_bAnalysedTypes;
    rebuildModel();
    m_bAnalysedTypes = keep && analysed;
    QStringList dropped;
    for (const QString& k : qAsConst(stars)) {
        const int i = m_NodeIndex.value(k, -1);
        bool kept = m_bAnalysedTypes && i >= 0 && m_NodeTRCount.value(i) == 3;
        for (int e = m_AdjStart.value(i); kept && e < m_AdjStart.value(i) + m_NodeDegree.value(i); ++e)
            kept = !branches.contains(m_BranchId.value(m_AdjBranch.value(e)));
        if (kept)
            m_NodeType[i] = -1;
        else
            dropped << k;
    }
    return dropped;
}

void DiagramScene::rebuildModel()
{
    // The rows held were read through the same cells when the diagram was
    // built, and the panels write numbers only: nothing new to name here.
    NumberCells uzlCells("uzl.xml");
    NumberCells vtvCells("vtv.xml");
    QHash<int, int> nodeOfInt;
    QVector<int> nb, ne;
    QStringList ids;
    indexRows(uzlCells, vtvCells, nodeOfInt, nb, ne, ids);
    m_NodeNum0 = m_NodeNum;
    m_NodeIndex0 = m_NodeIndex;

    const int M = m_Vtv.size();
    m_BranchNB = QVector<int>(M, -1);
    m_BranchNE = QVector<int>(M, -1);
    m_BranchNBNum.clear();
    m_BranchUnom = QVector<double>(M, 110.0);
    for (int j = 0; j < M; ++j) {
        m_BranchNB[j] = nodeOfInt.value(nb[j], -1);
        m_BranchNE[j] = nodeOfInt.value(ne[j], -1);
        m_BranchNBNum << QString();
    }
    setBranchIds(ids);
    m_BranchId0 = m_BranchId;
    m_BranchIndex0 = m_BranchIndex;
    rebuildAdjacency(m_BranchNB, m_BranchNE);
    m_bAnalysedTypes = false;
    m_ModelUzl = m_Uzl;
    m_ModelVtv = m_Vtv;
}

void DiagramScene::UndoUCH(int i)
{
    if (i < 0 || i >= m_UndoSxema.size())
        return;
    m_iParamStep = -1;
    m_iKeyStep = -1;
    m_Vtv = m_UndoVtv[i];
    m_Uzl = m_UndoUzl[i];
    rebuildModel();

    m_pNodeItem = nullptr;
    m_pBranchItem = nullptr;
    m_pTransItem = nullptr;
    m_pTextItem = nullptr;
    clearRegistry();
    clearRecorded();
    m_LabelsOfName.clear();
    // A text being edited loses its focus on the way out: no step then.
    for (DiagramTextItem* t : qAsConst(m_FreeTexts))
        disconnect(t, nullptr, this, nullptr);
    m_FreeTexts.clear();
    clear();
    m_bBusMaxValid = true;
    m_bAnyBus = false;
    m_Sxema = historyRecord(i);
    AddXMLGraph();
    setDrawState(m_UndoDraw.value(i));
}

namespace {

// Keys of the rows one table has and the other has not, by keyOf; rows the
// two share are the same row data.
void changedKeys(const ShablonTable& a, const ShablonTable& b,
                 const std::function<QString(const QStringList&)>& keyOf, QSet<QString>& out,
                 QList<const QStringList*>* rows = nullptr)
{
    const auto id = [](const QStringList& r) -> const void* {
        return r.isEmpty() ? nullptr : static_cast<const void*>(&r.constFirst());
    };
    QSet<const void*> inB;
    inB.reserve(b.size());
    for (const QStringList& r : b)
        inB.insert(id(r));
    QSet<const void*> inA;
    inA.reserve(a.size());
    for (const QStringList& r : a) {
        inA.insert(id(r));
        if (!inB.contains(id(r))) {
            out.insert(keyOf(r));
            if (rows)
                rows->append(&r);
        }
    }
    for (const QStringList& r : b) {
        if (!inA.contains(id(r))) {
            out.insert(keyOf(r));
            if (rows)
                rows->append(&r);
        }
    }
}

} // namespace

void DiagramScene::restoreStep(int from, int to, bool ofOthers)
{
    if (to < 0 || to >= m_UndoSxema.size() || from < 0 || from >= m_UndoSxema.size())
        return;
    m_iParamStep = -1;
    m_iKeyStep = -1;
    m_RedoTail = RedoTail();
    // Whatever changed without a step of its own goes back first: the
    // screen shows state from again, as the history holds it.
    // Rows of others: the caller just scanned, nothing drifted since.
    const Change drift = ofOthers ? Change() : scanChanges();
    SxemaLin gone = drift.added, added = drift.gone;
    if (to < from) {
        for (int k = from; k > to; --k)
            composeRows(gone, added, m_UndoSxema[k], m_UndoGone[k]);
    } else {
        for (int k = from + 1; k <= to; ++k)
            composeRows(gone, added, m_UndoGone[k], m_UndoSxema[k]);
    }

    // The tables, and the elements whose model rows changed with them: they
    // are drawn again as a restore from the whole record draws them.
    QSet<QString> nodes, branches;
    // Placing an element not in the tables lists its key in the indices.
    const bool tables = !sameRows(m_ModelUzl, m_UndoUzl[to]) || !sameRows(m_ModelVtv, m_UndoVtv[to])
                        || m_NodeNum.size() != m_UndoUzl[to].size()
                        || m_BranchId.size() != m_UndoVtv[to].size();
    // Rows changed since the indices were built, or by the edits since.
    const ShablonTable liveUzl = m_Uzl, liveVtv = m_Vtv;
    m_Vtv = m_UndoVtv[to];
    m_Uzl = m_UndoUzl[to];
    QList<const QStringList*> rows;
    // Nodes by their keys, as the buses and the indices know them.
    const auto nodeOf = [](const QStringList& r) { return nodeKey(cell(r, UzlCol::number)); };
    const auto branchOf = [](const QStringList& r) { return cell(r, VtvCol::id); };
    if (!sameRows(liveUzl, m_Uzl))
        changedKeys(liveUzl, m_Uzl, nodeOf, nodes);
    if (!sameRows(liveVtv, m_Vtv))
        changedKeys(liveVtv, m_Vtv, branchOf, branches, &rows);
    const ShablonTable modelVtv = m_ModelVtv;
    if (tables) {
        changedKeys(m_ModelUzl, m_Uzl, nodeOf, nodes);
        changedKeys(modelVtv, m_Vtv, branchOf, branches, &rows);
    }
    for (const QStringList* r : qAsConst(rows)) {
        nodes.insert(nodeKey(cell(*r, VtvCol::NB)));
        nodes.insert(nodeKey(cell(*r, VtvCol::NE)));
    }
    if (tables) {
        // Rows of others: a mid-point whose windings stay keeps its mark, as
        // an opening finds it; the others are drawn again as a restore does.
        for (const QString& k : rebuildModelMarked(ofOthers, branches))
            nodes.insert(k);
        for (const QString& n : qAsConst(nodes)) {
            const int i = m_NodeIndex.value(n, -1);
            if (i < 0 || i >= m_AdjStart.size())
                continue;
            for (int k = m_AdjStart[i]; k < m_AdjStart[i] + m_NodeDegree[i]; ++k)
                branches.insert(m_BranchId.value(m_AdjBranch[k]));
        }
    } else if (m_bAnalysedTypes) {
        // The star marks of the analysis go as a restore from the whole
        // record drops them.
        for (int i = 0; i < m_NodeType.size() && i < m_Uzl.size(); ++i) {
            if (m_NodeType[i] < 0) {
                m_NodeType[i] = cell(m_Uzl[i], UzlCol::type).toInt();
                nodes.insert(m_NodeNum.value(i));
            }
        }
        m_bAnalysedTypes = false;
    }

    m_pNodeItem = nullptr;
    m_pBranchItem = nullptr;
    m_pTransItem = nullptr;
    m_pTextItem = nullptr;
    // Point handles belong to the line as the mouse last found it, as they
    // do after a whole drawing: none until the mouse comes again.
    for (int k = 0; k < m_FindItems.size(); ++k) {
        if (m_FindKinds.value(k) == 4 && m_FindItems[k]->type() == SxItem::Line) {
            auto* line = static_cast<VLKL_Item*>(m_FindItems[k]);
            if (!line->m_Dots.isEmpty())
                line->releaseDots();
        }
    }

    QList<QGraphicsItem*> leaving;
    QSet<QGraphicsItem*> leavingSet;
    QVector<QPair<int, QStringList>> coming;
    const auto leave = [&](QGraphicsItem* it) {
        if (leavingSet.contains(it))
            return;
        leavingSet.insert(it);
        leaving << it;
        QString name;
        switch (it->type()) {
        case SxItem::Bus: name = "Node" + static_cast<BusItem*>(it)->m_Key; break;
        case SxItem::Line: name = "Line" + static_cast<VLKL_Item*>(it)->m_Key; break;
        case SxItem::Transf2: name = "TR2_" + static_cast<Transf2*>(it)->m_Key; break;
        case SxItem::Transf3: name = "TR3_" + static_cast<Transf3*>(it)->m_Key; break;
        default: return;
        }
        for (TextParam* label : m_LabelsOfName.value(name)) {
            if (!leavingSet.contains(label)) {
                leavingSet.insert(label);
                leaving << label;
            }
        }
    };
    for (int t = 0; t < sxTables; ++t) {
        for (const QStringList& r : qAsConst(tableOf(gone, t))) {
            auto it = m_ItemsOfRow[t].find(r);
            if (it == m_ItemsOfRow[t].end() || it->isEmpty())
                continue;
            QGraphicsItem* item = it->takeLast();
            if (it->isEmpty())
                m_ItemsOfRow[t].erase(it);
            m_Recorded.remove(item);
            leave(item);
        }
    }
    if (!nodes.isEmpty() || !branches.isEmpty()) {
        for (auto r = m_Recorded.constBegin(); r != m_Recorded.constEnd(); ++r) {
            bool hit = false;
            switch (r->table) {
            case 0: hit = nodes.contains(nodeKey(cell(r->row, SxNodeCol::key))); break;
            case 1: hit = branches.contains(cell(r->row, SxLineCol::key)); break;
            case 2: hit = branches.contains(cell(r->row, SxTransfCol::key)); break;
            case 3: hit = branches.contains(cell(r->row, SxTransf3Col::key)); break;
            default: break;
            }
            if (hit) {
                coming << qMakePair(r->table, r->row);
                leave(r.key());
            }
        }
    }
    for (QGraphicsItem* it : qAsConst(leaving))
        forgetRecorded(it, false);
    for (int t = 0; t < sxTables; ++t) {
        for (const QStringList& r : qAsConst(tableOf(added, t)))
            coming << qMakePair(t, r);
    }
    // An empty text is no part of any record.
    for (DiagramTextItem* t : qAsConst(m_FreeTexts)) {
        if (t->toPlainText().isEmpty() && !leavingSet.contains(t)) {
            leavingSet.insert(t);
            leaving << t;
        }
    }
    removeElements(leaving);
    // Elements take the names and node types of the tables, as a whole
    // drawing gives them (the automatic drawing leaves most names empty).
    for (int k = 0; k < m_FindItems.size(); ++k) {
        QGraphicsItem* it = m_FindItems[k];
        QString name;
        bool known = false;
        if (it->type() == SxItem::Bus) {
            auto* bus = static_cast<BusItem*>(it);
            const int i = m_NodeIndex.value(bus->m_Key, -1);
            if (i < 0 || i >= m_NodeUnom.size())
                continue;
            if (bus->m_iType != m_NodeType.value(i)) {
                bus->m_iType = m_NodeType.value(i);
                bus->update();
            }
            name = m_NodeName.value(i);
            known = true;
        } else {
            QString key;
            switch (it->type()) {
            case SxItem::Line: key = static_cast<VLKL_Item*>(it)->m_Key; break;
            case SxItem::Transf2: key = static_cast<Transf2*>(it)->m_Key; break;
            case SxItem::Transf3: key = static_cast<Transf3*>(it)->m_Key; break;
            default: continue;
            }
            const int j = m_BranchIndex.value(key, -1);
            if (j < 0)
                continue;
            name = m_BranchName.value(j);
            known = true;
        }
        if (known && m_FindNames.value(k) != name) {
            m_FindNames[k] = name;
            if (SORTED_OBJECT_INF* rec = recordOf(it))
                rec->name = name;
        }
    }

    bool err = false;
    m_clrBack = getColorFromRgbString(m_pReadSxem ? m_pReadSxem->sceneBackground
                                                  : QStringLiteral("RGB(0,0,0)"),
                                      &err);
    // Elements drawn in their tables' order, as a whole record draws them.
    std::stable_sort(coming.begin(), coming.end(),
                     [](const QPair<int, QStringList>& a, const QPair<int, QStringList>& b) {
                         return a.first < b.first;
                     });
    for (const auto& c : qAsConst(coming)) {
        if (QGraphicsItem* it = drawRow(c.first, c.second))
            noteRecorded(it, c.first, c.second);
    }
    // The bounds follow every bus of the record, as a whole drawing widens them.
    for (auto r = m_ItemsOfRow[0].constBegin(); r != m_ItemsOfRow[0].constEnd(); ++r)
        widenBounds(sxReal(r.key(), SxNodeCol::x), sxReal(r.key(), SxNodeCol::y));
    setSceneRect(m_iLeft, m_iTop, m_iRight, m_iBottom);
    m_bBusMaxValid = false;
    setDrawState(m_UndoDraw.value(to));
}

// ---------------------------------------------------------------- rows of others

namespace {

// Rows by key; false when a key repeats (no row could be told from its twin).
bool byKey(const ShablonTable& rows, const std::function<QString(const QStringList&)>& keyOf,
           QHash<QString, int>& index)
{
    index.clear();
    index.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QString k = keyOf(rows[i]);
        if (index.contains(k))
            return false;
        index.insert(k, i);
    }
    return true;
}

// The rows another writer changed (was to now), put into a state of the
// editor where that state still holds them as they were.
struct TakeIn {
    TakeIn(const ShablonTable& w, const ShablonTable& n,
           std::function<QString(const QStringList&)> k)
        : was(w), now(n), keyOf(std::move(k))
    {
    }
    const ShablonTable& was;
    const ShablonTable& now;
    std::function<QString(const QStringList&)> keyOf;
    QHash<QString, int> wasAt, nowAt;
    QStringList changed, added, gone;

    bool plan()
    {
        // The same rows, shared: a table nobody wrote.
        if (was.constData() == now.constData())
            return true;
        if (!byKey(now, keyOf, nowAt))
            return false;
        // Rows in the places they held: compared place by place, the old
        // rows indexed only where a place holds another key.
        bool placed = was.size() == now.size();
        for (int i = 0; placed && i < was.size(); ++i)
            placed = keyOf(was[i]) == keyOf(now[i]);
        if (placed) {
            wasAt = nowAt;
            for (int i = 0; i < was.size(); ++i)
                if (was[i] != now[i])
                    changed << keyOf(was[i]);
            return true;
        }
        if (!byKey(was, keyOf, wasAt))
            return false;
        for (auto it = wasAt.constBegin(); it != wasAt.constEnd(); ++it) {
            const int n = nowAt.value(it.key(), -1);
            if (n < 0)
                gone << it.key();
            else if (now[n] != was[it.value()])
                changed << it.key();
        }
        for (int i = 0; i < now.size(); ++i)
            if (!wasAt.contains(keyOf(now[i])))
                added << keyOf(now[i]);
        return true;
    }

    bool isEmpty() const { return changed.isEmpty() && added.isEmpty() && gone.isEmpty(); }

    // The rows of keys as they are now.
    template <typename Each>
    void eachNow(const QStringList& keys, Each each) const
    {
        for (const QString& k : keys)
            each(now[nowAt.value(k)]);
    }

    // keep: keys of rows gone from the file that the state still needs.
    void apply(ShablonTable& state, const QSet<QString>& keep = {}) const
    {
        if (isEmpty())
            return;
        // Most states hold the rows where the file held them: a row is
        // looked for by key only where its place holds another.
        QHash<QString, int> at;
        bool indexed = false;
        const auto find = [&](const QString& k, int place) {
            if (place < state.size() && keyOf(state[place]) == k)
                return place;
            if (!indexed) {
                for (int i = 0; i < state.size(); ++i)
                    at.insert(keyOf(state[i]), i);
                indexed = true;
            }
            return at.value(k, -1);
        };
        for (const QString& k : changed) {
            const int w = wasAt.value(k);
            const int s = find(k, w);
            if (s >= 0 && state[s] == was[w])
                state[s] = now[nowAt.value(k)];
        }
        // A row gone from the file goes where it stands as it was.
        QVector<int> out;
        for (const QString& k : gone) {
            if (keep.contains(k))
                continue;
            const int w = wasAt.value(k);
            const int s = find(k, w);
            if (s >= 0 && state[s] == was[w])
                out << s;
        }
        std::sort(out.begin(), out.end());
        for (int i = out.size() - 1; i >= 0; --i)
            state.removeAt(out[i]);
        if (!out.isEmpty()) {
            indexed = false;
            at.clear();
        }
        for (const QString& k : added)
            if (find(k, nowAt.value(k)) < 0)
                state << now[nowAt.value(k)];
    }

    // Changed rows that differ from the file's old row only in cells not
    // listed in drawn (the name apart): their elements stay as drawn.
    bool drawnAlike(std::initializer_list<int> drawn) const
    {
        for (const QString& k : changed) {
            const QStringList& a = was[wasAt.value(k)];
            const QStringList& b = now[nowAt.value(k)];
            for (int c : drawn)
                if (cell(a, c) != cell(b, c))
                    return false;
        }
        return true;
    }
};

// Rows an opening refuses (a number or voltage that is no number, a branch
// to a node the table has not) are taken in by an opening, which names
// them and builds nothing from them.
bool openingTakes(const TakeIn& uzl, const TakeIn& vtv)
{
    NumberCells nodes("uzl.xml");
    const auto node = [&](const QStringList& r) {
        nodes.row("узел " + cell(r, UzlCol::number));
        nodes.node(r, UzlCol::number, attrUzl);
        nodes.number(r, UzlCol::Unom, attrUzl);
    };
    uzl.eachNow(uzl.changed, node);
    uzl.eachNow(uzl.added, node);
    if (!nodes.clean())
        return false;
    if (vtv.isEmpty() && uzl.gone.isEmpty())
        return true;
    // The nodes of the table as it is now; one nobody wrote is not indexed.
    QHash<QString, int> own;
    const QHash<QString, int>* at = &uzl.nowAt;
    if (at->isEmpty() && !uzl.now.isEmpty()) {
        byKey(uzl.now, uzl.keyOf, own);
        at = &own;
    }
    bool named = true;
    const auto ends = [&](const QStringList& r) {
        named = named && at->contains(nodeKey(cell(r, VtvCol::NB)))
                && at->contains(nodeKey(cell(r, VtvCol::NE)));
    };
    NumberCells branches("vtv.xml");
    const auto branch = [&](const QStringList& r) {
        branches.row("ветвь " + cell(r, VtvCol::id));
        branches.node(r, VtvCol::NB, attrVtv);
        branches.node(r, VtvCol::NE, attrVtv);
        branches.number(r, VtvCol::TR1, attrVtv);
        ends(r);
    };
    vtv.eachNow(vtv.changed, branch);
    vtv.eachNow(vtv.added, branch);
    // A node gone may leave branches nobody changed.
    if (!uzl.gone.isEmpty())
        for (const QStringList& r : vtv.now)
            ends(r);
    return branches.clean() && named;
}

} // namespace

bool DiagramScene::takeInRows(const ShablonTable& uzlWas, const ShablonTable& uzlNow,
                              const ShablonTable& vtvWas, const ShablonTable& vtvNow)
{
    TakeIn uzl(uzlWas, uzlNow, [](const QStringList& r) { return nodeKey(cell(r, UzlCol::number)); });
    TakeIn vtv(vtvWas, vtvNow, [](const QStringList& r) { return cell(r, VtvCol::id); });
    if (!uzl.plan() || !vtv.plan())
        return false;
    if (uzl.isEmpty() && vtv.isEmpty())
        return true;
    // Every state of the history takes the rows in where it holds them as
    // they were: undo and redo give back the user's steps, not the old rows.
    // A node gone from the file stays in a state whose branches (an undone
    // deletion of the editor's) still end at it: an undo never gives back
    // a branch to a node the tables have not.
    const QSet<QString> goneNodes(uzl.gone.cbegin(), uzl.gone.cend());
    const auto needed = [&](const ShablonTable& branches) {
        QSet<QString> keep;
        if (goneNodes.isEmpty())
            return keep;
        for (const QStringList& b : branches)
            for (const QString& k : {nodeKey(cell(b, VtvCol::NB)), nodeKey(cell(b, VtvCol::NE))})
                if (goneNodes.contains(k))
                    keep.insert(k);
        return keep;
    };
    const auto intoHistory = [&] {
        for (int i = 0; i < m_UndoSxema.size(); ++i) {
            vtv.apply(m_UndoVtv[i]);
            uzl.apply(m_UndoUzl[i], needed(m_UndoVtv[i]));
        }
        for (ShablonTable& t : m_RedoTail.vtv)
            vtv.apply(t);
        for (int i = 0; i < m_RedoTail.uzl.size(); ++i)
            uzl.apply(m_RedoTail.uzl[i], needed(m_RedoTail.vtv.value(i)));
    };
    // Names, voltages, node types and the cells no element is drawn from
    // change the elements where they stand, at any size of the network:
    // neither the history nor the stacking is touched.
    // So are node rows added that no element of the diagram names, where
    // the model is built from the rows on the screen.
    if (!openingTakes(uzl, vtv))
        return false;
    bool addNodes = !uzl.added.isEmpty() && sameRows(m_ModelUzl, m_Uzl) && sameRows(m_ModelVtv, m_Vtv);
    if (addNodes) {
        const QSet<QString> added(uzl.added.cbegin(), uzl.added.cend());
        for (auto r = m_ItemsOfRow[0].constBegin(); addNodes && r != m_ItemsOfRow[0].constEnd(); ++r)
            addNodes = !added.contains(nodeKey(cell(r.key(), SxNodeCol::key)));
    }
    if ((uzl.added.isEmpty() || addNodes) && vtv.added.isEmpty() && uzl.gone.isEmpty()
        && vtv.gone.isEmpty() && !m_UndoSxema.isEmpty()
        && vtv.drawnAlike({VtvCol::NB, VtvCol::NE, VtvCol::TR1})) {
        intoHistory();
        uzl.apply(m_Uzl);
        vtv.apply(m_Vtv);
        uzl.apply(m_ModelUzl);
        vtv.apply(m_ModelVtv);
        // The indices take the new nodes in; the branches stay, and so do
        // the marks of the mid-points.
        if (!uzl.added.isEmpty())
            rebuildModelMarked(true, {});
        restyleRows(uzl.changed, vtv.changed);
        return true;
    }
    // Many rows changed at once (a network loaded) are drawn faster by a
    // new opening than element by element in their stacking places.
    const int changed = uzl.changed.size() + uzl.added.size() + uzl.gone.size() + vtv.changed.size()
                        + vtv.added.size() + vtv.gone.size();
    if (2 * changed > m_Uzl.size() + m_Vtv.size() || !fewToDrawAgain(changed))
        return false;
    if (m_UndoSxema.isEmpty())
        return true;
    // Edits that recorded no step stay part of the state on the screen.
    amendGraf();
    const int screen = qBound(0, m_iUndo - 1, m_UndoSxema.size() - 1);
    intoHistory();
    const RedoTail tail = m_RedoTail;
    // The elements of the changed rows are drawn again, as an undo draws
    // them, in their places in the stacking order: the diagram as a save
    // writes it stays the same.
    Stacking places;
    noteStacking(places);
    restoreStep(screen, screen, true);
    m_RedoTail = tail;
    restoreStacking(places);
    return true;
}

bool DiagramScene::fewToDrawAgain(int rows) const
{
    // Each element drawn again goes back to its stacking place, a walk over
    // every item (some 6 ms at 50,000 nodes): past some dozens of rows at
    // 50,000 nodes, some hundreds at 2,500, a new opening is faster. A row
    // has some four elements with their labels.
    return rows <= 1000 && qint64(8) * rows * m_Recorded.size() <= 20000000;
}

namespace {

// An element or label by what it shows: the same for the item drawn again.
QPair<int, QString> stackId(QGraphicsItem* it)
{
    if (it->type() == SxItem::Label)
        return qMakePair(int(it->type()), static_cast<TextParam*>(it)->m_Name);
    return qMakePair(int(it->type()), DiagramScene::keyOfItem(it));
}

} // namespace

void DiagramScene::noteStacking(Stacking& s)
{
    for (QGraphicsItem* it : selectedItems())
        s.selected.insert(stackId(it));
    s.stacked = items(Qt::AscendingOrder);
    s.was = QSet<QGraphicsItem*>(s.stacked.cbegin(), s.stacked.cend());
    m_pStacking = &s;
}

void DiagramScene::restoreStacking(Stacking& s)
{
    m_pStacking = nullptr;
    // The elements and labels drawn again, by what they show.
    QHash<QPair<int, QString>, QGraphicsItem*> fresh;
    const auto sort = [&](QGraphicsItem* it) {
        if (it->parentItem() || s.was.contains(it))
            return;
        const QPair<int, QString> id = stackId(it);
        if (id.second.isEmpty())
            return;
        if (!s.elsewhere.contains(id))
            fresh.insert(id, it);
        if (s.selected.contains(id))
            it->setSelected(true);
    };
    for (auto r = m_Recorded.constBegin(); r != m_Recorded.constEnd(); ++r)
        sort(r.key());
    for (const QVector<TextParam*>& labels : qAsConst(m_LabelsOfName))
        for (TextParam* t : labels)
            sort(t);
    // Each goes where the one it replaces stood: below the element or label
    // above it, top down.
    const QSet<QGraphicsItem*> removed(s.removed.cbegin(), s.removed.cend());
    QGraphicsItem* above = nullptr;
    for (int i = s.stacked.size() - 1; i >= 0 && !fresh.isEmpty(); --i) {
        QGraphicsItem* it = s.stacked[i];
        if (it->parentItem() || it->type() == SxItem::Text)
            continue;
        if (removed.contains(it)) {
            it = fresh.value(stackId(it));
            if (!it)
                continue;
            if (above && above->zValue() == it->zValue())
                it->stackBefore(above);
        }
        above = it;
    }
    qDeleteAll(s.removed);
    s.removed.clear();
}

namespace {

// Which of the values form the longest run that rises, as few of them left
// out as can be.
QVector<bool> longestRising(const QVector<int>& v)
{
    QVector<int> tails, tailAt, before(v.size(), -1);
    for (int c = 0; c < v.size(); ++c) {
        const int len = int(std::lower_bound(tails.begin(), tails.end(), v[c]) - tails.begin());
        before[c] = len > 0 ? tailAt[len - 1] : -1;
        if (len == tails.size()) {
            tails << v[c];
            tailAt << c;
        } else {
            tails[len] = v[c];
            tailAt[len] = c;
        }
    }
    QVector<bool> in(v.size(), false);
    for (int c = tailAt.isEmpty() ? -1 : tailAt.last(); c >= 0; c = before[c])
        in[c] = true;
    return in;
}

} // namespace

bool DiagramScene::takeInDiagram(ReadSxem* read)
{
    // The item of each row as a save writes the rows: top first, by table.
    const QList<QGraphicsItem*> all = items();
    QVector<QGraphicsItem*> shown[sxTables];
    for (QGraphicsItem* it : all) {
        switch (it->type()) {
        case SxItem::Bus: shown[0] << it; break;
        case SxItem::Line: shown[1] << it; break;
        case SxItem::Transf2: shown[2] << it; break;
        case SxItem::Transf3: shown[3] << it; break;
        case SxItem::Text:
            // An empty text shows nothing, and reading a diagram skips it.
            if (!static_cast<DiagramTextItem*>(it)->toPlainText().isEmpty())
                shown[4] << it;
            break;
        default: break;
        }
    }
    // A file's row as the history keeps it once drawn: a label given no
    // place stands where its element puts it, one not drawn has none.
    const auto asDrawn = [](int t, QStringList r) {
        const int at = labelColumn(t);
        if (r.size() <= at + 2)
            return r;
        if (r[at + 2] == "2") {
            r[at] = r[at + 1] = "0";
            return r;
        }
        if (r[at] != "0" || r[at + 1] != "0")
            return r;
        QPointF place;
        if (t == 1) {
            const QVector<QPointF> pts = sxPathPoints(cell(r, SxLineCol::points));
            QPainterPath path;
            for (int i = 0; i < pts.size() && i < 2; ++i)
                i == 0 ? path.moveTo(pts[i]) : path.lineTo(pts[i]);
            place = labelPlace(1, QPointF(), path);
        } else {
            const int x = t == 0 ? int(SxNodeCol::x) : t == 2 ? int(SxTransfCol::x) : int(SxTransf3Col::x);
            place = labelPlace(t, QPointF(sxReal(r, x), sxReal(r, x + 1)));
        }
        if (place == QPointF(0, 0))
            return r;
        r[at] = whole(int(place.x()));
        r[at + 1] = whole(int(place.y()));
        return r;
    };
    // Each row against the row its element was drawn from or last
    // recorded with, where the element still stands as recorded. Rows
    // stand by key: those the file adds, leaves out or lists elsewhere
    // are drawn anew.
    // drawnAt[t][k]: the element of the file's row k, null where it is to
    // be drawn (its row changed or added).
    QVector<QGraphicsItem*> drawnAt[sxTables];
    QVector<int> added[sxTables];
    QList<QGraphicsItem*> leaving, gone;
    int changes = 0;
    for (int t = 0; t < sxTables; ++t) {
        const ShablonTable& file = tableOf(*read, t);
        drawnAt[t] = QVector<QGraphicsItem*>(file.size(), nullptr);
        // The rows on the screen: an element's as drawn or last recorded,
        // where it still stands so (stale: drawn anew); a free text's as it
        // stands, written whole each time.
        ShablonTable screen;
        screen.reserve(shown[t].size());
        QVector<bool> stale(shown[t].size(), false);
        for (int j = 0; j < shown[t].size(); ++j) {
            QGraphicsItem* it = shown[t][j];
            if (t == sxTables - 1) {
                QStringList row;
                if (rowOf(it, &row) != t)
                    return false;
                screen << row;
                continue;
            }
            const auto r = m_Recorded.constFind(it);
            if (r == m_Recorded.constEnd() || r->table != t)
                return false;
            screen << r->row;
            stale[j] = !(r->look == lookOf(it));
        }
        // A free text has no key: it is told by all it shows, and the
        // how-manieth of its like it is.
        const auto keysOf = [&](const ShablonTable& rows) {
            QStringList keys;
            keys.reserve(rows.size());
            QHash<QString, int> seen;
            for (const QStringList& r : rows) {
                if (t < sxTables - 1) {
                    keys << rowKey(t, r);
                    continue;
                }
                const QString whole = r.join(QChar(0x1f));
                keys << whole + QChar(0x1e) + QString::number(seen[whole]++);
            }
            return keys;
        };
        const QStringList fileKeys = keysOf(file), screenKeys = keysOf(screen);
        QVector<int> screenOf(file.size(), -1);
        if (fileKeys == screenKeys) {
            // The same keys in the same places, as most writes leave them.
            for (int i = 0; i < file.size(); ++i)
                screenOf[i] = i;
        } else {
            QHash<QString, int> fileAt, screenAt;
            fileAt.reserve(file.size());
            screenAt.reserve(screen.size());
            for (int i = 0; i < file.size(); ++i)
                if (fileAt.contains(fileKeys[i]))
                    return false;
                else
                    fileAt.insert(fileKeys[i], i);
            for (int j = 0; j < screen.size(); ++j)
                if (screenAt.contains(screenKeys[j]))
                    return false;
                else
                    screenAt.insert(screenKeys[j], j);
            // The rows both hold: the longest run of them in the same order
            // stays, the others move as rows gone and added.
            QVector<int> common, at;
            for (int i = 0; i < file.size(); ++i) {
                const int j = screenAt.value(fileKeys[i], -1);
                if (j >= 0) {
                    common << i;
                    at << j;
                }
            }
            const QVector<bool> stays = longestRising(at);
            QVector<bool> kept(screen.size(), false);
            for (int c = 0; c < common.size(); ++c)
                if (stays[c]) {
                    screenOf[common[c]] = at[c];
                    kept[at[c]] = true;
                }
            for (int k = 0; k < screen.size(); ++k)
                if (!kept[k]) {
                    gone << shown[t][k];
                    ++changes;
                }
        }
        for (int i = 0; i < file.size(); ++i) {
            const int j = screenOf[i];
            if (j < 0) {
                added[t] << i;
                ++changes;
                continue;
            }
            QGraphicsItem* it = shown[t][j];
            if (!stale[j] && (file[i] == screen[j] || (t < sxTables - 1 && asDrawn(t, file[i]) == screen[j]))) {
                drawnAt[t][i] = it;
                continue;
            }
            leaving << it;
            ++changes;
        }
    }
    if (!fewToDrawAgain(changes))
        return false;
    Stacking places;
    noteStacking(places);
    const auto labelsOf = [&](int t, QGraphicsItem* it) {
        return t >= 0 && t < sxTables - 1 ? m_LabelsOfName.value(labelPrefix(t) + keyOfItem(it))
                                          : QVector<TextParam*>();
    };
    // Rows listed elsewhere: their elements go to their new places.
    for (int t = 0; t < sxTables - 1; ++t)
        for (int i : qAsConst(added[t])) {
            const QString key = rowKey(t, tableOf(*read, t)[i]);
            const int type = t == 0 ? SxItem::Bus : t == 1 ? SxItem::Line
                           : t == 2 ? SxItem::Transf2 : SxItem::Transf3;
            places.elsewhere << qMakePair(type, key) << qMakePair(int(SxItem::Label), labelPrefix(t) + key);
        }
    leaving += gone;
    for (int k = leaving.size() - 1; k >= 0; --k) {
        const auto r = m_Recorded.constFind(leaving[k]);
        for (TextParam* label : labelsOf(r == m_Recorded.constEnd() ? -1 : r->table, leaving[k]))
            leaving << label;
    }
    // An empty text is no part of any record.
    for (DiagramTextItem* t : qAsConst(m_FreeTexts))
        if (t->toPlainText().isEmpty())
            leaving << t;
    m_pNodeItem = nullptr;
    m_pBranchItem = nullptr;
    m_pTransItem = nullptr;
    m_pTextItem = nullptr;
    // Rows of the file, not of a step: none is lost.
    for (QGraphicsItem* it : qAsConst(leaving))
        forgetRecorded(it, false);
    removeElements(leaving);
    // Drawn as an opening draws them: last row first, table by table.
    for (int t = 0; t < sxTables; ++t) {
        const ShablonTable& file = tableOf(*read, t);
        for (int i = file.size() - 1; i >= 0; --i) {
            if (drawnAt[t][i])
                continue;
            QGraphicsItem* it = drawRow(t, file[i]);
            drawnAt[t][i] = it;
            if (it)
                noteRecorded(it, t, openedRow(t, file[i]));
        }
    }
    restoreStacking(places);
    // A row the file adds stands below the row before it, as an opening
    // stacks them, and so does its label; the first row of a table stands
    // on top of it, its label below those of the tables after.
    for (int t = 0; t < sxTables; ++t) {
        for (int i : qAsConst(added[t])) {
            QGraphicsItem* it = drawnAt[t][i];
            if (!it)
                continue;
            QGraphicsItem *above = nullptr, *labelAbove = nullptr;
            for (int k = i - 1; k >= 0 && !labelAbove; --k) {
                if (!drawnAt[t][k])
                    continue;
                if (!above)
                    above = drawnAt[t][k];
                const QVector<TextParam*> l = labelsOf(t, drawnAt[t][k]);
                if (!l.isEmpty())
                    labelAbove = l.first();
            }
            for (int u = t + 1; u < sxTables - 1 && !labelAbove; ++u)
                for (int k = drawnAt[u].size() - 1; k >= 0 && !labelAbove; --k)
                    if (drawnAt[u][k] && !labelsOf(u, drawnAt[u][k]).isEmpty())
                        labelAbove = labelsOf(u, drawnAt[u][k]).first();
            if (above && above->zValue() == it->zValue())
                it->stackBefore(above);
            for (TextParam* label : labelsOf(t, it))
                if (labelAbove && labelAbove->zValue() == label->zValue())
                    label->stackBefore(labelAbove);
        }
    }
    for (int t = 0; t < sxTables; ++t)
        shown[t] = drawnAt[t];

    // The file is the diagram as opened now: its first state in the history.
    delete m_pReadSxem;
    m_pReadSxem = read;
    m_Sxema = *static_cast<SxemaLin*>(read);
    bool err = false;
    m_clrBack = getColorFromRgbString(read->sceneBackground, &err);
    SxemaLin first;
    for (int t = 0; t < sxTables; ++t) {
        ShablonTable& rows = tableOf(first, t);
        rows.reserve(shown[t].size());
        for (QGraphicsItem* it : qAsConst(shown[t])) {
            const auto r = m_Recorded.constFind(it);
            if (r != m_Recorded.constEnd())
                rows << r->row;
        }
    }
    first.background = m_Sxema.background;
    m_iLeft = 0;
    m_iTop = 0;
    m_iRight = 1200;
    m_iBottom = 800;
    // Widened bus by bus as an opening draws them, last row first.
    for (int i = m_Sxema.nodes.size() - 1; i >= 0; --i)
        widenBounds(sxReal(m_Sxema.nodes[i], SxNodeCol::x), sxReal(m_Sxema.nodes[i], SxNodeCol::y));
    setSceneRect(m_iLeft, m_iTop, m_iRight, m_iBottom);
    m_bBusMaxValid = false;
    m_iParamStep = -1;
    m_iKeyStep = -1;
    m_RedoTail = RedoTail();
    m_UndoSxema = {first};
    m_UndoGone = {SxemaLin()};
    m_UndoVtv = {m_Vtv};
    m_UndoUzl = {m_Uzl};
    m_UndoDraw = {drawState()};
    m_iUndo = 0;
    emit UndoChanged(m_iUndo);
    emit RedoChanged(0);
    return true;
}

void DiagramScene::restyleRows(const QStringList& nodes, const QStringList& branches)
{
    // The model's cells of the rows as the model holds them now.
    NumberCells cells("uzl.xml");
    QSet<QString> nodeSet, branchSet(branches.cbegin(), branches.cend());
    for (const QString& k : nodes) {
        const int i = m_NodeIndex.value(k, -1);
        if (i < 0 || i >= m_ModelUzl.size() || i >= m_NodeUnom.size())
            continue;
        nodeSet.insert(k);
        const QStringList& r = m_ModelUzl[i];
        m_NodeName[i] = cell(r, UzlCol::name);
        // The mid-point of a three-winding transformer keeps its mark.
        if (m_NodeType.value(i) >= 0)
            m_NodeType[i] = cell(r, UzlCol::type).toInt();
        m_NodeUnom[i] = cells.number(r, UzlCol::Unom, attrUzl);
        // A line takes the voltage of its start node.
        for (int e = m_AdjStart.value(i); e < m_AdjStart.value(i) + m_NodeDegree.value(i); ++e) {
            const int b = m_AdjBranch.value(e, -1);
            if (b >= 0 && m_BranchNB.value(b) == i && b < m_BranchUnom.size()) {
                m_BranchUnom[b] = m_NodeUnom[i];
                branchSet.insert(m_BranchId.value(b));
            }
        }
    }
    for (const QString& k : branches) {
        const int j = m_BranchIndex.value(k, -1);
        if (j >= 0 && j < m_ModelVtv.size() && j < m_BranchName.size())
            m_BranchName[j] = cell(m_ModelVtv[j], VtvCol::name);
    }
    // The elements and labels of those rows, as a drawing gives them.
    const auto relabel = [&](const QString& label, const QString& name) {
        for (TextParam* t : m_LabelsOfName.value(label)) {
            const QString text = name.isEmpty() ? QStringLiteral("параметр") : name;
            if (t->m_Lines != QStringList(text)) {
                t->m_Lines = QStringList(text);
                t->update();
            }
        }
    };
    for (int k = 0; k < m_FindItems.size(); ++k) {
        QGraphicsItem* it = m_FindItems[k];
        QString name;
        if (it->type() == SxItem::Bus) {
            auto* bus = static_cast<BusItem*>(it);
            if (!nodeSet.contains(bus->m_Key))
                continue;
            const int i = m_NodeIndex.value(bus->m_Key);
            name = m_NodeName.value(i);
            styleBus(bus, m_NodeType.value(i), m_NodeUnom.value(i));
            relabel("Node" + bus->m_Key, name);
        } else if (it->type() == SxItem::Line) {
            auto* line = static_cast<VLKL_Item*>(it);
            if (!branchSet.contains(line->m_Key))
                continue;
            const int j = m_BranchIndex.value(line->m_Key, -1);
            if (j < 0)
                continue;
            name = m_BranchName.value(j);
            styleLine(line, m_BranchUnom.value(j, 110.0));
            relabel("Line" + line->m_Key, name);
        } else if (it->type() == SxItem::Transf2 || it->type() == SxItem::Transf3) {
            const bool two = it->type() == SxItem::Transf2;
            const QString key = two ? static_cast<Transf2*>(it)->m_Key : static_cast<Transf3*>(it)->m_Key;
            const int j = m_BranchIndex.value(key, -1);
            if (j < 0 || !branchSet.contains(key))
                continue;
            name = m_BranchName.value(j);
            relabel((two ? "TR2_" : "TR3_") + key, name);
        } else {
            continue;
        }
        if (m_FindNames.value(k) != name) {
            m_FindNames[k] = name;
            if (SORTED_OBJECT_INF* rec = recordOf(it))
                rec->name = name;
        }
    }
}

QString DiagramScene::keyOfItem(QGraphicsItem* it)
{
    switch (it->type()) {
    case SxItem::Bus: return static_cast<BusItem*>(it)->m_Key;
    case SxItem::Line: return static_cast<VLKL_Item*>(it)->m_Key;
    case SxItem::Transf2: return static_cast<Transf2*>(it)->m_Key;
    case SxItem::Transf3: return static_cast<Transf3*>(it)->m_Key;
    default: return QString();
    }
}
