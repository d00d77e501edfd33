// The windows opened from the main window as the user has them beside each
// other: a second press brings the open window to the front with what it
// holds; a command that replaces working files asks the windows holding
// edits of them first and the others show the new files; every control a
// save writes counts as an edit.

#include "cdlgarxiv.h"
#include "cdlgcompare.h"
#include "cdlgkatlin.h"
#include "cdlgkattr.h"
#include "cdlgkorona.h"
#include "cdlgregim.h"
#include "cdlgregion.h"
#include "cdlgtblbalance.h"
#include "cdlgtblener.h"
#include "cdlgtblnets.h"
#include "cfiledlg.h"
#include "cgrafik.h"
#include "cgraph_dms.h"
#include "cregimshow.h"
#include "csxtool.h"
#include "ctblbranches.h"
#include "ctblnodes.h"
#include "ctblrevers.h"
#include "ctbltranzit.h"
#include "ctblvarline.h"
#include "helper_app.h"
#include "branchparams.h"
#include "diagramhistory.h"
#include "diagramscene.h"
#include "cparam.h"
#include "genlist.h"
#include "listpick.h"
#include "lossarchive.h"
#include "nettables.h"
#include "reftables.h"
#include "tablecells.h"
#include "tablegrid.h"
#include "tablestore.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

