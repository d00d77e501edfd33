// Report viewer on large pages:
//   velmor-bench-viewer [ROWS...]            (default 11000 50000)
// Per size it writes a report page of ROWS table rows of 14 columns, shaped
// like the line information report, into a temporary working directory and
// opens it in the viewer (offscreen works). It prints
//   phase read MS      reading and decoding the file
//   phase document MS  building a text document from the page's HTML
//   phase layout MS    laying that document out at the viewer's width
//   rows N shown MS    the viewer from its construction until it has been
//                      painted and its event loop is free again
//   phase complete MS  then every row taken into the viewer's document at
//                      once (as typing into the page does), until painted
//   phase search MS    one search from the top to the last row
// Then, each on a viewer just opened and shown, as a user acts at once:
//   phase copy MS lines N of M   Ctrl+A and Ctrl+C typed into the page; N
//                      lines copied of the M lines of the whole page
//   phase open-search MS         a search for the last row
//   phase open-pagedown MS       PageDown typed into the page, until painted
//   phase open-preview MS        the print preview, until it shows its first
//                                page as the preview dialog does
//   phase open-scrollend MS shows A..B   the scroll bar dragged to its end
//                      with the mouse, until painted; the first and last row
//                      names on the screen
//   phase open-ctrlend MS shows A..B     Ctrl+End typed, until painted
//   phase open-lastpage MS page P of N label L   "Последняя страница"
//                      pressed in the preview as soon as it shows, until
//                      painted; the page in view, the pages of the whole
//                      printout and the preview's page label
//   phase open-type MS typed T           one letter typed into the page,
//                      until painted; whether it stands in the page
// The phases are measured on a document of their own, beside the viewer.
//   velmor-bench-viewer --page DIR TITLE [OUT.png [OUT.pdf|PREVIEW.png]]
// times the page TITLE of DIR/html (a real report): shown, then each on a
// viewer just opened, the ways to its places
//   phase open-scrollend|open-scrollmiddle|open-trackclick|open-ctrlend|
//         open-ctrlend-ctrlhome|open-wheel|open-search MS shows 'A'..'B'
// (the first and last rows on the screen and whether the page's last row is
// among them; a -then line for the wheel up, PageUp or Ctrl+Home after it),
// the copy of the whole page before and after a letter typed (copy,
// edit-copy MS lines N of M markup MS bytes B of the file's F: the copy, then
// the markup asked for as a paste asks) and the preview until its first page
// shows, with the pages of the whole printout (open-lastpage; open-preview,
// and edit-preview, delete-preview, block-preview after a letter typed, the
// title and about 90 rows below it deleted, a block across the edge of the
// table's first piece deleted: MS pages N). With OUT.png it saves the viewer at the page's end instead,
// and can save its print preview as a PDF file, or the preview's first
// three pages and its last as PREVIEW-N.png.
//   velmor-bench-viewer --arxiv DIR ROWS
// writes an archive of twelve months of ROWS rows each into DIR and shows
// the year through the archive window: the click until the viewer is shown.
//   velmor-bench-viewer --write DIR ROWS
// writes that page of ROWS rows into DIR/html.
//   velmor-bench-viewer --regim DIR [RUNS]
// opens the regime tables ("Показать режим") of DIR/regim.xml (after
// `velmor-run DIR 2`) from the main window RUNS times (default 5) and prints
// the median of `regim NODES shown MS cpu MS read MS`: the click until the
// window is painted, its processor time, and the regime file read alone.
//   velmor-bench-viewer --runur DIR [RUNS]
// runs "Расчет УР" of the main window on DIR RUNS times (default 3) and
// prints the median of `runur NODES shown MS cpu MS`: the click until the
// page "Расчет установившегося режима" is painted in its viewer, and when
// the progress window first showed (-1: never); per run the steps it showed.
//   velmor-bench-viewer --lineinfo DIR
// writes the real page "Информация по участкам сети" of DIR/regim.xml into
// DIR/html, as the main window writes it (after `velmor-run DIR 2`).
//   velmor-bench-viewer --render OUT.png [ROWS [FIND]]
// saves the viewer with the page of ROWS rows (default 1000), scrolled to the
// first match of FIND (default a few rows into the second piece, so that the
// join of the first two pieces stands in the picture).

