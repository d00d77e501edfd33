// The outage, reverse-flow and transit windows: their two lists, the saved
// variant tables and the calculations they start.

#include "busy.h"
#include "ctblrevers.h"
#include "ctbltranzit.h"
#include "ctblvarline.h"
#include "helper_reference.h"
#include "tablegrid.h"

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Also the column order of the outage table: the hidden id is column 0, the start time takes
// columns 4 to 6 and the end time 7 to 9.
const QStringList otklAttrs = {"id",    "NB",   "NE",    "name",  "Date1",
                               "Hour1", "Min1", "Date2", "Hour2", "Min2"};
// Also the column order of the reverse-flow table: the energies are columns 2 and 3, followed by
// day and hour of the start and of the end.
const QStringList reversAttrs = {"number", "name",  "enerP", "enerQ",
                                 "Date1",  "Hour1", "Date2", "Hour2"};

// Made for the searches: "ТП" and "тп" both occur, and 5 appears as part of a start node, in a
// name and as an end node, but nowhere in the third branch.
QByteArray branches()
{
    return tableXml("Branches", "Branch",
                    {"id=\"7\" NB=\"15\" NE=\"2\" name=\"ВЛ Лесная\" State=\"Вкл\"",
                     "id=\"8\" NB=\"2\" NE=\"3\" name=\"ТП-5 Т1\" State=\"Откл\"",
                     "id=\"9\" NB=\"3\" NE=\"4\" name=\"тп-9 ввод\" State=\"Вкл\"",
                     "id=\"10\" NB=\"4\" NE=\"5\" name=\"ТП-12\" State=\"Вкл\""});
}

// Generation: energies, a negative reactive one alone, none, no numbers.
QByteArray nodes()
{
    // Three of the five nodes count as generating and are offered by the windows: 1, 12 and 012.
    // The node with zero and blank and the one with "нет" and 0.0 are left out. 12 and 012 are
    // different nodes, so numbers must be compared as text.
    return tableXml("Nodes", "Node",
                    {"number=\"1\" name=\"ПС Северная\" WPg=\"3600.5\" WQg=\"0\"",
                     "number=\"2\" name=\"Нагрузка\" WPg=\"0\" WQg=\"\"",
                     "number=\"12\" name=\"ГЭС\" WPg=\"\" WQg=\"-40\"",
                     "number=\"3\" name=\"Без данных\" WPg=\"нет\" WQg=\"0.0\"",
                     "number=\"012\" name=\"пс южная\" WPg=\"10\" WQg=\"5\""});
}

QTableWidget* list(QWidget* w, const char* name)
{
    return w->findChild<QTableWidget*>(name);
}

// Each variant list of two entries over the network above, and the window
// of the list `file` ("lineotkl", "revers", "tranzit") on it.
std::unique_ptr<QWidget> twoEntryList(TestWorkDir& wd, const QString& file)
{
    // All the files are written before the window is made, because it reads them while being
    // constructed. The entries carry just their key, which is enough for a test that counts and
    // deletes rows.
    wd.write("vtv.xml", branches());
    wd.write("uzl.xml", nodes());
    wd.write("lineotkl.xml", tableXml("LineOtkl", "Branch", {"id=\"7\"", "id=\"8\""}));
    wd.write("revers.xml", tableXml("Revers", "Node", {"number=\"1\"", "number=\"12\""}));
    wd.write("tranzit.xml", tableXml("Tranzit", "Node", {"number=\"1\"", "number=\"12\""}));
    if (file == "lineotkl")
        return std::unique_ptr<QWidget>(new CTblVarLine(nullptr));
    if (file == "revers")
        return std::unique_ptr<QWidget>(new CTblRevers(nullptr));
    return std::unique_ptr<QWidget>(new CTblTranzit(nullptr));
}

// Object name of the table that holds the list; any file other than the first two is taken as
// transit.
const char* listTable(const QString& file)
{
    return file == "lineotkl" ? "LineOtkl" : file == "revers" ? "NodeRevers" : "NodeTranzit";
}

// Searches the way a user does, through the line and the button. The window remembers the last
// text and hit, so repeated calls with one text step from hit to hit.
void find(QWidget* w, const QString& text, const char* button = "FindLineButt")
{
    w->findChild<QLineEdit*>("LineFind")->setText(text);
    clickButton(w, button);
}

} // namespace

