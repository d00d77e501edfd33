// The energy, balance, load-graph and design-scheme windows as the main
// window opens them.

#include "cdlgtblbalance.h"
#include "cdlgtblener.h"
#include "cdlgtblnets.h"
#include "cfiledlg.h"
#include "cgrafik.h"
#include "helper_tables.h"
#include "listpick.h"
#include "tablegrid.h"
#include "velmor.h"

#include <QAction>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// Fills the working directory for the four windows. Row 0 of calcnets.xml belongs to method 1 and
// has no scheme name, row 1 belongs to method 2 and names scheme_a.xml; the tests below address
// the rows by these positions, so their order matters.
void prepare(TestWorkDir& wd)
{
    QVERIFY(wd.copyFixture("tables/ener/uzl.xml", "uzl.xml"));
    QVERIFY(wd.copyFixture("tables/balance/vtv.xml", "vtv.xml"));
    wd.write("grafiki.xml", tableXml("grafiki", "nomgr", {"nom=\"1\" t1=\"5\""}));
    wd.write("calcnets.xml",
             tableXml("Nets", "netsx",
                      {"key=\"1\" sxema=\"\" kzap=\"0.6\" day=\"30\" temp=\"5\"",
                       "key=\"2\" sxema=\"scheme_a.xml\" kzap=\"0.6\" day=\"30\" temp=\"5\""}));
    QVERIFY(wd.copyFixture("methods/net", "net"));
}

// Reads the main window's pointer afresh on each call, so a test can see it change or become null
// once a window is deleted. A kind other than the three named gives the design-scheme list.
QWidget* memberOf(Velmor& main, const QString& kind)
{
    if (kind == "ener")
        return main.m_pDlgTblEner;
    if (kind == "balance")
        return main.m_pDlgTblBalance;
    if (kind == "grafik")
        return main.m_pGrafik;
    return main.m_pDlgTblNets;
}

} // namespace

class TestDataWindows : public QObject {
    Q_OBJECT
private slots:
    void showOrCreate_data();
    void showOrCreate();
    void designSchemeListIsReplaced();
    void chosenNetworkReachesTheList();
    void windowsGoWithTheMainWindow();
    void unsavedEditsKeepTheProgram();
};

void TestDataWindows::showOrCreate_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("Edit_Load") << "Edit_Load" << "ener" << "Ввод данных об энергиях и нагрузках";
    QTest::newRow("VvodEnMid") << "VvodEnMid" << "ener" << "Ввод данных об энергиях и нагрузках";
    QTest::newRow("BalansEn") << "BalansEn" << "balance" << "Информация о ветвях сети";
    QTest::newRow("Grafik_Show") << "Grafik_Show" << "grafik" << "Суточные графики нагрузки";
}

// Takes one window through its life: made by the first press, hidden and shown again as the same
// object, closed without saving, then made anew from the files. The equal pointer proves it is the
// same window; the marker text "правка" proves its table was not read again.
void TestDataWindows::showOrCreate()
{
    QFETCH(QString, control);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    TestWorkDir wd;
    prepare(wd);
    wd.copyFixture("tables/ener/taskparam.xml", "taskparam.xml");
    DialogRecorder rec;
    Velmor main;
    rec.clear();
    pressControl(main, control);
    QWidget* first = memberOf(main, kind);
    QVERIFY(first);
    QCOMPARE(first->windowTitle(), title);
    QCOMPARE(first->parentWidget(), &main);
    QVERIFY(first->isWindow());
    QVERIFY(first->isVisible());
    QCOMPARE(rec.texts().join('|'), QString());

    // Shown again, not made again: its edits stay.
    auto* table = first->findChild<QTableWidget*>("tableWgt");
    table->item(0, 1)->setText("правка");
    first->hide();
    pressControl(main, control);
    QCOMPARE(memberOf(main, kind), first);
    QVERIFY(first->isVisible());
    QCOMPARE(table->item(0, 1)->text(), QString("правка"));
    if (kind == "ener") {
        main.slot_EditData("не используется");
        QCOMPARE(memberOf(main, kind), first);
    }

    // It asks before it drops the edits; No drops them.
    QPointer<QWidget> old = first;
    rec.clear();
    rec.buttons << Dialogs::No;
    first->close();
    QCOMPARE(rec.texts(), QStringList{"Сохранить изменения?"});
    // A window that deletes itself on close does so through a deferred delete, which waits for an
    // event loop; the test runs none here, so it delivers the event itself. Without this, old
    // could still point to the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old.isNull());
    QVERIFY(!memberOf(main, kind));
    pressControl(main, control);
    QVERIFY(memberOf(main, kind));
    QVERIFY(memberOf(main, kind)->findChild<QTableWidget*>("tableWgt")->item(0, 1)->text() != "правка");
}

