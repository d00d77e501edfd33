/*
 * Drives the regime comparison dialog over fixture regimes copied into a work folder, then checks
 * the warnings it raises and the exact HTML of the pages it writes. A test creates the work
 * folder, then the recorder of message boxes and report windows, then the dialog, because the
 * dialog lists the regimes it finds when it is built. Regimes are then picked by row and button, a
 * view or comparison is started, and the pages are read back from the html folder by title. The
 * row markup is built by two small helpers, so a change in the dialog's page format shows up in
 * nearly all page checks at once.
 */
#include "cdlgcompare.h"
#include "listpick.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

// The part after the last slash becomes the name in the dialog's list. Two of the four are there
// to be refused: "cut" is reported as damaged and "empty" as having no data.
const QStringList regimes = {"results/regim/After", "results/regim/base", "results/regim/cut",
                             "results/regim/empty"};

// A dialog over a prepared work folder. It holds the caller's TestWorkDir by reference, so that
// object has to be declared first and outlive this one.
struct Window {
    explicit Window(TestWorkDir& wd) : wd(wd)
    {
        // The copies must be in place before the dialog is constructed below, as its list is
        // expected to hold them from the start. "results/regim/base" arrives as "regim/base".
        for (const QString& f : regimes)
            wd.copyFixture(f, "regim/" + f.section('/', -1));
        // The pages are read back from this folder by page().
        QDir(wd.path()).mkdir("html");
        w = new CDlgCompare(nullptr);
    }
    // The dialog has WA_DeleteOnClose set, so a test must not close it and let the deferred
    // deletion run: w would then be deleted twice.
    ~Window() { delete w; }
    // Finds a child by object name, giving null when the name or the type does not match; callers
    // use the result unchecked.
    template <class T> T* get(const char* name) { return w->findChild<T*>(name); }
    QPushButton* button(const char* name) { return get<QPushButton>(name); }
    // Picks a regime the way a user does: select the row, then press the button of the wanted
    // side. Any `which` other than 1 means the second regime. A name missing from the list gives
    // row -1, which clears the current row.
    void choose(int which, const QString& file)
    {
        const int row = w->files().indexOf(file);
        get<QListWidget>("FileList")->setCurrentRow(row);
        button(which == 1 ? "Regim1" : "Regim2")->click();
    }
    // The title doubles as the file name, so the same string checks the report window and finds
    // its page. The text is decoded as UTF-8 because the titles and names are Cyrillic.
    QString page(const QString& title) { return QString::fromUtf8(wd.read("html/" + title + ".html")); }

    TestWorkDir& wd;
    CDlgCompare* w = nullptr;
};

const QString nodePage = QStringLiteral("Результаты сравнения режимов по узлам");
const QString linePage = QStringLiteral("Результаты сравнения режимов по ветвям");

// Markup of one header cell, byte for byte as the dialog writes it, including the space after
// "style=\"".
QString head(const QString& text)
{
    return "<td align='center'><span style=\" font-weight:600; \">" + text + "</span></td>";
}

// Markup of consecutive plain cells with nothing between them. Since the result is one unbroken
// string, a match proves both the values and their order. A blank cell is a single space, not an
// empty string.
QString cells(const QStringList& values)
{
    QString out;
    for (const QString& v : values)
        out += "<td>" + v + "</td>";
    return out;
}

} // namespace

// Qt Test runs a slot once per row of its matching _data slot. Every test builds its own work
// folder and dialog, so none depends on the order of the others.
class TestCompare : public QObject {
    Q_OBJECT
private slots:
    void listAndChoice();
    void emptyFolder();
    void viewRegime();
    void viewNeedsChoiceAndNodes();
    void comparison();
    void threshold_data();
    void threshold();
    void nothingChecked();
    void refusedComparisons_data();
    void refusedComparisons();
    void queuedClicksRunOnce_data();
    void queuedClicksRunOnce();
    void spoiltCells_data();
    void spoiltCells();
    void busySignUntilViewersShown_data();
    void busySignUntilViewersShown();
};

