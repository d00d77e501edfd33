/*
 * Lets the user look through a paged book in a scrolling dialog and send it to the printer. The
 * scroll bars hold the position: the page number is worked out from them, and turning to a page
 * means setting them. A change of paper lays the book out anew, refits the zoom and starts a timer
 * that fetches further pages between events. Painted sheets are cached by page number alone, so a
 * change of paper or zoom must empty the cache. The scroll range must be brought up to date before
 * a page is shown, as the bar cuts values to its range.
 */
#include "paperpreview.h"

#include "busy.h"
#include "dialogs.h"
#include "paperfit.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// Room around and between the sheets on the screen.
const int gap = 12;
// Sheets kept painted for the view.
const int keptImages = 8;

// The program's own icon, else the desktop's, else one drawn here: a sheet
// of paper (turned when `wide`) or a sign.
QIcon toolIcon(const QString& resource, const QString& theme, const QString& sign, bool wide = false)
{
    if (!resource.isEmpty()) {
        // A QIcon made from a path does not tell whether the file could be read, so a pixmap is
        // asked for as the test.
        const QIcon own(resource);
        if (!own.pixmap(24, 24).isNull())
            return own;
    }
    if (!theme.isEmpty() && QIcon::hasThemeIcon(theme))
        return QIcon::fromTheme(theme);
    QPixmap pix(24, 24);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    if (sign.isEmpty()) {
        p.setBrush(Qt::white);
        p.drawRect(wide ? QRectF(2.5, 6.5, 19, 13) : QRectF(6.5, 2.5, 13, 19));
    } else if (sign == "printer") {
        // The shapes overlap, so their order matters: the body covers the lower edge of the back
        // sheet, and the front sheet then covers part of the body.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 2.5, 9, 8));
        p.setBrush(Qt::lightGray);
        p.drawRoundedRect(QRectF(2.5, 9.5, 19, 9), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 15.5, 9, 6));
    } else {
        QFont f = p.font();
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        p.drawText(pix.rect(), Qt::AlignCenter, sign);
    }
    return QIcon(pix);
}

} // namespace

