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

namespace {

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

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QList<CViewHtml*> viewers()
{
    QList<CViewHtml*> r;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<CViewHtml*>(w))
            r << v;
    return r;
}

QTextEdit* editor(CViewHtml* v)
{
    return v->findChild<QTextEdit*>("textEdit");
}

// Selection after typing text into the search line and clicking a button.
QPair<int, int> findWith(CViewHtml* v, const QString& text, const char* button)
{
    v->findChild<QLineEdit*>("m_ValueFind")->setText(text);
    v->findChild<QPushButton*>(button)->click();
    const QTextCursor c = editor(v)->textCursor();
    return {c.selectionStart(), c.selectionEnd()};
}

const QString pageTitle = "Расчет установившегося режима";
const QString longTitle = "Информация по участкам сети";

// A page shaped like the line information report, followed by a total.
QStringList longRows(int n, const QString& mark = QString())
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
QStringList seen(QTextDocument* doc)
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

int pdfPages(const QByteArray& pdf)
{
    return pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page\r");
}

// The font the viewer gives its pages.
QFont pageFont()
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
CViewHtml* openLong(TestWorkDir& wd, int rows, const QString& mark = QString())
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
bool waitComplete(CViewHtml* v)
{
    QApplication::processEvents();
    v->completePage();
    return v->isComplete();
}


// A page shaped like "Расчет установившегося режима": long headings over
// columns of numbers with seven decimals, `columns` of them.
QStringList lossRows(int columns, int rows)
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
QStringList brokenNumbers(QTextDocument* doc)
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
QString pdfOrientation(const QByteArray& pdf)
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
int printOn(RecordingPaper& paper, QTextDocument& doc)
{
    QPainter p(&paper);
    PaperBook book(doc, leastWidth(doc));
    book.setPaper(paper.size, 96);
    book.printAll(p, [&paper] { ++paper.page; });
    return paper.page;
}

// The rows of every table, as [top of its text, bottom of its text).
QVector<QPair<qreal, qreal>> rowTexts(QTextDocument& doc)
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

} // namespace

class TestViewHtml : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        for (CViewHtml* v : viewers())
            delete v;
        OS.clear();
    }
    void showsPageWithEscapedNames();
    void showsTextFileAsText();
    void findWalksBothWays_data();
    void findWalksBothWays();
    void emptySearchDoesNothing();
    void closeDeletesAndReopenReadsAnew();
    void missingFileLeavesNothing_data();
    void missingFileLeavesNothing();
    void printPreviewThroughSeam();
    void seamOpensViewer();
    void cutsOnlyLongTables_data();
    void cutsOnlyLongTables();
    void longPageShowsEveryCell();
    void longPageSearchAndPrintCoverWholePage();
    void actionsTakeInWholePage_data();
    void actionsTakeInWholePage();
    void copyReadsAsWholePage_data();
    void copyReadsAsWholePage();
    void editsTakeInOnlyWhatTheyReach_data();
    void editsTakeInOnlyWhatTheyReach();
    void typingAtEndGoesAfterWholePage();
    void endReachedAtOnce_data();
    void endReachedAtOnce();
    void piecesJoinWithoutSeam();
    void previewLastPageWhileLayingOut_data();
    void previewLastPageWhileLayingOut();
    void paperColumnsKeepWordsAndRows();
    void searchAndMovesTakeInOnlyWhatTheyReach();
    void keysQueuedWhileTakingInAreDone_data();
    void keysQueuedWhileTakingInAreDone();
    void numbersStayWhole_data();
    void numbersStayWhole();
    void opensWithinScreen();
    void printLaysWideTablesOut_data();
    void printLaysWideTablesOut();
    void paperRepeatsHeadingsAndKeepsRowsWhole_data();
    void paperRepeatsHeadingsAndKeepsRowsWhole();
    void paperFromPiecesAsWhole();
    void editedPaperWithoutTakingIn_data();
    void editedPaperWithoutTakingIn();
    void previewShowsFirstPagesAtOnce();
    void renderForInspection();
};

void TestViewHtml::showsPageWithEscapedNames()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QDir().mkpath(wd.file("html"));
    const QString name = "ПС <Северная> & \"Южная\" &amp;";
    const QString id = "Л\"1&<2>" + QString(36, 'x');
    QStringList rows{"<th>Объект</th><th>U, кВ</th></tr>\n"};
    rows << "<tr><td align='center'><a href = \"keyLink=" + htmlEscape(id.left(32)) + "\">"
                + htmlEscape(name) + "</a></td><td>112.40</td></tr>\n</table>\n";
    QVERIFY(HtmlBody(pageTitle, "Март 2024 года", rows));

    OS = "UNIX";
    QPointer<CViewHtml> v = new CViewHtml(pageTitle, "html", nullptr);
    QVERIFY(v && v->isVisible());
    QVERIFY(v->isWindow());
    QCOMPARE(v->windowTitle(), pageTitle);
    QCOMPARE(v->pos(), QPoint(20, 20));
    QVERIFY(v->testAttribute(Qt::WA_DeleteOnClose));
    const QString text = editor(v)->toPlainText();
    QVERIFY(text.contains("Версия V1.05.25."));
    QVERIFY(text.contains("Расчетный период: Март 2024 года"));
    QVERIFY(text.contains(name));
    QVERIFY(text.contains("112.40"));

    QString href;
    for (QTextBlock b = editor(v)->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                href = it.fragment().charFormat().anchorHref();
    QCOMPARE(href, "keyLink=" + id.left(32));
    QCOMPARE(rec.dialogs.size(), 0);
}

void TestViewHtml::showsTextFileAsText()
{
    TestWorkDir wd({"report/task.log"});
    QVERIFY(QFile::rename(wd.file("report/task.log"), wd.file("task.log")));
    QPointer<CViewHtml> v = new CViewHtml("task.log", "txt", nullptr);
    QVERIFY(v && v->isVisible());
    QCOMPARE(v->windowTitle(), QString("task.log"));
    const QString text = editor(v)->toPlainText();
    QVERIFY(text.startsWith("Старт расчета 12.03.2024 10:15:02\n"));
    QVERIFY(text.contains("<Node number=\"12\" name=\"ПС Северная\"/>"));
}

void TestViewHtml::findWalksBothWays_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("html") << "html";
    QTest::newRow("txt") << "txt";
}

void TestViewHtml::findWalksBothWays()
{
    QFETCH(QString, type);
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    const QString line = "альфа бета АЛЬФА гамма Альфа";
    QString name = "words.log";
    if (type == "html") {
        name = "Слова";
        QVERIFY(HtmlBody(name, "", {"<td>" + line + "</td></tr>\n</table>\n"}));
    } else {
        wd.write(name, line.toUtf8() + "\n");
    }
    QPointer<CViewHtml> v = new CViewHtml(name, type, nullptr);
    QVERIFY(v);
    const QString text = editor(v)->toPlainText();
    const int a = text.indexOf("альфа");
    const int b = text.indexOf("АЛЬФА");
    const int c = text.indexOf("Альфа");
    QVERIFY(a >= 0 && b > a && c > b);
    const int n = 5;
    using Sel = QPair<int, int>;
    QCOMPARE(findWith(v, "аЛьФа", "m_ActNext"), Sel(a, a + n));
    QCOMPARE(findWith(v, "аЛьФа", "m_ActNext"), Sel(b, b + n));
    QCOMPARE(findWith(v, "аЛьФа", "m_ActNext"), Sel(c, c + n));
    QCOMPARE(findWith(v, "аЛьФа", "m_ActNext"), Sel(c, c + n)); // no wrap-around
    QCOMPARE(findWith(v, "аЛьФа", "m_ActPrev"), Sel(b, b + n));
    QCOMPARE(findWith(v, "аЛьФа", "m_ActPrev"), Sel(a, a + n));
    QCOMPARE(findWith(v, "аЛьФа", "m_ActPrev"), Sel(a, a + n));
    QCOMPARE(findWith(v, "омега", "m_ActNext"), Sel(a, a + n));
}

