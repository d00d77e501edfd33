/*
 * Drives the CDlgRegim window through child widgets found by object name, then compares table
 * texts, brushes, recorded dialogs and files on disk with expected values. Most tests prepare a
 * TestWorkDir, start a DialogRecorder and then open a window on a regime file, so messages raised
 * while opening are recorded too. Answers go into rec.buttons before the click that asks for them.
 * The window's current node links its two tables: choosing a row, a search hit or a branch's far
 * end changes it and refills the branch table. The tests of "Базовый" follow values from the
 * regime file into uzl.xml, and where saving is refused they check that uzl.xml is byte for byte
 * the same and no uzl.bak has appeared.
 */
#include "cdlgregim.h"
#include "nettables.h"
#include "safefile.h"
#include "tablestore.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

namespace {

// The lookup depends on the object name. findChild gives null for an unknown name and the callers
// use the pointer unchecked, so renaming the widget stops the tests with a crash, not a failed
// comparison.
QTableWidget* nodes(CDlgRegim& w)
{
    return w.findChild<QTableWidget*>("NodesTbl");
}

QTableWidget* lines(CDlgRegim& w)
{
    return w.findChild<QTableWidget*>("LineTbl");
}

// Reads hidden columns as well. A cell without an item gives "-", which keeps it apart from an
// item whose text is empty.
QStringList rowTexts(QTableWidget* t, int row)
{
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        out << (t->item(row, c) ? t->item(row, c)->text() : QString("-"));
    return out;
}

QStringList column(QTableWidget* t, int c)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << t->item(r, c)->text();
    return out;
}

// A brush that was never set also returns a colour, so this suits cells that are expected to be
// painted. Use plain() for unpainted ones.
QColor background(QTableWidget* t, int row, int c)
{
    return t->item(row, c)->background().color();
}

// Tells a cell with no brush from one painted white: both look alike on screen, but the tests
// expect one or the other.
bool plain(QTableWidget* t, int row, int c)
{
    return t->item(row, c)->background().style() == Qt::NoBrush;
}

// Typing and clicking are one step. The window remembers the last text, so calling this again with
// the same text asks for the next hit.
void find(CDlgRegim& w, const QString& text)
{
    w.findChild<QLineEdit*>("LineFind")->setText(text);
    w.findChild<QPushButton*>("FindButton")->click();
}

// Gives -1 for no selection, for several ranges and for a range of more than one row. The result
// is a position in the table as sorted now, not a node number.
int selectedRow(QTableWidget* t)
{
    const QList<QTableWidgetSelectionRange> r = t->selectedRanges();
    return r.size() == 1 && r[0].rowCount() == 1 ? r[0].topRow() : -1;
}

} // namespace

// Qt Test runs each private slot as a test, apart from init() and the _data slots, which supply
// the rows for the test of the same name.
class TestRegim : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row. The hook is shared by all SafeFile users, and
    // baseBusyOncePerClick installs one that refers to its local list, so it must be gone before
    // the next test, even when that test ended early on a failed check.
    void init() { SafeFile::setFailHook(nullptr); }
    void nodeTable();
    void branchesOfNode();
    void sameNodeTwiceAndSortedTable();
    void search();
    void goToAdjacentNode();
    void emptyRegimes_data();
    void emptyRegimes();
    void archiveAndDeleteThroughMainWindow();
    void baseRegime();
    void baseRegimeDeclined();
    void baseBusyOncePerClick();
    void baseFromArchivedRegime();
    void baseRefusesDamagedInput_data();
    void baseRefusesDamagedInput();
    void baseWithoutNodeTable();
    void otherFileShown();
    void baseOfAnotherNetwork_data();
    void baseOfAnotherNetwork();
    void baseMatchingNoNode();
    void spoiltCells_data();
    void spoiltCells();
    void shownAndSortedAsWritten();
};

