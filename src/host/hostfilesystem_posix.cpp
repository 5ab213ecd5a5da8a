// Only built where the host is not Windows: putting files on the disk and in their place with
// the POSIX calls, where Windows has its own.
#include "hostfilesystem.h"

#include <QFile>
#include <QFileDevice>

#include <acl/libacl.h>
#include <attr/libattr.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HostFileSystem {
bool syncToDisk(QFileDevice& file)
{
    int result = 0;
    do {
        result = ::fsync(file.handle());
    } while (result != 0 && errno == EINTR);
    return result == 0 || errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP;
}

bool reserveSpace(QFileDevice& file, qint64 size)
{
    int error = 0;
    do {
        // posix_fallocate() returns its error instead of setting errno.
        error = ::posix_fallocate(file.handle(), 0, off_t(size));
    } while (error == EINTR);
    // EINVAL also answers an empty reservation.
    return error == 0 || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

int linkCount(const QString& path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_nlink > nlink_t(INT_MAX) ? INT_MAX : int(status.st_nlink);
}

bool copyOwnerAclAndAttributes(QFileDevice& file, const QString& modelPath)
{
    const QByteArray modelName = QFile::encodeName(modelPath);
    const QByteArray fileName = QFile::encodeName(file.fileName());
    const int model = ::open(modelName.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (model < 0)
        return false;
    struct stat modelStatus = {};
    struct stat made = {};
    bool copied = ::fstat(model, &modelStatus) == 0 && ::fstat(file.handle(), &made) == 0;
    // The owner first: changing it may clear attributes that belong to the old owner.
    if (copied && (made.st_uid != modelStatus.st_uid || made.st_gid != modelStatus.st_gid))
        copied = ::fchown(file.handle(), modelStatus.st_uid, modelStatus.st_gid) == 0;
    // perm_copy_fd() sets the mode where the file has no ACL; attr_copy_fd() leaves the ACL's own
    // attributes to it.
    copied = copied && ::perm_copy_fd(modelName.constData(), model, fileName.constData(), file.handle(), nullptr) == 0
        && ::attr_copy_fd(modelName.constData(), model, fileName.constData(), file.handle(), nullptr, nullptr) == 0;
    ::close(model);
    return copied;
}

bool moveOver(const QString& replacementPath, const QString& targetPath)
{
    return std::rename(QFile::encodeName(replacementPath).constData(), QFile::encodeName(targetPath).constData()) == 0;
}

bool replaceKeepingIdentity(const QString& replacementPath, const QString& targetPath)
{
    // What the file keeps was given to the new one before it was complete.
    return moveOver(replacementPath, targetPath);
}
} // namespace HostFileSystem
