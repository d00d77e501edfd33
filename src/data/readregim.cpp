#include "readregim.h"
#include "filenews.h"

#include "vocabulary.h"
#include "xmltext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <QtGlobal>
#include <climits>
#include <cmath>

namespace {

typedef QVector<double> ReadRegim::*NumList;

// The file as the user finds it: "regim.xml", or "regim/" and the name of
// an archived copy.
QString shownName(const QString& path)
{
    if (!Velmor_PATH.isEmpty() && path.startsWith(Velmor_PATH))
        return path.mid(Velmor_PATH.size());
    const QFileInfo f(path);
    const QString dir = f.dir().dirName();
    return dir == QLatin1String("regim") ? dir + "/" + f.fileName() : f.fileName();
}

const QHash<QString, NumList>& nodeNumbers()
{
    static const QHash<QString, NumList> h{
        {"unom", &ReadRegim::unom}, {"u", &ReadRegim::u},       {"s", &ReadRegim::s},
        {"pg", &ReadRegim::pg},     {"qg", &ReadRegim::qg},     {"pl", &ReadRegim::pl},
        {"ql", &ReadRegim::ql},     {"dPxx", &ReadRegim::dPxx}, {"dQxx", &ReadRegim::dQxx},
        {"WPxx", &ReadRegim::WPxx}, {"WQxx", &ReadRegim::WQxx},
    };
    return h;
}

const QHash<QString, NumList>& lineNumbers()
{
    static const QHash<QString, NumList> h{
        {"unom", &ReadRegim::unomV}, {"ptk1", &ReadRegim::ptk1}, {"qtk1", &ReadRegim::qtk1},
        {"tok1", &ReadRegim::tok1},  {"dp", &ReadRegim::dp},     {"dq", &ReadRegim::dq},
        {"qvl", &ReadRegim::qvl},    {"duvl", &ReadRegim::duvl}, {"kz", &ReadRegim::kz},
        {"wptk", &ReadRegim::wptk},  {"wqtk", &ReadRegim::wqtk}, {"wdp", &ReadRegim::wdp},
        {"wdq", &ReadRegim::wdq},
    };
    return h;
}

// Attributes the writer puts that the reader does not take.
const QStringList& nodeOthers()
{
    static const QStringList l{"id", "name", "tip_uzl"};
    return l;
}

const QStringList& lineOthers()
{
    static const QStringList l{"id", "name", "Node1", "Node2", "tok2", "imax"};
    return l;
}

// The list an attribute of numbers goes to, and its name as a column,
// found without a copy of the name: tens of thousands of elements.
struct NumColumn {
    QString name;
    NumList list;
};
typedef QVector<NumColumn> NumColumns;

NumColumns flat(const QHash<QString, NumList>& numbers)
{
    NumColumns out;
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
        out.append({it.key(), it.value()});
    return out;
}

const NumColumns& nodeColumns()
{
    static const NumColumns c = flat(nodeNumbers());
    return c;
}

const NumColumns& lineColumns()
{
    static const NumColumns c = flat(lineNumbers());
    return c;
}

const NumList* numbersOf(const NumColumns& numbers, const QStringRef& name, const QString** column)
{
    for (const NumColumn& c : numbers)
        if (c.name.size() == name.size() && c.name == name) {
            *column = &c.name;
            return &c.list;
        }
    return nullptr;
}

bool listed(const QStringList& names, const QStringRef& name)
{
    for (const QString& n : names)
        if (n == name)
            return true;
    return false;
}

// Every attribute of an element kind, for the name of one that is none.
QStringList allOf(const QHash<QString, NumList>& numbers, const QStringList& others)
{
    QStringList all = others;
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
        all << it.key();
    return all;
}

} // namespace

ReadRegim::ReadRegim(const QString& path)
{
    NumberCells cells(shownName(path));
    NumberCells others(cells.file());
    m_cells = &cells;
    m_others = &others;
    FileNews::noteRead(path);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QXmlStreamReader xml(&file);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            // A name the reader let through would read as no attribute and
            // leave its value 0: the file is damaged, as a table would be.
            if (!xmlAttributeNamesOk(xml.attributes())) {
                xml.raiseError(QStringLiteral("Invalid XML name."));
                break;
            }
            if (xml.name() == QLatin1String("Nodes"))
                addNode(xml.attributes());
            else if (xml.name() == QLatin1String("Lines"))
                addLine(xml.attributes());
        }
        damaged = xml.hasError();
    }
    m_cells = m_others = nullptr;
    bad = cells.bad();
    otherAttributes = others.bad();
    nUzl = nNodes = id.size();
    nVtv = nLines = idV.size();
}

