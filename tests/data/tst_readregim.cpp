/*
 * Feeds small XML files to ReadRegim and checks what its constructor leaves in the public fields.
 * Nodes and Lines elements end up in two groups of parallel vectors, with maps from id to
 * position, a damaged flag and a list of the cells that could not be read as numbers. A test first
 * makes a TestWorkDir, then puts the file there, and only then constructs the reader. Where
 * dialogs are counted, the DialogRecorder also has to exist before the reader, because the reading
 * is over once the constructor returns.
 */
#include "readregim.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>
#include <climits>

// QtTest calls the private slots in the order they are declared. A slot ending in _data is not a
// test of its own: it supplies the rows for the slot of the same name, which then runs once per
// row.
class TestReadRegim : public QObject {
    Q_OBJECT
private slots:
    void readsEngineFile_data();
    void readsEngineFile();
    void missingAndOddAttributes();
    void cutOffFileKeepsCompleteElements();
    void emptyResults_data();
    void emptyResults();
    void numberCells_data();
    void numberCells();
};

namespace {

// Position i must mean the same element in all vectors of a group, so a column absent from an
// element still needs its entry. A failed QCOMPARE returns from this helper only; the test is
// marked as failed, but the caller goes on.
void checkSizes(const ReadRegim& r)
{
    QCOMPARE(r.nNodes, r.nUzl);
    QCOMPARE(r.nLines, r.nVtv);
    for (const QVector<double>* v : {&r.unom, &r.pl, &r.pg, &r.ql, &r.qg, &r.u, &r.s, &r.WPxx,
                                     &r.WQxx, &r.dPxx, &r.dQxx})
        QCOMPARE(v->size(), r.nUzl);
    QCOMPARE(r.name.size(), r.nUzl);
    QCOMPARE(r.id.size(), r.nUzl);
    QCOMPARE(r.tip_uzl.size(), r.nUzl);
    for (const QVector<double>* v : {&r.unomV, &r.ptk1, &r.qtk1, &r.tok1, &r.dp, &r.dq, &r.qvl,
                                     &r.duvl, &r.kz, &r.wdp, &r.wdq, &r.wptk, &r.wqtk})
        QCOMPARE(v->size(), r.nVtv);
    QCOMPARE(r.nameV.size(), r.nVtv);
    QCOMPARE(r.idV.size(), r.nVtv);
    QCOMPARE(r.Node1.size(), r.nVtv);
    QCOMPARE(r.Node2.size(), r.nVtv);
}

} // namespace

// The current file and an archived copy (no extension, in "regim/") read alike.
void TestReadRegim::readsEngineFile_data()
{
    // The path, relative to the work directory, under which the same fixture is stored. The second
    // row also puts a space and Cyrillic letters into the path.
    QTest::addColumn<QString>("as");
    QTest::newRow("current") << "regim.xml";
    QTest::newRow("archived") << "regim/зима 2024";
}

