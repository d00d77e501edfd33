// Daily load graphs: the coefficients of a clicked graph and the rows of
// "grafiki.xml".

#include "cgrafik.h"
#include "dsbdelegate.h"
#include "helper_tables.h"
#include "tablegrid.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

// Gives the 25 attribute names in column order, "nom" then "t1" to "t24". xmlRows() gets this list
// when a saved file is read back, so position 2 of a compared row is hour 2.
QStringList attrs()
{
    QStringList a{"nom"};
    for (int h = 1; h <= 24; ++h)
        a << "t" + QString::number(h);
    return a;
}

// A graph row as attributes: number, then the 24 hours.
QString graph(const QString& nom, const QStringList& hours)
{
    QString s = "nom=\"" + nom + "\"";
    for (int h = 0; h < hours.size(); ++h)
        s += " t" + QString::number(h + 1) + "=\"" + hours[h] + "\"";
    return s;
}

// A count of zero or less gives an empty list. Callers join several pieces to reach 24 hours, or
// 25 cells with the number.
QStringList repeat(const QString& v, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << v;
    return out;
}

// Holds one graph window and finds its controls by object name. The constructor already loads
// "grafiki.xml" and may show a message, so a test must set up the TestWorkDir and the
// DialogRecorder before it declares a Win. The window has WA_DeleteOnClose set while the
// unique_ptr also owns it, so tests leave it open and let the pointer destroy it. The names passed
// in must exist in the form, because the lookups are dereferenced directly.
struct Win {
    std::unique_ptr<CGrafik> w;
    QTableWidget* table = nullptr;
    Win() : w(new CGrafik(nullptr)) { table = w->findChild<QTableWidget*>("tableWgt"); }
    void click(const char* name) { w->findChild<QAbstractButton*>(name)->click(); }
    QString label(const char* name) const { return w->findChild<QLabel*>(name)->text(); }
    // Order matters: the expected lists in the tests are Kz, Tay, Kf2.
    QStringList labels() const { return {label("Kz"), label("Tay"), label("Kf2")}; }
};

} // namespace

class TestGrafik : public QObject {
    Q_OBJECT
private slots:
    void formAndLoading();
    void coefficients_data();
    void coefficients();
    void clickOnRowWithoutPositiveHourKeepsLabels();
    void addCopyDelete();
    void addInSortedTable();
    void saveWritesEveryRow();
    void missingFile();
    void hourEditorRefusesWhatItCannotHold();
};

