// Network analysis for drawing, automatic drawing group by group and the
// drawing of a stored diagram.

#include "diagramscene.h"

#include "diagramhistory.h"
#include "dialogs.h"
#include "keptreads.h"
#include "nettables.h"
#include "vocabulary.h"

#include <QQueue>
#include <algorithm>
#include <iterator>
#include <thread>

namespace {

const QString doneText = QStringLiteral(
    "Все элементы отрисованы. Сохраните схему и откройте ее в режиме редактирования для "
    "корректировки положений информационных полей");

// Builds a row of size empty cells and then fills the listed ones by column number, so every
// column in cells must be below size. With size 4 and the pair {2, "1"} the row is "", "", "1",
// "".
QStringList templateRow(int size, const QVector<QPair<int, QString>>& cells)
{
    QStringList row;
    for (int i = 0; i < size; ++i)
        row << QString();
    for (const auto& c : cells)
        row[c.first] = c.second;
    return row;
}

// The same without a word, so on any thread; false when the file needs
// ReadShablonXML's words (missing, damaged, written otherwise, or with an
// attribute of no column), and ReadShablonXML then reads it.
bool readTableQuietly(const QString& name, const QStringList& attrs, const QString& elem,
                      ShablonTable& rows)
{
    // One row with an unknown attribute is enough to reject the file. Rows go on being appended
    // until the read ends, and a rejected read is cleared below, so the caller gets either the
    // whole table or an empty one.
    bool plain = true;
    const bool read = readShablonRowsQuietly(name, attrs, elem, [&](const TableRowView& v) {
        plain = plain && v.unknownCount() == 0;
        appendShared(rows, v);
    }, false);
    if (read && plain)
        return true;
    rows.clear();
    return false;
}

// Cells of the diagram file as the regime diagram reads them too; a
// fraction the writer may have left in a position is kept rather than lost.
double num(const QStringList& row, int col)
{
    return sxReal(row, col);
}

int whole(const QStringList& row, int col)
{
    return sxWhole(row, col);
}

} // namespace

ShablonTable DiagramScene::nodesAsRead()
{
    return ReadShablonXML("uzl", attrUzl, "Node");
}

ShablonTable DiagramScene::branchesAsRead()
{
    return ReadShablonXML("vtv", attrVtv, "Branch");
}

// Fills the tables whose pointers are not null; a null one is neither read nor named in the
// result. meanwhile runs on the calling thread during the reads, before runs once they have ended.
// With quiet set, the result names the tables that could not be read plainly, and these stay
// empty. Otherwise they are read again with ReadShablonXML and the result is empty.
QStringList DiagramScene::readNetTables(ShablonTable* uzl, ShablonTable* vtv,
                                        const std::function<void()>& meanwhile,
                                        const std::function<void()>& before, bool quiet)
{
    // On threads of their own: on a large network these are seconds.
    bool uzlRead = false, vtvRead = false;
    if (uzl)
        uzl->clear();
    if (vtv)
        vtv->clear();
    {
        // Each thread writes only its own table and its own flag, so no lock is needed as long as
        // meanwhile keeps off both. The lambdas hold references to locals, so the joins must come
        // before the flags are tested and before the function returns.
        std::thread nodes, branches;
        if (uzl)
            nodes = std::thread([&] { uzlRead = readTableQuietly("uzl", attrUzl, "Node", *uzl); });
        if (vtv)
            branches = std::thread([&] { vtvRead = readTableQuietly("vtv", attrVtv, "Branch", *vtv); });
        if (meanwhile)
            meanwhile();
        // A table that was not asked for leaves its thread object empty, and join on an empty one
        // throws.
        if (nodes.joinable())
            nodes.join();
        if (branches.joinable())
            branches.join();
    }
    if (before)
        before();
    QStringList unsaid;
    if (uzl && !uzlRead)
        unsaid << "uzl";
    if (vtv && !vtvRead)
        unsaid << "vtv";
    if (quiet)
        return unsaid;
    // What a file has to say, in the order of the files.
    if (uzl && !uzlRead)
        *uzl = ReadShablonXML("uzl", attrUzl, "Node");
    if (vtv && !vtvRead)
        *vtv = ReadShablonXML("vtv", attrVtv, "Branch");
    return {};
}

// ---------------------------------------------------------------- analysis

void DiagramScene::rebuildAdjacency(const QVector<int>& nbRow, const QVector<int>& neRow)
{
    // Packs the neighbours of all nodes into flat arrays: node i owns m_NodeDegree[i] entries from
    // m_AdjStart[i] on, m_AdjNode giving the row at the other end and m_AdjBranch the branch. The
    // arguments hold the start and end row of each branch, negative for an unknown end. Such an
    // end makes no entry, and places left over at the tail stay -1.
    const int N = m_Uzl.size();
    const int M = nbRow.size();
    m_AdjStart = QVector<int>(N, 0);
    m_NodeDegree = QVector<int>(N, 0);
    m_NodeTRCount = QVector<int>(N, 0);
    m_AdjNode = QVector<int>(2 * M, -1);
    m_AdjBranch = QVector<int>(2 * M, -1);

    // Branches by start node and by end node, each in branch order.
    QVector<int> startCount(N + 1, 0), endCount(N + 1, 0);
    // Counts are kept one place up, so that the running sum turns startCount[i] into the first
    // place of node i's branches and startCount[i + 1] into the place after its last. With three
    // nodes and branches 0-1, 0-2, 1-2 the start counts 0, 2, 1, 0 become 0, 2, 3, 3.
    for (int b = 0; b < M; ++b) {
        if (nbRow[b] >= 0)
            ++startCount[nbRow[b] + 1];
        if (neRow[b] >= 0)
            ++endCount[neRow[b] + 1];
    }
    for (int i = 0; i < N; ++i) {
        startCount[i + 1] += startCount[i];
        endCount[i + 1] += endCount[i];
    }
    QVector<int> startList(startCount[N]), endList(endCount[N]);
    // The copies serve as write cursors, because the bounds themselves are needed below to walk
    // each node's range.
    QVector<int> sFill = startCount, eFill = endCount;
    for (int b = 0; b < M; ++b) {
        if (nbRow[b] >= 0)
            startList[sFill[nbRow[b]]++] = b;
        if (neRow[b] >= 0)
            endList[eFill[neRow[b]]++] = b;
    }

    int pos = 0;
    // Branches that start at the node come first, then those that end there. In the example above
    // node 1 owns places 2 and 3: branch 2 towards node 2, then branch 0 towards node 0. A branch
    // from a node to itself makes two entries.
    for (int i = 0; i < N; ++i) {
        m_AdjStart[i] = pos;
        int n = 0;
        for (int k = startCount[i]; k < startCount[i + 1]; ++k) {
            const int b = startList[k];
            m_AdjNode[pos + n] = neRow[b];
            m_AdjBranch[pos + n] = b;
            // A branch takes its number and voltage from its start node. Both lists must already
            // have a place for each branch before this method is called.
            m_BranchNBNum[b] = m_NodeNum.value(i);
            m_BranchUnom[b] = m_NodeUnom.value(i);
            ++n;
        }
        for (int k = endCount[i]; k < endCount[i + 1]; ++k) {
            const int b = endList[k];
            m_AdjNode[pos + n] = nbRow[b];
            m_AdjBranch[pos + n] = b;
            ++n;
        }
        for (int k = 0; k < n; ++k) {
            // Only a positive ratio counts as a transformer here. CalcModel looks for exactly
            // three of these at the star point of a three-winding transformer.
            if (m_BranchKT.value(m_AdjBranch[pos + k]) > 0)
                ++m_NodeTRCount[i];
        }
        m_NodeDegree[i] = n;
        pos += n;
    }
}

