/*
 * Drives the file chooser and the deletion dialog with clicks and keys, then checks what they
 * report, ask and leave on disk. A chooser is given a mode, a folder and, for copying, a source
 * through CreateList; after the OK click, Load and SaveAs answer by signal, while Copy writes the
 * file itself and emits nothing. The signal spy, the recorded message boxes and the work folder's
 * files are compared with what the user did. Answers for the boxes have to be queued before the
 * click that raises them. The fail hook of SafeFile outlives a single test, so it is reset before
 * each one.
 */
#include "cfiledeldlg.h"
#include "cfiledlg.h"
#include "helper_app.h"
#include "listpick.h"
#include "safefile.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The line may already hold a name that CreateList or a click put there, and keyClicks adds to the
// present text, so it is cleared first.
void typeInto(CFileDlg& dlg, const QString& name)
{
    dlg.lineEdit->clear();
    QTest::keyClicks(dlg.lineEdit, name);
}

} // namespace

// Qt Test runs the private slots as tests and calls each _data slot first to get the rows for its
// namesake. Every test builds its own work folder and dialog, so none depends on what another left
// behind.
class TestFileDlg : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test row. A hook left set would make writes fail in tests
    // that have nothing to do with it.
    void init() { SafeFile::setFailHook(nullptr); }
    void loadListsFilesAndReportsTheChoice();
    void loadWithoutChoiceSaysSo_data();
    void loadWithoutChoiceSaysSo();
    void saveAsReportsFolderAndTypedName();
    void refusedNames_data();
    void refusedNames();
    void replacingAsksFirst_data();
    void replacingAsksFirst();
    void copyWritesTargetAndReports();
    void copyOntoItself_data();
    void copyOntoItself();
    void failedCopyKeepsTarget();
    void deletion();
    void deletionWithoutChoice_data();
    void deletionWithoutChoice();
};

void TestFileDlg::loadListsFilesAndReportsTheChoice()
{
    TestWorkDir wd;
    DialogRecorder rec;
    // b.xml is written before A.xml, so the expected list order is not the order of writing. The
    // hidden file and the one in the subfolder must stay out of the list.
    wd.write("net/b.xml", "b");
    wd.write("net/A.xml", "a");
    wd.write("net/.hidden", "h");
    wd.write("net/sub/c.xml", "c");
    CFileDlg dlg(nullptr);
    QSignalSpy spy(&dlg, &CFileDlg::signalFileDialogSelected);
    dlg.CreateList(CFileDlg::Load, wd.file("net/"), QString());
    QVERIFY(showActive(&dlg));
    QCOMPARE(dlg.entries(), (QStringList{"A.xml", "b.xml"}));
    QCOMPARE(dlg.FileList->count(), 2);
    QVERIFY(dlg.FileList->selectedItems().isEmpty());
    // The hidden line holds the first entry's name although nothing is selected, so its text must
    // not be taken for a choice in Load mode.
    QCOMPARE(dlg.lineEdit->text(), QString("A.xml"));
    QVERIFY(dlg.lineEdit->isHidden());
    QCOMPARE(dlg.windowTitle(), QString("Загрузка файла"));
    QCOMPARE(dlg.label->text(), QString("Выберите нужный файл и нажмите ОК"));
    QVERIFY(dlg.windowFlags() & Qt::WindowStaysOnTopHint);

    clickEntry(dlg.FileList, 1);
    clickButton(dlg.OKButt);
    QCOMPARE(spy.count(), 1);
    // Load reports the bare name, unlike SaveAs, which reports the folder and name together.
    QCOMPARE(spy.first().first().toString(), QString("b.xml"));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(rec.count(), 0);

    // A new request replaces the list; an empty folder keeps the name line.
    dlg.CreateList(CFileDlg::SaveAs, wd.file("nowhere/"), QString());
    QVERIFY(dlg.entries().isEmpty());
    QCOMPARE(dlg.FileList->count(), 0);
    // "b.xml" is left over from the click in the Load request above: with no entries, there is no
    // first name to replace it.
    QCOMPARE(dlg.lineEdit->text(), QString("b.xml"));
    QVERIFY(!dlg.lineEdit->isHidden());
    QCOMPARE(dlg.windowTitle(), QString("Сохранение файла"));
    QCOMPARE(dlg.label->text(), QString("Введите имя файла в строке и нажмите ОК"));
}

