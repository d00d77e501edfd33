#pragma once
// What the viewer's test programs share: the pages they build, the viewer
// opened on them, and paper that records what is printed.

#include "cviewhtml.h"
#include "htmlbody.h"
#include "pagepieces.h"
#include "paperfit.h"
#include "paperpreview.h"
#include "testsupport.h"
#include "vocabulary.h"
#include "widgetdialogs.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QLabel>
#include <QStyleOptionSlider>
#include <QSpinBox>
#include <QToolBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextTable>
#include <QPaintEngine>
#include <QPainter>
#include <QtTest>
#include <memory>

namespace viewpages {

// Paints the preview into a PDF instead of showing a dialog.
class PaintingRecorder : public DialogRecorder {
public:
    QString pdf;
    void printPreview(PaperBook& book, QWidget* parent, bool landscape) override
    {
        DialogRecorder::printPreview(book, parent, landscape);
        QPrinter printer(QPrinter::ScreenResolution);
        if (landscape)
            printer.setPageOrientation(QPageLayout::Landscape);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        book.print(&printer);
    }
};

inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline QList<CViewHtml*> viewers()
{
    QList<CViewHtml*> r;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<CViewHtml*>(w))
            r << v;
    return r;
}

inline QTextEdit* editor(CViewHtml* v)
{
    return v->findChild<QTextEdit*>("textEdit");
}

// Selection after typing text into the search line and clicking a button.
inline QPair<int, int> findWith(CViewHtml* v, const QString& text, const char* button)
{
    v->findChild<QLineEdit*>("m_ValueFind")->setText(text);
    v->findChild<QPushButton*>(button)->click();
    const QTextCursor c = editor(v)->textCursor();
    return {c.selectionStart(), c.selectionEnd()};
}

const QString pageTitle = "Расчет установившегося режима";
const QString longTitle = "Информация по участкам сети";

// A page shaped like the line information report, followed by a total.
inline QStringList longRows(int n, const QString& mark = QString())
{
    QStringList rows;
    for (int c = 0; c < 14; ++c)
        rows << "<td align='center'><span style=\" font-weight:600; \">Колонка<br>" + QString::number(c)
                    + "</span></p>\n";
    for (int j = 0; j < n; ++j) {
        QString row = QString("<tr BGCOLOR = '%1'>").arg(j % 3 ? "#FFFFFF" : "#FFFFC0");
        row += "<td align='center'><a href = \"keyLink=" + QString::number(j) + "\">ВЛ 10 кВ ТП-"
               + QString("%1").arg(j, 4, 10, QChar('0')) + "</span></p>\n</a></td>";
        for (int c = 1; c < 13; ++c)
            row += "<td>" + QString::number(0.37 * (j % 97) * c * (j % 5 ? 1 : 1000), 'f', 2) + "</td>";
        row += j % 7 ? "<td>0.4" + mark + "</td>" : "<td align='center'><span><font color='red'>0.9 </font></span></td>";
        rows << row + "</tr>";
    }
    rows << "</table>\n<p>Итого по сети: 42 участка</p>\n";
    return rows;
}

// Every table cell (text and look) and every paragraph outside tables, in
// page order: what a reader sees, however the page is cut into tables.
inline QStringList seen(QTextDocument* doc)
{
    QStringList out;
    const auto look = [](const QTextCharFormat& f) {
        return QString("%1|%2|%3|%4").arg(f.fontPointSize()).arg(f.fontWeight()).arg(f.anchorHref(),
                                                                                   f.foreground().color().name());
    };
    for (auto it = doc->rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto* t = qobject_cast<QTextTable*>(it.currentFrame())) {
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c) {
                    const QTextTableCell cell = t->cellAt(r, c);
                    QTextCursor cur = cell.firstCursorPosition();
                    cur.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                    QTextCursor first = cell.firstCursorPosition();
                    first.movePosition(QTextCursor::NextCharacter);
                    out << cur.selectedText() + "|" + look(first.charFormat()) + "|"
                               + cell.format().background().color().name();
                }
        } else if (it.currentBlock().isValid() && !it.currentBlock().text().isEmpty()) {
            out << it.currentBlock().text();
        }
    }
    return out;
}

inline int pdfPages(const QByteArray& pdf)
{
    return pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page\r");
}

// The font the viewer gives its pages.
inline QFont pageFont()
{
    QFont font;
    font.setWeight(12);
    return font;
}