void TestCompare::listAndChoice()
{
    TestWorkDir wd;
    DialogRecorder rec;
    // Puts a subfolder beside the regimes before the dialog is built; "sub" must not appear among
    // the files expected below.
    wd.write("regim/sub/inner", "x");
    Window c(wd);
    QCOMPARE(c.w->windowTitle(), QString("Сравнение режимов"));
    QVERIFY(c.w->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(c.w->files(), (QStringList{"After", "base", "cut", "empty"}));
    QCOMPARE(c.get<QListWidget>("FileList")->count(), 4);
    QVERIFY(!c.button("View1")->isEnabled());
    QVERIFY(!c.button("View2")->isEnabled());
    QVERIFY(!c.button("OKButt")->isEnabled());
    QVERIFY(!c.get<QCheckBox>("checkKTT")->isEnabled());
    QCOMPARE(c.get<QDoubleSpinBox>("SpinBox")->value(), 0.5);

    // Without a current row nothing is chosen.
    c.button("Regim2")->click();
    QCOMPARE(c.w->regim2(), QString());
    c.choose(2, "base");
    QCOMPARE(c.w->regim2(), QString("base"));
    QCOMPARE(c.get<QLabel>("lab_")->text(), QString("base"));
    QVERIFY(c.button("View2")->isEnabled());
    // One chosen regime is enough to view it, but comparing needs both.
    QVERIFY(!c.button("OKButt")->isEnabled());
    c.choose(1, "After");
    QCOMPARE(c.get<QLabel>("label_3")->text(), QString("After"));
    QVERIFY(c.button("View1")->isEnabled());
    QVERIFY(c.button("OKButt")->isEnabled());
    QCOMPARE(rec.count(), 0);
}

void TestCompare::emptyFolder()
{
    TestWorkDir wd;
    DialogRecorder rec;
    // Built without the Window helper, which would copy regimes in. Pressing the choice buttons
    // with an empty list must leave comparison disabled.
    CDlgCompare w(nullptr);
    QVERIFY(w.files().isEmpty());
    w.findChild<QPushButton*>("Regim1")->click();
    w.findChild<QPushButton*>("Regim2")->click();
    QVERIFY(!w.findChild<QPushButton*>("OKButt")->isEnabled());
}

void TestCompare::viewRegime()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Window c(wd);
    c.choose(1, "base");
    c.button("View1")->click();
    QCOMPARE(rec.count("report"), 2);
    QCOMPARE(rec.dialogs[0].text, QString("Данные о режиме 1 по узлам"));
    QCOMPARE(rec.dialogs[1].text, QString("Данные о режиме 1 по ветвям"));
    const QString nodes = c.page("Данные о режиме 1 по узлам");
    QVERIFY(nodes.contains("<tr>" + head("Объект") + head("U, кВ") + head("Pг, МВт") +
                           head("Qг, мвар") + head("Pн, МВт") + head("Qн, мвар") + "</tr>\n"));
    // Quotes in an object name have to reach the page as &quot;, and the values of a regime's own
    // page carry two decimals.
    QVERIFY(nodes.contains("<tr BGCOLOR = '#FFFFFF'><td align='center'><a href=\"keyLink=1\">ПС "
                           "&quot;Северная&quot;</a></td>" +
                           cells({"115.00", "30.00", "14.00", "0.00", "0.00"}) + "</tr>\n"));
    // Counts the data rows: the header row is a bare <tr> and does not match.
    QCOMPARE(nodes.count("<tr BGCOLOR"), 4);
    const QString lines = c.page("Данные о режиме 1 по ветвям");
    QVERIFY(lines.contains(head("Потери Р, МВт") + head("Потери Q, мвар") + "</tr>\n"));
    QVERIFY(lines.contains("<a href=\"keyLink=101\">ВЛ 1-2</a></td>" +
                           cells({"30.00", "14.00", "168.10", "0.41", "1.20"})));

    // A regime without lines gives a branch page with its header only.
    wd.write("regim/nolines", "<r><Nodes id=\"1\" name=\"a\"/></r>");
    // The first dialog was built before "nolines" was written, so a new one is made that lists the
    // folder with it.
    CDlgCompare w(nullptr);
    w.findChild<QListWidget*>("FileList")->setCurrentRow(w.files().indexOf("nolines"));
    w.findChild<QPushButton*>("Regim2")->click();
    w.findChild<QPushButton*>("View2")->click();
    QVERIFY(c.page("Данные о режиме 2 по ветвям").contains(head("Потери Q, мвар") + "</tr>\n</table>\n"));
}

void TestCompare::viewNeedsChoiceAndNodes()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Window c(wd);
    // The slots are called directly because the view buttons stay disabled until a regime is
    // chosen.
    c.w->slot_View1();
    c.w->slot_View2();
    c.choose(1, "empty");
    c.button("View1")->click();
    // The two missing choices are named in the text, while a regime without nodes is reported by
    // its path under a title of its own.
    QCOMPARE(rec.texts(), (QStringList{"Режим-1 не выбран", "Режим-2 не выбран", wd.file("regim/empty")}));
    QCOMPARE(rec.titles(), (QStringList{"Предупреждение", "Предупреждение", "Нет данных для вывода"}));
    QCOMPARE(rec.count("report"), 0);
}

