#pragma once
// A table window clears the main window's pointer to it when it goes, so
// that the next request makes a new one. Only a whole main window is
// touched: while it is being destroyed it is no longer one.

#include "../app/velmor.h"

#include <QWidget>

template <typename Window>
void clearMainWindowMember(QWidget* mainWindow, Window* Velmor::*member, Window* self)
{
    if (mainWindow && mainWindow->inherits("Velmor")) {
        auto* v = static_cast<Velmor*>(mainWindow);
        if (v->*member == self)
            v->*member = nullptr;
    }
}
