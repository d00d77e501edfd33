// The energy workbook "Energy.xlsx": export of the window's nodes and
// import of energies and powers back into the window (fixture tables/ener,
// described in tst_energies.cpp).

#include "cdlgtblener.h"
#include "helper_tables.h"
#include "nettables.h"
#include "safefile.h"
#include "tablegrid.h"
#include "vocabulary.h"
#include "xlsxbook.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

// Tests here pass data between the window and "Energy.xlsx" in the test's directory. For an export
// they click, then read the workbook with readBook; for an import they make one with writeBook,
// click, and read the cells with of() or imported(). Both buttons ask first, so an answer is
// queued before each click. Rows are found by node number, since sorting moves them. An import
// changes the window alone; the node file waits for a save.
struct Win {
    std::unique_ptr<CDlgTblEner> w;
    QTableWidget* table = nullptr;
    Win() : w(new CDlgTblEner(nullptr)) { table = w->findChild<QTableWidget*>("tableWgt"); }
    void click(const char* name) { w->findChild<QAbstractButton*>(name)->click(); }
    int rowOf(const QString& number) const
    {
        for (int r = 0; r < table->rowCount(); ++r)
            if (w->grid()->text(r, UzlCol::number) == number)
                return r;
        // Reached when no row has that text. With a number standing twice, the first row is the
        // one found, so a test of duplicates has to read by row.
        return -1;
    }
    QString of(const QString& number, int col) const { return w->grid()->text(rowOf(number), col); }
    void set(const QString& number, int col, const QString& text)
    {
        // Goes past the cell editor, so texts an editor would refuse can be set, such as "x" in a
        // power. The node must exist: for row -1 item() is null.
        table->item(rowOf(number), col)->setText(text);
    }
    // The eight imported cells of a node: WPn WQn WPg WQg Pn Qn Pg Qg.
    QStringList imported(const QString& number) const
    {
        // The order is that of workbook columns 3 to 10, so a data row of a workbook can be
        // compared without its number and name.
        QStringList out;
        for (int c : {UzlCol::WPn, UzlCol::WQn, UzlCol::WPg, UzlCol::WQg, UzlCol::Pn, UzlCol::Qn,
                      UzlCol::Pg, UzlCol::Qg})
            out << of(number, c);
        return out;
    }
};

// As the window loads in its constructor, this comes before Win. A failure in here is recorded but
// does not stop the calling test.
void prepare(TestWorkDir& wd)
{
    QVERIFY(wd.copyFixture("tables/ener/uzl.xml", "uzl.xml"));
    QVERIFY(wd.copyFixture("tables/ener/taskparam.xml", "taskparam.xml"));
}

// Cells of every sheet of a workbook, row by row, as "text" lists.
struct Book {
    QStringList names;
    int active = -1;
    // One sheet for each entry of names, at the same index, both counted from 0. Rows and columns
    // inside a sheet count from 1.
    QVector<XlsxSheet> sheets;
    QStringList row(int sheet, int r, int cols = 10) const
    {
        QStringList out;
        for (int c = 1; c <= cols; ++c)
            out << sheets[sheet].text(r, c);
        return out;
    }
};

// A workbook that cannot be opened gives an empty Book. Its sheets must not be indexed then.
Book readBook(const QString& path)
{
    Book b;
    XlsxReader rd;
    if (!rd.open(path))
        return b;
    b.names = rd.sheetNames();
    b.active = rd.activeSheet();
    for (int i = 0; i < b.names.size(); ++i) {
        XlsxSheet s;
        rd.readSheet(i, s);
        b.sheets << s;
    }
    return b;
}

// The header at index i stands in column i + 1. The list serves three uses: the rows written for
// an import, the expected export, and the column names quoted in the import's messages.
const QStringList headers = {"Номер узла",         "Название узла",      "WP нагрузки, мвтч",
                             "WQ нагрузки, мварч", "WP генерации, мвтч", "WQ генерации, мварч",
                             "P нагрузки, мвт",    "Q нагрузки, мвар",   "P генерации, мвт",
                             "Q генерации, мвар"};

