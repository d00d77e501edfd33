/*
 * Drives the node table window through its own buttons, cells and combos, and checks what it
 * shows, asks and writes to uzl.xml. A test first lays out a work directory, then a
 * DialogRecorder, then a Win, because the window reads its file, and may report on it, while it is
 * being constructed. Answers go into rec.buttons before the click or save that will ask for them;
 * with nothing queued a question is answered No. After a save the file is read back and compared
 * by column, and where a save must be refused the bytes are compared with those taken before it.
 */
#include "ctblnodes.h"
#include "helper_tables.h"
#include "nettables.h"
#include "safefile.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// Owns one window for the length of a test. The table pointer is borrowed from the window and dies
// with it. The window carries WA_DeleteOnClose, so a test must not close it and let events run:
// the unique_ptr would then hold a deleted object.
struct Win {
    std::unique_ptr<CDlgTblNodes> w;
    QTableWidget* table = nullptr;
    explicit Win(QWidget* main = nullptr) : w(new CDlgTblNodes(main))
    {
        table = w->findChild<QTableWidget*>("tableWgt");
    }
    // Finds the button by object name, and an unknown name gives a null pointer and a crash rather
    // than a failed check. click() emits its signals before it returns, so an answer to a question
    // raised by the click has to be queued beforehand.
    void click(const char* name) { w->findChild<QAbstractButton*>(name)->click(); }
    // Reads through the grid and not through the table item, so a combo column answers too: column
    // 3 gives the text of the entry shown.
    QString cell(int r, int c) const { return w->grid()->text(r, c); }
    QComboBox* unom() const { return w->findChild<QComboBox*>("UNOMcombo"); }
    // Sets the text and presses the button once. Calling it again with the same text steps on to
    // the next hit, which the search test relies on.
    void find(const QString& t)
    {
        w->findChild<QLineEdit*>("LineFind")->setText(t);
        click("FindButton");
    }
};

// Wraps ready attribute strings into a whole uzl.xml document; an empty list gives a file with a
// root and no rows.
QByteArray nodesXml(const QStringList& rows) { return tableXml("Nodes", "Node", rows); }

// Builds the attributes of one node. The name follows from the number, so node 2 is "Узел 2", and
// later checks count on that. Nothing is escaped, and extra must already be in the form
// key="value".
QString node(const QString& number, const QString& unom, const QString& extra = QString())
{
    return "number=\"" + number + "\" name=\"Узел " + number + "\" Unom=\"" + unom + "\" " + extra;
}

} // namespace

// QtTest runs the private slots as tests; a slot whose name ends in _data only supplies the rows
// for the test of the same name.
class TestNodes : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row. A hook left over from
    // failedWriteIsNotReportedAsSaved would make later saves of uzl.xml fail as well.
    void init() { SafeFile::setFailHook(nullptr); }
    void loadsInFileOrder();
    void formAndColumns();
    void missingFileGivesOneNewRow();
    void voltageFilter_data();
    void voltageFilter();
    void addedRowKeepsVisibilityUntilNextChoice();
    void addNumbersAfterLargestIncludingHidden();
    void copyTakesEveryColumnAndNextNumber();
    void copyWithoutCurrentRowDoesNothing();
    void deleteAsksFirst();
    void searchStepsWrapsAndSkipsHidden();
    void searchInEmptyTable();
    void numberingToggle();
    void printShowsStoredFile();
    void saveDeclinedTouchesNothing();
    void saveWritesEveryRowInOrder();
    void saveOfEmptyTableIsRefusedByStore();
    void failedWriteIsNotReportedAsSaved();
    void editedNumbersAreSavedPlain();
    void editorOpensAtTheCellAsItIs();
    void nonNumbersAreNeverWritten();
    void commaCellIsANumber();
    void damagedFileAsksBeforeReplacing();
    void sortingKeepsFilterAndCombos();
    void typeKeptUnlessChosen_data();
    void typeKeptUnlessChosen();
    void keyTypedTwiceRefusedOnEveryWay_data();
    void keyTypedTwiceRefusedOnEveryWay();
};

void TestNodes::loadsInFileOrder()
{
    TestWorkDir wd({"tables/uzl.xml"});
    wd.copyFixture("tables/uzl.xml", "uzl.xml");
    DialogRecorder rec;
    Win n;
    // A sound file loads without a single message.
    QCOMPARE(rec.count(), 0);
    QCOMPARE(n.table->rowCount(), 5);
    QStringList numbers;
    QStringList types;
    for (int r = 0; r < 5; ++r) {
        numbers << n.cell(r, 0);
        types << n.cell(r, 3);
    }
    // The order is that of the file; a sort by numeric value would put 5 and 17 first.
    QCOMPARE(numbers, (QStringList{"101", "102", "17", "201", "5"}));
    // "OУ" with a Latin O is no type: shown as "" (a save keeps its text).
    QCOMPARE(types, (QStringList{"БУ", "", "ОУ", "", ""}));
    QCOMPARE(n.cell(1, 5), QString("112.50"));
    // Column 21 is among the hidden ones below, yet it is loaded like the others, so a save can
    // write it back.
    QCOMPARE(n.cell(1, 21), QString("М-77"));
    QVERIFY(n.w->grid()->isChoiceColumn(3));
    QCOMPARE(n.w->grid()->choiceItems(3).size(), 3);
    // Of the 22 columns, 0 to 13 are shown and 14 to 21 hidden.
    for (int c = 0; c < 22; ++c)
        QCOMPARE(n.table->isColumnHidden(c), c >= 14);
    // The filter stands at its first entry after loading, and no row of this fixture is hidden by
    // it.
    QCOMPARE(visibleColumn(n.table, 0).size(), 5);
}

