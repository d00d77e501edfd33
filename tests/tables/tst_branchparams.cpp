/*
 * Checks how a brand picked in the list beside the table reaches a branch, and how the wire and
 * transformer catalogues turn that brand into electrical parameters. Clicking a cell fixes the
 * row, and possibly the mark cell, that a later pick and a single recalculation belong to;
 * sorting, filtering, adding or deleting rows in between must not change that. The tests therefore
 * use real mouse clicks on a shown, active window and look rows up by name after each move.
 * Spoiled or cut catalogues must leave the parameters as they were, with one box giving the cause.
 */
#include "ctblbranches.h"
#include "helper_tables.h"
#include "nettables.h"
#include "reftables.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

// Two branches of the demo network. The first is edited; the second serves as a witness that other
// rows stay as they were.
const QString line110 = "ВЛ 110 кВ Северная - Луговая";
const QString cable10 = "КЛ 10 кВ Промышленная - РП-2 ф.3";

// QVERIFY returns from this helper alone. On a missing file the test is marked as failed, but the
// calling function goes on.
void copyDemo(TestWorkDir& wd)
{
    for (const char* f : {"uzl.xml", "vtv.xml", "kat_lin.xml", "kat_tr.xml"}) {
        QFile in(QStringLiteral(VELMOR_FIXTURES "/../../demo/") + f);
        QVERIFY(in.open(QIODevice::ReadOnly));
        wd.write(f, in.readAll());
    }
}

// The saved branch of that name, by attribute.
QMap<QString, QString> savedBranch(const QByteArray& xml, const QString& name)
{
    // Takes the first row with the name, so the name must be unique in the file; no match gives an
    // empty map. Keys are attribute names in the order of attrVtv, whose positions are the VtvCol
    // columns.
    const QVector<QStringList> rows = xmlRows(xml, "Branch", attrVtv);
    for (const QStringList& r : rows)
        if (r.value(VtvCol::name) == name) {
            QMap<QString, QString> out;
            for (int c = 0; c < attrVtv.size(); ++c)
                out[attrVtv[c]] = r.value(c);
            return out;
        }
    return {};
}

// Owns the window and keeps its table and mark combo at hand. Rows are addressed by branch name,
// since row numbers go stale with a sort, an added row or a deleted one.
struct Win {
    std::unique_ptr<CDlgTblBranches> w;
    QTableWidget* table = nullptr;
    QComboBox* marka = nullptr;
    Win() : w(new CDlgTblBranches(nullptr))
    {
        table = w->findChild<QTableWidget*>("tableWgt");
        marka = w->findChild<QComboBox*>("Markacombo");
    }
    QString cell(int r, int c) const { return w->grid()->text(r, c); }
    // Searches hidden rows too, and gives -1 when no row has the name.
    int rowOf(const QString& name) const
    {
        for (int r = 0; r < table->rowCount(); ++r)
            if (cell(r, VtvCol::name) == name)
                return r;
        return -1;
    }
    // Finds the row anew on each call, so it may be used straight after a sort. The name must be
    // in the table, as -1 would go on to the grid as a row.
    QString of(const QString& name, int col) const { return cell(rowOf(name), col); }
    // Sends a mouse press and release to the button, unlike click(), which calls it directly.
    void press(const char* button) const { QTest::mouseClick(w->findChild<QPushButton*>(button), Qt::LeftButton); }
    QStringList marks() const
    {
        QStringList out;
        for (int i = 0; i < marka->count(); ++i)
            out << marka->itemText(i);
        return out;
    }
};

} // namespace

class TestBranchParams : public QObject {
    Q_OBJECT
private slots:
    void markListFollowsClickedRow();
    void brandGoesIntoClickedMarkCell();
    void recalculationOfOneAndAll();
    void unreadableCatalogueCell_data();
    void unreadableCatalogueCell();
    void damagedCatalogue_data();
    void damagedCatalogue();
    void brandStaysWithItsRowWhenSorted();
    void brandStaysWithItsRowWhenRowsComeAndGo_data();
    void brandStaysWithItsRowWhenRowsComeAndGo();
};