// A workbook with the header row and the given data rows (texts; a text
// that reads as a number is written as a number) in a sheet of that name.
void writeBook(TestWorkDir& wd, const QList<QPair<QString, QVector<QStringList>>>& sheets,
               int active = 0)
{
    // Data start in row 2, so the entry at index 1 is row 3 in a message.
    XlsxWriter w;
    for (const auto& s : sheets) {
        const int i = w.addSheet(s.first);
        for (int c = 0; c < headers.size(); ++c)
            w.writeText(i, 1, c + 1, headers[c]);
        for (int r = 0; r < s.second.size(); ++r)
            for (int c = 0; c < s.second[r].size(); ++c) {
                bool ok = false;
                const double v = s.second[r][c].toDouble(&ok);
                if (ok)
                    w.writeNumber(i, r + 2, c + 1, v);
                else if (!s.second[r][c].isEmpty())
                    w.writeText(i, r + 2, c + 1, s.second[r][c]);
            }
    }
    w.setActiveSheet(active);
    // The name the import button reads; a workbook from an earlier step is replaced.
    QVERIFY(w.save(wd.file("Energy.xlsx")));
}

const QString exportQuestion =
    "Существующий файл Energy.xlsx будет изменен. Проверьте, что он не открыт в Excel";
const QString importQuestion = "Загрузить информацию из файла Energy.xlsx?";

} // namespace

// Export and import share one workbook name and the same ten columns, so most tests differ in who
// writes the file: the window, writeBook or a fixture. An import is checked for taking either all
// rows or none.
class TestEnergyWorkbook : public QObject {
    Q_OBJECT
private slots:
    // The hook is static and outlives a test. Resetting it in init and cleanup also covers a test
    // that fails and returns before its last line; otherwise the failure would spread to later
    // tests.
    void init() { SafeFile::setFailHook(nullptr); }
    void cleanup() { SafeFile::setFailHook(nullptr); }
    void exportWritesTheShownNodes();
    void exportWithAllNodes();
    void exportDeclinedOrFailedKeepsOldWorkbook();
    void roundTripRestoresCells();
    void importIntoSortedTable();
    void importStopsAtEmptyNumberAndMatchesByText();
    void nodeNumbersAsDecimals();
    void importRefusesBadCells_data();
    void importRefusesBadCells();
    void importMissingOrEmptyWorkbook();
    void importTakesDecimalComma();
    void importRowPastTheSheet_data();
    void importRowPastTheSheet();
    void importPrefersSheetNamedList1();
    void importDeclinedChangesNothing();
};

// The question comes even though there is no workbook yet, and a successful export ends without a
// message: one text is recorded. Values come from the window's cells.
void TestEnergyWorkbook::exportWritesTheShownNodes()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Win e;
    rec.buttons << Dialogs::Yes;
    e.click("ExportButton");
    QCOMPARE(rec.texts(), QStringList{exportQuestion});
    QCOMPARE(rec.titles(), QStringList{"Сохранение в файл Energy.xlsx"});
    const Book b = readBook(wd.file("Energy.xlsx"));
    // Checked first, since an unreadable workbook has no sheet to index below.
    QCOMPARE(b.names.size(), 1);
    QCOMPARE(b.row(0, 1), headers);
    // Node 3 (no meter) is hidden, so it is not written; row 2 is node 12.
    QCOMPARE(b.sheets[0].maxRow, 4);
    // The node has no meter, but it has a load, so it is shown and exported. The meter itself is
    // not among the columns.
    QCOMPARE(b.row(0, 2), (QStringList{"12", "ПС Южная", "1440", "576", "0", "0", "2.5", "1.2", "0", "0"}));
    QCOMPARE(b.row(0, 3), (QStringList{"7", "ГЭС Малая", "0", "0", "2880", "720", "0", "0", "4", "1"}));
    // A fractional energy keeps its fraction; an empty one is 0.
    QCOMPARE(b.row(0, 4), (QStringList{"20", "РП аб", "12.4", "0", "0", "0", "0.5", "0.2", "0", "0"}));
    // text() reads the same for a number and for digits stored as text, so the type is checked
    // apart. Just the name in column 2 may be text.
    for (int c = 1; c <= 10; ++c)
        QVERIFY(b.sheets[0].cell(2, c)->isNumber || c == 2);
    // Exporting changes nothing in the window or the node file.
    QVERIFY(!wd.exists("uzl.bak"));
}

