/*
 * Drives the file commands of the main window as a user would and checks what they leave on disk:
 * saving, loading, copying, deleting, importing and converting networks, loss archives and
 * diagrams. A test fills a temporary work folder, builds a Velmor window over it, queues answers
 * in a DialogRecorder, presses a control and finishes the command in the shared file chooser or
 * the deletion dialog. The queue is consumed in order, so answers must be queued before the
 * control that asks for them, and a question with no queued answer gets No. Results are read from
 * three places: the recorded boxes, the state of the window and the bytes of the files. Where a
 * command must do nothing, the whole folder is compared before and after.
 */
#include "arxivkinds.h"
#include "cdlgarxiv.h"
#include "cdlgregim.h"
#include "cfiledeldlg.h"
#include "cfiledlg.h"
#include "helper_app.h"
#include "listpick.h"
#include "lossarchive.h"
#include "safefile.h"
#include "tablecells.h"
#include "tablestore.h"
#include "ui_velmor.h"
#include "velmor.h"
#include "vocabulary.h"

#include <QLabel>
#include <QtTest>

namespace {

// Base names without extension; workDir adds ".xml" to both the fixture and the working file.
const QStringList workTables = {"uzl", "vtv", "kat_lin", "kat_tr", "korona", "region"};

// Picks a listed name in the shared chooser and presses OK.
void choose(Velmor& w, const QString& name)
{
    // The dialog is looked up by object name and must be open already, so the command that shows
    // it has to be pressed first. The row comes from entries(), which is why a name the chooser
    // does not list fails here with that name in the message, before anything is clicked.
    CFileDlg* dlg = w.findChild<CFileDlg*>("FileDlg");
    QVERIFY(dlg && dlg->isVisible());
    QVERIFY(showActive(dlg));
    const int row = dlg->entries().indexOf(name);
    QVERIFY2(row >= 0, qPrintable(name + " not listed"));
    clickEntry(dlg->FileList, row);
    clickButton(dlg->OKButt);
}

// Types a name into the open chooser and presses OK. The line is cleared first because the chooser
// can put a listed name there by itself, and the keys would otherwise be added to that name.
void typeName(Velmor& w, const QString& name)
{
    CFileDlg* dlg = w.findChild<CFileDlg*>("FileDlg");
    QVERIFY(dlg && dlg->isVisible());
    QVERIFY(showActive(dlg));
    dlg->lineEdit->clear();
    QTest::keyClicks(dlg->lineEdit, name);
    clickButton(dlg->OKButt);
}

// Reads the node table back from disk, not from the window, so it shows what a command really
// stored. The first field of each row is taken, in file order; a row without fields gives an empty
// string. Comparing two results therefore checks the order of the nodes as well as their numbers.
QStringList nodeNumbers()
{
    QStringList out;
    for (const QStringList& row : ReadShablonXML("uzl", attrUzl, "Node"))
        out << row.value(0);
    return out;
}

// Gives the folder a complete set of working tables. It is called before the window is built in
// the tests that need a current network.
void workDir(TestWorkDir& wd)
{
    for (const QString& t : workTables)
        QVERIFY(wd.copyFixture("netfile/work/" + t + ".xml", t + ".xml"));
}

// The work tables, an archive, a diagram and two networks in folder to pick
// from, "Base" and "other".
void filesToChooseFrom(TestWorkDir& wd, const QString& folder)
{
    // Both names go into the folder the tested command lists, whatever its kind, so the same two
    // entries exist for networks, archives and diagrams. Tests that only pick or cancel never get
    // as far as reading them, so a network file under an archive folder does no harm.
    workDir(wd);
    QVERIFY(wd.copyFixture("archive/arxivpot.xml", "arxivpot.xml"));
    QVERIFY(wd.copyFixture("sxema/Sxema_base.xml", "Sxema_base.xml"));
    QVERIFY(wd.copyFixture("netfile/other.xml", folder + "/Base"));
    QVERIFY(wd.copyFixture("netfile/other.xml", folder + "/other"));
}

// Presses control, saying Yes to the question of a command that opens the
// chooser and keeping one more Yes for any question that must not come; dlg is
// the chooser, or else the deletion dialog, shown and active.
void openChooser(Velmor& w, DialogRecorder& rec, const QString& control, bool chooser,
                 QWidget*& dlg)
{
    // Drops whatever was recorded or queued while the window was being built, so later counts
    // start from this command.
    rec.clear();
    if (chooser)
        rec.buttons.enqueue(Dialogs::Yes);
    // With chooser set two Yes answers are now queued and the command's own question takes the
    // first. The second stays behind: if an unexpected question came, it would be agreed to, and
    // the change would show in both the box count and the folder snapshot. For a deletion dialog
    // this spare Yes is the only one.
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, control);
    // The two dialogs have different classes, so the result is handed back as a plain QWidget and
    // callers find the inner controls by object name. dlg can be null when the check below fails.
    dlg = chooser ? static_cast<QWidget*>(w.fileDlg()) : w.findChild<CFileDelDlg*>("CFileDelDlg");
    QVERIFY(dlg && dlg->isVisible());
    QVERIFY(showActive(dlg));
}

// Maps the full path of each file under the work folder, subfolders included, to its bytes.
// Comparing two maps catches changed, added and removed files alike. Folders are not entries, so a
// new empty folder goes unnoticed, and so do hidden files, which QDir::Files alone does not list.
QMap<QString, QByteArray> snapshot(const TestWorkDir& wd)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(wd.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        // The path is cut to the part after the work folder because read() takes names relative to
        // it, while the key stays absolute and can be looked up with wd.file().
        files.insert(p, wd.read(p.mid(wd.path().size())));
    }
    return files;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot with a "_data" partner once for each of its
