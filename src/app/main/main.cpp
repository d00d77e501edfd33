#include "dialogs.h"
#include "vocabulary.h"
#include "widgetdialogs.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    WidgetDialogs dialogs;
    Dialogs::install(&dialogs);
    QMainWindow w;
    w.setWindowTitle("Программа Velmor (Версия " + VelmorVersion + ") ");
    w.show();
    const int rc = app.exec();
    Dialogs::install(nullptr);
    return rc;
}