// With the filter lifted, the hidden node joins the export, and the rows follow the sort by name
// instead of the file's order.
void TestEnergyWorkbook::exportWithAllNodes()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Win e;
    e.w->findChild<QCheckBox*>("ShowCounter")->click();
    e.table->sortByColumn(UzlCol::name, Qt::AscendingOrder);
    rec.buttons << Dialogs::Yes;
    e.click("ExportButton");
    const Book b = readBook(wd.file("Energy.xlsx"));
    QStringList numbers;
    for (int r = 2; r <= b.sheets[0].maxRow; ++r)
        numbers << b.sheets[0].text(r, 1);
    // Table order on the screen.
    QCOMPARE(numbers, (QStringList{"7", "12", "20", "3"}));
    // Node 3 is last, in row 5. mid(2) drops number and name; the empty powers come out as 0.
    QCOMPARE(b.row(0, 5).mid(2), (QStringList{"100", "45", "0", "0", "0", "0", "0", "0"}));
}

// An export that is declined or cannot be written must leave the old workbook as it was, byte for
// byte. The old content is plain text, so the export cannot depend on reading it as a workbook.
void TestEnergyWorkbook::exportDeclinedOrFailedKeepsOldWorkbook()
{
    TestWorkDir wd;
    prepare(wd);
    wd.write("Energy.xlsx", "an older workbook");
    DialogRecorder rec;
    Win e;
    rec.buttons << Dialogs::No;
    e.click("ExportButton");
    QCOMPARE(wd.read("Energy.xlsx"), QByteArray("an older workbook"));

    // True from the hook makes the write of that path fail.
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("Energy.xlsx"); });
    // Drops the question of the declined export, so that the texts below belong to the second
    // click.
    rec.clear();
    rec.buttons << Dialogs::Yes;
    e.click("ExportButton");
    // The user agreed and the write failed, and still the old content is there: the file is not
    // emptied before the new one is ready.
    QCOMPARE(wd.read("Energy.xlsx"), QByteArray("an older workbook"));
    QCOMPARE(rec.texts(), (QStringList{exportQuestion, "Невозможно создать файл -" + wd.file("Energy.xlsx")}));
    QCOMPARE(rec.titles().last(), QString("Ошибка"));
}

// Exports, spoils some cells of two nodes, and imports them back. The bytes of the node file are
// kept from the start, to show at the end that neither step touched it.
void TestEnergyWorkbook::roundTripRestoresCells()
{
    TestWorkDir wd;
    prepare(wd);
    const QByteArray uzl = wd.read("uzl.xml");
    DialogRecorder rec;
    Win e;
    rec.buttons << Dialogs::Yes;
    e.click("ExportButton");
    e.set("12", UzlCol::WPn, "1");
    e.set("12", UzlCol::WQn, "2");
    e.set("12", UzlCol::Pn, "3");
    e.set("20", UzlCol::WPn, "");
    e.set("20", UzlCol::Qn, "x");
    // 1 + 100 + 0, with the emptied cell of node 20 counted as 0. It proves that the spoiled
    // values were in place before the import.
    QCOMPARE(e.w->findChild<QLabel*>("Wpn")->text(), QString("Pнаг=101"));
    rec.clear();
    rec.buttons << Dialogs::Yes;
    e.click("ImportButton");
    QCOMPARE(rec.texts(), QStringList{importQuestion});
    QCOMPARE(rec.titles(), QStringList{"Загрузка из файла Energy.xlsx"});
    QCOMPARE(e.imported("12"), (QStringList{"1440", "576", "0", "0", "2.5", "1.2", "0", "0"}));
    // The empty cell and the "x" are both replaced. WQn, written as 0 by the export, comes back as
    // 0.
    QCOMPARE(e.imported("20"), (QStringList{"12.4", "0", "0", "0", "0.5", "0.2", "0", "0"}));
    // Node 3 was not in the workbook; the sums follow the imported values.
    QCOMPARE(e.imported("3"), (QStringList{"100", "45", "0", "0", "0", "", "0", "0"}));
    // 1440 + 100 + 12.4 = 1552.4. The 100 is that of node 3, which the import left alone.
    QCOMPARE(e.w->findChild<QLabel*>("Wpn")->text(), QString("Pнаг=1552"));
    // The node file changes only when the window is saved.
    QCOMPARE(wd.read("uzl.xml"), uzl);
}

