#include "paperfit.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPrinter>
#include <QScreen>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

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
qreal printMargin(const QPrinter& printer)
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

qreal paperTextWidth(const QPrinter& printer, QPageLayout::Orientation orientation)
{
    QPageLayout layout = printer.pageLayout();
    layout.setOrientation(orientation);
    const qreal device = layout.paintRectPixels(printer.resolution()).width() - 2 * printMargin(printer);
    return device * screenDpi() / printer.logicalDpiX();
}

qreal paperTextWidth(const QPrinter& printer)
{
    return paperTextWidth(printer, printer.pageLayout().orientation());
}

void printWhole(QTextDocument& doc, QPrinter* printer, qreal least)
{
    const qreal room = paperTextWidth(*printer);
    const qreal need = least;
    if (need <= room) {
        doc.print(printer);
        return;
    }
    // The page as the toolkit lays it out for paper, only larger, then
    // printed at the scale that brings it to the paper's width.
    const qreal scale = room / need * printer->logicalDpiX() / screenDpi();
    const QRectF body(0, 0, printer->width(), printer->height());
    const qreal margin = printMargin(*printer);
    const QTextFrameFormat screenRoot = doc.rootFrame()->frameFormat();
    const QSizeF screenPage = doc.pageSize();
    QTextFrameFormat root = screenRoot;
    root.setMargin(margin / scale);
    doc.rootFrame()->setFrameFormat(root);
    const QSizeF page(body.width() / scale, body.height() / scale);
    doc.setPageSize(page);
    // The next paper may be another: the document goes back as it was.
    struct Restore {
        QTextDocument& doc;
        QTextFrameFormat root;
        QSizeF page;
        ~Restore()
        {
            doc.rootFrame()->setFrameFormat(root);
            doc.setPageSize(page);
        }
    } restore{doc, screenRoot, screenPage};
    // A centred table is painted off its laid-out place on such pages; it
    // fills the width anyway.
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f)) {
            QTextTableFormat fmt = t->format();
            if (fmt.alignment() & Qt::AlignHCenter) {
                fmt.setAlignment((fmt.alignment() & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft);
                t->setFormat(fmt);
            }
        }
    // Laid out on pages of that size, the toolkit prints the document
    // scaled to the paper.
    doc.print(printer);
}