void TestNodes::formAndColumns()
{
    TestWorkDir wd;
    wd.copyFixture("tables/uzl.xml", "uzl.xml");
    DialogRecorder rec;
    Win n;
    QCOMPARE(n.w->windowTitle(), QString("Информация об узлах"));
    QCOMPARE(n.w->objectName(), QString("CDlgTblNodes"));
    QVERIFY(n.w->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(n.w->pos(), QPoint(100, 60));
    QVERIFY(!n.table->verticalHeader()->isVisible() || n.table->verticalHeader()->isHidden());
    QVERIFY(n.w->findChild<QCheckBox*>("CounterHide")->isChecked());
    QVERIFY(n.table->isSortingEnabled());
    QVERIFY(n.table->alternatingRowColors());
    QCOMPARE(n.table->columnCount(), 22);
    QCOMPARE(n.table->horizontalHeaderItem(4)->text(), QString("Uном"));
    QCOMPARE(n.table->horizontalHeaderItem(11)->text(), QString("Qмах"));
    QCOMPARE(n.table->horizontalHeaderItem(7)->toolTip(), QString("Реактивная нагрузка, мвар"));
    QCOMPARE(n.table->horizontalHeaderItem(21)->toolTip(), QString("Номер счетчика для задания энергии"));
    QStringList items;
    for (int i = 0; i < n.unom()->count(); ++i)
        items << n.unom()->itemText(i);
    // The combo lists U_spr in its own order. The other tests choose by position, so an entry
    // inserted in that list shifts their numbers: 5 is 35 kV and 7 is 110 kV here.
    QCOMPARE(items, U_spr);
    QCOMPARE(n.unom()->currentIndex(), 0);
    const QList<QPair<QString, QString>> tips = {
        {"SaveButton", "Сохранить изменения"}, {"PrintButton", "Отчет"},
        {"CopyButton", "Сделать копию"},        {"AddButton", "Добавить узел"},
        {"DelButton", "Удалить узел"},          {"FindButton", "Найти по номеру или названию"}};
    for (const auto& t : tips) {
        auto* b = n.w->findChild<QPushButton*>(t.first);
        QVERIFY2(b, qPrintable(t.first));
        QCOMPARE(b->toolTip(), t.second);
        // Enter in a cell editor must never press a button of the strip.
        QVERIFY(!b->autoDefault());
    }
}

// Without a file the window reports the full path once and still opens usable, with one row
// numbered 1 whose name and type are blank.
void TestNodes::missingFileGivesOneNewRow()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Win n;
    QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file("uzl.xml")});
    QCOMPARE(n.table->rowCount(), 1);
    QCOMPARE(n.cell(0, 0), QString("1"));
    QCOMPARE(n.cell(0, 3), QString(""));
    QCOMPARE(n.cell(0, 1), QString(""));
}

void TestNodes::voltageFilter_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("Все") << 0 << QStringList{"35", "45", "17.5", "7.5", "110", "899"};
    QTest::newRow("6 кВ") << 1 << QStringList{};
    QTest::newRow("15 кВ") << 3 << QStringList{"17.5"};
    QTest::newRow("20 кВ") << 4 << QStringList{"17.5"};
    QTest::newRow("35 кВ") << 5 << QStringList{"35"};
    QTest::newRow("110 кВ") << 7 << QStringList{"110"};
    QTest::newRow("500 кВ") << 11 << QStringList{};
}

void TestNodes::voltageFilter()
{
    QFETCH(int, index);
    QFETCH(QStringList, shown);
    TestWorkDir wd;
    wd.write("uzl.xml", nodesXml({node("1", "0"), node("2", ""), node("3", "абв"), node("4", "900"),
                                  node("5", "35"), node("6", "45"), node("7", "17.5"),
                                  node("8", "7.5"), node("9", "110"), node("10", "899")}));
    DialogRecorder rec;
    Win n;
    // For index 0 this call does nothing, since the combo already stands there and signals only a
    // real change; the detour below makes the filter run.
    n.unom()->setCurrentIndex(index);
    if (index == 0) { // a change away and back applies "Все" through the combo
        n.unom()->setCurrentIndex(1);
        n.unom()->setCurrentIndex(0);
    }
    QCOMPARE(visibleColumn(n.table, 4), shown);
}

// The filter is applied when a class is chosen, not when a row is added. Otherwise a new row,
// which has no 110 kV voltage yet, would vanish before the user could fill it in.
void TestNodes::addedRowKeepsVisibilityUntilNextChoice()
{
    TestWorkDir wd;
    wd.write("uzl.xml", nodesXml({node("1", "110"), node("2", "35")}));
    DialogRecorder rec;
    Win n;
    n.unom()->setCurrentIndex(7);
    QCOMPARE(visibleColumn(n.table, 0), QStringList{"1"});
    n.click("AddButton");
    // Row 2 is new and visible although the 110 kV filter is on. Its number is 3, one more than
    // the hidden node 2.
    QCOMPARE(visibleColumn(n.table, 0), (QStringList{"1", "3"}));
    QCOMPARE(n.table->currentRow(), 2);
    // Choosing 7 again directly would signal nothing, so the test goes through another class to
    // have the filter applied anew.
    n.unom()->setCurrentIndex(5);
    n.unom()->setCurrentIndex(7);
    QCOMPARE(visibleColumn(n.table, 0), QStringList{"1"});
}

