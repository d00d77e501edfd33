/*
 * Saves and loads logs, csv and xlsx tables in a work folder and checks the file contents together
 * with the messages shown. A DialogRecorder made before the call under test collects the messages,
 * and many tests rely on there being none. Saved workbooks are also opened with XlsxReader, so
 * that SaveXlsx is not judged through LoadXlsx alone. Write failures are forced through the
 * SafeFile hook, set after any file that must already exist has been written.
 */
#include "safefile.h"
#include "tablefiles.h"
#include "testsupport.h"
#include "vocabulary.h"
#include "xlsxbook.h"

#include <QtTest>

class TestTableFiles : public QObject {
    Q_OBJECT
private slots:
    // The hook and OS are shared by all tests here. Left set, the hook would make saves in later
    // tests fail.
    void cleanup()
    {
        SafeFile::setFailHook(nullptr);
        OS.clear();
    }
    void saveLog();
    void saveLogFailureIsSilentAndKeepsOldFile();
    void saveCsv_data();
    void saveCsv();
    void saveCsvFailure();
    void loadCsv();
    void loadCsvMissing();
    void xlsxRoundTrip();
    void loadXlsx_data();
    void loadXlsx();
    void loadXlsxMissingOrDamaged();
    void saveXlsxKeepsOtherSheets();
    void saveXlsxWithoutMainSheet();
    void saveXlsxRefusesUnreadableFile();
};

void TestTableFiles::saveLog()
{
    TestWorkDir wd;
    DialogRecorder rec;
    OS = "UNIX";
    SaveLog(wd.file("журнал.log"), {"Старт расчета", "\n Итого: 5", ""});
    // One line end follows each entry and breaks inside an entry stay. So the second entry's own
    // leading break gives a blank line, and the empty third entry gives another.
    QCOMPARE(wd.read("журнал.log"), QString("Старт расчета\n\n Итого: 5\n\n").toUtf8());
    // An empty list still writes: the old log is replaced by a file of zero bytes, not kept or
    // deleted.
    SaveLog(wd.file("журнал.log"), {});
    QVERIFY(wd.exists("журнал.log"));
    QCOMPARE(wd.read("журнал.log"), QByteArray());
    QCOMPARE(rec.count(), 0);
}

void TestTableFiles::saveLogFailureIsSilentAndKeepsOldFile()
{
    TestWorkDir wd;
    DialogRecorder rec;
    SaveLog(wd.file("task.log"), {"первый расчет"});
    const QByteArray before = wd.read("task.log");
    // From here on every SafeFile write fails. SaveLog shows no box for it, so the unchanged file
    // is the only trace.
    SafeFile::setFailHook([](const QString&) { return true; });
    SaveLog(wd.file("task.log"), {"второй"});
    QCOMPARE(wd.read("task.log"), before);
    SaveLog(wd.file("nofolder/ur.log"), {"x"}); // folder missing
    QVERIFY(!wd.exists("nofolder/ur.log"));
    QCOMPARE(rec.count(), 0);
    // Exactly one file in the folder: the failed saves left nothing of their own behind.
    QCOMPARE(QDir(wd.path()).entryList(QDir::Files), QStringList{"task.log"});
}

void TestTableFiles::saveCsv_data()
{
    QTest::addColumn<QVector<QStringList>>("table");
    QTest::addColumn<QByteArray>("bytes");
    // Cells are joined with "; " and short rows are not padded to the header: {"2"} gives the line
    // "2" and {} gives a blank line.
    QTest::newRow("rows") << QVector<QStringList>{{"1", "ПС Южная", "6.5"}, {"2"}, {}}
                          << QString("№; Имя; P\n1; ПС Южная; 6.5\n2\n\n").toUtf8();
    // The header is written even when there are no rows.
    QTest::newRow("empty table") << QVector<QStringList>{} << QString("№; Имя; P\n").toUtf8();
}