void TestFileDlg::loadWithoutChoiceSaysSo_data()
{
    // keys: what the user does in the active chooser before OK; reported:
    // the name it reports, empty when it must say that nothing was chosen.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("reported");
    QTest::newRow("nothing touched") << "" << "";
    // The focused list already has row 0 as its current row, so one Down goes from row 0 to row 1,
    // b.xml.
    QTest::newRow("down to the second") << "down" << "b.xml";
    // Ends on the same row as "nothing touched", but here the keys have selected it, so A.xml
    // counts as chosen.
    QTest::newRow("down and back up") << "down up" << "A.xml";
    QTest::newRow("first clicked") << "click0" << "A.xml";
    QTest::newRow("clicked, then unselected") << "click1 ctrl-click1" << "";
}

void TestFileDlg::loadWithoutChoiceSaysSo()
{
    QFETCH(QString, keys);
    QFETCH(QString, reported);
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("net/A.xml", "a");
    wd.write("net/b.xml", "b");
    CFileDlg dlg(nullptr);
    QSignalSpy spy(&dlg, &CFileDlg::signalFileDialogSelected);
    dlg.CreateList(CFileDlg::Load, wd.file("net/"), QString());
    // Once active, the list holds the focus and a current row of its own;
    // neither is a choice, nor is the hidden name line's "A.xml".
    QVERIFY(showActive(&dlg));
    QCOMPARE(QApplication::focusWidget(), dlg.FileList);
    for (const QString& k : keys.split(' ', Qt::SkipEmptyParts)) {
        // The row is the last character of the step, so "ctrl-click1" means row 1 and only rows 0
        // to 9 can be written. That step does not begin with "click", so it cannot land in the
        // plain click branch.
        if (k == "down")
            QTest::keyClick(dlg.FileList, Qt::Key_Down);
        else if (k == "up")
            QTest::keyClick(dlg.FileList, Qt::Key_Up);
        else if (k.startsWith("click"))
            clickEntry(dlg.FileList, k.right(1).toInt());
        else if (k.startsWith("ctrl-click")) {
            const QRect r = dlg.FileList->visualItemRect(dlg.FileList->item(k.right(1).toInt()));
            // visualItemRect gives viewport coordinates, so the click goes to the viewport and not
            // to the list itself. Ctrl toggles the entry, which takes back the earlier selection.
            QTest::mouseClick(dlg.FileList->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              r.center());
        }
    }
    clickButton(dlg.OKButt);
    QVERIFY(!dlg.isVisible());
    if (reported.isEmpty()) {
        QCOMPARE(spy.count(), 0);
        QCOMPARE(rec.texts(), QStringList{"Файл не выбран"});
        QCOMPARE(rec.titles(), QStringList{QString()});
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toString(), reported);
        QCOMPARE(rec.count(), 0);
    }
}

void TestFileDlg::saveAsReportsFolderAndTypedName()
{
    TestWorkDir wd;
    DialogRecorder rec;
    // The folder exists but is empty, so the typed name meets no existing file and no question
    // about replacing may appear.
    QDir(wd.path()).mkdir("net");
    CFileDlg dlg(nullptr);
    QSignalSpy spy(&dlg, &CFileDlg::signalFileDialogSelected);
    dlg.CreateList(CFileDlg::SaveAs, wd.file("net/"), QString());
    QVERIFY(showActive(&dlg));
    typeInto(dlg, "net2");
    clickButton(dlg.OKButt);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toString(), wd.file("net/net2"));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(rec.count(), 0);

    // Clicking an entry puts its name into the line.
    wd.write("net/Base", "x");
    dlg.CreateList(CFileDlg::SaveAs, wd.file("net/"), QString());
    QVERIFY(showActive(&dlg));
    // Another name is typed first, so the check proves that the click replaces the text and does
    // not merely fill an empty line.
    typeInto(dlg, "other");
    clickEntry(dlg.FileList, 0);
    QCOMPARE(dlg.lineEdit->text(), QString("Base"));
}

