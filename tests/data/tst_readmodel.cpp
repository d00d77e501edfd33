/*
 * Checks how ReadModel turns the node table uzl.xml and the branch table vtv.xml, or one file
 * under net/, into typed columns, row lookups, and lists of duplicates, damaged files and
 * unreadable numbers. Nearly all tests follow one path: make a TestWorkDir, write or copy tables
 * into it, construct a ReadModel, then compare its columns. The files must be in place before the
 * constructor runs, because that is when they are read. A DialogRecorder, where present, collects
 * the messages shown meanwhile. The tests of the quick and the full reading path share
 * compareModels, which holds two models built from the same content against each other.
 */
#include "netgen.h"
#include "nettables.h"
#include "readmodel.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>

// Qt Test runs the private slots as tests in the order declared. A slot whose name ends in _data
// is not a test: it fills the rows for the slot of the same name without the suffix, so the two
// must be renamed together.
class TestReadModel : public QObject {
    Q_OBJECT
private slots:
    void columnsFollowAttributeLists();
    void codes_data();
    void codes();
    void nodesConverted();
    void branchesConverted();
    void balanceFlags_data();
    void balanceFlags();
    void lookups();
    void duplicatesRecorded();
    void networkFile();
    void missingTables();
    void damagedTablesKept();
    void hugeWholeNumbersHeld_data();
    void hugeWholeNumbersHeld();
    void readAsFromWholeRows_data();
    void readAsFromWholeRows();
    void numberRule_data();
    void numberRule();
};

namespace {

// Every member of two models, value for value.
void compareModels(const ReadModel& a, const ReadModel& b)
{
    // A failed QCOMPARE returns from this helper only. The test is marked failed, but the caller
    // goes on with its next line.
    QCOMPARE(a.nUzl, b.nUzl);
    QCOMPARE(a.nVtv, b.nVtv);
    // The pointers in one braced list must share a type, hence separate loops for double, int and
    // text columns. A column added to ReadModel is not compared until it is listed here. Whole
    // vectors compare with ==, so doubles must match exactly, without the tolerance QCOMPARE gives
    // two single doubles, and a NaN would fail even against itself.
    for (auto m : {&ReadModel::Unom, &ReadModel::U, &ReadModel::Qmax, &ReadModel::Qmin,
                   &ReadModel::Gsch, &ReadModel::Bsch, &ReadModel::Pn, &ReadModel::Pg,
                   &ReadModel::Qn, &ReadModel::Qg, &ReadModel::WPn, &ReadModel::WQn,
                   &ReadModel::WPg, &ReadModel::WQg, &ReadModel::R, &ReadModel::X, &ReadModel::BC,
                   &ReadModel::GC, &ReadModel::TR1, &ReadModel::TR2, &ReadModel::UnomV,
                   &ReadModel::L, &ReadModel::S, &ReadModel::Uoth})
        QCOMPARE(a.*m, b.*m);
    for (auto m : {&ReadModel::Otp, &ReadModel::Pot, &ReadModel::number, &ReadModel::NB,
                   &ReadModel::NE, &ReadModel::type, &ReadModel::State, &ReadModel::Sint,
                   &ReadModel::otkl, &ReadModel::dupNumber})
        QCOMPARE(a.*m, b.*m);
    for (auto m : {&ReadModel::raion, &ReadModel::raionV, &ReadModel::name, &ReadModel::numberText,
                   &ReadModel::nameV, &ReadModel::id, &ReadModel::Info, &ReadModel::UVN,
                   &ReadModel::dupId})
        QCOMPARE(a.*m, b.*m);
    QVERIFY(a.uzlIndex == b.uzlIndex);
    QVERIFY(a.vtvIndex == b.vtvIndex);
    QCOMPARE(a.damaged, b.damaged);
    // Bad numbers are compared as their message lines, so a mismatch prints readable text. Order
    // counts too: both models must record the same cells in the same sequence.
    QStringList badA, badB;
    for (const BadNumber& x : a.badNumbers)
        badA << badNumberLine(x);
    for (const BadNumber& x : b.badNumbers)
        badB << badNumberLine(x);
    QCOMPARE(badA, badB);
}

} // namespace