void TestViewHtml::emptySearchDoesNothing()
{
    TestWorkDir wd;
    wd.write("ur.log", "итерация 1\n");
    QPointer<CViewHtml> v = new CViewHtml("ur.log", "txt", nullptr);
    QVERIFY(v);
    editor(v)->moveCursor(QTextCursor::End);
    const int end = editor(v)->textCursor().position();
    QCOMPARE(findWith(v, "", "m_ActPrev"), qMakePair(end, end));
}

void TestViewHtml::closeDeletesAndReopenReadsAnew()
{
    TestWorkDir wd;
    wd.write("err.log", "первая версия\n");
    QPointer<CViewHtml> v = new CViewHtml("err.log", "txt", nullptr);
    QVERIFY(v);
    wd.write("err.log", "вторая версия\n");
    QCOMPARE(editor(v)->toPlainText(), QString("первая версия\n"));
    QVERIFY(v->close());
    flushDeletes();
    QVERIFY(v.isNull());
    QVERIFY(viewers().isEmpty());
    QPointer<CViewHtml> w = new CViewHtml("err.log", "txt", nullptr);
    QVERIFY(w && w->isVisible());
    QCOMPARE(editor(w)->toPlainText(), QString("вторая версия\n"));
}

void TestViewHtml::missingFileLeavesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::newRow("page") << "Расчет токов короткого замыкания" << "html";
    QTest::newRow("log") << "task.log" << "txt";
}

void TestViewHtml::missingFileLeavesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    TestWorkDir wd;
    DialogRecorder rec;
    QDir().mkpath(wd.file("html"));
    QPointer<CViewHtml> v = new CViewHtml(name, type, nullptr);
    QVERIFY(v && !v->isVisible());
    flushDeletes();
    QVERIFY(v.isNull());
    QVERIFY(viewers().isEmpty());
    QCOMPARE(rec.dialogs.size(), 0);
}

void TestViewHtml::printPreviewThroughSeam()
{
    TestWorkDir wd;
    PaintingRecorder rec;
    rec.pdf = wd.file("preview.pdf");
    wd.write("task.log", "Старт расчета\n");
    QPointer<CViewHtml> v = new CViewHtml("task.log", "txt", nullptr);
    QVERIFY(v);
    v->findChild<QPushButton*>("m_PreviewButton")->click();
    QCOMPARE(rec.count("preview"), 1);
    const QByteArray pdf = wd.read("preview.pdf");
    QVERIFY(pdf.startsWith("%PDF"));
    QVERIFY(pdf.contains("/Type /Page"));
    QVERIFY(v);
}

void TestViewHtml::seamOpensViewer()
{
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    QVERIFY(HtmlBody(pageTitle, "", {"<td>узел</td></tr>\n</table>\n"}));
    wd.write("ur.log", "итерация\n");
    WidgetDialogs widgets;
    Dialogs::install(&widgets);
    Dialogs::seam().openReport(pageTitle, true);
    Dialogs::seam().openReport("ur.log", false);
    Dialogs::seam().openReport("Нет такого отчета", true);
    Dialogs::install(nullptr);
    flushDeletes();
    QMap<QString, QString> shown;
    for (CViewHtml* v : viewers()) {
        QVERIFY(v->isVisible());
        shown[v->windowTitle()] = editor(v)->toPlainText();
    }
    QCOMPARE(shown.keys(), (QStringList{"ur.log", pageTitle}));
    QVERIFY(shown["ur.log"].startsWith("итерация"));
    QVERIFY(shown[pageTitle].contains("узел"));
}

void TestViewHtml::numbersStayWhole_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("steady-state page") << 14 << 20;
    QTest::newRow("long page") << 14 << 1000;
    QTest::newRow("narrow page") << 2 << 20;
}

void TestViewHtml::numbersStayWhole()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    QVERIFY(HtmlBody(pageTitle, "Январь 2025 года", lossRows(columns, rows)));
    const QByteArray file = wd.read("html/" + pageTitle + ".html");
    QPointer<CViewHtml> v = new CViewHtml(pageTitle, "html", nullptr);
    QVERIFY(v && v->isVisible());
    QVERIFY(waitComplete(v));
    QApplication::processEvents();
    QTextDocument* doc = editor(v)->document();
    QCOMPARE(brokenNumbers(doc), QStringList());
    QVERIFY(doc->toPlainText().contains("0.0014286"));
    // Wider than the window, the table scrolls sideways to its right edge.
    QScrollBar* bar = editor(v)->horizontalScrollBar();
    const qreal pageWidth = doc->documentLayout()->documentSize().width();
    const int viewport = editor(v)->viewport()->width();
    if (pageWidth > viewport + 1) {
        QVERIFY(bar->maximum() > 0);
        QVERIFY2(bar->maximum() + viewport >= pageWidth - 1,
                 qPrintable(QString("%1 + %2 < %3").arg(bar->maximum()).arg(viewport).arg(pageWidth)));
    } else {
        QCOMPARE(columns, 2);
    }
    // Widened and narrowed by the user, the page keeps its numbers whole.
    v->resize(v->width() / 2, v->height());
    QApplication::processEvents();
    QCOMPARE(brokenNumbers(doc), QStringList());
    // The page file is left as it was.
    QCOMPARE(wd.read("html/" + pageTitle + ".html"), file);
}

void TestViewHtml::opensWithinScreen()
{
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    QVERIFY(HtmlBody(pageTitle, "", lossRows(14, 20)));
    wd.write("task.log", "Старт расчета\n");
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QString& type : {"html", "txt"}) {
        QPointer<CViewHtml> v = new CViewHtml(type == "html" ? pageTitle : "task.log", type, nullptr);
        QVERIFY(v && v->isVisible());
        QCOMPARE(v->pos(), QPoint(20, 20));
        QVERIFY2(room.contains(v->frameGeometry()),
                 qPrintable(QString("%1 %2,%3 %4x%5 in %6x%7").arg(type).arg(v->frameGeometry().x()).arg(v->frameGeometry().y()).arg(v->frameGeometry().width()).arg(v->frameGeometry().height()).arg(room.width()).arg(room.height())));
        // The form's size where the screen has room, the screen's room where
        // the form or the page is larger.
        if (room.width() - 20 > 1210)
            QVERIFY(v->width() >= 1210);
        else
            QVERIFY2(v->frameGeometry().right() >= room.right() - 8, qPrintable(type));
        delete v;
    }
    // A page that needs less than the room is not cut down to the form.
    QVERIFY(HtmlBody(pageTitle, "", lossRows(3, 2)));
    QPointer<CViewHtml> small = new CViewHtml(pageTitle, "html", nullptr);
    QVERIFY(small);
    QVERIFY(room.contains(small->frameGeometry()));
    QVERIFY(editor(small)->horizontalScrollBar()->maximum() == 0);
}

void TestViewHtml::printLaysWideTablesOut_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<bool>("shrunk");
    QTest::newRow("two columns") << 2 << "portrait" << false;
    QTest::newRow("six columns") << 6 << "landscape" << false;
    QTest::newRow("thirty columns") << 30 << "landscape" << true;
}

void TestViewHtml::printLaysWideTablesOut()
{
    QFETCH(int, columns);
    QFETCH(QString, paper);
    QFETCH(bool, shrunk);
    TestWorkDir wd;
    PaintingRecorder rec;
    rec.pdf = wd.file("preview.pdf");
    QDir().mkpath(wd.file("html"));
    QVERIFY(HtmlBody(pageTitle, "", lossRows(columns, 30)));
    QPointer<CViewHtml> v = new CViewHtml(pageTitle, "html", nullptr);
    QVERIFY(v);
    v->findChild<QPushButton*>("m_PreviewButton")->click();
    QCOMPARE(rec.count("preview"), 1);
    QCOMPARE(rec.dialogs.last().text, paper);
    const QByteArray pdf = wd.read("preview.pdf");
    QVERIFY2(pdf.startsWith("%PDF"), pdf.left(200).constData());
    QCOMPARE(pdfOrientation(pdf), paper);

    // What goes on paper: the page as the viewer shows it, laid out at the
    // width of the paper, or at its own least width, shrunk to the paper.
    QTextDocument copy;
    copy.setDefaultFont(pageFont());
    copy.setHtml(editor(v)->toHtml());
    keepNumbersWhole(copy);
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageOrientation(paper == "landscape" ? QPageLayout::Landscape : QPageLayout::Portrait);
    const qreal least = leastWidth(copy);
    QCOMPARE(least > paperTextWidth(printer), shrunk);
    copy.setTextWidth(qMax(least, paperTextWidth(printer)));
    QCOMPARE(brokenNumbers(&copy), QStringList());
    // Shrunk, the text still fills the page's width: nothing is cut off.
    QVERIFY(copy.documentLayout()->documentSize().width() <= qMax(least, paperTextWidth(printer)) + 2 * copy.documentMargin() + 8);
}