// rows. The tests share no state of their own: each builds its folder, recorder and window as
// locals. The folder is declared before the window, so it is destroyed after it and the window
// never outlives the files it works on.
class TestFileCommands : public QObject {
    Q_OBJECT
private slots:
    // Called by Qt Test before each test function and each data row, so none starts with a write
    // failure left switched on by another.
    void init() { SafeFile::setFailHook(nullptr); }
    void networkSavedAndLoadedBack();
    void failedNetworkLoadKeepsModel();
    void lookAlikeNetworkNotLoaded();
    void declinedCommandsChangeNothing_data();
    void declinedCommandsChangeNothing();
    void savingOntoExistingNameAsks_data();
    void savingOntoExistingNameAsks();
    void archiveCopyAndChooserPlace();
    void loadArchiveOrDiagram_data();
    void loadArchiveOrDiagram();
    void reportReachesOnlyItsRequest();
    void deletionAsksFirst_data();
    void deletionAsksFirst();
    void nothingChosenNothingDone_data();
    void nothingChosenNothingDone();
    void emptyModel();
    void importCards();
    void conversionKeepsDiagramWithoutCoordinates_data();
    void conversionKeepsDiagramWithoutCoordinates();
    void conversionAsksBeforeReplacingDiagram();
    void escapeChoosesNothing_data();
    void escapeChoosesNothing();
    void emptyArchiveTakesFirstRecord();
    void unreadableRecordsThroughArchiveCommands_data();
    void unreadableRecordsThroughArchiveCommands();
    void foreignFileNotLoadedAsArchive();
};

void TestFileCommands::networkSavedAndLoadedBack()
{
    TestWorkDir wd;
    workDir(wd);
    DialogRecorder rec;
    Velmor w;
    // Remembered now, while the fixture tables are still in place, to be compared at the end after
    // a save, a load of another network and a load back. An empty list would make that comparison
    // prove nothing, hence the check that follows.
    const QStringList nodes = nodeNumbers();
    QVERIFY(!nodes.isEmpty());
    QVERIFY(wd.copyFixture("netfile/other.xml", "net/other"));
    rec.clear();

    // Answers the command's confirmation; without it the default No would stop the command before
    // the chooser opens.
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, "Model_Save");
    CFileDlg* dlg = w.fileDlg();
    QCOMPARE(rec.texts(), QStringList{"Сохранить текущую модель сети?"});
    QCOMPARE(rec.titles(), QStringList{"Сохранение модели сети"});
    QCOMPARE(rec.dialogs.first().defaultButton, int(Dialogs::No));
    QVERIFY(dlg->isVisible());
    QCOMPARE(dlg->mode(), int(CFileDlg::SaveAs));
    QCOMPARE(dlg->folder(), wd.file("net/"));
    QCOMPARE(dlg->pos(), QPoint(400, 200));
    typeName(w, "Base");
    QVERIFY(!dlg->isVisible());
    // Stored as typed, no extension, no message of its own.
    QVERIFY(wd.exists("net/Base"));
    QVERIFY(wd.read("net/Base").contains("<Net "));
    QCOMPARE(rec.count(), 1);

    // Another network replaces the working tables, and the settings say so.
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, "Model_Load");
    QCOMPARE(rec.texts(), QStringList{"Текущая модель сети будет заменена новой. Продолжить?"});
    QCOMPARE(rec.titles(), QStringList{"Загрузка новой модели сети"});
    QCOMPARE(dlg->mode(), int(CFileDlg::Load));
    // The file just saved is listed next to the one copied in earlier, so the chooser reads its
    // folder again when it opens.
    QCOMPARE(dlg->entries(), (QStringList{"Base", "other"}));
    choose(w, "other");
    QVERIFY(!dlg->isVisible());
    // 7 and 8 are the nodes of other.xml, so the working table on disk has been replaced, not only
    // the name in the window.
    QCOMPARE(nodeNumbers(), (QStringList{"7", "8"}));
    // The file has no corona lines: that table is kept, with its warning;
    // its attribute of no column is named.
    QCOMPARE(rec.texts().mid(1),
             (QStringList{"Неизвестный атрибут в файле net/other: узел 7, атрибут unknown = \"x\"\n"
                          "Всего неизвестных атрибутов: 1 (подробности в task.log)\n"
                          "Эти атрибуты не прочитаны",
                          "Пустая таблица -korona", "Загружена новая модель сети",
                          "Настроечные параметры сохранены"}));
    // Index 3 counts from the question: 0 is the confirmation, 1 the unknown attribute, 2 the
    // empty corona table and 3 the box that reports the loaded network.
    QCOMPARE(rec.titles().at(3), QString("Информация"));
    QCOMPARE(w.model(), QString("other"));
    QVERIFY(elementAttributes(wd.read("taskparam.xml"), "Params").contains("Model=other"));
    QVERIFY(w.statusLabel()->text().endsWith("Модель сети  other"));

    // The way back: loading "Base" must restore the node list taken before the save, which shows
    // that the saved file carries the network and not just the right root element.
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, "Model_Load");
    choose(w, "Base");
    QCOMPARE(nodeNumbers(), nodes);
    QCOMPARE(w.model(), QString("Base"));
}

void TestFileCommands::failedNetworkLoadKeepsModel()
{
    TestWorkDir wd;
    workDir(wd);
    // Written before the window is built, so the window starts with the model name "base" and a
    // failed load has a name to keep.
    wd.write("taskparam.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TaskTool>\n"
                              "  <Params period=\"3\" year=\"2024\" Model=\"base\"/>\n</TaskTool>\n");
    QVERIFY(wd.copyFixture("netfile/cut.xml", "net/cut"));
    DialogRecorder rec;
    Velmor w;
    // Taken after the window is built, so files it may write on start are not counted as changes
    // of the load.
    const QMap<QString, QByteArray> before = snapshot(wd);
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, "Model_Load");
    choose(w, "cut");
    // Only the damage message follows the question, and it gives the full path of the chosen file.
    // The snapshot below covers the settings and the working tables together, so a load that
    // replaced some tables before noticing the damage would fail here.
    QCOMPARE(rec.texts().mid(1), QStringList{"Файл поврежден -" + wd.file("net/cut")});
    QCOMPARE(w.model(), QString("base"));
    QCOMPARE(snapshot(wd), before);
    QVERIFY(w.statusLabel()->text().endsWith("Модель сети  base"));
}

