/*
 * Tests packing the six working tables into one network file with CreateNet, unpacking it with
 * LoadNet and reading it with ReadModel. Each test makes its own TestWorkDir, fills it through
 * copyWork and then creates a DialogRecorder, so the boxes compared come from the calls that
 * follow. readAll gives the tables as parsed rows and snapshot gives raw bytes, so values and
 * untouched files can be checked separately. Write failures are forced through the hook of
 * SafeFile, which is shared state: cleanup takes it off before the next test runs.
 */
#include "netfile.h"
#include "nettables.h"
#include "readmodel.h"
#include "reftables.h"
#include "safefile.h"
#include "tablestore.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>

namespace {

// File stems without ".xml". The coordinate table is not among them: coord.xml appears in the
// working directory after a load that brings coordinates.
const QStringList workTables = {"uzl", "vtv", "kat_lin", "kat_tr", "korona", "region"};

// The six working tables of network A in the working directory.
void copyWork(TestWorkDir& wd)
{
    // Inside a helper QVERIFY records the failure and returns from the helper; the calling test
    // goes on.
    for (const QString& t : workTables)
        QVERIFY(wd.copyFixture("netfile/work/" + t + ".xml", t + ".xml"));
    // CreateNet fails when the target's folder does not exist, so the folder has to be there
    // before the first packing.
    QDir(wd.path()).mkpath("net");
}

// What ReadShablonXML needs for one table: file stem, column list and row element. The stem and
// the element differ, as in vtv with its Branch rows. The column list is held by pointer and must
// outlive this record.
struct WorkTable {
    QString name;
    const QStringList* attrs;
    QString row;
};

// The order fixes the first index into the result of readAll: 0 uzl, 1 vtv, 2 kat_lin, 3 kat_tr, 4
// korona, 5 region. A reordering breaks the tests that use these numbers.
QVector<WorkTable> tableKinds()
{
    return {{"uzl", &attrUzl, "Node"},       {"vtv", &attrVtv, "Branch"},
            {"kat_lin", &attrLin, "Wire"},   {"kat_tr", &attrTR, "Obm_tr"},
            {"korona", &attrKor, "korona"},  {"region", &attrRegion, "region"}};
}

// The result is indexed table, row, column, so readAll()[0][0] is the first row of uzl with its
// cells in attrUzl order.
QVector<ShablonTable> readAll()
{
    QVector<ShablonTable> t;
    for (const WorkTable& s : tableKinds())
        t << ReadShablonXML(s.name, *s.attrs, s.row);
    return t;
}

// Two snapshots are equal when both the set of file names and the bytes agree, so a new ".bak" or
// log shows up as well as a changed table. Subfolders are not entered: files under net stay out.
QMap<QString, QByteArray> snapshot(const TestWorkDir& wd)
{
    QMap<QString, QByteArray> m;
    for (const QString& f : QDir(wd.path()).entryList(QDir::Files))
        m[f] = wd.read(f);
    return m;
}

// Root element name and the names of its children in order.
QStringList structure(const QByteArray& doc)
{
    QStringList out;
    QXmlStreamReader xml(doc);
    int depth = 0;
    while (!xml.atEnd()) {
        const auto t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            // depth is the number of open elements before this one: 0 for the root, 1 for its
            // children. In <Net><Nodes><Node/></Nodes></Net> Net and Nodes are taken, and Node,
            // met at depth 2, is passed over. Repeated children are listed each time.
            if (depth <= 1)
                out << xml.name().toString();
            ++depth;
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return out;
}

// The box of the attribute of no column in netfile/other.xml.
QString otherUnknownBox()
{
    // Three lines: the finding, the total and the consequence. The file is named by the path given
    // to LoadNet, so callers must load it through the same fixturePath.
    return "Неизвестный атрибут в файле " + fixturePath("netfile/other.xml")
           + ": узел 7, атрибут unknown = \"x\"\nВсего неизвестных атрибутов: 1 "
             "(подробности в task.log)\nЭти атрибуты не прочитаны";
}

} // namespace

class TestNetFile : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and data row, failed ones too. A hook left in
    // place would make writes fail in later tests.
    void cleanup() { SafeFile::setFailHook(nullptr); }
    void packLayout();
    void packThenUnpackRestoresTables();
    void modelReadsPackedFile();
    void packMissingTableWritesEmptyGroup();
    void packRefusesDamagedTable();
    void packFailureKeepsOldFile_data();
    void packFailureKeepsOldFile();
    void unpackByElementNameAndCoordinates();
    void unpackWithoutCoordKeepsCoordTable();
    void unpackRefusesBadFile_data();
    void unpackRefusesBadFile();
    void unpackWriteFailurePutsTablesBack();
    void unpackNamesAttributes_data();
    void unpackNamesAttributes();
};