// Checks the node table cell by cell against a fixture of five nodes: first the texts, then the
// limits that choose a colour.
void TestRegim::nodeTable()
{
    TestWorkDir wd({"results/regim.xml"});
    DialogRecorder rec;
    CDlgRegim w(wd.file("results/regim.xml"), nullptr);
    QCOMPARE(w.windowTitle(), QString("Просмотр потокораспределения текущего режима"));
    QVERIFY(!w.isArxiv());
    // With this attribute close() also deletes the window. Windows on the stack are therefore
    // never closed here, and the tests that call close() create theirs with new.
    QVERIFY(w.testAttribute(Qt::WA_DeleteOnClose));
    QTableWidget* t = nodes(w);
    QCOMPARE(t->rowCount(), 5);
    // Hidden columns keep their items, so rowTexts still returns column 1 here, and column(l, 0)
    // can identify branches in the tests below.
    QVERIFY(t->isColumnHidden(1));
    QVERIFY(lines(w)->isColumnHidden(0));
    QCOMPARE(t->horizontalHeaderItem(11)->text(), QString("Qxx"));
    QCOMPARE(rowTexts(t, 0), (QStringList{"1", "-2", "ПС Северная 110", "110.0", "115.00", "0.0",
                                         "0.00", "0.00", "30.4", "14.10", "0.0283", "0.19"}));
    QCOMPARE(rowTexts(t, 2), (QStringList{"3", "0", "РП-15", "15.0", "12.60", "-95.1", "17.40",
                                         "8.10", "0.0", "0.00", "0.0000", "0.00"}));
    QCOMPARE(column(t, 0), (QStringList{"1", "2", "3", "4", "5"}));

    // Voltage out of 0.85..1.15 of nominal, angle beyond 90 degrees.
    QVERIFY(plain(t, 0, 4));
    // The nominal voltage of this node is 35, and 35 * 1.15 = 40.25.
    QCOMPARE(background(t, 1, 4), QColor(Qt::red));   // 41 > 40.25
    // The nominal voltage is 15.0 here, and 15 * 0.85 = 12.75.
    QCOMPARE(background(t, 2, 4), QColor(Qt::cyan));  // 12.6 < 12.75
    // Both limits are multiples of the nominal voltage, so with 0 they are 0 as well and 6.30 lies
    // above the upper one.
    QCOMPARE(background(t, 4, 4), QColor(Qt::red));   // nominal 0
    // The sign of the angle does not matter: -95.1 here and 91.0 in the next row are both marked.
    QCOMPARE(background(t, 2, 5), QColor(Qt::yellow));
    QCOMPARE(background(t, 3, 5), QColor(Qt::yellow));
    QVERIFY(plain(t, 4, 5));                          // exactly -90
    // Powers: the colour of the node type, white where 0.
    QCOMPARE(background(t, 0, 8), QColor(255, 160, 122));
    // The power is 0.00, so white replaces the type colour that column 8 of the same row has.
    QCOMPARE(background(t, 0, 6), QColor(Qt::white));
    QCOMPARE(background(t, 1, 6), QColor(0, 255, 127));
    QCOMPARE(background(t, 1, 9), QColor(0, 255, 127));
    // White again, but for another reason: the value is 8.10 and white is the colour of this
    // node's type.
    QCOMPARE(background(t, 2, 7), QColor(255, 255, 255));
    // Column 10 holds 0.0283 and still has no brush, so the type colour does not reach it.
    QVERIFY(plain(t, 0, 10));
    QCOMPARE(rec.count(), 0);

    // The path alone decides between current and archived regime. This file need not exist for the
    // flag and the title, which ends with the full path.
    CDlgRegim arx(wd.file("regim/none"), nullptr);
    QVERIFY(arx.isArxiv());
    QCOMPARE(arx.windowTitle(), "Просмотр потокораспределения архивного режима " + wd.file("regim/none"));
}

// Moves from node to node and checks that each branch is described from the current node's side:
// far end, sign of the flows and colours.
void TestRegim::branchesOfNode()
{
    TestWorkDir wd({"results/regim.xml"});
    DialogRecorder rec;
    CDlgRegim w(wd.file("results/regim.xml"), nullptr);
    QTableWidget* l = lines(w);
    // Row 0 is listed at start.
    QCOMPARE(w.currentNode(), QString("1"));
    QCOMPARE(l->rowCount(), 1);
    QCOMPARE(rowTexts(l, 0), (QStringList{"101", "ВЛ 110 1-2", "2", "ПС Заречная", "30.37", "14.10",
                                         "169", "0.4123", "1.24", "3.4", "0.42"}));
    // The far end's number is shown in blue, and a click on it leads to that node, as
    // goToAdjacentNode checks.
    QCOMPARE(l->item(0, 2)->foreground().color(), QColor(Qt::blue));
    QCOMPARE(background(l, 0, 9), QColor(Qt::red));
    QCOMPARE(background(l, 0, 10), QColor(Qt::white));

    // Node 2: start of T7, end of 101 and L9, whose flows turn round.
    emit nodes(w)->cellClicked(1, 5);
    QCOMPARE(w.currentNode(), QString("2"));
    QCOMPARE(column(l, 0), (QStringList{"101", "T7", "L9"}));
    QCOMPARE(column(l, 2), (QStringList{"1", "3", "5"}));
    QCOMPARE(column(l, 3), (QStringList{"ПС Северная 110", "РП-15", "Узел 5"}));
    QCOMPARE(column(l, 4), (QStringList{"-30.37", "-17.80", "-1.25"}));
    QCOMPARE(column(l, 5), (QStringList{"-14.10", "-8.45", "-0.50"}));
    QCOMPARE(column(l, 6), (QStringList{"169", "314", "12"}));
    // The sign counts in this column, unlike in the node angles: -1.2 stays white although its
    // size is above 1.0.
    QCOMPARE(background(l, 1, 9), QColor(Qt::white));   // -1.2
    QCOMPARE(background(l, 2, 9), QColor(Qt::yellow));  // 1.5
    QCOMPARE(background(l, 1, 10), QColor(Qt::yellow)); // 0.79
    QCOMPARE(background(l, 2, 10), QColor(Qt::red));    // 0.9
    // Refilling the branch table must not leave a cell selected.
    QVERIFY(l->selectedItems().isEmpty());

    // A line from the node to itself is listed once, as from its start.
    emit nodes(w)->cellClicked(2, 0);
    // S3 has node 3 at both ends. Matching each end separately would list it twice, the second
    // time with its flow turned round.
    QCOMPARE(column(l, 0), (QStringList{"T7", "S3"}));
    QCOMPARE(column(l, 4), (QStringList{"17.80", "0.50"}));
    QCOMPARE(column(l, 2), (QStringList{"2", "3"}));
    // The limits themselves still count as normal, so the comparison must be strict: 1.0 is white
    // while 1.5 is yellow.
    QCOMPARE(background(l, 1, 9), QColor(Qt::white));   // exactly 1.0
    QCOMPARE(background(l, 1, 10), QColor(Qt::white)); // exactly 0.5

    emit nodes(w)->cellClicked(3, 0);
    // Node 4 has no branches, so the rows of the node shown before must be removed.
    QCOMPARE(l->rowCount(), 0);
    // A row that does not exist changes nothing.
    emit nodes(w)->cellClicked(9, 0);
    // The table has five rows, so row 9 is out of range and node 4 stays current.
    QCOMPARE(w.currentNode(), QString("4"));
}

