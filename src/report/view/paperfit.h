#pragma once
// How the viewer lays a report out so that no number is ever split over two
// lines, on screen or on paper: words break only between them, a number is
// never broken, and a table wider than its room keeps its cells whole (the
// screen scrolls sideways, paper turns to landscape or shrinks).

#include <QFont>
#include <QHash>
#include <QPageLayout>
#include <QTextLength>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

#include "pagepieces.h"

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QTextDocument;
class QTextDocumentFragment;
class QTextTable;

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

// The heading rows [top, bottom) of a table that ends at `end`.
struct PaperHeading {
    qreal top, bottom, end;
};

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

// The last table among doc's own frames (not inside another), or null.
QTextTable* lastTableOf(QTextDocument& doc);

// The column widths every piece of a long table shares, read from `sample`
// (the page with rows spread over the whole table) laid out at its text
// width: shares of the width when the table fits, else fixed widths. Empty
// when its table has no plain last row.
QVector<QTextLength> pieceColumns(QTextDocument& sample);

// One reading of the later rows of a long table, in the fonts of the last
// row of doc's last table. It finds the rows that need the most room in some
// column (the widest word and the widest line of each column, bold where the
// row is bold): added to the sample, they give every piece the room of the
// widest cells. It keeps what the paper's columns need of those rows too.
struct RowsMeasure {
    QString widest;
    // The fonts the rows were measured in, per column, bold rows included.
    QVector<QFont> fonts;
    // A cell spans columns or rows, or stands beyond the last column.
    bool unknown = false;
    // Over all the rows, per column, without padding: the widest word and
    // the widest line; per piece the widest line and whether a cell breaks
    // its line itself.
    QVector<qreal> least, most;
    QVector<QVector<qreal>> pieceRows;
    QVector<bool> pieceBreaks;
};
std::shared_ptr<const RowsMeasure> measureRows(const PagePieces& pieces, QTextDocument& doc);

// Gives a piece of a long table those columns, with `topMargin` above it
// (the viewer lays each piece's top border on the bottom border above).
void fitPieceTable(QTextTable* table, const QVector<QTextLength>& columns, qreal topMargin);

// The paper's columns of a long table: each at least as wide as the widest
// word of its cells and heading, the rest of the page's width given to the
// columns whose text wraps, so that names break only between words.
struct PaperColumns {
    QVector<qreal> least; // the widest word, with the cell's padding
    QVector<qreal> most;  // the widest line unbroken, with the padding
    QVector<qreal> rows;  // the same of the rows below the heading
    qreal frame = 0;      // the table's borders and spacing
    // Per piece: the widest line of each column below the heading, with the
    // padding, and whether a cell breaks its line itself.
    QVector<QVector<qreal>> pieceRows;
    QVector<bool> pieceBreaks;
    bool known() const { return !least.isEmpty(); }
    qreal leastWidth() const;
    // The width to lay the table out at for a page `page` wide.
    qreal width(qreal page) const;
    // Fixed widths of a table `width` wide.
    QVector<QTextLength> at(qreal width) const;
};
// Read from every cell of the pieces, in the fonts of the sample's heading
// and last row; unknown when a cell spans columns or rows. The later rows
// are taken from `measure` when it read them in the same fonts.
PaperColumns paperColumns(const PagePieces& pieces, QTextDocument& sample, const RowsMeasure* measure = nullptr);
// The same of a table of a document, read from its cells.
PaperColumns paperColumns(QTextDocument& doc, QTextTable* table);
// The table with the most rows among doc's own frames, or null.
QTextTable* longestTable(QTextDocument& doc);

