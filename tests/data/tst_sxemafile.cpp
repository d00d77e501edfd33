/*
 * Checks the diagram file Sxema_base.xml by what is written, what is read back and what the user
 * is told. A record goes out through saveSxemaXML, or a document is put in place by hand or from a
 * fixture; declaring a ReadSxem is the read itself, so the file has to stand before that line. The
 * dialog recorder must likewise exist before the call under test, because the boxes are compared
 * as strictly as the rows. Cells that are no numbers are followed from the file to the list of bad
 * cells, the box and task.log. The last test needs no file and checks how a coordinate is turned
 * into text.
 */
#include "safefile.h"
#include "sxemafile.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>

namespace {

// A record with a row of every element kind, its cells in the column order of the matching
// attribute list. numberCells spoils one cell of a first row and expects one complaint, so every
// other number in the first rows has to stay readable.
SxemaLin sampleRecord()
{
    SxemaLin r;
    r.background = "rgb(10,20,30)";
    // Cells are compared as text: "01" and "1e+06" have to come back letter for letter, which
    // fails if saving or reading turns them into numbers.
    r.nodes << QStringList{"100", "200", "85.25", "7", "1", "120", "180", "01"}
            << QStringList{"1e+06", "-50", "60", "5", "2", "0", "0", "0"};
    r.lines << QStringList{"100,200 150,260", "11", "0", "0", "0"};
    r.transf << QStringList{"90", "207", "35", "70", "110", "10", "10", "90", "1", "5", "6", "11"};
    r.transf3 << QStringList{"300", "100", "70", "100", "110", "35", "10",
                             "20", "21", "22", "180", "2", "0", "0", "1"};
    // The name holds quotes, angle brackets, an ampersand and an apostrophe, so the round trip
    // breaks if the writer does not escape them. The second text has empty cells, which must come
    // back empty and in their places.
    r.texts << QStringList{"10", "20", "ПС \"Восток\" <110> & 'Запад'", "rgb(0,0,255)",
                           "Arial", "12", "0"}
            << QStringList{"30", "40", "", "", "", "", ""};
    return r;
}

// Compares the saved content, not the status or the bad cells of a read. A failed QCOMPARE leaves
// this helper alone: the test is marked failed, but its caller runs on.
void compareRecords(const SxemaLin& a, const SxemaLin& b)
{
    QCOMPARE(a.background, b.background);
    QCOMPARE(a.nodes, b.nodes);
    QCOMPARE(a.lines, b.lines);
    QCOMPARE(a.transf, b.transf);
    QCOMPARE(a.transf3, b.transf3);
    QCOMPARE(a.texts, b.texts);
}

// Lists start tags in document order. The stream reader also reports its end after an error, so a
// broken document ends the loop with the names found up to there.
QStringList elementNames(const QByteArray& doc)
{
    QStringList out;
    QXmlStreamReader xml(doc);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement)
            out << xml.name().toString();
    return out;
}

} // namespace

class TestSxemaFile : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function, also when a check made it return early, so the failure hook
    // set in failedWriteKeepsDiagram cannot spoil the saves of later tests.
    void cleanup() { SafeFile::setFailHook(nullptr); }
    void roundTripAndLayout();
    void shortAndLongRows();
    void busKeysWrittenWhole_data();
    void busKeysWrittenWhole();
    void emptyRecord();
    void backupHoldsPreviousSave();
    void readsByNameAtAnyDepth();
    void missingFileIsSilent();
    void damagedFileWarnsAndKeepsRowsBefore();
    void failedWriteKeepsDiagram();
    void controlCharactersDropped();
    void numberCells_data();
    void numberCells();
    void everyBadCellLogged();
    void placeTexts_data();
    void placeTexts();
};