namespace {

// Decides which helper makeEdit drives the cell with: Spin goes to typeIntoCell, Text to typeText,
// Choice to chooseInCell. None has no helper, so makeEdit returns -1 for it and the data functions
// must not ask for an edited run of such a window.
enum class Edit { None, Spin, Text, Choice };

// One window that a button of the main window opens, and an edit a user
// makes in it: a cell of a table typed or chosen.
struct WindowCase {
    // Both the key windowCase looks up and the start of the data row names, so it has to be
    // unique: the first match wins.
    const char* name;
    const char* control;
    // Reads the main window's pointer anew on each call. The tests call it before and after a
    // command to tell a window that was kept from one that was replaced.
    QWidget* (*member)(Velmor&);
    // Object name of the table widget inside the window's TableGrid, as gridOf matches it. The
    // cases that leave it empty all have Edit::None, so makeEdit is not used on them.
    const char* table;
    int col;
    // The text as a user enters it. holdsEdit compares it with the cell by value when both are
    // numbers, so the window may reformat it.
    const char* typed;
    Edit edit;
    // A column that tells the file's rows apart from another file's.
    int witness = 0;
};

// The witness column is normally the edited one, but the energies case types into WPn and is told
// apart by U. Cases that give no witness fall back to column 0. A new window added here gets its
// second-press rows without further code; a row in commandsAskWindowsFirst needs an entry in that
// test's own list as well.
const WindowCase windows[] = {
    {"nodes", "EditNodes", [](Velmor& w) -> QWidget* { return w.m_pDlgTblNodes; }, "tableWgt",
     UzlCol::U, "117", Edit::Spin, UzlCol::U},
    {"branches", "EditBranches", [](Velmor& w) -> QWidget* { return w.m_pDlgTblBranches; },
     "tableWgt", VtvCol::R, "1.5", Edit::Spin, VtvCol::R},
    {"balance", "BalansEn", [](Velmor& w) -> QWidget* { return w.m_pDlgTblBalance; }, "tableWgt",
     VtvCol::Uoth, "150", Edit::Choice, VtvCol::Uoth},
    {"energies", "Edit_Load", [](Velmor& w) -> QWidget* { return w.m_pDlgTblEner; }, "tableWgt",
     UzlCol::WPn, "123", Edit::Spin, UzlCol::U},
    {"wires", "Info_Line", [](Velmor& w) -> QWidget* { return w.m_pDlgKatLin; }, "tableWgt",
     LinCol::R, "0.5", Edit::Spin, LinCol::R},
    {"windings", "Info_Trans", [](Velmor& w) -> QWidget* { return w.m_pDlgKatTR; }, "tableWgt",
     TrCol::R, "1.5", Edit::Spin, TrCol::R},
    {"districts", "Raion_Show", [](Velmor& w) -> QWidget* { return w.m_pDlgRegion; }, "tableWgt",
     1, "Sever", Edit::Text, 1},
    {"load graphs", "Grafik_Show", [](Velmor& w) -> QWidget* { return w.m_pGrafik; }, "tableWgt",
     1, "5", Edit::Spin},
    {"design schemes", "MetodMidTip", [](Velmor& w) -> QWidget* { return w.m_pDlgTblNets; },
     "tableWgt", 2, "0.75", Edit::Spin},
    {"outages", "Metod_Otkl", [](Velmor& w) -> QWidget* { return w.m_pTblVarLine; }, "LineOtkl",
     5, "9", Edit::Spin},
    {"reverse flows", "Metod_Revers", [](Velmor& w) -> QWidget* { return w.m_pTblRevers; },
     "NodeRevers", 2, "100", Edit::Spin},
    {"transits", "Metod_Tranzit", [](Velmor& w) -> QWidget* { return w.m_pTblTranzit; },
     "NodeTranzit", 0, "", Edit::None},
    {"drawing settings", "Sx_Tool", [](Velmor& w) -> QWidget* { return w.m_pSxTool; },
     "tableWgt", 2, "7", Edit::Text},
    {"loss archive", "ShowArxiv", [](Velmor& w) -> QWidget* { return w.m_pDlgArxiv; }, "", 0, "",
     Edit::None},
    {"diagram editor", "Sx_Edit", [](Velmor& w) -> QWidget* { return w.m_pGraphDMS; }, "", 0, "",
     Edit::None},
    {"regime diagram", "ViewGraph", [](Velmor& w) -> QWidget* { return w.m_pRegimShow; }, "", 0,
     "", Edit::None},
    {"regime tables", "Reg_Show", [](Velmor& w) -> QWidget* { return w.m_pDlgRegim; }, "", 0, "",
     Edit::None},
    {"regime comparison", "Reg_Compare", [](Velmor& w) -> QWidget* { return w.m_pDlgCompare; },
     "", 0, "", Edit::None},
};

// Built anew on a second press, so apart from the others.
const WindowCase corona{"corona", "Metod_Korona",
                        [](Velmor& w) -> QWidget* { return w.m_pDlgKorona; }, "tableWgt",
                        KorCol::urab, "117", Edit::Spin, KorCol::urab};

// Looks in both places a case can be kept: the single corona constant first, then the array.
const WindowCase& windowCase(const QString& name)
{
    if (name == corona.name)
        return corona;
    for (const WindowCase& c : windows)
        if (name == c.name)
            return c;
    // A misspelt name in a data row is a mistake in the test itself, so the run ends here. qFatal
    // does not come back, and the return after it only completes the function.
    qFatal("no window case %s", qPrintable(name));
    return windows[0];
}

// A window can hold several grids, such as LineOtkl and LineView in the outages window, so the
// grid is picked by its table's object name. Returns null when no grid matches; callers check this
// or rely on an earlier successful lookup.
TableGrid* gridOf(QWidget* window, const QString& table)
{
    for (TableGrid* g : window->findChildren<TableGrid*>())
        if (g->table()->objectName() == table)
            return g;
    return nullptr;
}

// A user can only type into a row that is on show, so filtered rows are passed over. The result is
// -1 for an empty table and for one with every row hidden.
int firstShownRow(QTableWidget* t)
{
    for (int r = 0; r < t->rowCount(); ++r)
        if (!t->isRowHidden(r))
            return r;
    return -1;
}

// Types into a text cell as a user does: F2, the text, Enter.
bool typeText(QTableWidget* t, int row, int col, const QString& text)
{
    settleEditors();
    t->setFocus();
    t->setCurrentCell(row, col);
    QTest::keyClick(t, Qt::Key_F2);
    QLineEdit* line = nullptr;
    // The cell editor is a child of the viewport that exists only once editing has begun. Hidden
    // line edits are passed over; if none is visible, F2 opened no editor and the caller gets
    // false.
    for (QLineEdit* e : t->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            line = e;
    if (!line)
        return false;
    // Selecting the old content first makes the typed text replace it. Without this the keys would
    // be added to what the cell held.
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    settleEditors();
    return true;
}

// The edit of the case in the first shown row; the row, or -1.
int makeEdit(QWidget* window, const WindowCase& c)
{
    // The result is -1 in four cases: the window has no such grid, no row is shown, the case has
    // no edit, or the helper could not enter the value. The tests treat each of them as a failure,
    // and keep a good row number to find the same cell again later.
    TableGrid* grid = gridOf(window, c.table);
    if (!grid)
        return -1;
    QTableWidget* t = grid->table();
    const int row = firstShownRow(t);
    if (row < 0)
        return -1;
    t->scrollToItem(t->item(row, c.col));
    bool done = false;
    if (c.edit == Edit::Spin)
        done = typeIntoCell(t, row, c.col, c.typed);
    else if (c.edit == Edit::Text)
        done = typeText(t, row, c.col, c.typed);
    else if (c.edit == Edit::Choice)
        done = chooseInCell(t, row, c.col, c.typed);
    return done ? row : -1;
}

// Both halves matter: the grid must still count itself as modified and the cell must still show
// the value. A window that kept the text but lost the modified mark would drop the edit without
// asking.
bool holdsEdit(QWidget* window, const WindowCase& c, int row)
{
    TableGrid* grid = gridOf(window, c.table);
    if (!grid || !grid->isModified())
        return false;
    const QString now = grid->text(row, c.col);
    double a = 0, b = 0;
    // Two numbers are compared with a tolerance of 1e-9, so a cell showing 0.750 still holds a
    // typed 0.75. Text such as Sever has to match exactly.
    if (numberCell(now, a) == CellNumber::Number && numberCell(c.typed, b) == CellNumber::Number)
        return qAbs(a - b) < 1e-9;
    return now == c.typed;
}

// The question a window asks before a command or a new opening takes its
// edits: it names the window.
QString namedQuestion(QWidget* w)
{
    // The title is taken from the top-level window, so the text can only be built while the window
    // is alive. A test in which the window may be deleted has to build it before running the
    // command.
    return "Сохранить изменения в окне \"" + w->window()->windowTitle() + "\"?";
}

// The window system activates a window some time after the request, so the state is polled through
// the event loop and not read once.
bool activeSoon(QWidget* w)
{
    return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
}

// Maps each file path to its bytes, so two snapshots differ when a file is added, removed or
// rewritten with other content. The iterator does not descend into subfolders: the choosers' files
// under net, sxema and arxives are not part of the comparison.
QMap<QString, QByteArray> snapshot(const TestWorkDir& wd)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(wd.path(), QDir::Files);
    while (it.hasNext()) {
        const QString p = it.next();
        // The log carries the reasons a command gives.
        if (p.endsWith("/task.log"))
            continue;
        files.insert(p, wd.read(p.mid(wd.path().size())));
    }
    return files;
}


// A cell as the program reads it: numbers by value.
QString plain(const QString& text)
{
    // Twelve significant digits bring different spellings of one number to one text: 1.50 and 1.5
    // both become 1.5. A cell that is not a number comes back unchanged.
    double v = 0;
    return numberCell(text, v) == CellNumber::Number ? QString::number(v, 'g', 12) : text;
}

// The window shows the rows its file holds now: the first column and the
// case's witness column, as sets (the window may sort), blank rows (a
// window adds one to an empty table) left out.
bool showsFile(QWidget* window, const WindowCase& c)
{
    TableGrid* grid = gridOf(window, c.table);
    if (!grid)
        return false;
    // The file is read through the grid's own spec, so the file name, attributes and row element
    // are those the window itself works with.
    const ShablonTable file = ReadShablonXML(grid->spec().name, grid->spec().attrs,
                                             grid->spec().rowElem);
    // Column 0 alone could be the same in the old file and the new one; the witness column holds
    // values that differ between them. Where the witness is 0 the same comparison simply runs
    // twice.
    for (int col : {0, c.witness}) {
        QStringList fromFile, shown;
        for (const QStringList& row : file)
            if (!row.join(QString()).trimmed().isEmpty())
                fromFile << plain(row.value(col));
        // Hidden rows are counted too, since a filter in the window does not change what its file
        // holds.
        for (int r = 0; r < grid->table()->rowCount(); ++r) {
            // A box shows "0" for a row the file left empty.
            QString texts;
            for (int k = 0; k < grid->table()->columnCount(); ++k)
                if (!grid->isCheckColumn(k))
                    texts += grid->text(r, k);
            if (texts.trimmed().isEmpty())
                continue;
            shown << plain(grid->text(r, col));
        }
        // Sorting removes the order but keeps duplicates: if the file has two rows with the same
        // key and the window shows one, the lists differ in length and the check fails.
        fromFile.sort();
        shown.sort();
        if (fromFile != shown) {
            // The caller's check only reports that the result was false, so both lists are printed
            // here. Under QTRY_VERIFY this can appear several times before the window catches up.
            qWarning() << "column" << col << "file" << fromFile << "shown" << shown;
            return false;
        }
    }
    return true;
}

// A command that replaces working files, run by its control with the
// answers queued: its own confirmation Yes, then whatever ask gives to a
// window's "Сохранить изменения?" (none when nothing is asked).
struct CommandCase {
    const char* name;
    // The working files the command replaces. commandsAskWindowsFirst_data pairs the command only
    // with windows whose file is in this list.
    QStringList files;
    // Called by Session after the demo has been copied and before the main window is built, so the
    // files it lays down are there from the start.
    void (*prepare)(TestWorkDir&);
    // A negative ask means that no window is expected to ask, and no answer is queued for one.
    void (*run)(Velmor&, DialogRecorder&, int ask);
};

void chooseFile(Velmor& w, const QString& name)
{
    // Returning when no chooser is open lets one test body serve commands with and without a
    // chooser. A failed check in here leaves only this function: the test is marked as failed, but
    // its caller goes on.
    CFileDlg* dlg = w.fileDlg();
    if (!dlg->isVisible())
        return;
    QVERIFY(showActive(dlg));
    const int row = dlg->entries().indexOf(name);
    QVERIFY2(row >= 0, qPrintable(name + " not listed"));
    clickEntry(dlg->FileList, row);
    clickButton(dlg->OKButt);
}

// Answers are used in the order they are queued, so the command's own confirmation must come
// before the answer for the window. With ask = -1 only the Yes is queued.
void queue(DialogRecorder& rec, int ask)
{
    rec.buttons.enqueue(Dialogs::Yes);
    if (ask >= 0)
        rec.buttons.enqueue(ask);
}

const QStringList networkFiles = {"uzl.xml", "vtv.xml", "kat_lin.xml", "kat_tr.xml",
                                  "region.xml", "korona.xml"};

// Each run function queues its answers before the press that raises the questions, because the
// control does not return until the questions are answered. The base regime case queues them
// later, once its own window is open.
const CommandCase commands[] = {
    {"empty model", networkFiles, [](TestWorkDir&) {},
     [](Velmor& w, DialogRecorder& rec, int ask) {
         queue(rec, ask);
         pressControl(w, "Model_View");
     }},
    {"network from net", networkFiles,
     [](TestWorkDir& wd) { QVERIFY(wd.copyFixture("netfile/other.xml", "net/other")); },
     [](Velmor& w, DialogRecorder& rec, int ask) {
         // The file's foreign attribute is named before the windows are asked.
         rec.buttons.enqueue(Dialogs::Yes);
         // This Ok has to sit between the confirmation and the window's answer, which is why queue
         // is not used here. For a window answering Нет the order is Yes, Ok, No.
         rec.buttons.enqueue(Dialogs::Ok);
         if (ask >= 0)
             rec.buttons.enqueue(ask);
         pressControl(w, "Model_Load");
         chooseFile(w, "other");
     }},
    {"card import", {"uzl.xml", "vtv.xml"},
     [](TestWorkDir& wd) {
         // The catalogues are laid down before the main window opens. The import is listed as
         // replacing only uzl.xml and vtv.xml, so the wires and windings windows are not paired
         // with it.
         QVERIFY(wd.copyFixture("cdu/kat_lin.xml", "kat_lin.xml"));
         QVERIFY(wd.copyFixture("cdu/kat_tr.xml", "kat_tr.xml"));
     },
     [](Velmor& w, DialogRecorder& rec, int ask) {
         queue(rec, ask);
         rec.fileNames.enqueue(fixturePath("cdu/net.txt"));
         pressControl(w, "Read_CDU");
     }},
    {"base regime", {"uzl.xml"}, [](TestWorkDir&) {},
     [](Velmor& w, DialogRecorder& rec, int ask) {
         // The button belongs to the regime tables window, so that window is opened first. The
         // answers are queued only after it is active, so that opening it cannot use them up.
         pressControl(w, "Reg_Show");
         QVERIFY(w.m_pDlgRegim && showActive(w.m_pDlgRegim));
         queue(rec, ask);
         clickButton(w.m_pDlgRegim->findChild<QAbstractButton*>("BaseButton"));
     }},
};

const CommandCase& commandCase(const QString& name)
{
    for (const CommandCase& c : commands)
        if (name == c.name)
            return c;
    qFatal("no command case %s", qPrintable(name));
    return commands[0];
}

// The main window over a copy of the demo, shown and active.
struct Session {
    // Members are destroyed in reverse order, and that order is needed: the main window goes
    // first, while the recorder and the working folder it may still use exist. Moving main above
    // the others would break this.
    TestWorkDir wd;
    DialogRecorder rec;
    std::unique_ptr<Velmor> main;
    // A constructor has no result for a test to check, so success is kept here. It stays false
    // when the demo cannot be copied or the main window does not become active, and each test
    // verifies it before touching main, which may be null.
    bool ready = false;

