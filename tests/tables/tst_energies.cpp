// The energy window: what it shows of "uzl.xml", the sums and their
// balance colours, the two recalculations and the save.
//
// Fixture tables/ener: node 12 (Pn 2.5, Qn 1.2, WPn 1440, ticked, UVN 115,
// no meter), node 3 (no powers, no meter: hidden by the meter filter, WPn
// 100, WQn 45), node 7 (Pg 4, Qg 1, WPg 2880, WQg 720, Q "да", UVN 400, meter
// С-7), node 20 (Pn 0.5, Qn 0.2, WPn 12.4, ticked, UVN 7.9, meter М-20).
// Settings: tgfi 0.40, kz 0.80.

#include "cdlgtblener.h"
#include "dsbdelegate.h"
#include "helper_tables.h"
#include "nettables.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

// Tests here put input files into a TestWorkDir, build a Win, whose window loads them in its
// constructor, then click buttons or edit cells and read back cells, labels, recorded dialogs and
// the saved file. Questions raised by a click are answered from the buttons queued in the
// DialogRecorder beforehand. Win owns the window through the unique_ptr while the window also
// carries WA_DeleteOnClose, so a test must not close it. Being declared after the directory and
// the recorder, Win is destroyed before them. TmRas outlives a test, so a test whose numbers
// depend on it sets it first.
struct Win {
    std::unique_ptr<CDlgTblEner> w;
    QTableWidget* table = nullptr;
    Win() : w(new CDlgTblEner(nullptr)) { table = w->findChild<QTableWidget*>("tableWgt"); }
    // The name must exist: findChild gives null for an unknown one and the call goes straight
    // through it. The slot has finished when click() returns, dialogs included, so answers are
    // queued before the click and results can be checked right after it.
    void click(const char* name) { w->findChild<QAbstractButton*>(name)->click(); }
    QString cell(int r, int c) const { return w->grid()->text(r, c); }
    QString label(const char* name) const { return w->findChild<QLabel*>(name)->text(); }
    QString style(const char* name) const { return w->findChild<QLabel*>(name)->styleSheet(); }
    // Row of a node, wherever sorting put it.
    int rowOf(const QString& number) const
    {
        for (int r = 0; r < table->rowCount(); ++r)
            if (cell(r, UzlCol::number) == number)
                return r;
        // No such node. of() passes this -1 on as a row, so callers ask for nodes that are in the
        // table.
        return -1;
    }
    // Looks the row up at each call, because an edit or a recalculation in a sorted table can move
    // the node between two checks.
    QString of(const QString& number, int col) const { return cell(rowOf(number), col); }
};

// Has to run before Win is built, since the window reads both files while it is constructed. A
// failed QVERIFY leaves just this helper: the failure is recorded, but the calling test goes on.
void prepare(TestWorkDir& wd)
{
    QVERIFY(wd.copyFixture("tables/ener/uzl.xml", "uzl.xml"));
    QVERIFY(wd.copyFixture("tables/ener/taskparam.xml", "taskparam.xml"));
}

// The styles are compared as literal text, so a change of spacing in the window's style sheets
// fails the tests too. White is a style of its own and differs from the empty style of the
// reactive sums.
const QString red = "QLabel { background-color : red; color : black; }";
const QString blue = "QLabel { background-color : blue; color : black; }";
const QString white = "QLabel { background-color : white; color : black; }";

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. Each test builds its own directory and window,
// which leaves TmRas as the state carried from one to the next: energiesFromPowers ends with 31.
class TestEnergies : public QObject {
    Q_OBJECT
private slots:
    void showsTheEnergyColumns();
    void loadMapsVoltageTickAndMeter();
    void voltageClass_data();
    void voltageClass();
    void meterFilterHidesButCounts();
    void balanceColours_data();
    void balanceColours();
    void sumsFollowEdits();
    void reactiveByTangent();
    void energiesFromPowers();
    void energiesFromPowersInSortedTable();
    void energiesFromPowersDeclined();
    void settingsMissingOrEmpty();
    void saveCarriesEveryColumn();
    void saveDeclinedWritesNothing();
    void powerWithCommaIsNoNumber();
    void searchSkipsHiddenNodes();
    void fileWrittenByAnotherShowsAsInANewWindow_data();
    void fileWrittenByAnotherShowsAsInANewWindow();
};