// The three windows share one pattern: a source list of network elements, a list of variants
// filled from it, and buttons to add, delete, save and calculate. What they have in common is
// tested with data rows naming the window, what differs in tests of their own. The calculation
// takes its list from the saved file, so the order of editing, saving and calculating matters.
class TestVariants : public QObject {
    Q_OBJECT
private slots:
    void outageLists();
    void outageAddSaveAndDelete();
    void outageSearchIsCaseSensitive();
    void outageEditFindsItsRowByBranchAndStart();
    void nonNumberTimesNeverReachTheFile();
    void reverseLists();
    void reverseSearchIgnoresCase();
    void transitListsNothingTwice();
    void emptiedListIsWrittenEmpty_data();
    void emptiedListIsWrittenEmpty();
    // QTest finds a data function by the name of its test, so sharing rows between tests takes a
    // forwarding function like this.
    void closingAsksBeforeDroppingEdits_data() { emptiedListIsWrittenEmpty_data(); }
    void closingAsksBeforeDroppingEdits();
    void calculationReadsTheSavedList_data();
    void calculationReadsTheSavedList();
    void calculationStartsOnce_data() { calculationReadsTheSavedList_data(); }
    void calculationStartsOnce();
    void failedCalculationShowsItsLog_data();
    void failedCalculationShowsItsLog();
};