// Reads the stored diagram and the network tables, analyses the network into transformers and
// substation groups, and draws what m_iBuild asks for: 0 the stored diagram, 1 the first automatic
// step, 2 the stored diagram followed by an automatic step. Returns true if bad numbers or
// branches without nodes stopped it, false once the diagram stands. The numbered steps depend on
// their order, since later ones work on arrays that earlier ones filled.
bool DiagramScene::CalcModel()
{
    // 1. Registry and templates.
    clearRegistry();
    m_NewLine = templateRow(attrVtv.size(),
                            {{VtvCol::name, "Новая линия"}, {VtvCol::raion, "1"},
                             {VtvCol::KA, "Нет"}, {VtvCol::State, "Вкл"}, {VtvCol::R, "0"},
                             {VtvCol::X, "0"}, {VtvCol::GC, "0"}, {VtvCol::BC, "0"},
                             {VtvCol::TR1, "0"}, {VtvCol::TR2, "0"}, {VtvCol::Unom, "110"},
                             {VtvCol::L, "1"}, {VtvCol::S, "120"}});
    m_NewTR = templateRow(attrVtv.size(),
                          {{VtvCol::name, "Новый тр-р"}, {VtvCol::raion, "1"},
                           {VtvCol::KA, "Нет"}, {VtvCol::State, "Вкл"}, {VtvCol::R, "0"},
                           {VtvCol::X, "0"}, {VtvCol::GC, "0"}, {VtvCol::BC, "0"},
                           {VtvCol::TR1, "1.0"}, {VtvCol::TR2, "0"}, {VtvCol::Unom, "110"},
                           {VtvCol::L, "0"}, {VtvCol::S, "1000"}});
    m_NewNode = templateRow(attrUzl.size(),
                            {{UzlCol::name, "Новый узел"}, {UzlCol::raion, "1"},
                             {UzlCol::type, "1"}, {UzlCol::Unom, "110"}, {UzlCol::U, "0"},
                             {UzlCol::Pn, "0"}, {UzlCol::Qn, "0"}, {UzlCol::Pg, "0"},
                             {UzlCol::Qg, "0"}, {UzlCol::Qmin, "0"}, {UzlCol::Qmax, "0"},
                             {UzlCol::Gsch, "0"}, {UzlCol::Bsch, "0"}});

    // The diagram and the two tables are read at once. What a file has to
    // say comes after, in the order of the files.
    delete m_pReadSxem;
    m_pReadSxem = nullptr;
    // A follow that opens the editor anew may have read them already.
    ShablonTable uzl, vtv;
    // A table that was kept is passed on as null, which makes readNetTables leave it alone; a
    // table passed by pointer would be cleared first.
    const bool keptUzl = KeptReads::takeTable("uzl", uzl);
    const bool keptVtv = KeptReads::takeTable("vtv", vtv);
    std::unique_ptr<ReadSxem> kept = KeptReads::takeDiagram();
    // The diagram is taken over or read on this thread while the tables are read on theirs, and
    // m_pReadSxem becomes its owner. Its warnings wait for the second callback, when both threads
    // have ended.
    readNetTables(keptUzl ? nullptr : &uzl, keptVtv ? nullptr : &vtv,
                  [this, &kept] { m_pReadSxem = kept ? kept.release() : new ReadSxem(false); },
                  [this] { m_pReadSxem->warn(); });

    // 2. Stored diagram.
    m_Sxema = *static_cast<SxemaLin*>(m_pReadSxem);
    // The history lists start with one entry each, as do those of the node and branch tables
    // below. The diagram and the draw state in them are provisional and are replaced at the end of
    // this method, when something has been drawn.
    m_UndoSxema.append(m_Sxema);
    m_UndoGone.append(SxemaLin());
    m_UndoDraw.append(DrawState());

    // 3. Nodes.
    m_Uzl = uzl;
    m_UndoUzl.append(m_Uzl);
    m_iBranchLeft = 0;
    m_iNodeLeft = 0;
    // The counter is raised before it is used, so the first free node gets 2, not 1.
    m_iFreeCount = 1;
    const int N = m_Uzl.size();

    // 4. Branches.
    m_Vtv = vtv;
    m_UndoVtv.append(m_Vtv);
    const int M = m_Vtv.size();
    // A node number or voltage that is no number would draw another network.
    QHash<int, int> nodeOfInt;
    QVector<int> nbInt, neInt;
    QStringList ids;
    NumberCells uzlCells("uzl.xml");
    NumberCells vtvCells("vtv.xml");
    indexRows(uzlCells, vtvCells, nodeOfInt, nbInt, neInt, ids);
    m_NodeNum0 = m_NodeNum;
    m_NodeIndex0 = m_NodeIndex;
    if (!uzlCells.clean() || !vtvCells.clean()) {
        Dialogs::message(Dialogs::Icon::Critical, "Ошибка",
                         badNumbersText(uzlCells.bad() + vtvCells.bad(),
                                        QStringLiteral("Схема не построена"), false));
        return true;
    }
    setBranchIds(ids);
    m_BranchId0 = m_BranchId;
    m_BranchIndex0 = m_BranchIndex;

    // 5. Sizes.
    m_bNodeDone = QVector<bool>(N, false);
    m_bBranchDone = QVector<bool>(M, false);
    // m_StartPos stands for "not placed yet". isPlaced compares with it, so a node put at exactly
    // that point would still count as unplaced.
    m_NodePos = QVector<QPointF>(N, m_StartPos);
    m_BranchNB = QVector<int>(M, -1);
    m_BranchNE = QVector<int>(M, -1);
    QVector<int> kind(M, 0);
    m_BranchNBNum = QStringList();
    m_BranchUnom = QVector<double>(M, 0.0);
    for (int j = 0; j < M; ++j)
        m_BranchNBNum << QString();

    // 6. Branch ends.
    int errors = 0;
    for (int j = 0; j < M; ++j) {
        // Reports one missing end and lets the loop go on, so that all bad branches are named
        // before the method gives up. A branch with both ends missing adds two to errors.
        const auto missing = [&](int end) {
            Dialogs::message(Dialogs::Icon::Critical, "Ошибка",
                             QString("Для ветви %1 - %2 нет узла %3")
                                 .arg(nbInt[j], 6)
                                 .arg(neInt[j], 6)
                                 .arg(end, 6));
            ++errors;
        };
        auto it = nodeOfInt.constFind(nbInt[j]);
        if (it == nodeOfInt.constEnd())
            missing(nbInt[j]);
        else
            m_BranchNB[j] = it.value();
        it = nodeOfInt.constFind(neInt[j]);
        if (it == nodeOfInt.constEnd())
            missing(neInt[j]);
        else
            m_BranchNE[j] = it.value();
    }
    if (errors != 0)
        return true;

    // 7. Adjacency.
    rebuildAdjacency(m_BranchNB, m_BranchNE);
    // Counts the nodes still without a bus. The star points found in the next step are taken off
    // at once, as no bus is drawn for them.
    m_iNodeLeft = N;

    // 8. Three-winding transformers.
    for (int b = 0; b < M; ++b) {
        // The first branch, in branch order, with a ratio strictly between 0.8 and 1.2 is taken as
        // the HV winding, and its end node as the star point. A ratio of 1.0 qualifies, 0.48 does
        // not. Windings already given to a transformer have a kind and are passed over.
        const double kt = m_BranchKT[b];
        if (!(kt > 0.8 && kt < 1.2) || kind[b] != 0)
            continue;
        const int s = m_BranchNE[b];
        if (m_NodeTRCount[s] != 3) {
            Dialogs::error(QString("Недостаточно связей для средней точки трансформатора %1. "
                                   "Объект не будет отрисован")
                               .arg(neInt[b], 6));
            continue;
        }
        // The star point is a node of the calculation, not a bus of the diagram. Marked done, it
        // is passed over by groupHasOpenNode, groupStep and leftOverStep. The test keeps
        // m_iNodeLeft from falling twice for one node.
        m_NodeType[s] = -1;
        if (!m_bNodeDone[s]) {
            m_bNodeDone[s] = true;
            --m_iNodeLeft;
        }
        // Kinds of branches: 1 is a two-winding transformer, 3, 4 and 5 are the HV, MV and LV
        // windings of a three-winding one, and 0 is a line or a branch not sorted yet. Step 9
        // picks up the transformers still at 0, so it must come after this loop.
        kind[b] = 3;
        // These are places in the adjacency arrays, neither nodes nor branches; m_AdjNode and
        // m_AdjBranch turn a place into one or the other.
        int e[3] = {m_AdjStart[s], m_AdjStart[s] + 1, m_AdjStart[s] + 2};
        const auto volt = [&](int entry) { return m_NodeUnom.value(m_AdjNode[entry]); };
        int mvE = -1, lvE = -1;
        int own = -1;
        for (int k = 0; k < 3; ++k) {
            if (m_AdjBranch[e[k]] == b)
                own = k;
        }
        if (own >= 0) {
            // The HV winding's own entry is the HV side; the other two are
            // ranked, the later of two equal voltages being MV.
            int o[2], n = 0;
            for (int k = 0; k < 3; ++k) {
                if (k != own)
                    o[n++] = e[k];
            }
            if (volt(o[0]) > volt(o[1])) {
                mvE = o[0];
                lvE = o[1];
            } else {
                mvE = o[1];
                lvE = o[0];
            }
        } else {
            std::stable_sort(e, e + 3, [&](int a, int c) { return volt(a) > volt(c); });
            if (volt(e[1]) == volt(e[2]))
                std::swap(e[1], e[2]);
            mvE = e[1];
            lvE = e[2];
        }
        TR3link t;
        t.hv = m_BranchNB[b];
        t.mv = m_AdjNode[mvE];
        t.lv = m_AdjNode[lvE];
        t.star = s;
        t.idHV = m_BranchId[b];
        t.idMV = ids[m_AdjBranch[mvE]];
        t.idLV = ids[m_AdjBranch[lvE]];
        t.uHV = m_NodeUnom.value(t.hv);
        t.uMV = m_NodeUnom.value(t.mv);
        t.uLV = m_NodeUnom.value(t.lv);
        // Equal MV and LV voltages decide first: 220/10/10 gives 1, 220/110/10 gives 2 and
        // 110/35/10 gives 0.
        t.type = t.uMV == t.uLV ? 1 : (t.uHV > 150 ? 2 : 0);
        kind[m_AdjBranch[mvE]] = 4;
        kind[m_AdjBranch[lvE]] = 5;
        // If an id repeats, the first transformer keeps the entry.
        if (!m_TR3OfId.contains(t.idHV))
            m_TR3OfId.insert(t.idHV, m_TR3.size());
        m_TR3.append(t);
    }

    // 9. Two-winding transformers.
    for (int b = 0; b < M; ++b) {
        if (m_BranchKT[b] == 0 || kind[b] > 0)
            continue;
        kind[b] = 1;
        TR2link t;
        t.nb = m_BranchNB[b];
        t.ne = m_BranchNE[b];
        t.id = ids[b];
        t.uNB = m_NodeUnom.value(t.nb);
        t.uNE = m_NodeUnom.value(t.ne);
        // Unlike m_TR3OfId this keeps a list, so two-winding transformers that share an id are all
        // found, and groupStep goes through each of them.
        m_TR2OfId[t.id].append(m_TR2.size());
        m_TR2.append(t);
    }

    // 10. Substation groups, grown over transformer branches.
    QVector<bool> visited(N, false);
    double netMax = 0;
    bool anyGroup = false;
    for (int i = 0; i < N; ++i) {
        if (visited[i])
            continue;
        // A group is the set of nodes joined by transformers, found breadth-first from node i.
        // Lines are noted but not crossed, and later serve as the links between groups. A node
        // without transformers forms a group of its own. All the m_PS lists get one entry per
        // group, so the same index g fits each of them.
        QStringList nodes, lines, tr2, tr3, more;
        QSet<QString> lineSet, moreSet;
        double umax = m_NodeUnom[i];
        nodes << m_NodeNum[i];
        visited[i] = true;
        QQueue<int> queue;
        queue.enqueue(i);
        while (!queue.isEmpty()) {
            const int v = queue.dequeue();
            for (int k = m_AdjStart[v]; k < m_AdjStart[v] + m_NodeDegree[v]; ++k) {
                const int b = m_AdjBranch[k];
                const int w = m_AdjNode[k];
                if (m_BranchKT[b] == 0) {
                    if (!lineSet.contains(ids[b])) {
                        lineSet.insert(ids[b]);
                        lines << ids[b];
                    }
                } else if (!visited[w]) {
                    // Marked when queued, not when taken out, so that a node reached over two
                    // parallel transformers is queued and listed once.
                    visited[w] = true;
                    queue.enqueue(w);
                    nodes << m_NodeNum[w];
                    // MV and LV windings, kinds 4 and 5, carry the search on but are not listed:
                    // the HV winding stands for the whole transformer.
                    if (kind[b] == 1)
                        tr2 << ids[b];
                    else if (kind[b] == 3)
                        tr3 << ids[b];
                    umax = qMax(umax, m_NodeUnom[w]);
                } else if (kind[b] == 1 && !moreSet.contains(ids[b])) {
                    // The node was reached before, so this is a parallel transformer, one that
                    // closes a loop, or the branch the search came by, seen from its other end.
                    // With T1 and T2 between two nodes, tr2 gets T1 while more gets T2 and then
                    // T1.
                    moreSet.insert(ids[b]);
                    more << ids[b];
                }
            }
        }
        // Takes out the branches the search travelled, which were met again from their other end.
        // In the example more is left with T2 alone.
        for (const QString& id : qAsConst(tr2))
            more.removeAll(id);
        m_PSTR2More.append(more);
        m_PSLines.append(lines);
        m_PSTR2.append(tr2);
        m_PSTR3.append(tr3);
        m_PSUmax.append(umax);
        m_PSNodes.append(nodes);
        netMax = anyGroup ? qMax(netMax, umax) : umax;
        anyGroup = true;
    }

    // 11. Main group.
    const int G = m_PSNodes.size();
    int main = -1;
    // The main group is the one with the most lines among those whose top voltage is above 0.8 of
    // the network's; on a tie the first wins. With a maximum of 220 the limit is 176. If no group
    // qualifies, the first one is taken.
    for (int g = 0; g < G; ++g) {
        if (m_PSUmax[g] > 0.8 * netMax && !m_PSLines[g].isEmpty()
            && (main < 0 || m_PSLines[g].size() > m_PSLines[main].size()))
            main = g;
    }
    if (main < 0)
        main = 0;
    QVector<bool> inOrder(G, false);
    if (G > 0) {
        m_Order.append(main);
        inOrder[main] = true;

        // 12, 13. Drawing order: groups sharing lines, by falling voltage.
        QHash<QString, QVector<int>> groupsOfLine;
        for (int g = 0; g < G; ++g) {
            // Groups are visited in rising order, so a look at the last entry is enough to keep a
            // group from being listed twice for one line.
            for (const QString& id : qAsConst(m_PSLines[g])) {
                QVector<int>& v = groupsOfLine[id];
                if (v.isEmpty() || v.last() != g)
                    v.append(g);
            }
        }
        // Appends the groups that share a line with g, g itself included, unless they are in the
        // order already or their top voltage is below 0.8 of U: the limit is 88 for 110 and 28 for
        // 35. Sorting makes the result independent of the order of the lines and lets unique drop
        // the repeats.
        const auto orderStep = [&](double U, int g) {
            QVector<int> cand;
            for (const QString& id : qAsConst(m_PSLines[g]))
                cand += groupsOfLine.value(id);
            std::sort(cand.begin(), cand.end());
            cand.erase(std::unique(cand.begin(), cand.end()), cand.end());
            for (int j : qAsConst(cand)) {
                if (!inOrder[j] && m_PSUmax[j] >= 0.8 * U) {
                    m_Order.append(j);
                    inOrder[j] = true;
                }
            }
        };
        // The neighbours of the main group at the top voltage come first. The later passes go over
        // all groups with a falling limit, so a lower group cannot get ahead of a higher one that
        // an earlier pass accepts. Nodes of groups that no pass takes are left to leftOverStep.
        orderStep(netMax, main);
        if (netMax > 150) {
            for (int g = 0; g < G; ++g)
                orderStep(220, g);
        }
        for (int g = 0; g < G; ++g)
            orderStep(110, g);
        for (int g = 0; g < G; ++g)
            orderStep(35, g);
    }

    // 14. Drawing.
    m_CurPos = m_StartPos;
    if (m_iBuild == 2) {
        QHash<QString, QVector<int>> nodesOfNumber;
        for (int i = 0; i < N; ++i)
            nodesOfNumber[m_NodeNum[i]].append(i);
        // Whatever the stored diagram already shows is marked done, so that automatic drawing adds
        // only the rest. The stored position also counts as the placement, which lets lineStep run
        // new lines to these buses.
        for (const QStringList& r : qAsConst(m_Sxema.nodes)) {
            for (int i : nodesOfNumber.value(nodeKey(cell(r, SxNodeCol::key)))) {
                m_NodePos[i] = QPointF(num(r, SxNodeCol::x), num(r, SxNodeCol::y));
                m_bNodeDone[i] = true;
                --m_iNodeLeft;
            }
        }
        QHash<QString, QVector<int>> branchesOfId;
        for (int j = 0; j < M; ++j)
            branchesOfId[ids[j]].append(j);
        m_iBranchLeft = M;
        for (const QStringList& r : qAsConst(m_Sxema.lines)) {
            for (int j : branchesOfId.value(cell(r, SxLineCol::key))) {
                m_bBranchDone[j] = true;
                --m_iBranchLeft;
            }
        }
    }
    for (int b = 0; b < M; ++b) {
        // Only lines wait here. Transformers are drawn by groupStep together with their buses.
        if (!m_bBranchDone[b] && m_BranchKT[b] == 0)
            m_PendingLines.insert(b);
    }
    if (m_iBuild == 0) {
        // While m_bOpening is set, AddXMLGraph also collects the rows it draws in m_Opened. They
        // become the first history entry below, which spares this mode a scan of the items.
        m_bOpening = true;
        AddXMLGraph();
        m_bOpening = false;
    } else if (m_iBuild == 1) {
        drawStep();
    } else if (m_iBuild == 2) {
        AddXMLGraph();
        drawStep();
    }
    // The first entry is what the editor shows when it opens: in the
    // drawing modes that is the first group, not the file's old diagram.
    // The history holds every element as a walk over the items writes it,
    // so that a step finds only what it changed.
    if (m_iBuild == 0) {
        m_UndoSxema.last() = m_Opened;
    } else {
        // With the record of known rows emptied first, the scan takes all items as added, so
        // first.added is the whole diagram and not just a difference.
        clearRecorded();
        const Change first = scanChanges();
        m_UndoSxema.last() = first.added;
    }
    m_Opened = SxemaLin();
    // The background belongs to no item, so neither way of collecting the rows brings it along.
    m_UndoSxema.last().background = m_Sxema.background;
    m_UndoDraw.last() = drawState();
    // Keeps the analysis as it stands before any editing. The links refer to nodes by row, so the
    // node numbers of the same moment are stored beside them.
    m_TR2Analysed = m_TR2;
    m_TR3Analysed = m_TR3;
    m_TRNodeNum = m_NodeNum.mid(0, N);
    m_ModelUzl = m_Uzl;
    m_ModelVtv = m_Vtv;
    return false;
}

