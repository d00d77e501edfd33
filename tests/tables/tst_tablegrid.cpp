#include "helper_tables.h"
#include "tablegrid.h"
#include "tablestore.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QtTest>
#include <algorithm>

// The shared core on a bare table, as the later table windows use it.
class TestTableGrid : public QObject {
    Q_OBJECT
private slots:
    void fillKeepsFileOrderUntilAHeaderClick();
    void choiceByIndexSavesTheIndex();
    void copyMayKeepItsNumber();
    void flagsTravelWithRows();
    void checkColumnAndChoiceValues();
    void followsItsFile_data();
    void followsItsFile();
};

namespace {
const QStringList attrs = {"num", "name", "kind"};

bool writeRowsOf(const ShablonTable& rows)
{
    return saveShablonXML("t", attrs, "Row", "Rows", rows);
}
} // namespace

void TestTableGrid::fillKeepsFileOrderUntilAHeaderClick()
{
    QWidget window;
    QTableWidget table(0, 3, &window);
    table.setSortingEnabled(true);
    TableGrid g(&table, {"t", attrs, "Row", "Rows"}, &window);
    g.fill({{"3", "c", ""}, {"1", "a", ""}, {"2", "b", ""}});
    QCOMPARE(g.text(0, 0), QString("3"));
    QCOMPARE(g.text(2, 0), QString("2"));
    QVERIFY(table.isSortingEnabled());
    table.sortByColumn(1, Qt::AscendingOrder);
    QCOMPARE(g.text(0, 1), QString("a"));
    // After a header click, a new row sorts in.
    const int r = g.appendRow({"0", "b2", ""});
    QCOMPARE(r, 2);
    QCOMPARE(g.text(3, 1), QString("c"));
}

void TestTableGrid::choiceByIndexSavesTheIndex()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QWidget window;
    QTableWidget table(0, 3, &window);
    TableGrid g(&table, {"t", attrs, "Row", "Rows"}, &window);
    g.addChoiceColumn(2, {"нуль", "один", "два"}, nullptr, true);
    g.fill({{"1", "a", "2"}, {"2", "b", "x"}, {"3", "c", "7"}});
    QCOMPARE(table.item(0, 2)->text(), QString("два"));
    QCOMPARE(g.text(1, 2), QString("0"));
    QCOMPARE(g.text(2, 2), QString("0"));
    g.setChoiceIndex(1, 2, 1);
    rec.buttons << Dialogs::Yes;
    QCOMPARE(g.save(false), TableGrid::Saved::Written);
    // A choice left as read keeps the file's text; one chosen writes its index.
    QCOMPARE(xmlColumn(wd.read("t.xml"), "Row", "kind"), (QStringList{"2", "1", "7"}));
    QCOMPARE(rec.count(), 1);
}

void TestTableGrid::copyMayKeepItsNumber()
{
    QWidget window;
    QTableWidget table(0, 3, &window);
    TableGrid g(&table, {"t", attrs, "Row", "Rows"}, &window);
    g.fill({{"5", "a", ""}, {"9", "b", ""}});
    QCOMPARE(g.copyRow(0, false), 2);
    QCOMPARE(g.rowTexts(2), (QStringList{"5", "a", ""}));
    QCOMPARE(g.copyRow(0), 3);
    QCOMPARE(g.text(3, 0), QString("10"));
    QCOMPARE(g.copyRow(-1), -1);
    QCOMPARE(table.rowCount(), 4);
}

void TestTableGrid::flagsTravelWithRows()
{
    QWidget window;
    QTableWidget table(0, 3, &window);
    table.setSortingEnabled(true);
    TableGrid g(&table, {"t", attrs, "Row", "Rows"}, &window);
    g.fill({{"1", "c", ""}, {"2", "a", ""}, {"3", "b", ""}});
    g.setRowFlag(0, 0, false); // "c"
    g.setRowFlag(2, 1, false); // "b"
    g.applyFlags();
    QCOMPARE(visibleColumn(&table, 1), QStringList{"a"});
    table.sortByColumn(1, Qt::AscendingOrder);
    QCOMPARE(visibleColumn(&table, 1), QStringList{"a"});
    QVERIFY(!g.rowFlag(1, 1));
    g.setRowFlag(1, 1, true);
    g.applyFlags();
    QCOMPARE(visibleColumn(&table, 1), (QStringList{"a", "b"}));
}