void TestFileDlg::refusedNames_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    for (int mode : {int(CFileDlg::SaveAs), int(CFileDlg::Copy)}) {
        const QString m = mode == CFileDlg::SaveAs ? "save-as " : "copy ";
        QTest::newRow(qPrintable(m + "dot")) << mode << ".";
        QTest::newRow(qPrintable(m + "dot dot")) << mode << "..";
        // Joined to "arxives/", this name would lead to the source file one level up; its bytes
        // are checked after the refusal.
        QTest::newRow(qPrintable(m + "slash")) << mode << "../arxivpot.xml";
        QTest::newRow(qPrintable(m + "subfolder")) << mode << "a/b.xml";
        QTest::newRow(qPrintable(m + "backslash")) << mode << "..\\x.xml";
        QTest::newRow(qPrintable(m + "blanks")) << mode << "   ";
    }
}

void TestFileDlg::refusedNames()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("arxivpot.xml", "archive");
    wd.write("arxives/old.xml", "old");
    CFileDlg dlg(nullptr);
    QSignalSpy spy(&dlg, &CFileDlg::signalFileDialogSelected);
    dlg.CreateList(mode, wd.file("arxives/"), wd.file("arxivpot.xml"));
    QVERIFY(showActive(&dlg));
    // With old.xml selected, a refused name must not fall back to the selected entry.
    clickEntry(dlg.FileList, 0);
    typeInto(dlg, name);
    clickButton(dlg.OKButt);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(rec.titles(), QStringList{"Ошибка"});
    QVERIFY(rec.texts().first().startsWith("Недопустимое имя файла"));
    // Nothing appeared or changed anywhere, and the user may type again.
    QCOMPARE(QDir(wd.file("arxives")).entryList(QDir::Files), QStringList{"old.xml"});
    QCOMPARE(wd.read("arxivpot.xml"), QByteArray("archive"));
    QVERIFY(!wd.exists("x.xml"));
    QVERIFY(dlg.isVisible());

    // An empty line with nothing chosen is simply no choice.
    rec.clear();
    const QRect r = dlg.FileList->visualItemRect(dlg.FileList->item(0));
    QTest::mouseClick(dlg.FileList->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    QVERIFY(dlg.FileList->selectedItems().isEmpty());
    // A line of blanks is refused as a bad name and keeps the dialog open, but an empty one with
    // no selection counts as no choice and hides it.
    dlg.lineEdit->clear();
    clickButton(dlg.OKButt);
    QCOMPARE(rec.texts(), QStringList{"Файл не выбран"});
    QCOMPARE(spy.count(), 0);
    QVERIFY(!dlg.isVisible());
}

void TestFileDlg::replacingAsksFirst_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("done");
    QTest::newRow("save-as, No") << int(CFileDlg::SaveAs) << int(Dialogs::No) << false;
    QTest::newRow("save-as, Yes") << int(CFileDlg::SaveAs) << int(Dialogs::Yes) << true;
    QTest::newRow("copy, No") << int(CFileDlg::Copy) << int(Dialogs::No) << false;
    QTest::newRow("copy, Yes") << int(CFileDlg::Copy) << int(Dialogs::Yes) << true;
}

void TestFileDlg::replacingAsksFirst()
{
    QFETCH(int, mode);
    QFETCH(int, answer);
    QFETCH(bool, done);
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("Sxema_base.xml", "new diagram");
    wd.write("sxema/Base", "old diagram");
    CFileDlg dlg(nullptr);
    QSignalSpy spy(&dlg, &CFileDlg::signalFileDialogSelected);
    dlg.CreateList(mode, wd.file("sxema/"), wd.file("Sxema_base.xml"));
    QVERIFY(showActive(&dlg));
    clickEntry(dlg.FileList, 0);
    // The click returns only after the question has been answered, so the answer must already be
    // waiting.
    rec.buttons.enqueue(answer);
    clickButton(dlg.OKButt);

    // Copy with Yes records two boxes, the question and then the report of success; the other
    // three rows record the question alone.
    QVERIFY(rec.dialogs.size() >= 1);
    // A reference is enough because no further box is raised while it is in use; another recorded
    // box could move the list's elements.
    const RecordedDialog& q = rec.dialogs.first();
    QCOMPARE(q.buttons, int(Dialogs::Yes | Dialogs::No));
    QCOMPARE(q.defaultButton, int(Dialogs::No));
    QVERIFY(q.text.contains("Base"));
    if (mode == CFileDlg::SaveAs) {
        QCOMPARE(spy.count(), done ? 1 : 0);
        QCOMPARE(rec.count(), 1);
    } else {
        QCOMPARE(spy.count(), 0);
        QCOMPARE(wd.read("sxema/Base"), QByteArray(done ? "new diagram" : "old diagram"));
        QCOMPARE(rec.texts().contains("Данные сохранены"), done);
    }
    // Declined: the dialog stays for another name.
    QCOMPARE(dlg.isVisible(), !done);
}