// A look-alike of a column in the network file ("Х" in Cyrillic for "X")
// refuses the load through the window: the box names it, no working file
// changes, the model stays the old one and its message does not come.
void TestFileCommands::lookAlikeNetworkNotLoaded()
{
    TestWorkDir wd;
    workDir(wd);
    wd.write("taskparam.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TaskTool>\n"
                              "  <Params period=\"3\" year=\"2024\" Model=\"base\"/>\n</TaskTool>\n");
    QByteArray net = fixtureBytes("netfile/other.xml");
    // Guards the replacement below: if the fixture no longer held this text, replace() would do
    // nothing and the test would load an ordinary network.
    QVERIFY(net.contains("X=\"3\""));
    // The bytes d0 a5 are the UTF-8 form of the Cyrillic letter, so the file stays valid UTF-8 and
    // well-formed XML and only the attribute name differs. The hex escape ends by itself at "=",
    // which is no hex digit.
    net.replace("X=\"3\"", "\xd0\xa5=\"3\"");
    QVERIFY(wd.write("net/n", net));
    DialogRecorder rec;
    Velmor w;
    QMap<QString, QByteArray> before = snapshot(wd);
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, "Model_Load");
    choose(w, "n");
    // The question and one box. All findings share that box, one to a line, so it is split at the
    // line breaks: the look-alike, which also names the column it resembles, comes first, and the
    // last line gives the refusal.
    QCOMPARE(rec.count(), 2);
    const QStringList box = rec.texts().value(1).split('\n');
    QCOMPARE(box.value(0),
             QString("Неизвестный атрибут в файле net/n: ветвь 70, атрибут Х = \"3\" (возможно, столбец X)"));
    QCOMPARE(box.value(1), QString("Неизвестный атрибут в файле net/n: узел 7, атрибут unknown = \"x\""));
    QCOMPARE(box.last(), QString("Сеть не загружена"));
    QCOMPARE(w.model(), QString("base"));
    QVERIFY(w.statusLabel()->text().endsWith("Модель сети  base"));
    QMap<QString, QByteArray> after = snapshot(wd);
    const QString log = wd.file("task.log");
    // The log is the one file that is meant to change. take() returns its text and also removes it
    // from the map, so the comparison below covers everything else and still fails if any other
    // file was touched.
    QVERIFY(QString::fromUtf8(after.take(log)).contains("атрибут Х = \"3\""));
    QCOMPARE(after, before);
}

void TestFileCommands::declinedCommandsChangeNothing_data()
{
    // One row for each command that asks before it acts, with the exact text and title of its
    // question. Three of them share the text about replacing the network, so the title is what
    // tells the empty network apart from the two loads.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("save network") << "Model_Save" << "Сохранить текущую модель сети?"
                                  << "Сохранение модели сети";
    QTest::newRow("load network") << "Model_Load"
                                  << "Текущая модель сети будет заменена новой. Продолжить?"
                                  << "Загрузка новой модели сети";
    QTest::newRow("empty network") << "Model_View"
                                   << "Текущая модель сети будет заменена новой. Продолжить?"
                                   << "Создание пустой модели сети";
    QTest::newRow("save archive") << "Model_Save_A" << "Сохранить текущий архив?"
                                  << "Сохранение архива потерь";
    QTest::newRow("load archive") << "Model_Load_A"
                                  << "Текущий архив потерь будет заменен новым. Продолжить?"
                                  << "Загрузка нового архива потерь";
    QTest::newRow("load diagram") << "Sx_Load"
                                  << "Текущая модель сети будет заменена новой. Продолжить?"
                                  << "Загрузка новой модели сети";
    QTest::newRow("card import")
        << "Read_CDU" << "Текущая модель сети будет заменена информацией из формата ЦДУ. Продолжить?"
        << "Загрузка из формата ЦДУ";
}

void TestFileCommands::declinedCommandsChangeNothing()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QString, title);
    TestWorkDir wd;
    workDir(wd);
    // The commands get real files to work on, so an unchanged folder is due to the answer No and
    // not to having nothing to load. The empty network is taken from the demo folder, outside the
    // fixtures.
    QVERIFY(wd.copyFixture("../../demo/net/empty.xml", "net/empty.xml"));
    QVERIFY(wd.copyFixture("archive/arxivpot.xml", "arxives/a.xml"));
    QVERIFY(wd.copyFixture("sxema/Sxema_base.xml", "sxema/s.xml"));
    DialogRecorder rec;
    Velmor w;
    const QMap<QString, QByteArray> before = snapshot(wd);
    rec.clear();
    pressControl(w, control); // No is the default answer
    // One message box, and one dialog in all: a file dialog would raise the second number but not
    // the first. The buttons and the default are checked too, since a question whose default were
    // Yes could be confirmed by a stray Enter.
    QCOMPARE(rec.count("box"), 1);
    QCOMPARE(rec.dialogs.size(), 1);
    QCOMPARE(rec.texts(), QStringList{text});
    QCOMPARE(rec.titles(), QStringList{title});
    QCOMPARE(rec.dialogs.first().buttons, int(Dialogs::Yes | Dialogs::No));
    QCOMPARE(rec.dialogs.first().defaultButton, int(Dialogs::No));
    QVERIFY(!w.fileDlg()->isVisible());
    QCOMPARE(snapshot(wd), before);
}

void TestFileCommands::savingOntoExistingNameAsks_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("confirmed"); // the command asks first
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("source"); // the file a copy is made of
    QTest::addColumn<int>("answer");
    // Two answers for three commands give six rows. The source is empty for the network because it
    // is written out from the working tables, so there is no single file to compare the result
    // with.
    for (int answer : {int(Dialogs::No), int(Dialogs::Yes)}) {
        const QString a = answer == Dialogs::Yes ? ", replaced" : ", kept";
        QTest::newRow(qPrintable("network" + a)) << "Model_Save" << true << "net" << "" << answer;
        QTest::newRow(qPrintable("archive" + a))
            << "Model_Save_A" << true << "arxives" << "arxivpot.xml" << answer;
        QTest::newRow(qPrintable("diagram" + a))
            << "Sx_Save" << false << "sxema" << "Sxema_base.xml" << answer;
    }
}

void TestFileCommands::savingOntoExistingNameAsks()
{
    QFETCH(QString, control);
    QFETCH(bool, confirmed);
    QFETCH(QString, folder);
    QFETCH(QString, source);
    QFETCH(int, answer);
    TestWorkDir wd;
    workDir(wd);
    QVERIFY(wd.copyFixture("archive/arxivpot.xml", "arxivpot.xml"));
    QVERIFY(wd.copyFixture("sxema/Sxema_base.xml", "Sxema_base.xml"));
    DialogRecorder rec;
    Velmor w;
    // The only file in the folder, so it is the first listed name and stands in the name line. Its
    // content is neither a network nor an archive, which makes any overwriting visible.
    wd.write(folder + "/Keep", "kept copy");
    rec.clear();
    // The order matters: a command that asks first takes the Yes, and the row's answer is left for
    // the question about the existing name. Queued the other way round, the No rows would stop at
    // the confirmation.
    if (confirmed)
        rec.buttons.enqueue(Dialogs::Yes);
    rec.buttons.enqueue(answer);
    pressControl(w, control);
    QCOMPARE(w.fileDlg()->folder(), wd.file(folder + "/"));
    // The first listed name stands in the name line already.
    QVERIFY(showActive(w.fileDlg()));
    clickButton(w.fileDlg()->OKButt);

    // The question about the existing name is the second box after a confirmation and the first
    // one for the diagram, which has none.
    const RecordedDialog& q = rec.dialogs.at(confirmed ? 1 : 0);
    QVERIFY(q.text.contains("Keep"));
    QCOMPARE(q.defaultButton, int(Dialogs::No));
    const QByteArray now = wd.read(folder + "/Keep");
    // After No the old bytes stay and the chooser remains open, so the user can give another name.
    // After Yes the network is recognised by its root element, while archive and diagram must
    // equal their working file byte for byte.
    if (answer == Dialogs::No) {
        QCOMPARE(now, QByteArray("kept copy"));
        QVERIFY(w.fileDlg()->isVisible());
    } else if (source.isEmpty()) {
        QVERIFY(now.contains("<Net "));
    } else {
        QCOMPARE(now, wd.read(source));
    }
}