void TestTableFiles::saveCsv()
{
    QFETCH(QVector<QStringList>, table);
    QFETCH(QByteArray, bytes);
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(SaveCsv(wd.file("t.csv"), table, "№; Имя; P"));
    QCOMPARE(wd.read("t.csv"), bytes);
    // A successful csv save shows a box with the full path, whereas SaveXlsx says nothing on
    // success.
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены в файл " + wd.file("t.csv")});
    QCOMPARE(rec.titles(), QStringList{"Информация"});
}

void TestTableFiles::saveCsvFailure()
{
    TestWorkDir wd;
    wd.write("t.csv", "old\n");
    DialogRecorder rec;
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("t.csv"); });
    QVERIFY(!SaveCsv(wd.file("t.csv"), {{"new"}}, "h"));
    QCOMPARE(wd.read("t.csv"), QByteArray("old\n"));
    QCOMPARE(rec.texts(), QStringList{"Ошибка открытия файла " + wd.file("t.csv")});
    QCOMPARE(rec.titles(), QStringList{"Ошибка"});
}

void TestTableFiles::loadCsv()
{
    TestWorkDir wd;
    DialogRecorder rec;
    // Six lines go in and four come out. A line is a comment only if the asterisk is its very
    // first character, so the indented one stays, spaces included. The blank line is kept as an
    // empty string, "\r\n" ends a line like "\n", and the last line counts without a line end.
    wd.write("in.csv", QString("* комментарий\n1;Узел;5\n\n*2;скрыт\n  * not a comment\r\n3;последняя")
                           .toUtf8());
    QCOMPARE(LoadCsv(wd.file("in.csv")),
             (QStringList{"1;Узел;5", "", "  * not a comment", "3;последняя"}));
    QCOMPARE(rec.count(), 0);
}

void TestTableFiles::loadCsvMissing()
{
    TestWorkDir wd;
    DialogRecorder rec;
    // The returned list only shows that there is nothing to use; the reason reaches the user
    // through the box.
    QVERIFY(LoadCsv(wd.file("none.csv")).isEmpty());
    QCOMPARE(rec.texts(), QStringList{"Ошибка чтения файла " + wd.file("none.csv")});
    QCOMPARE(rec.titles(), QStringList{"Ошибка"});
}

// Row 0 is the header, so t[r] holds data row r. The ten columns include awkward values: padded
// text, an empty cell, a semicolon inside a cell and text that looks like a number. Row 1 is "1",
// "Узел 1", "1.5", " 1 ", "", "ПС", "x;y", "0", "-1e5", "z".
static QVector<QStringList> energyTable(int rows)
{
    QVector<QStringList> t;
    QStringList head;
    for (int c = 1; c <= 10; ++c)
        head << QString("Колонка %1").arg(c);
    t << head;
    for (int r = 1; r <= rows; ++r) {
        QStringList row;
        row << QString::number(r) << QString("Узел %1").arg(r) << QString::number(r * 1.5)
            << QString(" %1 ").arg(r % 3) << "" << "ПС" << "x;y" << "0" << "-1e5" << "z";
        t << row;
    }
    return t;
}

void TestTableFiles::xlsxRoundTrip()
{
    TestWorkDir wd;
    DialogRecorder rec;
    const QVector<QStringList> t = energyTable(999);
    QVERIFY(SaveXlsx(wd.file("Energy.xlsx"), t));
    QCOMPARE(rec.count(), 0);
    XlsxReader rd;
    QVERIFY(rd.open(wd.file("Energy.xlsx")));
    QCOMPARE(rd.sheetNames(), QStringList{"Лист1"});
    const QStringList lines = LoadXlsx(wd.file("Energy.xlsx"), 10);
    // 1000 rows were saved and 999 come back, as LoadXlsx leaves out the header row. Hence lines[r
    // - 1] below belongs to t[r].
    QCOMPARE(lines.size(), 999);
    for (int r = 1; r <= 999; ++r) {
        QString expect;
        // Each cell is trimmed and followed by a semicolon, the last one too. A semicolon within a
        // cell passes unquoted, so "x;y" looks like two fields in the line.
        for (const QString& c : t[r])
            expect += c.trimmed() + ';';
        QCOMPARE(lines[r - 1], expect);
    }
    // Written as text: nothing turns into a number.
    XlsxSheet s;
    // Sheets are counted from 0, but rows and columns from 1: cell(2, 1) is the first cell below
    // the header.
    QVERIFY(rd.readSheet(0, s));
    QVERIFY(!s.cell(2, 1)->isNumber);
    // The spaces are still in the file; it is LoadXlsx that trims them.
    QCOMPARE(s.text(2, 4), QString(" 1 "));
    QCOMPARE(rec.count(), 0);
}

