/*
 * Presses the main window's calculation, report and export controls, mostly on a copy of the demo
 * network, and checks what the user gets: pages opened, boxes shown, log lines and result files. A
 * test sets up its working directory and a dialog recorder before the main window, then has
 * record() collect opened pages in m_opened while the recorder keeps the boxes. The tests of
 * failing runs edit an input table, take a snapshot of the files, run, and compare with a second
 * snapshot. The card export is also run through C_URtask directly, to compare both ways.
 */
#include "busy.h"
#include "c_urtask.h"
#include "helper_app.h"
#include "readregim.h"
#include "safefile.h"
#include "ui_velmor.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

namespace {

// One page or log the program asked to open; html is false for the plain text logs. QCOMPARE on
// lists of these needs the comparison operator.
struct Opened {
    QString name;
    bool html;
    bool operator==(const Opened& o) const { return name == o.name && html == o.html; }
};

// Steps of the engine that are still announced as missing in the task log.
QStringList missingSteps(const TestWorkDir& wd)
{
    // Returns what follows the marker on each such line. The demo tests skip themselves when the
    // list is not empty, as their numbers depend on a complete calculation.
    QStringList out;
    const QString marker = "Недоступно в этой версии программы: ";
    for (const QString& line : QString::fromUtf8(wd.read("task.log")).split('\n'))
        if (line.startsWith(marker))
            out << line.mid(marker.size());
    return out;
}

// Every file of the working directory and its folders but the two logs.
QMap<QString, QByteArray> resultFiles(const TestWorkDir& wd)
{
    // Keyed by the path below the working directory, subfolder included, so two snapshots can be
    // compared by keys and then by content. The logs are left out because a failed run writes to
    // them as well.
    QMap<QString, QByteArray> m;
    QDirIterator it(wd.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next().mid(wd.path().size());
        if (name != "task.log" && name != "ur.log")
            m[name] = wd.read(name);
    }
    return m;
}

} // namespace

Q_DECLARE_METATYPE(Opened)

class TestCalc : public QObject {
    Q_OBJECT
private slots:
    void reportAndLogButtons_data();
    void reportAndLogButtons();
    void rejectedNetworkOpensNothing();
    void pagesOpenedOnlyWhenWritten_data();
    void pagesOpenedOnlyWhenWritten();
    void steadyStateOnTheDemo_data();
    void steadyStateOnTheDemo();
    void lossesOnTheDemo_data();
    void lossesOnTheDemo();
    void shortCircuitStartsOnce_data();
    void shortCircuitStartsOnce();
    void cardExportAsMode7777_data();
    void cardExportAsMode7777();
    void failedRunKeepsResults_data();
    void failedRunKeepsResults();
    void failedRunSaysWhy_data();
    void failedRunSaysWhy();

private:
    QList<Opened> m_opened;
    // Call it after the window is built and before the press under test. One test object serves
    // all the rows, so without the clearing the pages of an earlier row would still be in the
    // list.
    void record(DialogRecorder& rec)
    {
        m_opened.clear();
        rec.onReport = [this](const QString& n, bool h) { m_opened << Opened{n, h}; };
    }
};

void TestCalc::reportAndLogButtons_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("html");
    QTest::newRow("UR_View") << "UR_View" << QStringList{"Расчет установившегося режима"} << true;
    QTest::newRow("PotEn_View") << "PotEn_View"
                                << QStringList{"Расчет потерь электроэнергии методом средних нагрузок"} << true;
    QTest::newRow("Max_View") << "Max_View"
                              << QStringList{"Расчет потерь электроэнергии методом максимальных нагрузок"} << true;
    QTest::newRow("Reg_View_OverLoad") << "Reg_View_OverLoad"
                                       << QStringList{"Анализ перегруженных элементов сети"} << true;
    // This control opens two logs at one press, in this order; the others open a single page or
    // log.
    QTest::newRow("UR_View_log") << "UR_View_log" << QStringList{"task.log", "ur.log"} << false;
    QTest::newRow("ShowLog") << "ShowLog" << QStringList{"task.log"} << false;
    QTest::newRow("Poteri_log1") << "Poteri_log1" << QStringList{"task.log"} << false;
    QTest::newRow("Poteri_log2") << "Poteri_log2" << QStringList{"task.log"} << false;
}