void TestNetFile::packLayout()
{
    TestWorkDir wd;
    copyWork(wd);
    DialogRecorder rec;
    // The name has no extension and is used as given: net/Base appears, net/Base.xml does not.
    QVERIFY(CreateNet(wd.file("net/Base")));
    QCOMPARE(rec.count(), 0);
    QVERIFY(!wd.exists("net/Base.xml"));
    const QByteArray doc = wd.read("net/Base");
    const QList<QByteArray> lines = doc.split('\n');
    QCOMPARE(lines[0], QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The time of writing differs from run to run, so only its shape is checked.
    QVERIFY(QRegularExpression("^<Net created=\"\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\" "
                               "modeling_authority=\"TARNO\">$")
                .match(QString::fromUtf8(lines[1]))
                .hasMatch());
    QCOMPARE(structure(doc), (QStringList{"Net", "Nodes", "Branches", "katalog_wire",
                                          "katalog_obm_tr", "Kors", "Regions"}));
    // Every attribute of the list, in list order, empty ones included.
    QCOMPARE(lines[2], QByteArray("  <Nodes>"));
    QString expect = "    <Node";
    const QStringList first = readAll()[0][0];
    // Only quotes are escaped here, which is enough while the first fixture row holds no ampersand
    // or angle bracket: ПС "Восток" 110 becomes ПС &quot;Восток&quot; 110.
    for (int k = 0; k < attrUzl.size(); ++k)
        expect += " " + attrUzl[k] + "=\"" + QString(first[k]).replace("\"", "&quot;") + "\"";
    QCOMPARE(QString::fromUtf8(lines[3]), expect + "/>");
    QVERIFY(doc.contains("Cnt=\"М&amp;7\""));
    QVERIFY(doc.contains("name=\"ПС Запад 10\"")); // trimmed by the table store
}

void TestNetFile::packThenUnpackRestoresTables()
{
    TestWorkDir wd;
    copyWork(wd);
    DialogRecorder rec;
    const QVector<ShablonTable> original = readAll();
    QVERIFY(CreateNet(wd.file("net/a.xml")));

    // Another network in the working tables, then back to the saved one.
    QVERIFY(LoadNet(fixturePath("netfile/other.xml")));
    // Without this check the comparison below would also pass if neither load had changed
    // anything.
    QVERIFY(readAll()[0] != original[0]);
    // Loading other.xml raises boxes of its own; they must not count against the load that
    // follows.
    rec.clear();
    QVERIFY(LoadNet(wd.file("net/a.xml")));
    QCOMPARE(rec.count(), 0);
    const QVector<ShablonTable> back = readAll();
    for (int i = 0; i < original.size(); ++i)
        QCOMPARE(back[i], original[i]);

    // Unpacked tables carry the roots of the network groups and a ".bak".
    QCOMPARE(structure(wd.read("korona.xml")).value(0), QString("Kors"));
    QCOMPARE(structure(wd.read("region.xml")).value(0), QString("Regions"));
    QCOMPARE(structure(wd.read("kat_lin.xml")).value(0), QString("katalog_wire"));
    QCOMPARE(structure(wd.read("uzl.xml")).value(0), QString("Nodes"));
    // The backup holds the table as it stood just before the last load, here the node from
    // other.xml.
    QVERIFY(wd.read("uzl.bak").contains("Узел 7"));

    // Saving over a network file keeps no copy of the old one.
    QVERIFY(CreateNet(wd.file("net/a.xml")));
    QCOMPARE(QDir(wd.file("net")).entryList(QDir::Files), QStringList{"a.xml"});
}

void TestNetFile::modelReadsPackedFile()
{
    TestWorkDir wd;
    copyWork(wd);
    DialogRecorder rec;
    QVERIFY(CreateNet(wd.file("net/Север.xml")));
    // The model is asked for by bare name and finds net/Север.xml, so folder and extension are
    // added on the way.
    ReadModel m("Север");
    QCOMPARE(rec.count(), 0);
    QCOMPARE(m.nUzl, 3);
    QCOMPARE(m.nVtv, 2);
    QCOMPARE(m.name[0], QString("ПС \"Восток\" 110"));
    QCOMPARE(m.type[0], -2);
    QCOMPARE(m.type[2], 1);
    QCOMPARE(m.otkl[1], 12);
    // QCOMPARE on doubles allows a small relative difference, so a scaled value can be compared
    // with a decimal literal.
    QCOMPARE(m.Gsch[2], 15e-6);
    QCOMPARE(m.State[1], 1);
    QCOMPARE(m.Otp[0], 1);
    QCOMPARE(m.Uoth[0], 110.0);
    // Both lookups return zero-based rows: branch id "11", a text, is row 1 and node number 3 is
    // row 2.
    QCOMPARE(m.vtvRow("11"), 1);
    QCOMPARE(m.uzlRow(3), 2);
}

void TestNetFile::packMissingTableWritesEmptyGroup()
{
    TestWorkDir wd;
    copyWork(wd);
    // A missing table is reported but does not stop the packing: its group is written empty and
    // the groups after it still follow.
    QVERIFY(QFile::remove(wd.file("korona.xml")));
    DialogRecorder rec;
    QVERIFY(CreateNet(wd.file("net/n.xml")));
    QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file("korona.xml")});
    const QByteArray doc = wd.read("net/n.xml");
    QVERIFY(doc.contains("<Kors/>"));
    QVERIFY(doc.contains("<Regions>"));
    // The ordinary table reader finds the region rows inside the network file by element name.
    QCOMPARE(ReadShablonXML("net/n", attrRegion, "region").size(), 2);
}

