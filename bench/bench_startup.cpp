// Start-up of the wizard against a bare window that imports the same QML modules: the time from
// process start (the parent's clock just before it spawns the process) to the first frame on
// screen, and the peak resident memory up to that frame. Both are the same executable, run as a
// child of this benchmark, alternately, so drift and caches hit both alike; the ratio of their
// medians is the wizard's own cost on top of Qt Quick.
#include "tessmarintypes.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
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

// The child: start as the program does, and report the moment of the first frame.
int runChild(int argc, char** argv, const char* document)
{
    QGuiApplication app(argc, argv);
    registerTessmarinTypes();
    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [](QObject* object) {
        auto* window = qobject_cast<QQuickWindow*>(object);
        if (!window)
            return;
        QObject::connect(window, &QQuickWindow::frameSwapped, window, []() {
            std::printf("first-frame %lld %lld\n", monotonicNanoseconds(), peakResidentKilobytes());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });
    engine.load(QUrl(QString::fromLatin1(document)));
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}

struct Start
{
    double seconds = 0;
    double peakMebibytes = 0;
    bool ok = false;
};

// Spawns this executable as a child for the document and waits for its first-frame line.
Start measure(const char* document, const std::string& workingDirectory)
{
    Start start;
    int output[2];
    if (pipe(output) != 0)
        return start;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addclose(&actions, output[1]);
    // Qt's warnings from every child would bury the figures.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The wizard's update log lands in the working directory.
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    std::string self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toStdString();
    char childFlag[] = "--child";
    std::string documentArgument = document;
    char* arguments[] = { self.data(), childFlag, documentArgument.data(), nullptr };

    pid_t child = 0;
    const long long began = monotonicNanoseconds();
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        return start;
    }
    std::string line;
    char buffer[256];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, size_t(got));
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);

    long long frameAt = 0;
    long long peakKilobytes = 0;
    if (std::sscanf(line.c_str(), "first-frame %lld %lld", &frameAt, &peakKilobytes) == 2 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        start.seconds = double(frameAt - began) / 1e9;
        start.peakMebibytes = double(peakKilobytes) / 1024;
        start.ok = true;
    }
    return start;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

const char wizardDocument[] = "qrc:/main.qml";
const char bareDocument[] = "qrc:/bench/bench_startup.qml";

void BM_StartupToFirstFrame(benchmark::State& state)
{
    QTemporaryDir workingDirectory;
    const std::string folder = QDir::toNativeSeparators(workingDirectory.path()).toStdString();
    // One pair unmeasured, so that neither side pays for a cold disk cache.
    measure(bareDocument, folder);
    measure(wizardDocument, folder);

    std::vector<double> bareSeconds, wizardSeconds, bareMemory, wizardMemory;
    bool wizardFirst = false;
    for (auto _ : state) {
        Start bare, wizard;
        if (wizardFirst) {
            wizard = measure(wizardDocument, folder);
            bare = measure(bareDocument, folder);
        } else {
            bare = measure(bareDocument, folder);
            wizard = measure(wizardDocument, folder);
        }
        wizardFirst = !wizardFirst;
        if (!bare.ok || !wizard.ok) {
            state.SkipWithError("a child did not reach its first frame");
            return;
        }
        bareSeconds.push_back(bare.seconds);
        wizardSeconds.push_back(wizard.seconds);
        bareMemory.push_back(bare.peakMebibytes);
        wizardMemory.push_back(wizard.peakMebibytes);
        state.SetIterationTime(wizard.seconds);
    }
    state.counters["bare_ms"] = median(bareSeconds) * 1000;
    state.counters["wizard_ms"] = median(wizardSeconds) * 1000;
    state.counters["ratio"] = median(wizardSeconds) / median(bareSeconds);
    state.counters["bare_peak_MiB"] = median(bareMemory);
    state.counters["wizard_peak_MiB"] = median(wizardMemory);
    state.counters["peak_ratio"] = median(wizardMemory) / median(bareMemory);
}
BENCHMARK(BM_StartupToFirstFrame)->Name("StartupToFirstFrame/WizardVsBareWindow")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, argv[2]);

    // Headless unless told otherwise; the children inherit it.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_QUICK_BACKEND", "software", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