// A printout laid out as its pages are asked for. A long page the viewer got
// in pieces is laid out for paper piece by piece, so that its first pages
// show at once while the rest is laid out meanwhile or when asked for; one
// document is laid out whole. The page goes on the paper with the toolkit's
// margins, shrunk to the paper's width when it is wider, cut into sheets as
// paperSheets cuts, the heading rows repeated on every sheet a table goes on
// to, every sheet numbered at its bottom right.
class PaperBook {
public:
    // doc, prepared by keepNumbersWhole, of least width `least`; not owned.
    // It is laid out anew for the paper and keeps that layout.
    PaperBook(QTextDocument& doc, qreal least);
    // The same, owned.
    explicit PaperBook(std::unique_ptr<QTextDocument> doc);
    // A long page from the pieces cutPage gave, in the viewer's font.
    PaperBook(const PagePieces& pieces, const QFont& font);
    // The same page as the user changed it, part by part in its order: the
    // parts he changed go on paper as they stand in the viewer, the others
    // from their markup. A part that is a piece of the table continues the
    // table above it; text between the table's pieces stands on its own.
    struct EditedPart {
        enum Kind { First, Piece, Text } kind = Piece;
        int piece = -1; // a piece's index among the pieces' rows
        // Null: the part as the file has it (the first part, piece `piece`
        // or the text after the table).
        std::shared_ptr<const QTextDocumentFragment> edited;
        // A first table whose heading the user took away repeats none.
        bool headless = false;
    };
    using Edited = QVector<EditedPart>;
    PaperBook(const PagePieces& pieces, const QFont& font, const Edited& edited);
    ~PaperBook();
    PaperBook(const PaperBook&) = delete;
    PaperBook& operator=(const PaperBook&) = delete;

    // The least width at which the page shows without breaking a word.
    qreal least() const { return m_Least; }
    // Pages of `page` device pixels (the printable area) at `dpi`; what was
    // laid out for other paper is laid out anew.
    void setPaper(const QSizeF& page, qreal dpi);
    // Lays out until page `index` (from 0) is known or every page is.
    void knowPage(int index);
    // Lays out one piece more; false when all is laid out.
    bool layMore();
    // Lays out every piece, the untouched ones side by side.
    void layAll();
    bool complete() const { return m_Done; }
    // The pages known so far; all of them once complete.
    int pages() const { return m_Sheets.size(); }
    // The pages the printout will have, as far as its laid out part tells.
    int likelyPages() const;
    // Paints known page `index` on p, whose origin is the printable area's
    // top left corner, as the printer gets it.
    void paintPage(QPainter& p, int index);
    // Every page, with `newPage` called between two.
    void printAll(QPainter& p, const std::function<void()>& newPage);
    void print(QPagedPaintDevice* printer);

private:
    struct Part;
    void setWhole(const QString& html);
    void setUp(const PagePieces& pieces);
    void start();
    void layPart(Part& part);
    void ensureDoc(Part& part);
    void paginate();
    void band(QPainter& p, qreal top, qreal bottom, qreal at);

    std::vector<std::unique_ptr<Part>> m_Parts;
    QTextDocument* m_Whole = nullptr;
    std::unique_ptr<QTextDocument> m_Owned;
    QFont m_Font;
    QString m_Sample;
    qreal m_Least = 0;
    QVector<QTextLength> m_Columns;
    PaperColumns m_PaperColumns;
    PaperColumns m_WholeColumns;
    // The pieces whose rows keep to one line at the paper's columns, and the
    // first of them laid out: where its rows stand is where such a piece's
    // rows stand.
    QVector<bool> m_OneLine;
    struct Calib {
        bool known = false;
        int rows = 0;
        qreal top = 0, bottom = 0, border = 0;
        QVector<qreal> cuts;
    } m_Calib;
    // The paper.
    QSizeF m_Page;
    qreal m_Dpi = 96;
    qreal m_Margin = 0;
    qreal m_Width = 0;
    qreal m_Scale = 1;
    // What is laid out so far: parts, the cuts and headings on the strip of
    // all parts one below the other, and the sheets cut from it.
    int m_Laid = 0;
    qreal m_End = 0;
    QVector<qreal> m_Cuts;
    QVector<PaperHeading> m_Headings;
    QVector<PaperSheet> m_Sheets;
    bool m_Done = false;
    quint64 m_Tick = 0;
};
