/*
 * Presses the main window's controls for the node and branch tables and follows the life of the
 * windows they open. The main window keeps each open window in a member, m_pDlgTblNodes or
 * m_pDlgTblBranches, and the tests read these members to see whether a press made a new window or
 * showed the existing one. Table files are copied and the dialog recorder is set up before the
 * main window is created. The second test covers destruction, with the main window and under an
 * unrelated parent.
 */
#include "ctblbranches.h"
#include "ctblnodes.h"
#include "helper_tables.h"
#include "velmor.h"

#include <QAction>
#include <QPointer>
#include <QTableWidget>
#include <QtTest>

class TestTableWindowsFromMain : public QObject {
    Q_OBJECT
private slots:
    void showOrCreate_data();
    void showOrCreate();
    void openWindowsGoWithTheMainWindow();
};

// Each table can be reached through two controls, and both must lead to the same window title and
// member.
void TestTableWindowsFromMain::showOrCreate_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("title");
    QTest::newRow("EditNodes") << "EditNodes" << "Информация об узлах";
    QTest::newRow("Model_Uzl") << "Model_Uzl" << "Информация об узлах";
    QTest::newRow("EditBranches") << "EditBranches" << "Информация о ветвях сети";
    QTest::newRow("Model_Vtv") << "Model_Vtv" << "Информация о ветвях сети";
}

void TestTableWindowsFromMain::showOrCreate()
{
    QFETCH(QString, control);
    QFETCH(QString, title);
    TestWorkDir wd;
    for (const char* f : {"uzl.xml", "vtv.xml", "kat_lin.xml", "kat_tr.xml"})
        wd.copyFixture(QString("tables/") + f, f);
    DialogRecorder rec;
    Velmor main;
    // A control may be an action or a button, so both kinds are tried under the same name.
    const auto press = [&] {
        if (auto* a = main.findChild<QAction*>(control))
            a->trigger();
        else if (auto* b = main.findChild<QAbstractButton*>(control))
            b->click();
        else
            QFAIL("no such control");
    };
    const bool nodes = title.contains("узлах");
    // Reads the member anew on each call, because closing clears it and the next press sets it
    // again.
    const auto member = [&]() -> QWidget* {
        return nodes ? static_cast<QWidget*>(main.m_pDlgTblNodes)
                     : static_cast<QWidget*>(main.m_pDlgTblBranches);
    };
    // Drops whatever was recorded while the main window was built, so the zero below speaks for
    // the opening alone.
    rec.clear();
    press();
    QWidget* first = member();
    QVERIFY(first);
    QCOMPARE(first->windowTitle(), title);
    QCOMPARE(first->parentWidget(), &main);
    QVERIFY(first->isVisible());
    QCOMPARE(rec.count(), 0);

    // Edits stay in the window that is shown again.
    auto* table = first->findChild<QTableWidget*>("tableWgt");
    const int nameCol = nodes ? 1 : 3;
    table->item(0, nameCol)->setText("правка");
    first->hide();
    press();
    QCOMPARE(member(), first);
    QVERIFY(first->isVisible());
    QCOMPARE(table->item(0, nameCol)->text(), QString("правка"));

    // Closing deletes it and clears the member; the next press makes a new one.
    // It asks before it drops the edits; No drops them.
    QPointer<QWidget> old = first;
    rec.clear();
    rec.buttons << Dialogs::No;
    first->close();
    QCOMPARE(rec.texts(), QStringList{"Сохранить изменения?"});
    // Deletion on close is only posted as an event. No event loop runs here, so it has to be
    // delivered by hand before the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old.isNull());
    QVERIFY(!member());
    press();
    QVERIFY(member());
    // The new window has loaded the file again, where the dropped edit never arrived.
    QVERIFY(member()->findChild<QTableWidget*>("tableWgt")->item(0, nameCol)->text() != "правка");
}

void TestTableWindowsFromMain::openWindowsGoWithTheMainWindow()
{
    TestWorkDir wd;
    for (const char* f : {"uzl.xml", "vtv.xml", "kat_lin.xml", "kat_tr.xml"})
        wd.copyFixture(QString("tables/") + f, f);
    DialogRecorder rec;
    // Declared outside the block so that they outlive the main window and can show that its tables
    // went with it.
    QPointer<QWidget> nodes;
    QPointer<QWidget> branches;
    {
        Velmor main;
        main.findChild<QAction*>("EditNodes")->trigger();
        main.findChild<QAction*>("EditBranches")->trigger();
        nodes = main.m_pDlgTblNodes;
        branches = main.m_pDlgTblBranches;
        QVERIFY(nodes && branches);
    }
    QVERIFY(nodes.isNull());
    QVERIFY(branches.isNull());

    // A window whose main window is not one of ours touches nothing.
    QWidget plain;
    auto* w = new CDlgTblNodes(&plain);
    // Nothing is compared afterwards; the test passes by getting through this destructor.
    delete w;
}

VELMOR_TEST_MAIN_GUI(TestTableWindowsFromMain)
#include "tst_mainwindow.moc"