void TestFileCommands::archiveCopyAndChooserPlace()
{
    TestWorkDir wd;
    QVERIFY(wd.copyFixture("archive/arxivpot.xml", "arxivpot.xml"));
    wd.write("Sxema_base.xml", "<OS_sxemes/>");
    DialogRecorder rec;
    Velmor w;
    CFileDlg* dlg = w.fileDlg();
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, "Model_Save_A");
    QCOMPARE(dlg->mode(), int(CFileDlg::Copy));
    QCOMPARE(dlg->pos(), QPoint(400, 200));
    // Watches the signal that reports a selection. In Copy mode the file is copied without it, so
    // the count stays 0 and no load or save handler can react to the chosen name.
    QSignalSpy spy(dlg, &CFileDlg::signalFileDialogSelected);
    // The same name as the working archive lies in another folder.
    typeName(w, "arxivpot.xml");
    QCOMPARE(wd.read("arxives/arxivpot.xml"), wd.read("arxivpot.xml"));
    QCOMPARE(rec.texts().last(), QString("Данные сохранены"));
    QCOMPARE(spy.count(), 0);

    // The diagram copy shows the chooser where it was left.
    dlg->move(30, 40);
    // No answer is queued because the diagram copy asks nothing before the chooser. The place 30,
    // 40 differs from 400, 200, so a chooser moved back to its usual place would be noticed here;
    // the load further down does move it back.
    pressControl(w, "Sx_Save");
    QCOMPARE(dlg->pos(), QPoint(30, 40));
    QCOMPARE(dlg->mode(), int(CFileDlg::Copy));
    typeName(w, "Base");
    QCOMPARE(wd.read("sxema/Base"), QByteArray("<OS_sxemes/>"));
    // And the copy is listed when a diagram is loaded.
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, "Sx_Load");
    QCOMPARE(dlg->entries(), QStringList{"Base"});
    QCOMPARE(dlg->pos(), QPoint(400, 200));
}

void TestFileCommands::loadArchiveOrDiagram_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("good");
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<QString>("done");
    // "", "missing", "damaged", "empty", "blank", "unwritable", "not a number"
    QTest::addColumn<QString>("fault");
    // Five faults for two kinds give ten rows, and the two rows added below exist for the archive
    // only. The "damaged" column also holds the file for "not a number", which is well-formed but
    // has a value that cannot be read.
    const QStringList faults = {"", "missing", "damaged", "empty", "unwritable"};
    for (const QString& f : faults) {
        const QString tag = f.isEmpty() ? QString("loaded") : f;
        QTest::newRow(qPrintable("archive " + tag))
            << "Model_Load_A" << "arxives" << "arxivpot.xml" << "archive/arxivpot.xml"
            << "archive/arxivpot_cut.xml" << "Загружен новый архив" << f;
        QTest::newRow(qPrintable("diagram " + tag))
            << "Sx_Load" << "sxema" << "Sxema_base.xml" << "sxema/Sxema_base.xml"
            << "sxema/cut.xml" << "Загружен новая схема" << f;
    }
    // A copy with no record is an empty archive, as the program saves one.
    QTest::newRow("archive blank") << "Model_Load_A" << "arxives" << "arxivpot.xml"
                                   << "archive/arxivpot.xml" << "archive/arxivpot_cut.xml"
                                   << "Загружен новый архив" << "blank";
    QTest::newRow("archive not a number")
        << "Model_Load_A" << "arxives" << "arxivpot.xml" << "archive/arxivpot.xml"
        << "archive/arxivpot_huge.xml" << "Загружен новый архив" << "not a number";
}