// ---------------------------------------------------------------- automatic drawing

bool DiagramScene::isPlaced(int node) const
{
    // A row out of range counts as not placed, so callers may pass -1 for a node that is unknown.
    return node >= 0 && node < m_NodePos.size() && m_NodePos[node] != m_StartPos;
}

void DiagramScene::markPlaced(int node, const QPointF& pos)
{
    if (node < 0 || node >= m_NodePos.size())
        return;
    m_NodePos[node] = pos;
    // A node beyond the analysed adjacency still gets its position, but there are no branches to
    // look up for it.
    if (node >= m_AdjStart.size())
        return;
    // Lines at the node may now have both ends.
    for (int k = m_AdjStart[node]; k < m_AdjStart[node] + m_NodeDegree[node]; ++k) {
        const int b = m_AdjBranch[k];
        // Lines drawn earlier may get in as well; lineStep drops them by their done mark.
        if (b >= 0 && b < m_BranchKT.size() && m_BranchKT[b] == 0)
            m_PendingLines.insert(b);
    }
}

QStringList DiagramScene::branchesOf(int node) const
{
    QStringList out;
    if (node < 0 || node >= m_AdjStart.size())
        return out;
    for (int k = m_AdjStart[node]; k < m_AdjStart[node] + m_NodeDegree[node]; ++k)
        out << m_BranchId.value(m_AdjBranch[k]);
    return out;
}

