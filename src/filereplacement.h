#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Replacing a file so that it is never left half-written: the new content is written in full
// under a temporary name beside it, handed on to the disk, and only then takes the old entry's
// place. Whenever a step fails, the old entry stays as it was and the temporary file is removed.
namespace FileReplacement {
enum class Outcome {
    Replaced,
    Failed,
    // A new file would not have the old one's owner and group, and this process may not give
    // them to it; nothing was changed.
    OwnerWouldChange,
};

enum class Owner {
    Writer,
    KeepExisting,
};

// mode may add QIODevice::Text, which on Windows writes every "\n" as CR LF.
Outcome replace(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions, Owner owner = Owner::Writer,
    QIODevice::OpenMode mode = QIODevice::NotOpen);

// Empties the file and writes the content into it, keeping the file itself with its owner. Not
// guarded: a failure can leave the file short, and is reported.
bool overwriteInPlace(const QString& path, const QByteArray& content, QIODevice::OpenMode mode = QIODevice::NotOpen);
} // namespace FileReplacement