void TestFileCommands::loadArchiveOrDiagram()
{
    QFETCH(QString, control);
    QFETCH(QString, folder);
    QFETCH(QString, target);
    QFETCH(QString, good);
    QFETCH(QString, damaged);
    QFETCH(QString, done);
    QFETCH(QString, fault);
    TestWorkDir wd;
    DialogRecorder rec;
    Velmor w;
    // A recognisable old content for the working file. It is equal to none of the files to be
    // loaded, so the checks can tell a kept file from a replaced one.
    const QByteArray old = "<?xml version=\"1.0\"?>\n<Old/>\n";
    wd.write(target, old);
    const QString chosen = folder + "/copy.xml";
    if (fault == "damaged" || fault == "not a number")
        QVERIFY(wd.copyFixture(damaged, chosen));
    else if (fault == "empty")
        wd.write(chosen, QByteArray());
    else if (fault == "blank")
        wd.write(chosen, QByteArray("\n"));
    else
        QVERIFY(wd.copyFixture(good, chosen));
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, control);
    QCOMPARE(w.fileDlg()->folder(), wd.file(folder + "/"));
    // Removed only after the chooser has listed it, so the name can still be picked and the load
    // itself meets the missing file.
    if (fault == "missing")
        QVERIFY(QFile::remove(wd.file(chosen)));
    // Fails writing for the working file alone. The lambda refers to wd and target of this run, so
    // the hook must be cleared before they go out of scope, which is done right after the choice.
    if (fault == "unwritable")
        SafeFile::setFailHook([&](const QString& p) { return p == wd.file(target); });
    choose(w, "copy.xml");
    SafeFile::setFailHook(nullptr);
    QVERIFY(!w.fileDlg()->isVisible());

    const QStringList said = rec.texts().mid(1);
    // A record that cannot be read comes in as it stands, named by its period.
    if (fault == "not a number") {
        QCOMPARE(wd.read(target), wd.read(chosen));
        QCOMPARE(said, (QStringList{done, "Записи архива, которые не удалось прочитать, загружены "
                                          "без изменений и показаны серым: Март 2023 г. ("
                                              + TaskDescr[0] + ")"}));
        return;
    }
    QCOMPARE(said.size(), 1);
    // The same fault ends differently for the two kinds. For "archive empty" this is true: the
    // empty file is copied and success is reported. For "diagram empty" it is false, so the run
    // goes on to the last branch below and expects the file to be called damaged and the old
    // diagram kept.
    const bool emptyArchive = target == "arxivpot.xml" && (fault == "empty" || fault == "blank");
    if (fault.isEmpty() || emptyArchive) {
        QCOMPARE(wd.read(target), wd.read(chosen));
        QCOMPARE(said.first(), done);
        QCOMPARE(rec.titles().at(1), QString("Информация"));
        return;
    }
    // The working file stays whole and no success is claimed.
    QCOMPARE(wd.read(target), old);
    if (fault == "missing") {
        QCOMPARE(said.first(), "Отсутствует файл -" + wd.file(chosen));
        QCOMPARE(rec.titles().at(1), QString("Предупреждение"));
    } else if (fault == "unwritable") {
        // A failed write names the working file, whereas a missing or damaged copy is named by its
        // own path, so the user can see which of the two files is at fault.
        QCOMPARE(said.first(), "Невозможно создать файл -" + wd.file(target));
        QCOMPARE(rec.titles().at(1), QString("Ошибка"));
    } else {
        QVERIFY2(said.first().startsWith("Файл поврежден"), qPrintable(said.first()));
        QVERIFY(said.first().endsWith(wd.file(chosen)));
        QCOMPARE(rec.titles().at(1), QString("Ошибка"));
    }
}

void TestFileCommands::reportReachesOnlyItsRequest()
{
    TestWorkDir wd;
    workDir(wd);
    QVERIFY(wd.copyFixture("netfile/other.xml", "net/other"));
    QVERIFY(wd.copyFixture("regim/regim.xml", "regim/r1.xml"));
    DialogRecorder rec;
    Velmor w;
    const QStringList nodes = nodeNumbers();
    CFileDlg* dlg = w.fileDlg();

    // A network request left without a choice does not catch the regime.
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, "Model_Load");
    // Hides the chooser without a choice, which leaves the network request unanswered. The regime
    // chosen next through the same chooser must not be delivered to it.
    dlg->hide();
    rec.clear();
    pressControl(w, "Reg_Arxiv");
    choose(w, "r1.xml");
    QCOMPARE(nodeNumbers(), nodes);
    QVERIFY(!rec.texts().contains("Загружена новая модель сети"));
    QVERIFY(w.m_pDlgRegimArx);
    QCOMPARE(w.model(), QString());
    // The pointer turns null by itself when the window is deleted. It has to be null from here on,
    // because the last check of this test takes a set pointer as proof that the network was also
    // opened as a regime.
    delete w.m_pDlgRegimArx;
    QVERIFY(!w.m_pDlgRegimArx);

    // A regime request left without a choice does not catch the network;
    // repeating the network request still loads it once.
    pressControl(w, "Reg_Arxiv");
    dlg->hide();
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, "Model_Load");
    // Two requests, one choice. If each request added its own receiver for the chooser's answer,
    // the network would be loaded twice and both messages would come twice, so they are counted
    // and not just looked for.
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, "Model_Load");
    choose(w, "other");
    QCOMPARE(nodeNumbers(), (QStringList{"7", "8"}));
    QCOMPARE(rec.texts().count("Загружена новая модель сети"), 1);
    QCOMPARE(rec.texts().count("Настроечные параметры сохранены"), 1);
    QVERIFY(!w.m_pDlgRegimArx);
}

void TestFileCommands::deletionAsksFirst_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("answer");
    QTest::newRow("network, No") << "Model_Del" << "net" << int(Dialogs::No);
    QTest::newRow("network, Yes") << "Model_Del" << "net" << int(Dialogs::Yes);
    QTest::newRow("diagram, No") << "Sx_Del" << "sxema" << int(Dialogs::No);
    QTest::newRow("diagram, Yes") << "Sx_Del" << "sxema" << int(Dialogs::Yes);
}

void TestFileCommands::deletionAsksFirst()
{
    QFETCH(QString, control);
    QFETCH(QString, folder);
    QFETCH(int, answer);
    TestWorkDir wd;
    DialogRecorder rec;
    Velmor w;
    // Written after the window is built; that they are listed shows the dialog reads the folder
    // when it opens.
    wd.write(folder + "/a", "a");
    wd.write(folder + "/b", "b");
    rec.clear();
    pressControl(w, control);
    // Unlike the load commands, deletion opens its dialog at once and asks only when OK is
    // pressed, when the name is known and can stand in the question.
    QCOMPARE(rec.count(), 0);
    CFileDelDlg* del = w.findChild<CFileDelDlg*>("CFileDelDlg");
    QVERIFY(del && del->isVisible());
    QVERIFY(showActive(del));
    QCOMPARE(del->entries(), (QStringList{"a", "b"}));
    clickEntry(del->FileList, 1);
    rec.buttons.enqueue(answer);
    clickButton(del->OKButt);
    QCOMPARE(rec.count(), 1);
    QCOMPARE(rec.texts(), QStringList{"Удаление b"});
    QCOMPARE(rec.dialogs.first().defaultButton, int(Dialogs::No));
    QVERIFY(wd.exists(folder + "/a"));
    // For No both sides are true: the file exists and the dialog stays open for another choice.
    // For Yes the file is gone and the dialog closed. The neighbour "a" must survive in both
    // cases.
    QCOMPARE(wd.exists(folder + "/b"), answer == Dialogs::No);
    QCOMPARE(del->isVisible(), answer == Dialogs::No);
}

void TestFileCommands::nothingChosenNothingDone_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("network load") << "Model_Load" << "net" << true;
    QTest::newRow("archive load") << "Model_Load_A" << "arxives" << true;
    QTest::newRow("diagram load") << "Sx_Load" << "sxema" << true;
    QTest::newRow("network deletion") << "Model_Del" << "net" << false;
    QTest::newRow("diagram deletion") << "Sx_Del" << "sxema" << false;
}