void TestReadModel::readAsFromWholeRows_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("seed");
    // The branches are read beside the nodes; a file the quick reader does
    // not take (a byte-order mark) is read after them by the full reader.
    QTest::addColumn<bool>("markedBranches");
    // Zero nodes selects the hand-written tables in the test body; the seed is not used for them.
    QTest::newRow("hand-made oddities") << 0 << 0 << false;
    QTest::newRow("hand-made, branches marked") << 0 << 0 << true;
    QTest::newRow("generated 300") << 300 << 1 << false;
    QTest::newRow("generated 1200") << 1200 << 7 << false;
    QTest::newRow("generated 1200, branches marked") << 1200 << 7 << true;
    QTest::newRow("generated 2500") << 2500 << 99 << false;
}

void TestReadModel::readAsFromWholeRows()
{
    // The model reads its tables row by row, without keeping them; it must
    // be the model the whole rows of the table store give.
    QFETCH(int, nodes);
    QFETCH(int, seed);
    QFETCH(bool, markedBranches);
    TestWorkDir wd;
    DialogRecorder rec;
    if (nodes > 0) {
        QVERIFY(writeWorkDir(wd.path(), generateNetwork(nodes, quint32(seed))));
        // Files the table store wrote take the quick way.
        bool quick = false;
        readShablonRows("vtv", attrVtv, "Branch", [](const TableRowView&) {}, nullptr, &quick);
        QVERIFY(quick);
    } else {
        // The cells mix padding, exponents, signs, a decimal comma, inf and nan, and write one
        // node number as " 7 ", "7.0" and "7", with one row having none. No result is spelled out
        // for them: the two ways of reading only have to agree.
        wd.write("uzl.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Nodes>\n"
                 "  <Node number=\" 7 \" name=\" ПС &amp; «Юг» \" type=\"ОУ\" Unom=\"1e3\" U=\"inf\" "
                 "Pn=\"-0\" Qn=\"1,5\" otkl=\"1e20\" Gsch=\"+2.5\" UVN=\" 110 \"/>\n"
                 "  <Node number=\"7.0\" type=\" БУ\" Bsch=\"-3e-2\" otkl=\"-12.7\" Cnt=\"x\"/>\n"
                 "  <Node name=\"без номера\" type=\"БУ\"/>\n"
                 "  <Node number=\"7\" type=\"БУ\" Pg=\"nan\" Qg=\".5\"/>\n</Nodes>\n");
        // Same idea for branches: ids that differ only by spaces, a row without an id, a line
        // break given as a character reference, and 2147483648, one more than a 32-bit int can
        // hold.
        wd.write("vtv.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Branches>\n"
                 "  <Branch id=\" a \" NB=\"7\" NE=\" 8\" State=\"Откл\" S=\"95.9\" Uoth=\"110\" Otp=\"2\" "
                 "Pot=\"1\" TR1=\"0.0955\" BC=\"-2.7\"/>\n"
                 "  <Branch id=\"a\" NB=\"x\" NE=\"2147483648\" State=\" Откл\" S=\"-1e30\" Uoth=\"0\" "
                 "Otp=\"1\" Pot=\"1\"/>\n"
                 "  <Branch NB=\"1\" Info=\"АС-95&#10;16\" Uoth=\"220\" Otp=\" 1\" Pot=\"1 \"/>\n"
                 "</Branches>\n");
    }
    if (markedBranches) {
        // Must come after either source has written vtv.xml, since it puts the three bytes of the
        // UTF-8 byte order mark in front of what is already there. The content itself stays the
        // same.
        wd.write("vtv.xml", "\xEF\xBB\xBF" + wd.read("vtv.xml"));
        bool quick = true;
        readShablonRows("vtv", attrVtv, "Branch", [](const TableRowView&) {}, nullptr, &quick);
        QVERIFY(!quick);
    }
    // The first model reads the files itself; the second is handed the complete rows from readUzl
    // and readVtv. Both see the final state of the files.
    const ReadModel quick;
    const ReadModel plain(readUzl(), readVtv());
    compareModels(quick, plain);
    // Two equally empty models would also pass the comparison, so the row count is checked against
    // the size asked for.
    if (nodes > 0)
        QCOMPARE(quick.nUzl, nodes);
    // Odd or unreadable cells must not raise a message while loading; they are only recorded in
    // the model.
    QCOMPARE(rec.count(), 0);
}


