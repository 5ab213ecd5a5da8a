/*
 * Wraps Linux mount and inode-flag calls so that tests can make real file-system faults. Only a
 * successful enterPrivateMountNamespace sets the process-wide flag that available, mountTmpfs and
 * mountReadOnly check, so those mount only after it has succeeded; unmount and setImmutable do not
 * check it. fill writes zeros until the file system takes no more.
 */
#include "faultfs.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace FaultFs
{
// Stays false when either unshare or the remount as private fails.
static bool namespaceEntered = false;

bool enterPrivateMountNamespace()
{
    if (unshare(CLONE_NEWNS) != 0)
        return false;
    // Without this, mounts would still propagate back to the host's namespace.
    namespaceEntered = mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return namespaceEntered;
}

bool available()
{
    return namespaceEntered;
}

bool mountTmpfs(const QString &folder, qint64 bytes)
{
    // With no unit suffix, tmpfs reads the size in bytes, so 65536 gives 64 KiB.
    const QByteArray options = "size=" + QByteArray::number(bytes);
    return namespaceEntered && mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
}

bool mountReadOnly(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // A first bind mount ignores MS_RDONLY, so a second call remounts the bind read-only.
    return namespaceEntered && mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0
        && mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

bool unmount(const QString &folder)
{
    // MNT_DETACH detaches lazily, so it succeeds even while files below the folder are still open.
    return umount2(QFile::encodeName(folder).constData(), MNT_DETACH) == 0;
}

bool setImmutable(const QString &path, bool immutable)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
}

QString fill(const QString &folder)
{
    const QString path = folder + QStringLiteral("/.filler");
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly))
        return path;
    const QByteArray block(4096, '\0');
    // Whole 4096-byte blocks go in until a write or flush comes up short; single bytes then use up
    // what is left below one block.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    // The last partial block.
    while (filler.write(block.constData(), 1) == 1 && filler.flush()) {
    }
    return path;
}
}