// Records, at every change of the page, whether the busy cursor was shown.
struct BusyWatch {
    QList<bool> busy;
    explicit BusyWatch(QTextDocument* doc)
    {
        // The rows taken in, not the user's own few characters.
        QObject::connect(doc, &QTextDocument::contentsChange, doc, [this](int, int, int added) {
            const QCursor* c = QApplication::overrideCursor();
            if (added > 100)
                busy << (c && c->shape() == Qt::WaitCursor);
        });
    }
};

// A long page in a viewer just shown and active, before its later rows are in.
inline CViewHtml* openLong(TestWorkDir& wd, int rows, const QString& mark = QString())
{
    QDir().mkpath(wd.file("html"));
    if (!HtmlBody(longTitle, "", longRows(rows, mark)))
        return nullptr;
    auto* v = new CViewHtml(longTitle, "html", nullptr);
    v->activateWindow();
    if (!QTest::qWaitForWindowActive(v))
        return nullptr;
    editor(v)->setFocus();
    return v;
}

// The whole page taken in, as the user's use of it takes it in.
inline bool waitComplete(CViewHtml* v)
{
    QApplication::processEvents();
    v->completePage();
    return v->isComplete();
}

// A page shaped like "Расчет установившегося режима": long headings over
// columns of numbers with seven decimals, `columns` of them.
inline QStringList lossRows(int columns, int rows)
{
    QStringList out{"<th rowspan=\"2\"><br>Район</th><th colspan=\"" + QString::number(columns)
                    + "\">Потери мощности, тыс. кВт</th></tr><tr>"};
    const QStringList heads{"в транс-<br>форматорах", "Поступление в сеть", "Отпуск потребителям", "cуммарные"};
    for (int c = 0; c < columns; ++c)
        out << "<th>" + heads[c % heads.size()] + "</th>";
    out << "</tr>\n";
    for (int r = 0; r < rows; ++r) {
        QString row = "<tr BGCOLOR = '#FFFFFF'><td align='center'>Северный РЭС-до 20 кВ</span></p>";
        for (int c = 0; c < columns; ++c)
            row += "<td align='center'>" + QString::number((c % 3 ? 37.1 : 0.01) * (r + 1) * (c + 1) / 7, 'f', 7)
                   + "</span></p>";
        out << row + "</tr>\n";
    }
    out << "</table>\n<caption><h3 align='left'>Всего узлов = 48: ветвей = 52</h3></caption>\n";
    return out;
}

// The number-like texts of the document that were laid out on more than
// one line, and the words broken inside.
inline QStringList brokenNumbers(QTextDocument* doc)
{
    doc->documentLayout()->documentSize();
    static const QRegularExpression number("^-?\\d+(\\.\\d+)?$");
    QStringList out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QTextLayout* l = b.layout();
        if (!l || l->lineCount() < 2)
            continue;
        if (number.match(b.text().trimmed()).hasMatch())
            out << b.text();
        // A line begins after a blank, a hyphen or at the block's start.
        for (int i = 1; i < l->lineCount(); ++i) {
            const int at = l->lineAt(i).textStart();
            const QChar before = b.text().at(at - 1);
            if (!before.isSpace() && before != '-')
                out << b.text().left(at) + "|" + b.text().mid(at);
        }
    }
    return out;
}

// The orientation of the first page of a PDF file.
inline QString pdfOrientation(const QByteArray& pdf)
{
    const int at = pdf.indexOf("/MediaBox [0 0 ");
    if (at < 0)
        return "?";
    const QList<QByteArray> size = pdf.mid(at + 15, pdf.indexOf(']', at) - at - 15).split(' ');
    if (size.size() != 2)
        return "?";
    return size[0].toDouble() > size[1].toDouble() ? "landscape" : "portrait";
}

// Paper that keeps what is written on each page and where: the texts drawn
// as the printer would get them.
class RecordingPaper : public QPaintDevice {
public:
    struct Text {
        int page;
        QString text;
        QPointF at; // in device pixels
    };
    QList<Text> texts;
    int page = 1;
    QSizeF size{1123, 794}; // A4 landscape at 96 dpi

    QPaintEngine* paintEngine() const override { return &m_Engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return int(size.width());
        case PdmHeight: return int(size.height());
        case PdmWidthMM: return int(size.width() * 25.4 / 96);
        case PdmHeightMM: return int(size.height() * 25.4 / 96);
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(RecordingPaper* paper) : m_Paper(paper) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform)
                m_Transform = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            m_Paper->texts << Text{m_Paper->page, item.text(), m_Transform.map(p)};
        }
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLineF*, int) override {}
        Type type() const override { return User; }

    private:
        RecordingPaper* m_Paper;
        QTransform m_Transform;
    };
    mutable Engine m_Engine{this};
};

