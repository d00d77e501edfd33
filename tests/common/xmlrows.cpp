/*
 * Pulls attribute values out of XML with a plain stream reader; xmlColumn and xmlCount both go
 * through xmlRows, which matches elements at any depth.
 */
#include "xmlrows.h"

#include <QXmlStreamReader>

QVector<QStringList> xmlRows(const QByteArray& xml, const QString& elem, const QStringList& attrs)
{
    QVector<QStringList> out;
    QXmlStreamReader r(xml);
    // atEnd also turns true on malformed XML, so rows read before the error are still returned.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == elem) {
            QStringList row;
            for (const QString& a : attrs)
                row << r.attributes().value(a).toString();
            out << row;
        }
    }
    return out;
}

QStringList xmlColumn(const QByteArray& xml, const QString& elem, const QString& attr)
{
    QStringList out;
    for (const QStringList& r : xmlRows(xml, elem, {attr}))
        out << r.first();
    return out;
}

int xmlCount(const QByteArray& xml, const QString& elem)
{
    return xmlRows(xml, elem, {}).size();
}