void TestCompare::comparison()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Window c(wd);
    c.choose(1, "base");
    c.choose(2, "After");
    c.button("OKButt")->click();
    QCOMPARE(rec.dialogs.size(), 2);
    QCOMPARE(rec.count("report"), 2);
    QCOMPARE(rec.dialogs[0].text, nodePage);
    QCOMPARE(rec.dialogs[1].text, linePage);

    const QString nodes = c.page(nodePage);
    QVERIFY(nodes.contains("<tr>" + head("Название объекта") + head("Uраб, кВ") + head("dU,<br> кВ (%)") +
                           head("Pген,<br> МВт") + head("dPг,<br> МВт (%)") + head("Qген,<br> мвар") +
                           head("dQг,<br> мвар (%)") + head("Pнаг,<br> МВт") + head("dPн,<br> МВт (%)") +
                           head("Qнаг,<br> мвар") + head("dQн,<br> мвар (%)") + "</tr>\n"));
    // Node 1: load 0 against 2.5 is 100 %; the other quantities do not
    // deviate and show blanks. Node 2: 0.2 of 36.2 is 0.55 %.
    QVERIFY(nodes.contains("<tr><td align='center'><a href=\"keyLink=1\">ПС &quot;Северная&quot;</a></td>" +
                           cells({" ", " ", " ", " ", " ", " ", "0.00<br>2.50", "2.50<br>(100.0%)", " ", " "}) +
                           "</tr>\n"));
    // A pair of cells shows the first regime over the second, then the change as second minus
    // first with its percentage unsigned: 36.0 - 36.2 = -0.2, and 0.2 / 36.2 = 0.55 %, rounded to
    // 0.6.
    QVERIFY(nodes.contains("<tr><td align='center'><a href=\"keyLink=2\">Заречная</a></td>" +
                           cells({"36.2<br>36.0", "-0.2<br>(0.6%)", " ", " ", " ", " ", " ", " ", " ", " "}) +
                           "</tr>\n"));
    // Node 3 deviates by exactly 0.5 %; nodes 4 and 7 have no partner.
    QCOMPARE(nodes.count("keyLink="), 2);
    QVERIFY(nodes.indexOf("keyLink=1") < nodes.indexOf("keyLink=2"));

    const QString lines = c.page(linePage);
    QVERIFY(lines.contains(head("Ток, А") + head("dТок,<br> А (%)") + head("Потери Р,<br> МВт") +
                           head("dPлин, <br>МВт (%)") + head("Потери Q<br>мвар") + head("dQлин, <br>мвар (%)")));
    // 170.1 - 168.1 = 2.0, and 2.0 / 170.1 = 1.18 %, shown as 1.2. The other quantities stay
    // within the threshold and are blank, but the row is kept for the one that exceeds it.
    QVERIFY(lines.contains("<tr BGCOLOR = '#FFFFFF'><td align='center'><a href=\"keyLink=101\">ВЛ 1-2</a></td>" +
                           cells({" ", " ", " ", " ", "168.1<br>170.1", "2.0<br>(1.2%)", " ", " ", " ", " "}) +
                           "</tr>\n"));
    QCOMPARE(lines.count("keyLink="), 1);
}

void TestCompare::threshold_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("lines");
    // The rows sit on both sides of the deviations in the fixtures: nodes at 100 %, 0.55 % and
    // exactly 0.5 %, and one line at about 1.2 %. So 0.49 keeps three nodes, 0.5 drops the one
    // equal to it, 0.56 drops the next, and 2 drops the line. The percentage is taken of the
    // larger value, which is why 0 against 2.5 gives 100 % and still passes 99.99.
    QTest::newRow("0") << 0.0 << 3 << 1;
    QTest::newRow("0.49") << 0.49 << 3 << 1;
    QTest::newRow("0.5 strict") << 0.5 << 2 << 1;
    QTest::newRow("0.56") << 0.56 << 1 << 1;
    QTest::newRow("2") << 2.0 << 1 << 0;
    QTest::newRow("99.99") << 99.99 << 1 << 0;
}