void TestReadRegim::readsEngineFile()
{
    QFETCH(QString, as);
    TestWorkDir wd;
    // Checked at once, because a file that is not there reads as an empty, undamaged result, and
    // the failure would otherwise show up only as wrong counts.
    QVERIFY(wd.copyFixture("regim/regim.xml", as));
    DialogRecorder rec;
    ReadRegim r(Velmor_PATH + as);
    QCOMPARE(rec.dialogs.size(), 0);
    QVERIFY(!r.damaged);
    QCOMPARE(r.nUzl, 4);
    QCOMPARE(r.nVtv, 3);
    checkSizes(r);

    // A node number is read as the whole number it is, as every table has it.
    QCOMPARE(r.id, (QVector<QString>{"1", "2", "3", "4"}));
    // A "<" cannot stand raw in an attribute value, so this name also shows that XML entities are
    // decoded.
    QCOMPARE(r.name[1], QString("ПС \"Заречная\" <35>"));
    QCOMPARE(r.tip_uzl, (QVector<int>{-2, 1, 0, 0}));
    QCOMPARE(r.unom, (QVector<double>{110, 35, 15, 10}));
    QCOMPARE(r.u, (QVector<double>{115.0, 36.2, 14.612, 0}));
    // The angle is stored in degrees and taken as it stands.
    QCOMPARE(r.s, (QVector<double>{0, -2.35, -95.07, 0}));
    QCOMPARE(r.pg, (QVector<double>{30.37, 5.0, 0, 0}));
    QCOMPARE(r.qg, (QVector<double>{14.1, 3.4, 0, 0}));
    QCOMPARE(r.pl, (QVector<double>{0, 12.5, 17.4, 0}));
    QCOMPARE(r.ql, (QVector<double>{0, 6.25, 8.1, 0}));
    QCOMPARE(r.dPxx, (QVector<double>{0.0282, 0, 0, 0}));
    QCOMPARE(r.dQxx, (QVector<double>{0.19, 0, 0, 0}));
    QCOMPARE(r.WPxx, (QVector<double>{20.98, 0, 0, 0}));
    QCOMPARE(r.WQxx, (QVector<double>{141, 0, 0, 0}));
    // The map leads from id text to vector position, so node "3" is at 2. The default -1 is no
    // position, which keeps a missing key from passing as one.
    QCOMPARE(r.uzlIndex.value("3", -1), 2);
    QVERIFY(!r.uzlIndex.contains("03"));

    QCOMPARE(r.idV, (QVector<QString>{"101", "T7", "L9"}));
    QCOMPARE(r.nameV[1], QString("Т-1 35/15"));
    QCOMPARE(r.Node1, (QVector<QString>{"1", "2", "4"}));
    // L9 has no second end, yet it stays a full entry with an empty text and counts towards nVtv.
    QCOMPARE(r.Node2, (QVector<QString>{"2", "3", ""}));
    // Nodes and lines both have a column called unom; the value of a line goes to unomV, apart
    // from the one of a node.
    QCOMPARE(r.unomV, (QVector<double>{110, 35, 10}));
    QCOMPARE(r.ptk1, (QVector<double>{30.37, -17.8, 0}));
    QCOMPARE(r.qtk1, (QVector<double>{14.1, -8.45, 0}));
    QCOMPARE(r.tok1, (QVector<double>{168.1, 314.3, 0}));
    QCOMPARE(r.dp, (QVector<double>{0.41234, 0.4, 0}));
    QCOMPARE(r.dq, (QVector<double>{1.237, 2.1, 0}));
    QCOMPARE(r.qvl, (QVector<double>{0.8, 0, 0}));
    QCOMPARE(r.duvl, (QVector<double>{3.4, -1.2, 0}));
    QCOMPARE(r.kz, (QVector<double>{0.42, 0.79, 0}));
    QCOMPARE(r.wptk, (QVector<double>{22595.3, 0, 0}));
    QCOMPARE(r.wqtk, (QVector<double>{10490, 0, 0}));
    QCOMPARE(r.wdp, (QVector<double>{306.781, 0, 0}));
    QCOMPARE(r.wdq, (QVector<double>{920.3, 0, 0}));
    QCOMPARE(r.vtvIndex.value("T7", -1), 1);
}

