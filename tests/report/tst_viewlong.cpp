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
    void oneTableKeepsItsColumns_data();
    void oneTableKeepsItsColumns();
    void laidAllAtOnceAsOneByOne_data();
    void laidAllAtOnceAsOneByOne();
    void paperTakesTheViewersReading_data();
    void paperTakesTheViewersReading();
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

namespace {

const QString arxivTitle = "Расчет потерь электроэнергии методом средних нагрузок (Архив)";

// A page shaped like the loss archive's: a heading of spanned cells, rows of
// districts by voltage with a bold total after each district, the district
// numbers reaching four digits only in the last rows, where the totals grow
// to thousands.
QStringList arxivRows(int n)
{
    QStringList rows{
        "<th rowspan=\"3\"><br>Район, напряжение</th><th colspan=\"8\">Потери электроэнергии, тыс. кВтч / %</th>"
        "<th rowspan=\"3\">Поступление<br>в сеть *,<br>тыс.кВт*ч</th><th rowspan=\"3\">Отпуск в сеть<br>для "
        "собственных<br>потребителей,<br>тыс.кВт*ч</th><th rowspan=\"3\">Отпуск внешним<br>потребителям,<br>"
        "тыс.кВт*ч</th></tr>\n<tr><th colspan=\"3\">Нагрузочные</th><th colspan=\"4\">Холостого xода</th>"
        "<th rowspan=\"2\"> Суммарные </th></tr>\n<tr><th> в линиях </th><th>в транс-<br>форматорах</th>"
        "<th> cуммарные </th><th>в транс-<br>форматорах</th><th>в изоляции<br>кабельных<br>линий</th>"
        "<th>на корону</th><th>cуммарные</th>\n</tr>\n"};
    const QStringList volts{"10", "15", "20", "35", "66", "110", "150", "220"};
    const int first = 1000 - (n - 45) / 9;
    for (int j = 0; j < n; ++j) {
        const bool total = j % 9 == 8;
        const int district = first + j / 9;
        QString row = "<tr BGCOLOR = '#FFFFFF'><td align='center'>";
        const auto cell = [&](const QString& text) {
            return total ? "<span style=\" font-weight:600; \">" + text + "</span></p>\n" : text + "</span></p>\n";
        };
        row += cell(total ? QString("Район %1 всего").arg(district)
                          : QString("Район %1 - %2 кВ").arg(district).arg(volts[j % 9]));
        for (int c = 1; c < 12; ++c)
            row += "<td align='center'>"
                   + cell(QString::number(0.009 * ((j * 7 + c * 3) % 1000) * (total && j > n - 20 ? 1000 : 1), 'f', 3));
        rows << row + "</tr>\n";
    }
    rows << "</table>\n";
    return rows;
}

// A page as "Расчет УР" writes it for a network of `districts` districts:
// its three heading rows of spanned cells, per district a row for each
// voltage class it has and its bold total, then the rows of the whole
// network, whose sums are the widest numbers of the page, and the caption
// below the table.
QStringList steadyRows(int districts)
{
    QStringList rows{"<th rowspan=\"3\"><br>Район</th>", "<th colspan=\"8\">Потери мощности, тыс. кВт</th>",
                     "<th colspan=\"2\">Нагрузка</th>", "<th colspan=\"3\">Генерация</th></tr>",
                     "<tr><th colspan=\"3\">Нагрузочные</th>", "<th colspan=\"4\">Холостого xода</th>",
                     "<th rowspan=\"2\">cуммарные</th>", "<th rowspan=\"2\">активная,<br>тыс. кВт</th>",
                     "<th rowspan=\"2\">реактивная,<br>тыс. квар</th>", "<th rowspan=\"2\">активная,<br>тыс. кВт</th>",
                     "<th rowspan=\"2\">реактивная,<br>тыс. квар</th>", "<th rowspan=\"2\">Переток,<br>тыс. кВт</th></tr>",
                     "<tr><th>в линиях</th><th>в транс-<br>форматорах</th><th>cуммарные</th>\n",
                     "<th>в транс-<br>форматорах</th><th>в изоляции КЛ</th><th>на корону</th><th>cуммарные</th>\n"};
    const QStringList classes{"до 20 кВ", "35 кВ", "110 кВ", "220 кВ"};
    const auto row = [](const QString& name, const QVector<double>& v, bool bold) {
        const QString open = bold ? "<td align='center'><span style=\" font-weight:600; \">" : "<td align='center'>";
        QString tr = "<tr BGCOLOR = '#FFFFFF'>" + open + name + "</span></p>";
        for (double x : v)
            tr += open + (x == 0 ? QString() : QString::number(x, 'f', 7)) + "</span></p>";
        return tr + "</tr>\n";
    };
    QVector<double> network(13, 0);
    for (int d = 0; d < districts; ++d) {
        QVector<double> total(13, 0);
        const QString name = QString("Район %1 РЭС").arg(d + 1);
        for (int c = 0; c < classes.size(); ++c) {
            if ((d + c) % 5 == 4)
                continue;
            QVector<double> v(13, 0);
            v[0] = 0.37 * ((d * 7 + c) % 90);
            v[1] = c ? 0.13 * ((d + c * 3) % 40) : 0;
            v[2] = v[0] + v[1];
            v[3] = c ? 0.011 * (d % 13) : 0;
            v[6] = v[3];
            v[7] = v[2] + v[6];
            v[8] = 9.7 * ((d * 3 + c) % 100);
            v[9] = 0.4 * v[8];
            v[10] = c == 2 ? 3.1 * (d % 17) : 0;
            v[12] = c == 1 && d % 3 == 0 ? -2.3 * (d % 11) : 0;
            rows << row(name + "-" + classes[c], v, false);
            for (int k = 0; k < 13; ++k)
                total[k] += v[k];
        }
        rows << row("Всего по району", total, true);
        for (int k = 0; k < 13; ++k)
            network[k] += total[k];
    }
    for (const QString& c : classes)
        rows << row("Вся сеть-" + c, network, false);
    rows << row("Всего по сети", network, true);
    rows << "</table>\n";
    rows << QString("<caption><h3 align='left'>Всего узлов = %1: ветвей = %2</h3></caption>\n")
                .arg(districts * 200)
                .arg(districts * 226);
    return rows;
}

// The left and right edges of each cell of the last row of `table`, and
// of the table itself, as the document lays them out.
QVector<QPair<qreal, qreal>> columnEdges(QTextDocument* doc, QTextTable* table)
{
    QAbstractTextDocumentLayout* lay = doc->documentLayout();
    const QRectF frame = lay->frameBoundingRect(table);
    QVector<QPair<qreal, qreal>> out{qMakePair(frame.left(), frame.right())};
    const int row = table->rows() - 1;
    for (int c = 0; c < table->columns(); ++c) {
        const QRectF b = lay->blockBoundingRect(table->cellAt(row, c).firstCursorPosition().block());
        out << qMakePair(b.left(), b.right());
    }
    return out;
}

// The x of the vertical rules crossing the last row of the table on a
// printed page: the columns that stay dark all through that row.
QVector<int> paperRules(PaperBook& book, int page)
{
    QImage image(1123, 794, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        book.paintPage(p, page);
    }
    if (!qEnvironmentVariableIsEmpty("VIEW_PNG"))
        image.save(qEnvironmentVariable("VIEW_PNG") + QString("-paper-%1.png").arg(page));
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 200; };
    // Horizontal rules: rows of pixels dark over a third of the width.
    QVector<int> across;
    for (int y = 0; y < image.height(); ++y) {
        int n = 0;
        for (int x = 0; x < image.width(); ++x)
            n += dark(x, y);
        if (n > image.width() / 3 && (across.isEmpty() || across.last() != y - 1))
            across << y;
    }
    QVector<int> rules;
    if (across.size() < 2)
        return rules;
    const int top = across[across.size() - 2] + 3, bottom = across.last() - 2;
    for (int x = 0; x < image.width(); ++x) {
        bool all = bottom > top;
        for (int y = top; all && y < bottom; ++y)
            all = dark(x, y);
        if (all && (rules.isEmpty() || rules.last() != x - 1))
            rules << x;
    }
    return rules;
}

} // namespace