void TestDataWindows::designSchemeListIsReplaced()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Velmor main;
    rec.clear();
    pressControl(main, "MetodMaxTip");
    QPointer<CDlgTblNets> second = main.m_pDlgTblNets;
    QVERIFY(second);
    QCOMPARE(second->method(), QString("2"));
    QCOMPARE(second->parentWidget(), &main);
    QVERIFY(second->isVisible());
    // Row 1 is the method 2 row of prepare(), the one this list shows; the edit makes the switch
    // to the other method ask first.
    second->findChild<QTableWidget*>("tableWgt")->item(1, 1)->setText("несохраненное.xml");

    // The other method's list replaces the open one once its unsaved
    // edits are dropped (No); the same method's list only comes to the front.
    rec.buttons.enqueue(Dialogs::No);
    // The title is taken now because the window is gone once the next press returns, and the
    // question quotes it.
    const QString title = second->windowTitle();
    pressControl(main, "MetodMidTip");
    QCOMPARE(rec.texts(), QStringList{"Сохранить изменения в окне \"" + title + "\"?"});
    // The test delivers no deferred delete here, unlike after close(): the replaced list has to be
    // gone by the time the press returns.
    QVERIFY(second.isNull());
    QPointer<CDlgTblNets> first = main.m_pDlgTblNets;
    QVERIFY(first);
    QCOMPARE(first->method(), QString("1"));
    QCOMPARE(first->windowTitle(), QString("Расчетные схемы для метода средних нагрузок"));
    rec.clear();
    pressControl(main, "MetodMidTip");
    QCOMPARE(main.m_pDlgTblNets, first.data());
    QCOMPARE(rec.count(), 0);

    QPointer<CDlgTblNets> last = main.m_pDlgTblNets;
    last->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(last.isNull());
    QVERIFY(!main.m_pDlgTblNets);
}

