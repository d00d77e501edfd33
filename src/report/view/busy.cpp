#include "busy.h"

#include "dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

namespace {

bool isInput(const QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        // The program's own close() calls go on; the user's do not.
        return e->spontaneous();
    default:
        return false;
    }
}

class InputBlock : public QObject {
public:
    InputBlock() : m_before(QApplication::activeModalWidget()) {}

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!isInput(e))
            return QObject::eventFilter(o, e);
        // A box opened by the work is modal over every other window.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != m_before && !qobject_cast<QProgressDialog*>(modal))
            return false;
        return true;
    }

private:
    QPointer<QWidget> m_before;
};

// Dropping scopes open.
int depth = 0;
InputBlock* block = nullptr;

} // namespace

BusyScope::BusyScope(Input input) : m_drop(input == Input::Drop)
{
    // Input left waiting stays queued unless a dropping scope takes it away.
    if (m_drop && depth++ == 0 && qApp) {
        block = new InputBlock;
        qApp->installEventFilter(block);
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyScope::~BusyScope()
{
    if (m_drop && --depth == 0 && block) {
        // What the user did meanwhile is delivered now, and dropped. Input
        // already posted when the work began is not handed out again by a
        // nested event loop, so it is sent by hand. Work posted meanwhile
        // may run here with a scope of its own and its own block: this one
        // is still taken away.
        InputBlock* mine = block;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        qApp->removeEventFilter(mine);
        delete mine;
        if (block == mine)
            block = nullptr;
    }
    QGuiApplication::restoreOverrideCursor();
}

BusyPause::BusyPause()
{
    while (const QCursor* c = QGuiApplication::overrideCursor()) {
        m_cursors << *c;
        QGuiApplication::restoreOverrideCursor();
    }
}

BusyPause::~BusyPause()
{
    for (int i = m_cursors.size() - 1; i >= 0; --i)
        QGuiApplication::setOverrideCursor(m_cursors[i]);
}

int CalcBusy::progressDelay = 1000;

namespace {
// A step shows when the bar moves by a percent or this much time has
// passed: a hundred paints or so, however many steps.
const int repaintInterval = 100;

int percent(int done, int total)
{
    return total > 0 ? int(qint64(done) * 100 / total) : 0;
}
}

CalcBusy::CalcBusy(QWidget* parent)
    : m_parent(parent ? parent : QApplication::activeWindow()), m_previous(calcprogress::sink())
{
    calcprogress::setSink(this);
    m_clock.start();
}

CalcBusy::~CalcBusy()
{
    calcprogress::setSink(m_previous);
    if (m_shownAt >= 0)
        Dialogs::seam().progressEnd();
}

void CalcBusy::step(const QString& text, int done, int total)
{
    const qint64 now = m_clock.elapsed();
    if (now < progressDelay)
        return;
    if (m_shownAt >= 0 && now - m_shownAt < repaintInterval && percent(done, total) == m_percent)
        return;
    m_shownAt = now;
    m_percent = percent(done, total);
    Dialogs::Progress p;
    p.title = QStringLiteral("Расчет");
    p.text = text;
    p.done = done;
    p.total = total;
    p.parent = m_parent;
    Dialogs::seam().progress(p);
}
