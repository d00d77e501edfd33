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
