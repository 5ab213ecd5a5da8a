#pragma once

#include <QByteArray>

#include <functional>

// Disk errors on demand: a test program that links iofaults.cpp has its own read(), write(), fsync(),
// close(), open64(), chmod() and fchmodat(), which every caller in the process reaches, Qt's file
// engine included. They pass each call on unless a fault below is armed for the file the call is
// made on.
namespace IoFaults {
// read() of a file whose path ends with pathSuffix fails with EIO once the file position has
// reached offset; a read that would cross it returns the bytes up to it first.
void failReadsFrom(const QByteArray& pathSuffix, long long offset);
// fsync() and fdatasync() of a file in the folder (named by its canonical path) fail with the
// given errno, also of a file that has no name there yet.
void failSyncsIn(const QByteArray& folder, int error);
// close() of a file in the folder closes it and then reports the given errno, as NFS reports a
// write that the server refused after the fact.
void failClosesIn(const QByteArray& folder, int error);

// Another user of a shared folder, at the worst moment. The action runs once, inside the call, and
// is given the name the call was made with; the folder is named as the program names it.
using Action = std::function<void(const QByteArray& path)>;
// Right after a new file is made in the folder (opened with O_CREAT | O_EXCL, as Qt's NewOnly does).
void afterCreatingIn(const QByteArray& folder, Action action);
// Right before the mode of an entry in the folder is changed by its name (chmod or fchmodat).
void beforeModeChangeIn(const QByteArray& folder, Action action);

// The process is killed (SIGKILL) right before its first write to a file in the folder (named by
// its canonical path), as a closed session or a power cut stops it.
void killBeforeWritingIn(const QByteArray& folder);

void clear();

// Whether a fault was hit since it was armed: a test that expects one can tell it was reached.
bool wasHit();

class Scope
{
public:
    Scope() = default;
    ~Scope() { clear(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};
} // namespace IoFaults
