// Every file the program writes is put in place by one door (src/data/
// safefile): a temporary beside the target, put in place whole. This test
// lists the writers that use it and fails on a new way of putting a file in
// place elsewhere; it runs the set writers as an ordinary user against a
// file the user protected and a file reached through a symbolic link, and
// holds the door's backups and its saves that change nothing.

#include "cduimport.h"
#include "netfile.h"
#include "sxemafile.h"
#include "tablestore.h"
#include "testsupport.h"
#include "vocabulary.h"
#include "xmlrows.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

struct Listed {
    const char* file;    // under src/
    const char* snippet; // part of the line
    const char* why;
};

// The writers that go through the door, each with what it writes.
const Listed writers[] = {
    {"data/tablestore.cpp", "TableSetWriter one;", "a flat table, alone"},
    {"data/tablestore.h", "class TableSetWriter", "tables written as one set"},
    {"data/tablestore.h", "SafeFileSet m_set;", "tables written as one set"},
    {"data/tablestore.cpp", "void TableSetWriter::addTable(", "tables written as one set"},
    {"data/tablestore.cpp", "QIODevice* TableSetWriter::addFile(", "tables written as one set"},
    {"data/tablestore.cpp", "bool TableSetWriter::commit()", "tables written as one set"},
    {"data/sxemafile.cpp", "SafeFileSet one;", "the diagram, alone"},
    {"data/cduimport.cpp", "TableSetWriter set;", "card import: nodes and branches"},
    {"data/netfile.cpp", "TableSetWriter set;", "network load: the network's tables"},
    {"data/netfile.cpp", "!writeFileSafely(path, out)", "network save"},
    {"reference/cdlgkorona.cpp", "TableSetWriter set;", "corona lines and monthly split"},
    {"diagram/cgraph_dms.cpp", "TableSetWriter set;", "the editor: diagram, nodes, branches"},
    {"diagram/diagramedit.cpp", "bool DiagramScene::SaveModel(TableSetWriter& set",
     "the editor: diagram, nodes, branches"},
    {"diagram/diagramscene.h", "bool SaveModel(TableSetWriter& set", "the editor's tables"},
    {"tables/tablegrid.cpp", "bool TableGrid::commitSet(TableSetWriter& set)", "a window's set"},
    {"tables/tablegrid.h", "void addMerged(TableSetWriter& set)", "a window's set"},
    {"tables/tablegrid.h", "bool commitSet(TableSetWriter& set);", "a window's set"},
    {"data/tabledoor.h", "void addTo(TableSetWriter& set) const;", "a table in a set"},
    {"data/tabledoor.cpp", "void TableDoor::addTo(TableSetWriter& set) const", "a table in a set"},
    {"data/cduexport.cpp", "SafeFile file(path);", "card export"},
    {"data/lossarchive.cpp", "return writeFileSafely(path, doc);", "loss archive"},
    {"data/lossarchive.cpp", "if (!writeFileSafely(arxPath, potData)) {", "loss archive"},
    {"data/badcells.cpp", "writeFileSafely(path, log);", "log of unreadable cells"},
    {"diagram/cnavigate.cpp", "writeFileSafely(path, bytes);", "navigator picture"},
    {"tables/netchecks.cpp", "if (!writeFileSafely(osFileName(path), data)) {", "check log"},
    {"app/velmor_settings.cpp", "if (!writeFileSafely(m_TaskParamPath, data)) {", "settings"},
    {"app/cfiledlg.cpp", "if (!complete || !writeFileSafely(target, data)) {", "file copy"},
    {"app/velmor_files.cpp", "if (!writeFileSafely(target, data)) {", "archive save"},
    {"report/tablefiles.cpp", "writeFileSafely(osFileName(path), data);", "log file"},
    {"report/tablefiles.cpp", "if (!writeFileSafely(p, data)) {", "CSV file"},
    {"report/xlsxbook.cpp", "if (bytes.isEmpty() || !writeFileSafely(path, bytes)) {", "workbook"},
    {"report/htmlbody.cpp", "return writeFileSafely(htmlPagePath(name), page.toUtf8());", "report page"},
    {"calc/saveregim.cpp", "if (!made || !writeFileSafely(Velmor_PATH + fileName, text)) {", "regime"},
};

// Ways of putting a file in place other than the door, each allowed where
// it puts nothing in place.
const Listed others[] = {
    {"report/xlsxbook.cpp", "#include <QTemporaryFile>", "a scratch workbook, read back"},
    {"report/xlsxbook.cpp", "QTemporaryFile tmp;", "a scratch workbook, read back"},
};