void TestReadModel::columnsFollowAttributeLists()
{
    // The enums are used as indexes into the attribute lists, so both must keep the same order and
    // length. Equal counts alone would miss two swapped columns, which is why single positions are
    // checked as well.
    QCOMPARE(int(UzlCol::Count), attrUzl.size());
    QCOMPARE(int(VtvCol::Count), attrVtv.size());
    QCOMPARE(attrUzl[UzlCol::Gsch], QString("Gsch"));
    QCOMPARE(attrUzl[UzlCol::otkl], QString("otkl"));
    QCOMPARE(attrUzl[UzlCol::Cnt], QString("Cnt"));
    QCOMPARE(attrVtv[VtvCol::State], QString("State"));
    QCOMPARE(attrVtv[VtvCol::Unom], QString("Unom"));
    QCOMPARE(attrVtv[VtvCol::Info4], QString("Info4"));
    QCOMPARE(attrVtv[VtvCol::Uoth], QString("Uoth"));
}

void TestReadModel::codes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("off");
    QTest::newRow("slack, off") << "БУ" << -2 << "Откл" << true;
    QTest::newRow("pv, on") << "ОУ" << 1 << "Вкл" << false;
    QTest::newRow("empty") << "" << 0 << "" << false;
    // Matching is exact: Latin letters or another case are not recognised and give code 0 or "not
    // off". The next row shows that the text "1" is not taken for the code 1 either.
    QTest::newRow("latin ou, lower case") << "ou" << 0 << "откл" << false;
    QTest::newRow("digit") << "1" << 0 << "1" << false;
}

void TestReadModel::codes()
{
    QFETCH(QString, type);
    QFETCH(int, code);
    QFETCH(QString, state);
    QFETCH(bool, off);
    QCOMPARE(nodeTypeCode(type), code);
    QCOMPARE(isSwitchedOff(state), off);
    // The way back from code to text works only for non-zero codes: "ou" and "1" both become 0,
    // and 0 turns into an empty text.
    if (code != 0)
        QCOMPARE(nodeTypeText(code), type);
    QCOMPARE(nodeTypeText(0), QString());
}

