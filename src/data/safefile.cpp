/*
 * Replaces files so that a failed write leaves the former contents in place. SafeFileSet does the
 * work: add gives a temporary file beside each target, the caller writes to it, and commit renames
 * them all into place or puts the earlier ones back. SafeFile is a set of one file. A ResultHold
 * keeps writes and removals in memory instead, and writeFileSafely and removeResultFile ask the
 * innermost one before they touch the disk. Its own commit then sends the writes through one
 * SafeFileSet and does the removals last.
 */
#include "safefile.h"
#include "filenews.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace {
// Shared by the whole process and skipped when empty. A true answer from failHook makes the write
// of that path fail; openHook just hears the path.
std::function<bool(const QString&)> failHook;
std::function<void(const QString&)> openHook;

// The file a write of path replaces: through every symbolic link, as far as
// the last one points, whether or not that file exists yet.
QString writtenTarget(const QString& path)
{
    // Renaming onto a link would replace the link, not the file behind it. The limit of 128 ends a
    // circle of links, and then path itself is used.
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

bool renamed(const QString& from, const QString& to)
{
    // std::rename replaces an existing target in one step, which QFile::rename refuses to do.
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    return std::rename(f.constData(), t.constData()) == 0;
}

// The new text is the old one but for the root's "created" stamp.
bool sameButStamp(const QByteArray& was, const QByteArray& now)
{
    if (was.size() != now.size())
        return false;
    static const QByteArray key = QByteArrayLiteral(" created=\"");
    // Finds the end of the root's start tag, past the "?>" of the declaration. A "created" beyond
    // it belongs to an inner element, and then the texts must match in full.
    const int root = now.indexOf('>', now.indexOf("?>") + 2);
    const int at = now.indexOf(key);
    if (at < 0 || root < 0 || at > root)
        return was == now;
    const int from = at + key.size();
    const int end = now.indexOf('"', from);
    if (end < 0 || was.indexOf('"', from) != end)
        return false;
    // Compares all but the stamp's value: created="aa" and created="bb" are the same file if the
    // rest agrees. The closing quote must stand at the same place in both.
    return std::equal(was.constBegin(), was.constBegin() + from, now.constBegin())
           && std::equal(was.constBegin() + end, was.constEnd(), now.constBegin() + end);
}
} // namespace

SafeFile::SafeFile(const QString& path) : m_path(path) {}

SafeFile::~SafeFile() = default;

bool SafeFile::open(QIODevice::OpenMode)
{
    // The mode is not used. A new set replaces an earlier one, whose uncommitted temporaries go
    // with it.
    m_set = std::make_unique<SafeFileSet>();
    m_dev = m_set->add(m_path);
    return m_dev != nullptr;
}

bool SafeFile::commit()
{
    const bool ok = m_dev && m_set->commit();
    // The device belonged to an entry that commit has dropped; clearing it also makes a second
    // commit return false.
    m_dev = nullptr;
    return ok;
}

