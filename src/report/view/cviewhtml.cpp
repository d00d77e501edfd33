#include "cviewhtml.h"

#include "busy.h"
#include "dialogs.h"
#include "htmlbody.h"
#include "pagepieces.h"
#include "paperfit.h"
#include "reportedit.h"
#include "vocabulary.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QLayout>
#include <QMimeData>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <QtMath>
#include <functional>
#include <memory>

namespace {

// The screen the window stands on, else the primary one; null without any.
const QScreen* screenOf(const QWidget* w)
{
    const QScreen* screen = QGuiApplication::screenAt(w->pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

// Rows per piece of a long table: a screen shows a few dozen.
static const int rowsPerPiece = 100;

// Which piece of the table a table of the page is: -1 the first.
static const int pieceProperty = QTextFormat::UserProperty + 3;
// On the first cell of the long table's heading as read: gone only with
// the heading row itself, whatever is typed into it.
static const int headingProperty = QTextFormat::UserProperty + 4;

// Until the icon resources are linked in, the style's icons keep the buttons
// recognisable.
static void keepIcon(QAbstractButton* button, QStyle::StandardPixmap fallback)
{
    if (button->icon().pixmap(button->iconSize()).isNull())
        button->setIcon(button->style()->standardIcon(fallback));
}

CViewHtml::CViewHtml(QString name, QString type, QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    keepIcon(m_PreviewButton, QStyle::SP_FileDialogContentsView);
    keepIcon(m_ActNext, QStyle::SP_ArrowDown);
    keepIcon(m_ActPrev, QStyle::SP_ArrowUp);
    connect(m_ActNext, &QPushButton::clicked, this, &CViewHtml::OnActNextClick);
    connect(m_ActPrev, &QPushButton::clicked, this, &CViewHtml::OnActPrevClick);
    connect(m_PreviewButton, &QPushButton::clicked, this, &CViewHtml::OnPrintPreviewClick);
    // Whatever the user does with the page, he does with the whole of it.
    connect(textEdit, &ReportEdit::aboutToUse, this, &CViewHtml::completePage);
    // An edit or a copy takes in only the rows it touches.
    connect(textEdit, &ReportEdit::aboutToReach, this, &CViewHtml::takeReached);
    move(20, 20);
    setWindowTitle(name);

    const bool isHtml = type == "html";
    const QString path = isHtml ? htmlPagePath(name) : Velmor_PATH + osFileName(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Nobody holds a viewer: one that shows nothing must not linger.
        deleteLater();
        return;
    }

    m_Content = QString::fromUtf8(file.readAll());
    file.close();

    m_pDocument = new QTextDocument(this);
    QFont font;
    font.setWeight(12);
    m_pDocument->setDefaultFont(font);
    PagePieces pieces;
    if (isHtml)
        pieces = cutPage(m_Content, rowsPerPiece);
    if (pieces.cut()) {
        // The pieces are not the user's edits: nothing to undo.
        m_pDocument->setUndoRedoEnabled(false);
        m_pDocument->setHtml(pieces.first);
        keepNumbersWhole(*m_pDocument);
        m_FirstPiece = lastTableOf(*m_pDocument);
        m_Rest = pieces.rest;
        m_PageTag = pieces.pageTag;
        m_TableTag = pieces.tableTag;
        m_RowsIn = rowsPerPiece;
        // Rows spread evenly may miss the widest cells, and a piece holding
        // one would lay its columns out wider than the rest.
        // One reading of the rows serves the screen and the paper.
        pieces.measure = measureRows(pieces, *m_pDocument);
        const QString& widest = pieces.measure->widest;
        pieces.sample.insert(pieces.sample.lastIndexOf(QLatin1String("</table>")), widest);
        pieces.sampleRows += widest;
        pieces.widest = true;
        QTextDocument sample;
        sample.setDefaultFont(font);
        sample.setHtml(pieces.sample);
        keepNumbersWhole(sample);
        fitToPage(sample, false);
        // The width the page will have in the editor, beside its scroll bar.
        if (sample.textWidth() != width() - chromeWidth())
            sample.setTextWidth(width() - chromeWidth());
        m_Columns = pieceColumns(sample);
        fitPiece(m_FirstPiece);
        if (m_FirstPiece) {
            QTextTableFormat f = m_FirstPiece->format();
            f.setProperty(pieceProperty, -1);
            m_FirstPiece->setFormat(f);
            if (m_FirstPiece->rows() > 0) {
                QTextTableCell head = m_FirstPiece->cellAt(0, 0);
                QTextTableCellFormat hf = head.format().toTableCellFormat();
                hf.setProperty(headingProperty, true);
                head.setFormat(hf);
            }
        }
        learnRowsText(pieces, sample);
        holdRest(sample, pieces.tail);
        noteOriginal();
        m_Pieces.reset(new PagePieces(pieces));
        textEdit->copiesWhole = [this](const QTextCursor& c) { return copiesWhole(c); };
        textEdit->wholeCopy = [this](const QTextCursor&) { return wholeCopy(); };
    } else {
        if (isHtml)
            m_pDocument->setHtml(m_Content);
        else
            m_pDocument->setPlainText(m_Content);
        keepNumbersWhole(*m_pDocument);
        fitToPage(*m_pDocument, true);
    }
    // A long page needs the scroll bar: there from the start, the page is
    // not laid out again when it appears.
    if (pieces.cut())
        textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textEdit->setCurrentFont(font);
    textEdit->setDocument(m_pDocument);
    // The editor gives the document its own wrapping: keep words whole.
    if (m_pDocument->defaultTextOption().wrapMode() != QTextOption::WordWrap)
        textEdit->setWordWrapMode(QTextOption::WordWrap);
    show();
    keepFrameOnScreen();
    if (!isComplete()) {
        // The whole page's height at once, not as the editor's lazy layout
        // gets to it: the scroll bar's end is the page's end.
        settleRange();
        // What comes into view is taken in before it is painted.
        connect(textEdit->verticalScrollBar(), &QScrollBar::valueChanged, this, &CViewHtml::takeInView);
        connect(textEdit->verticalScrollBar(), &QScrollBar::rangeChanged, this, &CViewHtml::takeInView);
    }
}

CViewHtml::~CViewHtml() = default;

int CViewHtml::chromeWidth() const
{
    const QMargins m = layout()->contentsMargins();
    return m.left() + m.right() + 2 * textEdit->frameWidth()
           + textEdit->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, textEdit);
}

void CViewHtml::keepFrameOnScreen()
{
    // The window's frame is known once shown: it too stays in the room.
    const QScreen* screen = screenOf(this);
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const int over = qMax(0, frame.right() - room.right());
    const int under = qMax(0, frame.bottom() - room.bottom());
    if (over || under)
        resize(qMax(width() - over, minimumWidth()), qMax(height() - under, minimumHeight()));
}

void CViewHtml::fitToPage(QTextDocument& page, bool whole)
{
    // As large as the page needs, from the form's size up to the screen's
    // available area beside the window's place.
    const QScreen* screen = screenOf(this);
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int maxWidth = room.right() + 1 - qMax(room.left(), x());
    const int maxHeight = room.bottom() + 1 - qMax(room.top(), y()) - titleBar;
    // Laid out at the form's width, a page that needs more stands wider: its
    // tables keep their cells whole.
    page.setTextWidth(width() - chromeWidth());
    const int least = qCeil(page.documentLayout()->documentSize().width()) + chromeWidth();
    const int w = qMin(qMax(width(), least), maxWidth);
    int h = maxHeight;
    if (whole) {
        const QMargins m = layout()->contentsMargins();
        if (w != width())
            page.setTextWidth(w - chromeWidth());
        int need = qCeil(page.documentLayout()->documentSize().height()) + m.top() + m.bottom()
                   + layout()->spacing() + horizontalLayout->sizeHint().height() + 2 * textEdit->frameWidth();
        if (least > w)
            need += textEdit->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, textEdit);
        h = qMin(qMax(height(), need), maxHeight);
    }
    resize(w, qMax(h, minimumSizeHint().height()));
}

void CViewHtml::fitPiece(QTextTable* table)
{
    // Each piece's top border lies on the bottom border of the piece above.
    if (table)
        fitPieceTable(table, m_Columns, table == m_FirstPiece ? 0 : -table->format().border());
}

namespace {

const int holderProperty = QTextFormat::UserProperty + 2;

// The empty paragraph between two pieces of a table: no room at all.
QTextBlockFormat gapFormat()
{
    QTextBlockFormat gap;
    gap.setLineHeight(0, QTextBlockFormat::FixedHeight);
    gap.setTopMargin(0);
    gap.setBottomMargin(0);
    return gap;
}

// The text a piece shows, loosely: no tags, entities read, blanks as one.
// Whatever the page shows of it is in here (and maybe more).
QString looseText(const QString& html)
{
    static const QRegularExpression tag("<[^>]*>");
    static const QRegularExpression entity("&(#x?[0-9a-fA-F]+|[a-zA-Z]+);");
    static const QRegularExpression blanks("[ \\t\\r\\n]+");
    QString s = html;
    s.remove(tag);
    if (s.contains('&')) {
        QString out;
        int from = 0;
        for (auto it = entity.globalMatch(s); it.hasNext();) {
            const auto m = it.next();
            out += s.midRef(from, m.capturedStart() - from);
            const QString name = m.captured(1);
            if (name.startsWith('#'))
                out += QChar(name.startsWith("#x", Qt::CaseInsensitive) ? name.mid(2).toUInt(nullptr, 16) : name.mid(1).toUInt());
            else if (name == "amp") out += '&';
            else if (name == "lt") out += '<';
            else if (name == "gt") out += '>';
            else if (name == "quot") out += '"';
            else if (name == "apos") out += '\'';
            else if (name == "nbsp") out += QChar(QChar::Nbsp);
            else out += m.captured(0) + " "; // unknown: keep both readings
            from = m.capturedEnd();
        }
        s = out + s.midRef(from);
    }
    return s.replace(blanks, " ");
}

} // namespace

void CViewHtml::holdRest(QTextDocument& sample, const QString& tail)
{
    // A row's height as the sample has it at this width.
    if (QTextTable* t = lastTableOf(sample))
        m_RowHeight = sample.documentLayout()->frameBoundingRect(t).height() / qMax(1, t->rows());
    QTextCursor c(m_pDocument);
    c.movePosition(QTextCursor::End);
    c.setBlockFormat(gapFormat());
    for (int k = 0; k < m_Rest.size(); ++k) {
        QTextBlockFormat holder = gapFormat();
        holder.setLineHeight(m_RowHeight * m_Rest[k].count(QLatin1String("<tr"), Qt::CaseInsensitive),
                             QTextBlockFormat::FixedHeight);
        holder.setProperty(holderProperty, k);
        c.insertBlock(holder);
        // Stays at its paragraph while the next ones are added behind it.
        QTextCursor h(c.block());
        h.setKeepPositionOnInsert(true);
        m_Holders << h;
    }
    m_SearchText = QStringList();
    for (int k = 0; k < m_Rest.size(); ++k)
        m_SearchText << QString();
    m_Waiting = m_Rest.size();
    if (!tail.isEmpty()) {
        QTextDocument piece;
        piece.setDefaultFont(m_pDocument->defaultFont());
        piece.setHtml(tail);
        keepNumbersWhole(piece);
        // As in the whole page, the text after the table begins in a
        // paragraph of its own below the empty one that closes the table.
        c.insertBlock(piece.begin().blockFormat());
        // Stays at the text's start while rows come in before it; what is
        // typed there belongs to the text.
        m_TailStart = QTextCursor(c.block());
        m_TailStart.setKeepPositionOnInsert(true);
        c.insertFragment(QTextDocumentFragment(&piece));
    }
    m_pDocument->setModified(false);
}

void CViewHtml::takePieces(int first, int last)
{
    // The holders [first, last] give way to one fragment of their pieces.
    // The page's changes move the scroll bar: nothing is taken in meanwhile.
    const bool inView = m_InView;
    const bool wasModified = m_pDocument->isModified();
    m_InView = true;
    QTextCursor c(m_pDocument);
    c.setPosition(m_Holders[first].position());
    c.setPosition(m_Holders[last].position(), QTextCursor::KeepAnchor);
    // Sized before they join the page, so that the page lays them out once.
    QTextDocument piece;
    piece.setDefaultFont(m_pDocument->defaultFont());
    QString html = m_PageTag;
    for (int k = first; k <= last; ++k) {
        html += m_TableTag + m_Rest[k] + "</table>";
        m_Rest[k].clear();
        m_SearchText[k].clear();
        m_Holders[k] = QTextCursor();
        m_RowsIn += rowsPerPiece;
        --m_Waiting;
    }
    c.removeSelectedText();
    c.setBlockFormat(gapFormat());
    piece.setHtml(html + "</body></html>");
    keepNumbersWhole(piece);
    const QTextBlockFormat closing = piece.lastBlock().blockFormat();
    bool firstTable = true;
    int taken = 0;
    for (QTextFrame* f : piece.rootFrame()->childFrames()) {
        auto* t = qobject_cast<QTextTable*>(f);
        if (!t)
            continue;
        fitPiece(t);
        ReportEdit::setContinues(t, true);
        QTextTableFormat own = t->format();
        own.setProperty(pieceProperty, first + taken++);
        t->setFormat(own);
        if (!firstTable) {
            QTextCursor g(&piece);
            g.setPosition(t->firstPosition() - 1);
            g.setBlockFormat(gapFormat());
        }
        firstTable = false;
    }
    const int from = c.position();
    c.insertFragment(QTextDocumentFragment(&piece));
    noteTables(from, c.position());
    // The paragraph that closes the last piece closes the table as in the
    // whole page; between pieces it takes no room.
    if (c.block().text().isEmpty())
        c.setBlockFormat(last + 1 == m_Holders.size() ? closing : gapFormat());
    m_InView = inView;
    // Only the user's own edits count as changes.
    if (!wasModified)
        m_pDocument->setModified(false);
    if (isComplete())
        m_pDocument->setUndoRedoEnabled(true);
    settleRange();
}

void CViewHtml::settleRange()
{
    // The editor hears of a small change of the page's height only later;
    // the scroll bar must know it now.
    QAbstractTextDocumentLayout* lay = m_pDocument->documentLayout();
    emit lay->documentSizeChanged(lay->documentSize());
}

qreal CViewHtml::holderEnd(const QTextBlock& b) const
{
    // A holder's room reaches down to the next paragraph; its bounding box
    // is one line. The last holder of a page that ends with the table has
    // no paragraph after it: its room is its line's height.
    QAbstractTextDocumentLayout* lay = m_pDocument->documentLayout();
    const qreal top = lay->blockBoundingRect(b).top();
    if (b.next().isValid())
        return qMax(top, lay->blockBoundingRect(b.next()).top());
    return top + b.blockFormat().lineHeight();
}

void CViewHtml::takeInView()
{
    if (isComplete() || m_InView)
        return;
    m_InView = true;
    QScrollBar* bar = textEdit->verticalScrollBar();
    QAbstractTextDocumentLayout* lay = m_pDocument->documentLayout();
    // Dragged or keyed to the end, the view stays at the end while the rows
    // that come in change the page's height.
    const bool atEnd = bar->maximum() > 0 && bar->value() >= bar->maximum();
    // Each round the screen's rows and a screen more above and below come in;
    // what the user looks at stays where it is, so that a round may bring
    // further holders into view.
    for (bool took = true; took && !isComplete();) {
        took = false;
        const int screen = textEdit->viewport()->height();
        const qreal top = bar->value() - screen;
        const qreal bottom = bar->value() + 2 * screen;
        for (int k = 0; k < m_Holders.size(); ++k) {
            if (m_Holders[k].isNull())
                continue;
            const QTextBlock b = m_Holders[k].block();
            const qreal holderTop = lay->blockBoundingRect(b).top();
            const qreal holderBottom = holderEnd(b);
            if (holderBottom < top || holderTop > bottom)
                continue;
            int last = k;
            while (last + 1 < m_Holders.size() && !m_Holders[last + 1].isNull()
                   && lay->blockBoundingRect(m_Holders[last + 1].block()).top() <= bottom)
                ++last;
            // What the user looks at stays where it is when rows above it come in.
            const bool above = holderBottom <= bar->value();
            const QTextBlock after = m_Holders[last].block().next();
            const qreal before = after.isValid() ? lay->blockBoundingRect(after).top() : 0;
            QTextCursor next(after);
            takePieces(k, last);
            took = true;
            if (atEnd)
                bar->setValue(bar->maximum());
            else if (above && after.isValid())
                bar->setValue(bar->value() + qRound(lay->blockBoundingRect(next.block()).top() - before));
            break;
        }
    }
    m_InView = false;
}

void CViewHtml::takeReached(int from, int to)
{
    int first = -1, last = -1;
    for (int k = 0; k < m_Holders.size(); ++k) {
        if (m_Holders[k].isNull())
            continue;
        const int at = m_Holders[k].position();
        if (at < from || at > to)
            continue;
        if (first < 0)
            first = k;
        last = k;
    }
    if (first < 0)
        return;
    BusyScope busy(BusyScope::Input::KeepForAfter);
    // Runs of waiting pieces at once; pieces already in stay as they are.
    for (int k = first; k <= last; ++k) {
        if (m_Holders[k].isNull())
            continue;
        int end = k;
        while (end + 1 <= last && !m_Holders[end + 1].isNull())
            ++end;
        takePieces(k, end);
        k = end;
    }
}

bool CViewHtml::mayHold(int piece, const QString& text)
{
    if (m_SearchText[piece].isEmpty())
        m_SearchText[piece] = looseText(m_Rest[piece]);
    static const QRegularExpression blanks("[ \\t\\r\\n]+");
    return m_SearchText[piece].contains(QString(text).replace(blanks, " "), Qt::CaseInsensitive);
}

bool CViewHtml::copiesWhole(const QTextCursor& c) const
{
    // The whole page: its text and markup come from the page's parts, the
    // waiting pieces and those the user left as read among them.
    return m_Pieces && c.selectionStart() == 0 && c.selectionEnd() >= m_pDocument->characterCount() - 1;
}

QString CViewHtml::textOf(int from, int to) const
{
    QTextCursor c(m_pDocument);
    c.setPosition(from);
    c.setPosition(qMin(to, m_pDocument->characterCount() - 1), QTextCursor::KeepAnchor);
    return c.selectedText();
}

uint CViewHtml::signOf(const PageItem& item) const
{
    return qHash(textOf(item.from, item.to));
}

void CViewHtml::noteOriginal()
{
    noteTables(0, m_pDocument->characterCount());
    const QVector<PageItem> items = pageItems();
    if (!items.isEmpty() && items.first().kind == PageItem::Text)
        m_Signs.insert(headKey, signOf(items.first()));
    if (!m_TailStart.isNull() && items.size() > 1 && items.last().kind == PageItem::Text) {
        PageItem own = items.last();
        own.from = m_TailStart.position();
        m_Signs.insert(tailKey, signOf(own));
    }
}

void CViewHtml::noteTables(int from, int to)
{
    for (QTextFrame* f : m_pDocument->rootFrame()->childFrames()) {
        auto* t = qobject_cast<QTextTable*>(f);
        if (!t || t->firstPosition() < from || t->lastPosition() > to || !t->format().hasProperty(pieceProperty))
            continue;
        PageItem item;
        item.from = t->firstPosition() - 1;
        item.to = t->lastPosition() + 1;
        m_Signs.insert(t->format().intProperty(pieceProperty), signOf(item));
    }
}

QVector<CViewHtml::PageItem> CViewHtml::pageItems() const
{
    QHash<int, int> holders; // a waiting piece's paragraph by its position
    for (int k = 0; k < m_Holders.size(); ++k)
        if (!m_Holders[k].isNull())
            holders.insert(m_Holders[k].block().position(), k);
    QVector<PageItem> out;
    const auto text = [&out](int from, int to, bool empty) {
        if (!out.isEmpty() && out.last().kind == PageItem::Text) {
            out.last().to = to;
            out.last().empty = out.last().empty && empty;
        } else {
            PageItem item;
            item.kind = PageItem::Text;
            item.from = from;
            item.to = to;
            item.empty = empty;
            out << item;
        }
    };
    for (auto it = m_pDocument->rootFrame()->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* f = it.currentFrame()) {
            // The paragraph before a frame ends where the frame begins.
            if (!out.isEmpty() && out.last().to > f->firstPosition() - 1)
                out.last().to = f->firstPosition() - 1;
            auto* t = qobject_cast<QTextTable*>(f);
            if (!t) {
                text(f->firstPosition() - 1, f->lastPosition() + 1, false);
                continue;
            }
            PageItem item;
            item.kind = PageItem::Table;
            item.table = t;
            item.from = t->firstPosition() - 1;
            item.to = t->lastPosition() + 1;
            if (t->format().hasProperty(pieceProperty))
                item.piece = t->format().intProperty(pieceProperty);
            out << item;
            continue;
        }
        const QTextBlock b = it.currentBlock();
        const auto h = holders.constFind(b.position());
        if (h != holders.constEnd()) {
            PageItem item;
            item.kind = PageItem::Holder;
            item.piece = *h;
            item.from = b.position();
            item.to = b.position() + b.length();
            item.original = true;
            out << item;
            continue;
        }
        text(b.position(), b.position() + b.length(), b.text().isEmpty());
    }
    // Empty paragraphs between two parts of the table are its joins.
    bool table = false;
    for (int i = 0; i < out.size(); ++i) {
        PageItem& item = out[i];
        if (item.kind == PageItem::Text) {
            if (!item.empty || i + 1 == out.size())
                table = false;
            continue;
        }
        item.joins = table && (item.kind == PageItem::Holder || (item.table && ReportEdit::continues(item.table)));
        table = true;
        if (item.kind == PageItem::Table && item.piece >= -1) {
            const auto sign = m_Signs.constFind(item.piece);
            item.original = sign != m_Signs.constEnd() && *sign == signOf(item);
        }
    }
    // The text before the table and after it, as read or not.
    if (!out.isEmpty() && out.first().kind == PageItem::Text)
        out.first().original = m_Signs.contains(headKey) && signOf(out.first()) == m_Signs.value(headKey);
    if (out.size() > 1 && out.last().kind == PageItem::Text) {
        PageItem& tail = out.last();
        if (m_TailStart.isNull()) {
            tail.original = tail.empty;
        } else if (m_TailStart.position() >= tail.from) {
            PageItem own = tail;
            own.from = m_TailStart.position();
            const bool blankBefore = textOf(tail.from, own.from).trimmed().remove(QChar(QChar::ParagraphSeparator)).isEmpty();
            tail.original = blankBefore && m_Signs.contains(tailKey) && signOf(own) == m_Signs.value(tailKey);
        }
    }
    return out;
}

