#include "paperfit.h"

#include "reportedit.h"

#include <QFontMetricsF>
#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// A break the toolkit allows between a digit (or a digit and its point) and
// the digit after it.
bool breaksNumber(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (int p = finder.toNextBoundary(); p > 0 && p < text.size(); p = finder.toNextBoundary()) {
        if (!text[p].isDigit())
            continue;
        const QChar before = text[p - 1];
        if (before.isDigit())
            return true;
        if ((before == '.' || before == ',') && p >= 2 && text[p - 2].isDigit())
            return true;
    }
    return false;
}

// The document's own dots per inch: the screen's, as the toolkit lays out a
// document without a device.
qreal screenDpi()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchX() : 96.0;
}

// The toolkit's margin of a printed document: 2 cm.
qreal printMargin(const QPaintDevice& printer)
{
    return 2 / 2.54 * printer.logicalDpiY();
}

} // namespace

void keepNumbersWhole(QTextDocument& doc)
{
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    doc.setDefaultTextOption(option);
    QTextCursor c(&doc);
    bool editing = false;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().nonBreakableLines() || !breaksNumber(b.text()))
            continue;
        if (!editing) {
            c.beginEditBlock();
            editing = true;
        }
        c.setPosition(b.position());
        QTextBlockFormat f = b.blockFormat();
        f.setNonBreakableLines(true);
        c.setBlockFormat(f);
    }
    if (editing)
        c.endEditBlock();
}

qreal leastWidth(QTextDocument& doc)
{
    const qreal keep = doc.textWidth();
    const qreal margin = doc.documentMargin();
    doc.setTextWidth(2 * margin + 1);
    const qreal w = doc.documentLayout()->documentSize().width() - 2 * margin;
    doc.setTextWidth(keep);
    return w;
}

qreal paperTextWidth(const QPagedPaintDevice& printer, QPageLayout::Orientation orientation)
{
    QPageLayout layout = printer.pageLayout();
    layout.setOrientation(orientation);
    const qreal device = layout.paintRectPixels(printer.logicalDpiX()).width() - 2 * printMargin(printer);
    return device * screenDpi() / printer.logicalDpiX();
}

qreal paperTextWidth(const QPagedPaintDevice& printer)
{
    return paperTextWidth(printer, printer.pageLayout().orientation());
}

namespace {

// Where a sheet may end, and the heading bands of the tables.
struct Cuts {
    QVector<qreal> at;
    // The end of a heading is that of the table's last piece.
    QVector<PaperHeading> headings;
};

qreal cellTopPadding(const QTextTable* table, const QTextTableCell& cell)
{
    const QTextTableCellFormat f = cell.format().toTableCellFormat();
    if (f.hasProperty(QTextFormat::TableCellTopPadding))
        return f.topPadding();
    return table->format().cellPadding();
}

void tableCuts(QTextDocument& doc, QTextTable* table, Cuts& cuts)
{
    QAbstractTextDocumentLayout* lay = doc.documentLayout();
    const QRectF frame = lay->frameBoundingRect(table);
    const int rows = table->rows();
    const int columns = table->columns();
    const qreal border = table->format().border();
    const bool continues = ReportEdit::continues(table);
    // The heading: the first row and the rows its cells reach down to; a
    // piece that continues a table has none of its own.
    int heading = continues ? 0 : 1;
    for (int r = 0; r < heading && r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            heading = qMax(heading, cell.row() + cell.rowSpan());
        }
    qreal headBottom = -1;
    qreal tableTop = frame.top();
    // The row below which a cell from above still reaches, per column.
    QVector<int> spanned(columns, 0);
    for (int r = 0; r < rows; ++r) {
        // A row begins at its top rule, above its cells' padding: read at
        // the first cell that begins in it.
        qreal top = frame.bottom();
        bool crossed = false;
        bool found = false;
        for (int c = 0; c < columns; ++c) {
            if (spanned[c] > r) {
                crossed = true;
                continue;
            }
            const QTextTableCell cell = table->cellAt(r, c);
            for (int k = c; k < qMin(columns, c + cell.columnSpan()); ++k)
                spanned[k] = cell.row() + cell.rowSpan();
            if (cell.row() < r) {
                crossed = true;
            } else if (!found) {
                const QTextBlock text = doc.findBlock(cell.firstPosition());
                top = lay->blockBoundingRect(text).top() - text.blockFormat().topMargin()
                      - cellTopPadding(table, cell) - border;
                found = true;
            }
            c += cell.columnSpan() - 1;
        }
        if (r == 0) {
            tableTop = qMin(tableTop, top);
            continue;
        }
        if (r == heading)
            headBottom = top;
        // Never a heading alone at the foot of a sheet.
        if (!crossed && (continues || r > heading))
            cuts.at << top;
    }
    cuts.at << tableTop << frame.bottom();
    if (continues && !cuts.headings.isEmpty()) {
        cuts.headings.last().end = frame.bottom();
    } else if (headBottom >= 0) {
        cuts.headings << PaperHeading{tableTop, headBottom, frame.bottom()};
    } else {
        // A table that is all heading has nothing to repeat it over.
        cuts.headings << PaperHeading{frame.top(), frame.top(), frame.bottom()};
    }
}

Cuts cutsOf(QTextDocument& doc)
{
    Cuts cuts;
    QAbstractTextDocumentLayout* lay = doc.documentLayout();
    for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* f = it.currentFrame()) {
            if (auto* t = qobject_cast<QTextTable*>(f)) {
                tableCuts(doc, t, cuts);
            } else {
                const QRectF r = lay->frameBoundingRect(f);
                cuts.at << r.top() << r.bottom();
            }
            continue;
        }
        const QTextBlock b = it.currentBlock();
        // An empty paragraph beside a table holds nothing to keep whole; its
        // box may reach into the table's first row.
        if (b.text().isEmpty())
            continue;
        const QRectF r = lay->blockBoundingRect(b);
        cuts.at << r.top() << r.bottom();
        if (const QTextLayout* l = b.layout())
            for (int i = 1; i < l->lineCount(); ++i)
                cuts.at << r.top() + l->lineAt(i).y();
    }
    std::sort(cuts.at.begin(), cuts.at.end());
    return cuts;
}

} // namespace

