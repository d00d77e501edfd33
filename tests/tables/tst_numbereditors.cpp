// Typing numbers into the number editors of every table window, as a user
// does: the window shown and active, the editor opened by a double-click or
// F2, the keys coming through the event queue, Enter. Under the C and the
// Russian locale both "," and "." are the decimal point; a number the column
// cannot hold is refused with one box, the editor stays open for Escape and
// the cell keeps its value; the file gets numbers with a point. Steps by key
// and wheel start from the cell's own number; a window with unsaved edits
// asks before Escape or closing drops them.

#include "cdlgkatlin.h"
#include "cdlgkattr.h"
#include "cdlgkorona.h"
#include "cdlgtblener.h"
#include "cdlgtblnets.h"
#include "cgrafik.h"
#include "ctblbranches.h"
#include "ctblnodes.h"
#include "decimalspinbox.h"
#include "ctblrevers.h"
#include "ctblvarline.h"
#include "dsbdelegate.h"
#include "helper_tables.h"
#include "nettables.h"
#include "reftables.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QWheelEvent>
#include <QTableWidget>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// One table of one window: how to open it on a small working directory, and
// where its rows are saved.
struct Window {
    // Writes the input files; it has to run before make, because the windows are built on what
    // already lies in the working directory.
    std::function<void(TestWorkDir&)> files;
    // Returns a raw window that the caller owns; the tests put it straight into a unique_ptr.
    std::function<QWidget*()> make;
    QString table;   // object name of the table widget
    QString file;    // saved file
    QString elem;    // its row element
    // Attribute names in the order of the table's columns, so one column index addresses both the
    // cell on screen and the saved attribute. In the node table UzlCol::Pn picks the same quantity
    // from the grid and from uzl.xml.
    QStringList attrs;
    int keyCol;      // column that finds the row, in the table and the file
    // Compared as text with the cell and with the attribute alike, so it must be spelled exactly
    // as the file has it.
    QString key;
    QString saveButton = "SaveButton";
    int sortCol = -1; // header clicked to reorder the rows; -1: keyCol
};

// Loads as a network made by velmor-gennet has them: eight decimals.
QString nodeRow(const QString& number, const QString& unom, const QString& pn = "2",
                const QString& qn = "1")
{
    // The default Pn of "2" is relied on elsewhere: tests that type a refused number into node 1
    // expect the cell to read "2" afterwards.
    return "number=\"" + number + "\" name=\"Узел " + number + "\" raion=\"1\" type=\"\" Unom=\"" +
           unom + "\" U=\"112\" Pn=\"" + pn + "\" Qn=\"" + qn + "\" Pg=\"0\" Qg=\"0\" Qmin=\"0\" "
           "Qmax=\"0\" Gsch=\"0\" Bsch=\"0\" WPn=\"1440\" WQn=\"576\" Q=\"1\" WPg=\"0\" WQg=\"0\" "
           "otkl=\"12\" UVN=\"\" Cnt=\"\"";
}

// Writes two nodes and two branches between them. Node 1 has short loads, node 2 eight-decimal
// ones; branch 1 is a line, branch 2 has eight decimals in TR1. Several windows share these files,
// so a changed value here shifts expected numbers in more than one test.
void nodesAndBranch(TestWorkDir& wd)
{
    wd.write("uzl.xml", tableXml("Nodes", "Node",
                                 {nodeRow("1", "110"), nodeRow("2", "110", "0.37976721",
                                                               "0.18295441")}));
    wd.write("vtv.xml",
             tableXml("Branches", "Branch",
                      {"id=\"1\" NB=\"1\" NE=\"2\" name=\"Л-1\" raion=\"1\" KA=\"Есть\" "
                       "State=\"Вкл\" R=\"2.93\" X=\"5.12\" GC=\"0\" BC=\"-31.9\" TR1=\"0\" "
                       "TR2=\"0\" Unom=\"110\" L=\"12\" S=\"120\" Info=\"\" L2=\"\" Info2=\"\" "
                       "L3=\"\" Info3=\"\" L4=\"\" Info4=\"\" Otp=\"1\" Pot=\"1\" Uoth=\"110\"",
                       "id=\"2\" NB=\"1\" NE=\"2\" name=\"Т-1\" raion=\"1\" KA=\"Нет\" "
                       "State=\"Вкл\" R=\"4.38\" X=\"86.7\" GC=\"1.41\" BC=\"8.3\" TR1=\"0.33478261\" "
                       "TR2=\"0\" Unom=\"110\" L=\"\" S=\"16000\" Info=\"\" L2=\"\" Info2=\"\" "
                       "L3=\"\" Info3=\"\" L4=\"\" Info4=\"\" Otp=\"2\" Pot=\"1\" Uoth=\"110\""}));
}

// Calculation parameters, written for the energies and schemes windows next to their own table
// files.
void settings(TestWorkDir& wd)
{
    wd.write("taskparam.xml",
             tableXml("TaskTool", "Params",
                      {"path_sx=\"\" print=\"1\" pQreg=\"50\" korPn=\"1.00\" korQn=\"1.00\" "
                       "period=\"3\" year=\"2024\" tgfi=\"0.40\" kz=\"0.70\" temp=\"20.0\" "
                       "kfor=\"1.20\" useKf=\"0\" Tay=\"560\" useTay=\"0\" kholi=\"0.80\" "
                       "dPLin=\"0\" dPtr=\"0\" dPxx=\"0\" Izol=\"0\" Korona=\"0\" Ntab=\"2\" "
                       "NaviW=\"400\" Model=\"\""}));
}

// Gives "nom" followed by t1 to t24, so index h is hour h: column 3 of the graph table is t3, and
// its refusal is captioned "3".
QStringList grafikAttrs()
{
    QStringList a{"nom"};
    for (int h = 1; h <= 24; ++h)
        a << "t" + QString::number(h);
    return a;
}

