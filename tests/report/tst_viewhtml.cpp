// The report viewer: pages and text files shown, search, closing, the seam,
// numbers kept whole, the window's size, and which pages are cut.

#include "helper_viewpages.h"

using namespace viewpages;

// Drives real viewer windows over files written into a scratch work folder, then checks the text,
// selection, geometry or recorded dialogs that result. A test writes the page or log first,
// because the viewer reads it while being constructed, and then looks through the viewer's editor
// or clicks its named buttons. Viewers delete themselves later rather than at once, so tests hold
// them in QPointer and flush pending deletes before expecting them gone. The table-cutting test
// opens no window and checks the pieces as plain strings.
class TestViewHtml : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this after each test function and each data row, also when a check failed and
    // returned early. Viewers left open would otherwise show up in the next test's viewers() list.
    void cleanup()
    {
        cleanupViewers();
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
    void numbersStayWhole_data();
    void numbersStayWhole();
    void opensWithinScreen();
    void cutsOnlyLongTables_data();
    void cutsOnlyLongTables();
    void renderForInspection();
};

void TestViewHtml::showsPageWithEscapedNames()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QDir().mkpath(wd.file("html"));
    // The name ends in a literal "&amp;" on purpose. Escaped once it must come back as those same
    // five characters; if it were left unescaped, or decoded twice, the text would show a bare
    // ampersand and the check below would fail.
    const QString name = "ПС <Северная> & \"Южная\" &amp;";
    // Seven awkward characters and 36 letters make 43, so left(32) keeps the seven and 25 of the
    // letters. The cut comes before htmlEscape, so it cannot fall inside an entity.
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

    // Walks every fragment of every block, since link targets are not part of the plain text. The
    // last anchor found wins, so the link under test has to be the last one on the page.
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
    // The viewer is given a bare file name, so the log is moved out of its subfolder to the top of
    // the work folder.
    QVERIFY(QFile::rename(wd.file("report/task.log"), wd.file("task.log")));
    QPointer<CViewHtml> v = new CViewHtml("task.log", "txt", nullptr);
    QVERIFY(v && v->isVisible());
    QCOMPARE(v->windowTitle(), QString("task.log"));
    const QString text = editor(v)->toPlainText();
    QVERIFY(text.startsWith("Старт расчета 12.03.2024 10:15:02\n"));
    // Markup inside a log must appear letter for letter. Read as HTML, this tag would vanish from
    // the text.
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
    // Offsets are looked up case-sensitively, so each of the three spellings is found at its own
    // place. In the log they are 0, 11 and 23; in the page they shift by whatever text stands
    // before the table.
    const int a = text.indexOf("альфа");
    const int b = text.indexOf("АЛЬФА");
    const int c = text.indexOf("Альфа");
    QVERIFY(a >= 0 && b > a && c > b);
    const int n = 5;
    using Sel = QPair<int, int>;
    // The query's mixed case equals none of the three spellings, so a hit proves that case is
    // ignored. Each search starts from the selection the one before left, so these lines depend on
    // their order: in the log 0-5, 11-16, 23-28, then back again.
    QCOMPARE(findWith(v, "аЛьФа", "m_ActNext"), Sel(a, a + n));
    QCOMPARE(findWith(v, "аЛьФа", "m_ActNext"), Sel(b, b + n));
    QCOMPARE(findWith(v, "аЛьФа", "m_ActNext"), Sel(c, c + n));
    QCOMPARE(findWith(v, "аЛьФа", "m_ActNext"), Sel(c, c + n)); // no wrap-around
    QCOMPARE(findWith(v, "аЛьФа", "m_ActPrev"), Sel(b, b + n));
    QCOMPARE(findWith(v, "аЛьФа", "m_ActPrev"), Sel(a, a + n));
    // Searching backwards stops at the first match just as searching forwards stops at the last.
    QCOMPARE(findWith(v, "аЛьФа", "m_ActPrev"), Sel(a, a + n));
    // A word that is not there leaves the earlier selection as it was.
    QCOMPARE(findWith(v, "омега", "m_ActNext"), Sel(a, a + n));
}

void TestViewHtml::emptySearchDoesNothing()
{
    TestWorkDir wd;
    wd.write("ur.log", "итерация 1\n");
    QPointer<CViewHtml> v = new CViewHtml("ur.log", "txt", nullptr);
    QVERIFY(v);
    // The cursor starts at the end so that a backward search has the whole text before it, and any
    // move would show.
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
    // The file changes under an open viewer, which must go on showing what it read when opened.
    // Only a new viewer picks up the second text.
    wd.write("err.log", "вторая версия\n");
    QCOMPARE(editor(v)->toPlainText(), QString("первая версия\n"));
    QVERIFY(v->close());
    // Closing only schedules the deletion, so the pointer becomes null once the pending deletes
    // have run.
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
    // The constructor still returns an object when the file cannot be read, but one that stays
    // hidden and has its own deletion pending. Callers may touch it only until events are next
    // processed.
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
    // With a file name set, the recorder's preview is painted into that PDF, which is how the test
    // sees that something was really drawn.
    rec.pdf = wd.file("preview.pdf");
    wd.write("task.log", "Старт расчета\n");
    QPointer<CViewHtml> v = new CViewHtml("task.log", "txt", nullptr);
    QVERIFY(v);
    v->findChild<QPushButton*>("m_PreviewButton")->click();
    QCOMPARE(rec.count("preview"), 1);
    const QByteArray pdf = wd.read("preview.pdf");
    QVERIFY(pdf.startsWith("%PDF"));
    QVERIFY(pdf.contains("/Type /Page"));
    // The preview must leave the viewer itself open.
    QVERIFY(v);
}