void TestBranchParams::markListFollowsClickedRow()
{
    TestWorkDir wd;
    for (const char* f : {"uzl.xml", "vtv.xml", "kat_lin.xml", "kat_tr.xml"})
        wd.copyFixture(QString("tables/") + f, f);
    DialogRecorder rec;
    Win b;
    b.w->show();
    // Cell clicks are sent as mouse events, so the window has to be up before the first one.
    QVERIFY(QTest::qWaitForWindowActive(b.w.get()));
    // Before a click the list belongs to row 0, a 110 kV line.
    QCOMPARE(b.marks(), (QStringList{"АС-120/19", "АС-95/16"}));
    clickCell(b.table, 1, VtvCol::name); // the 110 kV transformer
    QCOMPARE(b.marks(), QStringList{"ТДН-16000/110"});
    QCOMPARE(b.marka->currentText(), QString("ТДН-16000/110"));
    clickCell(b.table, 2, VtvCol::name); // a transformer without a brand
    QCOMPARE(b.marks(), QStringList{"ТДН-16000/110"});
    // The list is offered although the row has no brand, and no entry is preselected, so the combo
    // does not suggest one the row lacks.
    QCOMPARE(b.marka->currentIndex(), -1);
    clickCell(b.table, 3, VtvCol::name); // "6.3" shows as "Все": no list
    QCOMPARE(b.marks(), QStringList{});

    // The list is rebuilt only when another row is clicked.
    clickCell(b.table, 0, VtvCol::name);
    // The voltage changes inside the row already clicked. Clicking it again keeps the 110 kV list;
    // going to row 1 and back gives the 35 kV one.
    QVERIFY(chooseInCell(b.table, 0, VtvCol::Unom, "35"));
    QCOMPARE(b.w->grid()->text(0, VtvCol::Unom), QString("35"));
    clickCell(b.table, 0, VtvCol::name);
    QCOMPARE(b.marks(), (QStringList{"АС-120/19", "АС-95/16"}));
    clickCell(b.table, 1, VtvCol::name);
    clickCell(b.table, 0, VtvCol::name);
    // АС-70/11 appears twice: equal names from the catalogue are not merged.
    QCOMPARE(b.marks(), (QStringList{"АС-120/19", "АС-70/11", "АС-70/11"}));
    QCOMPARE(rec.count(), 0);
}

void TestBranchParams::brandGoesIntoClickedMarkCell()
{
    TestWorkDir wd;
    for (const char* f : {"uzl.xml", "vtv.xml", "kat_lin.xml", "kat_tr.xml"})
        wd.copyFixture(QString("tables/") + f, f);
    DialogRecorder rec;
    Win b;
    b.w->show();
    QVERIFY(QTest::qWaitForWindowActive(b.w.get()));
    // Info3 is among the columns hidden in the view of all branches, so it could not be clicked
    // without this.
    b.w->findChild<QCheckBox*>("LinesShow")->click(); // sections 2 to 4 shown
    clickCell(b.table, 0, VtvCol::name);
    // The last click was on a name cell, not a mark cell, so the pick is written nowhere.
    b.marka->setCurrentText("АС-95/16");
    QCOMPARE(b.cell(0, VtvCol::name), QString("Л-1 Северная"));
    QCOMPARE(b.cell(0, VtvCol::Info), QString("АС-120/19"));

    clickCell(b.table, 0, VtvCol::Info3);
    b.marka->setCurrentText("АС-95/16");
    // The pick goes to the section that was clicked and leaves the first section's brand alone.
    QCOMPARE(b.cell(0, VtvCol::Info3), QString("АС-95/16"));
    QCOMPARE(b.cell(0, VtvCol::Info), QString("АС-120/19"));
    // Clicking a mark cell shows its brand in the list.
    clickCell(b.table, 0, VtvCol::Info);
    QCOMPARE(b.marka->currentText(), QString("АС-120/19"));
    // The recalculation uses the first section only.
    b.w->findChild<QPushButton*>("CalcButton")->click();
    // This is the result for АС-120/19, the brand in Info, even though Info3 now holds АС-95/16.
    QCOMPARE(b.cell(0, VtvCol::R), QString("2.93"));
}