// The map is built once on the first call and lives to the end of the program, which lets Opened
// keep a pointer to one of its entries. The keys are the window names used in the data rows.
const QMap<QString, Window>& windows()
{
    static const QMap<QString, Window> w = {
        {"nodes",
         {nodesAndBranch, [] { return new CDlgTblNodes(nullptr); }, "tableWgt", "uzl.xml", "Node",
          attrUzl, 0, "1"}},
        {"branches",
         {nodesAndBranch, [] { return new CDlgTblBranches(nullptr); }, "tableWgt", "vtv.xml",
          "Branch", attrVtv, 0, "2", "SaveButton", VtvCol::name}},
        {"energies",
         {[](TestWorkDir& wd) {
              nodesAndBranch(wd);
              settings(wd);
          },
          [] { return new CDlgTblEner(nullptr); }, "tableWgt", "uzl.xml", "Node", attrUzl, 0, "2"}},
        {"graphs",
         {[](TestWorkDir& wd) {
              // Hour h starts at 40 + h, so t3 is 43 and differs from the numbers typed there
              // later; an edit that got lost cannot pass for a stored one.
              QString row = "nom=\"1\"";
              for (int h = 1; h <= 24; ++h)
                  row += " t" + QString::number(h) + "=\"" + QString::number(40 + h) + "\"";
              wd.write("grafiki.xml", tableXml("grafiki", "nomgr", {row}));
          },
          [] { return new CGrafik(nullptr); }, "tableWgt", "grafiki.xml", "nomgr", grafikAttrs(), 0,
          "1"}},
        {"schemes",
         {[](TestWorkDir& wd) {
              // The row's key attribute is "1", the same value make hands to the window, while the
              // tests find the row by its sxema in column 1.
              settings(wd);
              wd.write("calcnets.xml",
                       tableXml("Nets", "netsx",
                                {"key=\"1\" sxema=\"a.xml\" kzap=\"0.6\" day=\"30\" temp=\"5\""}));
          },
          [] { return new CDlgTblNets(nullptr, "1"); }, "tableWgt", "calcnets.xml", "netsx",
          {"key", "sxema", "kzap", "day", "temp"}, 1, "a.xml", "SaveButt"}},
        {"wires",
         {[](TestWorkDir& wd) {
              wd.write("kat_lin.xml",
                       tableXml("katalog_wire", "Wire",
                                {"name=\"АС-120/19\" Unom=\"110\" S=\"120\" KL=\"0\" R=\"0.244\" "
                                 "X=\"0.427\" B=\"2.658\""}));
          },
          [] { return new CDlgKatLin(nullptr); }, "tableWgt", "kat_lin.xml", "Wire", attrLin, 0,
          "АС-120/19"}},
        {"windings",
         {[](TestWorkDir& wd) {
              wd.write("kat_tr.xml",
                       tableXml("katalog_obm_tr", "Obm_tr",
                                {"name=\"ТДН-16000/110\" Unom=\"110\" Obm=\"1\" S=\"16000\" "
                                 "R=\"4.38\" X=\"86.7\" Px=\"19\" Qx=\"112\""}));
          },
          [] { return new CDlgKatTR(nullptr); }, "tableWgt", "kat_tr.xml", "Obm_tr", attrTR, 0,
          "ТДН-16000/110"}},
        {"corona",
         {[](TestWorkDir& wd) {
              wd.write("korona.xml",
                       tableXml("kors", "korona",
                                {"name=\"ВЛ-110\" raion=\"1\" urab=\"115\" otkl=\"0\" S=\"120\" "
                                 "konstr=\"3\" dl=\"10\" npl=\"1\" w1=\"12.5\" w2=\"5\" w3=\"2\""}));
          },
          [] { return new CDlgKorona(nullptr); }, "tableWgt", "korona.xml", "korona", attrKor, 0,
          "ВЛ-110"}},
        {"reverse flows",
         {[](TestWorkDir& wd) {
              nodesAndBranch(wd);
              wd.write("revers.xml",
                       tableXml("Revers", "Node",
                                {"number=\"1\" name=\"Узел 1\" enerP=\"100\" enerQ=\"50\" "
                                 "Date1=\"2\" Hour1=\"8\" Date2=\"3\" Hour2=\"17\""}));
          },
          [] { return new CTblRevers(nullptr); }, "NodeRevers", "revers.xml", "Node",
          {"number", "name", "enerP", "enerQ", "Date1", "Hour1", "Date2", "Hour2"}, 0, "1"}},
        {"outages",
         {[](TestWorkDir& wd) {
              nodesAndBranch(wd);
              wd.write("lineotkl.xml",
                       tableXml("LineOtkl", "Branch",
                                {"id=\"1\" NB=\"1\" NE=\"2\" name=\"Л-1\" Date1=\"2\" Hour1=\"8\" "
                                 "Min1=\"30\" Date2=\"2\" Hour2=\"17\" Min2=\"0\""}));
          },
          [] { return new CTblVarLine(nullptr); }, "LineOtkl", "lineotkl.xml", "Branch",
          {"id", "NB", "NE", "name", "Date1", "Hour1", "Min1", "Date2", "Hour2", "Min2"}, 0, "1"}},
    };
    return w;
}

// Finds the TableGrid wrapped around the given table by searching the window's child objects;
// gives nullptr when no grid holds that table.
TableGrid* gridOf(QWidget* w, QTableWidget* table)
{
    for (TableGrid* g : w->findChildren<TableGrid*>())
        if (g->table() == table)
            return g;
    return nullptr;
}

// The first row whose cell text equals key, or -1. The index holds only until the rows are
// reordered, so look it up again after a commit in a sorted table.
int rowOf(TableGrid* g, int col, const QString& key)
{
    for (int r = 0; r < g->table()->rowCount(); ++r)
        if (g->text(r, col) == key)
            return r;
    return -1;
}

// Opens the cell's editor as a user does; the spin box that took the focus.
QDoubleSpinBox* openByUser(QTableWidget* table, int row, int col, const QString& how)
{
    // An editor left from an earlier step is settled first, so that it cannot be mistaken for the
    // one opened here.
    settleEditors();
    QTableWidgetItem* it = table->item(row, col);
    // The clicks below go to viewport coordinates, so the cell has to be scrolled into view before
    // its rectangle is taken.
    table->scrollToItem(it);
    QApplication::processEvents();
    const QPoint at = table->visualItemRect(it).center();
    // A plain click makes the cell current. F2 needs that, as it edits the current cell, and for
    // the other way it is the first half of the double-click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    if (how == "F2") {
        // Keys go to the table itself, mouse events to its viewport, as the toolkit delivers them.
        QTest::keyClick(table, Qt::Key_F2);
    } else {
        // The second press of a double-click comes as the double-click.
        QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    QApplication::processEvents();
    // Null when the focus is on something other than a double spin box, for example when no editor
    // opened; callers check it before typing.
    return qobject_cast<QDoubleSpinBox*>(QApplication::focusWidget());
}

// Builds the expected box text: the column's caption, then its limits, as in "Мин: допустимо от 0
// до 59, без знаков после точки".
QString refusal(const QString& caption, const QString& limits)
{
    return caption + ": допустимо " + limits;
}

// A key as the keyboard gives it: queued, handled when the loop runs.
void postKey(QWidget* w, int key, const QString& text = QString())
{
    // The queue takes ownership of posted events, so they are allocated with new and not deleted
    // here. Nothing is handled until the caller runs the loop.
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

void pressQueued(QWidget* w, int key)
{
    // No text is attached, which suits Enter, Escape, arrows and page keys: they act by key code.
    // Characters to be inserted go through typeQueued().
    postKey(w, key);
    // The key may close the window and destroy w while the loop runs, so w is not touched
    // afterwards.
    QApplication::processEvents();
}

// Types text at normal speed: every key queued behind the one before.
void typeQueued(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        // For digits and Latin letters the Qt key code equals the upper-case character, so the "e"
        // of "1e3" goes out as the E key while its text stays "e".
        int key = c.toUpper().unicode();
        if (c == ',')
            key = Qt::Key_Comma;
        else if (c == '.')
            key = Qt::Key_Period;
        else if (c == '-')
            key = Qt::Key_Minus;
        else if (c == ' ')
            key = Qt::Key_Space;
        postKey(w, key, QString(c));
    }
    // The loop runs only after the whole text is posted. Later keys are therefore already waiting
    // while the first is handled, and an editor that drops or reorders fast input would show it.
    QApplication::processEvents();
}

// One notch of the mouse wheel over the middle of w, up or down.
void wheelQueued(QWidget* w, int notches)
{
    const QPoint at = w->rect().center();
    // An angle of 120 is one notch in Qt, so notches = 1 sends +120, a step up, and -1 sends -120,
    // a step down.
    QCoreApplication::postEvent(
        w, new QWheelEvent(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(),
                           QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false));
    QApplication::processEvents();
}

