// FILE_ALLOCATION_INFO is Vista's, and older MinGW releases aim at XP unless told otherwise.
// Qt 5.15 needs Windows 7 anyway.
#if !defined(_WIN32_WINNT) || _WIN32_WINNT < 0x0601
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif

#include "hostfilesystem.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStandardPaths>

#include <climits>
#include <string>

#include <io.h>
#include <windows.h>

namespace {
// The path as the Win32 calls take it. Qt's own file functions give a path of MAX_PATH or more
// the "\\?\" form; without it, a call here would fail in a deep folder where Qt's succeed.
std::wstring win32Path(const QString& path)
{
    if (path.isEmpty())
        return std::wstring();
    QString native = QDir::toNativeSeparators(path);
    if (native.startsWith(QLatin1String("\\\\?\\")) || native.startsWith(QLatin1String("\\\\.\\")))
        return native.toStdWString();
    // Windows takes a "\\?\" path as it is, without resolving "." or ".." or "/".
    native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (native.size() >= MAX_PATH) {
        if (native.startsWith(QLatin1String("\\\\")))
            native = QLatin1String("\\\\?\\UNC") + native.mid(1);
        else
            native = QLatin1String("\\\\?\\") + native;
    }
    return native.toStdWString();
}

HANDLE win32Handle(QFileDevice& file)
{
    // _get_osfhandle(-1) calls the CRT's invalid-parameter handler, which ends the process.
    const int descriptor = file.handle();
    if (descriptor == -1)
        return INVALID_HANDLE_VALUE;
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

bool isMissing(const std::wstring& path) { return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND; }

bool stands(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A name beside path that nothing has yet, or an empty one.
std::wstring unusedNameBeside(const QString& path)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::wstring candidate = win32Path(HostFileSystem::nameBeside(path));
        if (isMissing(candidate))
            return candidate;
    }
    return std::wstring();
}
} // namespace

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
    const HANDLE handle = win32Handle(file);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    if (FlushFileBuffers(handle))
        return true;
    const DWORD error = GetLastError();
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
}

bool reserveSpace(QFileDevice& file, qint64 size)
{
    const HANDLE handle = win32Handle(file);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER end;
    if (!GetFileSizeEx(handle, &end))
        return false;
    // An allocation size below the end of the file would cut the file there.
    if (size <= end.QuadPart)
        return true;
    FILE_ALLOCATION_INFO allocation;
    allocation.AllocationSize.QuadPart = size;
    if (SetFileInformationByHandle(handle, FileAllocationInfo, &allocation, sizeof allocation))
        return true;
    const DWORD error = GetLastError();
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

EntryModeChange setEntryPermissions(const QString& path, QFileDevice::Permissions permissions)
{
    // This is what clears a read-only attribute, as it always has here.
    return QFile::setPermissions(path, permissions) ? EntryModeChange::Changed : EntryModeChange::Failed;
}

bool openLogFile(QFile& file, const QString& path)
{
    file.setFileName(path);
    return file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Text);
}

int linkCount(const QString& path)
{
    const std::wstring native = win32Path(path);
    const HANDLE handle = CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(handle, &information);
    CloseHandle(handle);
    if (!known)
        return 0;
    return information.nNumberOfLinks > DWORD(INT_MAX) ? INT_MAX : int(information.nNumberOfLinks);
}

bool copyOwnerAclAndAttributes(QFileDevice&, const QString&)
{
    // ReplaceFileW in replaceKeepingIdentity gives the replacement the replaced file's ACL,
    // attributes and streams as it takes that file's place.
    return true;
}

bool moveOver(const QString& replacementPath, const QString& targetPath)
{
    return MoveFileExW(win32Path(replacementPath).c_str(), win32Path(targetPath).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

IdentityReplacement replaceKeepingIdentity(const QString& replacementPath, const QString& targetPath)
{
    const std::wstring from = win32Path(replacementPath);
    const std::wstring to = win32Path(targetPath);
    // Without a backup name, a replacement that cannot be moved leaves nothing under the target's
    // name; with one, the old file is always under one of the two names.
    const std::wstring backup = unusedNameBeside(targetPath);
    if (backup.empty())
        return IdentityReplacement::Failed;
    // No REPLACEFILE_IGNORE_MERGE_ERRORS nor REPLACEFILE_IGNORE_ACL_ERRORS: with either, a
    // replacement whose ACL cannot be set succeeds without the old file's ACL. Failing leaves the
    // old file as it was, which is what the caller expects when the identity cannot be kept.
    if (ReplaceFileW(to.c_str(), from.c_str(), backup.c_str(), 0, nullptr, nullptr)) {
        // A backup held open by an antivirus or indexer goes at the next start of Windows instead.
        if (!DeleteFileW(backup.c_str()))
            MoveFileExW(backup.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        return IdentityReplacement::Replaced;
    }
    const DWORD error = GetLastError();
    // The old file stands under the backup name. Where it cannot be put back (the rename fails
    // when an antivirus or indexer holds the file, or something took the name meanwhile), the
    // settings live on in both files, and neither is removed.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
        return MoveFileExW(backup.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) ? IdentityReplacement::Failed : IdentityReplacement::FailedKeepingBoth;
    // ReplaceFileW fails so where nothing stands at the name yet; there is no identity to keep.
    // Without MOVEFILE_REPLACE_EXISTING, a file that appeared there meanwhile stays.
    if (error == ERROR_FILE_NOT_FOUND && isMissing(to) && isMissing(backup))
        return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) ? IdentityReplacement::Replaced : IdentityReplacement::Failed;
    // The other failures leave both files under their own names; the replacement goes only where
    // the old file is seen there.
    return stands(to) ? IdentityReplacement::Failed : IdentityReplacement::FailedKeepingBoth;
}
} // namespace HostFileSystem
