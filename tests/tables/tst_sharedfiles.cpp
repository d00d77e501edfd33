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
#include "vocabulary.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTableWidget>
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
    int box(const Dialogs::Box& b) override
    {
        DialogRecorder::box(b);
        if (b.text.contains("изменен после того")) {
            ++conflicts;
            return conflict;
        }
        return b.buttons & Dialogs::Yes ? Dialogs::Yes : Dialogs::Ok;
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
        rec.conflict = answer;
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
    QCOMPARE(rec.conflicts, answer ? 1 : 0);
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

VELMOR_TEST_MAIN_GUI(TestSharedFiles)
#include "tst_sharedfiles.moc"