void TestNodes::addNumbersAfterLargestIncludingHidden()
{
    TestWorkDir wd;
    // The largest number, 17, sits on a row the filter will hide, and "x" is no number at all. The
    // next number must be 17 + 1 = 18: a search over visible rows only would start from 9.5.
    wd.write("uzl.xml", nodesXml({node("3", "110"), node("17", "35"), node("9.5", "110"),
                                  node("x", "110")}));
    DialogRecorder rec;
    Win n;
    n.unom()->setCurrentIndex(7); // hides 17
    n.click("AddButton");
    QCOMPARE(n.table->rowCount(), 5);
    QCOMPARE(n.cell(4, 0), QString("18"));

    // A file with a root but no rows also opens with one row numbered 1, and adding goes on from
    // there. The second directory has to exist before its window, which reads on construction.
    TestWorkDir empty;
    empty.write("uzl.xml", nodesXml({}));
    Win e;
    QCOMPARE(e.table->rowCount(), 1);
    QCOMPARE(e.cell(0, 0), QString("1"));
    e.click("AddButton");
    QCOMPARE(e.cell(1, 0), QString("2"));
}

void TestNodes::copyTakesEveryColumnAndNextNumber()
{
    TestWorkDir wd;
    wd.copyFixture("tables/uzl.xml", "uzl.xml");
    DialogRecorder rec;
    Win n;
    const QStringList source = n.w->grid()->rowTexts(2); // 17, ОУ, energies
    n.table->setCurrentCell(2, 1);
    n.click("CopyButton");
    QCOMPARE(n.table->rowCount(), 6);
    QStringList copy = n.w->grid()->rowTexts(5);
    // The copy gets the largest number plus one, 201 + 1 = 202, not the number after its source,
    // 17.
    QCOMPARE(copy[0], QString("202"));
    QCOMPARE(copy[3], QString("ОУ"));
    // Putting the source number back leaves the number as the only difference allowed, so one
    // comparison covers the rest of the row.
    copy[0] = source[0];
    QCOMPARE(copy, source);
    QCOMPARE(n.w->grid()->rowTexts(2), source);
    QCOMPARE(n.table->currentRow(), 5);
    // The copy's type is its own.
    n.w->grid()->setChoiceIndex(5, 3, 0);
    QCOMPARE(n.w->grid()->text(2, 3), QString("ОУ"));
}

void TestNodes::copyWithoutCurrentRowDoesNothing()
{
    TestWorkDir wd;
    wd.copyFixture("tables/uzl.xml", "uzl.xml");
    DialogRecorder rec;
    Win n;
    // Leaves the table without a current cell, so there is nothing to copy from.
    n.table->setCurrentItem(nullptr);
    n.click("CopyButton");
    QCOMPARE(n.table->rowCount(), 5);
    // Doing nothing must also leave sorting switched on, as it was before the click.
    QVERIFY(n.table->isSortingEnabled());
}

void TestNodes::deleteAsksFirst()
{
    TestWorkDir wd;
    wd.copyFixture("tables/uzl.xml", "uzl.xml");
    DialogRecorder rec;
    Win n;
    n.table->setCurrentCell(1, 1);
    // No answer is queued, so the question gets No and the row stays. The question must also offer
    // No as its default button, so that a stray Enter deletes nothing.
    n.click("DelButton"); // default answer: No
    QCOMPARE(n.table->rowCount(), 5);
    QCOMPARE(rec.texts(), QStringList{"Удалить запись?"});
    QCOMPARE(rec.titles(), QStringList{"Удаление"});
    QCOMPARE(rec.dialogs.last().defaultButton, int(Dialogs::No));
    rec.buttons << Dialogs::Yes;
    n.click("DelButton");
    QCOMPARE(n.table->rowCount(), 4);
    // Row 1 held node 102; once it is gone, node 17 moves up into its place.
    QCOMPARE(n.cell(1, 0), QString("17"));
}

// The search ignores case and steps from hit to hit: rows 1 and 2, then -1 for the end, then row 1
// again. The miss between the last hit and the first tells the user the round is complete, and it
// comes without a dialog.
void TestNodes::searchStepsWrapsAndSkipsHidden()
{
    TestWorkDir wd;
    wd.copyFixture("tables/uzl.xml", "uzl.xml");
    DialogRecorder rec;
    Win n;
    // "подстанция аб" (row 1) and "ПС Аб-2" (row 2) contain "аб".
    n.find("АБ");
    QCOMPARE(n.table->currentRow(), 1);
    n.find("АБ");
    QCOMPARE(n.table->currentRow(), 2);
    n.find("АБ");
    QCOMPARE(n.w->grid()->findRow(), -1);
    n.find("АБ");
    QCOMPARE(n.w->grid()->findRow(), 1);
    // By number too.
    n.find("20");
    QCOMPARE(n.w->grid()->findRow(), 3);
    // A row hidden by the filter is never a hit.
    n.unom()->setCurrentIndex(7);
    // The one name with "аб-" is that of node 17, and the 110 kV filter leaves only 101 and 102
    // visible, so the search must come back with -1.
    n.find("аб-");
    QCOMPARE(n.w->grid()->findRow(), -1);
    QCOMPARE(rec.count(), 0);
}

void TestNodes::searchInEmptyTable()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Win n;
    // Queued only now, when the missing-file message is past, so that the Yes is there for the
    // delete question.
    rec.buttons << Dialogs::Yes;
    n.table->setCurrentCell(0, 0);
    n.click("DelButton");
    // Deleting the last row leaves the table truly empty; no fresh row is put in its place, unlike
    // on loading.
    QCOMPARE(n.table->rowCount(), 0);
    n.find("1");
    QCOMPARE(n.w->grid()->findRow(), -1);
}

