// The design-scheme list of the two scheme methods: the rows of its method,
// the rows of the other method kept, the day check and the calculation.
//
// The networks are those of tests/fixtures/methods (see tests/calc/
// tst_sxemes.cpp): scheme_a and scheme_b in "net".

#include "busy.h"
#include "cdlgtblnets.h"
#include "dsbdelegate.h"
#include "helper_tables.h"
#include "lossarchive.h"
#include "tablegrid.h"
#include "vocabulary.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

const QStringList attrs = {"key", "sxema", "kzap", "day", "temp"};

// One netsx record as attribute text. The key is the method the row belongs to, "1" or "2", so
// several rows may share a key.
QString row(const QString& key, const QString& sxema, const QString& kzap, const QString& day,
            const QString& temp)
{
    return "key=\"" + key + "\" sxema=\"" + sxema + "\" kzap=\"" + kzap + "\" day=\"" + day +
           "\" temp=\"" + temp + "\"";
}

QByteArray netsXml(const QStringList& rows) { return tableXml("Nets", "netsx", rows); }

// A list whose two methods each make up a period of 30 days.
const QStringList bothMethods = {row("1", "scheme_a.xml", "0.6", "10", "5"),
                                 row("2", "scheme_a.xml", "0.5", "30", "5"),
                                 row("1", "scheme_b.xml", "0.8", "20", "15")};

// Writes the inputs of a calculation except calcnets.xml, which each calling test supplies to suit
// its case before it opens the window.
void prepareNetworks(TestWorkDir& wd)
{
    for (const char* f : {"uzl.xml", "vtv.xml", "region.xml", "distrkor.xml"})
        QVERIFY(wd.copyFixture(QString("methods/") + f, f));
    QVERIFY(wd.copyFixture("methods/net", "net"));
    // April 2024: 30 days.
    wd.write("taskparam.xml",
             tableXml("TaskTool", "Params",
                      {"path_sx=\"\" print=\"2\" pQreg=\"50\" korPn=\"1.00\" korQn=\"1.00\" "
                       "period=\"3\" year=\"2024\" tgfi=\"0.40\" kz=\"0.70\" temp=\"20.0\" "
                       "kfor=\"1.20\" useKf=\"0\" Tay=\"560\" useTay=\"0\" kholi=\"0.80\" "
                       "dPLin=\"0\" dPtr=\"0\" dPxx=\"0\" Izol=\"0\" Korona=\"0\" Ntab=\"2\" "
                       "NaviW=\"400\" Model=\"\""}));
}

// Owns the window through w. The window also has WA_DeleteOnClose, so a test must leave it open
// and let Win delete it. The list is read while the window is made, which is why the tests write
// calcnets.xml before declaring a Win.
struct Win {
    std::unique_ptr<CDlgTblNets> w;
    QTableWidget* table = nullptr;
    explicit Win(const QString& method) : w(new CDlgTblNets(nullptr, method))
    {
        table = w->findChild<QTableWidget*>("tableWgt");
    }
    void click(const char* name) { w->findChild<QAbstractButton*>(name)->click(); }
    QStringList rowTexts(int r) const { return w->grid()->rowTexts(r); }
};

// The same text names the report that the tests look up in the recorder and, with ".html" added,
// its file under html.
QString page(const QString& method)
{
    return "Расчет потерь электроэнергии по расчетным схемам (" + method + ")";
}

} // namespace

class TestDesignSchemes : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test. TmRas is a global holding the days of the calculation period, and
    // daysMustMakeUpThePeriod sets it to 31, so it is put back to 30 here.
    void init() { TmRas = 30; }
    void showsTheRowsOfItsMethod_data();
    void showsTheRowsOfItsMethod();
    void missingOrForeignList();
    void addAndDelete();
    void saveKeepsBothMethods();
    void daysMustMakeUpThePeriod();
    void aStoppedMethodOpensTaskLog_data();
    void aStoppedMethodOpensTaskLog();
    void calculatesItsMethod_data();
    void calculatesItsMethod();
    void unsavedDaysDoNotReachTheCalculation();
};

void TestDesignSchemes::showsTheRowsOfItsMethod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("1") << "1" << "Расчетные схемы для метода средних нагрузок"
                       << QStringList{"scheme_a.xml", "scheme_b.xml"};
    QTest::newRow("2") << "2" << "Расчетные схемы для метода смаксимальных потерь"
                       << QStringList{"scheme_a.xml"};
}