// Sets one attribute of the row whose key attribute has the given value,
// in a table file as written.
void setInFile(TestWorkDir& wd, const Window& spec, int col, const QString& value)
{
    // Works line by line, so the row element and its key attribute must stand on the same line. It
    // must run before the window is made; Opened::open() calls its edit argument at that point.
    QStringList lines = QString::fromUtf8(wd.read(spec.file)).split('\n');
    // The leading space and the closing quote keep the match exact: key "1" does not hit "12", nor
    // an attribute whose name merely ends the same way.
    const QString keyAttr = " " + spec.attrs[spec.keyCol] + "=\"" + spec.key + "\"";
    // The whitespace before the name matters: without it, setting Pn would also rewrite the end of
    // WPn=\"1440\". The group keeps that whitespace in the replacement.
    const QRegularExpression attr("(\\s" + spec.attrs[col] + ")=\"[^\"]*\"");
    for (QString& l : lines)
        if (l.contains("<" + spec.elem + " ") && l.contains(keyAttr))
            l.replace(attr, "\\1=\"" + value + "\"");
    wd.write(spec.file, lines.join('\n').toUtf8());
}

// Two clicks on a column's header: sorted descending, the rows reordered.
void sortDescending(QTableWidget* table, int col)
{
    // With sorting off a header click would not reorder anything, so such a table keeps its order.
    if (!table->isSortingEnabled())
        return;
    QHeaderView* h = table->horizontalHeader();
    // The middle of the section, in viewport coordinates that follow horizontal scrolling; near an
    // edge the press could grab the resize handle instead.
    const QPoint at(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

// Reads the attribute back from the file on disk, not from the window. "(no row)" keeps a missing
// row apart from an attribute that is present but empty.
QString savedCell(TestWorkDir& wd, const Window& spec, int col)
{
    for (const QStringList& r : xmlRows(wd.read(spec.file), spec.elem, spec.attrs))
        if (r.value(spec.keyCol) == spec.key)
            return r.value(col);
    return "(no row)";
}

// One window of the list, shown and active, its rows sorted by a header.
struct Opened {
    // Declared before the window, hence destroyed after it: the directory still exists while the
    // window is torn down.
    TestWorkDir wd;
    // Owns the window only as long as it has not deleted itself; gone() and the destructor give
    // the pointer up in that case.
    std::unique_ptr<QWidget> w;
    // Turns null when the window is destroyed, which is how the struct learns that w no longer
    // points at anything.
    QPointer<QWidget> alive;
    // Belongs to the window, as does grid; neither may be used once gone() has returned true.
    QTableWidget* table = nullptr;
    TableGrid* grid = nullptr;
    const Window* spec = nullptr;

    // The order is fixed: the files, then the test's change to them, then the window that loads
    // them. Returns false when the window does not become active or has no grid, so callers wrap
    // it in QVERIFY. The name must be a key of windows().
    bool open(const QString& window, const std::function<void(TestWorkDir&)>& edit = nullptr)
    {
        // constFind gives access to the entry inside the static map. Indexing a const QMap returns
        // a copy, whose address would be dangling after this statement.
        spec = &*windows().constFind(window);
        spec->files(wd);
        if (edit)
            edit(wd);
        w.reset(spec->make());
        alive = w.get();
        w->show();
        if (!QTest::qWaitForWindowActive(w.get()))
            return false;
        table = w->findChild<QTableWidget*>(spec->table);
        grid = table ? gridOf(w.get(), table) : nullptr;
        if (!grid)
            return false;
        // Reordering the rows makes the table order differ from the file order, so a window that
        // confused the two would save or name the wrong row.
        sortDescending(table, spec->sortCol >= 0 ? spec->sortCol : spec->keyCol);
        return true;
    }
    // Searched anew on each call, because committing a number in the sorted column or saving may
    // move the row.
    int row() const { return rowOf(grid, spec->keyCol, spec->key); }
    // The window closed itself (it deletes itself on closing).
    bool gone()
    {
        // Pending work is settled before alive is looked at. When the window is gone, w is
        // released so that the unique_ptr does not delete it a second time, and it is null from
        // then on.
        settleEditors();
        if (alive)
            return false;
        (void)w.release();
        return true;
    }
    ~Opened()
    {
        // The body runs before the members are destroyed, so a window that closed itself is
        // released in time, even when a failed check left the test early. A window still alive is
        // deleted by w as usual.
        if (!alive)
            (void)w.release();
    }
};

// Every box is a real window that takes the focus while it is open, as the
// toolkit's message box does.
class FocusTakingBoxes : public DialogRecorder {
public:
    // Shows a small window, lets it take the activation from the editor, then hides it and leaves
    // recording and answering to the base class.
    int box(const Dialogs::Box& b) override
    {
        QWidget box;
        box.resize(200, 80);
        box.show();
        box.activateWindow();
        if (!QTest::qWaitForWindowActive(&box))
            qWarning("the box did not become active");
        // Delivers the editor's loss of focus while the box is still showing; that is the moment a
        // second commit would happen.
        QApplication::processEvents();
        box.hide();
        return DialogRecorder::box(b);
    }
};

// The node table of nodes 1 and 2, shown and active.
struct NodeWindow {
    // As in Opened, declared first so that the directory outlives the window. Unlike Opened, no
    // header is clicked, and the tests address node 1 as row 0 and node 2 as row 1.
    TestWorkDir wd;
    std::unique_ptr<QWidget> w;
    QTableWidget* table = nullptr;
    TableGrid* grid = nullptr;
    NodeWindow()
    {
        nodesAndBranch(wd);
        w.reset(new CDlgTblNodes(nullptr));
        w->show();
        // This only logs a warning; the test goes on and fails at its first check that depends on
        // the focus.
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("the node table did not become active");
        table = w->findChild<QTableWidget*>("tableWgt");
        grid = gridOf(w.get(), table);
    }
};

} // namespace

// Qt Test runs each private slot as a test; one with a matching _data slot runs once per row of
// it, with cleanup() after every row.
class TestNumberEditors : public QObject {
    Q_OBJECT
private slots:
    // The default locale is global to the process, so a row that switched to Russian would
    // otherwise change the rows after it.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void typedNumbers_data();
    void typedNumbers();
    void leavingTheCellCommits_data();
    void leavingTheCellCommits();
    void boxTakingTheFocusIsShownOnce();
    void arrowsStepFromTheTypedNumber();
    void stepsStartFromTheCellsNumber_data();
    void stepsStartFromTheCellsNumber();
    void unsavedEditsAreAskedFor_data();
    void unsavedEditsAreAskedFor();
    void closingWithAnOpenEditor_data();
    void closingWithAnOpenEditor();
    void rowsAreNamedInBoxes_data();
    void rowsAreNamedInBoxes();
    void lengthBoxReadsBothSeparators_data();
    void lengthBoxReadsBothSeparators();
    void twoDecimalNumbersAreHeldAsTyped();
    void editorParts_data();
    void editorParts();
};

// Each case is multiplied by two locales, and by both separators when it has exactly one comma:
// "1,5" gives four rows, "1,000,5" two.
void TestNumberEditors::typedNumbers_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // "" when refused
    QTest::addColumn<QString>("box");    // the refusal
    QTest::addColumn<QString>("how");

    // Holds plain pointers, so the texts behind them must live until the rows are added.
    struct Case {
        const char* window;
        int col;
        const char* typed;
        const char* stored;
        const char* box;
    };
    // These texts are compared whole with the box, so caption, limits and wording must match
    // exactly. The wording follows the decimals: "3 знаков", "1 знака" for one, "без знаков" for a
    // whole-number column.
    const QString pn = refusal("Pнагр", "от -9999 до 9999.99, не более 3 знаков после точки");
    const QString b = refusal("B, мкСим/км", "от 0 до 999.99, не более 3 знаков после точки");
    const QString hour = refusal("3", "от 0 до 999.99, не более 2 знаков после точки");
    const QString wp = refusal("WРн, мВтч", "от -99999999 до 99999999, без знаков после точки");
    const QString kzap = refusal("Кзап", "от 0.3 до 1, не более 2 знаков после точки");
    const QString temp = refusal("Т, град", "от -50 до 50, не более 1 знака после точки");
    const QString kt = refusal("KT1", "от 0.001 до 999.99, не более 4 знаков после точки");
    const QString num = refusal("Начало", "от 0 до 99999999, без знаков после точки");
    const QString minute = refusal("Мин", "от 0 до 59, без знаков после точки");
    const QString hourOfDay = refusal("Час", "от 0 до 23, без знаков после точки");
    // The upper limit has one decimal fewer than the column allows. "99999,91" therefore has an
    // acceptable number of decimals and is still refused, being above 99999.9.
    const QString qmax = refusal("Qмах", "от -99999 до 99999.9, не более 2 знаков после точки");
    const QByteArray qmaxU = qmax.toUtf8();
    // The cases below keep pointers into these arrays, so they must be named variables in this
    // scope; a temporary from toUtf8() would be gone before the loop reads it.
    const QByteArray pnU = pn.toUtf8(), bU = b.toUtf8(), hourU = hour.toUtf8(), wpU = wp.toUtf8(),
                     kzapU = kzap.toUtf8(), tempU = temp.toUtf8(), ktU = kt.toUtf8(),
                     numU = num.toUtf8(), minuteU = minute.toUtf8(),
                     hourOfDayU = hourOfDay.toUtf8();
    // The typed text with "," stands for the same with ".".
    const Case cases[] = {
        {"nodes", UzlCol::Pn, "1,5", "1.5", ""},
        {"nodes", UzlCol::Pn, "0,422", "0.422", ""},
        {"nodes", UzlCol::Pn, "-12,125", "-12.125", ""},
        {"nodes", UzlCol::Pn, "1,2345", "", pnU},
        {"nodes", UzlCol::Pn, "10000", "", pnU},
        {"nodes", UzlCol::Pn, "1,000,5", "", pnU},
        {"nodes", UzlCol::Pn, "1 000", "", pnU},
        {"nodes", UzlCol::Pn, "1e3", "", pnU},
        {"nodes", UzlCol::Pn, ",", "", pnU},
        {"nodes", UzlCol::U, "10,5", "10.5", ""},
        // Judged as typed, not as the nearest double shows with 12 decimals.
        {"nodes", UzlCol::Qmax, "54321,3", "54321.3", ""},
        {"nodes", UzlCol::Qmax, "99999,9", "99999.9", ""},
        {"nodes", UzlCol::Qmax, "-12345,67", "-12345.67", ""},
        {"nodes", UzlCol::Qmax, "99999,91", "", qmaxU},
        {"nodes", UzlCol::Qmax, "100000", "", qmaxU},
        {"nodes", UzlCol::Pn, "9549,656", "9549.656", ""},
        {"nodes", UzlCol::Pn, "0,37976721", "", pnU},
        {"branches", VtvCol::NB, "25", "25", ""},
        {"branches", VtvCol::NB, "2,5", "", numU},
        {"branches", VtvCol::R, "4,516", "4.516", ""},
        {"branches", VtvCol::X, "-11,729", "-11.729", ""},
        {"branches", VtvCol::TR1, "0,1255", "0.1255", ""},
        {"branches", VtvCol::TR1, "0", "", ktU},
        {"energies", UzlCol::WPn, "1600", "1600", ""},
        {"energies", UzlCol::WPn, "1600,5", "", wpU},
        {"energies", UzlCol::WPn, "1600,0", "1600", ""},
        {"graphs", 3, "99", "99", ""},
        {"graphs", 3, "12,5", "12.5", ""},
        {"graphs", 3, "1000", "", hourU},
        {"graphs", 3, "0,125", "", hourU},
        {"schemes", 2, "0,75", "0.75", ""},
        {"schemes", 2, "1,5", "", kzapU},
        {"schemes", 4, "-5,5", "-5.5", ""},
        {"schemes", 4, "5,55", "", tempU},
        {"wires", LinCol::B, "2,9", "2.9", ""},
        {"wires", LinCol::B, "1000", "", bU},
        {"windings", TrCol::R, "1,25", "1.25", ""},
        {"windings", TrCol::S, "2500,5", "2500.5", ""},
        {"windings", TrCol::S, "25000,3", "25000.3", ""},
        {"windings", TrCol::S, "1999999,9", "1999999.9", ""},
        {"corona", KorCol::urab, "110,5", "110.5", ""},
        {"corona", KorCol::dl, "12,3", "12.3", ""},
        {"reverse flows", 5, "12", "12", ""},
        {"reverse flows", 5, "24", "", hourOfDayU},
        {"outages", 6, "45", "45", ""},
        {"outages", 6, "4,5", "", minuteU},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        QStringList variants{typed};
        // With two commas a replacement would make a different wrong input, so such text is tried
        // only as written.
        if (typed.contains(',') && typed.count(',') == 1)
            variants << QString(typed).replace(',', '.');
        for (const char* locale : {"C", "ru"}) {
            for (const QString& t : variants) {
                // The length of the text picks the way in, which exercises both without doubling
                // the rows: "1,5" has three characters and uses F2, "10,5" has four and uses a
                // double-click.
                const QString how = QString(t.size() % 2 ? "F2" : "double-click");
                // The locale must stay the last word of the row's name, because typedNumbers()
                // reads it from there.
                QTest::addRow("%s %d \"%s\" %s", c.window, c.col, qPrintable(t), locale)
                    << QString(c.window) << c.col << t << QString::fromUtf8(c.stored)
                    << QString::fromUtf8(c.box) << how;
            }
        }
    }
}