// The bytes are checked besides the round trip, because a writer and a reader that agree on a
// wrong attribute name would pass the round trip alone.
void TestSxemaFile::roundTripAndLayout()
{
    TestWorkDir wd;
    DialogRecorder rec;
    const SxemaLin r = sampleRecord();
    QVERIFY(saveSxemaXML(r));
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});
    QCOMPARE(rec.titles(), QStringList{"Информация"});

    const QByteArray doc = wd.read("Sxema_base.xml");
    // One element stands on each line: 0 is the declaration, 1 the root, 2 and 3 the two nodes, 4
    // the line. Another node in the sample record would shift the indexes used below.
    const QList<QByteArray> lines = doc.split('\n');
    QCOMPARE(lines[0], QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The time of saving differs on every run, so its digits are matched by shape. The anchors
    // hold the whole line, so an added or reordered root attribute fails here.
    QVERIFY(QRegularExpression("^<OS_sxemes created=\"\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\" "
                               "modeling_authority=\"TARNO\" background-color=\"rgb\\(10,20,30\\)\">$")
                .match(QString::fromUtf8(lines[1]))
                .hasMatch());
    QCOMPARE(lines[2], QByteArray("  <Node x=\"100\" y=\"200\" w=\"85.25\" h=\"7\" key=\"1\" "
                                  "xkt=\"120\" ykt=\"180\" hide=\"01\"/>"));
    QCOMPARE(lines[4], QByteArray("  <Line points=\"100,200 150,260\" key=\"11\" xkt=\"0\" "
                                  "ykt=\"0\" hide=\"0\"/>"));
    // Kinds are written in a fixed order, with the rows of one kind together in the order of the
    // record.
    QCOMPARE(elementNames(doc), (QStringList{"OS_sxemes", "Node", "Node", "Line", "Transf",
                                             "Transf_3", "static-text", "static-text"}));

    // Drops the box of the save, so that the count below speaks for the read alone.
    rec.clear();
    ReadSxem back;
    QCOMPARE(rec.count(), 0);
    QCOMPARE(back.status, SxemaRead::Ok);
    // The colour of the file lands in background; sceneBackground keeps its own value, here
    // RGB(0,0,0) although the file says rgb(10,20,30).
    QCOMPARE(back.sceneBackground, QString("RGB(0,0,0)"));
    compareRecords(back, r);
}

// A row may be shorter or longer than its column list. Cells absent at the end leave their
// attributes out of the file and are read back as empty strings; cells past the last column are
// not written.
void TestSxemaFile::shortAndLongRows()
{
    TestWorkDir wd;
    DialogRecorder rec;
    SxemaLin r;
    // As the diagram generator passes them: no "ykt" and "hide".
    r.transf << QStringList{"1", "2", "35", "70", "110.0", "10", "5", "0", "0", "0"};
    r.transf3 << QStringList{"1", "2", "70", "100", "110.0", "35.0", "10.0",
                             "7", "8", "9", "0", "0", "0"};
    r.lines << QStringList{"0,0 1,1", "3", "0", "0", "0", "surplus"};
    QVERIFY(saveSxemaXML(r));
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});
    const QByteArray doc = wd.read("Sxema_base.xml");
    // The tag closes right after xkt in both transformers, which shows that ykt and hide were left
    // out and not written as empty attributes.
    QCOMPARE(doc.count("type=\"0\" xkt=\"0\"/>"), 2);
    QCOMPARE(doc.count("hide="), 1); // the line's only
    QVERIFY(!doc.contains("surplus"));
    ReadSxem back;
    // The rows read are filled up to the full width: 10 + 2 = 12 cells for a transformer and 13 +
    // 2 = 15 for one of three windings.
    const QStringList twoEmpty{"", ""};
    QCOMPARE(back.transf, ShablonTable{r.transf[0] + twoEmpty});
    QCOMPARE(back.transf3, ShablonTable{r.transf3[0] + twoEmpty});
    // Six cells were given and a line has five columns, so the sixth is gone after the read.
    QCOMPARE(back.lines, ShablonTable{r.lines[0].mid(0, 5)});
}

// A bus's node number goes into the file whole, whatever text the record
// holds; branch ids are text and stay as they are.
void TestSxemaFile::busKeysWrittenWhole_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("whole") << "31" << QByteArray("31");
    QTest::newRow("point") << "31.0" << QByteArray("31");
    // A comma counts as the decimal point, so this is 31.0 and is written as 31.
    QTest::newRow("comma") << "31,0" << QByteArray("31");
    QTest::newRow("leading zero") << "031" << QByteArray("31");
    QTest::newRow("blanks") << " 31 " << QByteArray("31");
    QTest::newRow("negative") << "-4.0" << QByteArray("-4");
    // No node number: kept for its reader to name.
    QTest::newRow("fraction") << "31.5" << QByteArray("31.5");
    QTest::newRow("text") << "Т31" << QByteArray("Т31");
    // An empty cell inside the row still gets its attribute, as key="", unlike the cells absent at
    // the end of a short row.
    QTest::newRow("empty") << "" << QByteArray("");
}