// The list loads the rows of both methods and hides those of the other one: with method 2 the
// table has 3 rows, of which 1 is visible. Code that goes through the rows must therefore look at
// the key or the hidden state.
void TestDesignSchemes::showsTheRowsOfItsMethod()
{
    QFETCH(QString, method);
    QFETCH(QString, title);
    QFETCH(QStringList, shown);
    TestWorkDir wd;
    wd.write("calcnets.xml", netsXml(bothMethods));
    DialogRecorder rec;
    Win n(method);
    QCOMPARE(rec.count(), 0);
    QCOMPARE(n.w->windowTitle(), title);
    QCOMPARE(n.w->pos(), QPoint(300, 60));
    QVERIFY(n.w->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(n.w->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(n.w->windowFlags() & Qt::WindowMinMaxButtonsHint));
    QCOMPARE(n.table->rowCount(), 3);
    QVERIFY(n.table->isColumnHidden(0));
    QCOMPARE(visibleColumn(n.table, 1), shown);
    QCOMPARE(n.table->horizontalHeaderItem(1)->text(), QString("Выбранная схема для расчета"));
    QCOMPARE(n.table->horizontalHeaderItem(2)->toolTip(), QString("Коэффициент заполнения"));
    // Minimum, maximum, step and decimals for columns 2 to 4. Entry c - 2 belongs to column c, so
    // the days in column 3 are checked against 0, 366, 1 and 2.
    const QList<QList<double>> editors = {{0.3, 1.0, 0.1, 2}, {0, 366, 1, 2}, {-50, 50, 1, 1}};
    for (int c = 2; c <= 4; ++c) {
        auto* d = qobject_cast<DSBDelegate*>(n.table->itemDelegateForColumn(c));
        QVERIFY(d);
        QCOMPARE((QList<double>{d->minimum(), d->maximum(), d->singleStep(), double(d->decimals())}),
                 editors[c - 2]);
    }
}

// Two kinds of empty list. Without a file the window reports it and offers one row with default
// values for its method; with a file that has rows of the other method alone it adds nothing, and
// the one row it holds is hidden.
void TestDesignSchemes::missingOrForeignList()
{
    {
        TestWorkDir wd;
        DialogRecorder rec;
        Win n("1");
        QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file("calcnets.xml")});
        QCOMPARE(n.table->rowCount(), 1);
        QCOMPARE(n.rowTexts(0), (QStringList{"1", "", "0.6", "15", "17"}));
    }
    {
        TestWorkDir wd;
        wd.write("calcnets.xml", netsXml({row("2", "scheme_a.xml", "0.5", "30", "5")}));
        DialogRecorder rec;
        Win n("1");
        QCOMPARE(n.table->rowCount(), 1);
        QVERIFY(visibleColumn(n.table, 1).isEmpty());
    }
}

// Starts with three rows, of which row 1 belongs to method 2. The new row goes to the end as row 3
// with key "2" filled in, so it is visible in this list and belongs to its method when saved.
void TestDesignSchemes::addAndDelete()
{
    TestWorkDir wd;
    wd.write("calcnets.xml", netsXml(bothMethods));
    DialogRecorder rec;
    Win n("2");
    n.click("AddButt");
    QCOMPARE(n.rowTexts(3), (QStringList{"2", "", "0.6", "15", "17"}));
    QVERIFY(n.table->selectedItems().isEmpty());
    // Adding leaves nothing selected, so deletion goes by the current cell, which is put on the
    // old method 2 row.
    n.table->setCurrentCell(1, 1);
    rec.buttons << Dialogs::No;
    n.click("DelButt");
    QCOMPARE(n.table->rowCount(), 4);
    rec.buttons << Dialogs::Yes;
    n.click("DelButt");
    QCOMPARE(rec.texts(), (QStringList{"Удалить запись?", "Удалить запись?"}));
    // What is left visible is the new row with its empty name; the 3 rows counted are that one and
    // the two hidden rows of method 1.
    QCOMPARE(visibleColumn(n.table, 1), QStringList{""});
    QCOMPARE(n.table->rowCount(), 3);
}