void TestFileDlg::copyWritesTargetAndReports()
{
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("arxivpot.xml", "losses");
    QDir(wd.path()).mkdir("arxives");
    CFileDlg dlg(nullptr);
    QSignalSpy spy(&dlg, &CFileDlg::signalFileDialogSelected);
    dlg.CreateList(CFileDlg::Copy, wd.file("arxives/"), wd.file("arxivpot.xml"));
    QVERIFY(showActive(&dlg));
    // Same name as the source, but another folder: a real copy.
    typeInto(dlg, "arxivpot.xml");
    clickButton(dlg.OKButt);
    QCOMPARE(wd.read("arxives/arxivpot.xml"), QByteArray("losses"));
    QCOMPARE(rec.texts(), QStringList{"Данные сохранены"});
    QCOMPARE(rec.titles(), QStringList{"Информация"});
    QCOMPARE(spy.count(), 0);
    QVERIFY(!dlg.isVisible());
}

void TestFileDlg::copyOntoItself_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("same spelling") << "";
    QTest::newRow("through a parent step") << "arxives/../";
    QTest::newRow("through a dot") << "./";
}

void TestFileDlg::copyOntoItself()
{
    QFETCH(QString, folder);
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("arxivpot.xml", "losses");
    QDir(wd.path()).mkdir("arxives");
    CFileDlg dlg(nullptr);
    // The folder is put straight after the work path, so "arxives/../" leads back to the source's
    // own folder under another spelling. Comparing the paths as plain text would miss it.
    dlg.CreateList(CFileDlg::Copy, wd.path() + folder, wd.file("arxivpot.xml"));
    QVERIFY(showActive(&dlg));
    typeInto(dlg, "arxivpot.xml");
    clickButton(dlg.OKButt);
    // The target exists, yet there is no question about replacing: the check for copying onto
    // itself has to come first.
    QCOMPARE(rec.texts(), QStringList{"Нельзя скопировать файл в себя"});
    QCOMPARE(rec.titles(), QStringList{"Ошибка"});
    QCOMPARE(wd.read("arxivpot.xml"), QByteArray("losses"));
    QVERIFY(!dlg.isVisible());
}

void TestFileDlg::failedCopyKeepsTarget()
{
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("Sxema_base.xml", "new diagram");
    wd.write("sxema/Base", "old diagram");
    CFileDlg dlg(nullptr);
    dlg.CreateList(CFileDlg::Copy, wd.file("sxema/"), wd.file("Sxema_base.xml"));
    QVERIFY(showActive(&dlg));
    typeInto(dlg, "Base");
    rec.buttons.enqueue(Dialogs::Yes);
    // Only paths ending in "/Base" fail. The hook is set just before the click and removed right
    // after it, so the later copies fail for their own reasons.
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("/Base"); });
    clickButton(dlg.OKButt);
    SafeFile::setFailHook(nullptr);
    QCOMPARE(wd.read("sxema/Base"), QByteArray("old diagram"));
    QVERIFY(!rec.texts().contains("Данные сохранены"));
    // The question about replacing is the first box, so the failure is looked for in the last one.
    QCOMPARE(rec.texts().last(), "Невозможно создать файл -" + wd.file("sxema/Base"));

    // A folder that is not there cannot take the copy either.
    rec.clear();
    dlg.CreateList(CFileDlg::Copy, wd.file("missing/"), wd.file("Sxema_base.xml"));
    QVERIFY(showActive(&dlg));
    typeInto(dlg, "copy.xml");
    clickButton(dlg.OKButt);
    QVERIFY(!wd.exists("missing/copy.xml"));
    QCOMPARE(rec.texts(), QStringList{"Невозможно создать файл -" + wd.file("missing/copy.xml")});

    // Nor can a source that is gone.
    rec.clear();
    QFile::remove(wd.file("Sxema_base.xml"));
    dlg.CreateList(CFileDlg::Copy, wd.file("sxema/"), wd.file("Sxema_base.xml"));
    QVERIFY(showActive(&dlg));
    typeInto(dlg, "fresh");
    clickButton(dlg.OKButt);
    QVERIFY(!wd.exists("sxema/fresh"));
    // The message names the missing source, not the target, and no empty target may be left
    // behind.
    QCOMPARE(rec.texts(), QStringList{"Отсутствует файл -" + wd.file("Sxema_base.xml")});
}

