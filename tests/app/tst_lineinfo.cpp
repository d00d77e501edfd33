/*
 * Checks the table of a network's lines in three stages: the rows built from a regime file, the
 * page a click in the main window writes under html, and that page open in a viewer. The first two
 * stages share one small hand-written regime, whose values are picked to fall on rounding and
 * limit cases. The last computes a network of 3,000 nodes, so that the viewer still has rows
 * waiting to be taken in when the checks begin. There the regime file gives the expected order of
 * names, and what the screen or the clipboard shows is matched against it. Each test works in a
 * directory of its own, and the folders and input files must be there before the main window is
 * built.
 */
#include "cviewhtml.h"
#include "helper_app.h"
#include "lineinfo.h"
#include "netgen.h"
#include "readregim.h"
#include "ui_velmor.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextTable>
#include <QtTest>
#include <QWheelEvent>

namespace {

// Four lines, each with its own job: 7 carries more digits than the page shows, 8 sits on the
// limits of load and drop, the third has a 40-digit id and no second node, the fourth has markup
// characters in id and name. Tests count these lines and replace the exact text ptk1="12.346", so
// a change here reaches them too.
const QByteArray regim =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Regim>\n"
    " <Nodes id=\"1\" name=\"A\" unom=\"110\"/>\n"
    " <Lines id=\"7\" name=\"ВЛ 110 кВ А - Б\" Node1=\"1\" Node2=\"2\" ptk1=\"12.346\" qtk1=\"-3.456\""
    " tok1=\"67.89\" dp=\"0.1234\" dq=\"0.56\" qvl=\"1.23\" wptk=\"100000.4\" wqtk=\"1250000\""
    " wdp=\"0.000012\" wdq=\"12.3456789\" kz=\"1.234\" duvl=\"2.0\"/>\n"
    " <Lines id=\"8\" name=\"Т-1\" Node1=\"2\" Node2=\"3\" kz=\"0.7\" duvl=\"5.0\"/>\n"
    " <Lines id=\"1234567890123456789012345678901234567890\" name=\"КЛ длинный код\" Node1=\"3\""
    " Node2=\"\" kz=\"0.76\" duvl=\"5.04\"/>\n"
    " <Lines id=\"x&lt;y\" name=\"Линия &lt;b&gt; &amp; Co\" Node1=\"4\" Node2=\"5\" kz=\"0.65\"/>\n"
    "</Regim>\n";

// The opening of a red load cell. The red drop cell spells its align attribute with spaces around
// the equals sign, so it does not match this text and is written out where it is checked.
const QString red = "<td align='center'><span><font color='red'>";

} // namespace

// A slot ending in _data fills the rows for the slot of the same name, which then runs once for
// each row with fresh objects.
class TestLineInfo : public QObject {
    Q_OBJECT
private slots:
    void busySignUntilViewerShown();
    void rowsOfTheLines();
    void pageFromTheButton();
    void noRegimeGivesHeaderOnly();
    void queuedClickRunsOnce();
    void spoiltCell_data();
    void spoiltCell();
    void realPageEveryPlaceAtOnce_data();
    void realPageEveryPlaceAtOnce();
    void realPageCopiedAfterEdit();
};