// Covers two things that depend on the window's state: a click on the node already current, and
// clicks after the user has changed the row order.
void TestRegim::sameNodeTwiceAndSortedTable()
{
    TestWorkDir wd({"results/regim.xml"});
    DialogRecorder rec;
    CDlgRegim w(wd.file("results/regim.xml"), nullptr);
    QTableWidget* t = nodes(w);
    QTableWidget* l = lines(w);
    // Emptying the table by hand makes a refill visible: if the click listed the branches again, a
    // row would come back.
    l->setRowCount(0);
    emit t->cellClicked(0, 0);
    QCOMPARE(l->rowCount(), 0); // the node already listed: nothing is done

    // The user sorts by voltage, descending: rows stay whole.
    t->horizontalHeader()->setSortIndicator(4, Qt::DescendingOrder);
    // The voltages in the fixture fall from node 1 to node 5, so the descending order equals the
    // file order.
    QCOMPARE(column(t, 0), (QStringList{"1", "2", "3", "4", "5"}));
    QCOMPARE(column(t, 4), (QStringList{"115.00", "41.00", "12.60", "10.20", "6.30"}));
    t->sortByColumn(4, Qt::AscendingOrder);
    // Number, name and voltage must move together. If cells changed while sorting was still moving
    // rows, the names below would no longer fit the numbers.
    QCOMPARE(column(t, 0), (QStringList{"5", "4", "3", "2", "1"}));
    QCOMPARE(column(t, 2), (QStringList{"Узел 5", "Тупик", "РП-15", "ПС Заречная", "ПС Северная 110"}));
    emit t->cellClicked(3, 0);
    // Row 3 is node 2 after the ascending sort but node 4 in the file. The window must take the
    // number from the row clicked, not use the row as an index into the file's nodes.
    QCOMPARE(w.currentNode(), QString("2"));
    QCOMPARE(l->rowCount(), 3);
    // Numbers sort as numbers.
    t->sortByColumn(5, Qt::AscendingOrder);
    // As text the order would be -2.4, -90.0, -95.1, 0.0, 91.0.
    QCOMPARE(column(t, 5), (QStringList{"-95.1", "-90.0", "-2.4", "0.0", "91.0"}));
}

// The search has a memory: the same text continues below the last hit, while a different text
// starts again from the top.
void TestRegim::search()
{
    TestWorkDir wd({"results/regim.xml"});
    DialogRecorder rec;
    CDlgRegim w(wd.file("results/regim.xml"), nullptr);
    QTableWidget* t = nodes(w);
    find(w, "ПС");
    // A new text includes the first row in the search, although that row's node is already
    // current.
    QCOMPARE(selectedRow(t), 0);
    find(w, "ПС");
    QCOMPARE(selectedRow(t), 1);
    // A hit does more than select the row: its node becomes current, as after a click.
    QCOMPARE(w.currentNode(), QString("2"));
    // No further hit: nothing changes, and the search does not wrap.
    find(w, "ПС");
    QCOMPARE(selectedRow(t), 1);
    find(w, "ПС");
    QCOMPARE(selectedRow(t), 1);
    // Case counts; a number is found too.
    find(w, "пс");
    // No row contains the lower-case text, and the earlier selection stays.
    QCOMPARE(selectedRow(t), 1);
    find(w, "5");
    // Row 0 shows 115.00 as its voltage and is still passed over, so that column is not searched.
    // The hit here is the name РП-15, and the next one is node 5.
    QCOMPARE(selectedRow(t), 2); // a new text starts from the top
    find(w, "5");
    QCOMPARE(selectedRow(t), 4);

    // The empty text is in every row and starts as the remembered one.
    CDlgRegim e(wd.file("results/regim.xml"), nullptr);
    // The new window has its own remembered text, which is empty. The first click thus counts as a
    // repeat and goes on from row 0 to row 1, and after the last row the selection stays at 4.
    QList<int> rows;
    for (int i = 0; i < 6; ++i) {
        find(e, QString());
        rows << selectedRow(nodes(e));
    }
    QCOMPARE(rows, (QList<int>{1, 2, 3, 4, 4, 4}));
}

// Follows a branch to its far end by clicking the far end's cells in the branch table.
void TestRegim::goToAdjacentNode()
{
    TestWorkDir wd({"results/regim.xml"});
    DialogRecorder rec;
    CDlgRegim w(wd.file("results/regim.xml"), nullptr);
    QTableWidget* l = lines(w);
    // Column 1 is the branch's own name and leads nowhere. Columns 2 and 3, the far end's number
    // and name, do.
    emit l->cellClicked(0, 1);
    QCOMPARE(w.currentNode(), QString("1"));
    emit l->cellClicked(0, 3);
    QCOMPARE(w.currentNode(), QString("2"));
    // The jump also selects the row in the node table, so that both tables agree on the current
    // node.
    QCOMPARE(selectedRow(nodes(w)), 1);
    QCOMPARE(l->rowCount(), 3);
    // Row 1 now belongs to node 2's list and is T7, whose far end is node 3. The click must be
    // read against the refilled table.
    emit l->cellClicked(1, 2);
    QCOMPARE(w.currentNode(), QString("3"));
    QCOMPARE(selectedRow(nodes(w)), 2);
}

// Covers regimes that leave the branch table empty.
void TestRegim::emptyRegimes_data()
{
    QTest::addColumn<QByteArray>("content");
    // Empty content tells the test to write no file at all.
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("nodes only") << QByteArray("<r><Nodes id=\"1\" name=\"a\"/><Nodes id=\"2\"/></r>");
}