// A check column is "1" only when it was exactly "1"; a choice column may
// show one text and store another.
void TestTableGrid::checkColumnAndChoiceValues()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QWidget window;
    QTableWidget table(0, 3, &window);
    TableGrid g(&table, {"t", attrs, "Row", "Rows"}, &window);
    g.addCheckColumn(1);
    g.addChoiceColumn(2, {"6 кВ", "10 кВ"});
    g.setChoiceValues(2, {"6", "10"});
    g.fill({{"1", "1", "10 кВ"}, {"2", " 1", "x"}, {"3", "да", ""}});
    QCOMPARE(table.item(0, 1)->checkState(), Qt::Checked);
    QCOMPARE(table.item(0, 1)->text(), QString());
    QCOMPARE(table.item(1, 1)->checkState(), Qt::Unchecked);
    table.item(2, 1)->setCheckState(Qt::PartiallyChecked);
    QCOMPARE(g.text(2, 1), QString("1"));
    // The copy takes the tick, not the empty text.
    QCOMPARE(g.copyRow(0, false), 3);
    QCOMPARE(table.item(3, 1)->checkState(), Qt::Checked);
    g.setText(1, 1, "1");
    QCOMPARE(table.item(1, 1)->checkState(), Qt::Checked);
    rec.buttons << Dialogs::Yes;
    QCOMPARE(g.save(false), TableGrid::Saved::Written);
    QCOMPARE(xmlColumn(wd.read("t.xml"), "Row", "name"), (QStringList{"1", "1", "1", "1"}));
    // Choices left as read keep the file's text, also on a row changed
    // elsewhere; the copy writes the value of its choice.
    QCOMPARE(xmlColumn(wd.read("t.xml"), "Row", "kind"),
             (QStringList{"10 кВ", "x", "", "10"}));
}

void TestTableGrid::followsItsFile_data()
{
    QTest::addColumn<ShablonTable>("written");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<ShablonTable>("shown"); // in any order; empty: left as it was
    const ShablonTable other = {{"4", "d", ""}, {"2", "b", "x"}, {"5", "a", ""}};
    const ShablonTable reordered = {{"2", "b", ""}, {"3", "c", ""}, {"1", "a", ""}};
    QTest::newRow("other rows") << other << false << other;
    QTest::newRow("the same rows in another order") << reordered << false << ShablonTable();
    // The edited row the file lost stays, for the save to ask about.
    QTest::newRow("other rows under an edit")
        << other << true << (other + ShablonTable{{"1", "a", "edit"}});
}

// Sorted by name, the grid takes a file written by someone else: its rows,
// still sorted by name, the hook run once; rows it already shows leave it
// as it is; an edit waiting for its save stays on its row.
void TestTableGrid::followsItsFile()
{
    QFETCH(ShablonTable, written);
    QFETCH(bool, edited);
    QFETCH(ShablonTable, shown);
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(writeRowsOf({{"3", "c", ""}, {"1", "a", ""}, {"2", "b", ""}}));
    QWidget window;
    QTableWidget table(0, 3, &window);
    table.setSortingEnabled(true);
    TableGrid g(&table, {"t", attrs, "Row", "Rows"}, &window);
    g.setKeyColumn(0);
    g.fill(g.read());
    g.guardUnsavedEdits([] { return true; });
    int hooks = 0;
    g.followFile([&](const ShablonTable& rows) {
        ++hooks;
        QCOMPARE(rows.mid(0, written.size()), written);
    });
    table.sortByColumn(1, Qt::AscendingOrder);
    table.setCurrentCell(1, 1);
    if (edited)
        g.setText(0, 2, "edit");
    const ShablonTable before = g.rows();

    QVERIFY(writeRowsOf(written));
    QCOMPARE(hooks, shown.isEmpty() ? 0 : 1);
    QCOMPARE(g.isModified(), edited);
    if (shown.isEmpty()) {
        QCOMPARE(g.rows(), before);
        QCOMPARE(table.currentRow(), 1);
        return;
    }
    ShablonTable rows = g.rows();
    for (int r = 1; r < rows.size(); ++r)
        QVERIFY(rows[r - 1][1] <= rows[r][1]);
    std::sort(rows.begin(), rows.end());
    std::sort(shown.begin(), shown.end());
    QCOMPARE(rows, shown);
    QCOMPARE(table.horizontalHeader()->sortIndicatorSection(), 1);
}

VELMOR_TEST_MAIN_GUI(TestTableGrid)
#include "tst_tablegrid.moc"
