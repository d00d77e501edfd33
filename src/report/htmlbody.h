#pragma once
// Report pages: every report is one HTML page in the folder "html" of the
// working directory, named after its title.

#include <QString>
#include <QStringList>

// Writes Velmor_PATH + "html/" + name + ".html" (UTF-8): the fixed head and
// captions, the period caption unless period is empty, the opened report
// table and its first row, then rows verbatim and the end of the page.
// The caller's first row element holds the header cells and closes that row;
// the caller also closes the table. Title and period go in as they are.
// The page replaces an older one only when it was written completely; false
// means the old page (if any) is still there and must not be shown as the
// new result. Shows nothing.
bool HtmlBody(const QString& name, const QString& period, const QStringList& rows);

// Path of the page of that title, as HtmlBody writes it and the viewer reads it.
QString htmlPagePath(const QString& name);

// Makes user data (names, ids) safe inside a table cell or a quoted
// attribute value: & < > " ' become entities. Cut a text (a link id to its
// 32 characters) before escaping it, never after.
QString htmlEscape(const QString& text);