void TestReadModel::nodesConverted()
{
    TestWorkDir wd;
    wd.copyFixture("model/uzl.xml", "uzl.xml");
    wd.copyFixture("model/vtv.xml", "vtv.xml");
    DialogRecorder rec;
    ReadModel m("");
    QCOMPARE(rec.count(), 0);
    QCOMPARE(m.nUzl, 5);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE(m.number, (std::vector<int>{1, 2, 3, 4, 5}));
    QCOMPARE(m.numberText[2], QString("3"));
    QCOMPARE(m.name[1], QString("ПС Северная 110"));
    QCOMPARE(m.raion[3], QString("2"));
    QCOMPARE(m.type, (std::vector<int>{-2, 0, 1, 0, 0}));
    QCOMPARE(m.Unom, (std::vector<double>{220, 110, 110, 10, 10}));
    QCOMPARE(m.U, (std::vector<double>{230, 115, 112, 10.5, 10.4}));
    QCOMPARE(m.Pn[1], 20.5);
    QCOMPARE(m.Qn[1], 8.2);
    QCOMPARE(m.Pg[2], 15.0);
    QCOMPARE(m.Qg[2], 5.0);
    QCOMPARE(m.Qmin[2], -10.0);
    QCOMPARE(m.Qmax[2], 20.0);
    // Shunts: µS in the table, S in the model; empty and unreadable give 0.
    QCOMPARE(m.Gsch[1], 1e-4);
    // The sign survives the scaling by 1e-6: -2.5e-4 S stands for -250 µS.
    QCOMPARE(m.Bsch[1], -2.5e-4);
    QCOMPARE(m.Gsch[3], 0.0);
    QCOMPARE(m.Gsch[4], 2.5e-6);
    QCOMPARE(m.Bsch[4], 0.0);
    QCOMPARE(m.WPn[1], 14760.0);
    QCOMPARE(m.WQn[3], 1562.4);
    QCOMPARE(m.WPg[2], 10800.0);
    QCOMPARE(m.WQg[2], 3600.0);
    // Hours switched off: fraction cut toward zero.
    QCOMPARE(m.otkl, (std::vector<int>{0, 0, 0, 12, -3}));
    QCOMPARE(m.UVN[3], QString("110"));
    // Columns run parallel, one entry per node even where a cell was empty, so one row index
    // serves them all.
    QCOMPARE(int(m.Pn.size()), 5);
    QCOMPARE(int(m.WQg.size()), 5);
}

void TestReadModel::branchesConverted()
{
    TestWorkDir wd;
    wd.copyFixture("model/uzl.xml", "uzl.xml");
    wd.copyFixture("model/vtv.xml", "vtv.xml");
    ReadModel m;
    QCOMPARE(m.nVtv, 5);
    QCOMPARE(m.id, (std::vector<QString>{"1", "2", "3", "4", "12"}));
    // The ends hold node numbers, not row indexes: 5 is a valid end although the rows run from 0
    // to 4. uzlRow gives the row for a number.
    QCOMPARE(m.NB, (std::vector<int>{1, 2, 3, 4, 2}));
    QCOMPARE(m.NE, (std::vector<int>{2, 3, 4, 5, 3}));
    QCOMPARE(m.nameV[3], QString("ВЛ 10 Южная-Западный"));
    QCOMPARE(m.raionV[2], QString("2"));
    // Only the exact text "Откл" switches off; "" and "вкл" are in service.
    QCOMPARE(m.State, (std::vector<int>{0, 0, 0, 1, 0}));
    QCOMPARE(m.R[2], 2.54);
    QCOMPARE(m.X[0], 60.5);
    QCOMPARE(m.GC[0], 2.5e-6);
    QCOMPARE(m.BC[0], 1.5e-5);   // transformer magnetising, positive
    QCOMPARE(m.BC[1], -2.7e-6);  // line charging, negative
    QCOMPARE(m.GC[4], 0.0);
    QCOMPARE(m.TR1, (std::vector<double>{0.5, 0, 0.0955, 0, 0}));
    QCOMPARE(m.TR2[2], 0.01);
    // TR1 alone decides: 0.5 and 0.0955 make a transformer, 0 makes a line.
    QVERIFY(isTransformer(m.TR1[0]) && isTransformer(m.TR1[2]) && !isTransformer(m.TR1[1]));
    QCOMPARE(m.UnomV, (std::vector<double>{220, 110, 110, 10, 110}));
    QCOMPARE(m.L[1], 20.0);
    // Transformer rating in kVA and a line section, both with fractions.
    QCOMPARE(m.S[0], 125000.0);
    QCOMPARE(m.S[1], 95.5);
    QCOMPARE(m.S[2], 25000.9);
    // Sint is S cut toward zero, not rounded: 95.5 gives 95 and 25000.9 gives 25000, while S keeps
    // its fraction.
    QCOMPARE(m.Sint, (std::vector<int>{125000, 95, 25000, 70, 95}));
    QCOMPARE(m.Info[0], QString("АТДЦТН-125000/220"));
    QCOMPARE(m.Info[1], QString("АС-95/16"));
}

