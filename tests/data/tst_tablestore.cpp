/*
 * Tests the table store by writing small XML files into a TestWorkDir, reading or saving them, and
 * comparing rows, status, message boxes and bytes on disk. The heart of it is a comparison:
 * readBoth sends the same bytes through the full XML reader, the row reader and the whole-table
 * reader, and the quickReader tests demand equal results from the three, on hand-made, truncated
 * and randomly damaged files. The other tests cover saving, backups, failed writes, sets of files
 * and the rules for number cells. DialogRecorder captures the boxes so that their texts can be
 * checked. The fail hook of SafeFile is shared by the whole process, so it is reset after every
 * test.
 */
#include "filenews.h"
#include "safefile.h"
#include "tablestore.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <cstring>

// Test slots whose names end in _data supply the rows for the slot of the same name without that
// ending; Qt Test runs the slot once per row.
class TestTableStore : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test and each data row, even when a check failed and returned
    // early. Without it a hook set by failedWriteKeepsOldFile or tableSetWholeOrNothing would go
    // on failing writes in later tests.
    void cleanup() { SafeFile::setFailHook(nullptr); }
    void readsNestedPaddedAndMissing();
    void missingFileWarns();
    void damagedFileKeepsRowsBeforeError();
    void roundTripEscapesAndCyrillic();
    void controlCharactersDropped();
    void exactLayout();
    void backupHoldsPreviousSave();
    void emptyTable_data();
    void emptyTable();
    void shortRowWarnsPerRow();
    void failedWriteKeepsOldFile();
    void tableSetWholeOrNothing_data();
    void tableSetWholeOrNothing();
    void msgBox_data();
    void msgBox();
    void cellNumbers_data();
    void cellNumbers();
    void plainDecimalsAsTheGeneralParser();
    void quickReaderReadsAsXmlReader_data();
    void quickReaderReadsAsXmlReader();
    void quickReaderFileCutAnywhere();
    void quickReaderMangledFiles();
    void malformedAttributeName_data();
    void malformedAttributeName();
};

namespace {

// The rows, status and boxes of the table store's readers on one file: the
// full XML reader, and the row reader and the whole-table reader that try
// the quick way first.
struct BothReads {
    // The xml fields are the reference the other two sets are compared with.
    ShablonTable xmlRows, rowRows, tableRows;
    TableRead xmlStatus = TableRead::Ok, rowStatus = TableRead::Ok, tableStatus = TableRead::Ok;
    // Box texts of two reads in a row: first of the file as "t", then of the same bytes as "uzl".
    QStringList xmlBoxes, rowBoxes, tableBoxes;
    // Set by the row reader on the "t" file alone: true when the quick way read it, false when the
    // XML reader had to.
    bool quick = false;
    // The cell numbers of the row reader differ from the plain ones.
    bool numbersDiffer = false;
};

// Runs the three readers one after another over the same bytes, emptying the recorder between them
// so that each list holds the boxes of its own reader. The files are overwritten on each call, so
// a loop may reuse one work directory.
BothReads readBoth(TestWorkDir& wd, const QByteArray& bytes, const QStringList& attrs,
                   const QString& elem)
{
    BothReads r;
    // The readers are given the name without its ending: "t" stands for t.xml.
    wd.write("t.xml", bytes);
    DialogRecorder rec;
    r.xmlRows = readShablonXmlFully("t", attrs, elem, &r.xmlStatus);
    r.xmlBoxes = rec.texts();
    rec.clear();
    r.tableRows = ReadShablonXML("t", attrs, elem, &r.tableStatus);
    r.tableBoxes = rec.texts();
    rec.clear();
    // Turns each row view into a plain list, which gives rows comparable with the tables of the
    // other readers and a second source for the number checks.
    readShablonRows("t", attrs, elem, [&](const TableRowView& row) {
        QStringList cells;
        for (int j = 0; j < attrs.size(); ++j)
            cells << cell(row, j);
        // Runs from one before the first column to one past the last, so that indexes with no
        // column are asked too. The view and the list must answer alike there as well.
        for (int j = -1; j <= attrs.size(); ++j)
        {
            double a = 0, b = 0;
            int m = 0, n = 0;
            // The kinds are compared before the values. Since || stops at the first difference, a
            // and b are looked at only when both calls have already been made.
            if (numberCell(cellRef(row, j), a) != numberCell(cellRef(cells, j), b) || a != b
                || wholeCell(cellRef(row, j), m) != wholeCell(cellRef(cells, j), n) || m != n)
                r.numbersDiffer = true;
        }
        // Appended for every row delivered, so a row handed out by the quick way and again after a
        // fallback would show up as a duplicate and fail the comparison.
        r.rowRows << cells;
    }, &r.rowStatus, &r.quick);
    r.rowBoxes = rec.texts();
    // As the node table, whose attributes of no column both readers name.
    wd.write("uzl.xml", bytes);
    // The second round adds only boxes: rows and status of these bytes are already held from the
    // first, so neither is asked for again.
    rec.clear();
    readShablonXmlFully("uzl", attrs, elem);
    r.xmlBoxes += rec.texts();
    rec.clear();
    ReadShablonXML("uzl", attrs, elem);
    r.tableBoxes += rec.texts();
    rec.clear();
    readShablonRows("uzl", attrs, elem, [](const TableRowView&) {});
    r.rowBoxes += rec.texts();
    return r;
}

// QCOMPARE of QString treats a null and an empty text alike, as every
// reader of a cell does.
bool sameReads(const BothReads& r)
{
    // Both readers are compared with the XML reader; that they agree with each other follows.
    return r.xmlRows == r.rowRows && r.xmlStatus == r.rowStatus && r.xmlBoxes == r.rowBoxes
           && r.xmlRows == r.tableRows && r.xmlStatus == r.tableStatus
           && r.xmlBoxes == r.tableBoxes && !r.numbersDiffer;
}

// A sample in the layout the store writes, filled with awkward values: the five named entities,
// line break, tab and carriage return as references, padding, no-break spaces, a character outside
// the basic plane and a bare > in a value. "1e20", "inf", "1,5" and "-0" exercise the number
// cells, and "extra" is an attribute outside the columns asked for. The final line end matters to
// quickReaderFileCutAnywhere, which counts on it.
QByteArray storeWritten()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Nodes created=\"01.02.2026 10:00:00\" modeling_authority=\"TARNO\">\n"
           "  <Node number=\"1\" name=\"ПС &quot;Северная&quot; &lt;110&gt; R&amp;D &apos;x&apos;\" "
           "Unom=\"  110.5 \" U=\"1e20\" Pn=\"inf\"/>\n"
           "  <Node number=\"2\" name=\"line&#10;break&#9;tab&#13;cr\" Unom=\"1,5\" U=\"-0\"/>\n"
           "  <Node number=\" 03 \" name=\"\xC2\xA0нбсп\xC2\xA0 \xF0\x9F\x98\x80 >\" type=\"БУ\" "
           "extra=\"z\"/>\n"
           "</Nodes>\n";
}

} // namespace