// The scroll area holds no page data; it passes painting, resizing and scrolling on to the dialog,
// which reads the scroll bars and the viewport back from it.
class PaperPreview::View : public QAbstractScrollArea {
public:
    explicit View(PaperPreview* preview) : QAbstractScrollArea(preview), m_Preview(preview)
    {
        viewport()->setBackgroundRole(QPalette::Dark);
        viewport()->setAutoFillBackground(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(viewport());
        m_Preview->paintPages(p);
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        m_Preview->refit();
    }
    void scrollContentsBy(int, int) override
    {
        // Nothing is shifted on the screen: the pages are painted again from the new scroll
        // values, and the page box follows.
        viewport()->update();
        m_Preview->updatePages();
    }

private:
    PaperPreview* m_Preview;
};

// The view, page box, count label and timer must all exist before setPaper() at the end, which
// reaches them through refit() and rangeChanged(). The orientation is set before it too, so that
// the first layout uses the right paper.
PaperPreview::PaperPreview(PaperBook& book, bool landscape, QWidget* parent) : QDialog(parent), m_Book(book)
{
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    if (landscape)
        m_Printer.setPageOrientation(QPageLayout::Landscape);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    m_View = new View(this);
    layout->addWidget(m_View);

    const auto act = [this, bar](const QIcon& icon, const QString& text, const QKeySequence& key,
                                 const std::function<void()>& f) {
        QAction* a = bar->addAction(icon, text);
        a->setToolTip(text);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, f);
        return a;
    };
    const auto standard = [this](QStyle::StandardPixmap icon) { return style()->standardIcon(icon); };
    act(toolIcon("", "zoom-fit-width", "\u2194"), QStringLiteral("По ширине страницы"), QKeySequence(), [this] { fitWidth(); });
    act(toolIcon("", "zoom-fit-best", "\u25A1"), QStringLiteral("Страница целиком"), QKeySequence(), [this] { fitPage(); });
    act(toolIcon(":/res/report-zoomout.png", "zoom-out", "\u2212"), QStringLiteral("Уменьшить"), QKeySequence::ZoomOut,
        [this] { setZoom(m_Zoom / 1.25); });
    act(toolIcon(":/res/report-zoomin.png", "zoom-in", "+"), QStringLiteral("Увеличить"), QKeySequence::ZoomIn,
        [this] { setZoom(m_Zoom * 1.25); });
    bar->addSeparator();
    act(toolIcon("", "", ""), QStringLiteral("Книжная"), QKeySequence(), [this] {
        m_Printer.setPageOrientation(QPageLayout::Portrait);
        setPaper();
    });
    act(toolIcon("", "", "", true), QStringLiteral("Альбомная"), QKeySequence(), [this] {
        m_Printer.setPageOrientation(QPageLayout::Landscape);
        setPaper();
    });
    bar->addSeparator();
    act(standard(QStyle::SP_MediaSkipBackward), QStringLiteral("Первая страница"), QKeySequence(), [this] { showPage(1); });
    act(standard(QStyle::SP_MediaSeekBackward), QStringLiteral("Предыдущая страница"), QKeySequence(),
        [this] { showPage(currentPage() - 1); });
    m_Page = new QSpinBox(bar);
    m_Page->setRange(1, 1);
    // Without this, typing 12 would first turn to page 1; now the value is reported when the entry
    // is finished.
    m_Page->setKeyboardTracking(false);
    m_Page->setAlignment(Qt::AlignRight);
    bar->addWidget(m_Page);
    m_Count = new QLabel(bar);
    m_Count->setMinimumWidth(m_Count->fontMetrics().horizontalAdvance(QStringLiteral(" из 000000 ")));
    bar->addWidget(m_Count);
    connect(m_Page, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int page) {
        // Skips a value that already matches the view, so that a page scrolled halfway is not
        // pulled to its top.
        if (page != currentPage())
            showPage(page);
    });
    act(standard(QStyle::SP_MediaSeekForward), QStringLiteral("Следующая страница"), QKeySequence(),
        [this] { showPage(currentPage() + 1); });
    act(standard(QStyle::SP_MediaSkipForward), QStringLiteral("Последняя страница"), QKeySequence(), [this] {
        // The last page is known only once the whole book is laid out, and the range must grow
        // before the view can scroll there.
        if (!m_Book.complete()) {
            BusyScope busy(BusyScope::Input::KeepForAfter);
            m_Book.layAll();
            rangeChanged();
        }
        showPage(m_Book.pages());
    });
    bar->addSeparator();
    act(toolIcon(":/res/report-fileprint.png", "document-print", "printer"), QStringLiteral("Печать"), QKeySequence::Print,
        [this] { print(); });

    // The rest of a long page is laid out while the user looks at its start.
    m_More = new QTimer(this);
    m_More->setSingleShot(true);
    m_More->setInterval(0);
    connect(m_More, &QTimer::timeout, this, &PaperPreview::layMore);

    // Without a primary screen a size of 1280 by 1024 is assumed. The window is 1000 by 900 at
    // most: a free area of 800 by 600 gives 760 by 540.
    const QSize screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableSize() : QSize(1280, 1024);
    resize(qMin(1000, screen.width() - 40), qMin(900, screen.height() - 60));
    // The page keys turn the pages.
    m_View->setFocus();
    setPaper();
}

PaperPreview::~PaperPreview() = default;

// The whole sheet with its margins, in printer pixels before zooming.
QSizeF PaperPreview::sheetSize() const
{
    return m_Printer.pageLayout().fullRectPixels(m_Printer.resolution()).size();
}

