#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QRandomGenerator>
#include <QString>

class QFile;

// Where the program meets the file system. The engine spells paths and files the way Windows
// does: drive letters, "\" separators, the roaming application-data folder, CR LF line ends.
namespace HostFileSystem {
// The Windows conventions. On Windows they are the identity (or Qt's own answer); on any other
// host, hostfilesystem_wine.cpp maps them onto a Wine prefix, as Wine does for Windows programs.

// The host's name for a file or folder that the program names in Windows form.
// Resource paths (":/...") are returned unchanged.
QString hostPath(const QString& windowsPath);

// What QStandardPaths::AppDataLocation gives on Windows: the user's roaming folder followed by
// the application's name, with "/" separators.
QString roamingAppDataLocation();

// The bytes that a file opened in text mode receives on Windows for the given text.
QByteArray textModeBytes(const QByteArray& text);

#ifndef Q_OS_WIN
// The pure parts of the Wine mapping, kept apart so that they can be tested without a prefix.
QString winePrefix();
QString wineHostPath(const QString& windowsPath, const QString& prefix);
QString wineRoamingAppDataLocation(const QString& loginName, const QString& applicationName);
#endif

// The calls that put a file on the disk and in its place, which Qt leaves out. Paths are the
// host's own (hostPath). hostfilesystem_windows.cpp and hostfilesystem_posix.cpp.

// Hands what was written to the open file on to the disk. False when the disk reports an error
// or the file has no handle; a file system that cannot sync at all does not count as an error.
bool syncToDisk(QFileDevice& file);

// Reserves room on the disk for the first size bytes of the open file, so that writing them
// cannot run out of space half-way. The file's length stays as it was, so a run that ends before
// the write leaves the file as it stood. True where the file system cannot reserve.
bool reserveSpace(QFileDevice& file, qint64 size);

// A fresh name beside path, in the same folder, for a temporary or backup file; it may be taken,
// so whoever makes the file there checks.
inline QString nameBeside(const QString& path) { return path + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')); }

enum class EntryModeChange {
    Changed,
    // A link stands at the path: nothing was changed, through it or of it.
    IsLink,
    Failed,
};

// Sets the permissions of the entry at path. On POSIX hosts it is the entry itself, never what a
// link there names, even a link that took the entry's place a moment ago; Windows keeps Qt's call.
EntryModeChange setEntryPermissions(const QString& path, QFileDevice::Permissions permissions);

// Opens the update log at path for appending, creating it when missing. On POSIX hosts never
// through a link, never waiting on a FIFO or device, and only when it is a regular file; Windows
// keeps Qt's open.
bool openLogFile(QFile& file, const QString& path);

// How many names (hard links) the file at path has; 0 when that cannot be told.
int linkCount(const QString& path);

// Gives the open, newly made file what the file at modelPath has besides its content: its owner
// and group, its ACL (and with it the mode) and its extended attributes. False when any of them cannot be
// carried over. Where the replacement itself carries them (Windows), there is nothing to do.
bool copyOwnerAclAndAttributes(QFileDevice& file, const QString& modelPath);

// Puts the complete file at replacementPath in the place of whatever stands at targetPath, or
// at that name when nothing does, in one step. A link there is itself replaced, never what it
// points to.
bool moveOver(const QString& replacementPath, const QString& targetPath);

enum class IdentityReplacement {
    Replaced,
    // The file at targetPath is as it was; the replacement may go.
    Failed,
    // The old file is not seen under targetPath: it could not be put back from the name beside it
    // that it was moved to, or what became of it is not known. The complete replacement is still
    // under its own name, and both stay.
    FailedKeepingBoth,
};

// Puts the complete file at replacementPath in the place of the existing file at targetPath in
// one step, so that the file keeps what copyOwnerAclAndAttributes gave the new one (on Windows,
// its ACL, attributes and streams).
IdentityReplacement replaceKeepingIdentity(const QString& replacementPath, const QString& targetPath);
} // namespace HostFileSystem