void TestRegim::emptyRegimes()
{
    QFETCH(QByteArray, content);
    TestWorkDir wd;
    DialogRecorder rec;
    if (!content.isEmpty())
        wd.write("regim.xml", content);
    CDlgRegim w(wd.file("regim.xml"), nullptr);
    QCOMPARE(nodes(w)->rowCount(), content.isEmpty() ? 0 : 2);
    QCOMPARE(lines(w)->rowCount(), 0);
    // In the "missing" case row 1 does not exist, in the other it is a node without branches.
    // Neither may add a row or fail.
    emit nodes(w)->cellClicked(1, 0);
    QCOMPARE(lines(w)->rowCount(), 0);
    // Neither an absent file nor absent attributes are reported when the window opens.
    QCOMPARE(rec.count(), 0);
}

// The window does not open the file dialogs itself here: its buttons send signals with the paths,
// and the spies capture the arguments.
void TestRegim::archiveAndDeleteThroughMainWindow()
{
    TestWorkDir wd({"results/regim.xml"});
    DialogRecorder rec;
    CDlgRegim w(wd.file("regim/old"), nullptr);
    QSignalSpy save(&w, &CDlgRegim::signalFileDlg);
    QSignalSpy del(&w, &CDlgRegim::signalFileDelDlg);
    w.findChild<QPushButton*>("SaveButton")->click();
    w.findChild<QPushButton*>("DelButton")->click();
    // The current regime is archived, also from an archived regime's window.
    QCOMPARE(save.count(), 1);
    // The source is regim.xml in the work directory although the window was opened on regim/old.
    // The folder carries its trailing slash.
    QCOMPARE(save[0], (QVariantList{0, wd.file("regim/"), wd.file("regim.xml")}));
    QCOMPARE(del.count(), 1);
    QCOMPARE(del[0], (QVariantList{wd.file("regim/")}));
}

// Follows a successful save: question, backup, new values in the matching nodes, and everything
// else kept.
void TestRegim::baseRegime()
{
    TestWorkDir wd({"results/regim.xml", "results/uzl.xml"});
    // The table that "Базовый" changes lies in the root of the work directory, so the fixture is
    // copied there and the one in results/ stays as a reference.
    wd.write("uzl.xml", wd.read("results/uzl.xml"));
    const QByteArray before = wd.read("uzl.xml");
    DialogRecorder rec;
    CDlgRegim w(wd.file("results/regim.xml"), nullptr);
    // The answer must be queued before the click, because the question is asked while the click is
    // handled.
    rec.buttons << Dialogs::Yes;
    w.findChild<QPushButton*>("BaseButton")->click();
    QCOMPARE(rec.texts(), (QStringList{"Сохранить режим в качестве базового?",
                                       "Данные режима сохранены в информации об узлах"}));
    QCOMPARE(rec.titles(), (QStringList{"Сохранение", "Информация"}));
    // The question defaults to No, so pressing Enter by habit does not overwrite the table.
    QCOMPARE(rec.dialogs[0].defaultButton, int(Dialogs::No));
    // The backup holds the table exactly as it was before the save.
    QCOMPARE(wd.read("uzl.bak"), before);

    const ShablonTable t = ReadShablonXML("uzl", attrUzl, "Node");
    QCOMPARE(t.size(), 4);
    // Columns 5 to 9 take the voltage with two decimals and four powers with four. The node table
    // shows 30.4 where 30.3700 is saved, so the values come from the regime and not from the
    // rounded cells.
    QCOMPARE(t[0].mid(5, 5), (QStringList{"115.00", "0.0000", "0.0000", "30.3700", "14.1000"}));
    QCOMPARE(t[2].mid(5, 5), (QStringList{"12.60", "17.4000", "8.1000", "0.0000", "0.0000"}));
    // Everything else stands as it was.
    QCOMPARE(t[2].mid(0, 5), (QStringList{"3", "РП-15", "2", "", "15"}));
    QCOMPARE(t[2].mid(10), (QStringList{"", "", "", "", "200", "90", "1", "", "", "", "", ""}));
    // "02" is node 2, the regime's "2"; node 9 is not in the regime.
    QCOMPARE(t[1].mid(5, 5), (QStringList{"41.00", "12.5000", "6.2500", "5.0000", "3.4000"}));
    // A node the regime does not know keeps its old values, it is not set to zero.
    QCOMPARE(t[3].mid(5, 5), (QStringList{"10", "3", "3", "0", "0"}));
}

// "Базовый" works under the wait cursor, the node table written included,
// and a second click made meanwhile starts nothing.
void TestRegim::baseBusyOncePerClick()
{
    TestWorkDir wd({"results/regim.xml", "results/uzl.xml"});
    wd.write("uzl.xml", wd.read("results/uzl.xml"));
    DialogRecorder rec;
    QList<bool> busy;
    // The hook serves as a probe: it notes whether the wait cursor is on when uzl.xml is reached,
    // and returns false so that the write goes ahead. The backup ends in uzl.bak and adds no
    // entry.
    SafeFile::setFailHook([&busy](const QString& path) {
        if (path.endsWith("uzl.xml")) {
            const QCursor* c = QGuiApplication::overrideCursor();
            busy << (c && c->shape() == Qt::WaitCursor);
        }
        return false;
    });
    CDlgRegim w(wd.file("results/regim.xml"), nullptr);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Two answers are queued so that a second run, if one started, would go through and show up in
    // the texts and in busy.
    rec.buttons << Dialogs::Yes << Dialogs::Yes;
    QPushButton* base = w.findChild<QPushButton*>("BaseButton");
    // Both clicks are queued before any event is processed, so the second is already waiting when
    // the first starts its work.
    postClick(base);
    postClick(base);
    QCoreApplication::processEvents();
    QCOMPARE(rec.texts(), (QStringList{"Сохранить режим в качестве базового?",
                                       "Данные режима сохранены в информации об узлах"}));
    // A single entry means one write of the table, and true means that it happened under the wait
    // cursor.
    QCOMPARE(busy, QList<bool>{true});
    // The override cursor must be taken off again once the work is done.
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(ReadShablonXML("uzl", attrUzl, "Node")[0].mid(5, 5),
             (QStringList{"115.00", "0.0000", "0.0000", "30.3700", "14.1000"}));
}