// Checks the window as it opens: no message, which columns are shown, and what kind of editor each
// column gives. The shown headers are compared as one ordered list, so an extra, missing or moved
// column fails.
void TestEnergies::showsTheEnergyColumns()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Win e;
    QCOMPARE(rec.count(), 0);
    QCOMPARE(e.w->windowTitle(), QString("Ввод данных об энергиях и нагрузках"));
    QVERIFY(e.w->isWindow());
    QVERIFY(e.w->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(e.table->verticalHeader()->isHidden());
    QStringList shown;
    for (int c = 0; c < e.table->columnCount(); ++c)
        if (!e.table->isColumnHidden(c))
            shown << e.table->horizontalHeaderItem(c)->text();
    QCOMPARE(shown, (QStringList{"Номер", "Название", "WРн, мВтч", "WQн, мварч", "Q", "WРг, мВтч",
                                 "WQг, мварч", "ОТКЛ", "ВН ПС", "Номер счетчика"}));
    // The powers come and go with their box.
    e.w->findChild<QCheckBox*>("ShowPQ")->click();
    // Walks the enum from Pn to Qg and so relies on the power columns standing next to each other
    // in UzlCol.
    for (int c = UzlCol::Pn; c <= UzlCol::Qg; ++c)
        QVERIFY(!e.table->isColumnHidden(c));
    e.w->findChild<QCheckBox*>("ShowPQ")->click();
    QVERIFY(e.table->isColumnHidden(UzlCol::Pn));
    // The number cannot be edited in place; the energies open a number editor.
    e.table->setCurrentCell(0, UzlCol::number);
    e.table->editItem(e.table->item(0, UzlCol::number));
    // A spin box holds a QLineEdit as well, so this finds a number editor just as it would a text
    // one. It stands before the first typeIntoCell, which opens an editor of its own.
    QVERIFY(!e.table->findChild<QLineEdit*>());
    QVERIFY(typeIntoCell(e.table, 0, UzlCol::otkl, "120"));
    QCOMPARE(e.cell(0, UzlCol::otkl), QString("120"));
    // qobject_cast gives null when the column has another delegate or none, so the QVERIFY below
    // must come before the limits are read.
    auto* hours = qobject_cast<DSBDelegate*>(e.table->itemDelegateForColumn(UzlCol::otkl));
    QVERIFY(hours);
    // Hours switched off: 8760 is 365 x 24, a whole year.
    QCOMPARE((QList<double>{hours->minimum(), hours->maximum(), hours->singleStep()}),
             (QList<double>{0, 8760, 50}));
    // Energies are typed without decimals, and negative values are allowed. This limits the editor
    // alone: a loaded 12.4 keeps its fraction in the cell until somebody edits or recalculates it.
    for (int c : {UzlCol::WPn, UzlCol::WQn, UzlCol::WPg, UzlCol::WQg}) {
        auto* d = qobject_cast<DSBDelegate*>(e.table->itemDelegateForColumn(c));
        QVERIFY(d);
        QCOMPARE((QList<double>{d->minimum(), d->maximum(), d->singleStep(), double(d->decimals())}),
                 (QList<double>{-99999999, 99999999, 10, 0}));
    }
    // The powers take numbers only, with the node table's ranges.
    const QList<QPair<int, QList<double>>> powers = {
        {UzlCol::Pn, {-9999, 9999.99, 1, 3}}, {UzlCol::Qn, {-9999, 9999.99, 1, 3}},
        {UzlCol::Pg, {-99999, 99999.9, 1, 2}}, {UzlCol::Qg, {-99999, 99999.9, 1, 2}}};
    // The loads take three decimals and the generation two. The limits differ as well, so the four
    // columns cannot share one delegate setting.
    for (const auto& p : powers) {
        auto* d = qobject_cast<DSBDelegate*>(e.table->itemDelegateForColumn(p.first));
        QVERIFY(d);
        QCOMPARE((QList<double>{d->minimum(), d->maximum(), d->singleStep(), double(d->decimals())}),
                 p.second);
    }
}

