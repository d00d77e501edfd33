#include "netfile.h"

#include "dialogs.h"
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

    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const int kind = rowElems.indexOf(xml.name().toString());
        if (kind < 0)
            continue;
        tables[kind].append(xmlRow(xml.attributes(), *attrLists[kind]));
    }
    // A partly read file must not replace whole working tables.
    if (xml.hasError()) {
        Dialogs::warning("Файл поврежден -" + path);
        return false;
    }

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
