#include "pagepieces.h"

#include <QVector>

namespace {

// Position of the next tag `name` ("<tr", "<table") in [from, end), or -1.
int nextTag(const QString& html, const QString& name, int from, int end)
{
    for (int p = html.indexOf(name, from, Qt::CaseInsensitive); p >= 0 && p < end;
         p = html.indexOf(name, p + 1, Qt::CaseInsensitive)) {
        const int after = p + name.size();
        if (after >= html.size())
            return -1;
        const QChar c = html.at(after);
        if (c == '>' || c.isSpace())
            return p;
    }
    return -1;
}

struct Table {
    int start = -1;       // "<table"
    int openEnd = -1;     // after the opening tag's ">"
    int end = -1;         // "</table>", or the end of the page
    int endTagEnd = -1;   // after "</table>"
    QVector<int> rows;    // each "<tr"
};

QVector<Table> tables(const QString& html)
{
    QVector<Table> r;
    int from = 0;
    while (true) {
        Table t;
        t.start = nextTag(html, "<table", from, html.size());
        if (t.start < 0)
            break;
        t.openEnd = html.indexOf('>', t.start);
        if (t.openEnd < 0)
            break;
        ++t.openEnd;
        t.end = html.indexOf("</table>", t.openEnd, Qt::CaseInsensitive);
        if (t.end < 0) {
            t.end = html.size();
            t.endTagEnd = html.size();
        } else {
            t.endTagEnd = t.end + 8;
        }
        for (int p = nextTag(html, "<tr", t.openEnd, t.end); p >= 0; p = nextTag(html, "<tr", p + 3, t.end))
            t.rows << p;
        r << t;
        from = t.endTagEnd;
    }
    return r;
}

// The last "<body ...>" tag before `pos`: its style (font size and weight)
// must reach every piece.
QString bodyTag(const QString& html, int pos)
{
    int p = -1;
    for (int q = nextTag(html, "<body", 0, pos); q >= 0; q = nextTag(html, "<body", q + 5, pos))
        p = q;
    if (p < 0)
        return "<body>";
    const int e = html.indexOf('>', p);
    return e < 0 ? QString("<body>") : html.mid(p, e + 1 - p);
}

bool onlyClosingTags(QString s)
{
    s.remove("</body>", Qt::CaseInsensitive);
    s.remove("</html>", Qt::CaseInsensitive);
    return s.trimmed().isEmpty();
}

} // namespace

PagePieces cutPage(const QString& html, int rowsPerPiece)
{
    PagePieces out;
    out.first = html;
    const QVector<Table> all = tables(html);
    int longest = -1;
    for (int i = 0; i < all.size(); ++i)
        if (longest < 0 || all[i].rows.size() > all[longest].rows.size())
            longest = i;
    if (longest < 0 || rowsPerPiece < 1 || all[longest].rows.size() <= 2 * rowsPerPiece)
        return out;
    const Table& t = all[longest];
    const int n = t.rows.size();
    const auto rowText = [&](int i) {
        const int e = i + 1 < n ? t.rows[i + 1] : t.end;
        return html.mid(t.rows[i], e - t.rows[i]);
    };
    // A row spanning into the next piece would lose its cells there.
    const int laterRows = t.rows[rowsPerPiece];
    if (html.midRef(laterRows, t.end - laterRows).contains(QLatin1String("rowspan"), Qt::CaseInsensitive))
        return out;

    const QString close = "</table></body></html>";
    // The page's head carries its style sheet, which decides how blanks
    // between tags are read.
    const int headEnd = html.indexOf("</head>", 0, Qt::CaseInsensitive);
    const QString head = headEnd >= 0 && headEnd < t.start ? html.left(headEnd + 7) : QString("<html>");
    out.pageTag = head + bodyTag(html, t.start);
    out.tableTag = html.mid(t.start, t.openEnd - t.start);
    out.first = html.left(t.rows[rowsPerPiece]) + close;
    for (int k = rowsPerPiece; k < n; k += rowsPerPiece) {
        const int e = k + rowsPerPiece < n ? t.rows[k + rowsPerPiece] : t.end;
        out.rest << html.mid(t.rows[k], e - t.rows[k]);
    }
    const QString tail = html.mid(t.endTagEnd);
    if (!onlyClosingTags(tail))
        out.tail = out.pageTag + tail;

    // The first piece and about as many rows again, spread over the table.
    QString sample = html.left(t.rows[rowsPerPiece]);
    const int step = qMax(1, (n - rowsPerPiece) / rowsPerPiece);
    int last = 0;
    for (int i = rowsPerPiece + step - 1; i < n; i += step)
        sample += rowText(last = i);
    if (last != n - 1)
        sample += rowText(n - 1);
    out.sample = sample + close;
    return out;
}
