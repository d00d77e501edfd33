// Typing numbers into the number editors of every table window, as a user
// does: the window shown and active, the editor opened by a double-click or
// F2, the text typed, Enter. Under the C and the Russian locale both "," and
// "." are the decimal point; a number the column cannot hold is refused with
// one box and the cell keeps its value; the file gets numbers with a point.

#include "cdlgkatlin.h"
#include "cdlgkattr.h"
#include "cdlgkorona.h"
#include "cdlgtblener.h"
#include "cdlgtblnets.h"
#include "cgrafik.h"
#include "ctblbranches.h"
#include "ctblnodes.h"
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
#include <QTableWidget>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// One table of one window: how to open it on a small working directory, and
// where its rows are saved.
struct Window {
    std::function<void(TestWorkDir&)> files;
    std::function<QWidget*()> make;
    QString table;   // object name of the table widget
    QString file;    // saved file
    QString elem;    // its row element
    QStringList attrs;
    int keyCol;      // column that finds the row, in the table and the file
    QString key;
    QString saveButton = "SaveButton";
};

QString nodeRow(const QString& number, const QString& unom)
{
    return "number=\"" + number + "\" name=\"Узел " + number + "\" raion=\"1\" type=\"\" Unom=\"" +
           unom + "\" U=\"112\" Pn=\"2\" Qn=\"1\" Pg=\"0\" Qg=\"0\" Qmin=\"0\" Qmax=\"0\" Gsch=\"0\" "
           "Bsch=\"0\" WPn=\"1440\" WQn=\"576\" Q=\"1\" WPg=\"0\" WQg=\"0\" otkl=\"12\" UVN=\"\" Cnt=\"\"";
}

void nodesAndBranch(TestWorkDir& wd)
{
    wd.write("uzl.xml", tableXml("Nodes", "Node", {nodeRow("1", "110"), nodeRow("2", "110")}));
    wd.write("vtv.xml",
             tableXml("Branches", "Branch",
                      {"id=\"1\" NB=\"1\" NE=\"2\" name=\"Л-1\" raion=\"1\" KA=\"Есть\" "
                       "State=\"Вкл\" R=\"2.93\" X=\"5.12\" GC=\"0\" BC=\"-31.9\" TR1=\"0\" "
                       "TR2=\"0\" Unom=\"110\" L=\"12\" S=\"120\" Info=\"\" L2=\"\" Info2=\"\" "
                       "L3=\"\" Info3=\"\" L4=\"\" Info4=\"\" Otp=\"1\" Pot=\"1\" Uoth=\"110\"",
                       "id=\"2\" NB=\"1\" NE=\"2\" name=\"Т-1\" raion=\"1\" KA=\"Нет\" "
                       "State=\"Вкл\" R=\"4.38\" X=\"86.7\" GC=\"1.41\" BC=\"8.3\" TR1=\"0.0955\" "
                       "TR2=\"0\" Unom=\"110\" L=\"\" S=\"16000\" Info=\"\" L2=\"\" Info2=\"\" "
                       "L3=\"\" Info3=\"\" L4=\"\" Info4=\"\" Otp=\"2\" Pot=\"1\" Uoth=\"110\""}));
}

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

QStringList grafikAttrs()
{
    QStringList a{"nom"};
    for (int h = 1; h <= 24; ++h)
        a << "t" + QString::number(h);
    return a;
}

