/*
 * Brings a window to the user, ignoring null.
 */
#include "windowfront.h"

#include <QWidget>

void bringToFront(QWidget* w)
{
    if (!w)
        return;
    // Other state bits stay, so a maximised window returns maximised.
    if (w->isMinimized())
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->show();
    w->raise();
    w->activateWindow();
}
