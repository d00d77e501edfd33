/*
 * Keeps text and names within what XML 1.0 allows, turns an element's attributes into a table row,
 * and begins a document with a stamped root. Text and names are treated differently: bad
 * characters are silently dropped from text, while one bad name makes the whole attribute set
 * fail. Both checks walk UTF-16 code units, so a surrogate pair is judged and passed over as one
 * character.
 */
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
    // A low surrogate without its high half gets here too and yields 0, since allowedBmp leaves
    // out 0xD800 to 0xDFFF.
    return allowedBmp(c.unicode()) ? 1 : 0;
}

// The name characters of XML 1.0 (fifth edition), by code point.
bool nameStartChar(uint c)
{
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z')
           || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF)
           || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF)
           || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
           || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF)
           || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0xEFFFF);
}

bool nameChar(uint c)
{
    return nameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
           || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool xmlName(const QStringRef& name)
{
    const int n = name.size();
    if (n == 0)
        return false;
    const QChar* p = name.unicode();
    for (int i = 0; i < n; ++i) {
        uint c = p[i].unicode();
        // Taken before i moves past a pair's second half, so a name beginning with a pair still
        // meets the stricter start rule.
        const bool first = i == 0;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= n || !p[i + 1].isLowSurrogate())
                return false;
            c = QChar::surrogateToUcs4(p[i], p[i + 1]);
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
        if (!(first ? nameStartChar(c) : nameChar(c)))
            return false;
    }
    return true;
}

} // namespace

bool xmlAttributeNamesOk(const QXmlStreamAttributes& a)
{
    for (const QXmlStreamAttribute& at : a)
        if (!xmlName(at.qualifiedName()))
            return false;
    return true;
}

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
    // The valid prefix is copied in one go and only the rest is filtered: "A", 0x01, "B" stops at
    // i = 1 and gives "AB".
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
    // name() is the local part, so a namespace prefix is ignored. Attributes outside attrs are
    // dropped, and one that is present but empty replaces absentText with an empty cell.
    for (const QXmlStreamAttribute& at : a) {
        // A column listed twice gets the value in both places.
        for (int j = 0; j < attrs.size(); ++j)
            if (attrs[j] == at.name())
                row[j] = at.value().toString().trimmed();
    }
    return row;
}

// Leaves the root element open for the caller to fill and close. The created stamp means two files
// with equal rows can still differ in their bytes.
void startStampedDocument(QXmlStreamWriter& xml, const QString& rootElem)
{
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(rootElem);
    xml.writeAttribute("created", QDateTime::currentDateTime().toString("dd.MM.yyyy hh:mm:ss"));
    xml.writeAttribute("modeling_authority", "TARNO");
}
