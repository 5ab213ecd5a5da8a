#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

// Where the program meets the file system. The engine spells paths and files the way Windows
// does: drive letters, "\" separators, the roaming application-data folder, CR LF line ends.
// On Windows every function here is the identity (or Qt's own answer); on any other host,
// hostfilesystem_wine.cpp maps them onto a Wine prefix, as Wine does for Windows programs.
namespace HostFileSystem {
// The host's name for a file or folder that the program names in Windows form.
// Resource paths (":/...") are returned unchanged.
QString hostPath(const QString& windowsPath);

// What QStandardPaths::AppDataLocation gives on Windows: the user's roaming folder followed by
// the application's name, with "/" separators.
QString roamingAppDataLocation();

// The bytes that a file opened in text mode receives on Windows for the given text.
QByteArray textModeBytes(const QByteArray& text);

// Hands what was written to the open file on to the disk. False when the disk reports an error;
// a file system that cannot sync at all does not count as one.
bool syncToDisk(QFileDevice& file);

// Gives the open, newly made file the owner and group of the file at modelPath. False when they
// differ and this process may not change them.
bool takeOwnership(QFileDevice& file, const QString& modelPath);

// Puts the complete file at replacementPath in the place of the entry at existingPath in one
// step. A link there is itself replaced, never what it points to.
bool replaceEntry(const QString& replacementPath, const QString& existingPath);

#ifndef Q_OS_WIN
// The pure parts of the Wine mapping, kept apart so that they can be tested without a prefix.
QString winePrefix();
QString wineHostPath(const QString& windowsPath, const QString& prefix);
QString wineRoamingAppDataLocation(const QString& loginName, const QString& applicationName);
#endif
} // namespace HostFileSystem
