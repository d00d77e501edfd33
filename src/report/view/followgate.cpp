/*
 * Judges by the current thread's event loop depth, the override cursor and the visible top-level
 * windows whether files may be taken in now. Waiting for a menu is left to a watcher the menu
 * owns, which hands the callback to a zero timer and then deletes itself.
 */
#include "followgate.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace FollowGate {

int loopLevel()
{
    return QThread::currentThread()->loopLevel();
}

bool applicationModalOpen()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowModality() == Qt::ApplicationModal)
            return true;
    return false;
}

bool mayFollow(int writerLevel)
{
    // For a writer at depth 2, a loop nested in it runs at 3 and is refused; back at 2 or lower
    // the depth passes.
    return loopLevel() <= writerLevel && !QGuiApplication::overrideCursor() && !applicationModalOpen();
}

QWidget* openMenu(const QList<QWidget*>& menus)
{
    for (QWidget* m : menus)
        if (m && m->isVisible())
            return m;
    return nullptr;
}

namespace {

class WhenHidden : public QObject {
public:
    WhenHidden(QWidget* menu, QObject* context, std::function<void()> then)
        : QObject(menu), m_Context(context), m_Then(std::move(then))
    {
        menu->installEventFilter(this);
        // A QObject emits this before deleting its children, so the watcher still lives to fire.
        connect(menu, &QObject::destroyed, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide)
            fire();
        return false;
    }

private:
    void fire()
    {
        // A menu hidden and then destroyed reports twice; the callback must run once.
        if (m_Fired)
            return;
        m_Fired = true;
        // From the loop: the menu's own call is done by then.
        if (m_Context)
            QTimer::singleShot(0, m_Context.data(), m_Then);
        deleteLater();
    }
    QPointer<QObject> m_Context;
    std::function<void()> m_Then;
    bool m_Fired = false;
};

} // namespace

void afterClosing(QWidget* menu, QObject* context, std::function<void()> then)
{
    new WhenHidden(menu, context, std::move(then));
}

} // namespace FollowGate