namespace {

const qreal eps = 0.5;

// The sheet that begins at y on a strip known down to `end` (all of it when
// `whole`); false when the strip is not yet known far enough to tell.
bool sheetAt(const QVector<qreal>& cuts, const QVector<PaperHeading>& headings, qreal y, qreal height,
             qreal end, bool whole, PaperSheet& s)
{
    s.top = s.headTop = s.headBottom = y;
    for (const PaperHeading& h : headings)
        if (y > h.bottom - eps && y < h.end - eps && h.bottom - h.top > eps && h.bottom - h.top < height / 2) {
            s.headTop = h.top;
            s.headBottom = h.bottom;
            break;
        }
    const qreal room = height - (s.headBottom - s.headTop);
    const qreal limit = y + room;
    if (limit >= end - eps) {
        if (!whole)
            return false;
        s.bottom = end;
    } else {
        // The last cut that fits; a row taller than the sheet is cut where the sheet ends.
        auto past = std::upper_bound(cuts.begin(), cuts.end(), limit);
        s.bottom = limit;
        if (past != cuts.begin() && *(past - 1) > y + eps)
            s.bottom = *(past - 1);
    }
    return true;
}

void zeroMargin(QTextDocument& doc)
{
    QTextFrameFormat root = doc.rootFrame()->frameFormat();
    if (root.margin() != 0) {
        root.setMargin(0);
        doc.rootFrame()->setFrameFormat(root);
    }
}

// Piece documents kept laid out at once; the others are laid out again when drawn.
const int keptPieces = 16;

} // namespace

QTextTable* lastTableOf(QTextDocument& doc)
{
    const QList<QTextFrame*> frames = doc.rootFrame()->childFrames();
    for (int i = frames.size() - 1; i >= 0; --i)
        if (auto* t = qobject_cast<QTextTable*>(frames[i]))
            return t;
    return nullptr;
}

QTextTable* longestTable(QTextDocument& doc)
{
    QTextTable* longest = nullptr;
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f))
            if (!longest || t->rows() > longest->rows())
                longest = t;
    return longest;
}

QVector<PaperSheet> paperSheets(QTextDocument& doc, qreal height)
{
    const qreal end = doc.documentLayout()->documentSize().height();
    const Cuts cuts = cutsOf(doc);
    QVector<PaperSheet> sheets;
    for (qreal y = 0; y < end - eps;) {
        PaperSheet s;
        sheetAt(cuts.at, cuts.headings, y, height, end, true, s);
        sheets << s;
        y = s.bottom;
    }
    if (sheets.isEmpty())
        sheets << PaperSheet{0, end, 0, 0};
    return sheets;
}

QVector<QTextLength> pieceColumns(QTextDocument& sample)
{
    // The widths the whole table would take at this width, read from the
    // sample's last row (the header may span columns).
    QAbstractTextDocumentLayout* lay = sample.documentLayout();
    lay->documentSize(); // lays the whole sample out
    QTextTable* table = lastTableOf(sample);
    if (!table || table->rows() < 1)
        return {};
    const QTextTableFormat fmt = table->format();
    const int row = table->rows() - 1;
    QVector<qreal> widths;
    qreal sum = 0;
    for (int c = 0; c < table->columns(); ++c) {
        const QTextTableCell cell = table->cellAt(row, c);
        if (cell.columnSpan() != 1)
            return {};
        const qreal w = lay->blockBoundingRect(cell.firstCursorPosition().block()).width() + 2 * fmt.cellPadding();
        widths << w;
        sum += w;
    }
    // A table that fits keeps its share of the width as the width changes;
    // one wider than the page keeps its widths. A full-width table's frame
    // reaches a few pixels into the page's margins.
    const bool fits = lay->frameBoundingRect(table).width() <= sample.textWidth() + 0.5;
    QVector<QTextLength> columns;
    for (qreal w : widths)
        columns << (fits ? QTextLength(QTextLength::PercentageLength, 100.0 * w / sum)
                         : QTextLength(QTextLength::FixedLength, w));
    return columns;
}

void fitPieceTable(QTextTable* table, const QVector<QTextLength>& columns, qreal topMargin)
{
    if (!table || columns.size() != table->columns())
        return;
    QTextTableFormat fmt = table->format();
    fmt.setColumnWidthConstraints(columns);
    fmt.setTopMargin(topMargin);
    fmt.setBottomMargin(0);
    table->setFormat(fmt);
}

