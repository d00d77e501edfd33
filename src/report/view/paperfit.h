#pragma once
// How the viewer lays a report out so that no number is ever split over two
// lines, on screen or on paper: words break only between them, a number is
// never broken, and a table wider than its room keeps its cells whole (the
// screen scrolls sideways, paper turns to landscape or shrinks).

#include <QPageLayout>
#include <QVector>
#include <functional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QTextDocument;

// Words break only at their boundaries; a paragraph in which the toolkit
// would break inside a number (it does after "0." of "0.1097822") is kept on
// one line. Call it on every document the viewer shows or prints.
void keepNumbersWhole(QTextDocument& doc);

// The least width at which the document shows without breaking a word or a
// number, its own margins left out.
qreal leastWidth(QTextDocument& doc);

// The width a printed page gives the text in the printer's orientation, or
// in `orientation`, in the units of a document laid out for the screen.
qreal paperTextWidth(const QPagedPaintDevice& printer);
qreal paperTextWidth(const QPagedPaintDevice& printer, QPageLayout::Orientation orientation);

// One sheet: the band [top, bottom) of the document laid out for paper,
// below the band [headTop, headBottom) of its table's heading rows when the
// table began on an earlier sheet (headTop == headBottom otherwise).
struct PaperSheet {
    qreal top = 0;
    qreal bottom = 0;
    qreal headTop = 0;
    qreal headBottom = 0;
};

// Cuts doc, laid out at its text width, into sheets of `height`: between
// rows of a table and lines of text, never inside a row (unless one row is
// taller than a sheet) nor between a table's heading and its first row. A
// table cut into pieces that continue one another is one table here.
QVector<PaperSheet> paperSheets(QTextDocument& doc, qreal height);

// Prints doc (prepared by keepNumbersWhole, of least width `least`) on the
// printer's paper with the toolkit's margins, shrunk to the paper's width
// when it is wider: cut into sheets as above, the heading rows repeated on
// every sheet a table goes on to, every sheet numbered at its bottom right.
// The document is laid out anew for the paper and keeps that layout.
void printWhole(QTextDocument& doc, QPagedPaintDevice* printer, qreal least);

// The same on a painter over pages of `page` device pixels at `dpi`;
// `newPage` is called between two sheets.
void printSheets(QTextDocument& doc, QPainter& painter, const QSizeF& page, qreal dpi, qreal least,
                 const std::function<void()>& newPage);