void TestNetFile::packRefusesDamagedTable()
{
    TestWorkDir wd;
    copyWork(wd);
    QByteArray cutUzl = wd.read("uzl.xml");
    // The searched text is 16 bytes long, so adding 20 ends the file four bytes further, inside
    // the tag of the second node. The first row stays complete and the document does not close.
    cutUzl.truncate(cutUzl.indexOf("<Node number=\"2\"") + 20);
    QVERIFY(wd.write("uzl.xml", cutUzl));
    QVERIFY(wd.write("net/n.xml", "good old network"));
    DialogRecorder rec;
    QVERIFY(!CreateNet(wd.file("net/n.xml")));
    // The cause comes first, then the file that could not be made.
    QCOMPARE(rec.texts(), (QStringList{"Файл поврежден -" + wd.file("uzl.xml"),
                                       "Невозможно создать файл -" + wd.file("net/n.xml")}));
    QCOMPARE(wd.read("net/n.xml"), QByteArray("good old network"));
}

void TestNetFile::packFailureKeepsOldFile_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("failWrite");
    QTest::newRow("write fails") << "net/n.xml" << true;
    // No hook is needed here: the absent folder makes the write fail by itself.
    QTest::newRow("no such folder") << "nofolder/n.xml" << false;
}

void TestNetFile::packFailureKeepsOldFile()
{
    QFETCH(QString, target);
    QFETCH(bool, failWrite);
    TestWorkDir wd;
    copyWork(wd);
    QVERIFY(wd.write("net/n.xml", "good old network"));
    if (failWrite)
        SafeFile::setFailHook([](const QString& p) { return p.endsWith("net/n.xml"); });
    DialogRecorder rec;
    QVERIFY(!CreateNet(wd.file(target)));
    QCOMPARE(rec.texts(), QStringList{"Невозможно создать файл -" + wd.file(target)});
    QCOMPARE(wd.read("net/n.xml"), QByteArray("good old network"));
}