    explicit Session(void (*prepare)(TestWorkDir&) = nullptr)
    {
        if (!copyDemo(wd))
            return;
        // Runs after the demo copy so that its fixtures overwrite demo files of the same name, and
        // before Velmor is built.
        if (prepare)
            prepare(wd);
        main = std::make_unique<Velmor>();
        ready = showActive(main.get());
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot with the same name plus _data first
// supplies its rows. Tests that open windows build their own Session, so no files or windows are
// carried from one row to the next. As the class with Q_OBJECT lives in a source file, the moc
// output is included at the end.
class TestOpenWindows : public QObject {
    Q_OBJECT
private slots:
    void secondPressBringsWindowToFront_data();
    void secondPressBringsWindowToFront();
    void windowBuiltAnewAsksFirst_data();
    void windowBuiltAnewAsksFirst();
    void controlsOutsideTheGridAreEdits_data();
    void controlsOutsideTheGridAreEdits();
    void drawingSettingsAskBeforeEditsGo_data();
    void drawingSettingsAskBeforeEditsGo();
    void commandsAskWindowsFirst_data();
    void commandsAskWindowsFirst();
    void windowsWithoutTablesShowNewFiles_data();
    void windowsWithoutTablesShowNewFiles();
    void branchWindowTakesCatalogueAsItIsNow();
    void editorPanelsTakeCatalogueAsItIsNow();
    void variantListsFollowTheNetwork_data();
    void variantListsFollowTheNetwork();
    void everyReplacingCommandAsksFirst_data();
    void everyReplacingCommandAsksFirst();
    void commandThatDoesNotRunKeepsEdits_data();
    void commandThatDoesNotRunKeepsEdits();
    void cancelInALaterWindowKeepsEveryEdit();
};

void TestOpenWindows::secondPressBringsWindowToFront_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("minimised");
    // Every window gets a plain and a minimised row, and those with an edit one more: 18 windows,
    // 6 of them with Edit::None, make 18 + 18 + 12 = 48 rows. Corona is not in the array, because
    // its second press builds the window anew.
    for (const WindowCase& c : windows) {
        QTest::newRow(c.name) << QString(c.name) << false << false;
        QTest::newRow((QByteArray(c.name) + " minimised").constData())
            << QString(c.name) << false << true;
        if (c.edit != Edit::None)
            QTest::newRow((QByteArray(c.name) + " edited").constData())
                << QString(c.name) << true << false;
    }
}

void TestOpenWindows::secondPressBringsWindowToFront()
{
    QFETCH(QString, window);
    QFETCH(bool, edited);
    QFETCH(bool, minimised);
    const WindowCase& c = windowCase(window);
    Session s;
    QVERIFY(s.ready);
    Velmor& w = *s.main;
    // Stands ready in case the first opening asks something. What is asked there is not under
    // test; the count checked later starts from the clear before the second press.
    s.rec.buttons.enqueue(Dialogs::No);
    pressControl(w, c.control);
    // A QPointer turns null when its window is deleted. The later check needs that as well as the
    // pointer comparison, because a newly built window could by chance be given the old address.
    QPointer<QWidget> first = c.member(w);
    QVERIFY(first);
    QVERIFY(showActive(first));
    int row = -1;
    if (edited) {
        row = makeEdit(first, c);
        QVERIFY(row >= 0);
        QVERIFY(holdsEdit(first, c, row));
    }
    // Taken after the edit, so that an unwanted save made by the second press shows up as a
    // difference.
    const QMap<QString, QByteArray> before = snapshot(s.wd);
    if (minimised)
        first->showMinimized();
    // Moving the focus to the main window is what gives the later activation check its meaning:
    // otherwise the first window could simply have stayed active.
    QVERIFY(showActive(&w));
    s.rec.clear();

    pressControl(w, c.control);
    QVERIFY(first);
    QCOMPARE(c.member(w), first.data());
    // The second press must raise the window without any question, even when it holds edits, since
    // nothing is about to be lost.
    QCOMPARE(s.rec.count(), 0);
    QVERIFY(first->isVisible());
    QVERIFY(!first->isMinimized());
    QVERIFY(activeSoon(first));
    if (edited)
        QVERIFY(holdsEdit(first, c, row));
    QCOMPARE(snapshot(s.wd), before);
}

void TestOpenWindows::windowBuiltAnewAsksFirst_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("again");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("file");
    // The second control differs by case: corona is pressed again by its own button, while the
    // design schemes opened by MetodMidTip are replaced through MetodMaxTip. Four rows for each of
    // the two windows make eight.
    for (const auto& w : {std::make_pair("corona", "Metod_Korona"),
                          std::make_pair("design schemes", "MetodMaxTip")}) {
        const QString file = w.first == QString("corona") ? "korona.xml" : "calcnets.xml";
        QTest::newRow((QByteArray(w.first) + " cancel").constData())
            << QString(w.first) << QString(w.second) << int(Dialogs::Cancel) << file;
        QTest::newRow((QByteArray(w.first) + " no").constData())
            << QString(w.first) << QString(w.second) << int(Dialogs::No) << file;
        QTest::newRow((QByteArray(w.first) + " yes").constData())
            << QString(w.first) << QString(w.second) << int(Dialogs::Yes) << file;
        // The answer -1 marks a run without an edit, in which no question at all may be asked.
        QTest::newRow((QByteArray(w.first) + " unedited").constData())
            << QString(w.first) << QString(w.second) << -1 << file;
    }
}

// The corona window is built anew from the files its calculation reads, and
// the list of one design-scheme method gives way to the other's (both edit
// one file): edits are saved or dropped by the user's answer first.
void TestOpenWindows::windowBuiltAnewAsksFirst()
{
    QFETCH(QString, window);
    QFETCH(QString, again);
    QFETCH(int, answer);
    QFETCH(QString, file);
    const WindowCase& c = windowCase(window);
    Session s;
    QVERIFY(s.ready);
    Velmor& w = *s.main;
    pressControl(w, c.control);
    QPointer<QWidget> first = c.member(w);
    QVERIFY(first && showActive(first));
    int row = -1;
    if (answer >= 0) {
        row = makeEdit(first, c);
        QVERIFY(row >= 0);
    }
    // Read after the edit and before the answer: Yes must change these bytes, while No and Cancel
    // must leave them as they are.
    const QByteArray stored = s.wd.read(file);
    QVERIFY(showActive(&w));
    s.rec.clear();
    if (answer >= 0)
        s.rec.buttons.enqueue(answer);
    // A spare answer for a further question once the window's own has been answered. Only the
    // first recorded text is checked, and in the unedited run the count must still be zero.
    s.rec.buttons.enqueue(Dialogs::Yes);

    // Built before the press, because the window and its title may be gone afterwards.
    const QString question = namedQuestion(first);
    pressControl(w, again);
    if (answer >= 0)
        QCOMPARE(s.rec.texts().value(0), question);
    else
        QCOMPARE(s.rec.count(), 0);
    // Cancel must leave the very same window with its edit and bring it to the front, so the user
    // sees what held the command up.
    if (answer == Dialogs::Cancel) {
        QCOMPARE(c.member(w), first.data());
        QVERIFY(holdsEdit(first, c, row));
        QVERIFY(activeSoon(first));
        QCOMPARE(s.wd.read(file), stored);
        return;
    }
    // Waits through the event loop, as the old window may be deleted only after the press has
    // returned. The main window must then hold a window for this case again.
    QTRY_VERIFY(!first);
    QVERIFY(c.member(w));
    if (answer == Dialogs::Yes)
        QVERIFY(s.wd.read(file) != stored);
    else
        QCOMPARE(s.wd.read(file), stored);
}

void TestOpenWindows::controlsOutsideTheGridAreEdits_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    for (const char* how : {"escape", "close button", "main window"}) {
        QTest::newRow((QByteArray(how) + " cancel").constData()) << QString(how) << int(Dialogs::Cancel);
        QTest::newRow((QByteArray(how) + " no").constData()) << QString(how) << int(Dialogs::No);
        QTest::newRow((QByteArray(how) + " yes").constData()) << QString(how) << int(Dialogs::Yes);
    }
}