namespace {

// A table's text from the boundary of its first cell to its last cell.
QString tableText(const QString& raw, const QTextTable* t)
{
    return ReportEdit::plainFromRaw(raw.mid(t->firstPosition() - 1, t->lastPosition() - t->firstPosition() + 1));
}

// Where the n-th last row of table markup begins; -1 when it has fewer.
int lastRowsAt(const QString& rows, int n)
{
    int at = rows.size();
    while (n-- > 0) {
        do
            at = at > 0 ? rows.lastIndexOf(QLatin1String("<tr"), at - 1, Qt::CaseInsensitive) : -1;
        while (at >= 0 && at + 3 < rows.size() && !(rows.at(at + 3) == '>' || rows.at(at + 3).isSpace()));
        if (at < 0)
            return -1;
    }
    return at;
}

// The toolkit's text of a table's last n rows, from the boundary of the
// first cell of the first of them.
QString lastRowsText(const QString& raw, QTextTable* t, int n)
{
    const int from = t->cellAt(t->rows() - n, 0).firstPosition() - 1;
    return ReportEdit::plainFromRaw(raw.mid(from, t->lastPosition() - from));
}

} // namespace

void CViewHtml::learnRowsText(const PagePieces& pieces, QTextDocument& sample)
{
    // Rows read straight from the markup are trusted once they read as the
    // toolkit reads rows of the first piece and of the sample spread over
    // the table. The heading above them is never read so: its cells may
    // keep blanks the rows' cells lose.
    QTextTable* sampled = lastTableOf(sample);
    if (!m_FirstPiece || !sampled)
        return;
    const int firstCount = qMin(m_FirstPiece->rows() / 2, rowsPerPiece / 2);
    const QString spreadRows = pieces.sampleRows.mid(pieces.firstRows.size());
    const int spreadCount = spreadRows.count(QLatin1String("<tr"), Qt::CaseInsensitive);
    const int firstAt = lastRowsAt(pieces.firstRows, firstCount);
    if (firstCount < 1 || spreadCount < 1 || spreadCount >= sampled->rows() || firstAt < 0
        || lastRowsAt(spreadRows, spreadCount) != 0)
        return;
    const QString first = lastRowsText(m_pDocument->toRawText(), m_FirstPiece, firstCount);
    const QString spread = lastRowsText(sample.toRawText(), sampled, spreadCount);
    for (bool trailing : {false, true}) {
        QString a, b;
        if (rowsText(pieces.firstRows.mid(firstAt), trailing, &a) && a == first
            && rowsText(spreadRows, trailing, &b) && b == spread) {
            m_RowsReadable = true;
            m_TrailingBlank = trailing;
            return;
        }
    }
}

