#pragma once

#include <QStringList>

// The settings of "taskparam.xml" that the calculation reads, in its
// reading order, and the value each takes when missing or empty: the
// settings tab shows and saves the value the calculation uses.
extern const QStringList taskSettingNames;
// The default of a setting of taskSettingNames; 0 for any other name.
double taskSettingDefault(const QString& name);