void TestTableStore::quickReaderReadsAsXmlReader_data()
{
    // The last column, quick, says which way must be taken. The results must be equal either way,
    // so a wrong flag means only that the quick way accepts more or less than expected.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("attrs");
    QTest::addColumn<QString>("elem");
    QTest::addColumn<bool>("quick");
    const QStringList a{"number", "name", "Unom", "U", "Pn", "type"};
    const QByteArray d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    QTest::newRow("written by the store") << storeWritten() << a << "Node" << true;
    // The quick way does not insist on the declaration, on rows directly under the root or on a
    // tight end tag: "</Net >" is accepted.
    QTest::newRow("no declaration, nested rows")
        << QByteArray("\n <Net>\n <Nodes>\n  <Node number=\"  12 \" name=\"Подстанция\" extra=\"z\"/>\n"
                      "  <Group><Node name=\"B\" number=\"7\"><Inner/></Node></Group>\n </Nodes>\n"
                      " <Branches><Branch id=\"1\"/></Branches>\n</Net >\n")
        << a << "Node" << true;
    // One attribute must fill both of its cells: "name" is asked for as column 0 and again as
    // column 2.
    QTest::newRow("a column named twice") << storeWritten() << QStringList{"name", "number", "name"}
                                          << "Node" << true;
    QTest::newRow("the root is the row") << d + "<Node number=\"5\"/>" << a << "Node" << true;
    // U+0085, U+FDD0, U+007F and U+009F are unusual but legal in XML 1.0, so they are no reason to
    // leave the quick way. U+0085 counts as white space in Qt, so it also tests the trimming of a
    // cell.
    QTest::newRow("next line and noncharacter")
        << d + "<R><Node number=\"\xC2\x85 9\xC2\x85\" name=\"\xEF\xB7\x90\x7F\xC2\x9F\"/></R>" << a
        << "Node" << true;
    // From here to the empty file the quick way must give up. Some of these files are good XML in
    // a form it leaves alone, such as single quotes or a comment; others are damaged, and then the
    // rows before the damage and the warning must match too.
    QTest::newRow("single quotes") << d + "<R><Node number='1'/></R>" << a << "Node" << false;
    QTest::newRow("comment") << d + "<R><!-- x --><Node number=\"1\"/></R>" << a << "Node" << false;
    QTest::newRow("text") << d + "<R>text<Node number=\"1\"/></R>" << a << "Node" << false;
    QTest::newRow("cdata") << d + "<R><![CDATA[x]]><Node number=\"1\"/></R>" << a << "Node" << false;
    QTest::newRow("prefixed") << d + "<R xmlns:a=\"urn:a\"><a:Node number=\"1\"/></R>" << a << "Node"
                              << false;
    QTest::newRow("default namespace") << d + "<R xmlns=\"urn:a\"><Node number=\"1\"/></R>" << a
                                       << "Node" << false;
    // The first row is good and the second is not, so this also shows that the good row is
    // delivered once and not again by the XML reader.
    QTest::newRow("attribute twice") << d + "<R><Node number=\"1\"/><Node number=\"2\" number=\"3\"/></R>"
                                     << a << "Node" << false;
    // A repeated attribute damages the file even when it belongs to no column, so attributes that
    // are not asked for still have to be checked for repeats.
    QTest::newRow("unknown attribute twice")
        << d + "<R><Node number=\"1\"/><Node x=\"2\" number=\"3\" x=\"4\"/></R>" << a << "Node" << false;
    // &#49; is the digit 1, so the cell must read as "1" through the XML reader.
    QTest::newRow("other character reference") << d + "<R><Node number=\"&#49;\"/></R>" << a << "Node"
                                               << false;
    QTest::newRow("unknown entity") << d + "<R><Node number=\"&nbsp;1\"/></R>" << a << "Node" << false;
    // XML turns a literal line break or tab inside an attribute value into a space, unlike the
    // references &#10; and &#9;, which keep the character.
    QTest::newRow("line break in a value") << d + "<R><Node number=\"1\" name=\"a\nb\tc\"/></R>" << a
                                           << "Node" << false;
    QTest::newRow("control character") << d + "<R><Node number=\"1\x01\"/></R>" << a << "Node" << false;
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + d + "<R><Node number=\"1\"/></R>" << a << "Node"
                                     << false;
    // C0 AF is an overlong form and FF occurs nowhere in UTF-8, so the value cannot be decoded.
    QTest::newRow("not UTF-8") << d + "<R><Node number=\"1\" name=\"\xC0\xAF\xFF\"/></R>" << a << "Node"
                               << false;
    // These three bytes are well-formed UTF-8, but the character they encode is one XML does not
    // allow.
    QTest::newRow("U+FFFF") << d + "<R><Node number=\"1\" name=\"\xEF\xBF\xBF\"/></R>" << a << "Node"
                            << false;
    QTest::newRow("other declaration") << QByteArray("<?xml version=\"1.0\"?><R><Node number=\"1\"/></R>")
                                       << a << "Node" << false;
    QTest::newRow("no space between attributes") << d + "<R><Node number=\"1\"name=\"a\"/></R>" << a
                                                 << "Node" << false;
    QTest::newRow("unclosed root") << d + "<R><Node number=\"1\"/><Node number=\"2\"/>" << a << "Node"
                                   << false;
    QTest::newRow("wrong end tag") << d + "<R><Node number=\"1\"/></Q>" << a << "Node" << false;
    QTest::newRow("two roots") << d + "<R/><R><Node number=\"1\"/></R>" << a << "Node" << false;
    QTest::newRow("empty file") << QByteArray() << a << "Node" << false;
    // No row at all is still a plain file: the quick way reads it and gives an empty table.
    QTest::newRow("root alone") << d + "<Nodes created=\"x\"/>\n" << a << "Node" << true;
}

