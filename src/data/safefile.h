#pragma once
// The one place that puts files in place. The content goes to a temporary
// file beside the target, which replaces the target only when complete; a
// file the user may not write is refused, and a symbolic link is written
// through (its target replaced, the link kept).

#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class SafeFileSet;

// One file alone: a set of one.
class SafeFile {
public:
    explicit SafeFile(const QString& path);
    ~SafeFile();
    bool open(QIODevice::OpenMode mode = QIODevice::WriteOnly);
    // Null before open() or after a failed one.
    QIODevice* device() { return m_dev; }
    // Puts the file in place; false (and the old file untouched) on failure.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancel();
    QString path() const { return m_path; }

    // Test hook: when it returns true for a path, the write of that path fails
    // at commit time as a full disk would make it fail.
    static void setFailHook(std::function<bool(const QString&)> hook);
    // Watch hook of the developer tools: told of every path opened for writing.
    static void setOpenHook(std::function<void(const QString&)> hook);

private:
    QString m_path;
    std::unique_ptr<SafeFileSet> m_set;
    QIODevice* m_dev = nullptr;
};

// Whole-file convenience.
bool writeFileSafely(const QString& path, const QByteArray& data);

// How a file of a set meets its old content.
struct FilePlacing {
    // Where the file as it stood before is kept once the whole set is in
    // place (empty: no copy). A file that did not exist leaves no copy.
    QString bak;
    // The file carries a "created" stamp in its root element: when the
    // rest of it is as on disk, nothing is written (file, stamp and copy
    // stay as they are).
    bool stamped = false;
};

// Files that only make sense together (a diagram with its node and branch
// tables): each is written to a temporary beside it, and all replace their
// targets only once every one is complete. A failure at any point leaves
// every target (and every ".bak") as it was; failedPath() names the file
// that failed.
class SafeFileSet {
public:
    SafeFileSet();
    ~SafeFileSet();
    SafeFileSet(const SafeFileSet&) = delete;
    SafeFileSet& operator=(const SafeFileSet&) = delete;

    // The device to write path's new content into; nullptr when its
    // temporary cannot be made or the file may not be written
    // (failedPath() names it then).
    QIODevice* add(const QString& path, const FilePlacing& placing = FilePlacing());
    // Puts every file in place, or none.
    bool commit();
    // Drops every temporary; no target changes.
    void cancel();
    QString failedPath() const { return m_failed; }
    // After commit: the paths whose content changed and were put in place.
    QStringList placedPaths() const { return m_placed; }

private:
    struct Entry;
    void dropTemporaries();
    std::vector<std::unique_ptr<Entry>> m_files;
    QString m_failed;
    QStringList m_placed;
    bool m_bad = false;
};

// The result files of one calculation held back until it has ended, so that
// a run that fails changes none of them. While a hold is the innermost one,
// writeFileSafely and removeResultFile of a path it takes keep the new
// content (or the removal) in memory; commit puts them all in place as one
// set, drop forgets them. The fail hook of SafeFile still fails a write at
// once.
class ResultHold {
public:
    explicit ResultHold(std::function<bool(const QString&)> takes);
    ~ResultHold();
    ResultHold(const ResultHold&) = delete;
    ResultHold& operator=(const ResultHold&) = delete;

    static ResultHold* active();
    bool takes(const QString& path) const { return m_takes(path); }
    void put(const QString& path, const QByteArray& data);
    void remove(const QString& path);
    // The held content of path, or null when none is held (removed: empty).
    bool held(const QString& path, QByteArray* data = nullptr) const;
    bool isEmpty() const { return m_order.isEmpty(); }
    // Puts every held file in place and removes the removed, or changes
    // nothing and names the file that failed. The hold is empty afterwards.
    bool commit();
    void drop();
    QString failedPath() const { return m_failed; }

private:
    std::function<bool(const QString&)> m_takes;
    QStringList m_order;
    QHash<QString, QByteArray> m_data;
    QSet<QString> m_removed;
    ResultHold* m_outer = nullptr;
    QString m_failed;
};

// Removes a result file, or holds its removal; true when it is gone (or
// will be).
bool removeResultFile(const QString& path);
