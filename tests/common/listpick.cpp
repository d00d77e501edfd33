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
    // platform keeps a hidden window as its focus window, ignoring its
    // activation when it comes back: the owner (a stand-in for a parentless
    // window) takes the focus first, then the window, as the user has them.
    QWidget standIn;
    QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : &standIn;
    window->hide();
    owner->show();
    owner->activateWindow();
    if (!activeIs(owner))
        return false;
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
