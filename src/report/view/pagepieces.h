#pragma once
// A long report page cut into pieces for the viewer. The toolkit lays out a
// table as one whole, every row of it, at every change of the view's width;
// a page whose table has thousands of rows would keep the program frozen for
// a minute. Cut into tables of a few hundred rows, the page is laid out piece
// by piece as it is scrolled to, and the viewer can take the pieces in one by
// one while the page is already shown. The file itself is never touched.

#include <QString>
#include <QStringList>
#include <memory>

struct PagePieces {
    // The page up to and with the first rows of its longest table, closed as
    // a page of its own; the whole page when nothing was cut.
    QString first;
    // The later rows, piece by piece; each goes into a table opened by
    // `tableTag`, on a page opened by `pageTag` (the page's own body style).
    QStringList rest;
    QString pageTag;
    QString tableTag;
    // What follows the table, as a page of its own; empty when nothing does.
    QString tail;
    // The page's own markup before the table's opening tag, and after its
    // closing tag.
    QString lead;
    QString trail;
    // The page with the header rows and rows picked evenly from the whole
    // table: laid out, it gives the column widths every piece shares.
    QString sample;
    // The rows of the first piece and of the sample, as they stand in the table.
    QString firstRows;
    QString sampleRows;
    // The sample holds the rows with the widest cells (measureRows), and
    // what that one reading of the later rows found, when it was kept.
    bool widest = false;
    std::shared_ptr<const struct RowsMeasure> measure;
    bool cut() const { return !rest.isEmpty(); }
};

// The plain text of table rows as the toolkit's document reads them (every
// cell begins a line), read straight from the markup. False when the rows
// hold markup this reading does not know; callers check it against the
// toolkit's reading of rows they have both ways before trusting it.
// `trailingBlank` keeps a blank that ends a cell.
bool rowsText(const QString& rows, bool trailingBlank, QString* out);

// Cuts the longest table of `html` into tables of `rowsPerPiece` rows when it
// has more than twice that many; a table whose later rows span several rows
// is never cut.
PagePieces cutPage(const QString& html, int rowsPerPiece);