void TestNetFile::unpackByElementNameAndCoordinates()
{
    TestWorkDir wd;
    copyWork(wd);
    const QByteArray koronaBefore = wd.read("korona.xml");
    DialogRecorder rec;
    QVERIFY(LoadNet(fixturePath("netfile/other.xml")));
    // No corona rows in the file: that table alone keeps the old network.
    // The attribute of no column is named, the load goes on.
    QCOMPARE(rec.texts(), (QStringList{otherUnknownBox(), "Пустая таблица -korona"}));
    QCOMPARE(wd.read("korona.xml"), koronaBefore);

    const QVector<ShablonTable> t = readAll();
    QCOMPARE(t[0].size(), 2);
    QCOMPARE(t[0][0].mid(0, 6), (QStringList{"7", "Узел 7", "", "БУ", "35", "36"}));
    QCOMPARE(t[0][1].mid(0, 2), (QStringList{"8", "Узел 8"}));
    QCOMPARE(t[1].size(), 1);
    QCOMPARE(t[1][0][VtvCol::R], QString("1.5"));
    // An element without attributes is still a row, as wide as the column list and with each cell
    // empty.
    QStringList emptyWire; // a "Wire" without attributes
    for (int k = 0; k < attrLin.size(); ++k)
        emptyWire << QString();
    QCOMPARE(t[2], ShablonTable{emptyWire});
    QCOMPARE(t[3][0], (QStringList{"ТМН-2500/35", "35", "1", "2500", "", "", "", ""}));
    QCOMPARE(t[5], ShablonTable{(QStringList{"9", "Новый РЭС", "1", "rgb(1,2,3)"})});

    // Started at a value other than the expected one, so that Ok has to come from readCoord.
    TableRead st = TableRead::Missing;
    QCOMPARE(readCoord(&st), (ShablonTable{{"7", "2", "3", "8"}, {"8", "2.5", "6", ""}}));
    QCOMPARE(st, TableRead::Ok);
    QCOMPARE(structure(wd.read("coord.xml")).value(0), QString("net_coord"));
}

void TestNetFile::unpackWithoutCoordKeepsCoordTable()
{
    TestWorkDir wd;
    copyWork(wd);
    DialogRecorder rec;
    QVERIFY(LoadNet(fixturePath("netfile/other.xml")));
    const QByteArray coord = wd.read("coord.xml");
    // A missing file could read as empty both times, and the comparison below would then prove
    // nothing.
    QVERIFY(!coord.isEmpty());
    QVERIFY(CreateNet(wd.file("net/plain.xml")));
    QVERIFY(!wd.read("net/plain.xml").contains("Coord"));
    rec.clear();
    QVERIFY(LoadNet(wd.file("net/plain.xml")));
    QCOMPARE(wd.read("coord.xml"), coord);
    QVERIFY(!wd.exists("coord.bak"));
    QCOMPARE(rec.count(), 0);
}

void TestNetFile::unpackRefusesBadFile_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("message");
    const QByteArray cut = fixtureBytes("netfile/cut.xml");
    QTest::newRow("cut off") << cut << "Файл поврежден -";
    // One blank stands for an empty file, since empty content means that no file is written.
    QTest::newRow("empty file") << QByteArray(" ") << "Файл поврежден -";
    // The first root is complete and holds a readable node, yet XML allows one root, so nothing of
    // it may reach the tables.
    QTest::newRow("two roots") << QByteArray("<Net><Node number=\"1\"/></Net><Net/>")
                               << "Файл поврежден -";
    QTest::newRow("missing") << QByteArray() << "Отсутствует файл -";
}

void TestNetFile::unpackRefusesBadFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    TestWorkDir wd;
    copyWork(wd);
    if (!content.isEmpty())
        QVERIFY(wd.write("net/bad.xml", content));
    const QMap<QString, QByteArray> before = snapshot(wd);
    DialogRecorder rec;
    QVERIFY(!LoadNet(wd.file("net/bad.xml")));
    QCOMPARE(rec.texts(), QStringList{message + wd.file("net/bad.xml")});
    // Not one working table touched, no ".bak" made.
    QCOMPARE(snapshot(wd), before);
}

void TestNetFile::unpackWriteFailurePutsTablesBack()
{
    TestWorkDir wd;
    copyWork(wd);
    QVERIFY(wd.write("uzl.bak", "older"));
    const QMap<QString, QByteArray> before = snapshot(wd);
    // Tables go back in the order uzl, vtv, korona, region: region fails.
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("/region.xml"); });
    DialogRecorder rec;
    QVERIFY(LoadNet(fixturePath("netfile/other.xml")) == false);
    QCOMPARE(rec.texts(), (QStringList{otherUnknownBox(), "Пустая таблица -korona",
                                       "Невозможно создать файл -" + wd.file("region.xml")}));
    for (const QString& t : workTables)
        QCOMPARE(wd.read(t + ".xml"), before.value(t + ".xml"));
    // There was no coord.xml before the load, so none may remain after the failure.
    QVERIFY(!wd.exists("coord.xml"));
}