// The monthly split of the corona window is saved with its lines.
void TestOpenWindows::controlsOutsideTheGridAreEdits()
{
    QFETCH(QString, how);
    QFETCH(int, answer);
    Session s;
    QVERIFY(s.ready);
    Velmor& w = *s.main;
    pressControl(w, "Metod_Korona");
    QPointer<CDlgKorona> k = w.m_pDlgKorona;
    QVERIFY(k && showActive(k));
    // The month boxes are checked for visibility after this click, since keys are to be typed into
    // them as a user would.
    clickButton(k->findChild<QAbstractButton*>("DistrButton"));
    const QList<QSpinBox*> months = k->monthSpins();
    QVERIFY(months[0]->isVisible());
    const int jan = months[0]->value();
    const int feb = months[1]->value();
    // One month goes up by one and the next down by one, so the total of the split stays the same:
    // 10 and 8 become 11 and 7, still 18. Tab leaves each box, so its value is finished before the
    // next is typed.
    for (int m : {0, 1}) {
        months[m]->setFocus();
        months[m]->selectAll();
        QTest::keyClicks(months[m], QString::number(m == 0 ? jan + 1 : feb - 1));
        QTest::keyClick(months[m], Qt::Key_Tab);
    }
    // Makes sure the typing took effect; without it a later Нет or Отмена could pass with nothing
    // having been edited.
    QCOMPARE(months[0]->value(), jan + 1);
    const QByteArray stored = s.wd.read("distrkor.xml");
    s.rec.clear();
    s.rec.buttons.enqueue(answer);
    s.rec.buttons.enqueue(Dialogs::Yes);

    // The three ways out must lead to the same question. Closing the main window is the indirect
    // one: it has to ask on behalf of the corona window open beside it.
    if (how == "escape")
        QTest::keyClick(k, Qt::Key_Escape);
    else if (how == "close button")
        k->close();
    else
        w.close();
    // A window that is itself being closed asks without its title, unlike the text from
    // namedQuestion that is used when a command takes the edits.
    QCOMPARE(s.rec.texts().value(0), QString("Сохранить изменения?"));
    if (answer == Dialogs::Cancel) {
        QVERIFY(k && k->isVisible());
        QCOMPARE(months[0]->value(), jan + 1);
        QCOMPARE(s.wd.read("distrkor.xml"), stored);
        return;
    }
    // Deleted and merely hidden both count as closed, so the check does not depend on which of
    // them the window does.
    QTRY_VERIFY(!k || !k->isVisible());
    // The file is parsed again to check the stored cells: the first row keeps January in column 0
    // and February in column 1. After No the raw bytes are compared instead.
    const ShablonTable split = ReadShablonXML("distrkor", attrDistrK, "Distr");
    QVERIFY(!split.isEmpty());
    if (answer == Dialogs::Yes) {
        QCOMPARE(cellWhole(split.first(), 0), jan + 1);
        QCOMPARE(cellWhole(split.first(), 1), feb - 1);
    } else {
        QCOMPARE(s.wd.read("distrkor.xml"), stored);
    }
}