void TestViewHtml::paperRepeatsHeadingsAndKeepsRowsWhole_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("heading");
    QTest::newRow("steady-state page") << "loss" << QStringList{"Район", "Потери мощности, тыс. кВт", "Отпуск потребителям"};
    QTest::newRow("long page in pieces") << "long" << QStringList{"Колонка", "13"};
    QTest::newRow("scaled to the paper") << "wide" << QStringList{"Район", "Потери мощности, тыс. кВт"};
}

// On paper every page of a table carries its heading rows with their text,
// no row is cut over a page break, and every page has its number.
void TestViewHtml::paperRepeatsHeadingsAndKeepsRowsWhole()
{
    QFETCH(QString, page);
    QFETCH(QStringList, heading);
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    const QString title = page == "long" ? longTitle : pageTitle;
    // Two heading rows over wrapping names (as "Вся сеть-35 кВ"), or a
    // table the viewer took in as pieces.
    QVERIFY(HtmlBody(title, "Январь 2025 года",
                     page == "long" ? longRows(1000) : lossRows(page == "wide" ? 30 : 14, 40)));
    QPointer<CViewHtml> v = new CViewHtml(title, "html", nullptr);
    QVERIFY(v && waitComplete(v));
    std::unique_ptr<QTextDocument> doc(editor(v)->document()->clone());

    RecordingPaper paper;
    const int pages = printOn(paper, *doc);
    QVERIFY2(pages >= (page == "long" ? 30 : 2), qPrintable(QString::number(pages)));
    // Shrunk to the paper's width where the page is wider.
    if (page == "wide")
        QVERIFY(leastWidth(*doc) > paper.size.width() - 4 / 2.54 * 96);
    const qreal margin = 2 / 2.54 * 96;
    for (int n = 1; n <= pages; ++n) {
        QStringList top;
        bool numbered = false;
        for (const RecordingPaper::Text& t : paper.texts) {
            if (t.page != n)
                continue;
            if (t.at.y() > paper.size.height() - margin)
                numbered = numbered || t.text == QString::number(n);
            else if (t.at.y() < margin + 120)
                top << t.text;
        }
        QVERIFY2(numbered, qPrintable(QString("page %1").arg(n)));
        if (n > 1)
            for (const QString& h : heading)
                QVERIFY2(top.join(' ').contains(h), qPrintable(QString("page %1: %2").arg(n).arg(top.join(' '))));
    }

    // The sheets as printed: no break inside a row's text.
    const QVector<PaperSheet> sheets = paperSheets(*doc, (paper.size.height() - 2 * margin) / ((paper.size.width() - 2 * margin) / doc->textWidth()));
    QCOMPARE(sheets.size(), pages);
    const auto rows = rowTexts(*doc);
    QVERIFY(rows.size() > (page == "long" ? 1000 : 40));
    for (int i = 0; i + 1 < sheets.size(); ++i) {
        QCOMPARE(sheets[i + 1].top, sheets[i].bottom);
        for (const auto& r : rows)
            QVERIFY2(!(r.first < sheets[i].bottom && sheets[i].bottom < r.second),
                     qPrintable(QString("sheet %1 ends at %2 inside %3-%4").arg(i + 1).arg(sheets[i].bottom).arg(r.first).arg(r.second)));
        QVERIFY(sheets[i + 1].headBottom > sheets[i + 1].headTop);
    }
}

namespace {

// The texts of every page of the book, page by page, as the printer gets them.
QList<QStringList> bookTexts(PaperBook& book, RecordingPaper& paper)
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
QStringList bodyRows(const QList<QStringList>& pages)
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

} // namespace

// A long page goes on paper from the pieces the viewer cut it into: every
// row once, in order, whole, under the repeated heading; the first pages
// are known before the rest is laid out and stay as they were, and the
// pages are those of the whole page laid out at once.
void TestViewHtml::paperFromPiecesAsWhole()
{
    TestWorkDir wd;
    // More pieces than the book keeps laid out: the pages painted after the
    // whole page was laid out lay their pieces out again.
    LongPaper page(wd, 1800);
    QVERIFY(page.pieces.cut());
    RecordingPaper paper;

    PaperBook pieces(page.pieces, pageFont());
    pieces.setPaper(paper.size, 96);
    pieces.knowPage(1);
    QVERIFY(!pieces.complete());
    const int early = pieces.pages();
    QVERIFY(early >= 2);
    RecordingPaper first;
    {
        QPainter p(&first);
        pieces.paintPage(p, 1);
    }
    const QList<QStringList> fromPieces = bookTexts(pieces, paper);
    QVERIFY(pieces.complete());
    QVERIFY(pieces.pages() > 3 * early);
    QStringList second;
    for (const RecordingPaper::Text& t : first.texts)
        second << t.text;
    QCOMPARE(second, fromPieces[1]);

    RecordingPaper plainPaper;
    std::unique_ptr<PaperBook> plain = page.whole();
    plain->setPaper(plainPaper.size, 96);
    const QList<QStringList> fromWhole = bookTexts(*plain, plainPaper);
    QCOMPARE(fromPieces.size(), fromWhole.size());
    QStringList expected;
    for (int j = 0; j < 1800; ++j)
        expected << "ТП-" + QString("%1").arg(j, 4, 10, QChar('0'));
    QCOMPARE(bodyRows(fromPieces), expected);
    QCOMPARE(bodyRows(fromWhole), expected);
    // Where every text stands on its page: the same, whether its piece was
    // laid out or its place taken from a piece like it.
    QCOMPARE(paper.texts.size(), plainPaper.texts.size());
    for (int i = 0; i < paper.texts.size(); ++i) {
        const RecordingPaper::Text& a = paper.texts[i];
        const RecordingPaper::Text& b = plainPaper.texts[i];
        // The text after the table stands a few pixels higher from pieces.
        if (a.text.startsWith("Итого"))
            continue;
        QVERIFY2(a.page == b.page && qAbs(a.at.y() - b.at.y()) < 1.5 && qAbs(a.at.x() - b.at.x()) < 1.5,
                 qPrintable(QString("%1 on %2 at %3, %4 on %5 at %6").arg(a.text).arg(a.page).arg(a.at.y())
                                .arg(b.text).arg(b.page).arg(b.at.y())));
    }
    for (int i = 0; i < fromPieces.size(); ++i) {
        QCOMPARE(fromPieces[i], fromWhole[i]);
        QCOMPARE(fromPieces[i].last(), QString::number(i + 1));
        if (i > 0)
            QVERIFY2(fromPieces[i].first().startsWith("Колонка"), qPrintable(fromPieces[i].join('|')));
    }
    // What follows the table ends the last page.
    QVERIFY(fromPieces.last().join(" ").contains("Итого по сети"));
}

namespace {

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

} // namespace

void TestViewHtml::editedPaperWithoutTakingIn_data()
{
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("total");
    QTest::newRow("first rows, rows searched to, and the total")
        << QStringList{"ТП-0007", "ТП-0905", "Итого по сети"} << true;
    QTest::newRow("the last row of a page the table ends") << QStringList{"ТП-1199"} << false;
}

