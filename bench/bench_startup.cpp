// Start-up of the wizard against a bare window that imports the same QML modules, as a user sees
// it: the time from just before the process is spawned to its window being mapped (the first
// Expose that leaves it exposed) and to its first frame, and the peak resident memory up to that
// frame. Both are this executable, run as a child, n times each in a shuffled order so that drift
// and caches hit both alike, once with the software scene graph and once with the default one
// (OpenGL). The ratio of the medians is the wizard's own cost on top of Qt Quick.
//
// It needs a real window system: run it under Xvfb with QT_QPA_PLATFORM=xcb, as
// scripts/run-benchmarks.sh does. The offscreen platform maps nothing and understates the floor.
#include "tessmarintypes.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
const char wizardDocument[] = "qrc:/main.qml";
const char bareDocument[] = "qrc:/bench/bench_startup.qml";

// A child that has shown nothing by then is stuck (no display, no GL), not slow.
const int childTimeoutMilliseconds = 30000;

long long monotonicNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

long long peakResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Sees every Expose before the window handles it, so the first frame can only come later.
class FirstExposeWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Expose || mapped)
            return false;
        auto* window = qobject_cast<QQuickWindow*>(watched);
        if (!window || !window->isExposed())
            return false;
        mapped = true;
        std::printf("mapped %lld\n", monotonicNanoseconds());
        std::fflush(stdout);
        // frameSwapped comes from the render thread when there is one; reading the clock there keeps
        // the hop to the GUI thread out of the figure.
        connect(
            window, &QQuickWindow::frameSwapped, window, [window]() { reportFirstFrame(window); }, Qt::DirectConnection);
        return false;
    }

private:
    static void reportFirstFrame(QQuickWindow* window)
    {
        static std::atomic<bool> reported { false };
        if (reported.exchange(true))
            return;
        std::printf("first-frame %lld %lld\n", monotonicNanoseconds(), peakResidentKilobytes());
        QByteArray renderer = "software";
        if (window->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL) {
            QOpenGLContext* context = QOpenGLContext::currentContext();
            const GLubyte* name = context ? context->functions()->glGetString(GL_RENDERER) : nullptr;
            renderer = "OpenGL " + QByteArray(name ? reinterpret_cast<const char*>(name) : "(unknown)");
        }
        std::printf("renderer %s\n", renderer.constData());
        std::fflush(stdout);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }

    bool mapped = false;
};

// The child: start as the program does, and report the moments of the mapped window and the first frame.
int runChild(int argc, char** argv, const char* document)
{
    QGuiApplication app(argc, argv);
    FirstExposeWatcher watcher;
    app.installEventFilter(&watcher);
    registerTessmarinTypes();
    QQmlApplicationEngine engine;
    engine.load(QUrl(QString::fromLatin1(document)));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}

struct Run
{
    double mappedMilliseconds = 0;
    double frameMilliseconds = 0;
    double peakMebibytes = 0;
    std::string renderer;
    std::string error;
};

std::string describeExit(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Spawns this executable as a child for the document and reads its lines until it ends.
Run measure(const char* document, const std::string& workingDirectory)
{
    Run run;
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        run.error = std::string("pipe: ") + std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // Qt's warnings from every child would bury the figures.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The wizard's update log lands in the working directory.
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    static const std::string self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toStdString();
    std::string program = self;
    char childFlag[] = "--child";
    std::string documentArgument = document;
    char* arguments[] = { program.data(), childFlag, documentArgument.data(), nullptr };

    pid_t child = 0;
    const long long began = monotonicNanoseconds();
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        run.error = std::string("spawn: ") + std::strerror(spawned);
        return run;
    }

    std::string text;
    bool timedOut = false;
    const long long deadline = began + childTimeoutMilliseconds * 1000000LL;
    for (;;) {
        pollfd readable { output[0], POLLIN, 0 };
        const long long left = (deadline - monotonicNanoseconds()) / 1000000;
        if (left <= 0 || poll(&readable, 1, int(left)) == 0) {
            timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        char buffer[512];
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, size_t(got));
    }
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);

    long long mappedAt = 0;
    long long frameAt = 0;
    long long peakKilobytes = 0;
    const size_t mappedLine = text.find("mapped ");
    const size_t frameLine = text.find("first-frame ");
    const size_t rendererLine = text.find("renderer ");
    const bool mapped = mappedLine != std::string::npos && std::sscanf(text.c_str() + mappedLine, "mapped %lld", &mappedAt) == 1;
    const bool framed = frameLine != std::string::npos && std::sscanf(text.c_str() + frameLine, "first-frame %lld %lld", &frameAt, &peakKilobytes) == 2;
    if (rendererLine != std::string::npos)
        run.renderer = text.substr(rendererLine + 9, text.find('\n', rendererLine) - rendererLine - 9);

    if (timedOut)
        run.error = "no first frame within " + std::to_string(childTimeoutMilliseconds / 1000) + " s";
    else if (!framed)
        run.error = "no first frame (" + describeExit(status) + ")";
    else if (!mapped)
        run.error = "a first frame but no mapped window";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.error = "failed after its first frame (" + describeExit(status) + ")";
    if (!run.error.empty())
        return run;
    run.mappedMilliseconds = double(mappedAt - began) / 1e6;
    run.frameMilliseconds = double(frameAt - began) / 1e6;
    run.peakMebibytes = double(peakKilobytes) / 1024;
    return run;
}

struct Spread
{
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return { values.front(), values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2, values.back() };
}

struct Figures
{
    Spread mapped;
    Spread frame;
    Spread peak;
};