#include "cdlgarxiv.h"
#include "cdlgregim.h"
#include "velmor.h"
#include "cviewhtml.h"
#include "lossarchive.h"
#include "paperfit.h"
#include "paperpreview.h"
#include "dialogs.h"
#include "quietdialogs.h"
#include "htmlbody.h"
#include "lineinfo.h"
#include "readregim.h"
#include "vocabulary.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextTable>
#include <QWheelEvent>
#include <functional>
#include <QToolBar>
#include <QtTest/QTest>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

const QString title = QStringLiteral("Информация по участкам сети");

// The rows of the line information report, with made-up values.
QStringList pageRows(int n)
{
    static const QStringList captions = {
        "Участок", "Начало - конец", "Pлин,<br>МВт", "Qлин,<br>мвар", "Ток, А",
        "Потери Р,<br>МВт", "Потери Q,<br>мвар", "Генерация Q,<br>мвар", "Энергия Р,<br>МВтч",
        "Энергия Q,<br>мварч", "Потери Р,<br>МВтч", "Потери Q,<br>мварч",
        "Коэффициент<br>загрузки", "Падение<br>напряжения, %"};
    const QString tdBold = "<td align='center'><span style=\" font-weight:600; \">";
    const QString spanEnd = "</span></p>\n";
    QStringList rows;
    for (const QString& c : captions)
        rows << tdBold + c + spanEnd;
    for (int j = 0; j < n; ++j) {
        const double p = 0.37 * (j % 97) - 11.5;
        QString row = "<tr BGCOLOR = '#FFFFFF'>";
        row += "<td align='center'><a href = \"keyLink=" + QString::number(100000 + j) + "\">ВЛ 10 кВ Ф-" +
               QString::number(j % 400) + " ТП-" + QString::number(j) + spanEnd + "</a></td>";
        row += "<td>" + QString::number(1000 + j) + " - " + QString::number(2000 + j) + "</td>";
        for (int c = 0; c < 6; ++c)
            row += "<td>" + QString::number(p * (c + 1) / 3, 'f', 2) + "</td>";
        for (int c = 0; c < 4; ++c)
            row += "<td>" + QString::number(p * 744 * (c + 1), 'g', 6) + "</td>";
        if (j % 37 == 0)
            row += "<td align='center'><span><font color='red'>0.8 </font></span></td>";
        else
            row += "<td>" + QString::number(0.01 * (j % 70), 'f', 2) + "</td>";
        row += "<td>" + QString::number(0.1 * (j % 50), 'f', 1) + "</td>";
        row += "</tr>";
        rows << row;
    }
    rows << "</table>\n";
    return rows;
}

// Paints the preview into a PDF file, as the preview dialog paints its pages.
class PaintingDialogs : public QuietDialogs {
public:
    QString pdf;
    // When set, the preview's first pages and its last are saved as
    // PREFIX-N.png, as the preview dialog shows them.
    QString pngPrefix;
    // When set, the preview is shown as the preview dialog shows it, until
    // its first page is painted.
    bool onScreen = false;
    // When set, "Последняя страница" is pressed as soon as the preview shows.
    bool lastPage = false;
    // On screen: when its first page was painted on `clock`, and the pages
    // of the whole printout (laid out afterwards).
    QElapsedTimer clock;
    qint64 shownAt = 0;
    int pages = 0;
    void printPreview(PaperBook& book, QWidget*, bool landscape) override
    {
        if (lastPage) {
            PaperPreview preview(book, landscape);
            preview.show();
            QApplication::processEvents();
            preview.grab();
            QElapsedTimer t;
            t.start();
            auto* bar = preview.findChild<QToolBar*>();
            for (QAction* a : bar->actions())
                if (a->text() == QStringLiteral("Последняя страница")) {
                    QWidget* button = bar->widgetForAction(a);
                    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
                }
            QApplication::processEvents();
            preview.grab();
            const qint64 shown = t.elapsed();
            const int page = preview.currentPage();
            QString label;
            for (QLabel* l : preview.findChildren<QLabel*>())
                if (l->text().contains(QStringLiteral(" из ")))
                    label = l->text().trimmed();
            const int spin = preview.findChild<QSpinBox*>()->value();
            while (book.layMore()) {
            }
            std::printf("phase open-lastpage %lld page %d of %d box %d label %s\n", shown, page, book.pages(),
                        spin, qPrintable(label));
            return;
        }
        if (onScreen) {
            PaperPreview preview(book, landscape);
            preview.show();
            QApplication::processEvents();
            preview.grab();
            shownAt = clock.elapsed();
            while (book.layMore()) {
            }
            pages = book.pages();
            return;
        }
        QPrinter printer(QPrinter::ScreenResolution);
        if (landscape)
            printer.setPageOrientation(QPageLayout::Landscape);
        if (!pngPrefix.isEmpty()) {
            PaperPreview preview(book, landscape);
            preview.show();
            QApplication::processEvents();
            while (book.layMore()) {
            }
            const int pages = book.pages();
            std::printf("preview pages %d\n", pages);
            for (int i = 1; i <= pages; ++i) {
                if (i > 4 && i < pages)
                    continue;
                PaperPreview::pageImage(book, preview.printer(), i - 1, 1.0).save(QString("%1-%2.png").arg(pngPrefix).arg(i));
            }
            return;
        }
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        book.print(&printer);
    }
};