// Tells whether a group still has a node with neither a position nor a done mark. Numbers no
// longer found in m_NodeIndex are passed over, so deleted nodes do not hold a group open.
bool DiagramScene::groupHasOpenNode(int g) const
{
    for (const QString& number : m_PSNodes.value(g)) {
        const int i = m_NodeIndex.value(number, -1);
        if (i >= 0 && i < m_bNodeDone.size() && !isPlaced(i) && !m_bNodeDone[i])
            return true;
    }
    return false;
}

// Draws the waiting lines whose two buses both stand. Each candidate leaves m_PendingLines
// whatever happens to it: drawn, done before, or short of an end. A call therefore costs the lines
// touched since the last one, not all lines of the network.
void DiagramScene::lineStep()
{
    // A copy, because the set is changed inside the loop, and sorted, so that lines are drawn in
    // branch order whatever order the set yields.
    QVector<int> cand(m_PendingLines.begin(), m_PendingLines.end());
    std::sort(cand.begin(), cand.end());
    for (int b : qAsConst(cand)) {
        if (b >= m_bBranchDone.size() || b >= m_BranchNB.size() || m_bBranchDone[b]
            || m_BranchKT.value(b) != 0) {
            m_PendingLines.remove(b);
            continue;
        }
        const int nb = m_BranchNB[b];
        const int ne = m_BranchNE[b];
        if (!isPlaced(nb) || !isPlaced(ne)) {
            // Comes back when its other end is placed.
            m_PendingLines.remove(b);
            continue;
        }
        BusItem* a = m_BusOfKey.value(m_NodeNum.value(nb));
        BusItem* c = m_BusOfKey.value(m_NodeNum.value(ne));
        if (!a || !c) {
            m_PendingLines.remove(b);
            continue;
        }
        // Both ends are taken 5 to the right of and 2 below the origin of their bus: buses at
        // (100, 100) and (300, 100) give (105, 102) and (305, 102).
        const QPainterPath path = linePath(a->scenePos() + QPointF(5, 2), c->scenePos() + QPointF(5, 2));
        LineAdd(path, m_NodeUnom.value(nb), m_BranchId.value(b), m_NodeNum.value(nb), QString(),
                "2", QPointF(0, 0));
        m_bBranchDone[b] = true;
        m_PendingLines.remove(b);
    }
}