void TestDesignSchemes::saveKeepsBothMethods()
{
    TestWorkDir wd;
    const QByteArray before = netsXml(bothMethods);
    wd.write("calcnets.xml", before);
    DialogRecorder rec;
    Win n("2");
    // The 31 days and the 15 of the row added next make 46 against a period of 30, yet the save
    // goes through: the sum is checked at calculation, not on saving.
    QVERIFY(typeIntoCell(n.table, 1, 3, "31"));
    n.click("AddButt");
    rec.buttons << Dialogs::No;
    n.click("SaveButt");
    QCOMPARE(wd.read("calcnets.xml"), before);
    rec.buttons << Dialogs::Yes;
    n.click("SaveButt");
    QCOMPARE(rec.texts(), (QStringList{"Сохранить изменения?", "Сохранить изменения?", "Данные сохранены"}));
    QCOMPARE(wd.read("calcnets.bak"), before);
    // Rows come back in the file's order with the hidden ones in their places; writing the visible
    // rows alone would lose method 1.
    QCOMPARE(xmlRows(wd.read("calcnets.xml"), "netsx", attrs),
             (QVector<QStringList>{{"1", "scheme_a.xml", "0.6", "10", "5"},
                                   {"2", "scheme_a.xml", "0.5", "31", "5"},
                                   {"1", "scheme_b.xml", "0.8", "20", "15"},
                                   {"2", "", "0.6", "15", "17"}}));
    QVERIFY(wd.read("calcnets.xml").contains("<Nets created="));
}

void TestDesignSchemes::daysMustMakeUpThePeriod()
{
    TestWorkDir wd;
    prepareNetworks(wd);
    // 15 + 15 days of method 1; the 31 days of method 2 do not count.
    wd.write("calcnets.xml", netsXml({row("1", "scheme_a.xml", "0.6", "15", "5"),
                                      row("2", "scheme_a.xml", "0.6", "31", "5"),
                                      row("1", "scheme_b.xml", "0.6", "15", "5")}));
    // The sum is compared with TmRas, not with the month in taskparam.xml, which is still April.
    // 15 + 15 gives 30.00 against 31; with the method 2 row counted it would be 61.
    TmRas = 31;
    DialogRecorder rec;
    Win n("1");
    n.click("CalcButt");
    QCOMPARE(rec.texts(), QStringList{"Сумма заданных периодов = 30.00 дней не совпадает с "
                                      "расчетным периодом 31"});
    QCOMPARE(rec.titles(), QStringList{"Ошибка"});
    // The day check comes before the calculation, so a refused run leaves neither results nor a
    // log.
    QVERIFY(!wd.exists("poteri.xml"));
    QVERIFY(!wd.exists("task.log"));

    // Days of hundredths that add up to the period pass, though their
    // binary sum is not exactly 31.
    QVERIFY(10.1 + 10.2 + 10.7 != 31.0);
    TestWorkDir wd2;
    prepareNetworks(wd2);
    wd2.write("calcnets.xml", netsXml({row("1", "scheme_a.xml", "0.6", "10.1", "5"),
                                       row("1", "scheme_a.xml", "0.6", "10.2", "5"),
                                       row("1", "scheme_b.xml", "0.6", "10.7", "5")}));
    rec.clear();
    Win m("1");
    m.click("CalcButt");
    QCOMPARE(rec.count("box"), 0);
    QCOMPARE(reportsOf(rec, page("метод 1")), 1);
}

// The days add up to 30 in each case (30, 30 and 10 + 20), so the day check passes and the stop
// comes from the calculation itself.
void TestDesignSchemes::aStoppedMethodOpensTaskLog_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("reason"); // a line of task.log
    QTest::newRow("row without a scheme")
        << QStringList{row("1", "", "0.6", "30", "5")}
        << "Нет рассчитанных расчетных схем, результат не получен";
    QTest::newRow("empty temperature")
        << QStringList{row("1", "scheme_a.xml", "0.6", "30", "")}
        << "Расчетная схема scheme_a.xml (calcnets.xml): не задана температура temp, расчет не "
           "выполнен";
    // The first scheme solves; the second has no branch in service.
    QTest::newRow("second scheme fails its checks")
        << QStringList{row("1", "scheme_a.xml", "0.6", "10", "5"),
                       row("1", "scheme_c.xml", "0.6", "20", "5")}
        << "В расчете нет включенных ветвей";
}

// A method that stopped opens task.log, which says why, and leaves every
// earlier result as it was: its page, the steady-state page, the regime and
// the losses.
void TestDesignSchemes::aStoppedMethodOpensTaskLog()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, reason);
    TestWorkDir wd;
    prepareNetworks(wd);
    QByteArray off = wd.read("net/scheme_a.xml");
    // Guards the replacement below: if the scheme had no branch in service written this way,
    // scheme_c would equal scheme_a and the case would test nothing.
    QVERIFY(off.contains("State=\"Вкл\""));
    QVERIFY(wd.write("net/scheme_c.xml", off.replace("State=\"Вкл\"", "State=\"Откл\"")));
    wd.write("calcnets.xml", netsXml(rows));
    const QStringList earlier{"html/" + page("метод 1") + ".html",
                              "html/Расчет установившегося режима.html", "regim.xml",
                              "poteri.xml"};
    // A marker that no calculation would write, so any change to the four files shows up when they
    // are read back.
    for (const QString& f : earlier)
        QVERIFY(wd.write(f, "прежний результат"));
    DialogRecorder rec;
    Win n("1");
    n.click("CalcButt");
    QCOMPARE(rec.count("report"), 1);
    QCOMPARE(reportsOf(rec, "task.log"), 1);
    QCOMPARE(reportsOf(rec, page("метод 1")), 0);
    QVERIFY2(QString::fromUtf8(wd.read("task.log")).split('\n').contains(reason),
             qPrintable(QString::fromUtf8(wd.read("task.log"))));
    for (const QString& f : earlier)
        QCOMPARE(wd.read(f), QByteArray("прежний результат"));
}

