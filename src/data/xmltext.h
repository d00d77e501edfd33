#pragma once
// Text as an XML 1.0 document may hold it.

#include <QString>

// Drops the characters XML 1.0 forbids (control characters other than tab,
// line feed and carriage return, lone surrogates, U+FFFE and U+FFFF), so that
// a written file can always be read back whole.
QString xmlSafeText(const QString& text);