// Draws one substation group: caption, three-winding transformers with their buses, two-winding
// ones, the other nodes, and then the lines that have both ends. Later parts rely on positions
// that earlier ones set through markPlaced. Buses already done are reused and not drawn again, so
// a group that is partly drawn can be completed. g must be a valid index into the m_PS lists.
void DiagramScene::groupStep(int g)
{
    const auto WB = [&](int k) { return sizeAt(m_WBus, k); };
    const auto HB = [&](int k) { return sizeAt(m_HBus, k); };
    const auto W2 = [&](int k) { return sizeAt(m_WTr2, k); };
    const auto H2 = [&](int k) { return sizeAt(m_HTr2, k); };
    const auto W3 = [&](int k) { return sizeAt(m_WTr3, k); };
    // A node out of range counts as done, so nothing is drawn for it.
    const auto done = [&](int i) { return i < 0 || i >= m_bNodeDone.size() || m_bNodeDone[i]; };
    // Lowers m_iNodeLeft at most once per node. drawStep relies on that count to know when all
    // nodes are drawn.
    const auto setDone = [&](int i) {
        if (i >= 0 && i < m_bNodeDone.size() && !m_bNodeDone[i]) {
            m_bNodeDone[i] = true;
            --m_iNodeLeft;
        }
    };
    const auto pos = [&](int i) { return m_NodePos.value(i, m_StartPos); };

    // 1. Start beyond the right-most and lowest bus.
    if (!m_bBusMaxValid) {
        // The extreme bus position is kept from step to step; the items are walked only when it
        // has been marked invalid.
        m_bAnyBus = false;
        m_bBusMaxValid = true;
        for (QGraphicsItem* it : items()) {
            if (it->type() == SxItem::Bus)
                noteBus(it->scenePos());
        }
    }
    const QPointF start = m_bAnyBus ? m_BusMax : QPointF(0, 0);
    // With m_BusMax at (500, 300) the group starts at (600, 400), and without any bus at (100,
    // 100). From there cx moves right as transformers are placed, while cy stays as the level of
    // the symbols.
    m_CurPos = start + QPointF(100, 100);
    double cx = m_CurPos.x();
    const double cy = m_CurPos.y();

    // 2. Caption.
    auto* caption = new DiagramTextItem;
    caption->setFont(QFont("Arial", 12));
    caption->setTextInteractionFlags(Qt::TextEditorInteraction);
    caption->setDefaultTextColor(QColor(153, 76, 0));
    caption->setPos(cx, cy - 35);
    connect(caption, &DiagramTextItem::lostFocus, this, &DiagramScene::editorLostFocus);
    connect(caption, &DiagramTextItem::selectedChange, this, &DiagramScene::itemSelected);
    addItem(caption);
    m_FreeTexts.insert(caption);
    // AddPST finds new elements through m_Objects and learns of the captions from this list.
    m_StepCaptions << caption;

    // 3. Three-winding transformers.
    bool symbol3 = false;
    const QStringList& tr3 = m_PSTR3[g];
    const int M3 = tr3.size();
    int j = -1;
    for (const QString& id : tr3) {
        // Counts skipped transformers too, so that each one keeps its own slot under a shared HV
        // bus.
        ++j;
        const int ti = m_TR3OfId.value(id, -1);
        if (ti < 0)
            continue;
        const TR3link& t = m_TR3[ti];
        // Deleted since the analysis: nothing of it is drawn.
        if (!m_BranchIndex.contains(t.idHV) || t.hv < 0)
            continue;
        const int k1 = _KU(float(t.uHV)), k2 = _KU(float(t.uMV)), k3 = _KU(float(t.uLV));
        const int S = W3(k1);
        if (!done(t.hv)) {
            // The symbol is drawn here only if none of the three buses is done. Otherwise the end
            // of the loop body draws it, working from the position of the HV bus.
            if (!done(t.mv) && !done(t.lv)) {
                caption->setHtml(m_NodeName.value(t.hv).toHtmlEscaped());
                markPlaced(t.hv, QPointF(cx - 5, cy - HB(k1)));
                TR3Add(QPointF(cx, cy), S, t.uHV, t.uMV, t.uLV, t.idHV, t.idMV, t.idLV, QString(),
                       0, 0, "2", QPointF(0, 0));
                cx += S;
                symbol3 = true;
            } else if (!isPlaced(t.hv)) {
                markPlaced(t.hv, QPointF(cx - 5, cy - HB(k1)));
            }
            // The bus spans M3 slots of width S, room for all three-winding transformers of the
            // group side by side. Its position is read back through pos, so markPlaced has to come
            // first.
            BusAdd(pos(t.hv), M3 * S, HB(k1), 1, t.uHV, m_NodeNum.value(t.hv), QString(),
                   branchesOf(t.hv), "2", QPointF(0, 0));
            setDone(t.hv);
        }
        if (!done(t.mv)) {
            // The MV and LV buses stand level, S below the lower edge of the HV bus. With S 50 the
            // MV bus starts 40 from the left end of the HV bus, and an LV bus 30 wide starts at
            // (50 - 30) / 2 = 10.
            const QPointF p = pos(t.hv) + QPointF(0.8 * S, S + HB(k1));
            markPlaced(t.mv, p);
            BusAdd(p, WB(k2), HB(k2), 1, t.uMV, m_NodeNum.value(t.mv), m_NodeName.value(t.mv),
                   branchesOf(t.mv), "2", QPointF(0, 0));
            setDone(t.mv);
        }
        if (!done(t.lv)) {
            const QPointF p = pos(t.hv) + QPointF((S - WB(k3)) / 2.0, S + HB(k1));
            markPlaced(t.lv, p);
            BusAdd(p, WB(k3), HB(k3), 1, t.uLV, m_NodeNum.value(t.lv), m_NodeName.value(t.lv),
                   branchesOf(t.lv), "2", QPointF(0, 0));
            setDone(t.lv);
        }
        // A transformer sharing its HV bus with another one drawn before
        // (parallel transformers) stands next to it under that bus.
        if (!m_SymbolKeys.contains(t.idHV) && isPlaced(t.hv)) {
            const QPointF P = pos(t.hv);
            // For j 0 this is the same place as the symbol above: the bus stands at cx - 5 and cy
            // - HB(k1), so adding 5 and HB(k1) gives (cx, cy) again. Each further transformer
            // moves S to the right.
            TR3Add(QPointF(P.x() + 5 + j * S, P.y() + HB(k1)), S, t.uHV, t.uMV, t.uLV, t.idHV,
                   t.idMV, t.idLV, QString(), 0, 0, "2", QPointF(0, 0));
        }
    }

    // 4. Two-winding transformers side by side under their start bus.
    int c = -1;
    // The transformers the group search travelled come first. Those from m_PSTR2More join nodes
    // already reached, so their buses usually stand by the time their turn comes and only the
    // symbol is missing.
    const QStringList tr2 = m_PSTR2[g] + m_PSTR2More.value(g);
    const int M2 = tr2.size();
    for (const QString& id : tr2) {
        for (int ti : m_TR2OfId.value(id)) {
            // c is the slot under the start bus. It is raised before the tests, so a skipped
            // transformer leaves its slot empty. With W2 30 the third transformer stands 60 to the
            // right.
            ++c;
            const TR2link& t = m_TR2[ti];
            if (!m_BranchIndex.contains(t.id) || t.nb < 0 || t.ne < 0)
                continue;
            const int ks = _KU(float(t.uNB)), ke = _KU(float(t.uNE));
            if (done(t.nb) && done(t.ne)) {
                // Both buses stand, yet a parallel transformer still needs
                // its symbol under its start bus.
                if (!m_SymbolKeys.contains(t.id) && isPlaced(t.nb)) {
                    const QPointF P = pos(t.nb);
                    TRAdd(QPointF(P.x() + c * W2(ks), P.y() + HB(ks)), W2(ks), H2(ks), t.uNB,
                          t.uNE, t.id, QString(), 0, 0, "2", QPointF(0, 0));
                }
                continue;
            }
            QPointF q;
            if (!isPlaced(t.nb)) {
                // If a three-winding transformer was drawn above, the caption keeps the name of
                // its HV node.
                if (!symbol3)
                    caption->setHtml(m_NodeName.value(t.nb).toHtmlEscaped());
                TRAdd(QPointF(cx, cy), W2(ks), H2(ks), t.uNB, t.uNE, t.id, QString(), 0, 0, "2",
                      QPointF(0, 0));
                const QPointF ps(cx, cy - HB(ks));
                markPlaced(t.nb, ps);
                BusAdd(ps, M2 * W2(ks), HB(ks), 1, t.uNB, m_NodeNum.value(t.nb), QString(),
                       branchesOf(t.nb), "2", QPointF(0, 0));
                q = QPointF(cx + c * W2(ks) + 0.2 * WB(ke), cy + H2(ks));
                cx += W2(ks);
                setDone(t.nb);
            } else {
                // The start bus stands already, so the symbol hangs from its lower edge in slot c.
                // The end bus goes under the symbol, H2 further down and shifted right by a fifth
                // of its own width.
                const QPointF P = pos(t.nb);
                TRAdd(QPointF(P.x() + c * W2(ks), P.y() + HB(ks)), W2(ks), H2(ks), t.uNB, t.uNE,
                      t.id, QString(), 0, 0, "2", QPointF(0, 0));
                q = QPointF(P.x() + c * W2(ks) + 0.2 * WB(ke), P.y() + HB(ks) + H2(ks));
            }
            if (!done(t.ne)) {
                BusAdd(q, WB(ke), HB(ke), 1, t.uNE, m_NodeNum.value(t.ne), QString(),
                       branchesOf(t.ne), "2", QPointF(0, 0));
                markPlaced(t.ne, q);
                cx += W2(ks);
                setDone(t.ne);
            }
        }
    }
    m_CurPos.setX(cx);

    // 5. The group's other nodes along a diagonal.
    for (const QString& number : m_PSNodes[g]) {
        const int i = m_NodeIndex.value(number, -1);
        if (i < 0 || done(i))
            continue;
        // leftOverStep raises the same counter, so it continues where this loop stopped. Here 2
        // gives (100, 10) and 3 gives (150, 15).
        const int n = ++m_iFreeCount;
        const QPointF p(50.0 * n, 5.0 * n);
        const int k = _KU(float(m_NodeUnom.value(i)));
        BusAdd(p, WB(k), HB(k), 1, m_NodeUnom.value(i), number, m_NodeName.value(i),
               branchesOf(i), "2", QPointF(0, 0));
        markPlaced(i, p);
        setDone(i);
    }

    // 6. Lines whose both buses now stand.
    lineStep();
    ++m_iOrderPos;
}