QString CViewHtml::holderRows(int k) const
{
    QString rows;
    if (!(m_RowsReadable && rowsText(m_Rest[k], m_TrailingBlank, &rows))) {
        // Each piece on its own: one document of them all grows slower.
        QTextDocument piece;
        piece.setHtml(m_PageTag + m_TableTag + m_Rest[k] + "</table></body></html>");
        if (const QTextTable* pt = lastTableOf(piece))
            rows = tableText(piece.toRawText(), pt);
    }
    return rows;
}

QString CViewHtml::pageText(const QVector<PageItem>& items) const
{
    // As the toolkit reads the page with every piece in and the pieces of
    // the table one table: each piece from the boundary of its first cell.
    const QString raw = m_pDocument->toRawText();
    const int end = m_pDocument->characterCount() - 1;
    QString text;
    int at = 0;
    bool tableEnd = false; // a waiting piece stands for the table's end
    const auto upTo = [&](int to) {
        if (tableEnd)
            text += QLatin1Char('\n');
        text += ReportEdit::plainFromRaw(raw.mid(at, to - at));
        tableEnd = false;
    };
    for (const PageItem& item : items) {
        if (item.kind == PageItem::Table) {
            if (item.joins)
                text += tableText(raw, item.table);
            else
                upTo(item.table->lastPosition());
            at = item.table->lastPosition();
            tableEnd = false;
        } else if (item.kind == PageItem::Holder) {
            if (!item.joins)
                upTo(item.from);
            text += holderRows(item.piece);
            at = item.from;
            tableEnd = true;
        }
    }
    upTo(end);
    return text;
}

