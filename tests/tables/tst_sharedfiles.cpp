// Windows that write the same working file: one opens and edits without
// saving, another opens, edits and saves, then the first saves. The file
// keeps both edits, whichever pair and order, on the demo working
// directory; the window that saved last shows what the other one wrote.

#include "cdlgregim.h"
#include "cdlgtblbalance.h"
#include "cdlgtblener.h"
#include "cgraph_dms.h"
#include "ctblbranches.h"
#include "ctblnodes.h"
#include "diagramscene.h"
#include "helper_tables.h"
#include "nettables.h"
#include "readregim.h"
#include "tablegrid.h"
#include "tablestore.h"
#include "vocabulary.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTableWidget>
#include <QSet>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

enum Side { Nodes, Energy, Editor, Regime, Branches, Balance };

// Answers Yes to every question (the save's conflict question: conflict),
// OK to every message.
class YesRecorder : public DialogRecorder {
public:
    int conflict = Dialogs::Yes;
    int conflicts = 0;
    // The question about a row whose key the file took meanwhile.
    int clash = Dialogs::Yes;
    int clashes = 0;
    // The question before the window's table replaces a file without its rows.
    int replace = Dialogs::Yes;
    int replaces = 0;
    int box(const Dialogs::Box& b) override
    {
        DialogRecorder::box(b);
        if (b.text.contains("изменен после того")) {
            ++conflicts;
            return conflict;
        }
        if (b.text.contains("появились строки с теми же данными")) {
            ++clashes;
            return clash;
        }
        if (b.text.contains("не содержит строк этой таблицы")) {
            ++replaces;
            return replace;
        }
        return b.buttons & Dialogs::Yes ? Dialogs::Yes : Dialogs::Ok;
    }
    // The boxes that said which rows took other numbers.
    QStringList renumbered() const
    {
        QStringList out;
        for (const RecordedDialog& d : dialogs)
            if (d.text.contains("под следующими свободными номерами"))
                out << d.text.section('\n', 1);
        return out;
    }
};

const QString regimeFile = "regim/2025-01-normal";

int rowOfKey(TableGrid* g, int col, const QString& key)
{
    for (int r = 0; r < g->table()->rowCount(); ++r)
        if (g->text(r, col) == key)
            return r;
    return -1;
}

// Types into a text cell as a user does: its editor, the text, Enter.
bool typeText(QTableWidget* table, int row, int col, const QString& text)
{
    table->scrollToItem(table->item(row, col));
    table->setCurrentCell(row, col);
    table->editItem(table->item(row, col));
    auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!e)
        return false;
    e->selectAll();
    QTest::keyClicks(e, text);
    QTest::keyClick(e, Qt::Key_Return);
    settleEditors();
    return true;
}

