/*
 * Checks XlsxWriter and XlsxReader against each other and the reader against fixture and broken
 * files. The round trip computes its cells from row and column, once to write them and once to
 * check what a fresh reader finds in the saved file. The other tests cover number formatting,
 * refused input and saves that must leave the disk as it was. Sheets are indexed from 0, rows and
 * columns from 1.
 */
#include "safefile.h"
#include "testsupport.h"
#include "xlsxbook.h"

#include <QtTest>

class TestXlsxBook : public QObject {
    Q_OBJECT
private slots:
    // The hook is static, so it outlives the test that set it. QtTest runs cleanup even when a
    // check fails and leaves a test early, so later saves don't inherit the failure.
    void cleanup() { SafeFile::setFailHook(nullptr); }
    void roundTripLargeCyrillicSheet();
    void readsOtherWritersParts();
    // QtTest pairs this slot with numberText by the _data suffix and runs the test once per row;
    // QFETCH finds the columns by name and type, so both must agree.
    void numberText_data();
    void numberText();
    void notAWorkbook_data();
    void notAWorkbook();
    void sheetNamesRefused();
    void rowPastTheSheet_data();
    void rowPastTheSheet();
    void failedSaveKeepsOldFile();
};

// Gives the text of columns 1 to 3: plain digits kept as text, markup characters that need
// escaping, and outer spaces on every seventh row. Row 7 has the spaces, row 8 has "a;b".
static QString textAt(int r, int c)
{
    switch (c) {
    case 1: return QString::number(r);
    case 2: return QString("Узел №%1 <ПС> & \"кавычки\"").arg(r);
    case 3: return r % 7 == 0 ? QString("  с пробелами  ") : QString("a;b");
    default: return QString();
    }
}

// Gives the numbers of columns 4 to 8. QCOMPARE compares doubles with a relative tolerance, so the
// tiny values of column 7 are still checked; rows start at 2, which keeps zero out of that
// comparison.
static double numberAt(int r, int c)
{
    switch (c) {
    case 4: return r * 1000003.0;          // whole, large
    case 5: return r / 8.0;                // exact fraction
    case 6: return -0.1 * r;
    case 7: return 1e-7 * r;
    case 8: return 12345678901.0 + r;      // beyond 32 bits
    default: return 0;
    }
}