// Three columns show something other than the file's text: the voltage as a class name, the
// reactive mark as a tick, the meter as a text when it is missing. Each of the four nodes stands
// for a different case.
void TestEnergies::loadMapsVoltageTickAndMeter()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Win e;
    // Reads the text of the item itself, which is what the user sees. The file holds another text
    // for the same cell: the class "35 кВ" is saved as 35.
    const auto uvn = [&](const QString& n) {
        return e.table->item(e.rowOf(n), UzlCol::UVN)->text();
    };
    QCOMPARE(uvn("12"), QString("110 кВ"));
    QCOMPARE(uvn("3"), QString("10 кВ")); // empty: the node's own voltage
    QCOMPARE(uvn("7"), QString("500 кВ"));
    QCOMPARE(uvn("20"), QString("6 кВ"));
    QCOMPARE(e.table->item(e.rowOf("12"), UzlCol::Q)->checkState(), Qt::Checked);
    // Node 7 has "да" in the file and still loads unticked: that word does not count as a tick.
    QCOMPARE(e.table->item(e.rowOf("7"), UzlCol::Q)->checkState(), Qt::Unchecked);
    // The mark shows as a check box alone, with the file's value kept out of the cell text.
    QCOMPARE(e.table->item(e.rowOf("12"), UzlCol::Q)->text(), QString());
    // Nodes 12 and 3 both lack a meter. Node 12 has a load, so the missing meter is pointed out;
    // node 3 has no powers, so its cell stays empty and the meter filter hides it.
    QCOMPARE(e.of("12", UzlCol::Cnt), QString("не задан"));
    QCOMPARE(e.of("3", UzlCol::Cnt), QString());
    QCOMPARE(e.of("7", UzlCol::Cnt), QString("С-7"));
}

// Values on either side of a border between classes, where an off-by-one would show: 7.9 is still
// 6 kV and 8 already 10 kV, 399 is 330 kV and 400 already 500 kV. The class is not the nearest
// one: 400 lies closer to 330 than to 500.
void TestEnergies::voltageClass_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<QString>("shown");
    QTest::newRow("7.9") << 7.9 << "6 кВ";
    QTest::newRow("8") << 8.0 << "10 кВ";
    QTest::newRow("17") << 17.0 << "20 кВ";
    QTest::newRow("41.9") << 41.9 << "35 кВ";
    QTest::newRow("115") << 115.0 << "110 кВ";
    QTest::newRow("249") << 249.0 << "220 кВ";
    QTest::newRow("399") << 399.0 << "330 кВ";
    QTest::newRow("400") << 400.0 << "500 кВ";
    QTest::newRow("500") << 500.0 << "500 кВ";
}

void TestEnergies::voltageClass()
{
    QFETCH(double, v);
    QFETCH(QString, shown);
    // energyVoltageClass gives an index into U_view. value() returns an empty text for an index
    // outside the list, so a wrong index fails the comparison instead of stopping the program.
    QCOMPARE(U_view.value(energyVoltageClass(v)), shown);
}

// The filter changes what is shown and leaves the sums alone. A sum taken over the visible rows
// would lose node 3 and show 1452 for the active load.
void TestEnergies::meterFilterHidesButCounts()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Win e;
    QCOMPARE(visibleColumn(e.table, UzlCol::number), (QStringList{"12", "7", "20"}));
    // Node 3 is hidden and still counted: 1440 + 100 + 0 + 12.4.
    QCOMPARE(e.label("Wpn"), QString("Pнаг=1552"));
    // 576 of node 12 and 45 of the hidden node 3.
    QCOMPARE(e.label("Wqn"), QString("Qнаг=621"));
    QCOMPARE(e.label("Wpg"), QString("Pген=2880"));
    QCOMPARE(e.label("Wqg"), QString("Qген=720"));
    e.w->findChild<QCheckBox*>("ShowCounter")->click();
    QCOMPARE(visibleColumn(e.table, UzlCol::number), (QStringList{"12", "3", "7", "20"}));
    e.w->findChild<QCheckBox*>("ShowCounter")->click();
    QCOMPARE(visibleColumn(e.table, UzlCol::number), (QStringList{"12", "7", "20"}));
    // The filter stays with its rows when sorted.
    e.table->sortByColumn(UzlCol::name, Qt::AscendingOrder);
    // QTableWidget hides by row position, not by node. Sorting by name moves node 3 from row 1 to
    // row 3, so the hidden flag has to move along, or node 12, now in row 1, would vanish in its
    // place.
    QCOMPARE(visibleColumn(e.table, UzlCol::number), (QStringList{"7", "12", "20"}));
}

