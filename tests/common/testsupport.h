#pragma once
// Shared test helpers: a temporary working directory and a recorder that
// answers every dialog from a scripted queue.

#include "dialogs.h"

#include <QDir>
#include <QList>
#include <QQueue>
#include <QTemporaryDir>
#include <QVariant>

// A fresh working directory: Velmor_PATH and the current directory point at
// it while the object lives; it is removed afterwards.
class TestWorkDir {
public:
    // files: names under tests/fixtures copied in, keeping their relative path.
    explicit TestWorkDir(const QStringList& files = {});
    ~TestWorkDir();
    QString path() const;                    // with trailing "/"
    QString file(const QString& name) const; // path() + name
    // Copies a fixture (file or folder) to the given relative name.
    bool copyFixture(const QString& fixture, const QString& as = QString());
    bool write(const QString& name, const QByteArray& data);
    QByteArray read(const QString& name) const;
    bool exists(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
    QString m_oldPath;
};

QString fixturePath(const QString& name);
// The whole fixture file; a missing one stops the test run, since empty
// bytes could pass for a damaged file.
QByteArray fixtureBytes(const QString& name);

struct RecordedDialog {
    QString kind; // "box", "file", "color", "font", "preview", "report", "progress"
    QString title;
    QString text;
    int icon = 0;
    int buttons = 0;
    int defaultButton = 0;
    QString fontFamily;
    int fontPointSize = 0;
    bool bold = false;
    int done = 0;  // progress
    int total = 0;
};

// Installed for its lifetime. Boxes take the next queued button, or their
// default; file dialogs the next queued name, or "".
class DialogRecorder : public Dialogs::Seam {
public:
    DialogRecorder();
    ~DialogRecorder() override;

    QList<RecordedDialog> dialogs;
    QQueue<int> buttons;
    QQueue<QString> fileNames;
    QQueue<QColor> colors;
    QQueue<QFont> fonts;
    // Called when a report would be opened (name, isHtml).
    std::function<void(const QString&, bool)> onReport;
    // Called when the progress window would show a state.
    std::function<void(const Dialogs::Progress&)> onProgress;
    // How often the progress window would have been closed.
    int progressEnds = 0;
    // Called for a print preview, with a printer when paintOnPreview is set.
    bool paintOnPreview = false;
    // Boxes run an event loop while they are up, as the toolkit's do:
    // timers and posted events of the program fire before the answer.
    bool spinEventLoop = false;

    int box(const Dialogs::Box& b) override;
    QString fileName(const Dialogs::FileRequest& r) override;
    QColor color(const QColor& initial, const QString& title, QWidget* parent) override;
    bool font(QFont& font, const QString& title, QWidget* parent) override;
    void printPreview(PaperBook& book, QWidget* parent, bool landscape) override;
    void openReport(const QString& name, bool isHtml) override;
    void progress(const Dialogs::Progress& p) override;
    void progressEnd() override;

    QStringList texts() const;  // texts of the boxes, in order
    QStringList titles() const;
    int count(const QString& kind = "box") const;
    void clear() { dialogs.clear(); }
};

// A left click on the middle of target, queued as one the user made while
// the program was busy; delivered when events are next processed.
void postClick(QWidget* target);

// A number cell of a row as the program reads it (numberCell, wholeCell),
// 0 for one that is none: for tests that look into the files they check.
double cellNumber(const QStringList& row, int col);
int cellWhole(const QStringList& row, int col);

// The box of refused cells and attributes as the user should read it: the
// first five lines, "и еще N" past them, a count that says what it counts
// (by the lines' own words), "(подробности в task.log)" when logged, the
// outcome.
QString refusedBox(const QStringList& lines, const QString& outcome, bool logged = true);

// Test entry points: offscreen platform, C locale for numbers.
void prepareTestEnvironment();

#define VELMOR_TEST_MAIN_CORE(TestObject)                  \
    int main(int argc, char** argv)                        \
    {                                                      \
        prepareTestEnvironment();                          \
        QCoreApplication app(argc, argv);                  \
        TestObject tc;                                     \
        return QTest::qExec(&tc, argc, argv);              \
    }

#define VELMOR_TEST_MAIN_GUI(TestObject)                   \
    int main(int argc, char** argv)                        \
    {                                                      \
        prepareTestEnvironment();                          \
        QApplication app(argc, argv);                      \
        TestObject tc;                                     \
        return QTest::qExec(&tc, argc, argv);              \
    }
