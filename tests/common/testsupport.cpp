/*
 * Gives tests a private working directory, scripted answers to dialogs and a few helpers for
 * events and cell texts. A TestWorkDir moves the current directory and Velmor_PATH for its
 * lifetime, so relative and program paths both lead into the temporary folder. A DialogRecorder
 * registers itself with Dialogs; box, file, color and font requests are first appended to dialogs
 * and then answered from their queue or a fallback, so a test fills the queues beforehand and
 * reads the list afterwards. prepareTestEnvironment has to run before the application object is
 * made.
 */
#include "testsupport.h"
#include "tablestore.h"

#include "vocabulary.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QEventLoop>
#include <QTimer>
#include <QMouseEvent>
#include <QWidget>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

QString fixturePath(const QString& name)
{
    return QStringLiteral(VELMOR_FIXTURES) + "/" + name;
}

QByteArray fixtureBytes(const QString& name)
{
    QFile f(fixturePath(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

TestWorkDir::TestWorkDir(const QStringList& files)
{
    m_oldCwd = QDir::currentPath();
    m_oldPath = Velmor_PATH;
    QDir::setCurrent(m_dir.path());
    Velmor_PATH = m_dir.path() + "/";
    for (const QString& f : files)
        copyFixture(f);
}

TestWorkDir::~TestWorkDir()
{
    // The body runs before m_dir is destroyed, so the process has left the folder by the time
    // QTemporaryDir removes it.
    QDir::setCurrent(m_oldCwd);
    Velmor_PATH = m_oldPath;
}

QString TestWorkDir::path() const
{
    return m_dir.path() + "/";
}

QString TestWorkDir::file(const QString& name) const
{
    return path() + name;
}

static bool copyTree(const QString& from, const QString& to)
{
    QFileInfo fi(from);
    if (fi.isDir()) {
        QDir().mkpath(to);
        bool ok = true;
        QDir d(from);
        // The copy stands first in the && so that one failed entry does not stop the others; ok
        // still ends false.
        for (const QFileInfo& e : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            ok = copyTree(e.filePath(), to + "/" + e.fileName()) && ok;
        return ok;
    }
    QDir().mkpath(QFileInfo(to).path());
    // QFile::copy does not overwrite, so an earlier file of that name has to go first.
    QFile::remove(to);
    const bool ok = QFile::copy(from, to);
    // A copy takes over the fixture's permissions; a read-only one would stop tests from rewriting
    // it.
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                             | QFile::ReadOther);
    return ok;
}

bool TestWorkDir::copyFixture(const QString& fixture, const QString& as)
{
    return copyTree(fixturePath(fixture), file(as.isEmpty() ? fixture : as));
}

bool TestWorkDir::write(const QString& name, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(file(name)).path());
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

// A file that cannot be opened reads like an empty one; exists tells a missing file apart.
QByteArray TestWorkDir::read(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool TestWorkDir::exists(const QString& name) const
{
    return QFileInfo::exists(file(name));
}

DialogRecorder::DialogRecorder()
{
    Dialogs::install(this);
}

DialogRecorder::~DialogRecorder()
{
    // Leaves no recorder installed rather than an earlier one, so two lifetimes should not
    // overlap.
    Dialogs::install(nullptr);
}

int DialogRecorder::box(const Dialogs::Box& b)
{
    RecordedDialog d;
    d.kind = "box";
    d.title = b.title;
    d.text = b.text;
    d.icon = int(b.icon);
    d.buttons = b.buttons;
    d.defaultButton = b.defaultButton;
    d.fontFamily = b.fontFamily;
    d.fontPointSize = b.fontPointSize;
    d.bold = b.bold;
    dialogs << d;
    // The entry is already in dialogs here and the answer is chosen only after the loop, so a
    // timer firing in these 20 ms can inspect the box or queue its button.
    if (spinEventLoop) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // A queued button is returned even when the box does not offer it. With none queued, Ok |
    // Cancel without a default gives Ok, and a box with No but neither Ok nor a default gives No.
    if (!buttons.isEmpty())
        return buttons.dequeue();
    if (b.defaultButton != Dialogs::NoButton)
        return b.defaultButton;
    if (b.buttons & Dialogs::Ok)
        return Dialogs::Ok;
    if (b.buttons & Dialogs::No)
        return Dialogs::No;
    return Dialogs::Cancel;
}

QString DialogRecorder::fileName(const Dialogs::FileRequest& r)
{
    RecordedDialog d;
    d.kind = "file";
    d.title = r.caption;
    d.text = r.dir;
    dialogs << d;
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QColor DialogRecorder::color(const QColor&, const QString& title, QWidget*)
{
    RecordedDialog d;
    d.kind = "color";
    d.title = title;
    dialogs << d;
    return colors.isEmpty() ? QColor() : colors.dequeue();
}

bool DialogRecorder::font(QFont& f, const QString& title, QWidget*)
{
    RecordedDialog d;
    d.kind = "font";
    d.title = title;
    dialogs << d;
    // f keeps its value when nothing is queued.
    if (fonts.isEmpty())
        return false;
    f = fonts.dequeue();
    return true;
}

void DialogRecorder::printPreview(PaperBook&, QWidget*, bool landscape)
{
    RecordedDialog d;
    d.kind = "preview";
    d.text = landscape ? "landscape" : "portrait";
    dialogs << d;
}

void DialogRecorder::openReport(const QString& name, bool isHtml)
{
    RecordedDialog d;
    d.kind = "report";
    d.text = name;
    dialogs << d;
    if (onReport)
        onReport(name, isHtml);
}

void DialogRecorder::progress(const Dialogs::Progress& p)
{
    RecordedDialog d;
    d.kind = "progress";
    d.title = p.title;
    d.text = p.text;
    d.done = p.done;
    d.total = p.total;
    dialogs << d;
    if (onProgress)
        onProgress(p);
}

void DialogRecorder::progressEnd()
{
    // Not entered in dialogs, so clear() leaves this count as it is.
    ++progressEnds;
}

QStringList DialogRecorder::texts() const
{
    QStringList r;
    for (const RecordedDialog& d : dialogs)
        if (d.kind == "box")
            r << d.text;
    return r;
}

QStringList DialogRecorder::titles() const
{
    QStringList r;
    for (const RecordedDialog& d : dialogs)
        if (d.kind == "box")
            r << d.title;
    return r;
}

int DialogRecorder::count(const QString& kind) const
{
    int n = 0;
    for (const RecordedDialog& d : dialogs)
        n += d.kind == kind;
    return n;
}

void prepareTestEnvironment()
{
    // A platform already set in the environment wins, which lets the tests run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale::c());
}

void postClick(QWidget* target)
{
    const QPoint at = target->rect().center();
    // postEvent takes ownership of the events, hence new without delete. The release reports
    // NoButton as held, since buttons() gives the state after the event.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(target, new QMouseEvent(type, at, target->mapToGlobal(at), Qt::LeftButton,
                                                            type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                             : Qt::NoButton,
                                                            Qt::NoModifier));
}

double cellNumber(const QStringList& row, int col)
{
    double v = 0;
    numberCell(cellRef(row, col), v);
    return v;
}

int cellWhole(const QStringList& row, int col)
{
    int v = 0;
    wholeCell(cellRef(row, col), v);
    return v;
}

QString refusedBox(const QStringList& lines, const QString& outcome, bool logged)
{
    // A line beginning "Не целое число" is not counted in notNumbers, so it rules out the narrow
    // number label.
    int attributes = 0, notNumbers = 0;
    for (const QString& l : lines) {
        attributes += l.startsWith(QStringLiteral("Неизвестный атрибут"));
        notNumbers += l.startsWith(QStringLiteral("Не число "));
    }
    // The label is narrow only when all lines share one prefix. Seven lines, two of them unknown
    // attributes, give the first five, "и еще 2" and the mixed label with 7; an empty list takes
    // the attribute label with 0.
    const int n = lines.size();
    const QString what = attributes == n   ? QStringLiteral("Всего неизвестных атрибутов: ")
                         : notNumbers == n ? QStringLiteral("Всего ячеек, не читаемых как число: ")
                         : attributes == 0 ? QStringLiteral("Всего неверных ячеек: ")
                                           : QStringLiteral("Всего неверных ячеек и неизвестных атрибутов: ");
    QStringList box = lines.mid(0, 5);
    if (n > 5)
        box << "и еще " + QString::number(n - 5);
    box << what + QString::number(n) + (logged ? QStringLiteral(" (подробности в task.log)") : QString())
        << outcome;
    return box.join('\n');
}
