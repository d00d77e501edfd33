// The node, branch and energy tables after a header sort, by the number or
// by a column that reorders the rows: every bulk step (filters, views,
// recalculation of all branches, energies from the powers, reactive
// energies, the workbook import, add, copy, delete, search, save with its
// emptied cells) and a typed number leaves the table sorted as the user left
// it and with the same rows, flags and hidden rows as the same step done on
// the unsorted table that is sorted afterwards. A bulk write runs busy, once
// per click.

#include "cdlgtblener.h"
#include "ctblbranches.h"
#include "ctblnodes.h"
#include "helper_tables.h"
#include "netgen.h"
#include "nettables.h"
#include "tablegrid.h"
#include "vocabulary.h"
#include "xlsxbook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QHash>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// A generated network with a catalogue of its wires; one node voltage that
// is no number, so that a save empties it.
void network(TestWorkDir& wd)
{
    GeneratedNetwork net = generateNetwork(300, 7);
    net.nodes[5][UzlCol::Unom] = "11O";
    QVERIFY(writeWorkDir(wd.path(), net));
    wd.write("kat_lin.xml",
             tableXml("katalog_wire", "Wire",
                      {"name=\"АС-150/24\" Unom=\"110\" S=\"150\" KL=\"0\" R=\"0.204\" "
                       "X=\"0.42\" B=\"2.707\"",
                       "name=\"АС-70/11\" Unom=\"35\" S=\"70\" KL=\"0\" R=\"0.429\" X=\"0.432\" "
                       "B=\"2.55\"",
                       "name=\"АС-70/11\" Unom=\"10\" S=\"70\" KL=\"0\" R=\"0.43\" X=\"0.38\" "
                       "B=\"0\""}));
    wd.write("kat_tr.xml", tableXml("katalog_obm_tr", "Obm_tr", {}));

    // A workbook for some of the nodes, numbers in the order of a sort by
    // neither column.
    XlsxWriter book;
    const int sheet = book.addSheet("Sheet1");
    for (int c = 1; c <= 10; ++c)
        book.writeText(sheet, 1, c, "h" + QString::number(c));
    int row = 2;
    for (int n = 290; n > 0; n -= 7, ++row) {
        book.writeNumber(sheet, row, 1, n);
        book.writeText(sheet, row, 2, "узел " + QString::number(n));
        for (int c = 3; c <= 10; ++c)
            book.writeNumber(sheet, row, c, (n * 37 + c * 11) % 500 + 0.25 * (c % 3));
    }
    QVERIFY(book.save(wd.file("Energy.xlsx")));
    TmRas = 30;
}

enum Kind { Nodes, Branches, Energy };

struct Window {
    std::unique_ptr<QWidget> w;
    QTableWidget* table = nullptr;
    TableGrid* grid = nullptr;

    explicit Window(Kind kind)
    {
        if (kind == Branches)
            w.reset(new CDlgTblBranches(nullptr));
        else if (kind == Energy)
            w.reset(new CDlgTblEner(nullptr));
        else
            w.reset(new CDlgTblNodes(nullptr));
        w->resize(900, 500);
        w->show();
        table = w->findChild<QTableWidget*>("tableWgt");
        grid = w->findChild<TableGrid*>();
    }
    int column(const QString& caption) const
    {
        for (int c = 0; c < table->columnCount(); ++c)
            if (table->horizontalHeaderItem(c)->text() == caption)
                return c;
        return -1;
    }
    int rowOf(const QString& id) const
    {
        for (int r = 0; r < table->rowCount(); ++r)
            if (grid->text(r, 0) == id)
                return r;
        return -1;
    }
    // Every row in table order: its values, its hidden state, its flags.
    QStringList state() const
    {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r) {
            QString flags;
            for (int f = 0; f < 3; ++f)
                flags += grid->rowFlag(r, f) ? '1' : '0';
            out << grid->rowTexts(r).join('|') + (table->isRowHidden(r) ? " hidden " : " shown ") +
                       flags;
        }
        return out;
    }
    void press(const char* name) { w->findChild<QAbstractButton*>(name)->click(); }
    void voltage(const QString& entry)
    {
        auto* combo = w->findChild<QComboBox*>("UNOMcombo");
        combo->setCurrentIndex(combo->findText(entry));
    }
};

using Step = std::function<void(Window&, DialogRecorder&)>;