// Answering No ends the work before anything is written, the backup included.
void TestRegim::baseRegimeDeclined()
{
    TestWorkDir wd({"results/regim.xml", "results/uzl.xml"});
    wd.write("uzl.xml", wd.read("results/uzl.xml"));
    DialogRecorder rec;
    CDlgRegim w(wd.file("results/regim.xml"), nullptr);
    rec.buttons << Dialogs::No;
    w.slot_BaseReg();
    QCOMPARE(rec.count(), 1);
    QCOMPARE(wd.read("uzl.xml"), wd.read("results/uzl.xml"));
    QVERIFY(!wd.exists("uzl.bak"));
}

// The saved values must be those of the regime in the window, not those of the current regime.
void TestRegim::baseFromArchivedRegime()
{
    TestWorkDir wd({"results/regim.xml", "results/uzl.xml"});
    wd.write("uzl.xml", wd.read("results/uzl.xml"));
    // The current regime is present with other values, so that reading the wrong file would show:
    // it has 115 for node 1 where the archived one has 112.346.
    wd.write("regim.xml", wd.read("results/regim.xml"));
    wd.write("regim/march",
             "<r><Nodes id=\"1\" name=\"ПС Северная 110\" unom=\"110\" u=\"112.346\" pl=\"1.23456\" "
             "ql=\"2\" pg=\"3\" qg=\"-4\"/></r>");
    DialogRecorder rec;
    CDlgRegim w(wd.file("regim/march"), nullptr);
    rec.buttons << Dialogs::Yes;
    w.slot_BaseReg();
    const ShablonTable t = ReadShablonXML("uzl", attrUzl, "Node");
    // Values are rounded to the decimals of the table: 112.346 becomes 112.35 and 1.23456 becomes
    // 1.2346.
    QCOMPARE(t[0].mid(5, 5), (QStringList{"112.35", "1.2346", "2.0000", "3.0000", "-4.0000"}));
    // Node 3 is absent from the archived regime and keeps 15. The current regime would have given
    // 12.60.
    QCOMPARE(t[2][5], QString("15"));
}

// Each row gives the regime, the node table and the dialogs in order, where %1 stands for the work
// directory.
void TestRegim::baseRefusesDamagedInput_data()
{
    QTest::addColumn<QByteArray>("regime");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QStringList>("texts");
    const QByteArray table = "<Nodes><Node number=\"1\" U=\"1\"/><Node number=\"2\" U=\"2\"/></Nodes>";
    // The first node is still read and shown, with a warning at opening. Saving is then refused
    // without a question, since a partial regime would update only some of the nodes.
    QTest::newRow("cut regime")
        << QByteArray("<r><Nodes id=\"1\" u=\"5\"/><Nodes id=\"2\" u=\"6") << table
        << QStringList{"Файл поврежден -%1regim.xml\nПоказано узлов: 1, ветвей: 0",
                       "Файл поврежден, данные об узлах не изменены -%1regim.xml"};
    QTest::newRow("regime without nodes")
        << QByteArray("<r><Lines id=\"1\"/></r>") << table
        << QStringList{"Нет данных режима в файле -%1regim.xml"};
    // Here the regime is whole, so the question comes first. The damage is noticed after the
    // answer, when the node table is read.
    QTest::newRow("cut node table")
        << QByteArray("<r><Nodes id=\"1\" u=\"5\"/><Nodes id=\"2\" u=\"6\"/></r>")
        << QByteArray("<Nodes><Node number=\"1\" U=\"1\"/><Node number=\"2\" U=")
        << QStringList{"Сохранить режим в качестве базового?", "Файл поврежден -%1uzl.xml"};
}

void TestRegim::baseRefusesDamagedInput()
{
    QFETCH(QByteArray, regime);
    QFETCH(QByteArray, table);
    QFETCH(QStringList, texts);
    TestWorkDir wd;
    wd.write("regim.xml", regime);
    wd.write("uzl.xml", table);
    DialogRecorder rec;
    CDlgRegim w(wd.file("regim.xml"), nullptr);
    // Queued for all rows, though two of them are refused before any question is asked.
    rec.buttons << Dialogs::Yes;
    w.slot_BaseReg();
    QStringList expected;
    // Each text is copied first because replace() changes the string it is called on. The path
    // must end with a slash, as the file name follows %1 directly.
    for (const QString& t : texts)
        expected << QString(t).replace("%1", wd.path());
    QCOMPARE(rec.texts(), expected);
    QCOMPARE(wd.read("uzl.xml"), table);
    QVERIFY(!wd.exists("uzl.bak"));
}

// Without a node table there is nothing to update: the file is reported missing, the table empty,
// and no new uzl.xml is created.
void TestRegim::baseWithoutNodeTable()
{
    TestWorkDir wd({"results/regim.xml"});
    DialogRecorder rec;
    CDlgRegim w(wd.file("results/regim.xml"), nullptr);
    rec.buttons << Dialogs::Yes;
    w.slot_BaseReg();
    QCOMPARE(rec.texts(), (QStringList{"Сохранить режим в качестве базового?",
                                       "Отсутствует файл -" + wd.file("uzl.xml"), "Пустая таблица -uzl"}));
    QVERIFY(!wd.exists("uzl.xml"));
}

