#include "listpick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QtTest>

bool showActive(QWidget* window)
{
    const auto activeIs = [](QWidget* w) {
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
    };
    if (QApplication::activeWindow() == window)
        return true;
    // A tool window counts as active while its owner is, and the offscreen
    // platform activates it only from an active owner: bring the owner up
    // first, then the window, as the user has them.
    if (QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        window->hide();
        owner->show();
        owner->activateWindow();
        if (!activeIs(owner))
            return false;
    }
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window) && activeIs(window);
}

void clickEntry(QListWidget* list, int row)
{
    list->scrollToItem(list->item(row));
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

void clickButton(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}
