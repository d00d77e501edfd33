/*
 * Prepares a working directory for main-window tests and turns XML and recorded dialogs into
 * string lists that a test can compare directly.
 */
#include "helper_app.h"

#include <QXmlStreamReader>

bool copyDemo(TestWorkDir& wd)
{
    return wd.copyFixture("../../demo", ".");
}

QStringList elementAttributes(const QByteArray& xml, const QString& elem)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == elem) {
            QStringList out;
            for (const QXmlStreamAttribute& a : r.attributes())
                out << a.name().toString() + "=" + a.value().toString();
            return out;
        }
    }
    // Reached when the element never came before the end or a parse error; atEnd is true after an
    // error too.
    return QStringList();
}

QStringList reportNames(const DialogRecorder& rec)
{
    QStringList out;
    for (const RecordedDialog& d : rec.dialogs)
        if (d.kind == "report")
            out << d.text;
    return out;
}