void TestLineInfo::rowsOfTheLines()
{
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("regim.xml", regim);
    ReadRegim r(wd.file("regim.xml"));
    const QStringList rows = lineInfoRows(r);
    // Fourteen header cells, one entry for each of the four lines, and the closing table tag.
    // Hence index 13 is the last header cell and 14 the first line.
    QCOMPARE(rows.size(), 14 + 4 + 1);
    QCOMPARE(rows[0], QString("<td align='center'><span style=\" font-weight:600; \">Участок</span></p>\n"));
    QCOMPARE(rows[2], QString("<td align='center'><span style=\" font-weight:600; \">Pлин,<br>МВт</span></p>\n"));
    QCOMPARE(rows[13], QString("<td align='center'><span style=\" font-weight:600; \">"
                               "Падение<br>напряжения, %</span></p>\n"));
    // Each column has its own rounding: 12.346 gives 12.35, 67.89 gives 67.9 and 0.1234 gives
    // 0.123. The four energy-like columns keep six significant digits, so 100000.4 becomes 100000
    // while 1250000 turns to 1.25e+06. The load 1.234 is over its limit and goes red with one
    // decimal.
    QCOMPARE(rows[14], "<tr BGCOLOR = '#FFFFFF'><td align='center'><a href = \"keyLink=7\">"
                       "ВЛ 110 кВ А - Б</span></p>\n</a></td><td>1 - 2</td>"
                       "<td>12.35</td><td>-3.46</td><td>67.9</td><td>0.123</td><td>0.6</td>"
                       "<td>1.2</td><td>100000</td><td>1.25e+06</td><td>1.2e-05</td><td>12.3457</td>"
                       + red + "1.2 </font></span></td><td>2.0</td></tr>");
    // Both limits are strict.
    QVERIFY(rows[15].endsWith("<td>0.70</td><td>5.0</td></tr>"));
    // A long id is cut for the link only; the drop is red above 5 %.
    QVERIFY(rows[16].contains("keyLink=12345678901234567890123456789012\">КЛ длинный код<"));
    // The missing second node leaves its place empty, but the dash and its spaces stay.
    QVERIFY(rows[16].contains("<td>3 - </td>"));
    QVERIFY(rows[16].endsWith(red + "0.8 </font></span></td>"
                              "<td align = 'center'><span><font color='red'>5.0 </font></span></td></tr>"));
    // Names are data, not markup.
    QVERIFY(rows[17].contains("keyLink=x&lt;y\">Линия &lt;b&gt; &amp; Co<"));
    // A load within the limit keeps two decimals, where a red one has one: 0.65 here against 0.8
    // for 0.76.
    QVERIFY(rows[17].contains("<td>0.65</td>"));
    QCOMPARE(rows.last(), QString("</table>\n"));
}

void TestLineInfo::pageFromTheButton()
{
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("regim.xml", regim);
    QDir(wd.path()).mkdir("net");
    QDir(wd.path()).mkdir("html");
    Velmor w;
    // Drops whatever building the window recorded, so that the checks below speak of the click
    // alone.
    rec.clear();
    w.form()->Reg_View_Ulimit->click();
    QCOMPARE(reportNames(rec), QStringList{"Информация по участкам сети"});
    // A report is not counted among the boxes: the click opened one report and put up no message.
    QCOMPARE(rec.count(), 0);
    const QString page = QString::fromUtf8(wd.read("html/Информация по участкам сети.html"));
    QVERIFY(page.contains("Информация по участкам сети"));
    QVERIFY(!page.contains("Расчетный период"));
    QVERIFY(page.contains("<td>1.25e+06</td>"));
    // Only rows of lines carry this opening tag, so its count is the number of lines in the page;
    // the header adds none.
    QCOMPARE(page.count("<tr BGCOLOR = '#FFFFFF'>"), 4);
}

// With no regim.xml in the directory the click still writes and reports a page. It holds the
// column headings and not one row of a line.
void TestLineInfo::noRegimeGivesHeaderOnly()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QDir(wd.path()).mkdir("net");
    QDir(wd.path()).mkdir("html");
    Velmor w;
    rec.clear();
    w.form()->Reg_View_Ulimit->click();
    QCOMPARE(reportNames(rec), QStringList{"Информация по участкам сети"});
    const QString page = QString::fromUtf8(wd.read("html/Информация по участкам сети.html"));
    QVERIFY(page.contains("Коэффициент<br>загрузки"));
    QCOMPARE(page.count("<tr BGCOLOR"), 0);
}

// A second click waiting behind the first while the page is made opens no
// second viewer.
void TestLineInfo::queuedClickRunsOnce()
{
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("regim.xml", regim);
    QDir(wd.path()).mkdir("net");
    QDir(wd.path()).mkdir("html");
    Velmor w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QAbstractButton* b = w.form()->Reg_View_Ulimit;
    // Climbs from the button to the tab page that holds it and brings that page to the front; on a
    // hidden page the button would not be visible, and the check below would fail.
    for (QWidget* p = b; p; p = p->parentWidget())
        if (w.form()->tabMain1->indexOf(p) >= 0)
            w.form()->tabMain1->setCurrentWidget(p);
    QVERIFY(b->isVisible());
    rec.clear();
    // Both clicks are in the queue before either is handled, so the second is already waiting
    // while the first makes its page. A single report must come of the two.
    postClick(b);
    postClick(b);
    QCoreApplication::processEvents();
    QCOMPARE(reportNames(rec), QStringList{"Информация по участкам сети"});
}