void TestCalc::reportAndLogButtons()
{
    QFETCH(QString, control);
    QFETCH(QStringList, names);
    QFETCH(bool, html);
    TestWorkDir wd;
    DialogRecorder rec;
    Velmor w;
    rec.clear();
    record(rec);
    for (int press = 0; press < 2; ++press) {
        // Some of the names belong to actions and some to buttons, so the action is looked for
        // first and the button is the fallback.
        if (auto* a = w.findChild<QAction*>(control))
            a->trigger();
        else
            w.findChild<QAbstractButton*>(control)->click();
    }
    // Every press opens its own viewer; nothing is computed.
    QList<Opened> expected;
    // The names repeat press by press: UR_View_log must give task.log, ur.log, task.log, ur.log.
    for (int press = 0; press < 2; ++press)
        for (const QString& n : names)
            expected << Opened{n, html};
    QCOMPARE(m_opened, expected);
    QCOMPARE(rec.count(), 0);
    // A calculation would have left its log here; the directory starts without one.
    QVERIFY(!wd.exists("task.log"));
}

void TestCalc::rejectedNetworkOpensNothing()
{
    TestWorkDir wd;
    DialogRecorder rec;
    copyDemo(wd);
    // A branch in service whose end node is missing.
    QFile::remove(wd.file("uzl.xml"));
    // The only node left is 1, while vtv.xml still has the demo's branches to the other nodes.
    wd.write("uzl.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Nodes>\n"
                        "  <Node number=\"1\" name=\"A\" type=\"БУ\" Unom=\"110\" U=\"115\"/>\n</Nodes>\n");
    Velmor w;
    rec.clear();
    record(rec);
    w.form()->UR_Calc->click();
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(rec.texts().size(), 1);
    QVERIFY(rec.texts().first().startsWith("Ошибка при вводе исходной информации\n"));
    QVERIFY(QString::fromUtf8(wd.read("task.log")).contains("*** Ошибка расчета ***"));
    // The loss calculations must refuse the same network, and they too must open no page.
    w.form()->MetodMid->click();
    w.form()->MetodMax->click();
    QVERIFY(m_opened.isEmpty());
}

void TestCalc::pagesOpenedOnlyWhenWritten_data()
{
    // An empty page name marks a control that opens nothing, even when its work succeeds.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("writeFails");
    const QString net = "Обобщенная характеристика сети";
    const QString izol = "Расчет потерь электроэнергии в изоляции кабельных линий";
    QTest::newRow("characteristic") << "Param_View" << net << false;
    QTest::newRow("characteristic, page not written") << "Param_View" << net << true;
    QTest::newRow("insulation") << "Metod_Izol" << izol << false;
    QTest::newRow("insulation, page not written") << "Metod_Izol" << izol << true;
    QTest::newRow("card export") << "UR_CDU" << "" << false;
}

// These pages open whatever the calculation's result, but never an old page
// in place of one this calculation could not write.
void TestCalc::pagesOpenedOnlyWhenWritten()
{
    QFETCH(QString, control);
    QFETCH(QString, page);
    QFETCH(bool, writeFails);
    TestWorkDir wd;
    DialogRecorder rec;
    copyDemo(wd);
    QDir().mkpath(wd.file("html"));
    // The old text lets the test tell a page written by this run from one left lying there.
    if (!page.isEmpty())
        wd.write("html/" + page + ".html", "old page");
    // Every write to a path ending in .html now fails, while the tables and logs are written as
    // usual.
    if (writeFails)
        SafeFile::setFailHook([](const QString& p) { return p.endsWith(".html"); });
    Velmor w;
    rec.clear();
    record(rec);
    w.findChild<QAbstractButton*>(control)->click();
    // The hook is static and would outlast this test. It is taken off before the first comparison,
    // since a failed one returns at once and would leave it set for the tests that follow.
    SafeFile::setFailHook(nullptr);
    QList<Opened> expected;
    if (!page.isEmpty() && !writeFails) {
        expected << Opened{page, true};
        QVERIFY(wd.read("html/" + page + ".html") != "old page");
    }
    QCOMPARE(m_opened, expected);
    if (writeFails)
        QVERIFY(rec.texts().contains("Ошибка записи файла html/" + page + ".html"));
}

