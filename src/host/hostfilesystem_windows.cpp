#include "hostfilesystem.h"

#include <QDir>
#include <QFileDevice>
#include <QStandardPaths>

#include <io.h>
#include <windows.h>

namespace HostFileSystem {
QString hostPath(const QString& windowsPath) { return windowsPath; }

QString roamingAppDataLocation() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

QByteArray textModeBytes(const QByteArray& text)
{
    // Qt's text mode already writes CR LF here.
    return text;
}

bool syncToDisk(QFileDevice& file)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    if (FlushFileBuffers(handle))
        return true;
    const DWORD error = GetLastError();
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
}

bool takeOwnership(QFileDevice&, const QString&)
{
    // The new file has the owner and the inherited ACL of a file made in that folder by this
    // account; MoveFileEx keeps them, as QSaveFile's replacement does.
    return true;
}

bool replaceEntry(const QString& replacementPath, const QString& existingPath)
{
    const QString from = QDir::toNativeSeparators(replacementPath);
    const QString to = QDir::toNativeSeparators(existingPath);
    return MoveFileExW(
               reinterpret_cast<const wchar_t*>(from.utf16()), reinterpret_cast<const wchar_t*>(to.utf16()), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        != 0;
}
} // namespace HostFileSystem