void TestReadModel::balanceFlags_data()
{
    QTest::addColumn<QString>("otp");
    QTest::addColumn<QString>("pot");
    QTest::addColumn<QString>("uoth");
    QTest::addColumn<double>("mUoth");
    QTest::addColumn<int>("mOtp");
    QTest::addColumn<int>("mPot");
    QTest::newRow("minus, counted") << "2" << "1" << "110" << 110.0 << 2 << 1;
    QTest::newRow("plus") << "1" << "0" << "220" << 220.0 << 1 << 0;
    // Without a positive Uoth the two flags are dropped as well: -110 with flags 1 and 1 ends as
    // 0.0, 0 and 0.
    QTest::newRow("no Uoth") << "2" << "1" << "" << 0.0 << 0 << 0;
    QTest::newRow("Uoth zero") << "1" << "1" << "0" << 0.0 << 0 << 0;
    QTest::newRow("Uoth negative") << "1" << "1" << "-110" << 0.0 << 0 << 0;
    // A valid Uoth stays when the flags are unknown: 150 is kept, while Otp 3 and Pot 2 each fall
    // back to 0.
    QTest::newRow("unknown Otp") << "3" << "2" << "150" << 150.0 << 0 << 0;
}

void TestReadModel::balanceFlags()
{
    QFETCH(QString, otp);
    QFETCH(QString, pot);
    QFETCH(QString, uoth);
    QFETCH(double, mUoth);
    QFETCH(int, mOtp);
    QFETCH(int, mPot);
    TestWorkDir wd;
    DialogRecorder rec;
    QStringList row;
    // The row needs a cell for every column before single ones can be set by index.
    for (int i = 0; i < VtvCol::Count; ++i)
        row << QString();
    row[VtvCol::id] = "7";
    row[VtvCol::Otp] = otp;
    row[VtvCol::Pot] = pot;
    row[VtvCol::Uoth] = uoth;
    QVERIFY(saveVtv({row}));
    // Only the branch table was saved, so the node table is missing here. The recorder takes that
    // message, and the branches must load all the same.
    ReadModel m;
    QCOMPARE(m.nVtv, 1);
    QCOMPARE(m.Uoth[0], mUoth);
    QCOMPARE(m.Otp[0], mOtp);
    QCOMPARE(m.Pot[0], mPot);
}

void TestReadModel::lookups()
{
    TestWorkDir wd;
    wd.copyFixture("model/uzl.xml", "uzl.xml");
    wd.copyFixture("model/vtv.xml", "vtv.xml");
    ReadModel m;
    QCOMPARE(int(m.uzlIndex.size()), 5);
    // The index maps hold row positions counted from 0: node number 4 is in row 3, branch id "12"
    // in row 4. For an unknown key at() throws, whereas uzlRow and vtvRow return -1.
    QCOMPARE(m.uzlIndex.at(4), 3);
    QCOMPARE(m.vtvIndex.at("12"), 4);
    QCOMPARE(m.uzlRow(5), 4);
    QCOMPARE(m.uzlRow(6), -1);
    QCOMPARE(m.vtvRow("3"), 2);
    QCOMPARE(m.vtvRow("99"), -1);
    QVERIFY(m.dupNumber.empty());
    QVERIFY(m.dupId.empty());
}

