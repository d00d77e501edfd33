/*
 * Turns the node, branch and coordinate tables into the rows of a diagram. ReadNet must run first:
 * it fills the nodes and branches, the flat adjacency arrays and the kind of each branch.
 * CalcGraph then hangs transformers under placed buses, which places their far ends in turn, and
 * leaves the geometry of what it can draw in Branch::text. SaveModel splits those texts again to
 * form the records. Throughout, a node whose x is 0 counts as not placed, and a branch whose text
 * is empty is not written.
 */
#include "loadgraph.h"

#include "netfile.h"
#include "sxemafile.h"
#include "tablestore.h"

#include <QtMath>
#include <cmath>

namespace {

QString rounded(double v)
{
    return QString::number(qRound(v));
}

QString volt(double u)
{
    // QString::number writes a decimal point whatever the locale, so the result can be joined with
    // commas in CalcGraph and split again in SaveModel: 10 gives "10.0".
    return QString::number(u, 'f', 1);
}

} // namespace

LoadGraph::LoadGraph(QString)
{
    // Parallel lists of eight: classOf finds an index in m_Bounds, and the same index picks a size
    // from each of the others. A new bound needs a new entry in all of them.
    m_Bounds = {1, 4, 8, 12, 25, 50, 130, 950};
    m_A = {10, 16, 18, 20, 25, 30, 35, 40};
    m_B = {4, 5, 5, 5, 5, 6, 7, 8};
    m_C = {15, 18, 20, 22, 25, 30, 35, 40};
    m_D = {30, 35, 40, 45, 50, 60, 70, 80};
    m_E = {30, 35, 40, 45, 50, 60, 70, 80};
    m_F = {30, 35, 40, 45, 50, 60, 70, 80};
}

int LoadGraph::classOf(double U) const
{
    // Bounds are exclusive: 110 stops at 130 and gives 6, and exactly 50 passes the bound 50 and
    // gives 6 too. Going through float first makes a value a hair below a bound, such as
    // 49.9999999999, count as the bound itself.
    const double u = double(float(U));
    for (int k = 0; k < m_Bounds.size(); ++k) {
        if (m_Bounds[k] > u)
            return k;
    }
    // 950 kV and more: the largest sizes.
    return m_Bounds.size() - 1;
}

