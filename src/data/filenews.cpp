/*
 * Announces replaced files through a signal and gathers the paths being read into every live
 * Reading. Both sides use key(), so a gathered path can be compared directly with an announced
 * one. The list of live Readings is shared between threads under one mutex.
 */
#include "filenews.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QVariant>
#include <QVector>

namespace {
// Readers run on threads of their own too (the editor reads its two
// tables at once).
QMutex readingsLock;
// Call only with readingsLock held.
QVector<FileNews::Reading*>& readings()
{
    static QVector<FileNews::Reading*> open;
    return open;
}
} // namespace

FileNews* FileNews::instance()
{
    static FileNews* news = new FileNews;
    return news;
}

QString FileNews::key(const QString& path)
{
    // A relative path is resolved against the current directory at the time of the call: with /w
    // current, "a/../uzl.xml" becomes "/w/uzl.xml".
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void FileNews::tell(const QString& path)
{
    emit fileReplaced(key(path));
}

void FileNews::noteRead(const QString& path)
{
    const QString k = key(path);
    const QMutexLocker lock(&readingsLock);
    for (Reading* r : qAsConst(readings()))
        if (!r->m_files.contains(k))
            r->m_files << k;
}

namespace {
const char* const followedProperty = "velmorFollowedHere";
}

void FileNews::followHere(QObject* window, const QStringList& paths)
{
    if (!window)
        return;
    // Starts from the paths stored earlier, so repeated calls add up and duplicates are dropped.
    QStringList keys = window->property(followedProperty).toStringList();
    for (const QString& p : paths)
        if (!keys.contains(key(p)))
            keys << key(p);
    window->setProperty(followedProperty, keys);
}

QStringList FileNews::followedHere(const QObject* window)
{
    return window ? window->property(followedProperty).toStringList() : QStringList();
}

FileNews::Reading::Reading()
{
    const QMutexLocker lock(&readingsLock);
    readings() << this;
}

FileNews::Reading::~Reading()
{
    const QMutexLocker lock(&readingsLock);
    // Taken off the list under the lock, so noteRead cannot append to a destroyed Reading.
    readings().removeOne(this);
}