void TestTableFiles::loadXlsx_data()
{
    QTest::addColumn<QVector<QStringList>>("table");
    QTest::addColumn<int>("ncols");
    QTest::addColumn<QStringList>("lines");
    const QStringList head{"number", "WPn", "WQn"};
    // Reading ends at the first row whose first cell is blank after trimming, so the filled row
    // "4" below it is not reached. The missing third cell of row "2" still gets its semicolon.
    QTest::newRow("stops at blank first cell")
        << QVector<QStringList>{head, {"1", "10", "2"}, {"2", "20"}, {"  ", "30", "3"},
                                {"4", "40", "4"}}
        << 3 << QStringList{"1;10;2;", "2;20;;"};
    // The blank first cell ends the reading at once, although the row after it is filled.
    QTest::newRow("row 2 blank") << QVector<QStringList>{head, {"", "5"}, {"3", "1"}} << 3
                                 << QStringList{};
    // The number of fields follows ncols, not the data: two cells and three empty fields make five
    // semicolons.
    QTest::newRow("more columns than filled")
        << QVector<QStringList>{head, {"7", " 1.5 "}} << 5 << QStringList{"7;1.5;;;;"};
    QTest::newRow("header only") << QVector<QStringList>{head} << 2 << QStringList{};
}

void TestTableFiles::loadXlsx()
{
    QFETCH(QVector<QStringList>, table);
    QFETCH(int, ncols);
    QFETCH(QStringList, lines);
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(SaveXlsx(wd.file("e.xlsx"), table));
    QCOMPARE(LoadXlsx(wd.file("e.xlsx"), ncols), lines);
    // An empty result from a readable workbook is no error and shows no box.
    QCOMPARE(rec.count(), 0);
}

void TestTableFiles::loadXlsxMissingOrDamaged()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(LoadXlsx(wd.file("Energy.xlsx"), 3).isEmpty());
    // Plain text under an xlsx name. The file exists but is no workbook, so the message differs
    // from the one for a missing file.
    wd.write("bad.xlsx", "number;WPn\n");
    QVERIFY(LoadXlsx(wd.file("bad.xlsx"), 3).isEmpty());
    QCOMPARE(rec.texts(), (QStringList{"Файл не найден " + wd.file("Energy.xlsx"),
                                       "Ошибка чтения файла " + wd.file("bad.xlsx")}));
    QCOMPARE(rec.titles(), (QStringList{"Ошибка", "Ошибка"}));
}