namespace {

// The markup the toolkit gives a part of a document, without its head.
QString bodyOf(const QTextDocument* doc, int from, int to)
{
    QTextCursor c(const_cast<QTextDocument*>(doc));
    c.setPosition(from);
    c.setPosition(qMin(to, doc->characterCount() - 1), QTextCursor::KeepAnchor);
    const QString html = QTextDocumentFragment(c).toHtml("utf-8");
    const QLatin1String start("<!--StartFragment-->"), stop("<!--EndFragment-->");
    const int a = html.indexOf(start);
    const int b = html.lastIndexOf(stop);
    if (a >= 0 && b > a)
        return html.mid(a + start.size(), b - a - start.size());
    const int open = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    const int close = html.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
    const int inside = open < 0 ? -1 : html.indexOf('>', open) + 1;
    return inside > 0 && close > inside ? html.mid(inside, close - inside) : html;
}

} // namespace

QString CViewHtml::pageMarkup(const QVector<PageItem>& items) const
{
    // The parts the user left as read keep the file's markup; the others
    // are written as the toolkit writes them. The pieces of the table go
    // back into one table.
    const PagePieces& pieces = *m_Pieces;
    QString html;
    html.reserve(m_Content.size() + m_Content.size() / 8);
    bool inTable = false;
    bool ended = false;
    const auto closeTable = [&] {
        if (inTable)
            html += QLatin1String("</table>");
        inTable = false;
    };
    for (int i = 0; i < items.size(); ++i) {
        const PageItem& item = items[i];
        if (item.kind == PageItem::Text) {
            if (i == 0) {
                html += item.original ? pieces.lead : m_PageTag + bodyOf(m_pDocument, item.from, item.to);
            } else if (i + 1 == items.size()) {
                closeTable();
                if (item.original && !m_TailStart.isNull()) {
                    html += pieces.trail;
                    ended = true;
                } else if (!item.original) {
                    html += bodyOf(m_pDocument, item.from, item.to);
                }
            } else if (!item.empty) {
                closeTable();
                html += bodyOf(m_pDocument, item.from, item.to);
            }
            continue;
        }
        if (i == 0)
            html += m_PageTag;
        if (!item.joins)
            closeTable();
        QString open = m_TableTag, rows;
        if (item.kind == PageItem::Holder) {
            rows = m_Rest[item.piece];
        } else if (item.original) {
            rows = item.piece < 0 ? pieces.firstRows : pieces.rest[item.piece];
        } else {
            const QString own = bodyOf(m_pDocument, item.from, item.to);
            const int t = own.indexOf(QLatin1String("<table"), 0, Qt::CaseInsensitive);
            const int inside = t < 0 ? -1 : own.indexOf('>', t) + 1;
            const int close = own.lastIndexOf(QLatin1String("</table>"), -1, Qt::CaseInsensitive);
            if (inside > 0 && close >= inside) {
                open = own.mid(t, inside - t);
                rows = own.mid(inside, close - inside);
            } else {
                closeTable();
                html += own;
                continue;
            }
        }
        if (!inTable)
            html += open;
        html += rows;
        inTable = true;
    }
    closeTable();
    if (!ended)
        html += QLatin1String("</body></html>");
    return html;
}