// A long page changed by the user goes on paper with his changes, every row
// in order under the repeated heading, without its waiting rows taken into
// the window, laid out as the page unchanged.
void TestViewHtml::editedPaperWithoutTakingIn()
{
    QFETCH(QStringList, after);
    QFETCH(bool, total);
    TestWorkDir wd;
    PaperRecorder rec;
    QDir().mkpath(wd.file("html"));
    QStringList rows = longRows(1200);
    if (!total)
        rows.last() = "</table>\n";
    QVERIFY(HtmlBody(longTitle, "", rows));
    QPointer<CViewHtml> v = new CViewHtml(longTitle, "html", nullptr);
    v->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(v));
    std::unique_ptr<CViewHtml> closing(v.data());
    QTextEdit* edit = editor(v);
    for (const QString& text : after) {
        v->findChild<QLineEdit*>("m_ValueFind")->setText(text);
        QTest::mouseClick(v->findChild<QPushButton*>("m_ActNext"), Qt::LeftButton);
        QTextCursor c = edit->textCursor();
        QVERIFY(c.hasSelection());
        c.clearSelection();
        edit->setTextCursor(c);
        edit->setFocus();
        QTest::keyClicks(edit, " xyz");
    }
    QVERIFY(!v->isComplete());
    QTest::mouseClick(v->findChild<QPushButton*>("m_PreviewButton"), Qt::LeftButton);
    QVERIFY(!v->isComplete());
    const QList<QStringList> edited = rec.pages;

    // The same page unchanged, in a viewer of its own.
    {
        std::unique_ptr<CViewHtml> plain(new CViewHtml(longTitle, "html", nullptr));
        QTest::mouseClick(plain->findChild<QPushButton*>("m_PreviewButton"), Qt::LeftButton);
    }
    const QList<QStringList> unchanged = rec.pages;

    QStringList expected;
    for (int j = 0; j < 1200; ++j)
        expected << "ТП-" + QString("%1").arg(j, 4, 10, QChar('0'));
    QCOMPARE(bodyRows(edited), expected);
    // Laid out as the unchanged page: a name made longer may take a line more.
    QVERIFY2(qAbs(edited.size() - unchanged.size()) <= 1,
             qPrintable(QString("%1 pages, unchanged %2").arg(edited.size()).arg(unchanged.size())));
    for (int i = 0; i < edited.size(); ++i) {
        QCOMPARE(edited[i].last(), QString::number(i + 1));
        if (i > 0)
            QVERIFY2(edited[i].first().startsWith("Колонка"), qPrintable(edited[i].join('|')));
    }
    const QString all = [&edited] {
        QStringList texts;
        for (const QStringList& page : edited)
            texts << page.join(' ');
        return texts.join(' ');
    }();
    QCOMPARE(all.count("xyz"), after.size());
    QCOMPARE(all.contains("Итого по сети"), total);
}

// The preview shows a long page's first sheet before the rest is laid out,
// lays the rest out meanwhile, goes to any page, turns the paper and prints
// every page through the dialog seam.
void TestViewHtml::previewShowsFirstPagesAtOnce()
{
    TestWorkDir wd;
    LongPaper page(wd, 1000);
    struct Printing : DialogRecorder {
        QString pdf;
        bool printSetup(QPrinter& printer, QWidget*) override
        {
            RecordedDialog d;
            d.kind = "print";
            dialogs << d;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        }
    } rec;
    rec.pdf = wd.file("printed.pdf");
    PaperBook book(page.pieces, pageFont());
    PaperPreview preview(book, true);
    preview.show();
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    QVERIFY(book.pages() >= 1);
    QCOMPARE(preview.currentPage(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(book.complete(), 20000);
    const int landscape = book.pages();
    const QString png = qEnvironmentVariable("VELMOR_PREVIEW_PNG");
    if (!png.isEmpty())
        preview.grab().save(png);
    auto* spin = preview.findChild<QSpinBox*>();
    QVERIFY(spin);
    QCOMPARE(spin->maximum(), landscape);

    // A click on the tool button, as the user clicks it.
    const auto press = [&preview](const QString& text) {
        auto* bar = preview.findChild<QToolBar*>();
        for (QAction* a : bar->actions())
            if (a->text() == text) {
                QWidget* button = bar->widgetForAction(a);
                if (!button || !button->isVisible())
                    return false;
                QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
                return true;
            }
        return false;
    };
    QVERIFY(press("Последняя страница"));
    QCOMPARE(preview.currentPage(), landscape);
    QCOMPARE(spin->value(), landscape);
    QVERIFY(press("Предыдущая страница"));
    QCOMPARE(preview.currentPage(), landscape - 1);
    spin->setValue(3);
    QCOMPARE(preview.currentPage(), 3);
    QVERIFY(press("Первая страница"));
    QCOMPARE(preview.currentPage(), 1);
    // The page keys go to the sheets.
    auto* sheets = preview.findChild<QAbstractScrollArea*>();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(sheets));
    QCOMPARE(sheets->verticalScrollBar()->value(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QVERIFY(sheets->verticalScrollBar()->value() > 0);

    // Turned to portrait, the page is laid out anew for that paper.
    QVERIFY(press("Книжная"));
    QTRY_VERIFY_WITH_TIMEOUT(book.complete(), 20000);
    QVERIFY(preview.printer().pageLayout().orientation() == QPageLayout::Portrait);
    PaperBook portrait(page.pieces, pageFont());
    const QRect area = preview.printer().pageLayout().paintRectPixels(preview.printer().resolution());
    portrait.setPaper(area.size(), preview.printer().resolution());
    portrait.knowPage(INT_MAX - 1);
    QVERIFY(portrait.pages() != landscape);
    QCOMPARE(book.pages(), portrait.pages());
    QCOMPARE(spin->maximum(), portrait.pages());

    QVERIFY(press("Печать"));
    QCOMPARE(rec.count("print"), 1);
    const QByteArray pdf = wd.read("printed.pdf");
    QVERIFY(pdf.startsWith("%PDF"));
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), book.pages());
}

void TestViewHtml::renderForInspection()
{
    const QString out = qEnvironmentVariable("VELMOR_VIEWER_PNG");
    if (out.isEmpty())
        QSKIP("set VELMOR_VIEWER_PNG to a file name to render the viewer");
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    QStringList rows{"<th>Узел</th><th>Название</th><th>U, кВ</th><th>Pн, МВт</th></tr>\n"};
    for (int i = 1; i <= 12; ++i)
        rows << "<tr><td>" + QString::number(i) + "</td><td><a href = \"keyLink="
                    + QString::number(i) + "\">" + htmlEscape("ПС \"Узел " + QString::number(i) + "\"")
                    + "</a></td><td>" + QString::number(110.0 + i * 0.37, 'f', 2) + "</td><td>"
                    + QString::number(i * 1.25, 'f', 3) + "</td></tr>\n";
    rows << "</table>\n";
    QVERIFY(HtmlBody(pageTitle, "Март 2024 года", rows));
    QPointer<CViewHtml> v = new CViewHtml(pageTitle, "html", nullptr);
    QVERIFY(v);
    findWith(v, "узел 3", "m_ActNext");
    QVERIFY(v->grab().save(out));
}

void TestViewHtml::cutsOnlyLongTables_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("later");
    QTest::addColumn<int>("pieces");
    QTest::newRow("short") << 399 << "" << 0;
    QTest::newRow("long") << 401 << "" << 3;
    QTest::newRow("long with a total after") << 1000 << "<p>Итого</p>" << 6;
    QTest::newRow("spanning rows") << 1000 << "" << -1;
}

void TestViewHtml::cutsOnlyLongTables()
{
    QFETCH(int, rows);
    QFETCH(QString, later);
    QFETCH(int, pieces);
    QString table = "<table border='1'>\n<tr><th>Узел</th><th>U</th></tr>\n";
    for (int i = 0; i < rows; ++i)
        table += QString("<TR><td%1>%2</td><td>110</td></tr>\n").arg(pieces < 0 && i == 500 ? " rowspan=2" : "").arg(i);
    const QString page = "<html><head><style>p { white-space: pre-wrap; }</style></head><body style='font-size:11pt'><h1>Т</h1>" + table + "</table>" + later + "</body></html>";
    const PagePieces p = cutPage(page, 200);
    QCOMPARE(p.cut(), pieces > 0);
    if (pieces <= 0) {
        QCOMPARE(p.first, page);
        return;
    }
    QCOMPARE(p.rest.size(), pieces - 1);
    QCOMPARE(p.tail.isEmpty(), later.isEmpty());
    // Every row in exactly one piece, in order; each piece a page of its own.
    QString all = p.first + p.rest.join("") + p.tail;
    for (int i = 0; i < rows; ++i)
        QCOMPARE(all.count(QString("<TR><td>%1</td>").arg(i)), 1);
    for (const QString& r : p.rest)
        QVERIFY(r.startsWith("<TR>") && !r.contains("table", Qt::CaseInsensitive));
    QCOMPARE(p.pageTag, QString("<html><head><style>p { white-space: pre-wrap; }</style></head><body style='font-size:11pt'>"));
    QCOMPARE(p.tableTag, QString("<table border='1'>"));
    QVERIFY(p.first.startsWith(p.pageTag + "<h1>Т</h1><table"));
    QVERIFY(p.sample.contains(QString("<TR><td>%1</td>").arg(rows - 1)));
}