void TestVariants::outageLists()
{
    TestWorkDir wd;
    wd.write("vtv.xml", branches());
    wd.write("lineotkl.xml",
             tableXml("LineOtkl", "Branch",
                      {"id=\"9\" NB=\"3\" NE=\"4\" name=\"тп-9 ввод\" Date1=\"2\" Hour1=\"8\" "
                       "Min1=\"30\" Date2=\"2\" Hour2=\"17\" Min2=\"0\""}));
    DialogRecorder rec;
    QWidget main;
    std::unique_ptr<CTblVarLine> w(new CTblVarLine(&main));
    QCOMPARE(rec.count(), 0);
    // The window does not keep the parent it was given, so main does not delete it and the
    // unique_ptr stays its sole owner.
    QCOMPARE(w->parentWidget(), nullptr);
    // Deleting itself on close would leave the unique_ptr with a dangling pointer.
    QVERIFY(!w->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(w->windowTitle(), QString("Отключение оборудования в расчетный период"));
    QCOMPARE(w->pos(), QPoint(100, 90));
    QCOMPARE(w->findChild<QLabel*>("label_2")->text(),
             "         Список ветвей" + QString(46, ' ')
                 + "Отключено (начало и конец периода отключения)");
    QTableWidget* view = list(w.get(), "LineView");
    QTableWidget* otkl = list(w.get(), "LineOtkl");
    QCOMPARE(view->rowCount(), 4);
    QCOMPARE(w->sourceGrid()->rowTexts(1), (QStringList{"8", "2", "3", "ТП-5 Т1", "Откл"}));
    QVERIFY(view->isColumnHidden(0));
    QVERIFY(otkl->isColumnHidden(0));
    QVERIFY(!view->isSortingEnabled() && !otkl->isSortingEnabled());
    QCOMPARE(w->varGrid()->rowTexts(0),
             (QStringList{"9", "3", "4", "тп-9 ввод", "2", "8", "30", "2", "17", "0"}));
    for (int c : {1, 2, 3, 4})
        QVERIFY(!cellOpensEditor(view, 0, c));
    QVERIFY(!cellOpensEditor(otkl, 0, 1));
    QVERIFY(!cellOpensEditor(otkl, 0, 2));
    // The name is the one editable cell before the times; the nodes identify the branch and stay
    // locked.
    QVERIFY(cellOpensEditor(otkl, 0, 3));
    // Day, hour and minute. The pattern repeats every three columns from column 4, so column 7 is
    // a day again: (7 - 4) % 3 = 0.
    const QList<QPair<double, double>> ranges = {{1, 31}, {0, 23}, {0, 59}};
    for (int c = 4; c <= 9; ++c) {
        double mn = -1, mx = -1;
        int dec = -1;
        QVERIFY(editorRange(otkl, 0, c, mn, mx, dec));
        QCOMPARE(mn, ranges[(c - 4) % 3].first);
        QCOMPARE(mx, ranges[(c - 4) % 3].second);
        QCOMPARE(dec, 0);
    }
    // Closing only hides it.
    QPointer<CTblVarLine> p = w.get();
    w->show();
    w->close();
    // Deferred deletion normally waits for the event loop. Forcing it here means that a window
    // which did ask to be deleted would be gone, and the QPointer null, by the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(p);
    QVERIFY(w->isHidden());
}

void TestVariants::outageAddSaveAndDelete()
{
    TestWorkDir wd;
    wd.write("vtv.xml", branches());
    DialogRecorder rec;
    CTblVarLine w(nullptr);
    QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file("lineotkl.xml")});
    QTableWidget* view = list(&w, "LineView");
    QTableWidget* otkl = list(&w, "LineOtkl");
    // No branch is selected yet, so the button adds nothing.
    clickButton(&w, "AddLine");
    QCOMPARE(otkl->rowCount(), 0);
    view->setCurrentCell(1, 3);
    clickButton(&w, "AddLine");
    // The same branch may be listed twice, since equipment can go out more than once in a period;
    // the transit list refuses duplicates.
    clickButton(&w, "AddLine");
    QCOMPARE(otkl->rowCount(), 2);
    QCOMPARE(otkl->currentRow(), 1);
    // The key, nodes and name come from the source row. Its state is not carried over, and the six
    // times start blank.
    QCOMPARE(w.varGrid()->rowTexts(1),
             (QStringList{"8", "2", "3", "ТП-5 Т1", "", "", "", "", "", ""}));
    QVERIFY(typeIntoCell(otkl, 0, 4, "5"));
    QVERIFY(typeIntoCell(otkl, 0, 5, "17"));

    rec.clear();
    rec.buttons << Dialogs::No;
    clickButton(&w, "SaveButton");
    QVERIFY(!wd.exists("lineotkl.xml"));
    rec.buttons << Dialogs::Yes;
    clickButton(&w, "SaveButton");
    // No message follows the save.
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Сохранить изменения?"}));
    const QByteArray file = wd.read("lineotkl.xml");
    QVERIFY(file.contains("<LineOtkl created=\""));
    // Times left blank are saved as empty attributes and do not hold up the save.
    QCOMPARE(xmlRows(file, "Branch", otklAttrs),
             (QVector<QStringList>{{"8", "2", "3", "ТП-5 Т1", "5", "17", "", "", "", ""},
                                   {"8", "2", "3", "ТП-5 Т1", "", "", "", "", "", ""}}));

    // Delete asks; without a current row it removes nothing.
    otkl->setCurrentCell(-1, -1);
    rec.clear();
    rec.buttons << Dialogs::Yes;
    clickButton(&w, "DelButton");
    // The question comes before the check for a current row, so it appears even when there is
    // nothing to delete.
    QCOMPARE(rec.texts(), QStringList{"Удалить запись?"});
    QCOMPARE(otkl->rowCount(), 2);
    otkl->setCurrentCell(0, 3);
    rec.buttons << Dialogs::No;
    clickButton(&w, "DelButton");
    QCOMPARE(otkl->rowCount(), 2);
    rec.buttons << Dialogs::Yes;
    clickButton(&w, "DelButton");
    QCOMPARE(otkl->rowCount(), 1);
}