void TestNumberEditors::typedNumbers()
{
    QFETCH(QString, window);
    QFETCH(int, col);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, box);
    QFETCH(QString, how);
    // Set before the window is made, so that its editors are created under this locale.
    if (QString(QTest::currentDataTag()).endsWith(" ru"))
        QLocale::setDefault(QLocale(QLocale::Russian));

    // Indexing the const map returns a copy; binding it to a const reference keeps that copy alive
    // to the end of the function.
    const Window& spec = windows()[window];
    TestWorkDir wd;
    spec.files(wd);
    // Declared before the window and so destroyed after it: boxes raised while the window closes
    // still have a recorder.
    DialogRecorder rec;
    std::unique_ptr<QWidget> w(spec.make());
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto* table = w->findChild<QTableWidget*>(spec.table);
    QVERIFY(table);
    TableGrid* grid = gridOf(w.get(), table);
    QVERIFY(grid);
    const int row = rowOf(grid, spec.keyCol, spec.key);
    QVERIFY(row >= 0);
    // A hidden cell has no rectangle to click, and the failure would otherwise look like an editor
    // that did not open.
    QVERIFY(!table->isRowHidden(row) && !table->isColumnHidden(col));
    const QString before = grid->text(row, col);
    // Boxes raised while the window was loading are not part of what this test counts.
    rec.clear();

    QDoubleSpinBox* spin = openByUser(table, row, col, how);
    QVERIFY2(spin, "no number editor took the focus");
    // The editor opens at the cell as it is, with a point.
    QCOMPARE(spin->text(), before);
    // Nothing is selected or deleted beforehand, so the first key has to replace the text the
    // editor opened with; otherwise the comparison below would see both.
    typeQueued(spin, typed);
    // Every keystroke is in the editor.
    QCOMPARE(spin->text(), typed);
    pressQueued(spin, Qt::Key_Return);
    settleEditors();

    if (stored.isEmpty()) {
        // The whole list is compared, so a second box for the same refusal fails as well.
        QCOMPARE(rec.texts(), QStringList{box});
        // The editor stays open with what was typed, to be mended ...
        QCOMPARE(QApplication::focusWidget(), spin);
        // The text must be the typed one, unrounded and not clamped: "10000" stays "10000" and
        // does not turn into the limit.
        QCOMPARE(spin->text(), typed);
        // ... or left with Escape, which leaves only the editor.
        pressQueued(spin, Qt::Key_Escape);
        settleEditors();
        // Escape must be taken by the editor alone. If it also reached the window, the dialog
        // would close and the next check would fail.
        QVERIFY(!qobject_cast<QDoubleSpinBox*>(QApplication::focusWidget()));
        QVERIFY(w->isVisible());
        QCOMPARE(rec.count(), 1);
        QCOMPARE(grid->text(row, col), before);
    } else {
        QVERIFY(!qobject_cast<QDoubleSpinBox*>(QApplication::focusWidget()));
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(grid->text(row, col), stored);
        // The cell has to hold a double, not a string: as text, "10" would sort before "9".
        QCOMPARE(table->item(row, col)->data(Qt::DisplayRole).userType(), int(QMetaType::Double));
    }

    rec.clear();
    // Questions raised while saving are answered Yes, with enough answers for four boxes.
    for (int i = 0; i < 4; ++i)
        rec.buttons << Dialogs::Yes;
    pressControl(*w, spec.saveButton);
    const auto rows = xmlRows(wd.read(spec.file), spec.elem, spec.attrs);
    bool found = false;
    for (const QStringList& r : rows) {
        if (r.value(spec.keyCol) == spec.key) {
            // After a refusal the file must still hold the number the cell had before, for example
            // "2" for Pn of node 1.
            QCOMPARE(r.value(col), stored.isEmpty() ? before : stored);
            found = true;
        }
    }
    // A missing row usually means that saving stopped, so the texts of the boxes are printed as
    // the explanation.
    QVERIFY2(found, qPrintable(rec.texts().join(" | ")));
}