// Prints doc as the viewer does on the recording paper; the number of pages.
inline int printOn(RecordingPaper& paper, QTextDocument& doc)
{
    QPainter p(&paper);
    PaperBook book(doc, leastWidth(doc));
    book.setPaper(paper.size, 96);
    book.printAll(p, [&paper] { ++paper.page; });
    return paper.page;
}

// The rows of every table, as [top of its text, bottom of its text).
inline QVector<QPair<qreal, qreal>> rowTexts(QTextDocument& doc)
{
    QVector<QPair<qreal, qreal>> out;
    QAbstractTextDocumentLayout* lay = doc.documentLayout();
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f))
            for (int r = 0; r < t->rows(); ++r) {
                qreal top = 1e9, bottom = -1e9;
                for (int c = 0; c < t->columns(); ++c) {
                    const QTextTableCell cell = t->cellAt(r, c);
                    if (cell.row() != r)
                        continue;
                    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                        const QRectF b = lay->blockBoundingRect(it.currentBlock());
                        top = qMin(top, b.top());
                        bottom = qMax(bottom, b.bottom());
                    }
                }
                if (bottom > top)
                    out << qMakePair(top, bottom);
            }
    return out;
}

// The texts of every page of the book, page by page, as the printer gets them.
inline QList<QStringList> bookTexts(PaperBook& book, RecordingPaper& paper)
{
    QPainter p(&paper);
    book.printAll(p, [&paper] { ++paper.page; });
    QList<QStringList> pages;
    for (const RecordingPaper::Text& t : paper.texts) {
        while (pages.size() < t.page)
            pages << QStringList();
        pages[t.page - 1] << t.text;
    }
    return pages;
}

// The rows of a page in the order they stand, headings and numbers left out.
inline QStringList bodyRows(const QList<QStringList>& pages)
{
    static const QRegularExpression name("ТП-\\d+");
    QStringList rows;
    for (const QStringList& page : pages)
        for (const QString& t : page)
            for (auto it = name.globalMatch(t); it.hasNext();)
                rows << it.next().captured(0);
    return rows;
}

// Pages of the long page from its pieces and, with `modified`, from its
// whole document.
struct LongPaper {
    QString html;
    PagePieces pieces;
    explicit LongPaper(TestWorkDir& wd, int rows)
    {
        QDir().mkpath(wd.file("html"));
        HtmlBody(longTitle, "Январь 2025 года", longRows(rows));
        html = QString::fromUtf8(wd.read("html/" + longTitle + ".html"));
        pieces = cutPage(html, 100);
    }
    std::unique_ptr<PaperBook> whole() const
    {
        std::unique_ptr<QTextDocument> doc(new QTextDocument);
        doc->setDefaultFont(pageFont());
        doc->setHtml(html);
        keepNumbersWhole(*doc);
        return std::unique_ptr<PaperBook>(new PaperBook(std::move(doc)));
    }
};

// Keeps the texts of every page the preview would show.
class PaperRecorder : public DialogRecorder {
public:
    QList<QStringList> pages;
    void printPreview(PaperBook& book, QWidget* parent, bool landscape) override
    {
        DialogRecorder::printPreview(book, parent, landscape);
        RecordingPaper paper;
        book.setPaper(paper.size, 96);
        pages = bookTexts(book, paper);
    }
};

// The row names on the viewer's screen, top to bottom.
inline QStringList namesOnScreen(CViewHtml* v)
{
    QStringList names;
    QTextEdit* edit = editor(v);
    edit->horizontalScrollBar()->setValue(0);
    for (int y = 2; y < edit->viewport()->height(); y += 4) {
        const QString name = edit->cursorForPosition(QPoint(30, y)).block().text().trimmed();
        if (name.startsWith("ВЛ 10 кВ ТП-") && !names.contains(name))
            names << name;
    }
    return names;
}

// Drags the handle of a scroll bar with the mouse to `to` (a point of the bar).
struct StyledBar : QScrollBar {
    using QScrollBar::initStyleOption;
};

inline void dragHandle(QScrollBar* bar, const QPoint& to)
{
    QStyleOptionSlider opt;
    static_cast<StyledBar*>(bar)->initStyleOption(&opt);
    const QPoint from = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar).center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
    // The test library moves the mouse without its button: the drag holds it.
    for (const QPoint& p : {QPoint(from.x(), (from.y() + to.y()) / 2), to}) {
        QMouseEvent move(QEvent::MouseMove, p, bar->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, to);
}

// Closes every viewer a test left open.
inline void cleanupViewers()
{
    for (CViewHtml* v : viewers())
        delete v;
    OS.clear();
}

} // namespace viewpages
