#pragma once
// The files each open window reads, as its readers told them while the
// window was built or read again: the list of files it follows.

#include "filenews.h"

#include <QStringList>

class QObject;

void keepFilesRead(QObject* window, const QStringList& keys);
QStringList filesRead(const QObject* window);

// A window built or read again by make(); what its readers read while
// make() runs becomes its list.
template <typename Make>
auto builtReading(Make make) -> decltype(make())
{
    FileNews::Reading reading;
    auto w = make();
    if (w)
        keepFilesRead(w, reading.files());
    return w;
}