void TestViewLong::oneTableKeepsItsColumns_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("archive, widest cells in its last rows") << "archive";
    QTest::newRow("line information") << "lines";
    QTest::newRow("steady state, widest sums in its last rows") << "steady";
}

// The pieces of one table share one set of columns: on the screen the last
// rows stand in the columns of the first, the table no wider at its end;
// on paper the last sheet's rules stand where the first sheet's do.
void TestViewLong::oneTableKeepsItsColumns()
{
    QFETCH(QString, page);
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    const QString title = page == "archive" ? arxivTitle : page == "steady" ? pageTitle : longTitle;
    QVERIFY(HtmlBody(title, "", page == "archive" ? arxivRows(2000) : page == "steady" ? steadyRows(400) : longRows(2000)));
    auto* v = new CViewHtml(title, "html", nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(v));
    QTextEdit* edit = editor(v);
    QApplication::processEvents();
    QTextDocument* doc = edit->document();
    const auto tables = [doc] {
        QList<QTextTable*> out;
        for (QTextFrame* f : doc->rootFrame()->childFrames())
            if (auto* t = qobject_cast<QTextTable*>(f))
                out << t;
        return out;
    };
    QVERIFY(!tables().isEmpty());
    const QVector<QPair<qreal, qreal>> top = columnEdges(doc, tables().first());
    const int wideTop = edit->horizontalScrollBar()->maximum();
    if (!qEnvironmentVariableIsEmpty("VIEW_PNG"))
        v->grab().save(qEnvironmentVariable("VIEW_PNG") + "-" + page + "-first.png");
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    if (!qEnvironmentVariableIsEmpty("VIEW_PNG"))
        v->grab().save(qEnvironmentVariable("VIEW_PNG") + "-" + page + "-last.png");
    QVERIFY(tables().size() > 1);
    const QVector<QPair<qreal, qreal>> end = columnEdges(doc, tables().last());
    QCOMPARE(end.size(), top.size());
    for (int c = 0; c < top.size(); ++c) {
        QVERIFY2(qAbs(end[c].first - top[c].first) < 0.5 && qAbs(end[c].second - top[c].second) < 0.5,
                 qPrintable(QString("%1 %2: %3-%4 at the top, %5-%6 at the end")
                                .arg(c ? "column" : "table").arg(c).arg(top[c].first).arg(top[c].second)
                                .arg(end[c].first).arg(end[c].second)));
    }
    QCOMPARE(edit->horizontalScrollBar()->maximum(), wideTop);

    PaperBook book(cutPage(QString::fromUtf8(wd.read("html/" + title + ".html")), 100), pageFont());
    book.setPaper(QSizeF(1123, 794), 96);
    while (book.layMore()) {
    }
    QVERIFY(book.pages() > 2);
    const QVector<int> first = paperRules(book, 0);
    const QVector<int> last = paperRules(book, book.pages() - 1);
    QVERIFY2(first.size() >= 2, qPrintable(QString::number(first.size())));
    const auto list = [](const QVector<int>& xs) {
        QStringList out;
        for (int x : xs)
            out << QString::number(x);
        return out.join(' ');
    };
    QVERIFY2(first == last,
             qPrintable(QString("rules at %1 on the first sheet, at %2 on the last").arg(list(first), list(last))));
}

