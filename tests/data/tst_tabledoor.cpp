// The save door of the working tables: what one side changed, added and
// deleted since it read a table goes onto the file as another side left it;
// rows are found by key or by place; a cell or row changed on both sides
// asks, and each answer keeps its side.

#include "tabledoor.h"
#include "testsupport.h"
#include "vocabulary.h"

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

VELMOR_TEST_MAIN_CORE(TestTableDoor)
#include "tst_tabledoor.moc"