// Nodes the drawing order never reaches: isolated ones, and also those
// that only low-voltage lines join to the rest, which no group pass takes.
void DiagramScene::leftOverStep()
{
    const int n = qMin(m_NodeIndex.size(), m_bNodeDone.size());
    bool connected = false;
    for (int i = 0; i < n; ++i) {
        if (m_bNodeDone[i] || i >= m_NodeNum.size())
            continue;
        const int c = ++m_iFreeCount;
        const QPointF p(80.0 * c, 8.0 * c);
        const int k = _KU(float(m_NodeUnom.value(i)));
        BusAdd(p, sizeAt(m_WBus, k), sizeAt(m_HBus, k), 1, m_NodeUnom.value(i), m_NodeNum[i],
               m_NodeName.value(i), branchesOf(i), "2", QPointF(0, 0));
        markPlaced(i, p);
        m_bNodeDone[i] = true;
        --m_iNodeLeft;
        // A node without branches cannot complete a line, so lineStep is called only if a
        // connected one was placed.
        if (m_NodeDegree.value(i) > 0)
            connected = true;
    }
    // Zero is the sign by which drawStep sees that nothing is left, even if the loop passed over
    // some node.
    m_iNodeLeft = 0;
    if (connected)
        lineStep();
}

void DiagramScene::AddPST()
{
    // Each press that draws anything is one step of the history.
    // A drawing step only adds items: its entry keeps just their rows, so
    // that a press costs what it draws, not the whole diagram.
    const int before = m_Objects.size();
    m_StepCaptions.clear();
    drawStep();
    if (m_Objects.size() == before && m_StepCaptions.isEmpty())
        return;
    QList<QGraphicsItem*> added;
    // New elements are the tail of m_Objects, which holds as long as drawStep only appends to it.
    for (int i = before; i < m_Objects.size(); ++i) {
        if (m_Objects[i]->item)
            added << m_Objects[i]->item;
    }
    added += m_StepCaptions;
    m_StepCaptions.clear();
    // Freshly drawn elements get 0, 0 and "2" for their label, matching the zero point and the "2"
    // that the drawing steps pass to the Add methods.
    const auto noLabel = [](const QString&) { return QStringList{"0", "0", "2"}; };
    Change step;
    // The lost rows are handed over to this entry and the list is emptied, so that they are not
    // reported again with the next one.
    step.gone = m_LostRows;
    m_LostRows = SxemaLin();
    for (QGraphicsItem* it : qAsConst(added)) {
        QStringList row;
        const int t = itemRow(it, noLabel, &row);
        if (t < 0)
            continue;
        (t == 0 ? step.added.nodes : t == 1 ? step.added.lines : t == 2 ? step.added.transf
                                            : t == 3 ? step.added.transf3 : step.added.texts)
            << row;
        // Makes the row known to the record, so that a later scan does not take the item for a new
        // change.
        noteRecorded(it, t, row);
    }
    pushHistory(step);
}