void TestDataWindows::chosenNetworkReachesTheList()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Velmor main;
    const QString modelBefore = main.model();
    pressControl(main, "MetodMidTip");
    CDlgTblNets* list = main.m_pDlgTblNets;
    auto* table = list->findChild<QTableWidget*>("tableWgt");
    rec.clear();

    // Without a current row the chosen name has nowhere to go.
    const auto choose = [&](const QString& name) {
        // Runs one request from button to OK. Earlier choosers stay children of the list, so the
        // last child is the one this click made. An empty name means that OK is pressed with no
        // entry clicked.
        list->findChild<QPushButton*>("SelectButt")->click();
        CFileDlg* chooser = list->findChildren<CFileDlg*>().last();
        QVERIFY(chooser->isVisible());
        QCOMPARE(chooser->mode(), int(CFileDlg::Load));
        QCOMPARE(chooser->entries(), (QStringList{"scheme_a.xml", "scheme_b.xml"}));
        QVERIFY(showActive(chooser));
        if (!name.isEmpty())
            clickEntry(chooser->FileList, chooser->entries().indexOf(name));
        clickButton(chooser->OKButt);
    };
    // An invalid index clears the current cell, which the list needs to know the row to fill.
    table->setCurrentIndex(QModelIndex());
    choose("scheme_a.xml");
    QCOMPARE(list->grid()->text(0, 1), QString());

    // OK with no name picked fills nothing, not even the first listed one.
    table->setCurrentCell(0, 2);
    choose(QString());
    QCOMPARE(list->grid()->text(0, 1), QString());
    QCOMPARE(rec.texts(), QStringList{"Файл не выбран"});
    rec.clear();

    // The current cell is still (0, 2), yet the name lands in column 1: the current cell gives the
    // row, the scheme column is fixed.
    choose("scheme_b.xml");
    QCOMPARE(list->grid()->text(0, 1), QString("scheme_b.xml"));
    // Every request makes a chooser of its own; each one reports once.
    QCOMPARE(list->findChildren<CFileDlg*>().size(), 3);
    // The signal is emitted by hand with a name that the folder does not list. It still reaches
    // row 0, and with three choosers alive it must do so without a message.
    list->findChildren<CFileDlg*>().last()->signalFileDialogSelected("x.xml");
    QCOMPARE(list->grid()->text(0, 1), QString("x.xml"));
    QCOMPARE(rec.count(), 0);
    // The main window's own file commands did not hear it.
    QCOMPARE(main.model(), modelBefore);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(list->grid()->text(1, 1), QString("scheme_a.xml"));
}

// The main window lives in the inner block, so the end of that block destroys it; the guarded
// pointers outside turn null if the four windows were destroyed with it.
void TestDataWindows::windowsGoWithTheMainWindow()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    QList<QPointer<QWidget>> windows;
    {
        Velmor main;
        for (const char* c : {"Edit_Load", "BalansEn", "Grafik_Show", "MetodMaxTip"})
            pressControl(main, c);
        windows << main.m_pDlgTblEner << main.m_pDlgTblBalance << main.m_pGrafik << main.m_pDlgTblNets;
        for (const auto& w : windows)
            QVERIFY(w);
    }
    for (const auto& w : windows)
        QVERIFY(w.isNull());
}

// Closing the main window ends the program: a window with unsaved edits
// asks first, and Отмена keeps both it and the program.
void TestDataWindows::unsavedEditsKeepTheProgram()
{
    TestWorkDir wd;
    prepare(wd);
    DialogRecorder rec;
    Velmor main;
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    pressControl(main, "Edit_Load");
    pressControl(main, "Grafik_Show");
    QPointer<QWidget> energies = memberOf(main, "ener");
    QPointer<QWidget> graphs = memberOf(main, "grafik");
    QVERIFY(energies && graphs);
    energies->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(energies));
    // Only the energy window is edited; the load graphs stay as read, so closing must raise one
    // question, not two.
    energies->findChild<QTableWidget*>("tableWgt")->item(0, 1)->setText("правка");
    // The user turns to the main window and closes it.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    rec.clear();
    rec.buttons << Dialogs::Cancel;
    // close() returns false when the close event is refused, which is how Cancel keeps the program
    // running.
    QVERIFY(!main.close());
    QCOMPARE(rec.texts(), QStringList{"Сохранить изменения?"});
    QVERIFY(main.isVisible());
    QVERIFY(energies && energies->isVisible());

    rec.clear();
    rec.buttons << Dialogs::No;
    QVERIFY(main.close());
    QCOMPARE(rec.texts(), QStringList{"Сохранить изменения?"});
    QVERIFY(!main.isVisible());
    // Either outcome will do: a window may be deleted by now, which leaves its pointer null, or
    // merely closed and still waiting for deletion.
    QVERIFY(!energies || !energies->isVisible());
    QVERIFY(!graphs || !graphs->isVisible());
}

VELMOR_TEST_MAIN_GUI(TestDataWindows)
#include "tst_datawindows.moc"