void TestBranchParams::recalculationOfOneAndAll()
{
    TestWorkDir wd;
    for (const char* f : {"uzl.xml", "kat_lin.xml", "kat_tr.xml"})
        wd.copyFixture(QString("tables/") + f, f);
    // One 110 kV line with a G of its own, one transformer and one 35 kV line. None has R or BC,
    // so a filled cell shows that a recalculation reached the row.
    wd.write("vtv.xml", tableXml("Branches", "Branch",
                                 {"id=\"1\" NB=\"101\" NE=\"102\" name=\"Л\" TR1=\"0\" Unom=\"110\" "
                                  "L=\"12\" Info=\"АС-120/19\" GC=\"3\"",
                                  "id=\"2\" NB=\"102\" NE=\"201\" name=\"Т\" TR1=\"0.09\" Unom=\"110\" "
                                  "Info=\"ТДН-16000/110\"",
                                  "id=\"3\" NB=\"17\" NE=\"5\" name=\"Л35\" TR1=\"0\" Unom=\"35\" "
                                  "L=\"10\" Info=\"АС-120/19\""}));
    DialogRecorder rec;
    Win b;
    b.w->show();
    QVERIFY(QTest::qWaitForWindowActive(b.w.get()));
    b.marka->setCurrentIndex(-1);
    clickCell(b.table, 1, VtvCol::name);
    b.w->findChild<QPushButton*>("CalcButton")->click();
    // For a transformer both G and B come from the catalogue brand, and B is positive; the lines
    // below get a negative one.
    QCOMPARE(b.cell(1, VtvCol::GC), QString("1.41"));
    QCOMPARE(b.cell(1, VtvCol::BC), QString("8.3"));
    QCOMPARE(b.cell(0, VtvCol::R), QString("")); // row 0 untouched

    // All rows, the one hidden by the filter too; the clicked row stays current.
    b.w->findChild<QComboBox*>("UNOMcombo")->setCurrentText("35");
    clickCell(b.table, 2, VtvCol::Info);
    b.w->findChild<QComboBox*>("UNOMcombo")->setCurrentText("110");
    b.w->findChild<QPushButton*>("CalcAllButton")->click();
    // 12 km at 0.244 Ohm per km is 2.928, shown as 2.93.
    QCOMPARE(b.cell(0, VtvCol::R), QString("2.93"));
    QCOMPARE(b.cell(0, VtvCol::GC), QString("3")); // a line keeps its G
    // The same brand has another resistance at 35 kV: 10 km at 0.249 is 2.49, and B is 10 times
    // 2.75 with a minus sign.
    QCOMPARE(b.cell(2, VtvCol::R), QString("2.49"));
    QCOMPARE(b.cell(2, VtvCol::BC), QString("-27.50"));
    // The pick still goes to row 2 although it is hidden. Row 0, which is visible, keeps its
    // brand.
    b.marka->setCurrentText("АС-70/11");
    QCOMPARE(b.cell(2, VtvCol::Info), QString("АС-70/11"));
    QCOMPARE(b.cell(0, VtvCol::Info), QString("АС-120/19"));

    // Written values are what a save writes.
    rec.buttons << Dialogs::Yes;
    QVERIFY(!b.w->slot_saveVtv());
    // The row hidden by the filter is saved with its new values as well.
    QCOMPARE(xmlColumn(wd.read("vtv.xml"), "Branch", "BC"), (QStringList{"-31.90", "8.3", "-27.50"}));
    QCOMPARE(xmlColumn(wd.read("vtv.xml"), "Branch", "Info").last(), QString("АС-70/11"));
}

