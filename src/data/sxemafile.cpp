#include "sxemafile.h"

#include "dialogs.h"
#include "safefile.h"
#include "vocabulary.h"
#include "xmltext.h"

#include <QFile>
#include <cmath>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

const QStringList attrSxNode = {"x", "y", "w", "h", "key", "xkt", "ykt", "hide"};
const QStringList attrSxLine = {"points", "key", "xkt", "ykt", "hide"};
const QStringList attrSxTransf = {"x", "y", "w", "h", "u_vn", "u_nn", "key",
                                  "rotate", "type", "xkt", "ykt", "hide"};
const QStringList attrSxTransf3 = {"x", "y", "w", "h", "u_vn", "u_sn", "u_nn", "key",
                                   "key2", "key3", "rotate", "type", "xkt", "ykt", "hide"};
const QStringList attrSxText = {"x", "y", "name", "color", "font", "size", "rotate"};

namespace {

const QString fileName = QStringLiteral("Sxema_base.xml");
const QString bakName = QStringLiteral("Sxema_base.bak");
const QString rootElem = QStringLiteral("OS_sxemes");

struct Kind {
    QString elem;
    const QStringList* attrs;
    ShablonTable SxemaLin::*rows;
};

// File order of the element kinds.
const Kind kinds[] = {
    {QStringLiteral("Node"), &attrSxNode, &SxemaLin::nodes},
    {QStringLiteral("Line"), &attrSxLine, &SxemaLin::lines},
    {QStringLiteral("Transf"), &attrSxTransf, &SxemaLin::transf},
    {QStringLiteral("Transf_3"), &attrSxTransf3, &SxemaLin::transf3},
    {QStringLiteral("static-text"), &attrSxText, &SxemaLin::texts},
};

} // namespace

ReadSxem::ReadSxem(bool warnDamaged)
{
    const QString path = Velmor_PATH + fileName;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        const QXmlStreamAttributes a = xml.attributes();
        if (name == rootElem) {
            if (a.hasAttribute("background-color"))
                background = a.value("background-color").toString().trimmed();
            continue;
        }
        for (const Kind& k : kinds) {
            if (name != k.elem)
                continue;
            (this->*k.rows).append(xmlRow(a, *k.attrs));
            break;
        }
    }
    if (xml.hasError()) {
        // The editor would save the rest as the whole diagram.
        status = SxemaRead::Damaged;
        if (warnDamaged)
            Dialogs::warning("Файл поврежден -" + path);
    } else {
        status = SxemaRead::Ok;
    }
}

int sxWhole(const QStringList& row, int col)
{
    return qBound(-sxWholeLimit, cellInt(row, col), sxWholeLimit);
}

double sxReal(const QStringList& row, int col)
{
    return cellDouble(row, col);
}

QVector<QPointF> sxPathPoints(const QString& text)
{
    QVector<QPointF> pts;
    for (const QString& part : text.split(' ')) {
        const QStringList xy = part.split(',');
        if (xy.size() != 2)
            continue;
        const float x = xy[0].toFloat(), y = xy[1].toFloat();
        if (std::isfinite(x) && std::isfinite(y))
            pts.append(QPointF(x, y));
    }
    return pts;
}

bool saveSxemaXML(SxemaLin rec)
{
    const QString path = Velmor_PATH + fileName;
    const QString bak = Velmor_PATH + bakName;
    QFile::remove(bak);
    QFile::copy(path, bak);

    QByteArray out;
    QXmlStreamWriter xml(&out);
    startStampedDocument(xml, rootElem);
    xml.writeAttribute("background-color", xmlSafeText(rec.background));
    for (const Kind& k : kinds) {
        const QStringList& attrs = *k.attrs;
        for (const QStringList& row : rec.*k.rows) {
            xml.writeEmptyElement(k.elem);
            const int n = qMin(attrs.size(), row.size());
            for (int j = 0; j < n; ++j)
                xml.writeAttribute(attrs[j], xmlSafeText(row[j]));
        }
    }
    xml.writeEndElement();
    xml.writeEndDocument();

    if (xml.hasError() || !writeFileSafely(path, out)) {
        Dialogs::warning("Невозможно создать файл -" + path);
        return false;
    }
    Dialogs::information("Данные сохранены");
    return true;
}