namespace {

// The cells of table rows as text lines (a <br> breaks a line), per column;
// false when a cell spans columns or rows, so that its column is unknown.
template <class F>
bool eachCell(const QString& rows, F cell)
{
    int column = -1;
    bool inCell = false;
    QString text;
    const auto flush = [&] {
        if (inCell)
            cell(column, text);
        inCell = false;
        text.clear();
    };
    const int n = rows.size();
    for (int i = 0; i < n;) {
        const QChar ch = rows.at(i);
        if (ch == '<') {
            const int e = rows.indexOf('>', i);
            if (e < 0)
                break;
            const QStringRef tag = rows.midRef(i + 1, e - i - 1);
            i = e + 1;
            const bool closing = tag.startsWith('/');
            int a = closing ? 1 : 0;
            int b = a;
            while (b < tag.size() && tag.at(b).isLetterOrNumber())
                ++b;
            const QStringRef tagName = tag.mid(a, b - a);
            const auto is = [&tagName](const char* n) { return tagName.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
            if (is("tr")) {
                flush();
                if (!closing)
                    column = -1;
            } else if (is("td") || is("th")) {
                flush();
                if (!closing) {
                    if (tag.contains(QLatin1String("span"), Qt::CaseInsensitive))
                        return false;
                    ++column;
                    inCell = true;
                }
            } else if (is("br") || (is("p") && closing)) {
                text += QChar(QChar::LineSeparator);
            }
            continue;
        }
        ++i;
        if (!inCell)
            continue;
        if (ch == '&') {
            const int e = rows.indexOf(';', i);
            const QString name = e > i && e - i <= 8 ? rows.mid(i, e - i) : QString();
            QChar put;
            if (name == "amp") put = '&';
            else if (name == "lt") put = '<';
            else if (name == "gt") put = '>';
            else if (name == "quot") put = '"';
            else if (name == "apos") put = '\'';
            else if (name == "nbsp") put = QChar(QChar::Nbsp);
            else if (name.startsWith('#'))
                put = QChar(name.startsWith("#x", Qt::CaseInsensitive) ? name.mid(2).toUInt(nullptr, 16) : name.mid(1).toUInt());
            if (!put.isNull()) {
                text += put;
                i = e + 1;
                continue;
            }
        }
        text += ch.isSpace() && ch != QChar::Nbsp ? QChar(' ') : ch;
    }
    flush();
    return true;
}

// The widest word and the widest line of a cell's text in `font`.
class CellMeasure {
public:
    explicit CellMeasure(const QFont& font) : m_Metrics(font)
    {
        // Digits of one width measure alike: a number is measured by its shape.
        const qreal zero = m_Metrics.horizontalAdvance(QLatin1Char('0'));
        m_SameDigits = true;
        for (char d = '1'; d <= '9'; ++d)
            m_SameDigits = m_SameDigits && m_Metrics.horizontalAdvance(QLatin1Char(d)) == zero;
    }

    QPair<qreal, qreal> operator()(QString text)
    {
        if (m_SameDigits)
            for (QChar& ch : text)
                if (ch >= '1' && ch <= '9')
                    ch = '0';
        auto it = m_Known.constFind(text);
        if (it != m_Known.constEnd())
            return *it;
        static const QRegularExpression blanks(" +");
        QString lines = text;
        lines.replace(blanks, " ");
        qreal least = 0, most = 0;
        // A paragraph that would break inside a number is kept on one line.
        const bool whole = breaksNumber(QString(lines).replace(QChar(QChar::LineSeparator), ' '));
        for (QString line : lines.split(QChar(QChar::LineSeparator))) {
            line = line.trimmed();
            const qreal w = m_Metrics.horizontalAdvance(line);
            most = qMax(most, w);
            if (whole) {
                least = qMax(least, w);
                continue;
            }
            QTextBoundaryFinder finder(QTextBoundaryFinder::Line, line);
            int from = 0;
            for (int p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary()) {
                least = qMax(least, m_Metrics.horizontalAdvance(line.mid(from, p - from).trimmed()));
                from = p;
            }
        }
        const QPair<qreal, qreal> r(least, most);
        m_Known.insert(text, r);
        return r;
    }

private:
    QFontMetricsF m_Metrics;
    bool m_SameDigits = false;
    QHash<QString, QPair<qreal, qreal>> m_Known;
};

QFont cellFont(QTextDocument& doc, QTextTable* table, int row, int column)
{
    QTextCursor c = table->cellAt(row, column).firstCursorPosition();
    c.movePosition(QTextCursor::NextCharacter);
    return c.charFormat().font().resolve(doc.defaultFont());
}

} // namespace

namespace {

// Whether a cell's text breaks its line itself; a paragraph closed at the
// cell's end adds no line.
bool breaksItself(const QString& text)
{
    int a = 0, b = text.size();
    while (a < b && (text[a].isSpace() || text[a] == QChar(QChar::LineSeparator)))
        ++a;
    while (b > a && (text[b - 1].isSpace() || text[b - 1] == QChar(QChar::LineSeparator)))
        --b;
    return text.midRef(a, b - a).contains(QChar(QChar::LineSeparator));
}

} // namespace

std::shared_ptr<const RowsMeasure> measureRows(const PagePieces& pieces, QTextDocument& doc)
{
    auto out = std::make_shared<RowsMeasure>();
    out->unknown = true;
    QTextTable* table = lastTableOf(doc);
    if (!table || table->rows() < 1)
        return out;
    const int columns = table->columns();
    const int last = table->rows() - 1;
    std::vector<std::unique_ptr<CellMeasure>> plain, bold;
    for (int c = 0; c < columns; ++c) {
        QFont f = cellFont(doc, table, last, c);
        if (f.bold())
            f.setWeight(QFont::Normal);
        out->fonts << f;
        plain.emplace_back(new CellMeasure(f));
        f.setWeight(QFont::Bold);
        bold.emplace_back(new CellMeasure(f));
    }
    out->unknown = false;
    out->least.fill(0, columns);
    out->most.fill(0, columns);
    out->pieceRows.resize(pieces.rest.size());
    out->pieceBreaks.fill(false, pieces.rest.size());
    // Per column: the room of its widest word and of its widest line, and
    // the row (piece, start, end) that needs it.
    struct Need {
        qreal w = -1;
        int piece = -1, from = 0, to = 0;
    };
    QVector<Need> least(columns), most(columns);
    for (int k = 0; k < pieces.rest.size(); ++k) {
        const QString& rows = pieces.rest[k];
        QVector<qreal>& piece = out->pieceRows[k];
        piece.fill(0, columns);
        bool& breaks = out->pieceBreaks[k];
        for (int p = rows.indexOf(QLatin1String("<tr"), 0, Qt::CaseInsensitive); p >= 0;) {
            const int e0 = rows.indexOf(QLatin1String("<tr"), p + 3, Qt::CaseInsensitive);
            const int e = e0 < 0 ? rows.size() : e0;
            const QString row = rows.mid(p, e - p);
            const bool heavy = row.contains(QLatin1String("font-weight:600"), Qt::CaseInsensitive)
                || row.contains(QLatin1String("<b>"), Qt::CaseInsensitive);
            const bool read = eachCell(row, [&](int column, const QString& text) {
                if (column < 0 || column >= columns) {
                    out->unknown = true;
                    return;
                }
                // The paper reads every row in the plain font.
                const QPair<qreal, qreal> w = (*plain[column])(text);
                out->least[column] = qMax(out->least[column], w.first);
                out->most[column] = qMax(out->most[column], w.second);
                piece[column] = qMax(piece[column], w.second);
                if (!breaks)
                    breaks = breaksItself(text);
                const QPair<qreal, qreal> room = heavy ? (*bold[column])(text) : w;
                if (room.first > least[column].w)
                    least[column] = Need{room.first, k, p, e};
                if (room.second > most[column].w)
                    most[column] = Need{room.second, k, p, e};
            });
            if (!read)
                out->unknown = true;
            p = e0;
        }
    }
    QSet<QPair<int, int>> taken;
    for (const QVector<Need>* needs : {&least, &most})
        for (const Need& n : *needs)
            if (n.piece >= 0 && !taken.contains(qMakePair(n.piece, n.from))) {
                taken.insert(qMakePair(n.piece, n.from));
                out->widest += pieces.rest[n.piece].mid(n.from, n.to - n.from);
            }
    return out;
}

PaperColumns paperColumns(const PagePieces& pieces, QTextDocument& sample, const RowsMeasure* measure)
{
    PaperColumns out;
    QTextTable* table = lastTableOf(sample);
    if (!table || table->rows() < 2)
        return out;
    const int columns = table->columns();
    const int last = table->rows() - 1;
    std::vector<std::unique_ptr<CellMeasure>> head, body;
    bool measured = measure && measure->fonts.size() == columns && measure->pieceRows.size() == pieces.rest.size();
    for (int c = 0; c < columns; ++c) {
        head.emplace_back(new CellMeasure(cellFont(sample, table, 0, c)));
        const QFont font = cellFont(sample, table, last, c);
        body.emplace_back(new CellMeasure(font));
        measured = measured && font == measure->fonts[c] && font.key() == measure->fonts[c].key();
    }
    out.least.fill(0, columns);
    out.most.fill(0, columns);
    out.rows.fill(0, columns);
    bool heading = true;
    int row = 0;
    bool fits = true;
    QVector<qreal>* piece = nullptr;
    bool* breaks = nullptr;
    const auto take = [&](int column, const QString& text) {
        if (column == 0)
            ++row;
        if (column < 0 || column >= columns) {
            fits = false;
            return;
        }
        const bool head1 = heading && row == 1;
        const QPair<qreal, qreal> w = (head1 ? *head[column] : *body[column])(text);
        out.least[column] = qMax(out.least[column], w.first);
        out.most[column] = qMax(out.most[column], w.second);
        if (!head1)
            out.rows[column] = qMax(out.rows[column], w.second);
        if (piece) {
            (*piece)[column] = qMax((*piece)[column], w.second);
            if (!*breaks)
                *breaks = breaksItself(text);
        }
    };
    if (!eachCell(pieces.firstRows, take) || !fits)
        return PaperColumns();
    heading = false;
    if (measured) {
        // The later rows as the viewer's reading of them found them.
        if (measure->unknown)
            return PaperColumns();
        for (int c = 0; c < columns; ++c) {
            out.least[c] = qMax(out.least[c], measure->least[c]);
            out.most[c] = qMax(out.most[c], measure->most[c]);
            out.rows[c] = qMax(out.rows[c], measure->most[c]);
        }
        out.pieceRows = measure->pieceRows;
        out.pieceBreaks = measure->pieceBreaks;
    } else {
        out.pieceRows.resize(pieces.rest.size());
        out.pieceBreaks.fill(false, pieces.rest.size());
        for (int k = 0; k < pieces.rest.size(); ++k) {
            out.pieceRows[k].fill(0, columns);
            piece = &out.pieceRows[k];
            breaks = &out.pieceBreaks[k];
            if (!eachCell(pieces.rest[k], take) || !fits)
                return PaperColumns();
        }
    }
    // A cell's room: its text, its padding and a pixel the toolkit's own
    // measuring may round to.
    const qreal padding = 2 * table->format().cellPadding() + 1;
    for (int c = 0; c < columns; ++c) {
        out.least[c] += padding;
        out.most[c] += padding;
        out.rows[c] = qMax(out.least[c], out.rows[c] + padding);
        for (QVector<qreal>& p : out.pieceRows)
            p[c] += padding;
    }
    // What a table takes beside its columns: borders and spacing.
    QVector<QTextLength> fixed;
    qreal sum = 0;
    for (qreal w : out.least) {
        fixed << QTextLength(QTextLength::FixedLength, w);
        sum += w;
    }
    fitPieceTable(table, fixed, 0);
    const qreal keep = sample.textWidth();
    sample.setTextWidth(2 * sample.documentMargin() + 1);
    out.frame = sample.documentLayout()->frameBoundingRect(table).width() - sum;
    sample.setTextWidth(keep);
    return out;
}

PaperColumns paperColumns(QTextDocument& doc, QTextTable* table)
{
    PaperColumns out;
    if (!table || table->rows() < 2)
        return out;
    const int columns = table->columns();
    const int rows = table->rows();
    QHash<QString, std::shared_ptr<CellMeasure>> measures;
    out.least.fill(0, columns);
    out.most.fill(0, columns);
    out.rows.fill(0, columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.rowSpan() != 1 || cell.columnSpan() != 1)
                return PaperColumns();
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                const QTextBlock b = it.currentBlock();
                if (!b.isValid() || b.text().isEmpty())
                    continue;
                QTextCursor at(b);
                at.movePosition(QTextCursor::NextCharacter);
                const QFont font = at.charFormat().font().resolve(doc.defaultFont());
                std::shared_ptr<CellMeasure>& m = measures[font.key()];
                if (!m)
                    m.reset(new CellMeasure(font));
                QString text = b.text();
                // A paragraph kept on one line is one word.
                if (b.blockFormat().nonBreakableLines())
                    text.replace(' ', QChar(QChar::Nbsp));
                const QPair<qreal, qreal> w = (*m)(text);
                out.least[c] = qMax(out.least[c], w.first);
                out.most[c] = qMax(out.most[c], w.second);
                if (r > 0)
                    out.rows[c] = qMax(out.rows[c], w.second);
            }
        }
    const qreal padding = 2 * table->format().cellPadding() + 1;
    QVector<QTextLength> fixed;
    qreal sum = 0;
    for (int c = 0; c < columns; ++c) {
        out.least[c] += padding;
        out.most[c] += padding;
        out.rows[c] = qMax(out.least[c], out.rows[c] + padding);
        fixed << QTextLength(QTextLength::FixedLength, out.least[c]);
        sum += out.least[c];
    }
    const QTextTableFormat keepFormat = table->format();
    QTextTableFormat f = keepFormat;
    f.setColumnWidthConstraints(fixed);
    table->setFormat(f);
    const qreal keep = doc.textWidth();
    doc.setTextWidth(2 * doc.documentMargin() + 1);
    out.frame = doc.documentLayout()->frameBoundingRect(table).width() - sum;
    table->setFormat(keepFormat);
    doc.setTextWidth(keep);
    return out;
}