void TestViewLong::laidAllAtOnceAsOneByOne_data()
{
    oneTableKeepsItsColumns_data();
}

// "Последняя страница" lays the rest of the paper out side by side: every
// page stands as when the pieces are laid out one after the other.
void TestViewLong::laidAllAtOnceAsOneByOne()
{
    QFETCH(QString, page);
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    const QString title = page == "archive" ? arxivTitle : page == "steady" ? pageTitle : longTitle;
    QVERIFY(HtmlBody(title, "", page == "archive" ? arxivRows(1000) : page == "steady" ? steadyRows(200) : longRows(1000)));
    const PagePieces pieces = cutPage(QString::fromUtf8(wd.read("html/" + title + ".html")), 100);
    QVERIFY(pieces.cut());
    PaperBook one(pieces, pageFont()), all(pieces, pageFont());
    RecordingPaper onePaper, allPaper;
    for (PaperBook* book : {&one, &all})
        book->setPaper(onePaper.size, 96);
    while (one.layMore()) {
    }
    all.layAll();
    QVERIFY(all.complete());
    QCOMPARE(all.pages(), one.pages());
    for (auto [book, paper] : {qMakePair(&one, &onePaper), qMakePair(&all, &allPaper)}) {
        QPainter p(paper);
        for (int i = 0; i < book->pages(); ++i, ++paper->page)
            book->paintPage(p, i);
    }
    QCOMPARE(allPaper.texts.size(), onePaper.texts.size());
    for (int i = 0; i < onePaper.texts.size(); ++i) {
        const RecordingPaper::Text &a = allPaper.texts[i], &b = onePaper.texts[i];
        QVERIFY2(a.page == b.page && a.text == b.text && a.at == b.at,
                 qPrintable(QString("page %1 '%2' at %3,%4; one by one page %5 '%6' at %7,%8")
                                .arg(a.page).arg(a.text).arg(a.at.x()).arg(a.at.y())
                                .arg(b.page).arg(b.text).arg(b.at.x()).arg(b.at.y())));
    }
}