void TestReadModel::duplicatesRecorded()
{
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("uzl.xml", "<Nodes>"
                        "<Node number=\"3\" name=\"a\"/><Node number=\"5\" name=\"b\"/>"
                        "<Node number=\"3\" name=\"c\"/><Node number=\"5\" name=\"d\"/>"
                        "<Node number=\"3\" name=\"e\"/><Node number=\"8\" name=\"f\"/>"
                        "</Nodes>");
    wd.write("vtv.xml", "<Branches>"
                        "<Branch id=\"10\" NB=\"3\" NE=\"5\"/><Branch id=\"11\" NB=\"5\" NE=\"8\"/>"
                        "<Branch id=\"10\" NB=\"3\" NE=\"8\"/><Branch id=\"10\" NB=\"8\" NE=\"3\"/>"
                        "</Branches>");
    ReadModel m;
    QCOMPARE(rec.count(), 0);
    // Every row stays, the lookup points at the last one.
    QCOMPARE(m.nUzl, 6);
    QCOMPARE(m.name[m.uzlRow(3)], QString("e"));
    QCOMPARE(m.name[m.uzlRow(5)], QString("d"));
    QCOMPARE(m.nVtv, 4);
    QCOMPARE(m.vtvRow("10"), 3);
    // Each repeated key is listed once however often it recurs: 3 stands in three rows but gives
    // one entry, and 8, which is unique, gives none.
    QCOMPARE(m.dupNumber, (std::vector<int>{3, 5}));
    QCOMPARE(m.dupId, (std::vector<QString>{"10"}));
}

void TestReadModel::networkFile()
{
    TestWorkDir wd;
    wd.copyFixture("model/uzl.xml", "uzl.xml");
    wd.copyFixture("model/vtv.xml", "vtv.xml");
    wd.copyFixture("model/net/sever.xml", "net/sever.xml");
    DialogRecorder rec;
    ReadModel m("sever");
    QCOMPARE(rec.count(), 0);
    // The plain uzl.xml and vtv.xml lie in the same directory with five rows each, so 2 nodes and
    // 1 branch show that both tables came from the network file.
    QCOMPARE(m.nUzl, 2);
    QCOMPARE(m.name[0], QString("Сеть: ПС Северная 110"));
    QCOMPARE(m.type[0], -2);
    QCOMPARE(m.nVtv, 1);
    QCOMPARE(m.id[0], QString("2"));
    QCOMPARE(m.Sint[0], 95);
}

void TestReadModel::missingTables()
{
    TestWorkDir wd;
    {
        DialogRecorder rec;
        ReadModel m;
        QCOMPARE(m.nUzl, 0);
        QCOMPARE(m.nVtv, 0);
        // One message for each missing file, nodes first. The network case below gives a single
        // message, since one file holds both tables.
        QCOMPARE(rec.texts(), (QStringList{"Отсутствует файл -" + wd.file("uzl.xml"),
                                           "Отсутствует файл -" + wd.file("vtv.xml")}));
    }
    {
        DialogRecorder rec;
        ReadModel m("nothere");
        QCOMPARE(m.nUzl + m.nVtv, 0);
        QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file("net/nothere.xml")});
    }
}