// The user opens the chooser and presses OK without picking a name: the
// first file of the folder is not taken for a choice.
void TestFileCommands::nothingChosenNothingDone()
{
    QFETCH(QString, control);
    QFETCH(QString, folder);
    QFETCH(bool, confirmed);
    TestWorkDir wd;
    filesToChooseFrom(wd, folder);
    DialogRecorder rec;
    Velmor w;
    // The window is shown and active first, because the dialogs opened from it get real clicks and
    // keys.
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QMap<QString, QByteArray> before = snapshot(wd);
    QWidget* dlg = nullptr;
    openChooser(w, rec, control, confirmed, dlg);
    // A failed QVERIFY inside a helper returns from the helper only, and dlg may then be null. The
    // test has to stop itself before using it.
    if (QTest::currentTestFailed())
        return;
    clickButton(dlg->findChild<QPushButton*>("OKButt"));

    QCOMPARE(rec.texts().last(), QString("Файл не выбран"));
    QCOMPARE(rec.titles().last(), QString());
    // A load gives two boxes, its question and "Файл не выбран"; a deletion gives only the latter.
    // One more box would mean that the spare Yes had answered a question about a file nobody
    // picked.
    QCOMPARE(rec.count(), confirmed ? 2 : 1);
    QCOMPARE(snapshot(wd), before);
    QCOMPARE(w.model(), QString());
}

void TestFileCommands::emptyModel()
{
    TestWorkDir wd;
    workDir(wd);
    QVERIFY(wd.copyFixture("../../demo/net/empty.xml", "net/empty.xml"));
    wd.write("taskparam.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TaskTool>\n"
                              "  <Params year=\"2024\" Model=\"base\"/>\n</TaskTool>\n");
    DialogRecorder rec;
    Velmor w;
    const QByteArray settings = wd.read("taskparam.xml");
    // Makes sure the start network is not already the empty one, whose nodes are 1 and 2;
    // otherwise the check after the command would pass without any work done.
    QVERIFY(nodeNumbers() != (QStringList{"1", "2"}));
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, "Model_View");
    QCOMPARE(nodeNumbers(), (QStringList{"1", "2"}));
    QCOMPARE(rec.count(), 1);
    // An empty network replaces the working tables but, unlike a loaded one, changes neither the
    // model name nor the settings file, and it reports nothing beyond the question.
    QCOMPARE(w.model(), QString("base"));
    QCOMPARE(wd.read("taskparam.xml"), settings);
}

void TestFileCommands::importCards()
{
    TestWorkDir wd;
    workDir(wd);
    // These two catalogues take the place of the ones workDir copied, so the import works with
    // tables that belong to its card file.
    QVERIFY(wd.copyFixture("cdu/kat_lin.xml", "kat_lin.xml"));
    QVERIFY(wd.copyFixture("cdu/kat_tr.xml", "kat_tr.xml"));
    DialogRecorder rec;
    Velmor w;
    const QByteArray uzl = wd.read("uzl.xml");
    // Calls the slot by name to get its return value, which pressing the control would not give. A
    // slot that could not be called yields -2, and one that left the result unset yields -1, so
    // neither can be mistaken for the expected 0 or 1.
    const auto run = [&w] {
        int r = -1;
        if (!QMetaObject::invokeMethod(&w, "slot_ImportCDU", Q_RETURN_ARG(int, r)))
            return -2;
        return r;
    };

    // Declined, then cancelled: nothing read, nothing written.
    rec.clear();
    QCOMPARE(run(), 0);
    QCOMPARE(rec.count("file"), 0);
    // Yes to the question but no file name queued, so the file dialog is cancelled. The slot then
    // returns 1, against 0 when the question itself was declined, and the node table is unchanged
    // after both.
    rec.buttons.enqueue(Dialogs::Yes);
    QCOMPARE(run(), 1);
    QCOMPARE(rec.count("file"), 1);
    QCOMPARE(wd.read("uzl.xml"), uzl);

    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    rec.fileNames.enqueue(fixturePath("cdu/net.txt"));
    pressControl(w, "Read_CDU");
    // Entry 0 is the question and entry 1 the file dialog, whose recorded text is the folder it
    // starts in, here the work folder.
    const RecordedDialog& file = rec.dialogs.at(1);
    QCOMPARE(file.kind, QString("file"));
    QCOMPARE(file.title, QString("Открыть файл формата ЦДУ"));
    QCOMPARE(file.text, wd.path());
    QCOMPARE(rec.texts().mid(1), QStringList{"Данные загружены"});
    QCOMPARE(rec.titles().last(), QString());
    // Only the first three nodes are compared, enough to show that the table now comes from the
    // card file.
    QCOMPARE(nodeNumbers().mid(0, 3), (QStringList{"7", "12", "20"}));
}

void TestFileCommands::conversionKeepsDiagramWithoutCoordinates_data()
{
    // "said" is the start of the message about coord.xml, to which the test adds the path. It is
    // empty for the unplaced nodes, where the file reads well but gives no place to any node, so
    // there is no file error to expect.
    QTest::addColumn<QString>("coord");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("written");
    QTest::newRow("no coord.xml") << "" << "Отсутствует файл -" << false;
    QTest::newRow("coord.xml cut off") << "coord_cut.xml" << "Файл поврежден -" << false;
    QTest::newRow("no node of the network placed") << "coord_unplaced.xml" << "" << false;
    QTest::newRow("placed nodes") << "coord.xml" << "" << true;
}