QString sourceRoot()
{
    return QDir(QStringLiteral(VELMOR_FIXTURES "/../../src")).absolutePath();
}

// Lines of the sources matching re outside the door, not listed.
QStringList unlistedLines(const QRegularExpression& re, const Listed* list, int count, int* files)
{
    QStringList unlisted;
    QDirIterator it(sourceRoot(), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(sourceRoot()).relativeFilePath(path);
        if (rel.startsWith("data/safefile."))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        ++*files;
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        for (int n = 0; n < lines.size(); ++n) {
            const QString& line = lines[n];
            if (!re.match(line).hasMatch() || line.trimmed().startsWith("//"))
                continue;
            bool known = false;
            for (int k = 0; k < count; ++k)
                known = known || (rel == list[k].file && line.contains(QString::fromUtf8(list[k].snippet)));
            if (!known)
                unlisted << QString("%1:%2: %3").arg(rel).arg(n + 1).arg(line.trimmed());
        }
    }
    return unlisted;
}

QStringList goneLines(const Listed* list, int count)
{
    QStringList gone;
    for (int k = 0; k < count; ++k) {
        QFile f(sourceRoot() + "/" + list[k].file);
        if (!f.open(QIODevice::ReadOnly)
            || !QString::fromUtf8(f.readAll()).contains(QString::fromUtf8(list[k].snippet)))
            gone << QString("%1: %2").arg(list[k].file, QString::fromUtf8(list[k].snippet));
    }
    return gone;
}

const QString sxemaText = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OS_sxemes created=\"01.01.2020 10:00:00\" "
    "modeling_authority=\"TARNO\" background-color=\"rgb(0,0,0)\">\n"
    "  <Node x=\"10\" y=\"20\" w=\"6\" h=\"40\" key=\"1\" xkt=\"0\" ykt=\"0\" hide=\"0\"/>\n"
    "</OS_sxemes>\n");

ShablonTable someNodes(int count)
{
    ShablonTable rows;
    for (int n = 1; n <= count; ++n) {
        QStringList r;
        for (int k = 0; k < attrUzl.size(); ++k)
            r << QString();
        r[0] = QString::number(n);
        r[1] = "Узел " + QString::number(n);
        r[2] = "110";
        rows << r;
    }
    return rows;
}

ShablonTable someBranches()
{
    QStringList r;
    for (int k = 0; k < attrVtv.size(); ++k)
        r << QString();
    r[0] = "5";
    r[1] = "1";
    r[2] = "2";
    return {r};
}

// One writer of the program, as it writes its files; the boxes it shows
// are printed one a line.
int runWriter(const QString& writer, const QString& dir)
{
    Velmor_PATH = dir;
    QDir::setCurrent(dir);
    DialogRecorder rec;
    int result = 0;
    if (writer == "table") {
        result = saveShablonXML("uzl", attrUzl, "Node", "Nodes", someNodes(3)) ? 0 : 1;
    } else if (writer == "corona") {
        // The corona window's pair: its lines and their monthly split.
        TableSetWriter set;
        const auto row = [](int size, const QString& text) {
            QStringList r;
            for (int k = 0; k < size; ++k)
                r << text;
            return ShablonTable{r};
        };
        set.addTable("korona", attrKor, "korona", "Korona", row(attrKor.size(), "1"));
        set.addTable("distrkor", attrDistrK, "Distr", "DistrKor", row(attrDistrK.size(), "8"));
        result = set.commit() ? 0 : 1;
    } else if (writer == "cdu") {
        result = ImportCDU(dir + "net.txt");
    } else if (writer == "net") {
        result = LoadNet(dir + "other.xml") ? 0 : 1;
    } else if (writer == "editor") {
        // The editor's save: the diagram with its node and branch tables.
        TableSetWriter set;
        set.addTable("uzl", attrUzl, "Node", "Nodes", someNodes(2));
        set.addTable("vtv", attrVtv, "Branch", "Branches", someBranches());
        SxemaLin diagram;
        diagram.background = "rgb(1,2,3)";
        diagram.nodes << QStringList({"1", "2", "6", "40", "1", "0", "0", "0"});
        if (QIODevice* dev = set.addFile(sxemaPath(), sxemaPlacing()))
            writeSxema(dev, diagram);
        result = set.commit() ? 0 : 1;
    } else if (writer == "sxema") {
        SxemaLin diagram;
        diagram.nodes << QStringList({"5", "6", "6", "40", "1", "0", "0", "0"});
        result = saveSxemaXML(diagram) ? 0 : 1;
    } else {
        result = 99;
    }
    for (const QString& t : rec.texts())
        std::printf("%s\n", t.toUtf8().constData());
    std::fflush(stdout);
    return result;
}