void TestTableFiles::saveXlsxKeepsOtherSheets()
{
    TestWorkDir wd;
    {
        XlsxWriter w;
        const int a = w.addSheet("Справка");
        // "Лист1" is neither first nor active here, so the table can reach it only by its name.
        const int b = w.addSheet("Лист1");
        w.writeText(a, 1, 1, "не трогать");
        w.writeNumber(a, 2, 3, 12345678901.0);
        w.writeText(b, 1, 1, "старое");
        w.writeText(b, 5, 5, "вне таблицы");
        w.writeNumber(b, 1, 2, 3.25);
        w.setActiveSheet(a);
        QVERIFY(w.save(wd.file("book.xlsx")));
    }
    DialogRecorder rec;
    // The table covers rows 1 and 2 of columns 1 and 2. Old cells outside that area stay, as the
    // one at (5, 5) shows, so saving a smaller table does not remove the rest of a larger one.
    QVERIFY(SaveXlsx(wd.file("book.xlsx"), {{"новое", ""}, {"2", "3"}}));
    QCOMPARE(rec.count(), 0);
    XlsxReader rd;
    QVERIFY(rd.open(wd.file("book.xlsx")));
    QCOMPARE(rd.sheetNames(), (QStringList{"Справка", "Лист1"}));
    // Writing to "Лист1" does not make it the active sheet.
    QCOMPARE(rd.activeSheet(), 0);
    XlsxSheet a, b;
    QVERIFY(rd.readSheet(0, a) && rd.readSheet(1, b));
    QCOMPARE(a.text(1, 1), QString("не трогать"));
    QVERIFY(a.cell(2, 3)->isNumber);
    // The value is too large for 32 bits and must come back as the same number, not as text or
    // rounded.
    QCOMPARE(a.cell(2, 3)->number, 12345678901.0);
    QCOMPARE(b.text(1, 1), QString("новое"));
    QVERIFY(!b.cell(1, 2)); // an empty table cell clears the old value
    QCOMPARE(b.text(2, 2), QString("3"));
    QCOMPARE(b.text(5, 5), QString("вне таблицы"));
}

void TestTableFiles::saveXlsxWithoutMainSheet()
{
    TestWorkDir wd;
    wd.copyFixture("xlsx/handmade.xlsx", "h.xlsx");
    DialogRecorder rec;
    QVERIFY(SaveXlsx(wd.file("h.xlsx"), {{"Новый заголовок"}, {"9"}}));
    XlsxReader rd;
    QVERIFY(rd.open(wd.file("h.xlsx")));
    // No "Лист1" is added to a workbook that lacks it; the sheet list stays as it was.
    QCOMPARE(rd.sheetNames(), (QStringList{"Данные", "Прочее"}));
    XlsxSheet d, p;
    QVERIFY(rd.readSheet(0, d) && rd.readSheet(1, p));
    // The active sheet took the table; the other kept its values.
    QCOMPARE(p.text(1, 1), QString("Новый заголовок"));
    QCOMPARE(p.text(2, 1), QString("9"));
    QCOMPARE(d.text(2, 2), QString("ПС Южная"));
    QCOMPARE(d.text(2, 1), QString("12345678901"));
    // Column 27 is AA, the first with a two-letter name, so this cell also checks such references
    // after the rewrite.
    QCOMPARE(d.text(6, 27), QString("xy"));
    // LoadXlsx makes the same choice of sheet, so the table just saved is the one it reads: the
    // header is skipped and "9" remains.
    QCOMPARE(LoadXlsx(wd.file("h.xlsx"), 1), QStringList{"9;"});
    QCOMPARE(rec.count(), 0);
}

void TestTableFiles::saveXlsxRefusesUnreadableFile()
{
    TestWorkDir wd;
    wd.write("notes.xlsx", "важные записи");
    DialogRecorder rec;
    // An existing file has to be read first so that its other sheets can be kept. If that fails,
    // the save is refused rather than replacing contents it could not take over.
    QVERIFY(!SaveXlsx(wd.file("notes.xlsx"), {{"a"}}));
    QCOMPARE(wd.read("notes.xlsx"), QString("важные записи").toUtf8());
    QCOMPARE(rec.texts(), QStringList{"Ошибка чтения файла " + wd.file("notes.xlsx")});
    // Drops the first message, so that the checks below see only the one from the second save.
    rec.clear();
    SafeFile::setFailHook([](const QString&) { return true; });
    // There is no file to read here, so the failure comes from the write and brings the message
    // about opening instead of reading.
    QVERIFY(!SaveXlsx(wd.file("new.xlsx"), {{"a"}}));
    QVERIFY(!wd.exists("new.xlsx"));
    QCOMPARE(rec.texts(), QStringList{"Ошибка открытия файла " + wd.file("new.xlsx")});
    QCOMPARE(rec.titles(), QStringList{"Ошибка"});
}

VELMOR_TEST_MAIN_CORE(TestTableFiles)
#include "tst_tablefiles.moc"