bool activate(QWidget* w)
{
    w->show();
    w->raise();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

QStringList rowByKey(const ShablonTable& t, int col, const QString& key)
{
    for (const QStringList& r : t)
        if (r.value(col) == key)
            return r;
    return {};
}

// One window: opened shown and active, one edit of its own, its save, and
// whether the files hold that edit.
struct Window {
    std::unique_ptr<QWidget> w;
    std::function<bool()> edit;
    QAbstractButton* save = nullptr;
    std::function<bool()> holds;
};

std::unique_ptr<Window> open(Side side)
{
    auto win = std::make_unique<Window>();
    switch (side) {
    case Nodes: {
        auto* w = new CDlgTblNodes(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        win->w.reset(w);
        win->save = w->findChild<QPushButton*>("SaveButton");
        // A sort by name reorders the rows before the edit.
        win->edit = [w] {
            clickHeader(w->grid()->table(), UzlCol::name);
            const int r = rowOfKey(w->grid(), UzlCol::number, "3");
            return r >= 0 && typeText(w->grid()->table(), r, UzlCol::name, "Node 3 table");
        };
        win->holds = [] { return rowByKey(readUzl(), UzlCol::number, "3").value(UzlCol::name) == "Node 3 table"; };
        break;
    }
    case Energy: {
        auto* w = new CDlgTblEner(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        win->w.reset(w);
        win->save = w->findChild<QPushButton*>("SaveButton");
        auto shown = std::make_shared<QString>();
        win->edit = [w, shown] {
            const int r = rowOfKey(w->grid(), UzlCol::number, "5");
            if (r < 0 || !typeIntoCell(w->grid()->table(), r, UzlCol::WPn, "1234.5"))
                return false;
            *shown = w->grid()->text(rowOfKey(w->grid(), UzlCol::number, "5"), UzlCol::WPn);
            return !shown->isEmpty();
        };
        win->holds = [shown] { return rowByKey(readUzl(), UzlCol::number, "5").value(UzlCol::WPn) == *shown; };
        break;
    }
    case Editor: {
        auto* w = new CGraph_DMS("Edit", nullptr);
        win->w.reset(w);
        win->save = w->SaveXmLButton;
        auto number = std::make_shared<QString>();
        win->edit = [w, number] {
            w->scene()->m_LastPos = QPointF(300, 700);
            *number = w->scene()->guidNode();
            QTest::mouseClick(w->AddNode, Qt::LeftButton);
            return !rowByKey(w->scene()->m_Uzl, UzlCol::number, *number).isEmpty();
        };
        win->holds = [number] { return !rowByKey(readUzl(), UzlCol::number, *number).isEmpty(); };
        break;
    }
    case Regime: {
        auto* w = new CDlgRegim(Velmor_PATH + regimeFile, nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        win->w.reset(w);
        win->save = w->findChild<QPushButton*>("BaseButton");
        win->edit = [] { return true; };
        win->holds = [] {
            const ReadRegim r(Velmor_PATH + regimeFile);
            const int k = r.uzlIndex.value("3", -1);
            return k >= 0
                   && rowByKey(readUzl(), UzlCol::number, "3").value(UzlCol::U)
                          == QString::number(r.u[k], 'f', 2);
        };
        break;
    }
    case Branches: {
        auto* w = new CDlgTblBranches(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        win->w.reset(w);
        win->save = w->findChild<QPushButton*>("SaveButton");
        const QString id = readVtv().value(0).value(VtvCol::id);
        win->edit = [w, id] {
            clickHeader(w->grid()->table(), VtvCol::R);
            const int r = rowOfKey(w->grid(), VtvCol::id, id);
            return r >= 0 && typeText(w->grid()->table(), r, VtvCol::name, "Branch table");
        };
        win->holds = [id] { return rowByKey(readVtv(), VtvCol::id, id).value(VtvCol::name) == "Branch table"; };
        break;
    }
    case Balance: {
        auto* w = new CDlgTblBalance(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        win->w.reset(w);
        win->save = w->findChild<QPushButton*>("SaveButton");
        QString id;
        const ShablonTable vtv = readVtv();
        for (int i = 1; i < vtv.size() && id.isEmpty(); ++i)
            if (vtv[i].value(VtvCol::Pot) != "1")
                id = vtv[i].value(VtvCol::id);
        win->edit = [w, id] {
            QTableWidget* t = w->grid()->table();
            const int r = rowOfKey(w->grid(), VtvCol::id, id);
            if (r < 0)
                return false;
            t->scrollToItem(t->item(r, VtvCol::Pot));
            t->setCurrentCell(r, VtvCol::Pot);
            t->setFocus();
            QTest::keyClick(t, Qt::Key_Space);
            return w->grid()->text(rowOfKey(w->grid(), VtvCol::id, id), VtvCol::Pot) == "1";
        };
        win->holds = [id] { return !id.isEmpty() && rowByKey(readVtv(), VtvCol::id, id).value(VtvCol::Pot) == "1"; };
        break;
    }
    }
    if (!activate(win->w.get()))
        return nullptr;
    return win;
}

// One node table window's edit: "rename N text", "add text" or "delete N".
bool nodeEdit(CDlgTblNodes* w, const QString& op)
{
    const QStringList p = op.split(' ');
    TableGrid* g = w->grid();
    QTableWidget* t = g->table();
    if (p[0] == "add") {
        QTest::mouseClick(w->findChild<QPushButton*>("AddButton"), Qt::LeftButton);
        return typeText(t, t->currentRow(), UzlCol::name, p[1]);
    }
    if (p[0] == "addnumber") { // "addnumber N text": the number typed
        QTest::mouseClick(w->findChild<QPushButton*>("AddButton"), Qt::LeftButton);
        const int r = t->currentRow();
        QTableWidgetItem* name = t->item(r, UzlCol::name);
        if (!typeIntoCell(t, r, UzlCol::number, p[1]))
            return false;
        return typeText(t, t->row(name), UzlCol::name, p[2]);
    }
    const int r = rowOfKey(g, UzlCol::number, p[1]);
    if (r < 0)
        return false;
    if (p[0] == "rename")
        return typeText(t, r, UzlCol::name, p[2]);
    t->setCurrentCell(r, UzlCol::number);
    QTest::mouseClick(w->findChild<QPushButton*>("DelButton"), Qt::LeftButton);
    return rowOfKey(g, UzlCol::number, p[1]) < 0;
}

std::unique_ptr<CDlgTblNodes> nodeWindow()
{
    std::unique_ptr<CDlgTblNodes> w(new CDlgTblNodes(nullptr));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!activate(w.get()))
        return nullptr;
    // A sort by name reorders the rows before any edit.
    clickHeader(w->grid()->table(), UzlCol::name);
    return w;
}

} // namespace

class TestSharedFiles : public QObject {
    Q_OBJECT
private slots:
    void bothEditsKept_data();
    void bothEditsKept();
    void rowsOfBothSides_data();
    void rowsOfBothSides();
    void editorAndNodeTableNeverShareANumber_data();
    void editorAndNodeTableNeverShareANumber();
    void fileWithoutItsRowsIsReplacedOnlyWhole_data();
    void fileWithoutItsRowsIsReplacedOnlyWhole();
    void nodeCheckJudgesTheRowsWritten();
};

void TestSharedFiles::bothEditsKept_data()
{
    QTest::addColumn<int>("first");  // opens and edits first, saves last
    QTest::addColumn<int>("second"); // opens, edits and saves in between
    const struct {
        Side a;
        Side b;
        const char* name;
    } pairs[] = {
        {Nodes, Energy, "uzl: node table, energy window"},
        {Energy, Nodes, "uzl: energy window, node table"},
        {Nodes, Editor, "uzl: node table, diagram editor"},
        {Editor, Nodes, "uzl: diagram editor, node table"},
        {Energy, Editor, "uzl: energy window, diagram editor"},
        {Editor, Energy, "uzl: diagram editor, energy window"},
        {Nodes, Regime, "uzl: node table, regime's base"},
        {Energy, Regime, "uzl: energy window, regime's base"},
        {Editor, Regime, "uzl: diagram editor, regime's base"},
        {Branches, Balance, "vtv: branch table, balance window"},
        {Balance, Branches, "vtv: balance window, branch table"},
        {Branches, Editor, "vtv: branch table, diagram editor"},
        {Editor, Branches, "vtv: diagram editor, branch table"},
        {Balance, Editor, "vtv: balance window, diagram editor"},
        {Editor, Balance, "vtv: diagram editor, balance window"},
    };
    for (const auto& p : pairs)
        QTest::newRow(p.name) << int(p.a) << int(p.b);
}

void TestSharedFiles::bothEditsKept()
{
    QFETCH(int, first);
    QFETCH(int, second);
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo", "."));
    YesRecorder rec;

    std::unique_ptr<Window> a = open(Side(first));
    QVERIFY(a);
    QVERIFY(a->edit());
    std::unique_ptr<Window> b = open(Side(second));
    QVERIFY(b);
    QVERIFY(b->edit());
    QTest::mouseClick(b->save, Qt::LeftButton);
    QVERIFY(b->holds());

    QVERIFY(activate(a->w.get()));
    rec.clear();
    QTest::mouseClick(a->save, Qt::LeftButton);
    // Nothing to ask: the two edits touch different cells.
    for (const RecordedDialog& d : rec.dialogs)
        QVERIFY2(!d.text.contains("изменен после того"), qPrintable(d.text));
    QVERIFY(a->holds());
    QVERIFY(b->holds());
    // The table window shows what the other one wrote.
    if (first == Nodes && second == Energy) {
        auto* w = static_cast<CDlgTblNodes*>(a->w.get());
        const ShablonTable file = readUzl();
        const int r = rowOfKey(w->grid(), UzlCol::number, "5");
        QCOMPARE(w->grid()->text(r, UzlCol::WPn), rowByKey(file, UzlCol::number, "5").value(UzlCol::WPn));
    }
    if (first == Nodes && second == Editor)
        QCOMPARE(static_cast<CDlgTblNodes*>(a->w.get())->grid()->table()->rowCount(), readUzl().size());
}

// Two node table windows on one file: the first changes, adds or deletes a
// row without saving, the second does the same to the file and saves, then
// the first saves. Rows keep the file's order; the same row changed on both
// sides, or changed on one and deleted on the other, asks once, and each
// answer keeps its side.
void TestSharedFiles::rowsOfBothSides_data()
{
    QTest::addColumn<QString>("mine");   // the window that saves last
    QTest::addColumn<QString>("theirs"); // the window that saves in between
    QTest::addColumn<int>("answer");     // to the conflict question, 0: none asked
    QTest::addColumn<QString>("file");   // number:name of each row afterwards
    const int none = 0, yes = Dialogs::Yes, no = Dialogs::No;
    const QString rest = "101:ПС Северная 102:подстанция аб";
    QTest::newRow("changed, changed") << "rename 17 Mine" << "rename 5 Theirs" << none
                                      << rest + " 17:Mine 201:ТП-1 5:Theirs";
    QTest::newRow("changed, added") << "rename 17 Mine" << "add Theirs" << none
                                    << rest + " 17:Mine 201:ТП-1 5:РП-6 202:Theirs";
    QTest::newRow("added, changed") << "add Mine" << "rename 5 Theirs" << none
                                    << rest + " 17:ПС Аб-2 201:ТП-1 5:Theirs 202:Mine";
    QTest::newRow("deleted, changed") << "delete 17" << "rename 5 Theirs" << none
                                      << rest + " 201:ТП-1 5:Theirs";
    QTest::newRow("changed, deleted") << "rename 17 Mine" << "delete 5" << none
                                      << rest + " 17:Mine 201:ТП-1";
    QTest::newRow("added, deleted") << "add Mine" << "delete 5" << none
                                    << rest + " 17:ПС Аб-2 201:ТП-1 202:Mine";
    QTest::newRow("same cell, keep mine") << "rename 17 Mine" << "rename 17 Theirs" << yes
                                          << rest + " 17:Mine 201:ТП-1 5:РП-6";
    QTest::newRow("same cell, keep theirs") << "rename 17 Mine" << "rename 17 Theirs" << no
                                            << rest + " 17:Theirs 201:ТП-1 5:РП-6";
    QTest::newRow("changed row deleted there, keep mine")
        << "rename 17 Mine" << "delete 17" << yes << rest + " 201:ТП-1 5:РП-6 17:Mine";
    QTest::newRow("changed row deleted there, keep theirs")
        << "rename 17 Mine" << "delete 17" << no << rest + " 201:ТП-1 5:РП-6";
    QTest::newRow("deleted row changed there, keep mine")
        << "delete 17" << "rename 17 Theirs" << yes << rest + " 201:ТП-1 5:РП-6";
    QTest::newRow("deleted row changed there, keep theirs")
        << "delete 17" << "rename 17 Theirs" << no << rest + " 17:Theirs 201:ТП-1 5:РП-6";
    // Both add a row numbered 202 by the window: the one saved last takes
    // the next free number, and a box says so.
    QTest::newRow("added, added") << "add Mine" << "add Theirs" << none
                                  << rest + " 17:ПС Аб-2 201:ТП-1 5:РП-6 202:Theirs 203:Mine";
    // A number typed by the user is the user's to decide.
    QTest::newRow("same number typed on both sides, keep mine")
        << "addnumber 300 Mine" << "addnumber 300 Theirs" << yes
        << rest + " 17:ПС Аб-2 201:ТП-1 5:РП-6 300:Mine";
    QTest::newRow("same number typed on both sides, keep theirs")
        << "addnumber 300 Mine" << "addnumber 300 Theirs" << no
        << rest + " 17:ПС Аб-2 201:ТП-1 5:РП-6 300:Theirs";
    // The window's number is taken there, and a number typed here names
    // that row.
    QTest::newRow("added here, typed there")
        << "add Mine" << "addnumber 202 Theirs" << none
        << rest + " 17:ПС Аб-2 201:ТП-1 5:РП-6 202:Theirs 203:Mine";
}

void TestSharedFiles::rowsOfBothSides()
{
    QFETCH(QString, mine);
    QFETCH(QString, theirs);
    QFETCH(int, answer);
    QFETCH(QString, file);
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("tables/uzl.xml", "uzl.xml"));
    YesRecorder rec;
    if (answer)
        rec.conflict = rec.clash = answer;
    std::unique_ptr<CDlgTblNodes> a = nodeWindow();
    QVERIFY(a);
    QVERIFY(nodeEdit(a.get(), mine));
    std::unique_ptr<CDlgTblNodes> b = nodeWindow();
    QVERIFY(b);
    QVERIFY(nodeEdit(b.get(), theirs));
    QTest::mouseClick(b->findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    QCOMPARE(rec.conflicts, 0);
    QVERIFY(activate(a.get()));
    QTest::mouseClick(a->findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    const bool typed = mine.startsWith("addnumber");
    QCOMPARE(rec.conflicts, answer && !typed ? 1 : 0);
    QCOMPARE(rec.clashes, answer && typed ? 1 : 0);
    if (QString(QTest::currentDataTag()).startsWith("added, added")
        || QString(QTest::currentDataTag()).startsWith("added here, typed"))
        QCOMPARE(rec.renumbered(), QStringList{"202 -> 203"});
    else
        QCOMPARE(rec.renumbered(), QStringList{});
    QStringList got;
    for (const QStringList& r : readUzl())
        got << r.value(UzlCol::number) + ":" + r.value(UzlCol::name);
    QCOMPARE(got.join(' '), file);
    // The window shows the file as written.
    QStringList shown;
    for (int r = 0; r < a->grid()->table()->rowCount(); ++r)
        shown << a->grid()->text(r, UzlCol::number) + ":" + a->grid()->text(r, UzlCol::name);
    shown.sort();
    got.sort();
    QCOMPARE(shown, got);
    QVERIFY(!a->grid()->isModified());
}

namespace {

// Every key of a column once: what the calculation and the editor need.
bool keysOnce(const ShablonTable& t, int col)
{
    QSet<QString> seen;
    for (const QStringList& r : t)
        if (seen.contains(nodeKey(r.value(col))))
            return false;
        else
            seen.insert(nodeKey(r.value(col)));
    return true;
}

} // namespace

// The node table and the diagram editor both add a node, in either order
// of adding and saving; the node file never holds one number twice.
void TestSharedFiles::editorAndNodeTableNeverShareANumber_data()
{
    QTest::addColumn<bool>("editorAddsFirst"); // before the table's save
    QTest::newRow("table saves, then the editor adds") << false;
    // The editor numbered its bus itself: it takes the next free number,
    // without a question, and a box says so.
    QTest::newRow("editor's bus waits") << true;
}

void TestSharedFiles::editorAndNodeTableNeverShareANumber()
{
    QFETCH(bool, editorAddsFirst);
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("../../demo", "."));
    YesRecorder rec;
    const int before = readUzl().size();

    std::unique_ptr<Window> editor = open(Editor);
    QVERIFY(editor);
    if (editorAddsFirst)
        QVERIFY(editor->edit());
    std::unique_ptr<CDlgTblNodes> table = nodeWindow();
    QVERIFY(table);
    QVERIFY(nodeEdit(table.get(), "add Table"));
    QTest::mouseClick(table->findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    QCOMPARE(readUzl().size(), before + 1);
    const QString taken = readUzl().last().value(UzlCol::number);

    QVERIFY(activate(editor->w.get()));
    if (!editorAddsFirst)
        QVERIFY(editor->edit());
    rec.clear();
    QTest::mouseClick(editor->save, Qt::LeftButton);
    QCOMPARE(rec.clashes, 0);
    const ShablonTable uzl = readUzl();
    QVERIFY(keysOnce(uzl, UzlCol::number));
    QVERIFY(keysOnce(readVtv(), VtvCol::id));
    QCOMPARE(rowByKey(uzl, UzlCol::number, taken).value(UzlCol::name), QString("Table"));
    const QString mine = QString::number(taken.toInt() + 1);
    QCOMPARE(rowByKey(uzl, UzlCol::number, mine).value(UzlCol::name), QString("Новый узел"));
    QCOMPARE(rec.renumbered(),
             editorAddsFirst ? QStringList{taken + " -> " + mine} : QStringList{});
    QCOMPARE(uzl.size(), before + 2);
}

// Another program leaves the node file without node rows (emptied, or the
// branch file copied over it) while the table holds an edit: the save asks
// whether the whole table goes over the file, and merges nothing.
void TestSharedFiles::fileWithoutItsRowsIsReplacedOnlyWhole_data()
{
    QTest::addColumn<QString>("replaced"); // "empty" or "branches"
    QTest::addColumn<int>("answer");
    QTest::newRow("emptied, write the table") << "empty" << int(Dialogs::Yes);
    QTest::newRow("emptied, keep the file") << "empty" << int(Dialogs::No);
    QTest::newRow("branch file over it, write the table") << "branches" << int(Dialogs::Yes);
    QTest::newRow("branch file over it, keep the file") << "branches" << int(Dialogs::No);
}

void TestSharedFiles::fileWithoutItsRowsIsReplacedOnlyWhole()
{
    QFETCH(QString, replaced);
    QFETCH(int, answer);
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("tables/uzl.xml", "uzl.xml"));
    QVERIFY(wd.copyFixture("tables/vtv.xml", "vtv.xml"));
    YesRecorder rec;
    rec.replace = answer;
    const ShablonTable was = readUzl();
    std::unique_ptr<CDlgTblNodes> w = nodeWindow();
    QVERIFY(w);
    QVERIFY(nodeEdit(w.get(), "rename 17 Mine"));
    const QByteArray other = replaced == "empty"
                                 ? QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Nodes/>\n")
                                 : wd.read("vtv.xml");
    QVERIFY(wd.write("uzl.xml", other));
    rec.clear();
    QTest::mouseClick(w->findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    QCOMPARE(rec.replaces, 1);
    QCOMPARE(rec.conflicts, 0);
    if (answer == Dialogs::No) {
        QCOMPARE(wd.read("uzl.xml"), other);
        QVERIFY(w->grid()->isModified());
        return;
    }
    // Every row of the table, the edit included, in the table's order.
    const ShablonTable now = readUzl();
    QCOMPARE(now.size(), was.size());
    QStringList got, shown;
    for (const QStringList& r : now)
        got << r.value(UzlCol::number) + ":" + r.value(UzlCol::name);
    for (int r = 0; r < w->grid()->table()->rowCount(); ++r)
        shown << w->grid()->text(r, UzlCol::number) + ":" + w->grid()->text(r, UzlCol::name);
    QCOMPARE(got, shown);
    QVERIFY(got.contains("17:Mine"));
    QVERIFY(!w->grid()->isModified());
}

// The node check of a save runs on the rows as they are written: a node
// another window deleted meanwhile is not reported isolated, and two rows
// of one number the file held already are named (and left as they are).
void TestSharedFiles::nodeCheckJudgesTheRowsWritten()
{
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("tables/uzl.xml", "uzl.xml"));
    QVERIFY(wd.copyFixture("tables/vtv.xml", "vtv.xml"));
    YesRecorder rec;
    std::unique_ptr<CDlgTblNodes> w = nodeWindow();
    QVERIFY(w);
    QVERIFY(nodeEdit(w.get(), "rename 101 Mine"));
    // Another side deletes node 5 with its branch 7 and stores node 17 twice.
    ShablonTable uzl = readUzl(), vtv = readVtv();
    ShablonTable keptUzl, keptVtv;
    for (const QStringList& r : uzl) {
        if (r.value(UzlCol::number) == "5")
            continue;
        keptUzl << r;
        if (r.value(UzlCol::number) == "17") {
            QStringList twin = r;
            twin[UzlCol::name] = "Двойник";
            keptUzl << twin;
        }
    }
    for (const QStringList& r : vtv)
        if (r.value(VtvCol::id) != "7")
            keptVtv << r;
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", keptUzl));
    QVERIFY(saveShablonXML("vtv", attrVtv, "Branch", "Branches", keptVtv));
    rec.clear();
    QTest::mouseClick(w->findChild<QPushButton*>("SaveButton"), Qt::LeftButton);
    QCOMPARE(rec.conflicts, 0);
    const QString log = QString::fromUtf8(wd.read("err.log"));
    QVERIFY2(log.contains("Повторяется узел 17 Двойник"), qPrintable(log));
    QVERIFY2(!log.contains("узел 5 "), qPrintable(log));
    QCOMPARE(reportsOf(rec, "err.log"), 1);
    QStringList got;
    for (const QStringList& r : readUzl())
        got << r.value(UzlCol::number) + ":" + r.value(UzlCol::name);
    QCOMPARE(got.join(' '),
             QString("101:Mine 102:подстанция аб 17:ПС Аб-2 17:Двойник 201:ТП-1"));
}

VELMOR_TEST_MAIN_GUI(TestSharedFiles)
#include "tst_sharedfiles.moc"