qreal PaperColumns::leastWidth() const
{
    qreal w = frame;
    for (qreal l : least)
        w += l;
    return w;
}

qreal PaperColumns::width(qreal page) const
{
    // A row of one line each: the page is shrunk so far that no cell of the
    // rows wraps, down to a size still read on paper.
    qreal rows = frame;
    for (qreal w : this->rows)
        rows += w;
    const qreal smallest = 0.7;
    return qMax(leastWidth(), qMax(page, qMin(rows, page / smallest)));
}

QVector<QTextLength> PaperColumns::at(qreal width) const
{
    // Each column as wide as its widest word; the rest of the width to the
    // columns whose text wraps: first so that the rows keep to one line,
    // then the headings, then to every column alike.
    const int n = least.size();
    QVector<qreal> w = least;
    qreal rest = width - frame;
    for (qreal l : least)
        rest -= l;
    for (const QVector<qreal>* goal : {&rows, &most}) {
        qreal want = 0;
        for (int c = 0; c < n; ++c)
            want += qMax<qreal>(0, (*goal)[c] - w[c]);
        if (want <= 0 || rest <= 0)
            continue;
        const qreal share = qMin<qreal>(1, rest / want);
        for (int c = 0; c < n; ++c) {
            const qreal more = qMax<qreal>(0, (*goal)[c] - w[c]) * share;
            w[c] += more;
            rest -= more;
        }
    }
    qreal all = 0;
    for (qreal x : w)
        all += x;
    QVector<QTextLength> columns;
    for (int c = 0; c < n; ++c)
        columns << QTextLength(QTextLength::FixedLength, w[c] + (rest > 0 && all > 0 ? rest * w[c] / all : 0));
    return columns;
}