// The import writes the column the table is sorted by: node 20 goes to 5000 and node 12 to 1, so
// both change places by value. Each node's numbers run on from one column to the next, which would
// show a value written to a wrong column or row.
void TestEnergyWorkbook::importIntoSortedTable()
{
    TestWorkDir wd;
    prepare(wd);
    writeBook(wd, {{"Sheet1",
                    {{"20", "", "5000", "1", "2", "3", "4", "5", "6", "7"},
                     {"12", "", "1", "2", "3", "4", "5", "6", "7", "8"}}}});
    DialogRecorder rec;
    Win e;
    e.table->sortByColumn(UzlCol::WPn, Qt::AscendingOrder);
    rec.buttons << Dialogs::Yes;
    e.click("ImportButton");
    QCOMPARE(rec.count(), 1);
    QCOMPARE(e.imported("20"), (QStringList{"5000", "1", "2", "3", "4", "5", "6", "7"}));
    QCOMPARE(e.imported("12"), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
    // The workbook's name cell is empty and the name stays, so the name is not imported. Meter and
    // tick are not in the workbook and stay with their node as well.
    QCOMPARE(e.of("12", UzlCol::name), QString("ПС Южная"));
    QCOMPARE(e.of("12", UzlCol::Cnt), QString("не задан"));
    QCOMPARE(e.table->item(e.rowOf("12"), UzlCol::Q)->checkState(), Qt::Checked);
}

// Covers how rows find their nodes: a number standing twice in the table fills both rows, an
// unknown number is passed over, and an empty number ends the list.
void TestEnergyWorkbook::importStopsAtEmptyNumberAndMatchesByText()
{
    TestWorkDir wd;
    // Node 9 stands twice; the workbook's 12.0 is no node's number text.
    wd.write("uzl.xml", tableXml("Nodes", "Node",
                                 {"number=\"9\" Cnt=\"a\" WPn=\"1\"", "number=\"12\" Cnt=\"b\" WPn=\"1\"",
                                  "number=\"9\" Cnt=\"c\" WPn=\"1\"", "number=\"4\" Cnt=\"d\" WPn=\"1\""}));
    QVERIFY(wd.copyFixture("tables/ener/taskparam.xml", "taskparam.xml"));
    writeBook(wd, {{"Sheet1",
                    {{"9", "", "10", "0", "0", "0", "0", "0", "0", "0"},
                     {"12.5", "", "20", "0", "0", "0", "0", "0", "0", "0"},
                     {"77", "", "30", "0", "0", "0", "0", "0", "0", "0"},
                     {"", "пусто", "40", "0", "0", "0", "0", "0", "0", "0"},
                     {"4", "", "50", "0", "0", "0", "0", "0", "0", "0"}}}});
    DialogRecorder rec;
    Win e;
    rec.buttons << Dialogs::Yes;
    e.click("ImportButton");
    // Just the question: 12.5 and 77 fit no node, and that is not reported.
    QCOMPARE(rec.count(), 1);
    // Read by row, since looking up "9" would find the first of the two each time. The table is
    // not sorted, so rows 0 and 2 are those of the file.
    QCOMPARE(e.w->grid()->text(0, UzlCol::WPn), QString("10"));
    QCOMPARE(e.w->grid()->text(2, UzlCol::WPn), QString("10"));
    // 12.5 is not cut down to 12.
    QCOMPARE(e.of("12", UzlCol::WPn), QString("1"));
    // Row 5 has no number: row 6 is never read.
    QCOMPARE(e.of("4", UzlCol::WPn), QString("1"));
}

// A node number the table writes "12.0" or "7,0" is node 12 or 7: the
// export writes it whole, and the workbook's 12 and 7 find its row.
void TestEnergyWorkbook::nodeNumbersAsDecimals()
{
    TestWorkDir wd;
    wd.write("uzl.xml", tableXml("Nodes", "Node",
                                 {"number=\"12.0\" Cnt=\"a\" WPn=\"1\"",
                                  "number=\"7,0\" Cnt=\"b\" WPn=\"2\"",
                                  "number=\"5.5\" Cnt=\"c\" WPn=\"3\""}));
    QVERIFY(wd.copyFixture("tables/ener/taskparam.xml", "taskparam.xml"));
    DialogRecorder rec;
    Win e;
    rec.buttons << Dialogs::Yes;
    e.click("ExportButton");
    const Book b = readBook(wd.file("Energy.xlsx"));
    // The header and three nodes; each has a meter, so the filter hides none.
    QCOMPARE(b.sheets[0].maxRow, 4);
    QCOMPARE(b.row(0, 2, 3), (QStringList{"12", "", "1"}));
    // The text "12" alone would not show whether the number was stored as a number or as text.
    QVERIFY(b.sheets[0].cell(2, 1)->isNumber);
    QCOMPARE(b.row(0, 3, 3), (QStringList{"7", "", "2"}));
    QVERIFY(b.sheets[0].cell(3, 1)->isNumber);
    // No node number: its text, so that the import finds it again.
    QCOMPARE(b.row(0, 4, 3), (QStringList{"5.5", "", "3"}));
    QVERIFY(!b.sheets[0].cell(4, 1)->isNumber);

    // Replaces the exported workbook. writeBook turns "7.0" into the number 7, so the match with
    // the table's "7,0" has to go by value.
    writeBook(wd, {{"Sheet1",
                    {{"12", "", "20", "0", "0", "0", "0", "0", "0", "0"},
                     {"7.0", "", "30", "0", "0", "0", "0", "0", "0", "0"}}}});
    rec.clear();
    rec.buttons << Dialogs::Yes;
    e.click("ImportButton");
    QCOMPARE(rec.count(), 1);
    // Looked up by the old spelling, which shows that the import left the number cell as it was.
    QCOMPARE(e.of("12.0", UzlCol::WPn), QString("20"));
    QCOMPARE(e.of("7,0", UzlCol::WPn), QString("30"));
    // Not in this workbook, so it keeps its value.
    QCOMPARE(e.of("5.5", UzlCol::WPn), QString("3"));
}

// Each row gives the workbook's data and the whole message expected. The good row, where there is
// one, would change node 12 if rows were taken one by one.
void TestEnergyWorkbook::importRefusesBadCells_data()
{
    QTest::addColumn<QVector<QStringList>>("rows");
    QTest::addColumn<QString>("message");
    const QStringList good = {"12", "", "1", "2", "3", "4", "5", "6", "7", "8"};
    // The text sits at index 3, the fourth column, and the missing value of the next row at index
    // 8, the ninth. Both are reported, each with its own line, so the check does not stop at the
    // first bad cell.
    QStringList text = {"20", "", "1", "abc", "3", "4", "5", "6", "7", "8"};
    QStringList empty = {"7", "", "1", "2", "3", "4", "5", "6", "", "8"};
    QTest::newRow("text and empty") << QVector<QStringList>{good, text, empty}
                                    << "Данные не загружены: в файле Energy.xlsx\n"
                                       "строка 3: в столбце \"WQ нагрузки, мварч\" не число: \"abc\"\n"
                                       "строка 4: нет значения в столбце \"P генерации, мвт\"";
    // The comma is read as a point, which leaves 1.5.2, no number. The message quotes the cell as
    // it was written.
    QStringList twoSeparators = {"20", "", "1", "2", "3", "4", "1,5.2", "6", "7", "8"};
    QTest::newRow("two separators") << QVector<QStringList>{good, twoSeparators}
                                    << "Данные не загружены: в файле Energy.xlsx\n"
                                       "строка 3: в столбце \"P нагрузки, мвт\" не число: \"1,5.2\"";
    // 2e9 is written as a number cell, the others as text.
    QTest::newRow("past double, past any magnitude")
        << QVector<QStringList>{{"20", "", "-1,5e10", "1e999", "2e9", "4", "5", "6", "7", "8"}}
        << "Данные не загружены: в файле Energy.xlsx\n"
           "строка 2: в столбце \"WP нагрузки, мвтч\" слишком большое число: \"-1,5e10\"\n"
           "строка 2: в столбце \"WQ нагрузки, мварч\" не число: \"1e999\"\n"
           "строка 2: в столбце \"WP генерации, мвтч\" слишком большое число: \"2000000000\"";
    // The semicolon is in the name, a column the import does not take, and still the workbook is
    // refused, with a message about the format instead of the list of cells.
    QStringList semicolon = {"20", "РП; аб", "1", "2", "3", "4", "5", "6", "7", "8"};
    QTest::newRow("semicolon") << QVector<QStringList>{good, semicolon}
                               << "Неверный формат xlsx файла\nСтрока 3 листа: в ячейке есть "
                                  "знак \";\". Данные не загружены";
}

void TestEnergyWorkbook::importRefusesBadCells()
{
    QFETCH(QVector<QStringList>, rows);
    QFETCH(QString, message);
    TestWorkDir wd;
    prepare(wd);
    writeBook(wd, {{"Sheet1", rows}});
    DialogRecorder rec;
    Win e;
    // Taken before the click for all four nodes, so that a change in a node the workbook does not
    // name would show as well.
    QVector<QStringList> before;
    for (const QString& n : {"12", "3", "7", "20"})
        before << e.imported(n);
    rec.buttons << Dialogs::Yes;
    e.click("ImportButton");
    QCOMPARE(rec.texts(), (QStringList{importQuestion, message}));
    QCOMPARE(rec.titles().last(), QString("Ошибка"));
    // Not even the good row above was taken.
    QVector<QStringList> after;
    for (const QString& n : {"12", "3", "7", "20"})
        after << e.imported(n);
    QCOMPARE(after, before);
}

// A missing file brings two errors, one from opening it and one from the import that got no rows.
void TestEnergyWorkbook::importMissingOrEmptyWorkbook()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Win e;
    rec.buttons << Dialogs::Yes;
    e.click("ImportButton");
    QCOMPARE(rec.texts(), (QStringList{importQuestion, "Файл не найден " + wd.file("Energy.xlsx"),
                                       "Нет доступа к Energy.xlsx или он пустой"}));
    QCOMPARE(rec.titles(), (QStringList{"Загрузка из файла Energy.xlsx", "Ошибка", "Ошибка"}));

    // No data rows, but writeBook still writes the header. The file opens, so just the second
    // error remains: a header alone counts as empty.
    writeBook(wd, {{"Sheet1", {}}});
    rec.clear();
    rec.buttons << Dialogs::Yes;
    e.click("ImportButton");
    QCOMPARE(rec.texts(), (QStringList{importQuestion, "Нет доступа к Energy.xlsx или он пустой"}));
}