// Rows are read by the rule of the working tables: an attribute of no
// column is named (file, row, attribute) in the box and in task.log and the
// network loads; a look-alike of a column would load that column empty, so
// it refuses the load before any working table is replaced.
void TestNetFile::unpackNamesAttributes_data()
{
    QTest::addColumn<QByteArray>("from"); // text of the network file replaced
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QStringList>("lines"); // task.log lines, in order
    QTest::addColumn<bool>("loads");
    const QString file = "Неизвестный атрибут в файле net/n.xml: ";
    QTest::newRow("note on node 2, no column")
        << QByteArray("<Node number=\"2\"") << QByteArray("<Node number=\"2\" note=\"x\"")
        << QStringList{file + "узел 2, атрибут note = \"x\""} << true;
    // The two bytes are the UTF-8 form of the Cyrillic letter. The equals sign ends the hex
    // escape, which would otherwise take in further hex digits.
    QTest::newRow("BC with a Cyrillic С on branch 10")
        << QByteArray("BC=\"9.26\"") << QByteArray("B\xd0\xa1=\"9.26\"")
        << QStringList{file + "ветвь 10, атрибут BС = \"9.26\" (возможно, столбец BC)"} << false;
    // A wire has no number to be named by, so the message counts its row from 1.
    QTest::newRow("Unom spelled UNOM on a wire")
        << QByteArray("<Wire name=\"АС-50/8\" Unom=") << QByteArray("<Wire name=\"АС-50/8\" UNOM=")
        << QStringList{file + "Wire, строка 1, атрибут UNOM = \"10\" (возможно, столбец Unom)"}
        << false;
    // The region line is expected first although Nodes precedes Regions in the file. from and to
    // make the note alone; the test body makes the Print change, picked by this row's name.
    QTest::newRow("region's print as Print, and a note on node 2")
        << QByteArray("<Node number=\"2\"") << QByteArray("<Node number=\"2\" note=\"x\"")
        << QStringList{file + "region, строка 2, атрибут Print = \"0\" (возможно, столбец print)",
                       file + "узел 2, атрибут note = \"x\""}
        << false;
}

void TestNetFile::unpackNamesAttributes()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QStringList, lines);
    QFETCH(bool, loads);
    TestWorkDir wd;
    copyWork(wd);
    QVERIFY(CreateNet(wd.file("net/n.xml")));
    QByteArray net = wd.read("net/n.xml");
    // replace does nothing when the text is absent, and the row would then test an unchanged file.
    QVERIFY(net.contains(from));
    net.replace(from, to);
    if (QString(QTest::currentDataTag()).startsWith("region"))
        net.replace("name=\"Западный РЭС\" print=", "name=\"Западный РЭС\" Print=");
    QVERIFY(wd.write("net/n.xml", net));
    // A network of other values, so that a load shows in every table.
    QVERIFY(wd.write("uzl.xml", QByteArray(wd.read("uzl.xml")).replace("Pn=\"4.2\"", "Pn=\"5\"")));
    // Taken after the edit of uzl.xml, so a refused load must leave the edited value in place.
    const QMap<QString, QByteArray> before = snapshot(wd);

    DialogRecorder rec;
    QCOMPARE(LoadNet(wd.file("net/n.xml")), loads);
    // All findings of a load share one box, two of them in the region case.
    QCOMPARE(rec.count(), 1);
    const QString box = rec.texts().value(0);
    for (const QString& l : lines)
        QVERIFY2(box.contains(l), qPrintable(box));
    QVERIFY2(box.endsWith(loads ? "Эти атрибуты не прочитаны" : "Сеть не загружена"), qPrintable(box));
    QCOMPARE(QString::fromUtf8(wd.read("task.log")).split('\n', Qt::SkipEmptyParts), lines);
    QMap<QString, QByteArray> after = snapshot(wd);
    // The log is written whether or not the network loads, so it is left out of the comparison of
    // tables.
    after.remove("task.log");
    if (!loads) {
        QCOMPARE(after, before);
        return;
    }
    QVERIFY(after.value("uzl.xml") != before.value("uzl.xml"));
    // 4.2 is the packed value and 5 the one put in the working table, so 4.2 here shows that the
    // load took effect.
    QVERIFY(wd.read("uzl.xml").contains("Pn=\"4.2\""));
    QVERIFY(!wd.read("uzl.xml").contains("note"));
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here, after the declaration.
VELMOR_TEST_MAIN_CORE(TestNetFile)
#include "tst_netfile.moc"