void TestNodes::numberingToggle()
{
    TestWorkDir wd;
    wd.copyFixture("tables/uzl.xml", "uzl.xml");
    DialogRecorder rec;
    Win n;
    // isVisible() is false for every child of a window that is not shown, so without this call the
    // two states of the header could not be told apart.
    n.w->show();
    QVERIFY(!n.table->verticalHeader()->isVisible());
    // The box starts out checked, which means numbers hidden; the first click unchecks it and
    // shows them.
    n.click("CounterHide");
    QVERIFY(n.table->verticalHeader()->isVisible());
    n.click("CounterHide");
    QVERIFY(!n.table->verticalHeader()->isVisible());
}

void TestNodes::printShowsStoredFile()
{
    TestWorkDir wd;
    wd.copyFixture("tables/uzl.xml", "uzl.xml");
    DialogRecorder rec;
    // Starts with the value the test does not want, so the last check fails if the report callback
    // is never called.
    bool asHtml = true;
    rec.onReport = [&](const QString&, bool isHtml) { asHtml = isHtml; };
    Win n;
    n.click("PrintButton");
    QCOMPARE(reportsOf(rec, "uzl.xml"), 1);
    QVERIFY(!asHtml);
}

void TestNodes::saveDeclinedTouchesNothing()
{
    TestWorkDir wd;
    wd.copyFixture("tables/uzl.xml", "uzl.xml");
    wd.copyFixture("tables/vtv.xml", "vtv.xml");
    const QByteArray before = wd.read("uzl.xml");
    DialogRecorder rec;
    Win n;
    // Gives the window an unsaved change, so that there is something a wrongly performed save
    // would write.
    n.click("AddButton");
    rec.buttons << Dialogs::No;
    // slot_saveNodes() returns true when the rows were not written, here because the user said No,
    // and false when they were. The save tests below read its result in this sense.
    QVERIFY(n.w->slot_saveNodes());
    QCOMPARE(wd.read("uzl.xml"), before);
    QVERIFY(!wd.exists("uzl.bak"));
    QVERIFY(!rec.texts().contains("Данные сохранены"));
}

void TestNodes::saveWritesEveryRowInOrder()
{
    TestWorkDir wd;
    wd.copyFixture("tables/uzl.xml", "uzl.xml");
    wd.copyFixture("tables/vtv.xml", "vtv.xml");
    const QByteArray before = wd.read("uzl.xml");
    DialogRecorder rec;
    Win n;
    n.unom()->setCurrentIndex(7); // rows of other classes hidden, saved all the same
    // Entry 2 of the type column is "БУ". It goes to row 1, whose type was shown blank, and is the
    // one difference expected in the file.
    n.w->grid()->setChoiceIndex(1, 3, 2);
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QVERIFY(!n.w->slot_saveNodes());

    // The question, then the check on the rows to be written (101 is a
    // balancing node without generation), then the confirmation.
    QCOMPARE(rec.dialogs.size(), 3);
    QCOMPARE(rec.dialogs[1].kind, QString("report"));
    // Three dialogs were recorded but only two texts: the report in the middle is not part of
    // texts().
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Данные сохранены"}));
    QCOMPARE(rec.titles(), (QStringList{"Сохранение", "Информация"}));
    // The backup holds the bytes of the file as it was before this save.
    QCOMPARE(wd.read("uzl.bak"), before);

    const QByteArray saved = wd.read("uzl.xml");
    QVERIFY(saved.contains("<Nodes created="));
    QVERIFY(saved.contains("modeling_authority=\"TARNO\""));
    const auto rows = xmlRows(saved, "Node", attrUzl);
    const auto old = xmlRows(before, "Node", attrUzl);
    QCOMPARE(rows.size(), 5);
    for (int r = 0; r < 5; ++r) {
        // Each row is compared with itself as read before the save, over all the attributes in
        // attrUzl. Anything lost, reordered or reformatted in a cell nobody touched therefore
        // shows up here.
        QStringList expect = old[r];
        if (r == 1)
            expect[3] = "БУ";
        // row 3: the Latin "OУ" nobody chose over is kept as it is
        QCOMPARE(rows[r], expect);
    }
}

void TestNodes::saveOfEmptyTableIsRefusedByStore()
{
    TestWorkDir wd;
    wd.write("uzl.xml", nodesXml({node("1", "110")}));
    wd.copyFixture("tables/vtv.xml", "vtv.xml");
    // A backup from an earlier time, planted to show that the refusal comes before the backup is
    // replaced. Otherwise a refused save would still cost the user the older copy.
    wd.write("uzl.bak", "old backup");
    const QByteArray before = wd.read("uzl.xml");
    DialogRecorder rec;
    Win n;
    rec.buttons << Dialogs::Yes;
    n.table->setCurrentCell(0, 0);
    // Removes the only row, so the save has nothing to write. The recorder is then cleared, and
    // the list of texts below holds the save's messages alone.
    n.click("DelButton");
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QVERIFY(n.w->slot_saveNodes());
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Пустая таблица -uzl"}));
    QCOMPARE(wd.read("uzl.xml"), before);
    QCOMPARE(wd.read("uzl.bak"), QByteArray("old backup"));
}

void TestNodes::failedWriteIsNotReportedAsSaved()
{
    TestWorkDir wd;
    wd.copyFixture("tables/uzl.xml", "uzl.xml");
    wd.copyFixture("tables/vtv.xml", "vtv.xml");
    const QByteArray before = wd.read("uzl.xml");
    DialogRecorder rec;
    Win n;
    // Makes writes to a path ending in uzl.xml fail. It is set after the window has loaded, and
    // init() removes it before the next test.
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("uzl.xml"); });
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QVERIFY(n.w->slot_saveNodes());
    // The write error takes the place of "Данные сохранены", and the result is true, as with any
    // save that wrote nothing.
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Невозможно создать файл -" + wd.file("uzl.xml")}));
    QCOMPARE(wd.read("uzl.xml"), before);
}