const QMap<QString, Window>& windows()
{
    static const QMap<QString, Window> w = {
        {"nodes",
         {nodesAndBranch, [] { return new CDlgTblNodes(nullptr); }, "tableWgt", "uzl.xml", "Node",
          attrUzl, 0, "1"}},
        {"branches",
         {nodesAndBranch, [] { return new CDlgTblBranches(nullptr); }, "tableWgt", "vtv.xml",
          "Branch", attrVtv, 0, "2"}},
        {"energies",
         {[](TestWorkDir& wd) {
              nodesAndBranch(wd);
              settings(wd);
          },
          [] { return new CDlgTblEner(nullptr); }, "tableWgt", "uzl.xml", "Node", attrUzl, 0, "2"}},
        {"graphs",
         {[](TestWorkDir& wd) {
              QString row = "nom=\"1\"";
              for (int h = 1; h <= 24; ++h)
                  row += " t" + QString::number(h) + "=\"" + QString::number(40 + h) + "\"";
              wd.write("grafiki.xml", tableXml("grafiki", "nomgr", {row}));
          },
          [] { return new CGrafik(nullptr); }, "tableWgt", "grafiki.xml", "nomgr", grafikAttrs(), 0,
          "1"}},
        {"schemes",
         {[](TestWorkDir& wd) {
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

TableGrid* gridOf(QWidget* w, QTableWidget* table)
{
    for (TableGrid* g : w->findChildren<TableGrid*>())
        if (g->table() == table)
            return g;
    return nullptr;
}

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
    settleEditors();
    QTableWidgetItem* it = table->item(row, col);
    table->scrollToItem(it);
    QApplication::processEvents();
    const QPoint at = table->visualItemRect(it).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    if (how == "F2") {
        QTest::keyClick(table, Qt::Key_F2);
    } else {
        // The second press of a double-click comes as the double-click.
        QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    QApplication::processEvents();
    return qobject_cast<QDoubleSpinBox*>(QApplication::focusWidget());
}

QString refusal(const QString& caption, const QString& limits)
{
    return caption + ": допустимо " + limits;
}

// Every box is a real window that takes the focus while it is open, as the
// toolkit's message box does.
class FocusTakingBoxes : public DialogRecorder {
public:
    int box(const Dialogs::Box& b) override
    {
        QWidget box;
        box.resize(200, 80);
        box.show();
        box.activateWindow();
        if (!QTest::qWaitForWindowActive(&box))
            qWarning("the box did not become active");
        QApplication::processEvents();
        box.hide();
        return DialogRecorder::box(b);
    }
};

// The node table of nodes 1 and 2, shown and active.
struct NodeWindow {
    TestWorkDir wd;
    std::unique_ptr<QWidget> w;
    QTableWidget* table = nullptr;
    TableGrid* grid = nullptr;
    NodeWindow()
    {
        nodesAndBranch(wd);
        w.reset(new CDlgTblNodes(nullptr));
        w->show();
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("the node table did not become active");
        table = w->findChild<QTableWidget*>("tableWgt");
        grid = gridOf(w.get(), table);
    }
};

} // namespace

class TestNumberEditors : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void typedNumbers_data();
    void typedNumbers();
    void leavingTheCellCommits_data();
    void leavingTheCellCommits();
    void boxTakingTheFocusIsShownOnce();
    void arrowsStepFromTheTypedNumber();
    void editorParts_data();
    void editorParts();
};

void TestNumberEditors::typedNumbers_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // "" when refused
    QTest::addColumn<QString>("box");    // the refusal
    QTest::addColumn<QString>("how");

    struct Case {
        const char* window;
        int col;
        const char* typed;
        const char* stored;
        const char* box;
    };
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
        if (typed.contains(',') && typed.count(',') == 1)
            variants << QString(typed).replace(',', '.');
        for (const char* locale : {"C", "ru"}) {
            for (const QString& t : variants) {
                const QString how = QString(t.size() % 2 ? "F2" : "double-click");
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
    if (QString(QTest::currentDataTag()).endsWith(" ru"))
        QLocale::setDefault(QLocale(QLocale::Russian));

    const Window& spec = windows()[window];
    TestWorkDir wd;
    spec.files(wd);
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
    QVERIFY(!table->isRowHidden(row) && !table->isColumnHidden(col));
    const QString before = grid->text(row, col);
    rec.clear();

    QDoubleSpinBox* spin = openByUser(table, row, col, how);
    QVERIFY2(spin, "no number editor took the focus");
    // The editor opens at the cell as it is, with a point.
    QCOMPARE(spin->text(), before);
    QTest::keyClicks(spin, typed);
    // Every keystroke is in the editor.
    QCOMPARE(spin->text(), typed);
    QTest::keyClick(spin, Qt::Key_Return);
    settleEditors();
    QVERIFY(!qobject_cast<QDoubleSpinBox*>(QApplication::focusWidget()));

    if (stored.isEmpty()) {
        QCOMPARE(rec.texts(), QStringList{box});
        QCOMPARE(grid->text(row, col), before);
    } else {
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(grid->text(row, col), stored);
        QCOMPARE(table->item(row, col)->data(Qt::DisplayRole).userType(), int(QMetaType::Double));
    }

    rec.clear();
    for (int i = 0; i < 4; ++i)
        rec.buttons << Dialogs::Yes;
    pressControl(*w, spec.saveButton);
    const auto rows = xmlRows(wd.read(spec.file), spec.elem, spec.attrs);
    bool found = false;
    for (const QStringList& r : rows) {
        if (r.value(spec.keyCol) == spec.key) {
            QCOMPARE(r.value(col), stored.isEmpty() ? before : stored);
            found = true;
        }
    }
    QVERIFY2(found, qPrintable(rec.texts().join(" | ")));
}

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
    QTest::mouseClick(n.table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      n.table->visualItemRect(n.table->item(1, UzlCol::name)).center());
    settleEditors();
    QVERIFY(!qobject_cast<QDoubleSpinBox*>(QApplication::focusWidget()));
    QCOMPARE(n.grid->text(0, UzlCol::Pn), stored);
    QCOMPARE(rec.count(), stored == "2" ? 1 : 0);
}

// While the refusal is open the editor loses the focus; that is no second
// commit and no second box, and the cell keeps its value.
void TestNumberEditors::boxTakingTheFocusIsShownOnce()
{
    FocusTakingBoxes rec;
    NodeWindow n;
    QDoubleSpinBox* spin = openByUser(n.table, 0, UzlCol::Pn, "double-click");
    QVERIFY(spin);
    QTest::keyClicks(spin, "99999");
    QTest::keyClick(spin, Qt::Key_Return);
    settleEditors();
    QCOMPARE(rec.texts(),
             QStringList{"Pнагр: допустимо от -9999 до 9999.99, не более 3 знаков после точки"});
    QCOMPARE(n.grid->text(0, UzlCol::Pn), QString("2"));
    QVERIFY(n.table->viewport()->findChildren<QDoubleSpinBox*>().isEmpty() ||
            !n.table->viewport()->findChild<QDoubleSpinBox*>()->isVisible());
}

void TestNumberEditors::arrowsStepFromTheTypedNumber()
{
    QLocale::setDefault(QLocale(QLocale::Russian));
    DialogRecorder rec;
    NodeWindow n;
    QDoubleSpinBox* spin = openByUser(n.table, 0, UzlCol::Pn, "F2");
    QVERIFY(spin);
    QTest::keyClicks(spin, "1,25");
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
    QTest::newRow("comma") << 0.0 << 999.99 << 2 << " 999,99 " << true;
    QTest::newRow("above by a hundredth") << 0.0 << 999.99 << 2 << "999.991" << false;
    QTest::newRow("trailing zeros") << 0.0 << 999.99 << 2 << "1.50000" << true;
    QTest::newRow("no leading digit") << 0.0 << 999.99 << 2 << ",5" << true;
    QTest::newRow("no trailing digit") << 0.0 << 999.99 << 2 << "5," << true;
    QTest::newRow("plus") << 0.0 << 999.99 << 2 << "+5" << true;
    QTest::newRow("below") << 0.0 << 999.99 << 2 << "-0.01" << false;
    QTest::newRow("minus zero") << 0.0 << 999.99 << 2 << "-0" << true;
    QTest::newRow("empty") << 0.0 << 999.99 << 2 << "" << false;
    QTest::newRow("sign only") << -5.0 << 5.0 << 2 << "-" << false;
    QTest::newRow("two points") << 0.0 << 999.99 << 2 << "1.2.3" << false;
    QTest::newRow("letters") << 0.0 << 999.99 << 2 << "12a" << false;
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
