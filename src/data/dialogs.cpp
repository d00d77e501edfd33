/*
 * Routes modal requests to whichever seam is installed, or to a silent fallback when there is
 * none. The helpers fill a Box and pass it to seam().box(), so the same call opens a window or
 * only logs, depending on the installed seam. An Over remembers the seam it found, forwards to it
 * and puts it back at its end. The pointer to the current seam is the one piece of shared state
 * and has no lock.
 */
#include "dialogs.h"

#include <QDebug>

namespace Dialogs {

Seam::~Seam() = default;
void Seam::progress(const Progress&) {}
void Seam::progressEnd() {}
bool Seam::printSetup(QPrinter&, QWidget*) { return false; }

// m_Below must be bound before install(this): afterwards seam() would return this very object, and
// each forwarded call would recurse without end.
Over::Over() : m_Below(seam()) { install(this); }
Over::~Over() { uninstall(); }
// Reinstalls the remembered seam whatever is current by then, so nested Overs have to end in
// reverse order of creation. The flag makes the destructor do nothing after an explicit call,
// leaving a seam installed since then in place.
void Over::uninstall()
{
    if (m_Installed)
        install(&m_Below);
    m_Installed = false;
}
int Over::box(const Box& b) { return m_Below.box(b); }
QString Over::fileName(const FileRequest& r) { return m_Below.fileName(r); }
QColor Over::color(const QColor& c, const QString& t, QWidget* p) { return m_Below.color(c, t, p); }
bool Over::font(QFont& f, const QString& t, QWidget* p) { return m_Below.font(f, t, p); }
void Over::printPreview(PaperBook& b, QWidget* p, bool l) { m_Below.printPreview(b, p, l); }
bool Over::printSetup(QPrinter& pr, QWidget* p) { return m_Below.printSetup(pr, p); }
void Over::openReport(const QString& n, bool h) { m_Below.openReport(n, h); }
void Over::progress(const Progress& p) { m_Below.progress(p); }
void Over::progressEnd() { m_Below.progressEnd(); }

namespace {

// Headless fallback: logs the box and takes its default answer.
class SilentSeam : public Seam {
public:
    // Without a default button the least committing answer wins: Yes | No gives No, and Yes is
    // returned only when the box names it as default.
    int box(const Box& b) override
    {
        qWarning().noquote() << "[dialog]" << b.title << ":" << b.text;
        if (b.defaultButton != NoButton)
            return b.defaultButton;
        if (b.buttons & Ok)
            return Ok;
        if (b.buttons & No)
            return No;
        if (b.buttons & Cancel)
            return Cancel;
        return NoButton;
    }
    QString fileName(const FileRequest&) override { return QString(); }
    QColor color(const QColor&, const QString&, QWidget*) override { return QColor(); }
    bool font(QFont&, const QString&, QWidget*) override { return false; }
    void printPreview(PaperBook&, QWidget*, bool) override {}
    void openReport(const QString& name, bool) override
    {
        qWarning().noquote() << "[report]" << name;
    }
};

SilentSeam silent;
Seam* current = nullptr;

} // namespace

Seam& seam()
{
    return current ? *current : silent;
}

void install(Seam* s)
{
    current = s;
}

// No default button is set; the silent seam still answers Ok because it is the button offered.
int message(Icon icon, const QString& title, const QString& text, QWidget* parent)
{
    Box b;
    b.icon = icon;
    b.title = title;
    b.text = text;
    b.buttons = Ok;
    b.parent = parent;
    return seam().box(b);
}

void warning(const QString& text, const QString& title, QWidget* parent)
{
    message(Icon::Warning, title, text, parent);
}

void information(const QString& text, QWidget* parent)
{
    message(Icon::Warning, QStringLiteral("Информация"), text, parent);
}

void error(const QString& text, QWidget* parent)
{
    message(Icon::Warning, QStringLiteral("Ошибка"), text, parent);
}

Box saveChangesBox(QWidget* parent)
{
    Box b;
    b.icon = Icon::Question;
    b.title = QStringLiteral("Сохранение");
    b.text = QStringLiteral("Сохранить изменения?");
    b.buttons = Yes | No | Cancel;
    b.defaultButton = Cancel;
    b.parent = parent;
    return b;
}

Box saveChangesBox(QWidget* parent, const QString& windowTitle)
{
    Box b = saveChangesBox(parent);
    // An empty title keeps the general question, so no empty quotes are shown.
    if (!windowTitle.isEmpty())
        b.text = QStringLiteral("Сохранить изменения в окне \"%1\"?").arg(windowTitle);
    return b;
}

bool askYes(const QString& title, const QString& text, bool defaultYes, QWidget* parent)
{
    Box b;
    b.icon = Icon::Question;
    b.title = title;
    b.text = text;
    b.buttons = Yes | No;
    b.defaultButton = defaultYes ? Yes : No;
    b.parent = parent;
    // Any answer other than Yes, NoButton included, counts as a refusal.
    return seam().box(b) == Yes;
}

} // namespace Dialogs

bool MsgBox(const QString& text, const QString& title)
{
    Dialogs::Box b;
    b.icon = Dialogs::Icon::Question;
    b.title = title;
    b.text = text;
    b.buttons = Dialogs::Yes | Dialogs::No;
    b.defaultButton = Dialogs::No;
    b.fontFamily = QStringLiteral("Arial");
    b.fontPointSize = 12;
    b.bold = true;
    // Inverted against askYes: true means stop, so callers write "if (MsgBox(...)) return". With
    // the silent seam the default No yields true and the action is not carried out.
    return Dialogs::seam().box(b) != Dialogs::Yes;
}
