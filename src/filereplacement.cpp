#include "filereplacement.h"

#include "host/hostfilesystem.h"

#include <QFile>

namespace FileReplacement {
// Flushes and syncs what was written; close() afterwards can still report what the disk refused.
static bool commit(QFileDevice& file)
{
    if (!file.flush() || !HostFileSystem::syncToDisk(file))
        return false;
    file.close();
    return file.error() == QFileDevice::NoError;
}

// A new file beside path, in the same folder and so on the same file system, under a name that
// nothing else has.
static bool createBeside(QFile& file, const QString& path)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        file.setFileName(HostFileSystem::nameBeside(path));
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

Outcome replace(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions, Identity identity)
{
    const bool keep = identity == Identity::KeepExisting;
    // A new file would take only one of the names; the others would keep the old content.
    if (keep && HostFileSystem::linkCount(path) > 1)
        return Outcome::MustWriteInPlace;
    QFile replacement;
    if (!createBeside(replacement, path))
        return keep ? Outcome::MustWriteInPlace : Outcome::Failed;
    if (keep && !HostFileSystem::copyOwnerAclAndAttributes(replacement, path)) {
        discard(replacement);
        return Outcome::MustWriteInPlace;
    }
    // The mode is set through the open file: by then others may have put anything under the
    // temporary name, which is acted on only by the rename and the removal.
    const bool complete = replacement.write(content) == content.size() && replacement.setPermissions(permissions) && commit(replacement);
    using HostFileSystem::IdentityReplacement;
    IdentityReplacement placed = IdentityReplacement::Failed;
    if (complete && keep)
        placed = HostFileSystem::replaceKeepingIdentity(replacement.fileName(), path);
    else if (complete && HostFileSystem::moveOver(replacement.fileName(), path))
        placed = IdentityReplacement::Replaced;
    if (placed == IdentityReplacement::Replaced)
        return Outcome::Replaced;
    // Where the old file is not back under its name, the new one must not go as well.
    if (placed == IdentityReplacement::Failed)
        discard(replacement);
    return Outcome::Failed;
}

// Never creates the file: it must still be the one that was read.
static bool writeInPlace(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return false;
    return HostFileSystem::reserveSpace(file, content.size()) && file.write(content) == content.size() && file.resize(content.size()) && commit(file);
}

bool overwriteInPlace(const QString& path, const QByteArray& content, const QByteArray& previousContent)
{
    if (writeInPlace(path, content))
        return true;
    // The old bytes fit where they stood before; whatever this write reached of the new ones is
    // taken back.
    writeInPlace(path, previousContent);
    return false;
}
} // namespace FileReplacement
