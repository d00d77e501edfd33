/*
 * Drives the main window through its named actions and buttons and checks the archive, regime and
 * comparison windows they open. Each test sets up a work directory and a dialog recorder before
 * the main window, then follows the window through the pointers the main window holds. Most tests
 * hide the opened window, repeat the command and expect the same object to reappear. Others
 * choose, save and delete archived regimes through the file dialogs and compare the files and
 * messages that result.
 */
#include "cdlgarxiv.h"
#include "cdlgcompare.h"
#include "cdlgregim.h"
#include "cfiledeldlg.h"
#include "cfiledlg.h"
#include "listpick.h"
#include "testsupport.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QAction>
#include <QPushButton>
#include <QTableWidget>
#include <QSignalSpy>
#include <QtTest>

namespace {

// An action is looked for before a button, so an action wins when both carry the name. QFAIL
// returns from this helper only: the test is marked failed, but its calling function runs on.
void trigger(Velmor& w, const char* name)
{
    if (auto* a = w.findChild<QAction*>(name))
        a->trigger();
    else if (auto* b = w.findChild<QAbstractButton*>(name))
        b->click();
    else
        QFAIL(name);
}

} // namespace

// Qt Test pairs each slot ending in _data with the slot of the same name without it and runs that
// slot once per data row, with everything set up afresh.
class TestWindows : public QObject {
    Q_OBJECT
private slots:
    void archiveShownOrCreated_data();
    void archiveShownOrCreated();
    void currentRegimeOpenedOnce_data();
    void currentRegimeOpenedOnce();
    void archivedRegimeFromChooser();
    void regimeArchivedAndDeleted();
    void cutRegimeSaysWhatIsShown_data();
    void cutRegimeSaysWhatIsShown();
    void comparisonOpenedOnce();
    void windowsGoWithTheMainWindow();
};

void TestWindows::archiveShownOrCreated_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("menu") << "Load_Arhives";
    QTest::newRow("button") << "ShowArxiv";
}

void TestWindows::archiveShownOrCreated()
{
    QFETCH(QString, control);
    TestWorkDir wd;
    DialogRecorder rec;
    Velmor w;
    // Drops whatever was recorded while the main window started, so the zero count below speaks
    // for the two requests alone.
    rec.clear();
    trigger(w, qPrintable(control));
    QVERIFY(w.m_pDlgArxiv);
    QCOMPARE(w.m_pDlgArxiv->parentWidget(), &w);
    QVERIFY(w.m_pDlgArxiv->isVisible());
    CDlgArxiv* first = w.m_pDlgArxiv;
    // Hiding keeps the object alive. The second request must therefore show this very window,
    // which the pointer comparison and the visibility check prove together.
    first->hide();
    trigger(w, qPrintable(control));
    QCOMPARE(w.m_pDlgArxiv, first);
    QVERIFY(first->isVisible());
    QCOMPARE(rec.count(), 0);
    // Closing deletes the window; the next request makes a new one.
    first->close();
    // The pointer may become null only after events have run, so the check is retried instead of
    // made at once.
    QTRY_VERIFY(!w.m_pDlgArxiv);
}

void TestWindows::currentRegimeOpenedOnce_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("RegimShow") << "RegimShow";
    QTest::newRow("UR_Regim") << "UR_Regim";
    QTest::newRow("Reg_Show") << "Reg_Show";
}

void TestWindows::currentRegimeOpenedOnce()
{
    QFETCH(QString, control);
    TestWorkDir wd({"results/regim.xml"});
    // The same regime text goes into regim.xml at the top of the work directory, the path the
    // window must report below.
    wd.write("regim.xml", wd.read("results/regim.xml"));
    DialogRecorder rec;
    Velmor w;
    trigger(w, qPrintable(control));
    CDlgRegim* first = w.m_pDlgRegim;
    QVERIFY(first);
    QVERIFY(!first->isArxiv());
    QCOMPARE(first->path(), wd.file("regim.xml"));
    // A second press brings the same window to the front.
    first->hide();
    trigger(w, qPrintable(control));
    QCOMPARE(w.m_pDlgRegim, first);
    QVERIFY(first->isVisible());
    // Current and archived regimes are held by separate pointers, and opening the current one must
    // leave the other null.
    QVERIFY(!w.m_pDlgRegimArx);
    first->close();
    QTRY_VERIFY(!w.m_pDlgRegim);
    // With the first window gone, the command has to build another one and not rely on the old
    // pointer.
    trigger(w, qPrintable(control));
    QVERIFY(w.m_pDlgRegim);
}

