// The save door of the working tables: what one side changed, added and
// deleted since it read a table goes onto the file as another side left it;
// rows are found by key or by place; a cell or row changed on both sides
// asks, and each answer keeps its side.

#include "tabledoor.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QSet>
#include <QtTest>

namespace {

const TableSpec spec{"t", {"number", "name", "value"}, "Row", "Rows"};

// "1|A|0.5;2|B|1" <-> rows.
ShablonTable rowsOf(const QString& text)
{
    ShablonTable out;
    if (text.isEmpty())
        return out;
    for (const QString& r : text.split(';'))
        out << r.split('|');
    return out;
}

QString textOf(const ShablonTable& rows)
{
    QStringList out;
    for (const QStringList& r : rows)
        out << r.join('|');
    return out.join(';');
}

QVector<int> originsOf(const QString& text)
{
    QVector<int> out;
    if (text.isEmpty())
        return out;
    for (const QString& o : text.split(','))
        out << o.toInt();
    return out;
}

const QString base = "1|A|1.00000001;2|B|2.00000002;3|C|3.00000003";

} // namespace

class TestTableDoor : public QObject {
    Q_OBJECT
private slots:
    void mergesBothSides_data();
    void mergesBothSides();
    void readsTheFileAsItIsNow();
    void damagedFileIsReplacedOnlyAfterQuestion();
    void largeTableStaysLinear();
    void keysOfSeveralColumns_data();
    void keysOfSeveralColumns();
    void stepsOneAtATime();
    void rowNumberedHereTakesTheNextFree();
    void fileWithoutItsRowsAsksForTheWholeTable();
};