// One cell of line 7 spoilt: a comma is the point; anything else is named
// and the line's row shows no values.
void TestLineInfo::spoiltCell_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("named");
    QTest::newRow("comma") << QByteArray("12,346") << false;
    QTest::newRow("x") << QByteArray("x") << true;
    // Qt's number parsing takes "nan" as a valid number, so success of the parse alone would let
    // it through; 1e999 looks like a number but lies beyond the range of a double.
    QTest::newRow("nan") << QByteArray("nan") << true;
    QTest::newRow("1e999") << QByteArray("1e999") << true;
}

void TestLineInfo::spoiltCell()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, named);
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("regim.xml", QByteArray(regim).replace("ptk1=\"12.346\"", "ptk1=\"" + text + "\""));
    QDir(wd.path()).mkdir("net");
    QDir(wd.path()).mkdir("html");
    Velmor w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    rec.clear();
    QTest::mouseClick(w.form()->Reg_View_Ulimit, Qt::LeftButton);
    QCOMPARE(reportNames(rec), QStringList{"Информация по участкам сети"});
    const QString page = QString::fromUtf8(wd.read("html/Информация по участкам сети.html"));
    if (!named) {
        QCOMPARE(rec.count(), 0);
        // 12,346 is read as 12.346 and rounded to 12.35, just as in the unspoilt file, and no box
        // appears.
        QVERIFY(page.contains("<td>1 - 2</td><td>12.35</td><td>-3.46</td>"));
        return;
    }
    QCOMPARE(rec.count(), 1);
    // The box gives the line's id, the column and the text as it stands in the file, then the
    // total of such cells.
    QCOMPARE(rec.texts()[0], "Не число в файле regim.xml: ветвь 7, столбец ptk1 = \"" + QString(text)
                                 + "\"\nВсего ячеек, не читаемых как число: 1\n"
                                   "Ветви с такими ячейками показаны без данных");
    QVERIFY(page.contains("<td>1 - 2</td><td> </td><td> </td>"));
    QVERIFY(!page.contains("67.9"));
    QVERIFY(page.contains("<td>0.70</td><td>5.0</td>"));
}

// The wait cursor runs from the click until the viewer is open: no plain
// arrow between the page written and its viewer shown.
void TestLineInfo::busySignUntilViewerShown()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QList<bool> busy;
    // Runs when the report is handed over for showing, the moment at which the cursor matters, and
    // notes whether the wait cursor is set just then.
    rec.onReport = [&busy](const QString&, bool) {
        const QCursor* c = QGuiApplication::overrideCursor();
        busy << (c && c->shape() == Qt::WaitCursor);
    };
    wd.write("regim.xml", regim);
    QDir(wd.path()).mkdir("net");
    QDir(wd.path()).mkdir("html");
    Velmor w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QAbstractButton* b = w.form()->Reg_View_Ulimit;
    for (QWidget* p = b; p; p = p->parentWidget())
        if (w.form()->tabMain1->indexOf(p) >= 0)
            w.form()->tabMain1->setCurrentWidget(p);
    QTest::mouseClick(b, Qt::LeftButton);
    // One entry means one report, and true means the wait cursor was still up at that moment.
    // Afterwards no override cursor may be left, so each one set has been restored.
    QCOMPARE(busy, QList<bool>{true});
    QVERIFY(!QGuiApplication::overrideCursor());
}

