// Balance attributes of branches: the three balance columns of "vtv.xml"
// with their codes, the views and the voltage filter, search and save.
//
// Fixture tables/balance: 1 line 110 kV "Подстанция Южная" (Otp 2, Pot 1,
// Uoth 150, a second section), 2 transformer 110 kV (Otp 7, Pot "да",
// Uoth 35), 3 line 35 kV with empty TR1 (Otp a word, Pot 0), 4 a 110 kV
// branch with TR1 -1 (Otp 1, Uoth 220), 5 transformer 35 kV
// "Т-5 подстанция" (Otp 0, Pot "", Uoth 110).

#include "cdlgtblbalance.h"
#include "helper_tables.h"
#include "nettables.h"
#include "nonedittablecolumndelegate.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

// Owns a balance window without a parent and borrows its table. The window reads vtv.xml while it
// is constructed, so the file has to be in place, and the recorder listening, before a Win is
// created.
struct Win {
    std::unique_ptr<CDlgTblBalance> w;
    QTableWidget* table = nullptr;
    Win() : w(new CDlgTblBalance(nullptr)) { table = w->findChild<QTableWidget*>("tableWgt"); }
    // The name must belong to an existing button, as the lookup result is used directly.
    void click(const char* name) { w->findChild<QAbstractButton*>(name)->click(); }
    QComboBox* unom() const { return w->findChild<QComboBox*>("UNOMcombo"); }
    QCheckBox* lines() const { return w->findChild<QCheckBox*>("LinesShow"); }
    QCheckBox* trans() const { return w->findChild<QCheckBox*>("TransfShow"); }
    // Ids of the rows not hidden, in table order; the filter tests compare these and not row
    // numbers.
    QStringList shownIds() const { return visibleColumn(table, VtvCol::id); }
    // One call is one search step: repeating it with the same text moves on from the last match.
    void find(const QString& t)
    {
        w->findChild<QLineEdit*>("LineFind")->setText(t);
        click("FindButton");
    }
};

// QVERIFY returns from this helper only, so after a failed copy the test still goes on, without
// its file.
void prepare(TestWorkDir& wd)
{
    QVERIFY(wd.copyFixture("tables/balance/vtv.xml", "vtv.xml"));
}

} // namespace

// Each test makes its own work directory and window, so edits, filters and search positions do not
// carry over.
class TestBalance : public QObject {
    Q_OBJECT
private slots:
    void showsNineColumns();
    void codesShownAndKeptBySave();
    void linesTransformersAndVoltage();
    void allBranchesViewOutlastsSorting_data();
    void allBranchesViewOutlastsSorting();
    void searchSkipsHiddenRows();
    void saveDeclinedOrMissingFile();
};

void TestBalance::showsNineColumns()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Win b;
    QCOMPARE(rec.count(), 0);
    QCOMPARE(b.w->windowTitle(), QString("Информация о ветвях сети"));
    QCOMPARE(b.w->pos(), QPoint(100, 60));
    QVERIFY(b.table->verticalHeader()->isHidden());
    QStringList shown;
    // Hidden columns are skipped and the rest collected by logical index, which leaves the nine
    // headings expected below.
    for (int c = 0; c < b.table->columnCount(); ++c)
        if (!b.table->isColumnHidden(c))
            shown << b.table->horizontalHeaderItem(c)->text();
    QCOMPARE(shown, (QStringList{"Начало", "Конец", "Название", "Район", "Uном", "Марка", "Отпуск",
                                 "Потери", "Uотч"}));
    QCOMPARE(b.table->horizontalHeaderItem(VtvCol::Unom)->toolTip(),
             QString("Номинальное напряжение  линии, высшее напряжение обмотки трансформатора"));
    QCOMPARE(b.table->horizontalHeaderItem(VtvCol::Otp)->toolTip(),
             QString("Учесть отпуск по линии в заданном классе напряжения со знаком + или -"));
    // These columns carry the delegate that blocks editing. The name column must have no delegate
    // of its own, so it keeps the table's ordinary editor.
    for (int c : {VtvCol::NB, VtvCol::NE, VtvCol::raion, VtvCol::Unom, VtvCol::Info})
        QVERIFY(qobject_cast<NonEditTableColumnDelegate*>(b.table->itemDelegateForColumn(c)));
    QVERIFY(!b.table->itemDelegateForColumn(VtvCol::name));
    QCOMPARE(b.unom()->count(), 12);
    QCOMPARE(b.unom()->itemText(0), QString("Все"));
    QCOMPARE(b.unom()->itemText(7), QString("110"));
    QCOMPARE(b.w->curUnom(), QString("Все"));
    QVERIFY(!b.lines()->isChecked() && !b.trans()->isChecked());
}