// The larger side turns red and the smaller one blue once they are too far apart. Against a load
// of 1000, a generation of 900 or 1200 is still in balance, while 850 and 1250 are not, so the
// band reaches further up than down.
void TestEnergies::balanceColours_data()
{
    QTest::addColumn<QString>("load");
    QTest::addColumn<QString>("generation");
    QTest::addColumn<QString>("loadStyle");
    QTest::addColumn<QString>("genStyle");
    QTest::newRow("950") << "1000" << "950" << white << white;
    QTest::newRow("900") << "1000" << "900" << white << white;
    QTest::newRow("1200") << "1000" << "1200" << white << white;
    QTest::newRow("850") << "1000" << "850" << red << blue;
    QTest::newRow("1250") << "1000" << "1250" << blue << red;
    // Two zeros are in balance, though a ratio of them cannot be worked out. With no load, the
    // smallest generation already puts the pair out of balance.
    QTest::newRow("both 0") << "0" << "0" << white << white;
    QTest::newRow("no load") << "0" << "10" << blue << red;
}

// Node 1 has the load and a meter, node 2 the generation and no meter. The generation thus comes
// from a hidden row, and the colours come out right just when hidden rows are counted.
void TestEnergies::balanceColours()
{
    QFETCH(QString, load);
    QFETCH(QString, generation);
    QFETCH(QString, loadStyle);
    QFETCH(QString, genStyle);
    TestWorkDir wd;
    // The load split over two nodes, one of them hidden by the meter filter.
    wd.write("uzl.xml", tableXml("Nodes", "Node",
                                 {"number=\"1\" WPn=\"" + load + "\" Cnt=\"A\"",
                                  "number=\"2\" WPn=\"0\" WPg=\"" + generation + "\""}));
    wd.copyFixture("tables/ener/taskparam.xml", "taskparam.xml");
    DialogRecorder rec;
    Win e;
    QCOMPARE(e.style("Wpn"), loadStyle);
    QCOMPARE(e.style("Wpg"), genStyle);
    // The balance is judged on active energy alone; the reactive sums keep no style at all.
    QCOMPARE(e.style("Wqn"), QString());
    QCOMPARE(e.style("Wqg"), QString());
}

// Sums and colours have to follow each cell change without a button. The window opens out of
// balance, 1552 against 2880, and the edit brings it back: 1440 + 100 + 1000 = 2540.
void TestEnergies::sumsFollowEdits()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Win e;
    QVERIFY(typeIntoCell(e.table, e.rowOf("20"), UzlCol::WPn, "1000"));
    QCOMPARE(e.of("20", UzlCol::WPn), QString("1000"));
    QCOMPARE(e.label("Wpn"), QString("Pнаг=2540"));
    // 2880 against 2540: within the band, both white again.
    QCOMPARE(e.style("Wpn"), white);
    // Set on the item directly, since the number editor would not let a letter through. A cell
    // that is no number counts as 0 in the sum, so the 720 of node 7 drops out.
    e.table->item(e.rowOf("7"), UzlCol::WQg)->setText("x");
    QCOMPARE(e.label("Wqg"), QString("Qген=0"));
}

// The button sets WQn to WPn x tgfi for ticked nodes, rounded to a whole number, and overwrites
// what was there. Node 3 starts unticked and is ticked on the screen, which shows that the cell's
// state is used and not the file's.
void TestEnergies::reactiveByTangent()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Win e;
    QCOMPARE(e.w->tgFi(), 0.4);
    // Ticks changed on the screen count.
    e.table->item(e.rowOf("3"), UzlCol::Q)->setCheckState(Qt::Checked);
    e.click("QButton");
    // This recalculation asks nothing, unlike the one from the powers.
    QCOMPARE(rec.count(), 0);
    QCOMPARE(e.of("12", UzlCol::WQn), QString("576"));
    QCOMPARE(e.of("20", UzlCol::WQn), QString("5")); // 12.4 x 0.4 = 4.96
    QCOMPARE(e.of("3", UzlCol::WQn), QString("40")); // was 45
    QCOMPARE(e.of("7", UzlCol::WQn), QString("0"));
    // 576 + 40 + 0 + 5. The sum happens to equal the one before the click, 576 + 45, so the cells
    // above are what proves the change.
    QCOMPARE(e.label("Wqn"), QString("Qнаг=621"));
}