PaintingDialogs* painting = nullptr;

void typeKey(QWidget* w, int key, Qt::KeyboardModifiers mods)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &release);
}

// A viewer of the page as the user has it the moment it is shown.
CViewHtml* openShown()
{
    CViewHtml* v = new CViewHtml(title, "html", nullptr);
    QApplication::processEvents();
    v->grab();
    QApplication::processEvents();
    return v;
}

struct StyledBar : QScrollBar {
    using QScrollBar::initStyleOption;
};

// The first and last row names on the viewer's screen.
QString rowsShown(CViewHtml* v)
{
    QTextEdit* edit = v->findChild<QTextEdit*>("textEdit");
    edit->horizontalScrollBar()->setValue(0);
    QStringList names;
    const int h = edit->viewport()->height();
    for (int y = 2; y < h; y += 4) {
        const QString name = edit->cursorForPosition(QPoint(30, y)).block().text().trimmed();
        if (name.startsWith(QStringLiteral("ВЛ")) && !names.contains(name))
            names << name;
    }
    if (names.isEmpty())
        return QStringLiteral("nothing");
    return names.first().section(' ', -1) + ".." + names.last().section(' ', -1);
}

qint64 ms(QElapsedTimer& t)
{
    const qint64 r = t.elapsed();
    t.restart();
    return r;
}