// A stored value of "2" marks a refusal: it is the Pn that node 1 is loaded with.
void TestNumberEditors::leavingTheCellCommits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("comma") << "1,5" << "1.5";
    QTest::newRow("point") << "1.5" << "1.5";
    QTest::newRow("too many decimals") << "1,5555" << "2";
    QTest::newRow("out of range") << "-10000" << "2";
}

// A click on another cell commits the editor under the same rule as Enter.
void TestNumberEditors::leavingTheCellCommits()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QLocale::setDefault(QLocale(QLocale::Russian));
    DialogRecorder rec;
    NodeWindow n;
    QDoubleSpinBox* spin = openByUser(n.table, 0, UzlCol::Pn, "F2");
    QVERIFY(spin);
    QTest::keyClicks(spin, typed);
    // The name cell of the other row takes the click, so the editor loses the focus without Enter
    // or Escape.
    QTest::mouseClick(n.table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      n.table->visualItemRect(n.table->item(1, UzlCol::name)).center());
    settleEditors();
    // This holds for refused numbers too. After Enter a refusal keeps the editor focused; here the
    // click has moved on and the cell falls back to its old number.
    QVERIFY(!qobject_cast<QDoubleSpinBox*>(QApplication::focusWidget()));
    QCOMPARE(n.grid->text(0, UzlCol::Pn), stored);
    // One box for a refusal, none for a number that is held.
    QCOMPARE(rec.count(), stored == "2" ? 1 : 0);
}

// While the refusal is open the editor loses the focus; that is no second
// commit and no second box, the editor is still there afterwards, and
// Escape then leaves the editor, not the window.
void TestNumberEditors::boxTakingTheFocusIsShownOnce()
{
    FocusTakingBoxes rec;
    NodeWindow n;
    QDoubleSpinBox* spin = openByUser(n.table, 0, UzlCol::Pn, "double-click");
    QVERIFY(spin);
    // Above the column's limit of 9999.99, so Enter raises the box.
    typeQueued(spin, "99999");
    pressQueued(spin, Qt::Key_Return);
    settleEditors();
    QCOMPARE(rec.texts(),
             QStringList{"Pнагр: допустимо от -9999 до 9999.99, не более 3 знаков после точки"});
    QCOMPARE(n.grid->text(0, UzlCol::Pn), QString("2"));
    QVERIFY(spin->isVisible());
    // The box gone, the window is active again (as the toolkit's modal box
    // leaves it) and its focus is still in the editor.
    n.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(n.w.get()));
    QCOMPARE(QApplication::focusWidget(), spin);
    // What was typed, not the last number the box could take on the way.
    QCOMPARE(spin->text(), QString("99999"));
    // The editor must still be working after the first refusal: a second Enter judges the same
    // text again and gives exactly one more box.
    pressQueued(spin, Qt::Key_Return);
    settleEditors();
    QCOMPARE(rec.count(), 2);
    QCOMPARE(n.grid->text(0, UzlCol::Pn), QString("2"));
    n.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(n.w.get()));
    QCOMPARE(QApplication::focusWidget(), spin);
    // The count stays at two after this, so leaving by Escape does not judge the text once more.
    pressQueued(spin, Qt::Key_Escape);
    settleEditors();
    QVERIFY(n.w->isVisible());
    QCOMPARE(rec.count(), 2);
    QCOMPARE(n.grid->text(0, UzlCol::Pn), QString("2"));
    // Nothing was changed, so the window's own Escape closes it unasked.
    QPointer<QWidget> alive(n.w.get());
    // The editor is closed by now, so the key goes to whatever widget of the window has the focus.
    pressQueued(QApplication::focusWidget(), Qt::Key_Escape);
    settleEditors();
    QCOMPARE(rec.count(), 2);
    // The window has deleted itself, so the unique_ptr gives up its pointer next. If this check
    // fails, that line is not reached and the window is deleted normally.
    QVERIFY(alive.isNull());
    (void)n.w.release();
}

