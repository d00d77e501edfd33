// The diagram record built from the items, the undo history, and the
// editing of the network on the diagram with its parameter panels.

#include "diagramscene.h"

#include "cparam.h"
#include "dialogs.h"
#include "nettables.h"
#include "vocabulary.h"

#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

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

QString volt(double u)
{
    return QString::number(u, 'f', 1);
}

QString ratio(double r)
{
    return QString::number(r, 'f', 4);
}

QString rgbText(const QColor& c)
{
    return QString("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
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
    panel->ensurePolished();
    panel->resize(panel->size().expandedTo(panel->minimumSizeHint()));
    panel->move(pos);
    panel->show();
    QScreen* screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame the window system adds counts, known once shown.
    const QRect area = screen->availableGeometry();
    const QRect frame = panel->frameGeometry();
    QPoint fit = frame.topLeft();
    fit.setX(qMax(area.left(), qMin(fit.x(), area.right() + 1 - frame.width())));
    fit.setY(qMax(area.top(), qMin(fit.y(), area.bottom() + 1 - frame.height())));
    if (fit != frame.topLeft())
        panel->move(fit);
}

} // namespace

// ---------------------------------------------------------------- record

namespace {

using LabelCells = std::function<QStringList(const QString&)>;

void appendRow(SxemaLin& rec, QGraphicsItem* it, const LabelCells& labelCells)
{
    switch (it->type()) {
    case SxItem::Bus: {
        auto* b = static_cast<BusItem*>(it);
        rec.nodes << (QStringList{real(b->pos().x()), real(b->pos().y()), real(b->rect().width()),
                                  real(b->rect().height()), b->m_Key}
                      + labelCells("Node" + b->m_Key));
        break;
    }
    case SxItem::Line: {
        auto* l = static_cast<VLKL_Item*>(it);
        const QPainterPath p = l->path();
        QStringList pts;
        // A line moved as a whole (by keys or by dragging) is written
        // where it is seen.
        const QPointF off = l->pos();
        for (int i = 0; i < p.elementCount(); ++i)
            pts << real(p.elementAt(i).x + off.x()) + "," + real(p.elementAt(i).y + off.y());
        rec.lines << (QStringList{pts.join(' '), l->m_Key} + labelCells("Line" + l->m_Key));
        break;
    }
    case SxItem::Transf2: {
        auto* t = static_cast<Transf2*>(it);
        rec.transf << (QStringList{real(t->pos().x()), real(t->pos().y()), whole(t->m_iWidth),
                                   whole(t->m_iHeight), real(t->m_dUvn), real(t->m_dUnn),
                                   t->m_Key, whole(t->m_iRotate), whole(t->m_iType)}
                       + labelCells("TR2_" + t->m_Key));
        break;
    }
    case SxItem::Transf3: {
        auto* t = static_cast<Transf3*>(it);
        rec.transf3 << (QStringList{real(t->pos().x()), real(t->pos().y()), whole(t->m_iWidth),
                                    whole(t->m_iHeight), real(t->m_dUvn), real(t->m_dUsn),
                                    real(t->m_dUnn), t->m_Key, t->m_Key2, t->m_Key3,
                                    whole(t->m_iRotate), whole(t->m_iType)}
                        + labelCells("TR3_" + t->m_Key));
        break;
    }
    case SxItem::Text: {
        auto* t = static_cast<DiagramTextItem*>(it);
        // An empty text shows nothing, and reading a diagram skips it.
        if (t->toPlainText().isEmpty())
            break;
        rec.texts << QStringList{real(t->pos().x()), real(t->pos().y()), t->toPlainText(),
                                 rgbText(t->defaultTextColor()), t->font().family(),
                                 whole(t->font().pointSize()), whole(t->m_iRotate)};
        break;
    }
    default:
        break;
    }
}

const int sxTables = 5;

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

void DiagramScene::fillRecord(SxemaLin& rec, bool forHistory) const
{
    rec.nodes.clear();
    rec.lines.clear();
    rec.transf.clear();
    rec.transf3.clear();
    rec.texts.clear();

    const QList<QGraphicsItem*> all = items();
    struct Label {
        QString x, y, hide;
    };
    QHash<QString, Label> labels;
    for (QGraphicsItem* it : all) {
        if (it->type() != SxItem::Label)
            continue;
        auto* t = static_cast<TextParam*>(it);
        labels.insert(t->m_Name, {whole(int(t->pos().x())), whole(int(t->pos().y())), t->m_Hide});
    }
    const LabelCells labelCells = [&](const QString& name) {
        auto l = labels.constFind(name);
        if (l == labels.constEnd())
            return QStringList{"0", "0", forHistory ? "2" : "0"};
        return QStringList{l->x, l->y, l->hide};
    };
    for (QGraphicsItem* it : all)
        appendRow(rec, it, labelCells);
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

void DiagramScene::SaveGraf()
{
    pushHistory(scanChanges());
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
    auto it = m_ItemsOfRow[old->table].find(old->row);
    if (it != m_ItemsOfRow[old->table].end()) {
        it->removeOne(item);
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
    const QVector<TextParam*> labels = m_LabelsOfName.value(l.label);
    if (!labels.isEmpty()) {
        l.labelItem = labels.first();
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

DiagramScene::Change DiagramScene::scanChanges()
{
    Change c;
    c.gone = m_LostRows;
    m_LostRows = SxemaLin();
    const QList<QGraphicsItem*> all = items();
    QSet<QGraphicsItem*> seen;
    seen.reserve(m_Recorded.size());
    for (QGraphicsItem* it : all) {
        const int type = it->type();
        if (type != SxItem::Bus && type != SxItem::Line && type != SxItem::Transf2
            && type != SxItem::Transf3 && type != SxItem::Text)
            continue;
        auto r = m_Recorded.find(it);
        // Nothing moved, turned or resized: the row stands as recorded.
        Look look = lookOf(it);
        if (r != m_Recorded.end() && r->look == look) {
            seen.insert(it);
            continue;
        }
        QStringList row;
        const int t = rowOf(it, &row);
        if (t < 0)
            continue;
        seen.insert(it);
        if (r != m_Recorded.end()) {
            if (r->table == t && r->row == row) {
                r->look = look;
                continue;
            }
            tableOf(c.gone, r->table) << r->row;
        }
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

void DiagramScene::rebuildModel()
{
    m_NodeNum.clear();
    m_NodeIndex.clear();
    m_NodeName.clear();
    m_NodeType.clear();
    m_NodeUnom.clear();
    QHash<int, int> nodeOfInt;
    for (int r = 0; r < m_Uzl.size(); ++r) {
        const QStringList& row = m_Uzl[r];
        const QString number = cell(row, UzlCol::number);
        m_NodeNum << number;
        m_NodeIndex[number] = r;
        m_NodeName << cell(row, UzlCol::name);
        m_NodeType << cell(row, UzlCol::type).toInt();
        double unom = 0;
        int n = 0;
        numberCell(cellRef(row, UzlCol::Unom), unom);
        wholeCell(number, n);
        m_NodeUnom << unom;
        nodeOfInt[n] = r;
    }
    m_NodeNum0 = m_NodeNum;
    m_NodeIndex0 = m_NodeIndex;

    const int M = m_Vtv.size();
    QStringList ids;
    m_BranchIndex.clear();
    m_BranchName.clear();
    m_BranchKT.clear();
    m_BranchNB = QVector<int>(M, -1);
    m_BranchNE = QVector<int>(M, -1);
    m_BranchNBNum.clear();
    m_BranchUnom = QVector<double>(M, 110.0);
    for (int j = 0; j < M; ++j) {
        const QStringList& row = m_Vtv[j];
        ids << cell(row, VtvCol::id);
        m_BranchIndex[ids.last()] = j;
        m_BranchName << cell(row, VtvCol::name);
        double kt = 0;
        int nb = 0, ne = 0;
        numberCell(cellRef(row, VtvCol::TR1), kt);
        wholeCell(cellRef(row, VtvCol::NB), nb);
        wholeCell(cellRef(row, VtvCol::NE), ne);
        m_BranchKT << kt;
        m_BranchNB[j] = nodeOfInt.value(nb, -1);
        m_BranchNE[j] = nodeOfInt.value(ne, -1);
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
    m_FreeTexts.clear();
    clear();
    m_bBusMaxValid = true;
    m_bAnyBus = false;
    m_Sxema = historyRecord(i);
    AddXMLGraph();
    setDrawState(m_UndoDraw.value(i));
}

namespace {

// Keys of the rows one table has and the other has not, by the cell at col;
// rows the two share are the same row data.
void changedKeys(const ShablonTable& a, const ShablonTable& b, int col, QSet<QString>& out,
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
            out.insert(cell(r, col));
            if (rows)
                rows->append(&r);
        }
    }
    for (const QStringList& r : b) {
        if (!inA.contains(id(r))) {
            out.insert(cell(r, col));
            if (rows)
                rows->append(&r);
        }
    }
}

bool sameRows(const ShablonTable& a, const ShablonTable& b)
{
    return a.constData() == b.constData() || a == b;
}

} // namespace

void DiagramScene::restoreStep(int from, int to)
{
    if (to < 0 || to >= m_UndoSxema.size() || from < 0 || from >= m_UndoSxema.size())
        return;
    m_iParamStep = -1;
    m_iKeyStep = -1;
    // Whatever changed without a step of its own goes back first: the
    // screen shows state from again, as the history holds it.
    const Change drift = scanChanges();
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
    if (!sameRows(liveUzl, m_Uzl))
        changedKeys(liveUzl, m_Uzl, UzlCol::number, nodes);
    if (!sameRows(liveVtv, m_Vtv))
        changedKeys(liveVtv, m_Vtv, VtvCol::id, branches, &rows);
    const ShablonTable modelVtv = m_ModelVtv;
    if (tables) {
        changedKeys(m_ModelUzl, m_Uzl, UzlCol::number, nodes);
        changedKeys(modelVtv, m_Vtv, VtvCol::id, branches, &rows);
    }
    for (const QStringList* r : qAsConst(rows)) {
        nodes.insert(cell(*r, VtvCol::NB));
        nodes.insert(cell(*r, VtvCol::NE));
    }
    if (tables) {
        QSet<QString> stars;
        if (m_bAnalysedTypes) {
            for (int i = 0; i < m_NodeType.size() && i < m_NodeNum.size(); ++i) {
                if (m_NodeType[i] < 0)
                    nodes.insert(m_NodeNum[i]);
            }
        }
        rebuildModel();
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
            case 0: hit = nodes.contains(cell(r->row, SxNodeCol::key)); break;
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

// ---------------------------------------------------------------- numbers

QString DiagramScene::guidBranch() const
{
    if (m_Vtv.isEmpty())
        return "0";
    int best = 0;
    bool first = true;
    for (const QStringList& r : m_Vtv) {
        int v = 0;
        wholeCell(cellRef(r, VtvCol::id), v);
        best = first ? v : qMax(best, v);
        first = false;
    }
    return QString::number(qMax(best + 1, 0));
}

QString DiagramScene::guidNode() const
{
    if (m_Uzl.isEmpty() && m_Vtv.isEmpty())
        return "0";
    int best = 0;
    bool first = true;
    const auto take = [&](int v) {
        best = first ? v : qMax(best, v);
        first = false;
    };
    const auto whole = [](const QStringList& r, int col) {
        int v = 0;
        wholeCell(cellRef(r, col), v);
        return v;
    };
    for (const QStringList& r : m_Uzl)
        take(whole(r, UzlCol::number));
    for (const QStringList& r : m_Vtv) {
        take(whole(r, VtvCol::NB));
        take(whole(r, VtvCol::NE));
    }
    return QString::number(qMax(best + 1, 0));
}

// ---------------------------------------------------------------- adding

void DiagramScene::AddNewBus(int index)
{
    if (index < 0 || index >= U_noms.size())
        return;
    const double U = U_noms[index].toDouble();
    const QString n = guidNode();
    BusAdd(m_LastPos, sizeAt(m_WBus, m_iNewClass), sizeAt(m_HBus, m_iNewClass), 1, U, n,
           "Новый узел", QStringList(), "2", QPointF(0, 0));
    QStringList row = m_NewNode;
    row[UzlCol::number] = n;
    row[UzlCol::name] = "Новый узел";
    row[UzlCol::Unom] = volt(U);
    m_Uzl.append(row);
    m_bChanged = true;
    SaveGraf();
}

void DiagramScene::AddLine(QString number)
{
    if (!m_pNodeItem || m_pNodeItem->type() != SxItem::Bus)
        return;
    auto* B = static_cast<BusItem*>(m_pNodeItem);
    m_CurPos = B->pos();
    const double U = B->m_dUnom;
    const QString missing = "Одного из узлов нет в модели сети. Добавление невозможно";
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
    if (!other) {
        Dialogs::error(missing);
        return;
    }
    if (other->m_dUnom != U) {
        Dialogs::error("Второй узел имеет другое номинальное напряжение. Добавление невозможно");
        return;
    }
    const int x1 = roundHalfUp(other->scenePos().x());
    const int y1 = roundHalfUp(other->scenePos().y());
    const QString id = guidBranch();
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
    m_bChanged = true;
    m_BranchKey = id;
    ParamUCH(4, QPoint(x1, y1));
    SaveGraf();
    m_iParamStep = m_iUndo;
}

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

void DiagramScene::AddLineBus()
{
    BusItem* B = selectedModelBus();
    if (!B)
        return;
    m_CurPos = B->pos();
    const double x0 = m_CurPos.x(), y0 = m_CurPos.y();
    const double U = B->m_dUnom;
    const QString n = guidNode();
    const QString id = guidBranch();
    BusAdd(QPointF(x0 + 195, y0 + 150), sizeAt(m_WBus, m_iNewClass),
           sizeAt(m_HBus, m_iNewClass), 1, U, n, "Новый узел", QStringList{id}, "2",
           QPointF(0, 0));
    if (SORTED_OBJECT_INF* r = recordOf(B))
        r->keys << id;
    QStringList node = m_NewNode;
    node[UzlCol::number] = n;
    node[UzlCol::name] = "Новый узел";
    node[UzlCol::Unom] = volt(U);
    m_Uzl.append(node);
    QPainterPath path;
    path.moveTo(x0 + 5, y0 + 2);
    path.lineTo(x0 + 202, y0 + 2);
    path.lineTo(x0 + 202, y0 + 152);
    LineAdd(path, U, id, B->m_Key, "Новая линия", "2", QPointF(0, 0));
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
    m_bChanged = true;
    m_BranchKey = id;
    ParamUCH(4, QPoint(int(x0 + 220), int(y0 + 170)));
    SaveGraf();
    m_iParamStep = m_iUndo;
}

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
    QGraphicsItem* tr = m_FindItems.isEmpty() ? nullptr : m_FindItems.last();
    QStringList row = m_NewTR;
    row[VtvCol::id] = id;
    row[VtvCol::NB] = B->m_Key;
    row[VtvCol::NE] = n;
    row[VtvCol::name] = "Новый тр-р";
    row[VtvCol::TR1] = ratio(unn / uvn);
    // The branch's voltage is its high winding's, not the template's 110 kV.
    row[VtvCol::Unom] = volt(uvn);
    m_Vtv.append(row);
    m_bChanged = true;
    m_BranchKey = id;
    BusAdd(QPointF(x0, y0 + sizeAt(m_HTr2, m_iNewClass)), 10, 5, 1, unn, n, "Узел обмотки НН",
           QStringList(), "2", QPointF(0, 0));
    QStringList node = m_NewNode;
    node[UzlCol::number] = n;
    node[UzlCol::name] = "Узел обмотки НН";
    node[UzlCol::Unom] = volt(unn);
    m_Uzl.append(node);
    m_pTransItem = tr;
    m_iTrType = 0;
    ParamUCH(2, QPoint(int(x0 + 120), int(y0 + 100)));
    SaveGraf();
    m_iParamStep = m_iUndo;
}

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
        if (!tr1.isEmpty())
            row[VtvCol::TR1] = tr1;
        row[VtvCol::Unom] = volt(uvn);
        m_Vtv.append(row);
    };
    const auto node = [&](const QString& number, const QString& name, double u,
                          const QString& type) {
        QStringList row = m_NewNode;
        row[UzlCol::number] = number;
        row[UzlCol::name] = name;
        row[UzlCol::Unom] = volt(u);
        if (!type.isNull())
            row[UzlCol::type] = type;
        m_Uzl.append(row);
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
    if (count.isEmpty())
        return;
    ShablonTable kept;
    kept.reserve(table.size());
    for (const QStringList& r : qAsConst(table)) {
        auto it = count.find(cell(r, 0));
        if (it != count.end() && it.value() > 0) {
            --it.value();
            m_bChanged = true;
            continue;
        }
        kept.append(r);
    }
    table = kept;
}

DiagramScene::Deletion DiagramScene::planDeletion() const
{
    Deletion d;
    const QList<QGraphicsItem*> sel = selectedItems();
    d.items = sel;
    QSet<QGraphicsItem*> going(sel.begin(), sel.end());
    const auto take = [&](QGraphicsItem* it) {
        if (it && !going.contains(it)) {
            going.insert(it);
            d.items.append(it);
        }
    };
    // An element's label leaves with it: left behind it would name what is
    // gone, and undo, redo and the saved file would drop it anyway.
    const auto withLabels = [&]() -> Deletion& {
        QSet<QString> labels;
        for (QGraphicsItem* it : qAsConst(d.items)) {
            switch (it->type()) {
            case SxItem::Bus: labels.insert("Node" + static_cast<BusItem*>(it)->m_Key); break;
            case SxItem::Line: labels.insert("Line" + static_cast<VLKL_Item*>(it)->m_Key); break;
            case SxItem::Transf2: labels.insert("TR2_" + static_cast<Transf2*>(it)->m_Key); break;
            case SxItem::Transf3: labels.insert("TR3_" + static_cast<Transf3*>(it)->m_Key); break;
            default: break;
            }
        }
        for (const char* unnamed : {"Node", "Line", "TR2_", "TR3_"})
            labels.remove(QLatin1String(unnamed)); // grey leftovers have no key
        if (!labels.isEmpty()) {
            for (QGraphicsItem* it : items()) {
                if (it->type() == SxItem::Label && labels.contains(static_cast<TextParam*>(it)->m_Name))
                    take(it);
            }
        }
        return d;
    };

    // The windings of each three-winding transformer the editor knows,
    // drawn or not, so that one winding brings the other two.
    QHash<QString, int> tr3OfWinding;
    QVector<QStringList> tr3;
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
    if (buses.isEmpty() && tr3OfWinding.isEmpty())
        return withLabels();

    // A star node is the start of its transformer's MV winding as the table
    // holds it now.
    QHash<QString, QString> startOf;
    for (const QStringList& r : m_Vtv) {
        if (!startOf.contains(cell(r, VtvCol::id)))
            startOf.insert(cell(r, VtvCol::id), cell(r, VtvCol::NB));
    }
    QSet<QString> goneBranches;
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
            take(m_BusOfKey.value(star));
        }
    };
    for (QGraphicsItem* it : sel) {
        if (it->type() == SxItem::Transf3)
            takeTr3(static_cast<Transf3*>(it)->m_Key2);
    }
    // Every branch at a deleted bus goes with it; one winding of a
    // three-winding transformer takes the whole transformer.
    for (const QStringList& r : m_Vtv) {
        if (buses.contains(cell(r, VtvCol::NB)) || buses.contains(cell(r, VtvCol::NE))) {
            goneBranches.insert(cell(r, VtvCol::id));
            takeTr3(cell(r, VtvCol::id));
        }
    }
    d.endNodes += buses;
    for (const QStringList& r : m_Vtv) {
        const QString id = cell(r, VtvCol::id);
        if (d.endNodes.contains(cell(r, VtvCol::NB)) || d.endNodes.contains(cell(r, VtvCol::NE))
            || goneBranches.contains(id)) {
            goneBranches.insert(id);
            if (!d.branches.contains(id))
                ++d.withBuses;
        }
    }
    if (goneBranches.isEmpty())
        return withLabels();

    // Their items leave the diagram too.
    for (const SORTED_OBJECT_INF* rec : m_Objects) {
        if ((rec->kind == 2 || rec->kind == 3 || rec->kind == 4) && goneBranches.contains(rec->key)
            && rec->item && !going.contains(rec->item))
            take(rec->item);
    }
    return withLabels();
}

void DiagramScene::DelItems()
{
    const Deletion d = planDeletion();
    // The leaving elements as they stand: edits that recorded no step of
    // their own become part of the state the deletion was made from, so
    // that one undo gives back everything this takes.
    Change fold, step;
    fold.gone = m_LostRows;
    m_LostRows = SxemaLin();
    for (QGraphicsItem* it : d.items) {
        auto r = m_Recorded.constFind(it);
        QStringList row;
        const int t = rowOf(it, &row);
        if (r != m_Recorded.constEnd()) {
            if (r->table == t && r->row == row) {
                tableOf(step.gone, t) << row;
                continue;
            }
            tableOf(fold.gone, r->table) << r->row;
        }
        if (t < 0)
            continue;
        tableOf(fold.added, t) << row;
        tableOf(step.gone, t) << row;
    }
    for (QGraphicsItem* it : d.items)
        forgetRecorded(it, false);
    const ShablonTable vtvBefore = m_Vtv, uzlBefore = m_Uzl;
    const DrawState drawBefore = drawState();

    // Lines and transformers that leave are no longer among the branches of
    // the buses that stay, whose drag would otherwise move them.
    QHash<QString, int> branchCount = d.branches;
    ShablonTable keptVtv;
    keptVtv.reserve(m_Vtv.size());
    QStringList goneIds, goneEnds;
    for (const QStringList& r : qAsConst(m_Vtv)) {
        const QString id = cell(r, VtvCol::id);
        bool gone = d.endNodes.contains(cell(r, VtvCol::NB))
                    || d.endNodes.contains(cell(r, VtvCol::NE));
        auto it = branchCount.find(id);
        if (it != branchCount.end() && it.value() > 0) {
            --it.value();
            gone = true;
        }
        if (!gone) {
            keptVtv.append(r);
            continue;
        }
        m_bChanged = true;
        goneIds << id;
        goneEnds << cell(r, VtvCol::NB) << cell(r, VtvCol::NE);
    }
    for (int k = 0; k < goneIds.size(); ++k) {
        for (const QString& end : {goneEnds[2 * k], goneEnds[2 * k + 1]}) {
            if (BusItem* bus = m_BusOfKey.value(end)) {
                if (SORTED_OBJECT_INF* rec = recordOf(bus))
                    rec->keys.removeAll(goneIds[k]);
            }
        }
    }
    removeElements(d.items);
    if (!goneIds.isEmpty())
        m_Vtv = keptVtv;
    removeRows(m_Uzl, d.nodes);

    // The state before, tables and drawing progress included.
    const int screen = qBound(0, m_iUndo - 1, m_UndoSxema.size() - 1);
    if (screen >= 0 && screen < m_UndoVtv.size()) {
        m_UndoVtv[screen] = vtvBefore;
        m_UndoUzl[screen] = uzlBefore;
        m_UndoDraw[screen] = drawBefore;
    }
    pushHistory(step, &fold);
}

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

QByteArray DiagramScene::tableStamp(const QString& name)
{
    QFile f(Velmor_PATH + name + ".xml");
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(&f);
    return h.result();
}

bool DiagramScene::confirmSaveModel()
{
    const struct {
        const char* file;
        const char* table;
        const QByteArray& stamp;
    } tables[] = {{"uzl", "узлов", m_UzlStamp}, {"vtv", "ветвей", m_VtvStamp}};
    for (const auto& t : tables) {
        if (tableStamp(t.file) == t.stamp)
            continue;
        if (MsgBox(QString("Таблица %1 \"%2.xml\" изменена после открытия редактора схемы. "
                           "Заменить ее таблицей редактора?")
                       .arg(t.table, t.file),
                   "Предупреждение"))
            return false;
    }
    return true;
}

bool DiagramScene::SaveModel()
{
    const bool vtv = saveShablonXML("vtv", attrVtv, "Branch", "Branches", m_Vtv);
    const bool uzl = saveShablonXML("uzl", attrUzl, "Node", "Nodes", m_Uzl);
    m_VtvStamp = tableStamp("vtv");
    m_UzlStamp = tableStamp("uzl");
    return vtv && uzl;
}

// ---------------------------------------------------------------- panels

void DiagramScene::ParamUCH(int kind, QPoint pos)
{
    m_iParamStep = -1;
    m_bParamEdited = false;
    const QStringList* row = nullptr;
    for (const QStringList& r : qAsConst(m_Vtv)) {
        if (cell(r, VtvCol::id) == m_BranchKey) {
            row = &r;
            break;
        }
    }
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
            if (!rows[k] && cell(r, VtvCol::id) == keys[k])
                rows[k] = &r;
        }
    }
    if (!rows[0] || !rows[1] || !rows[2])
        return;
    m_pParamTR3->SetUCH(*rows[0], *rows[1], *rows[2], m_iTrType);
    showPanel(m_pParamTR3, pos);
}

void DiagramScene::slot_ParamUCH(QStringList UCH)
{
    const QString id = cell(UCH, VtvCol::id);
    for (QStringList& r : m_Vtv) {
        if (cell(r, VtvCol::id) == id) {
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
    if (!m_bParamEdited)
        return;
    m_bParamEdited = false;
    const int top = m_UndoSxema.size();
    if (m_iParamStep > 0 && m_iParamStep == m_iUndo && m_iUndo == top) {
        // The panel the addition opened: the new element's state is the one
        // with its parameters.
        refreshLastState();
        return;
    }
    SaveGraf();
}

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