// The list is edited here while another writer puts outages above it, one
// of the same branch at another start, and renames the edited outage: the
// edit lands on that outage alone, without a question.
void TestVariants::outageEditFindsItsRowByBranchAndStart()
{
    TestWorkDir wd;
    wd.write("vtv.xml", branches());
    // The start time is what tells two outages of one branch apart; the end time is left out so
    // that the edit below fills an empty cell.
    wd.write("lineotkl.xml",
             tableXml("LineOtkl", "Branch",
                      {"id=\"7\" NB=\"15\" NE=\"2\" name=\"ВЛ Лесная\" Date1=\"1\" Hour1=\"0\" Min1=\"0\"",
                       "id=\"8\" NB=\"2\" NE=\"3\" name=\"ТП-5 Т1\" Date1=\"1\" Hour1=\"0\" Min1=\"0\""}));
    DialogRecorder rec;
    CTblVarLine w(nullptr);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTableWidget* otkl = list(&w, "LineOtkl");
    QCOMPARE(w.varGrid()->text(1, 0), QString("8"));
    // Column 7 is the day on which the outage of branch 8 ends.
    QVERIFY(typeIntoCell(otkl, 1, 7, "10"));
    // Written behind the window's back: the edited outage moves from index 1 to index 3, and index
    // 2 now holds branch 8 with a start on day 3. Saving by position, or by branch alone, would
    // hit the wrong row.
    wd.write("lineotkl.xml",
             tableXml("LineOtkl", "Branch",
                      {"id=\"9\" NB=\"3\" NE=\"4\" name=\"тп-9 ввод\" Date1=\"2\" Hour1=\"0\" Min1=\"0\"",
                       "id=\"7\" NB=\"15\" NE=\"2\" name=\"ВЛ Лесная\" Date1=\"1\" Hour1=\"0\" Min1=\"0\"",
                       "id=\"8\" NB=\"2\" NE=\"3\" name=\"ТП-5 Т1\" Date1=\"3\" Hour1=\"0\" Min1=\"0\"",
                       "id=\"8\" NB=\"2\" NE=\"3\" name=\"ТП-5 Т1 ремонт\" Date1=\"1\" Hour1=\"0\" Min1=\"0\""}));
    rec.clear();
    rec.buttons << Dialogs::Yes;
    clickButton(&w, "SaveButton");
    QCOMPARE(rec.texts(), QStringList{"Сохранить изменения?"});
    // The 10 lands on branch 8 starting on day 1, hour 0, minute 0. The new name from the file
    // survives, because the save changes just the cell that was edited.
    QCOMPARE(xmlRows(wd.read("lineotkl.xml"), "Branch", otklAttrs),
             (QVector<QStringList>{{"9", "3", "4", "тп-9 ввод", "2", "0", "0", "", "", ""},
                                   {"7", "15", "2", "ВЛ Лесная", "1", "0", "0", "", "", ""},
                                   {"8", "2", "3", "ТП-5 Т1", "3", "0", "0", "", "", ""},
                                   {"8", "2", "3", "ТП-5 Т1 ремонт", "1", "0", "0", "10", "", ""}}));
    // After saving the window shows the merged list, with the two outages it did not know before.
    QCOMPARE(otkl->rowCount(), 4);
}

void TestVariants::outageSearchIsCaseSensitive()
{
    TestWorkDir wd;
    wd.write("vtv.xml", branches());
    wd.write("lineotkl.xml", tableXml("LineOtkl", "Branch", {}));
    DialogRecorder rec;
    CTblVarLine w(nullptr);
    QTableWidget* view = list(&w, "LineView");
    // тп: the name тп-9 only, not ТП-5.
    find(&w, "тп");
    QCOMPARE(view->currentRow(), 2);
    find(&w, "тп");
    // There is no second match: the search reports -1 and leaves the selection on the last hit.
    QCOMPARE(w.findRow(), -1);
    QCOMPARE(view->currentRow(), 2);
    // 5: the start node 15, the name ТП-5 and the end node 5; the id column
    // is not searched.
    for (int row : {0, 1, 3}) {
        find(&w, "5");
        QCOMPARE(view->currentRow(), row);
    }
    // The last hit stood in the last row: the next click starts at the top.
    find(&w, "5");
    QCOMPARE(view->currentRow(), 0);
    // Only the remembered text is lower-cased: тп after ТП, and ТП after
    // тп, go on after the previous hit instead of starting at the top.
    find(&w, "ТП");
    QCOMPARE(view->currentRow(), 1);
    find(&w, "тп");
    QCOMPARE(view->currentRow(), 2);
    find(&w, "ТП");
    QCOMPARE(view->currentRow(), 3);
    // 7 occurs only as an id, in the hidden column, so nothing is found.
    find(&w, "7");
    QCOMPARE(w.findRow(), -1);
}

// Time and energy cells read from a file may hold text; it is named before
// the save and written empty only when the user agrees.
void TestVariants::nonNumberTimesNeverReachTheFile()
{
    TestWorkDir wd;
    wd.write("uzl.xml", nodes());
    const QByteArray saved = tableXml(
        "Revers", "Node",
        {"number=\"1\" name=\"ПС Северная\" enerP=\"3600.5\" enerQ=\"0\" Date1=\"1\" Hour1=\"ноль\" "
         "Date2=\"1\" Hour2=\"5\""});
    wd.write("revers.xml", saved);
    DialogRecorder rec;
    CTblRevers w(nullptr);
    // No to the question about the text ends the save at once: the usual save question is not
    // asked and the file stays as it was.
    rec.buttons << Dialogs::No;
    clickButton(&w, "SaveButton");
    QCOMPARE(rec.count(), 1);
    QVERIFY2(rec.texts().first().contains("узел 1 \"ПС Северная\", столбец \"Час\": \"ноль\""),
             qPrintable(rec.texts().first()));
    QCOMPARE(wd.read("revers.xml"), saved);
    rec.clear();
    // Two answers, one for the cell that is no number and one for the save itself.
    rec.buttons << Dialogs::Yes << Dialogs::Yes;
    clickButton(&w, "SaveButton");
    // The hour that held "ноль" is written empty; the numbers around it are untouched.
    QCOMPARE(xmlRows(wd.read("revers.xml"), "Node", reversAttrs),
             (QVector<QStringList>{{"1", "ПС Северная", "3600.5", "0", "1", "", "1", "5"}}));
}