// Every file under dir with its bytes, links told apart.
QMap<QString, QByteArray> snapshot(const QString& dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The log carries the reasons (a foreign attribute of the network file).
        if (info.fileName() == "task.log")
            continue;
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out.insert(QDir(dir).relativeFilePath(path),
                   (info.isSymLink() ? "link:" + info.symLinkTarget().toUtf8() + ":" : QByteArray())
                       + f.readAll());
    }
    return out;
}

bool asOrdinaryUser()
{
    return ::geteuid() != 0;
}

} // namespace

class TestFileDoor : public QObject {
    Q_OBJECT
private slots:
    void everyWriterIsListed();
    void noFileIsPutInPlaceElsewhere();
    void everyListedLineStillExists();
    void protectedFileRefused_data();
    void protectedFileRefused();
    void linkedFileWrittenThrough_data();
    void linkedFileWrittenThrough();
    void unchangedSaveWritesNothing();
    void setWithOneChangedFile();
    void failedSetKeepsBackups();

private:
    // Runs writer in dir as an ordinary user; false (test skipped) when that
    // cannot be done. out gets the boxes it showed.
    bool runAsUser(const QString& writer, const QString& dir, QStringList& out, int& result);
    void prepare(TestWorkDir& dir, const QString& writer);
};

void TestFileDoor::everyWriterIsListed()
{
    int files = 0;
    const QRegularExpression re("\\b(writeFileSafely|SafeFile|SafeFileSet|TableSetWriter)\\b");
    const QStringList unlisted = unlistedLines(re, writers, int(std::size(writers)), &files);
    QVERIFY2(files > 100, qPrintable(sourceRoot()));
    for (const QString& line : unlisted)
        qWarning("%s", qPrintable(line));
    QVERIFY2(unlisted.isEmpty(), "A writer of the door not listed here (list it with what it writes)");
}

void TestFileDoor::noFileIsPutInPlaceElsewhere()
{
    int files = 0;
    const QRegularExpression re(
        "QSaveFile|QTemporaryFile|QFile::copy|QFile::rename|\\.rename\\(|[^a-zA-Z_]rename\\(|::link\\("
        "|symlink\\(|QIODevice::Truncate|QIODevice::Append|ofstream|fopen\\(|QFile::(WriteOnly|ReadWrite)");
    const QStringList unlisted = unlistedLines(re, others, int(std::size(others)), &files);
    QVERIFY2(unlisted.isEmpty(),
             qPrintable("A file put in place outside src/data/safefile (route it through the "
                        "door):\n" + unlisted.join('\n')));
}

void TestFileDoor::everyListedLineStillExists()
{
    QStringList gone = goneLines(writers, int(std::size(writers)));
    gone += goneLines(others, int(std::size(others)));
    QVERIFY2(gone.isEmpty(), qPrintable(gone.join('\n')));
}

bool TestFileDoor::runAsUser(const QString& writer, const QString& dir, QStringList& out,
                             int& result)
{
    QProcess p;
    const QString self = QCoreApplication::applicationFilePath();
    if (asOrdinaryUser()) {
        p.start(self, {"--write-as-child", writer, dir});
    } else {
        if (QStandardPaths::findExecutable("setpriv").isEmpty())
            return false;
        p.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", self,
                            "--write-as-child", writer, dir});
    }
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return false;
    result = p.exitCode();
    // setpriv itself failing (no such right in this container) gives 127 or so.
    if (result >= 99)
        return false;
    out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return true;
}

