// Choice cells without a widget per row, and what must not change with
// them: a table saved right after opening is the file it was read from, a
// click on a choice cell opens its list, and sorting by a header orders
// numbers by value without touching a cell's text.

#include "cdlgtblbalance.h"
#include "cdlgtblener.h"
#include "ctblbranches.h"
#include "ctblnodes.h"
#include "helper_tables.h"
#include "netgen.h"
#include "nettables.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

void copyDemo(TestWorkDir& wd)
{
    for (const char* f : {"uzl.xml", "vtv.xml", "kat_lin.xml", "kat_tr.xml", "taskparam.xml"}) {
        QFile in(QStringLiteral(VELMOR_FIXTURES "/../../demo/") + f);
        QVERIFY(in.open(QIODevice::ReadOnly));
        wd.write(f, in.readAll());
    }
}

// The file without its time stamp, which every save renews.
QByteArray unstamped(QByteArray xml)
{
    return QString::fromUtf8(xml)
        .replace(QRegularExpression("created=\"[^\"]*\""), "created=\"\"")
        .toUtf8();
}

// What the energy window sets on load, applied to a file that does not
// hold it yet: a node with a power but no meter gets the meter text
// "не задан".
QByteArray setOnLoad(const QString& window, const QByteArray& xml)
{
    QStringList lines = QString::fromUtf8(xml).split('\n');
    static const QRegularExpression power(" (Pn|Qn|Pg|Qg)=\"([^\"]*)\"");
    for (QString& l : lines) {
        // A choice nobody changed keeps the file's text, whatever it shows.
        if (window == "energy" && l.contains("Cnt=\"\"")) {
            bool powered = false;
            for (auto it = power.globalMatch(l); it.hasNext();)
                if (it.next().captured(2).toDouble() != 0)
                    powered = true;
            if (powered)
                l.replace("Cnt=\"\"", "Cnt=\"не задан\"");
        }
    }
    return lines.join('\n').toUtf8();
}

struct Opened {
    std::unique_ptr<QWidget> w;
    TableGrid* grid = nullptr;
    QTableWidget* table = nullptr;
    std::function<bool()> save;
    QString file;
};

template <class W>
Opened opened(W* w, bool (W::*save)(), const char* file)
{
    Opened o;
    o.w.reset(w);
    o.grid = w->grid();
    o.save = [w, save] { return (w->*save)(); };
    o.file = file;
    o.w->setAttribute(Qt::WA_DeleteOnClose, false);
    o.table = o.grid->table();
    return o;
}

Opened open(const QString& window)
{
    if (window == "nodes")
        return opened(new CDlgTblNodes(nullptr), &CDlgTblNodes::slot_saveNodes, "uzl.xml");
    if (window == "branches")
        return opened(new CDlgTblBranches(nullptr), &CDlgTblBranches::slot_saveVtv, "vtv.xml");
    if (window == "balance")
        return opened(new CDlgTblBalance(nullptr), &CDlgTblBalance::slot_saveVtv, "vtv.xml");
    return opened(new CDlgTblEner(nullptr), &CDlgTblEner::slot_saveEner, "uzl.xml");
}

} // namespace

class TestChoiceCells : public QObject {
    Q_OBJECT
private slots:
    void savedRightAfterOpeningIsTheFileRead_data();
    void savedRightAfterOpeningIsTheFileRead();
    void oneClickOpensTheList_data();
    void oneClickOpensTheList();
    void openListShowsTheWholeCaption_data();
    void openListShowsTheWholeCaption();
    void numbersSortByValue_data();
    void numbersSortByValue();
    void headerClickSortsNodesByNumber();
};

void TestChoiceCells::savedRightAfterOpeningIsTheFileRead_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("window");
    for (const char* net : {"demo", "generated"})
        for (const char* w : {"nodes", "branches", "balance", "energy"})
            QTest::newRow(qPrintable(QString("%1 %2").arg(net, w))) << net << w;
}