// Whether a step changed values of the sorted column in rows it kept (the
// rows' first cell is their key).
bool writesSortedColumn(const QStringList& before, const QStringList& after, int col)
{
    QMap<QString, QString> was;
    for (const QString& row : before) {
        const QStringList cells = row.split('|');
        was[cells.value(0)] = cells.value(col);
    }
    for (const QString& row : after) {
        const QStringList cells = row.split('|');
        const auto it = was.constFind(cells.value(0));
        if (it != was.constEnd() && *it != cells.value(col))
            return true;
    }
    return false;
}

const QMap<QString, Step>& steps()
{
    static const QMap<QString, Step> s = {
        {"filter 35",
         [](Window& w, DialogRecorder&) {
             w.voltage(w.w->inherits("CDlgTblNodes") ? "35 кВ" : "35");
         }},
        {"filter 35 and back",
         [](Window& w, DialogRecorder&) {
             const bool nodes = w.w->inherits("CDlgTblNodes");
             w.voltage(nodes ? "35 кВ" : "35");
             w.voltage("Все");
         }},
        {"filter 10, add",
         [](Window& w, DialogRecorder&) {
             const bool nodes = w.w->inherits("CDlgTblNodes");
             w.voltage(nodes ? "10 кВ" : "10");
             w.press("AddButton");
         }},
        {"filter 110, copy",
         [](Window& w, DialogRecorder&) {
             const bool nodes = w.w->inherits("CDlgTblNodes");
             w.voltage(nodes ? "110 кВ" : "110");
             w.table->setCurrentCell(w.rowOf("40"), 1);
             w.press("CopyButton");
         }},
        {"filter 35, delete",
         [](Window& w, DialogRecorder& rec) {
             const bool nodes = w.w->inherits("CDlgTblNodes");
             w.voltage(nodes ? "35 кВ" : "35");
             w.table->setCurrentCell(w.rowOf("77"), 1);
             rec.buttons << Dialogs::Yes;
             w.press("DelButton");
         }},
        {"search",
         [](Window& w, DialogRecorder&) {
             w.w->findChild<QLineEdit*>("LineFind")->setText("1");
             for (int i = 0; i < 3; ++i)
                 w.press("FindButton");
         }},
        {"save",
         [](Window& w, DialogRecorder& rec) {
             rec.buttons << Dialogs::Yes << Dialogs::Yes << Dialogs::Yes;
             w.press("SaveButton");
         }},
        {"typed numbers",
         [](Window& w, DialogRecorder&) {
             QVERIFY(typeIntoCell(w.table, w.rowOf("40"), UzlCol::number, "100000"));
             QVERIFY(typeIntoCell(w.table, w.rowOf("41"), UzlCol::Unom, "0,4"));
         }},
        {"lines view, recalculation",
         [](Window& w, DialogRecorder&) {
             w.w->findChild<QCheckBox*>("LinesShow")->click();
             w.press("CalcAllButton");
         }},
        {"filter 35, recalculation",
         [](Window& w, DialogRecorder&) {
             w.voltage("35");
             w.press("CalcAllButton");
         }},
        {"energies from the powers",
         [](Window& w, DialogRecorder& rec) {
             rec.buttons << Dialogs::Yes;
             w.press("Shablon");
         }},
        {"energies, ticks, reactive energies",
         [](Window& w, DialogRecorder& rec) {
             rec.buttons << Dialogs::Yes;
             w.press("Shablon");
             for (int n = 1; n < 300; n += 3)
                 if (w.rowOf(QString::number(n)) >= 0)
                     w.grid->setText(w.rowOf(QString::number(n)), UzlCol::Q, "1");
             w.press("QButton");
         }},
        {"import",
         [](Window& w, DialogRecorder& rec) {
             rec.buttons << Dialogs::Yes;
             w.press("ImportButton");
         }},
        {"all nodes, import, meters only",
         [](Window& w, DialogRecorder& rec) {
             w.w->findChild<QCheckBox*>("ShowCounter")->click();
             rec.buttons << Dialogs::Yes;
             w.press("ImportButton");
             w.w->findChild<QCheckBox*>("ShowCounter")->click();
         }},
    };
    return s;
}

} // namespace

class TestSortedBulk : public QObject {
    Q_OBJECT
private slots:
    void sameAsUnsorted_data();
    void sameAsUnsorted();
    void oneRunPerClick_data();
    void oneRunPerClick();
};