void TestGrafik::formAndLoading()
{
    TestWorkDir wd;
    // Graph 3 stands before graph 1 so that the row checks below also show that loading keeps the
    // order of the file.
    wd.write("grafiki.xml", tableXml("grafiki", "nomgr",
                                     {graph("3", repeat("10", 24)), graph("1", {"5", "6"})}));
    DialogRecorder rec;
    Win g;
    QCOMPARE(rec.count(), 0);
    QCOMPARE(g.w->windowTitle(), QString("Суточные графики нагрузки"));
    QVERIFY(g.w->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(g.w->pos(), QPoint(100, 60));
    QCOMPARE(g.table->columnCount(), 25);
    QCOMPARE(g.table->horizontalHeaderItem(0)->text(), QString("Номер"));
    QCOMPARE(g.table->horizontalHeaderItem(24)->text(), QString("24"));
    QVERIFY(g.table->verticalHeader()->isHidden());
    QCOMPARE(g.w->grid()->rowTexts(0), QStringList{"3"} + repeat("10", 24));
    // Absent hours are empty cells.
    QCOMPARE(g.w->grid()->rowTexts(1), QStringList({"1", "5", "6"}) + repeat("", 22));
    // Until a row is clicked the labels hold bare captions without a value.
    QCOMPARE(g.labels(), (QStringList{"Кз", "Тау", "Кф2"}));
    // The number column has no delegate of its own, so the hour range does not apply to it.
    QVERIFY(!g.table->itemDelegateForColumn(0));
    auto* d = qobject_cast<DSBDelegate*>(g.table->itemDelegateForColumn(24));
    QVERIFY(d);
    // The number of decimals is cast to double so that all four settings fit into one list and a
    // failure is reported by a single comparison.
    QCOMPARE((QList<double>{d->minimum(), d->maximum(), d->singleStep(), double(d->decimals())}),
             (QList<double>{0, 999.99, 0.1, 2}));
}

// The expected values follow from the mean, the maximum and the mean square of the 24 hours: Кз is
// mean / max, ТАУ is mean square / max squared, Кф2 is mean square / mean squared. The clicked
// column differs from row to row, from the number in column 0 to hour 24, because a click on any
// of these cells takes in the whole graph.
void TestGrafik::coefficients_data()
{
    QTest::addColumn<QStringList>("hours");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("flat") << repeat("10", 24) << 5 << QStringList{"Кз= 1.00", "ТАУ= 1.00", "Кф2= 1.00"};
    // Mean 5, max 10, mean square 50: 5/10 = 0.50, 50/100 = 0.50 and 50/25 = 2.00.
    QTest::newRow("half a day") << repeat("10", 12) + repeat("0", 12) << 0
                                << QStringList{"Кз= 0.50", "ТАУ= 0.50", "Кф2= 2.00"};
    // Mean 1, max 24, mean square 576/24 = 24: the first two are 1/24, shown as 0.04, and the
    // third is 24/1.
    QTest::newRow("one hour") << QStringList{"24"} + repeat("0", 23) << 24
                              << QStringList{"Кз= 0.04", "ТАУ= 0.04", "Кф2= 24.00"};
    // 8 hours at 5, 16 at 2: mean 3, max 5, mean square 11.
    QTest::newRow("two levels") << repeat("2", 10) + repeat("5", 8) + repeat("2", 6) << 3
                                << QStringList{"Кз= 0.60", "ТАУ= 0.44", "Кф2= 1.22"};
    // Text and empty cells still count among the 24 hours. The mean is 8/24, not 8, which gives Кз
    // = 1/24.
    QTest::newRow("texts count 0") << QStringList({"x", "8"}) + repeat("", 22) << 1
                                   << QStringList{"Кз= 0.04", "ТАУ= 0.04", "Кф2= 24.00"};
    // The mean is 0 while the maximum is 5, so Кз is 0 and ТАУ is (50/24)/25 = 0.08. Кф2 would
    // divide by zero and is shown as a dash.
    QTest::newRow("cancelling loads") << QStringList({"5", "-5"}) + repeat("0", 22) << 1
                                      << QStringList{"Кз= 0.00", "ТАУ= 0.08", "Кф2= -"};
}

void TestGrafik::coefficients()
{
    QFETCH(QStringList, hours);
    QFETCH(int, column);
    QFETCH(QStringList, shown);
    TestWorkDir wd;
    // The graph under test is the second row. The flat first row would give 1.00 three times, so
    // in the other cases values taken from the wrong row are noticed.
    wd.write("grafiki.xml", tableXml("grafiki", "nomgr", {graph("1", repeat("1", 24)), graph("2", hours)}));
    DialogRecorder rec;
    Win g;
    g.w->show();
    clickCell(g.table, 1, column);
    QCOMPARE(g.labels(), shown);
}

void TestGrafik::clickOnRowWithoutPositiveHourKeepsLabels()
{
    TestWorkDir wd;
    wd.write("grafiki.xml", tableXml("grafiki", "nomgr", {graph("1", repeat("10", 24))}));
    DialogRecorder rec;
    Win g;
    g.w->show();
    // This click fills the labels with 1.00, the values that must survive the steps below.
    clickCell(g.table, 0, 0);
    g.click("AddButton");
    // The added row holds only zeros and so has no positive maximum to divide by; the click leaves
    // the labels of the previous graph.
    clickCell(g.table, 1, 7);
    QCOMPARE(g.labels(), (QStringList{"Кз= 1.00", "ТАУ= 1.00", "Кф2= 1.00"}));
    // Moving with the keyboard computes nothing.
    g.table->setRowCount(3);
    // One hour of 5 and 23 of 0 would show 0.04, 0.04 and 24.00, so a calculation started by the
    // move of the current cell could not go unnoticed.
    for (int c = 0; c < 25; ++c)
        g.table->setItem(2, c, new QTableWidgetItem(c == 1 ? "5" : "0"));
    g.table->setCurrentCell(2, 3);
    QCOMPARE(g.labels(), (QStringList{"Кз= 1.00", "ТАУ= 1.00", "Кф2= 1.00"}));
}

void TestGrafik::addCopyDelete()
{
    TestWorkDir wd;
    wd.write("grafiki.xml", tableXml("grafiki", "nomgr", {graph("3", repeat("7", 24))}));
    DialogRecorder rec;
    Win g;
    g.click("AddButton");
    // The graph number is 0 too, not the next free one.
    QCOMPARE(g.w->grid()->rowTexts(1), repeat("0", 25));
    // The new row is not selected.
    QVERIFY(g.table->selectedItems().isEmpty());

    // Copy of graph 3 keeps its number.
    g.click("CopyButton"); // no current row: nothing
    QCOMPARE(g.table->rowCount(), 2);
    // A current cell is enough for copying; which column it is in does not matter.
    g.table->setCurrentCell(0, 4);
    g.click("CopyButton");
    QCOMPARE(g.table->rowCount(), 3);
    QCOMPARE(g.w->grid()->rowTexts(2), QStringList{"3"} + repeat("7", 24));
    // The copy goes to the end, not below its source, and becomes the current row. The deletions
    // that follow therefore act on the copy.
    QCOMPARE(g.table->currentRow(), 2);

    // Answers are queued before the click, since the question is answered while click() is still
    // running.
    rec.buttons << Dialogs::No;
    g.click("DelButton");
    QCOMPARE(g.table->rowCount(), 3);
    rec.buttons << Dialogs::Yes;
    g.click("DelButton");
    QCOMPARE(g.table->rowCount(), 2);
    QCOMPARE(rec.texts(), (QStringList{"Удалить запись?", "Удалить запись?"}));
    QCOMPARE(rec.titles().first(), QString("Удаление"));
}

void TestGrafik::addInSortedTable()
{
    TestWorkDir wd;
    wd.write("grafiki.xml", tableXml("grafiki", "nomgr",
                                     {graph("1", repeat("5", 24)), graph("2", repeat("3", 24))}));
    DialogRecorder rec;
    Win g;
    // In a table that sorts itself, setting the cell of the sort column can move a half-filled
    // row, and the remaining cells would then land in another graph. The loop below therefore
    // requires each row to be whole and accepts them in any order.
    g.table->sortByColumn(6, Qt::DescendingOrder);
    g.click("AddButton");
    QCOMPARE(g.table->rowCount(), 3);
    int zeros = 0;
    for (int r = 0; r < 3; ++r) {
        const QStringList t = g.w->grid()->rowTexts(r);
        if (t == repeat("0", 25))
            ++zeros;
        else
            QVERIFY(t == QStringList{"1"} + repeat("5", 24) || t == QStringList{"2"} + repeat("3", 24));
    }
    QCOMPARE(zeros, 1);
}

void TestGrafik::saveWritesEveryRow()
{
    TestWorkDir wd;
    const QByteArray before = tableXml("grafiki", "nomgr", {graph("3", repeat("7", 24))});
    wd.write("grafiki.xml", before);
    DialogRecorder rec;
    Win g;
    g.table->setCurrentCell(0, 0);
    g.click("CopyButton");
    // Column 2 is hour 2, so the edit must come back as t2 of the second row and nowhere else.
    QVERIFY(typeIntoCell(g.table, 1, 2, "12.5"));
    rec.buttons << Dialogs::No;
    // The slot returns true when the answer is No and nothing is written, and false once the data
    // has been saved.
    QVERIFY(g.w->slot_saveGrafik());
    QCOMPARE(wd.read("grafiki.xml"), before);
    rec.buttons << Dialogs::Yes;
    QVERIFY(!g.w->slot_saveGrafik());
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Сохранить изменения?", "Данные сохранены"}));
    // The backup holds the content from before the save, byte for byte.
    QCOMPARE(wd.read("grafiki.bak"), before);
    QStringList second = QStringList{"3", "7", "12.5"} + repeat("7", 22);
    // Both rows carry number 3: saving neither merges nor rejects repeated numbers.
    QCOMPARE(xmlRows(wd.read("grafiki.xml"), "nomgr", attrs()),
             (QVector<QStringList>{QStringList{"3"} + repeat("7", 24), second}));
    QVERIFY(wd.read("grafiki.xml").contains("<grafiki created="));
}

void TestGrafik::missingFile()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Win g;
    // The message comes from the constructor; the window still opens, with an empty table.
    QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file("grafiki.xml")});
    QCOMPARE(g.table->rowCount(), 0);
    rec.clear();
    rec.buttons << Dialogs::Yes;
    g.click("SaveButton");
    // The empty table is noticed only after the question has been answered with Yes, and no file
    // is created for it.
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Пустая таблица -grafiki"}));
    QVERIFY(!wd.exists("grafiki.xml"));
    g.click("AddButton");
    rec.buttons << Dialogs::Yes;
    g.click("SaveButton");
    // One added row is enough to save, even though all its values are still zero.
    QCOMPARE(xmlRows(wd.read("grafiki.xml"), "nomgr", attrs()), QVector<QStringList>{repeat("0", 25)});
}