void TestNodes::editedNumbersAreSavedPlain()
{
    TestWorkDir wd;
    // The stored texts differ from their shortest form on purpose: "112.50" would become 112.5 and
    // "12.34567" would lose digits if the save reformatted every cell instead of only those
    // edited.
    wd.write("uzl.xml", nodesXml({node("1", "110.0", "U=\"112.50\" Pn=\"12.34567\" Qn=\"0.50\"")}));
    wd.write("vtv.xml", tableXml("Branches", "Branch", {"NB=\"1025\" NE=\"2\""}));
    DialogRecorder rec;
    Win n;
    n.w->show();
    QVERIFY(typeIntoCell(n.table, 0, 4, "35"));    // Uном, 2 decimals
    // Opens the editor and leaves it with Enter, typing nothing. A commit that took the editor's
    // rounded value would cut 12.34567 short.
    QVERIFY(enterThroughCell(n.table, 0, 6));      // Pнагр, more decimals than kept: untouched
    QVERIFY(typeIntoCell(n.table, 0, 7, "0.50"));  // Qнагр 0.50 -> 0.5
    QVERIFY(typeIntoCell(n.table, 0, 0, "1025"));  // number, no decimals
    QCOMPARE(rec.count(), 0);
    // A typed number is held as a double and not as text, so the cell has a numeric value to be
    // sorted by.
    QCOMPARE(n.table->item(0, 4)->data(Qt::EditRole).userType(), int(QMetaType::Double));
    QCOMPARE(n.cell(0, 4), QString("35"));
    rec.buttons << Dialogs::Yes;
    n.w->slot_saveNodes();
    const auto rows = xmlRows(wd.read("uzl.xml"), "Node", attrUzl);
    QCOMPARE(rows.size(), 1);
    // Whole numbers go out as bare digits, without decimals or a thousands separator.
    QCOMPARE(rows[0][0], QString("1025"));
    QCOMPARE(rows[0][4], QString("35"));
    QCOMPARE(rows[0][5], QString("112.50")); // never edited: as loaded
    QCOMPARE(rows[0][6], QString("12.34567"));
    QCOMPARE(rows[0][7], QString("0.5"));
}

// An editor limited to a range would normally open at the nearest value it allows, for example 0
// for a stored -5, and Enter would then write that over the user's data. The editor has to start
// from the stored text, even when that is out of range or no number.
void TestNodes::editorOpensAtTheCellAsItIs()
{
    TestWorkDir wd;
    wd.write("uzl.xml", nodesXml({node("1", "-5", "Pn=\"abc\" Pg=\"123456\" Qn=\"0.50\"")}));
    DialogRecorder rec;
    Win n;
    n.w->show();
    QCOMPARE(editorStartText(n.table, 0, 4), QString("-5"));     // 0 .. 999.99
    QCOMPARE(editorStartText(n.table, 0, 6), QString("abc"));    // no number
    QCOMPARE(editorStartText(n.table, 0, 8), QString("123456")); // above the maximum
    QCOMPARE(editorStartText(n.table, 0, 7), QString("0.50"));
    // Leaving them with Enter changes nothing and says nothing.
    for (int c : {4, 6, 8})
        QVERIFY(enterThroughCell(n.table, 0, c));
    QCOMPARE(rec.count(), 0);
    QCOMPARE(n.cell(0, 4), QString("-5"));
    QCOMPARE(n.cell(0, 6), QString("abc"));
    QCOMPARE(n.cell(0, 8), QString("123456"));
}

// A stored "1,5" is 1.5 to every reader of the file: the save names no
// cell and keeps the text.
void TestNodes::commaCellIsANumber()
{
    TestWorkDir wd;
    wd.write("uzl.xml", nodesXml({node("1", "110"), node("2", "110", "Pn=\"1,5\"")}));
    wd.write("vtv.xml", tableXml("Branches", "Branch", {"NB=\"1\" NE=\"2\""}));
    DialogRecorder rec;
    Win n;
    n.w->show();
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QVERIFY(!n.w->slot_saveNodes());
    // Other dialogs may come with the save; only the warning about cells that are not numbers
    // would be wrong here.
    for (const QString& t : rec.texts())
        QVERIFY2(!t.contains("не являются числами"), qPrintable(t));
    const auto rows = xmlRows(wd.read("uzl.xml"), "Node", {"number", "Pn"});
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1], (QStringList{"2", "1,5"}));
}

void TestNodes::nonNumbersAreNeverWritten()
{
    TestWorkDir wd;
    // "11O" ends in the letter O and "1,5 МВт" carries a unit, so node 2 has two cells that are
    // not numbers, in columns 4 and 6.
    wd.write("uzl.xml", nodesXml({node("1", "110"), node("2", "11O", "Pn=\"1,5 МВт\"")}));
    wd.write("vtv.xml", tableXml("Branches", "Branch", {"NB=\"1\" NE=\"2\""}));
    const QByteArray before = wd.read("uzl.xml");
    DialogRecorder rec;
    Win n;
    n.w->show();
    QVERIFY(n.table->isRowHidden(1)); // "11O" is no voltage: hidden under "Все"
    rec.clear();
    QVERIFY(n.w->slot_saveNodes()); // default answer: No
    QCOMPARE(wd.read("uzl.xml"), before);
    // A No to the warning ends the save at once: the usual question "Сохранить изменения?" is not
    // reached.
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.titles(), QStringList{"Сохранение"});
    const QString text = rec.texts().first();
    // Named by the node, with the filter that hides it.
    QVERIFY2(text.contains("узел 2 \"Узел 2\" (скрыта фильтром), столбец \"Uном\": \"11O\""),
             qPrintable(text));
    QVERIFY2(text.contains("узел 2 \"Узел 2\" (скрыта фильтром), столбец \"Pнагр\": \"1,5 МВт\""),
             qPrintable(text));
    // The first such cell is brought into view to be mended.
    QVERIFY(!n.table->isRowHidden(1));
    QCOMPARE(n.table->currentRow(), 1);
    QCOMPARE(n.table->currentColumn(), 4);

    // Mends one of the two cells and leaves "11O", so the next warning must name that cell alone.
    QVERIFY(typeIntoCell(n.table, 1, 6, "1.5"));
    rec.clear();
    // The first Yes accepts the warning, the second answers the usual question.
    rec.buttons << Dialogs::Yes << Dialogs::Yes;
    QVERIFY(!n.w->slot_saveNodes());
    QCOMPARE(rec.texts().mid(1), (QStringList{"Сохранить изменения?", "Данные сохранены"}));
    QVERIFY(rec.texts().first().contains("\"11O\""));
    QVERIFY(!rec.texts().first().contains("1,5 МВт"));
    const auto rows = xmlRows(wd.read("uzl.xml"), "Node", {"number", "Unom", "Pn"});
    QCOMPARE(rows.size(), 2);
    // The value that is no number is written as an empty attribute, and the cell in the window is
    // emptied too, so window and file agree after the save.
    QCOMPARE(rows[1], (QStringList{"2", "", "1.5"}));
    QCOMPARE(n.cell(1, 4), QString(""));
}