void TestReadRegim::missingAndOddAttributes()
{
    TestWorkDir wd({"regim/quirks.xml"});
    ReadRegim r(wd.file("regim/quirks.xml"));
    QVERIFY(!r.damaged);
    QCOMPARE(r.nUzl, 5);
    QCOMPARE(r.nVtv, 3);
    checkSizes(r);

    // Kinds are counted separately, in file order, nested or not.
    QCOMPARE(r.id, (QVector<QString>{"5", "", "", "5", "7"}));
    QCOMPARE(r.idV, (QVector<QString>{"A", "B", "A"}));
    // A fraction or a code past int is no node type: 0, and named.
    QCOMPARE(r.tip_uzl, (QVector<int>{0, 0, 0, 0, 0}));
    // Not a number, or not a finite one, reads as 0 and is named.
    QCOMPARE(r.u, (QVector<double>{0, 10.4, 6.3, 110.5, 0}));
    // Names that differ from a column by case stand for it: named.
    QCOMPARE(r.nodeBad, (QVector<char>{1, 1, 1, 0, 1}));
    // The flag belongs to the element, not to the cell: the line at position 2 has two unreadable
    // cells and still just a 1. The line at 0 has the same id "A" but keeps its 0.
    QCOMPARE(r.lineBad, (QVector<char>{0, 0, 1}));
    // Joining row, column and text lets one comparison check content and order together. Entries
    // follow the file, so those of a line stand between those of nodes, and an empty id leaves two
    // spaces in a row.
    QStringList named;
    for (const BadNumber& b : r.bad)
        named << b.row + " " + b.column + "=" + b.text;
    QCOMPARE(named, (QStringList{"узел 5 tip_uzl=-2.7", "узел 5 u=abc", "узел  tip_uzl=1.9",
                                 "узел  ID=6", "узел  Name=не читается", "узел  TIP_UZL=1",
                                 "ветвь A ptk1=nan", "ветвь A qtk1=inf",
                                 "узел 7 tip_uzl=99999999999"}));
    QCOMPARE(r.bad.first().file, QString("regim/quirks.xml"));
    QCOMPARE(r.s[0], 12.5);
    QCOMPARE(r.pl[1], 2.0);
    QCOMPARE(r.ptk1, (QVector<double>{1.5, 0, 0}));
    QCOMPARE(r.qtk1[2], 0.0);
    // An unreadable cell costs only its own value: this line lost ptk1 and qtk1 but keeps kz.
    QCOMPARE(r.kz[2], 0.25);
    // Names match with case: the capitalised ones are not read.
    QCOMPARE(r.name[2], QString());
    QCOMPARE(r.name[3], QString("повтор"));
    // No "id", no key; a repeated id points at the later entry.
    QCOMPARE(r.uzlIndex.keys(), (QList<QString>{"5", "7"}));
    // Id "5" is at positions 0 and 3. The earlier node stays in the vectors but can be reached by
    // position only.
    QCOMPARE(r.uzlIndex["5"], 3);
    QCOMPARE(r.vtvIndex["A"], 2);
    QCOMPARE(r.vtvIndex["B"], 1);
    QCOMPARE(r.Node1[1], QString("5"));
    QCOMPARE(r.dp[1], 0.01);
    QCOMPARE(r.nameV[0], QString("первая"));
}

void TestReadRegim::cutOffFileKeepsCompleteElements()
{
    TestWorkDir wd({"regim/cut.xml"});
    DialogRecorder rec;
    ReadRegim r(wd.file("regim/cut.xml"));
    // A cut-off file raises no dialog here. The damaged flag is the only signal, so code using the
    // reader has to look at it.
    QCOMPARE(rec.dialogs.size(), 0);
    QVERIFY(r.damaged);
    QCOMPARE(r.nUzl, 2);
    QCOMPARE(r.nVtv, 1);
    // Matters most after a break: an element that was only half read must not have lengthened some
    // vectors and not others.
    checkSizes(r);
    QCOMPARE(r.id, (QVector<QString>{"1", "2"}));
    QCOMPARE(r.s[1], -2.35);
    QCOMPARE(r.pl[1], 12.5);
    QCOMPARE(r.ptk1[0], 30.37);
    QCOMPARE(r.Node2[0], QString("2"));
}

void TestReadRegim::emptyResults_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("root only")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<estimated_regim created=\"01.03.2024 10:15:00\" "
                      "modeling_authority=\"VESKA-14\"/>\n");
}

void TestReadRegim::emptyResults()
{
    QFETCH(QByteArray, content);
    TestWorkDir wd;
    if (!content.isEmpty())
        wd.write("regim.xml", content);
    DialogRecorder rec;
    ReadRegim r(Velmor_PATH + "regim.xml");
    QCOMPARE(rec.dialogs.size(), 0);
    QCOMPARE(r.nUzl, 0);
    QCOMPARE(r.nVtv, 0);
    // Neither a missing file nor a bare root counts as damage, so these fields do not tell the two
    // apart.
    QVERIFY(!r.damaged);
    checkSizes(r);
    QVERIFY(r.uzlIndex.isEmpty() && r.vtvIndex.isEmpty());
}