// A table cut inside its rows gives the rows before the cut and is named as
// damaged, once per file; a sound model names none.
void TestReadModel::damagedTablesKept()
{
    TestWorkDir wd;
    wd.copyFixture("model/uzl.xml", "uzl.xml");
    wd.copyFixture("model/vtv.xml", "vtv.xml");
    wd.copyFixture("model/net/sever.xml", "net/sever.xml");
    {
        DialogRecorder rec;
        ReadModel m;
        QVERIFY(m.damaged.isEmpty());
        ReadModel n("sever");
        QVERIFY(n.damaged.isEmpty());
    }
    const QByteArray vtv = wd.read("vtv.xml");
    QVERIFY(wd.write("vtv.xml", vtv.left(vtv.size() / 2)));
    {
        DialogRecorder rec;
        ReadModel m;
        QCOMPARE(m.damaged, QStringList{"vtv.xml"});
        QCOMPARE(m.nUzl, 5);
        // How many rows survive depends on where half the file's length falls, so only a loss is
        // required. The undamaged node table keeps its five rows.
        QVERIFY(m.nVtv < 5);
        QCOMPARE(rec.texts(), QStringList{"Файл поврежден -" + wd.file("vtv.xml")});
    }
    const QByteArray uzl = wd.read("uzl.xml");
    QVERIFY(wd.write("uzl.xml", uzl.left(uzl.size() / 2)));
    {
        DialogRecorder rec;
        ReadModel m;
        // vtv.xml is still cut from the step before, so both files are named, nodes first.
        QCOMPARE(m.damaged, (QStringList{"uzl.xml", "vtv.xml"}));
    }
    const QByteArray net = wd.read("net/sever.xml");
    // Cuts five bytes past the text "<Branch" of the last branch, inside its tag. The closing tag
    // begins with "</" and so is not found by the search.
    QVERIFY(wd.write("net/sever.xml", net.left(net.lastIndexOf("<Branch") + 12)));
    {
        DialogRecorder rec;
        ReadModel m("sever");
        QCOMPARE(m.damaged, QStringList{"net/sever.xml"});
        QCOMPARE(rec.texts(), QStringList{"Файл поврежден -" + wd.file("net/sever.xml")});
    }
}

void TestReadModel::hugeWholeNumbersHeld_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("bad");
    // The same text goes into otkl and S, so a refused value counts twice, once per cell. 3e9 is
    // above the int limit of 2147483647 and gives 0, while 1e9 fits and is kept.
    QTest::newRow("1e20") << "1e20" << 0 << 2;
    QTest::newRow("-1e20") << "-1e20" << 0 << 2;
    QTest::newRow("3e9") << "3e9" << 0 << 2;
    QTest::newRow("1e9") << "1e9" << 1000000000 << 0;
    QTest::newRow("12.7") << "12.7" << 12 << 0;
    QTest::newRow("-3.9") << "-3.9" << -3 << 0;
    QTest::newRow("inf") << "inf" << 0 << 2;
}

// Hours off and a section cut to whole numbers never wrap round; a
// magnitude no quantity of ours reaches is named, not held at a bound.
void TestReadModel::hugeWholeNumbersHeld()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(int, bad);
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("uzl.xml", "<Nodes><Node number=\"1\" otkl=\"" + text.toUtf8() + "\"/></Nodes>");
    wd.write("vtv.xml", "<Branches><Branch id=\"1\" NB=\"1\" NE=\"1\" S=\"" + text.toUtf8()
                            + "\"/></Branches>");
    ReadModel m;
    // The braces make a vector with one element equal to value, not a vector of that many zeros.
    QCOMPARE(m.otkl, std::vector<int>{value});
    QCOMPARE(m.Sint, std::vector<int>{value});
    QCOMPARE(m.badNumbers.size(), bad);
}

void TestReadModel::numberRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("bad");
    QTest::newRow("point") << "4.516" << 4.516 << false;
    QTest::newRow("comma") << "4,516" << 4.516 << false;
    QTest::newRow("comma, spaces") << " -0,5 " << -0.5 << false;
    QTest::newRow("comma, exponent") << "1,5e3" << 1500.0 << false;
    QTest::newRow("comma first") << ",5" << 0.5 << false;
    QTest::newRow("empty") << "" << 0.0 << false;
    QTest::newRow("blank") << "  " << 0.0 << false;
    // A comma is a decimal separator only when it is the sole separator. "1,234.5" is refused
    // rather than read as a number with grouped thousands.
    QTest::newRow("both separators") << "1,234.5" << 0.0 << true;
    QTest::newRow("two commas") << "1,2,3" << 0.0 << true;
    QTest::newRow("text") << "abc" << 0.0 << true;
    QTest::newRow("unit") << "6.5 МВт" << 0.0 << true;
    QTest::newRow("nan") << "nan" << 0.0 << true;
    QTest::newRow("inf") << "inf" << 0.0 << true;
    QTest::newRow("-inf") << "-inf" << 0.0 << true;
    // Correctly written, but beyond the range of a double, so it is refused like text instead of
    // becoming infinity. The comma form must end the same way.
    QTest::newRow("past double") << "1e999" << 0.0 << true;
    QTest::newRow("comma past double") << "1,0e999" << 0.0 << true;
}

