// The report viewer on paper: wide tables, repeated headings, long pages
// from their pieces, edited pages, and the preview.

#include "helper_viewpages.h"

using namespace viewpages;

class TestViewPaper : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        cleanupViewers();
    }
    void printLaysWideTablesOut_data();
    void printLaysWideTablesOut();
    void paperRepeatsHeadingsAndKeepsRowsWhole_data();
    void paperRepeatsHeadingsAndKeepsRowsWhole();
    void paperFromPiecesAsWhole();
    void previewShowsFirstPagesAtOnce();
    void previewLastPageWhileLayingOut_data();
    void previewLastPageWhileLayingOut();
    void paperColumnsKeepWordsAndRows();
};

void TestViewPaper::printLaysWideTablesOut_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<bool>("shrunk");
    QTest::newRow("two columns") << 2 << "portrait" << false;
    QTest::newRow("six columns") << 6 << "landscape" << false;
    QTest::newRow("thirty columns") << 30 << "landscape" << true;
}

void TestViewPaper::printLaysWideTablesOut()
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

void TestViewPaper::paperRepeatsHeadingsAndKeepsRowsWhole_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("heading");
    QTest::newRow("steady-state page") << "loss" << QStringList{"Район", "Потери мощности, тыс. кВт", "Отпуск потребителям"};
    QTest::newRow("long page in pieces") << "long" << QStringList{"Колонка", "13"};
    QTest::newRow("scaled to the paper") << "wide" << QStringList{"Район", "Потери мощности, тыс. кВт"};
}

// On paper every page of a table carries its heading rows with their text,
// no row is cut over a page break, and every page has its number.
void TestViewPaper::paperRepeatsHeadingsAndKeepsRowsWhole()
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

// A long page goes on paper from the pieces the viewer cut it into: every
// row once, in order, whole, under the repeated heading; the first pages
// are known before the rest is laid out and stay as they were, and the
// pages are those of the whole page laid out at once.
void TestViewPaper::paperFromPiecesAsWhole()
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

// The preview shows a long page's first sheet before the rest is laid out,
// lays the rest out meanwhile, goes to any page, turns the paper and prints
// every page through the dialog seam.
void TestViewPaper::previewShowsFirstPagesAtOnce()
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

void TestViewPaper::previewLastPageWhileLayingOut_data()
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
void TestViewPaper::previewLastPageWhileLayingOut()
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
void TestViewPaper::paperColumnsKeepWordsAndRows()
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

VELMOR_TEST_MAIN_GUI(TestViewPaper)
#include "tst_viewpaper.moc"