int run(int n)
{
    QTemporaryDir dir;
    Velmor_PATH = dir.path() + "/";
    QDir().mkpath(Velmor_PATH + "html");
    if (!HtmlBody(title, QString(), pageRows(n)))
        return 1;

    QElapsedTimer t;
    t.start();
    QFile f(htmlPagePath(title));
    f.open(QIODevice::ReadOnly | QIODevice::Text);
    const QString html = QString::fromUtf8(f.readAll());
    f.close();
    std::printf("phase read %lld\n", ms(t));
    int lines = 0;
    {
        QTextDocument doc;
        doc.setHtml(html);
        std::printf("phase document %lld\n", ms(t));
        doc.setTextWidth(1180);
        doc.documentLayout()->documentSize();
        std::printf("phase layout %lld\n", ms(t));
        lines = doc.toPlainText().count('\n') + 1;
    }

    t.restart();
    CViewHtml* v = new CViewHtml(title, "html", nullptr);
    QApplication::processEvents();
    v->grab();
    QApplication::processEvents();
    std::printf("rows %d shown %lld\n", n, ms(t));
    std::fflush(stdout);
    // Every row taken in at once, as typing into the page does.
    v->completePage();
    QApplication::processEvents();
    v->grab();
    std::printf("phase complete %lld\n", ms(t));

    // Searching for the last row's name walks the whole page.
    v->findChild<QLineEdit*>("m_ValueFind")->setText("ТП-" + QString::number(n - 1) + "\n");
    v->findChild<QLineEdit*>("m_ValueFind")->setText("ТП-" + QString::number(n - 1));
    t.restart();
    v->findChild<QPushButton*>("m_ActNext")->click();
    QApplication::processEvents();
    const bool found = v->findChild<QTextEdit*>("textEdit")->textCursor().hasSelection();
    std::printf("phase search %lld%s\n", ms(t), found ? "" : " (not found)");
    delete v;

    v = openShown();
    QWidget* edit = v->findChild<QTextEdit*>("textEdit");
    edit->setFocus();
    QApplication::clipboard()->clear();
    t.restart();
    typeKey(edit, Qt::Key_A, Qt::ControlModifier);
    typeKey(edit, Qt::Key_C, Qt::ControlModifier);
    const qint64 copyMs = ms(t);
    const int copied = QApplication::clipboard()->text().count('\n') + 1;
    std::printf("phase copy %lld lines %d of %d\n", copyMs, copied, lines);
    delete v;

    v = openShown();
    v->findChild<QLineEdit*>("m_ValueFind")->setText("ТП-" + QString::number(n - 1));
    t.restart();
    v->findChild<QPushButton*>("m_ActNext")->click();
    QApplication::processEvents();
    std::printf("phase open-search %lld\n", ms(t));
    delete v;

    v = openShown();
    edit = v->findChild<QTextEdit*>("textEdit");
    edit->setFocus();
    t.restart();
    typeKey(edit, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::processEvents();
    v->grab();
    std::printf("phase open-pagedown %lld\n", ms(t));
    delete v;

    v = openShown();
    QTextEdit* text = v->findChild<QTextEdit*>("textEdit");
    {
        // The handle dragged down to the bar's end, as the mouse does it.
        QScrollBar* bar = text->verticalScrollBar();
        QStyleOptionSlider opt;
        static_cast<StyledBar*>(bar)->initStyleOption(&opt);
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
        t.restart();
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, handle.center());
        // The test library moves the mouse without its button: the drag holds it.
        for (const QPoint& p : {QPoint(handle.center().x(), bar->height() / 2), QPoint(handle.center().x(), bar->height() + 50)}) {
            QMouseEvent move(QEvent::MouseMove, p, bar->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
        }
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(handle.center().x(), bar->height() + 50));
        QApplication::processEvents();
        v->grab();
        const qint64 took = ms(t);
        std::printf("phase open-scrollend %lld shows %s\n", took, qPrintable(rowsShown(v)));
    }
    delete v;

    v = openShown();
    edit = v->findChild<QTextEdit*>("textEdit");
    edit->setFocus();
    t.restart();
    typeKey(edit, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    v->grab();
    {
        const qint64 took = ms(t);
        std::printf("phase open-ctrlend %lld shows %s\n", took, qPrintable(rowsShown(v)));
    }
    delete v;

    v = openShown();
    text = v->findChild<QTextEdit*>("textEdit");
    text->setFocus();
    edit = text;
    t.restart();
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("ж"));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, QStringLiteral("ж"));
        QApplication::sendEvent(edit, &release);
    }
    QApplication::processEvents();
    v->grab();
    {
        const qint64 took = ms(t);
        const bool typed = text->document()->toPlainText().contains(QStringLiteral("ж"));
        std::printf("phase open-type %lld typed %s\n", took, typed ? "yes" : "no");
    }
    delete v;

    v = openShown();
    painting->lastPage = true;
    v->findChild<QPushButton*>("m_PreviewButton")->click();
    painting->lastPage = false;
    delete v;

    v = openShown();
    painting->onScreen = true;
    t.restart();
    v->findChild<QPushButton*>("m_PreviewButton")->click();
    painting->onScreen = false;
    std::printf("phase open-preview %lld\n", ms(t));
    delete v;
    return found ? 0 : 1;
}

// The texts of the first column's cells on the viewer's screen, top to
// bottom: the rows a user sees.
QStringList cellsShown(CViewHtml* v)
{
    QTextEdit* edit = v->findChild<QTextEdit*>("textEdit");
    edit->horizontalScrollBar()->setValue(0);
    QStringList names;
    const int h = edit->viewport()->height();
    for (int y = 2; y < h; y += 4) {
        const QTextCursor c = edit->cursorForPosition(QPoint(12, y));
        if (!c.currentTable())
            continue;
        const QString name = c.block().text().trimmed();
        if (!name.isEmpty() && (names.isEmpty() || names.last() != name))
            names << name;
    }
    return names;
}

QString shownText(CViewHtml* v, const QString& last)
{
    const QStringList names = cellsShown(v);
    if (names.isEmpty())
        return QStringLiteral("nothing");
    QString r = "'" + names.first() + "'..'" + names.last() + "'";
    if (!last.isEmpty())
        r += names.contains(last) ? QStringLiteral(" last row in view") : QStringLiteral(" WITHOUT the last row");
    return r;
}

