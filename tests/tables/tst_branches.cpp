/*
 * Drives the branch table window from outside, through its buttons, check boxes and combos, and
 * compares the grid, the dialogs raised and the XML written. A test first fills its work
 * directory, then creates the recorder and then the window, because the window reads its files and
 * reports missing ones while it is being constructed. Answers to questions are queued in the
 * recorder before the action that asks. Most expected rows come from four fixture branches with
 * ids 1, 2, 5 and 7; some tests append one more to vtv.xml before the window opens.
 */
#include "ctblbranches.h"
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
#include <memory>

namespace {

// Owns the window and finds its widgets by object name. A renamed widget makes findChild give
// null, so the names here must follow the form.
struct Win {
    std::unique_ptr<CDlgTblBranches> w;
    QTableWidget* table = nullptr;
    Win() : w(new CDlgTblBranches(nullptr)) { table = w->findChild<QTableWidget*>("tableWgt"); }
    void click(const char* name) { w->findChild<QAbstractButton*>(name)->click(); }
    QString cell(int r, int c) const { return w->grid()->text(r, c); }
    // Sets a row's combo by text. The text must be in the column's choice list, as indexOf gives
    // -1 for a missing one.
    void choose(int r, int c, const QString& item) const
    {
        w->grid()->setChoiceIndex(r, c, w->grid()->choiceItems(c).indexOf(item));
    }
    QComboBox* unom() const { return w->findChild<QComboBox*>("UNOMcombo"); }
    // Acts like a new choice in the voltage filter. Choosing the entry that is already current
    // changes no index, so the combo sends no change signal.
    void chooseUnom(const QString& t) { unom()->setCurrentIndex(unom()->findText(t)); }
    // Ids of the rows not hidden, in the table's present order, so a sort changes the result as
    // well as a filter does.
    QStringList visibleIds() const
    {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            if (!table->isRowHidden(r))
                out << cell(r, VtvCol::id);
        return out;
    }
    QList<int> hiddenColumns() const
    {
        QList<int> out;
        for (int c = 0; c < table->columnCount(); ++c)
            if (table->isColumnHidden(c))
                out << c;
        return out;
    }
    void find(const QString& t)
    {
        w->findChild<QLineEdit*>("LineFind")->setText(t);
        click("FindButton");
    }
};

void network(TestWorkDir& wd)
{
    for (const char* f : {"uzl.xml", "vtv.xml", "kat_lin.xml", "kat_tr.xml"})
        wd.copyFixture(QString("tables/") + f, f);
}

// Hidden columns for all branches, for lines and for transformers. They must stay in ascending
// order, because hiddenColumns() scans from left to right and the lists are compared element by
// element. The lines view shows 17 to 22, which the other two hide.
const QList<int> hiddenAll = {0, 17, 18, 19, 20, 21, 22, 23, 24, 25};
const QList<int> hiddenLines = {0, 9, 11, 12, 23, 24, 25};
const QList<int> hiddenTrans = {0, 14, 17, 18, 19, 20, 21, 22, 23, 24, 25};

} // namespace

class TestBranches : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test. A failed check leaves its test function at once, so a hook set there
    // could not be relied on to be removed at its end.
    void init() { SafeFile::setFailHook(nullptr); }
    void loadsWithCombos();
    void formAndColumns();
    void missingFileGivesOneNewLine();
    void viewsChooseColumnsAndRows();
    void viewsAndVoltageFilterCombine();
    void rowsKeepTheirFlags();
    void addLineAndTransformer();
    void copyTakesCombosAsShown();
    void searchLooksAtEndsAndName();
    void saveWritesCombosAndHiddenColumns();
    void saveRunsTheCheckFirstAndSaysNothingAfter();
    void ratioEditorRefusesZero();
    void printShowsStoredFile();
};

