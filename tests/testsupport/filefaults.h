#pragma once

// Faults that stop root as well: the immutable flag, and small or read-only file systems mounted
// in a private mount namespace that only the test process sees. Permission bits stop nothing when
// the tests run as root, so none of these relies on them.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QtTest>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace FileFaults {
inline bool setImmutable(const QString& path, bool immutable)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// chattr +i for the lifetime of the object; the flag is always taken off again, or the temporary
// folder could not be removed.
class ImmutableFlag
{
public:
    explicit ImmutableFlag(const QString& path)
        : m_path(path)
        , m_set(setImmutable(path, true))
    {
    }
    ~ImmutableFlag()
    {
        if (m_set)
            setImmutable(m_path, false);
    }
    ImmutableFlag(const ImmutableFlag&) = delete;
    ImmutableFlag& operator=(const ImmutableFlag&) = delete;
    bool isSet() const { return m_set; }

private:
    QString m_path;
    bool m_set;
};

// One capability of root's taken out of effect for the lifetime of the object (it stays
// permitted, so it comes back): root without CAP_CHOWN, say, is an installer that may write
// another user's files but not give files to them.
class WithoutCapability
{
public:
    explicit WithoutCapability(int capability)
        : m_capability(capability)
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        if (::syscall(SYS_capget, &header, m_saved) != 0 || !(m_saved[capability / 32].effective & (1u << (capability % 32))))
            return;
        __user_cap_data_struct lowered[2] = { m_saved[0], m_saved[1] };
        lowered[capability / 32].effective &= ~(1u << (capability % 32));
        m_dropped = ::syscall(SYS_capset, &header, lowered) == 0;
    }
    ~WithoutCapability()
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        if (m_dropped)
            ::syscall(SYS_capset, &header, m_saved);
    }
    WithoutCapability(const WithoutCapability&) = delete;
    WithoutCapability& operator=(const WithoutCapability&) = delete;
    bool isDropped() const { return m_dropped; }

private:
    int m_capability;
    __user_cap_data_struct m_saved[2] {};
    bool m_dropped = false;
};

// A file system mounted over a folder, unmounted with the object so that the folder around it can
// be removed. Only usable inside a private mount namespace (see RUN_IN_PRIVATE_MOUNT_NAMESPACE).
class Mount
{
public:
    static Mount tmpfs(const QString& path, int kilobytes)
    {
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
        return Mount(path, ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0);
    }
    static Mount readOnlyBind(const QString& path)
    {
        const QByteArray host = QFile::encodeName(path);
        bool ok = ::mount(host.constData(), host.constData(), nullptr, MS_BIND, nullptr) == 0;
        Mount mount(path, ok);
        mount.m_mounted = ok && ::mount(nullptr, host.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        if (ok && !mount.m_mounted)
            ::umount(host.constData());
        return mount;
    }
    Mount(Mount&& other) noexcept
        : m_path(other.m_path)
        , m_mounted(other.m_mounted)
    {
        other.m_mounted = false;
    }
    ~Mount()
    {
        if (m_mounted)
            ::umount(QFile::encodeName(m_path).constData());
    }
    bool isMounted() const { return m_mounted; }

private:
    Mount(const QString& path, bool mounted)
        : m_path(path)
        , m_mounted(mounted)
    {
    }
    QString m_path;
    bool m_mounted;
};

// Fills a file system until it has no room left, so that the next write fails with ENOSPC.
inline bool fillUp(const QString& path)
{
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) { }
    // A last byte that does not fit shows the file system is full.
    return !(filler.write("x", 1) == 1 && filler.flush());
}

static const char* const childMarker = "TESSMARIN_TEST_IN_MOUNT_NAMESPACE";

inline bool inPrivateMountNamespace() { return qEnvironmentVariableIsSet(childMarker); }

struct ChildRun
{
    bool started = false;
    bool passed = false;
    bool skipped = false;
    QByteArray output;
};

// Runs the current test function (and data row) again in a new process in a private mount
// namespace; its mounts vanish with it.
inline ChildRun runCurrentTestInPrivateMountNamespace()
{
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (const char* tag = QTest::currentDataTag())
        function += QLatin1Char(':') + QString::fromLatin1(tag);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childMarker), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"),
        { QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"), QCoreApplication::applicationFilePath(), function });
    ChildRun run;
    run.started = child.waitForStarted(10000);
    if (!run.started)
        return run;
    child.waitForFinished(120000);
    run.output = child.readAll();
    run.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    run.skipped = run.output.contains("\nSKIP   : ");
    return run;
}

inline bool canUnshareMountNamespace()
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"), { QStringLiteral("--mount"), QStringLiteral("true") });
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}
} // namespace FileFaults

// In the parent process: runs this test function again in a private mount namespace and passes or
// fails with it. In that child process: goes on with the test body, which may now mount.
#define RUN_IN_PRIVATE_MOUNT_NAMESPACE()                                                                                                                       \
    do {                                                                                                                                                       \
        if (!FileFaults::inPrivateMountNamespace()) {                                                                                                          \
            if (!FileFaults::canUnshareMountNamespace())                                                                                                       \
                QSKIP("no private mount namespace here (unshare --mount needs root or CAP_SYS_ADMIN)");                                                        \
            const FileFaults::ChildRun run = FileFaults::runCurrentTestInPrivateMountNamespace();                                                              \
            QVERIFY2(run.started, "unshare did not start");                                                                                                    \
            QVERIFY2(run.passed, run.output.constData());                                                                                                      \
            if (run.skipped)                                                                                                                                   \
                QTest::qSkip(run.output.constData(), __FILE__, __LINE__);                                                                                      \
            return;                                                                                                                                            \
        }                                                                                                                                                      \
    } while (false)
