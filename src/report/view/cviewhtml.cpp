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
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <QtMath>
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
static const int rowsPerPiece = 200;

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
        m_FirstPiece = lastTable();
        m_Rest = pieces.rest;
        m_PageTag = pieces.pageTag;
        m_TableTag = pieces.tableTag;
        m_Tail = pieces.tail;
        m_RowsIn = rowsPerPiece;
        QTextDocument sample;
        sample.setDefaultFont(font);
        sample.setHtml(pieces.sample);
        keepNumbersWhole(sample);
        fitToPage(sample, false);
        // The width the page will have in the editor, beside its scroll bar.
        if (sample.textWidth() != width() - chromeWidth())
            sample.setTextWidth(width() - chromeWidth());
        sizeColumns(sample);
        fitPiece(m_FirstPiece);
    } else {
        if (isHtml)
            m_pDocument->setHtml(m_Content);
        else
            m_pDocument->setPlainText(m_Content);
        keepNumbersWhole(*m_pDocument);
        fitToPage(*m_pDocument, true);
    }
    textEdit->setCurrentFont(font);
    textEdit->setDocument(m_pDocument);
    // The editor gives the document its own wrapping: keep words whole.
    textEdit->setWordWrapMode(QTextOption::WordWrap);
    show();
    keepFrameOnScreen();
    if (!isComplete()) {
        connect(&m_Loader, &QTimer::timeout, this, &CViewHtml::takeNextPiece);
        m_Loader.start(0);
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

QTextTable* CViewHtml::lastTable() const
{
    const QList<QTextFrame*> frames = m_pDocument->rootFrame()->childFrames();
    for (int i = frames.size() - 1; i >= 0; --i)
        if (auto* t = qobject_cast<QTextTable*>(frames[i]))
            return t;
    return nullptr;
}

void CViewHtml::sizeColumns(QTextDocument& sample)
{
    // The widths the whole table would take at this width, read from the
    // sample's last row (the header may span columns).
    QAbstractTextDocumentLayout* lay = sample.documentLayout();
    lay->documentSize(); // lays the whole sample out
    QTextTable* table = nullptr;
    for (QTextFrame* f : sample.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f))
            table = t;
    if (!table || table->rows() < 1)
        return;
    const QTextTableFormat fmt = table->format();
    const int row = table->rows() - 1;
    QVector<qreal> widths;
    qreal sum = 0;
    for (int c = 0; c < table->columns(); ++c) {
        const QTextTableCell cell = table->cellAt(row, c);
        if (cell.columnSpan() != 1)
            return;
        const qreal w = lay->blockBoundingRect(cell.firstCursorPosition().block()).width() + 2 * fmt.cellPadding();
        widths << w;
        sum += w;
    }
    // A table that fits keeps its share of the width as the window changes;
    // one wider than the page keeps its widths. A full-width table's frame
    // reaches a few pixels into the page's margins.
    const bool fits = lay->frameBoundingRect(table).width() <= sample.textWidth() + 0.5;
    m_Columns.clear();
    for (qreal w : widths)
        m_Columns << (fits ? QTextLength(QTextLength::PercentageLength, 100.0 * w / sum)
                           : QTextLength(QTextLength::FixedLength, w));
}

void CViewHtml::fitPiece(QTextTable* table)
{
    if (!table || m_Columns.size() != table->columns())
        return;
    QTextTableFormat fmt = table->format();
    fmt.setColumnWidthConstraints(m_Columns);
    // Each piece's top border lies on the bottom border of the piece above.
    fmt.setTopMargin(table == m_FirstPiece ? 0 : -fmt.border());
    fmt.setBottomMargin(0);
    table->setFormat(fmt);
}

void CViewHtml::takeNextPiece()
{
    // Every insertion makes the document look through all its tables again:
    // the pieces taken at once grow with the page, so that this stays a
    // small share of the work.
    takePieces(qMax(rowsPerPiece, m_RowsIn / 100));
}

void CViewHtml::takePieces(int rows)
{
    QTextCursor c(m_pDocument);
    c.movePosition(QTextCursor::End);
    // The empty paragraph after a table, where the next one goes, takes no room.
    QTextBlockFormat gap = c.blockFormat();
    gap.setLineHeight(0, QTextBlockFormat::FixedHeight);
    gap.setTopMargin(0);
    gap.setBottomMargin(0);
    // Sized before they join the page, so that the page lays them out once.
    QTextDocument piece;
    piece.setDefaultFont(m_pDocument->defaultFont());
    if (!m_Rest.isEmpty()) {
        c.setBlockFormat(gap);
        QString html = m_PageTag;
        for (int taken = 0; taken < rows && !m_Rest.isEmpty(); taken += rowsPerPiece) {
            html += m_TableTag + m_Rest.takeFirst() + "</table>";
            m_RowsIn += rowsPerPiece;
        }
        piece.setHtml(html + "</body></html>");
        keepNumbersWhole(piece);
        bool first = true;
        for (QTextFrame* f : piece.rootFrame()->childFrames()) {
            auto* t = qobject_cast<QTextTable*>(f);
            if (!t)
                continue;
            fitPiece(t);
            ReportEdit::setContinues(t, true);
            if (!first) {
                QTextCursor g(&piece);
                g.setPosition(t->firstPosition() - 1);
                g.setBlockFormat(gap);
            }
            first = false;
        }
    } else {
        piece.setHtml(m_Tail);
        keepNumbersWhole(piece);
        m_Tail.clear();
        // As in the whole page, the text after the table begins in a
        // paragraph of its own below the empty one that closes the table.
        c.insertBlock(piece.begin().blockFormat());
    }
    c.insertFragment(QTextDocumentFragment(&piece));
    if (isComplete()) {
        m_Loader.stop();
        m_pDocument->setUndoRedoEnabled(true);
    }
}

void CViewHtml::completePage()
{
    if (isComplete())
        return;
    // The user's next keys (Ctrl+C after Ctrl+A) act on the whole page.
    BusyScope busy(BusyScope::Input::KeepForAfter);
    // All at once: one insertion costs less than many.
    while (!isComplete())
        takePieces(m_Rest.size() * rowsPerPiece);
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
    completePage();
    // Starts behind (or before) the current selection, so clicks walk on.
    const QTextCursor found = m_pDocument->find(text, textEdit->textCursor(), flags);
    if (!found.isNull())
        textEdit->setTextCursor(found);
}

void CViewHtml::OnPrintPreviewClick(bool)
{
    if (!m_pDocument)
        return;
    completePage();
    // The editor's current content is printed, edits included; a copy keeps
    // its formats, the joins of a long table's pieces among them.
    std::unique_ptr<QTextDocument> copy;
    bool landscape = false;
    qreal least = 0;
    {
        BusyScope busy;
        copy.reset(m_pDocument->clone());
        copy->setDefaultFont(m_pDocument->defaultFont());
        keepNumbersWhole(*copy);
        // A table too wide for portrait paper goes on landscape.
        const QPrinter paper(QPrinter::ScreenResolution);
        least = leastWidth(*copy);
        landscape = least > paperTextWidth(paper, QPageLayout::Portrait);
    }
    QTextDocument* page = copy.get();
    Dialogs::seam().printPreview(
        [page, least](QPrinter* printer) {
            BusyScope busy;
            printWhole(*page, printer, least);
        },
        nullptr, landscape);
}