void TestSortedBulk::sameAsUnsorted_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("clicks"); // 1 ascending, 2 descending

    const QStringList common = {"filter 35", "filter 35 and back", "filter 10, add",
                                "filter 110, copy", "filter 35, delete", "search", "save"};
    for (const QString& step : common) {
        QTest::addRow("nodes, %s, Номер", qPrintable(step)) << int(Nodes) << step << "Номер" << 1;
        QTest::addRow("nodes, %s, Uном descending", qPrintable(step)) << int(Nodes) << step << "Uном" << 2;
        QTest::addRow("nodes, %s, Название", qPrintable(step)) << int(Nodes) << step << "Название" << 1;
        QTest::addRow("branches, %s, Начало", qPrintable(step)) << int(Branches) << step << "Начало" << 1;
        QTest::addRow("branches, %s, R", qPrintable(step)) << int(Branches) << step << "R, Ом" << 1;
        QTest::addRow("branches, %s, R descending", qPrintable(step)) << int(Branches) << step << "R, Ом" << 2;
    }
    QTest::newRow("nodes, typed numbers, Номер") << int(Nodes) << "typed numbers" << "Номер" << 1;
    QTest::newRow("nodes, typed numbers, Uном descending")
        << int(Nodes) << "typed numbers" << "Uном" << 2;
    for (const QString& step : {QString("lines view, recalculation"), QString("filter 35, recalculation")}) {
        QTest::addRow("branches, %s, Начало", qPrintable(step)) << int(Branches) << step << "Начало" << 1;
        QTest::addRow("branches, %s, R", qPrintable(step)) << int(Branches) << step << "R, Ом" << 1;
        QTest::addRow("branches, %s, X descending", qPrintable(step)) << int(Branches) << step << "X, Ом" << 2;
        QTest::addRow("branches, %s, Название", qPrintable(step)) << int(Branches) << step << "Название" << 1;
        QTest::addRow("branches, %s, Марка", qPrintable(step)) << int(Branches) << step << "Марка" << 1;
    }
    const QStringList energy = {"energies from the powers", "energies, ticks, reactive energies",
                                "import", "all nodes, import, meters only", "search", "save"};
    for (const QString& step : energy) {
        QTest::addRow("energy, %s, Номер", qPrintable(step)) << int(Energy) << step << "Номер" << 1;
        QTest::addRow("energy, %s, Название", qPrintable(step)) << int(Energy) << step << "Название" << 1;
        QTest::addRow("energy, %s, Название descending", qPrintable(step)) << int(Energy) << step << "Название" << 2;
        QTest::addRow("energy, %s, WРн descending", qPrintable(step)) << int(Energy) << step << "WРн, мВтч" << 2;
    }
}

