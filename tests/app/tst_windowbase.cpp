// A window's rows are the file as last read (or taken in) plus its user's
// own changes: saves after follows write neither another window's old
// values nor a key twice, the first write after an opening is taken in
// like any other, and the merge's questions name rows and columns as the
// windows show them.

#include "cdlgtblbalance.h"
#include "cdlgtblener.h"
#include "ctblbranches.h"
#include "ctblnodes.h"
#include "helper_app.h"
#include "helper_writers.h"
#include "listpick.h"
#include "netgen.h"
#include "tablecells.h"
#include "tablegrid.h"
#include "tablestore.h"
#include "velmor.h"
#include "vocabulary.h"
#include "nettables.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

struct Session {
    TestWorkDir wd;
    WriterSeam seam;
    std::unique_ptr<Velmor> main;
    bool ready = false;

    explicit Session(int nodes = 0)
    {
        if (nodes > 0 ? !writeWorkDir(wd.path(), generateNetwork(nodes, 7)) : !copyDemo(wd))
            return;
        main = std::make_unique<Velmor>();
        ready = showActive(main.get());
    }

    template <typename W>
    W* open(const char* control, W* Velmor::*member)
    {
        pressControl(*main, control);
        W* w = (*main).*member;
        return w && showActive(w) ? w : nullptr;
    }
};

int rowOf(TableGrid* g, int col, const QString& key)
{
    for (int r = 0; r < g->table()->rowCount(); ++r)
        if (g->text(r, col) == key)
            return r;
    return -1;
}

bool setCell(TableGrid* g, int keyCol, const QString& key, int col, const QString& v)
{
    const int r = rowOf(g, keyCol, key);
    if (r < 0)
        return false;
    g->setText(r, col, v);
    return true;
}

void save(QWidget* w)
{
    QTest::mouseClick(w->findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    QTest::qWait(5);
}

QStringList fileRow(const QString& table, const QStringList& attrs, const QString& elem,
                    int keyCol, const QString& key)
{
    for (const QStringList& r : ReadShablonXML(table, attrs, elem))
        if (r.value(keyCol) == key)
            return r;
    return {};
}

int keyCount(const ShablonTable& rows, int keyCol, const QString& key)
{
    int n = 0;
    for (const QStringList& r : rows)
        n += r.value(keyCol) == key;
    return n;
}

bool conflictAsked(const DialogRecorder& rec)
{
    for (const QString& t : rec.texts())
        if (t.contains("изменен после того") || t.contains("появились строки"))
            return true;
    return false;
}

// Another program's write of the node table: one row more.
bool appendNode(const QString& number, const QString& name)
{
    ShablonTable rows = readUzl();
    QStringList r;
    for (int c = 0; c < attrUzl.size(); ++c)
        r << QString();
    r[UzlCol::number] = number;
    r[UzlCol::name] = name;
    r[UzlCol::Unom] = "10";
    r[UzlCol::Pn] = "5";
    rows << r;
    return saveShablonXML("uzl", attrUzl, "Node", "Nodes", rows);
}

} // namespace

class TestWindowBase : public QObject {
    Q_OBJECT
private slots:
    void saveAfterFollowWritesNoOldValues_data();
    void saveAfterFollowWritesNoOldValues();
    void branchSaveAfterFollowWritesNoOldValues();
    void keyDeletedAndUsedAgainIsWrittenOnce_data();
    void keyDeletedAndUsedAgainIsWrittenOnce();
    void firstWriteAfterOpeningIsTakenInPlace();
    void windowWithEditsTakesInOthersRows();
    void clashNamesTheFilesRowByNumberAndName_data();
    void clashNamesTheFilesRowByNumberAndName();
    void rowNumberedHereStaysItsOwnAndFileOrderIsShown();
    void hiddenColumnIsNamedAsTheWindowShowingIt();
};

void TestWindowBase::saveAfterFollowWritesNoOldValues_data()
{
    QTest::addColumn<QString>("last"); // the energy window's last WPn of node 31
    QTest::newRow("back to the value read") << "3124.8";
    QTest::newRow("another value") << "4321";
}