// Loads another regime into an open window, which must drop everything belonging to the old one.
void TestRegim::otherFileShown()
{
    TestWorkDir wd({"results/regim.xml"});
    wd.write("regim/small", "<r><Nodes id=\"7\" name=\"Один\"/><Nodes id=\"8\"/>"
                            "<Lines id=\"9\" Node1=\"7\" Node2=\"8\" ptk1=\"1\"/></r>");
    DialogRecorder rec;
    CDlgRegim w(wd.file("results/regim.xml"), nullptr);
    emit nodes(w)->cellClicked(1, 0);
    // The name is relative to the work directory, while path() gives the full path. Node 2 was
    // made current just before, so the "7" below shows that the current node starts again at the
    // first row.
    w.slot_fileSelected("regim/small");
    QCOMPARE(w.path(), wd.file("regim/small"));
    QCOMPARE(column(nodes(w), 0), (QStringList{"7", "8"}));
    QCOMPARE(w.currentNode(), QString("7"));
    QCOMPARE(column(lines(w), 0), QStringList{"9"});
}

// A regime whose node 3 is another network's (name or nominal voltage as
// the writer stores it): "Базовый" says what differs and writes nothing.
void TestRegim::baseOfAnotherNetwork_data()
{
    QTest::addColumn<QByteArray>("regimeNode"); // replaces name and unom of node 3
    QTest::addColumn<QByteArray>("uzlUnom");    // Unom of node 3 in uzl.xml
    QTest::addColumn<QString>("differs");       // empty: saved
    // The message gives the network's number and name first, then the regime's name and voltage.
    QTest::newRow("name and voltage") << QByteArray("name=\"Узел 3\" unom=\"10\"") << QByteArray("110")
                                      << "3 ПС Луговая 110 кВ: в режиме 'Узел 3', 10 кВ";
    QTest::newRow("voltage") << QByteArray("name=\"ПС Луговая 110 кВ\" unom=\"35\"") << QByteArray("110")
                             << "3 ПС Луговая 110 кВ: в режиме 'ПС Луговая 110 кВ', 35 кВ";
    // The regime holds the nominal voltage as a whole number, so 15 must be accepted for 15.3. An
    // exact comparison would refuse a regime of the same network.
    QTest::newRow("15.3 kV written 15") << QByteArray("name=\"ПС Луговая 110 кВ\" unom=\"15\"")
                                        << QByteArray("15.3") << "";
}

void TestRegim::baseOfAnotherNetwork()
{
    QFETCH(QByteArray, regimeNode);
    QFETCH(QByteArray, uzlUnom);
    QFETCH(QString, differs);
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo/uzl.xml", "uzl.xml"));
    QVERIFY(wd.copyFixture("../../demo/regim/2025-01-normal", "regim/other"));
    QByteArray regime = wd.read("regim/other");
    const QByteArray node3 = "name=\"ПС Луговая 110 кВ\" unom=\"110\"";
    // replace() does nothing when the text is absent. This check makes a changed demo file fail
    // here instead of testing an unspoilt regime.
    QVERIFY(regime.contains(node3));
    QVERIFY(wd.write("regim/other", regime.replace(node3, regimeNode)));
    QByteArray uzl = wd.read("uzl.xml");
    const QByteArray uzl3 = "name=\"ПС Луговая 110 кВ\" raion=\"1\" type=\"\" Unom=\"110\"";
    QVERIFY(uzl.contains(uzl3));
    // The pattern runs from the name to the voltage, so only node 3 changes and not other nodes
    // with Unom 110.
    QVERIFY(wd.write("uzl.xml", uzl.replace(uzl3, QByteArray(uzl3).replace("\"110\"", "\"" + uzlUnom + "\""))));
    // Read again after the edit, as this is the content that a refused save must leave behind.
    uzl = wd.read("uzl.xml");
    DialogRecorder rec;
    CDlgRegim* w = new CDlgRegim(wd.file("regim/other"), nullptr);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    rec.buttons << Dialogs::Yes;
    QTest::mouseClick(w->findChild<QPushButton*>("BaseButton"), Qt::LeftButton);
    // Only the closing message is compared, because the question before it is the same in both
    // cases.
    if (differs.isEmpty()) {
        QCOMPARE(rec.texts().last(), QString("Данные режима сохранены в информации об узлах"));
    } else {
        QCOMPARE(rec.titles().last(), QString("Ошибка"));
        QCOMPARE(rec.texts().last(), "Режим не соответствует узлам сети: отличающихся узлов - 1\n" + differs
                                         + "\nДанные об узлах не изменены");
        QCOMPARE(wd.read("uzl.xml"), uzl);
        QVERIFY(!wd.exists("uzl.bak"));
    }
    w->close();
}

// A regime that shares no node number with the network: "Базовый" says so
// and writes nothing (no success, no new uzl.bak).
void TestRegim::baseMatchingNoNode()
{
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo/uzl.xml", "uzl.xml"));
    QVERIFY(wd.write("regim/other", "<r><Nodes id=\"7001\" name=\"Один\" unom=\"110\" u=\"115\"/>"
                                    "<Nodes id=\"7002\" name=\"Два\" unom=\"110\" u=\"114\"/>"
                                    "<Lines id=\"9\" Node1=\"7001\" Node2=\"7002\" ptk1=\"1\"/></r>"));
    const QByteArray uzl = wd.read("uzl.xml");
    DialogRecorder rec;
    CDlgRegim* w = new CDlgRegim(wd.file("regim/other"), nullptr);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // Drops whatever opening the window recorded, so that the list below holds the dialogs of the
    // click alone.
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QTest::mouseClick(w->findChild<QPushButton*>("BaseButton"), Qt::LeftButton);
    // The question comes before the node numbers are compared, so the refusal follows a Yes.
    QCOMPARE(rec.texts(), (QStringList{"Сохранить режим в качестве базового?",
                                       "Ни один узел режима не найден в информации об узлах\n"
                                       "Данные об узлах не изменены"}));
    QCOMPARE(rec.titles().last(), QString("Ошибка"));
    QCOMPARE(wd.read("uzl.xml"), uzl);
    QVERIFY(!wd.exists("uzl.bak"));
    w->close();
}