void TestFileCommands::conversionKeepsDiagramWithoutCoordinates()
{
    QFETCH(QString, coord);
    QFETCH(QString, said);
    QFETCH(bool, written);
    TestWorkDir wd;
    for (const char* f : {"uzl.xml", "vtv.xml", "Sxema_base.xml"})
        QVERIFY(wd.copyFixture(QString("convert/") + f, f));
    if (!coord.isEmpty())
        QVERIFY(wd.copyFixture("convert/" + coord, "coord.xml"));
    // Kept to show that a refused conversion leaves the diagram byte for byte.
    const QByteArray drawn = wd.read("Sxema_base.xml");
    DialogRecorder rec;
    Velmor w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, "Sx_Convert");

    const QStringList texts = rec.texts();
    QCOMPARE(texts.first(), QString("Графическая схема уже существует. Заменить ее?"));
    if (written) {
        QCOMPARE(texts.mid(1), (QStringList{"Данные сохранены",
                                           "Сформирована графическая схема. Откройте ее в редакторе"}));
        // A successful conversion keeps the replaced diagram under ".bak", so that file also tells
        // whether writing was ever begun.
        QVERIFY(wd.exists("Sxema_base.bak"));
        // Both 110 kV buses, the 10 kV bus under the transformer, the line
        // and the transformer.
        const QByteArray now = wd.read("Sxema_base.xml");
        QCOMPARE(now.count("<Node "), 3);
        QCOMPARE(now.count("<Line "), 1);
        QCOMPARE(now.count("<Transf "), 1);
        return;
    }
    // Nothing written, not even the ".bak", and the user is told why.
    QCOMPARE(wd.read("Sxema_base.xml"), drawn);
    QVERIFY(!wd.exists("Sxema_base.bak"));
    QVERIFY(!texts.contains("Данные сохранены"));
    QVERIFY(!texts.contains("Сформирована графическая схема. Откройте ее в редакторе"));
    if (!said.isEmpty())
        QCOMPARE(texts.at(1), said + wd.file("coord.xml"));
    // Every refusal ends with this sentence, whatever came before it, and the box also names
    // coord.xml, so the user learns which file to look at even when it was read without error.
    QVERIFY2(texts.last().endsWith("Графическая схема не сформирована, существующая схема не изменена"),
             qPrintable(texts.last()));
    QVERIFY(texts.last().contains("coord.xml"));
}

// A drawn diagram is replaced only after a question of its own, No by
// default; No leaves every file as it was.
void TestFileCommands::conversionAsksBeforeReplacingDiagram()
{
    TestWorkDir wd;
    for (const char* f : {"uzl.xml", "vtv.xml", "Sxema_base.xml", "coord.xml"})
        QVERIFY(wd.copyFixture(QString("convert/") + f, f));
    DialogRecorder rec;
    Velmor w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QMap<QString, QByteArray> before = snapshot(wd);
    // No answer is queued here, which tests the default; the second round below queues an explicit
    // No. Both must leave the folder unchanged and, above all, create no ".bak".
    rec.clear();
    pressControl(w, "Sx_Convert");
    QCOMPARE(rec.texts(), QStringList{"Графическая схема уже существует. Заменить ее?"});
    QCOMPARE(rec.titles(), QStringList{"Подтверждение действия"});
    QCOMPARE(rec.dialogs.first().defaultButton, int(Dialogs::No));
    QCOMPARE(rec.dialogs.first().buttons, int(Dialogs::Yes | Dialogs::No));
    QCOMPARE(snapshot(wd), before);

    rec.clear();
    rec.buttons.enqueue(Dialogs::No);
    pressControl(w, "Sx_Convert");
    QCOMPARE(rec.count(), 1);
    QCOMPARE(snapshot(wd), before);

    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, "Sx_Convert");
    QCOMPARE(rec.texts(), (QStringList{"Графическая схема уже существует. Заменить ее?",
                                       "Данные сохранены",
                                       "Сформирована графическая схема. Откройте ее в редакторе"}));
    // The backup must equal the diagram as it was before all three rounds. A wrong key would make
    // value() return empty bytes and fail the comparison, not pass it.
    QCOMPARE(wd.read("Sxema_base.bak"), before.value(wd.file("Sxema_base.xml")));
}

void TestFileCommands::escapeChoosesNothing_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("chooser"); // else the deletion dialog
    QTest::newRow("network load") << "Model_Load" << "net" << true;
    QTest::newRow("network save") << "Model_Save" << "net" << true;
    QTest::newRow("archive copy") << "Model_Save_A" << "arxives" << true;
    QTest::newRow("archive load") << "Model_Load_A" << "arxives" << true;
    QTest::newRow("diagram load") << "Sx_Load" << "sxema" << true;
    QTest::newRow("network deletion") << "Model_Del" << "net" << false;
    QTest::newRow("diagram deletion") << "Sx_Del" << "sxema" << false;
}

// A chooser or deletion dialog opened by mistake is left with Escape, a
// name picked or typed or not: nothing is loaded, saved, copied or deleted.
void TestFileCommands::escapeChoosesNothing()
{
    QFETCH(QString, control);
    QFETCH(QString, folder);
    QFETCH(bool, chooser);
    TestWorkDir wd;
    filesToChooseFrom(wd, folder);
    DialogRecorder rec;
    Velmor w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QMap<QString, QByteArray> before = snapshot(wd);
    QWidget* dlg = nullptr;
    openChooser(w, rec, control, chooser, dlg);
    if (QTest::currentTestFailed())
        return;
    auto* list = dlg->findChild<QListWidget*>("FileList");
    // Picks the second entry, "other", so a valid choice exists at the moment of Escape and an
    // unchanged folder cannot be explained by an empty selection.
    clickEntry(list, 1);
    auto* line = dlg->findChild<QLineEdit*>("lineEdit");
    // Where the dialog shows a name line, text is typed as well and Escape is sent from that line;
    // otherwise it is sent from the list. Either widget could swallow the key, so it goes to the
    // one that would have the focus.
    if (line && line->isVisible()) {
        line->setFocus();
        QTest::keyClicks(line, "typed");
        QTest::keyClick(line, Qt::Key_Escape);
    } else {
        QTest::keyClick(list, Qt::Key_Escape);
    }
    QVERIFY(!dlg->isVisible());
    // Just the command's question for the chooser and nothing for the deletion dialog: leaving
    // with Escape brings no "Файл не выбран" and no further question.
    QCOMPARE(rec.count(), chooser ? 1 : 0);
    QCOMPARE(snapshot(wd), before);
    QCOMPARE(w.model(), QString());
}

// An archive file of 0 bytes holds nothing to protect: the archive window
// says it is empty, and archiving writes the first record into it.
void TestFileCommands::emptyArchiveTakesFirstRecord()
{
    TestWorkDir wd;
    workDir(wd);
    QVERIFY(wd.write("arxivpot.xml", QByteArray()));
    QVERIFY(wd.copyFixture("archive/poteri.xml", "poteri.xml"));
    DialogRecorder rec;
    Velmor w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    rec.clear();
    pressControl(w, "ShowArxiv");
    QVERIFY(w.m_pDlgArxiv && w.m_pDlgArxiv->isVisible());
    QCOMPARE(rec.texts(), QStringList{"Архив потерь пуст"});
    QVERIFY(w.m_pDlgArxiv->records().isEmpty());
    w.m_pDlgArxiv->close();
    // The pointer is cleared some time after close(), once events have been processed, so this
    // waits for it. The window can then be opened afresh below and reads the archive again.
    QTRY_VERIFY(!w.m_pDlgArxiv);

    rec.clear();
    pressControl(w, "SaveArxiv");
    // With no earlier record to replace there is nothing to ask. The archive becomes a byte copy
    // of poteri.xml, the results being archived, and the reopened window shows one record and no
    // longer says that it is empty.
    QCOMPARE(rec.count(), 0);
    QCOMPARE(wd.read("arxivpot.xml"), wd.read("poteri.xml"));
    pressControl(w, "ShowArxiv");
    QVERIFY(w.m_pDlgArxiv && w.m_pDlgArxiv->isVisible());
    QCOMPARE(rec.count(), 0);
    QCOMPARE(w.m_pDlgArxiv->records().size(), 1);
    w.m_pDlgArxiv->close();
}