// Makes one step of automatic drawing. Mode 1 takes the groups strictly in the order of m_Order;
// the other modes skip groups with no open node. Once the order is used up, the remaining nodes
// are drawn, and when none remain, only the waiting lines, followed by the closing message.
void DiagramScene::drawStep()
{
    const auto search = [&] {
        m_iOrderPos = m_iSearchFrom;
        while (m_iOrderPos < m_Order.size()) {
            // Groups before the cursor were complete and nodes never
            // become unplaced again.
            if (groupHasOpenNode(m_Order[m_iOrderPos])) {
                // The cursor stays on the group being drawn, not past it. groupStep moves only
                // m_iOrderPos, so the next search tests this group once more.
                m_iSearchFrom = m_iOrderPos;
                groupStep(m_Order[m_iOrderPos]);
                return;
            }
            ++m_iOrderPos;
        }
        m_iSearchFrom = m_iOrderPos;
        if (m_iNodeLeft != 0)
            leftOverStep();
    };
    if (m_iOrderPos >= m_Order.size()) {
        if (m_iNodeLeft == 0) {
            lineStep();
            Dialogs::information(doneText);
            return;
        }
        if (m_iBuild == 1)
            leftOverStep();
        else
            search();
        return;
    }
    if (m_iBuild == 1)
        groupStep(m_Order[m_iOrderPos]);
    else
        search();
}

// ---------------------------------------------------------------- stored diagram

void DiagramScene::widenBounds(double x, double y)
{
    // The bounds only grow here, and by a margin beyond the point, so that close neighbours do not
    // move them again. With m_iRight at 1000, an x of 1200 sets 1500, and a later 1400 changes
    // nothing.
    if (x < m_iLeft)
        m_iLeft = int(x - 100);
    if (y < m_iTop)
        m_iTop = int(y - 100);
    if (x > m_iRight)
        m_iRight = int(x + 300);
    if (y > m_iBottom)
        m_iBottom = int(y + 200);
}

namespace {
// A transformer whose branch is gone keeps its place, shape, keys and
// voltages, with no data.
template <class T>
T* placeMissing(QGraphicsScene* scene, const QPointF& p, int w, int h, int rotate, int type)
{
    auto* tr = new T;
    tr->setPos(p);
    tr->m_iWidth = w;
    tr->m_iHeight = h;
    // Turning about the middle keeps the centre of the box in place at any angle; a box of 40 by
    // 60 turns about (20, 30).
    tr->setTransformOriginPoint(w / 2.0, h / 2.0);
    tr->setRotation(rotate);
    tr->m_iType = type;
    tr->m_iRotate = rotate;
    // The scene owns the item from here on. The pointer is returned so that the caller can fill in
    // keys, voltages and colours.
    scene->addItem(tr);
    return tr;
}
} // namespace

// Draws one row and returns its item, or null if the row gives nothing to draw. Tables 0 to 3 are
// the elements, and any other number means free text. An element whose key is still in the network
// goes through the Add methods and is picked up as the last of m_FindItems. One whose key is gone
// is built here in the m_clrMissing colour.
QGraphicsItem* DiagramScene::drawRow(int table, const QStringList& r)
{
    switch (table) {
    case 0: {
        const double x = num(r, SxNodeCol::x), y = num(r, SxNodeCol::y);
        const int w = whole(r, SxNodeCol::w), h = whole(r, SxNodeCol::h);
        // "31.0" in an older file is the bus of node 31, and is saved so.
        const QString key = nodeKey(cell(r, SxNodeCol::key));
        const int i = m_NodeIndex.value(key, -1);
        QGraphicsItem* item = nullptr;
        if (i >= 0 && i < m_NodeUnom.size()) {
            // Place and size come from the row, voltage and name from the network, so a bus
            // follows changes made to the tables since the diagram was saved.
            BusAdd(QPointF(x, y), w, h, m_NodeType.value(i), m_NodeUnom[i], key,
                   m_NodeName.value(i), branchesOf(i), cell(r, SxNodeCol::hide),
                   QPointF(num(r, SxNodeCol::xkt), num(r, SxNodeCol::ykt)));
            item = m_FindItems.last();
        } else {
            auto* bus = new BusItem;
            // Its key stays with it, so that a save keeps the row whole.
            bus->m_Key = key;
            bus->m_Color = m_clrMissing;
            bus->m_iType = 1;
            bus->m_iWidth = w;
            bus->m_iHeight = h;
            bus->setRect(0, 0, w, h);
            bus->setPos(x, y);
            addItem(bus);
            // A bus without a node still takes up room, and groupStep must start new groups beyond
            // it.
            noteBus(QPointF(x, y));
            item = bus;
        }
        widenBounds(x, y);
        return item;
    }
    case 1: {
        const QVector<QPointF> pts = sxPathPoints(cell(r, SxLineCol::points));
        if (pts.size() < 2)
            return nullptr;
        // Every point as stored: a line drawn twice through one point keeps
        // both, which lineTo would merge.
        QPainterPath path(QPointF(0, 0));
        for (int i = 1; i < pts.size(); ++i)
            path.lineTo(i, 0);
        for (int i = 0; i < pts.size(); ++i)
            path.setElementPositionAt(i, pts[i].x(), pts[i].y());
        const QString key = cell(r, SxLineCol::key);
        const int i = m_BranchIndex.value(key, -1);
        if (i >= 0) {
            LineAdd(path, m_BranchUnom.value(i, 110.0), key, m_BranchNBNum.value(i),
                    m_BranchName.value(i), cell(r, SxLineCol::hide),
                    QPointF(num(r, SxLineCol::xkt), num(r, SxLineCol::ykt)));
            return m_FindItems.last();
        }
        auto* line = new VLKL_Item;
        line->setPath(path);
        line->m_Key = key;
        line->m_Color = m_clrMissing;
        line->m_dWidth = 3.0;
        addItem(line);
        return line;
    }
    case 2: {
        const QPointF p(num(r, SxTransfCol::x), num(r, SxTransfCol::y));
        const int w = whole(r, SxTransfCol::w), h = whole(r, SxTransfCol::h);
        const int rotate = whole(r, SxTransfCol::rotate), type = whole(r, SxTransfCol::type);
        const QString key = cell(r, SxTransfCol::key);
        const int i = m_BranchIndex.value(key, -1);
        if (i >= 0) {
            // A transformer takes its voltages from the row, whereas a bus takes its voltage from
            // the network.
            TRAdd(p, w, h, num(r, SxTransfCol::u_vn), num(r, SxTransfCol::u_nn), key,
                  m_BranchName.value(i), rotate, type, cell(r, SxTransfCol::hide),
                  QPointF(num(r, SxTransfCol::xkt), num(r, SxTransfCol::ykt)));
            return m_FindItems.last();
        }
        auto* tr = placeMissing<Transf2>(this, p, w, h, rotate, type);
        tr->m_Key = key;
        tr->m_dUvn = num(r, SxTransfCol::u_vn);
        tr->m_dUnn = num(r, SxTransfCol::u_nn);
        tr->m_ColorVN = tr->m_ColorNN = m_clrMissing;
        return tr;
    }
    case 3: {
        const QPointF p(num(r, SxTransf3Col::x), num(r, SxTransf3Col::y));
        const int w = whole(r, SxTransf3Col::w), h = whole(r, SxTransf3Col::h);
        const int rotate = whole(r, SxTransf3Col::rotate), type = whole(r, SxTransf3Col::type);
        const QString key = cell(r, SxTransf3Col::key);
        const int i = m_BranchIndex.value(key, -1);
        if (i >= 0) {
            // The symbol is given one size, w. The row's h is used only when the transformer is
            // missing from the network.
            TR3Add(p, w, num(r, SxTransf3Col::u_vn), num(r, SxTransf3Col::u_sn),
                   num(r, SxTransf3Col::u_nn), key, cell(r, SxTransf3Col::key2),
                   cell(r, SxTransf3Col::key3), m_BranchName.value(i), rotate, type,
                   cell(r, SxTransf3Col::hide),
                   QPointF(num(r, SxTransf3Col::xkt), num(r, SxTransf3Col::ykt)));
            return m_FindItems.last();
        }
        auto* tr = placeMissing<Transf3>(this, p, w, h, rotate, type);
        tr->m_Key = key;
        tr->m_Key2 = cell(r, SxTransf3Col::key2);
        tr->m_Key3 = cell(r, SxTransf3Col::key3);
        tr->m_dUvn = num(r, SxTransf3Col::u_vn);
        tr->m_dUsn = num(r, SxTransf3Col::u_sn);
        tr->m_dUnn = num(r, SxTransf3Col::u_nn);
        tr->m_ColorVN = tr->m_ColorSN = tr->m_ColorNN = m_clrMissing;
        return tr;
    }
    default: {
        const QString name = cell(r, SxTextCol::name);
        if (name.isEmpty())
            return nullptr;
        auto* t = new DiagramTextItem;
        QFont f(cell(r, SxTextCol::font));
        const int size = whole(r, SxTextCol::size);
        if (size > 0)
            f.setPointSize(size);
        f.setWeight(0);
        t->setFont(f);
        t->setTextInteractionFlags(Qt::TextEditorInteraction);
        bool e = false;
        // This is a member, so it keeps the colour of whichever text was drawn last; AddXMLGraph
        // sets it again after the drawing.
        m_TextColor = getColorFromRgbString(cell(r, SxTextCol::color), &e);
        t->setDefaultTextColor(m_TextColor);
        t->setPos(num(r, SxTextCol::x), num(r, SxTextCol::y));
        // Plain text keeps the saved text as typed, line breaks included.
        t->setPlainText(name);
        const int rotate = whole(r, SxTextCol::rotate);
        t->setRotation(rotate);
        t->m_iRotate = rotate;
        connect(t, &DiagramTextItem::lostFocus, this, &DiagramScene::editorLostFocus);
        connect(t, &DiagramTextItem::selectedChange, this, &DiagramScene::itemSelected);
        addItem(t);
        m_FreeTexts.insert(t);
        return t;
    }
    }
}