void TestCalc::steadyStateOnTheDemo_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("button") << "UR_Calc";
    QTest::newRow("toolbar") << "Run_UR";
}

void TestCalc::steadyStateOnTheDemo()
{
    QFETCH(QString, control);
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(copyDemo(wd));
    Velmor w;
    // Opening the window on the demo must raise no box by itself, so whatever is counted later
    // comes from the calculation.
    QCOMPARE(rec.count(), 0);
    QCOMPARE(w.form()->tabMain1->currentIndex(), 4);
    record(rec);
    if (auto* a = w.findChild<QAction*>(control))
        a->trigger();
    else
        w.findChild<QAbstractButton*>(control)->click();
    const QStringList missing = missingSteps(wd);
    if (!missing.isEmpty())
        QSKIP(qPrintable("engine steps not built yet: " + missing.join("; ")));

    QCOMPARE(rec.count(), 0);
    QCOMPARE(m_opened, (QList<Opened>{{"Расчет установившегося режима", true}}));
    QVERIFY(wd.exists("html/Расчет установившегося режима.html"));
    QVERIFY(wd.exists("ur.log"));
    const QString log = QString::fromUtf8(wd.read("task.log"));
    QVERIFY(log.contains("Старт расчета"));
    QVERIFY(log.contains("Завершение работы"));
    QVERIFY(!log.contains("Ошибка"));
    // Every line of the demo is in the regime; the supply point covers the
    // 54 MW of load and a few per cent of losses.
    ReadRegim r(wd.file("regim.xml"));
    QCOMPARE(r.nUzl, 48);
    QCOMPARE(r.nVtv, 52);
    double supply = 0;
    for (int i = 0; i < r.nUzl; ++i) {
        // The supply is the generation summed over the nodes of type -2.
        if (r.tip_uzl[i] == -2)
            supply += r.pg[i];
        // The band goes with each node's own rated voltage: 104.5 to 126.5 kV at 110, 9.5 to 11.5
        // kV at 10.
        QVERIFY2(r.u[i] > 0.95 * r.unom[i] && r.u[i] < 1.15 * r.unom[i], qPrintable(r.name[i]));
    }
    // Above the 54 MW of load by less than 2.5 MW, so the losses must be positive and under about
    // 4.6 per cent of the load.
    QVERIFY2(supply > 54.0 && supply < 56.5, qPrintable(QString::number(supply)));
}

void TestCalc::lossesOnTheDemo_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("page");
    // The type attribute expected in poteri.xml, and as a number in pTaskPot: 0 for average loads,
    // 1 for maximum loads.
    QTest::addColumn<QString>("type");
    QTest::newRow("average loads") << "MetodMid"
                                   << "Расчет потерь электроэнергии методом средних нагрузок" << "0";
    QTest::newRow("average loads, toolbar") << "Show_Metod2"
                                            << "Расчет потерь электроэнергии методом средних нагрузок" << "0";
    QTest::newRow("maximum loads") << "MetodMax"
                                   << "Расчет потерь электроэнергии методом максимальных нагрузок" << "1";
}

void TestCalc::lossesOnTheDemo()
{
    QFETCH(QString, control);
    QFETCH(QString, page);
    QFETCH(QString, type);
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(copyDemo(wd));
    Velmor w;
    record(rec);
    if (auto* a = w.findChild<QAction*>(control))
        a->trigger();
    else
        w.findChild<QAbstractButton*>(control)->click();
    const QStringList missing = missingSteps(wd);
    if (!missing.isEmpty())
        QSKIP(qPrintable("engine steps not built yet: " + missing.join("; ")));

    // The demo's energies balance, so no box and no overload page pops up.
    QCOMPARE(rec.count(), 0);
    QCOMPARE(m_opened, (QList<Opened>{{page, true}}));
    QVERIFY(wd.exists("html/" + page + ".html"));
    QVERIFY(wd.exists("regim.xml"));
    // The record must name the method just run, since both methods write to the same poteri.xml.
    const QStringList rec0 = elementAttributes(wd.read("poteri.xml"), "PoteriEn");
    QCOMPARE(rec0, (QStringList{"period=0", "year=2025", "type=" + type}));
    QCOMPARE(pTaskPot, type.toInt());
}