void TestVariants::reverseLists()
{
    TestWorkDir wd;
    wd.write("uzl.xml", nodes());
    // An empty list that exists, so opening the window raises no message about an absent file.
    wd.write("revers.xml", tableXml("Revers", "Node", {}));
    DialogRecorder rec;
    CTblRevers w(nullptr);
    QCOMPARE(w.windowTitle(), QString("Учет реверса в расчетный период"));
    QCOMPARE(w.parentWidget(), nullptr);
    QTableWidget* view = list(&w, "NodeView");
    QTableWidget* rev = list(&w, "NodeRevers");
    QCOMPARE(view->rowCount(), 3);
    // The order of the file is kept, and 012 keeps its leading zero.
    QCOMPARE(visibleColumn(view, 0), (QStringList{"1", "12", "012"}));
    for (int c : {0, 1, 2})
        QVERIFY(!cellOpensEditor(view, 0, c));
    view->setCurrentCell(0, 0);
    clickButton(&w, "AddNode");
    clickButton(&w, "AddNode");
    QCOMPARE(rev->rowCount(), 2);
    QCOMPARE(rev->currentRow(), 1);
    // The energies are taken over from the node's WPg and WQg as starting values and can be edited
    // afterwards.
    QCOMPARE(w.varGrid()->rowTexts(1),
             (QStringList{"1", "ПС Северная", "3600.5", "0", "", "", "", ""}));
    QVERIFY(!cellOpensEditor(rev, 0, 0));
    QVERIFY(!cellOpensEditor(rev, 0, 1));
    double mn = 0, mx = 0;
    int dec = -1;
    QVERIFY(editorRange(rev, 0, 3, mn, mx, dec));
    // Negative energy has to be allowed, as these lists describe flow in the reverse direction.
    QCOMPARE(mn, -99999990.0);
    QCOMPARE(mx, 99999999.0);
    QCOMPARE(dec, 0);
    QVERIFY(editorRange(rev, 0, 6, mn, mx, dec));
    QCOMPARE(mx, 31.0);
    QVERIFY(editorRange(rev, 0, 7, mn, mx, dec));
    QCOMPARE(mx, 23.0);
    QVERIFY(typeIntoCell(rev, 0, 2, "-120"));
    rec.buttons << Dialogs::Yes;
    clickButton(&w, "SaveButton");
    // The editor has no decimals, yet the row nobody edited is saved as 3600.5: rounding would
    // happen only through an edit.
    QCOMPARE(xmlColumn(wd.read("revers.xml"), "Node", "enerP"), (QStringList{"-120", "3600.5"}));
}

void TestVariants::reverseSearchIgnoresCase()
{
    TestWorkDir wd;
    wd.write("uzl.xml", nodes());
    wd.write("revers.xml", tableXml("Revers", "Node", {}));
    DialogRecorder rec;
    CTblRevers w(nullptr);
    QTableWidget* view = list(&w, "NodeView");
    // Lower-case letters find "ПС Северная" in row 0 and then "пс южная" in row 2, where the
    // outage search would tell them apart.
    find(&w, "пс");
    QCOMPARE(view->currentRow(), 0);
    find(&w, "пс");
    QCOMPARE(view->currentRow(), 2);
    // Numbers are searched too.
    find(&w, "12");
    QCOMPARE(view->currentRow(), 1);
    find(&w, "ГРЭС");
    // A text that is not found leaves the previous hit selected.
    QCOMPARE(view->currentRow(), 1);
}