// Energy is power x TmRas days x kz x 24 h, rounded to a whole number: 1.2 x 576 = 691.2 gives
// 691, and 0.2 x 576 = 115.2 gives 115. It replaces energies that had no power behind them: the
// 100 and 45 of node 3 become 0.
void TestEnergies::energiesFromPowers()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    TmRas = 30;
    Win e;
    // Queued before the click, because the question is asked and answered inside it.
    rec.buttons << Dialogs::Yes;
    e.click("Shablon");
    QCOMPARE(rec.texts(), QStringList{"Пересчитать все энергии по шаблону?"});
    QCOMPARE(rec.titles(), QStringList{"Пересчет энергий"});
    // 30 days x 0.8 x 24 h = 576 h.
    const QList<QPair<QString, QStringList>> expected = {
        {"12", {"1440", "691", "0", "0"}},
        {"3", {"0", "0", "0", "0"}},
        {"7", {"0", "0", "2304", "576"}},
        {"20", {"288", "115", "0", "0"}}};
    for (const auto& n : expected)
        QCOMPARE((QStringList{e.of(n.first, UzlCol::WPn), e.of(n.first, UzlCol::WQn),
                              e.of(n.first, UzlCol::WPg), e.of(n.first, UzlCol::WQg)}),
                 n.second);
    // 1440 + 288. The sums are up to date when the click returns.
    QCOMPARE(e.label("Wpn"), QString("Pнаг=1728"));
    QCOMPARE(e.label("Wpg"), QString("Pген=2304"));
    // TmRas is read at the click.
    TmRas = 31;
    rec.buttons << Dialogs::Yes;
    e.click("Shablon");
    // 31 x 0.8 x 24 = 595.2 h, and 2.5 x 595.2 = 1488.
    QCOMPARE(e.of("12", UzlCol::WPn), QString("1488"));
}

// Sorted by the very column the recalculation writes. Node 3 falls from 100 to 0 and node 20 rises
// from 12.4 to 288, so their places by value change. If rows moved while being written, the
// remaining energies of a node would land in another one's row.
void TestEnergies::energiesFromPowersInSortedTable()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    TmRas = 30;
    Win e;
    e.w->findChild<QCheckBox*>("ShowCounter")->click();
    e.table->sortByColumn(UzlCol::WPn, Qt::DescendingOrder);
    rec.buttons << Dialogs::Yes;
    e.click("Shablon");
    QCOMPARE(e.of("12", UzlCol::WPn), QString("1440"));
    QCOMPARE(e.of("12", UzlCol::WQn), QString("691"));
    QCOMPARE(e.of("20", UzlCol::WPn), QString("288"));
    QCOMPARE(e.of("7", UzlCol::WPg), QString("2304"));
    QCOMPARE(e.of("3", UzlCol::WPn), QString("0"));
    // No row was lost or doubled while the order changed.
    QCOMPARE(e.table->rowCount(), 4);
}

// Declining keeps the cells as loaded. The fraction of 12.4 is the sign for node 20, since the
// recalculation would write a whole number, and 576 for node 12, where 1.2 x 576 h would give 691.
void TestEnergies::energiesFromPowersDeclined()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Win e;
    rec.buttons << Dialogs::No;
    e.click("Shablon");
    QCOMPARE(e.of("12", UzlCol::WQn), QString("576"));
    QCOMPARE(e.of("20", UzlCol::WPn), QString("12.4"));
}