void TestTableStore::quickReaderReadsAsXmlReader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, attrs);
    QFETCH(QString, elem);
    QFETCH(bool, quick);
    TestWorkDir wd;
    const BothReads r = readBoth(wd, bytes, attrs, elem);
    // Compared field by field rather than with sameReads, so that a failure shows which reader and
    // which part differ.
    QCOMPARE(r.rowRows, r.xmlRows);
    QCOMPARE(r.rowStatus, r.xmlStatus);
    QCOMPARE(r.rowBoxes, r.xmlBoxes);
    QCOMPARE(r.tableRows, r.xmlRows);
    QCOMPARE(r.tableStatus, r.xmlStatus);
    QCOMPARE(r.tableBoxes, r.xmlBoxes);
    QVERIFY(!r.numbersDiffer);
    QCOMPARE(r.quick, quick);
}

void TestTableStore::quickReaderFileCutAnywhere()
{
    // A file cut short is damaged wherever it ends; the quick reader then
    // leaves it to the XML reader, with the same rows and warning.
    TestWorkDir wd;
    const QByteArray whole = storeWritten();
    const QStringList attrs{"number", "name", "Unom", "U", "Pn", "type"};
    int quick = 0;
    // The end is included: n = 0 is an empty file and n = size the whole one. Cutting by bytes
    // also ends some files in the middle of a UTF-8 character.
    for (int n = 0; n <= whole.size(); ++n) {
        const BothReads r = readBoth(wd, whole.left(n), attrs, "Node");
        QVERIFY2(sameReads(r), qPrintable(QString("cut at byte %1").arg(n)));
        // A bool adds 1 for a file read the quick way.
        quick += r.quick;
    }
    // Only the whole file, and the file without its last line end, are plain.
    QCOMPARE(quick, 2);
}

void TestTableStore::quickReaderMangledFiles()
{
    // Random damage of every kind XML cares about: both readers must give
    // the same rows, status and warning, whichever reads the file.
    TestWorkDir wd;
    const QByteArray whole = storeWritten();
    const QStringList attrs{"number", "name", "Unom", "U", "Pn", "type"};
    const QList<QByteArray> pieces = {"<", ">", "/>", "\"", "'", "&", "&amp;", "&#10;", "&#9", "/", "=",
                                      " ", "\n", "\r", "\t", "Node", "a", "Я", "<!--", "?", ":",
                                      "xmlns", "\xC3", "\x01", "</Node>", "<Node a=\"1\"/>", "\xEF\xBF\xBF"};
    // A fixed seed gives the same files on every run, so a failure can be repeated.
    QRandomGenerator rnd(20261212);
    int quick = 0, tries = 3000;
    for (int t = 0; t < tries; ++t) {
        QByteArray b = whole;
        // One to three edits per file. Together they remove at most 12 bytes, so b is never empty
        // and the bounds below stay positive.
        for (int k = 1 + int(rnd.bounded(3)); k > 0; --k) {
            // May equal the size: an insertion then goes to the end and a removal does nothing.
            const int at = int(rnd.bounded(b.size() + 1));
            switch (rnd.bounded(3)) {
            case 0:
                b.insert(at, pieces[int(rnd.bounded(pieces.size()))]);
                break;
            case 1:
                b.remove(at, 1 + int(rnd.bounded(4)));
                break;
            default:
                // Repeats a stretch of 1 to 12 bytes from elsewhere in the file, which produces
                // doubled attributes, tags and quotes.
                b.insert(at, b.mid(int(rnd.bounded(b.size())), 1 + int(rnd.bounded(12))));
            }
        }
        const BothReads r = readBoth(wd, b, attrs, "Node");
        // The damaged file itself is the failure message, as there is no data row to name it.
        QVERIFY2(sameReads(r), b.constData());
        quick += r.quick;
    }
    // Both ways were taken.
    QVERIFY2(quick > 100 && quick < tries - 100, qPrintable(QString::number(quick)));
}