// With withCoord other than 1 no coordinates are read: new nodes keep x at 0 and count as not
// placed until something else sets it.
void LoadGraph::ReadNet(int withCoord)
{
    const ShablonTable nodes = ReadShablonXML("uzl", {"number", "name", "Unom", "type"}, "Node",
                                             &m_NodesRead);
    m_Nodes.resize(nodes.size());
    m_Bad.clear();
    NumberCells uzl("uzl.xml");
    QHash<int, QVector<int>> rowsOfNumber;
    for (int i = 0; i < nodes.size(); ++i) {
        Node& n = m_Nodes[i];
        // Written whole into the diagram: "31.0" is the bus of node 31.
        n.numText = nodeKey(cell(nodes[i], 0));
        uzl.row("узел " + cell(nodes[i], 0));
        n.number = uzl.node(nodes[i], 0, {"number", "name", "Unom"});
        n.unom = uzl.number(nodes[i], 2, {"number", "name", "Unom"});
        // When two rows share a number, the later one wins here and the branches attach to it;
        // rowsOfNumber keeps both rows, and both receive the coordinates.
        m_NodeOfNumber[n.number] = i;
        rowsOfNumber[n.number].append(i);
    }
    m_Bad += uzl.bad();
    if (withCoord == 1) {
        const ShablonTable coord = readCoord(&m_CoordRead);
        NumberCells cells("coord.xml");
        for (const QStringList& c : coord) {
            cells.row("узел " + cell(c, CoordCol::number));
            const int number = cells.node(c, CoordCol::number, attrCoord);
            // In drawing units; a place past the diagram's bound is no place
            // on a diagram and would overflow the generator's whole numbers.
            auto place = [&](int col, double step) {
                // An Xk of 10 becomes 500 drawing units. A refused value is returned as 0, which
                // for x also leaves the node not placed.
                const double v = cells.number(c, col, attrCoord) * step;
                if (std::fabs(v) > sxPlaceLimit) {
                    cells.refuse(attrCoord[col], cell(c, col), QStringLiteral("Слишком большое число"));
                    return 0.0;
                }
                return v;
            };
            const double x = place(CoordCol::Xk, 50), y = place(CoordCol::Yk, 50);
            const double len = place(CoordCol::Bus_H, 5);
            for (int i : rowsOfNumber.value(number)) {
                m_Nodes[i].x = x;
                m_Nodes[i].y = y;
                m_Nodes[i].len = len;
            }
        }
        m_Bad += cells.bad();
    }

    const ShablonTable br = ReadShablonXML("vtv", {"id", "name", "NB", "NE", "TR1"}, "Branch",
                                          &m_BranchesRead);
    m_Branches.resize(br.size());
    NumberCells vtv("vtv.xml");
    const QStringList vtvAttrs = {"id", "name", "NB", "NE", "TR1"};
    for (int j = 0; j < br.size(); ++j) {
        Branch& b = m_Branches[j];
        b.id = cell(br[j], 0);
        vtv.row("ветвь " + b.id);
        b.nb = vtv.node(br[j], 2, vtvAttrs);
        b.ne = vtv.node(br[j], 3, vtvAttrs);
        b.ratio = vtv.number(br[j], 4, vtvAttrs);
        // -1 marks an end that is not in the node table. Such a branch gets no adjacency entries,
        // and CalcGraph passes over it.
        b.rowNB = m_NodeOfNumber.value(b.nb, -1);
        b.rowNE = m_NodeOfNumber.value(b.ne, -1);
        const double us = b.rowNB >= 0 ? m_Nodes[b.rowNB].unom : 0;
        const double ue = b.rowNE >= 0 ? m_Nodes[b.rowNE].unom : 0;
        // A missing end counts as 0, so the known end alone gives the voltage; with both known the
        // higher one does, so 110 and 10 give 110.
        b.unom = us > 0 ? qMax(us, ue) : ue;
    }
    m_Bad += vtv.bad();

    // Adjacency: per node the branches starting there, then those ending
    // there, each in branch order.
    const int N = m_Nodes.size();
    QVector<QVector<int>> starts(N), ends(N);
    for (int j = 0; j < m_Branches.size(); ++j) {
        const Branch& b = m_Branches[j];
        if (b.rowNB < 0 || b.rowNE < 0)
            continue;
        starts[b.rowNB].append(j);
        ends[b.rowNE].append(j);
    }
    for (int i = 0; i < N; ++i) {
        Node& n = m_Nodes[i];
        // A node's neighbours are the adjCount entries from adjStart on. m_AdjBranch and m_AdjNode
        // share one index, so both must grow together or branches would be paired with the wrong
        // nodes.
        n.adjStart = m_AdjBranch.size();
        for (int j : qAsConst(starts[i])) {
            m_AdjBranch << j;
            m_AdjNode << m_Branches[j].rowNE;
        }
        for (int j : qAsConst(ends[i])) {
            m_AdjBranch << j;
            m_AdjNode << m_Branches[j].rowNB;
        }
        n.adjCount = m_AdjBranch.size() - n.adjStart;
        for (int k = n.adjStart; k < n.adjStart + n.adjCount; ++k) {
            // Counted at either end of a transformer, and for all nodes before the next loop,
            // which recognises a star by a count of 3.
            if (m_Branches[m_AdjBranch[k]].ratio > 0)
                ++n.trCount;
        }
    }

    for (int j = 0; j < m_Branches.size(); ++j) {
        Branch& b = m_Branches[j];
        // A kind already set comes from another winding of the same star. Letting it through could
        // reach the else below and turn an MV or LV winding into a two-winding transformer.
        if (b.ratio == 0 || b.kind != 0)
            continue;
        // A ratio near 1 that ends in a node with exactly three transformer branches is taken as
        // the HV winding of a three-winding transformer, with that node as its inner star point. A
        // ratio of 0.5, or an end node with only one transformer, gives kind 1.
        if (b.ratio > 0.8 && b.ratio < 1.2 && b.rowNE >= 0 && m_Nodes[b.rowNE].trCount == 3) {
            b.kind = 3;
            Node& s = m_Nodes[b.rowNE];
            s.star = true;
            int e[3];
            for (int k = 0; k < 3; ++k)
                e[k] = s.adjStart + k;
            const auto volt = [&](int entry) { return m_Nodes[m_AdjNode[entry]].unom; };
            int hv = -1;
            for (int k = 0; k < 3; ++k) {
                const int o1 = (k + 1) % 3, o2 = (k + 2) % 3;
                // The highest voltage must be strictly highest: 220, 110 and 10 select the 220
                // entry. With 110, 110 and 10 none qualifies, hv stays -1 and no MV or LV kinds
                // are handed out here.
                if (volt(e[k]) > volt(e[o1]) && volt(e[k]) > volt(e[o2]))
                    hv = k;
            }
            if (hv < 0)
                continue;
            int a = e[(hv + 1) % 3], c = e[(hv + 2) % 3];
            if (a > c)
                std::swap(a, c);
            // a is the earlier entry: the later one is MV when they are equal.
            const int mv = volt(a) > volt(c) ? a : c;
            const int lv = mv == a ? c : a;
            // Branch j has just been given kind 3; the test keeps that from being overwritten.
            if (m_AdjBranch[mv] != j)
                m_Branches[m_AdjBranch[mv]].kind = 4;
            if (m_AdjBranch[lv] != j)
                m_Branches[m_AdjBranch[lv]].kind = 5;
        } else {
            b.kind = 1;
        }
    }
}