// A sheet named "Лист1" wins over the active one; without it the active sheet is read. Each sheet
// has its own value for node 12, so the cell tells which was used.
void TestEnergyWorkbook::importPrefersSheetNamedList1()
{
    TestWorkDir wd;
    prepare(wd);
    const QStringList first = {"12", "", "111", "0", "0", "0", "0", "0", "0", "0"};
    const QStringList second = {"12", "", "222", "0", "0", "0", "0", "0", "0", "0"};
    // The first sheet is active, so 222 can come just from the choice by name.
    writeBook(wd, {{"Данные", {first}}, {"Лист1", {second}}}, 0);
    DialogRecorder rec;
    Win e;
    rec.buttons << Dialogs::Yes;
    e.click("ImportButton");
    QCOMPARE(e.of("12", UzlCol::WPn), QString("222"));

    // Without a sheet of that name, the active sheet.
    writeBook(wd, {{"Данные", {first}}, {"Итоги", {second}}}, 1);
    rec.buttons << Dialogs::Yes;
    e.click("ImportButton");
    QCOMPARE(e.of("12", UzlCol::WPn), QString("222"));
    // The same two sheets with the other one active now give 111: the choice follows the active
    // index and is not tied to a position.
    writeBook(wd, {{"Данные", {first}}, {"Итоги", {second}}}, 0);
    rec.buttons << Dialogs::Yes;
    e.click("ImportButton");
    QCOMPARE(e.of("12", UzlCol::WPn), QString("111"));
}