void TestViewHtml::longPageShowsEveryCell()
{
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    QVERIFY(HtmlBody(longTitle, "", longRows(1000)));
    QTextDocument plain;
    QFont font;
    font.setWeight(12);
    plain.setDefaultFont(font);
    plain.setHtml(QString::fromUtf8(wd.read("html/" + longTitle + ".html")));
    keepNumbersWhole(plain);

    QPointer<CViewHtml> v = new CViewHtml(longTitle, "html", nullptr);
    QVERIFY(v && v->isVisible());
    QVERIFY(!v->isComplete());
    QVERIFY(waitComplete(v));
    QTextDocument* doc = editor(v)->document();
    const QStringList expected = seen(&plain);
    QCOMPARE(expected.size(), 3 + 1001 * 14 + 1);
    QCOMPARE(seen(doc), expected);
    // The total after the table stands on a line of its own below it.
    const QTextBlock total = doc->findBlock(doc->toPlainText().indexOf("Итого"));
    const QTextBlock plainTotal = plain.findBlock(plain.toPlainText().indexOf("Итого"));
    const auto spacing = [](const QTextBlock& b) {
        const QTextBlockFormat f = b.blockFormat();
        return QString("%1 %2 %3 %4").arg(f.lineHeightType()).arg(f.lineHeight()).arg(f.topMargin()).arg(f.bottomMargin());
    };
    QCOMPARE(spacing(total), spacing(plainTotal));
    QVERIFY(doc->isUndoRedoEnabled());
    QVERIFY(!doc->isUndoAvailable());

    // The columns stand where the whole table puts them at this width.
    plain.setTextWidth(doc->pageSize().width());
    plain.documentLayout()->documentSize();
    QTextTable* whole = nullptr;
    for (QTextFrame* f : plain.rootFrame()->childFrames())
        whole = qobject_cast<QTextTable*>(f);
    QVERIFY(whole);
    const auto cellLeft = [](QTextDocument* d, QTextTable* t, int r, int c) {
        return d->documentLayout()->blockBoundingRect(t->cellAt(r < 0 ? t->rows() - 1 : r, c).firstCursorPosition().block()).left();
    };

    // One set of column widths for every piece; nothing between them.
    QList<QTextTable*> tables;
    for (QTextFrame* f : doc->rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f))
            tables << t;
    // The first rows and ten pieces of a hundred rows.
    QCOMPARE(tables.size(), 11);
    const QVector<QTextLength> widths = tables[0]->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 14);
    for (int i = 1; i < tables.size(); ++i) {
        QCOMPARE(tables[i]->format().columnWidthConstraints(), widths);
        const QTextBlock gap = doc->findBlock(tables[i]->firstPosition() - 1);
        QCOMPARE(gap.text(), QString());
        QCOMPARE(gap.blockFormat().lineHeight(), 0.0);
        QCOMPARE(gap.blockFormat().lineHeightType(), int(QTextBlockFormat::FixedHeight));
    }
    // Within a few pixels: the whole table may stand a little past the page.
    for (int c = 1; c < 14; ++c) {
        const qreal x = cellLeft(&plain, whole, 1, c);
        QVERIFY2(qAbs(cellLeft(doc, tables[0], 1, c) - x) < 5, qPrintable(QString::number(c)));
        QVERIFY2(qAbs(cellLeft(doc, tables.last(), -1, c) - x) < 5, qPrintable(QString::number(c)));
    }

    // Widened, the pieces spread over the new width together, as the whole
    // table does.
    v->resize(v->width() + 400, v->height());
    QApplication::processEvents();
    plain.setTextWidth(doc->pageSize().width());
    plain.documentLayout()->documentSize();
    const qreal right = plain.documentLayout()->frameBoundingRect(whole).right();
    for (QTextTable* t : {tables.first(), tables.last()})
        QVERIFY2(qAbs(doc->documentLayout()->frameBoundingRect(t).right() - right) < 5,
                 qPrintable(QString("%1 / %2").arg(doc->documentLayout()->frameBoundingRect(t).right()).arg(right)));
    for (int c = 1; c < 14; ++c)
        QVERIFY2(qAbs(cellLeft(doc, tables.last(), -1, c) - cellLeft(doc, tables[0], 1, c)) < 1,
                 qPrintable(QString::number(c)));
}

void TestViewHtml::longPageSearchAndPrintCoverWholePage()
{
    TestWorkDir wd;
    PaintingRecorder rec;
    rec.pdf = wd.file("preview.pdf");
    QDir().mkpath(wd.file("html"));
    QVERIFY(HtmlBody(longTitle, "", longRows(1000)));

    // Straight after opening, before the later rows are in.
    QPointer<CViewHtml> v = new CViewHtml(longTitle, "html", nullptr);
    QVERIFY(v && !v->isComplete());
    const QString text = [&] {
        QPair<int, int> s = findWith(v, "тп-0999", "m_ActNext");
        QTextCursor c = editor(v)->textCursor();
        return c.selectedText() + QString("@%1").arg(s.first > 0);
    }();
    QCOMPARE(text, QString("ТП-0999@1"));
    QCOMPARE(findWith(v, "итого по сети", "m_ActNext").first, editor(v)->toPlainText().indexOf("Итого по сети"));
    QCOMPARE(findWith(v, "тп-0000", "m_ActPrev").first, editor(v)->toPlainText().indexOf("ТП-0000"));
    QCOMPARE(findWith(v, "тп-0000", "m_ActPrev").first, editor(v)->toPlainText().indexOf("ТП-0000"));

    QPointer<CViewHtml> w = new CViewHtml(longTitle, "html", nullptr);
    QVERIFY(w && !w->isComplete());
    w->findChild<QPushButton*>("m_PreviewButton")->click();
    QCOMPARE(rec.count("preview"), 1);
    const QByteArray pdf = wd.read("preview.pdf");
    QVERIFY(pdf.startsWith("%PDF"));
    // On paper the table shares out the page's width as the whole page does,
    // every column on the page, so it takes about as many pages.
    QTextDocument page;
    QFont font;
    font.setWeight(12);
    page.setDefaultFont(font);
    page.setHtml(QString::fromUtf8(wd.read("html/" + longTitle + ".html")));
    keepNumbersWhole(page);
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(wd.file("whole.pdf"));
    if (rec.dialogs.last().text == "landscape")
        printer.setPageOrientation(QPageLayout::Landscape);
    PaperBook(page, leastWidth(page)).print(&printer);
    const int pages = pdfPages(pdf);
    const int wholePages = pdfPages(wd.read("whole.pdf"));
    QVERIFY2(pages >= 0.9 * wholePages && pages <= 1.1 * wholePages, qPrintable(QString("%1 / %2").arg(pages).arg(wholePages)));
}

void TestViewHtml::actionsTakeInWholePage_data()
{
    QTest::addColumn<QString>("action");
    for (const char* a : {"copy menu", "type over all", "paste over all"})
        QTest::newRow(a) << QString(a);
}