namespace {

// The names of the rows on the viewer's screen, top to bottom, read where
// the first column is.
QStringList namesOnScreen(QTextEdit* edit)
{
    // The columns shift with the horizontal bar; at 0 a point 12 pixels from the left falls in the
    // first column, where the names are.
    edit->horizontalScrollBar()->setValue(0);
    QStringList names;
    // Steps of 3 pixels are finer than a line of text, so no row is stepped over. A row is met
    // several times this way, and a wrapped name gives its whole text from each of its lines,
    // hence a name equal to the last one taken is not added again.
    for (int y = 2; y < edit->viewport()->height(); y += 3) {
        const QTextCursor c = edit->cursorForPosition(QPoint(12, y));
        QTextTable* t = c.currentTable();
        if (!t || c.block().text() == "Участок")
            continue;
        const QString name = c.block().text();
        if (!name.isEmpty() && (names.isEmpty() || names.last() != name))
            names << name;
    }
    return names;
}

// Where the screen's rows stand among the page's rows: the index of the
// first, or -1 unless they follow one another as on the page. Names may
// repeat: the run nearest to `near`.
int runOf(const QStringList& shown, const QStringList& all, int near = 0)
{
    // With shown = B, C and all = A, B, C, B, C the runs start at 1 and 3: near 0 gives 1, near 5
    // gives 3. On a tie the earlier run stays.
    int best = -1;
    for (int first = shown.isEmpty() ? -1 : all.indexOf(shown.first()); first >= 0;
         first = all.indexOf(shown.first(), first + 1)) {
        bool run = true;
        // Past the end of the list value() gives an empty string, which matches no name read from
        // the screen, so a run cannot hang over the end of the page.
        for (int k = 0; run && k < shown.size(); ++k)
            run = all.value(first + k) == shown[k];
        if (run && (best < 0 || qAbs(first - near) < qAbs(best - near)))
            best = first;
    }
    return best;
}

// Makes the protected initStyleOption of QScrollBar callable from dragHandle, which needs the
// bar's current range and position to ask the style where the handle is drawn.
struct StyledBar : QScrollBar {
    using QScrollBar::initStyleOption;
};

// Drags the handle of a scroll bar with the mouse to `to` (a point of the bar).
void dragHandle(QScrollBar* bar, const QPoint& to)
{
    QStyleOptionSlider opt;
    static_cast<StyledBar*>(bar)->initStyleOption(&opt);
    // The press must land on the handle itself: on the track it would move the page by steps
    // instead of starting a drag.
    const QPoint from = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar).center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
    // The test library moves the mouse without its button: the drag holds it.
    for (const QPoint& p : {QPoint(from.x(), (from.y() + to.y()) / 2), to}) {
        // A move changes no button, so the first button argument is none and the second tells that
        // the left one is held. The stop halfway makes the handle pass through the page before it
        // reaches its goal.
        QMouseEvent move(QEvent::MouseMove, p, bar->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, to);
}

// One notch is 120 units of angle; positive notches scroll up and negative ones down, so -40 sends
// -4800 in a single event.
void wheel(QWidget* w, int notches)
{
    const QPoint at = w->rect().center();
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

} // namespace

// A computed network of 3,000 nodes: "Расчет УР", then the line
// information page opened by its button, in a viewer shown and active; all
// gets the names of the regime's lines in file order.
static void openComputedPage(TestWorkDir& wd, DialogRecorder& rec, QPointer<CViewHtml>& viewer, QStringList& all)
{
    // A check that fails in here leaves this function only, so the callers must ask
    // currentTestFailed() before they use the viewer.
    QVERIFY(writeWorkDir(wd.path(), generateNetwork(3000)));
    // The recorder passes on the report's name and kind, and the real viewer is built from them
    // here. Other reports, such as one from the calculation, are left alone. The viewer has no
    // parent, so it outlives the main window, which is gone when this function returns, and the
    // caller has to delete it.
    rec.onReport = [&viewer](const QString& name, bool html) {
        if (name == lineInfoTitle)
            viewer = new CViewHtml(name, html ? "html" : "txt", nullptr);
    };
    Velmor w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(w.form()->UR_Calc, Qt::LeftButton);
    QAbstractButton* b = w.form()->Reg_View_Ulimit;
    for (QWidget* p = b; p; p = p->parentWidget())
        if (w.form()->tabMain1->indexOf(p) >= 0)
            w.form()->tabMain1->setCurrentWidget(p);
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(viewer);
    viewer->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    // The tests that follow are about a page with rows still waiting; were it complete already,
    // they would pass without proving anything.
    QVERIFY(!viewer->isComplete());
    // Read after the calculation has written the file, so these are the lines the page was made
    // from, in the same order.
    const ReadRegim regime(wd.file("regim.xml"));
    for (int j = 0; j < regime.nVtv; ++j)
        all << regime.nameV[j];
    QVERIFY(all.size() > 3000);
}

// Select all and copy after an edit of the computed page: the whole page,
// every row in order, the edit included, without its waiting rows taken in.
void TestLineInfo::realPageCopiedAfterEdit()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QPointer<CViewHtml> viewer;
    QStringList all;
    openComputedPage(wd, rec, viewer, all);
    if (QTest::currentTestFailed())
        return;
    // Takes over the viewer, which has no parent to delete it, and closes it on any way out,
    // failed checks included.
    std::unique_ptr<CViewHtml> closing(viewer.data());
    QTextEdit* edit = viewer->findChild<QTextEdit*>("textEdit");
    edit->setFocus();
    // Typed behind the first row's name.
    QTextCursor c = edit->document()->find(all.first());
    QVERIFY(!c.isNull());
    // find() leaves the name selected, and typing would replace it. Without the selection the
    // cursor stands at the end of the name, and the text is added there.
    c.clearSelection();
    edit->setTextCursor(c);
    QTest::keyClicks(edit, " xyz");
    QApplication::clipboard()->clear();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    // The copy must not have forced the waiting rows into the document; the checks below then show
    // that they are in the copied text all the same.
    QVERIFY(!viewer->isComplete());
    const QString copied = QApplication::clipboard()->text();
    QVERIFY(copied.contains(all.first() + " xyz"));
    int at = 0;
    for (const QString& name : all) {
        // Each search starts behind the name found before, which proves the order as well as the
        // presence: a name that occurs twice in the regime needs two places in the text.
        const int next = copied.indexOf(name, at);
        QVERIFY2(next >= 0, qPrintable(name));
        at = next + name.size();
    }
    // Fourteen cells a row, each on a line of its own.
    QVERIFY(copied.count('\n') > 14 * all.size());
}

