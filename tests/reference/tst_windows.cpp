// The main window opens the reference and variant windows by their rules.

#include "cdlgkatlin.h"
#include "cdlgkattr.h"
#include "cdlgkorona.h"
#include "cdlgregion.h"
#include "ctblrevers.h"
#include "ctbltranzit.h"
#include "ctblvarline.h"
#include "helper_reference.h"
#include "velmor.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QTableWidget>
#include <QtTest>
#include <memory>

namespace {

// Looks the pointer up afresh on each call, so a test sees a member that was cleared or replaced
// since the last press. The strings are those of the "kind" columns below; whatever matches no
// branch, "tranzit" included, yields m_pTblTranzit, so a new kind needs its branch above the last
// return.
QWidget* member(Velmor& main, const QString& kind)
{
    if (kind == "lin")
        return main.m_pDlgKatLin;
    if (kind == "tr")
        return main.m_pDlgKatTR;
    if (kind == "region")
        return main.m_pDlgRegion;
    if (kind == "korona")
        return main.m_pDlgKorona;
    if (kind == "otkl")
        return main.m_pTblVarLine;
    if (kind == "revers")
        return main.m_pTblRevers;
    return main.m_pTblTranzit;
}

// Delivers pending deleteLater() requests for all objects at once. The tests run no event loop of
// their own, so without this a QPointer could still point to a window whose deletion is only
// queued.
void deferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestReferenceWindows : public QObject {
    Q_OBJECT
private slots:
    void showOrCreate_data();
    void showOrCreate();
    void coronaIsMadeAnewEveryTime();
    void variantsAreDeletedByTheMainWindow_data();
    void variantsAreDeletedByTheMainWindow();
};

// Two controls share a window in the "lin" and "tr" rows, so both must lead to the same member and
// title.
void TestReferenceWindows::showOrCreate_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("Info_Line") << "Info_Line" << "lin" << "Справочник проводов и кабелей";
    QTest::newRow("KatLin_Show") << "KatLin_Show" << "lin" << "Справочник проводов и кабелей";
    QTest::newRow("Info_Trans") << "Info_Trans" << "tr" << "Справочник трансформаторов";
    QTest::newRow("KatTR_Show") << "KatTR_Show" << "tr" << "Справочник трансформаторов";
    QTest::newRow("Raion_Show") << "Raion_Show" << "region" << "Информация о районах";
}

void TestReferenceWindows::showOrCreate()
{
    QFETCH(QString, control);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    // Declared before main, so the directory and the recorder are still there while the main
    // window is destroyed.
    TestWorkDir wd;
    DialogRecorder rec;
    Velmor main;
    pressControl(main, control);
    QWidget* first = member(main, kind);
    QVERIFY(first);
    QCOMPARE(first->windowTitle(), title);
    QCOMPARE(first->parentWidget(), &main);
    QVERIFY(first->isVisible());

    // Edits stay in the window that is shown again.
    auto* table = first->findChild<QTableWidget*>("tableWgt");
    // The added row is both an unsaved edit and a marker: with 4 rows loaded, 5 must remain after
    // the second press, while a table filled again would show 4.
    table->setRowCount(table->rowCount() + 1);
    const int rows = table->rowCount();
    // Hidden and not closed, because close() would ask about the edit and delete the window.
    first->hide();
    pressControl(main, control);
    QCOMPARE(member(main, kind), first);
    QVERIFY(first->isVisible());
    QCOMPARE(table->rowCount(), rows);

    // Closing deletes it and clears the member; the next press makes a new one.
    // It asks before it drops the edits; No drops them.
    QPointer<QWidget> old = first;
    // Emptied so that the comparison below sees the closing question alone; the answer has to be
    // queued before close() asks.
    rec.clear();
    rec.buttons << Dialogs::No;
    first->close();
    QCOMPARE(rec.texts(), QStringList{"Сохранить изменения?"});
    deferredDeletes();
    QVERIFY(old.isNull());
    QVERIFY(!member(main, kind));
    pressControl(main, control);
    QVERIFY(member(main, kind));
}

void TestReferenceWindows::coronaIsMadeAnewEveryTime()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Velmor main;
    pressControl(main, "Metod_Korona");
    // A QPointer tells whether the old window is gone; comparing addresses could mislead, as a new
    // window may reuse the freed one.
    QPointer<QWidget> first = member(main, "korona");
    QVERIFY(first);
    QCOMPARE(first->parentWidget(), &main);
    QVERIFY(first->isVisible());
    pressControl(main, "Metod_Korona");
    // Tested with no deferredDeletes() in between: the press itself must have removed the previous
    // window.
    QVERIFY(first.isNull());
    QPointer<QWidget> second = member(main, "korona");
    QVERIFY(second);
    second->close();
    deferredDeletes();
    QVERIFY(second.isNull());
    QVERIFY(!member(main, "korona"));
}

void TestReferenceWindows::variantsAreDeletedByTheMainWindow_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("Metod_Otkl") << "Metod_Otkl" << "otkl" << "Отключение оборудования в расчетный период";
    QTest::newRow("Metod_Revers") << "Metod_Revers" << "revers" << "Учет реверса в расчетный период";
    QTest::newRow("Metod_Tranzit") << "Metod_Tranzit" << "tranzit"
                                   << "Расчет без учета транзитных перетоков";
}

void TestReferenceWindows::variantsAreDeletedByTheMainWindow()
{
    QFETCH(QString, control);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    TestWorkDir wd;
    DialogRecorder rec;
    // Lives outside the block so that it can be checked after main is destroyed.
    QPointer<QWidget> second;
    {
        Velmor main;
        pressControl(main, control);
        QPointer<QWidget> first = member(main, kind);
        QVERIFY(first);
        QCOMPARE(first->windowTitle(), title);
        // With no parent, Qt's deletion of children does not cover this window, so the main window
        // has to delete it itself.
        QCOMPARE(first->parentWidget(), nullptr);
        QVERIFY(first->isVisible());
        // Closing only hides it; it stays the main window's, and the next
        // press shows it again.
        first->close();
        // Any deletion queued by close() would happen here and fail the next check.
        deferredDeletes();
        QVERIFY(first);
        QCOMPARE(member(main, kind), first.data());
        pressControl(main, control);
        second = member(main, kind);
        QCOMPARE(second.data(), first.data());
        QVERIFY(second->isVisible());
    }
    // It goes with the main window at the end.
    QVERIFY(second.isNull());
}

VELMOR_TEST_MAIN_GUI(TestReferenceWindows)
#include "tst_windows.moc"