// The demo's archived regime with one cell of node 3 spoilt, opened as
// "Анализ архивного режима" opens it: a comma is the point everywhere;
// anything else is named once, node 3 shows no values, and "Базовый"
// names the cell and leaves uzl.xml as it was.
void TestRegim::spoiltCells_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // empty: named
    QTest::newRow("u comma") << "u" << "114,06" << "114.06";
    QTest::newRow("u nan") << "u" << "nan" << "";
    QTest::newRow("u x") << "u" << "x" << "";
    QTest::newRow("u 1e999") << "u" << "1e999" << "";
    // This is a finite double and is refused all the same: being readable as a number is not
    // enough.
    QTest::newRow("pl 1e308") << "pl" << "1e308" << "";
    QTest::newRow("s inf") << "s" << "inf" << "";
    // The expected text is still the voltage of node 3, since the test looks at column 4 whichever
    // cell was changed.
    QTest::newRow("unom comma") << "unom" << "110,0" << "114.06";
    // Stands for no column: named, in task.log too, and the values shown.
    QTest::newRow("attribute of no column") << "note" << "x" << "114.06";
}

void TestRegim::spoiltCells()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo/uzl.xml", "uzl.xml"));
    QVERIFY(wd.copyFixture("../../demo/regim/2025-01-normal", "regim/bad"));
    QByteArray regime = wd.read("regim/bad");
    // Must match the beginning of node 3 in the demo file exactly. It stops before the end of the
    // element, so an attribute can be appended to it.
    const QByteArray node3 = "<Nodes id=\"3\" name=\"ПС Луговая 110 кВ\" unom=\"110\" u=\"114.06\" "
                             "s=\"-0.98\" dPxx=\"0.0138\" dQxx=\"0.07\"";
    QVERIFY(regime.contains(node3));
    QByteArray spoilt = node3;
    // The leading space keeps the key from matching the tail of a longer attribute name.
    const QByteArray key = " " + column.toUtf8() + "=\"";
    if (spoilt.contains(key)) {
        // Position of the first character after the opening quote. For u the six characters of
        // 114.06 up to the closing quote are replaced.
        const int at = spoilt.indexOf(key) + key.size();
        spoilt.replace(at, spoilt.indexOf('"', at) - at, text.toUtf8());
    } else {
        // pl and note are not in the fragment, so they are added as new attributes.
        spoilt += key + text.toUtf8() + "\"";
    }
    regime.replace(node3, spoilt);
    QVERIFY(wd.write("regim/bad", regime));
    const QByteArray uzl = wd.read("uzl.xml");

    DialogRecorder rec;
    CDlgRegim* w = new CDlgRegim(wd.file("regim/bad"), nullptr);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTableWidget* t = nodes(*w);
    const int row = 2;
    QCOMPARE(t->item(row, 0)->text(), QString("3"));
    if (!shown.isEmpty()) {
        // An unknown attribute is reported but costs the node nothing, unlike a bad value in a
        // known column.
        if (column == "note") {
            const QString line = "Неизвестный атрибут в файле regim/bad: узел 3, атрибут note = \"x\"";
            QCOMPARE(rec.texts(), QStringList{line + "\nВсего неизвестных атрибутов: 1 (подробности в "
                                                     "task.log)\nЭти атрибуты не прочитаны"});
            QCOMPARE(QString::fromUtf8(wd.read("task.log")), line + "\n");
        } else {
            // A decimal comma is accepted silently.
            QCOMPARE(rec.count(), 0);
        }
        QCOMPARE(t->item(row, 4)->text(), shown);
    } else {
        // Named once, with the file as the user knows it.
        QCOMPARE(rec.count(), 1);
        QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
        QVERIFY2(rec.texts()[0].contains(" в файле regim/bad: узел 3, столбец " + column + " = \""
                                         + text + "\""),
                 qPrintable(rec.texts()[0]));
        // Text that is no number and a number that is not accepted are counted under different
        // headings. The beginning of the message tells which total to expect.
        QVERIFY(rec.texts()[0].contains(rec.texts()[0].startsWith("Не число ")
                                            ? "Всего ячеек, не читаемых как число: 1"
                                            : "Всего неверных ячеек: 1"));
        // No value of node 3 is shown, its name and number are.
        QCOMPARE(rowTexts(t, row).mid(3), QString(",,,,,,,,").split(','));
        // Grey marks a node whose values are withheld, so that its empty cells are not taken for
        // zeros.
        QCOMPARE(background(t, row, 4), QColor(150, 150, 150));
        QCOMPARE(t->item(row, 2)->text(), QString("ПС Луговая 110 кВ"));
        // The other nodes keep theirs.
        QCOMPARE(t->item(1, 4)->text(), QString("114.39"));
    }

    // "Базовый", clicked as the user clicks it.
    rec.dialogs.clear();
    rec.buttons << Dialogs::Yes;
    QTest::mouseClick(w->findChild<QPushButton*>("BaseButton"), Qt::LeftButton);
    if (!shown.isEmpty()) {
        QCOMPARE(rec.texts().last(), QString("Данные режима сохранены в информации об узлах"));
        const ShablonTable n = ReadShablonXML("uzl", attrUzl, "Node");
        // Checks that row 2 really is node 3 before its voltage is compared.
        QCOMPARE(n[2][UzlCol::number], QString("3"));
        QCOMPARE(n[2][UzlCol::U], QString("114.06"));
    } else {
        // A single dialog means that the refusal came without the question, so the Yes queued
        // above is not used.
        QCOMPARE(rec.count(), 1);
        QCOMPARE(rec.titles(), QStringList{"Ошибка"});
        QVERIFY(rec.texts()[0].contains("regim/bad: узел 3, столбец " + column));
        QVERIFY(rec.texts()[0].endsWith("Данные об узлах не изменены"));
        QCOMPARE(wd.read("uzl.xml"), uzl);
        QVERIFY(!wd.exists("uzl.bak"));
    }
    w->close();
}