// The first cell of the last row of the page's last table.
QString lastRowName(QTextDocument& doc)
{
    QTextTable* t = lastTableOf(doc);
    if (!t)
        return QString();
    const QTextTableCell cell = t->cellAt(t->rows() - 1, 0);
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return c.selectedText().replace(QChar::ParagraphSeparator, ' ').trimmed();
}

CViewHtml* openShownPage(const QString& name)
{
    CViewHtml* v = new CViewHtml(name, "html", nullptr);
    QApplication::processEvents();
    v->grab();
    QApplication::processEvents();
    QTextEdit* edit = v->findChild<QTextEdit*>("textEdit");
    edit->setFocus();
    return v;
}

void dragBar(QScrollBar* bar, const QPoint& to)
{
    QStyleOptionSlider opt;
    static_cast<StyledBar*>(bar)->initStyleOption(&opt);
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, handle.center());
    // The test library moves the mouse without its button: the drag holds it.
    for (const QPoint& p : {QPoint(handle.center().x(), (handle.center().y() + to.y()) / 2), to}) {
        QMouseEvent move(QEvent::MouseMove, p, bar->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, to);
}

void wheel(QWidget* w, int notches)
{
    const QPoint at = w->rect().center();
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// The ways to the places of a real page, each on a viewer just opened and
// shown, as a user acts at once.
void pagePhases(const QString& name, const QString& last, int lines)
{
    QElapsedTimer t;
    const auto painted = [&t](CViewHtml* v) {
        QApplication::processEvents();
        v->grab();
        return ms(t);
    };
    const auto phase = [&](const char* what, const std::function<void(CViewHtml*, QTextEdit*)>& act,
                           const std::function<void(CViewHtml*, QTextEdit*)>& then = nullptr) {
        CViewHtml* v = openShownPage(name);
        QTextEdit* edit = v->findChild<QTextEdit*>("textEdit");
        t.restart();
        act(v, edit);
        const qint64 took = painted(v);
        std::printf("phase %s %lld shows %s\n", what, took, qPrintable(shownText(v, last)));
        if (then) {
            t.restart();
            then(v, edit);
            const qint64 after = painted(v);
            std::printf("phase %s-then %lld shows %s\n", what, after, qPrintable(shownText(v, QString())));
        }
        std::fflush(stdout);
        delete v;
    };
    phase("open-scrollend", [](CViewHtml*, QTextEdit* e) {
        QScrollBar* bar = e->verticalScrollBar();
        dragBar(bar, QPoint(bar->width() / 2, bar->height() + 50));
    }, [](CViewHtml*, QTextEdit* e) { wheel(e->viewport(), 24); });
    phase("open-scrollmiddle", [](CViewHtml*, QTextEdit* e) {
        QScrollBar* bar = e->verticalScrollBar();
        dragBar(bar, QPoint(bar->width() / 2, bar->height() / 2));
    });
    phase("open-trackclick", [](CViewHtml*, QTextEdit* e) {
        QScrollBar* bar = e->verticalScrollBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, bar->height() - 30));
    });
    phase("open-ctrlend", [](CViewHtml*, QTextEdit* e) { typeKey(e, Qt::Key_End, Qt::ControlModifier); },
          [](CViewHtml*, QTextEdit* e) { typeKey(e, Qt::Key_PageUp, Qt::NoModifier); });
    phase("open-ctrlend-ctrlhome", [](CViewHtml*, QTextEdit* e) { typeKey(e, Qt::Key_End, Qt::ControlModifier); },
          [](CViewHtml*, QTextEdit* e) { typeKey(e, Qt::Key_Home, Qt::ControlModifier); });
    phase("open-wheel", [](CViewHtml*, QTextEdit* e) { wheel(e->viewport(), -30); });
    if (!last.isEmpty())
        phase("open-search", [&](CViewHtml* v, QTextEdit*) {
            v->findChild<QLineEdit*>("m_ValueFind")->setText(last);
            v->findChild<QPushButton*>("m_ActNext")->click();
        });

    for (bool edited : {false, true}) {
        CViewHtml* v = openShownPage(name);
        QTextEdit* edit = v->findChild<QTextEdit*>("textEdit");
        if (edited) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("ж"));
            QApplication::sendEvent(edit, &press);
            QApplication::processEvents();
        }
        QApplication::clipboard()->clear();
        t.restart();
        typeKey(edit, Qt::Key_A, Qt::ControlModifier);
        typeKey(edit, Qt::Key_C, Qt::ControlModifier);
        const qint64 took = ms(t);
        const QString text = QApplication::clipboard()->text();
        QElapsedTimer asked;
        asked.start();
        const QByteArray html = QApplication::clipboard()->mimeData()->data("text/html");
        const qint64 markup = ms(asked);
        std::printf("phase %s %lld lines %d of %d%s markup %lld bytes %d of the file's %lld\n",
                    edited ? "edit-copy" : "copy", took, int(text.count('\n') + 1), lines,
                    edited ? (text.startsWith(QStringLiteral("ж")) ? " edit in" : " EDIT MISSING") : "", markup,
                    int(html.size()), QFileInfo(htmlPagePath(name)).size());
        std::fflush(stdout);
        delete v;
    }

    CViewHtml* v = openShownPage(name);
    painting->lastPage = true;
    v->findChild<QPushButton*>("m_PreviewButton")->click();
    painting->lastPage = false;
    delete v;

    // The preview of the page untouched and after each kind of edit: a
    // letter typed, the title and about 90 rows below it deleted (as a
    // click there and a click with Shift do), a block across the edge of
    // the table's first piece deleted.
    for (const char* kind : {"open-preview", "edit-preview", "delete-preview", "block-preview"}) {
        v = openShownPage(name);
        QTextEdit* edit = v->findChild<QTextEdit*>("textEdit");
        QTextTable* first = nullptr;
        for (QTextFrame* f : edit->document()->rootFrame()->childFrames())
            if ((first = qobject_cast<QTextTable*>(f)))
                break;
        const QString what = kind;
        if (what == "edit-preview") {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("ж"));
            QApplication::sendEvent(edit, &press);
        } else if (first && what == "delete-preview") {
            QTextCursor c(edit->document());
            c.setPosition(first->cellAt(qMin(90, first->rows() - 1), 0).firstPosition(), QTextCursor::KeepAnchor);
            edit->setTextCursor(c);
            typeKey(edit, Qt::Key_Delete, Qt::NoModifier);
        } else if (first && what == "block-preview") {
            QTextCursor c(edit->document());
            c.setPosition(first->cellAt(first->rows() - 5, 0).firstPosition());
            c.setPosition(first->lastPosition() + 3, QTextCursor::KeepAnchor);
            edit->setTextCursor(c);
            typeKey(edit, Qt::Key_Delete, Qt::NoModifier);
        }
        QApplication::processEvents();
        painting->onScreen = true;
        painting->clock.restart();
        v->findChild<QPushButton*>("m_PreviewButton")->click();
        painting->onScreen = false;
        std::printf("phase %s %lld pages %d\n", kind, painting->shownAt, painting->pages);
        std::fflush(stdout);
        delete v;
    }
}