void TestNodes::damagedFileAsksBeforeReplacing()
{
    TestWorkDir wd;
    QByteArray xml = nodesXml({node("1", "110"), node("2", "110")});
    // Breaks the tag of node 2, so reading stops there with only node 1 taken in.
    xml.replace("<Node number=\"2\"", "<Node number=\"2\" <broken");
    // Node 3 comes after the damage and must not turn up in the table.
    wd.write("uzl.xml", xml + "<Node number=\"3\" Unom=\"110\"/>");
    wd.write("vtv.xml", tableXml("Branches", "Branch", {"NB=\"1\" NE=\"2\""}));
    const QByteArray before = wd.read("uzl.xml");
    DialogRecorder rec;
    Win n;
    QCOMPARE(rec.texts(), QStringList{"Файл поврежден -" + wd.file("uzl.xml")});
    QCOMPARE(n.table->rowCount(), 1);
    QCOMPARE(n.w->grid()->readStatus(), TableRead::Damaged);

    rec.clear();
    // A damaged file adds a question of its own before the usual one, and a No to it stops the
    // save there.
    rec.buttons << Dialogs::No;
    QVERIFY(n.w->slot_saveNodes());
    QCOMPARE(rec.count(), 1);
    QVERIFY(rec.texts().first().contains("поврежден"));
    QCOMPARE(rec.titles().first(), QString("Сохранение"));
    QCOMPARE(wd.read("uzl.xml"), before);

    rec.clear();
    // Agreeing to replace the damaged file is not yet agreeing to save: a No to the second
    // question still leaves the file as it was.
    rec.buttons << Dialogs::Yes << Dialogs::No;
    QVERIFY(n.w->slot_saveNodes());
    QCOMPARE(rec.texts().last(), QString("Сохранить изменения?"));
    QCOMPARE(wd.read("uzl.xml"), before);

    rec.clear();
    rec.buttons << Dialogs::Yes << Dialogs::Yes;
    QVERIFY(!n.w->slot_saveNodes());
    QCOMPARE(xmlColumn(wd.read("uzl.xml"), "Node", "number"), QStringList{"1"});
    // The new file holds node 1 only, so the backup with the damaged bytes is the one place where
    // the unread rows remain.
    QCOMPARE(wd.read("uzl.bak"), before);
    // The file is whole now: the next save asks only the usual question.
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QVERIFY(!n.w->slot_saveNodes());
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Данные сохранены"}));
}

void TestNodes::sortingKeepsFilterAndCombos()
{
    TestWorkDir wd;
    wd.copyFixture("tables/uzl.xml", "uzl.xml");
    DialogRecorder rec;
    Win n;
    n.unom()->setCurrentIndex(7); // 101, 102
    // Sorting moves whole rows, so hidden flags and type combos must move with them. Node 17 goes
    // from row 2 to row 0 with its "ОУ" and stays hidden, and 101 arrives in row 1 with its "БУ".
    n.table->sortByColumn(1, Qt::AscendingOrder);
    // Names ascending: "ПС Аб-2", "ПС Северная", "РП-6", "ТП-1", "подстанция аб".
    QCOMPARE(n.cell(0, 0), QString("17"));
    QCOMPARE(n.cell(0, 3), QString("ОУ"));
    QCOMPARE(n.cell(1, 3), QString("БУ"));
    QCOMPARE(visibleColumn(n.table, 0), (QStringList{"101", "102"}));
    n.click("AddButton");
    QCOMPARE(visibleColumn(n.table, 0).size(), 3);
    // In a sorted table the new row need not be the last, so it is looked up as the current row.
    QCOMPARE(n.w->grid()->rowTexts(n.table->currentRow())[0], QString("202"));
}

