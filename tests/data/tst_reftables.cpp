/*
 * Checks the readers of the wire, winding and district tables, and the column lists that go with
 * them. The readers take no path: they look for a fixed file name, so a test makes a TestWorkDir
 * and stores the file under that name before constructing one. Rows become parallel vectors plus a
 * map from key text to row position, and cells that are no proper number are collected in a list
 * that badNumberLine turns into text. Damage is announced by a dialog during construction, so a
 * DialogRecorder must be set up earlier.
 */
#include "reftables.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>

// Tests that read a file make their own TestWorkDir, so none relies on what another has stored.
class TestRefTables : public QObject {
    Q_OBJECT
private slots:
    void wires();
    void windings();
    void catalogueCells_data();
    void catalogueCells();
    void districts();
    void nestedRowsOfNetworkFile();
    void emptyOrMissing_data();
    void emptyOrMissing();
    void damagedFileNamed();
    void tableInfo();
    void districtPrintFlag_data();
    void districtPrintFlag();
    void malformedAttributeNameDamages();
};

// Row 1 is compared column by column as the ordinary case; rows 2 and 3 hold the missing, padded
// and unreadable cells.
void TestRefTables::wires()
{
    TestWorkDir wd;
    wd.copyFixture("reference/kat_lin.xml", "kat_lin.xml");
    DialogRecorder rec;
    ReadKatLin k;
    QCOMPARE(rec.count(), 0);
    QCOMPARE(int(k.name.size()), 4);
    QCOMPARE(int(k.B.size()), 4);
    QCOMPARE(k.name[1], QString("ААШв-3х120"));
    QCOMPARE(k.Unom[1], 6.3);
    QCOMPARE(k.S[1], 120);
    QCOMPARE(k.KL[1], 1);
    QCOMPARE(k.R[1], 0.258);
    QCOMPARE(k.X[1], 0.076);
    QCOMPARE(k.B[1], 104.0);
    // Missing "KL" is "" (0); padded number trimmed.
    QCOMPARE(k.KL[2], 0);
    QCOMPARE(k.R[2], 0.306);
    // A fraction in a whole column and a word are named, not taken for 0.
    QCOMPARE(k.S[3], 0);
    QCOMPARE(k.KL[3], 0);
    // Both entries come from row 3, S before KL. "120.5" is a number but not whole and "x" is no
    // number, hence the two wordings. The missing KL of row 2 adds nothing. The label carries the
    // voltage as well as the mark, as a mark may occur more than once.
    QCOMPARE(k.bad.size(), 2);
    QCOMPARE(badNumberLine(k.bad[0]),
             QString("Не целое число в файле kat_lin.xml: марка АС-70/11, 35 кВ, столбец S = \"120.5\""));
    QCOMPARE(badNumberLine(k.bad[1]),
             QString("Не число в файле kat_lin.xml: марка АС-70/11, 35 кВ, столбец KL = \"x\""));
    QVERIFY(!k.damaged);
    // The repeated mark points at its later row; both rows stay.
    QCOMPARE(int(k.nameIndex.size()), 3);
    QCOMPARE(k.nameIndex.at("АС-70/11"), 3);
    QCOMPARE(k.Unom[0], 10.0);
}

void TestRefTables::windings()
{
    TestWorkDir wd;
    wd.copyFixture("reference/kat_tr.xml", "kat_tr.xml");
    ReadKatTR t;
    QCOMPARE(int(t.name.size()), 3);
    QCOMPARE(t.S[0], 25000);
    QCOMPARE(t.Unom[0], 115.0);
    QCOMPARE(t.R[0], 2.54);
    QCOMPARE(t.X[0], 55.9);
    QCOMPARE(t.Px[0], 25.0);
    QCOMPARE(t.Qx[0], 175.0);
    QCOMPARE(t.S[1], 0); // missing: default text "0"
    QCOMPARE(t.nameIndex.at("АТДЦТН-125000/220"), 2);
    // Three rows but two keys: a repeated name takes no second place in the map.
    QCOMPARE(int(t.nameIndex.size()), 2);
    // The S missing from row 1 reads as 0 without being reported, unlike a cell that is present
    // but unreadable.
    QVERIFY(t.bad.isEmpty());
    QVERIFY(!t.damaged);
}