void TestCalc::shortCircuitStartsOnce_data()
{
    QTest::addColumn<bool>("progressShown");
    QTest::newRow("clicked while the progress shows") << true;
    QTest::newRow("clicked before the progress shows") << false;
}

// A second click on the button while the calculation runs starts nothing:
// one run, one report; afterwards the button works as before.
void TestCalc::shortCircuitStartsOnce()
{
    QFETCH(bool, progressShown);
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(copyDemo(wd));
    Velmor w;
    QAbstractButton* button = w.form()->MetodTKZ;
    // A click needs a visible button. indexOf() knows only the tab pages themselves, so the walk
    // goes up from the button until it meets the page holding it and brings that page to the
    // front.
    for (QWidget* p = button; p; p = p->parentWidget())
        if (w.form()->tabMain1->indexOf(p) >= 0)
            w.form()->tabMain1->setCurrentWidget(p);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(button->isVisible());
    record(rec);
    // The delay is static and shared with the other tests, so it is kept here and put back after
    // the run. Zero shows the progress at once; an hour, in milliseconds, keeps it away for the
    // whole run.
    const int keep = CalcBusy::progressDelay;
    CalcBusy::progressDelay = progressShown ? 0 : 3600 * 1000;
    bool clicked = false;
    // Called from inside the running calculation. On the first progress alone it tries the button
    // by mouse, by the space key and by a posted click; the flag keeps later progress steps from
    // adding more.
    rec.onProgress = [&](const Dialogs::Progress&) {
        if (clicked)
            return;
        clicked = true;
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        postClick(button);
    };
    if (progressShown) {
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        // The first click starts it, the second waits behind it.
        postClick(button);
        postClick(button);
        // Both clicks are already in the queue, so the second is handled while the first one's
        // calculation runs or right after it, with no progress shown in between.
        QCoreApplication::processEvents();
    }
    CalcBusy::progressDelay = keep;
    // A click that was held back and not dropped would start its run here, before the reports are
    // counted.
    QCoreApplication::processEvents();
    const QString page = "Расчет токов короткого замыкания";
    QCOMPARE(m_opened, (QList<Opened>{{page, true}}));
    QCOMPARE(QString::fromUtf8(wd.read("task.log")).count("Старт расчета"), 1);
    // Shows that the case took the path it is named for: the extra clicks came from the progress,
    // or there was no progress.
    QCOMPARE(clicked, progressShown);

    // One step per tested node, each of which logs its line.
    const int tested = QString::fromUtf8(wd.read("task.log")).count("Расчет ТКЗ для ");
    QVERIFY(tested > 1);
    QStringList shown;
    for (const RecordedDialog& d : rec.dialogs)
        if (d.kind == "progress")
            shown << QString("%1|%2|%3/%4").arg(d.title, d.text).arg(d.done).arg(d.total);
    if (progressShown) {
        QVERIFY(shown.size() >= 2);
        const QString n = QString::number(tested);
        QCOMPARE(shown.first(), "Расчет|Расчет токов короткого замыкания: узел 1 из " + n + "|1/" + n);
        QCOMPARE(shown.last(), "Расчет|Расчет токов короткого замыкания: узел " + n + " из " + n + "|" + n + "/" + n);
        QCOMPARE(rec.progressEnds, 1);
    } else {
        QVERIFY(shown.isEmpty());
        QCOMPARE(rec.progressEnds, 0);
    }
    // The busy cursor must be gone once the run ends, or the program would go on looking occupied.
    QVERIFY(!QGuiApplication::overrideCursor());

    // The guard against a second start must be lifted after the run: this click adds a second
    // report.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_opened, (QList<Opened>{{page, true}, {page, true}}));
}