void TestTableStore::readsNestedPaddedAndMissing()
{
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("net/x.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<Net>\n <Nodes>\n  <Node number=\"  12 \" name=\"Подстанция\" extra=\"z\"/>\n"
             "  <Group><Node name=\"B\" number=\"7\"><Inner/></Node></Group>\n </Nodes>\n"
             " <Branches><Branch id=\"1\"/></Branches>\n</Net>\n");
    // Starts at a value the read must not give, so that Ok can only come from the reader.
    TableRead st = TableRead::Missing;
    // "number" is asked for twice and "Unom" is in neither row. Cells follow the order of the
    // columns asked for, not that of the attributes in the file.
    const ShablonTable t = ReadShablonXML("net/x", {"number", "name", "Unom", "number"}, "Node", &st);
    QCOMPARE(st, TableRead::Ok);
    QCOMPARE(t.size(), 2);
    // The padding of "  12 " is gone, the absent attribute is an empty cell, and both "number"
    // columns are filled. The Branch element is not counted as a row.
    QCOMPARE(t[0], (QStringList{"12", "Подстанция", "", "12"}));
    QCOMPARE(t[1], (QStringList{"7", "B", "", "7"}));
    // An attribute of no column of the node table is read by nobody: named.
    QCOMPARE(rec.texts(), QStringList{"Неизвестный атрибут в файле net/x.xml: строка 1, атрибут extra "
                                      "= \"z\"\nВсего неизвестных атрибутов: 1\nЭти атрибуты не прочитаны"});
}

void TestTableStore::missingFileWarns()
{
    TestWorkDir wd;
    DialogRecorder rec;
    TableRead st = TableRead::Ok;
    // A missing file gives an empty table, as a file without rows does; only the status and the
    // box tell them apart.
    QVERIFY(ReadShablonXML("uzl", attrUzl, "Node", &st).isEmpty());
    QCOMPARE(st, TableRead::Missing);
    QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file("uzl.xml")});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
}

void TestTableStore::damagedFileKeepsRowsBeforeError()
{
    TestWorkDir wd;
    DialogRecorder rec;
    // The third start tag is broken by a < before it closes, so that row is never complete and
    // must not be delivered.
    wd.write("uzl.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Nodes>\n"
                        "  <Node number=\"1\"/>\n  <Node number=\"2\"/>\n  <Node number=\"3\" <broken\n");
    TableRead st = TableRead::Ok;
    const ShablonTable t = ReadShablonXML("uzl", attrUzl, "Node", &st);
    QCOMPARE(st, TableRead::Damaged);
    // Callers get the rows before the damage, so a table that is not empty does not mean the file
    // was whole; the status has to be checked.
    QCOMPARE(t.size(), 2);
    QCOMPARE(t[1][0], QString("2"));
    QCOMPARE(rec.texts(), QStringList{"Файл поврежден -" + wd.file("uzl.xml")});
}

void TestTableStore::roundTripEscapesAndCyrillic()
{
    TestWorkDir wd;
    DialogRecorder rec;
    const QStringList attrs{"a", "b", "c"};
    ShablonTable rows;
    // The cells hold the characters that must be escaped in an attribute, outer spaces, a line
    // break and a tab.
    rows << QStringList{"ПС \"Северная\" <110>", "R&D 'x'", "1.5"}
         << QStringList{"  padded  ", "line\nbreak\ttab", ""};
    QVERIFY(saveShablonXML("t", attrs, "Row", "Rows", rows));
    const ShablonTable back = ReadShablonXML("t", attrs, "Row");
    QCOMPARE(back.size(), 2);
    QCOMPARE(back[0], rows[0]);
    // Outer white space does not survive the round trip, so this cell is compared apart from its
    // row.
    QCOMPARE(back[1][0], QString("padded"));
    // The break and the tab survive only if they are written as character references; written
    // literally they would come back as spaces.
    QCOMPARE(back[1][1], QString("line\nbreak\ttab"));
    QCOMPARE(rec.count(), 0);
}

void TestTableStore::controlCharactersDropped()
{
    // A pasted control character must not make the saved table unreadable.
    TestWorkDir wd;
    DialogRecorder rec;
    const QStringList attrs{"a", "b"};
    // U+0001 and U+FFFF have no legal form in XML 1.0, not even as references, so leaving them out
    // is the way to keep the rest of the cell.
    const ShablonTable rows{QStringList{QString("ПС") + QChar(1) + "1", QString("x") + QChar(0xFFFF)}};
    QVERIFY(saveShablonXML("t", attrs, "Row", "Rows", rows));
    TableRead st = TableRead::Missing;
    const ShablonTable back = ReadShablonXML("t", attrs, "Row", &st);
    QCOMPARE(st, TableRead::Ok);
    QCOMPARE(back, (ShablonTable{QStringList{"ПС1", "x"}}));
    QCOMPARE(rec.count(), 0);
}

