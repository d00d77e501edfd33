/*
 * Checks the export of a network to the card file CDU.txt, both by calling CDUexport() directly
 * and by running mainUR with mode 7777. A test fills a fresh working directory, spoils one thing
 * in it if need be, then compares the cards, the message boxes and the log. Where the data is
 * refused, an earlier CDU.txt has to stay byte for byte as it was. The recorder is created before
 * the task runs, so that the boxes of that run are captured.
 */
#include "c_urtask.h"
#include "helper_taskfiles.h"
#include "readmodel.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QDir>
#include <QtTest>
#include <memory>

using TaskFiles::Row;

namespace {

// Slack node 10 at 115 kV feeds the load 5 + j2 of node 20 over one line. The same values stand in
// expectedCards, so a change here needs the matching change there.
void writeNetwork(TestWorkDir& wd)
{
    TaskFiles::writeNetwork(
        wd,
        {Row{{"number", "10"}, {"name", "А"}, {"type", "БУ"}, {"Unom", "110"}, {"U", "115"}},
         Row{{"number", "20"}, {"name", "Б"}, {"Unom", "110"}, {"U", "110"}, {"Pn", "5"}, {"Qn", "2"}}},
        {Row{{"id", "1"}, {"NB", "10"}, {"NE", "20"}, {"R", "2"}, {"X", "4"}, {"BC", "-54"},
             {"TR1", "0"}, {"Unom", "110"}}});
}

// Worked out from the card formats.
const QByteArray expectedCards =
    "0102                          10  115.00\n"
    "0201   0      10  110.00    0.00    0.00    0.00    0.00  115.00    0.00    0.00\n"
    "0201   0      20  110.00    5.00    2.00    0.00    0.00  110.00    0.00    0.00\n"
    "7777\n"
    "0301          10      20    2.00    4.00  -54.00  0.0000\n"
    "7777\n"
    "0290          10 А\n"
    "0290          20 Б\n"
    "7777\n"
    "0\n";

// Blank lines are dropped, so a position counted from the end of the list is that of a line with
// text.
QStringList logLines(const TestWorkDir& wd)
{
    return QString::fromUtf8(wd.read("task.log")).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestCduTask : public QObject {
    Q_OBJECT
private slots:
    void directExportIsSilent();
    void modeExport();
    void unwritableFileFailsTheMode();
    void damagedTableWritesNoCards();
    void nodeNumberTooWide();
    void unreadableRefusedBeforeCards_data();
    void unreadableRefusedBeforeCards();
};

void TestCduTask::directExportIsSilent()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    writeNetwork(wd);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    t->CDUexport();
    QCOMPARE(rec.count(), 0);
    QCOMPARE(wd.read("CDU.txt"), expectedCards);
    // The model stays in the task after the export, with both nodes and the one branch counted.
    QVERIFY(t->pModel);
    QCOMPARE(t->nUzl, 2);
    QCOMPARE(t->nVtv, 1);
    // The export action releases the task without writing its log.
    QVERIFY(!wd.exists("task.log"));
}

void TestCduTask::modeExport()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    writeNetwork(wd);
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QCOMPARE(t->mainUR(7777, ""), 0);
    QCOMPARE(pTaskPot, 0);
    QCOMPARE(wd.read("CDU.txt"), expectedCards);
    QVERIFY(!logLines(wd).contains("*** Ошибка расчета ***"));
}

// A file that cannot be written is said, logged, and fails mode 7777.
void TestCduTask::unwritableFileFailsTheMode()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    writeNetwork(wd);
    // A directory of that name makes opening the file for writing fail without relying on
    // permissions, which a privileged user could bypass.
    QVERIFY(QDir(wd.path()).mkdir("CDU.txt"));
    const QString message = "Ошибка открытия файла " + wd.file("CDU.txt");
    {
        // The block ends the first recorder and task before the second pair is made, so the boxes
        // of the two runs are counted apart.
        DialogRecorder rec;
        std::unique_ptr<C_URtask> t(new C_URtask);
        t->CDUexport();
        QCOMPARE(rec.texts(), QStringList{message});
        QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
        QVERIFY(t->taskLog.contains(message));
    }
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QVERIFY(t->mainUR(7777, "") > 0);
    QVERIFY(rec.texts().contains(message));
    // The direct call above is checked through taskLog in memory; the mode also has to bring the
    // message into task.log on disk.
    const QStringList log = logLines(wd);
    QVERIFY(log.contains(message));
    // The failure mark is the last line but one, so one more line follows it in the log.
    QCOMPARE(log.at(log.size() - 2), QString("*** Ошибка расчета ***"));
}

// The export action: a branch table cut inside its rows writes no cards of
// part of the network; the store's warning is the only box.
void TestCduTask::damagedTableWritesNoCards()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    writeNetwork(wd);
    const QByteArray vtv = wd.read("vtv.xml");
    // The table's attributes are in key order, BC, NB, NE, R, so the cut falls inside the Branch
    // tag just after NE. The row is begun but never closed, and TR1= does not match the search
    // text.
    QVERIFY(wd.write("vtv.xml", vtv.left(vtv.indexOf("R="))));
    QVERIFY(wd.write("CDU.txt", expectedCards));
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    t->CDUexport();
    QCOMPARE(rec.texts(), QStringList{"Файл поврежден -" + wd.file("vtv.xml")});
    QVERIFY(t->taskLog.contains("Файл vtv.xml поврежден, файл CDU.txt не записан"));
    QCOMPARE(wd.read("CDU.txt"), expectedCards);
}

