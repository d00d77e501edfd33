// Every save of a working table goes through TableDoor (src/data/tabledoor),
// which puts only what was changed onto the file as it is then. This test
// lists every other place in the sources that writes a flat table, each
// with the reason it replaces the table whole; a new writer that bypasses
// the door fails here until it is routed through it or listed.

#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

struct Allowed {
    const char* file;    // under src/
    const char* snippet; // part of the line
    const char* why;
};

const Allowed allowed[] = {
    // The door itself and the store under it.
    {"data/tabledoor.cpp", "if (!saveShablonXML(m_spec.name", "the door"},
    {"data/tabledoor.cpp", "set.addTable(m_spec.name", "the door, in a set"},
    {"data/tablestore.h", "bool saveShablonXML(", "the store"},
    {"data/tablestore.h", "void addTable(", "the store"},
    {"data/tablestore.cpp", "bool saveShablonXML(", "the store"},
    {"data/tablestore.cpp", "void TableSetWriter::addTable(", "the store"},
    {"data/tablestore.cpp", "one.addTable(name, attrs, rowElem, rootElem, rows);", "the store, a set of one"},
    // Commands that replace the tables whole with another network.
    {"data/netfile.cpp", "set.addTable(w.table, *w.attrs, w.rowElem, w.root, rows);",
     "the network unpack"},
    {"data/cduimport.cpp", "set.addTable(QStringLiteral(\"uzl\")", "the card import"},
    {"data/cduimport.cpp", "set.addTable(QStringLiteral(\"vtv\")", "the card import"},
    // Whole tables a caller builds itself: the tests' and tools' networks.
    {"data/nettables.cpp", "return saveShablonXML(QStringLiteral(\"uzl\")", "a built network"},
    {"data/nettables.cpp", "return saveShablonXML(QStringLiteral(\"vtv\")", "a built network"},
    {"data/nettables.h", "bool saveUzl(", "a built network"},
    {"data/nettables.h", "bool saveVtv(", "a built network"},
    {"data/nettables.cpp", "bool saveUzl(const ShablonTable& rows", "a built network"},
    {"data/nettables.cpp", "bool saveVtv(const ShablonTable& rows", "a built network"},
};

QString sourceRoot()
{
    return QDir(QStringLiteral(VELMOR_FIXTURES "/../../src")).absolutePath();
}

} // namespace

class TestSaveDoor : public QObject {
    Q_OBJECT
private slots:
    void everyTableWriterIsListed();
    void everyListedWriterStillExists();
};

void TestSaveDoor::everyTableWriterIsListed()
{
    const QRegularExpression writer("\\b(saveShablonXML|addTable|saveUzl|saveVtv)\\(");
    QStringList unlisted;
    int files = 0;
    QDirIterator it(sourceRoot(), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(sourceRoot()).relativeFilePath(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        ++files;
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        for (int n = 0; n < lines.size(); ++n) {
            const QString& line = lines[n];
            if (!writer.match(line).hasMatch() || line.trimmed().startsWith("//"))
                continue;
            bool known = false;
            for (const Allowed& a : allowed)
                known = known || (rel == a.file && line.contains(QString::fromUtf8(a.snippet)));
            if (!known)
                unlisted << QString("%1:%2: %3").arg(rel).arg(n + 1).arg(line.trimmed());
        }
    }
    QVERIFY2(files > 100, qPrintable(sourceRoot()));
    QVERIFY2(unlisted.isEmpty(),
             qPrintable("A table written outside TableDoor (route it through the door, or list it "
                        "here with the reason it replaces the table whole):\n"
                        + unlisted.join('\n')));
}

void TestSaveDoor::everyListedWriterStillExists()
{
    QStringList gone;
    for (const Allowed& a : allowed) {
        QFile f(sourceRoot() + "/" + a.file);
        if (!f.open(QIODevice::ReadOnly) || !QString::fromUtf8(f.readAll()).contains(QString::fromUtf8(a.snippet)))
            gone << QString("%1: %2").arg(a.file, QString::fromUtf8(a.snippet));
    }
    QVERIFY2(gone.isEmpty(), qPrintable(gone.join('\n')));
}

VELMOR_TEST_MAIN_CORE(TestSaveDoor)
#include "tst_savedoor.moc"
