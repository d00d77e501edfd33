#pragma once
// Writes a file so that a failure never leaves it truncated: the content goes
// to a temporary file in the same folder, which replaces the target only when
// complete.

#include <QIODevice>
#include <QSaveFile>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class SafeFile {
public:
    explicit SafeFile(const QString& path);
    bool open(QIODevice::OpenMode mode = QIODevice::WriteOnly);
    QIODevice* device() { return &m_file; }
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
    QSaveFile m_file;
};

// Whole-file convenience.
bool writeFileSafely(const QString& path, const QByteArray& data);

// Files that only make sense together (a diagram with its node and branch
// tables): each is written to a temporary beside it, and all replace their
// targets only once every one is complete. A failure at any point leaves
// every target as it was; failedPath() names the file that failed.
class SafeFileSet {
public:
    SafeFileSet();
    ~SafeFileSet();
    SafeFileSet(const SafeFileSet&) = delete;
    SafeFileSet& operator=(const SafeFileSet&) = delete;

    // The device to write path's new content into; nullptr when its
    // temporary cannot be made (failedPath() names it then).
    QIODevice* add(const QString& path);
    // Puts every file in place, or none.
    bool commit();
    QString failedPath() const { return m_failed; }

private:
    struct Entry;
    void dropTemporaries();
    std::vector<std::unique_ptr<Entry>> m_files;
    QString m_failed;
    bool m_bad = false;
};