void TestCalc::cardExportAsMode7777_data()
{
    // The table that is edited, or "both" when a node's number has to change in the nodes and in
    // the ends of the branches alike.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("from"); // every occurrence is replaced
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("named"); // first line of the box; "" when written
    QTest::newRow("demo") << "vtv.xml" << QByteArray() << QByteArray() << "";
    QTest::newRow("R with a comma") << "vtv.xml" << QByteArray("R=\"4.516\"")
                                    << QByteArray("R=\"4,516\"") << "";
    QTest::newRow("R with a unit") << "vtv.xml" << QByteArray("R=\"4.516\"")
                                   << QByteArray("R=\"4.516 Ом\"")
                                   << "Не число в файле vtv.xml: ветвь 1, столбец R = \"4.516 Ом\"";
    QTest::newRow("U of 1e15 kV") << "uzl.xml" << QByteArray(" U=\"116\"")
                                  << QByteArray(" U=\"1e15\"")
                                  << "Слишком большое число в файле uzl.xml: узел 1, столбец U = \"1e15\"";
    // The quotes on both sides keep the change to node 1 itself: 10 or 21 do not match.
    QTest::newRow("node number too wide") << "both" << QByteArray("\"1\" ")
                                          << QByteArray("\"12345678\" ")
                                          << "Номер узла 12345678 не помещается в карту ЦДУ";
}

// "Вывод в формат ЦДУ" is mode 7777: the same checks, the same boxes, the
// same task log and the same file, written or left as it was.
void TestCalc::cardExportAsMode7777()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, named);
    // Makes the same edited demo in whichever directory it is given, so the two ways of export
    // start from equal input. A failed check inside returns from the lambda only.
    const auto prepare = [&](TestWorkDir& wd) {
        QVERIFY(copyDemo(wd));
        if (!from.isEmpty())
            for (const QString f : {QString("uzl.xml"), QString("vtv.xml")}) {
                if (file != "both" && f != file)
                    continue;
                QByteArray text = wd.read(f);
                // A single match makes sure the edit hits the one value the expected message
                // names; with none, the run would succeed and test nothing.
                if (file != "both")
                    QCOMPARE(text.count(from), 1);
                if (file == "both" && f == "uzl.xml")
                    text.replace("number=" + from, "number=" + to);
                else if (file == "both")
                    text.replace("NB=" + from, "NB=" + to).replace("NE=" + from, "NE=" + to);
                else
                    text.replace(from, to);
                QVERIFY(wd.write(f, text));
            }
        // Old content, by which an export that was refused can be seen to have left the file
        // alone.
        QVERIFY(wd.write("CDU.txt", "старый\n"));
    };
    // The log without its times.
    const auto log = [](const TestWorkDir& wd) {
        // The start and end lines differ between two runs in their times, so they are dropped
        // before the logs are compared.
        QStringList out;
        for (const QString& line : QString::fromUtf8(wd.read("task.log")).split('\n'))
            if (!line.startsWith("Старт расчета") && !line.startsWith("Завершение работы"))
                out << line;
        return out;
    };

    TestWorkDir byMode;
    prepare(byMode);
    QStringList modeBoxes;
    {
        DialogRecorder rec;
        std::unique_ptr<C_URtask> t(new C_URtask);
        // mainUR() is given no directory, so it runs while byMode is the latest one, and its cards
        // and log are read before wd is made. It must return 0 exactly when the row names no
        // error.
        QCOMPARE(t->mainUR(7777, "") == 0, named.isEmpty());
        modeBoxes = rec.texts();
    }
    const QByteArray modeCards = byMode.read("CDU.txt");
    const QStringList modeLog = log(byMode);

    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Velmor w;
    // Drops whatever opening the window on the edited tables may have shown; only the boxes of the
    // export are compared.
    rec.clear();
    w.form()->UR_CDU->click();
    QCOMPARE(rec.texts(), modeBoxes);
    QCOMPARE(wd.read("CDU.txt"), modeCards);
    QCOMPARE(log(wd), modeLog);
    if (named.isEmpty()) {
        QVERIFY(modeBoxes.isEmpty());
        QVERIFY(modeCards.startsWith("0102"));
        QVERIFY(!modeLog.contains("*** Ошибка расчета ***"));
        if (!from.isEmpty()) {
            // The comma gives the cards of the point.
            TestWorkDir plain;
            QVERIFY(copyDemo(plain));
            DialogRecorder quiet;
            std::unique_ptr<C_URtask> t(new C_URtask);
            QCOMPARE(t->mainUR(7777, ""), 0);
            // The edited run and one on the untouched demo must give equal bytes, so "4,516" was
            // read as 4.516 and not cut to 4.
            QCOMPARE(plain.read("CDU.txt"), modeCards);
        }
        return;
    }
    // One box: its first line names the table, place and value at fault, its last says the file
    // was not written. The log must carry the same first line.
    QCOMPARE(modeBoxes.size(), 1);
    const QStringList box = modeBoxes.first().split('\n');
    QCOMPARE(box.first(), named);
    QCOMPARE(box.last(), QString("Файл CDU.txt не записан"));
    QVERIFY2(modeLog.contains(named), qPrintable(modeLog.join('\n')));
    QVERIFY(modeLog.contains("*** Ошибка расчета ***"));
    QCOMPARE(modeCards, QByteArray("старый\n"));
}