void TestTableDoor::mergesBothSides_data()
{
    QTest::addColumn<int>("keyCol");
    QTest::addColumn<QString>("read"); // the rows as read
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("origins"); // empty: by key
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("answer");      // to the conflict question, 0: none asked
    QTest::addColumn<QString>("expected"); // "declined" when nothing is to be written

    const QString b = base;
    const QString p = "|A|1;|B|2;|C|3";
    const int none = 0, yes = Dialogs::Yes, no = Dialogs::No;
    // keyCol, read, mine, origins, file, answer, expected
    QTest::newRow("nothing changed") << 0 << b << b << "" << b << none << b;
    QTest::newRow("mine changes a cell")
        << 0 << b << "1|A|1.00000001;2|B|7.12345678;3|C|3.00000003" << "" << b << none
        << "1|A|1.00000001;2|B|7.12345678;3|C|3.00000003";
    QTest::newRow("file changes a cell, mine unchanged")
        << 0 << b << b << "" << "1|A|1.00000001;2|X|2.00000002;3|C|3.00000003" << none
        << "1|A|1.00000001;2|X|2.00000002;3|C|3.00000003";
    QTest::newRow("both change other cells of a row")
        << 0 << b << "1|A|1.00000001;2|B|9;3|C|3.00000003" << ""
        << "1|A|1.00000001;2|X|2.00000002;3|C|3.00000003" << none
        << "1|A|1.00000001;2|X|9;3|C|3.00000003";
    QTest::newRow("both change a cell alike")
        << 0 << b << "1|A|1.00000001;2|B|9;3|C|3.00000003" << ""
        << "1|A|1.00000001;2|B|9;3|C|3.00000003" << none << "1|A|1.00000001;2|B|9;3|C|3.00000003";
    QTest::newRow("both change a cell, keep mine")
        << 0 << b << "1|A|1.00000001;2|B|9;3|C|3.00000003" << ""
        << "1|A|1.00000001;2|B|8;3|C|3.00000003" << yes << "1|A|1.00000001;2|B|9;3|C|3.00000003";
    QTest::newRow("both change a cell, keep the file's")
        << 0 << b << "1|A|1.00000001;2|B|9;3|C|3.00000003" << ""
        << "1|A|1.00000001;2|B|8;3|C|3.00000003" << no << "1|A|1.00000001;2|B|8;3|C|3.00000003";
    QTest::newRow("both change a cell, cancelled")
        << 0 << b << "1|A|1.00000001;2|B|9;3|C|3.00000003" << ""
        << "1|A|1.00000001;2|B|8;3|C|3.00000003" << int(Dialogs::Cancel) << "declined";
    QTest::newRow("mine adds, file adds") << 0 << b << b + ";4|D|4" << "" << b + ";5|E|5" << none
                                          << b + ";5|E|5;4|D|4";
    QTest::newRow("mine deletes a row") << 0 << b << "1|A|1.00000001;3|C|3.00000003" << "" << b
                                        << none << "1|A|1.00000001;3|C|3.00000003";
    QTest::newRow("file deletes a row mine kept")
        << 0 << b << b << "" << "1|A|1.00000001;3|C|3.00000003" << none
        << "1|A|1.00000001;3|C|3.00000003";
    QTest::newRow("file deletes a row mine changed, keep mine")
        << 0 << b << "1|A|1.00000001;2|B|9;3|C|3.00000003" << "" << "1|A|1.00000001;3|C|3.00000003"
        << yes << "1|A|1.00000001;3|C|3.00000003;2|B|9";
    QTest::newRow("file deletes a row mine changed, keep the file's")
        << 0 << b << "1|A|1.00000001;2|B|9;3|C|3.00000003" << "" << "1|A|1.00000001;3|C|3.00000003"
        << no << "1|A|1.00000001;3|C|3.00000003";
    QTest::newRow("mine deletes a row the file changed, keep mine")
        << 0 << b << "1|A|1.00000001;3|C|3.00000003" << ""
        << "1|A|1.00000001;2|X|2.00000002;3|C|3.00000003" << yes << "1|A|1.00000001;3|C|3.00000003";
    QTest::newRow("mine deletes a row the file changed, keep the file's")
        << 0 << b << "1|A|1.00000001;3|C|3.00000003" << ""
        << "1|A|1.00000001;2|X|2.00000002;3|C|3.00000003" << no
        << "1|A|1.00000001;2|X|2.00000002;3|C|3.00000003";
    // A sort in the window reorders its rows; the file keeps its order.
    QTest::newRow("sorted window") << 0 << b << "3|C|3.00000003;2|B|9;1|A|1.00000001" << "" << b
                                   << none << "1|A|1.00000001;2|B|9;3|C|3.00000003";
    QTest::newRow("file reordered") << 0 << b << "1|A|5;2|B|2.00000002;3|C|3.00000003" << ""
                                    << "3|C|3.00000003;1|A|1.00000001;2|B|2.00000002" << none
                                    << "3|C|3.00000003;1|A|5;2|B|2.00000002";
    // A row is found by the key it was read with, though mine renumbered it.
    QTest::newRow("mine renumbers a row")
        << 0 << b << "1|A|1.00000001;7|B|2.00000002;3|C|3.00000003" << "0,1,2"
        << "1|A|1.00000001;2|X|2.00000002;3|C|3.00000003" << none
        << "1|A|1.00000001;7|X|2.00000002;3|C|3.00000003";
    // Duplicate keys pair the n-th with the n-th.
    QTest::newRow("duplicate keys") << 0 << "1|A|1;1|A2|2;1|A3|3" << "1|A|1;1|A2|5" << ""
                                    << "1|A|1;1|A2|2;1|A3|3" << none << "1|A|1;1|A2|5";
    // Without marks a row is its place.
    QTest::newRow("by place, mine changes") << -1 << p << "|A|1;|B|9;|C|3" << "0,1,2" << p << none
                                            << "|A|1;|B|9;|C|3";
    QTest::newRow("by place, both add") << -1 << p << "|A|1;|B|2;|C|3;|D|4" << "0,1,2,-1"
                                        << "|A|1;|B|2;|C|3;|E|5" << none
                                        << "|A|1;|B|2;|C|3;|E|5;|D|4";
    // A row without a key is found by its cells where others removed or
    // added rows before it.
    QTest::newRow("by place, file deletes an earlier row")
        << -1 << p << "|A|1;|B|2;|C|9" << "0,1,2" << "|A|1;|C|3" << none << "|A|1;|C|9";
    QTest::newRow("by place, file deletes an earlier row, mine deletes a later one")
        << -1 << p << "|A|1;|B|2" << "0,1" << "|B|2;|C|3" << none << "|B|2";
    QTest::newRow("by place, mine deletes, file changes another")
        << -1 << p << "|A|1;|C|3" << "0,2" << "|A|1;|B|2;|C|7" << none << "|A|1;|C|7";
}