int openPage(const QString& dir, const QString& name, const QString& out, const QString& pdf)
{
    Velmor_PATH = QDir(dir).absolutePath() + "/";
    QElapsedTimer t;
    t.start();
    CViewHtml* v = new CViewHtml(name, "html", nullptr);
    QApplication::processEvents();
    if (!v->isVisible())
        return 1;
    v->grab();
    QApplication::processEvents();
    std::printf("page shown %lld\n", ms(t));
    std::fflush(stdout);
    if (out.isEmpty() && pdf.isEmpty()) {
        delete v;
        // The page's last row and its lines, from one document of the
        // whole page (not laid out).
        QFile f(htmlPagePath(name));
        f.open(QIODevice::ReadOnly | QIODevice::Text);
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8(f.readAll()));
        const QString last = lastRowName(doc);
        const int lines = doc.toPlainText().count('\n') + 1;
        std::printf("page lines %d last row '%s'\n", lines, qPrintable(last));
        std::fflush(stdout);
        pagePhases(name, last, lines);
        return 0;
    }
    v->completePage();
    std::printf("page complete %lld\n", ms(t));
    if (!out.isEmpty()) {
        // The viewer at the page's end, as Ctrl+End shows it, just opened.
        delete v;
        v = openShownPage(name);
        typeKey(v->findChild<QTextEdit*>("textEdit"), Qt::Key_End, Qt::ControlModifier);
        // Its first columns, where the rows' names stand.
        v->findChild<QTextEdit*>("textEdit")->horizontalScrollBar()->setValue(0);
        QApplication::processEvents();
    }
    bool ok = out.isEmpty() || v->grab().save(out);
    if (!pdf.isEmpty()) {
        painting->pdf = pdf;
        if (pdf.endsWith(".png"))
            painting->pngPrefix = pdf.chopped(4);
        v->findChild<QPushButton*>("m_PreviewButton")->click();
        ok = ok && QFile::exists(painting->pngPrefix.isEmpty() ? pdf : painting->pngPrefix + "-1.png");
    }
    delete v;
    return ok ? 0 : 1;
}