void TestGrafik::hourEditorRefusesWhatItCannotHold()
{
    TestWorkDir wd;
    // Both hours lie outside the editor's range of 0 to 999.99, one on each side.
    wd.write("grafiki.xml", tableXml("grafiki", "nomgr", {graph("1", QStringList{"1500.5", "-3"})}));
    DialogRecorder rec;
    Win g;
    g.w->show();
    // Passing through keeps the loaded text, however far outside.
    QVERIFY(enterThroughCell(g.table, 0, 1));
    QCOMPARE(g.w->grid()->text(0, 1), QString("1500.5"));
    QCOMPARE(editorStartText(g.table, 0, 2), QString("-3"));
    QCOMPARE(rec.count(), 0);
    QVERIFY(typeIntoCell(g.table, 0, 1, "1000"));
    // The number before the colon is the column's hour. The refused entry leaves the old text in
    // place, although that text is out of range itself.
    QCOMPARE(rec.texts(), QStringList{"1: допустимо от 0 до 999.99, не более 2 знаков после точки"});
    QCOMPARE(g.w->grid()->text(0, 1), QString("1500.5"));
    rec.clear();
    QVERIFY(typeIntoCell(g.table, 0, 1, "99"));
    QCOMPARE(rec.count(), 0);
    QCOMPARE(g.w->grid()->text(0, 1), QString("99"));
}

VELMOR_TEST_MAIN_GUI(TestGrafik)
#include "tst_grafik.moc"