void TestChoiceCells::savedRightAfterOpeningIsTheFileRead()
{
    QFETCH(QString, network);
    QFETCH(QString, window);
    TestWorkDir wd;
    if (network == "demo") {
        copyDemo(wd);
    } else {
        QVERIFY(writeWorkDir(wd.path(), generateNetwork(300)));
    }
    const QByteArray before = wd.read(window == "nodes" || window == "energy" ? "uzl.xml" : "vtv.xml");
    DialogRecorder rec;
    Opened o = open(window);
    o.w->show();
    QVERIFY(QTest::qWaitForWindowActive(o.w.get()));
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QVERIFY(!o.save());
    QCOMPARE(unstamped(wd.read(o.file)), unstamped(setOnLoad(window, before)));
}

void TestChoiceCells::oneClickOpensTheList_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::newRow("node type") << "nodes" << int(UzlCol::type) << "ОУ" << "ОУ" << "ОУ";
    QTest::newRow("branch state") << "branches" << int(VtvCol::State) << "Откл" << "Откл" << "Откл";
    QTest::newRow("branch voltage") << "branches" << int(VtvCol::Unom) << "35" << "35" << "35";
    QTest::newRow("balance delivery by index") << "balance" << int(VtvCol::Otp) << "Учесть с -" << "Учесть с -" << "2";
    QTest::newRow("energy voltage with unit") << "energy" << int(UzlCol::UVN) << "35 кВ" << "35 кВ" << "35";
}

void TestChoiceCells::oneClickOpensTheList()
{
    QFETCH(QString, window);
    QFETCH(int, col);
    QFETCH(QString, pick);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    TestWorkDir wd;
    copyDemo(wd);
    DialogRecorder rec;
    Opened o = open(window);
    o.w->show();
    QVERIFY(QTest::qWaitForWindowActive(o.w.get()));
    // No row carries a widget of its own.
    for (int r = 0; r < o.table->rowCount(); ++r)
        QVERIFY(!o.table->cellWidget(r, col));
    int row = 0;
    while (o.table->isRowHidden(row))
        ++row;
    const QString key = o.grid->text(row, 0);
    const QString attr = window == "nodes" || window == "energy" ? "number" : "id";
    QVERIFY(chooseInCell(o.table, row, col, pick));
    QCOMPARE(o.table->item(row, col)->text(), shown);
    QCOMPARE(o.grid->text(row, col), stored);
    rec.clear();
    rec.buttons << Dialogs::Yes;
    QVERIFY(!o.save());
    const QString elem = o.file == "uzl.xml" ? "Node" : "Branch";
    const QStringList keys = xmlColumn(wd.read(o.file), elem, attr);
    const QStringList values = xmlColumn(wd.read(o.file), elem, o.grid->spec().attrs[col]);
    QCOMPARE(values.value(keys.indexOf(key)), stored);
}

void TestChoiceCells::openListShowsTheWholeCaption_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("col");
    QTest::newRow("node type") << "nodes" << int(UzlCol::type);
    QTest::newRow("branch device") << "branches" << int(VtvCol::KA);
    QTest::newRow("branch state") << "branches" << int(VtvCol::State);
    QTest::newRow("branch voltage") << "branches" << int(VtvCol::Unom);
    QTest::newRow("energy voltage") << "energy" << int(UzlCol::UVN);
}

// The box that opens over a choice cell is as wide as the column: its
// caption must stand there whole beside the arrow, as in the old boxes.
void TestChoiceCells::openListShowsTheWholeCaption()
{
    QFETCH(QString, window);
    QFETCH(int, col);
    TestWorkDir wd;
    copyDemo(wd);
    DialogRecorder rec;
    Opened o = open(window);
    o.w->show();
    QVERIFY(QTest::qWaitForWindowActive(o.w.get()));
    int row = 0;
    while (o.table->isRowHidden(row) || o.table->item(row, col)->text().isEmpty())
        ++row;
    const QString caption = o.table->item(row, col)->text();
    settleEditors();
    clickCell(o.table, row, col);
    QComboBox* combo = nullptr;
    for (int i = 0; i < 300 && !combo; ++i) {
        for (QComboBox* c : o.table->viewport()->findChildren<QComboBox*>())
            if (c->isVisible())
                combo = c;
        if (!combo)
            QTest::qWait(10);
    }
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), caption);
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.currentText = caption;
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    QVERIFY2(field.width() >= combo->fontMetrics().horizontalAdvance(caption),
             qPrintable(QString("%1: %2 px for %3 px").arg(caption).arg(field.width())
                            .arg(combo->fontMetrics().horizontalAdvance(caption))));
    combo->hidePopup();
}