void TestFileCommands::unreadableRecordsThroughArchiveCommands_data()
{
    QTest::addColumn<QByteArray>("spoilt");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QString>("name");
    // One row for each kind of unreadable record. The 2 is the place the test gives the spoilt
    // record, second of three, which the expected name in the messages depends on.
    for (const UnreadableKind& k : unreadableKinds())
        QTest::newRow(qPrintable(k.tag)) << k.record << k.fits << k.nameAt(2);
}

// An archive holding an unreadable record, through the main window: its
// copy in "arxives" is the archive byte for byte, archiving keeps the
// record as it stands, the copy loads back naming it, and the archive
// window shows it greyed.
void TestFileCommands::unreadableRecordsThroughArchiveCommands()
{
    QFETCH(QByteArray, spoilt);
    QFETCH(bool, fits);
    QFETCH(QString, name);
    TestWorkDir wd;
    workDir(wd);
    // The spoilt record stands between two readable ones, so losing it, moving it to the end or
    // stopping at it would all disturb the archive.
    const QByteArray archive = arxivDocument({readableRecord(0, 2025, 0, 1), spoilt,
                                              readableRecord(1, 2025, 0, 2)});
    QVERIFY(wd.write("arxivpot.xml", archive));
    QVERIFY(wd.write("poteri.xml", arxivDocument({readableRecord(2, 2025, 0, 3)})));
    DialogRecorder rec;
    Velmor w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, "Model_Save_A");
    typeName(w, "copy.xml");
    QCOMPARE(wd.read("arxives/copy.xml"), archive);

    const QString kept = "Записи архива, которые не удалось прочитать, оставлены без изменений: " + name;
    // Both archiving commands are tried on the same archive. The first adds the record from
    // poteri.xml to the three present, giving 4; the second meets that record again and replaces
    // it, so the size is still 4. The spoilt bytes must be found exactly once each time, neither
    // dropped nor doubled.
    for (const char* control : {"SaveArxiv", "Save_Arhives"}) {
        rec.clear();
        rec.buttons.enqueue(Dialogs::Yes);
        pressControl(w, control);
        QCOMPARE(rec.texts().mid(1), (QStringList{"Данные добалены в архив", kept}));
        QCOMPARE(wd.read("arxivpot.xml").count(spoilt), 1);
        QCOMPARE(ReadArxivXML(wd.file("arxivpot.xml")).size(), 4);
    }

    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, "Model_Load_A");
    choose(w, "copy.xml");
    QCOMPARE(rec.texts().mid(1), (QStringList{"Загружен новый архив",
                                              "Записи архива, которые не удалось прочитать, "
                                              "загружены без изменений и показаны серым: " + name}));
    // Loading the copy brings back the three records byte for byte, so the one added by the two
    // archiving commands is gone again and the window below shows the original archive.
    QCOMPARE(wd.read("arxivpot.xml"), archive);

    rec.clear();
    pressControl(w, "ShowArxiv");
    CDlgArxiv* dlg = w.m_pDlgArxiv;
    QVERIFY(dlg && dlg->isVisible());
    dlg->spinBox->setValue(2025);
    // A record whose period fits the table is expected in its own row, 2; one that does not fit
    // goes to row 13, the last of the 14. The choice depends on the year set just above.
    const int grey = fits ? 2 : 13;
    QCOMPARE(dlg->tableWidget->rowCount(), 14);
    QCOMPARE(dlg->tableWidget->item(grey, 0)->foreground().color(), QColor(Qt::gray));
    // Grey text does not mean disabled: the record's box can still be ticked by the user.
    QVERIFY(dlg->tableWidget->item(grey, 1)->flags() & Qt::ItemIsUserCheckable);
    dlg->close();
    QTRY_VERIFY(!w.m_pDlgArxiv);
}

// A table copied into "arxives" is no archive: its load is refused with the
// archive as it was, and the open archive window still shows that.
void TestFileCommands::foreignFileNotLoadedAsArchive()
{
    TestWorkDir wd;
    workDir(wd);
    QVERIFY(wd.copyFixture("archive/arxivpot.xml", "arxivpot.xml"));
    QVERIFY(wd.copyFixture("netfile/work/uzl.xml", "arxives/foreign.xml"));
    const QByteArray before = wd.read("arxivpot.xml");
    DialogRecorder rec;
    Velmor w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    pressControl(w, "ShowArxiv");
    QVERIFY(w.m_pDlgArxiv && w.m_pDlgArxiv->isVisible());
    const int shown = w.m_pDlgArxiv->records().size();
    // With no records shown at the start, an archive window emptied by the refused load would look
    // the same as an untouched one.
    QVERIFY(shown > 0);
    rec.clear();
    rec.buttons.enqueue(Dialogs::Yes);
    pressControl(w, "Model_Load_A");
    choose(w, "foreign.xml");
    QCOMPARE(rec.texts(), (QStringList{"Текущий архив потерь будет заменен новым. Продолжить?",
                                       "Файл не является архивом потерь, архив не изменен -"
                                           + wd.file("arxives/foreign.xml")}));
    QCOMPARE(wd.read("arxivpot.xml"), before);
    // Gives the event loop time to run. A refresh of the open window that was merely queued by the
    // load would otherwise come after the count below and stay unseen.
    QTest::qWait(50);
    QCOMPARE(w.m_pDlgArxiv->records().size(), shown);
    w.m_pDlgArxiv->close();
    QTRY_VERIFY(!w.m_pDlgArxiv);
}

// Supplies main() for a test that needs widgets. The ".moc" file is included after it because the
// Q_OBJECT class is declared in this source file and not in a header.
VELMOR_TEST_MAIN_GUI(TestFileCommands)
#include "tst_filecommands.moc"