// Every number column of both catalogues, read as every reader of the files
// reads it: a decimal comma is the point, anything else that is no number of
// the column is named with file, row and column and reads 0.
void TestRefTables::catalogueCells_data()
{
    QTest::addColumn<bool>("wires"); // else windings
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("named"); // the log line, "" when read

    const QString wire = "файле kat_lin.xml: марка М, 110 кВ, столбец ";
    const QString winding = "файле kat_tr.xml: марка Т, 110 кВ, столбец ";
    // Describes one column to test: which catalogue it is in, its attribute name, and whether it
    // accepts whole numbers only.
    struct Col {
        bool wires;
        const char* name;
        bool whole;
    };
    const Col cols[] = {{true, "R", false},  {true, "X", false},  {true, "B", false},
                        {true, "S", true},   {true, "KL", true},  {false, "R", false},
                        {false, "X", false}, {false, "Px", false}, {false, "Qx", false},
                        {false, "S", true},  {false, "Obm", true}};
    for (const Col& c : cols) {
        // Holds the part of the log line that the cases share. For R of a wire it ends in "столбец
        // R = "; the reason goes in front of it and the quoted cell behind.
        const QString prefix = (c.wires ? wire : winding) + c.name + " = ";
        const QString row = QString(c.wires ? "kat_lin " : "kat_tr ") + c.name;
        // In a whole column "1,0" is accepted as 1 because nothing follows the comma but zero,
        // while "120.5" is refused and reads 0 rather than being rounded.
        if (c.whole) {
            QTest::newRow(qPrintable(row + ", comma")) << c.wires << c.name << "1,0" << 1.0 << "";
            QTest::newRow(qPrintable(row + ", fraction"))
                << c.wires << c.name << "120.5" << 0.0 << "Не целое число в " + prefix + "\"120.5\"";
        } else {
            QTest::newRow(qPrintable(row + ", comma")) << c.wires << c.name << "0,422" << 0.422 << "";
        }
        QTest::newRow(qPrintable(row + ", x"))
            << c.wires << c.name << "x" << 0.0 << "Не число в " + prefix + "\"x\"";
        QTest::newRow(qPrintable(row + ", nan"))
            << c.wires << c.name << "nan" << 0.0 << "Не число в " + prefix + "\"nan\"";
        QTest::newRow(qPrintable(row + ", 1e999"))
            << c.wires << c.name << "1e999" << 0.0 << "Не число в " + prefix + "\"1e999\"";
        // 1e10 fits a double easily but is refused as too large, in fractional columns as well as
        // whole ones. 1e999 does not fit a double and is reported as no number instead.
        QTest::newRow(qPrintable(row + ", 1e10"))
            << c.wires << c.name << "1e10" << 0.0 << "Слишком большое число в " + prefix + "\"1e10\"";
    }
    // Unom is kept out of the loop because the cell is also part of the row label: with "x" the
    // label says "x кВ" instead of "110 кВ", so the shared prefix would not match.
    QTest::newRow("kat_lin Unom, comma") << true << "Unom" << "110,0" << 110.0 << "";
    QTest::newRow("kat_tr Unom, x") << false << "Unom" << "x" << 0.0
                                    << "Не число в файле kat_tr.xml: марка Т, x кВ, столбец Unom = \"x\"";
}

