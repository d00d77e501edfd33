#include "safefile.h"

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
    return m_file.commit();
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