void TestFileDlg::deletion()
{
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("regim/b.xml", "b");
    wd.write("regim/A.xml", "a");
    CFileDelDlg dlg(wd.file("regim/"), nullptr);
    // Visible before showActive is called: the constructor shows the dialog by itself, with no
    // CreateList step.
    QVERIFY(dlg.isVisible());
    QVERIFY(showActive(&dlg));
    QCOMPARE(dlg.windowTitle(), QString("Удаление файлов"));
    QCOMPARE(dlg.entries(), (QStringList{"A.xml", "b.xml"}));

    // No: nothing happens and the dialog stays.
    clickEntry(dlg.FileList, 1);
    // No answer is queued for this click, and the checks below expect that to count as No.
    clickButton(dlg.OKButt);
    QCOMPARE(rec.count(), 1);
    // Taken as a copy because the second OK click below records another box, which could leave a
    // reference dangling.
    const RecordedDialog q = rec.dialogs.first();
    // The question names the file it is about to delete.
    QCOMPARE(q.text, QString("Удаление b.xml"));
    QCOMPARE(q.title, QString("Удалить данные?"));
    QCOMPARE(q.buttons, int(Dialogs::Yes | Dialogs::No));
    QCOMPARE(q.defaultButton, int(Dialogs::No));
    QCOMPARE(q.fontFamily, QString("Arial"));
    QCOMPARE(q.fontPointSize, 12);
    QVERIFY(q.bold);
    QVERIFY(wd.exists("regim/b.xml"));
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.FileList->count(), 2);

    // Yes: the chosen file goes and the dialog hides.
    rec.buttons.enqueue(Dialogs::Yes);
    // b.xml is still selected from the first click, so OK can be pressed again without choosing
    // anew.
    clickButton(dlg.OKButt);
    QVERIFY(!wd.exists("regim/b.xml"));
    QVERIFY(wd.exists("regim/A.xml"));
    QVERIFY(!dlg.isVisible());
    // One question for each OK click: a successful deletion adds no box of its own.
    QCOMPARE(rec.count(), 1 + 1);
}

void TestFileDlg::deletionWithoutChoice_data()
{
    QTest::addColumn<bool>("active");
    // Without activation the list has not been given the focus, so this row covers a dialog whose
    // list was never entered.
    QTest::newRow("list never focused") << false;
    QTest::newRow("active, focus in the list") << true;
}

void TestFileDlg::deletionWithoutChoice()
{
    QFETCH(bool, active);
    TestWorkDir wd;
    DialogRecorder rec;
    wd.write("net/Base", "a");
    wd.write("net/other", "b");
    CFileDelDlg dlg(wd.file("net/"), nullptr);
    if (active)
        QVERIFY(showActive(&dlg));
    // Nothing chosen: said before any question, and nothing deleted even if
    // a Yes were waiting.
    rec.buttons.enqueue(Dialogs::Yes);
    clickButton(dlg.OKButt);
    // A single recorded text shows that the waiting Yes was not used: the dialog stopped before
    // asking.
    QCOMPARE(rec.texts(), QStringList{"Файл не выбран"});
    QCOMPARE(rec.titles(), QStringList{QString()});
    QVERIFY(wd.exists("net/Base"));
    QVERIFY(wd.exists("net/other"));
}

// The Q_OBJECT class is declared in this source file, so its moc output has to be included here,
// after the class; without it the meta-object code would be missing at link time.
VELMOR_TEST_MAIN_GUI(TestFileDlg)
#include "tst_filedlg.moc"