void TestTableStore::exactLayout()
{
    TestWorkDir wd;
    ShablonTable rows;
    rows << QStringList{"1", "Узел"} << QStringList{"2", "B"};
    // Checks the text line by line: one row to a line, indented by two spaces, with attributes in
    // column order.
    QVERIFY(saveShablonXML("uzl", {"number", "name"}, "Node", "Nodes", rows));
    const QString text = QString::fromUtf8(wd.read("uzl.xml"));
    const QStringList lines = text.split('\n');
    QCOMPARE(lines[0], QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The root carries the time of the save, so its shape is checked and not its value.
    QRegularExpression root("^<Nodes created=\"\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\" "
                            "modeling_authority=\"TARNO\">$");
    QVERIFY2(root.match(lines[1]).hasMatch(), qPrintable(lines[1]));
    QCOMPARE(lines[2], QString("  <Node number=\"1\" name=\"Узел\"/>"));
    QCOMPARE(lines[3], QString("  <Node number=\"2\" name=\"B\"/>"));
    QCOMPARE(lines[4], QString("</Nodes>"));
}

void TestTableStore::backupHoldsPreviousSave()
{
    TestWorkDir wd;
    QVERIFY(!wd.exists("t.bak"));
    QVERIFY(saveShablonXML("t", {"a"}, "R", "Root", {QStringList{"first"}}));
    // The first save has nothing to keep, so no backup appears.
    QVERIFY(!wd.exists("t.bak"));
    const QByteArray first = wd.read("t.xml");
    QVERIFY(saveShablonXML("t", {"a"}, "R", "Root", {QStringList{"second"}}));
    // The backup equals the earlier file byte for byte, including its creation time.
    QCOMPARE(wd.read("t.bak"), first);
    QVERIFY(wd.read("t.xml").contains("second"));
}

void TestTableStore::emptyTable_data()
{
    QTest::addColumn<bool>("allowEmpty");
    QTest::newRow("refused") << false;
    QTest::newRow("root alone") << true;
}

void TestTableStore::emptyTable()
{
    QFETCH(bool, allowEmpty);
    TestWorkDir wd;
    DialogRecorder rec;
    // A table must exist beforehand, so that the refused case can show it untouched and the
    // allowed case can show it backed up.
    QVERIFY(saveShablonXML("lineotkl", {"id"}, "Branch", "LineOtkl", {QStringList{"5"}}));
    const QByteArray before = wd.read("lineotkl.xml");
    const bool ok = saveShablonXML("lineotkl", {"id"}, "Branch", "LineOtkl", {},
                                   allowEmpty ? EmptyTable::WriteRoot : EmptyTable::Refuse);
    // The save succeeds exactly when an empty table is allowed.
    QCOMPARE(ok, allowEmpty);
    if (allowEmpty) {
        QCOMPARE(rec.count(), 0);
        QVERIFY(ReadShablonXML("lineotkl", {"id"}, "Branch").isEmpty());
        QVERIFY(wd.read("lineotkl.xml").contains("<LineOtkl created="));
        QCOMPARE(wd.read("lineotkl.bak"), before);
    } else {
        // A refusal names the table without path or ending, changes nothing on disk and makes no
        // backup.
        QCOMPARE(rec.texts(), QStringList{"Пустая таблица -lineotkl"});
        QCOMPARE(wd.read("lineotkl.xml"), before);
        QVERIFY(!wd.exists("lineotkl.bak"));
    }
}

void TestTableStore::shortRowWarnsPerRow()
{
    TestWorkDir wd;
    DialogRecorder rec;
    // Twenty cells are too few for attrUzl, and the 23 of longRow are one too many: its cell 21 is
    // written and "dropped" is not, so the table has 22 columns.
    QStringList shortRow;
    for (int i = 0; i < 20; ++i)
        shortRow << QString::number(i);
    QStringList longRow = shortRow;
    longRow << "20" << "21" << "dropped";
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", {shortRow, longRow, shortRow}));
    // Three rows but two boxes: each short row warns by itself, while the row that is too long
    // loses its extra cell without a warning.
    QCOMPARE(rec.count(), 2);
    QCOMPARE(rec.texts()[0], "Размер данных нарушен, файл -" + wd.file("uzl.xml"));
    const ShablonTable t = ReadShablonXML("uzl", attrUzl, "Node");
    QCOMPARE(t.size(), 3);
    QCOMPARE(t[0][19], QString("19"));
    // Columns a short row does not reach read back as empty cells.
    QCOMPARE(t[0][20], QString());
    QCOMPARE(t[1][21], QString("21"));
    QVERIFY(!wd.read("uzl.xml").contains("dropped"));
}

void TestTableStore::failedWriteKeepsOldFile()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(saveShablonXML("vtv", {"id"}, "Branch", "Branches", {QStringList{"old"}}));
    const QByteArray before = wd.read("vtv.xml");
    // The hook is set after the first save, so that save goes through and the next write to this
    // path fails.
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("vtv.xml"); });
    QVERIFY(!saveShablonXML("vtv", {"id"}, "Branch", "Branches", {QStringList{"new"}}));
    QCOMPARE(wd.read("vtv.xml"), before);
    QCOMPARE(rec.texts(), QStringList{"Невозможно создать файл -" + wd.file("vtv.xml")});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
    // No temporary file is left behind, and no backup is made of a file
    // that stays.
    QCOMPARE(QDir(wd.path()).entryList(QDir::Files).join(','), QString("vtv.xml"));
}

void TestTableStore::tableSetWholeOrNothing_data()
{
    QTest::addColumn<QString>("failing"); // "" when every write goes through
    // The failing names follow the order in which the test adds the files, so a failure is tried
    // at the start, in the middle and at the end of the set.
    QTest::newRow("all written") << QString();
    QTest::newRow("first fails") << QString("vtv.xml");
    QTest::newRow("middle fails") << QString("uzl.xml");
    QTest::newRow("last, not a table, fails") << QString("other.txt");
}