// A missing settings file and an empty setting are different cases: the first brings a message and
// the defaults 0.5 and 0.8, the second is read silently as 0. The blocks end the window and
// directory of one case before the next begins.
void TestEnergies::settingsMissingOrEmpty()
{
    {
        TestWorkDir wd;
        wd.copyFixture("tables/ener/uzl.xml", "uzl.xml");
        DialogRecorder rec;
        Win e;
        QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file("taskparam.xml")});
        QCOMPARE(e.w->tgFi(), 0.5);
        QCOMPARE(e.w->kz(), 0.8);
    }
    {
        TestWorkDir wd;
        wd.copyFixture("tables/ener/uzl.xml", "uzl.xml");
        wd.write("taskparam.xml", tableXml("TaskTool", "Params", {"tgfi=\"\" period=\"3\""}));
        DialogRecorder rec;
        Win e;
        QCOMPARE(rec.count(), 0);
        // The empty tgfi and the absent kz both give 0; the defaults do not step in for single
        // values.
        QCOMPARE(e.w->tgFi(), 0.0);
        QCOMPARE(e.w->kz(), 0.0);
        e.click("QButton");
        // 1440 x 0. The button still writes the cell, so the 576 loaded from the file is gone.
        QCOMPARE(e.of("12", UzlCol::WQn), QString("0"));
    }
    {
        TestWorkDir wd;
        DialogRecorder rec;
        Win e;
        // With no node file either, the window opens with an empty table, and the sums 0 and 0
        // count as balanced.
        QCOMPARE(e.table->rowCount(), 0);
        QCOMPARE(e.label("Wpn"), QString("Pнаг=0"));
        QCOMPARE(e.style("Wpn"), white);
    }
}

// Compares the whole saved file with the loaded one, column by column, with the intended changes
// applied to the expected rows. A column the window hides or shows differently must therefore come
// back with its old text.
void TestEnergies::saveCarriesEveryColumn()
{
    TestWorkDir wd;
    prepare(wd);
    const QByteArray before = wd.read("uzl.xml");
    DialogRecorder rec;
    Win e;
    e.table->sortByColumn(UzlCol::name, Qt::AscendingOrder);
    e.table->item(e.rowOf("7"), UzlCol::Q)->setCheckState(Qt::Checked);
    // Picks the class as the combo box would; what goes to the file is the bare 35.
    e.w->grid()->setChoiceIndex(e.rowOf("3"), UzlCol::UVN, U_view.indexOf("35 кВ"));
    rec.buttons << Dialogs::Yes;
    e.click("SaveButton");
    // One answer was queued for two dialogs: the closing message needs none.
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Данные сохранены"}));
    QCOMPARE(rec.titles(), (QStringList{"Сохранение", "Информация"}));
    QCOMPARE(wd.read("uzl.bak"), before);

    // The file's order, though the table was sorted by name; every column
    // as loaded but what the user changed and the meter text the window
    // sets (voltages shown as another class keep the file's text).
    QVector<QStringList> expected = xmlRows(before, "Node", attrUzl);
    const auto set = [&expected](const QString& n, int col, const QString& v) {
        for (QStringList& r : expected)
            if (r[UzlCol::number] == n)
                r[col] = v;
    };
    set("7", UzlCol::Q, "1");
    set("12", UzlCol::Cnt, "не задан");
    set("3", UzlCol::UVN, "35");
    QCOMPARE(xmlRows(wd.read("uzl.xml"), "Node", attrUzl), expected);

    // Opened again, the meter text stays.
    Win again;
    // The text set for a missing meter is now in the file, and reading it back gives the same
    // text.
    QCOMPARE(again.of("12", UzlCol::Cnt), QString("не задан"));
}

// Neither the node file nor its backup may appear changed: the backup belongs to a real write, not
// to the question.
void TestEnergies::saveDeclinedWritesNothing()
{
    TestWorkDir wd;
    prepare(wd);
    const QByteArray before = wd.read("uzl.xml");
    DialogRecorder rec;
    Win e;
    rec.buttons << Dialogs::No;
    // True means that nothing was written; a save that went through returns false, as
    // powerWithCommaIsNoNumber shows.
    QVERIFY(e.w->slot_saveEner());
    QCOMPARE(wd.read("uzl.xml"), before);
    QVERIFY(!wd.exists("uzl.bak"));
    QCOMPARE(rec.count(), 1);
}