// The type is the method number plus one. The pair that ends a progress line is schemes finished
// and schemes in total: the first of two starts at 0/2, the second at 1/2.
void TestDesignSchemes::calculatesItsMethod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("progress");
    QTest::newRow("1") << "1" << 2 << page("метод 1")
                       << QStringList{"по расчетным схемам (метод 1): режим 1 из 2 0/2",
                                      "по расчетным схемам (метод 1): режим 2 из 2 1/2"};
    QTest::newRow("2") << "2" << 3 << page("метод 2")
                       << QStringList{"по расчетным схемам (метод 2): режим 1 из 1 0/1"};
}

void TestDesignSchemes::calculatesItsMethod()
{
    QFETCH(QString, method);
    QFETCH(int, type);
    QFETCH(QString, page);
    QFETCH(QStringList, progress);
    TestWorkDir wd;
    prepareNetworks(wd);
    wd.write("calcnets.xml", netsXml(bothMethods));
    DialogRecorder rec;
    Win n(method);
    // Each scheme shows as it starts, the window "Расчет" shown at once.
    const int keep = CalcBusy::progressDelay;
    CalcBusy::progressDelay = 0;
    n.click("CalcButt");
    // Put back before the checks, since a failing check returns from the test at once and would
    // leave the delay at 0 for the next one.
    CalcBusy::progressDelay = keep;
    QStringList shown;
    for (const RecordedDialog& d : rec.dialogs)
        if (d.kind == "progress" && d.title == "Расчет")
            shown << QString("%1 %2/%3").arg(d.text).arg(d.done).arg(d.total);
    QCOMPARE(shown, progress);
    QCOMPARE(rec.progressEnds, 1);
    QCOMPARE(rec.texts().join('|'), QString());
    QCOMPARE(rec.count("report"), 1);
    QCOMPARE(reportsOf(rec, page), 1);
    QCOMPARE(rec.dialogs.last().kind, QString("report"));
    QVERIFY(wd.exists("html/" + page + ".html"));
    // The result is read back from the file as a later reader would get it: one record for the
    // whole period, even for method 1, which solves two schemes.
    const QVector<RaionPoter> result = ReadArxivXML(wd.file("poteri.xml"));
    QCOMPARE(result.size(), 1);
    QCOMPARE(result.first().type, type);
    QCOMPARE(pTaskPot, type);
    // Method 2 lists one scheme (30 days of scheme_a), method 1 two.
    QCOMPARE(QString::fromUtf8(wd.read("task.log")).count("Расчетная схема "), method == "1" ? 2 : 1);
}

// The table shows 30 days while the file has 10. The calculation goes by the file, so it must
// refuse, and its message speaks of the saved list and asks to save first; after the save the same
// press succeeds.
void TestDesignSchemes::unsavedDaysDoNotReachTheCalculation()
{
    TestWorkDir wd;
    prepareNetworks(wd);
    wd.write("calcnets.xml", netsXml({row("1", "scheme_a.xml", "0.6", "10", "5")}));
    DialogRecorder rec;
    Win n("1");
    QVERIFY(typeIntoCell(n.table, 0, 3, "30"));
    n.click("CalcButt");
    QCOMPARE(rec.texts(), QStringList{"В сохраненном списке сумма заданных периодов = 10.00 дней "
                                      "не совпадает с расчетным периодом 30. Сохраните изменения "
                                      "перед расчетом"});
    QVERIFY(!wd.exists("poteri.xml"));
    rec.clear();
    rec.buttons << Dialogs::Yes;
    n.click("SaveButt");
    rec.clear();
    n.click("CalcButt");
    QCOMPARE(rec.count("box"), 0);
    QCOMPARE(reportsOf(rec, page("метод 1")), 1);
    QVERIFY(wd.exists("poteri.xml"));
}

VELMOR_TEST_MAIN_GUI(TestDesignSchemes)
#include "tst_designschemes.moc"
