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
#include <utility>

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
    // posix_fallocate() would make the file longer, and where the file system cannot reserve it
    // writes zeros: a run killed before the write would leave them behind the old content.
    int result = 0;
    do {
        result = ::fallocate(file.handle(), FALLOC_FL_KEEP_SIZE, 0, off_t(size));
    } while (result != 0 && errno == EINTR);
    // EINVAL also answers an empty reservation.
    return result == 0 || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS;
}

// The mode bits that Qt's owner, group and other permissions stand for.
static mode_t modeOf(QFileDevice::Permissions permissions)
{
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        { QFileDevice::ReadOwner, S_IRUSR },
        { QFileDevice::WriteOwner, S_IWUSR },
        { QFileDevice::ExeOwner, S_IXUSR },
        { QFileDevice::ReadGroup, S_IRGRP },
        { QFileDevice::WriteGroup, S_IWGRP },
        { QFileDevice::ExeGroup, S_IXGRP },
        { QFileDevice::ReadOther, S_IROTH },
        { QFileDevice::WriteOther, S_IWOTH },
        { QFileDevice::ExeOther, S_IXOTH },
    };
    mode_t mode = 0;
    for (const auto& [permission, bit] : bits) {
        if (permissions & permission)
            mode |= bit;
    }
    return mode;
}

EntryModeChange setEntryPermissions(const QString& path, QFileDevice::Permissions permissions)
{
    // glibc carries this out on the entry it opened, so a link that takes the name meanwhile is
    // seen as a link, not followed.
    if (::fchmodat(AT_FDCWD, QFile::encodeName(path).constData(), modeOf(permissions), AT_SYMLINK_NOFOLLOW) == 0)
        return EntryModeChange::Changed;
    return errno == EOPNOTSUPP ? EntryModeChange::IsLink : EntryModeChange::Failed;
}

bool openLogFile(QFile& file, const QString& path)
{
    // The log's name is known to the minute, in a folder that others may write to: whatever
    // stands there in its place must not receive the entries, nor hold up the installation.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)
        || !file.open(descriptor, QIODevice::ReadWrite | QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    return true;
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

IdentityReplacement replaceKeepingIdentity(const QString& replacementPath, const QString& targetPath)
{
    // What the file keeps was given to the new one before it was complete, and a failed rename
    // leaves the old file where it was.
    return moveOver(replacementPath, targetPath) ? IdentityReplacement::Replaced : IdentityReplacement::Failed;
}
} // namespace HostFileSystem
