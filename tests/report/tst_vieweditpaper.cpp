// The report viewer on paper after the user's edits: every kind of edit goes
// on paper laid out as the page as read, without the page taken in whole.

#include "helper_viewpages.h"

#include <QMimeData>

using namespace viewpages;

class TestViewEditPaper : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        cleanupViewers();
    }
    void editedPaperWithoutTakingIn_data();
    void editedPaperWithoutTakingIn();
    void paperAfterEachKindOfEdit_data();
    void headingTypedIntoStillRepeats();
    void paperAfterEachKindOfEdit();
};

void TestViewEditPaper::editedPaperWithoutTakingIn_data()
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
void TestViewEditPaper::editedPaperWithoutTakingIn()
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

void TestViewEditPaper::paperAfterEachKindOfEdit_data()
{
    // Keys typed from the match of `from` (empty: from the page's top).
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("down");
    QTest::addColumn<QString>("typed");
    QTest::newRow("a letter typed") << "ТП-0007" << 0 << "qz";
    QTest::newRow("title to the 90th row deleted") << "" << 0 << "";
    QTest::newRow("rows of one piece cleared") << "ТП-0150" << 12 << "";
    QTest::newRow("block across two pieces deleted") << "ТП-0195" << 10 << "";
    QTest::newRow("block across the table's end deleted") << "ТП-1195" << 8 << "";
    QTest::newRow("rows deleted and a letter typed") << "ТП-0495" << 10 << "qz";
}

