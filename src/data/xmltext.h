#pragma once
// Text and rows as our flat XML files hold them.

#include <QString>
#include <QStringList>

class QXmlStreamAttributes;
class QXmlStreamWriter;

// Drops the characters XML 1.0 forbids (control characters other than tab,
// line feed and carriage return, lone surrogates, U+FFFE and U+FFFF), so that
// a written file can always be read back whole.
QString xmlSafeText(const QString& text);

// One table row from an element's attributes, in the order of attrs: values
// trimmed, attributes the element lacks set to absentText, others ignored.
QStringList xmlRow(const QXmlStreamAttributes& a, const QStringList& attrs,
                   const QString& absentText = QString());

// Opens an indented document with the root element and the stamp every
// table file carries ("created" now, "modeling_authority").
void startStampedDocument(QXmlStreamWriter& xml, const QString& rootElem);

// Whether every attribute of a start element has a name XML 1.0 allows. The
// toolkit's reader takes a control character inside a name ("B\vC") without
// an error, and such a column would read as empty.
bool xmlAttributeNamesOk(const QXmlStreamAttributes& a);
