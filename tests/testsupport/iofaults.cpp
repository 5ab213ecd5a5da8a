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
enum class Fault { None, Read, Sync, Close };

// Armed and cleared by the test thread only; the other threads (Qt's among them) read them.
std::atomic<Fault> armed { Fault::None };
std::atomic<bool> hit { false };
std::string pattern;
long long readOffset = 0;
int folderError = 0;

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

// Whether a fault of this kind is armed for the folder that holds the file; sets errno if so.
bool failsInFolder(Fault kind, int fd)
{
    if (armed.load(std::memory_order_acquire) != kind)
        return false;
    const std::string path = pathOf(fd);
    if (path.compare(0, pattern.size(), pattern) != 0)
        return false;
    hit = true;
    errno = folderError;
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

static void armForFolder(Fault kind, const QByteArray& folder, int error)
{
    clear();
    pattern = folder.toStdString() + '/';
    folderError = error;
    armed.store(kind, std::memory_order_release);
}

void failSyncsIn(const QByteArray& folder, int error) { armForFolder(Fault::Sync, folder, error); }

void failClosesIn(const QByteArray& folder, int error) { armForFolder(Fault::Close, folder, error); }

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
    if (failsInFolder(Fault::Sync, fd))
        return -1;
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    if (failsInFolder(Fault::Sync, fd))
        return -1;
    return int(::syscall(SYS_fdatasync, fd));
}

extern "C" int close(int fd)
{
    // Linux releases the descriptor whatever close() reports.
    const bool fails = failsInFolder(Fault::Close, fd);
    const int error = errno;
    const int result = int(::syscall(SYS_close, fd));
    if (!fails)
        return result;
    errno = error;
    return -1;
}