// A node number too wide for its card stops the export before "CDU.txt" is
// touched: one box and one log line name the node.
void TestCduTask::nodeNumberTooWide()
{
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    TaskFiles::writeNetwork(
        wd,
        {Row{{"number", "10"}, {"name", "А"}, {"type", "БУ"}, {"Unom", "110"}, {"U", "115"}},
         Row{{"number", "12345678"}, {"name", "Б"}, {"Unom", "110"}, {"U", "110"}}},
        {Row{{"id", "1"}, {"NB", "10"}, {"NE", "12345678"}, {"R", "2"}, {"X", "4"}, {"TR1", "0"}}});
    QVERIFY(wd.write("CDU.txt", expectedCards));
    // Eight digits lie within the 1 to 99999999 that the number check allows, so it is the width
    // of the card that refuses this node.
    const QString message = "Номер узла 12345678 не помещается в карту ЦДУ";
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    QVERIFY(t->mainUR(7777, "") > 0);
    QCOMPARE(rec.texts(), QStringList{message + "\nФайл CDU.txt не записан"});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
    // The box joins both sentences in one text, while the log holds them as separate lines; the
    // filter proves that the node is named there once, not once per card that uses it.
    QCOMPARE(logLines(wd).filter("Номер узла"), QStringList{message});
    QVERIFY(logLines(wd).contains("Файл CDU.txt не записан"));
    QCOMPARE(wd.read("CDU.txt"), expectedCards);
}

// Mode 7777 with one cell spoiled: a decimal comma gives the cards of the
// point; a cell that is no number, a magnitude past the limit and a value
// the import would refuse are named in one box and the task log, and the
// earlier "CDU.txt" stays.
void TestCduTask::unreadableRefusedBeforeCards_data()
{
    // A row replaces one attribute text in one file. The leading blank in most patterns ties the
    // match to the start of an attribute name.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("named"); // "" when the cards are written
    QTest::newRow("R with a comma") << "vtv.xml" << QByteArray(" R=\"2\"") << QByteArray(" R=\"2,0\"")
                                    << "";
    QTest::newRow("U with a comma") << "uzl.xml" << QByteArray(" U=\"115\"")
                                    << QByteArray(" U=\"115,00\"") << "";
    QTest::newRow("R with a unit") << "vtv.xml" << QByteArray(" R=\"2\"")
                                   << QByteArray(" R=\"4.516 Ом\"")
                                   << "Не число в файле vtv.xml: ветвь 1, столбец R = \"4.516 Ом\"";
    QTest::newRow("R nan") << "vtv.xml" << QByteArray(" R=\"2\"") << QByteArray(" R=\"nan\"")
                           << "Не число в файле vtv.xml: ветвь 1, столбец R = \"nan\"";
    // 1e15 is a finite double and is refused for its size; 1e999 below overflows the double range
    // and is therefore reported as no number.
    QTest::newRow("U of 1e15 kV") << "uzl.xml" << QByteArray(" U=\"115\"")
                                  << QByteArray(" U=\"1e15\"")
                                  << "Слишком большое число в файле uzl.xml: узел 10, столбец U = \"1e15\"";
    QTest::newRow("Pn 1e999") << "uzl.xml" << QByteArray(" Pn=\"5\"") << QByteArray(" Pn=\"1e999\"")
                              << "Не число в файле uzl.xml: узел 20, столбец Pn = \"1e999\"";
    QTest::newRow("negative node number")
        << "uzl.xml" << QByteArray("number=\"20\"") << QByteArray("number=\"-20\"")
        << "Неверный номер узла (допустимо целое от 1 до 99999999) в файле uzl.xml: узел -20, "
           "столбец number = \"-20\"";
}

void TestCduTask::unreadableRefusedBeforeCards()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, named);
    TestWorkDir wd;
    TaskFiles::copyFixtures(wd);
    writeNetwork(wd);
    QByteArray text = wd.read(file);
    // Exactly one match is required, so a change to the network cannot turn a row into a test of
    // unspoiled data or of two spoiled cells.
    QCOMPARE(text.count(from), 1);
    QVERIFY(wd.write(file, text.replace(from, to)));
    // The branch follows its renumbered node, which leaves the negative number as the only error
    // and keeps the expected first line of the box valid.
    if (to.contains("-20"))
        QVERIFY(wd.write("vtv.xml", wd.read("vtv.xml").replace("NE=\"20\"", "NE=\"-20\"")));
    const QByteArray earlier = "старый\n";
    QVERIFY(wd.write("CDU.txt", earlier));
    DialogRecorder rec;
    std::unique_ptr<C_URtask> t(new C_URtask);
    const int result = t->mainUR(7777, "");
    if (named.isEmpty()) {
        QCOMPARE(result, 0);
        QCOMPARE(rec.count(), 0);
        QCOMPARE(wd.read("CDU.txt"), expectedCards);
        return;
    }
    QVERIFY(result > 0);
    QCOMPARE(rec.count(), 1);
    // Only the first and last lines of the box are fixed: the cell at fault and the file that was
    // not written.
    const QStringList box = rec.texts().value(0).split('\n');
    QCOMPARE(box.first(), named);
    QCOMPARE(box.last(), QString("Файл CDU.txt не записан"));
    QVERIFY(logLines(wd).contains(named));
    QCOMPARE(wd.read("CDU.txt"), earlier);
}

VELMOR_TEST_MAIN_CORE(TestCduTask)
#include "tst_cdutask.moc"
