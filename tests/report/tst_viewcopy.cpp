// The report viewer's edits and copies: what they take in and what a paste
// gets.

#include "helper_viewpages.h"


using namespace viewpages;

class TestViewCopy : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        cleanupViewers();
    }
    void actionsTakeInWholePage_data();
    void actionsTakeInWholePage();
    void editsTakeInOnlyWhatTheyReach_data();
    void editsTakeInOnlyWhatTheyReach();
    void copyReadsAsWholePage_data();
    void copyReadsAsWholePage();
    void typingAtEndGoesAfterWholePage();
};

void TestViewCopy::actionsTakeInWholePage_data()
{
    QTest::addColumn<QString>("action");
    for (const char* a : {"copy menu", "type over all", "paste over all"})
        QTest::newRow(a) << QString(a);
}

void TestViewCopy::actionsTakeInWholePage()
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

void TestViewCopy::editsTakeInOnlyWhatTheyReach_data()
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
void TestViewCopy::editsTakeInOnlyWhatTheyReach()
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

void TestViewCopy::copyReadsAsWholePage_data()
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

void TestViewCopy::copyReadsAsWholePage()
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

void TestViewCopy::typingAtEndGoesAfterWholePage()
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

VELMOR_TEST_MAIN_GUI(TestViewCopy)
#include "tst_viewcopy.moc"