void TestSxemaFile::busKeysWrittenWhole()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, written);
    TestWorkDir wd;
    DialogRecorder rec;
    SxemaLin r;
    // The tested key is the fifth cell. The line and the transformer below get "9.0" and "31.0",
    // which would lose their ".0" if the bus rule were applied to them too.
    r.nodes << QStringList{"10", "20", "5", "40", key, "0", "0", "0"};
    r.lines << QStringList{"0,0 1,1", "9.0", "0", "0", "0"};
    r.transf << QStringList{"90", "207", "35", "70", "110", "10", "31.0", "0", "0", "0", "0", "0"};
    QVERIFY(saveSxemaXML(r));
    const QByteArray doc = wd.read("Sxema_base.xml");
    // The closing quote and blank belong to the match: without them an expected 31 would also be
    // found in key="31.0" or key="31.5".
    QVERIFY2(doc.contains("<Node x=\"10\" y=\"20\" w=\"5\" h=\"40\" key=\"" + written + "\" "),
             doc.constData());
    QVERIFY(doc.contains("<Line points=\"0,0 1,1\" key=\"9.0\" "));
    // The rotate attribute after the key ties this match to the transformer, since the key of a
    // node is followed by xkt.
    QVERIFY(doc.contains(" key=\"31.0\" rotate="));
}

void TestSxemaFile::emptyRecord()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(saveSxemaXML(SxemaLin()));
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});
    const QByteArray doc = wd.read("Sxema_base.xml");
    QCOMPARE(elementNames(doc), QStringList{"OS_sxemes"});
    // The root closes itself, so it has no children, and an empty background is still written as
    // an attribute.
    QVERIFY(doc.contains("background-color=\"\"/>"));
    ReadSxem back;
    QCOMPARE(back.status, SxemaRead::Ok);
    compareRecords(back, SxemaLin());
}

void TestSxemaFile::backupHoldsPreviousSave()
{
    TestWorkDir wd;
    DialogRecorder rec;
    SxemaLin first = sampleRecord();
    QVERIFY(saveSxemaXML(first));
    // The first save finds no file to keep, so no backup appears.
    QVERIFY(!wd.exists("Sxema_base.bak"));
    const QByteArray firstDoc = wd.read("Sxema_base.xml");
    SxemaLin second = first; // a snapshot; the copy leaves the first as it was
    second.nodes[0][SxNodeCol::x] = "555";
    QCOMPARE(first.nodes[0][SxNodeCol::x], QString("100"));
    QVERIFY(saveSxemaXML(second));
    // The backup equals the earlier file byte for byte, its time of saving included, so it has to
    // be the old file and not the old record written anew.
    QCOMPARE(wd.read("Sxema_base.bak"), firstDoc);
    QCOMPARE(ReadSxem().nodes[0][SxNodeCol::x], QString("555"));
}

void TestSxemaFile::readsByNameAtAnyDepth()
{
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("sxema/Sxema_base.xml", "Sxema_base.xml"));
    DialogRecorder rec;
    ReadSxem s;
    // "X" may stand for the column x: that transformer is named and not
    // drawn; "extra" stands for none: named in the same box, its bus drawn.
    // The root's own attributes are no row's.
    const QString x = "Неизвестный атрибут в файле Sxema_base.xml: трансформатор 23, атрибут X = \"5\" "
                      "(возможно, столбец x)";
    const QString extra = "Неизвестный атрибут в файле Sxema_base.xml: узел 1, атрибут extra = \"ignored\"";
    // Both findings share one box. The refused cell comes first, then the ignored attribute, each
    // with its own count and its own closing sentence; task.log gets just the two finding lines.
    QCOMPARE(rec.texts(), QStringList{x + "\nВсего неизвестных атрибутов: 1 (подробности в task.log)\n"
                                          "Элементы с такими ячейками не показаны на схеме\n"
                                      + extra + "\nВсего неизвестных атрибутов: 1 (подробности в task.log)\n"
                                                "Эти атрибуты не прочитаны"});
    QCOMPARE(QString::fromUtf8(wd.read("task.log")), x + "\n" + extra + "\n");
    QCOMPARE(s.background, QString("rgb(255,255,240)"));
    // The second node of the fixture gives "" for xkt, ykt and hide, so an absent attribute is
    // kept apart from a written "0".
    QCOMPARE(s.nodes, (ShablonTable{{"100", "200", "85.25", "7", "1", "0", "0", "0"},
                                    {"150", "260", "60", "5", "2", "", "", ""}}));
    QCOMPARE(s.lines, ShablonTable{(QStringList{"100,200 150,260", "11", "120", "210", "01"})});
    // Transformer 23, named in the box, is left out, and the one with key 10 remains.
    QCOMPARE(s.transf.size(), 1);
    QCOMPARE(s.transf[0][SxTransfCol::key], QString("10"));
    QCOMPARE(s.transf3.size(), 1);
    QCOMPARE(s.transf3[0][SxTransf3Col::key3], QString("22"));
    QCOMPARE(s.transf3[0][SxTransf3Col::hide], QString("11"));
    QCOMPARE(s.texts, ShablonTable{(QStringList{"10", "20", "Подстанция <Восток>", "rgb(0,0,255)",
                                                "Arial", "12", "90"})});
}