void TestSortedBulk::sameAsUnsorted()
{
    QFETCH(int, kind);
    const bool branches = kind == Branches;
    QFETCH(QString, step);
    QFETCH(QString, header);
    QFETCH(int, clicks);
    TestWorkDir wd;
    network(wd);
    DialogRecorder rec;

    // Sorted first, as the user left it.
    Window sorted{Kind(kind)};
    const int col = sorted.column(header);
    QVERIFY(col >= 0);
    for (int i = 0; i < clicks; ++i)
        clickHeader(sorted.table, col);
    const QStringList before = sorted.state();
    steps()[step](sorted, rec);
    QVERIFY(sorted.table->isSortingEnabled());
    QCOMPARE(sorted.table->horizontalHeader()->sortIndicatorSection(), col);
    const QStringList fast = sorted.state();
    QCOMPARE(fast.size(), sorted.table->rowCount());
    const QByteArray fastFile = wd.read(branches ? "vtv.xml" : "uzl.xml");

    // The plain path: the same step on the table in file order, then the
    // same header clicks.
    network(wd);
    rec.clear();
    Window plain{Kind(kind)};
    steps()[step](plain, rec);
    for (int i = 0; i < clicks; ++i)
        clickHeader(plain.table, col);
    const bool recalculates =
        step.contains("recalculation") || step.contains("energies") || step.contains("import");
    if (recalculates && writesSortedColumn(before, fast, col)) {
        // The step recalculates the sorted column itself: rows that come to
        // be equal there stand in the order they had, which differs between
        // the two paths; the table is in order all the same.
        QStringList a = fast;
        QStringList b = plain.state();
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        QCOMPARE(a, b);
        for (int r = 1; r < sorted.table->rowCount(); ++r) {
            const double x = sorted.grid->number(r - 1, col);
            const double y = sorted.grid->number(r, col);
            QVERIFY2(clicks == 1 ? x <= y : x >= y, qPrintable(QString::number(r)));
        }
    } else {
        QCOMPARE(fast, plain.state());
        // The header goes on as the user left it: the next click turns the
        // order round in both.
        clickHeader(sorted.table, col);
        clickHeader(plain.table, col);
        QCOMPARE(sorted.table->horizontalHeader()->sortIndicatorOrder(),
                 clicks == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
        QCOMPARE(sorted.state(), plain.state());
        clickHeader(sorted.table, col);
        clickHeader(plain.table, col);
    }
    if (step == "search") {
        QCOMPARE(fast, before);
        QVERIFY(sorted.table->currentRow() >= 0);
    }
    if (step == "save") {
        // What the sorted window wrote is what it shows, each row in the
        // file's order.
        const auto rows = xmlRows(fastFile, branches ? "Branch" : "Node",
                                  branches ? attrVtv : attrUzl);
        QCOMPARE(rows.size(), sorted.table->rowCount());
        QHash<QString, QStringList> shown;
        for (int r = 0; r < sorted.table->rowCount(); ++r)
            shown.insert(sorted.grid->rowTexts(r).value(0), sorted.grid->rowTexts(r));
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(rows[r], shown.value(rows[r].value(0)));
    }
}

void TestSortedBulk::oneRunPerClick_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("question"); // asked once per run
    QTest::addColumn<bool>("writes");

    QTest::newRow("branches, recalculation") << int(Branches) << "R, Ом" << "CalcAllButton" << ""
                                             << true;
    QTest::newRow("branches, save") << int(Branches) << "Название" << "SaveButton"
                                    << "Сохранить изменения?" << false;
    // The voltage that is no number is emptied by the save.
    QTest::newRow("nodes, save") << int(Nodes) << "Название" << "SaveButton"
                                 << "Сохранить изменения?" << true;
    QTest::newRow("energy, from the powers") << int(Energy) << "Название" << "Shablon"
                                             << "Пересчитать все энергии по шаблону?" << true;
    QTest::newRow("energy, reactive") << int(Energy) << "Название" << "QButton" << "" << true;
    QTest::newRow("energy, import") << int(Energy) << "Название" << "ImportButton"
                                    << "Загрузить информацию из файла Energy.xlsx?" << true;
}

// A click runs its work with the wait cursor; a second click made while it
// works starts nothing.
void TestSortedBulk::oneRunPerClick()
{
    QFETCH(int, kind);
    QFETCH(QString, header);
    QFETCH(QString, button);
    QFETCH(QString, question);
    QFETCH(bool, writes);
    TestWorkDir wd;
    network(wd);
    DialogRecorder rec;
    Window w{Kind(kind)};
    QVERIFY(QTest::qWaitForWindowActive(w.w.get()));
    clickHeader(w.table, w.column(header));
    if (button == "QButton") {
        // Load energies to recompute, on ticked nodes.
        rec.buttons << Dialogs::Yes;
        w.press("Shablon");
        for (int r = 0; r < w.table->rowCount(); r += 2)
            w.grid->setText(r, UzlCol::Q, "1");
    }
    rec.clear();
    int changed = 0;
    int changedBusy = 0;
    QAbstractButton* b = nullptr;
    std::function<void()> onChange;
    connect(w.table->model(), &QAbstractItemModel::dataChanged, w.w.get(), [&] {
        if (onChange)
            onChange();
        ++changed;
        const QCursor* c = QGuiApplication::overrideCursor();
        if (c && c->shape() == Qt::WaitCursor)
            ++changedBusy;
    });
    for (int i = 0; i < 8; ++i)
        rec.buttons << Dialogs::Yes;
    b = w.w->findChild<QAbstractButton*>(button);
    QVERIFY(b);
    // The user clicks again while the first click's work runs: at its
    // first write, or when the data check shows its findings.
    bool again = false;
    const auto clickAgain = [&] {
        if (!again)
            postClick(b);
        again = true;
    };
    rec.onReport = [&](const QString&, bool) { clickAgain(); };
    onChange = clickAgain;
    postClick(b);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (!question.isEmpty())
        QCOMPARE(rec.texts().count(question), 1);
    QVERIFY(again);
    QCOMPARE(changed > 0, writes);
    QCOMPARE(changedBusy, changed);
    QVERIFY(!QGuiApplication::overrideCursor());
}

VELMOR_TEST_MAIN_GUI(TestSortedBulk)
#include "tst_sortedbulk.moc"