void TestTableDoor::mergesBothSides()
{
    QFETCH(int, keyCol);
    QFETCH(QString, read);
    QFETCH(QString, mine);
    QFETCH(QString, origins);
    QFETCH(QString, file);
    QFETCH(int, answer);
    QFETCH(QString, expected);
    DialogRecorder rec;
    if (answer)
        rec.buttons.enqueue(answer);
    TableDoor door(spec, keyCol);
    door.setBase(rowsOf(read));
    const ShablonTable mineRows = rowsOf(mine);
    const TableDoor::Outcome out = door.mergeOnto(rowsOf(file), mineRows, originsOf(origins),
                                                  [&](int i) { return "строка " + mineRows[i][1]; });
    QCOMPARE(rec.count(), answer ? 1 : 0);
    if (answer) {
        QCOMPARE(rec.dialogs[0].title, QString("Сохранение"));
        QVERIFY(rec.dialogs[0].text.startsWith("Файл t.xml изменен после того, как эти данные были "
                                               "прочитаны:\n"));
        QCOMPARE(rec.dialogs[0].defaultButton, int(Dialogs::Cancel));
    }
    if (expected == "declined") {
        QCOMPARE(out, TableDoor::Outcome::Declined);
        return;
    }
    QCOMPARE(out, TableDoor::Outcome::Merged);
    QCOMPARE(textOf(door.merged()), expected);
    // Each row of mine is found where it went, or nowhere when the file's
    // deletion was kept.
    for (int i = 0; i < mineRows.size(); ++i) {
        const int at = door.placeOfMine()[i];
        if (at >= 0)
            QCOMPARE(door.merged()[at].value(0), mineRows[i].value(0));
    }
}

void TestTableDoor::readsTheFileAsItIsNow()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(saveShablonXML("t", spec.attrs, spec.rowElem, spec.rootElem, rowsOf(base)));
    TableDoor door(spec, 0);
    door.setBase(ReadShablonXML("t", spec.attrs, spec.rowElem));
    // Another side adds a row and renames one.
    QVERIFY(saveShablonXML("t", spec.attrs, spec.rowElem, spec.rootElem,
                           rowsOf("1|A|1.00000001;2|X|2.00000002;3|C|3.00000003;4|D|4")));
    QCOMPARE(door.merge(rowsOf("1|A|0.12345678;2|B|2.00000002;3|C|3.00000003")),
             TableDoor::Outcome::Merged);
    QVERIFY(door.write());
    QCOMPARE(textOf(ReadShablonXML("t", spec.attrs, spec.rowElem)),
             QString("1|A|0.12345678;2|X|2.00000002;3|C|3.00000003;4|D|4"));
    QCOMPARE(textOf(door.base()), textOf(door.merged()));
    QCOMPARE(rec.count(), 0);

    // Without a file there is nothing to keep: the rows held are written.
    QVERIFY(QFile::remove(wd.file("t.xml")));
    QCOMPARE(door.merge(rowsOf("1|A|5;2|X|2.00000002")), TableDoor::Outcome::Merged);
    QCOMPARE(textOf(door.merged()), QString("1|A|5;2|X|2.00000002"));
    QCOMPARE(rec.count(), 0);
}

void TestTableDoor::damagedFileIsReplacedOnlyAfterQuestion()
{
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(wd.write("t.xml", "<Rows><Row number=\"1\" name=\"A\" value=\"1\"/><Row number"));
    const QByteArray damaged = wd.read("t.xml");
    TableDoor door(spec, 0);
    door.setBase(rowsOf("1|A|1"));
    // The reader's own warning, then the question.
    rec.buttons << Dialogs::Ok << Dialogs::No;
    QCOMPARE(door.merge(rowsOf("1|A|2;2|B|3")), TableDoor::Outcome::Declined);
    QCOMPARE(wd.read("t.xml"), damaged);
    QCOMPARE(rec.texts(),
             (QStringList{"Файл поврежден -" + wd.file("t.xml"),
                          "Файл t.xml поврежден. При сохранении он будет заменен этими данными. "
                          "Продолжить?"}));
    rec.clear();
    rec.buttons << Dialogs::Ok << Dialogs::Yes;
    QCOMPARE(door.merge(rowsOf("1|A|2;2|B|3")), TableDoor::Outcome::Merged);
    QVERIFY(door.write());
    QCOMPARE(textOf(ReadShablonXML("t", spec.attrs, spec.rowElem)), QString("1|A|2;2|B|3"));
}

