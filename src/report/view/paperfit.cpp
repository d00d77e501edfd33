#include "paperfit.h"

#include "reportedit.h"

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
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>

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
    struct Heading {
        qreal top, bottom, end; // the band, and the end of the table's last piece
    };
    QVector<Heading> headings;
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
        cuts.headings << Cuts::Heading{tableTop, headBottom, frame.bottom()};
    } else {
        // A table that is all heading has nothing to repeat it over.
        cuts.headings << Cuts::Heading{frame.top(), frame.top(), frame.bottom()};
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

QVector<PaperSheet> paperSheets(QTextDocument& doc, qreal height)
{
    const qreal end = doc.documentLayout()->documentSize().height();
    const Cuts cuts = cutsOf(doc);
    const qreal eps = 0.5;
    QVector<PaperSheet> sheets;
    for (qreal y = 0; y < end - eps;) {
        PaperSheet s;
        s.top = s.headTop = s.headBottom = y;
        for (const Cuts::Heading& h : cuts.headings)
            if (y > h.bottom - eps && y < h.end - eps && h.bottom - h.top > eps && h.bottom - h.top < height / 2) {
                s.headTop = h.top;
                s.headBottom = h.bottom;
                break;
            }
        const qreal room = height - (s.headBottom - s.headTop);
        const qreal limit = y + room;
        if (limit >= end - eps) {
            s.bottom = end;
        } else {
            // The last cut that fits; a row taller than the sheet is cut where the sheet ends.
            auto past = std::upper_bound(cuts.at.begin(), cuts.at.end(), limit);
            s.bottom = limit;
            if (past != cuts.at.begin() && *(past - 1) > y + eps)
                s.bottom = *(past - 1);
        }
        sheets << s;
        y = s.bottom;
    }
    if (sheets.isEmpty())
        sheets << PaperSheet{0, end, 0, 0};
    return sheets;
}

void printSheets(QTextDocument& doc, QPainter& p, const QSizeF& page, qreal dpi, qreal least,
                 const std::function<void()>& newPage)
{
    // The toolkit's margin of a printed document: 2 cm.
    const qreal margin = 2 / 2.54 * dpi;
    const QSizeF body(page.width() - 2 * margin, page.height() - 2 * margin);
    // Laid out at the paper's width, or at its own least width and shrunk.
    qreal width = qMax(body.width() * screenDpi() / dpi, least);
    qreal scale = body.width() / width;
    QTextFrameFormat root = doc.rootFrame()->frameFormat();
    root.setMargin(0);
    doc.rootFrame()->setFrameFormat(root);
    doc.setTextWidth(width);
    // Wider than it was thought to need: shrunk further, nothing cut off.
    const qreal laid = doc.documentLayout()->documentSize().width();
    if (laid > width + 0.5) {
        width = laid;
        scale = body.width() / width;
    }
    const QVector<PaperSheet> sheets = paperSheets(doc, body.height() / scale);

    QAbstractTextDocumentLayout* lay = doc.documentLayout();
    const qreal rowRule = 1;
    const auto band = [&](qreal top, qreal bottom, qreal at) {
        // A cut lies on the next row's top rule, which closes this band.
        bottom += rowRule;
        p.save();
        p.translate(margin, margin + at * scale);
        p.scale(scale, scale);
        p.setClipRect(QRectF(0, 0, width, bottom - top));
        p.translate(0, -top);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = QRectF(0, top, width, bottom - top);
        ctx.palette.setColor(QPalette::Text, Qt::black);
        lay->draw(&p, ctx);
        p.restore();
    };
    // The page number as the toolkit prints it: at the right, below the text.
    const QFont numberFont = doc.defaultFont();
    const QFontMetricsF numberMetrics(numberFont, p.device());
    const qreal numberY = page.height() - margin + numberMetrics.ascent() + 5 * dpi / 72.0;
    for (int i = 0; i < sheets.size(); ++i) {
        if (i > 0)
            newPage();
        const PaperSheet& s = sheets[i];
        const qreal head = s.headBottom - s.headTop;
        if (head > 0)
            band(s.headTop, s.headBottom, 0);
        band(s.top, s.bottom, head);
        const QString number = QString::number(i + 1);
        p.setFont(numberFont);
        p.setPen(Qt::black);
        p.drawText(QPointF(page.width() - margin - numberMetrics.horizontalAdvance(number), numberY), number);
    }
}

void printWhole(QTextDocument& doc, QPagedPaintDevice* printer, qreal least)
{
    QPainter p(printer);
    if (!p.isActive())
        return;
    printSheets(doc, p, QSizeF(printer->width(), printer->height()), printer->logicalDpiX(), least,
                [printer] { printer->newPage(); });
}