// A match in a hidden row would send the user to a node that is not on the screen. "ТП" stands in
// the name of node 3, so it gives -1 until the filter is lifted.
void TestEnergies::searchSkipsHiddenNodes()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Win e;
    auto* line = e.w->findChild<QLineEdit*>("LineFind");
    line->setText("ТП");
    e.click("FindButton");
    QCOMPARE(e.w->grid()->findRow(), -1);
    e.w->findChild<QCheckBox*>("ShowCounter")->click();
    e.click("FindButton");
    QCOMPARE(e.w->grid()->findRow(), e.rowOf("3"));
    // Node 20 is named "РП аб", so the search ignores case. A hit also becomes the current row.
    line->setText("АБ");
    e.click("FindButton");
    QCOMPARE(e.table->currentRow(), e.rowOf("20"));
}

// "1,5 МВт" in a power column was saved as text and then counted as 0 by
// the calculation; the cell now takes a number or is written empty. A plain
// "1,5" is 1.5 to every reader and is no such cell.
void TestEnergies::powerWithCommaIsNoNumber()
{
    TestWorkDir wd;
    QByteArray xml = tableXml("Nodes", "Node",
                              {"number=\"1\" name=\"А\" Unom=\"110\" Pn=\"1,5 МВт\" Cnt=\"С-1\"",
                               "number=\"2\" name=\"Б\" Unom=\"110\" Pg=\"3\" Cnt=\"С-2\""});
    wd.write("uzl.xml", xml);
    QVERIFY(wd.copyFixture("tables/ener/taskparam.xml", "taskparam.xml"));
    DialogRecorder rec;
    Win e;
    e.w->show();
    // Stops here if the window does not become active, before the current cell is checked.
    QVERIFY(QTest::qWaitForWindowActive(e.w.get()));

    // The loaded "1,5 МВт" is named before the save; No shows it to be mended,
    // though the powers box had the power columns hidden.
    rec.buttons << Dialogs::No;
    // The unreadable power is asked about before the usual save question: one dialog was recorded,
    // and it quotes the text. No cancels the save as a whole, hence true.
    QVERIFY(e.w->slot_saveEner());
    QCOMPARE(rec.count(), 1);
    QVERIFY2(rec.texts().first().contains("\"1,5 МВт\""), qPrintable(rec.texts().first()));
    QCOMPARE(e.table->currentRow(), e.rowOf("1"));
    QCOMPARE(e.table->currentColumn(), int(UzlCol::Pn));
    // The current cell would be of no use in a hidden column, so the window shows the powers and
    // ticks their box to match.
    for (int c = UzlCol::Pn; c <= UzlCol::Qg; ++c)
        QVERIFY(!e.table->isColumnHidden(c));
    QVERIFY(e.w->findChild<QCheckBox*>("ShowPQ")->isChecked());

    // Typed with a comma, the power is no number: the cell keeps a number.
    QVERIFY(typeIntoCell(e.table, e.rowOf("2"), UzlCol::Pn, "1,5"));
    bool ok = false;
    e.of("2", UzlCol::Pn).toDouble(&ok);
    QVERIFY2(ok, qPrintable(e.of("2", UzlCol::Pn)));

    // Yes writes it empty.
    rec.clear();
    // The first Yes accepts writing the cell empty, the second answers the save question.
    rec.buttons << Dialogs::Yes << Dialogs::Yes;
    QVERIFY(!e.w->slot_saveEner());
    const auto rows = xmlRows(wd.read("uzl.xml"), "Node", {"number", "Pn"});
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0], (QStringList{"1", ""}));
}