// One rule for a number cell, the same on the quick path (a plain file) and
// through the full XML reader (a file with a byte order mark), and the same
// for the cell helper.
void TestReadModel::numberRule()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(bool, bad);
    // No row expects -1, so the check below proves that numberCell sets the value to 0 itself for
    // empty and bad text.
    double v = -1;
    QCOMPARE(numberCell(text, v),
             bad ? CellNumber::Bad : text.trimmed().isEmpty() ? CellNumber::Empty : CellNumber::Number);
    QCOMPARE(v, value);

    // The text goes into the attributes unescaped. That works because no row contains a quote, an
    // ampersand or a "<"; a new row with one of these would have to be escaped first.
    const QByteArray t = text.toUtf8();
    const QByteArray uzl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Nodes>\n"
                           "  <Node number=\"3\" Pn=\"" + t + "\" otkl=\"" + t + "\"/>\n</Nodes>\n";
    const QByteArray vtv = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Branches>\n"
                           "  <Branch id=\"b7\" NB=\"3\" NE=\"3\" R=\"" + t + "\" S=\"" + t
                           + "\"/>\n</Branches>\n";
    // The models are kept on the heap so that they outlive the loop's work directories and can be
    // compared after both rounds.
    QList<ReadModel*> models;
    for (const bool quickPath : {true, false}) {
        TestWorkDir wd;
        DialogRecorder rec;
        const QByteArray bom = quickPath ? "" : "\xEF\xBB\xBF";
        wd.write("uzl.xml", bom + uzl);
        wd.write("vtv.xml", bom + vtv);
        // Starts as the opposite of the expected flag, so the comparison fails if the reader
        // leaves it untouched.
        bool quick = !quickPath;
        readShablonRows("vtv", attrVtv, "Branch", [](const TableRowView&) {}, nullptr, &quick);
        QCOMPARE(quick, quickPath);
        models << new ReadModel;
        const ReadModel& m = *models.last();
        QCOMPARE(rec.count(), 0);
        QCOMPARE(m.Pn, std::vector<double>{value});
        QCOMPARE(m.R, std::vector<double>{value});
        // Whole-number columns cut the fraction toward zero, so "4,516" gives 4 and " -0,5 " gives
        // 0; refused text gives 0 as well.
        QCOMPARE(m.otkl, std::vector<int>{int(value)});
        QCOMPARE(m.Sint, std::vector<int>{int(value)});
        QStringList lines;
        for (const BadNumber& b : m.badNumbers)
            lines << badNumberLine(b);
        const QString quoted = " = \"" + text.trimmed() + "\"";
        // Lines come in table order, nodes before branches, and name the row by node number or
        // branch id. The bad text is quoted without its outer spaces. S is named once although
        // Sint is derived from it.
        const QStringList expected{"Не число в файле uzl.xml: узел 3, столбец Pn" + quoted,
                                   "Не число в файле uzl.xml: узел 3, столбец otkl" + quoted,
                                   "Не число в файле vtv.xml: ветвь b7, столбец R" + quoted,
                                   "Не число в файле vtv.xml: ветвь b7, столбец S" + quoted};
        QCOMPARE(lines, bad ? expected : QStringList());
    }
    compareModels(*models[0], *models[1]);
    qDeleteAll(models);
}

// The generated moc code is included below because the Q_OBJECT class is defined in this .cpp;
// without it the class would lack its meta-object and the program would not link.
VELMOR_TEST_MAIN_CORE(TestReadModel)
#include "tst_readmodel.moc"