int render(const QString& out, int n, QString find)
{
    QTemporaryDir dir;
    Velmor_PATH = dir.path() + "/";
    QDir().mkpath(Velmor_PATH + "html");
    if (!HtmlBody(title, QString(), pageRows(n)))
        return 1;
    CViewHtml* v = new CViewHtml(title, "html", nullptr);
    v->completePage();
    v->findChild<QLineEdit*>("m_ValueFind")->setText(find);
    v->findChild<QPushButton*>("m_ActNext")->click();
    QApplication::processEvents();
    const bool ok = v->grab().save(out);
    delete v;
    return ok ? 0 : 1;
}

// An archive of twelve months of `rows` rows each, shown for the whole
// year through the archive window's "Показать": the milliseconds from the
// click until its viewer is shown.
int arxivPage(const QString& dir, int rows)
{
    Velmor_PATH = QDir(dir).absolutePath() + "/";
    QDir().mkpath(Velmor_PATH + "html");
    pYear = "2024";
    QVector<RaionPoter> records;
    for (int m = 0; m < 12; ++m) {
        RaionPoter r;
        r.year = 2024;
        r.period = m;
        r.type = 0;
        for (int j = 0; j < rows; ++j) {
            const bool total = j % 9 == 8;
            QStringList row{total ? QString("Район %1 всего").arg(j / 9) : QString("Район %1 - %2 кВ").arg(j / 9).arg(U_noms.value(j % 9 + 1)),
                            QString("r%1").arg(j), total ? "0" : U_noms.value(j % 9 + 1)};
            for (int c = 3; c < attrArx.size(); ++c)
                row << QString::number(0.013 * ((j * 7 + c * 3 + m) % 1000), 'f', 3);
            r.rows << row;
        }
        records << r;
    }
    if (!saveArxivXML(Velmor_PATH + "arxivpot.xml", records))
        return 1;
    CViewHtml* shown = nullptr;
    QElapsedTimer t;
    struct Opening : PaintingDialogs {
        CViewHtml** shown;
        void openReport(const QString& name, bool html) override
        {
            *shown = new CViewHtml(name, html ? "html" : "txt", nullptr);
        }
    } opening;
    opening.shown = &shown;
    Dialogs::install(&opening);
    {
        CDlgArxiv w(nullptr);
        w.show();
        QApplication::processEvents();
        for (int r = 0; r < 12; ++r)
            w.tableWidget->item(r, 1)->setCheckState(Qt::Checked);
        t.start();
        QTest::mouseClick(w.ShowButton, Qt::LeftButton);
        if (shown) {
            QApplication::processEvents();
            shown->grab();
        }
        std::printf("arxiv rows %d shown %lld\n", rows, ms(t));
    }
    Dialogs::install(painting);
    delete shown;
    return 0;
}