// The two definitions below may follow main, as the class above declares them. The .moc at the end
// is needed because a Q_OBJECT class stands in a .cpp file.
VELMOR_TEST_MAIN_GUI(TestEnergies)
void TestEnergies::fileWrittenByAnotherShowsAsInANewWindow_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("sorted");
    // Node 12 has no meter and a power: it shows "не задан" until it has none.
    QTest::newRow("powers taken from a node without meter") << "12" << int(UzlCol::Pn) << "0" << false;
    // Node 3 has no substation voltage: it shows its own node's class.
    QTest::newRow("voltage of a node without substation voltage") << "3" << int(UzlCol::Unom) << "35" << false;
    QTest::newRow("meter given") << "12" << int(UzlCol::Cnt) << "М-12" << false;
    QTest::newRow("tick of reactive energy taken") << "12" << int(UzlCol::Q) << "0" << false;
    // An empty number means all rows, and the value is then added to the old name instead of
    // replacing it.
    QTest::newRow("every node renamed") << "" << int(UzlCol::name) << " (новое имя)" << false;
    QTest::newRow("node added") << "900" << int(UzlCol::name) << "ТП-900" << false;
    QTest::newRow("powers taken, rows sorted by name") << "12" << int(UzlCol::Pn) << "0" << true;
    QTest::newRow("voltage of a node without substation voltage, rows sorted by name")
        << "3" << int(UzlCol::Unom) << "35" << true;
    // Node 12 goes from second place to last under the sort by name, so the window has to put its
    // rows in order again after taking the change.
    QTest::newRow("node renamed, rows sorted by name") << "12" << int(UzlCol::name) << "Я последняя" << true;
}

// Rows another writer changed show as a window opened on the file shows
// them, the values the window works out from a row (a meter not given, a
// voltage class) included; the rows the file left alone stay as they are.
void TestEnergies::fileWrittenByAnotherShowsAsInANewWindow()
{
    QFETCH(QString, number);
    QFETCH(int, col);
    QFETCH(QString, value);
    QFETCH(bool, sorted);
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Win e;
    e.w->show();
    if (sorted)
        e.table->sortByColumn(UzlCol::name, Qt::AscendingOrder);
    // Kept as an address to compare later and not read through, since the refresh could have
    // deleted the item.
    const QTableWidgetItem* untouched = e.table->item(e.rowOf("7"), UzlCol::name);
    ShablonTable uzl = ReadShablonXML("uzl", attrUzl, "Node");
    // The new node copies the last row, node 20, so its voltage and meter are filled in and just
    // number and name differ.
    if (number == "900") {
        QStringList row = uzl.last();
        row[UzlCol::number] = number;
        row[col] = value;
        uzl << row;
    }
    for (QStringList& r : uzl)
        if (number.isEmpty())
            r[col] += value;
        else if (r[UzlCol::number] == number)
            r[col] = value;
    // The load goes whole: both powers.
    if (col == UzlCol::Pn)
        for (QStringList& r : uzl)
            if (r[UzlCol::number] == number)
                r[UzlCol::Qn] = value;
    // Written past the window, as another program would do it; nothing tells the open window to
    // reload.
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", uzl));
    // Takes down everything the user can see: hidden rows, cell texts, ticks, backgrounds, and the
    // sums with their colours. Rows are listed in table order, so a wrong sort shows as a
    // difference too.
    const auto display = [](const Win& w) {
        QStringList all;
        for (int r = 0; r < w.table->rowCount(); ++r) {
            QStringList cells{w.table->isRowHidden(r) ? "скрыта" : ""};
            for (int c = 0; c < w.table->columnCount(); ++c) {
                const QTableWidgetItem* it = w.table->item(r, c);
                cells << (it ? it->text() + "|" + QString::number(it->checkState()) + "|"
                                   + it->background().color().name()
                             : "-");
            }
            all << cells.join(';');
        }
        for (const QLabel* l : w.w->findChildren<QLabel*>())
            all << l->objectName() + ":" + l->text() + l->styleSheet();
        return all;
    };
    // Opened after the write, so it loads the changed file from scratch and serves as the expected
    // result.
    Win fresh;
    if (sorted)
        fresh.table->sortByColumn(UzlCol::name, Qt::AscendingOrder);
    // The open window notices the change through the event loop, so the comparison is repeated
    // until it holds or the time runs out.
    QTRY_COMPARE(display(e), display(fresh));
    // The same item object shows that node 7 was left alone and not rebuilt, which would lose its
    // selection or an open editor. It is not asked for when node 7 itself was renamed or a row was
    // added.
    if (!number.isEmpty() && number != "900")
        QCOMPARE(e.table->item(e.rowOf("7"), UzlCol::name), untouched);
}

#include "tst_energies.moc"