void TestLineInfo::realPageEveryPlaceAtOnce_data()
{
    QTest::addColumn<QString>("way");
    // Steps taken after the first move, separated by commas; an empty text means none.
    QTest::addColumn<QString>("then");
    QTest::newRow("scroll bar dragged to its end") << "drag-end" << "";
    QTest::newRow("dragged to the end, then the wheel up") << "drag-end" << "wheel-up,wheel-up,wheel-up";
    QTest::newRow("dragged to the end, then the arrow up") << "drag-end" << "arrow-up,arrow-up";
    QTest::newRow("Ctrl+End") << "ctrl+end" << "";
    QTest::newRow("Ctrl+End, then the page keys up") << "ctrl+end" << "pageup,pageup,pageup";
    QTest::newRow("Ctrl+End, Ctrl+Home, the page keys down")
        << "ctrl+end" << "ctrl+home,pagedown,pagedown,pagedown";
    QTest::newRow("scroll bar dragged to the middle") << "drag-middle" << "";
    QTest::newRow("clicks on the track") << "track" << "";
    QTest::newRow("the wheel down") << "wheel-down" << "";
    QTest::newRow("search for the last row") << "search" << "";
}

// The line information page of a computed network, as the main window
// writes and opens it: its rows stand on one to several lines (names of
// lines over two and more, transformers on one) and its table ends the
// page. Every way to a place shows that place's rows at once, in the page's
// order, with nothing blank; the end shows the last row.
void TestLineInfo::realPageEveryPlaceAtOnce()
{
    QFETCH(QString, way);
    QFETCH(QString, then);
    TestWorkDir wd;
    DialogRecorder rec;
    QPointer<CViewHtml> viewer;
    QStringList all;
    openComputedPage(wd, rec, viewer, all);
    if (QTest::currentTestFailed())
        return;
    std::unique_ptr<CViewHtml> closing(viewer.data());
    QTextEdit* edit = viewer->findChild<QTextEdit*>("textEdit");
    edit->setFocus();
    QScrollBar* bar = edit->verticalScrollBar();
    // Rows of several heights, as the page has them.
    {
        QTextTable* first = nullptr;
        for (QTextFrame* f : edit->document()->rootFrame()->childFrames())
            if ((first = qobject_cast<QTextTable*>(f)))
                break;
        QVERIFY(first);
        // Collects the distinct heights of the first column's cells from row 2 on. At least two
        // are needed, because with rows of one height a place could be reckoned from the row
        // number alone, and the uneven case would go untested.
        QSet<int> heights;
        QAbstractTextDocumentLayout* lay = edit->document()->documentLayout();
        for (int r = 2; r < first->rows(); ++r)
            heights << qRound(lay->blockBoundingRect(first->cellAt(r, 0).firstCursorPosition().block()).height());
        QVERIFY2(heights.size() >= 2, "rows of one height");
    }

    if (way == "drag-end") {
        // Aims 40 pixels below the bar, so that the handle runs against its stop; the middle of
        // the width keeps the mouse in line with the bar.
        dragHandle(bar, QPoint(bar->width() / 2, bar->height() + 40));
    } else if (way == "drag-middle") {
        dragHandle(bar, QPoint(bar->width() / 2, bar->height() / 2));
    } else if (way == "ctrl+end") {
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    } else if (way == "track") {
        // Clicks near the lower end of the bar, below the handle while it is still high up, so
        // each one moves the page down a step.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, bar->height() - 25));
    } else if (way == "wheel-down") {
        wheel(edit->viewport(), -40);
    } else if (way == "search") {
        viewer->findChild<QLineEdit*>("m_ValueFind")->setText(all.last());
        QTest::mouseClick(viewer->findChild<QAbstractButton*>("m_ActNext"), Qt::LeftButton);
    }
    // One pass through the events and no waiting: the rows must be there at once, not after a
    // timer has filled them in.
    QApplication::processEvents();
    QStringList shown = namesOnScreen(edit);
    QVERIFY2(shown.size() >= 3, qPrintable(way + ": " + shown.join(" | ")));
    // Names repeat, so the search for the run is told where to expect it: halfway down for the
    // middle, at the top for the track and the wheel, at the end for the rest.
    int at = runOf(shown, all, way == "drag-middle" ? all.size() / 2 : way == "track" || way == "wheel-down" ? 0 : all.size());
    QVERIFY2(at >= 0, qPrintable(way + ": " + shown.join(" | ")));
    if (way == "drag-end" || way == "ctrl+end" || way == "search") {
        QCOMPARE(shown.last(), all.last());
    }
    if (way == "drag-end" || way == "ctrl+end") {
        // Only the drag must leave the bar exactly at its maximum. After Ctrl+End it is enough
        // that the last block is in view, which is checked below for both.
        if (way == "drag-end")
            QCOMPARE(bar->value(), bar->maximum());
        // The page ends with its last row: no room below it.
        QTextBlock end = edit->document()->lastBlock();
        QAbstractTextDocumentLayout* lay = edit->document()->documentLayout();
        QVERIFY(lay->documentSize().height() - lay->blockBoundingRect(end).bottom() < 40);
        // The block's bottom less the bar's value is its height on the screen; one pixel is
        // allowed for rounding.
        QVERIFY(lay->blockBoundingRect(end).bottom() - bar->value() <= edit->viewport()->height() + 1);
    } else if (way == "drag-middle") {
        // Row heights differ, so half of the bar is not exactly half of the rows: with 4,000 rows
        // any first row from 1001 to 2999 will do.
        QVERIFY2(at > all.size() / 4 && at < 3 * all.size() / 4, qPrintable(shown.first()));
    } else if (way != "search") {
        // Track and wheel must have left the first row behind without reaching the last one.
        QVERIFY2(at > 0 && at + shown.size() < all.size(), qPrintable(shown.first()));
    }

    for (const QString& step : then.split(',', Qt::SkipEmptyParts)) {
        const int before = at;
        if (step == "wheel-up")
            wheel(edit->viewport(), 8);
        else if (step == "arrow-up")
            for (int k = 0; k < 30; ++k)
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, 5));
        else if (step == "pageup")
            QTest::keyClick(edit, Qt::Key_PageUp);
        else if (step == "pagedown")
            QTest::keyClick(edit, Qt::Key_PageDown);
        else if (step == "ctrl+home")
            QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
        QApplication::processEvents();
        shown = namesOnScreen(edit);
        // The former place is the hint now, so that a repeated name is not taken for a jump to
        // some far part of the page.
        at = runOf(shown, all, at);
        QVERIFY2(shown.size() >= 3 && at >= 0, qPrintable(step + ": " + shown.join(" | ")));
        if (step == "ctrl+home") {
            QCOMPARE(at, 0);
            QVERIFY(bar->value() < 10);
        } else if (step == "pagedown") {
            // Page keys down must move the first row strictly onward; every other step but
            // Ctrl+Home must move it strictly back, so a step without effect fails.
            QVERIFY2(at > before, qPrintable(shown.first()));
        } else {
            QVERIFY2(at < before, qPrintable(shown.first()));
        }
    }
}

VELMOR_TEST_MAIN_GUI(TestLineInfo)
#include "tst_lineinfo.moc"
