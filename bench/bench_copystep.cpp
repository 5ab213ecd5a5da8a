// One copy step of the controller against a plain QFile::copy of the same resource into the same
// folder, for each payload file. Only the step itself is timed: building the controller, clearing
// the destination and the 300 ms pause that follows every file are left out (the pause's timer is
// started but never runs, since no event loop turns while a step is measured).
#include "fileoperationscontroller.h"
#include "host/hostfilesystem.h"
#include "payloadfiles.h"
#include "wineprefix.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

const QString installation = WinePrefix::windowsPathOf(QStringLiteral("Program Files (x86)/XKQ Tessmarin/Bravilon/VESK2"));

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::unique_ptr<FileOperationsController> queuedController(const PayloadFile& file)
{
    auto controller = std::make_unique<FileOperationsController>();
    controller->addFile(file.target, file.resource);
    controller->setWorkingPath(installation);
    controller->setTotalOperations(2);
    return controller;
}

// What an earlier run leaves behind: the same file, read-only.
void installEarlierCopy(const PayloadFile& file, const QString& destination)
{
    if (!QFile::exists(destination))
        QFile::copy(file.resource, destination);
}

void controllerCopy(benchmark::State& state, const PayloadFile& file)
{
    const QString destination = HostFileSystem::hostPath(installation + file.target);
    for (auto _ : state) {
        QFile::remove(destination);
        auto controller = queuedController(file);
        const Clock::time_point start = Clock::now();
        controller->beginNextFileCopy();
        state.SetIterationTime(secondsSince(start));
        if (controller->currentOperation() != 1)
            state.SkipWithError("the controller did not copy the file");
    }
}

void plainCopy(benchmark::State& state, const PayloadFile& file)
{
    const QString destination = HostFileSystem::hostPath(installation + file.target);
    const QString resource = file.resource;
    for (auto _ : state) {
        QFile::remove(destination);
        const Clock::time_point start = Clock::now();
        const bool copied = QFile::copy(resource, destination);
        state.SetIterationTime(secondsSince(start));
        if (!copied)
            state.SkipWithError("QFile::copy failed");
    }
}

// The step answered with "Continue": the new copy is made in full before it replaces the old file.
void controllerOverwrite(benchmark::State& state, const PayloadFile& file)
{
    const QString destination = HostFileSystem::hostPath(installation + file.target);
    for (auto _ : state) {
        installEarlierCopy(file, destination);
        auto controller = queuedController(file);
        const Clock::time_point start = Clock::now();
        controller->beginNextFileCopy();
        controller->duplicateFileOperation(true);
        state.SetIterationTime(secondsSince(start));
        if (controller->currentOperation() != 1)
            state.SkipWithError("the controller did not replace the file");
    }
}

// Replacing by removing the old file first and copying after, which loses the old file when the
// copy fails.
void plainOverwrite(benchmark::State& state, const PayloadFile& file)
{
    const QString destination = HostFileSystem::hostPath(installation + file.target);
    const QString resource = file.resource;
    for (auto _ : state) {
        installEarlierCopy(file, destination);
        const Clock::time_point start = Clock::now();
        const bool copied
            = QFile::setPermissions(destination, QFileDevice::Permissions(0x7055)) && QFile::remove(destination) && QFile::copy(resource, destination);
        state.SetIterationTime(secondsSince(start));
        if (!copied)
            state.SkipWithError("remove and QFile::copy failed");
    }
}

// Prints the usual table, then the controller's time over the plain copy's for each file.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            Mean& mean = m_means[run.run_name.function_name];
            mean.sum += run.GetAdjustedRealTime();
            ++mean.count;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        std::printf("\nController step over plain copy, same resource, same folder (ratio of mean times)\n"
                    "  copy: a new file, against QFile::copy\n"
                    "  overwrite: answered with Continue, against removing the old file and QFile::copy\n");
        for (const char* kind : { "copy", "overwrite" }) {
            for (const PayloadFile& file : payloadFiles()) {
                const std::string name = file.target.section(QLatin1Char('\\'), -1).toStdString();
                const auto controller = m_means.find(std::string(kind) + "/controller/" + name);
                const auto plain = m_means.find(std::string(kind) + "/plain/" + name);
                if (controller == m_means.end() || plain == m_means.end())
                    continue;
                std::printf("  %-9s %-32s %6.2f\n", kind, name.c_str(), controller->second.value() / plain->second.value());
            }
        }
    }

private:
    struct Mean
    {
        double sum = 0;
        int count = 0;
        double value() const { return sum / count; }
    };
    std::map<std::string, Mean> m_means;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The controller traces every copy on the debug stream; the formatting stays in the figure,
    // the terminal output does not.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    WinePrefix prefix;
    if (!prefix.isValid()) {
        std::fprintf(stderr, "cannot make the Wine-style prefix\n");
        return 1;
    }

    for (const PayloadFile& file : payloadFiles()) {
        const std::string name = file.target.section(QLatin1Char('\\'), -1).toStdString();
        benchmark::RegisterBenchmark(("copy/controller/" + name).c_str(), controllerCopy, file)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("copy/plain/" + name).c_str(), plainCopy, file)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("overwrite/controller/" + name).c_str(), controllerOverwrite, file)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("overwrite/plain/" + name).c_str(), plainOverwrite, file)->UseManualTime()->Unit(benchmark::kMillisecond);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