void TestViewHtml::actionsTakeInWholePage()
{
    QFETCH(QString, action);
    TestWorkDir wd;
    PaintingRecorder rec;
    rec.pdf = wd.file("preview.pdf");
    QPointer<CViewHtml> v = openLong(wd, 1000);
    QVERIFY(v && !v->isComplete());
    BusyWatch watch(editor(v)->document());
    if (action == "copy menu") {
        // The context menu is about to offer "Copy" and "Select All".
        QTimer::singleShot(0, [] {
            if (QWidget* menu = QApplication::activePopupWidget())
                menu->close();
        });
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(10, 10));
        QApplication::sendEvent(editor(v)->viewport(), &menu);
    } else if (action == "type over all") {
        QTest::keyClick(editor(v), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor(v), "7");
    } else if (action == "paste over all") {
        QApplication::clipboard()->setText("вставка");
        QTest::keyClick(editor(v), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor(v), Qt::Key_V, Qt::ControlModifier);
    }
    QVERIFY(v->isComplete());
    QVERIFY(!watch.busy.isEmpty());
    QVERIFY(!watch.busy.contains(false));
    QVERIFY(!QApplication::overrideCursor());
    if (action == "copy menu")
        QVERIFY(editor(v)->toPlainText().contains("Итого по сети"));
    else
        QCOMPARE(editor(v)->toPlainText(), QString(action == "type over all" ? "7" : "вставка"));
}

void TestViewHtml::editsTakeInOnlyWhatTheyReach_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("letters at the top") << "top" << "abc" << "abcВЛ 10 кВ ТП-0000";
    QTest::newRow("paste at the top") << "paste" << "вставка" << "вставкаВЛ 10 кВ ТП-0000";
    QTest::newRow("letters at the end") << "end" << " 12,5" << "Итого по сети: 42 участка 12,5";
    QTest::newRow("backspace at the end") << "end" << "\b\b" << "Итого по сети: 42 участ";
}

// A letter typed into a long page shows at once: the rows still waiting
// stay out unless the edit reaches them, and what was typed stays, in
// order, in the whole page the user copies afterwards.
void TestViewHtml::editsTakeInOnlyWhatTheyReach()
{
    QFETCH(QString, where);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    TestWorkDir wd;
    QPointer<CViewHtml> v = openLong(wd, 3000);
    QVERIFY(v && !v->isComplete());
    QTextEdit* edit = editor(v);
    if (where == "end")
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    else
        QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
    // Into the first cell of the rows.
    if (where != "end")
        edit->setTextCursor(edit->document()->find("ВЛ 10 кВ ТП-0000"));
    if (where != "end") {
        QTextCursor c = edit->textCursor();
        c.setPosition(c.selectionStart());
        edit->setTextCursor(c);
    }
    if (where == "paste") {
        QApplication::clipboard()->setText(typed);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else {
        for (const QChar ch : typed) {
            if (ch == '\b')
                QTest::keyClick(edit, Qt::Key_Backspace);
            else
                QTest::keyClicks(edit, QString(ch));
        }
    }
    QVERIFY(!v->isComplete());
    QVERIFY(edit->toPlainText().contains(expected));
    QVERIFY(!QApplication::overrideCursor());

    // The whole page, copied, has every row and the edit in its place.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    QVERIFY(copied.contains(expected));
    int at = -1;
    for (int j = 0; j < 3000; ++j) {
        const int next = copied.indexOf("ТП-" + QString("%1").arg(j, 4, 10, QChar('0')), at + 1);
        QVERIFY2(next > at, qPrintable(QString::number(j)));
        at = next;
    }
    QVERIFY(copied.indexOf("Итого по сети") > at);
}

void TestViewHtml::copyReadsAsWholePage_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("scrolled");
    QTest::addColumn<QString>("mark");
    // Typed into the page after this text before the copy; empty: no edit.
    QTest::addColumn<QString>("edit");
    QTest::newRow("all, 1000 rows") << 1000 << "" << 0 << "" << "";
    QTest::newRow("all, 1321 rows") << 1321 << "" << 0 << "" << "";
    QTest::newRow("all, some rows in") << 3000 << "" << 2 << "" << "";
    QTest::newRow("all, last rows in") << 3000 << "" << 1 << "" << "";
    QTest::newRow("top to the total") << 1000 << "Итого" << 0 << "" << "";
    // Markup the quick reading of rows does not know: the toolkit reads them.
    QTest::newRow("all, rows with other markup") << 1000 << "" << 2 << "&sect;<p>а</p>" << "";
    QTest::newRow("all, blanks around tags") << 1000 << "" << 0 << " <b> 7 </b> <span>" << "";
    QTest::newRow("all, after an edit of the first rows") << 1500 << "" << 0 << "" << "ТП-0007";
    QTest::newRow("all, after an edit of rows scrolled to") << 1500 << "" << 2 << "" << "ТП-0760";
    QTest::newRow("all, after an edit of the last row") << 1500 << "" << 1 << "" << "ТП-1499";
    QTest::newRow("all, rows with other markup, edited") << 1000 << "" << 2 << "&sect;<p>а</p>" << "ТП-0500";
}

void TestViewHtml::copyReadsAsWholePage()
{
    QFETCH(int, rows);
    QFETCH(QString, to);
    QFETCH(int, scrolled);
    QFETCH(QString, mark);
    QFETCH(QString, edit);
    TestWorkDir wd;
    QPointer<CViewHtml> v = openLong(wd, rows, mark);
    QVERIFY(v && !v->isComplete());
    // Scrolled to the middle or the end, the rows shown there are in.
    if (scrolled) {
        QScrollBar* bar = editor(v)->verticalScrollBar();
        bar->setValue(bar->maximum() / scrolled);
        QApplication::processEvents();
        QVERIFY(!v->isComplete());
    }

    // The plain way: the whole page in one document, copied by the toolkit.
    QTextEdit plain;
    plain.document()->setDefaultFont(pageFont());
    plain.setHtml(QString::fromUtf8(wd.read("html/" + longTitle + ".html")));
    // The same letters typed behind the same text in both.
    const auto typeAfter = [&edit](QTextEdit* e, CViewHtml* viewer) {
        if (viewer) {
            viewer->findChild<QLineEdit*>("m_ValueFind")->setText(edit);
            QTest::mouseClick(viewer->findChild<QPushButton*>("m_ActNext"), Qt::LeftButton);
        } else {
            e->setTextCursor(e->document()->find(edit));
        }
        QTextCursor c = e->textCursor();
        QVERIFY(c.hasSelection());
        c.clearSelection();
        e->setTextCursor(c);
        e->setFocus();
        QTest::keyClicks(e, " xyz");
    };
    if (!edit.isEmpty()) {
        typeAfter(&plain, nullptr);
        typeAfter(editor(v), v);
        QVERIFY(!v->isComplete());
    }
    const auto copyTo = [&to](QTextEdit* edit) {
        if (to.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        } else {
            QTextCursor c(edit->document());
            c.setPosition(edit->document()->find(to).selectionEnd(), QTextCursor::KeepAnchor);
            edit->setTextCursor(c);
        }
        QApplication::clipboard()->clear();
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    };
    plain.show();
    const QString expected = copyTo(&plain);
    QVERIFY(expected.count('\n') > 14 * rows);
    const QString copied = copyTo(editor(v));
    QCOMPARE(copied.count('\n'), expected.count('\n'));
    QCOMPARE(copied, expected);
    QCOMPARE(copied.count(" xyz"), edit.isEmpty() ? 0 : 1);
    // The whole page is copied without taking its rows in.
    QCOMPARE(v->isComplete(), !to.isEmpty());
    // Only the text reads the pieces as one; the rest of the copy is the editor's.
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    QVERIFY(mime->hasHtml());
    const QString html = mime->html();
    QVERIFY(html.contains("ТП-0000"));
    if (!edit.isEmpty()) {
        // The markup is the page as edited, every row in order.
        QVERIFY(html.contains(" xyz"));
        QTextDocument pasted;
        pasted.setHtml(html);
        QString text = pasted.toPlainText();
        QCOMPARE(text.count("ВЛ 10 кВ ТП-"), rows);
        QVERIFY(text.indexOf("ТП-0000") < text.indexOf("ТП-0001"));
        QVERIFY(text.indexOf(QString("ТП-%1").arg(rows - 2, 4, 10, QChar('0')))
                < text.indexOf(QString("ТП-%1").arg(rows - 1, 4, 10, QChar('0'))));
        QVERIFY(text.contains(edit + " xyz"));
    }
}