ReadRegim::~ReadRegim() = default;

double ReadRegim::valueOf(const QStringRef& text)
{
    double v = 0;
    numberCell(text, v);
    return v;
}

bool ReadRegim::sameUnom(double network, double regime)
{
    // Equal numbers write equal texts; a regime of the network's own
    // values is compared without writing them.
    if (network == regime)
        return true;
    const int d = network > 15 ? 0 : 1;
    return QString::number(network == 0 ? 0.0 : network, 'f', d)
           == QString::number(regime == 0 ? 0.0 : regime, 'f', d);
}

// A node's key by the tables' rule: "31.0" is node 31, as the network
// and the diagram know it; a text that is no node number is named.
QString ReadRegim::nodeId(const QStringRef& text, const QStringRef& column)
{
    int v = 0;
    if (nodeNumberCell(text, v) == CellNumber::Bad)
        m_cells->refuse(column.toString(), text.toString(), QStringLiteral("Неверный номер узла"));
    return nodeKey(text);
}

// An attribute of no column that may stand for one read here ("U" for "u")
// would leave that value 0: named, and its element has no values to show.
// Any other is named too, as the writer never writes it, and changes nothing.
void ReadRegim::mayMean(const QStringRef& name, const QStringRef& value, const QStringList& columns)
{
    const QString meant = meantColumn(name, columns);
    const bool read = !meant.isEmpty() && meant != QLatin1String("tok2") && meant != QLatin1String("imax");
    (read ? m_cells : m_others)->unknown(name.toString(), value.toString(), columns);
}

void ReadRegim::addNode(const QXmlStreamAttributes& attrs)
{
    const int k = id.size();
    for (auto it = nodeNumbers().cbegin(); it != nodeNumbers().cend(); ++it)
        (this->*it.value()).append(0.0);
    tip_uzl.append(0);
    id.append(QString());
    name.append(QString());
    nodeBad.append(0);
    // The row is named after all attributes are seen: "id" may come last.
    const int before = m_cells->bad().size();
    const QString row = QStringLiteral("узел ") + attrs.value(QLatin1String("id")).toString();
    m_cells->row(row);
    m_others->row(row);

    for (const QXmlStreamAttribute& a : attrs) {
        const QStringRef n = a.name();
        if (n == QLatin1String("id")) {
            id[k] = nodeId(a.value(), n);
            uzlIndex[id[k]] = k;
        } else if (n == QLatin1String("name")) {
            name[k] = a.value().toString();
        } else if (n == QLatin1String("tip_uzl")) {
            tip_uzl[k] = m_cells->whole(a.value(), n.toString());
        } else {
            const QString* column = nullptr;
            if (const NumList* list = numbersOf(nodeColumns(), n, &column))
                (this->*(*list))[k] = m_cells->number(a.value(), *column);
            else
                mayMean(n, a.value(), allOf(nodeNumbers(), nodeOthers()));
        }
    }
    nodeBad[k] = m_cells->bad().size() > before;
}

void ReadRegim::addLine(const QXmlStreamAttributes& attrs)
{
    const int j = idV.size();
    for (auto it = lineNumbers().cbegin(); it != lineNumbers().cend(); ++it)
        (this->*it.value()).append(0.0);
    idV.append(QString());
    nameV.append(QString());
    Node1.append(QString());
    Node2.append(QString());
    lineBad.append(0);
    const int before = m_cells->bad().size();
    const QString row = QStringLiteral("ветвь ") + attrs.value(QLatin1String("id")).toString();
    m_cells->row(row);
    m_others->row(row);

    for (const QXmlStreamAttribute& a : attrs) {
        const QStringRef n = a.name();
        if (n == QLatin1String("id")) {
            idV[j] = a.value().toString();
            vtvIndex[idV[j]] = j;
        } else if (n == QLatin1String("name")) {
            nameV[j] = a.value().toString();
        } else if (n == QLatin1String("Node1")) {
            Node1[j] = nodeId(a.value(), n);
        } else if (n == QLatin1String("Node2")) {
            Node2[j] = nodeId(a.value(), n);
        } else {
            const QString* column = nullptr;
            if (const NumList* list = numbersOf(lineColumns(), n, &column))
                (this->*(*list))[j] = m_cells->number(a.value(), *column);
            else if (!listed(lineOthers(), n))
                mayMean(n, a.value(), allOf(lineNumbers(), lineOthers()));
        }
    }
    lineBad[j] = m_cells->bad().size() > before;
}