Figures figuresOf(const std::vector<Run>& runs)
{
    std::vector<double> mapped, frame, peak;
    for (const Run& run : runs) {
        mapped.push_back(run.mappedMilliseconds);
        frame.push_back(run.frameMilliseconds);
        peak.push_back(run.peakMebibytes);
    }
    return { spreadOf(mapped), spreadOf(frame), spreadOf(peak) };
}

struct Backend
{
    const char* name;
    const char* quickBackend; // nullptr: QT_QUICK_BACKEND unset, Qt Quick's default
};

const Backend backends[] = { { "software", "software" }, { "default", nullptr } };

std::string ratioOf(const Spread& wizard, const Spread& bare)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", wizard.median / bare.median);
    return text;
}

void printRow(const char* label, const Figures& figures)
{
    std::printf("  %-13s", label);
    for (const Spread& spread : { figures.mapped, figures.frame })
        std::printf("  %8.1f %8.1f %8.1f", spread.min, spread.median, spread.max);
    std::printf("  %7.1f %7.1f %7.1f\n", figures.peak.min, figures.peak.median, figures.peak.max);
}

// Runs one backend; false when a child failed, and then it prints no figures for it.
bool runBackend(const Backend& backend, int runs, std::mt19937& random, const std::string& folder)
{
    if (backend.quickBackend)
        setenv("QT_QUICK_BACKEND", backend.quickBackend, 1);
    else
        unsetenv("QT_QUICK_BACKEND");
    std::printf("\n%s backend (%s%s)\n", backend.name, backend.quickBackend ? "QT_QUICK_BACKEND=" : "QT_QUICK_BACKEND unset",
        backend.quickBackend ? backend.quickBackend : "");
    std::fflush(stdout);

    // One pair unmeasured, so that neither side pays for a cold disk cache or a first shader build.
    std::vector<const char*> order { bareDocument, wizardDocument };
    for (int i = 0; i < runs; ++i) {
        order.push_back(wizardDocument);
        order.push_back(bareDocument);
    }
    std::shuffle(order.begin() + 2, order.end(), random);

    std::vector<Run> wizard, bare;
    std::string renderer;
    for (size_t i = 0; i < order.size(); ++i) {
        Run run = measure(order[i], folder);
        const bool isWizard = order[i] == wizardDocument;
        if (!run.error.empty()) {
            std::fprintf(stderr, "error: %s backend, %s, %s: %s\n", backend.name, isWizard ? "wizard" : "bare window", i < 2 ? "warm-up" : "measured run",
                run.error.c_str());
            return false;
        }
        if (renderer.empty())
            renderer = run.renderer;
        if (i >= 2)
            (isWizard ? wizard : bare).push_back(run);
    }

    const Figures w = figuresOf(wizard);
    const Figures b = figuresOf(bare);
    std::printf("  renderer: %s\n", renderer.c_str());
    std::printf("  %-13s  %-26s  %-26s  %s\n", "", "time to mapped window (ms)", "time to first frame (ms)", "peak RSS (MiB)");
    std::printf("  %-13s  %8s %8s %8s  %8s %8s %8s  %7s %7s %7s\n", "", "min", "median", "max", "min", "median", "max", "min", "median", "max");
    printRow("wizard", w);
    printRow("bare window", b);
    const std::string ratios[] = { ratioOf(w.mapped, b.mapped), ratioOf(w.frame, b.frame), ratioOf(w.peak, b.peak) };
    std::printf("  %-13s  %8s %8s %8s  %8s %8s %8s  %7s %7s\n", "wizard / bare", "", ratios[0].c_str(), "", "", ratios[1].c_str(), "", "", ratios[2].c_str());
    std::fflush(stdout);
    return true;
}

void printUsage(FILE* to, const char* program)
{
    std::fprintf(to,
        "usage: %s [--runs N] [--seed S]\n"
        "  --runs N   measured runs of each program per backend (default 20)\n"
        "  --seed S   seed of the shuffled order (default: random, printed)\n",
        program);
}

bool parseNumber(const char* text, unsigned long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, argv[2]);

    unsigned long runs = 20;
    unsigned long seed = std::random_device {}();
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if ((!std::strcmp(argv[i], "--runs") || !std::strcmp(argv[i], "-n")) && hasValue && parseNumber(argv[i + 1], runs) && runs > 0) {
            ++i;
        } else if (!std::strcmp(argv[i], "--seed") && hasValue && parseNumber(argv[i + 1], seed)) {
            ++i;
        } else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            printUsage(stdout, argv[0]);
            return 0;
        } else {
            printUsage(stderr, argv[0]);
            return 2;
        }
    }

    // A mapped window needs a window system; the children inherit the platform.
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    if (!std::strcmp(platform, "xcb") && (!display || !*display)) {
        std::fprintf(stderr, "error: DISPLAY is not set; run under Xvfb (scripts/run-benchmarks.sh starts one)\n");
        return 1;
    }

    QTemporaryDir workingDirectory;
    if (!workingDirectory.isValid()) {
        std::fprintf(stderr, "error: no temporary folder for the children\n");
        return 1;
    }
    const std::string folder = QDir::toNativeSeparators(workingDirectory.path()).toStdString();

    std::printf("Start-up to the mapped window and to the first frame, timed from just before the spawn;\n"
                "peak RSS is the child's VmHWM at its first frame. Platform %s%s%s, %lu runs of each program\n"
                "per backend in random order (seed %lu), after one unmeasured pair.\n",
        platform, display ? " on DISPLAY " : "", display ? display : "", runs, seed);
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    bool allRan = true;
    for (const Backend& backend : backends)
        allRan = runBackend(backend, int(runs), random, folder) && allRan;
    return allRan ? 0 : 1;
}
