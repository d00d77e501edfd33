#include "safefile.h"
#include "filenews.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace {
std::function<bool(const QString&)> failHook;
std::function<void(const QString&)> openHook;
}

SafeFile::SafeFile(const QString& path) : m_path(path), m_file(path) {}

bool SafeFile::open(QIODevice::OpenMode mode)
{
    if (openHook)
        openHook(m_path);
    return m_file.open(mode);
}

bool SafeFile::commit()
{
    if (failHook && failHook(m_path)) {
        cancel();
        return false;
    }
    if (!m_file.commit())
        return false;
    FileNews::instance()->tell(m_path);
    return true;
}

void SafeFile::cancel()
{
    m_file.cancelWriting();
    m_file.commit();
}

void SafeFile::setFailHook(std::function<bool(const QString&)> hook)
{
    failHook = std::move(hook);
}

void SafeFile::setOpenHook(std::function<void(const QString&)> hook)
{
    openHook = std::move(hook);
}

bool writeFileSafely(const QString& path, const QByteArray& data)
{
    if (ResultHold* hold = ResultHold::active()) {
        if (hold->takes(path)) {
            if (openHook)
                openHook(path);
            if (failHook && failHook(path))
                return false;
            hold->put(path, data);
            return true;
        }
    }
    SafeFile f(path);
    if (!f.open())
        return false;
    if (f.device()->write(data) != data.size()) {
        f.cancel();
        return false;
    }
    return f.commit();
}

struct SafeFileSet::Entry {
    QString path;
    QTemporaryFile tmp;
    QString old;     // the target as it stood, while the set is put in place
    bool placed = false;
    explicit Entry(const QString& p) : path(p), tmp(p + QStringLiteral(".XXXXXX")) {}
};

SafeFileSet::SafeFileSet() = default;

SafeFileSet::~SafeFileSet()
{
    dropTemporaries();
}

void SafeFileSet::dropTemporaries()
{
    for (auto& e : m_files) {
        if (!e->placed)
            e->tmp.remove();
        if (!e->old.isEmpty())
            QFile::remove(e->old);
    }
    m_files.clear();
}

QIODevice* SafeFileSet::add(const QString& path)
{
    auto e = std::make_unique<Entry>(path);
    if (openHook)
        openHook(path);
    if (!e->tmp.open()) {
        if (!m_bad)
            m_failed = path;
        m_bad = true;
        return nullptr;
    }
    QIODevice* dev = &e->tmp;
    m_files.push_back(std::move(e));
    return dev;
}

bool SafeFileSet::commit()
{
    auto fail = [this](const QString& path) {
        if (!m_bad)
            m_failed = path;
        m_bad = true;
        dropTemporaries();
        return false;
    };
    if (m_bad)
        return fail(m_failed);
    for (auto& e : m_files) {
        e->tmp.setAutoRemove(false);
        const bool written = e->tmp.flush() && e->tmp.error() == QFileDevice::NoError
                             && ::fsync(e->tmp.handle()) == 0;
        e->tmp.close();
        if (!written || (failHook && failHook(e->path)))
            return fail(e->path);
        // The new file gets the rights the old one had.
        if (QFileInfo::exists(e->path))
            QFile::setPermissions(e->tmp.fileName(), QFile::permissions(e->path));
        else
            QFile::setPermissions(e->tmp.fileName(), QFile::ReadOwner | QFile::WriteOwner
                                                         | QFile::ReadGroup | QFile::ReadOther);
    }
    // Each target is kept aside (a second name of the same file) so that a
    // rename failing half way can put the earlier ones back.
    for (auto& e : m_files) {
        if (QFileInfo::exists(e->path)) {
            e->old = e->path + QStringLiteral(".old~");
            QFile::remove(e->old);
            const QByteArray from = QFile::encodeName(e->path), to = QFile::encodeName(e->old);
            if (::link(from.constData(), to.constData()) != 0 && !QFile::copy(e->path, e->old)) {
                e->old.clear();
                return fail(e->path);
            }
        }
    }
    for (auto& e : m_files) {
        const QByteArray from = QFile::encodeName(e->tmp.fileName()),
                         to = QFile::encodeName(e->path);
        if (std::rename(from.constData(), to.constData()) != 0) {
            for (auto& back : m_files) {
                if (!back->placed)
                    continue;
                if (back->old.isEmpty()) {
                    QFile::remove(back->path);
                } else {
                    const QByteArray o = QFile::encodeName(back->old),
                                     t = QFile::encodeName(back->path);
                    std::rename(o.constData(), t.constData());
                    back->old.clear();
                }
                back->placed = false;
            }
            return fail(e->path);
        }
        e->placed = true;
    }
    QStringList placed;
    for (const auto& e : m_files)
        placed << e->path;
    dropTemporaries();
    for (const QString& path : qAsConst(placed))
        FileNews::instance()->tell(path);
    return true;
}

namespace {
ResultHold* innermostHold = nullptr;
}

ResultHold::ResultHold(std::function<bool(const QString&)> takes)
    : m_takes(std::move(takes)), m_outer(innermostHold)
{
    innermostHold = this;
}

ResultHold::~ResultHold()
{
    // Holds end in the order they began; one ended out of order unlinks
    // itself all the same.
    if (innermostHold == this) {
        innermostHold = m_outer;
    } else {
        for (ResultHold* h = innermostHold; h; h = h->m_outer)
            if (h->m_outer == this) {
                h->m_outer = m_outer;
                break;
            }
    }
}

ResultHold* ResultHold::active()
{
    return innermostHold;
}

void ResultHold::put(const QString& path, const QByteArray& data)
{
    m_order.removeAll(path);
    m_order << path;
    m_data.insert(path, data);
    m_removed.remove(path);
}

void ResultHold::remove(const QString& path)
{
    m_order.removeAll(path);
    m_order << path;
    m_data.remove(path);
    m_removed.insert(path);
}

bool ResultHold::held(const QString& path, QByteArray* data) const
{
    if (m_removed.contains(path)) {
        if (data)
            data->clear();
        return true;
    }
    const auto it = m_data.constFind(path);
    if (it == m_data.constEnd())
        return false;
    if (data)
        *data = it.value();
    return true;
}

bool ResultHold::commit()
{
    m_failed.clear();
    SafeFileSet set;
    for (const QString& path : qAsConst(m_order)) {
        if (m_removed.contains(path))
            continue;
        QIODevice* dev = set.add(path);
        const QByteArray& data = m_data[path];
        if (!dev || dev->write(data) != data.size()) {
            m_failed = path;
            drop();
            return false;
        }
    }
    if (!set.commit()) {
        m_failed = set.failedPath();
        drop();
        return false;
    }
    bool removed = true;
    for (const QString& path : qAsConst(m_order)) {
        if (!m_removed.contains(path) || !QFileInfo::exists(path))
            continue;
        if (QFile::remove(path)) {
            FileNews::instance()->tell(path);
        } else if (removed) {
            m_failed = path;
            removed = false;
        }
    }
    drop();
    return removed;
}

void ResultHold::drop()
{
    m_order.clear();
    m_data.clear();
    m_removed.clear();
}

bool removeResultFile(const QString& path)
{
    if (ResultHold* hold = ResultHold::active()) {
        if (hold->takes(path)) {
            hold->remove(path);
            return true;
        }
    }
    return !QFileInfo::exists(path) || QFile::remove(path);
}