// Energies save WPn of node 31 twice while the node window, unedited,
// takes each in; the node window's later save of its own Рнагр neither asks
// about WPn (a column it hides) nor writes the value it took in back.
void TestWindowBase::saveAfterFollowWritesNoOldValues()
{
    QFETCH(QString, last);
    Session s;
    QVERIFY(s.ready);
    CDlgTblNodes* nodes = s.open("EditNodes", &Velmor::m_pDlgTblNodes);
    CDlgTblEner* ener = s.open("Edit_Load", &Velmor::m_pDlgTblEner);
    QVERIFY(nodes && ener);
    QVERIFY(setCell(ener->grid(), UzlCol::number, "5", UzlCol::WPn, "777"));
    save(ener);
    QVERIFY(setCell(ener->grid(), UzlCol::number, "31", UzlCol::WPn, "5000"));
    save(ener);
    QCOMPARE(nodes->grid()->text(rowOf(nodes->grid(), UzlCol::number, "31"), UzlCol::WPn),
             QString("5000"));
    QVERIFY(!nodes->grid()->isModified());
    QVERIFY(setCell(nodes->grid(), UzlCol::number, "31", UzlCol::Pn, "8"));
    QVERIFY(setCell(ener->grid(), UzlCol::number, "31", UzlCol::WPn, last));
    save(ener);
    QCOMPARE(fileRow("uzl", attrUzl, "Node", UzlCol::number, "31").value(UzlCol::WPn), last);
    s.seam.clear();
    save(nodes);
    QVERIFY2(!conflictAsked(s.seam), qPrintable(s.seam.texts().join(" | ")));
    QVERIFY(s.seam.texts().contains("Данные сохранены"));
    const QStringList row = fileRow("uzl", attrUzl, "Node", UzlCol::number, "31");
    QCOMPARE(row.value(UzlCol::WPn), last);
    QCOMPARE(row.value(UzlCol::Pn), QString("8"));
    QCOMPARE(fileRow("uzl", attrUzl, "Node", UzlCol::number, "5").value(UzlCol::WPn),
             QString("777"));
}

// The branch window saves R of branch 9 three times (the last back to
// 1.5); the balance window ticks "Потери" of another branch and saves:
// R stays 1.5.
void TestWindowBase::branchSaveAfterFollowWritesNoOldValues()
{
    Session s;
    QVERIFY(s.ready);
    CDlgTblBranches* br = s.open("EditBranches", &Velmor::m_pDlgTblBranches);
    CDlgTblBalance* bal = s.open("BalansEn", &Velmor::m_pDlgTblBalance);
    QVERIFY(br && bal);
    for (const QString& r : {"1.6", "1.7", "1.5"}) {
        QVERIFY(setCell(br->grid(), VtvCol::id, "9", VtvCol::R, r));
        save(br);
        QCOMPARE(fileRow("vtv", attrVtv, "Branch", VtvCol::id, "9").value(VtvCol::R), QString(r));
    }
    QVERIFY(setCell(bal->grid(), VtvCol::id, "3", VtvCol::Pot, "1"));
    s.seam.clear();
    save(bal);
    QVERIFY2(!conflictAsked(s.seam), qPrintable(s.seam.texts().join(" | ")));
    QCOMPARE(fileRow("vtv", attrVtv, "Branch", VtvCol::id, "9").value(VtvCol::R), QString("1.5"));
    QCOMPARE(fileRow("vtv", attrVtv, "Branch", VtvCol::id, "3").value(VtvCol::Pot), QString("1"));
}

void TestWindowBase::keyDeletedAndUsedAgainIsWrittenOnce_data()
{
    QTest::addColumn<int>("conflict"); // "здесь удалена, а в файле изменена"
    QTest::addColumn<int>("clash");    // the file's row 7 kept: whose row is 7
    QTest::addColumn<QString>("name7"); // node 7's name written, "" when nothing is
    QTest::addColumn<bool>("eight");    // node 8 still written as 8
    const int yes = Dialogs::Yes, no = Dialogs::No, cancel = Dialogs::Cancel;
    QTest::newRow("Да") << yes << 0 << "ПС Заречная нейтраль" << false;
    QTest::newRow("Нет, Да") << no << yes << "ПС Заречная нейтраль" << false;
    QTest::newRow("Нет, Нет") << no << no << "переименован" << true;
    QTest::newRow("Нет, Отмена") << no << cancel << "" << true;
    QTest::newRow("Отмена") << cancel << 0 << "" << true;
}