void TestWindows::archivedRegimeFromChooser()
{
    TestWorkDir wd({"results/regim.xml"});
    DialogRecorder rec;
    Velmor w;
    // The two files are written in the order b, A but listed as A, b, so row 0 stands for A and
    // row 1 for b in the picks below.
    wd.write("regim/b", wd.read("results/regim.xml"));
    wd.write("regim/A", wd.read("results/regim.xml"));
    // Taken before the command runs and still the dialog that appears afterwards: the main window
    // reuses one chooser, so a connection left over from an earlier request could act on a later
    // choice.
    CFileDlg* chooser = w.fileDlg();
    trigger(w, "Reg_Arxiv");
    QVERIFY(chooser->isVisible());
    QCOMPARE(chooser->mode(), int(CFileDlg::Load));
    QCOMPARE(chooser->folder(), wd.file("regim/"));
    QCOMPARE(chooser->entries(), (QStringList{"A", "b"}));
    // The dialog is made active before the simulated clicks. A failed QVERIFY in here leaves the
    // lambda, not the test around it.
    const auto pick = [chooser](int row) {
        QVERIFY(showActive(chooser));
        clickEntry(chooser->FileList, row);
        clickButton(chooser->OKButt);
    };
    // OK with no name picked opens nothing.
    rec.clear();
    QVERIFY(showActive(chooser));
    clickButton(chooser->OKButt);
    QVERIFY(!w.m_pDlgRegimArx);
    QCOMPARE(rec.texts(), QStringList{"Файл не выбран"});
    // Asking twice delivers one choice once.
    trigger(w, "Reg_Arxiv");
    trigger(w, "Reg_Arxiv");
    pick(1);
    QVERIFY(w.m_pDlgRegimArx);
    QVERIFY(w.m_pDlgRegimArx->isArxiv());
    QCOMPARE(w.m_pDlgRegimArx->path(), wd.file("regim/b"));
    QVERIFY(!w.m_pDlgRegim);
    // The chooser no longer reports to the regime window: closing it and
    // choosing again opens nothing.
    w.m_pDlgRegimArx->close();
    QTRY_VERIFY(!w.m_pDlgRegimArx);
    // Fills and shows the chooser directly, without the main window's command, so that nothing is
    // waiting for the choice that follows.
    chooser->CreateList(CFileDlg::Load, wd.file("regim/"), QString());
    chooser->show();
    pick(0);
    QVERIFY(!w.m_pDlgRegimArx);
    trigger(w, "Reg_Arxiv");
    pick(1);

    // Another archived regime asked for while one is open: the open
    // window shows the one asked for.
    CDlgRegim* first = w.m_pDlgRegimArx;
    QCOMPARE(first->path(), wd.file("regim/b"));
    trigger(w, "Reg_Arxiv");
    pick(0);
    // The window is kept and only its path changes, here from regim/b to regim/A.
    QCOMPARE(w.m_pDlgRegimArx, first);
    QCOMPARE(first->path(), wd.file("regim/A"));
    first->close();
    QTRY_VERIFY(!w.m_pDlgRegimArx);
}

void TestWindows::regimeArchivedAndDeleted()
{
    TestWorkDir wd({"results/regim.xml"});
    wd.write("regim.xml", wd.read("results/regim.xml"));
    DialogRecorder rec;
    Velmor w;
    // The content is no regime at all; the file serves as an existing archive name in the two
    // dialogs.
    wd.write("regim/old", "old");
    trigger(w, "RegimShow");
    CDlgRegim* r = w.m_pDlgRegim;
    rec.clear();

    // Saving copies the current regime under the typed name.
    r->findChild<QPushButton*>("SaveButton")->click();
    CFileDlg* chooser = w.fileDlg();
    QVERIFY(chooser->isVisible());
    QCOMPARE(chooser->mode(), int(CFileDlg::Copy));
    QCOMPARE(chooser->windowTitle(), QString("Сохранение файла"));
    // The edit starts with the name already in the archive. It is cleared before typing so that
    // the saved file is called march and nothing else.
    QCOMPARE(chooser->lineEdit->text(), QString("old"));
    QVERIFY(showActive(chooser));
    chooser->lineEdit->clear();
    QTest::keyClicks(chooser->lineEdit, "march");
    clickButton(chooser->OKButt);
    // The archived file must equal the current one byte for byte.
    QCOMPARE(wd.read("regim/march"), wd.read("regim.xml"));
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});

    // Deleting goes through a new deletion dialog over the archive folder.
    r->findChild<QPushButton*>("DelButton")->click();
    CFileDelDlg* del = w.fileDelDlg();
    QVERIFY(del);
    QVERIFY(del->isVisible());
    // The list holds march, saved above, and old; row 0 is march, as the checks after the deletion
    // confirm.
    QCOMPARE(del->FileList->count(), 2);
    QVERIFY(showActive(del));
    clickEntry(del->FileList, 0);
    // The answer is queued before the click, because the confirmation is asked while the click is
    // being handled.
    rec.buttons << Dialogs::Yes;
    clickButton(del->OKButt);
    QVERIFY(!wd.exists("regim/march"));
    QVERIFY(wd.exists("regim/old"));
    QVERIFY(wd.exists("regim.xml"));
}