void TestBranches::loadsWithCombos()
{
    TestWorkDir wd;
    network(wd);
    DialogRecorder rec;
    Win b;
    // Complete files load without a single dialog.
    QCOMPARE(rec.count(), 0);
    QCOMPARE(b.table->rowCount(), 4);
    QStringList ids, ka, state, unom;
    for (int r = 0; r < 4; ++r) {
        ids << b.cell(r, VtvCol::id);
        ka << b.cell(r, VtvCol::KA);
        state << b.cell(r, VtvCol::State);
        unom << b.cell(r, VtvCol::Unom);
    }
    // Ids have gaps, so a row number and an id are different things: row 2 holds id 5.
    QCOMPARE(ids, (QStringList{"1", "2", "5", "7"}));
    QCOMPARE(ka, (QStringList{"Есть", "Нет", "Нет", "Есть"}));
    // "вкл" is not "Вкл"; "6.3" is none of the classes.
    QCOMPARE(state, (QStringList{"Вкл", "Вкл", "Откл", "Откл"}));
    // A voltage outside the classes shows as "Все", here in the row with id 7.
    QCOMPARE(unom, (QStringList{"110", "110", "110", "Все"}));
    QCOMPARE(b.w->grid()->choiceItems(VtvCol::Unom).size(), 12);
    QCOMPARE(b.hiddenColumns(), hiddenAll);
    QCOMPARE(b.visibleIds(), ids);
    // The marks of row 0, a 110 kV line.
    auto* marka = b.w->findChild<QComboBox*>("Markacombo");
    // The mark list is filled for row 0 on opening, without a click, and the brand stored in that
    // row is the current entry.
    QCOMPARE(marka->count(), 2);
    QCOMPARE(marka->itemText(0), QString("АС-120/19"));
    QCOMPARE(marka->itemText(1), QString("АС-95/16"));
    QCOMPARE(marka->currentText(), QString("АС-120/19"));
}

void TestBranches::formAndColumns()
{
    TestWorkDir wd;
    network(wd);
    DialogRecorder rec;
    Win b;
    QCOMPARE(b.w->windowTitle(), QString("Информация о ветвях сети"));
    QCOMPARE(b.w->objectName(), QString("CDlgTblBranch"));
    // The window deletes itself on close while Win also owns it, so these tests leave closing
    // alone and let the unique_ptr destroy it.
    QVERIFY(b.w->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(b.w->pos(), QPoint(100, 60));
    QCOMPARE(b.table->columnCount(), 26);
    QCOMPARE(b.table->horizontalHeaderItem(7)->toolTip(), QString("Активное сопртивление, Ом"));
    QCOMPARE(b.table->horizontalHeaderItem(13)->toolTip(),
             QString("Номинальное напряжение  линии, высшее напряжение обмотки трансформатора"));
    QCOMPARE(b.table->horizontalHeaderItem(15)->text(), QString("S,мм2 / МВА"));
    QStringList items;
    for (int i = 0; i < b.unom()->count(); ++i)
        items << b.unom()->itemText(i);
    // The filter offers "Все" first and then the classes in the order of U_noms.
    QCOMPARE(items, QStringList{"Все"} + U_noms);
    QCOMPARE(b.w->findChild<QCheckBox*>("LinesShow")->text(), QString("Только линии"));
    QVERIFY(!b.w->findChild<QCheckBox*>("TransfShow")->isChecked());
    QCOMPARE(b.w->findChild<QPushButton*>("AddTRtButt")->toolTip(), QString("Добавить трансформатор"));
    QCOMPARE(b.w->findChild<QPushButton*>("CalcAllButton")->toolTip(),
             QString("Пересчитать параметры всех ветвей"));
}

void TestBranches::missingFileGivesOneNewLine()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Win b;
    // The whole list is compared, so the order of the messages counts too. network() is not called
    // here, and no message names uzl.xml.
    QCOMPARE(rec.texts(), (QStringList{"Отсутствует файл -" + wd.file("vtv.xml"),
                                       "Отсутствует файл -" + wd.file("kat_lin.xml"),
                                       "Отсутствует файл -" + wd.file("kat_tr.xml")}));
    // Without vtv.xml the table is not left empty: it starts with one new line, numbered 1.
    QCOMPARE(b.table->rowCount(), 1);
    QStringList row = b.w->grid()->rowTexts(0);
    QCOMPARE(row[VtvCol::id], QString("1"));
    QCOMPARE(row[VtvCol::name], QString("Новая линия"));
    QCOMPARE(row[VtvCol::TR1], QString("0."));
    QCOMPARE(row[VtvCol::KA], QString("Нет"));
    QCOMPARE(row[VtvCol::State], QString("Вкл"));
    QCOMPARE(row[VtvCol::Unom], QString("35"));
}

