#pragma once
// A computed regime as the engine left it in "regim.xml" (or an archived
// copy of it): per-node and per-line lists in file order. Every window that
// shows or analyses a regime reads the file through this class only.

#include "tablestore.h"

#include <QMap>
#include <QString>
#include <QStringRef>
#include <QVector>

class QXmlStreamAttributes;

class ReadRegim {
public:
    // path: the complete file path. A file that cannot be opened leaves the
    // object empty; an XML error keeps what stood before it. No message:
    // cells it cannot read are in bad, and their elements are marked.
    explicit ReadRegim(const QString& path);
    ~ReadRegim();

    // A number attribute's text as the reader takes it (numberCell: a comma
    // is the point); what it cannot read is 0 here and named in bad.
    static double valueOf(const QStringRef& text);

    int nUzl = 0;              // node entries ("Nodes" elements)
    int nVtv = 0;              // line entries ("Lines" elements)
    QVector<double> unom;      // kV
    QVector<double> pl;        // MW
    QVector<double> pg;        // MW
    QVector<double> ql;        // Mvar
    QVector<double> qg;        // Mvar
    QVector<double> u;         // kV
    QVector<double> s;         // voltage angle, degrees
    QVector<double> unomV;     // kV
    QVector<double> ptk1;      // MW
    QVector<double> qtk1;      // Mvar
    QVector<double> tok1;      // A
    QVector<double> dp;        // MW
    QVector<double> dq;        // Mvar
    QVector<double> qvl;       // Mvar
    QVector<double> duvl;      // %
    QVector<double> kz;
    QVector<double> wdp;       // MWh
    QVector<double> wdq;       // Mvarh
    QVector<double> wptk;      // MWh
    QVector<double> wqtk;      // Mvarh
    QVector<double> WPxx;      // MWh
    QVector<double> WQxx;      // Mvarh
    QVector<double> dPxx;      // MW
    QVector<double> dQxx;      // Mvar
    QVector<QString> name;     // per node
    QVector<QString> nameV;    // per line
    QVector<QString> idV;      // per line
    QVector<QString> id;       // per node: the node number (nodeKey: "31" for "31.0")
    QVector<QString> Node1;    // per line: "id" of the start node
    QVector<QString> Node2;    // per line: "id" of the end node
    QVector<int> tip_uzl;      // -2 slack, 1 voltage-controlled, 0 load
    QMap<QString, int> uzlIndex; // node "id" -> node entry (last one wins)
    QMap<QString, int> vtvIndex; // line "id" -> line entry (last one wins)

    // The same counts under the names the regime windows use.
    int nNodes = 0;
    int nLines = 0;
    // True when reading stopped at an XML error (a cut-off file); the
    // entries before it are kept.
    bool damaged = false;
    // Every number cell that is not a number of ours, with the file as the
    // user knows it ("regim.xml", "regim/зима") and the element ("узел 3",
    // "ветвь 101"); an element with such a cell has no values to show.
    QVector<BadNumber> bad;
    // Attributes of no column that stand for none the reader takes ("note"):
    // named the same way, their elements read as usual.
    QVector<BadNumber> otherAttributes;
    QVector<char> nodeBad; // per node
    QVector<char> lineBad; // per line
    // True when a network node of nominal voltage network is the regime's
    // node of nominal voltage regime, as the writer stores it: above 15 kV
    // without decimals, so a 15.3 kV node written "15" is the same.
    static bool sameUnom(double network, double regime);
    bool nodeOk(int k) const { return k >= 0 && k < nodeBad.size() && !nodeBad[k]; }
    bool lineOk(int j) const { return j >= 0 && j < lineBad.size() && !lineBad[j]; }

private:
    void addNode(const QXmlStreamAttributes& attrs);
    void addLine(const QXmlStreamAttributes& attrs);
    QString nodeId(const QStringRef& text, const QStringRef& column);
    void mayMean(const QStringRef& name, const QStringRef& value, const QStringList& columns);
    NumberCells* m_cells = nullptr;  // while the constructor reads
    NumberCells* m_others = nullptr; // the same, for otherAttributes
};