// An absent file is told through the status alone: no box is shown, and the record is as empty as
// a new one.
void TestSxemaFile::missingFileIsSilent()
{
    TestWorkDir wd;
    DialogRecorder rec;
    ReadSxem s;
    QCOMPARE(rec.count(), 0);
    QCOMPARE(s.status, SxemaRead::Missing);
    compareRecords(s, SxemaLin());
}

// Damage does not empty the record: the rows read before the cut stay. A caller therefore has to
// look at the status before it takes the rows for the whole diagram.
void TestSxemaFile::damagedFileWarnsAndKeepsRowsBefore()
{
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("sxema/cut.xml", "Sxema_base.xml"));
    DialogRecorder rec;
    ReadSxem s;
    QCOMPARE(s.status, SxemaRead::Damaged);
    // The attribute of no column before the damage is named as in a whole file.
    QCOMPARE(rec.texts(), (QStringList{"Файл поврежден -" + wd.file("Sxema_base.xml"),
                                       "Неизвестный атрибут в файле Sxema_base.xml: узел 1, атрибут extra = "
                                       "\"ignored\"\nВсего неизвестных атрибутов: 1 (подробности в task.log)\n"
                                       "Эти атрибуты не прочитаны"}));
    QCOMPARE(rec.titles(), (QStringList{"Предупреждение", "Предупреждение"}));
    QCOMPARE(s.background, QString("rgb(255,255,240)"));
    QCOMPARE(s.nodes.size(), 2);
    QCOMPARE(s.lines.size(), 1);
    QCOMPARE(s.transf.size(), 1);
    QCOMPARE(s.texts.size(), 1);
    QCOMPARE(s.transf3.size(), 0); // its start tag is cut off
}

void TestSxemaFile::failedWriteKeepsDiagram()
{
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("sxema/Sxema_base.xml", "Sxema_base.xml"));
    const QByteArray before = wd.read("Sxema_base.xml");
    // The hook fails paths that end in the diagram's name. The backup's name does not match, so
    // its absence below comes from the order of the steps and not from the hook.
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("Sxema_base.xml"); });
    DialogRecorder rec;
    QVERIFY(!saveSxemaXML(sampleRecord()));
    QCOMPARE(rec.texts(), QStringList{"Невозможно создать файл -" + wd.file("Sxema_base.xml")});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
    QCOMPARE(wd.read("Sxema_base.xml"), before);
    // The backup is made only once the new file stands.
    QVERIFY(!wd.exists("Sxema_base.bak"));
}