void TestOpenWindows::drawingSettingsAskBeforeEditsGo_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<int>("answer");
    QTest::newRow("escape, cancel") << true << int(Dialogs::Cancel);
    QTest::newRow("escape, no") << true << int(Dialogs::No);
    QTest::newRow("close button, yes") << false << int(Dialogs::Yes);
}

// A class colour picked in the drawing settings is saved by their save.
void TestOpenWindows::drawingSettingsAskBeforeEditsGo()
{
    QFETCH(bool, escape);
    QFETCH(int, answer);
    Session s;
    QVERIFY(s.ready);
    Velmor& w = *s.main;
    pressControl(w, "Sx_Tool");
    QPointer<CSxTool> t = w.m_pSxTool;
    QVERIFY(t && showActive(t));
    const QByteArray stored = s.wd.read("sxtool.xml");
    // The colour is queued before the click, because clicking the cell in column 1 asks for a
    // colour at once and the recorder must have the answer by then.
    s.rec.colors.enqueue(QColor(9, 8, 7));
    clickCell(t->tableWgt, 0, 1);
    // Clears what the colour choice recorded, so that the first text afterwards is the question
    // asked on closing.
    s.rec.clear();
    s.rec.buttons.enqueue(answer);
    if (escape)
        QTest::keyClick(t, Qt::Key_Escape);
    else
        t->close();
    QCOMPARE(s.rec.texts().value(0), QString("Сохранить изменения?"));
    if (answer == Dialogs::Cancel) {
        QVERIFY(t && t->isVisible());
        QCOMPARE(t->tableWgt->item(0, 1)->background().color(), QColor(9, 8, 7));
        QCOMPARE(s.wd.read("sxtool.xml"), stored);
        return;
    }
    QTRY_VERIFY(!t);
    // Closing may pass through more than one handler, yet the user must be asked once only.
    QCOMPARE(s.rec.texts().count("Сохранить изменения?"), 1);
    if (answer == Dialogs::No)
        QCOMPARE(s.wd.read("sxtool.xml"), stored);
    else
        QCOMPARE(ReadShablonXML("sxtool", {"unom", "color"}, "sxtool").value(0).value(1),
                 QString("rgb(9,8,7)"));
}

void TestOpenWindows::commandsAskWindowsFirst_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("ask");
    // Links each window to the one file its table edits. The two network commands replace all six
    // files and meet all eight windows, the card import meets four and the base regime two: 22
    // pairs with three rows each, 66 in all.
    const QVector<QPair<QString, QString>> shown = {
        {"nodes", "uzl.xml"},      {"energies", "uzl.xml"}, {"branches", "vtv.xml"},
        {"balance", "vtv.xml"},    {"wires", "kat_lin.xml"}, {"windings", "kat_tr.xml"},
        {"districts", "region.xml"}, {"corona", "korona.xml"}};
    for (const CommandCase& c : commands)
        for (const auto& w : shown) {
            if (!c.files.contains(w.second))
                continue;
            const QByteArray row = QByteArray(c.name) + " / " + w.first.toUtf8();
            QTest::newRow((row + " unedited").constData()) << QString(c.name) << w.first << -1;
            QTest::newRow((row + " cancel").constData())
                << QString(c.name) << w.first << int(Dialogs::Cancel);
            QTest::newRow((row + " no").constData()) << QString(c.name) << w.first << int(Dialogs::No);
        }
}

// A table window open beside the main window: with edits it is asked before
// its file goes (Отмена stops the command with every file as it was, Нет
// drops the edits); without edits, or once they are dropped, it shows the
// rows of the new file.
void TestOpenWindows::commandsAskWindowsFirst()
{
    QFETCH(QString, command);
    QFETCH(QString, window);
    QFETCH(int, ask);
    const CommandCase& cmd = commandCase(command);
    const WindowCase& c = windowCase(window);
    Session s(cmd.prepare);
    QVERIFY(s.ready);
    Velmor& w = *s.main;
    pressControl(w, c.control);
    QPointer<QWidget> win = c.member(w);
    QVERIFY(win && showActive(win));
    int row = -1;
    if (ask >= 0) {
        row = makeEdit(win, c);
        QVERIFY(row >= 0);
    }
    // Taken with the edit made but not saved, so after Cancel it proves that neither the command
    // nor the window wrote anything.
    const QMap<QString, QByteArray> before = snapshot(s.wd);
    QVERIFY(showActive(&w));
    s.rec.clear();

    cmd.run(w, s.rec, ask);
    QVERIFY(win);
    if (ask < 0) {
        // Other messages are allowed in the unedited run; only the question of this window must be
        // absent.
        QVERIFY(!s.rec.texts().contains(namedQuestion(win)));
    } else {
        // Only the command's reading of its file may speak before the question.
        const int asked = s.rec.texts().indexOf(namedQuestion(win));
        // Text 0 is the command's own confirmation, so the question can come at 1 at the earliest;
        // -1 would mean it was never asked. For the network from net the attribute message is text
        // 1 and the question text 2, and the loop checks just that one message. For the empty
        // model the question is text 1 and there is nothing between.
        QVERIFY2(asked >= 1, qPrintable(s.rec.texts().join('\n')));
        for (const QString& t : s.rec.texts().mid(1, asked - 1))
            QVERIFY2(t.startsWith("Неизвестный атрибут"), qPrintable(t));
        QCOMPARE(s.rec.texts().count(namedQuestion(win)), 1);
    }
    if (ask == Dialogs::Cancel) {
        QCOMPARE(snapshot(s.wd), before);
        QVERIFY(holdsEdit(win, c, row));
        QVERIFY(!w.fileDlg()->isVisible());
        return;
    }
    // Proves that the command really ran; otherwise the window could match its file simply because
    // neither had changed.
    QVERIFY(snapshot(s.wd) != before);
    QTRY_VERIFY(showsFile(win, c));
    // Rows taken from the new file must not count as the user's edits, or the next command would
    // ask about changes nobody made.
    QVERIFY(!gridOf(win, c.table)->isModified());
}