// Whatever the user changed, the paper is laid out as for the page as read:
// the rows left are all there in order, the pages hold as many rows as the
// page's own pages do, and the page count differs by the rows taken away.
void TestViewEditPaper::paperAfterEachKindOfEdit()
{
    QFETCH(QString, from);
    QFETCH(int, down);
    QFETCH(QString, typed);
    TestWorkDir wd;
    PaperRecorder rec;
    QDir().mkpath(wd.file("html"));
    QVERIFY(HtmlBody(longTitle, "Январь 2025 года", longRows(1200)));
    QPointer<CViewHtml> v = new CViewHtml(longTitle, "html", nullptr);
    v->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(v));
    std::unique_ptr<CViewHtml> closing(v.data());
    QTextEdit* edit = editor(v);
    // The page as read goes on paper alike for every row here.
    static QList<QStringList> unchanged;
    if (unchanged.isEmpty()) {
        QTest::mouseClick(v->findChild<QPushButton*>("m_PreviewButton"), Qt::LeftButton);
        unchanged = rec.pages;
    }

    if (from.isEmpty()) {
        // A click into the title, the page scrolled down, a click with
        // Shift into the 90th row.
        edit->setFocus();
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        const QTextCursor row = edit->document()->find("ТП-0089");
        QVERIFY(!row.isNull());
        const QRectF at = edit->document()->documentLayout()->blockBoundingRect(row.block());
        edit->verticalScrollBar()->setValue(qRound(at.top()) - 100);
        QApplication::processEvents();
        const QRect shown = edit->cursorRect(row);
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::ShiftModifier, shown.center());
        QVERIFY(edit->textCursor().hasSelection());
        QTest::keyClick(edit, Qt::Key_Delete);
    } else {
        v->findChild<QLineEdit*>("m_ValueFind")->setText(from);
        QTest::mouseClick(v->findChild<QPushButton*>("m_ActNext"), Qt::LeftButton);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Home);
    }
    for (int i = 0; i < down; ++i)
        QTest::keyClick(edit, Qt::Key_Down, Qt::ShiftModifier);
    if (down)
        QTest::keyClick(edit, Qt::Key_Delete);
    if (!typed.isEmpty())
        QTest::keyClicks(edit, typed);
    QVERIFY(edit->document()->isModified());
    QTest::mouseClick(v->findChild<QPushButton*>("m_PreviewButton"), Qt::LeftButton);
    const QList<QStringList> edited = rec.pages;
    // The rows far from the edit are not taken into the window for it.
    QVERIFY(!v->isComplete());

    // The page copied whole, as it stands, before its rows are all in.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    QTextDocument pasted;
    pasted.setHtml(QApplication::clipboard()->mimeData()->html());
    QVERIFY(!v->isComplete());

    // The rows the window holds, every one of them in.
    v->completePage();
    const auto names = [](const QString& text) {
        static const QRegularExpression name("ТП-\\d+");
        QStringList out;
        for (auto it = name.globalMatch(text); it.hasNext();)
            out << it.next().captured(0);
        return out;
    };
    const QStringList left = names(edit->document()->toPlainText());
    QCOMPARE(bodyRows(edited), left);
    QCOMPARE(names(copied), left);
    QCOMPARE(names(pasted.toPlainText()), left);
    if (!typed.isEmpty()) {
        QCOMPARE(copied.count(typed), 1);
        QCOMPARE(pasted.toPlainText().count(typed), 1);
    }
    if (!typed.isEmpty()) {
        int times = 0;
        for (const QStringList& page : edited)
            times += page.join(' ').count(typed);
        QCOMPARE(times, 1);
    }
    // As many rows a page as the page as read has, on the pages after the
    // edit; more where the user took the heading away.
    const auto rowsOn = [](const QStringList& page) { return bodyRows({page}).size(); };
    const bool heading = edit->document()->toPlainText().contains("Колонка");
    QVERIFY(edited.size() > 3);
    const int perPage = rowsOn(unchanged[unchanged.size() - 2]);
    const int gone = 1200 - left.size();
    if (heading) {
        QCOMPARE(rowsOn(edited[edited.size() - 2]), perPage);
        QVERIFY2(unchanged.size() - edited.size() >= gone / perPage - 1
                     && unchanged.size() - edited.size() <= gone / perPage + 1,
                 qPrintable(QString("%1 pages, as read %2, %3 rows gone").arg(edited.size()).arg(unchanged.size()).arg(gone)));
    } else {
        QVERIFY(rowsOn(edited[edited.size() - 2]) >= perPage);
        QVERIFY(rowsOn(edited[edited.size() - 2]) <= perPage + 3);
        QVERIFY2(unchanged.size() - edited.size() >= gone / perPage - 1,
                 qPrintable(QString("%1 pages, as read %2, %3 rows gone").arg(edited.size()).arg(unchanged.size()).arg(gone)));
    }
    // The heading stands on every later page while the page has it.
    for (int i = 1; i < edited.size(); ++i) {
        QCOMPARE(edited[i].last(), QString::number(i + 1));
        QCOMPARE(edited[i].first().startsWith("Колонка"), heading);
    }
}

// A letter typed into the heading leaves a heading: later pages repeat it.
void TestViewEditPaper::headingTypedIntoStillRepeats()
{
    TestWorkDir wd;
    PaperRecorder rec;
    QDir().mkpath(wd.file("html"));
    QVERIFY(HtmlBody(longTitle, "Январь 2025 года", longRows(1200)));
    QPointer<CViewHtml> v = new CViewHtml(longTitle, "html", nullptr);
    v->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(v));
    std::unique_ptr<CViewHtml> closing(v.data());
    QTextEdit* edit = editor(v);
    v->findChild<QLineEdit*>("m_ValueFind")->setText("Колонка");
    QTest::mouseClick(v->findChild<QPushButton*>("m_ActNext"), Qt::LeftButton);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "qz");
    QVERIFY(edit->document()->isModified());
    QTest::mouseClick(v->findChild<QPushButton*>("m_PreviewButton"), Qt::LeftButton);
    QVERIFY(rec.pages.size() > 3);
    for (int i = 1; i < rec.pages.size(); ++i)
        QVERIFY2(rec.pages[i].first().startsWith("Колонка"), qPrintable(rec.pages[i].first()));
}

VELMOR_TEST_MAIN_GUI(TestViewEditPaper)
#include "tst_vieweditpaper.moc"