void TestChoiceCells::numbersSortByValue_data()
{
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("texts");
    // Names as the user's language orders them: case aside, Ё with Е.
    const QStringList names = {"ПС Андреевка", "пс березовка", "ПС Ёлкино",
                               "ПС Заречная",  "ТП Южная",     "яч. 5"};
    QStringList reversed = names;
    std::reverse(reversed.begin(), reversed.end());
    QTest::newRow("ascending") << true << QStringList{"2", "24", "110.0", "1000", "", "x"} << names;
    QTest::newRow("descending") << false << QStringList{"1000", "110.0", "24", "2", "x", ""}
                                << reversed;
}

// Number columns by value with the cells holding no number after all
// numbers in either order; text columns as text; texts unchanged.
void TestChoiceCells::numbersSortByValue()
{
    QFETCH(bool, ascending);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, texts);
    TestWorkDir wd;
    DialogRecorder rec;
    QWidget window;
    QTableWidget table(0, 3, &window);
    table.setSortingEnabled(true);
    TableGrid g(&table, {"t", {"n", "s", "k"}, "Row", "Rows"}, &window);
    g.addNumberEditor(0, 9999, 1, 1, {0});
    g.addChoiceColumn(2, {"10", "6", "Все"});
    g.setNumericSortColumns({2});
    g.fill({{"1000", "ПС Заречная", "Все"}, {"24", "пс березовка", "10"}, {"", "ТП Южная", "6"},
            {"110.0", "ПС Ёлкино", "6"}, {"x", "яч. 5", "10"}, {"2", "ПС Андреевка", "Все"}});
    const Qt::SortOrder order = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    table.sortByColumn(0, order);
    QStringList got;
    for (int r = 0; r < table.rowCount(); ++r)
        got << g.text(r, 0);
    QCOMPARE(got, numbers);
    table.sortByColumn(1, order);
    got.clear();
    for (int r = 0; r < table.rowCount(); ++r)
        got << g.text(r, 1);
    QCOMPARE(got, texts);
    // The choice column by its value: 6 before 10, "Все" after the numbers.
    table.sortByColumn(2, Qt::AscendingOrder);
    got.clear();
    for (int r = 0; r < table.rowCount(); ++r)
        got << g.text(r, 2);
    QCOMPARE(got, (QStringList{"6", "6", "10", "10", "Все", "Все"}));

    rec.buttons << Dialogs::Yes << Dialogs::Yes;
    QCOMPARE(g.save(false), TableGrid::Saved::Written);
    QVERIFY(xmlColumn(wd.read("t.xml"), "Row", "n").contains("110.0"));
}

void TestChoiceCells::headerClickSortsNodesByNumber()
{
    TestWorkDir wd;
    wd.write("uzl.xml", tableXml("Nodes", "Node",
                                 {"number=\"101\" name=\"В\" Unom=\"110.0\"",
                                  "number=\"2\" name=\"А\" Unom=\"35\"",
                                  "number=\"1\" name=\"Б\" Unom=\"10\"",
                                  "number=\"17\" name=\"Г\" Unom=\"110\""}));
    wd.write("vtv.xml", tableXml("Branches", "Branch", {"NB=\"1\" NE=\"2\""}));
    DialogRecorder rec;
    CDlgTblNodes w(nullptr);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTableWidget* t = w.grid()->table();
    clickHeader(t, UzlCol::number);
    QCOMPARE(visibleColumn(t, UzlCol::number), (QStringList{"1", "2", "17", "101"}));
    clickHeader(t, UzlCol::Unom);
    // Equal values keep their order (node 17 before 101), texts stay.
    QCOMPARE(visibleColumn(t, UzlCol::Unom), (QStringList{"10", "35", "110", "110.0"}));
    rec.buttons << Dialogs::Yes << Dialogs::Yes;
    QVERIFY(!w.slot_saveNodes());
    // The save keeps the file's order, texts as they were.
    QCOMPARE(xmlColumn(wd.read("uzl.xml"), "Node", "Unom"), (QStringList{"110.0", "35", "10", "110"}));
}

// The windows run here in the users' own locale, so that text columns
// sort as a Russian desktop sorts them.
int main(int argc, char** argv)
{
    prepareTestEnvironment();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication app(argc, argv);
    TestChoiceCells tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_choicecells.moc"