void TestViewHtml::typingAtEndGoesAfterWholePage()
{
    TestWorkDir wd;
    QPointer<CViewHtml> v = openLong(wd, 1000);
    QVERIFY(v && !v->isComplete());
    QTest::keyClick(editor(v), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor(v), " 12,5");
    // The page as a whole: what was typed stands after every row.
    QVERIFY(waitComplete(v));
    const QString typed = editor(v)->toPlainText();
    QVERIFY(typed.endsWith("Итого по сети: 42 участка 12,5"));
    QCOMPARE(typed.count("ВЛ 10 кВ ТП-"), 1000);
    // The user's own edit, and only it, can be undone: the rows taken in
    // are no step of the history.
    QTest::keyClicks(editor(v), " t");
    QVERIFY(editor(v)->document()->isUndoAvailable());
    QTest::keyClick(editor(v), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor(v)->toPlainText(), typed);
    QTest::keyClick(editor(v), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor(v)->toPlainText(), typed);
}

// Right after opening, a search and the keys that move about take in only
// the rows they reach: the first and last rows are found and shown, the
// page is not taken in whole.
void TestViewHtml::searchAndMovesTakeInOnlyWhatTheyReach()
{
    TestWorkDir wd;
    QPointer<CViewHtml> v = openLong(wd, 3000);
    QVERIFY(v && !v->isComplete());
    const auto selected = [&] { return editor(v)->textCursor().selectedText(); };
    findWith(v, "тп-2999", "m_ActNext");
    QCOMPARE(selected(), QString("ТП-2999"));
    QVERIFY(!v->isComplete());
    findWith(v, "тп-1500", "m_ActPrev");
    QCOMPARE(selected(), QString("ТП-1500"));
    findWith(v, "тп-1499", "m_ActPrev");
    QCOMPARE(selected(), QString("ТП-1499"));
    findWith(v, "тп-1501", "m_ActNext");
    QCOMPARE(selected(), QString("ТП-1501"));
    findWith(v, "нет такого участка", "m_ActNext");
    QCOMPARE(selected(), QString("ТП-1501"));
    QVERIFY(!v->isComplete());

    // Every row on the screen is in the page, wherever the user goes.
    QPointer<CViewHtml> w = openLong(wd, 3000);
    QVERIFY(w && !w->isComplete());
    QScrollBar* bar = editor(w)->verticalScrollBar();
    const auto rowsOnScreen = [&] {
        QStringList names;
        editor(w)->horizontalScrollBar()->setValue(0);
        const QRect view = editor(w)->viewport()->rect();
        for (int y = 10; y < view.height(); y += 10) {
            const QTextBlock b = editor(w)->cursorForPosition(QPoint(20, y)).block();
            const QString name = b.text().trimmed();
            if (name.startsWith("ВЛ 10 кВ ТП-") && !names.contains(name))
                names << name;
        }
        return names;
    };
    QTest::keyClick(editor(w), Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    QVERIFY(!w->isComplete());
    QVERIFY(editor(w)->toPlainText().contains("ТП-2999"));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(editor(w), Qt::Key_PageUp);
    QVERIFY2(rowsOnScreen().size() >= 5, qPrintable(rowsOnScreen().join(", ")));
    bar->setValue(bar->maximum() / 2);
    QApplication::processEvents();
    const QStringList middle = rowsOnScreen();
    QVERIFY2(middle.size() >= 5, qPrintable(middle.join(", ")));
    QVERIFY(!w->isComplete());
    // In their order, one after the other.
    for (int i = 1; i < middle.size(); ++i)
        QCOMPARE(middle[i].mid(12).toInt(), middle[i - 1].mid(12).toInt() + 1);
}

void TestViewHtml::keysQueuedWhileTakingInAreDone_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("1000 rows") << 1000;
    QTest::newRow("3000 rows") << 3000;
}

// Ctrl+A and Ctrl+C typed at normal speed right after the page opens, both
// waiting in the queue before the later rows are in: after the wait the
// clipboard holds the whole page, not what it held before.
void TestViewHtml::keysQueuedWhileTakingInAreDone()
{
    QFETCH(int, rows);
    TestWorkDir wd;
    QPointer<CViewHtml> v = openLong(wd, rows);
    QVERIFY(v && !v->isComplete());

    QTextEdit plain;
    plain.document()->setDefaultFont(pageFont());
    plain.setHtml(QString::fromUtf8(wd.read("html/" + longTitle + ".html")));
    plain.selectAll();
    plain.copy();
    const QString expected = QApplication::clipboard()->text();
    QVERIFY(expected.contains("ТП-" + QString("%1").arg(rows - 1, 4, 10, QChar('0'))));

    QApplication::clipboard()->setText("отчет прошлого расчета");
    for (int key : {Qt::Key_A, Qt::Key_C}) {
        const QString text(QChar(key - Qt::Key_A + 1));
        QCoreApplication::postEvent(editor(v), new QKeyEvent(QEvent::KeyPress, key, Qt::ControlModifier, text));
        QCoreApplication::postEvent(editor(v), new QKeyEvent(QEvent::KeyRelease, key, Qt::ControlModifier, text));
    }
    QVERIFY(!v->isComplete());
    QTRY_COMPARE(QApplication::clipboard()->text() != "отчет прошлого расчета", true);
    QCOMPARE(QApplication::clipboard()->text(), expected);
    QVERIFY(!QApplication::overrideCursor());
}

namespace {

// The row names on the viewer's screen, top to bottom.
QStringList namesOnScreen(CViewHtml* v)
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

void dragHandle(QScrollBar* bar, const QPoint& to)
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

} // namespace

void TestViewHtml::endReachedAtOnce_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("after");
    QTest::newRow("scroll bar dragged to its end") << "drag" << "";
    QTest::newRow("Ctrl+End") << "ctrl+end" << "";
    QTest::newRow("Ctrl+End, then the page keys up") << "ctrl+end" << "pageup";
    QTest::newRow("Ctrl+End, then Ctrl+Home") << "ctrl+end" << "ctrl+home";
    QTest::newRow("scroll bar dragged to the middle") << "middle" << "";
    QTest::newRow("Ctrl+End once the whole page is in") << "whole" << "";
}

// Right after opening, the end of a long page is reached at once: its last
// rows on the screen, no blank screen, the page ending where its last line
// ends; the keys that go back show the rows before, in order.
void TestViewHtml::endReachedAtOnce()
{
    QFETCH(QString, way);
    QFETCH(QString, after);
    TestWorkDir wd;
    QPointer<CViewHtml> v = openLong(wd, 3000);
    QVERIFY(v && !v->isComplete());
    QTextEdit* edit = editor(v);
    QScrollBar* bar = edit->verticalScrollBar();
    if (way == "whole") {
        QVERIFY(waitComplete(v));
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    } else if (way == "drag")
        dragHandle(bar, QPoint(bar->width() / 2, bar->height() + 40));
    else if (way == "middle")
        dragHandle(bar, QPoint(bar->width() / 2, bar->height() / 2));
    else
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    QCOMPARE(v->isComplete(), way == "whole");
    QStringList shown = namesOnScreen(v);
    QVERIFY2(shown.size() >= 5, qPrintable(shown.join(", ")));
    if (way == "middle") {
        const int first = shown.first().mid(12).toInt();
        QVERIFY2(first > 1000 && first < 2000, qPrintable(shown.first()));
    } else {
        QCOMPARE(shown.last(), QString("ВЛ 10 кВ ТП-2999"));
        if (way == "drag")
            QCOMPARE(bar->value(), bar->maximum());
        // The page ends with its last line, the total, on the screen.
        QAbstractTextDocumentLayout* lay = edit->document()->documentLayout();
        QTextBlock last = edit->document()->lastBlock();
        while (last.isValid() && last.text().isEmpty())
            last = last.previous();
        QVERIFY(last.text().startsWith("Итого по сети"));
        const qreal end = lay->blockBoundingRect(last).bottom();
        QVERIFY2(lay->documentSize().height() - end < 40,
                 qPrintable(QString("%1 below %2").arg(lay->documentSize().height()).arg(end)));
        QVERIFY(end - bar->value() <= edit->viewport()->height() + 1);
    }
    if (after == "pageup") {
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(edit, Qt::Key_PageUp);
            shown = namesOnScreen(v);
            QVERIFY2(shown.size() >= 5, qPrintable(QString("%1: %2").arg(i).arg(shown.join(", "))));
            for (int k = 1; k < shown.size(); ++k)
                QCOMPARE(shown[k].mid(12).toInt(), shown[k - 1].mid(12).toInt() + 1);
            QVERIFY(shown.last().mid(12).toInt() < 2999);
        }
    } else if (after == "ctrl+home") {
        QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
        QVERIFY(bar->value() < 10);
        QCOMPARE(namesOnScreen(v).value(0), QString("ВЛ 10 кВ ТП-0000"));
    }
}

