#include "tasksettings.h"

const QStringList taskSettingNames = {"print", "pQreg", "korPn", "korQn", "period", "year", "kz",
                                      "temp", "kfor", "useKf", "Tay", "useTay", "kholi", "tgfi",
                                      "dPLin", "dPtr", "dPxx", "Izol", "Korona"};

namespace {

// The settings form's values, by the names above; insulation and corona
// stay off when nothing was chosen.
const double defaults[] = {1, 50, 1.0, 1.0, 0, 2023, 0.70, 15.0, 1.20, 0,
                           560, 0, 0.80, 0.40, 0, 0, 0, 0, 0};

} // namespace

double taskSettingDefault(const QString& name)
{
    const int k = taskSettingNames.indexOf(name);
    return k < 0 ? 0.0 : defaults[k];
}
