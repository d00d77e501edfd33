#include "filenews.h"

#include <QDir>
#include <QFileInfo>

FileNews* FileNews::instance()
{
    static FileNews* news = new FileNews;
    return news;
}

QString FileNews::key(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void FileNews::tell(const QString& path)
{
    emit fileReplaced(key(path));
}