// "Пересчитать параметры всех ветвей" with one catalogue cell spoiled: a
// comma gives the point's result; a cell that is no number is named in one
// box and no row changes.
void TestBranchParams::unreadableCatalogueCell_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("named"); // first line of the box; "" when recalculated
    QTest::addColumn<QStringList>("R"); // of the three rows after the click
    // Expected R by row: 12 times 0.244, the winding's 4.38 taken as it stands, and 10 times
    // 0.249.
    const QStringList done{"2.93", "4.38", "2.49"};
    // The branches are written without R, so unchanged rows show empty cells.
    const QStringList before{"", "", ""};
    QTest::newRow("wire R with a comma") << "kat_lin.xml" << "R=\"0.244\"" << "R=\"0,244\"" << ""
                                         << done;
    QTest::newRow("winding R with a comma") << "kat_tr.xml" << "R=\"4.38\"" << "R=\"4,38\"" << ""
                                            << done;
    // This cell concerns row 0 alone, yet all three rows must stay empty: either everything is
    // recalculated or nothing is.
    QTest::newRow("wire R x") << "kat_lin.xml" << "R=\"0.244\"" << "R=\"x\""
        << "Не число в файле kat_lin.xml: марка АС-120/19, 110 кВ, столбец R = \"x\"" << before;
    // "nan" is text that number parsers commonly accept, so it needs a refusal of its own.
    QTest::newRow("wire B nan") << "kat_lin.xml" << "B=\"2.75\"" << "B=\"nan\""
        << "Не число в файле kat_lin.xml: марка АС-120/19, 35 кВ, столбец B = \"nan\"" << before;
    // The longer text picks out the 35 kV entry, whose R is 0.249; the 110 kV entry has 0.244. S
    // must be a whole number and has its own message.
    QTest::newRow("wire S fraction") << "kat_lin.xml" << "S=\"120\" KL=\"0\" R=\"0.249\""
                                     << "S=\"120.5\" KL=\"0\" R=\"0.249\""
        << "Не целое число в файле kat_lin.xml: марка АС-120/19, 35 кВ, столбец S = \"120.5\""
        << before;
    // 1e999 is beyond the range of a double and is reported as no number at all.
    QTest::newRow("winding Qx 1e999") << "kat_tr.xml" << "Qx=\"112\"" << "Qx=\"1e999\""
        << "Не число в файле kat_tr.xml: марка ТДН-16000/110, 110 кВ, столбец Qx = \"1e999\""
        << before;
    // 1e10 is a valid double, so it passes as a number and is refused for its size, with a
    // different message.
    QTest::newRow("winding X 1e10") << "kat_tr.xml" << "X=\"86.7\"" << "X=\"1e10\""
        << "Слишком большое число в файле kat_tr.xml: марка ТДН-16000/110, 110 кВ, столбец X = \"1e10\""
        << before;
}

void TestBranchParams::unreadableCatalogueCell()
{
    QFETCH(QString, file);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, named);
    QFETCH(QStringList, R);
    TestWorkDir wd;
    for (const char* f : {"uzl.xml", "kat_lin.xml", "kat_tr.xml"})
        wd.copyFixture(QString("tables/") + f, f);
    QByteArray kat = wd.read(file);
    // The replacement below changes every occurrence, so the text must occur exactly once for one
    // cell to be spoiled.
    QCOMPARE(kat.count(from.toUtf8()), 1);
    wd.write(file, kat.replace(from.toUtf8(), to.toUtf8()));
    wd.write("vtv.xml", tableXml("Branches", "Branch",
                                 {"id=\"1\" NB=\"101\" NE=\"102\" name=\"Л\" TR1=\"0\" Unom=\"110\" "
                                  "L=\"12\" Info=\"АС-120/19\"",
                                  "id=\"2\" NB=\"102\" NE=\"201\" name=\"Т\" TR1=\"0.09\" Unom=\"110\" "
                                  "Info=\"ТДН-16000/110\"",
                                  "id=\"3\" NB=\"17\" NE=\"5\" name=\"Л35\" TR1=\"0\" Unom=\"35\" "
                                  "L=\"10\" Info=\"АС-120/19\""}));
    DialogRecorder rec;
    Win b;
    b.w->show();
    QVERIFY(QTest::qWaitForWindowActive(b.w.get()));
    // Drops whatever was said while opening, so the count below belongs to the click alone.
    rec.clear();
    b.press("CalcAllButton");
    QStringList after;
    for (int r = 0; r < 3; ++r)
        after << b.cell(r, VtvCol::R);
    QCOMPARE(after, R);
    // An empty name means the catalogue was readable: no box, and B and G are filled in along with
    // R.
    if (named.isEmpty()) {
        QCOMPARE(rec.count(), 0);
        QCOMPARE(b.cell(0, VtvCol::BC), QString("-31.90"));
        QCOMPARE(b.cell(1, VtvCol::GC), QString("1.41"));
        QCOMPARE(b.cell(1, VtvCol::BC), QString("8.3"));
        return;
    }
    QCOMPARE(rec.count(), 1);
    // One box carries the cause in its first line and the outcome in its last. value(0) gives an
    // empty string if there was no box, so the check fails without reading past the list.
    const QStringList box = rec.texts().value(0).split('\n');
    QCOMPARE(box.first(), named);
    QCOMPARE(box.last(), QString("Параметры ветвей не пересчитаны"));
    // The transformer row stays empty even when the spoiled cell belongs to a wire.
    QCOMPARE(b.cell(1, VtvCol::S), QString(""));
    QCOMPARE(b.cell(0, VtvCol::BC), QString(""));
}