void TestVariants::transitListsNothingTwice()
{
    TestWorkDir wd;
    wd.write("uzl.xml", nodes());
    // Node 55 is not in the network. It is listed all the same and is still there after the save,
    // so opening the window does not drop unknown entries.
    wd.write("tranzit.xml",
             tableXml("Tranzit", "Node",
                      {"number=\"12\" name=\"ГЭС\" enerP=\"\" enerQ=\"-40\"",
                       "number=\"55\" name=\"Снятый узел\" enerP=\"1\" enerQ=\"1\""}));
    DialogRecorder rec;
    CTblTranzit w(nullptr);
    QCOMPARE(w.windowTitle(), QString("Расчет без учета транзитных перетоков"));
    QTableWidget* view = list(&w, "NodeView");
    QTableWidget* tr = list(&w, "NodeTranzit");
    QCOMPARE(tr->rowCount(), 2);
    for (QTableWidget* t : {view, tr})
        for (int c = 0; c < 4; ++c)
            QVERIFY(!cellOpensEditor(t, 0, c));
    // 12 is listed already; 012 is another node.
    view->setCurrentCell(1, 0);
    clickButton(&w, "AddNode");
    QCOMPARE(tr->rowCount(), 2);
    view->setCurrentCell(2, 1);
    clickButton(&w, "AddNode");
    QCOMPARE(tr->rowCount(), 3);
    QCOMPARE(tr->currentRow(), 2);
    // Added on the strength of its number as text: compared as a number, 012 would equal the
    // listed 12 and be refused.
    QCOMPARE(w.varGrid()->rowTexts(2), (QStringList{"012", "пс южная", "10", "5"}));
    QCOMPARE(rec.count(), 0);
    rec.buttons << Dialogs::Yes;
    clickButton(&w, "SaveButton");
    QCOMPARE(xmlColumn(wd.read("tranzit.xml"), "Node", "number"),
             (QStringList{"12", "55", "012"}));
}

// The values are file names without their extension; they also choose the window and its table
// through twoEntryList and listTable.
void TestVariants::emptiedListIsWrittenEmpty_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("outages") << "lineotkl";
    QTest::newRow("reverse flows") << "revers";
    QTest::newRow("transit") << "tranzit";
}

// A list the user emptied and saved is empty on disk, so the calculation
// no longer counts the variants removed.
void TestVariants::emptiedListIsWrittenEmpty()
{
    QFETCH(QString, file);
    TestWorkDir wd;
    DialogRecorder rec;
    std::unique_ptr<QWidget> w = twoEntryList(wd, file);
    QTableWidget* t = list(w.get(), listTable(file));
    QCOMPARE(t->rowCount(), 2);
    while (t->rowCount()) {
        // Deleting needs a current row. Column 1 is used because the outage table hides column 0.
        t->setCurrentCell(0, 1);
        rec.buttons << Dialogs::Yes;
        clickButton(w.get(), "DelButton");
    }
    rec.clear();
    rec.buttons << Dialogs::Yes;
    clickButton(w.get(), "SaveButton");
    // The deletions were cleared from the recorder, so this is the save's own question, and
    // neither a warning about an empty table nor a confirmation follows it.
    QCOMPARE(rec.texts(), QStringList{"Сохранить изменения?"});
    const QByteArray saved = wd.read(file + ".xml");
    QVERIFY(saved.contains("created=\""));
    QCOMPARE(xmlCount(saved, file == "lineotkl" ? "Branch" : "Node"), 0);
    QVERIFY(wd.exists(file + ".bak"));
}

// A list with unsaved edits asks before its window closes: Отмена keeps the
// window, Да saves and closes.
void TestVariants::closingAsksBeforeDroppingEdits()
{
    QFETCH(QString, file);
    TestWorkDir wd;
    DialogRecorder rec;
    std::unique_ptr<QWidget> w = twoEntryList(wd, file);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // Nothing changed: it closes without a question.
    QVERIFY(w->close());
    QCOMPARE(rec.texts(), QStringList());
    // Closing merely hid the window, so the same object can be shown again.
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTableWidget* t = list(w.get(), listTable(file));
    t->setCurrentCell(0, 1);
    rec.buttons << Dialogs::Yes;
    clickButton(w.get(), "DelButton");
    rec.clear();
    rec.buttons << Dialogs::Cancel;
    QVERIFY(!w->close());
    QCOMPARE(rec.texts(), QStringList{"Сохранить изменения?"});
    QVERIFY(w->isVisible());
    // Cancel writes nothing: the file still has both entries although the window shows one.
    QCOMPARE(xmlCount(wd.read(file + ".xml"), file == "lineotkl" ? "Branch" : "Node"), 2);

    rec.clear();
    rec.buttons << Dialogs::Yes;
    // The edit survived the cancelled attempt, so closing again asks again; this time Да saves the
    // one remaining entry.
    QVERIFY(w->close());
    QCOMPARE(rec.texts(), QStringList{"Сохранить изменения?"});
    QCOMPARE(xmlCount(wd.read(file + ".xml"), file == "lineotkl" ? "Branch" : "Node"), 1);
}

