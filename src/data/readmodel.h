#pragma once
// The numeric form of one network, built once from the node and branch
// tables (or from a network file) and never changed afterwards. Node vectors
// hold one entry per node row, branch vectors one per branch row, in file
// order.

#include "tablestore.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <map>
#include <vector>

class ReadModel {
public:
    // "" reads "uzl.xml" and "vtv.xml"; any other name the network file
    // Velmor_PATH + "net/" + name + ".xml".
    explicit ReadModel(const QString& name = QString());
    // From node and branch rows already in memory (attrUzl and attrVtv
    // order); the same model the files would give.
    ReadModel(const ShablonTable& nodes, const ShablonTable& branches);
    ~ReadModel();

    int nUzl = 0;
    int nVtv = 0;
    std::vector<double> Unom;  // kV
    std::vector<double> U;     // kV
    std::vector<double> Qmax;  // Mvar
    std::vector<double> Qmin;  // Mvar
    std::vector<double> Gsch;  // S (table µS x 1e-6)
    std::vector<double> Bsch;  // S
    std::vector<double> Pn;    // MW
    std::vector<double> Pg;    // MW
    std::vector<double> Qn;    // Mvar
    std::vector<double> Qg;    // Mvar
    std::vector<double> WPn;   // MWh
    std::vector<double> WQn;   // Mvarh
    std::vector<double> WPg;   // MWh
    std::vector<double> WQg;   // Mvarh
    std::vector<double> R;     // Ohm
    std::vector<double> X;     // Ohm
    std::vector<double> BC;    // S (table µS x 1e-6)
    std::vector<double> GC;    // S
    std::vector<double> TR1;
    std::vector<double> TR2;
    std::vector<double> UnomV; // kV
    std::vector<double> L;     // km
    std::vector<double> S;     // mm² of a line, kVA of a transformer
    std::vector<double> Uoth;  // kV when > 0, else 0
    std::vector<int> Otp;      // 1 or 2 only when Uoth > 0, else 0
    std::vector<int> Pot;      // 1 only when Uoth > 0 and "Pot" is "1"
    std::vector<QString> raion;
    std::vector<QString> raionV;
    std::vector<QString> name;
    std::vector<QString> numberText; // the node's key: "31" for "31.0" (nodeKey)
    std::vector<QString> nameV;
    std::vector<QString> id;
    std::vector<QString> Info;
    std::vector<QString> UVN;
    std::vector<int> number;
    std::vector<int> NB;
    std::vector<int> NE;
    std::vector<int> type;     // -2 "БУ", 1 "ОУ", 0 otherwise
    std::vector<int> State;    // 1 when "Откл"
    std::vector<int> Sint;     // "S" cut toward zero
    std::vector<int> otkl;     // hours, cut toward zero
    std::map<int, int> uzlIndex;     // node number -> node row (last row wins)
    std::map<QString, int> vtvIndex; // branch id -> branch row (last row wins)

    // Keys that stand in more than one row, each listed once, in the order
    // their second row was met. The lookups above point at the last row;
    // the engine's data checks refuse a network with any of these.
    std::vector<int> dupNumber;
    std::vector<QString> dupId;

    // Files the table store found damaged ("uzl.xml", "vtv.xml" or
    // "net/<name>.xml"): the rows stop where the file breaks, so the model
    // is only part of the network and nothing may be calculated from it.
    QStringList damaged;

    // Cells of the columns above that hold no number (read as 0), in file
    // order; the calculation refuses a model with any.
    QVector<BadNumber> badNumbers;
    // Attributes of the rows that are no column of their table and stand
    // for none the calculation reads: named, not refused. One that may mean
    // a column the calculation reads is among badNumbers.
    QVector<BadNumber> otherAttributes;

    // The largest node number: a positive whole number as wide as the node
    // field of a card (8 digits).
    static const int maxNodeNumber;

    // The files it reads, as names in the working directory ("uzl.xml" and
    // "vtv.xml", or the network file).
    QStringList files() const;

    // Row of a node number / branch id, or -1.
    int uzlRow(int nodeNumber) const;
    int vtvRow(const QString& branchId) const;

private:
    template <class Row> void noteBadNumber(const Row& row, int col, bool node);
    template <class Row> double rowNumber(const Row& row, int col, bool node);
    template <class Row> double nodeNumber(const Row& row, int col);
    template <class Row> double branchNumber(const Row& row, int col);
    template <class Row> int keyNumber(const Row& row, int col, bool node);
    // The branches' unreadable cells until the model is whole: they follow
    // the nodes' in badNumbers, however the two files were read.
    QVector<BadNumber> m_branchBad;
    QVector<BadNumber> m_branchOther;
    void noteUnknown(const TableRowView& row, bool node);
    void noteUnknown(const QStringList&, bool) {}
    QString m_nodeFile = QStringLiteral("uzl.xml");
    QString m_branchFile = QStringLiteral("vtv.xml");
    template <class Row> void addNode(const Row& row, QSet<int>& dupNumberSet);
    template <class Row> void addBranch(const Row& row, QSet<QString>& dupIdSet);
};
