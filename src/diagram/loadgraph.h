#pragma once
// Generates the diagram file from the node and branch tables and the node
// coordinates, without a scene: buses at their coordinates, transformers
// hung under the bus of their start node, lines joining their buses.

#include "tablestore.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class LoadGraph {
public:
    // The argument is not used: the tables of the working directory are.
    explicit LoadGraph(QString);
    void ReadNet(int withCoord);
    void CalcGraph();
    // Writes "Sxema_base.xml" whatever the argument; true when written.
    bool SaveModel(QString);

    // True when the diagram would hold at least one bus.
    bool hasElements() const;

    // How ReadNet found the node, coordinate and branch tables.
    TableRead m_NodesRead = TableRead::Ok;
    TableRead m_CoordRead = TableRead::Ok;
    TableRead m_BranchesRead = TableRead::Ok;
    // Number cells of those tables that are not numbers of ours, or places
    // beyond the diagram's limit: no diagram is to be made from them.
    QVector<BadNumber> m_Bad;

    // Voltage class of the generator's own eight bounds.
    int classOf(double U) const;

    struct Node {
        QString numText;
        int number = 0;
        double unom = 0;
        double x = 0;
        double y = 0;
        double len = 0;
        double height = 4;
        int trCount = 0;
        int adjStart = 0;
        int adjCount = 0;
        bool star = false;
        int hung = 0;
    };
    struct Branch {
        QString id;
        int nb = 0;
        int ne = 0;
        int rowNB = -1;
        int rowNE = -1;
        double ratio = 0;
        int kind = 0;     // 0 line, 1 two-winding, 3 HV, 4 MV, 5 LV winding
        double unom = 0;
        QString text;
    };
    QVector<Node> m_Nodes;
    QVector<Branch> m_Branches;
    QVector<int> m_AdjBranch;
    QVector<int> m_AdjNode;
    QHash<int, int> m_NodeOfNumber;

    QVector<double> m_Bounds;
    QVector<int> m_A, m_B, m_C, m_D, m_E, m_F;

private:
    bool placed(int i) const { return i >= 0 && m_Nodes[i].x != 0; }
};