void TestCalc::failedRunKeepsResults_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("from"); // in file, replaced by to
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("reasons"); // lines of the box, each also in task.log
    // Must match the text of uzl.xml character for character, since it is searched for as a whole;
    // the test stops if it is not found.
    const QString node31 = "<Node number=\"31\" name=\"ПС Северная 10 кВ\" raion=\"1\" type=\"\" "
                           "Unom=\"10\" U=\"10\" Pn=\"6\"";
    for (const char* control : {"UR_Calc", "MetodMid", "MetodMax"}) {
        QTest::addRow("%s, every branch off", control)
            << control << "vtv.xml" << "State=\"Вкл\"" << "State=\"Откл\""
            << QStringList{"Ошибка при контроле исходной информации",
                           "В расчете нет включенных ветвей"};
        QTest::addRow("%s, Temp in the settings", control)
            << control << "taskparam.xml" << "temp=" << "Temp="
            << QStringList{"Неизвестный атрибут в файле taskparam.xml: строка 1, атрибут Temp = "
                           "\"-8.0\" (возможно, столбец temp)"};
    }
    // The load of 999999999 is itself just under the 1e9 the message names. It is the calculated
    // regime that goes past the limit, so the refusal comes after the calculation and not on
    // input.
    QTest::newRow("UR_Calc, node 31 of a load past every regime")
        << "UR_Calc" << "uzl.xml" << node31 << QString(node31).replace("Pn=\"6\"", "Pn=\"999999999\"")
        << QStringList{"Расчетный режим не записан: его значения вне пределов, которые программа "
                       "читает (не более 1e9 по модулю)",
                       "Результаты расчета не изменены"};
}