// Node 7 deleted here and 7 typed as node 8's number, while another
// writer renames node 7: whatever the answers, one row holds 7.
void TestWindowBase::keyDeletedAndUsedAgainIsWrittenOnce()
{
    QFETCH(int, conflict);
    QFETCH(int, clash);
    QFETCH(QString, name7);
    QFETCH(bool, eight);
    Session s;
    QVERIFY(s.ready);
    CDlgTblNodes* nodes = s.open("EditNodes", &Velmor::m_pDlgTblNodes);
    QVERIFY(nodes);
    TableGrid* g = nodes->grid();
    g->table()->setCurrentCell(rowOf(g, UzlCol::number, "7"), UzlCol::name);
    QTest::mouseClick(nodes->findChild<QPushButton*>("DelButton"), Qt::LeftButton);
    QCOMPARE(rowOf(g, UzlCol::number, "7"), -1);
    QVERIFY(setCell(g, UzlCol::number, "8", UzlCol::number, "7"));
    const QByteArray before = s.wd.read("uzl.xml");
    ShablonTable rows = readUzl();
    for (QStringList& r : rows)
        if (r.value(UzlCol::number) == "7")
            r[UzlCol::name] = "переименован";
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", rows));
    QTest::qWait(5);
    const QByteArray renamed = s.wd.read("uzl.xml");
    QVERIFY(renamed != before);
    s.seam.conflictAnswer = conflict;
    s.seam.clashAnswer = clash ? clash : conflict;
    s.seam.clear();
    save(nodes);
    const QStringList asked = s.seam.texts().filter("здесь удалена, а в файле изменена");
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].contains("узел 7 \"ПС Северная нейтраль\": здесь удалена"),
             qPrintable(asked[0]));
    if (conflict == Dialogs::No) {
        const QStringList clashed = s.seam.texts().filter("появились строки");
        QCOMPARE(clashed.size(), 1);
        QVERIFY2(clashed[0].contains("узел 7 \"ПС Заречная нейтраль\": в файле уже есть узел 7 "
                                     "\"переименован\""),
                 qPrintable(clashed[0]));
    }
    const ShablonTable after = readUzl();
    if (name7.isEmpty()) {
        QCOMPARE(s.wd.read("uzl.xml"), renamed);
        QVERIFY(!s.seam.texts().contains("Данные сохранены"));
        return;
    }
    QVERIFY(s.seam.texts().contains("Данные сохранены"));
    QCOMPARE(keyCount(after, UzlCol::number, "7"), 1);
    QCOMPARE(fileRow("uzl", attrUzl, "Node", UzlCol::number, "7").value(UzlCol::name), name7);
    QCOMPARE(keyCount(after, UzlCol::number, "8"), eight ? 1 : 0);
    // The window shows the file as written.
    QCOMPARE(g->table()->rowCount(), after.size());
    QCOMPARE(g->text(rowOf(g, UzlCol::number, "7"), UzlCol::name), name7);
}

// A node window of a few thousand nodes sorted by name, scrolled down with
// a cell current: the first write of another window after the opening is
// taken in place, as every later one.
void TestWindowBase::firstWriteAfterOpeningIsTakenInPlace()
{
    Session s(3000);
    QVERIFY(s.ready);
    CDlgTblNodes* nodes = s.open("EditNodes", &Velmor::m_pDlgTblNodes);
    CDlgTblEner* ener = s.open("Edit_Load", &Velmor::m_pDlgTblEner);
    QVERIFY(nodes && ener);
    QTableWidget* t = nodes->grid()->table();
    clickHeader(t, UzlCol::name);
    const int row = 2400;
    t->scrollToItem(t->item(row, UzlCol::Pn), QAbstractItemView::PositionAtTop);
    t->setCurrentCell(row, UzlCol::Pn);
    const QString key = nodes->grid()->text(row, UzlCol::number);
    const int scroll = t->verticalScrollBar()->value();
    QTableWidgetItem* first = t->item(0, 0);
    const QString other = nodes->grid()->text(5, UzlCol::number);
    QVERIFY(setCell(ener->grid(), UzlCol::number, other, UzlCol::WPn, "4242"));
    save(ener);
    QCOMPARE(nodes->grid()->text(rowOf(nodes->grid(), UzlCol::number, other), UzlCol::WPn),
             QString("4242"));
    // The same items: nothing was filled anew.
    QCOMPARE(t->item(0, 0), first);
    QCOMPARE(t->horizontalHeader()->sortIndicatorSection(), int(UzlCol::name));
    QCOMPARE(t->currentRow(), row);
    QCOMPARE(t->currentColumn(), int(UzlCol::Pn));
    QCOMPARE(nodes->grid()->text(t->currentRow(), UzlCol::number), key);
    QCOMPARE(t->verticalScrollBar()->value(), scroll);
}