void TestBalance::codesShownAndKeptBySave()
{
    TestWorkDir wd;
    prepare(wd);
    // Kept for two uses: the backup must equal these bytes, and the expected rows after the save
    // are built from them.
    const QByteArray before = wd.read("vtv.xml");
    DialogRecorder rec;
    Win b;
    const auto otp = [&](int r) { return b.table->item(r, VtvCol::Otp)->text(); };
    const auto uoth = [&](int r) { return b.table->item(r, VtvCol::Uoth)->text(); };
    const auto pot = [&](int r) { return b.table->item(r, VtvCol::Pot)->checkState(); };
    // Code 2 shows as the minus choice and 1 as the plus choice. The codes 7, 0 and a word all
    // show as an empty cell.
    QCOMPARE((QStringList{otp(0), otp(1), otp(2), otp(3), otp(4)}),
             (QStringList{"Учесть с -", "", "", "Учесть с +", ""}));
    // The stored 35 of row 1 is not shown, while 150, 220 and 110 are.
    QCOMPARE((QStringList{uoth(0), uoth(1), uoth(2), uoth(3), uoth(4)}),
             (QStringList{"150", "", "", "220", "110"}));
    // Only a stored 1 ticks the box; "да", 0 and an empty value leave it clear.
    QCOMPARE((QList<Qt::CheckState>{pot(0), pot(1), pot(2), pot(3), pot(4)}),
             (QList<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Unchecked, Qt::Checked,
                                    Qt::Unchecked}));
    QCOMPARE(b.table->item(0, VtvCol::Pot)->text(), QString());

    // An edited name and one changed code; the rest as stored.
    b.table->item(2, VtvCol::name)->setText("Л-3 новая");
    // Choice 1 is the plus entry and is saved as code 1.
    b.w->grid()->setChoiceIndex(2, VtvCol::Otp, 1);
    b.table->item(4, VtvCol::Pot)->setCheckState(Qt::Checked);
    rec.buttons << Dialogs::Yes;
    // False means that the save went through; a declined save returns true, as the last test
    // shows.
    QVERIFY(!b.w->slot_saveVtv());
    QCOMPARE(rec.texts(), QStringList{"Сохранить изменения?"});
    QCOMPARE(wd.read("vtv.bak"), before);
    // Starting from the stored rows and changing three cells proves that the other cells survive,
    // among them the 7 and "да" of row 1 that the table does not display.
    QVector<QStringList> expected = xmlRows(before, "Branch", attrVtv);
    // Row 1's codes that show as none are kept as stored: nobody chose.
    expected[2][VtvCol::name] = "Л-3 новая";
    expected[2][VtvCol::Otp] = "1";
    expected[4][VtvCol::Pot] = "1";
    QCOMPARE(xmlRows(wd.read("vtv.xml"), "Branch", attrVtv), expected);
}

void TestBalance::linesTransformersAndVoltage()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Win b;
    b.unom()->setCurrentIndex(b.unom()->findText("110"));
    QCOMPARE(b.w->curUnom(), QString("110"));
    QCOMPARE(b.shownIds(), (QStringList{"1", "2", "4"}));
    // The view narrows the voltage filter further: of branches 1, 2 and 4 at 110 kV, only 1 is a
    // line.
    b.lines()->click();
    QCOMPARE(b.shownIds(), QStringList{"1"});
    // Off again: every branch, though the combo still says 110.
    b.lines()->click();
    QCOMPARE(b.shownIds(), (QStringList{"1", "2", "3", "4", "5"}));
    QCOMPARE(b.unom()->currentText(), QString("110"));
    // Turning a view on applies the combo's 110 again, so transformer 5 at 35 kV stays hidden.
    b.trans()->click();
    QCOMPARE(b.shownIds(), QStringList{"2"});
    // The two views exclude each other: switching one on clears the other's box.
    b.lines()->click();
    QVERIFY(!b.trans()->isChecked());
    QCOMPARE(b.shownIds(), QStringList{"1"});
    b.unom()->setCurrentIndex(b.unom()->findText("35"));
    QCOMPARE(b.shownIds(), QStringList{"3"});
    b.trans()->click();
    QVERIFY(!b.lines()->isChecked());
    QCOMPARE(b.shownIds(), QStringList{"5"});
    // The branch with a negative ratio is in neither view.
    b.unom()->setCurrentIndex(0);
    QCOMPARE(b.shownIds(), (QStringList{"2", "5"}));
    // Branch 3 has an empty TR1 and counts as a line, so it appears here beside branch 1.
    b.lines()->click();
    QCOMPARE(b.shownIds(), (QStringList{"1", "3"}));
}