// Every number column of both element kinds, in the current file and in an
// archived copy: a comma is the point, anything else is named with file,
// element and column, and only its own element loses its values.
void TestReadRegim::numberCells_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("elem");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value"); // NaN: named
    const QStringList nodeCols = {"unom", "u", "s", "pg", "qg", "pl", "ql",
                                  "dPxx", "dQxx", "WPxx", "WQxx", "tip_uzl"};
    const QStringList lineCols = {"unom", "ptk1", "qtk1", "tok1", "dp", "dq", "qvl",
                                  "duvl", "kz", "wptk", "wqtk", "wdp", "wdq"};
    // NaN serves as the mark for "must be named". It has to be tested with qIsNaN, since NaN does
    // not compare equal even to itself.
    const double bad = qQNaN();
    // 1e999 overflows a double, while 1e308 is still finite. Both are expected to be named, so
    // being finite is not enough for a value to be accepted.
    const QVector<QPair<QString, double>> texts = {
        {"114,06", 114.06}, {"x", bad}, {"nan", bad}, {"1e999", bad}, {"1e308", bad}};
    for (const QString& file : {QString("regim.xml"), QString("regim/bad")}) {
        for (const QString& c : nodeCols)
            for (const auto& t : texts) {
                // A node type is a whole number: the comma's fraction is named.
                const double v = c == "tip_uzl" && !qIsNaN(t.second) ? bad : t.second;
                // Two files, 12 node and 13 line columns and 5 texts give 250 rows; the single row
                // after the loops makes 251.
                QTest::addRow("%s Nodes %s %s", qPrintable(file), qPrintable(c), qPrintable(t.first))
                    << file << "Nodes" << c << t.first << v;
            }
        for (const QString& c : lineCols)
            for (const auto& t : texts)
                QTest::addRow("%s Lines %s %s", qPrintable(file), qPrintable(c), qPrintable(t.first))
                    << file << "Lines" << c << t.first << t.second;
    }
    // The counterpart of "114,06" in this column: the fraction after the comma is zero, so the
    // value is whole and reads as -2.
    QTest::newRow("node type with comma, whole") << "regim.xml" << "Nodes" << "tip_uzl" << "-2,0" << -2.0;
}