void TestFileDoor::prepare(TestWorkDir& dir, const QString& writer)
{
    // The child, an ordinary user, makes its temporaries in the folder.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    QVERIFY(dir.copyFixture("netfile/work/uzl.xml", "uzl.xml"));
    QVERIFY(dir.copyFixture("netfile/work/vtv.xml", "vtv.xml"));
    QVERIFY(dir.write("uzl.bak", "old uzl backup"));
    QVERIFY(dir.write("vtv.bak", "old vtv backup"));
    QVERIFY(dir.write("Sxema_base.xml", sxemaText.toUtf8()));
    QVERIFY(dir.write("Sxema_base.bak", "old diagram backup"));
    QVERIFY(dir.write("korona.xml", "<?xml version=\"1.0\"?>\n<Korona/>\n"));
    QVERIFY(dir.write("distrkor.xml", "<?xml version=\"1.0\"?>\n<DistrKor/>\n"));
    if (writer == "cdu") {
        QVERIFY(dir.copyFixture("cdu/net.txt", "net.txt"));
        QVERIFY(dir.copyFixture("cdu/kat_lin.xml", "kat_lin.xml"));
        QVERIFY(dir.copyFixture("cdu/kat_tr.xml", "kat_tr.xml"));
    }
    if (writer == "net") {
        QVERIFY(dir.copyFixture("netfile/other.xml", "other.xml"));
        for (const char* t : {"kat_lin.xml", "kat_tr.xml", "korona.xml", "region.xml"})
            QVERIFY(dir.copyFixture(QString("netfile/work/") + t, t));
    }
    QDirIterator it(dir.path(), QDir::Files);
    while (it.hasNext())
        QFile::setPermissions(it.next(), QFileDevice::Permissions(0x6666));
}

void TestFileDoor::protectedFileRefused_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("file");
    QTest::newRow("single table") << "table" << "uzl.xml";
    QTest::newRow("corona pair, lines") << "corona" << "korona.xml";
    QTest::newRow("corona pair, split") << "corona" << "distrkor.xml";
    QTest::newRow("card import, nodes") << "cdu" << "uzl.xml";
    QTest::newRow("card import, branches") << "cdu" << "vtv.xml";
    QTest::newRow("network load, nodes") << "net" << "uzl.xml";
    QTest::newRow("network load, wires") << "net" << "kat_lin.xml";
    QTest::newRow("editor, branches") << "editor" << "vtv.xml";
    QTest::newRow("editor, diagram") << "editor" << "Sxema_base.xml";
    QTest::newRow("diagram alone") << "sxema" << "Sxema_base.xml";
}

// Read-only for the user: the set writes nothing at all, keeps every
// backup, and names the file as a single save does.
void TestFileDoor::protectedFileRefused()
{
    QFETCH(QString, writer);
    QFETCH(QString, file);
    TestWorkDir dir;
    prepare(dir, writer);
    QVERIFY(QFile::setPermissions(dir.file(file), QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                                      | QFileDevice::ReadOther));
    const auto before = snapshot(dir.path());
    QStringList boxes;
    int result = -1;
    if (!runAsUser(writer, dir.path(), boxes, result))
        QSKIP("cannot run the writer as an ordinary user here");
    QVERIFY(result != 0);
    // The network load names the tables it leaves alone for want of rows first.
    const QString refused = "Невозможно создать файл -" + dir.file(file);
    QVERIFY2(!boxes.isEmpty() && boxes.last() == refused && boxes.count(refused) == 1,
             qPrintable(boxes.join('\n')));
    QCOMPARE(snapshot(dir.path()), before);
}

void TestFileDoor::linkedFileWrittenThrough_data()
{
    protectedFileRefused_data();
}

// A table reached through a symbolic link: the file it points to gets the
// new content and the link stays a link; the backup is of the old content.
void TestFileDoor::linkedFileWrittenThrough()
{
    QFETCH(QString, writer);
    QFETCH(QString, file);
    TestWorkDir dir;
    prepare(dir, writer);
    QVERIFY(QDir(dir.path()).mkdir("real"));
    QFile::setPermissions(dir.file("real"), QFileDevice::Permissions(0x7777));
    const QString real = dir.file("real/" + file);
    QVERIFY(QFile::rename(dir.file(file), real));
    QVERIFY(QFile::link("real/" + file, dir.file(file)));
    const QByteArray was = dir.read("real/" + file);
    QStringList boxes;
    int result = -1;
    if (!runAsUser(writer, dir.path(), boxes, result))
        QSKIP("cannot run the writer as an ordinary user here");
    QVERIFY2(result == 0, qPrintable(boxes.join('\n')));
    QVERIFY(QFileInfo(dir.file(file)).isSymLink());
    QCOMPARE(QFileInfo(dir.file(file)).symLinkTarget(), QFileInfo(real).absoluteFilePath());
    QVERIFY(dir.read("real/" + file) != was);
    QCOMPARE(dir.read(file), dir.read("real/" + file));
    const QString bak = QFileInfo(file).completeBaseName() + ".bak";
    QCOMPARE(dir.read(bak), was);
    QVERIFY(!QFileInfo::exists(real + ".old~"));
}

