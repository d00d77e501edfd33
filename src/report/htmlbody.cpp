/*
 * Builds a report page as one string and hands it to writeFileSafely in a single call, after the
 * caller has turned the data into table rows. HtmlBody adds the fixed markup around those rows,
 * and htmlPagePath gives it the target, so writer and viewer agree on the file. Nothing here calls
 * htmlEscape: cells must be escaped while the rows are being built.
 */
#include "htmlbody.h"

#include "safefile.h"
#include "vocabulary.h"

QString htmlPagePath(const QString& name)
{
    // The file name goes through osFileName while the page shows the title unchanged, so the two
    // can differ.
    return Velmor_PATH + "html/" + osFileName(name) + ".html";
}

bool HtmlBody(const QString& name, const QString& period, const QStringList& rows)
{
    QString page;
    page += "<html>\n";
    page += "<head>";
    page += "<title>" + name + "</title>";
    page += "<meta name='qrichtext' content='1' />";
    page += "<meta http-equiv='Content-Type' content='text/html; charset=UTF-8' />";
    page += "<style type='text/css'>p, li { white-space: pre-wrap; } </style>";
    page += "</head><body>";
    page += "<caption><h1 align = 'center'>Программа расчета потерь электроэнергии в основных сетях Velmor</h1>";
    page += "<caption><h2 align = 'center'>Версия " + VelmorVersion + ".</h2>\n";
    page += "<caption><h2 align = 'center'>" + name + " </h2>";
    if (!period.isEmpty())
        page += "<caption><h2 align = 'left'>Расчетный период: " + period + "</h2>";
    page += "<body style = 'font-size:11pt; font-weight:400; font-style:normal; "
            "text-decoration:none; background-color: #FFFFFF'>";
    page += "<table border='1' bgcolor='#DEECFC' align='center' width='100%' cellspacing='0' "
            "cellpadding ='2'>\n";
    page += "<tr>";
    for (const QString& row : rows)
        page += row;
    page += "</body>";
    page += "</html>";
    return writeFileSafely(htmlPagePath(name), page.toUtf8());
}

QString htmlEscape(const QString& text)
{
    QString out;
    // Leaves an eighth of spare room for entities: 800 characters reserve 900. A text with more of
    // them still fits, as the string grows.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        // One pass over the source, so the ampersand of an entity just written is not escaped
        // again: a<b&c gives a&lt;b&amp;c. Calling this twice on one text would turn &lt; into
        // &amp;lt;.
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}