void TestWindows::cutRegimeSaysWhatIsShown_data()
{
    QTest::addColumn<bool>("archived");
    QTest::newRow("current regime") << false;
    QTest::newRow("archived regime") << true;
}

void TestWindows::cutRegimeSaysWhatIsShown()
{
    QFETCH(bool, archived);
    TestWorkDir wd({"results/regim_cut.xml", "results/regim.xml"});
    // The cut file goes where the tested command reads, a whole one to the other place. For the
    // archived row that is regim/march cut and regim.xml whole, so reading the wrong file would
    // not give the expected warning.
    const QString file = archived ? "regim/march" : "regim.xml";
    wd.write(file, wd.read("results/regim_cut.xml"));
    wd.write(archived ? "regim.xml" : "regim/whole", wd.read("results/regim.xml"));
    DialogRecorder rec;
    Velmor w;
    rec.clear();
    if (archived) {
        trigger(w, "Reg_Arxiv");
        CFileDlg* chooser = w.fileDlg();
        QVERIFY(showActive(chooser));
        // The row is looked up by name, so the test does not lean on the order of the list.
        clickEntry(chooser->FileList, chooser->entries().indexOf("march"));
        clickButton(chooser->OKButt);
    } else {
        trigger(w, "RegimShow");
    }
    CDlgRegim* r = archived ? w.m_pDlgRegimArx : w.m_pDlgRegim;
    QVERIFY(r);
    // Five nodes and the two lines before the cut are shown, and said so.
    QCOMPARE(r->findChild<QTableWidget*>("NodesTbl")->rowCount(), 5);
    // Comparing the whole list also proves that there was one message and no second one.
    QCOMPARE(rec.texts(), QStringList{"Файл поврежден -" + wd.file(file)
                                      + "\nПоказано узлов: 5, ветвей: 2"});
    QCOMPARE(rec.titles(), QStringList{"Предупреждение"});
    r->close();
}

// The same hide, repeat and close cycle as for the archive window, in a work directory given no
// files.
void TestWindows::comparisonOpenedOnce()
{
    TestWorkDir wd;
    DialogRecorder rec;
    Velmor w;
    trigger(w, "Reg_Compare");
    CDlgCompare* first = w.m_pDlgCompare;
    QVERIFY(first);
    QVERIFY(first->isVisible());
    first->hide();
    trigger(w, "Reg_Compare");
    QCOMPARE(w.m_pDlgCompare, first);
    QVERIFY(first->isVisible());
    first->close();
    QTRY_VERIFY(!w.m_pDlgCompare);
}

void TestWindows::windowsGoWithTheMainWindow()
{
    TestWorkDir wd({"results/arxivpot.xml"});
    DialogRecorder rec;
    // Declared outside the block so that they outlive the main window; a QPointer turns null when
    // its widget is destroyed.
    QPointer<QWidget> arxiv, regim, compare;
    {
        Velmor w;
        trigger(w, "ShowArxiv");
        trigger(w, "RegimShow");
        trigger(w, "Reg_Compare");
        arxiv = w.m_pDlgArxiv;
        regim = w.m_pDlgRegim;
        compare = w.m_pDlgCompare;
        // Without this check the last one would pass even if no window had ever opened.
        QVERIFY(arxiv && regim && compare);
    }
    // No events are processed after the block, so the windows must be destroyed together with the
    // main window and not by a later deletion.
    QVERIFY(!arxiv && !regim && !compare);
}

VELMOR_TEST_MAIN_GUI(TestWindows)
#include "tst_windows.moc"