void SafeFile::cancel()
{
    if (m_set)
        m_set->cancel();
    m_dev = nullptr;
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
    // True here means held in memory, not yet on disk. The hooks are asked as for a direct write.
    // Just the innermost hold is consulted; if it does not take the path, the file is written at
    // once.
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

// Kept on the heap, so the device handed out by add stays valid while the list grows. The
// temporary stands in the target's folder because a rename cannot cross file systems.
struct SafeFileSet::Entry {
    QString path;    // as the caller names it
    QString target;  // the file replaced: path, or where its links lead
    FilePlacing placing;
    QTemporaryFile tmp;
    QString old;     // the target as it stood, while the set is put in place
    bool placed = false;
    bool same = false;
    Entry(const QString& p, const QString& t, const FilePlacing& pl)
        : path(p), target(t), placing(pl), tmp(t + QStringLiteral(".XXXXXX"))
    {
    }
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

void SafeFileSet::cancel()
{
    // The mark stays, so a later commit of this set fails too.
    m_bad = true;
    dropTemporaries();
}

QIODevice* SafeFileSet::add(const QString& path, const FilePlacing& placing)
{
    if (openHook)
        openHook(path);
    // One refused file spoils the whole set, even if the caller ignores the null; the first failed
    // path is the one reported.
    auto refuse = [this, &path]() -> QIODevice* {
        if (!m_bad)
            m_failed = path;
        m_bad = true;
        return nullptr;
    };
    const QString target = writtenTarget(path);
    // A file the user protected is not replaced behind his back, though
    // its folder would let a new one take its name.
    const QFileInfo info(target);
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        return refuse();
    auto e = std::make_unique<Entry>(path, target, placing);
    if (!e->tmp.open())
        return refuse();
    QIODevice* dev = &e->tmp;
    m_files.push_back(std::move(e));
    return dev;
}

bool SafeFileSet::commit()
{
    m_placed.clear();
    auto fail = [this](const QString& path) {
        if (!m_bad)
            m_failed = path;
        m_bad = true;
        dropTemporaries();
        return false;
    };
    if (m_bad)
        return fail(m_failed);
    // First pass: no target is touched until every temporary is complete.
    for (auto& e : m_files) {
        e->tmp.setAutoRemove(false);
        // flush empties Qt's buffer and fsync the system's; without the second, a power cut could
        // leave the new name on a file without its data.
        const bool written = e->tmp.flush() && e->tmp.error() == QFileDevice::NoError
                             && ::fsync(e->tmp.handle()) == 0;
        if (!written || (failHook && failHook(e->path))) {
            e->tmp.close();
            return fail(e->path);
        }
        // A target that differs just in its stamp is left alone: no rename, no ".bak", no news.
        // The seek is needed because writing left the position at the end.
        if (e->placing.stamped && QFileInfo::exists(e->target)) {
            QFile was(e->target);
            if (was.size() == e->tmp.size() && was.open(QIODevice::ReadOnly) && e->tmp.seek(0))
                e->same = sameButStamp(was.readAll(), e->tmp.readAll());
        }
        e->tmp.close();
        if (e->same)
            continue;
        // The new file gets the rights the old one had.
        if (QFileInfo::exists(e->target))
            QFile::setPermissions(e->tmp.fileName(), QFile::permissions(e->target));
        else
            QFile::setPermissions(e->tmp.fileName(), QFile::ReadOwner | QFile::WriteOwner
                                                         | QFile::ReadGroup | QFile::ReadOther);
    }
    // Each target is kept aside (a second name of the same file) so that a
    // rename failing half way can put the earlier ones back, and so that
    // its ".bak" is made only once the whole set stands.
    for (auto& e : m_files) {
        if (e->same || !QFileInfo::exists(e->target))
            continue;
        e->old = e->target + QStringLiteral(".old~");
        // A leftover of this name would make both the link and the copy fail.
        QFile::remove(e->old);
        const QByteArray from = QFile::encodeName(e->target), to = QFile::encodeName(e->old);
        if (::link(from.constData(), to.constData()) != 0 && !QFile::copy(e->target, e->old)) {
            e->old.clear();
            return fail(e->path);
        }
    }
    for (auto& e : m_files) {
        if (e->same)
            continue;
        if (!renamed(e->tmp.fileName(), e->target)) {
            // If the third of three renames fails, a first file that existed gets its old contents
            // back and a second that was new is removed.
            for (auto& back : m_files) {
                if (!back->placed)
                    continue;
                if (back->old.isEmpty()) {
                    QFile::remove(back->target);
                } else {
                    renamed(back->old, back->target);
                    // Cleared even if the rename back failed, so that dropTemporaries does not
                    // delete the kept copy.
                    back->old.clear();
                }
                back->placed = false;
            }
            return fail(e->path);
        }
        e->placed = true;
    }
    for (auto& e : m_files) {
        if (!e->placed)
            continue;
        m_placed << e->path;
        const QString& bak = e->placing.bak;
        if (bak.isEmpty())
            continue;
        QFile::remove(bak);
        // The copy serves when the rename fails, as with a ".bak" on another file system;
        // dropTemporaries then removes the kept name.
        if (!e->old.isEmpty() && !renamed(e->old, bak))
            QFile::copy(e->old, bak);
    }
    dropTemporaries();
    // Told last, when the whole set stands and the temporaries are gone, under the callers' paths
    // and not the link targets.
    for (const QString& path : qAsConst(m_placed))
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

// Writes nothing: what was not committed is lost with the hold.
ResultHold::~ResultHold()
{
    // Holds end in the order they began; one ended out of order unlinks
    // itself all the same.
    if (innermostHold == this) {
        innermostHold = m_outer;
    } else {
        for (ResultHold* h = innermostHold; h; h = h->m_outer)
            if (h->m_outer == this) {
                // With A, B and C nested, ending B first makes A the outer hold of C.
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
    // A path stands once in the order, at its latest change, and is either in m_data or in
    // m_removed, never both.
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
    // A held removal also answers true, with empty data, so the caller does not fall back to the
    // file on disk.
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
    // Goes straight to a set, so an outer hold does not catch these writes. Each way out empties
    // the hold; a retry needs the data put again.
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
    // Removals wait until all writes stand, so a failed write deletes nothing. After a failed
    // removal the rest are still tried, and the first failed path is kept.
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
    // A file that is not there counts as removed.
    return !QFileInfo::exists(path) || QFile::remove(path);
}
