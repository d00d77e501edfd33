// Headless run of one calculation, as the main window would start it:
//   velmor-run WORKDIR MODE
//   velmor-run WORKDIR import CARDS   (the card import of the file CARDS)
// Every box is answered "No" (or OK) and echoed to standard error. Prints
// "phase NAME MS" per phase, the iteration's passes on the newton line, then
// "result N", and exits with the task's (or the import's) result code.
// VELMOR_TKZ_WORKERS=N sets the workers of the short-circuit test solves
// (default one per processor); VELMOR_TKZ_NEWTON=1 solves every short-circuit
// test by the full iteration, as before the chord steps.

#include "c_urtask.h"
#include "cduimport.h"
#include "dialogs.h"
#include "safefile.h"
#include "urprobe.h"
#include "vocabulary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

class ConsoleDialogs : public Dialogs::Seam {
public:
    int box(const Dialogs::Box& b) override
    {
        std::fprintf(stderr, "box %s: %s\n", qUtf8Printable(b.title), qUtf8Printable(b.text));
        return (b.buttons & Dialogs::No) ? int(Dialogs::No) : int(Dialogs::Ok);
    }
    QString fileName(const Dialogs::FileRequest& r) override
    {
        std::fprintf(stderr, "file dialog %s: cancelled\n", qUtf8Printable(r.caption));
        return QString();
    }
    QColor color(const QColor& initial, const QString& title, QWidget*) override
    {
        std::fprintf(stderr, "colour dialog %s: cancelled\n", qUtf8Printable(title));
        Q_UNUSED(initial);
        return QColor();
    }
    bool font(QFont&, const QString& title, QWidget*) override
    {
        std::fprintf(stderr, "font dialog %s: cancelled\n", qUtf8Printable(title));
        return false;
    }
    void printPreview(PaperBook&, QWidget*, bool) override
    {
        std::fprintf(stderr, "print preview: skipped\n");
    }
    void openReport(const QString& name, bool isHtml) override
    {
        std::fprintf(stderr, "report %s%s\n", qUtf8Printable(name), isHtml ? " (html)" : "");
    }
};

// Splits the run into phases at the solver's marks and at the first file
// written after the iteration.
class Timeline {
public:
    Timeline() { m_clock.start(); }

    void switchTo(const QString& phase)
    {
        const qint64 now = m_clock.nsecsElapsed();
        if (!m_current.isEmpty())
            m_ns[m_current] += now - m_since;
        if (!m_ns.count(phase))
            m_order.push_back(phase);
        m_ns[phase] += 0;
        m_current = phase;
        m_since = now;
    }

    QString current() const { return m_current; }
    void addPasses(int n) { m_passes += n; }

    void print(QTextStream& out) const
    {
        std::vector<QString> shown{"settings", "read", "checks", "ordering", "newton", "tests", "flows", "write"};
        for (const QString& p : m_order)
            if (p != "end" && std::find(shown.begin(), shown.end(), p) == shown.end())
                shown.push_back(p);
        for (const QString& p : shown) {
            if (!m_ns.count(p))
                continue;
            out << "phase " << p << ' ' << QString::number(m_ns.at(p) / 1e6, 'f', 2);
            if (p == "newton")
                out << " passes " << m_passes;
            out << '\n';
        }
    }

private:
    QElapsedTimer m_clock;
    QString m_current;
    qint64 m_since = 0;
    std::map<QString, qint64> m_ns;
    std::vector<QString> m_order;
    int m_passes = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const bool import = argc == 4 && QString(argv[2]) == "import";
    bool modeOk = false;
    const int mode = argc == 3 ? QString(argv[2]).toInt(&modeOk) : 0;
    if (!(import || (argc == 3 && modeOk)) || !QDir(argv[1]).exists()) {
        std::fprintf(stderr, "usage: velmor-run WORKDIR MODE\n"
                             "       velmor-run WORKDIR import CARDS\n");
        return 64;
    }
    const QString dir = QDir(argv[1]).absolutePath();
    QDir::setCurrent(dir);
    Velmor_PATH = dir + "/";
    OS = "UNIX";

    ConsoleDialogs dialogs;
    Dialogs::install(&dialogs);
    Timeline timeline;

    if (import) {
        // The cards are read and the tables built until the first table file
        // is opened for writing.
        SafeFile::setOpenHook([&](const QString&) {
            if (timeline.current() == "read")
                timeline.switchTo("write");
        });
        timeline.switchTo("read");
        const int result = ImportCDU(QDir(dir).absoluteFilePath(QString::fromLocal8Bit(argv[3])));
        timeline.switchTo("end");
        SafeFile::setOpenHook(nullptr);
        Dialogs::install(nullptr);
        timeline.print(out);
        out << "result " << result << '\n';
        out.flush();
        return result;
    }
    // The short-circuit test solves count as one phase, "tests", their
    // iterations' passes not counted.
    bool inTests = false;
    UrProbe::install([&](const char* step, bool begin, int count) {
        const QString s = QString::fromLatin1(step);
        if (s == "tests") {
            inTests = begin;
            timeline.switchTo(begin ? "tests" : "flows");
        } else if (inTests) {
            return;
        } else if (begin) {
            timeline.switchTo(s);
        } else if (s == "newton") {
            timeline.addPasses(count);
            timeline.switchTo("flows");
        } else {
            timeline.switchTo("write");
        }
    });
    SafeFile::setFailHook([&](const QString&) {
        if (timeline.current() == "flows")
            timeline.switchTo("write");
        return false; // only watching
    });

    timeline.switchTo("settings");
    C_URtask* task = new C_URtask;
    // Workers of the short-circuit test solves, to compare with one.
    if (qEnvironmentVariableIsSet("VELMOR_TKZ_WORKERS"))
        task->tkzWorkers = qEnvironmentVariableIntValue("VELMOR_TKZ_WORKERS");
    // Every short-circuit test by the full iteration, to compare with.
    task->tkzNewton = qEnvironmentVariableIntValue("VELMOR_TKZ_NEWTON") != 0;
    timeline.switchTo("read");
    const int result = task->mainUR(mode, "");
    timeline.switchTo("end");
    delete task;

    SafeFile::setFailHook(nullptr);
    UrProbe::install(nullptr);
    Dialogs::install(nullptr);
    timeline.print(out);
    out << "result " << result << '\n';
    out.flush();
    return result;
}