void TestXlsxBook::roundTripLargeCyrillicSheet()
{
    TestWorkDir wd;
    const int rows = 1000;
    {
        // The block ends the writer's life before the reader opens the file.
        XlsxWriter w;
        const int s0 = w.addSheet("Энергия узлов");
        const int s1 = w.addSheet("Лист1");
        QCOMPARE(s0, 0);
        QCOMPARE(s1, 1);
        XlsxFormat head;
        head.bold = true;
        head.fontSize = 12;
        head.align = XlsxFormat::Center;
        head.vAlign = XlsxFormat::VCenter;
        head.border = XlsxFormat::Thin;
        head.fill = QColor(200, 230, 255);
        head.wrap = true;
        const int fh = w.addFormat(head);
        XlsxFormat num;
        num.numFormat = "0.000";
        num.border = XlsxFormat::Medium;
        num.align = XlsxFormat::Right;
        const int fn = w.addFormat(num);
        QVERIFY(fh >= 0 && fn >= 0 && fh != fn);
        for (int c = 1; c <= 10; ++c)
            QVERIFY(w.setColumnWidth(s0, c, 8 + c));
        QVERIFY(w.setRowHeight(s0, 1, 30));
        for (int c = 1; c <= 10; ++c)
            QVERIFY(w.writeText(s0, 1, c, QString("Столбец %1").arg(c), fh));
        for (int r = 2; r <= rows; ++r) {
            for (int c = 1; c <= 3; ++c)
                QVERIFY(w.writeText(s0, r, c, textAt(r, c)));
            // Only column 5 carries the number format; -1 stands for no format.
            for (int c = 4; c <= 8; ++c)
                QVERIFY(w.writeNumber(s0, r, c, numberAt(r, c), c == 5 ? fn : -1));
            QVERIFY(w.writeText(s0, r, 9, QString("9-%1").arg(r)));
            QVERIFY(w.writeText(s0, r, 10, QString("последний")));
        }
        QVERIFY(w.mergeCells(s1, 1, 1, 2, 3, "Итого по сети", fh));
        QVERIFY(w.writeNumber(s1, 3, 2, 42));
        // The second sheet is made active so that the index read back differs from that of the
        // first sheet.
        w.setActiveSheet(s1);
        QVERIFY2(w.save(wd.file("книга.xlsx")), qPrintable(w.errorString()));
        QVERIFY(!w.save(wd.file("again.xlsx"))); // finished once written
    }
    XlsxReader rd;
    QVERIFY2(rd.open(wd.file("книга.xlsx")), qPrintable(rd.errorString()));
    QCOMPARE(rd.sheetNames(), (QStringList{"Энергия узлов", "Лист1"}));
    QCOMPARE(rd.activeSheet(), 1);
    QCOMPARE(rd.sheetIndex("Лист1"), 1);
    QCOMPARE(rd.sheetIndex("Лист2"), -1);
    XlsxSheet s;
    QVERIFY(rd.readSheet(0, s));
    QCOMPARE(s.name, QString("Энергия узлов"));
    QCOMPARE(s.maxRow, rows);
    QCOMPARE(s.maxCol, 10);
    QCOMPARE(s.text(1, 7), QString("Столбец 7"));
    for (int r = 2; r <= rows; ++r) {
        for (int c = 1; c <= 3; ++c)
            QCOMPARE(s.text(r, c), textAt(r, c));
        for (int c = 4; c <= 8; ++c) {
            // An absent cell is a null pointer, so it is tested before its number is read.
            const XlsxCell* cell = s.cell(r, c);
            QVERIFY(cell && cell->isNumber);
            QCOMPARE(cell->number, numberAt(r, c));
        }
        QCOMPARE(s.text(r, 9), QString("9-%1").arg(r));
        QCOMPARE(s.text(r, 10), QString("последний"));
    }
    // Whole numbers read back as plain digits.
    QCOMPARE(s.text(999, 4), QString("999002997"));
    // 12345678901 + 1000, too large for a 32-bit int and still without an exponent.
    QCOMPARE(s.text(1000, 8), QString("12345679901"));
    // 4 / 8 = 0.5. The cell was written with the format 0.000, yet its text follows the stored
    // value and gets no padding zeros.
    QCOMPARE(s.text(4, 5), QString("0.5"));
    QVERIFY(!s.cell(rows + 1, 1));
    QCOMPARE(s.text(rows + 1, 1), QString());

    XlsxSheet t;
    QVERIFY(rd.readSheet(1, t));
    QCOMPARE(t.text(1, 1), QString("Итого по сети"));
    // The last corner of the merged range, rows 1 to 2 and columns 1 to 3: only the top left cell
    // holds the text.
    QCOMPARE(t.text(2, 3), QString());
    QCOMPARE(t.text(3, 2), QString("42"));
    QVERIFY(!rd.readSheet(2, t));
}

void TestXlsxBook::readsOtherWritersParts()
{
    XlsxReader rd;
    QVERIFY2(rd.open(fixturePath("xlsx/handmade.xlsx")), qPrintable(rd.errorString()));
    // Workbook order, not part order; prefixed elements, odd relationship ids.
    QCOMPARE(rd.sheetNames(), (QStringList{"Данные", "Прочее"}));
    QCOMPARE(rd.activeSheet(), 1);
    XlsxSheet s;
    QVERIFY(rd.readSheet(0, s));
    QCOMPARE(s.text(1, 1), QString("Номер"));
    QCOMPARE(s.text(1, 2), QString("Имя"));
    QCOMPARE(s.text(2, 1), QString("12345678901"));
    QCOMPARE(s.text(2, 2), QString("ПС Южная")); // rich runs, phonetic left out
    QCOMPARE(s.text(2, 3), QString("1500"));
    QCOMPARE(s.text(2, 4), QString("0.1"));
    // A row and cells without references follow the previous ones.
    QCOMPARE(s.text(3, 1), QString("-7"));
    QVERIFY(s.cell(3, 1)->isNumber);
    QCOMPARE(s.text(3, 2), QString("TRUE"));
    QCOMPARE(s.text(3, 3), QString("-14"));
    // Text that looks like a number stays text.
    QVERIFY(!s.cell(3, 3)->isNumber);
    QCOMPARE(s.text(3, 4), QString("a\rb"));
    // Column 27 is AA, the first with two letters. This cell also sets the sheet's extent checked
    // below.
    QCOMPARE(s.text(6, 27), QString("xy"));
    QVERIFY(!s.cell(6, 2)); // styled but empty
    QCOMPARE(s.maxRow, 6);
    QCOMPARE(s.maxCol, 27);
    XlsxSheet a;
    QVERIFY(rd.readSheet(rd.activeSheet(), a));
    QCOMPARE(a.text(1, 1), QString("заголовок"));
    QCOMPARE(a.text(2, 1), QString("3"));
}