// Writes a file with a single row of readable cells, replaces one of them, and expects either the
// value or one log line.
void TestRefTables::catalogueCells()
{
    QFETCH(bool, wires);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(QString, named);
    TestWorkDir wd;
    const QStringList& attrs = wires ? attrLin : attrTR;
    // The cells stand in the order of attrLin or attrTR, since the loop below pairs names and
    // values by position. A column added to either list needs a cell here too.
    QStringList cells = wires ? QStringList{"М", "110", "120", "0", "0.25", "0.4", "2.7"}
                              : QStringList{"Т", "110", "1", "10000", "7.95", "139", "14", "70"};
    const int col = attrs.indexOf(column);
    // Rules out both -1, for a name not in the list, which would index outside cells, and 0, the
    // name column, which holds no number.
    QVERIFY(col > 0);
    cells[col] = text;
    QString row = wires ? "<Wire" : "<Obm_tr";
    for (int i = 0; i < attrs.size(); ++i)
        row += " " + attrs[i] + "=\"" + cells[i] + "\"";
    wd.write(wires ? "kat_lin.xml" : "kat_tr.xml",
             ("<?xml version=\"1.0\"?>\n<k>\n  " + row + "/>\n</k>\n").toUtf8());
    DialogRecorder rec;
    QVector<BadNumber> bad;
    double read = -1;
    if (wires) {
        const ReadKatLin k;
        bad = k.bad;
        // Indexed by column position. A nullptr marks a column that is not a vector of double:
        // position 0 is the name, and S and KL are read from their int vectors instead.
        const std::vector<double>* d[] = {nullptr, &k.Unom, nullptr, nullptr, &k.R, &k.X, &k.B};
        read = d[col] ? (*d[col])[0] : col == LinCol::S ? k.S[0] : k.KL[0];
    } else {
        const ReadKatTR t;
        bad = t.bad;
        const std::vector<double>* d[] = {nullptr, &t.Unom, nullptr, nullptr,
                                          &t.R,    &t.X,    &t.Px,   &t.Qx};
        // Obm gets a placeholder 0.0 here, as its value is not compared; the test only checks
        // whether its cell was reported.
        read = d[col] ? (*d[col])[0] : col == TrCol::S ? t.S[0] : 0.0;
    }
    QCOMPARE(rec.count(), 0);
    // Column numbers mean something only within their own table: the number of Obm is also that of
    // a whole column among the wires. Without the second condition that wire column would go
    // uncompared.
    if (col != TrCol::Obm || wires)
        QCOMPARE(read, value);
    QCOMPARE(bad.size(), named.isEmpty() ? 0 : 1);
    if (!named.isEmpty())
        QCOMPARE(badNumberLine(bad[0]), named);
}

void TestRefTables::districts()
{
    TestWorkDir wd;
    wd.copyFixture("reference/region.xml", "region.xml");
    ReadRaion r;
    // The numbers are kept as text, so the leading zero of "01" survives.
    QCOMPARE(r.number, (std::vector<QString>{"1", "01", "3"}));
    QCOMPARE(r.name[0], QString("Северный РЭС"));
    QCOMPARE(r.print, (std::vector<int>{1, 0, 0}));
    QCOMPARE(r.color[1], QString("rgb(0,128,255)"));
    QCOMPARE(r.name[2], QString("0")); // missing: default text "0"
    // Numbers are keys as text: "1" and "01" differ.
    QCOMPARE(r.numberIndex.at("1"), 0);
    QCOMPARE(r.numberIndex.at("01"), 1);
    // Looked up with find because at() would throw for a key that is not there.
    QVERIFY(r.numberIndex.find("2") == r.numberIndex.end());
}

// Puts a file from model/net in the place of the wire catalogue. The reader has to find the one
// wire row in it without relying on the layout of a catalogue.
void TestRefTables::nestedRowsOfNetworkFile()
{
    TestWorkDir wd;
    wd.copyFixture("model/net/sever.xml", "kat_lin.xml");
    ReadKatLin k;
    QCOMPARE(int(k.name.size()), 1);
    QCOMPARE(k.name[0], QString("АС-95/16"));
    QCOMPARE(k.B[0], 2.61);
    ReadKatTR t; // no file at all
    QVERIFY(t.name.empty());
}

void TestRefTables::emptyOrMissing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("present");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("root only") << QByteArray("<?xml version=\"1.0\"?>\n<regions/>\n") << true;
}

void TestRefTables::emptyOrMissing()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, present);
    TestWorkDir wd;
    // All three files get the same root, regions, so the two catalogue readers must also cope with
    // a root name that is not their own.
    if (present) {
        wd.write("region.xml", content);
        wd.write("kat_lin.xml", content);
        wd.write("kat_tr.xml", content);
    }
    DialogRecorder rec;
    ReadRaion r;
    ReadKatLin k;
    ReadKatTR t;
    QVERIFY(r.number.empty() && r.numberIndex.empty());
    QVERIFY(k.name.empty() && k.nameIndex.empty());
    QVERIFY(t.name.empty() && t.nameIndex.empty());
    // A missing file is treated as an empty table, without a dialog.
    QCOMPARE(rec.count(), 0);
}

