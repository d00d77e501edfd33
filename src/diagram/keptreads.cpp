/*
 * Keeps readings together with the stamp their file had before it was read, and hands one over at
 * most once, if that stamp still holds. keepTable and keepDiagram fill a KeptReads; the static
 * takeTable and takeDiagram draw on whichever instance the living Offer has put in the file-wide
 * pointer offered. With no Offer alive they find nothing, and the caller is left to read the file.
 */
#include "keptreads.h"

#include "filenews.h"
#include "sxemafile.h"
#include "vocabulary.h"

#include <QFile>
#include <sys/stat.h>

namespace {
KeptReads* offered = nullptr;

QString tableFile(const QString& name)
{
    return Velmor_PATH + name + ".xml";
}
} // namespace

KeptReads::KeptReads() = default;
KeptReads::~KeptReads() = default;

bool KeptReads::Stamp::operator==(const Stamp& o) const
{
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size
           && modified == o.modified && changed == o.changed;
}

KeptReads::Stamp KeptReads::stampOf(const QString& path)
{
    Stamp s;
    struct stat st;
    // A file that cannot be statted gives exists false and zeros, so one that was missing before
    // and is missing now counts as unchanged.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.device = qint64(st.st_dev);
    s.inode = qint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

void KeptReads::keepTable(const QString& name, const ShablonTable& rows, const Stamp& before)
{
    if (!(stampOf(tableFile(name)) == before))
        return;
    for (Table& t : m_Tables)
        if (t.name == name) {
            t.rows = rows;
            t.stamp = before;
            return;
        }
    m_Tables.append({name, rows, before});
}

void KeptReads::keepDiagram(std::unique_ptr<ReadSxem> read, const Stamp& before)
{
    if (!read || !(stampOf(sxemaPath()) == before))
        return;
    m_pDiagram = std::move(read);
    m_DiagramStamp = before;
}

KeptReads::Offer::Offer(KeptReads* kept) : m_was(offered)
{
    offered = kept;
}

KeptReads::Offer::~Offer()
{
    // Restoring the earlier pointer lets Offers nest, provided they end in the reverse order of
    // their making.
    offered = m_was;
}

bool KeptReads::takeTable(const QString& name, ShablonTable& rows)
{
    if (!offered)
        return false;
    for (int i = 0; i < offered->m_Tables.size(); ++i) {
        Table& t = offered->m_Tables[i];
        if (t.name != name)
            continue;
        const bool same = stampOf(tableFile(name)) == t.stamp;
        if (same) {
            FileNews::noteRead(tableFile(name));
            rows = t.rows;
        }
        // The entry goes even when its stamp no longer fits. t refers into the vector, so it must
        // not be used after this.
        offered->m_Tables.removeAt(i);
        return same;
    }
    return false;
}

std::unique_ptr<ReadSxem> KeptReads::takeDiagram()
{
    if (!offered || !offered->m_pDiagram)
        return nullptr;
    // Moved out before the check, so a diagram that turns out stale is destroyed on return and not
    // offered again.
    std::unique_ptr<ReadSxem> read = std::move(offered->m_pDiagram);
    if (!(stampOf(sxemaPath()) == offered->m_DiagramStamp))
        return nullptr;
    FileNews::noteRead(sxemaPath());
    return read;
}