namespace {

// What differs between the three calculations, so that one test body serves them all. make returns
// a new window that the caller owns, and it must be called after the files are written because the
// window reads them at once.
struct Method {
    QString listFile;
    std::function<QWidget*()> make;
    const char* list;
    QString page;
    QString unknownLine; // the task-log line of the list's row that names no element
};

// The key is the name of the data row; any other than the first two gives transit. The unknown
// elements Z9 and 99 must agree with the lists written by methodNetwork.
Method method(const QString& which)
{
    if (which == "outages")
        return {"lineotkl.xml",
                [] { return new CTblVarLine(nullptr); },
                "LineOtkl",
                "Расчет потерь электроэнергии с учетом отключений оборудования",
                "Ветви списка отключений отсутствуют в сети: Z9"};
    if (which == "reverse flows")
        return {"revers.xml",
                [] { return new CTblRevers(nullptr); },
                "NodeRevers",
                "Расчет потерь электроэнергии с учетом реверсивных перетоков",
                "Узлы списка реверсов отсутствуют в сети: 99"};
    return {"tranzit.xml",
            [] { return new CTblTranzit(nullptr); },
            "NodeTranzit",
            "Расчет потерь электроэнергии без учета транзитных перетоков",
            "Узлы списка транзитов отсутствуют в сети: 99"};
}

// The two-district network of the method tests, with lists naming an
// element that is not in it.
void methodNetwork(TestWorkDir& wd, const QString& kz)
{
    // QVERIFY leaves the function with a plain return when it fails, which is why this helper has
    // to return void.
    for (const char* f : {"vtv.xml", "uzl.xml", "region.xml", "distrkor.xml"})
        QVERIFY(wd.copyFixture(QString("methods/") + f, f));
    // kz decides the outcome: with "0.70" the calculations run through, with "0" they stop with an
    // error.
    writeSettings(wd, kz);
    // Each list has one entry, naming an element the network lacks. The calculation reports it in
    // task.log, and that line shows whether the entry was read from the file.
    wd.write("lineotkl.xml", tableXml("LineOtkl", "Branch",
                                      {"id=\"Z9\" NB=\"\" NE=\"\" name=\"\" Date1=\"5\" Hour1=\"0\" "
                                       "Min1=\"0\" Date2=\"5\" Hour2=\"0\" Min2=\"59\""}));
    wd.write("revers.xml", tableXml("Revers", "Node",
                                    {"number=\"99\" name=\"\" enerP=\"50\" enerQ=\"25\" Date1=\"4\" "
                                     "Hour1=\"0\" Date2=\"4\" Hour2=\"3\""}));
    wd.write("tranzit.xml", tableXml("Tranzit", "Node",
                                     {"number=\"99\" name=\"\" enerP=\"1\" enerQ=\"1\""}));
}

QStringList taskLog(const TestWorkDir& wd)
{
    // Split into lines so that contains() on the result compares a whole line and not a part of
    // one.
    return QString::fromUtf8(wd.read("task.log")).split('\n');
}

} // namespace

void TestVariants::calculationReadsTheSavedList_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("outages") << "outages";
    QTest::newRow("reverse flows") << "reverse flows";
    QTest::newRow("transit") << "transit";
}