namespace {

// What pagination takes from a part laid out at the paper's width.
struct PartGeometry {
    bool known = false;
    qreal end = 0;
    bool table = false;
    QRectF frame;
    qreal border = 0;
    Cuts cuts;
};

PartGeometry geometryOf(QTextDocument& doc, bool tabled)
{
    PartGeometry g;
    QAbstractTextDocumentLayout* lay = doc.documentLayout();
    g.end = lay->documentSize().height();
    if (QTextTable* table = tabled ? lastTableOf(doc) : nullptr) {
        g.table = true;
        g.frame = lay->frameBoundingRect(table);
        g.border = table->format().border();
    }
    g.cuts = cutsOf(doc);
    g.known = true;
    return g;
}

} // namespace

struct PaperBook::Part {
    enum Kind { Whole, First, Piece, Tail } kind = Whole;
    QString html;
    // The part as the user changed it in the viewer, instead of `html`.
    std::shared_ptr<const QTextDocumentFragment> edited;
    int piece = -1; // its index among the pieces
    int rows = 0;
    QTextDocument* doc = nullptr; // laid out at the paper's width; null while not
    std::unique_ptr<QTextDocument> own;
    bool last = false;
    bool headless = false;
    // Where the document's top stands on the strip, and its band there.
    qreal at = 0;
    qreal top = 0;
    qreal bottom = 0;
    quint64 used = 0;
    // Laid out ahead, away from the window's thread.
    PartGeometry ahead;
    bool tabled() const { return kind == First || kind == Piece; }
};