void TestXlsxBook::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("big whole") << 1e16 << "10000000000000000";
    QTest::newRow("negative whole") << -250000.0 << "-250000";
    QTest::newRow("fraction") << 1562.4 << "1562.4";
    // The sum in binary is slightly over 0.3, so printing all 17 significant digits would show the
    // noise.
    QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3";
}

void TestXlsxBook::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(xlsxNumberText(value), text);
}

void TestXlsxBook::notAWorkbook_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text file") << QString() << QByteArray("number;name\n1;a\n");
    QTest::newRow("zip without workbook") << "xlsx/nobook.xlsx" << QByteArray();
    QTest::newRow("empty file") << QString() << QByteArray();
}

void TestXlsxBook::notAWorkbook()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, bytes);
    TestWorkDir wd;
    if (fixture.isEmpty())
        wd.write("bad.xlsx", bytes);
    else
        wd.copyFixture(fixture, "bad.xlsx");
    XlsxReader rd;
    QVERIFY(!rd.open(wd.file("bad.xlsx")));
    QVERIFY(!rd.errorString().isEmpty());
    QVERIFY(rd.sheetNames().isEmpty());
    XlsxSheet s;
    // After a failed open the reader can still be asked, and has no sheet even at index 0.
    QVERIFY(!rd.readSheet(0, s));
}

void TestXlsxBook::sheetNamesRefused()
{
    TestWorkDir wd;
    XlsxWriter w;
    QCOMPARE(w.addSheet("Данные"), 0);
    QCOMPARE(w.addSheet("Данные"), -1);
    QCOMPARE(w.addSheet(""), -1);
    QCOMPARE(w.addSheet("a/b"), -1);
    QCOMPARE(w.addSheet(QString(32, QChar(0x416))), -1);
    // The limit of 31 counts characters, not bytes: these letters take 62 bytes in UTF-8. The
    // index is 1 because refused names use none up.
    QCOMPARE(w.addSheet(QString(31, QChar(0x416))), 1);
    QCOMPARE(w.sheetCount(), 2);
    // A cell out of the sheet fails the whole save.
    QVERIFY(!w.writeText(0, 0, 1, "x"));
    // Rows start at 1, so row 0 was refused above; the writer remembers that and creates no file.
    QVERIFY(!w.save(wd.file("x.xlsx")));
    QVERIFY(!wd.exists("x.xlsx"));
}

void TestXlsxBook::failedSaveKeepsOldFile()
{
    TestWorkDir wd;
    wd.write("book.xlsx", "old contents");
    // Makes writing fail for this path alone.
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("book.xlsx"); });
    XlsxWriter w;
    w.writeText(w.addSheet("Лист1"), 1, 1, "new");
    QVERIFY(!w.save(wd.file("book.xlsx")));
    QCOMPARE(wd.read("book.xlsx"), QByteArray("old contents"));
    // The old file stands alone: the failed save leaves no partial file listed beside it.
    QCOMPARE(QDir(wd.path()).entryList(QDir::Files), QStringList{"book.xlsx"});
}

void TestXlsxBook::rowPastTheSheet_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("row number past int") << "xlsx/row_past_int.xlsx";
    QTest::newRow("row after the sheet's last") << "xlsx/row_past_sheet.xlsx";
    QTest::newRow("cell reference past int") << "xlsx/cell_past_int.xlsx";
}

// No row or column number of a workbook is held in an int without a bound:
// one past the sheet (1048576 rows, 16384 columns) makes the sheet unreadable.
void TestXlsxBook::rowPastTheSheet()
{
    QFETCH(QString, fixture);
    XlsxReader rd;
    // Opening succeeds; the bad number comes to light only when the sheet is read.
    QVERIFY2(rd.open(fixturePath(fixture)), qPrintable(rd.errorString()));
    XlsxSheet s;
    QVERIFY(!rd.readSheet(0, s));
    QVERIFY(rd.errorString().contains("out of the sheet"));
    // A refused sheet is left empty, so a caller can't take part of it for the whole.
    QCOMPARE(s.maxRow, 0);
    QVERIFY(s.cells.isEmpty());
}

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included after
// it.
VELMOR_TEST_MAIN_CORE(TestXlsxBook)
#include "tst_xlsxbook.moc"