void TestCompare::threshold()
{
    QFETCH(double, percent);
    QFETCH(int, nodes);
    QFETCH(int, lines);
    TestWorkDir wd;
    DialogRecorder rec;
    Window c(wd);
    c.get<QDoubleSpinBox>("SpinBox")->setValue(percent);
    c.choose(1, "base");
    c.choose(2, "After");
    c.w->slot_Compare();
    QCOMPARE(c.page(nodePage).count("keyLink="), nodes);
    QCOMPARE(c.page(linePage).count("keyLink="), lines);
    if (nodes == 3)
        QVERIFY(c.page(nodePage).contains(cells({"99.5<br>100.0", "0.5<br>(0.5%)"})));
}

void TestCompare::nothingChecked()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Window c(wd);
    for (QCheckBox* b : c.w->findChildren<QCheckBox*>())
        b->setChecked(false);
    // With a zero threshold the smallest difference would count, so the absence of rows comes from
    // the cleared boxes alone.
    c.get<QDoubleSpinBox>("SpinBox")->setValue(0);
    c.choose(1, "base");
    c.choose(2, "After");
    c.w->slot_Compare();
    QVERIFY(c.page(nodePage).contains("<tr>" + head("Название объекта") + "</tr>\n</table>\n"));
    QVERIFY(c.page(linePage).contains("<tr>" + head("Название объекта") + "</tr>\n</table>\n"));
}

void TestCompare::refusedComparisons_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("text");
    QTest::newRow("same") << "base" << "base" << "Выбрано два одинаковых режима";
    QTest::newRow("first empty") << "empty" << "base" << "Режим-1. Нет данных для сравнения";
    QTest::newRow("second empty") << "base" << "empty" << "Режим-2. Нет данных для сравнения";
    // %1 stands for the work folder, known only when the test runs. No slash follows it, so the
    // path is expected to end with one.
    QTest::newRow("second cut") << "base" << "cut" << "Файл поврежден -%1regim/cut";
}

void TestCompare::refusedComparisons()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, text);
    TestWorkDir wd;
    DialogRecorder rec;
    Window c(wd);
    c.choose(1, first);
    c.choose(2, second);
    c.w->slot_Compare();
    // Comparing whole lists also proves that a single box was shown, with no second warning after
    // the first refusal.
    QCOMPARE(rec.texts(), QStringList{QString(text).replace("%1", wd.path())});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
    QVERIFY(!wd.exists("html/" + nodePage + ".html"));
}

void TestCompare::queuedClicksRunOnce_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("comparison") << "OKButt";
    QTest::newRow("regime pages") << "View1";
}

// A second click waiting behind the first while regimes are read and
// compared starts nothing: each page opens once.
void TestCompare::queuedClicksRunOnce()
{
    QFETCH(QString, button);
    TestWorkDir wd;
    DialogRecorder rec;
    Window c(wd);
    QVERIFY(showActive(c.w));
    // Both regimes are chosen for both rows, as the comparison button is disabled otherwise.
    c.choose(1, "base");
    c.choose(2, "After");
    QPushButton* b = c.button(qPrintable(button));
    // Both clicks are queued before events are processed, so the second is already waiting when
    // the first starts its work. One run opens a node page and a branch page; a second run would
    // make four reports.
    postClick(b);
    postClick(b);
    QCoreApplication::processEvents();
    QCOMPARE(rec.count("report"), 2);
}

// One cell of the second regime spoilt: a comma compares as the point; any
// other text is named once and its element is left out of the pages.
void TestCompare::spoiltCells_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("named"); // empty: no box
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("shown"); // empty: the element is not on the page
    // The nominal voltage is part of the pattern to pin down one node. Replacing the quoted "36"
    // then touches u and leaves "35" alone.
    const QByteArray u = "name=\"Заречная\" unom=\"35\" u=\"36\"";
    const QByteArray tok = "tok1=\"170.1\"";
    const QString nodeRow = "<a href=\"keyLink=2\">Заречная</a></td>" + cells({"36.2<br>36.0"});
    const QString lineRow = "<a href=\"keyLink=101\">ВЛ 1-2</a></td>"
                            + cells({" ", " ", " ", " ", "168.1<br>170.1"});
    QTest::newRow("u comma") << u << QByteArray(u).replace("\"36\"", "\"36,0\"") << "" << nodePage << nodeRow;
    // Text that is no number, a NaN, and a value too large for a double must all be treated as
    // spoilt.
    for (const char* t : {"x", "nan", "1e999"})
        QTest::addRow("u %s", t) << u << QByteArray(u).replace("\"36\"", "\"" + QByteArray(t) + "\"")
                                 << QString("в файле regim/After: узел 2, столбец u = \"%1\"").arg(t)
                                 << nodePage << "";
    QTest::newRow("tok1 comma") << tok << QByteArray("tok1=\"170,1\"") << "" << linePage << lineRow;
    // -1e10 is a finite number, yet it is expected to be refused like the others.
    for (const char* t : {"x", "inf", "-1e10"})
        QTest::addRow("tok1 %s", t) << tok << "tok1=\"" + QByteArray(t) + "\""
                                    << QString("в файле regim/After: ветвь 101, столбец tok1 = \"%1\"").arg(t)
                                    << linePage << "";
}