void TestBalance::allBranchesViewOutlastsSorting_data()
{
    QTest::addColumn<bool>("sorted");
    QTest::newRow("a header click") << true;
    QTest::newRow("rows another writer wrote, merged by a save, unsorted") << false;
}

void TestBalance::allBranchesViewOutlastsSorting()
{
    QFETCH(bool, sorted);
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Win b;
    // Choosing 35 and clicking the lines box on and off gives the view of all branches while the
    // combo still says 35. The view has to survive both data rows.
    b.unom()->setCurrentIndex(b.unom()->findText("35"));
    b.lines()->click();
    b.lines()->click();
    if (sorted) {
        b.table->sortByColumn(VtvCol::name, Qt::DescendingOrder);
    } else {
        b.table->item(2, VtvCol::name)->setText("Л-3 новая");
        // Plays the other writer: the file is read, row 0 renamed and the file saved while the
        // window holds its own unsaved edit in row 2.
        ShablonTable vtv = ReadShablonXML("vtv", attrVtv, "Branch");
        vtv[0][VtvCol::name] += " (новое имя)";
        QVERIFY(saveShablonXML("vtv", attrVtv, "Branch", "Branches", vtv));
        rec.buttons << Dialogs::Yes;
        QVERIFY(!b.w->slot_saveVtv());
        // The window's save has taken over the name written by the other side, so its rows really
        // were refreshed before the view is checked.
        QVERIFY(b.w->grid()->text(0, VtvCol::name).endsWith("(новое имя)"));
    }
    QCOMPARE(b.shownIds().size(), 5);
    // The next filter step brings the voltage flags back, with their rows.
    b.trans()->click();
    // With 35 in force again only transformer 5 remains; transformer 2 is at 110 kV.
    QCOMPARE(b.shownIds(), QStringList{"5"});
}

void TestBalance::searchSkipsHiddenRows()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Win b;
    // Letter case does not matter: the capitals match "Подстанция Южная" in row 0 and "Т-5
    // подстанция" in row 4.
    b.find("ПОДСТАНЦИЯ");
    QCOMPARE(b.table->currentRow(), 0);
    b.find("ПОДСТАНЦИЯ");
    QCOMPARE(b.table->currentRow(), 4);
    // From the last row the search starts at the top again.
    b.find("ПОДСТАНЦИЯ");
    QCOMPARE(b.w->grid()->findRow(), 0);
    // Ends are searched too; a filtered row is never found.
    b.unom()->setCurrentIndex(b.unom()->findText("110"));
    b.find("300");
    // A result of -1 stands for no match.
    QCOMPARE(b.w->grid()->findRow(), -1);
    b.find("201");
    QCOMPARE(b.w->grid()->findRow(), 1);
    // The search goes on below row 1 and finds nothing more. It does not wrap round to the row it
    // came from.
    b.find("201");
    QCOMPARE(b.w->grid()->findRow(), -1);
}

void TestBalance::saveDeclinedOrMissingFile()
{
    {
        TestWorkDir wd;
        prepare(wd);
        const QByteArray before = wd.read("vtv.xml");
        DialogRecorder rec;
        Win b;
        // Declining must leave the file as it was and make no backup.
        rec.buttons << Dialogs::No;
        QVERIFY(b.w->slot_saveVtv());
        QCOMPARE(wd.read("vtv.xml"), before);
        QVERIFY(!wd.exists("vtv.bak"));
    }
    {
        // Nothing is copied in, so the window reports the missing file while being constructed and
        // opens with an empty table.
        TestWorkDir wd;
        DialogRecorder rec;
        Win b;
        QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file("vtv.xml")});
        QCOMPARE(b.table->rowCount(), 0);
        rec.clear();
        // Even after Yes an empty table is refused with a second message, and no file is created.
        rec.buttons << Dialogs::Yes;
        b.click("SaveButton");
        QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Пустая таблица -vtv"}));
        QVERIFY(!wd.exists("vtv.xml"));
    }
}

VELMOR_TEST_MAIN_GUI(TestBalance)
#include "tst_balance.moc"