QMimeData* CViewHtml::wholeCopy()
{
    BusyScope busy(BusyScope::Input::KeepForAfter);
    const QVector<PageItem> items = pageItems();
    auto* mime = new QMimeData;
    mime->setText(pageText(items));
    // Made now: a program that pastes waits only so long.
    mime->setHtml(m_pDocument->isModified() ? pageMarkup(items) : m_Content);
    return mime;
}

PaperBook::Edited CViewHtml::editedParts() const
{
    const auto part = [this](int from, int to) {
        QTextCursor c(m_pDocument);
        c.setPosition(from);
        c.setPosition(qMin(to, m_pDocument->characterCount() - 1), QTextCursor::KeepAnchor);
        return std::make_shared<const QTextDocumentFragment>(c);
    };
    const QVector<PageItem> items = pageItems();
    const int end = m_pDocument->characterCount() - 1;
    PaperBook::Edited edited;
    // The first part: what stands above the table and its first part.
    // A table of the page's own above the long one belongs to this part.
    int i = 0;
    while (i < items.size()
           && (items[i].kind == PageItem::Text || (items[i].kind == PageItem::Table && items[i].piece < -1)))
        ++i;
    PaperBook::EditedPart first;
    first.kind = PaperBook::EditedPart::First;
    if (i < items.size() && items[i].kind == PageItem::Table) {
        const PageItem& t = items[i];
        const bool asRead = t.piece == -1 && t.original && (i == 0 || items[0].original);
        if (!asRead) {
            first.edited = part(0, t.to);
            first.headless = !t.table || t.table->rows() < 1
                             || !t.table->cellAt(0, 0).format().hasProperty(headingProperty);
        }
        ++i;
    } else {
        first.edited = part(0, i < items.size() ? items[i].from : end);
    }
    edited << first;
    for (; i < items.size(); ++i) {
        const PageItem& item = items[i];
        PaperBook::EditedPart e;
        if (item.kind == PageItem::Text) {
            const bool last = i + 1 == items.size();
            if (item.empty && (!last || m_TailStart.isNull()))
                continue;
            e.kind = PaperBook::EditedPart::Text;
            if (!(last && item.original))
                e.edited = part(item.from, last ? end : item.to);
        } else if (item.kind == PageItem::Table && item.piece < -1) {
            // A table of the page's own after the long one stands alone.
            e.kind = PaperBook::EditedPart::Text;
            e.edited = part(item.from, item.to);
        } else {
            e.piece = item.piece;
            if (!item.original || item.piece < 0)
                e.edited = part(item.from, item.to);
        }
        edited << e;
    }
    return edited;
}