// Where two pieces of a long table meet, one border line, as between any
// two rows: each row's top rule lies one row's height below the last.
void TestViewHtml::piecesJoinWithoutSeam()
{
    TestWorkDir wd;
    QPointer<CViewHtml> v = openLong(wd, 1000);
    QVERIFY(v);
    QTextEdit* edit = editor(v);
    // Scrolled over the joins of the first and second and of later pieces.
    for (const char* row : {"ТП-0097", "ТП-0497"}) {
        // Later pieces meet each other once the page is in.
        if (QString(row) == "ТП-0497")
            QVERIFY(waitComplete(v));
        findWith(v, row, "m_ActNext");
        QVERIFY(edit->textCursor().hasSelection());
        QApplication::processEvents();
        // Just inside the left border of the third column, left of its text.
        QTextCursor cell = edit->textCursor();
        const QTextTable* table = cell.currentTable();
        QVERIFY(table);
        const int x = edit->cursorRect(table->cellAt(cell).firstCursorPosition()).x();
        QTextCursor third = table->cellAt(table->cellAt(cell).row(), 2).firstCursorPosition();
        const int left = edit->cursorRect(third).x() - 1;
        QVERIFY(left > x);
        QImage image = edit->viewport()->grab().toImage();
        // The horizontal rules there, as dark runs.
        QVector<QPair<int, int>> rules;
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(left, y);
            const bool dark = qGray(c.rgb()) < 200 && c.blue() < 200;
            if (dark && (rules.isEmpty() || rules.last().second != y - 1))
                rules << qMakePair(y, y);
            else if (dark)
                rules.last().second = y;
        }
        QVERIFY2(rules.size() >= 4, qPrintable(QString::number(rules.size())));
        for (const auto& r : rules)
            QVERIFY2(r.second - r.first == rules.first().second - rules.first().first,
                     qPrintable(QString("%1: rule at %2-%3").arg(row).arg(r.first).arg(r.second)));
        for (int i = 2; i + 1 < rules.size(); ++i)
            QVERIFY2(rules[i].first - rules[i - 1].first > 8,
                     qPrintable(QString("%1: rules at %2 and %3").arg(row).arg(rules[i - 1].first).arg(rules[i].first)));
    }
}

void TestViewHtml::previewLastPageWhileLayingOut_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("last page") << "";
    QTest::newRow("last page, next, previous") << "next";
    QTest::newRow("last page, zoomed") << "zoom";
    QTest::newRow("page box beyond what is laid out") << "box";
}

// "Последняя страница" pressed while the pages are still laid out: the last
// page is shown and the count, the label, the page box and the scroll
// range are those of the whole printout at once.
void TestViewHtml::previewLastPageWhileLayingOut()
{
    QFETCH(QString, then);
    TestWorkDir wd;
    LongPaper page(wd, 4000);
    PaperBook whole(page.pieces, pageFont());
    PaperBook book(page.pieces, pageFont());
    PaperPreview preview(book, true);
    {
        const QRect area = preview.printer().pageLayout().paintRectPixels(preview.printer().resolution());
        whole.setPaper(area.size(), preview.printer().resolution());
        whole.knowPage(INT_MAX - 1);
    }
    const int pages = whole.pages();
    preview.show();
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    QVERIFY(!book.complete());
    auto* spin = preview.findChild<QSpinBox*>();
    QLabel* label = nullptr;
    for (QLabel* l : preview.findChildren<QLabel*>())
        if (l->text().contains(" из "))
            label = l;
    QVERIFY(label);
    const auto press = [&preview](const QString& text) {
        auto* bar = preview.findChild<QToolBar*>();
        for (QAction* a : bar->actions())
            if (a->text() == text) {
                QWidget* button = bar->widgetForAction(a);
                QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
                return true;
            }
        return false;
    };
    const auto rightAt = [&](int current) {
        QCOMPARE(preview.currentPage(), current);
        QCOMPARE(spin->value(), current);
        QCOMPARE(label->text(), QString(" из %1 ").arg(pages));
        QCOMPARE(spin->maximum(), pages);
        auto* sheets = preview.findChild<QAbstractScrollArea*>();
        QScrollBar* v = sheets->verticalScrollBar();
        QCOMPARE(v->maximum(), (pages - 1) * (v->maximum() / qMax(1, pages - 1)));
        QVERIFY(v->maximum() > 0);
    };
    if (then == "box") {
        // A page not yet laid out, typed into the page box.
        QVERIFY(spin->maximum() > book.pages());
        const int wanted = qMin(spin->maximum(), pages - 2);
        QVERIFY(wanted > book.pages());
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, QString::number(wanted));
        QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(preview.currentPage(), wanted);
        QCOMPARE(spin->value(), wanted);
        QVERIFY(book.pages() >= wanted);
        QTRY_VERIFY_WITH_TIMEOUT(book.complete(), 30000);
        rightAt(wanted);
        return;
    }
    QVERIFY(press("Последняя страница"));
    QVERIFY(book.complete());
    QCOMPARE(book.pages(), pages);
    rightAt(pages);
    if (then == "next") {
        QVERIFY(press("Следующая страница"));
        rightAt(pages);
        QVERIFY(press("Предыдущая страница"));
        rightAt(pages - 1);
    } else if (then == "zoom") {
        QVERIFY(press("Увеличить"));
        rightAt(pages);
    }
    QApplication::processEvents();
    QCOMPARE(label->text(), QString(" из %1 ").arg(pages));
}

// On landscape paper every column of a long table is as wide as the widest
// word of its cells and heading, a long word deep in the table among them,
// and the rest of the width lets the names stand on one line: many rows a
// page, every name and word whole.
void TestViewHtml::paperColumnsKeepWordsAndRows()
{
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    QStringList rows = longRows(2000);
    const QString word = "Трансформаторная-подстанция-распределительная";
    rows[1500].replace("<td>0.4</td>", "<td>" + word + "</td>");
    QVERIFY(rows[1500].contains(word));
    QVERIFY(HtmlBody(longTitle, "", rows));
    const QString html = QString::fromUtf8(wd.read("html/" + longTitle + ".html"));
    PaperBook book(cutPage(html, 100), pageFont());
    RecordingPaper paper;
    // A3 landscape: the wide numbers of these rows leave the names room.
    paper.size = QSizeF(1587, 1123);
    book.setPaper(paper.size - QSizeF(2, 2), 96);
    const QList<QStringList> pages = bookTexts(book, paper);
    // Every row in order (a row at a page's foot may be recorded on both
    // sides of the cut, where the painter clips it).
    QStringList order = bodyRows(pages);
    order.erase(std::unique(order.begin(), order.end()), order.end());
    QCOMPARE(order.size(), 2000);
    // Each name on one line: its number stands level with its beginning.
    int names = 0;
    bool whole = false;
    qreal lineOfName = -1;
    static const QRegularExpression number("ТП-\\d{4}");
    for (const RecordingPaper::Text& t : paper.texts) {
        if (t.text.contains("ВЛ"))
            lineOfName = t.at.y();
        if (t.text.contains(number) && qAbs(t.at.y() - lineOfName) < 0.5)
            ++names;
        whole = whole || t.text.contains(word);
    }
    QVERIFY2(names >= 2000, qPrintable(QString::number(names)));
    QVERIFY(whole);
    // The word's column stands where it stands on every page: each piece
    // has the same columns.
    QMap<int, QSet<int>> columnsAt;
    for (const RecordingPaper::Text& t : paper.texts)
        if (t.text.startsWith("ВЛ"))
            columnsAt[0].insert(qRound(t.at.x()));
    QCOMPARE(columnsAt[0].size(), 1);
}

VELMOR_TEST_MAIN_GUI(TestViewHtml)
#include "tst_viewhtml.moc"