void TestReadRegim::numberCells()
{
    QFETCH(QString, file);
    QFETCH(QString, elem);
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(double, value);
    TestWorkDir wd;
    const bool node = elem == "Nodes";
    QString nodes = "  <Nodes id=\"1\" name=\"А\" unom=\"110\" u=\"115.5\"/>\n"
                    "  <Nodes id=\"3\" name=\"Б\" unom=\"110\" u=\"112.25\" pl=\"5\"/>\n";
    QString lines = "  <Lines id=\"L1\" Node1=\"1\" Node2=\"3\" unom=\"110\" ptk1=\"5.5\"/>\n"
                    "  <Lines id=\"L2\" Node1=\"3\" Node2=\"1\" unom=\"110\" ptk1=\"-5.5\"/>\n";
    // The spoilt cell stands on the second element of its kind.
    const QString spoilt = QString(" %1=\"%2\"/>").arg(column, text);
    if (node) {
        // The last "/>" closes the second element. Replacing it puts the new attribute at the end
        // of that element and closes it again.
        const int at = nodes.lastIndexOf("/>");
        nodes.replace(at, 2, spoilt);
    } else {
        const int at = lines.lastIndexOf("/>");
        lines.replace(at, 2, spoilt);
    }
    // A repeated attribute is no XML: drop the original of a spoilt one.
    for (QString* part : {&nodes, &lines}) {
        // The text ends in a line break, so the split gives the two elements and an empty string.
        // rows[1] is the second element, and the join restores the final break.
        QStringList rows = part->split('\n');
        QString& last = rows[1];
        // The leading space and the opening quote make this match a whole attribute name, so "u"
        // does not hit unom.
        const QString key = " " + column + "=\"";
        // Two hits mean the original and the appended cell, and the first hit is the original. For
        // column u with text "x", the 11 characters of u="112.25" with its leading space go and
        // u="x" stays. The other kind of element has at most one hit and is left alone.
        if (last.count(key) == 2)
            last.remove(last.indexOf(key), last.indexOf('"', last.indexOf(key) + key.size()) + 1
                                               - last.indexOf(key));
        *part = rows.join('\n');
    }
    wd.write(file, ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<estimated_regim>\n" + nodes + lines
                    + "</estimated_regim>\n").toUtf8());
    DialogRecorder rec;
    ReadRegim r(Velmor_PATH + file);
    QCOMPARE(rec.dialogs.size(), 0);
    QCOMPARE(r.nUzl, 2);
    QCOMPARE(r.nVtv, 2);
    checkSizes(r);
    // The other element of the kind and the other kind keep their values.
    QCOMPARE(r.u[0], 115.5);
    QCOMPARE(r.ptk1[0], 5.5);
    QVERIFY(r.nodeOk(0) && r.lineOk(0));
    if (!qIsNaN(value)) {
        // value(0) gives a default entry when the list is empty, which is the passing case here;
        // first() would need an element.
        QVERIFY2(r.bad.isEmpty(), qPrintable(badNumberLine(r.bad.value(0))));
        QVERIFY(r.nodeOk(1) && r.lineOk(1));
        // tip_uzl is a vector of int and cannot join the choice among double vectors below. In
        // those chains the last name stands without a test of its own, so a new column needs its
        // own arm.
        if (node && column == "tip_uzl")
            QCOMPARE(r.tip_uzl[1], int(value));
        else if (node)
            QCOMPARE((column == "unom" ? r.unom : column == "u" ? r.u : column == "s" ? r.s
                      : column == "pg" ? r.pg : column == "qg" ? r.qg : column == "pl" ? r.pl
                      : column == "ql" ? r.ql : column == "dPxx" ? r.dPxx : column == "dQxx" ? r.dQxx
                      : column == "WPxx" ? r.WPxx : r.WQxx)[1], value);
        else
            QCOMPARE((column == "unom" ? r.unomV : column == "ptk1" ? r.ptk1 : column == "qtk1" ? r.qtk1
                      : column == "tok1" ? r.tok1 : column == "dp" ? r.dp : column == "dq" ? r.dq
                      : column == "qvl" ? r.qvl : column == "duvl" ? r.duvl : column == "kz" ? r.kz
                      : column == "wptk" ? r.wptk : column == "wqtk" ? r.wqtk : column == "wdp" ? r.wdp
                      : r.wdq)[1], value);
        return;
    }
    // One spoilt cell gives exactly one entry, so an attribute must not be reported twice.
    QCOMPARE(r.bad.size(), 1);
    const BadNumber& b = r.bad.first();
    // The entry holds the path relative to Velmor_PATH, such as "regim/bad", although the reader
    // was given the full one.
    QCOMPARE(b.file, file);
    QCOMPARE(b.row, node ? QString("узел 3") : QString("ветвь L2"));
    QCOMPARE(b.column, column);
    QCOMPARE(b.text, text);
    // Node and line flags are separate: a spoilt node at position 1 leaves the line at position 1
    // usable, and the other way round.
    QVERIFY(node ? !r.nodeOk(1) && r.lineOk(1) : r.nodeOk(1) && !r.lineOk(1));
    QVERIFY(badNumberLine(b).contains(file));
}

// The .moc include has to come after the class: Q_OBJECT is used in a .cpp file, and the code moc
// generates needs the full declaration.
VELMOR_TEST_MAIN_CORE(TestReadRegim)
#include "tst_readregim.moc"