// Gives the row as the history is to hold it. It differs from r only if the label's hide cell is
// not "2" and both its coordinates are "0". Then the place of the first label with that name is
// written in, cut to whole numbers: (12.7, -3.2) gives "12" and "-3". Call it after the row is
// drawn, since the label has to exist.
QStringList DiagramScene::openedRow(int t, const QStringList& r) const
{
    const int labelCol = t >= 0 && t < 4 ? labelColumn(t) : -1;
    // A label the file gave no place takes its default one: the history
    // keeps where it stands.
    QStringList row = r;
    if (labelCol >= 0 && cell(r, labelCol + 2) != "2" && cell(r, labelCol) == "0"
        && cell(r, labelCol + 1) == "0" && row.size() > labelCol + 1) {
        const QVector<TextParam*> labels = m_LabelsOfName.value(labelPrefix(t) + rowKey(t, r));
        if (!labels.isEmpty()) {
            row[labelCol] = QString::number(int(labels.first()->pos().x()));
            row[labelCol + 1] = QString::number(int(labels.first()->pos().y()));
        }
    }
    return row;
}

// Draws all of m_Sxema table by table, after emptying the find lists and the registry. While
// m_bOpening is set, the rows are recorded with their real label places and collected in m_Opened;
// otherwise they are recorded as m_Sxema holds them. drawRow looks keys up in the network's
// indexes, so these must be filled before.
void DiagramScene::AddXMLGraph()
{
    bool err = false;
    m_clrBack = getColorFromRgbString(m_pReadSxem ? m_pReadSxem->sceneBackground
                                                  : QStringLiteral("RGB(0,0,0)"),
                                      &err);
    m_FindNames.clear();
    m_FindKinds.clear();
    m_FindItems.clear();
    clearRegistry();
    // The registry's tables take a whole diagram at once instead of
    // growing through it step by step.
    const int elements = m_Sxema.nodes.size() + m_Sxema.lines.size() + m_Sxema.transf.size()
                         + m_Sxema.transf3.size();
    m_Objects.reserve(elements);
    m_RecordOfItem.reserve(elements);
    m_FindNames.reserve(elements);
    m_FindKinds.reserve(elements);
    m_FindItems.reserve(elements);
    m_BusOfKey.reserve(m_Sxema.nodes.size());
    m_LineRecords.reserve(m_Sxema.lines.size());
    m_LabelsOfName.reserve(m_LabelsOfName.size() + elements);
    m_Recorded.reserve(m_Recorded.size() + elements + m_Sxema.texts.size());

    // The order has to match the table numbers that drawRow and labelColumn take.
    const ShablonTable* tables[] = {&m_Sxema.nodes, &m_Sxema.lines, &m_Sxema.transf,
                                    &m_Sxema.transf3, &m_Sxema.texts};
    for (int t = 0; t < 5; ++t) {
        ShablonTable* opened = m_bOpening ? tables[t] == &m_Sxema.nodes ? &m_Opened.nodes
                                          : tables[t] == &m_Sxema.lines ? &m_Opened.lines
                                          : tables[t] == &m_Sxema.transf ? &m_Opened.transf
                                          : tables[t] == &m_Sxema.transf3 ? &m_Opened.transf3
                                                                          : &m_Opened.texts
                                          : nullptr;
        // The record lists the top of the stacking first: its rows are
        // drawn last row first, so the first ends on top. The registry and
        // the find lists keep the rows' order.
        const int objectsFrom = m_Objects.size(), findFrom = m_FindItems.size();
        ShablonTable openedRows;
        const ShablonTable& rows = *tables[t];
        for (int n = rows.size() - 1; n >= 0; --n) {
            const QStringList& r = rows[n];
            QGraphicsItem* it = drawRow(t, r);
            if (!it)
                continue;
            if (!opened) {
                noteRecorded(it, t, r);
                continue;
            }
            const QStringList row = openedRow(t, r);
            noteRecorded(it, t, row);
            openedRows.append(row);
        }
        // Rows A, B, C are drawn as C, B, A and the lists are then turned back to A, B, C. Only
        // the part added by this table is reversed, so earlier tables keep their places. The three
        // find lists share their indexes and must be turned together.
        std::reverse(m_Objects.begin() + objectsFrom, m_Objects.end());
        std::reverse(m_FindItems.begin() + findFrom, m_FindItems.end());
        std::reverse(m_FindNames.begin() + findFrom, m_FindNames.end());
        std::reverse(m_FindKinds.begin() + findFrom, m_FindKinds.end());
        if (opened)
            std::copy(openedRows.crbegin(), openedRows.crend(), std::back_inserter(*opened));
    }
    // The text colour stays that of the last free text of the file.
    for (int n = m_Sxema.texts.size() - 1; n >= 0; --n) {
        const QStringList& r = m_Sxema.texts[n];
        if (cell(r, SxTextCol::name).isEmpty())
            continue;
        bool e = false;
        // Drawing ran from the last row to the first and left the first text's colour here, so the
        // last non-empty text is looked up again.
        m_TextColor = getColorFromRgbString(cell(r, SxTextCol::color), &e);
        break;
    }
    setSceneRect(m_iLeft, m_iTop, m_iRight, m_iBottom);
}