void TestOpenWindows::windowsWithoutTablesShowNewFiles_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("command");
    QTest::newRow("loss archive / archive loaded") << "loss archive" << "Model_Load_A";
    QTest::newRow("loss archive / last losses archived") << "loss archive" << "SaveArxiv";
    QTest::newRow("diagram editor / diagram loaded") << "diagram editor" << "Sx_Load";
    QTest::newRow("diagram editor / diagram from coordinates") << "diagram editor" << "Sx_Convert";
    QTest::newRow("diagram editor / empty model") << "diagram editor" << "Model_View";
    QTest::newRow("regime diagram / diagram loaded") << "regime diagram" << "Sx_Load";
    QTest::newRow("regime diagram / diagram from coordinates") << "regime diagram" << "Sx_Convert";
}

// The archive window reads the new file in place; the diagrams show the new
// files where the windows that showed the old ones stood, taken in or built
// again.
void TestOpenWindows::windowsWithoutTablesShowNewFiles()
{
    QFETCH(QString, window);
    QFETCH(QString, command);
    const WindowCase& c = windowCase(window);
    // Both choosers find an entry called other, one under arxives and one under sxema, so the test
    // can pick the same name whichever of them a command opens.
    Session s([](TestWorkDir& wd) {
        QVERIFY(wd.copyFixture("archive/arxivpot.xml", "arxives/other"));
        QVERIFY(wd.copyFixture("archive/poteri.xml", "poteri.xml"));
        QVERIFY(wd.copyFixture("sxema/Sxema_base.xml", "sxema/other"));
    });
    QVERIFY(s.ready);
    Velmor& w = *s.main;
    pressControl(w, c.control);
    QPointer<QWidget> first = c.member(w);
    QVERIFY(first && showActive(first));
    const QRect place = first->geometry();
    const QMap<QString, QByteArray> before = snapshot(s.wd);
    QVERIFY(showActive(&w));
    s.rec.clear();
    // Enough Yes answers for whatever confirmations these commands raise. Their number and wording
    // are not checked here.
    for (int i = 0; i < 4; ++i)
        s.rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, command);
    // Does nothing for the commands that open no chooser, so all rows can share this step.
    chooseFile(w, "other");
    QVERIFY(snapshot(s.wd) != before);
    // The archive window reads the new file in place.
    if (window == "loss archive") {
        // The number of records is compared with a fresh reading of the file, and the window must
        // be the same object as before, so a rebuilt window fails here.
        QTRY_COMPARE(w.m_pDlgArxiv->records().size(),
                     ReadArxivXML(s.wd.file("arxivpot.xml")).size());
        QCOMPARE(c.member(w), first.data());
        return;
    }
    // The regime diagram follows its files in place, by itself.
    if (window == "regime diagram") {
        // There is no change to wait for: the check is that the window stays the same. The pause
        // gives delayed work time to run, so that a late rebuild or move would be noticed.
        QTest::qWait(200);
        QCOMPARE(c.member(w), first.data());
        QVERIFY(first->isVisible());
        QCOMPARE(first->geometry(), place);
        return;
    }
    // The editor shows what an opening of the new files shows.
    CGraph_DMS fresh("Edit", nullptr);
    // Built after the command has replaced the files, this separate editor gives the reference the
    // open one is measured against.
    const SxemaLin opened = fresh.currentRecord();
    // The pointer is read again on every poll, because the editor may be deleted and built anew,
    // leaving it null for a while. The two records match when all five of their tables are equal.
    const auto shown = [&] {
        if (!w.m_pGraphDMS)
            return false;
        const SxemaLin now = w.m_pGraphDMS->currentRecord();
        for (int t = 0; t < 5; ++t)
            if (tableOf(now, t) != tableOf(opened, t))
                return false;
        return true;
    };
    QTRY_VERIFY(shown());
    // Asked for again, since first may no longer exist. A rebuilt editor must still stand exactly
    // where the old one stood.
    QWidget* now = c.member(w);
    QVERIFY(now && now->isVisible());
    QCOMPARE(now->geometry(), place);
}

// The catalogue changes under the open branch window (written as the
// catalogue window's save writes it); a recalculation takes the new values.
void TestOpenWindows::branchWindowTakesCatalogueAsItIsNow()
{
    Session s;
    QVERIFY(s.ready);
    Velmor& w = *s.main;
    pressControl(w, "EditBranches");
    CDlgTblBranches* b = w.m_pDlgTblBranches;
    QVERIFY(b && showActive(b));
    TableGrid* grid = gridOf(b, "tableWgt");
    ShablonTable kat = ReadShablonXML("kat_lin", attrLin, "Wire");
    const ShablonTable katTR = ReadShablonXML("kat_tr", attrTR, "Obm_tr");
    int row = -1, entry = -1;
    // Looks for a branch with TR1 of zero and a positive L whose Info names a wire in the
    // catalogue, because only then does changing that wire change the branch. Both loops stop as
    // soon as entry is set.
    for (int r = 0; r < grid->table()->rowCount() && entry < 0; ++r) {
        if (grid->number(r, VtvCol::TR1) != 0 || grid->number(r, VtvCol::L) <= 0)
            continue;
        for (int k = 0; k < kat.size() && entry < 0; ++k)
            if (kat[k].value(LinCol::name) == grid->text(r, VtvCol::Info)) {
                row = r;
                entry = k;
            }
    }
    QVERIFY(entry >= 0);
    QVector<BadNumber> bad;
    const QString old = branchParamsFromCatalogue(grid->rowTexts(row), kat, katTR, &bad)
                            .value(VtvCol::R);
    // Doubling and adding 0.1 gives another value even when the old one is zero: 0 becomes 0.1,
    // and 0.5 becomes 1.1.
    kat[entry][LinCol::R] = QString::number(cellNumber(kat[entry], LinCol::R) * 2 + 0.1);
    QVERIFY(saveShablonXML(katLinTable.name, attrLin, katLinTable.rowElem, katLinTable.rootElem,
                           kat));
    const QString now = branchParamsFromCatalogue(grid->rowTexts(row), kat, katTR, &bad)
                            .value(VtvCol::R);
    QVERIFY(bad.isEmpty());
    // If the two results were equal, the final comparison would also hold for a window still using
    // the old catalogue.
    QVERIFY(now != old);

    // Selects the row first, so that the button has the chosen branch to work on.
    clickCell(grid->table(), row, VtvCol::name);
    clickButton(b->findChild<QAbstractButton*>("CalcButton"));
    QCOMPARE(plain(grid->text(row, VtvCol::R)), plain(now));
}