// The workbook is good and would be taken on Yes, so the unchanged cell comes from the answer
// alone.
void TestEnergyWorkbook::importDeclinedChangesNothing()
{
    TestWorkDir wd;
    prepare(wd);
    writeBook(wd, {{"Sheet1", {{"12", "", "9", "9", "9", "9", "9", "9", "9", "9"}}}});
    DialogRecorder rec;
    Win e;
    rec.buttons << Dialogs::No;
    e.click("ImportButton");
    QCOMPARE(rec.count(), 1);
    QCOMPARE(e.of("12", UzlCol::WPn), QString("1440"));
}

// A decimal comma in a text cell is the point: the table gets the number
// with the point.
void TestEnergyWorkbook::importTakesDecimalComma()
{
    TestWorkDir wd;
    prepare(wd);
    // writeBook leaves "1,5" and "0,25" as text cells, while the rest of the row are number cells,
    // so one row checks both kinds.
    writeBook(wd, {{"Sheet1", {{"20", "", "1,5", "2", "3", "4", "0,25", "6", "7", "8"}}}});
    DialogRecorder rec;
    Win e;
    rec.buttons << Dialogs::Yes;
    e.click("ImportButton");
    QCOMPARE(rec.texts(), QStringList{importQuestion});
    QCOMPARE(e.imported("20"), (QStringList{"1.5", "2", "3", "4", "0.25", "6", "7", "8"}));
}