namespace {

// A part's document as the paper has it: every part is built so, wherever.
void buildPart(QTextDocument& doc, const QFont& font, const QString& html,
               const QTextDocumentFragment* edited, bool tabled, bool continues,
               const QVector<QTextLength>& columns, qreal width)
{
    doc.setUndoRedoEnabled(false);
    doc.setDefaultFont(font);
    if (edited)
        QTextCursor(&doc).insertFragment(*edited);
    else
        doc.setHtml(html);
    keepNumbersWhole(doc);
    if (tabled) {
        QTextTable* t = lastTableOf(doc);
        fitPieceTable(t, columns, 0);
        if (t && continues)
            ReportEdit::setContinues(t, true);
    }
    zeroMargin(doc);
    doc.setTextWidth(width);
    doc.documentLayout()->documentSize();
}

} // namespace

PaperBook::PaperBook(QTextDocument& doc, qreal least) : m_Whole(&doc), m_Font(doc.defaultFont()), m_Least(least)
{
    m_Parts.emplace_back(new Part);
    m_Parts.back()->doc = m_Whole;
}

PaperBook::PaperBook(std::unique_ptr<QTextDocument> doc) : PaperBook(*doc, leastWidth(*doc))
{
    m_Owned = std::move(doc);
}

void PaperBook::setWhole(const QString& html)
{
    m_Owned.reset(new QTextDocument);
    m_Owned->setDefaultFont(m_Font);
    m_Owned->setHtml(html);
    keepNumbersWhole(*m_Owned);
    m_Whole = m_Owned.get();
    m_Least = leastWidth(*m_Owned);
    m_Parts.emplace_back(new Part);
    m_Parts.back()->doc = m_Whole;
}

PaperBook::PaperBook(const PagePieces& pieces, const QFont& font) : m_Font(font)
{
    if (!pieces.cut()) {
        setWhole(pieces.first);
        return;
    }
    const auto add = [this](Part::Kind kind, const QString& html) {
        m_Parts.emplace_back(new Part);
        m_Parts.back()->kind = kind;
        m_Parts.back()->html = html;
    };
    add(Part::First, pieces.first);
    for (int k = 0; k < pieces.rest.size(); ++k) {
        add(Part::Piece, pieces.pageTag + pieces.tableTag + pieces.rest[k] + "</table></body></html>");
        m_Parts.back()->piece = k;
        m_Parts.back()->rows = pieces.rest[k].count(QLatin1String("<tr"), Qt::CaseInsensitive);
    }
    m_Parts.back()->last = true;
    if (!pieces.tail.isEmpty())
        add(Part::Tail, pieces.tail);
    setUp(pieces);
}

void PaperBook::setUp(const PagePieces& pieces)
{
    m_Sample = pieces.sample;
    QTextDocument sample;
    sample.setDefaultFont(m_Font);
    sample.setHtml(m_Sample);
    keepNumbersWhole(sample);
    std::shared_ptr<const RowsMeasure> measure = pieces.measure;
    if (!pieces.widest) {
        // As the viewer does: every piece gets the room of the widest cells.
        measure = measureRows(pieces, sample);
        m_Sample.insert(m_Sample.lastIndexOf(QLatin1String("</table>")), measure->widest);
        sample.setHtml(m_Sample);
        keepNumbersWhole(sample);
    }
    m_Least = leastWidth(sample);
    m_PaperColumns = paperColumns(pieces, sample, measure.get());
    if (m_PaperColumns.known())
        m_Least = qMax(m_Least, m_PaperColumns.leastWidth());
}

PaperBook::PaperBook(const PagePieces& pieces, const QFont& font, const Edited& edited) : m_Font(font)
{
    if (!pieces.cut()) {
        setWhole(pieces.first);
        return;
    }
    std::vector<std::unique_ptr<Part>> parts;
    for (const EditedPart& e : edited) {
        std::unique_ptr<Part> part(new Part);
        part->kind = e.kind == EditedPart::First ? Part::First : e.kind == EditedPart::Piece ? Part::Piece : Part::Tail;
        part->piece = e.kind == EditedPart::Piece ? e.piece : -1;
        part->edited = e.edited;
        part->headless = e.headless;
        if (e.kind == EditedPart::First) {
            part->html = pieces.first;
        } else if (e.kind == EditedPart::Piece && e.piece >= 0 && e.piece < pieces.rest.size()) {
            part->html = pieces.pageTag + pieces.tableTag + pieces.rest[e.piece] + "</table></body></html>";
            part->rows = pieces.rest[e.piece].count(QLatin1String("<tr"), Qt::CaseInsensitive);
        } else if (e.kind == EditedPart::Text) {
            part->html = pieces.tail;
        }
        if (part->edited || !part->html.isEmpty())
            parts.push_back(std::move(part));
    }
    if (parts.empty()) {
        parts.emplace_back(new Part);
        parts.back()->kind = Part::Tail;
        parts.back()->html = pieces.pageTag;
    }
    // The table's last piece closes the table: the paragraph after it in
    // its own document goes on paper with it.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        if ((*it)->kind == Part::Piece) {
            (*it)->last = true;
            break;
        }
    m_Parts = std::move(parts);
    setUp(pieces);
}

PaperBook::~PaperBook() = default;

void PaperBook::setPaper(const QSizeF& page, qreal dpi)
{
    if (page == m_Page && dpi == m_Dpi && m_Laid > 0)
        return;
    m_Page = page;
    m_Dpi = dpi;
    start();
}