void LoadGraph::CalcGraph()
{
    // Row order matters here: a transformer places its end node, so a later row can hang from that
    // node, while an earlier row starting there has already been passed over.
    for (int j = 0; j < m_Branches.size(); ++j) {
        Branch& b = m_Branches[j];
        if (b.rowNB < 0 || b.rowNE < 0 || b.ratio == 0 || !placed(b.rowNB))
            continue;
        Node& st = m_Nodes[b.rowNB];
        const int k = classOf(st.unom);
        const double A = m_A[k], B = m_B[k], C = m_C[k], D = m_D[k], E = m_E[k], F = m_F[k];
        const double x0 = st.x, y0 = st.y;
        const int n = st.hung;
        if (b.kind == 1) {
            // hung shifts each transformer to the right of those before it. At 110 kV A and C are
            // 35, B is 7 and D is 70, so the second one under a bus at 500, 300 gets left 570,
            // puts its end node at 569, 377 and, for a 10 kV end, has the text
            // "570,304,35,70,10.0".
            const double left = x0 + 2 * n * C;
            st.len += 2 * C;
            Node& en = m_Nodes[b.rowNE];
            en.x = left + (C - A) / 2 - 1;
            en.y = y0 + B + D;
            b.text = QStringList{rounded(left), rounded(y0 + B / 2), rounded(C), rounded(D),
                                 volt(en.unom)}
                         .join(",");
            ++st.hung;
        } else if (b.kind == 3) {
            // The step is 1.5 E here. The first star under a 110 kV bus at x 500 has E 70, so left
            // is 500 and the star point lies at 535.
            const double left = x0 + 1.5 * n * E;
            st.len += 1.5 * E;
            Node& star = m_Nodes[b.rowNE];
            star.x = left + E / 2;
            star.y = y0 + B + 0.42 * F;
            ++st.hung;
            int mvNode = -1, lvNode = -1;
            QString mvId, lvId;
            for (int e = star.adjStart; e < star.adjStart + star.adjCount; ++e) {
                const Branch& w = m_Branches[m_AdjBranch[e]];
                if (w.kind == 4) {
                    mvNode = m_AdjNode[e];
                    mvId = w.id;
                } else if (w.kind == 5) {
                    lvNode = m_AdjNode[e];
                    lvId = w.id;
                }
            }
            const double yMV = y0 + F + B - 2;
            if (mvNode >= 0 && lvNode >= 0) {
                const int kMV = classOf(m_Nodes[mvNode].unom);
                const int kLV = classOf(m_Nodes[lvNode].unom);
                // Both windings below 25 kV: MV goes to the left of the star point. Otherwise,
                // with both at 4 kV or more, it goes to the right: 35 and 10 kV under that star at
                // 535 put MV at 567 and LV at 535. A pair that fits neither case keeps the places
                // it had.
                if (kMV < 4 && kLV < 4) {
                    m_Nodes[mvNode].x = star.x - 0.225 * E - m_A[kMV] / 2.0;
                    m_Nodes[lvNode].x = star.x;
                    m_Nodes[mvNode].y = m_Nodes[lvNode].y = yMV;
                } else if (kMV > 1 && kLV > 1) {
                    m_Nodes[mvNode].x = star.x + E / 2 - 3;
                    m_Nodes[lvNode].x = star.x;
                    m_Nodes[mvNode].y = m_Nodes[lvNode].y = yMV;
                }
            }
            // The windings' own voltages; 0 for a winding the star lacks.
            const double uMV = mvNode >= 0 ? m_Nodes[mvNode].unom : 0;
            const double uLV = lvNode >= 0 ? m_Nodes[lvNode].unom : 0;
            b.text = QStringList{rounded(left), rounded(y0 + B / 2), rounded(E), rounded(F),
                                 volt(uLV), volt(uMV), mvId, lvId}
                         .join(",");
        }
    }
    // Lines wait for a pass of their own because the transformers above may have placed their
    // ends. Buses at 500, 300 and 900, 300 give "505,302 905,302".
    for (Branch& b : m_Branches) {
        if (b.rowNB < 0 || b.rowNE < 0 || b.ratio != 0 || !placed(b.rowNB) || !placed(b.rowNE))
            continue;
        const Node& s = m_Nodes[b.rowNB];
        const Node& e = m_Nodes[b.rowNE];
        b.text = rounded(s.x + 5) + "," + rounded(s.y + 2) + " " + rounded(e.x + 5) + ","
                 + rounded(e.y + 2);
    }
    for (Node& n : m_Nodes) {
        if (!placed(&n - m_Nodes.data()) || n.star || n.unom < 5)
            continue;
        const int k = classOf(n.unom);
        n.height = m_B[k];
        // Only a bus that still has no length gets the default of its class. This has to follow
        // the transformer pass, which lengthens a bus for each one hung, or that length would be
        // added to the default.
        if (n.len == 0)
            n.len = m_A[k];
    }
}

