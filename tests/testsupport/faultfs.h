#pragma once

#include <QString>

// Real file-system faults for the tests. The test program moves itself into a private mount
// namespace first, so every mount it makes vanishes with it and never reaches the host.
namespace FaultFs
{
// Call at the very start of main(), before any thread exists. Returns false (and changes
// nothing) where the host allows no mount namespace; the tests then skip.
bool enterPrivateMountNamespace();
bool available();

// A tmpfs of the given size on the folder.
bool mountTmpfs(const QString &folder, qint64 bytes);
// The folder bind-mounted onto itself read-only.
bool mountReadOnly(const QString &folder);
bool unmount(const QString &folder);

// The immutable attribute (chattr +i): not even root may change, rename or remove the file.
bool setImmutable(const QString &path, bool immutable);

// Fills a file system until it has no free byte left; returns the filler's path.
QString fill(const QString &folder);
}