// The row removed in the window counts until the list is saved.
void TestVariants::calculationReadsTheSavedList()
{
    QFETCH(QString, which);
    const Method m = method(which);
    TestWorkDir wd;
    methodNetwork(wd, "0.70");
    DialogRecorder rec;
    std::unique_ptr<QWidget> w(m.make());
    QTableWidget* t = list(w.get(), m.list);
    // The unknown element is listed although the network does not have it, so there is a row to
    // delete.
    QCOMPARE(t->rowCount(), 1);
    t->setCurrentCell(0, 1);
    rec.buttons << Dialogs::Yes;
    clickButton(w.get(), "DelButton");
    QCOMPARE(t->rowCount(), 0);

    rec.clear();
    clickButton(w.get(), "pushButton");
    QCOMPARE(rec.count("report"), 1);
    QCOMPARE(reportsOf(rec, m.page), 1);
    QVERIFY(wd.exists("html/" + m.page + ".html"));
    // The window is already empty, but the log still names the element: the file was read, not the
    // table.
    QVERIFY(taskLog(wd).contains(m.unknownLine));

    rec.buttons << Dialogs::Yes;
    clickButton(w.get(), "SaveButton");
    rec.clear();
    clickButton(w.get(), "pushButton");
    QCOMPARE(reportsOf(rec, m.page), 1);
    // Once the empty list is saved the line is gone, which also shows that the log does not keep
    // the lines of the run before.
    QVERIFY(!taskLog(wd).contains(m.unknownLine));
}

void TestVariants::failedCalculationShowsItsLog_data()
{
    calculationReadsTheSavedList_data();
}

// A method that stops opens task.log, which says why, never the page of an
// earlier calculation, which stays as it was.
void TestVariants::failedCalculationShowsItsLog()
{
    QFETCH(QString, which);
    const Method m = method(which);
    TestWorkDir wd;
    // With kz at 0 the calculation stops before it writes a page.
    methodNetwork(wd, "0");
    QDir(wd.path()).mkpath("html");
    wd.write("html/" + m.page + ".html", "<html>прежний расчет</html>");
    DialogRecorder rec;
    std::unique_ptr<QWidget> w(m.make());
    // Drops whatever was recorded while the window opened, so that the counts below belong to the
    // calculation alone.
    rec.clear();
    clickButton(w.get(), "pushButton");
    QCOMPARE(rec.count("report"), 1);
    QCOMPARE(reportsOf(rec, "task.log"), 1);
    // The earlier page stays on disk unchanged; it is just not opened as the result.
    QCOMPARE(wd.read("html/" + m.page + ".html"), QByteArray("<html>прежний расчет</html>"));
    QVERIFY(taskLog(wd).contains("*** Ошибка расчета ***"));
}

// A second click waiting behind the first starts nothing; the regimes of
// the method show in the window "Расчет" (transit has one regime, no steps).
void TestVariants::calculationStartsOnce()
{
    QFETCH(QString, which);
    const Method m = method(which);
    TestWorkDir wd;
    methodNetwork(wd, "0.70");
    DialogRecorder rec;
    std::unique_ptr<QWidget> w(m.make());
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto* button = w->findChild<QAbstractButton*>("pushButton");
    QVERIFY(button);
    rec.clear();
    // The delay is a static shared by all tests, so it is put back after use. At 0 the progress
    // window appears even for a calculation this short. No check may stand between setting and
    // restoring it: a failed one returns from the test and would leave 0 behind for the next.
    const int keep = CalcBusy::progressDelay;
    CalcBusy::progressDelay = 0;
    postClick(button);
    postClick(button);
    QCoreApplication::processEvents();
    CalcBusy::progressDelay = keep;
    QCoreApplication::processEvents();
    QCOMPARE(rec.count("report"), 1);
    QCOMPARE(reportsOf(rec, m.page), 1);

    QStringList shown;
    // Keeps the progress entries alone, as title and text joined by a bar, so that one prefix
    // comparison covers both.
    for (const RecordedDialog& d : rec.dialogs)
        if (d.kind == "progress")
            shown << d.title + "|" + d.text;
    if (which == "transit") {
        QVERIFY(shown.isEmpty());
        QCOMPARE(rec.progressEnds, 0);
    } else {
        const QString caption = which == "outages" ? "с учетом отключений оборудования"
                                                   : "с учетом реверсивных перетоков";
        QVERIFY(!shown.isEmpty());
        // The first regime shown must be number 1; the total after it is left open, as it depends
        // on the list and the network.
        QVERIFY2(shown.first().startsWith("Расчет|" + caption + ": режим 1 из "), qPrintable(shown.first()));
        // One end for one calculation: the second click must not have opened a progress window of
        // its own.
        QCOMPARE(rec.progressEnds, 1);
    }
    QVERIFY(!QGuiApplication::overrideCursor());
}

VELMOR_TEST_MAIN_GUI(TestVariants)
#include "tst_variants.moc"