// A window holding edits takes in what another saved: its own cells stay,
// the other's rows and cells come, a cell both changed shows the user's
// value and is asked about at the save.
void TestWindowBase::windowWithEditsTakesInOthersRows()
{
    Session s;
    QVERIFY(s.ready);
    CDlgTblNodes* nodes = s.open("EditNodes", &Velmor::m_pDlgTblNodes);
    CDlgTblEner* ener = s.open("Edit_Load", &Velmor::m_pDlgTblEner);
    QVERIFY(nodes && ener);
    TableGrid* g = ener->grid();
    QVERIFY(setCell(g, UzlCol::number, "31", UzlCol::WPn, "111"));
    QVERIFY(setCell(g, UzlCol::number, "5", UzlCol::WPn, "222"));
    QVERIFY(g->isModified());
    QVERIFY(setCell(nodes->grid(), UzlCol::number, "31", UzlCol::name, "Новое имя"));
    QVERIFY(setCell(nodes->grid(), UzlCol::number, "5", UzlCol::WPn, "333"));
    save(nodes);
    QVERIFY(g->isModified());
    QCOMPARE(g->text(rowOf(g, UzlCol::number, "31"), UzlCol::name), QString("Новое имя"));
    QCOMPARE(g->text(rowOf(g, UzlCol::number, "31"), UzlCol::WPn), QString("111"));
    QCOMPARE(g->text(rowOf(g, UzlCol::number, "5"), UzlCol::WPn), QString("222"));
    QVERIFY(appendNode("900", "Чужой узел"));
    QTest::qWait(5);
    QVERIFY(rowOf(g, UzlCol::number, "900") >= 0);
    s.seam.conflictAnswer = s.seam.clashAnswer = Dialogs::Yes;
    s.seam.clear();
    save(ener);
    QCOMPARE(s.seam.texts().filter("изменен после того").size(), 1);
    QVERIFY(s.seam.texts().filter("изменен после того").value(0).contains("узел 5"));
    QVERIFY(!s.seam.texts().filter("изменен после того").value(0).contains("узел 31"));
    const QStringList r31 = fileRow("uzl", attrUzl, "Node", UzlCol::number, "31");
    QCOMPARE(r31.value(UzlCol::name), QString("Новое имя"));
    QCOMPARE(r31.value(UzlCol::WPn), QString("111"));
    QCOMPARE(fileRow("uzl", attrUzl, "Node", UzlCol::number, "5").value(UzlCol::WPn),
             QString("222"));
    QCOMPARE(keyCount(readUzl(), UzlCol::number, "900"), 1);
}

void TestWindowBase::clashNamesTheFilesRowByNumberAndName_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("written"); // name of node 130 written, "" when nothing is
    QTest::newRow("Да") << int(Dialogs::Yes) << "Мой узел";
    QTest::newRow("Нет") << int(Dialogs::No) << "TPX";
    QTest::newRow("Отмена") << int(Dialogs::Cancel) << "";
}