// 200,000 rows, every tenth changed on one side and every seventh on the
// other: done in well under the time a quadratic pairing would take, and
// right.
void TestTableDoor::largeTableStaysLinear()
{
    DialogRecorder rec;
    const int n = 200000;
    ShablonTable was, mine, file;
    for (int i = 0; i < n; ++i)
        was << QStringList{QString::number(i + 1), "n" + QString::number(i), "0.12345678"};
    mine = was;
    file = was;
    for (int i = 0; i < n; i += 10)
        mine[i][2] = "1";
    for (int i = 0; i < n; i += 7)
        file[i][1] = "m";
    TableDoor door(spec, 0);
    door.setBase(was);
    QElapsedTimer t;
    t.start();
    QCOMPARE(door.mergeOnto(file, mine), TableDoor::Outcome::Merged);
    QVERIFY2(t.elapsed() < 20000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(rec.count(), 0);
    const ShablonTable& m = door.merged();
    QCOMPARE(m.size(), n);
    for (int i = 0; i < n; ++i) {
        QCOMPARE(m[i][1], i % 7 == 0 ? QString("m") : was[i][1]);
        QCOMPARE(m[i][2], i % 10 == 0 ? QString("1") : was[i][2]);
    }
}

namespace {

// A catalogue told apart by mark and voltage.
const TableSpec wires{"w", {"name", "Unom", "R", "X"}, "Wire", "Wires"};

} // namespace

// Rows known by two columns together: inserted, removed and changed rows of
// the other side never move an edit onto a neighbour, the same key added on
// both sides is written once or asked about, and rows of one key pair by
// place only while the rows before them are as read.
void TestTableDoor::keysOfSeveralColumns_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("origins");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expected");
    const int none = 0, yes = Dialogs::Yes, no = Dialogs::No;
    const QString b = "АС-70/11|110|0.43|0.44;АС-120/19|110|0.249|0.427;АС-120/19|35|0.249|0.41";
    QTest::newRow("a row inserted above there, another cell changed there")
        << b << "АС-70/11|110|0.43|0.44;АС-120/19|110|0.25|0.427;АС-120/19|35|0.249|0.41"
        << "0,1,2"
        << "АС-50/8|110|0.6|0.45;АС-70/11|110|0.43|0.44;АС-120/19|110|0.249|0.5;АС-120/19|35|0.249|0.41"
        << none
        << "АС-50/8|110|0.6|0.45;АС-70/11|110|0.43|0.44;АС-120/19|110|0.25|0.5;АС-120/19|35|0.249|0.41";
    QTest::newRow("the row above removed there, the edited cell equal in both")
        << "А|110|1|1;Б|110|1|1" << "А|110|1|1;Б|110|2|1" << "0,1" << "Б|110|1|1" << none
        << "Б|110|2|1";
    QTest::newRow("the same mark at another voltage is another row")
        << b << "АС-70/11|110|0.43|0.44;АС-120/19|110|0.249|0.427;АС-120/19|35|0.3|0.41" << "0,1,2"
        << "АС-70/11|110|0.43|0.44;АС-120/19|110|0.249|0.427" << yes
        << "АС-70/11|110|0.43|0.44;АС-120/19|110|0.249|0.427;АС-120/19|35|0.3|0.41";
    QTest::newRow("the same row added on both sides")
        << b << b + ";Н|10|1|2" << "0,1,2,-1" << b + ";Н|10|1|2" << none << b + ";Н|10|1|2";
    QTest::newRow("one key added on both sides, keep mine")
        << b << b + ";Н|10|1|2" << "0,1,2,-1" << b + ";Н|10|5|6" << yes << b + ";Н|10|1|2";
    QTest::newRow("one key added on both sides, keep the file's")
        << b << b + ";Н|10|1|2" << "0,1,2,-1" << b + ";Н|10|5|6" << no << b + ";Н|10|5|6";
    QTest::newRow("one key added on both sides, cancelled")
        << b << b + ";Н|10|1|2" << "0,1,2,-1" << b + ";Н|10|5|6" << int(Dialogs::Cancel)
        << "declined";
    QTest::newRow("deleted here, changed there, keep mine")
        << b << "АС-70/11|110|0.43|0.44;АС-120/19|35|0.249|0.41" << "0,2"
        << "АС-70/11|110|0.43|0.44;АС-120/19|110|0.3|0.427;АС-120/19|35|0.249|0.41" << yes
        << "АС-70/11|110|0.43|0.44;АС-120/19|35|0.249|0.41";
    // Two rows of one key: the second is its place while the first is as
    // read; once the first changed there, an edit of the second asks.
    QTest::newRow("rows of one key, the one before as read")
        << "К|6|1|1;К|6|2|2" << "К|6|1|1;К|6|9|2" << "0,1" << "К|6|1|1;К|6|2|3" << none
        << "К|6|1|1;К|6|9|3";
    QTest::newRow("rows of one key, the one before changed there, keep mine")
        << "К|6|1|1;К|6|2|2" << "К|6|1|1;К|6|9|2" << "0,1" << "К|6|1|5;К|6|2|3" << yes
        << "К|6|1|5;К|6|9|2";
    QTest::newRow("rows of one key, the one before changed there, keep the file's")
        << "К|6|1|1;К|6|2|2" << "К|6|1|1;К|6|9|2" << "0,1" << "К|6|1|5;К|6|2|3" << no
        << "К|6|1|5;К|6|2|3";
    QTest::newRow("rows of one key, one inserted there, keep mine")
        << "К|6|1|1;К|6|2|2" << "К|6|1|1;К|6|9|2" << "0,1" << "К|6|0|0;К|6|1|1;К|6|2|2" << none
        << "К|6|0|0;К|6|1|1;К|6|9|2";
}