// The loaded numbers have more decimals than their columns accept. The result is the exact sum,
// rounded once to the column's decimals and shown without trailing zeros: 0.37976721 + 1 =
// 1.37976721, as 1.380, reads "1.38".
void TestNumberEditors::stepsStartFromTheCellsNumber_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("shown"); // the editor after the step; also stored
    // Pнагр: step 1, 3 decimals; Qмах: step 1, 2 decimals, up to 99999.9;
    // KT1: step 0.01, 4 decimals, from 0.001; WРн: step 10, whole numbers;
    // wire R: step 0.1, 3 decimals; winding S: step 1, 1 decimal.
    QTest::newRow("nodes Pn Up") << "nodes" << int(UzlCol::Pn) << "0.37976721" << "Up" << "1.38";
    // 0.37976721 - 1 = -0.62023279, which rounds to -0.620: a step may cross zero where the column
    // allows negative numbers.
    QTest::newRow("nodes Pn Down") << "nodes" << int(UzlCol::Pn) << "0.37976721" << "Down"
                                   << "-0.62";
    QTest::newRow("nodes Pn Up Down") << "nodes" << int(UzlCol::Pn) << "0.37976721" << "Up Down"
                                      << "0.38";
    // A page key makes ten steps: 0.37976721 + 10 = 10.37976721.
    QTest::newRow("nodes Pn PageUp") << "nodes" << int(UzlCol::Pn) << "0.37976721" << "PageUp"
                                     << "10.38";
    QTest::newRow("nodes Pn wheel up") << "nodes" << int(UzlCol::Pn) << "0.37976721"
                                       << "wheel up" << "1.38";
    QTest::newRow("nodes Qn wheel down") << "nodes" << int(UzlCol::Qn) << "0.18295441"
                                         << "wheel down" << "-0.817";
    QTest::newRow("nodes Qmax Up") << "nodes" << int(UzlCol::Qmax) << "54321.12345678" << "Up"
                                   << "54322.12";
    // One more step would give 100000.9, so the number stays at the limit.
    QTest::newRow("nodes Qmax at the top") << "nodes" << int(UzlCol::Qmax) << "99999.9" << "Up"
                                           << "99999.9";
    // 0.33478261 + 0.01 = 0.34478261, shown with four decimals as 0.3448.
    QTest::newRow("branches KT1 wheel up") << "branches" << int(VtvCol::TR1) << "0.33478261"
                                           << "wheel up" << "0.3448";
    QTest::newRow("branches KT1 wheel down") << "branches" << int(VtvCol::TR1) << "0.33478261"
                                             << "wheel down" << "0.3248";
    QTest::newRow("branches KT1 Down") << "branches" << int(VtvCol::TR1) << "0.33478261"
                                       << "Down" << "0.3248";
    // Ten steps of 0.01 would give 0.05234567 - 0.1, below zero, so the result is the column's
    // minimum.
    QTest::newRow("branches KT1 PageDown to the minimum")
        << "branches" << int(VtvCol::TR1) << "0.05234567" << "PageDown" << "0.001";
    QTest::newRow("branches X Up") << "branches" << int(VtvCol::X) << "86.71234567" << "Up"
                                   << "86.812";
    // 1439.87654321 + 10 = 1449.87654321, rounded to a whole 1450.
    QTest::newRow("energies WPn Up") << "energies" << int(UzlCol::WPn) << "1439.87654321"
                                     << "Up" << "1450";
    QTest::newRow("energies WPn wheel down") << "energies" << int(UzlCol::WPn) << "1439.87654321"
                                             << "wheel down" << "1430";
    QTest::newRow("wires R Up") << "wires" << int(LinCol::R) << "0.30612345" << "Up" << "0.406";
    QTest::newRow("windings S Up") << "windings" << int(TrCol::S) << "25000.34" << "Up"
                                   << "25001.3";
    QTest::newRow("windings X Down") << "windings" << int(TrCol::X) << "-0.12345678" << "Down"
                                     << "-0.223";
    // The graph columns step by 0.1 with two decimals: 41.98765432 + 0.1 = 42.08765432.
    QTest::newRow("graphs wheel up") << "graphs" << 3 << "41.98765432" << "wheel up" << "42.09";
}

// A step by key, page key or wheel adds the column's step to the number the
// cell holds and shows it with the column's decimals; Enter stores that.
void TestNumberEditors::stepsStartFromTheCellsNumber()
{
    QFETCH(QString, window);
    QFETCH(int, col);
    QFETCH(QString, loaded);
    QFETCH(QString, action);
    QFETCH(QString, shown);
    QLocale::setDefault(QLocale(QLocale::Russian));
    DialogRecorder rec;
    Opened o;
    // The number is put into the file before the window loads it, as typing it would be refused
    // for its decimals.
    QVERIFY(o.open(window, [&](TestWorkDir& wd) { setInFile(wd, windows()[window], col, loaded); }));
    if (window == "energies")
        QVERIFY(!o.table->isColumnHidden(col));
    const int row = o.row();
    QVERIFY(row >= 0);
    // Loading must keep the digits the column could not accept from the keyboard.
    QCOMPARE(o.grid->text(row, col), loaded);
    rec.clear();

    QDoubleSpinBox* spin = openByUser(o.table, row, col, "double-click");
    QVERIFY(spin);
    QCOMPARE(spin->text(), loaded);
    // The action is a list of words: "Up Down" is two key presses, while "wheel up" is one notch,
    // its first word being skipped. Lower-case up and down mean the wheel, capitalised ones the
    // keys.
    for (const QString& a : action.split(' ')) {
        if (a == "wheel")
            continue;
        if (a == "up" && action.startsWith("wheel"))
            wheelQueued(spin, 1);
        else if (a == "down" && action.startsWith("wheel"))
            wheelQueued(spin, -1);
        else if (a == "Up")
            pressQueued(spin, Qt::Key_Up);
        else if (a == "Down")
            pressQueued(spin, Qt::Key_Down);
        else if (a == "PageUp")
            pressQueued(spin, Qt::Key_PageUp);
        else if (a == "PageDown")
            pressQueued(spin, Qt::Key_PageDown);
    }
    // Compared before Enter, so the editor itself must show the rounded result and not leave that
    // to the commit.
    QCOMPARE(spin->text(), shown);
    pressQueued(spin, Qt::Key_Return);
    settleEditors();
    QCOMPARE(rec.texts(), QStringList());
    // The row is found again by its key: the sorted table may have moved it.
    QCOMPARE(o.grid->text(o.row(), col), shown);

    for (int i = 0; i < 4; ++i)
        rec.buttons << Dialogs::Yes;
    pressControl(*o.w, o.spec->saveButton);
    // The file gets the stepped number as shown, not the longer sum behind it.
    QCOMPARE(savedCell(o.wd, *o.spec, col), shown);
}

// Every way of leaving gets three answers and one unedited row. Eight windows can be closed and
// seven of them left by Escape, so there are 15 * 4 = 60 rows.
void TestNumberEditors::unsavedEditsAreAskedFor_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("typed"); // "" when nothing is edited
    QTest::addColumn<QString>("how");   // "Escape" or "close"
    QTest::addColumn<int>("answer");

    struct Case {
        const char* window;
        int col;
        bool escape; // the window is a dialog that leaves on Escape
    };
    const Case cases[] = {
        {"nodes", UzlCol::Pn, true},       {"branches", VtvCol::R, true},
        {"energies", UzlCol::WPn, false},  {"graphs", 3, true},
        {"schemes", 4, true},              {"wires", LinCol::R, true},
        {"windings", TrCol::R, true},      {"corona", KorCol::dl, true},
    };
    const QPair<const char*, int> answers[] = {
        {"Yes", Dialogs::Yes}, {"No", Dialogs::No}, {"Cancel", Dialogs::Cancel}};
    for (const Case& c : cases) {
        QStringList hows{"close"};
        if (c.escape)
            hows << "Escape";
        for (const QString& how : hows) {
            for (const auto& a : answers)
                QTest::addRow("%s %s %s", c.window, qPrintable(how), a.first)
                    << QString(c.window) << c.col << "7" << how << a.second;
            // No question is expected here, so the answer in this row has no meaning.
            QTest::addRow("%s %s unedited", c.window, qPrintable(how))
                << QString(c.window) << c.col << "" << how << int(Dialogs::NoButton);
        }
    }
}