// Three files of a set: either all hold the new content or all stay as they
// were, with the failing one named and no temporary left behind.
void TestTableStore::tableSetWholeOrNothing()
{
    QFETCH(QString, failing);
    TestWorkDir wd;
    QVERIFY(wd.write("other.txt", "old text"));
    {
        // Keeps the boxes of the preparing saves apart from those recorded for the set.
        DialogRecorder quiet;
        QVERIFY(saveShablonXML("vtv", {"id"}, "Branch", "Branches", {QStringList{"old"}}));
        QVERIFY(saveShablonXML("uzl", {"number"}, "Node", "Nodes", {QStringList{"1"}}));
    }
    const QByteArray vtv0 = wd.read("vtv.xml"), uzl0 = wd.read("uzl.xml");
    // The slash makes the whole file name match, not just its ending.
    if (!failing.isEmpty())
        SafeFile::setFailHook([failing](const QString& p) { return p.endsWith("/" + failing); });
    DialogRecorder rec;
    QStringList told;
    // Notes the names in the order they are announced; the check below expects the order in which
    // the files were added.
    QMetaObject::Connection watch = QObject::connect(
        FileNews::instance(), &FileNews::fileReplaced,
        [&told](const QString& p) { told << QFileInfo(p).fileName(); });
    bool ok;
    {
        // The writer's scope ends before the directory is listed, so whatever its destructor does
        // has been done by then.
        TableSetWriter set;
        set.addTable("vtv", {"id"}, "Branch", "Branches", {QStringList{"new"}});
        set.addTable("uzl", {"number"}, "Node", "Nodes", {QStringList{"2"}, QStringList{"3"}});
        // A file that is not a table is written through the device and replaced with the tables at
        // commit. The device is neither closed nor deleted here.
        QIODevice* dev = set.addFile(wd.file("other.txt"));
        QVERIFY(dev);
        dev->write("new text");
        ok = set.commit();
        // The full path of the file that failed, or empty after a success.
        QCOMPARE(set.failedPath(), failing.isEmpty() ? QString() : wd.file(failing));
    }
    QObject::disconnect(watch);
    QCOMPARE(ok, failing.isEmpty());
    // Windows showing a file hear of it only when it was replaced.
    const QStringList expected = {"vtv.xml", "uzl.xml", "other.txt"};
    QCOMPARE(told, ok ? expected : QStringList());
    if (ok) {
        QVERIFY(rec.texts().isEmpty());
        QVERIFY(wd.read("vtv.xml").contains("id=\"new\""));
        QVERIFY(wd.read("uzl.xml").contains("number=\"3\""));
        QCOMPARE(wd.read("other.txt"), QByteArray("new text"));
        // A writer that has not been used reports no failure.
        QCOMPARE(TableSetWriter().failedPath(), QString());
        QCOMPARE(wd.read("vtv.bak"), vtv0);
    } else {
        QCOMPARE(rec.texts(), QStringList{"Невозможно создать файл -" + wd.file(failing)});
        QCOMPARE(wd.read("vtv.xml"), vtv0);
        QCOMPARE(wd.read("uzl.xml"), uzl0);
        QCOMPARE(wd.read("other.txt"), QByteArray("old text"));
    }
    // Backups are left out so that one expected list serves every data row; a leftover temporary
    // file would still be seen. QDir lists by name, hence the order of the names.
    QStringList files = QDir(wd.path()).entryList(QDir::Files);
    files.removeAll("vtv.bak");
    files.removeAll("uzl.bak");
    QCOMPARE(files.join(','), QString("other.txt,uzl.xml,vtv.xml"));
}

void TestTableStore::msgBox_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("declined");
    QTest::newRow("yes") << int(Dialogs::Yes) << false;
    QTest::newRow("no") << int(Dialogs::No) << true;
    // Here -1 means that no answer is queued; the result must then be the same as for No.
    QTest::newRow("default") << -1 << true;
}

void TestTableStore::msgBox()
{
    QFETCH(int, answer);
    QFETCH(bool, declined);
    DialogRecorder rec;
    if (answer >= 0)
        rec.buttons.enqueue(answer);
    // MsgBox returns true when the user declines, so a caller must stop on true and go on when it
    // is false.
    QCOMPARE(MsgBox("Сохранить?", "Вопрос"), declined);
    QCOMPARE(rec.dialogs.size(), 1);
    const RecordedDialog& d = rec.dialogs[0];
    QCOMPARE(d.title, QString("Вопрос"));
    QCOMPARE(d.text, QString("Сохранить?"));
    QCOMPARE(d.buttons, int(Dialogs::Yes | Dialogs::No));
    QCOMPARE(d.defaultButton, int(Dialogs::No));
    QCOMPARE(d.icon, int(Dialogs::Icon::Question));
    QCOMPARE(d.fontFamily, QString("Arial"));
    QCOMPARE(d.fontPointSize, 12);
    QVERIFY(d.bold);
}