// A run of the main window that fails keeps every earlier result, byte for
// byte: the regime, the losses, every page, the overload analysis; the box
// says why in terms of the input, and task.log says it too.
void TestCalc::failedRunKeepsResults()
{
    QFETCH(QString, control);
    QFETCH(QString, file);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, reasons);
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(copyDemo(wd));
    Velmor w;
    // Results of every kind first.
    for (const char* c : {"MetodMax", "MetodMid", "UR_Calc"})
        w.findChild<QAbstractButton*>(c)->click();
    QCOMPARE(rec.count(), 0);
    QVERIFY(wd.exists("poteri.xml"));
    QString text = QString::fromUtf8(wd.read(file));
    // Without a match the replacement would change nothing, the run would succeed, and the failure
    // would look like a fault in the calculation.
    QVERIFY(text.contains(from));
    QVERIFY(wd.write(file, text.replace(from, to).toUtf8()));
    // Taken after the edit, so the only differences from here on are those made by the failing
    // run.
    const QMap<QString, QByteArray> before = resultFiles(wd);

    record(rec);
    rec.clear();
    w.findChild<QAbstractButton*>(control)->click();
    QCOMPARE(m_opened, QList<Opened>());
    // The texts of all the boxes are joined and split into lines, so a reason is found whichever
    // box shows it, but it must be a whole line.
    const QStringList box = rec.texts().join('\n').split('\n');
    const QStringList log = QString::fromUtf8(wd.read("task.log")).split('\n');
    for (const QString& r : reasons) {
        QVERIFY2(box.contains(r), qPrintable(box.join('\n')));
        // With several reasons the first one is looked for in the box alone; a single reason has
        // to be in the log too.
        if (r != reasons.first() || reasons.size() == 1)
            QVERIFY2(log.contains(r), qPrintable(log.join('\n')));
    }
    QVERIFY(log.contains("*** Ошибка расчета ***"));
    // A regime refused before it was written is no file.
    QVERIFY2(!box.join('\n').contains("regim.xml"), qPrintable(box.join('\n')));
    QVERIFY(log.filter("regim.xml").isEmpty());
    QMap<QString, QByteArray> after = resultFiles(wd);
    after.remove(file);
    QMap<QString, QByteArray> kept = before;
    kept.remove(file);
    // The names come first, which catches a file added or removed; the loop then finds one whose
    // bytes changed.
    QCOMPARE(after.keys(), kept.keys());
    for (const QString& k : kept.keys())
        QVERIFY2(after.value(k) == kept.value(k), qPrintable(k + " changed"));
}

void TestCalc::failedRunSaysWhy_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("box"); // lines of the box, in order; "…" ends a prefix
    QTest::addColumn<QStringList>("logged");
    // Branches 1, 3 and 5 are every line out of node 1, the slack; the 47
    // other nodes of the demo are then cut off from it.
    const QStringList unfed = {
        "Ошибка при контроле исходной информации",
        "Ни один узел, кроме балансирующих (БУ), не получает питания: узлов, отделенных от всех "
        "БУ, - 47",
        "Их отделяют отключенные ветви: 1 (1 - 2 ВЛ 110 кВ Центральная - Северная), 3 (1 - 4 ВЛ "
        "110 кВ Центральная - Южная), 5 (1 - 6 ВЛ 110 кВ Центральная - Промышленная)"};
    // The second line ends in "…", so only its beginning is compared; what follows depends on how
    // the recovery went.
    const QStringList diverges = {
        "Ошибка при расчете УР",
        "Итерационный процесс расходится: восстановление сделало балансирующими (БУ) 10 узлов, …",
        "Назначенные узлы и таблицы итераций - в ur.log"};
    const QStringList missing = {
        "Ошибка при вводе исходной информации",
        "Ветвь 1 (1 - 999 ВЛ 110 кВ Центральная - Северная): нет узла 999"};
    for (const char* control : {"UR_Calc", "MetodMid", "MetodMax", "MetodTKZ"}) {
        // The average loads take the plants' energies: a plant cut off from
        // the slack feeds its part as a slack of its own.
        if (QByteArray(control) != "MetodMid")
            QTest::addRow("%s, nothing fed", control) << control << "unfed" << unfed
                                                      << QStringList(unfed.mid(1));
        // The average loads take the energies, not the powers.
        if (QByteArray(control) != "MetodMid")
            QTest::addRow("%s, no convergence", control)
                << control << "heavy" << diverges << QStringList(diverges.mid(1, 1));
        // The log words this error differently from the box and pads the numbers, so its line is
        // given separately.
        QTest::addRow("%s, branch to a missing node", control)
            << control << "missing" << missing
            << QStringList{"Для ветви      1 -    999 нет узла    999"};
    }
}