// A catalogue cut short gave some rows the parameters of its part and the
// others none, with only the store's warning at opening: now no row changes
// and the box names the file.
void TestBranchParams::damagedCatalogue_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("button");
    // The first two cases damage one catalogue each and recalculate all rows; the third checks
    // that the button for the current row refuses in the same way.
    QTest::newRow("wires, all rows") << "kat_lin.xml" << "CalcAllButton";
    QTest::newRow("windings, all rows") << "kat_tr.xml" << "CalcAllButton";
    QTest::newRow("wires, current row") << "kat_lin.xml" << "CalcButton";
}

void TestBranchParams::damagedCatalogue()
{
    QFETCH(QString, file);
    QFETCH(QString, button);
    TestWorkDir wd;
    for (const char* f : {"uzl.xml", "kat_lin.xml", "kat_tr.xml"})
        wd.copyFixture(QString("tables/") + f, f);
    const QByteArray kat = wd.read(file);
    // Cuts from the last closing tag on. The entries before it are still there to be read, but the
    // document is no longer well formed.
    wd.write(file, kat.left(kat.lastIndexOf("</")));
    wd.write("vtv.xml", tableXml("Branches", "Branch",
                                 {"id=\"1\" NB=\"101\" NE=\"102\" name=\"Л\" TR1=\"0\" Unom=\"110\" "
                                  "L=\"12\" Info=\"АС-120/19\"",
                                  "id=\"2\" NB=\"102\" NE=\"201\" name=\"Т\" TR1=\"0.09\" Unom=\"110\" "
                                  "Info=\"ТДН-16000/110\""}));
    DialogRecorder rec;
    Win b;
    // Opening gives a single warning for the damaged file; the intact catalogue causes none.
    QCOMPARE(rec.texts(), QStringList{"Файл поврежден -" + wd.file(file)});
    b.w->show();
    QVERIFY(QTest::qWaitForWindowActive(b.w.get()));
    rec.clear();
    const bool wires = file == "kat_lin.xml";
    // Clicks the row whose kind uses the damaged file: 0 is the line, 1 the transformer.
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // table.
    if (button == "CalcButton")
        QTest::mouseClick(b.table->viewport(), Qt::LeftButton, {},
                          b.table->visualRect(b.table->model()->index(wires ? 0 : 1, VtvCol::name)).center());
    b.press(qPrintable(button));
    // The box names the file without its path, unlike the warning at opening.
    QCOMPARE(rec.texts(), QStringList{"Файл " + file + " поврежден\nПараметры ветвей не пересчитаны"});
    // Both rows are checked, as the one whose own catalogue is intact must not be recalculated
    // either.
    for (int r = 0; r < 2; ++r) {
        QCOMPARE(b.cell(r, VtvCol::R), QString());
        QCOMPARE(b.cell(r, VtvCol::BC), QString());
    }
}

// The user clicks the brand cell of a line, sorts by "R, Ом" with a header
// click and picks a brand: the brand, the list offered and the
// recalculation all belong to that line, and the file says so.
void TestBranchParams::brandStaysWithItsRowWhenSorted()
{
    TestWorkDir wd;
    copyDemo(wd);
    const QByteArray before = wd.read("vtv.xml");
    DialogRecorder rec;
    Win b;
    b.w->show();
    QVERIFY(QTest::qWaitForWindowActive(b.w.get()));
    const int clicked = b.rowOf(line110);
    // Fixes the row and the mark cell for the pick that comes after the sort.
    clickCell(b.table, clicked, VtvCol::Info);
    clickHeader(b.table, VtvCol::R);
    // Without a move the checks below would pass even for code that remembers a bare row number.
    QVERIFY(b.rowOf(line110) != clicked); // the sort moved it
    QVERIFY(b.marks().contains("АС-240/32")); // still the 110 kV list
    QVERIFY(pickFromCombo(b.marka, "АС-240/32"));
    QCOMPARE(b.of(line110, VtvCol::Info), QString("АС-240/32"));
    // The pick must not spill over to another branch.
    QCOMPARE(b.of(cable10, VtvCol::Info), QString("ААБл-3х240"));

    // 17.6 km of r0 0.118, x0 0.405, b0 2.81.
    b.press("CalcButton");
    // 17.6 times 0.118 is 2.0768, 17.6 times 0.405 is 7.128 and 17.6 times 2.81 is 49.456, each
    // shown with two decimals, B with a minus sign.
    QCOMPARE(b.of(line110, VtvCol::R), QString("2.08"));
    QCOMPARE(b.of(line110, VtvCol::X), QString("7.13"));
    QCOMPARE(b.of(line110, VtvCol::BC), QString("-49.46"));
    QCOMPARE(b.of(line110, VtvCol::S), QString("240"));

    rec.buttons << Dialogs::Yes;
    b.press("SaveButton");
    const QByteArray after = wd.read("vtv.xml");
    // The expected record is the old one with five attributes replaced. Comparing whole maps also
    // catches a change in any other attribute.
    auto line = savedBranch(before, line110);
    line["Info"] = "АС-240/32";
    line["R"] = "2.08";
    line["X"] = "7.13";
    line["BC"] = "-49.46";
    line["S"] = "240";
    QCOMPARE(savedBranch(after, line110), line);
    QCOMPARE(savedBranch(after, cable10), savedBranch(before, cable10));
}