// XML 1.0 cannot hold U+0001, U+001F or half of a surrogate pair. Written out, they would make the
// saved diagram unreadable, so the save has to drop them and keep the rest.
void TestSxemaFile::controlCharactersDropped()
{
    TestWorkDir wd;
    DialogRecorder rec;
    SxemaLin r;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x94\x8C"); // outside the BMP, kept
    // Of a, U+0001, b, a lone surrogate, tab, c and the emoji, "ab", the tab, "c" and the emoji
    // remain. The emoji is itself a surrogate pair, so dropping every surrogate would lose it. The
    // tab must go out as a character reference, since a plain one in an attribute is read as a
    // blank.
    r.texts << QStringList{"0", "0", QString("a") + QChar(1) + "b" + QChar(0xD800) + "\tc" + emoji,
                           "", "", "", ""};
    r.background = QString("rgb(1,2,3)") + QChar(0x1F);
    QVERIFY(saveSxemaXML(r));
    ReadSxem back;
    QCOMPARE(back.status, SxemaRead::Ok);
    // value() gives an empty string if the row was not read, so a lost row fails the comparison
    // instead of indexing out of range.
    QCOMPARE(back.texts.value(0).value(SxTextCol::name), "ab\tc" + emoji);
    QCOMPARE(back.background, QString("rgb(1,2,3)"));
}

// Every number column of every element kind: a comma is the point; a text,
// "nan", "1e999" and a place beyond a million units are named with the
// element and column, and only their row is left out.
void TestSxemaFile::numberCells_data()
{
    QTest::addColumn<QString>("elem");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value"); // NaN: refused
    // NaN marks a refusal because no accepted cell can have it as its value.
    const double no = qQNaN();
    const struct {
        const char* elem;
        QStringList whole;  // kinds and font sizes
        QStringList real;   // places, sizes, turns, voltages
    } kinds[] = {
        {"Node", {}, {"x", "y", "w", "h", "xkt", "ykt"}},
        {"Line", {}, {"xkt", "ykt"}},
        {"Transf", {"type"}, {"x", "y", "w", "h", "u_vn", "u_nn", "rotate", "xkt", "ykt"}},
        {"Transf_3", {"type"}, {"x", "y", "w", "h", "u_vn", "u_sn", "u_nn", "rotate", "xkt", "ykt"}},
        {"static-text", {"size"}, {"x", "y", "rotate"}},
    };
    // Crosses the columns with six texts each: 33 columns make 198 rows, and the seven point lists
    // below bring the total to 205. A number column added to the diagram is tested once it is
    // listed in the table above.
    for (const auto& k : kinds) {
        for (const QString& c : k.real + k.whole) {
            const bool whole = k.whole.contains(c);
            const bool voltage = c.startsWith("u_");
            // "12,5" is 12.5 in a real column and refused in a whole one. 2e7 is too far for a
            // place and refused for a kind or size as well, while -1e7 is accepted in all of them.
            const QVector<QPair<QString, double>> texts = {
                {"12,5", whole ? no : 12.5}, {"x", no}, {"nan", no}, {"1e999", no},
                // A voltage is no place: only numbers past 1e9 are refused.
                {"2e7", voltage ? 2e7 : no}, {"-1e7", -1e7}};
            for (const auto& t : texts)
                QTest::addRow("%s %s %s", k.elem, qPrintable(c), qPrintable(t.first))
                    << k.elem << c << t.first << t.second;
        }
    }
    // In a point list the comma parts x from y and is no decimal point: "1,5 2,5" is the points
    // (1, 5) and (2, 5). The value is the x of the second point, here 2. "1,5,2,5" has four
    // numbers in one point and is refused, while extra blanks do no harm.
    for (const auto& t : QVector<QPair<QString, double>>{{"1,5 2,5", 2}, {"1,5,2,5", no},
                                                         {"100,200 x,5", no}, {"0,0 2e7,0", no},
                                                         {"0,0 nan,1", no}, {"0,0 1e999,1", no},
                                                         {"0,0  10,10 ", 10}})
        QTest::addRow("Line points %s", qPrintable(t.first)) << "Line" << "points" << t.first << t.second;
}