void TestOpenWindows::editorPanelsTakeCatalogueAsItIsNow()
{
    Session s;
    QVERIFY(s.ready);
    Velmor& w = *s.main;
    pressControl(w, "Sx_Edit");
    QPointer<CGraph_DMS> editor = w.m_pGraphDMS;
    QVERIFY(editor);
    for (const char* file : {"kat_lin", "kat_tr"}) {
        const bool wires = QString(file) == "kat_lin";
        const RefTableInfo& t = wires ? katLinTable : katTrTable;
        ShablonTable kat = ReadShablonXML(t.name, *t.attrs, t.rowElem);
        // The new entry is a copy of the first one under another name, so it has every attribute
        // filled in and differs only in column 0.
        QStringList added = kat.value(0);
        added[0] = "NEW-MARK";
        kat << added;
        QVERIFY(saveShablonXML(t.name, *t.attrs, t.rowElem, t.rootElem, kat));
        // The panels are fetched after the save while the editor has been open all along, so a
        // catalogue read once at opening would lack the added entry. Each panel is compared as a
        // whole table, order included.
        DiagramScene* scene = editor->scene();
        const QList<ShablonTable> panels =
            wires ? QList<ShablonTable>{scene->paramUCH()->m_Kat}
                  : QList<ShablonTable>{scene->paramTR2()->m_Kat, scene->paramTR3()->m_Kat};
        for (const ShablonTable& shown : panels)
            QCOMPARE(shown, kat);
    }
}

void TestOpenWindows::variantListsFollowTheNetwork_data()
{
    // These are the lists a variant is chosen from, not the grids named in the window cases, which
    // hold the variants themselves.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("list");
    QTest::newRow("outages") << "outages" << "LineView";
    QTest::newRow("reverse flows") << "reverse flows" << "NodeView";
    QTest::newRow("transits") << "transits" << "NodeView";
}

// The lists a variant is picked from are the network loaded now.
void TestOpenWindows::variantListsFollowTheNetwork()
{
    QFETCH(QString, window);
    QFETCH(QString, list);
    const CommandCase& load = commandCase("network from net");
    const WindowCase& c = windowCase(window);
    Session s(load.prepare);
    QVERIFY(s.ready);
    Velmor& w = *s.main;
    pressControl(w, c.control);
    QPointer<QWidget> win = c.member(w);
    QVERIFY(win && showActive(win));
    TableGrid* grid = gridOf(win, list);
    QVERIFY(grid);
    // Reads the file on every call, so the same function gives the old keys before the command and
    // the new ones after it. For NodeView the nodes are narrowed by generationNodes; LineView
    // takes every row.
    const auto expected = [&] {
        const ShablonTable all = ReadShablonXML(grid->spec().name, grid->spec().attrs,
                                                grid->spec().rowElem);
        QStringList keys;
        for (const QStringList& r : list == "NodeView" ? generationNodes(all) : all)
            keys << r.value(0);
        keys.sort();
        return keys;
    };
    const auto shown = [&] {
        QStringList keys;
        for (int r = 0; r < grid->table()->rowCount(); ++r)
            keys << grid->text(r, 0);
        keys.sort();
        return keys;
    };
    const QStringList before = shown();
    QCOMPARE(before, expected());
    QVERIFY(showActive(&w));
    load.run(w, s.rec, -1);
    // The other network must give different keys, or an unchanged list would pass. The list is
    // then compared without waiting, so it has to be up to date by the time the command returns.
    QVERIFY(expected() != before);
    QCOMPARE(shown(), expected());
}

// Each pattern matches the call by which a command replaces files; the second column only tells
// the reader which files those are. A new way of replacing a working file needs a row here to be
// covered.
void TestOpenWindows::everyReplacingCommandAsksFirst_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("replaces");
    QTest::newRow("network unpacked") << R"(\bLoadNet\()" << "the network tables";
    QTest::newRow("cards imported") << R"(\bImportCDU\()" << "uzl.xml, vtv.xml";
    QTest::newRow("archive or diagram swapped in") << R"(if \(!writeFileSafely\(target)"
                                                   << "arxivpot.xml, Sxema_base.xml";
    QTest::newRow("last losses archived") << R"(\bSaveArxiv\()" << "arxivpot.xml";
    QTest::newRow("diagram from coordinates") << R"(\.SaveModel\()" << "Sxema_base.xml";
    QTest::newRow("base regime") << R"(\bdoor\.write\()" << "uzl.xml";
}

// Every function of the main window and the regime tables that replaces a
// working file asks the open windows first, before that call (or from the
// call, once the file is read: the question made ready before it).
void TestOpenWindows::everyReplacingCommandAsksFirst()
{
    QFETCH(QString, call);
    const QRegularExpression made(call);
    QVERIFY(made.isValid());
    // The sources are found from the fixtures folder, so this test needs the source tree in place
    // at run time. It scans the .cpp files directly in app, plus the regime tables.
    const QString src = QDir(QStringLiteral(VELMOR_FIXTURES "/../../src")).absolutePath();
    QStringList files = QDir(src + "/app").entryList({"*.cpp"});
    for (QString& f : files)
        f = "app/" + f;
    files << "results/cdlgregim.cpp";
    int calls = 0;
    for (const QString& f : qAsConst(files)) {
        QFile file(src + "/" + f);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            // Comment lines are passed over, and so is anything that starts in the first column,
            // such as the definition of the called function itself. A call counts only when its
            // line begins with a space.
            if (!lines[i].contains(made) || line.startsWith("//") || !lines[i].startsWith(' '))
                continue;
            ++calls;
            // Back to the start of the function the call is made in.
            int start = i;
            while (start > 0 && !(lines[start].size() && lines[start][0].isLetter()))
                --start;
            const QString before = lines.mid(start, i - start).join('\n');
            QVERIFY2(before.contains("WorkingFiles::Replacing"),
                     qPrintable(f + ":" + QString::number(i + 1) + " " + line));
        }
    }
    // Without this a renamed function would match nothing and its row would pass without checking
    // anything.
    QVERIFY2(calls > 0, qPrintable("no call " + call + " left: the list is stale"));
}