void PaperBook::start()
{
    m_Laid = 0;
    m_Calib = Calib();
    m_OneLine.clear();
    m_End = 0;
    m_Cuts.clear();
    m_Headings.clear();
    m_Sheets.clear();
    m_Done = false;
    for (auto& part : m_Parts) {
        part->ahead = PartGeometry();
        if (part->kind != Part::Whole) {
            part->own.reset();
            part->doc = nullptr;
        }
    }
    // The toolkit's margin of a printed document: 2 cm.
    m_Margin = 2 / 2.54 * m_Dpi;
    const qreal body = m_Page.width() - 2 * m_Margin;
    // Laid out at the paper's width, or at its own least width and shrunk.
    m_Width = qMax(body * screenDpi() / m_Dpi, m_Least);
    if (!m_Sample.isEmpty()) {
        QTextDocument sample;
        sample.setDefaultFont(m_Font);
        sample.setHtml(m_Sample);
        keepNumbersWhole(sample);
        zeroMargin(sample);
        if (m_PaperColumns.known()) {
            m_Width = m_PaperColumns.width(body * screenDpi() / m_Dpi);
            m_Columns = m_PaperColumns.at(m_Width);
            // The pieces whose every cell stands on one line at these widths.
            m_OneLine.fill(false, m_PaperColumns.pieceRows.size());
            for (int k = 0; k < m_OneLine.size(); ++k) {
                bool one = !m_PaperColumns.pieceBreaks[k];
                for (int c = 0; one && c < m_Columns.size(); ++c)
                    one = m_PaperColumns.pieceRows[k][c] <= m_Columns[c].rawValue() + 0.01;
                m_OneLine[k] = one;
            }
        } else {
            sample.setTextWidth(m_Width);
            m_Width = qMax(m_Width, sample.documentLayout()->documentSize().width());
            sample.setTextWidth(m_Width);
            m_Columns = pieceColumns(sample);
        }
    }
    Part& first = *m_Parts.front();
    if (first.kind == Part::Whole) {
        zeroMargin(*m_Whole);
        // The longest table shares the page's width by its words, as the
        // pieces of a long page do.
        if (QTextTable* t = longestTable(*m_Whole)) {
            if (!m_WholeColumns.known())
                m_WholeColumns = paperColumns(*m_Whole, t);
            if (m_WholeColumns.known()) {
                m_Width = qMax(m_Width, m_WholeColumns.width(body * screenDpi() / m_Dpi));
                QTextTableFormat f = t->format();
                f.setColumnWidthConstraints(m_WholeColumns.at(m_Width));
                t->setFormat(f);
            }
        }
        m_Whole->setTextWidth(m_Width);
    } else {
        ensureDoc(first);
    }
    // Wider than it was thought to need: shrunk further, nothing cut off.
    const qreal laid = first.doc->documentLayout()->documentSize().width();
    if (laid > m_Width + 0.5) {
        m_Width = laid;
        if (first.kind != Part::Whole)
            first.doc->setTextWidth(m_Width);
    }
    m_Scale = body / m_Width;
    layMore();
}

void PaperBook::ensureDoc(Part& part)
{
    part.used = ++m_Tick;
    if (part.doc)
        return;
    {
        // Keeps few pieces laid out: the rest are laid out again when drawn.
        int kept = 0;
        Part* oldest = nullptr;
        for (auto& p : m_Parts)
            if (p->own && p->kind != Part::First) {
                ++kept;
                if (!oldest || p->used < oldest->used)
                    oldest = p.get();
            }
        if (kept >= keptPieces && oldest) {
            oldest->own.reset();
            oldest->doc = nullptr;
        }
        part.own.reset(new QTextDocument);
        part.doc = part.own.get();
        buildPart(*part.doc, m_Font, part.html, part.edited.get(), part.tabled(),
                  part.kind == Part::Piece || part.headless, m_Columns, m_Width);
    }
}

void PaperBook::layPart(Part& part)
{
    // A piece of rows of one line each, as many as a piece laid out before:
    // its rows stand as that piece's do, without laying it out now.
    const bool oneLine = part.kind == Part::Piece && !part.last && !part.edited && part.piece >= 0
                         && part.piece < m_OneLine.size() && m_OneLine[part.piece];
    if (oneLine && m_Calib.known && part.rows == m_Calib.rows) {
        part.top = m_Calib.top;
        part.bottom = m_Calib.bottom;
        part.at = m_End - m_Calib.border - m_Calib.top;
        const int before = m_Cuts.size();
        for (qreal y : m_Calib.cuts)
            m_Cuts << part.at + y;
        std::inplace_merge(m_Cuts.begin(), m_Cuts.begin() + before, m_Cuts.end());
        if (!m_Headings.isEmpty())
            m_Headings.last().end = part.at + m_Calib.bottom;
        m_End = part.at + part.bottom;
        return;
    }
    PartGeometry g;
    if (part.ahead.known) {
        g = std::move(part.ahead);
        part.ahead = PartGeometry();
    } else {
        ensureDoc(part);
        g = geometryOf(*part.doc, part.tabled());
    }
    const qreal end = g.end;
    const bool table = g.table;
    const QRectF frame = g.frame;
    part.top = 0;
    part.bottom = end;
    part.at = m_End;
    if (part.kind == Part::First && table) {
        part.bottom = frame.bottom();
    } else if (part.kind == Part::Piece && table) {
        // The piece's top border lies on the bottom border of the piece above.
        part.top = frame.top();
        part.bottom = part.last ? end : frame.bottom();
        part.at = m_End - g.border - frame.top();
    }
    const Cuts& cuts = g.cuts;
    const int before = m_Cuts.size();
    QVector<qreal> own;
    for (qreal y : cuts.at)
        if (y > part.top - eps && y < part.bottom + eps) {
            m_Cuts << part.at + y;
            own << y;
        }
    std::inplace_merge(m_Cuts.begin(), m_Cuts.begin() + before, m_Cuts.end());
    if (oneLine && !m_Calib.known && table) {
        m_Calib.known = true;
        m_Calib.rows = part.rows;
        m_Calib.top = part.top;
        m_Calib.bottom = part.bottom;
        m_Calib.border = g.border;
        m_Calib.cuts = own;
    }
    if (part.kind == Part::Piece) {
        if (!m_Headings.isEmpty() && table)
            m_Headings.last().end = part.at + frame.bottom();
    } else {
        for (const PaperHeading& h : cuts.headings)
            m_Headings << PaperHeading{part.at + h.top, part.at + h.bottom, part.at + h.end};
    }
    m_End = part.at + part.bottom;
}