// Puts one text into one cell of a good row and builds the document by hand, so that the text
// reaches the reader exactly as given and not as the save would write it.
void TestSxemaFile::numberCells()
{
    QFETCH(QString, elem);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(double, value);
    const QStringList& attrs = elem == "Node" ? attrSxNode : elem == "Line" ? attrSxLine
                               : elem == "Transf" ? attrSxTransf : elem == "Transf_3" ? attrSxTransf3
                                                                               : attrSxText;
    const SxemaLin sample = sampleRecord();
    QStringList row = elem == "Node" ? sample.nodes[0] : elem == "Line" ? sample.lines[0]
                      : elem == "Transf" ? sample.transf[0] : elem == "Transf_3" ? sample.transf3[0]
                                                                                  : sample.texts[0];
    const int col = attrs.indexOf(column);
    // indexOf gives -1 for a column that is not in the list, and the next line would then write
    // outside the row.
    QVERIFY(col >= 0);
    row[col] = text;
    // A good node with key 9 goes first in every document. It has to survive each refusal, which
    // shows that one bad cell costs its own row and not the read.
    QString doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OS_sxemes>\n"
                  "  <Node x=\"1\" y=\"2\" w=\"3\" h=\"4\" key=\"9\" xkt=\"0\" ykt=\"0\" hide=\"0\"/>\n  <"
                  + elem;
    // The sample text holds quotes and angle brackets, so the values are escaped; otherwise the
    // document itself would be damaged and the cell not reached.
    for (int j = 0; j < attrs.size(); ++j)
        doc += " " + attrs[j] + "=\"" + row[j].toHtmlEscaped() + "\"";
    doc += "/>\n</OS_sxemes>\n";
    TestWorkDir wd;
    QVERIFY(wd.write("Sxema_base.xml", doc.toUtf8()));
    DialogRecorder rec;
    ReadSxem r;
    QCOMPARE(r.status, SxemaRead::Ok);
    const ShablonTable& rows = elem == "Node" ? r.nodes : elem == "Line" ? r.lines
                               : elem == "Transf" ? r.transf : elem == "Transf_3" ? r.transf3 : r.texts;
    // When a node is tested, the good node sits in the same list: 2 rows are expected if the cell
    // is accepted and 1 if it is refused. The other kinds expect 1 and 0.
    const int others = elem == "Node" ? 1 : 0;
    QCOMPARE(r.nodes.first()[SxNodeCol::key], QString("9"));
    // NaN is unequal even to itself, so the refusal mark has to be found with qIsNaN and not by
    // comparing.
    if (!qIsNaN(value)) {
        QCOMPARE(rec.count(), 0);
        QVERIFY(r.bad.isEmpty());
        QCOMPARE(rows.size(), others + 1);
        if (column == "points") {
            const QVector<QPointF> pts = sxPathPoints(rows.last()[col]);
            QCOMPARE(pts.size(), 2);
            QCOMPARE(pts[1].x(), value);
        } else if (column == "type" || column == "size") {
            QCOMPARE(sxWhole(rows.last(), col), int(value));
        } else {
            QCOMPARE(sxReal(rows.last(), col), value);
        }
        return;
    }
    QCOMPARE(rows.size(), others);
    QCOMPARE(r.bad.size(), 1);
    const BadNumber& b = r.bad.first();
    QCOMPARE(b.file, QString("Sxema_base.xml"));
    QCOMPARE(b.column, column);
    // The label of a row ends with its key. A text has no key and is named by its number in order,
    // "текст 1".
    QVERIFY2(b.row.endsWith(elem == "static-text" ? QString("текст 1") : row[attrs.indexOf("key")]),
             qPrintable(b.row));
    // Named once, in one box, and in a line appended to task.log.
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.texts()[0], refusedBox({badNumberLine(b)}, "Элементы с такими ячейками не показаны на схеме"));
    QCOMPARE(wd.read("task.log"), (badNumberLine(b) + "\n").toUtf8());
}

// Every unreadable cell goes to task.log after the last calculation's
// lines; the box names the first five and the count.
void TestSxemaFile::everyBadCellLogged()
{
    TestWorkDir wd;
    QString doc = "<OS_sxemes>\n";
    // Both %1 take the same number: the third node gets x="x3" and key="3", so each node has
    // exactly one bad cell and a key of its own.
    for (int k = 1; k <= 7; ++k)
        doc += QString("  <Node x=\"x%1\" y=\"2\" w=\"3\" h=\"4\" key=\"%1\" xkt=\"0\" ykt=\"0\" hide=\"0\"/>\n").arg(k);
    doc += "</OS_sxemes>\n";
    QVERIFY(wd.write("Sxema_base.xml", doc.toUtf8()));
    // The log already has lines, so the check below fails if the reader overwrites it instead of
    // appending.
    QVERIFY(wd.write("task.log", "Старт расчета\nЗавершение работы\n"));
    DialogRecorder rec;
    ReadSxem r;
    QCOMPARE(r.bad.size(), 7);
    QStringList lines;
    for (const BadNumber& b : r.bad)
        lines << badNumberLine(b);
    // The expected box is built by the same helper from all seven lines, so this pins which cells
    // are passed and in what order, not the wording of the box.
    QCOMPARE(rec.texts(), QStringList{refusedBox(lines, "Элементы с такими ячейками не показаны на схеме")});
    QCOMPARE(QString::fromUtf8(wd.read("task.log")),
             "Старт расчета\nЗавершение работы\n" + lines.join('\n') + "\n");
    // The rows stay to be written back as they stood.
    QCOMPARE(r.unread.nodes.size(), 7);
    QCOMPARE(r.unread.nodes.first().value(SxNodeCol::x), QString("x1"));
}