void TestBranches::viewsChooseColumnsAndRows()
{
    TestWorkDir wd;
    network(wd);
    // A negative ratio belongs to neither view.
    QByteArray vtv = wd.read("vtv.xml");
    // The row goes in before the closing root tag and is written before Win is created, which is
    // when the file is read.
    vtv.replace("</Branches>", "  <Branch id=\"9\" NB=\"1\" NE=\"2\" TR1=\"-1\" Unom=\"35\"/>\n</Branches>");
    wd.write("vtv.xml", vtv);
    DialogRecorder rec;
    Win b;
    auto* lines = b.w->findChild<QCheckBox*>("LinesShow");
    auto* trans = b.w->findChild<QCheckBox*>("TransfShow");
    lines->click();
    // The ratio TR1 decides the kind: zero is a line, a positive value a transformer. Id 9 with -1
    // is neither and drops out of both views.
    QCOMPARE(b.visibleIds(), (QStringList{"1", "7"}));
    QCOMPARE(b.hiddenColumns(), hiddenLines);
    trans->click();
    // The two boxes exclude each other: checking one clears the other.
    QVERIFY(!lines->isChecked());
    QCOMPARE(b.visibleIds(), (QStringList{"2", "5"}));
    QCOMPARE(b.hiddenColumns(), hiddenTrans);
    // Clearing the second box does not bring the first back, so all five rows return, id 9
    // included.
    trans->click();
    QCOMPARE(b.visibleIds(), (QStringList{"1", "2", "5", "7", "9"}));
    QCOMPARE(b.hiddenColumns(), hiddenAll);
}

void TestBranches::viewsAndVoltageFilterCombine()
{
    TestWorkDir wd;
    network(wd);
    QByteArray vtv = wd.read("vtv.xml");
    vtv.replace("</Branches>", "  <Branch id=\"8\" NB=\"17\" NE=\"5\" TR1=\"0\" Unom=\"35\"/>\n</Branches>");
    wd.write("vtv.xml", vtv);
    DialogRecorder rec;
    Win b;
    b.chooseUnom("110");
    // Id 7 shows "Все" and id 8 is 35 kV, so neither passes the "110" filter.
    QCOMPARE(b.visibleIds(), (QStringList{"1", "2", "5"}));
    auto* lines = b.w->findChild<QCheckBox*>("LinesShow");
    lines->click();
    // A row must pass both the view and the voltage: ids 1 and 7 are lines, but of these just id 1
    // is 110 kV.
    QCOMPARE(b.visibleIds(), QStringList{"1"});
    lines->click();
    QCOMPARE(b.visibleIds(), (QStringList{"1", "2", "5"}));

    // A line added under "110" stays until the entry changes.
    b.click("AddButton");
    // The new line is a 35 kV one, yet it is visible, because adding a row does not run the filter
    // over it.
    QCOMPARE(b.visibleIds(), (QStringList{"1", "2", "5", "9"}));
    b.chooseUnom("35");
    QCOMPARE(b.visibleIds(), (QStringList{"8", "9"}));
    b.chooseUnom("110");
    QCOMPARE(b.visibleIds(), (QStringList{"1", "2", "5"}));

    // A voltage changed in its row counts at the next choice only.
    b.choose(0, VtvCol::Unom, "35");
    // Id 1 now reads 35 kV but was judged as 110 kV at the last choice, so it is still shown here
    // and moves to the "35" list below.
    QCOMPARE(b.visibleIds(), (QStringList{"1", "2", "5"}));
    b.chooseUnom("35");
    QCOMPARE(b.visibleIds(), (QStringList{"1", "8", "9"}));
}

