#pragma once
// Word of every file the program has just put in place, so that a window
// showing that file can follow it. Told by the safe writers on success.

#include <QObject>
#include <QString>

class FileNews : public QObject {
    Q_OBJECT
public:
    static FileNews* instance();
    // The absolute, clean path of a file as fileReplaced gives it.
    static QString key(const QString& path);
    void tell(const QString& path);

signals:
    void fileReplaced(const QString& path);

private:
    FileNews() = default;
};
