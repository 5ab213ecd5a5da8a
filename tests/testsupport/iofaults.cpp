#include "iofaults.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/syscall.h>
#include <unistd.h>

namespace {
enum class Fault { None, Read, Sync };

// Armed and cleared by the test thread only; the other threads (Qt's among them) read them.
std::atomic<Fault> armed { Fault::None };
std::atomic<bool> hit { false };
std::string pattern;
long long readOffset = 0;
int syncError = 0;

std::string pathOf(int fd)
{
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    return length > 0 ? std::string(target, size_t(length)) : std::string();
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool syncFails(int fd)
{
    if (armed.load(std::memory_order_acquire) != Fault::Sync)
        return false;
    const std::string path = pathOf(fd);
    if (path.compare(0, pattern.size(), pattern) != 0)
        return false;
    hit = true;
    errno = syncError;
    return true;
}
} // namespace

namespace IoFaults {
void failReadsFrom(const QByteArray& pathSuffix, long long offset)
{
    clear();
    pattern = pathSuffix.toStdString();
    readOffset = offset;
    armed.store(Fault::Read, std::memory_order_release);
}

void failSyncsIn(const QByteArray& folder, int error)
{
    clear();
    pattern = folder.toStdString() + '/';
    syncError = error;
    armed.store(Fault::Sync, std::memory_order_release);
}

void clear()
{
    armed.store(Fault::None, std::memory_order_release);
    hit = false;
}

bool wasHit() { return hit; }
} // namespace IoFaults

// The calls themselves go straight to the kernel.
extern "C" ssize_t read(int fd, void* buffer, size_t count)
{
    if (armed.load(std::memory_order_acquire) == Fault::Read && endsWith(pathOf(fd), pattern)) {
        const off_t position = ::lseek(fd, 0, SEEK_CUR);
        if (position >= 0 && position >= readOffset) {
            hit = true;
            errno = EIO;
            return -1;
        }
        if (position >= 0 && position + (long long)count > readOffset)
            count = size_t(readOffset - position);
    }
    return ssize_t(::syscall(SYS_read, fd, buffer, count));
}

extern "C" int fsync(int fd)
{
    if (syncFails(fd))
        return -1;
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    if (syncFails(fd))
        return -1;
    return int(::syscall(SYS_fdatasync, fd));
}