// Escape or the close button of a window with unsaved edits asks first:
// Да saves (without asking that again) and closes, Нет closes without
// saving, Отмена keeps the window and its edits. Unedited, it just closes.
void TestNumberEditors::unsavedEditsAreAskedFor()
{
    QFETCH(QString, window);
    QFETCH(int, col);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(int, answer);
    QLocale::setDefault(QLocale(QLocale::Russian));
    DialogRecorder rec;
    Opened o;
    QVERIFY(o.open(window));
    // The bytes of the whole file are kept, so a save that should not have happened shows even if
    // it changed only the formatting.
    const QByteArray before = o.wd.read(o.spec->file);
    const QString old = o.grid->text(o.row(), col);
    if (!typed.isEmpty()) {
        QDoubleSpinBox* spin = openByUser(o.table, o.row(), col, "F2");
        QVERIFY(spin);
        typeQueued(spin, typed);
        pressQueued(spin, Qt::Key_Return);
        settleEditors();
        QCOMPARE(o.grid->text(o.row(), col), QString("7"));
    }
    rec.clear();
    // The first answer is for the question under test; the Yes answers behind it serve boxes that
    // saving raises afterwards.
    rec.buttons << answer;
    for (int i = 0; i < 4; ++i)
        rec.buttons << Dialogs::Yes;
    if (how == "Escape") {
        QWidget* f = QApplication::focusWidget();
        // Guards against sending Escape to another window, or to an editor that is no longer
        // there.
        QVERIFY(f && f->window() == o.w.get());
        pressQueued(f, Qt::Key_Escape);
    } else {
        o.w->close();
    }

    if (typed.isEmpty()) {
        QVERIFY(o.gone());
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(o.wd.read(o.spec->file), before);
        return;
    }
    // Must come before first(), which may not be called on an empty list.
    QVERIFY(!rec.dialogs.isEmpty());
    const RecordedDialog& q = rec.dialogs.first();
    QCOMPARE(q.text, QString("Сохранить изменения?"));
    QCOMPARE(q.title, QString("Сохранение"));
    QCOMPARE(q.buttons, int(Dialogs::Yes | Dialogs::No | Dialogs::Cancel));
    // Choosing Yes starts a save, and that save must not put the same question again.
    QVERIFY2(rec.texts().count("Сохранить изменения?") == 1, qPrintable(rec.texts().join(" | ")));
    if (answer == Dialogs::Cancel) {
        QVERIFY(!o.gone());
        QVERIFY(o.w->isVisible());
        QCOMPARE(o.grid->text(o.row(), col), QString("7"));
        QCOMPARE(o.wd.read(o.spec->file), before);
        return;
    }
    // From here on the window, table and grid are gone; the checks below use only the recorder,
    // the file and the values copied earlier.
    QVERIFY(o.gone());
    if (answer == Dialogs::No) {
        QCOMPARE(rec.count(), 1);
        QCOMPARE(o.wd.read(o.spec->file), before);
    } else {
        QCOMPARE(savedCell(o.wd, *o.spec, col), QString("7"));
        // If the column had held 7 from the start, the check above would pass without any save.
        QVERIFY(old != "7");
    }
}

// With Yes queued throughout, a held number leads from the question to the report of the save. A
// refused one stops at its own box, and the question is not reached.
void TestNumberEditors::closingWithAnOpenEditor_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("saved"); // "" when the window stays open
    QTest::newRow("a number the cell holds")
        << "7,5" << QStringList{"Сохранить изменения?", "Данные сохранены"} << "7.5";
    QTest::newRow("a refused number")
        << "99999"
        << QStringList{"Pнагр: допустимо от -9999 до 9999.99, не более 3 знаков после точки"}
        << "";
}

// The close button while a cell's editor is open: the typed number is an
// edit too. Held, it is committed and the question follows; refused, the
// window and the editor stay.
void TestNumberEditors::closingWithAnOpenEditor()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, boxes);
    QFETCH(QString, saved);
    QLocale::setDefault(QLocale(QLocale::Russian));
    DialogRecorder rec;
    Opened o;
    QVERIFY(o.open("nodes"));
    const QByteArray before = o.wd.read(o.spec->file);
    QDoubleSpinBox* spin = openByUser(o.table, o.row(), UzlCol::Pn, "double-click");
    QVERIFY(spin);
    // No Enter follows: the text exists only in the open editor when the window is told to close.
    typeQueued(spin, typed);
    rec.clear();
    for (int i = 0; i < 4; ++i)
        rec.buttons << Dialogs::Yes;
    o.w->close();
    // The order counts too: the question comes before the report that the data are saved.
    QCOMPARE(rec.texts(), boxes);
    if (saved.isEmpty()) {
        QVERIFY(!o.gone());
        QVERIFY(spin->isVisible());
        QCOMPARE(spin->text(), typed);
        QCOMPARE(o.wd.read(o.spec->file), before);
    } else {
        QVERIFY(o.gone());
        QCOMPARE(savedCell(o.wd, *o.spec, UzlCol::Pn), saved);
    }
}

// The value put in the cell, "0,3797x", is no number in either notation. The 35 кВ filter hides
// the 110 кВ rows, and the lines view hides branch 2, so the hidden variants need no extra data.
void TestNumberEditors::rowsAreNamedInBoxes_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("named");
    QTest::newRow("node") << "nodes" << int(UzlCol::Pn) << ""
                          << "узел 1 \"Узел 1\", столбец \"Pнагр\": \"0,3797x\"";
    QTest::newRow("node hidden by the voltage filter")
        << "nodes" << int(UzlCol::Pn) << "35 кВ"
        << "узел 1 \"Узел 1\" (скрыта фильтром), столбец \"Pнагр\": \"0,3797x\"";
    QTest::newRow("branch") << "branches" << int(VtvCol::R) << ""
                            << "ветвь id 2 \"Т-1\", столбец \"R, Ом\": \"0,3797x\"";
    QTest::newRow("branch hidden by the lines view")
        << "branches" << int(VtvCol::R) << "Только линии"
        << "ветвь id 2 \"Т-1\" (скрыта фильтром), столбец \"R, Ом\": \"0,3797x\"";
    QTest::newRow("node energy") << "energies" << int(UzlCol::WPn) << ""
                                 << "узел 2 \"Узел 2\", столбец \"WРн, мВтч\": \"0,3797x\"";
    QTest::newRow("wire brand hidden by the voltage filter")
        << "wires" << int(LinCol::R) << "35 кВ"
        << "марка \"АС-120/19\", 110 кВ (скрыта фильтром), столбец \"R, Oм/км\": \"0,3797x\"";
    QTest::newRow("winding brand") << "windings" << int(TrCol::R) << ""
                                   << "марка \"ТДН-16000/110\", 110 кВ, столбец \"R, Oм\": \"0,3797x\"";
    QTest::newRow("graph") << "graphs" << 3 << "" << "график 1, столбец \"3\": \"0,3797x\"";
}

// The box about cells that hold no number names the row by what the user
// knows it by, after a sort and a filter, and says when a filter hides it.
void TestNumberEditors::rowsAreNamedInBoxes()
{
    QFETCH(QString, window);
    QFETCH(int, col);
    QFETCH(QString, filter);
    QFETCH(QString, named);
    DialogRecorder rec;
    Opened o;
    // Loaded from the file, because the editor would not let such text into the cell.
    QVERIFY(o.open(window, [&](TestWorkDir& wd) { setInFile(wd, windows()[window], col, "0,3797x"); }));
    // Voltage filters are picked in the combo box; any other filter name is the caption of a check
    // box.
    if (filter.endsWith(" кВ")) {
        QVERIFY(pickFromCombo(o.w->findChild<QComboBox*>("UNOMcombo"), filter));
    } else if (!filter.isEmpty()) {
        for (QCheckBox* b : o.w->findChildren<QCheckBox*>())
            if (b->text() == filter)
                QTest::mouseClick(b, Qt::LeftButton);
    }
    // Proves that the filter took effect; otherwise the "скрыта фильтром" rows would fail for an
    // unclear reason.
    QCOMPARE(o.table->isRowHidden(o.row()), !filter.isEmpty());
    const QByteArray before = o.wd.read(o.spec->file);
    rec.clear();
    // With No the save is given up, so the file must stay byte for byte the same.
    rec.buttons << Dialogs::No;
    pressControl(*o.w, o.spec->saveButton);
    QVERIFY(!rec.texts().isEmpty());
    // Only the part naming the row and cell is compared, since the box may say more around it.
    QVERIFY2(rec.texts().first().contains(named), qPrintable(rec.texts().first()));
    QCOMPARE(o.wd.read(o.spec->file), before);
    // Shown to be mended.
    QVERIFY(!o.table->isRowHidden(o.row()));
}