// A run that fails says why in its box, in terms of the input or of the
// recovery, task.log says it too, and no result file changes.
void TestCalc::failedRunSaysWhy()
{
    QFETCH(QString, control);
    QFETCH(QString, edit);
    QFETCH(QStringList, box);
    QFETCH(QStringList, logged);
    TestWorkDir wd;
    DialogRecorder rec;
    QVERIFY(copyDemo(wd));
    Velmor w;
    // Gives the failing run earlier results to keep, the losses as well as the regime.
    for (const char* c : {"MetodMax", "UR_Calc"})
        w.findChild<QAbstractButton*>(c)->click();
    QCOMPARE(rec.count(), 0);
    if (edit == "unfed") {
        QString vtv = QString::fromUtf8(wd.read("vtv.xml"));
        for (const char* id : {"1", "3", "5"}) {
            const QString head = QString("<Branch id=\"%1\" NB=\"1\"").arg(id);
            const int at = vtv.indexOf(head);
            QVERIFY(at >= 0);
            const int state = vtv.indexOf("State=\"Вкл\"", at);
            // The search starts at the branch's own head, so it finds that branch's state. The 11
            // is the length of State="Вкл" in characters, which is why the table is edited as a
            // QString: in UTF-8 bytes the length would be another.
            vtv.replace(state, 11, "State=\"Откл\"");
        }
        QVERIFY(wd.write("vtv.xml", vtv.toUtf8()));
    } else if (edit == "heavy") {
        // Every ТП and РП node at Pn 40, Qn 20.
        QString uzl = QString::fromUtf8(wd.read("uzl.xml"));
        // The first group keeps the node up to its Pn and is put back by the replacement. Neither
        // part can run past the closing bracket, so a name in one node cannot pair with the loads
        // of the next.
        const QRegularExpression node("(<Node [^>]*name=\"(ТП|РП)-[^>]*)Pn=\"[^\"]*\" Qn=\"[^\"]*\"");
        QVERIFY(uzl.contains(node));
        uzl.replace(node, "\\1Pn=\"40\" Qn=\"20\"");
        QVERIFY(wd.write("uzl.xml", uzl.toUtf8()));
    } else {
        QString vtv = QString::fromUtf8(wd.read("vtv.xml"));
        QVERIFY(vtv.contains("<Branch id=\"1\" NB=\"1\" NE=\"2\""));
        // Node 999 is not in the demo. The closing quote after the 2 keeps the match to that very
        // node number.
        vtv.replace("<Branch id=\"1\" NB=\"1\" NE=\"2\"", "<Branch id=\"1\" NB=\"1\" NE=\"999\"");
        QVERIFY(wd.write("vtv.xml", vtv.toUtf8()));
    }
    const QMap<QString, QByteArray> before = resultFiles(wd);
    rec.clear();
    w.findChild<QAbstractButton*>(control)->click();
    QVERIFY2(rec.texts().size() >= 1, qPrintable(rec.texts().join('|')));
    const QStringList shown = rec.texts().first().split('\n');
    // The number of lines is compared first, so the loop cannot index past the end of the shown
    // text.
    QCOMPARE(shown.size(), box.size());
    for (int k = 0; k < box.size(); ++k) {
        if (box[k].endsWith("…"))
            QVERIFY2(shown[k].startsWith(box[k].chopped(1)), qPrintable(shown[k]));
        else
            QCOMPARE(shown[k], box[k]);
    }
    const QStringList log = QString::fromUtf8(wd.read("task.log")).split('\n');
    for (const QString& line : logged) {
        const QString text = line.endsWith("…") ? line.chopped(1) : line;
        // filter() looks for the text inside the lines, since a log line may go on after a
        // shortened one.
        QVERIFY2(!log.filter(text).isEmpty(), qPrintable(log.join('\n')));
    }
    QVERIFY(log.contains("*** Ошибка расчета ***"));
    // The box of a divergence holds the whole of its log line.
    if (edit == "heavy")
        QVERIFY(log.contains(shown[1]));
    QMap<QString, QByteArray> after = resultFiles(wd);
    QMap<QString, QByteArray> kept = before;
    // The input tables are not results, so neither takes part in the comparison, whichever of them
    // was edited.
    for (const char* f : {"vtv.xml", "uzl.xml"}) {
        after.remove(f);
        kept.remove(f);
    }
    QCOMPARE(after.keys(), kept.keys());
    for (const QString& k : kept.keys())
        QVERIFY2(after.value(k) == kept.value(k), qPrintable(k + " changed"));
}

VELMOR_TEST_MAIN_GUI(TestCalc)
#include "tst_calc.moc"
