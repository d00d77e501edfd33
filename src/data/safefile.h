#pragma once
// Writes a file so that a failure never leaves it truncated: the content goes
// to a temporary file in the same folder, which replaces the target only when
// complete.

#include <QIODevice>
#include <QSaveFile>
#include <QString>
#include <functional>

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