double medianOf(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double cpuMs()
{
    return std::clock() * 1000.0 / CLOCKS_PER_SEC;
}

// The regime tables as the main window opens them, painted once.
int regimWindow(const QString& dir, int runs)
{
    Velmor_PATH = QDir(dir).absolutePath() + "/";
    QDir::setCurrent(Velmor_PATH);
    Velmor main;
    main.show();
    QApplication::processEvents();
    QVector<double> shown, cpu, read;
    int nodes = 0;
    for (int k = 0; k <= runs; ++k) {
        QElapsedTimer t;
        t.start();
        const double c = cpuMs();
        QMetaObject::invokeMethod(&main, "slot_CDlgRegim", Qt::DirectConnection);
        CDlgRegim* w = main.m_pDlgRegim;
        if (!w)
            return 1;
        QApplication::processEvents();
        w->grab();
        if (k > 0) {
            shown << t.elapsed();
            cpu << cpuMs() - c;
        }
        delete w;
        QApplication::processEvents();
        t.start();
        const ReadRegim r(Velmor_PATH + "regim.xml");
        nodes = r.nNodes;
        if (k > 0)
            read << t.elapsed();
    }
    std::printf("regim %d shown %.0f cpu %.0f read %.0f\n", nodes, medianOf(shown), medianOf(cpu),
                medianOf(read));
    return 0;
}

// "Расчет УР" clicked until its page is painted in the viewer.
int runUR(const QString& dir, int runs)
{
    Velmor_PATH = QDir(dir).absolutePath() + "/";
    QDir::setCurrent(Velmor_PATH);
    CViewHtml* page = nullptr;
    QElapsedTimer t;
    qint64 firstStep = -1;
    QStringList stepsShown;
    struct Opening : PaintingDialogs {
        CViewHtml** page;
        std::function<void(const QString&)> shownStep;
        void openReport(const QString& name, bool html) override
        {
            *page = new CViewHtml(name, html ? "html" : "txt", nullptr);
        }
        void progress(const Dialogs::Progress& p) override { shownStep(p.text); }
    } opening;
    opening.page = &page;
    opening.shownStep = [&](const QString& text) {
        if (firstStep < 0)
            firstStep = t.elapsed();
        const QString step = text.section(QStringLiteral(": "), 1);
        if (!stepsShown.contains(step))
            stepsShown << step;
    };
    Dialogs::install(&opening);
    Velmor main;
    main.show();
    QApplication::processEvents();
    QVector<double> shown, cpu, progress;
    for (int k = 0; k <= runs; ++k) {
        t.start();
        firstStep = -1;
        stepsShown.clear();
        const double c = cpuMs();
        QMetaObject::invokeMethod(&main, "slot_RunUR", Qt::DirectConnection);
        if (!page)
            return 1;
        QApplication::processEvents();
        page->grab();
        if (k > 0) {
            shown << t.elapsed();
            cpu << cpuMs() - c;
            progress << firstStep;
            std::printf("run %d shown %lld progress from %lld: %s\n", k, t.elapsed(), firstStep,
                        qUtf8Printable(stepsShown.join(", ")));
        }
        delete page;
        page = nullptr;
        QApplication::processEvents();
    }
    Dialogs::install(painting);
    std::printf("runur %d shown %.0f cpu %.0f progress %.0f\n", ReadRegim(Velmor_PATH + "regim.xml").nNodes,
                medianOf(shown), medianOf(cpu), medianOf(progress));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PaintingDialogs quiet;
    painting = &quiet;
    Dialogs::install(&quiet);
    if (argc >= 4 && QString(argv[1]) == "--page") {
        const int rc = openPage(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString(),
                                argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString());
        Dialogs::install(nullptr);
        return rc;
    }
    if (argc >= 4 && QString(argv[1]) == "--write") {
        Velmor_PATH = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + "/";
        QDir().mkpath(Velmor_PATH + "html");
        Dialogs::install(nullptr);
        return HtmlBody(title, QString(), pageRows(QString(argv[3]).toInt())) ? 0 : 1;
    }
    if (argc >= 3 && QString(argv[1]) == "--lineinfo") {
        Velmor_PATH = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + "/";
        QDir().mkpath(Velmor_PATH + "html");
        const ReadRegim regim(Velmor_PATH + "regim.xml");
        Dialogs::install(nullptr);
        return HtmlBody(lineInfoTitle, QString(), lineInfoRows(regim)) ? 0 : 1;
    }
    if (argc >= 4 && QString(argv[1]) == "--arxiv") {
        const int rc = arxivPage(QString::fromLocal8Bit(argv[2]), QString(argv[3]).toInt());
        Dialogs::install(nullptr);
        return rc;
    }
    if (argc >= 3 && (QString(argv[1]) == "--regim" || QString(argv[1]) == "--runur")) {
        const QString dir = QString::fromLocal8Bit(argv[2]);
        const int runs = argc > 3 ? QString(argv[3]).toInt() : QString(argv[1]) == "--regim" ? 5 : 3;
        const int rc = QString(argv[1]) == "--regim" ? regimWindow(dir, runs) : runUR(dir, runs);
        Dialogs::install(nullptr);
        return rc;
    }
    if (argc >= 3 && QString(argv[1]) == "--render") {
        const int rc = render(argv[2], argc > 3 ? QString(argv[3]).toInt() : 1000,
                              argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString("ТП-206"));
        Dialogs::install(nullptr);
        return rc;
    }
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {11000, 50000};
    int rc = 0;
    for (int n : sizes)
        rc |= run(n);
    Dialogs::install(nullptr);
    return rc;
}
