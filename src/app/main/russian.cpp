#include "russian.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool installToolkitRussian(QCoreApplication& app)
{
    // Lives as long as the application; "qt_ru" pulls in the catalogues of
    // every module it covers.
    auto* translator = new QTranslator(&app);
    if (!translator->load("qt_ru", QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return app.installTranslator(translator);
}