void TestBranches::rowsKeepTheirFlags()
{
    TestWorkDir wd;
    network(wd);
    QByteArray vtv = wd.read("vtv.xml");
    // The name starts with "А", so an ascending sort by name brings this last row to the top.
    vtv.replace("</Branches>", "  <Branch id=\"8\" NB=\"17\" NE=\"5\" name=\"А-тр\" TR1=\"0.2\" Unom=\"35\"/>\n</Branches>");
    wd.write("vtv.xml", vtv);
    DialogRecorder rec;
    Win b;
    b.w->findChild<QCheckBox*>("TransfShow")->click();
    QCOMPARE(b.visibleIds(), (QStringList{"2", "5", "8"}));
    // Sorting by name moves the rows with their flags.
    b.table->sortByColumn(VtvCol::name, Qt::AscendingOrder);
    QCOMPARE(b.cell(0, VtvCol::id), QString("8"));
    // Had the hidden flags stayed with row numbers, the sort would have shown other ids here. The
    // same three transformers are visible, in a new order.
    QCOMPARE(b.visibleIds(), (QStringList{"8", "2", "5"}));
    b.chooseUnom("110");
    QCOMPARE(b.visibleIds(), (QStringList{"2", "5"}));
    // A deleted row takes its flags along; the others keep theirs.
    rec.buttons << Dialogs::Yes;
    b.table->setCurrentCell(1, VtvCol::name); // "Л-1 Северная", a line
    b.click("DelButton");
    QCOMPARE(b.table->rowCount(), 4);
    // Row 1 was hidden by the transformer view and could still be made current and deleted. The
    // line with id 7 moves up into its place.
    QCOMPARE(b.cell(1, VtvCol::id), QString("7"));
    // All branches again, still under "110": the 35 kV and "Все" rows stay hidden.
    b.w->findChild<QCheckBox*>("TransfShow")->click();
    QCOMPARE(b.visibleIds(), (QStringList{"2", "5"}));
}

void TestBranches::addLineAndTransformer()
{
    TestWorkDir wd;
    network(wd);
    DialogRecorder rec;
    Win b;
    b.click("AddTRtButt");
    QCOMPARE(b.table->rowCount(), 5);
    QCOMPARE(b.table->currentRow(), 4);
    QStringList row = b.w->grid()->rowTexts(4);
    // The new id is the highest plus one: ids 1, 2, 5, 7 give 8, not the free 3 and not the row
    // count 5.
    QCOMPARE(row[VtvCol::id], QString("8"));
    QCOMPARE(row[VtvCol::name], QString("Новый тр-р"));
    // The ratio "1." makes the row a transformer, as "0." below makes one a line.
    QCOMPARE(row[VtvCol::TR1], QString("1."));
    QCOMPARE(row[VtvCol::KA], QString("Нет"));
    QCOMPARE(row[VtvCol::State], QString("Вкл"));
    QCOMPARE(row[VtvCol::Unom], QString("35"));
    b.click("AddButton");
    row = b.w->grid()->rowTexts(5);
    QCOMPARE(row[VtvCol::id], QString("9"));
    QCOMPARE(row[VtvCol::name], QString("Новая линия"));
    QCOMPARE(row[VtvCol::TR1], QString("0."));
}

void TestBranches::copyTakesCombosAsShown()
{
    TestWorkDir wd;
    network(wd);
    DialogRecorder rec;
    Win b;
    // Changed in the grid and not saved, so a copy taken from the file's text would miss it.
    b.choose(0, VtvCol::State, "Откл");
    b.table->setCurrentCell(0, VtvCol::name);
    b.click("CopyButton");
    QStringList copy = b.w->grid()->rowTexts(4);
    QStringList source = b.w->grid()->rowTexts(0);
    QCOMPARE(copy[VtvCol::id], QString("8"));
    QCOMPARE(copy[VtvCol::State], QString("Откл"));
    // The id is the one cell that must differ. With it made equal, the whole rows can be compared.
    copy[VtvCol::id] = source[VtvCol::id];
    QCOMPARE(copy, source);

    b.click("AddButton"); // id 9, selected
    b.click("CopyButton");
    // Row 6, as the added line took row 5. Its combos were never touched, and the copy must still
    // get their shown values.
    copy = b.w->grid()->rowTexts(6);
    QCOMPARE(copy[VtvCol::id], QString("10"));
    QCOMPARE(copy[VtvCol::KA], QString("Нет"));
    QCOMPARE(copy[VtvCol::State], QString("Вкл"));
    QCOMPARE(copy[VtvCol::Unom], QString("35"));
    QCOMPARE(copy[VtvCol::name], QString("Новая линия"));
}

void TestBranches::searchLooksAtEndsAndName()
{
    TestWorkDir wd;
    network(wd);
    DialogRecorder rec;
    Win b;
    // Lower case finds "ПС", so the search ignores case.
    b.find("пс");
    QCOMPARE(b.table->currentRow(), 1); // "Т-1 ПС-2"
    b.find("17");
    QCOMPARE(b.table->currentRow(), 2); // NE 17
    b.find("17");
    // Repeating the same text moves on from row 2 to the next match instead of stopping at the
    // first.
    QCOMPARE(b.table->currentRow(), 3); // NB 17
    b.find("Т-");
    // The match stands above the current row 3, so the search is not confined to the rows below.
    QCOMPARE(b.w->grid()->findRow(), 1);
    b.w->findChild<QCheckBox*>("LinesShow")->click();
    b.find("Т-");
    QCOMPARE(b.w->grid()->findRow(), -1); // transformers hidden
}