void TestCompare::spoiltCells()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, named);
    QFETCH(QString, page);
    QFETCH(QString, shown);
    TestWorkDir wd;
    DialogRecorder rec;
    Window c(wd);
    QByteArray after = wd.read("regim/After");
    // Without this check a changed fixture would make the replacement do nothing, and the comma
    // rows would still pass.
    QVERIFY(after.contains(from));
    // The file is changed after the dialog was built, so the test relies on contents being read
    // when the comparison runs.
    QVERIFY(wd.write("regim/After", after.replace(from, to)));
    c.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.w));
    c.choose(1, "base");
    c.choose(2, "After");
    QTest::mouseClick(c.button("OKButt"), Qt::LeftButton);
    QCOMPARE(rec.count("report"), 2);
    const QString text = c.page(page);
    if (named.isEmpty()) {
        // count() and texts() leave report windows out, so zero boxes here goes together with the
        // two reports counted above.
        QCOMPARE(rec.count(), 0);
        QVERIFY2(text.contains(shown), qPrintable(text));
        return;
    }
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
    QVERIFY2(rec.texts()[0].contains(named), qPrintable(rec.texts()[0]));
    QVERIFY(rec.texts()[0].endsWith("Элементы с такими ячейками не сравниваются"));
    // The closing quote keeps the key whole, so that 2 does not match a longer key beginning with
    // 2.
    QVERIFY(!text.contains(page == nodePage ? "keyLink=2\"" : "keyLink=101\""));
    // The rest is compared as before.
    if (page == nodePage)
        QVERIFY(text.contains("keyLink=1\""));
    // The regime's own pages name the cell too and show the element blank.
    rec.dialogs.clear();
    // The record was cleared first, so the one box counted next comes from this view and not from
    // the comparison.
    QTest::mouseClick(c.button("View2"), Qt::LeftButton);
    QCOMPARE(rec.count(), 1);
    QVERIFY(rec.texts()[0].contains(named));
    QVERIFY(rec.texts()[0].endsWith("Элементы с такими ячейками показаны без данных"));
    const QString own = c.page(page == nodePage ? "Данные о режиме 2 по узлам" : "Данные о режиме 2 по ветвям");
    // Five blanks cover the five value columns that both the node page and the branch page of a
    // regime have.
    const QString blank = "<td> </td><td> </td><td> </td><td> </td><td> </td>";
    QVERIFY2(own.contains((page == nodePage ? QString("Заречная") : QString("ВЛ 1-2")) + "</a></td>" + blank),
             qPrintable(own));
}


void TestCompare::busySignUntilViewersShown_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("a regime's pages") << "View1";
    QTest::newRow("the comparison") << "OKButt";
}

// The wait cursor runs from the click until the viewers are open, and is
// gone afterwards.
void TestCompare::busySignUntilViewersShown()
{
    QFETCH(QString, button);
    TestWorkDir wd;
    DialogRecorder rec;
    QList<bool> busy;
    // Runs as a report opens and notes whether the wait cursor is set at that moment.
    rec.onReport = [&busy](const QString&, bool) {
        const QCursor* c = QGuiApplication::overrideCursor();
        busy << (c && c->shape() == Qt::WaitCursor);
    };
    Window c(wd);
    c.choose(1, "base");
    c.choose(2, "After");
    c.w->show();
    c.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(c.w));
    QTest::mouseClick(c.button(qPrintable(button)), Qt::LeftButton);
    // Two entries, one per page: the cursor must still be set when the second viewer opens, not
    // just the first.
    QCOMPARE(busy, (QList<bool>{true, true}));
    // A null override cursor means that each one set during the click was also restored.
    QVERIFY(!QGuiApplication::overrideCursor());
}

VELMOR_TEST_MAIN_GUI(TestCompare)
#include "tst_compare.moc"