void CViewHtml::completePage()
{
    if (isComplete())
        return;
    // The user's next keys (Ctrl+C after Ctrl+A) act on the whole page.
    BusyScope busy(BusyScope::Input::KeepForAfter);
    // Runs of pieces at once: one insertion costs less than many.
    for (int k = 0; k < m_Holders.size(); ++k) {
        if (m_Holders[k].isNull())
            continue;
        int last = k;
        while (last + 1 < m_Holders.size() && !m_Holders[last + 1].isNull())
            ++last;
        takePieces(k, last);
        k = last;
    }
}

void CViewHtml::OnActNextClick(bool)
{
    FindTextInEditor(false);
}

void CViewHtml::OnActPrevClick(bool)
{
    FindTextInEditor(true);
}

void CViewHtml::FindTextInEditor(bool backward)
{
    const QString text = m_ValueFind->text();
    if (!m_pDocument || text.isEmpty())
        return;
    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    // Starts behind (or before) the current selection, so clicks walk on.
    const QTextCursor from = textEdit->textCursor();
    QTextCursor found;
    while (true) {
        found = m_pDocument->find(text, from, flags);
        // A piece still waiting between here and the match may hold an
        // earlier one: it comes in, and the search goes again.
        const int start = backward ? from.selectionStart() : from.selectionEnd();
        const int end = found.isNull() ? (backward ? 0 : m_pDocument->characterCount())
                                       : (backward ? found.selectionEnd() : found.selectionStart());
        int piece = -1;
        for (int i = 0; i < m_Holders.size() && piece < 0; ++i) {
            const int k = backward ? m_Holders.size() - 1 - i : i;
            if (m_Holders[k].isNull())
                continue;
            const int at = m_Holders[k].position();
            const bool between = backward ? (at < start && at >= end) : (at >= start && at < end);
            if (between && mayHold(k, text))
                piece = k;
        }
        if (piece < 0)
            break;
        BusyScope busy(BusyScope::Input::KeepForAfter);
        takePieces(piece, piece);
    }
    if (!found.isNull()) {
        textEdit->setTextCursor(found);
        textEdit->showCursor();
    }
}