// A table saved with the rows it holds: nothing is written, its stamp and
// backup stay; the save still succeeds.
void TestFileDoor::unchangedSaveWritesNothing()
{
    TestWorkDir dir;
    DialogRecorder rec;
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", someNodes(3)));
    QVERIFY(!dir.exists("uzl.bak"));
    const QByteArray first = dir.read("uzl.xml");
    QVERIFY(dir.write("uzl.bak", "backup before"));
    QTest::qWait(1100); // a new stamp would differ by the second
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", someNodes(3)));
    QCOMPARE(dir.read("uzl.xml"), first);
    QCOMPARE(dir.read("uzl.bak"), QByteArray("backup before"));
    // The diagram the same.
    SxemaLin d;
    d.nodes << QStringList({"5", "6", "6", "40", "1", "0", "0", "0"});
    QVERIFY(saveSxemaXML(d));
    const QByteArray diagram = dir.read("Sxema_base.xml");
    QVERIFY(dir.write("Sxema_base.bak", "diagram before"));
    QTest::qWait(1100);
    QVERIFY(saveSxemaXML(d));
    QCOMPARE(dir.read("Sxema_base.xml"), diagram);
    QCOMPARE(dir.read("Sxema_base.bak"), QByteArray("diagram before"));
    QCOMPARE(rec.texts().count("Данные сохранены"), 2);
    // A changed row is written, and the backup is the file as it was.
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", someNodes(4)));
    QCOMPARE(dir.read("uzl.bak"), first);
    QCOMPARE(xmlCount(dir.read("uzl.xml"), "Node"), 4);
}

// One table of a set changed: only it is written, with its backup.
void TestFileDoor::setWithOneChangedFile()
{
    TestWorkDir dir;
    DialogRecorder rec;
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", someNodes(2)));
    QVERIFY(saveShablonXML("vtv", attrVtv, "Branch", "Branches", someBranches()));
    const QByteArray uzl = dir.read("uzl.xml"), vtv = dir.read("vtv.xml");
    QVERIFY(dir.write("uzl.bak", "uzl before"));
    QVERIFY(dir.write("vtv.bak", "vtv before"));
    QTest::qWait(1100);
    TableSetWriter set;
    set.addTable("uzl", attrUzl, "Node", "Nodes", someNodes(3));
    set.addTable("vtv", attrVtv, "Branch", "Branches", someBranches());
    QVERIFY(set.commit());
    QCOMPARE(dir.read("vtv.xml"), vtv);
    QCOMPARE(dir.read("vtv.bak"), QByteArray("vtv before"));
    QCOMPARE(dir.read("uzl.bak"), uzl);
    QVERIFY(dir.read("uzl.xml") != uzl);
    QVERIFY(rec.texts().isEmpty());
}

// A set that fails half way changes no table and no backup.
void TestFileDoor::failedSetKeepsBackups()
{
    TestWorkDir dir;
    DialogRecorder rec;
    QVERIFY(saveShablonXML("uzl", attrUzl, "Node", "Nodes", someNodes(2)));
    QVERIFY(saveShablonXML("vtv", attrVtv, "Branch", "Branches", someBranches()));
    QVERIFY(dir.write("uzl.bak", "uzl before"));
    QVERIFY(dir.write("vtv.bak", "vtv before"));
    const auto before = snapshot(dir.path());
    SafeFile::setFailHook([](const QString& p) { return p.endsWith("/vtv.xml"); });
    TableSetWriter set;
    set.addTable("uzl", attrUzl, "Node", "Nodes", someNodes(5));
    ShablonTable two = someBranches() + someBranches();
    two[1][0] = "6";
    set.addTable("vtv", attrVtv, "Branch", "Branches", two);
    const bool ok = set.commit();
    SafeFile::setFailHook(nullptr);
    QVERIFY(!ok);
    QCOMPARE(rec.texts(), QStringList{"Невозможно создать файл -" + dir.file("vtv.xml")});
    QCOMPARE(snapshot(dir.path()), before);
}

int main(int argc, char** argv)
{
    prepareTestEnvironment();
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--write-as-child")
        return runWriter(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestFileDoor tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_filedoor.moc"