void TestBranchParams::brandStaysWithItsRowWhenRowsComeAndGo_data()
{
    // The value selects the branch taken in the test body; one that is neither "delete" nor "add"
    // runs the filter case.
    QTest::addColumn<QString>("change");
    QTest::newRow("row above deleted") << "delete";
    QTest::newRow("row added above") << "add";
    QTest::newRow("filtered and shown again") << "filter";
}

// Rows deleted, added or filtered between the click on a brand cell and the
// pick never hand the pick or the recalculation to another row.
void TestBranchParams::brandStaysWithItsRowWhenRowsComeAndGo()
{
    QFETCH(QString, change);
    TestWorkDir wd;
    copyDemo(wd);
    DialogRecorder rec;
    Win b;
    b.w->show();
    QVERIFY(QTest::qWaitForWindowActive(b.w.get()));
    if (change == "add") { // descending by name: a new line stands above
        // The first click sorts ascending, the second descending. "Новая линия" sorts after names
        // in "В", so in descending order it lands above the 110 kV line.
        clickHeader(b.table, VtvCol::name);
        clickHeader(b.table, VtvCol::name);
    }
    const int clicked = b.rowOf(line110);
    // The row above is read next, so the line may not stand at the top.
    QVERIFY(clicked > 0);
    clickCell(b.table, clicked, VtvCol::Info);
    const QString neighbour = b.cell(clicked - 1, VtvCol::name);
    const QString next = b.cell(clicked + 1, VtvCol::name);
    if (change == "delete") {
        // Current row and clicked row now differ: the delete takes the row above, while the brand
        // pick must still belong to the clicked line.
        QTest::keyClick(b.table, Qt::Key_Up); // current row moves without a click
        rec.buttons << Dialogs::Yes;
        b.press("DelButton");
        QCOMPARE(b.rowOf(neighbour), -1);
    } else if (change == "add") {
        b.press("AddButton");
        // The added row pushes the line down by one, so its old number now belongs to another
        // branch.
        QCOMPARE(b.rowOf(line110), clicked + 1);
    } else {
        auto* unom = b.w->findChild<QComboBox*>("UNOMcombo");
        QVERIFY(pickFromCombo(unom, "10"));
        // The line has to be really hidden in between, or the case would test nothing.
        QVERIFY(b.table->isRowHidden(b.rowOf(line110)));
        QVERIFY(pickFromCombo(unom, "Все"));
    }
    QVERIFY(pickFromCombo(b.marka, "АС-240/32"));
    QCOMPARE(b.of(line110, VtvCol::Info), QString("АС-240/32"));
    // After the delete this branch stands at the number that was clicked: if the line was row 5,
    // it is now 4 and this one is 5. A remembered number would put the brand here.
    QVERIFY(b.of(next, VtvCol::Info) != "АС-240/32");
    b.press("CalcButton");
    // The single recalculation follows the line as well, and 2.08 is the value for the newly
    // picked brand.
    QCOMPARE(b.of(line110, VtvCol::R), QString("2.08"));
}

VELMOR_TEST_MAIN_GUI(TestBranchParams)
#include "tst_branchparams.moc"