// A row added here under a number the user typed, while another writer
// added a row of that number: the question names the file's row by number
// and name; no answer writes 130 twice.
void TestWindowBase::clashNamesTheFilesRowByNumberAndName()
{
    QFETCH(int, answer);
    QFETCH(QString, written);
    Session s;
    QVERIFY(s.ready);
    CDlgTblNodes* nodes = s.open("EditNodes", &Velmor::m_pDlgTblNodes);
    QVERIFY(nodes);
    TableGrid* g = nodes->grid();
    QTest::mouseClick(nodes->findChild<QPushButton*>("AddButton"), Qt::LeftButton);
    const int r = g->table()->currentRow();
    QVERIFY(r >= 0);
    g->setText(r, UzlCol::name, "Мой узел");
    g->setText(r, UzlCol::Unom, "10");
    QVERIFY(typeIntoCell(g->table(), g->table()->currentRow(), UzlCol::number, "130"));
    QVERIFY(appendNode("130", "TPX"));
    QTest::qWait(5);
    const QByteArray theirs = s.wd.read("uzl.xml");
    s.seam.conflictAnswer = s.seam.clashAnswer = answer;
    s.seam.clear();
    save(nodes);
    const QStringList asked = s.seam.texts().filter("появились строки");
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].contains("узел 130 \"Мой узел\": в файле уже есть узел 130 \"TPX\""),
             qPrintable(asked[0]));
    if (written.isEmpty()) {
        QCOMPARE(s.wd.read("uzl.xml"), theirs);
        QVERIFY(!s.seam.texts().contains("Данные сохранены"));
        return;
    }
    QCOMPARE(keyCount(readUzl(), UzlCol::number, "130"), 1);
    QCOMPARE(fileRow("uzl", attrUzl, "Node", UzlCol::number, "130").value(UzlCol::name), written);
}

// A row the window numbered itself stays its own after another writer's
// row of that number was taken in; the save gives it the next free number
// and the window shows the rows in the file's order.
void TestWindowBase::rowNumberedHereStaysItsOwnAndFileOrderIsShown()
{
    Session s;
    QVERIFY(s.ready);
    CDlgTblNodes* nodes = s.open("EditNodes", &Velmor::m_pDlgTblNodes);
    QVERIFY(nodes);
    TableGrid* g = nodes->grid();
    QTest::mouseClick(nodes->findChild<QPushButton*>("AddButton"), Qt::LeftButton);
    const int r = g->table()->currentRow();
    const QString number = g->text(r, UzlCol::number);
    g->setText(r, UzlCol::name, "Мой узел");
    g->setText(r, UzlCol::Unom, "10");
    QVERIFY(appendNode(number, "TPX"));
    QTest::qWait(5);
    QCOMPARE(g->table()->rowCount(), readUzl().size() + 1);
    s.seam.clear();
    save(nodes);
    QVERIFY(!conflictAsked(s.seam));
    QCOMPARE(s.seam.texts().filter("под следующими свободными номерами").size(), 1);
    const ShablonTable after = readUzl();
    QCOMPARE(keyCount(after, UzlCol::number, number), 1);
    QCOMPARE(fileRow("uzl", attrUzl, "Node", UzlCol::number, number).value(UzlCol::name),
             QString("TPX"));
    const QString next = QString::number(number.toInt() + 1);
    QCOMPARE(fileRow("uzl", attrUzl, "Node", UzlCol::number, next).value(UzlCol::name),
             QString("Мой узел"));
    QCOMPARE(g->table()->rowCount(), after.size());
    for (int k = 0; k < after.size(); ++k)
        QCOMPARE(g->text(k, UzlCol::number), after[k].value(UzlCol::number));
}

// A conflict on a column the node window hides (it never does, once its
// base is right, unless a row's column is changed on both sides through
// the grid) is named by the energy window's header.
void TestWindowBase::hiddenColumnIsNamedAsTheWindowShowingIt()
{
    Session s;
    QVERIFY(s.ready);
    CDlgTblNodes* nodes = s.open("EditNodes", &Velmor::m_pDlgTblNodes);
    CDlgTblEner* ener = s.open("Edit_Load", &Velmor::m_pDlgTblEner);
    QVERIFY(nodes && ener);
    QVERIFY(nodes->grid()->table()->isColumnHidden(UzlCol::WPn));
    const QString header = ener->grid()->table()->horizontalHeaderItem(UzlCol::WPn)->text();
    QVERIFY(setCell(nodes->grid(), UzlCol::number, "31", UzlCol::WPn, "200"));
    QVERIFY(setCell(ener->grid(), UzlCol::number, "31", UzlCol::WPn, "300"));
    save(ener);
    s.seam.conflictAnswer = s.seam.clashAnswer = Dialogs::Cancel;
    s.seam.clear();
    save(nodes);
    const QStringList asked = s.seam.texts().filter("изменен после того");
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].contains("узел 31 \"ПС Северная 10 кВ\", столбец \"" + header + "\""),
             qPrintable(asked[0]));
}

VELMOR_TEST_MAIN_GUI(TestWindowBase)
#include "tst_windowbase.moc"