void CViewHtml::OnPrintPreviewClick(bool)
{
    if (!m_pDocument)
        return;
    std::unique_ptr<PaperBook> book;
    if (m_Pieces && !m_pDocument->isModified()) {
        // A long page as it was filed goes on paper from its pieces, laid
        // out as its pages are shown, without the rows still waiting taken
        // into the window.
        BusyScope busy;
        book.reset(new PaperBook(*m_Pieces, m_pDocument->defaultFont()));
    } else if (m_Pieces) {
        // Changed by the user: the same, with the parts he changed as they
        // stand in the window.
        BusyScope busy;
        book.reset(new PaperBook(*m_Pieces, m_pDocument->defaultFont(), editedParts()));
    } else {
        // The editor's current content is printed, edits included.
        BusyScope busy;
        std::unique_ptr<QTextDocument> copy(m_pDocument->clone());
        copy->setDefaultFont(m_pDocument->defaultFont());
        keepNumbersWhole(*copy);
        book.reset(new PaperBook(std::move(copy)));
    }
    // A table too wide for portrait paper goes on landscape.
    const QPrinter paper(QPrinter::ScreenResolution);
    const bool landscape = book->least() > paperTextWidth(paper, QPageLayout::Portrait);
    Dialogs::seam().printPreview(*book, nullptr, landscape);
}