void TestBranches::saveWritesCombosAndHiddenColumns()
{
    TestWorkDir wd;
    network(wd);
    const QByteArray before = wd.read("vtv.xml");
    DialogRecorder rec;
    Win b;
    b.w->findChild<QCheckBox*>("LinesShow")->click(); // transformers hidden, still written
    rec.clear();
    rec.buttons << Dialogs::Yes;
    // slot_saveVtv() returns false when the save went well and true when it failed.
    QVERIFY(!b.w->slot_saveVtv());
    const auto rows = xmlRows(wd.read("vtv.xml"), "Branch", attrVtv);
    const auto old = xmlRows(before, "Branch", attrVtv);
    QCOMPARE(rows.size(), 4);
    for (int r = 0; r < 4; ++r) {
        // Combos nobody chose in keep the file's text, whatever they show.
        const QStringList expect = old[r];
        QCOMPARE(rows[r], expect);
    }
    // Nothing changed: the file stands as it was, without a ".bak".
    QCOMPARE(wd.read("vtv.xml"), before);
    QVERIFY(!wd.exists("vtv.bak"));
    QVERIFY(wd.read("vtv.xml").contains("<Branches created="));
}

void TestBranches::saveRunsTheCheckFirstAndSaysNothingAfter()
{
    TestWorkDir wd;
    network(wd);
    DialogRecorder rec;
    Win b;
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QVERIFY(!b.w->slot_saveVtv());
    // "Все" of row 7 is reported before the question; no word after the write.
    QCOMPARE(rec.dialogs.first().kind, QString("report"));
    QCOMPARE(rec.texts(), QStringList{"Сохранить изменения?"});
    QVERIFY(QString::fromUtf8(wd.read("err.log"))
                .contains("Для ветви Л-7 РП, 17-5 не верно задан класс напряжения Все должен быть 35"));

    // A failed write is said by the store only.
    const QByteArray saved = wd.read("vtv.xml");
    // Makes writes to paths ending in vtv.xml fail. The file content is read beforehand to prove
    // that a failed save leaves it intact.
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("vtv.xml"); });
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QVERIFY(b.w->slot_saveVtv());
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Невозможно создать файл -" + wd.file("vtv.xml")}));
    QCOMPARE(wd.read("vtv.xml"), saved);
}

void TestBranches::ratioEditorRefusesZero()
{
    TestWorkDir wd;
    network(wd);
    DialogRecorder rec;
    Win b;
    b.w->show();
    // Zero marks a line when it is stored, but it cannot be typed as a ratio: the editor's range
    // starts at 0.001.
    QVERIFY(typeIntoCell(b.table, 0, VtvCol::TR1, "0"));
    QCOMPARE(rec.texts(),
             QStringList{"KT1: допустимо от 0.001 до 999.99, не более 4 знаков после точки"});
    QCOMPARE(b.cell(0, VtvCol::TR1), QString("0"));
    rec.clear();
    // The lowest allowed value, typed with a comma. It is accepted without a dialog and stored
    // with a point.
    QVERIFY(typeIntoCell(b.table, 0, VtvCol::TR1, "0,001"));
    QCOMPARE(rec.count(), 0);
    QCOMPARE(b.cell(0, VtvCol::TR1), QString("0.001"));
    rec.buttons << Dialogs::Yes;
    b.w->slot_saveVtv();
    QCOMPARE(xmlColumn(wd.read("vtv.xml"), "Branch", "TR1").first(), QString("0.001"));
}

void TestBranches::printShowsStoredFile()
{
    TestWorkDir wd;
    network(wd);
    DialogRecorder rec;
    Win b;
    b.click("PrintButton");
    QCOMPARE(reportsOf(rec, "vtv.xml"), 1);
}

// Q_OBJECT stands in a source file here, so the moc output is included at the end, after the class
// it refers to.
VELMOR_TEST_MAIN_GUI(TestBranches)
#include "tst_branches.moc"