void PaperBook::layAll()
{
    // The parts still to lay out that will need a layout of their own, as
    // the file has them: laid out side by side, each in a document of its
    // own; only their places are kept.
    std::vector<Part*> ahead;
    for (int i = m_Laid; i < int(m_Parts.size()); ++i) {
        Part& part = *m_Parts[i];
        const bool oneLine = part.kind == Part::Piece && !part.last && part.piece >= 0
                             && part.piece < m_OneLine.size() && m_OneLine[part.piece];
        if (part.kind != Part::Whole && !part.edited && !part.doc && !part.ahead.known && !oneLine)
            ahead.push_back(&part);
    }
    const int threads = qMin(qMax(1, QThread::idealThreadCount()), 4);
    if (ahead.size() >= 8 && threads > 1) {
        std::atomic<size_t> next{0};
        const auto work = [&] {
            for (size_t k = next++; k < ahead.size(); k = next++) {
                Part& part = *ahead[k];
                QTextDocument doc;
                buildPart(doc, m_Font, part.html, nullptr, part.tabled(), part.kind == Part::Piece || part.headless,
                          m_Columns, m_Width);
                part.ahead = geometryOf(doc, part.tabled());
            }
        };
        // The toolkit's threads: a document's layout may start its timer.
        std::vector<std::unique_ptr<QThread>> pool;
        for (int t = 1; t < threads; ++t) {
            pool.emplace_back(QThread::create(work));
            pool.back()->start();
        }
        work();
        for (auto& t : pool)
            t->wait();
    }
    while (layMore()) {
    }
}

bool PaperBook::layMore()
{
    if (m_Laid >= int(m_Parts.size()))
        return false;
    layPart(*m_Parts[m_Laid++]);
    paginate();
    return true;
}

void PaperBook::paginate()
{
    const qreal height = (m_Page.height() - 2 * m_Margin) / m_Scale;
    const bool whole = m_Laid == int(m_Parts.size());
    while (!m_Done) {
        const qreal y = m_Sheets.isEmpty() ? 0 : m_Sheets.last().bottom;
        if (whole && y >= m_End - eps) {
            if (m_Sheets.isEmpty())
                m_Sheets << PaperSheet{0, m_End, 0, 0};
            m_Done = true;
            break;
        }
        PaperSheet s;
        if (!sheetAt(m_Cuts, m_Headings, y, height, m_End, whole, s))
            break;
        m_Sheets << s;
    }
}

int PaperBook::likelyPages() const
{
    if (m_Done || m_Laid == 0)
        return m_Sheets.size();
    const qint64 parts = qint64(m_Parts.size());
    return qMax(m_Sheets.size() + 1, int((qint64(m_Sheets.size()) * parts + m_Laid - 1) / m_Laid));
}

void PaperBook::knowPage(int index)
{
    while (index >= m_Sheets.size() && layMore()) {
    }
}

void PaperBook::band(QPainter& p, qreal top, qreal bottom, qreal at)
{
    // A cut lies on the next row's top rule, which closes this band.
    const qreal rowRule = 1;
    bottom += rowRule;
    for (int i = 0; i < m_Laid; ++i) {
        Part& part = *m_Parts[i];
        const qreal lo = qMax(top, part.at + part.top);
        const qreal hi = qMin(bottom, part.at + part.bottom + rowRule);
        // Only a piece's top border and rule: the piece above has drawn
        // them, and none of the piece's rows belongs on this sheet.
        if (hi <= lo + (part.kind == Part::Piece ? 2 * rowRule + 0.01 : 0))
            continue;
        ensureDoc(part);
        p.save();
        p.translate(m_Margin, m_Margin + (at + lo - top) * m_Scale);
        p.scale(m_Scale, m_Scale);
        p.setClipRect(QRectF(0, 0, m_Width, hi - lo));
        p.translate(0, -(lo - part.at));
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = QRectF(0, lo - part.at, m_Width, hi - lo);
        ctx.palette.setColor(QPalette::Text, Qt::black);
        part.doc->documentLayout()->draw(&p, ctx);
        p.restore();
    }
}

void PaperBook::paintPage(QPainter& p, int index)
{
    if (index < 0 || index >= m_Sheets.size())
        return;
    const PaperSheet& s = m_Sheets[index];
    const qreal head = s.headBottom - s.headTop;
    if (head > 0)
        band(p, s.headTop, s.headBottom, 0);
    band(p, s.top, s.bottom, head);
    // The page number as the toolkit prints it: at the right, below the text.
    const QFontMetricsF metrics(m_Font, p.device());
    const qreal y = m_Page.height() - m_Margin + metrics.ascent() + 5 * m_Dpi / 72.0;
    const QString number = QString::number(index + 1);
    p.save();
    p.setFont(m_Font);
    p.setPen(Qt::black);
    p.drawText(QPointF(m_Page.width() - m_Margin - metrics.horizontalAdvance(number), y), number);
    p.restore();
}

void PaperBook::printAll(QPainter& p, const std::function<void()>& newPage)
{
    layAll();
    for (int i = 0; i < m_Sheets.size(); ++i) {
        if (i > 0)
            newPage();
        paintPage(p, i);
    }
}

void PaperBook::print(QPagedPaintDevice* printer)
{
    QPainter p(printer);
    if (!p.isActive())
        return;
    setPaper(QSizeF(printer->width(), printer->height()), printer->logicalDpiX());
    printAll(p, [printer] { printer->newPage(); });
}
