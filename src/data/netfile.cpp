#include "netfile.h"

#include "badcells.h"
#include "dialogs.h"
#include "nettables.h"
#include "reftables.h"
#include "safefile.h"
#include "vocabulary.h"
#include "xmltext.h"

#include <QFile>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

const QStringList attrCoord = {"number", "Xk", "Yk", "Bus_H"};

namespace {

enum Group { Nodes, Branches, Wires, Windings, Korona, Regions, GroupCount };

const QString coordTable = QStringLiteral("coord");
const QString coordRow = QStringLiteral("Coord");
const QString coordRoot = QStringLiteral("net_coord");

// The reference tables go back under the roots of their network groups.
NetGroupInfo refGroup(const RefTableInfo& t)
{
    return {t.netGroup, t.rowElem, t.name, t.netGroup, t.attrs};
}

// The file as the user finds it: "net/Север.xml" under the working
// directory, the whole path elsewhere.
QString shownNetFile(const QString& path)
{
    return path.startsWith(Velmor_PATH) ? path.mid(Velmor_PATH.size()) : path;
}

// The row just read of kind, as the user finds it: a node or a branch by
// its key, any other row by its place among the rows of its kind.
QString netRowName(int kind, const QString& rowElem, const ShablonTable& rows)
{
    if (kind == Nodes)
        return "узел " + nodeKey(cell(rows.last(), UzlCol::number));
    if (kind == Branches)
        return "ветвь " + cell(rows.last(), VtvCol::id);
    return rowElem + ", строка " + QString::number(rows.size());
}

} // namespace

const QVector<NetGroupInfo>& netGroups()
{
    static const QVector<NetGroupInfo> groups = {
        {"Nodes", "Node", "uzl", "Nodes", &attrUzl},
        {"Branches", "Branch", "vtv", "Branches", &attrVtv},
        refGroup(katLinTable),
        refGroup(katTrTable),
        refGroup(koronaTable),
        refGroup(regionTable),
    };
    return groups;
}

ShablonTable readCoord(TableRead* status)
{
    return ReadShablonXML(coordTable, attrCoord, coordRow, status);
}

bool CreateNet(const QString& path)
{
    const QVector<NetGroupInfo>& groups = netGroups();
    QVector<ShablonTable> tables;
    bool damaged = false;
    for (const NetGroupInfo& g : groups) {
        TableRead st = TableRead::Ok;
        tables.append(ReadShablonXML(g.table, *g.attrs, g.rowElem, &st));
        damaged = damaged || st == TableRead::Damaged;
    }
    // A half-read table would make a network file that looks complete.
    if (damaged) {
        Dialogs::warning("Невозможно создать файл -" + path);
        return false;
    }

    QByteArray out;
    QXmlStreamWriter xml(&out);
    startStampedDocument(xml, QStringLiteral("Net"));
    for (int g = 0; g < groups.size(); ++g) {
        const QStringList& attrs = *groups[g].attrs;
        xml.writeStartElement(groups[g].group);
        for (const QStringList& row : tables[g]) {
            xml.writeEmptyElement(groups[g].rowElem);
            for (int k = 0; k < attrs.size(); ++k)
                xml.writeAttribute(attrs[k], xmlSafeText(cell(row, k)));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();

    if (xml.hasError() || !writeFileSafely(path, out)) {
        Dialogs::warning("Невозможно создать файл -" + path);
        return false;
    }
    return true;
}

bool LoadNet(const QString& path, const std::function<bool()>& mayWrite)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Dialogs::warning("Отсутствует файл -" + path);
        return false;
    }
    const QByteArray data = file.readAll();
    const bool readOk = file.error() == QFileDevice::NoError;
    file.close();
    if (!readOk) {
        Dialogs::warning("Отсутствует файл -" + path);
        return false;
    }

    // Kinds 0..5 are the network groups, kind 6 the coordinates.
    const QVector<NetGroupInfo>& groups = netGroups();
    QStringList rowElems;
    QVector<const QStringList*> attrLists;
    for (const NetGroupInfo& g : groups) {
        rowElems << g.rowElem;
        attrLists << g.attrs;
    }
    rowElems << coordRow;
    attrLists << &attrCoord;
    const int coordKind = GroupCount;
    QVector<ShablonTable> tables(rowElems.size());

    QVector<BadNumber> meant, other;
    const QString shown = shownNetFile(path);
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const int kind = rowElems.indexOf(xml.name().toString());
        if (kind < 0)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // A name the reader let through would leave its column empty.
        if (!xmlAttributeNamesOk(a)) {
            xml.raiseError(QStringLiteral("Invalid XML name."));
            break;
        }
        const QStringList& attrs = *attrLists[kind];
        tables[kind].append(xmlRow(a, attrs));
        for (const QXmlStreamAttribute& at : a) {
            if (attrs.contains(at.name().toString()))
                continue;
            const BadNumber b = unknownAttribute(shown, netRowName(kind, rowElems[kind], tables[kind]),
                                                 at.name().toString(), at.value().toString(),
                                                 attrs);
            (b.meant.isEmpty() ? other : meant).append(b);
        }
    }
    // A partly read file must not replace whole working tables.
    if (xml.hasError()) {
        Dialogs::warning("Файл поврежден -" + path);
        return false;
    }
    // A look-alike of a column would load that column empty: the old
    // network stays whole.
    if (!meant.isEmpty()) {
        Dialogs::warning(tellBadCells(meant + other, QStringLiteral("Сеть не загружена")));
        return false;
    }
    if (!other.isEmpty())
        Dialogs::warning(tellOtherAttributes(other));

    struct Write {
        QString table, rowElem, root;
        const QStringList* attrs;
        int kind;
    };
    QVector<Write> writes;
    for (int g : {Nodes, Branches, Korona, Regions, Wires, Windings})
        writes.append({groups[g].table, groups[g].rowElem, groups[g].tableRoot, groups[g].attrs, g});
    if (!tables[coordKind].isEmpty())
        writes.append({coordTable, coordRow, coordRoot, &attrCoord, coordKind});

    if (mayWrite && !mayWrite())
        return false;
    // Half a network is worse than the old one: every table is written,
    // or none.
    TableSetWriter set;
    for (const Write& w : writes) {
        const ShablonTable& rows = tables[w.kind];
        if (rows.isEmpty()) {
            Dialogs::warning("Пустая таблица -" + w.table);
            continue;
        }
        set.addTable(w.table, *w.attrs, w.rowElem, w.root, rows);
    }
    if (!set.commit())
        return false;
    return true;
}
