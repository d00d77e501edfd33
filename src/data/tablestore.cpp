#include "tablestore.h"

#include "dialogs.h"
#include "safefile.h"
#include "vocabulary.h"
#include "xmltext.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <climits>
#include <cmath>

ShablonTable ReadShablonXML(const QString& name, const QStringList& attrs, const QString& elem,
                            TableRead* status)
{
    ShablonTable rows;
    const QString path = Velmor_PATH + name + ".xml";
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Dialogs::warning("Отсутствует файл -" + path);
        if (status)
            *status = TableRead::Missing;
        return rows;
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == elem)
            rows.append(xmlRow(xml.attributes(), attrs));
    }
    const bool damaged = xml.hasError();
    if (damaged)
        Dialogs::warning("Файл поврежден -" + path);
    if (status)
        *status = damaged ? TableRead::Damaged : TableRead::Ok;
    return rows;
}

bool saveShablonXML(const QString& name, const QStringList& attrs, const QString& rowElem,
                    const QString& rootElem, const ShablonTable& rows, EmptyTable empty)
{
    if (rows.isEmpty() && empty == EmptyTable::Refuse) {
        Dialogs::warning("Пустая таблица -" + name);
        return false;
    }
    const QString path = Velmor_PATH + name + ".xml";
    const QString bak = Velmor_PATH + name + ".bak";
    QFile::remove(bak);
    QFile::copy(path, bak);

    SafeFile file(path);
    bool ok = file.open();
    if (ok) {
        QXmlStreamWriter xml(file.device());
        startStampedDocument(xml, rootElem);
        for (const QStringList& row : rows) {
            xml.writeEmptyElement(rowElem);
            const int n = qMin(attrs.size(), row.size());
            for (int k = 0; k < n; ++k)
                xml.writeAttribute(attrs[k], xmlSafeText(row[k]));
            if (row.size() < attrs.size())
                Dialogs::warning("Размер данных нарушен, файл -" + path);
        }
        xml.writeEndElement();
        xml.writeEndDocument();
        if (xml.hasError()) {
            file.cancel();
            ok = false;
        } else {
            ok = file.commit();
        }
    }
    if (!ok)
        Dialogs::warning("Невозможно создать файл -" + path);
    return ok;
}

QString cell(const QStringList& row, int col)
{
    return col >= 0 && col < row.size() ? row[col] : QString();
}

double cellDouble(const QStringList& row, int col)
{
    bool ok = false;
    const double v = cell(row, col).toDouble(&ok);
    // "inf" and "nan" parse, but no cell of ours means them.
    return ok && std::isfinite(v) ? v : 0.0;
}

int cellInt(const QStringList& row, int col)
{
    bool ok = false;
    const QString s = cell(row, col);
    const int v = s.toInt(&ok);
    if (ok)
        return v;
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return 0;
    // Cut toward zero, held inside the range of int.
    return int(qBound(double(INT_MIN), d, double(INT_MAX)));
}