void TestTableStore::cellNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");  // CellNumber of numberCell
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("wholeKind"); // CellNumber of wholeCell
    QTest::addColumn<int>("whole");
    // Short names for the kinds. A cell that is Empty or Bad gives the value 0, so the kind has to
    // be asked to tell it from a real zero.
    const int E = int(CellNumber::Empty), N = int(CellNumber::Number), B = int(CellNumber::Bad);
    QTest::newRow("empty") << "" << E << 0.0 << E << 0;
    QTest::newRow("blank") << "  " << E << 0.0 << E << 0;
    QTest::newRow("point") << " 110.5 " << N << 110.5 << B << 0;
    QTest::newRow("comma is the point") << "1,5" << N << 1.5 << B << 0;
    // A point does not rule out a whole number: "12.0" is 12, while "110.5" above is a number but
    // Bad as a whole one.
    QTest::newRow("whole with a point") << "12.0" << N << 12.0 << N << 12;
    QTest::newRow("two commas") << "1,2,3" << B << 0.0 << B << 0;
    // A comma is taken for the point only when it is alone. With a point also present the text
    // stays as it is and is refused, not read as 1234.5.
    QTest::newRow("comma and point") << "1,234.5" << B << 0.0 << B << 0;
    QTest::newRow("text") << "abc" << B << 0.0 << B << 0;
    QTest::newRow("unit") << "4.516 Ом" << B << 0.0 << B << 0;
    QTest::newRow("negative") << "-3" << N << -3.0 << N << -3;
    QTest::newRow("infinity") << "inf" << B << 0.0 << B << 0;
    QTest::newRow("not a number") << "nan" << B << 0.0 << B << 0;
    QTest::newRow("past double") << "1e999" << B << 0.0 << B << 0;
    // The limit of 1e9 itself is allowed, and the next row lies just beyond it. The limit also
    // keeps whole cells within the range of int.
    QTest::newRow("limit") << "1e9" << N << 1e9 << N << 1000000000;
    QTest::newRow("past the limit") << "-1.000001e9" << B << 0.0 << B << 0;
    QTest::newRow("beyond int") << "1e20" << B << 0.0 << B << 0;
}

// The one rule every number cell of every file is read by.
void TestTableStore::cellNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(double, value);
    QFETCH(int, wholeKind);
    QFETCH(int, whole);
    // Starts at -1, a value no row expects, so that the 0 of an empty or bad cell must have been
    // written by the call.
    double v = -1;
    QCOMPARE(int(numberCell(text, v)), kind);
    QCOMPARE(v, value);
    int w = -1;
    QCOMPARE(int(wholeCell(text, w)), wholeKind);
    QCOMPARE(w, whole);
    // The collecting reader names exactly the cells the rule refuses.
    NumberCells cells("t.xml");
    cells.row("строка 1");
    QCOMPARE(cells.number(text, "a"), value);
    // An empty cell reads as 0 but is not reported.
    QCOMPARE(cells.bad().size(), kind == int(CellNumber::Bad) ? 1 : 0);
    // The two refusals have different words. "1e20" and "-1.000001e9" are finite but past the
    // limit, so they are too large; "1e999" does not fit a double and is reported as no number,
    // like "abc".
    if (!cells.clean())
        QCOMPARE(badNumberLine(cells.bad().first()),
                 (QString(text).contains('e') && !text.contains("999") ? "Слишком большое число"
                                                                       : "Не число")
                     + QString(" в файле t.xml: строка 1, столбец a = \"") + text.trimmed() + "\"");
}

// Plain decimals are read by a short way of their own; each must give the
// double the general parser gives, bit for bit, and the rest still reach it.
void TestTableStore::plainDecimalsAsTheGeneralParser()
{
    // Edge forms: signs, a missing digit on either side of the point, long digit runs, values
    // around the limit, a no-break space and digits of another script. No results are listed, as
    // the loop below works them out.
    QStringList texts{"0", "-0", "-0.000", "007", "1.", ".5", "-.5", "+1", "1-", "--1", "-", "1e5",
                      "1,5", "-1,25", "1,2,3", "1.2.3", "0.1", "0.3", "2.675", "1.005",
                      "9007199254740993", "9007199254740992.5", "123456789012345678901234",
                      "1234567890123456789012345", "0.000000000000000000000001", "999999999.9999999",
                      "1000000000", "1000000000.0000001", "4.35\u00a0", "١٢٣"};
    QRandomGenerator rnd(57);
    for (int k = 0; k < 20000; ++k) {
        QString t = rnd.bounded(4) == 0 ? "-" : "";
        // One to twelve digits before the point and none to eleven after it. Ten or more digits
        // often exceed 1e9, so the limit is crossed as well.
        const int before = 1 + rnd.bounded(12), after = rnd.bounded(12);
        for (int d = 0; d < before; ++d)
            t += QChar('0' + rnd.bounded(10));
        // With no digits to follow, a separator is still added one time in eight, which gives
        // forms like "12." and "12,".
        if (after > 0 || rnd.bounded(8) == 0)
            t += rnd.bounded(5) == 0 ? ',' : '.';
        for (int d = 0; d < after; ++d)
            t += QChar('0' + rnd.bounded(10));
        texts << t;
    }
    for (const QString& t : qAsConst(texts)) {
        double v = -1;
        const CellNumber got = numberCell(t, v);
        // The general rule: a single comma is the point.
        QString general = t;
        // "1,5" becomes "1.5", while "1,2,3" keeps its commas and fails to parse, so it must be
        // Bad.
        if (general.count(',') == 1 && !general.contains('.'))
            general.replace(',', '.');
        bool ok = false;
        const double expected = general.toDouble(&ok);
        const bool number = ok && std::isfinite(expected) && std::fabs(expected) <= 1e9;
        QVERIFY2(int(got) == int(number ? CellNumber::Number : CellNumber::Bad), qPrintable(t));
        // Comparing the bytes also tells -0 from 0, which == would treat as equal, and catches a
        // difference in the last bit.
        if (number)
            QVERIFY2(std::memcmp(&v, &expected, sizeof v) == 0,
                     qPrintable(QString("%1: %2 against %3").arg(t).arg(v, 0, 'g', 17).arg(expected, 0, 'g', 17)));
    }
}

