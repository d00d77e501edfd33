/*
 * Runs the main window in an inner scope, so that it is destroyed while the installed dialogs and
 * the application still exist.
 */
#include "dialogs.h"
#include "russian.h"
#include "velmor.h"
#include "widgetdialogs.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    installToolkitRussian(app);
    WidgetDialogs dialogs;
    Dialogs::install(&dialogs);
    int rc = 0;
    {
        Velmor w;
        w.show();
        rc = app.exec();
    }
    Dialogs::install(nullptr);
    return rc;
}