void TestRefTables::damagedFileNamed()
{
    TestWorkDir wd;
    // The third row breaks off at S, which has no quoted value. Its name could still be read, yet
    // the row must not be stored: rows A and B stay and C is dropped whole.
    wd.write("kat_tr.xml", "<k><Obm_tr name=\"A\" S=\"100\"/><Obm_tr name=\"B\" S=\"160\"/>"
                           "<Obm_tr name=\"C\" S=</k>");
    DialogRecorder rec;
    ReadKatTR t;
    QCOMPARE(int(t.name.size()), 2);
    QCOMPARE(t.S[1], 160);
    QVERIFY(t.damaged);
    // Exactly one dialog is expected, with the full path directly after the dash.
    QCOMPARE(rec.texts(), QStringList{"Файл поврежден -" + wd.file("kat_tr.xml")});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
}

void TestRefTables::tableInfo()
{
    QCOMPARE(KoronaKonstr.size(), 14);
    // Pins a position as well as the length, so reordering the list fails here even if its size
    // stays the same.
    QCOMPARE(KoronaKonstr[10], QString("220-3х500"));
    // The enumerators index the attribute lists, so Count has to equal the length of the list. The
    // spot checks by name catch a list whose order has moved away from its enum.
    QCOMPARE(int(KorCol::Count), attrKor.size());
    QCOMPARE(attrKor[KorCol::konstr], QString("konstr"));
    QCOMPARE(int(LinCol::Count), attrLin.size());
    QCOMPARE(attrLin[LinCol::KL], QString("KL"));
    QCOMPARE(int(TrCol::Count), attrTR.size());
    QCOMPARE(attrTR[TrCol::Qx], QString("Qx"));
    QCOMPARE(*regionTable.attrs, attrRegion);
    QCOMPARE(koronaTable.netGroup, QString("Kors"));
}

void TestRefTables::districtPrintFlag_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("print");
    QTest::addColumn<QString>("line"); // empty: read
    QTest::newRow("one") << "1" << 1 << QString();
    QTest::newRow("comma") << "1,0" << 1 << QString();
    // An empty cell reads as 0 and is not reported, in contrast to the unreadable texts below.
    QTest::newRow("empty") << "" << 0 << QString();
    // Not rounded either way: a fraction gives 0 together with a log line.
    QTest::newRow("fraction") << "0.5" << 0
                              << "Не целое число в файле region.xml: район 7, столбец print = \"0.5\"";
    QTest::newRow("text") << "да" << 0 << "Не число в файле region.xml: район 7, столбец print = \"да\"";
    QTest::newRow("nan") << "nan" << 0 << "Не число в файле region.xml: район 7, столбец print = \"nan\"";
    QTest::newRow("1e999") << "1e999" << 0
                           << "Не число в файле region.xml: район 7, столбец print = \"1e999\"";
}

// The districts' print flag is a whole number by the tables' rule.
void TestRefTables::districtPrintFlag()
{
    QFETCH(QString, text);
    QFETCH(int, print);
    QFETCH(QString, line);
    TestWorkDir wd;
    wd.write("region.xml", ("<regions><region number=\"7\" name=\"Р\" print=\"" + text
                            + "\" color=\"rgb(1,2,3)\"/></regions>").toUtf8());
    ReadRaion r;
    QCOMPARE(r.print, std::vector<int>{print});
    QStringList lines;
    // The district reader calls its list badNumbers, where the two catalogue readers call theirs
    // bad.
    for (const BadNumber& b : r.badNumbers)
        lines << badNumberLine(b);
    QCOMPARE(lines, line.isEmpty() ? QStringList() : QStringList{line});
}

// An attribute name with a control character inside makes the file damaged
// instead of an empty column.
void TestRefTables::malformedAttributeNameDamages()
{
    TestWorkDir wd;
    // The \v puts a vertical tab into the attribute name, a character XML 1.0 does not allow, so
    // parsing stops inside the second district.
    wd.write("region.xml", "<regions><region number=\"1\" name=\"А\" print=\"1\"/>"
                           "<region number=\"2\" pr\vint=\"1\"/></regions>");
    DialogRecorder rec;
    ReadRaion r;
    // District "2" is left out although its number stands before the broken name; only rows read
    // to their end are kept.
    QCOMPARE(r.number, std::vector<QString>{"1"});
    QCOMPARE(rec.texts(), QStringList{"Файл поврежден -" + wd.file("region.xml")});
}

VELMOR_TEST_MAIN_CORE(TestRefTables)
#include "tst_reftables.moc"
