#pragma once
// How the viewer lays a report out so that no number is ever split over two
// lines, on screen or on paper: words break only between them, a number is
// never broken, and a table wider than its room keeps its cells whole (the
// screen scrolls sideways, paper turns to landscape or shrinks).

#include <QPageLayout>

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
qreal paperTextWidth(const QPrinter& printer);
qreal paperTextWidth(const QPrinter& printer, QPageLayout::Orientation orientation);

// Prints doc (prepared by keepNumbersWhole, of least width `least`) as the
// toolkit prints a document, shrunk to the paper's width when it is wider.
void printWhole(QTextDocument& doc, QPrinter* printer, qreal least);