void TestViewHtml::seamOpensViewer()
{
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    QVERIFY(HtmlBody(pageTitle, "", {"<td>узел</td></tr>\n</table>\n"}));
    wd.write("ur.log", "итерация\n");
    WidgetDialogs widgets;
    // No check stands between the two install calls: a failed QVERIFY returns at once and would
    // leave the seam pointing at a local object that is gone.
    Dialogs::install(&widgets);
    Dialogs::seam().openReport(pageTitle, true);
    Dialogs::seam().openReport("ur.log", false);
    Dialogs::seam().openReport("Нет такого отчета", true);
    Dialogs::install(nullptr);
    // The viewer for the report that does not exist is still waiting to be deleted, and would be
    // counted among the open ones below.
    flushDeletes();
    QMap<QString, QString> shown;
    for (CViewHtml* v : viewers()) {
        QVERIFY(v->isVisible());
        shown[v->windowTitle()] = editor(v)->toPlainText();
    }
    // QMap hands its keys out sorted, so the expected titles stand in that order, whatever order
    // the windows were opened in.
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
    // Rows of a long page arrive after the window is shown. Checked earlier, the numbers and the
    // width would be those of the first rows only.
    QVERIFY(waitComplete(v));
    QApplication::processEvents();
    QTextDocument* doc = editor(v)->document();
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // numbers that were broken.
    QCOMPARE(brokenNumbers(doc), QStringList());
    QVERIFY(doc->toPlainText().contains("0.0014286"));
    // Wider than the window, the table scrolls sideways to its right edge.
    QScrollBar* bar = editor(v)->horizontalScrollBar();
    // The layout's width is fractional and the scroll bar's is whole pixels, hence the one-pixel
    // allowance. With a page 1500 wide and a viewport of 1190, the bar must reach at least 309.
    const qreal pageWidth = doc->documentLayout()->documentSize().width();
    const int viewport = editor(v)->viewport()->width();
    if (pageWidth > viewport + 1) {
        QVERIFY(bar->maximum() > 0);
        QVERIFY2(bar->maximum() + viewport >= pageWidth - 1,
                 qPrintable(QString("%1 + %2 < %3").arg(bar->maximum()).arg(viewport).arg(pageWidth)));
    } else {
        // Only the two-column page is allowed to fit; a wide table that fits would mean its
        // columns were squeezed.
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

void TestViewHtml::cutsOnlyLongTables_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("later");
    // Counts the first piece and the further ones, but not the tail. Zero means the page stays
    // uncut; -1 means the same and also makes the test plant a rowspan in row 500, as a cell
    // spanning two rows could be split by a cut.
    QTest::addColumn<int>("pieces");
    // The heading is a row too: 399 gives 400 rows, which stay whole, while 401 gives 402, which
    // at 200 a piece make three. Likewise 1000 gives 1001 rows and six pieces.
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
    // Opening row tags are written in capitals and closing ones in small letters, so the cutting
    // must not depend on case.
    QString table = "<table border='1'>\n<tr><th>Узел</th><th>U</th></tr>\n";
    for (int i = 0; i < rows; ++i)
        table += QString("<TR><td%1>%2</td><td>110</td></tr>\n").arg(pieces < 0 && i == 500 ? " rowspan=2" : "").arg(i);
    const QString page = "<html><head><style>p { white-space: pre-wrap; }</style></head><body style='font-size:11pt'><h1>Т</h1>" + table + "</table>" + later + "</body></html>";
    const PagePieces p = cutPage(page, 200);
    QCOMPARE(p.cut(), pieces > 0);
    if (pieces <= 0) {
        // An uncut page comes back unchanged in the first piece, so a caller can show that piece
        // either way.
        QCOMPARE(p.first, page);
        return;
    }
    QCOMPARE(p.rest.size(), pieces - 1);
    QCOMPARE(p.tail.isEmpty(), later.isEmpty());
    // Every row in exactly one piece, in order; each piece a page of its own.
    QString all = p.first + p.rest.join("") + p.tail;
    // The closing cell tag is part of the searched text, so row 1 is not also counted in rows 10
    // or 100.
    for (int i = 0; i < rows; ++i)
        QCOMPARE(all.count(QString("<TR><td>%1</td>").arg(i)), 1);
    // Later pieces are bare rows without any table tag. To stand as a page they need pageTag and
    // tableTag put before them, which is why both are checked to the letter below.
    for (const QString& r : p.rest)
        QVERIFY(r.startsWith("<TR>") && !r.contains("table", Qt::CaseInsensitive));
    QCOMPARE(p.pageTag, QString("<html><head><style>p { white-space: pre-wrap; }</style></head><body style='font-size:11pt'>"));
    QCOMPARE(p.tableTag, QString("<table border='1'>"));
    QVERIFY(p.first.startsWith(p.pageTag + "<h1>Т</h1><table"));
    // The sample has to reach the table's last row, which lies outside the first piece.
    QVERIFY(p.sample.contains(QString("<TR><td>%1</td>").arg(rows - 1)));
}

void TestViewHtml::renderForInspection()
{
    const QString out = qEnvironmentVariable("VELMOR_VIEWER_PNG");
    // Writes a picture for a person to look at and checks nothing about its content, so it is
    // skipped unless a file name is given.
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
    // Leaves a match selected, so the picture also shows how a found text is highlighted.
    findWith(v, "узел 3", "m_ActNext");
    QVERIFY(v->grab().save(out));
}

VELMOR_TEST_MAIN_GUI(TestViewHtml)
#include "tst_viewhtml.moc"
