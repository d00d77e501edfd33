// The report viewer on long pages: every row shown, searched and reached as
// the user scrolls, keys or searches to it.

#include "helper_viewpages.h"

using namespace viewpages;

class TestViewLong : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        cleanupViewers();
    }
    void longPageShowsEveryCell();
    void longPageSearchAndPrintCoverWholePage();
    void endReachedAtOnce_data();
    void endReachedAtOnce();
    void piecesJoinWithoutSeam();
    void searchAndMovesTakeInOnlyWhatTheyReach();
    void keysQueuedWhileTakingInAreDone_data();
    void keysQueuedWhileTakingInAreDone();
};

void TestViewLong::longPageShowsEveryCell()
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

void TestViewLong::longPageSearchAndPrintCoverWholePage()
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

void TestViewLong::endReachedAtOnce_data()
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
void TestViewLong::endReachedAtOnce()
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
void TestViewLong::piecesJoinWithoutSeam()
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

// Right after opening, a search and the keys that move about take in only
// the rows they reach: the first and last rows are found and shown, the
// page is not taken in whole.
void TestViewLong::searchAndMovesTakeInOnlyWhatTheyReach()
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

void TestViewLong::keysQueuedWhileTakingInAreDone_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("1000 rows") << 1000;
    QTest::newRow("3000 rows") << 3000;
}

// Ctrl+A and Ctrl+C typed at normal speed right after the page opens, both
// waiting in the queue before the later rows are in: after the wait the
// clipboard holds the whole page, not what it held before.
void TestViewLong::keysQueuedWhileTakingInAreDone()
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

VELMOR_TEST_MAIN_GUI(TestViewLong)
#include "tst_viewlong.moc"
