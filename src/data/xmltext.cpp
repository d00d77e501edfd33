#include "xmltext.h"

#include <QDateTime>
#include <QXmlStreamAttributes>
#include <QXmlStreamWriter>

namespace {

bool allowedBmp(ushort c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
           || (c >= 0xE000 && c <= 0xFFFD);
}

// Length of the valid character at i (1 or 2 code units), or 0.
int validAt(const QString& s, int i)
{
    const QChar c = s.at(i);
    if (c.isHighSurrogate())
        return i + 1 < s.size() && s.at(i + 1).isLowSurrogate() ? 2 : 0;
    return allowedBmp(c.unicode()) ? 1 : 0;
}

} // namespace

QString xmlSafeText(const QString& text)
{
    int i = 0;
    while (i < text.size()) {
        const int n = validAt(text, i);
        if (n == 0)
            break;
        i += n;
    }
    if (i == text.size())
        return text; // the usual case: shared, not copied
    QString out = text.left(i);
    while (i < text.size()) {
        const int n = validAt(text, i);
        if (n == 0) {
            ++i;
            continue;
        }
        out += text.midRef(i, n);
        i += n;
    }
    return out;
}

QStringList xmlRow(const QXmlStreamAttributes& a, const QStringList& attrs,
                   const QString& absentText)
{
    QStringList row;
    row.reserve(attrs.size());
    for (int j = 0; j < attrs.size(); ++j)
        row << absentText;
    for (const QXmlStreamAttribute& at : a) {
        // A column listed twice gets the value in both places.
        for (int j = 0; j < attrs.size(); ++j)
            if (attrs[j] == at.name())
                row[j] = at.value().toString().trimmed();
    }
    return row;
}

void startStampedDocument(QXmlStreamWriter& xml, const QString& rootElem)
{
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(rootElem);
    xml.writeAttribute("created", QDateTime::currentDateTime().toString("dd.MM.yyyy hh:mm:ss"));
    xml.writeAttribute("modeling_authority", "TARNO");
}