void TestNumberEditors::lengthBoxReadsBothSeparators_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    for (const char* l : {"C", "ru"})
        for (const char* t : {"2,5", "2.5"})
            QTest::addRow("%s %s", l, t) << QString(l) << QString(t);
}

// The wire catalogue's length box takes both points under any locale and
// shows its number with a point.
void TestNumberEditors::lengthBoxReadsBothSeparators()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    if (locale == "ru")
        QLocale::setDefault(QLocale(QLocale::Russian));
    DialogRecorder rec;
    Opened o;
    QVERIFY(o.open("wires"));
    auto* length = o.w->findChild<QDoubleSpinBox*>("Line_L");
    QVERIFY(qobject_cast<DecimalSpinBox*>(length));
    // The brand whose R, X and B the box multiplies.
    QTest::mouseClick(o.table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      o.table->visualItemRect(o.table->item(o.row(), LinCol::name)).center());
    // Near the left edge, where the text is, so the click does not land on the step buttons.
    QTest::mouseClick(length, Qt::LeftButton, Qt::NoModifier, QPoint(4, length->height() / 2));
    // The box already shows a length; with it selected, the typed number replaces it.
    length->selectAll();
    typeQueued(length, typed);
    // Until Enter the text stays as typed, comma included; the three decimals with a point appear
    // only after it.
    QCOMPARE(length->text(), typed);
    pressQueued(length, Qt::Key_Return);
    QCOMPARE(length->value(), 2.5);
    QCOMPARE(length->text(), QString("2.500"));
    QCOMPARE(o.w->findChild<QLabel*>("RLin")->text(), QString("R= 0.61")); // 0.244 * 2.5
    // 0.427 * 2.5 = 1.0675, shown with two decimals.
    QCOMPARE(o.w->findChild<QLabel*>("XLin")->text(), QString("X= 1.07")); // 0.427 * 2.5
}

// Every two-decimal number of the node columns up to 99999.9 is held as
// typed and saved as typed.
void TestNumberEditors::twoDecimalNumbersAreHeldAsTyped()
{
    // Same limits and decimals as the Qмах column, with a step of 1.
    DSBDelegate d(-99999, 99999.9, 1, 2);
    int refused = 0;
    int changed = 0;
    // Counts in whole hundredths, so the test text itself has no rounding. It samples one number
    // in 37 from -99999.00 to 99999.90, about 540 thousand; 37 shares no factor with 100, so all
    // pairs of final digits occur.
    for (qint64 k = -9999900; k <= 9999990; k += 37) {
        // Division truncates toward zero and the remainder carries the sign, hence qAbs: -12345
        // gives "-123" and "45".
        QString text = QString::number(k / 100) + "." +
                       QString::number(qAbs(k % 100)).rightJustified(2, '0');
        // For these values the whole part is 0 and loses the minus: -37 would read "0.37" without
        // this.
        if (k < 0 && k > -100)
            text.prepend('-');
        double v = 0;
        if (!d.holds(text, &v)) {
            ++refused;
            continue;
        }
        QString plain = text;
        // Brings the text to the shortest form before comparing: "12.50" becomes "12.5" and
        // "12.00" becomes "12." and then "12". The point stops the loop, so the zeros of "100.00"
        // before it survive.
        while (plain.endsWith('0'))
            plain.chop(1);
        if (plain.endsWith('.'))
            plain.chop(1);
        if (plain == "-0")
            plain = "0";
        if (plainNumber(v) != plain)
            ++changed;
    }
    // Failures are counted and checked once at the end, so a broken conversion gives one message
    // and not thousands.
    QCOMPARE(refused, 0);
    QCOMPARE(changed, 0);
    QCOMPARE(d.limitsText("Qмах"),
             QString("Qмах: допустимо от -99999 до 99999.9, не более 2 знаков после точки"));
}

void TestNumberEditors::arrowsStepFromTheTypedNumber()
{
    QLocale::setDefault(QLocale(QLocale::Russian));
    DialogRecorder rec;
    NodeWindow n;
    QDoubleSpinBox* spin = openByUser(n.table, 0, UzlCol::Pn, "F2");
    QVERIFY(spin);
    QTest::keyClicks(spin, "1,25");
    // Starts from the 1.25 in the editor, not from the cell's 2, which would give 3. The result
    // has a point although a comma was typed under the Russian locale.
    QTest::keyClick(spin, Qt::Key_Up); // step 1
    QCOMPARE(spin->text(), QString("2.25"));
    QTest::keyClick(spin, Qt::Key_Return);
    settleEditors();
    QCOMPARE(rec.count(), 0);
    QCOMPARE(n.grid->text(0, UzlCol::Pn), QString("2.25"));
}

// Limits of one editor as the refusal names them.
void TestNumberEditors::editorParts_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("held");
    QTest::newRow("inside") << 0.0 << 999.99 << 2 << "999.99" << true;
    // Spaces around the number are ignored, and a comma counts as the point.
    QTest::newRow("comma") << 0.0 << 999.99 << 2 << " 999,99 " << true;
    QTest::newRow("above by a hundredth") << 0.0 << 999.99 << 2 << "999.991" << false;
    // Trailing zeros do not count as decimals, so five written digits fit a column of two.
    QTest::newRow("trailing zeros") << 0.0 << 999.99 << 2 << "1.50000" << true;
    QTest::newRow("no leading digit") << 0.0 << 999.99 << 2 << ",5" << true;
    QTest::newRow("no trailing digit") << 0.0 << 999.99 << 2 << "5," << true;
    QTest::newRow("plus") << 0.0 << 999.99 << 2 << "+5" << true;
    QTest::newRow("below") << 0.0 << 999.99 << 2 << "-0.01" << false;
    // Minus zero equals zero and so is not below the minimum.
    QTest::newRow("minus zero") << 0.0 << 999.99 << 2 << "-0" << true;
    QTest::newRow("empty") << 0.0 << 999.99 << 2 << "" << false;
    QTest::newRow("sign only") << -5.0 << 5.0 << 2 << "-" << false;
    QTest::newRow("two points") << 0.0 << 999.99 << 2 << "1.2.3" << false;
    QTest::newRow("letters") << 0.0 << 999.99 << 2 << "12a" << false;
    // Qt's own conversion reads "nan" and "inf" as numbers, so refusing them is up to holds().
    QTest::newRow("nan") << 0.0 << 999.99 << 2 << "nan" << false;
    QTest::newRow("inf") << 0.0 << 999.99 << 2 << "inf" << false;
    QTest::newRow("whole column, decimals") << 0.0 << 100.0 << 0 << "5.0" << true;
}

void TestNumberEditors::editorParts()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QFETCH(bool, held);
    DSBDelegate d(min, max, 1, decimals);
    double v = -1;
    QCOMPARE(d.holds(text, &v), held);
    if (held) {
        QCOMPARE(v, QString(text).trimmed().replace(',', '.').toDouble());
    }
}

VELMOR_TEST_MAIN_GUI(TestNumberEditors)
#include "tst_numbereditors.moc"