// The entry point needs only the class declaration, so the tests defined after it are run as well.
VELMOR_TEST_MAIN_GUI(TestNodes)
// The editor's type "1", a Latin "OУ" and the like show as "" in the
// combo; a save writes the type only where the user chose one, and keeps
// the file's text (also one another writer put there meanwhile) elsewhere.
void TestNodes::typeKeptUnlessChosen_data()
{
    QTest::addColumn<QString>("key");      // the node acted on
    QTest::addColumn<QString>("action");   // "", "name" (edited), "pick"
    QTest::addColumn<QString>("pick");     // the entry chosen
    QTest::addColumn<QString>("theirs");   // its type written meanwhile by another, or none
    QTest::addColumn<bool>("told");        // that write through the program's writer
    QTest::addColumn<bool>("asked");       // the conflict question comes
    QTest::addColumn<QString>("expected"); // its type in the file saved
    // Nodes 1 and 2 are stored with type "1", node 3 with the Latin "OУ" and node 4 with the real
    // "ОУ". An empty "theirs" means that nobody else wrote.
    QTest::newRow("untouched 1 kept") << "1" << "" << "" << "" << false << false << "1";
    QTest::newRow("1 kept on a row edited elsewhere") << "1" << "name" << "" << "" << false << false << "1";
    QTest::newRow("ОУ chosen over 1") << "1" << "pick" << "ОУ" << "" << false << false << "ОУ";
    QTest::newRow("БУ chosen over 1") << "2" << "pick" << "БУ" << "" << false << false << "БУ";
    // A blank the user chose is written as a blank, while the blank merely shown for an unknown
    // type, as in the first row, must not be.
    QTest::newRow("none chosen over ОУ") << "4" << "pick" << "" << "" << false << false << "";
    QTest::newRow("Latin OУ untouched kept") << "3" << "" << "" << "" << false << false << "OУ";
    QTest::newRow("Latin OУ kept on a row edited elsewhere") << "3" << "name" << "" << "" << false << false << "OУ";
    QTest::newRow("their new type on an untouched row, taken in")
        << "1" << "" << "" << "БУ" << true << false << "БУ";
    QTest::newRow("their new type on an untouched row, not taken in")
        << "1" << "" << "" << "БУ" << false << false << "БУ";
    QTest::newRow("their new type on a row edited elsewhere, taken in")
        << "1" << "name" << "" << "2" << true << false << "2";
    QTest::newRow("their new type on a row edited elsewhere, not taken in")
        << "1" << "name" << "" << "2" << false << false << "2";
    // The only case with a question: both sides changed the same cell. Where just one side chose a
    // type, that side's value wins silently.
    QTest::newRow("both chose a type: asked, mine kept")
        << "1" << "pick" << "ОУ" << "БУ" << false << true << "ОУ";
}

void TestNodes::typeKeptUnlessChosen()
{
    QFETCH(QString, key);
    QFETCH(QString, action);
    QFETCH(QString, pick);
    QFETCH(QString, theirs);
    QFETCH(bool, told);
    QFETCH(bool, asked);
    QFETCH(QString, expected);
    TestWorkDir wd;
    const QStringList types = {"1", "1", "OУ", "ОУ"};
    // Builds the four-node file with the type of one node replaced. An empty number matches no
    // node and gives the file in its starting state.
    const auto file = [&types](const QString& number, const QString& type) {
        QStringList rows;
        for (int k = 0; k < types.size(); ++k) {
            const QString n = QString::number(k + 1);
            rows << node(n, "110", "type=\"" + (n == number ? type : types[k]) + "\"");
        }
        return nodesXml(rows);
    };
    wd.write("uzl.xml", file(QString(), QString()));
    wd.copyFixture("tables/vtv.xml", "vtv.xml");
    DialogRecorder rec;
    Win n;
    n.w->show();
    QVERIFY(QTest::qWaitForWindowActive(n.w.get()));
    // Rows are looked up by number each time, so the checks do not depend on where a row stands in
    // the table.
    const auto rowOf = [&n](const QString& number) {
        for (int r = 0; r < n.table->rowCount(); ++r)
            if (n.cell(r, UzlCol::number) == number)
                return r;
        return -1;
    };
    for (int r = 0; r < n.table->rowCount(); ++r)
        QCOMPARE(n.cell(r, UzlCol::type), r == 3 ? QString("ОУ") : QString());
    // A change on another row, so that every case writes.
    const QString other = key == "4" ? "2" : "4";
    n.w->grid()->setText(rowOf(other), UzlCol::U, "111");
    if (action == "name")
        n.w->grid()->setText(rowOf(key), UzlCol::name, "Новое имя");
    else if (action == "pick")
        QVERIFY(chooseInCell(n.table, rowOf(key), UzlCol::type, pick));
    if (!theirs.isEmpty()) {
        // Two ways for another writer to get in. Through the program's own writer, with events
        // processed afterwards, the open window can take the change in before the save; a plain
        // write to the disk leaves it for the save itself to find.
        if (told) {
            ShablonTable t = ReadShablonXML("uzl", attrUzl, "Node");
            // Nodes are numbered from 1 and stand in file order, so node 1 is row 0.
            t[key.toInt() - 1][UzlCol::type] = theirs;
            QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", t));
            QCoreApplication::processEvents();
        } else {
            wd.write("uzl.xml", file(key, theirs));
        }
    }
    rec.clear();
    // The second Yes is there for the conflict question, where it keeps the user's own value.
    rec.buttons << Dialogs::Yes << Dialogs::Yes;
    QVERIFY(!n.w->slot_saveNodes());
    bool question = false;
    for (const QString& t : rec.texts())
        question = question || t.contains("изменен после того");
    QCOMPARE(question, asked);
    QCOMPARE(rec.texts().last(), QString("Данные сохранены"));

    const auto rows = xmlRows(wd.read("uzl.xml"), "Node", attrUzl);
    QCOMPARE(rows.size(), 4);
    // All four nodes are checked, not just the one acted on, so a change that spilled over to a
    // neighbour would be caught.
    for (int k = 0; k < 4; ++k) {
        const QString number = QString::number(k + 1);
        QCOMPARE(rows[k][UzlCol::number], number);
        QCOMPARE(rows[k][UzlCol::type], number == key ? expected : types[k]);
        QCOMPARE(rows[k][UzlCol::name],
                 number == key && action == "name" ? QString("Новое имя") : "Узел " + number);
        QCOMPARE(rows[k][UzlCol::U], number == other ? QString("111") : QString());
    }
    // Shown as the combo shows the file's text.
    const int r = rowOf(key);
    // Types the combo does not know, such as "1" or "2", stay blank in the window after the save
    // although the file holds them.
    QCOMPARE(n.cell(r, UzlCol::type), NetCode::typeTexts.contains(expected) ? expected : QString());
}

