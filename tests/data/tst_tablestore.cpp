#include "safefile.h"
#include "tablestore.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>

class TestTableStore : public QObject {
    Q_OBJECT
private slots:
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
    void msgBox_data();
    void msgBox();
    void cellNumbers_data();
    void cellNumbers();
};

void TestTableStore::readsNestedPaddedAndMissing()
{
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("net/x.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<Net>\n <Nodes>\n  <Node number=\"  12 \" name=\"Подстанция\" extra=\"z\"/>\n"
             "  <Group><Node name=\"B\" number=\"7\"><Inner/></Node></Group>\n </Nodes>\n"
             " <Branches><Branch id=\"1\"/></Branches>\n</Net>\n");
    TableRead st = TableRead::Missing;
    const ShablonTable t = ReadShablonXML("net/x", {"number", "name", "Unom", "number"}, "Node", &st);
    QCOMPARE(st, TableRead::Ok);
    QCOMPARE(t.size(), 2);
    QCOMPARE(t[0], (QStringList{"12", "Подстанция", "", "12"}));
    QCOMPARE(t[1], (QStringList{"7", "B", "", "7"}));
    QCOMPARE(rec.count(), 0);
}

void TestTableStore::missingFileWarns()
{
    TestWorkDir wd;
    DialogRecorder rec;
    TableRead st = TableRead::Ok;
    QVERIFY(ReadShablonXML("uzl", attrUzl, "Node", &st).isEmpty());
    QCOMPARE(st, TableRead::Missing);
    QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file("uzl.xml")});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
}

void TestTableStore::damagedFileKeepsRowsBeforeError()
{
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("uzl.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Nodes>\n"
                        "  <Node number=\"1\"/>\n  <Node number=\"2\"/>\n  <Node number=\"3\" <broken\n");
    TableRead st = TableRead::Ok;
    const ShablonTable t = ReadShablonXML("uzl", attrUzl, "Node", &st);
    QCOMPARE(st, TableRead::Damaged);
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
    rows << QStringList{"ПС \"Северная\" <110>", "R&D 'x'", "1.5"}
         << QStringList{"  padded  ", "line\nbreak\ttab", ""};
    QVERIFY(saveShablonXML("t", attrs, "Row", "Rows", rows));
    const ShablonTable back = ReadShablonXML("t", attrs, "Row");
    QCOMPARE(back.size(), 2);
    QCOMPARE(back[0], rows[0]);
    QCOMPARE(back[1][0], QString("padded"));
    QCOMPARE(back[1][1], QString("line\nbreak\ttab"));
    QCOMPARE(rec.count(), 0);
}

void TestTableStore::controlCharactersDropped()
{
    // A pasted control character must not make the saved table unreadable.
    TestWorkDir wd;
    DialogRecorder rec;
    const QStringList attrs{"a", "b"};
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
    QVERIFY(saveShablonXML("uzl", {"number", "name"}, "Node", "Nodes", rows));
    const QString text = QString::fromUtf8(wd.read("uzl.xml"));
    const QStringList lines = text.split('\n');
    QCOMPARE(lines[0], QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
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
    QVERIFY(!wd.exists("t.bak"));
    const QByteArray first = wd.read("t.xml");
    QVERIFY(saveShablonXML("t", {"a"}, "R", "Root", {QStringList{"second"}}));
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
    QVERIFY(saveShablonXML("lineotkl", {"id"}, "Branch", "LineOtkl", {QStringList{"5"}}));
    const QByteArray before = wd.read("lineotkl.xml");
    const bool ok = saveShablonXML("lineotkl", {"id"}, "Branch", "LineOtkl", {},
                                   allowEmpty ? EmptyTable::WriteRoot : EmptyTable::Refuse);
    QCOMPARE(ok, allowEmpty);
    if (allowEmpty) {
        QCOMPARE(rec.count(), 0);
        QVERIFY(ReadShablonXML("lineotkl", {"id"}, "Branch").isEmpty());
        QVERIFY(wd.read("lineotkl.xml").contains("<LineOtkl created="));
        QCOMPARE(wd.read("lineotkl.bak"), before);
    } else {
        QCOMPARE(rec.texts(), QStringList{"Пустая таблица -lineotkl"});
        QCOMPARE(wd.read("lineotkl.xml"), before);
        QVERIFY(!wd.exists("lineotkl.bak"));
    }
}

void TestTableStore::shortRowWarnsPerRow()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QStringList shortRow;
    for (int i = 0; i < 20; ++i)
        shortRow << QString::number(i);
    QStringList longRow = shortRow;
    longRow << "20" << "21" << "dropped";
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", {shortRow, longRow, shortRow}));
    QCOMPARE(rec.count(), 2);
    QCOMPARE(rec.texts()[0], "Размер данных нарушен, файл -" + wd.file("uzl.xml"));
    const ShablonTable t = ReadShablonXML("uzl", attrUzl, "Node");
    QCOMPARE(t.size(), 3);
    QCOMPARE(t[0][19], QString("19"));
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
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("vtv.xml"); });
    QVERIFY(!saveShablonXML("vtv", {"id"}, "Branch", "Branches", {QStringList{"new"}}));
    QCOMPARE(wd.read("vtv.xml"), before);
    QCOMPARE(rec.texts(), QStringList{"Невозможно создать файл -" + wd.file("vtv.xml")});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
    // No temporary file is left behind.
    QCOMPARE(QDir(wd.path()).entryList(QDir::Files).join(','), QString("vtv.bak,vtv.xml"));
}

void TestTableStore::msgBox_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("declined");
    QTest::newRow("yes") << int(Dialogs::Yes) << false;
    QTest::newRow("no") << int(Dialogs::No) << true;
    QTest::newRow("default") << -1 << true;
}

void TestTableStore::msgBox()
{
    QFETCH(int, answer);
    QFETCH(bool, declined);
    DialogRecorder rec;
    if (answer >= 0)
        rec.buttons.enqueue(answer);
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
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("whole");
    QTest::newRow("empty") << "" << 0.0 << 0;
    QTest::newRow("point") << "110.5" << 110.5 << 110;
    QTest::newRow("comma is not a number") << "1,5" << 0.0 << 0;
    QTest::newRow("text") << "abc" << 0.0 << 0;
    QTest::newRow("negative") << "-3" << -3.0 << -3;
    QTest::newRow("infinity") << "inf" << 0.0 << 0;
    QTest::newRow("not a number") << "nan" << 0.0 << 0;
    QTest::newRow("beyond int") << "1e20" << 1e20 << 2147483647;
}

void TestTableStore::cellNumbers()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(int, whole);
    const QStringList row{text};
    QCOMPARE(cellDouble(row, 0), value);
    QCOMPARE(cellInt(row, 0), whole);
    QCOMPARE(cellDouble(row, 5), 0.0);
}

VELMOR_TEST_MAIN_CORE(TestTableStore)
#include "tst_tablestore.moc"