void TestSxemaFile::placeTexts_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<QString>("place"); // as sxPlaceText writes it
    QTest::addColumn<QString>("point"); // as sxPointText writes it
    QTest::newRow("zero") << 0.0 << "0" << "0";
    // Minus zero equals zero as a place, so no sign may appear in the file.
    QTest::newRow("minus zero") << -0.0 << "0" << "0";
    QTest::newRow("size") << 90.0 << "90" << "90";
    QTest::newRow("negative") << -150.0 << "-150" << "-150";
    QTest::newRow("six digits") << 187376.0 << "187376" << "187376";
    QTest::newRow("six digits and a zero") << 1873760.0 << "1.87376e+06" << "1.87376e+06";
    // Six digits would give 1.87376e+06, which is 1873760 and five units off, so a seventh is
    // needed. The row above really is 1873760 and keeps the short form.
    QTest::newRow("seven digits") << 1873765.0 << "1873765" << "1873765";
    QTest::newRow("seven digits, negative") << -1873765.0 << "-1873765" << "-1873765";
    QTest::newRow("a million") << 1e6 << "1e+06" << "1e+06";
    QTest::newRow("a million and one") << 1000001.0 << "1000001" << "1000001";
    QTest::newRow("fifty thousand nodes") << 3125062.0 << "3125062" << "3125062";
    QTest::newRow("last whole float") << 16777215.0 << "16777215" << "16777215";
    QTest::newRow("2^24") << 16777216.0 << "16777216" << "16777216";
    // Read back as a float (16777216) only from all its digits.
    QTest::newRow("past 2^24") << 16777217.0 << "16777217" << "16777217";
    // The nearest floats here lie 8 apart. 1.2345679e+08 is 123456790 and rounds to the same float
    // as 123456789, namely 123456792, so eight digits do for a point while a place needs all nine.
    QTest::newRow("past 2^24, rounding") << 123456789.0 << "123456789" << "1.2345679e+08";
    QTest::newRow("fifteen digits") << 123456789012345.0 << "123456789012345" << "1.2345679e+14";
    QTest::newRow("1e15") << 1e15 << "1e+15" << "1e+15";
    QTest::newRow("a half") << 1873765.5 << "1873765.5" << "1873765.5";
    QTest::newRow("a quarter") << 12.25 << "12.25" << "12.25";
    QTest::newRow("a tenth") << 0.1 << "0.1" << "0.1";
    QTest::newRow("small") << -0.001 << "-0.001" << "-0.001";
    QTest::newRow("third") << 1.0 / 3 << "0.3333333333333333" << "0.33333333";
}

// A place is written with 6 significant digits, or with the fewest more
// that read back the same place (the same single-precision point).
void TestSxemaFile::placeTexts()
{
    QFETCH(double, v);
    QFETCH(QString, place);
    QFETCH(QString, point);
    QCOMPARE(sxPlaceText(v), place);
    QCOMPARE(sxPointText(v), point);
    // The two texts promise different things: a place gives back the same double, a point just the
    // same float, which is why both sides are narrowed in the next check.
    QCOMPARE(place.toDouble(), v);
    QCOMPARE(float(point.toDouble()), float(v));
    // Looks for the first precision from 6 up that reads back exactly and requires the place to be
    // that text, so a longer one fails even if it is exact. If 16 digits are still too few, the
    // loop checks nothing and the comparisons above decide.
    for (int p = 6; p < 17; ++p) {
        const double back = QString::number(v, 'g', p).toDouble();
        if (back == v) {
            QCOMPARE(place, QString::number(v, 'g', p));
            break;
        }
    }
}

VELMOR_TEST_MAIN_CORE(TestSxemaFile)
#include "tst_sxemafile.moc"
