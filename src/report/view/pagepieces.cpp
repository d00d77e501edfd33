/*
 * Works on the markup as plain text, by offsets, without building a document. The cutting side
 * lists the page's tables with their row starts, takes the one with the most rows and slices the
 * string at those starts, so that a row stays in one piece. From the same offsets it gathers a
 * sample of rows for measuring column widths. The text reader is separate: one pass over the rows
 * with a few flags for cell, line start and pending blank, giving up at markup it does not know.
 */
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
        // The name must end here, or "<tr" would also match "<track>".
        if (c == '>' || c.isSpace())
            return p;
    }
    return -1;
}

// Offsets into the page's string, valid as long as that string is unchanged; the row starts lie
// between openEnd and end, in ascending order.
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
            // An unclosed table runs to the end of the page, which leaves nothing to follow it.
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

// Takes its own copy to strip, so a page ending in "</body></html>" and blanks gets no tail page.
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
    // With 200 rows per piece, 400 rows stay whole and 401 are cut. Past this check
    // t.rows[rowsPerPiece] exists, which the slicing below relies on, and the step's divisor is
    // not zero.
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
    // The word anywhere in the later rows, even in a cell's text, keeps the page whole; the first
    // piece's own rows are not searched.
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
    out.firstRows = html.mid(t.openEnd, t.rows[rowsPerPiece] - t.openEnd);
    // 450 rows at 200 a piece give two later pieces, rows 200 to 399 and 400 to 449; the last one
    // ends at the table's end.
    for (int k = rowsPerPiece; k < n; k += rowsPerPiece) {
        const int e = k + rowsPerPiece < n ? t.rows[k + rowsPerPiece] : t.end;
        out.rest << html.mid(t.rows[k], e - t.rows[k]);
    }
    // The lead, tableTag, firstRows, the rest in order, the table's closing tag and the trail put
    // the page's markup together again.
    out.lead = html.left(t.start);
    out.trail = html.mid(t.endTagEnd);
    const QString tail = html.mid(t.endTagEnd);
    if (!onlyClosingTags(tail))
        out.tail = out.pageTag + tail;

    // The first piece and about as many rows again, spread over the table.
    QString sample = html.left(t.rows[rowsPerPiece]);
    QString spread;
    // For 1000 rows at 200 a piece the step is 4: rows 203, 207 and so on to 999, 200 in all.
    const int step = qMax(1, (n - rowsPerPiece) / rowsPerPiece);
    int last = 0;
    for (int i = rowsPerPiece + step - 1; i < n; i += step)
        spread += rowText(last = i);
    // The stride can miss the table's end: of 1002 rows it stops at 999, so row 1001 is added
    // here.
    if (last != n - 1)
        spread += rowText(n - 1);
    out.sample = sample + spread + close;
    out.sampleRows = out.firstRows + spread;
    return out;
}

// Blanks are held back until the next character shows whether they count: "<td> a  b
// </td><td>c</td>" reads as a newline, "a b", a newline and "c", with a blank kept after "b" when
// trailingBlank is set. `out` is written on success alone.
bool rowsText(const QString& rows, bool trailingBlank, QString* out)
{
    static const QStringList inlineTags{"span", "a", "font", "b", "i", "u", "strong", "em", "small", "big",
                                        "sub", "sup", "nobr", "s", "code"};
    QString text;
    text.reserve(rows.size() / 2);
    bool inCell = false;
    bool lineStart = true; // no blank kept at the start of a line
    bool blank = false;    // a blank waits for the next character
    const auto put = [&](QChar ch) {
        if (blank && !lineStart)
            text += QLatin1Char(' ');
        blank = false;
        text += ch;
        lineStart = false;
    };
    // Harmless when no cell is open, so an opening tag can also end a cell whose closing tag was
    // left out.
    const auto endCell = [&] {
        if (inCell && blank && trailingBlank && !lineStart)
            text += QLatin1Char(' ');
        blank = false;
        inCell = false;
    };
    const int n = rows.size();
    for (int i = 0; i < n;) {
        const QChar ch = rows.at(i);
        if (ch == '<') {
            const int e = rows.indexOf('>', i);
            if (e < 0)
                return false;
            const QStringRef tag = rows.midRef(i + 1, e - i - 1);
            i = e + 1;
            if (tag.startsWith('!'))
                continue;
            const bool closing = tag.startsWith('/');
            int a = closing ? 1 : 0;
            int b = a;
            while (b < tag.size() && tag.at(b).isLetterOrNumber())
                ++b;
            const QString name = tag.mid(a, b - a).toString().toLower();
            if (name == "td" || name == "th") {
                endCell();
                if (!closing) {
                    text += QLatin1Char('\n');
                    inCell = true;
                    lineStart = true;
                }
            } else if (name == "tr") {
                endCell();
            } else if (name == "br") {
                if (!inCell)
                    return false;
                // A blank before the break is dropped whatever trailingBlank says.
                blank = false;
                text += QLatin1Char('\n');
                lineStart = true;
            } else if (name == "p" && closing) {
                // Closes the text run: blanks after it lead nothing.
                if (blank && trailingBlank && !lineStart)
                    text += QLatin1Char(' ');
                blank = false;
                lineStart = true;
            } else if (!inlineTags.contains(name)) {
                // An unlisted tag might change the lines, so the reading fails instead of
                // guessing.
                return false;
            }
            continue;
        }
        ++i;
        if (!inCell) {
            if (!ch.isSpace())
                return false;
            continue;
        }
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
            blank = true;
            continue;
        }
        // The index already stands past the ampersand. A no-break space goes straight to put, so
        // two in a row stay two where plain blanks would become one. Numeric references end the
        // reading.
        if (ch == '&') {
            const int e = rows.indexOf(';', i);
            if (e < 0 || e - i > 8)
                return false;
            const QString name = rows.mid(i, e - i);
            i = e + 1;
            if (name == "amp")
                put('&');
            else if (name == "lt")
                put('<');
            else if (name == "gt")
                put('>');
            else if (name == "quot")
                put('"');
            else if (name == "apos")
                put('\'');
            else if (name == "nbsp")
                put(' '); // as the plain text reads a no-break space
            else
                return false;
            continue;
        }
        put(ch);
    }
    // The rows may stop inside a cell, whose last blank is still pending.
    endCell();
    *out = text;
    return true;
}
