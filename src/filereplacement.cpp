#include "filereplacement.h"

#include "host/hostfilesystem.h"

#include <QFile>
#include <QRandomGenerator>

namespace FileReplacement {
// Writes, flushes and syncs; close() afterwards can still report what the disk refused.
static bool writeThrough(QFileDevice& file, const QByteArray& content)
{
    if (file.write(content) != content.size() || !file.flush() || !HostFileSystem::syncToDisk(file))
        return false;
    file.close();
    return file.error() == QFileDevice::NoError;
}

// A new file beside path, in the same folder and so on the same file system, under a name that
// nothing else has.
static bool createBeside(QFile& file, const QString& path)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        file.setFileName(path + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (file.open(QIODevice::ReadWrite | QIODevice::NewOnly))
            return true;
        // Only a name that is taken is worth another try.
        if (!QFile::exists(file.fileName()))
            return false;
    }
    return false;
}

// QFile::remove() gives up when closing reports an error, as it does on a full disk.
static void discard(QFile& file)
{
    file.close();
    QFile::remove(file.fileName());
}

Outcome replace(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions, Owner owner, QIODevice::OpenMode mode)
{
    QFile replacement;
    if (!createBeside(replacement, path))
        return Outcome::Failed;
    if (owner == Owner::KeepExisting && !HostFileSystem::takeOwnership(replacement, path)) {
        discard(replacement);
        return Outcome::OwnerWouldChange;
    }
    replacement.setTextModeEnabled(mode.testFlag(QIODevice::Text));
    if (writeThrough(replacement, content) && replacement.setPermissions(permissions) && HostFileSystem::replaceEntry(replacement.fileName(), path))
        return Outcome::Replaced;
    discard(replacement);
    return Outcome::Failed;
}

bool overwriteInPlace(const QString& path, const QByteArray& content, QIODevice::OpenMode mode)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate | mode) && writeThrough(file, content);
}
} // namespace FileReplacement