void TestOpenWindows::commandThatDoesNotRunKeepsEdits_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("network chooser closed") << "chooser closed";
    QTest::newRow("damaged network file") << "damaged network";
    QTest::newRow("empty model missing") << "no empty model";
    QTest::newRow("card file not chosen") << "no card file";
    QTest::newRow("regime of another network") << "foreign regime";
}

// The node window holds an edit; a command that then does not run (its
// file not chosen, unreadable, or refused by its own checks) asks nothing
// and drops nothing.
void TestOpenWindows::commandThatDoesNotRunKeepsEdits()
{
    QFETCH(QString, why);
    const WindowCase& c = windowCase("nodes");
    Session s([](TestWorkDir& wd) {
        // The XML breaks off in the middle of a tag, so it is listed in the chooser but cannot be
        // parsed.
        QVERIFY(wd.write("net/bad", "<Net><Node number=\"1\"/><Branch"));
        // Accepts both outcomes: the file was there and has been removed, or it was not there to
        // begin with. It is done for every row, though only the empty model command depends on it.
        QVERIFY(QFile::remove(wd.file("net/empty.xml")) || !wd.exists("net/empty.xml"));
    });
    QVERIFY(s.ready);
    Velmor& w = *s.main;
    if (why == "foreign regime") {
        // A regime whose nodes are none of the network's.
        QVERIFY(s.wd.write("regim.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<estimated_regim>\n"
                                        "<Nodes id=\"9991\" name=\"Чужой\" unom=\"110\" u=\"110\"/>\n"
                                        "</estimated_regim>\n"));
    }
    pressControl(w, c.control);
    QPointer<QWidget> win = c.member(w);
    QVERIFY(win && showActive(win));
    const int row = makeEdit(win, c);
    QVERIFY(row >= 0);
    const QMap<QString, QByteArray> before = snapshot(s.wd);
    QVERIFY(showActive(&w));
    s.rec.clear();
    // The Yes lets the command past its own confirmation, so that it gets as far as its checks.
    // The No after it makes a wrongly asked question visible twice: in the recorded texts and as a
    // lost edit.
    s.rec.buttons.enqueue(Dialogs::Yes);
    s.rec.buttons.enqueue(Dialogs::No); // would drop the edit, were it asked
    if (why == "chooser closed") {
        pressControl(w, "Model_Load");
        QVERIFY(w.fileDlg()->isVisible());
        w.fileDlg()->close();
    } else if (why == "damaged network") {
        pressControl(w, "Model_Load");
        chooseFile(w, "bad");
    } else if (why == "no empty model") {
        pressControl(w, "Model_View");
    } else if (why == "no card file") {
        s.rec.fileNames.enqueue(QString());
        pressControl(w, "Read_CDU");
    } else {
        pressControl(w, "Reg_Show");
        QVERIFY(w.m_pDlgRegim && showActive(w.m_pDlgRegim));
        clickButton(w.m_pDlgRegim->findChild<QAbstractButton*>("BaseButton"));
    }
    QVERIFY2(!s.rec.texts().contains(namedQuestion(win)), qPrintable(s.rec.texts().join('\n')));
    QVERIFY(win);
    QVERIFY(holdsEdit(win, c, row));
    QVERIFY(gridOf(win, c.table)->isModified());
    // Together with the kept edit this shows that the command gave up before it wrote any working
    // file.
    QCOMPARE(snapshot(s.wd), before);
}

// Two windows hold edits of the network: the first answers Нет, the second
// Отмена. The command stops and both keep their edits; asked again with Нет
// twice, it runs and both show the new files.
void TestOpenWindows::cancelInALaterWindowKeepsEveryEdit()
{
    Session s([](TestWorkDir& wd) { QVERIFY(wd.copyFixture("netfile/other.xml", "net/other")); });
    QVERIFY(s.ready);
    Velmor& w = *s.main;
    const WindowCase& nodes = windowCase("nodes");
    const WindowCase& branches = windowCase("branches");
    // The two lists run in parallel: index 0 is the node window and index 1 the branch window, in
    // the order they were opened.
    QList<QPointer<QWidget>> wins;
    QList<int> rows;
    for (const WindowCase* c : {&nodes, &branches}) {
        pressControl(w, c->control);
        QPointer<QWidget> win = c->member(w);
        QVERIFY(win && showActive(win));
        rows << makeEdit(win, *c);
        QVERIFY(rows.last() >= 0);
        wins << win;
    }
    const QMap<QString, QByteArray> before = snapshot(s.wd);
    QVERIFY(showActive(&w));
    s.rec.clear();
    // The file's foreign attribute is named (Ok) before the windows are asked.
    s.rec.buttons << Dialogs::Yes << Dialogs::Ok << Dialogs::No << Dialogs::Cancel;
    pressControl(w, "Model_Load");
    chooseFile(w, "other");
    // Text 0 is the confirmation and text 1 the attribute message. What remains must be exactly
    // the two questions, node window first, so a repeated or extra question fails as well.
    QVERIFY(s.rec.texts().value(1).startsWith("Неизвестный атрибут"));
    QCOMPARE(s.rec.texts().mid(2), QStringList({namedQuestion(wins[0]), namedQuestion(wins[1])}));
    QCOMPARE(snapshot(s.wd), before);
    // The first window has already answered Нет, yet its edit must still be there: edits may be
    // dropped only when every window has agreed.
    QVERIFY(holdsEdit(wins[0], nodes, rows[0]));
    QVERIFY(holdsEdit(wins[1], branches, rows[1]));
    QVERIFY(gridOf(wins[0], nodes.table)->isModified());

    // The second attempt starts from the state the cancelled one left behind. It also shows that a
    // refusal does not stop the windows from being asked again.
    s.rec.clear();
    s.rec.buttons << Dialogs::Yes << Dialogs::Ok << Dialogs::No << Dialogs::No;
    pressControl(w, "Model_Load");
    chooseFile(w, "other");
    QVERIFY(snapshot(s.wd) != before);
    // Each window is given time to take in its new file, and neither may then count the loaded
    // rows as edits.
    QTRY_VERIFY(showsFile(wins[0], nodes));
    QTRY_VERIFY(showsFile(wins[1], branches));
    QVERIFY(!gridOf(wins[0], nodes.table)->isModified());
    QVERIFY(!gridOf(wins[1], branches.table)->isModified());
}

VELMOR_TEST_MAIN_GUI(TestOpenWindows)
#include "tst_openwindows.moc"
