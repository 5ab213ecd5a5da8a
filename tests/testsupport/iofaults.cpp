/*
 * Replaces read, write, fsync, fdatasync, close, open64, chmod and fchmodat for the whole process.
 * Each goes straight to its system call, except fchmodat, which goes to the next definition. A
 * test arms one fault at a time: the arming call clears, stores the pattern and its parameters,
 * then publishes the kind with release order, so a thread that sees the kind with acquire order
 * also sees the pattern. Read faults match a path suffix; every other kind matches a folder
 * prefix, taken from the descriptor's /proc link or from the name passed. Create and ModeChange
 * run their action once and disarm; the other kinds stay armed until clear.
 */
#include "iofaults.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
enum class Fault { None, Read, Sync, Close, Create, ModeChange, Kill };

// Armed and cleared by the test thread only; the other threads (Qt's among them) read them.
std::atomic<Fault> armed { Fault::None };
// Set by any matching call; reset only by clear(), which every arming call runs first.
std::atomic<bool> hit { false };
// For Read a path suffix; for the other kinds a folder with a trailing '/', so a folder whose name
// merely begins the same way does not match.
std::string pattern;
long long readOffset = 0;
int folderError = 0;
IoFaults::Action action;

// readlink writes no terminator, so the returned length builds the string. On failure the result
// is empty and matches no pattern that has text in it.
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

// Runs the armed action once if the call of this kind names an entry in the folder.
void actOnName(Fault kind, const char* path)
{
    if (armed.load(std::memory_order_acquire) != kind || path == nullptr || std::strncmp(path, pattern.c_str(), pattern.size()) != 0)
        return;
    // Disarmed first: the action makes calls of its own.
    armed.store(Fault::None, std::memory_order_release);
    hit = true;
    // errno is kept around the action so that the caller sees the result of its own call.
    const int error = errno;
    action(QByteArray(path));
    errno = error;
}
} // namespace

namespace IoFaults {
void failReadsFrom(const QByteArray& pathSuffix, long long offset)
{
    // Clearing first keeps the old kind from matching against a pattern that is only half written.
    clear();
    pattern = pathSuffix.toStdString();
    readOffset = offset;
    armed.store(Fault::Read, std::memory_order_release);
}

static void armForFolder(Fault kind, const QByteArray& folder, int error)
{
    clear();
    // For "/tmp/x" the pattern is "/tmp/x/", so "/tmp/x/f" matches and "/tmp/xy/f" does not.
    pattern = folder.toStdString() + '/';
    folderError = error;
    armed.store(kind, std::memory_order_release);
}

void failSyncsIn(const QByteArray& folder, int error) { armForFolder(Fault::Sync, folder, error); }

void failClosesIn(const QByteArray& folder, int error) { armForFolder(Fault::Close, folder, error); }

static void armAction(Fault kind, const QByteArray& folder, Action what)
{
    // The action is stored before armForFolder publishes the kind, so a thread that sees the kind
    // armed also finds the action.
    action = std::move(what);
    armForFolder(kind, folder, 0);
}

void afterCreatingIn(const QByteArray& folder, Action what) { armAction(Fault::Create, folder, std::move(what)); }

void beforeModeChangeIn(const QByteArray& folder, Action what) { armAction(Fault::ModeChange, folder, std::move(what)); }

void killBeforeWritingIn(const QByteArray& folder) { armForFolder(Fault::Kill, folder, 0); }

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
    // With offset 100 and the position at 60, a read of 64 bytes is cut to 40; the next read
    // starts at 100 and fails with EIO.
    if (armed.load(std::memory_order_acquire) == Fault::Read && endsWith(pathOf(fd), pattern)) {
        const off_t position = ::lseek(fd, 0, SEEK_CUR);
        // lseek fails on pipes and sockets; their reads then pass through unchanged.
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
    // The real close may set errno; the armed error is put back after it.
    const int error = errno;
    const int result = int(::syscall(SYS_close, fd));
    if (!fails)
        return result;
    errno = error;
    return -1;
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count)
{
    // SIGKILL cannot be caught, so no handler or flush runs, and the file keeps only what was
    // written before this call.
    if (armed.load(std::memory_order_acquire) == Fault::Kill && pathOf(fd).compare(0, pattern.size(), pattern) == 0)
        ::raise(SIGKILL);
    return ssize_t(::syscall(SYS_write, fd, buffer, count));
}

// Qt opens its files with open64().
extern "C" int open64(const char* path, int flags, ...)
{
    mode_t mode = 0;
    // The mode argument is passed only with O_CREAT or O_TMPFILE. O_TMPFILE shares bits with
    // O_DIRECTORY, so all of its bits are compared.
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    const int fd = int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
    // Only an exclusive create proves that this call made the file, so only then does the action
    // run, after the file exists and its descriptor is open.
    if (fd >= 0 && (flags & O_CREAT) && (flags & O_EXCL))
        actOnName(Fault::Create, path);
    return fd;
}

extern "C" int chmod(const char* path, mode_t mode)
{
    // The action runs before the mode is changed, so the real call meets whatever the action left
    // under that name.
    actOnName(Fault::ModeChange, path);
    return int(::syscall(SYS_fchmodat, AT_FDCWD, path, mode));
}

extern "C" int fchmodat(int directory, const char* path, mode_t mode, int flags)
{
    // glibc's own carries out AT_SYMLINK_NOFOLLOW, which the system call does not take.
    using Call = int (*)(int, const char*, mode_t, int);
    // Looked up once, on the first call; RTLD_NEXT finds the next definition after this one in
    // search order.
    static const Call next = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "fchmodat"));
    actOnName(Fault::ModeChange, path);
    return next(directory, path, mode, flags);
}