VELMOR_TEST_MAIN_GUI(TestRegim)
#include "tst_regim.moc"

// What the view draws and sorts is the text written from the file's value:
// values equal once rounded keep the file's order, a node without values
// stands as an empty cell, and the widths are the window's own.
void TestRegim::shownAndSortedAsWritten()
{
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("regim.xml",
             "<r><Nodes id=\"7\" name=\"a\" unom=\"10\" u=\"10.204\" s=\"-1.04\" pl=\"0.125\" ql=\"0\"/>"
             "<Nodes id=\"8\" name=\"b\" unom=\"10\" u=\"10.201\" s=\"-1.01\" pl=\"0.1251\"/>"
             "<Nodes id=\"9\" name=\"c\" unom=\"10\" u=\"x\"/>"
             "<Nodes id=\"10\" name=\"d\" tip_uzl=\"-1\" unom=\"10\" u=\"8.4\" s=\"-91\" pl=\"2\"/></r>");
    CDlgRegim w(wd.file("regim.xml"), nullptr);
    QTableWidget* t = nodes(w);
    QAbstractItemModel* m = t->model();
    // One width for each visible column. Column 1 is left out below because a hidden column
    // reports width 0.
    const QList<int> widths{60, 290, 60, 60, 50, 70, 70, 70, 70, 70, 70};
    QList<int> shownWidths;
    for (int c : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})
        shownWidths << t->columnWidth(c);
    QCOMPARE(shownWidths, widths);
    // 10.204 and the next node's 10.201 both become 10.20, and 0.125 and 0.1251 both become 0.13.
    // These ties are what the sorts below rely on.
    QCOMPARE(rowTexts(t, 0), (QStringList{"7", "0", "a", "10.0", "10.20", "-1.0", "0.13", "0.00", "0.0",
                                         "0.00", "0.0000", "0.00"}));
    QCOMPARE(rowTexts(t, 1), (QStringList{"8", "0", "b", "10.0", "10.20", "-1.0", "0.13", "0.00", "0.0",
                                         "0.00", "0.0000", "0.00"}));
    // The unreadable voltage empties all cells except number and name, the hidden column 1
    // included.
    QCOMPARE(rowTexts(t, 2), (QStringList{"9", "", "c", "", "", "", "", "", "", "", "", ""}));
    QCOMPARE(background(t, 2, 4), QColor(150, 150, 150));
    QCOMPARE(background(t, 3, 4), QColor(Qt::cyan));   // 8.4 < 8.5
    QCOMPARE(background(t, 3, 5), QColor(Qt::yellow));
    QCOMPARE(background(t, 3, 6), QColor(240, 230, 140));
    QCOMPARE(background(t, 0, 7), QColor(Qt::white));
    // The model gives the view what the items say.
    for (int r = 0; r < t->rowCount(); ++r)
        for (int c = 0; c < t->columnCount(); ++c) {
            // The view asks the model and the other tests ask the items. Both ways must give the
            // same text and brush, or the tests would check something the user does not see.
            const QModelIndex i = m->index(r, c);
            QCOMPARE(m->data(i).toString(), t->item(r, c)->text());
            QCOMPARE(m->data(i, Qt::BackgroundRole).value<QBrush>(), t->item(r, c)->background());
        }

    t->sortByColumn(4, Qt::AscendingOrder);
    // The empty cell comes first, then 8.40, then the tie in file order. Sorting by the unrounded
    // values would put 8 (10.201) before 7 (10.204).
    QCOMPARE(column(t, 0), (QStringList{"9", "10", "7", "8"}));
    t->sortByColumn(4, Qt::DescendingOrder);
    // Descending order is not the ascending list reversed: 7 stays before 8, so equal cells must
    // not be swapped.
    QCOMPARE(column(t, 0), (QStringList{"7", "8", "10", "9"}));
    t->sortByColumn(6, Qt::AscendingOrder);
    QCOMPARE(column(t, 0), (QStringList{"9", "7", "8", "10"}));
    t->sortByColumn(0, Qt::DescendingOrder);
    // Node numbers sort as numbers too. As text, 10 would come last.
    QCOMPARE(column(t, 0), (QStringList{"10", "9", "8", "7"}));
    // A cell set anew shows and sorts by what was set.
    t->item(0, 4)->setText("1.00");
    t->item(0, 4)->setBackground(QColor(Qt::green));
    QCOMPARE(m->data(m->index(0, 4)).toString(), QString("1.00"));
    QCOMPARE(background(t, 0, 4), QColor(Qt::green));
    t->sortByColumn(4, Qt::AscendingOrder);
    // Equal cells keep the order they had before this sort. The sort by number had put 8 before 7,
    // so the tie now stands the other way round than above.
    QCOMPARE(column(t, 0), (QStringList{"9", "10", "8", "7"}));
}
