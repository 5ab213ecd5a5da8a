#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Replacing a file so that it is never left half-written: the new content is written in full
// under a temporary name beside it, handed on to the disk, and only then takes the old entry's
// place. Whenever a step fails, the old entry stays as it was and the temporary file is removed.
// Windows alone can leave the old file beside its name, when it cannot be put back after a failed
// ReplaceFileW; the new one then stays too.
namespace FileReplacement {
enum class Outcome {
    Replaced,
    Failed,
    // A new file could not keep all that the old one has (its other names, owner, group, ACL or
    // attributes), or none can be made beside it; nothing was changed.
    MustWriteInPlace,
};

enum class Identity {
    // The new file is the writer's, with the given permissions; an entry of any kind at the path,
    // a link included, gives way to it.
    New,
    // The new file takes the existing file's place as that file: same names, owner, group, ACL
    // and extended attributes, and the given permissions.
    KeepExisting,
};

Outcome replace(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions, Identity identity = Identity::New);

// Writes the content over the existing file itself, which keeps everything but its content.
// Room for it is reserved first, and if any step fails the previous content is put back, so
// that the file is never left short.
bool overwriteInPlace(const QString& path, const QByteArray& content, const QByteArray& previousContent);
} // namespace FileReplacement