// Ready-made workbooks, each with a different number past its limit; writeBook numbers its rows
// from 1 and cannot make them.
void TestEnergyWorkbook::importRowPastTheSheet_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("row number past int") << "xlsx/row_past_int.xlsx";
    QTest::newRow("row after the sheet's last") << "xlsx/row_past_sheet.xlsx";
    QTest::newRow("cell reference past int") << "xlsx/cell_past_int.xlsx";
}

// A row or cell number past the sheet is no workbook's: the workbook cannot
// be read and nothing is taken from it (before, a row number of 2^31 - 1
// followed by a row without one overflowed).
void TestEnergyWorkbook::importRowPastTheSheet()
{
    QFETCH(QString, fixture);
    TestWorkDir wd;
    prepare(wd);
    QVERIFY(wd.copyFixture(fixture, "Energy.xlsx"));
    DialogRecorder rec;
    Win e;
    const QStringList before = e.imported("12");
    rec.buttons << Dialogs::Yes;
    e.click("ImportButton");
    // The file exists, so the first error is about reading it, not about a missing file. The
    // second is the same as for an empty workbook, as no rows came back.
    QCOMPARE(rec.texts(), (QStringList{importQuestion, "Ошибка чтения файла " + wd.file("Energy.xlsx"),
                                       "Нет доступа к Energy.xlsx или он пустой"}));
    // Nothing was taken from the part of the sheet before the bad number either.
    QCOMPARE(e.imported("12"), before);
}

VELMOR_TEST_MAIN_GUI(TestEnergyWorkbook)
#include "tst_energyworkbook.moc"