void TestTableDoor::keysOfSeveralColumns()
{
    QFETCH(QString, read);
    QFETCH(QString, mine);
    QFETCH(QString, origins);
    QFETCH(QString, file);
    QFETCH(int, answer);
    QFETCH(QString, expected);
    DialogRecorder rec;
    if (answer)
        rec.buttons.enqueue(answer);
    TableDoor door(wires, QVector<int>{0, 1});
    door.setBase(rowsOf(read));
    const ShablonTable mineRows = rowsOf(mine);
    const TableDoor::Outcome out = door.mergeOnto(rowsOf(file), mineRows, originsOf(origins));
    QCOMPARE(rec.count(), answer ? 1 : 0);
    if (expected == "declined") {
        QCOMPARE(out, TableDoor::Outcome::Declined);
        return;
    }
    QCOMPARE(out, TableDoor::Outcome::Merged);
    QCOMPARE(textOf(door.merged()), expected);
    // Each row of mine shows a written row of its key, never two the same.
    QSet<int> places;
    for (int i = 0; i < mineRows.size(); ++i) {
        const int at = door.placeOfMine()[i];
        if (at < 0)
            continue;
        QVERIFY(!places.contains(at));
        places.insert(at);
        QCOMPARE(door.keyOf(door.merged()[at]), door.keyOf(mineRows[i]));
    }
}