void TestViewLong::paperTakesTheViewersReading_data()
{
    oneTableKeepsItsColumns_data();
}

// The rows the viewer read once when the page opened give the paper the
// columns a reading of its own gives.
void TestViewLong::paperTakesTheViewersReading()
{
    QFETCH(QString, page);
    TestWorkDir wd;
    QDir().mkpath(wd.file("html"));
    const QString title = page == "archive" ? arxivTitle : page == "steady" ? pageTitle : longTitle;
    QVERIFY(HtmlBody(title, "", page == "archive" ? arxivRows(1000) : page == "steady" ? steadyRows(200) : longRows(1000)));
    PagePieces pieces = cutPage(QString::fromUtf8(wd.read("html/" + title + ".html")), 100);
    QVERIFY(pieces.cut());
    // As the viewer reads them: in the fonts of its first piece.
    QTextDocument first;
    first.setDefaultFont(pageFont());
    first.setHtml(pieces.first);
    keepNumbersWhole(first);
    const std::shared_ptr<const RowsMeasure> measure = measureRows(pieces, first);
    QVERIFY(!measure->widest.isEmpty());
    pieces.sample.insert(pieces.sample.lastIndexOf("</table>"), measure->widest);
    QTextDocument sample;
    sample.setDefaultFont(pageFont());
    sample.setHtml(pieces.sample);
    keepNumbersWhole(sample);
    const PaperColumns own = paperColumns(pieces, sample);
    const PaperColumns taken = paperColumns(pieces, sample, measure.get());
    QCOMPARE(taken.known(), page == "lines");
    QCOMPARE(taken.least, own.least);
    QCOMPARE(taken.most, own.most);
    QCOMPARE(taken.rows, own.rows);
    QCOMPARE(taken.frame, own.frame);
    QCOMPARE(taken.pieceRows, own.pieceRows);
    QCOMPARE(taken.pieceBreaks, own.pieceBreaks);
}

VELMOR_TEST_MAIN_GUI(TestViewLong)
#include "tst_viewlong.moc"
