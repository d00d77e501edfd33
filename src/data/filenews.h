#pragma once
// Word of every file the program has just put in place (or removed), so
// that a window showing that file can follow it. Told by the safe writers
// on success.
// The readers say which files they read: a window being built or read
// again gathers them, and that is the list of files it follows.

#include <QObject>
#include <QString>
#include <QStringList>

class FileNews : public QObject {
    Q_OBJECT
public:
    static FileNews* instance();
    // The absolute, clean path of a file as fileReplaced gives it.
    static QString key(const QString& path);
    void tell(const QString& path);

    // Called by every reader of a working file (or folder listing), read
    // or missing alike: a missing file may appear later.
    static void noteRead(const QString& path);

    // A window that takes in these files itself when they are written says
    // so: the registry of open windows then leaves them to it.
    static void followHere(QObject* window, const QStringList& paths);
    static QStringList followedHere(const QObject* window);

    // The files read while it lives, by any reader, in the order first read.
    class Reading {
    public:
        Reading();
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
        QStringList files() const { return m_files; }

    private:
        friend class FileNews;
        QStringList m_files;
    };

signals:
    void fileReplaced(const QString& path);

private:
    FileNews() = default;
};