void TestTableStore::malformedAttributeName_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("rowsBefore"); // rows read before the bad one; -1: the file is good
    QTest::newRow("vertical tab") << QByteArray("B\vC") << 1;
    QTest::newRow("control character") << QByteArray("B\x01") << 1;
    QTest::newRow("next line") << QByteArray("B\xC2\x85") << 1;
    // An empty name is a mark for the test body, which then puts the form feed into the root tag
    // and gives the row a good attribute. Nothing can be read before a bad root, hence 0 rows.
    QTest::newRow("form feed in the root") << QByteArray() << 0;
    // Names XML allows that are no column: the file is whole, the
    // attribute named.
    QTest::newRow("Cyrillic name") << QByteArray("\xD0\x91") << -1;
    // The literal is split because C is a hexadecimal digit and would otherwise be taken into the
    // escape. The next row is split for the same reason.
    QTest::newRow("middle dot") << QByteArray("B\xC2\xB7" "C") << -1;
    // The middle letter is U+0455, a Cyrillic letter that looks like a Latin s.
    QTest::newRow("look-alike letter") << QByteArray("B\xD1\x95" "ch") << -1;
    QTest::newRow("other case") << QByteArray("bsch") << -1;
}

// A column whose attribute name the toolkit's reader lets through broken
// would read as empty: the file is damaged, for the quick row reader and the
// full reader alike.
void TestTableStore::malformedAttributeName()
{
    QFETCH(QByteArray, name);
    QFETCH(int, rowsBefore);
    TestWorkDir wd;
    // One tag is bad at most: the root when name is empty, otherwise the second row.
    const QByteArray root = name.isEmpty() ? QByteArray("<Nodes a\fb=\"1\">\n") : QByteArray("<Nodes>\n");
    const QByteArray attr = name.isEmpty() ? QByteArray("Bsch") : name;
    wd.write("uzl.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + root
                            + "  <Node number=\"1\" Bsch=\"2\"/>\n  <Node number=\"2\" " + attr
                            + "=\"3\"/>\n  <Node number=\"3\"/>\n</Nodes>\n");
    const bool good = rowsBefore < 0;
    const QString shown = QString::fromUtf8(attr);
    // A column is suggested when the name differs from it only in case or by a look-alike letter.
    // A plain Cyrillic letter or "B·C" gets no suggestion.
    const QString meant = shown == "bsch" || shown == QString::fromUtf8("B\xD1\x95" "ch")
                              ? QStringLiteral(" (возможно, столбец Bsch)")
                              : QString();
    // A good file gives the box about the unknown attribute; a damaged one gives only the damage
    // warning.
    const QStringList boxes =
        good ? QStringList{"Неизвестный атрибут в файле uzl.xml: строка 2, атрибут " + shown
                           + " = \"3\"" + meant
                           + "\nВсего неизвестных атрибутов: 1\nЭти атрибуты не прочитаны"}
             : QStringList{"Файл поврежден -" + wd.file("uzl.xml")};
    {
        DialogRecorder rec;
        TableRead st = TableRead::Ok;
        const ShablonTable t = ReadShablonXML("uzl", attrUzl, "Node", &st);
        QCOMPARE(st, good ? TableRead::Ok : TableRead::Damaged);
        QCOMPARE(t.size(), good ? 3 : rowsBefore);
        QCOMPARE(rec.texts(), boxes);
    }
    {
        DialogRecorder rec;
        TableRead st = TableRead::Ok;
        bool quick = true;
        int rows = 0;
        readShablonRows("uzl", attrUzl, "Node", [&](const TableRowView&) { ++rows; }, &st, &quick);
        QCOMPARE(st, good ? TableRead::Ok : TableRead::Damaged);
        QCOMPARE(rows, good ? 3 : rowsBefore);
        // Of the names here only "bsch" keeps to the quick way. The names with letters outside
        // ASCII go to the XML reader although the file is good.
        QCOMPARE(quick, shown == "bsch");
        QCOMPARE(rec.texts(), boxes);
    }
    if (!good) {
        // A caller that names them itself takes them, with the row.
        QVector<UnknownAttribute> unknown;
        DialogRecorder rec;
        ReadShablonXML("uzl", attrUzl, "Node", nullptr, &unknown);
        // The rows before the damage hold only known columns, so the list stays empty.
        QCOMPARE(unknown.size(), 0);
    } else {
        QVector<UnknownAttribute> unknown;
        DialogRecorder rec;
        // Only "number" is asked for, yet Bsch in the first row is not reported: an attribute is
        // unknown when the node table has no such column, not when the caller leaves it out.
        ReadShablonXML("uzl", {"number"}, "Node", nullptr, &unknown);
        // Passing a list replaces the box; the caller has to show the attributes itself.
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(unknown.size(), 1);
        // Rows are counted from 1, as in the text of the box.
        QCOMPARE(unknown[0].row, 2);
        QCOMPARE(unknown[0].name, shown);
        QCOMPARE(unknown[0].meant, meant.isEmpty() ? QString() : QStringLiteral("Bsch"));
    }
}

VELMOR_TEST_MAIN_CORE(TestTableStore)
#include "tst_tablestore.moc"