// Two rows of one number break every calculation: whichever way a save
// takes to the rows it writes, it writes none of them, says why and keeps
// the user's rows in the window.
void TestNodes::keyTypedTwiceRefusedOnEveryWay_data()
{
    using Way = TableDoor::Way;
    QTest::addColumn<QString>("file");  // as read: "good", "damaged"
    QTest::addColumn<QString>("since"); // then: "", "removed", "damaged", "emptied"
    QTest::addColumn<int>("way");
    QTest::addColumn<QStringList>("asked"); // questions before the refusal
    const QString question = "Сохранить изменения?";
    // Collects the ways the rows below drive. A way added to TableDoor without a row here leaves
    // the set smaller than WayCount, and the comparison at the end fails.
    QSet<int> ways;
    const auto row = [&ways](const char* name, const QString& file, const QString& since, Way way,
                             const QStringList& asked) {
        QTest::newRow(name) << file << since << int(way) << asked;
        ways.insert(int(way));
    };
    row("merge", "good", "", Way::Merge, {question});
    row("no file", "good", "removed", Way::NoFile, {question});
    // Damage known since loading is asked about before the usual question. Damage found only at
    // the save, as in the next row, comes after it, with a notice and then a question about
    // replacing the file.
    row("damaged as read", "damaged", "", Way::Damaged, {"прочитан не полностью", question});
    row("damaged since read", "good", "damaged", Way::Damaged,
        {question, "Файл поврежден -", "будет заменен"});
    row("emptied since read", "good", "emptied", Way::Emptied, {question, "не содержит строк"});
    // Every way the door has is driven above.
    QCOMPARE(ways.size(), TableDoor::WayCount);
}

void TestNodes::keyTypedTwiceRefusedOnEveryWay()
{
    QFETCH(QString, file);
    QFETCH(QString, since);
    QFETCH(int, way);
    QFETCH(QStringList, asked);
    TestWorkDir wd;
    const QByteArray good = nodesXml({node("1", "110"), node("2", "110"), node("3", "110")});
    QByteArray damaged = good;
    damaged.replace("<Node number=\"3\"", "<Node number=\"3\" <broken");
    wd.write("uzl.xml", file == "damaged" ? damaged : good);
    wd.write("vtv.xml", tableXml("Branches", "Branch", {"NB=\"1\" NE=\"2\""}));
    DialogRecorder rec;
    Win n;
    const int read = n.table->rowCount();
    // The good file gives three rows. In the damaged one the tag of node 3 is broken, so two are
    // read.
    QCOMPARE(read, 2 + (file == "good"));
    // Two new rows, both typed 9.
    n.click("AddButton");
    n.click("AddButton");
    QCOMPARE(n.table->rowCount(), read + 2);
    n.w->grid()->setText(read, UzlCol::number, "9");
    n.w->grid()->setText(read + 1, UzlCol::number, "9");
    // Only the second of the two rows gets a name, so the refusal text shows which of them it
    // points at.
    n.w->grid()->setText(read + 1, UzlCol::name, "Второй");
    // Changes the file behind the open window, after it was read, so that the save meets a state
    // different from the one loaded.
    if (since == "removed")
        QVERIFY(QFile::remove(wd.file("uzl.xml")));
    else if (since == "damaged")
        wd.write("uzl.xml", damaged);
    else if (since == "emptied")
        wd.write("uzl.xml", nodesXml({}));
    const bool present = QFile::exists(wd.file("uzl.xml"));
    const QByteArray before = present ? wd.read("uzl.xml") : QByteArray();

    rec.clear();
    // Enough answers for the longest list of questions, so that the refusal cannot be put down to
    // a No.
    rec.buttons << Dialogs::Yes << Dialogs::Yes << Dialogs::Yes;
    QVERIFY(n.w->slot_saveNodes());
    // Confirms that the save really took the way this row is meant to drive; the refusal alone
    // would look the same on each of them.
    QCOMPARE(int(n.w->grid()->mergeWay()), way);
    const QStringList texts = rec.texts();
    QCOMPARE(texts.size(), asked.size() + 1);
    for (int k = 0; k < asked.size(); ++k)
        QVERIFY2(texts[k].contains(asked[k]), qPrintable(texts[k]));
    QCOMPARE(texts.last(), QString("Данные не сохранены: в файле uzl.xml оказались бы две строки "
                                   "с одним номером (узел 9 \"Второй\"). Исправьте номера и "
                                   "сохраните снова."));
    // A file removed in the meantime must not be created again by a refused save.
    QCOMPARE(QFile::exists(wd.file("uzl.xml")), present);
    if (present)
        QCOMPARE(wd.read("uzl.xml"), before);
    // The refusal comes before the store makes its backup.
    QVERIFY(!wd.exists("uzl.bak"));
    // The user's rows stay as typed, to be mended.
    QCOMPARE(n.table->rowCount(), read + 2);
    QCOMPARE(n.cell(read, UzlCol::number), QString("9"));
    QCOMPARE(n.cell(read + 1, UzlCol::number), QString("9"));
    QCOMPARE(n.cell(read + 1, UzlCol::name), QString("Второй"));
    // The rows still count as unsaved, so the user can correct a number and save again.
    QVERIFY(n.w->grid()->isModified());
}

#include "tst_nodes.moc"