// The three steps of a merge, one at a time.
void TestTableDoor::stepsOneAtATime()
{
    DialogRecorder rec;
    TableDoor door(spec, 0);
    door.setBase(rowsOf("1|A|1;2|B|2;3|C|3"));
    // Here: 2 changed, 3 deleted, 4 added. There: 1 renumbered 5 (its
    // cells otherwise as read), 4 added with other cells.
    const ShablonTable mine = rowsOf("1|A|1;2|B|9;4|D|4");
    const ShablonTable now = rowsOf("5|A|1;2|B|2;3|C|3;4|E|7");

    const TableDoor::Match m = door.match(now, mine);
    QCOMPARE(m.org, (QVector<int>{0, 1, -1}));
    QCOMPARE(m.heldBy, (QVector<int>{0, 1, -1}));
    QCOMPARE(m.fileOf, (QVector<int>{int(TableDoor::Gone), 1, 2}));

    TableDoor::Plan p = door.findConflicts(now, mine, m);
    QCOMPARE(p.edits.size(), 1);
    QCOMPARE(p.edits[0].file, 1);
    QCOMPARE(p.deletions, QVector<int>{2});
    QCOMPARE(p.conflicts.size(), 0);
    QCOMPARE(p.clashes.size(), 1);
    QCOMPARE(int(p.clashes[0].kind), int(TableDoor::Clash::Ask));
    QCOMPARE(p.clashes[0].file, 3);

    TableDoor::Answers keepFile;
    keepFile.mineOver = false;
    door.apply(now, mine, m, p, keepFile);
    QCOMPARE(textOf(door.merged()), QString("5|A|1;2|B|9;4|E|7"));
    QCOMPARE(door.placeOfMine(), (QVector<int>{-1, 1, 2}));
    door.apply(now, mine, m, p, TableDoor::Answers());
    QCOMPARE(textOf(door.merged()), QString("5|A|1;2|B|9;4|D|4"));
    QCOMPARE(rec.count(), 0);

    // Asked once, in the words of the file and both rows.
    rec.buttons << Dialogs::No;
    TableDoor::Answers a;
    QVERIFY(door.ask(now, mine, m, p, nullptr, a));
    QCOMPARE(a.mineOver, false);
    QCOMPARE(rec.texts(),
             QStringList{"В файле t.xml после того, как эти данные были прочитаны, появились "
                         "строки с теми же данными, что у строк этого окна:\n"
                         "строка \"4\": в файле уже есть строка \"4\"\n"
                         "Да - записать строки этого окна вместо строк файла, Нет - оставить "
                         "строки файла, Отмена - не сохранять."});
}

// A row the window numbered itself whose number the file took meanwhile is
// written under the next number free on both sides, without a question.
void TestTableDoor::rowNumberedHereTakesTheNextFree()
{
    DialogRecorder rec;
    TableDoor door(spec, 0);
    door.setBase(rowsOf("1|A|1;2|B|2"));
    door.setNumberedHere([](int i) { return i >= 2; });
    const ShablonTable mine = rowsOf("1|A|1;2|B|2;3|Mine|1;4|Mine2|2;9|Mine3|3");
    const ShablonTable now = rowsOf("1|A|1;2|B|2;3|Theirs|5;4|Theirs2|6");
    QCOMPARE(door.mergeOnto(now, mine), TableDoor::Outcome::Merged);
    QCOMPARE(rec.count(), 0);
    QCOMPARE(textOf(door.merged()),
             QString("1|A|1;2|B|2;3|Theirs|5;4|Theirs2|6;10|Mine|1;11|Mine2|2;9|Mine3|3"));
    QCOMPARE(door.renumbered().value("3"), QString("10"));
    QCOMPARE(door.renumbered().value("4"), QString("11"));
    QCOMPARE(door.renumbered().size(), 2);
    QVERIFY(door.renumberedText().endsWith("\n3 -> 10\n4 -> 11"));
    QCOMPARE(door.placeOfMine(), (QVector<int>{0, 1, 4, 5, 6}));
}

// A file that holds none of its rows now (emptied, another table copied
// over it) is no base to merge onto: the whole table goes over it, or
// nothing.
void TestTableDoor::fileWithoutItsRowsAsksForTheWholeTable()
{
    DialogRecorder rec;
    TableDoor door(spec, 0);
    door.setBase(rowsOf(base));
    const ShablonTable mine = rowsOf("1|A|5;2|B|2.00000002;3|C|3.00000003");
    rec.buttons << Dialogs::No;
    QCOMPARE(door.mergeOnto({}, mine), TableDoor::Outcome::Declined);
    QCOMPARE(rec.texts(),
             QStringList{"Файл t.xml не содержит строк этой таблицы: после того, как эти данные "
                         "были прочитаны, он был заменен или очищен. Записать в него всю "
                         "таблицу этого окна?"});
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QCOMPARE(door.mergeOnto({}, mine), TableDoor::Outcome::Merged);
    QCOMPARE(textOf(door.merged()), textOf(mine));
    // A table read empty has nothing there to lose: no question.
    rec.clear();
    TableDoor fresh(spec, 0);
    QCOMPARE(fresh.mergeOnto({}, mine), TableDoor::Outcome::Merged);
    QCOMPARE(textOf(fresh.merged()), textOf(mine));
    QCOMPARE(rec.count(), 0);
}

VELMOR_TEST_MAIN_CORE(TestTableDoor)
#include "tst_tabledoor.moc"