bool LoadGraph::hasElements() const
{
    for (int i = 0; i < m_Nodes.size(); ++i) {
        // The same test as in SaveModel, so the answer agrees with the buses written there: a star
        // point is not a bus.
        if (placed(i) && !m_Nodes[i].star)
            return true;
    }
    return false;
}

bool LoadGraph::SaveModel(QString)
{
    SxemaLin rec;
    for (int i = 0; i < m_Nodes.size(); ++i) {
        const Node& n = m_Nodes[i];
        if (!placed(i) || n.star)
            continue;
        // The node's key, whole, as the editor and the regime diagram match it.
        rec.nodes << QStringList{sxPlaceText(n.x), sxPlaceText(n.y), sxPlaceText(n.len), sxPlaceText(n.height), n.numText,
                                 "0", "0", "0"};
    }
    for (const Branch& b : qAsConst(m_Branches)) {
        if (b.ratio == 0 && !b.text.isEmpty())
            rec.lines << QStringList{b.text, b.id, "0", "0", "0"};
    }
    for (const Branch& b : qAsConst(m_Branches)) {
        if (b.ratio == 0)
            continue;
        // The number of fields tells the shapes apart: 5 from a two-winding transformer, 8 from a
        // star. MV and LV windings and anything not placed have an empty text, which splits into
        // one field, and are left out. Changing the fields in CalcGraph means changing the indexes
        // here.
        const QStringList f = b.text.split(',');
        if (f.size() == 5) {
            rec.transf << (f.mid(0, 4) + QStringList{volt(b.unom), f[4], b.id, "0", "0", "0", "0", "0"});
        } else if (f.size() == 8) {
            // CalcGraph stores the LV voltage before the MV one, while the record wants MV first,
            // hence f[5] before f[4].
            rec.transf3 << (f.mid(0, 4)
                            + QStringList{volt(b.unom), f[5], f[4], b.id, f[6], f[7], "0", "0",
                                          "0", "0", "0"});
        }
    }
    rec.background = QString();
    return saveSxemaXML(rec);
}