QImage PaperPreview::pageImage(PaperBook& book, const QPrinter& printer, int index, qreal zoom)
{
    const int dpi = printer.resolution();
    const QRect full = printer.pageLayout().fullRectPixels(dpi);
    const QRect paint = printer.pageLayout().paintRectPixels(dpi);
    // At least one pixel each way, since a painter cannot work on an empty image.
    QImage image(QSize(qMax(1, qRound(full.width() * zoom)), qMax(1, qRound(full.height() * zoom))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(zoom, zoom);
    // The book paints from the corner of the printable area, so the margins are added here. The
    // shift comes after the scale and is therefore in printer pixels: a margin of 40 at zoom 0.5
    // takes 20 pixels of the image.
    p.translate(paint.topLeft() - full.topLeft());
    book.paintPage(p, index);
    return image;
}

void PaperPreview::setPaper()
{
    const int page = m_Book.pages() > 0 ? currentPage() : 1;
    {
        BusyScope busy(BusyScope::Input::KeepForAfter);
        const QRect paint = m_Printer.pageLayout().paintRectPixels(m_Printer.resolution());
        m_Book.setPaper(QSizeF(paint.size()), m_Printer.resolution());
        m_Images.clear();
        m_Recent.clear();
    }
    refit();
    // Held to the pages known after the new layout, so this call does not make showPage() lay out
    // more of them.
    showPage(qMin(page, qMax(1, m_Book.pages())));
    if (!m_Book.complete())
        m_More->start();
}

// One call to the book for each timer shot; the timer is started again only while pages are
// missing, so input and painting get their turn in between.
void PaperPreview::layMore()
{
    // Laid out to its end meanwhile or not, the range tells what is known.
    m_Book.layMore();
    rangeChanged();
    if (!m_Book.complete())
        m_More->start();
}

void PaperPreview::rangeChanged()
{
    const QSizeF sheet = sheetSize() * m_Zoom;
    const int pages = qMax(1, m_Book.pages());
    QScrollBar* v = m_View->verticalScrollBar();
    QScrollBar* h = m_View->horizontalScrollBar();
    // Every page, the last one too, can stand at the top of the view.
    const int width = qCeil(sheet.width() + 2 * gap);
    // With a step of 1000 and 3 pages the range is 0 to 2000, and 2000 puts page 3 at the top. An
    // empty book counts as one page, which keeps the range from going negative.
    v->setRange(0, (pages - 1) * pageStep());
    v->setPageStep(m_View->viewport()->height());
    v->setSingleStep(qMax(20, qRound(sheet.height() / 20)));
    h->setRange(0, qMax(0, width - m_View->viewport()->width()));
    h->setPageStep(m_View->viewport()->width());
    h->setSingleStep(20);
    // Pages not yet laid out can be asked for: they are laid out then.
    {
        // Lowering the maximum can change the value, which would otherwise turn the page from in
        // here.
        const QSignalBlocker block(m_Page);
        m_Page->setMaximum(m_Book.complete() ? pages : qMax(pages, m_Book.likelyPages()));
    }
    m_Count->setText(m_Book.complete() ? QStringLiteral(" из %1 ").arg(m_Book.pages())
                                       : QStringLiteral(" из %1… ").arg(m_Book.pages()));
    m_View->viewport()->update();
}

int PaperPreview::pageStep() const
{
    // The distance from one sheet's top to the next, at least 1 because other methods divide by
    // it.
    return qMax(1, qRound(sheetSize().height() * m_Zoom + gap));
}

int PaperPreview::currentPage() const
{
    // The page whose top is nearest the top of the view.
    const int step = pageStep();
    // Half a step is added to round to the nearest page: with a step of 1000, a scroll value of
    // 499 gives page 1 and 500 gives page 2.
    return qBound(1, (m_View->verticalScrollBar()->value() + step / 2) / step + 1, qMax(1, m_Book.pages()));
}

// Takes numbers outside the book too: below 1 means the first page, and one past the known pages
// has the book laid out that far, then is cut to what there is.
void PaperPreview::showPage(int page)
{
    if (page < 1)
        page = 1;
    if (page > m_Book.pages() && !m_Book.complete()) {
        BusyScope busy(BusyScope::Input::KeepForAfter);
        // The book counts pages from 0, the view from 1.
        m_Book.knowPage(page - 1);
        rangeChanged();
    }
    page = qBound(1, page, qMax(1, m_Book.pages()));
    m_View->verticalScrollBar()->setValue((page - 1) * pageStep());
    updatePages();
}

void PaperPreview::updatePages()
{
    // The box only follows the view here; its signal would call showPage() and snap the scrolling
    // to a page top.
    const QSignalBlocker block(m_Page);
    m_Page->setValue(currentPage());
}

void PaperPreview::setZoom(qreal zoom)
{
    // A zoom chosen by hand ends the fitting, so later resizes leave it alone.
    m_Fit = Fit::None;
    zoom = qBound(0.1, zoom, 8.0);
    // Read before the zoom changes, because the page depends on the step. Sheets 988 high give a
    // step of 1000, and a scroll value of 3000 is page 4; at double zoom the step is 1988 and the
    // same value would read as page 3.
    const int page = currentPage();
    m_Zoom = zoom;
    m_Images.clear();
    m_Recent.clear();
    rangeChanged();
    showPage(page);
}

void PaperPreview::refit()
{
    if (m_Fit == Fit::Width)
        fitWidth();
    else if (m_Fit == Fit::Page)
        fitPage();
    else
        rangeChanged();
}

void PaperPreview::fitWidth()
{
    const int page = m_Book.pages() > 0 ? currentPage() : 1;
    const int room = m_View->viewport()->width() - 2 * gap;
    // A viewport 824 wide leaves 800 between the gaps, so a sheet of 1000 gets zoom 0.8. The floor
    // of 0.1 also covers a viewport narrower than the gaps, where the room is negative.
    m_Zoom = qMax(0.1, room / sheetSize().width());
    m_Fit = Fit::Width;
    m_Images.clear();
    m_Recent.clear();
    rangeChanged();
    showPage(page);
}

void PaperPreview::fitPage()
{
    const int page = m_Book.pages() > 0 ? currentPage() : 1;
    const QSizeF sheet = sheetSize();
    const qreal zw = (m_View->viewport()->width() - 2 * gap) / sheet.width();
    const qreal zh = (m_View->viewport()->height() - 2 * gap) / sheet.height();
    // The tighter direction decides: 0.8 by width and 0.4 by height give 0.4.
    m_Zoom = qMax(0.1, qMin(zw, zh));
    m_Fit = Fit::Page;
    m_Images.clear();
    m_Recent.clear();
    rangeChanged();
    showPage(page);
}

void PaperPreview::paintPages(QPainter& p)
{
    const QSizeF sheet = sheetSize() * m_Zoom;
    const int step = pageStep();
    const int top = m_View->verticalScrollBar()->value();
    const int left = m_View->horizontalScrollBar()->value();
    const int room = m_View->viewport()->width();
    // A sheet that fits is centred, for example 600 wide in 1000 starts at 200; a wider one
    // follows the horizontal bar.
    const int x = sheet.width() + 2 * gap <= room ? qRound((room - sheet.width()) / 2) : gap - left;
    // Taking off the gap keeps a sheet in the loop until its shadow has left the view too. For an
    // empty book the last index is -1 and nothing is painted.
    const int first = qMax(0, (top - gap) / step);
    const int last = qMin(m_Book.pages() - 1, (top + m_View->viewport()->height()) / step);
    for (int i = first; i <= last; ++i) {
        auto it = m_Images.find(i);
        if (it == m_Images.end()) {
            it = m_Images.insert(i, pageImage(m_Book, m_Printer, i, m_Zoom));
            // Pages are queued in the order they were painted, not last used. The new one is at
            // the end, so the removal below takes another page and the iterator stays valid.
            m_Recent << i;
            if (m_Recent.size() > keptImages)
                m_Images.remove(m_Recent.takeFirst());
        }
        const int y = gap + i * step - top;
        // Only a strip of 3 pixels to the right and below stays visible as a shadow once the sheet
        // is drawn over it.
        p.fillRect(QRect(x + 3, y + 3, it->width(), it->height()), Qt::black);
        p.drawImage(x, y, *it);
    }
}

void PaperPreview::print()
{
    // A cancelled dialog ends here, with neither printing nor a new layout.
    if (!Dialogs::seam().printSetup(m_Printer, this))
        return;
    {
        BusyScope busy;
        m_Book.print(&m_Printer);
    }
    // The printer's paper may have changed in the dialog.
    setPaper();
}
