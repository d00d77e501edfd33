#pragma once
// Shared helpers of the main-window tests.

#include "testsupport.h"

#include <QString>
#include <QStringList>

// Copies the demo working directory of the repository into wd.
bool copyDemo(TestWorkDir& wd);

// The attributes of the first element named elem in an XML text, in file
// order, as name=value pairs.
QStringList elementAttributes(const QByteArray& xml, const QString& elem);

// Names of the reports opened so far (the recorder's "report" entries).
QStringList reportNames(const DialogRecorder& rec);
