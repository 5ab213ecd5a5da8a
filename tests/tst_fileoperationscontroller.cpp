/*
 * Tests FileOperationsController with Qt Test. The checks cover its meta-object interface, its
 * property setters and their signals, its queue bookkeeping, and the timer-paced sequence that
 * copies queued resources into a WinePrefix folder and then edits the ini file. Most tests follow
 * the same steps: queue files with addFile and addEnableText, set the working path and total
 * operations, and attach a Recorder that keeps every signal and logText message in arrival order.
 * They then drive beginNextFileCopy, duplicateFileOperation or doNextFileCopy and compare the
 * recorded events, the files and the ini. FileFaults, IoFaults and PrivateFile inject immutable
 * flags, a full tmpfs, failing fsync or close, and renamed entries, so the tests can check that a
 * failure stops the run and that nothing outside the target folder changes. A test skips when the
 * host lacks the capability that its setup needs.
 */
#include "filefaults.h"
#include "fileoperationscontroller.h"
#include "host/hostfilesystem.h"
#include "iofaults.h"
#include "privatefile.h"
#include "wineprefix.h"

#include <QtTest>

#include <climits>
#include <cmath>
#include <optional>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// One selection-page row: two files, each with a destination name and a resource to copy from,
// plus the text given to addEnableText.
struct Plate
{
    // Relative destination with a leading backslash. It is appended directly to the working path,
    // as the FAIL log texts and hostFile show.
    QString package;
    QString packageResource;
    QString guide;
    QString guideResource;
    // Text that the final step appends, after a comma, to the PlateNames value of the ini.
    QString entry;
};

// The two rows of the selection page, in its list order.
const Plate p38 { QStringLiteral("\\Plates\\P38Q-02-0201.PlateDefinition"), QStringLiteral(":/assets/PlateDefinitions/P38Q-02-0201.PlateDefinition"),
    QStringLiteral("\\Help\\P38Q-02 User Guide.pdf"), QStringLiteral(":/assets/UserManuals/P38Q-02 User Guide.pdf"),
    QStringLiteral("P38Q-02 - VESK Pad Trap Plate 4um/Quarnel/P38Q-02-0201.PlateDefinition") };
// k12 is the plate used by the single-plate tests. p38 is queued first whenever both plates are
// queued.
const Plate k12 { QStringLiteral("\\Plates\\K12R-07-0201.PlateDefinition"), QStringLiteral(":/assets/PlateDefinitions/K12R-07-0201.PlateDefinition"),
    QStringLiteral("\\Help\\K12R-07 User Guide.pdf"), QStringLiteral(":/assets/UserManuals/K12R-07 User Guide.pdf"),
    QStringLiteral("K12R-07 - VESK Pad Trap Plate 12um/Quarnel/K12R-07-0201.PlateDefinition") };

// Windows-style installation folder inside the prefix. It serves as the working path and, through
// hostFile, as the way to find the files on the host.
const QString installation = WinePrefix::windowsPathOf(QStringLiteral("Program Files (x86)/XKQ Tessmarin/Bravilon/VESK2"));
// What currentFile returns once the position is at or past the final step (total - 1), and also
// for total 0.
const QString finalizing = QStringLiteral("Finalizing installation...");
// LF-separated ini written before each run. readIni later shows that the controller writes the
// file back with CRLF line ends.
const QString iniText = QStringLiteral("[General]\nPlateNames=,Std/Quarnel/Std-0100.PlateDefinition\n");

// Queues the plates the way the selection page does.
void queue(FileOperationsController& controller, const QList<Plate>& plates, const QString& folder = installation)
{
    // Each plate adds two copy operations and one enable text, in this order.
    for (const Plate& plate : plates) {
        controller.addFile(plate.package, plate.packageResource);
        controller.addFile(plate.guide, plate.guideResource);
        controller.addEnableText(plate.entry);
    }
    controller.setWorkingPath(folder);
    // Queued files plus one final step: one plate gives 3, two plates give 5, none gives 1.
    // Progress is currentOperation / total, so with one plate it steps 1/3, then 2/3.
    controller.setTotalOperations(1 + 2 * plates.size());
}

// Plain concatenation with no separator, so the name must begin with a backslash.
QString hostFile(const QString& windowsFolder, const QString& name) { return HostFileSystem::hostPath(windowsFolder + name); }

// 17 significant digits round-trip any double, so two progress values that differ in any bit print
// differently. For example, 0.2 prints as 0.20000000000000001.
QString progressEvent(double value) { return QStringLiteral("progressChanged(") + QString::number(value, 'g', 17) + QLatin1Char(')'); }

// Reproduces exactly what QDebug prints for these three strings, quoted and space-separated, so
// that QTest::ignoreMessage matches the debug line written for each copy.
QString debugLine(const QString& folder, const QString& name, const QString& source)
{
    QString line;
    QDebug(&line) << folder << name << source;
    return line;
}

// False for a missing path. Otherwise true only when none of the owner, group or other write bits
// is set.
bool isReadOnly(const QString& path)
{
    // The "User" bits say what this process may do, and root may write anything.
    const QFileDevice::Permissions writable = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return QFileInfo::exists(path) && !(QFileInfo(path).permissions() & writable);
}

// An empty expected content never counts as a match, so two empty reads cannot pass as equal
// files.
bool sameContent(const QString& path, const QString& resource)
{
    const QByteArray expected = WinePrefix::readFile(resource);
    return !expected.isEmpty() && WinePrefix::readFile(path) == expected;
}

// Every signal of the controller and every log message, in the order in which they came.
class Recorder
{
public:
    // Every connection uses m_context as its context object, so all of them are dropped when the
    // Recorder is destroyed, even while the controller lives on. Signals with an argument are
    // recorded with that argument in the text.
    explicit Recorder(FileOperationsController* controller)
    {
        using C = FileOperationsController;
        QObject::connect(controller, &C::logText, &m_context, [this](const QString& m) { events << QStringLiteral("log: ") + m; });
        QObject::connect(controller, &C::progressChanged, &m_context, [this](double v) { events << progressEvent(v); });
        QObject::connect(
            controller, &C::currentOperationChanged, &m_context, [this](int n) { events << QStringLiteral("currentOperationChanged(%1)").arg(n); });
        QObject::connect(controller, &C::totalOperationsChanged, &m_context, [this](int n) { events << QStringLiteral("totalOperationsChanged(%1)").arg(n); });
        // The argument-free signals share one pointer-to-member type. That lets a single loop
        // connect them and record each by its printed name.
        const std::pair<void (C::*)(), const char*> plainSignals[] = {
            { &C::currFileExists, "currFileExists" },
            { &C::couldNotFindVeskConfig, "couldNotFindVeskConfig" },
            { &C::workComplete, "workComplete" },
            { &C::nextFile, "nextFile" },
            { &C::installationFail, "installationFail" },
        };
        for (const auto& [signal, name] : plainSignals) {
            const QString event = QString::fromLatin1(name);
            // The name is captured by value, so each lambda keeps its own text after the loop
            // variable moves on.
            QObject::connect(controller, signal, &m_context, [this, event] { events << event; });
        }
    }

    // Returns the events so far and clears them, so the next comparison sees only what came after
    // this call.
    QStringList take()
    {
        QStringList taken = events;
        events.clear();
        return taken;
    }
    // True once any of the three terminal signals has been recorded. The QTRY loops use it as
    // their wait condition.
    bool ended() const
    {
        return events.contains(QStringLiteral("workComplete")) || events.contains(QStringLiteral("couldNotFindVeskConfig"))
            || events.contains(QStringLiteral("installationFail"));
    }
    // Keeps the events that begin with prefix. The prefix is escaped, so characters such as '('
    // match literally.
    QStringList matching(const QString& prefix) const { return events.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix))); }

    // Public so tests can compare against it or poll it directly while the event loop runs.
    QStringList events;

private:
    // Receiver context for every connection. It is destroyed together with the Recorder.
    QObject m_context;
};

} // namespace

// QTest runs the private slots in declaration order, and each *_data slot supplies the rows for
// the test of the same name.
class TestFileOperationsController : public QObject
{
    Q_OBJECT

private slots:
    void exposesTheInterfaceToQml();
    void startsIdleWithItsTimer();
    void settersSignalOnlyChanges_data();
    void settersSignalOnlyChanges();
    void queueOperationsLogAndStore();
    void currentFileStaysInsideTheQueue_data();
    void currentFileStaysInsideTheQueue();

    void onePlateRunsThroughTheTimeline();
    void twoPlatesAdvanceToTheFinalStep();
    void emptyQueueRunsTheFinalStepAtOnce_data();
    void emptyQueueRunsTheFinalStepAtOnce();
    void existingReadOnlyFileIsAskedAbout_data();
    void existingReadOnlyFileIsAskedAbout();
    void sameNameQueuedTwiceCopiesTheLastSource();
    void missingHelpFolderFailsTheGuide();
    void failureInTheMiddleStopsTheSequence();
    void failedOverwriteKeepsTheOldFile_data();
    void failedOverwriteKeepsTheOldFile();
    void freshCopyIsCheckedToItsEnd_data();
    void freshCopyIsCheckedToItsEnd();
    void indexWithoutAQueuedNameFails_data();
    void indexWithoutAQueuedNameFails();
    void overwrittenLinkIsReplacedItself_data();
    void overwrittenLinkIsReplacedItself();
    void othersInTheFolderReachNothingOutsideIt_data();
    void othersInTheFolderReachNothingOutsideIt();
};

// Walks the methods from methodOffset, so inherited QObject members are left out. Each method
// prints as kind, return type, name and parameter names, and the result is compared with a fixed
// list in declaration order. Any rename, reorder, addition or removal of an invokable member
// changes the result.
void TestFileOperationsController::exposesTheInterfaceToQml()
{
    const QMetaObject& meta = FileOperationsController::staticMetaObject;
    QStringList members;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        const QStringList names = [&] {
            QStringList list;
            for (const QByteArray& name : method.parameterNames())
                list << QString::fromLatin1(name);
            return list;
        }();
        // Indexed by QMetaMethod::MethodType, whose values 0 to 3 are Method, Signal, Slot and
        // Constructor.
        const char* kind[] = { "method", "signal", "slot", "constructor" };
        members << QStringLiteral("%1 %2 %3(%4)")
                       .arg(QLatin1String(kind[method.methodType()]), QLatin1String(method.typeName()), QString::fromLatin1(method.name()),
                           names.join(QLatin1Char(',')));
    }
    const QStringList expected {
        QStringLiteral("signal void progressChanged(progress)"),
        QStringLiteral("signal void currentOperationChanged(currentOperation)"),
        QStringLiteral("signal void totalOperationsChanged(totalOperations)"),
        QStringLiteral("signal void currFileExists()"),
        QStringLiteral("signal void couldNotFindVeskConfig()"),
        QStringLiteral("signal void workComplete()"),
        QStringLiteral("signal void nextFile()"),
        QStringLiteral("signal void installationFail()"),
        QStringLiteral("signal void logText(message)"),
        QStringLiteral("slot void setProgress(newProgress)"),
        QStringLiteral("slot void setCurrentOperation(newOperation)"),
        QStringLiteral("slot void setTotalOperations(newTotalOperations)"),
        QStringLiteral("slot void beginNextFileCopy()"),
        QStringLiteral("slot void doNextFileCopy()"),
        QStringLiteral("slot void duplicateFileOperation(shouldOverwrite)"),
        QStringLiteral("slot void doFinalOperation()"),
        QStringLiteral("slot void uiTimerTimeout()"),
        QStringLiteral("method QString currentFile()"),
        QStringLiteral("method void addFile(fileName,qrcPath)"),
        QStringLiteral("method void incrementCurrFile()"),
        QStringLiteral("method void setWorkingPath(path)"),
        QStringLiteral("method void addEnableText(text)"),
    };
    QCOMPARE(members, expected);

    QStringList properties;
    // Each own property must be readable, writable, not resettable, not constant and not final.
    // Its notify signal name is printed alongside it.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        QVERIFY2(property.isReadable() && property.isWritable() && !property.isResettable() && !property.isConstant() && !property.isFinal(), property.name());
        properties << QStringLiteral("%1 %2 %3")
                          .arg(QLatin1String(property.typeName()), QLatin1String(property.name()), QLatin1String(property.notifySignal().name()));
    }
    QCOMPARE(properties,
        QStringList({ QStringLiteral("double progress progressChanged"), QStringLiteral("int currentOperation currentOperationChanged"),
            QStringLiteral("int totalOperations totalOperationsChanged") }));
}

// Right after construction: no parent, zeroed counters, and exactly one child QTimer. That timer
// is single-shot, 300 ms and coarse, and the timeline tests find it active after each successful
// copy.
void TestFileOperationsController::startsIdleWithItsTimer()
{
    FileOperationsController controller;
    QCOMPARE(controller.parent(), nullptr);
    QCOMPARE(controller.progress(), 0.0);
    QCOMPARE(controller.currentOperation(), 0);
    QCOMPARE(controller.totalOperations(), 0);
    // Even with nothing queued and a total of 0, the position counts as the final step.
    QCOMPARE(controller.currentFile(), finalizing);

    const QList<QTimer*> timers = controller.findChildren<QTimer*>();
    QCOMPARE(timers.size(), 1);
    QTimer* timer = timers.first();
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 300);
    QCOMPARE(timer->timerType(), Qt::CoarseTimer);
    QVERIFY2(!timer->isActive(), "the constructor must not start the timer");
}

// The operation and total are set before the Recorder attaches, so their signals are not recorded.
// The named property is then written once per value, and only the signals listed in events may
// follow.
void TestFileOperationsController::settersSignalOnlyChanges_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("events");

    const QString total = QStringLiteral("totalOperations");
    const QString operation = QStringLiteral("currentOperation");
    const QString progress = QStringLiteral("progress");
    const double nan = qQNaN();
    const double inf = qInf();

    // 0 equals the default, so nothing is signalled.
    QTest::newRow("total 0 on a fresh object") << 0 << 0 << total << QVariantList { 0 } << QStringList();
    // 0/5 is still 0, so only the total changes.
    QTest::newRow("total 5 on a fresh object: progress stays 0")
        << 0 << 0 << total << QVariantList { 5 } << QStringList { QStringLiteral("totalOperationsChanged(5)") };
    QTest::newRow("same total twice") << 0 << 5 << total << QVariantList { 5, 5 } << QStringList();
    // 0/0 is NaN. Going to 3 gives 0/3 = 0, which differs from NaN. Each return to 0 gives NaN
    // again, and since NaN never equals the stored value, it is signalled each time.
    QTest::newRow("total back to 0 at operation 0 gives NaN, every time")
        << 0 << 5 << total << QVariantList { 0, 3, 0 }
        << QStringList { QStringLiteral("totalOperationsChanged(0)"), progressEvent(nan), QStringLiteral("totalOperationsChanged(3)"), progressEvent(0),
               QStringLiteral("totalOperationsChanged(0)"), progressEvent(nan) };
    // Division is in double, so 3/0 gives +infinity rather than an integer division by zero.
    QTest::newRow("total 0 at operation 3 gives infinity")
        << 3 << 5 << total << QVariantList { 0 } << QStringList { QStringLiteral("totalOperationsChanged(0)"), progressEvent(inf) };
    QTest::newRow("total 0 at operation -3 gives minus infinity")
        << -3 << 5 << total << QVariantList { 0 } << QStringList { QStringLiteral("totalOperationsChanged(0)"), progressEvent(-inf) };
    // 0/7 equals 0/5, so progress is not signalled.
    QTest::newRow("total change that keeps the quotient")
        << 0 << 5 << total << QVariantList { 7 } << QStringList { QStringLiteral("totalOperationsChanged(7)") };
    // The repeated 2 is silent. 2/5 = 0.4 and 4/5 = 0.8, and each operation signal comes before
    // its progress signal.
    QTest::newRow("operation before progress, double division")
        << 0 << 5 << operation << QVariantList { 2, 2, 4 }
        << QStringList { QStringLiteral("currentOperationChanged(2)"), progressEvent(0.4), QStringLiteral("currentOperationChanged(4)"), progressEvent(0.8) };
    // Setup left total 0 at operation 0, so progress is already NaN. Writing 0 again is no change,
    // and 1/0 gives +infinity.
    QTest::newRow("operation at NaN progress signals both")
        << 0 << 0 << operation << QVariantList { 0, 1 } << QStringList { QStringLiteral("currentOperationChanged(1)"), progressEvent(inf) };
    // 0.0 equals the current 0/5, so it is silent. The second 0.5 is silent too, and only the two
    // real changes are signalled.
    QTest::newRow("progress written directly") << 0 << 5 << progress << QVariantList { 0.0, 0.5, 0.5, 0.25 }
                                               << QStringList { progressEvent(0.5), progressEvent(0.25) };
    // NaN compares unequal to itself, so every NaN write passes the change test.
    QTest::newRow("NaN progress signals every time") << 0 << 5 << progress << QVariantList { nan, nan }
                                                     << QStringList { progressEvent(nan), progressEvent(nan) };
}

// setProperty returns false for a name that is not a writable property, hence the QVERIFY around
// it.
void TestFileOperationsController::settersSignalOnlyChanges()
{
    QFETCH(int, operation);
    QFETCH(int, total);
    QFETCH(QString, property);
    QFETCH(QVariantList, values);
    QFETCH(QStringList, events);

    FileOperationsController controller;
    controller.setTotalOperations(total);
    controller.setCurrentOperation(operation);
    Recorder recorder(&controller);
    // Through the meta-object, as QML writes them.
    for (const QVariant& value : values)
        QVERIFY(controller.setProperty(property.toLatin1().constData(), value));
    QCOMPARE(recorder.events, events);
}

// Queuing only logs and stores. A name queued twice and an empty name are both kept, and each
// working path is logged exactly as given. None of this touches the counters.
void TestFileOperationsController::queueOperationsLogAndStore()
{
    FileOperationsController controller;
    Recorder recorder(&controller);
    const QString name = QStringLiteral("\\Plates\\X.PlateDefinition");
    controller.addFile(name, QStringLiteral(":/assets/a"));
    controller.addFile(name, QStringLiteral(":/assets/b"));
    controller.addFile(QString(), QString());
    controller.addEnableText(QStringLiteral("T"));
    controller.setWorkingPath(QStringLiteral("C:\\First"));
    controller.setWorkingPath(QStringLiteral("file:///D:/Second/"));

    QCOMPARE(recorder.take(),
        QStringList({ QStringLiteral("log: ::addFile fn, qrcpath:\n\\Plates\\X.PlateDefinition\n:/assets/a"),
            QStringLiteral("log: ::addFile fn, qrcpath:\n\\Plates\\X.PlateDefinition\n:/assets/b"), QStringLiteral("log: ::addFile fn, qrcpath:\n\n"),
            QStringLiteral("log: ::addEnableText T"), QStringLiteral("log: FileOperationsController set working path: C:\\First"),
            QStringLiteral("log: FileOperationsController set working path: file:///D:/Second/") }));
    QCOMPARE(controller.currentOperation(), 0);
    QCOMPARE(controller.totalOperations(), 0);
    QCOMPARE(controller.progress(), 0.0);

    controller.setTotalOperations(4);
    // The queue holds three entries in the order given, duplicates and the empty name included.
    // With total 4, index 3 is the final step.
    const QStringList queued { name, name, QString() };
    for (int i = 0; i < queued.size(); ++i) {
        controller.setCurrentOperation(i);
        QCOMPARE(controller.currentFile(), queued.at(i));
    }
    controller.setCurrentOperation(3);
    QCOMPARE(controller.currentFile(), finalizing);

    // The failure entry shows where the second folder, and the source queued last, would have
    // been used.
    controller.setCurrentOperation(0);
    recorder.take();
    // Called directly at position 0, the first event is the FAIL entry. The destination is the
    // last working path with the name appended as given, even though that path is a file URL.
    controller.doNextFileCopy();
    // The source is the one queued last for that name, so sources are looked up by name, with a
    // later one replacing an earlier one.
    QCOMPARE(recorder.events.value(0), QStringLiteral("log: FAIL: failed on file file:///D:/Second/\\Plates\\X.PlateDefinition, from path :/assets/b"));
}

// Both plates queue four names. A total of 5 puts the final step at index 4.
void TestFileOperationsController::currentFileStaysInsideTheQueue_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("name");

    // Four names queued, as with both plates.
    QTest::newRow("first name") << 5 << 0 << p38.package;
    // Index 3 is the last queued name.
    QTest::newRow("last name") << 5 << 3 << k12.guide;
    QTest::newRow("final step") << 5 << 4 << finalizing;
    // Any index at or past total - 1 gives the finalizing text.
    QTest::newRow("past the final step") << 5 << 9 << finalizing;
    // A negative index gives an empty string; it does not count back from the end.
    QTest::newRow("negative position") << 5 << -1 << QString();
    // With total 9, index 4 is below the final step at 8 but past the four queued names, so no
    // name exists there.
    QTest::newRow("total larger than the queue") << 9 << 4 << QString();
    // With total 0, index 0 is at or past -1, so it counts as the final step.
    QTest::newRow("total 0") << 0 << 0 << finalizing;
    // Here total - 1 would overflow int. The row expects the finalizing text, so 0 must still
    // count as past the final step.
    QTest::newRow("smallest total does not wrap") << INT_MIN << 0 << finalizing;
    // INT_MAX - 2 lies below the final step at INT_MAX - 1 but far past the queue.
    QTest::newRow("largest position below the largest total") << INT_MAX << INT_MAX - 2 << QString();
}

void TestFileOperationsController::currentFileStaysInsideTheQueue()
{
    QFETCH(int, total);
    QFETCH(int, operation);
    QFETCH(QString, name);

    FileOperationsController controller;
    queue(controller, { p38, k12 });
    controller.setTotalOperations(total);
    controller.setCurrentOperation(operation);
    QCOMPARE(controller.currentFile(), name);
}

// One plate gives total 3. beginNextFileCopy copies the first file within the call, moves to 1,
// emits nextFile and starts the timer. Each timeout logs the position and copies the next file,
// until the position reaches total - 1, where the timeout runs the final ini edit instead.
void TestFileOperationsController::onePlateRunsThroughTheTimeline()
{
    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni(iniText.toLatin1()));

    FileOperationsController controller;
    queue(controller, { k12 });
    QTimer* timer = controller.findChild<QTimer*>();
    Recorder recorder(&controller);
    // Each successful copy writes one qDebug line with folder, name and source. ignoreMessage both
    // hides these lines and requires each to appear.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(debugLine(installation, k12.package, k12.packageResource)));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(debugLine(installation, k12.guide, k12.guideResource)));

    // The first copy involves no timer; everything listed happens before this call returns.
    controller.beginNextFileCopy();
    QCOMPARE(recorder.take(),
        QStringList({ QStringLiteral("log: Does file Exist: false"), QStringLiteral("log: doNextFileCopy succeeded"),
            QStringLiteral("currentOperationChanged(1)"), progressEvent(1.0 / 3), QStringLiteral("nextFile") }));
    QCOMPARE(controller.currentFile(), k12.guide);
    // The timer starts only after a successful copy.
    QVERIFY2(timer->isActive(), "the pause must follow the copied file");
    QVERIFY2(sameContent(hostFile(installation, k12.package), k12.packageResource), "the package must be installed whole");
    QVERIFY2(!QFile::exists(hostFile(installation, k12.guide)), "the guide waits for the timer");

    // QTRY spins the event loop while polling, so the 300 ms timer can fire. The earlier nextFile
    // was already taken, so this one comes from the timed copy.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("nextFile")), 10000);
    QCOMPARE(recorder.take(),
        QStringList({ QStringLiteral("log: CurrentOperation: 1 total: 3"), QStringLiteral("log: Does file Exist: false"),
            QStringLiteral("log: doNextFileCopy succeeded"), QStringLiteral("currentOperationChanged(2)"), progressEvent(2.0 / 3),
            QStringLiteral("nextFile") }));
    // Position 2 is total - 1, the final step.
    QCOMPARE(controller.currentFile(), finalizing);

    // The next timeout runs the final step rather than a copy.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), 10000);
    const QStringList finalStep = recorder.take();
    // The third event is the ini path, and its beginning depends on where the prefix lives. Only
    // its end is checked, and the event is then spliced into the expected list.
    QVERIFY2(finalStep.value(2).endsWith(QStringLiteral("/AppData/Roaming\\Tessmarin\\Bravilon\\VESK2\\VESK2.ini")), qPrintable(finalStep.value(2)));
    // The entry is appended after a comma to the existing PlateNames value. The other lines stay
    // as they were.
    const QString newLine = QStringLiteral("PlateNames=,Std/Quarnel/Std-0100.PlateDefinition,") + k12.entry;
    QCOMPARE(finalStep,
        QStringList({ QStringLiteral("log: CurrentOperation: 2 total: 3"), QStringLiteral("log: looking for config file"), finalStep.value(2),
            QStringLiteral("log: Current vesk2 fc: ") + iniText, QStringLiteral("log: New replacement: ") + newLine,
            QStringLiteral("log: Final file: [General]\n") + newLine + QLatin1Char('\n'), QStringLiteral("workComplete") }));
    // The final step does not advance the position, so progress stays at 2/3 and never reaches 1.
    QCOMPARE(controller.currentOperation(), 2);
    QCOMPARE(controller.progress(), 2.0 / 3);
    // After workComplete, the timer is not started again.
    QVERIFY(!timer->isActive());

    for (const auto& [name, resource] : { std::pair(k12.package, k12.packageResource), std::pair(k12.guide, k12.guideResource) }) {
        const QString path = hostFile(installation, name);
        QVERIFY2(sameContent(path, resource), qPrintable(path));
        // Both installed files end up with no write bit at all.
        QVERIFY2(isReadOnly(path), qPrintable(path + QStringLiteral(" must be read-only like its resource")));
    }
    // The rewritten ini uses CRLF line ends, although iniText was written with LF.
    QCOMPARE(prefix.readIni(), QByteArray("[General]\r\nPlateNames=,Std/Quarnel/Std-0100.PlateDefinition,") + k12.entry.toLatin1() + "\r\n");
}

// Two plates give five operations and progress steps of 1/5. Four timeouts follow the first copy:
// three copy files and the fourth, at position 4, runs the final step.
void TestFileOperationsController::twoPlatesAdvanceToTheFinalStep()
{
    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni(iniText.toLatin1()));

    FileOperationsController controller;
    queue(controller, { p38, k12 });
    Recorder recorder(&controller);
    controller.beginNextFileCopy();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), 20000);

    QCOMPARE(
        recorder.matching(QStringLiteral("progressChanged")), QStringList({ progressEvent(0.2), progressEvent(0.4), progressEvent(0.6), progressEvent(0.8) }));
    QCOMPARE(recorder.matching(QStringLiteral("log: CurrentOperation")),
        QStringList({ QStringLiteral("log: CurrentOperation: 1 total: 5"), QStringLiteral("log: CurrentOperation: 2 total: 5"),
            QStringLiteral("log: CurrentOperation: 3 total: 5"), QStringLiteral("log: CurrentOperation: 4 total: 5") }));
    // Four copies in total: one inside beginNextFileCopy and three from the timer.
    QCOMPARE(recorder.matching(QStringLiteral("log: doNextFileCopy succeeded")).size(), 4);
    QCOMPARE(recorder.matching(QStringLiteral("nextFile")).size(), 4);
    QCOMPARE(recorder.events.last(), QStringLiteral("workComplete"));
    // The final step must run exactly once, even though the timer fires repeatedly.
    QCOMPARE(recorder.events.count(QStringLiteral("workComplete")), 1);
    QCOMPARE(controller.progress(), 0.8);
    QCOMPARE(controller.currentFile(), finalizing);
    for (const Plate& plate : { p38, k12 }) {
        QVERIFY(sameContent(hostFile(installation, plate.package), plate.packageResource));
        QVERIFY(sameContent(hostFile(installation, plate.guide), plate.guideResource));
    }
    // The two entries are appended in queue order, separated by a comma.
    QCOMPARE(prefix.readIni(),
        QByteArray("[General]\r\nPlateNames=,Std/Quarnel/Std-0100.PlateDefinition,") + p38.entry.toLatin1() + ',' + k12.entry.toLatin1() + "\r\n");
}

// With nothing queued, only the final step runs. Its outcome depends on whether the ini exists.
void TestFileOperationsController::emptyQueueRunsTheFinalStepAtOnce_data()
{
    QTest::addColumn<bool>("iniPresent");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("ini file present") << true << QStringLiteral("workComplete");
    QTest::newRow("no ini file") << false << QStringLiteral("couldNotFindVeskConfig");
}

// Total 1 puts position 0 on the final step. beginNextFileCopy therefore runs that step within the
// call: no existence check, no advance, no progress change and no timer.
void TestFileOperationsController::emptyQueueRunsTheFinalStepAtOnce()
{
    QFETCH(bool, iniPresent);
    QFETCH(QString, outcome);

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    if (iniPresent)
        QVERIFY(prefix.writeIni(iniText.toLatin1()));

    FileOperationsController controller;
    queue(controller, {});
    QCOMPARE(controller.totalOperations(), 1);
    QCOMPARE(controller.currentFile(), finalizing);
    Recorder recorder(&controller);

    controller.beginNextFileCopy();
    // No event loop is spun before this check, so the terminal signal must come from inside the
    // call.
    QVERIFY2(recorder.ended(), "with nothing queued the final step runs inside the call");
    QCOMPARE(recorder.events.first(), QStringLiteral("log: looking for config file"));
    QCOMPARE(recorder.events.last(), outcome);
    QVERIFY(recorder.matching(QStringLiteral("log: Does file Exist")).isEmpty());
    QVERIFY(recorder.matching(QStringLiteral("currentOperationChanged")).isEmpty());
    QVERIFY(recorder.matching(QStringLiteral("progressChanged")).isEmpty());
    QCOMPARE(controller.currentOperation(), 0);
    QCOMPARE(controller.progress(), 0.0);
    QVERIFY(!controller.findChild<QTimer*>()->isActive());
}

// The two answers to the existing-file question, passed to duplicateFileOperation.
void TestFileOperationsController::existingReadOnlyFileIsAskedAbout_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("Continue") << true;
    QTest::newRow("Skip") << false;
}

// A read-only file from an earlier run occupies the first destination. The run stops at
// currFileExists without advancing or starting the timer. duplicateFileOperation then copies over
// it (true) or leaves it (false); both answers advance, emit nextFile and start the timer.
void TestFileOperationsController::existingReadOnlyFileIsAskedAbout()
{
    QFETCH(bool, overwrite);

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni(iniText.toLatin1()));
    const QString package = hostFile(installation, k12.package);
    const QByteArray old("package of an earlier run");
    QVERIFY(WinePrefix::writeFile(package, old));
    // Made read-only, so an overwrite has to get past the missing write bits.
    QVERIFY(QFile::setPermissions(package, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));

    FileOperationsController controller;
    queue(controller, { k12 });
    QTimer* timer = controller.findChild<QTimer*>();
    Recorder recorder(&controller);

    controller.beginNextFileCopy();
    QCOMPARE(recorder.take(), QStringList({ QStringLiteral("log: Does file Exist: true"), QStringLiteral("currFileExists") }));
    QVERIFY2(!timer->isActive(), "the question has no time limit");
    QCOMPARE(controller.currentOperation(), 0);
    QCOMPARE(controller.currentFile(), k12.package);

    controller.duplicateFileOperation(overwrite);
    // Skip logs no success line but still advances like a finished copy.
    QStringList expected { overwrite ? QStringLiteral("log: shouldOverwrite: true") : QStringLiteral("log: shouldOverwrite: false") };
    if (overwrite)
        expected << QStringLiteral("log: doNextFileCopy succeeded");
    expected << QStringLiteral("currentOperationChanged(1)") << progressEvent(1.0 / 3) << QStringLiteral("nextFile");
    QCOMPARE(recorder.take(), expected);
    QVERIFY(timer->isActive());
    QCOMPARE(controller.currentFile(), k12.guide);

    if (overwrite)
        QVERIFY2(sameContent(package, k12.packageResource), "Continue must install the new package");
    else
        QCOMPARE(WinePrefix::readFile(package), old);
    // Read-only in both branches. Skip leaves the old file's mode exactly as set above.
    QVERIFY2(isReadOnly(package), "the installed file must be read-only, as after a plain copy of the resource");
    // Only the installed file remains in Plates: no temporary or backup file beside it, hidden
    // ones included.
    QCOMPARE(QDir(prefix.installationFolder() + QStringLiteral("/Plates")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({ QStringLiteral("K12R-07-0201.PlateDefinition") }));

    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), 10000);
    QCOMPARE(recorder.events.last(), QStringLiteral("workComplete"));
}

// The same name queued twice gives two positions, but both use the source queued last. The first
// position copies fresh. The second finds the file that the first one made and asks, and Continue
// copies again.
void TestFileOperationsController::sameNameQueuedTwiceCopiesTheLastSource()
{
    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni(iniText.toLatin1()));

    FileOperationsController controller;
    controller.addFile(k12.package, k12.guideResource);
    controller.addFile(k12.package, p38.packageResource);
    controller.setWorkingPath(installation);
    controller.setTotalOperations(3);
    Recorder recorder(&controller);

    controller.beginNextFileCopy();
    // The first copy already uses the last-queued source, not guideResource.
    QVERIFY(sameContent(hostFile(installation, k12.package), p38.packageResource));
    // The question comes only after a timeout, because the second position meets the file made by
    // the first.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(QStringLiteral("currFileExists")), 10000);
    // The position is not advanced while the question is open.
    QCOMPARE(controller.currentOperation(), 1);
    controller.duplicateFileOperation(true);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), 10000);
    QCOMPARE(recorder.events.last(), QStringLiteral("workComplete"));
    QCOMPARE(recorder.matching(QStringLiteral("log: doNextFileCopy succeeded")).size(), 2);
    QVERIFY(sameContent(hostFile(installation, k12.package), p38.packageResource));
}

// The prefix is built without its Help folder. The guide copy must fail, since the controller does
// not create a missing destination folder.
void TestFileOperationsController::missingHelpFolderFailsTheGuide()
{
    WinePrefix::Layout layout;
    layout.helpFolder = false;
    WinePrefix prefix(layout);
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni(iniText.toLatin1()));

    FileOperationsController controller;
    queue(controller, { k12 });
    Recorder recorder(&controller);
    controller.beginNextFileCopy();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), 10000);

    // mid(5) drops the five events of the successful first copy.
    QCOMPARE(recorder.take().mid(5),
        QStringList({ QStringLiteral("log: CurrentOperation: 1 total: 3"), QStringLiteral("log: Does file Exist: false"),
            QStringLiteral("log: FAIL: failed on file ") + installation + QStringLiteral("\\Help\\K12R-07 User Guide.pdf, from path ")
                + QStringLiteral(":/assets/UserManuals/K12R-07 User Guide.pdf"),
            QStringLiteral("installationFail") }));
    // The failure leaves the position, name and progress where the guide copy stood. The timer
    // stays stopped, and the ini is unchanged because the final step never runs.
    QCOMPARE(controller.currentOperation(), 1);
    QCOMPARE(controller.currentFile(), k12.guide);
    QCOMPARE(controller.progress(), 1.0 / 3);
    QVERIFY(!controller.findChild<QTimer*>()->isActive());
    QVERIFY2(!QFileInfo::exists(prefix.installationFolder() + QStringLiteral("/Help")), "no folder may be created");
    QVERIFY(sameContent(hostFile(installation, k12.package), k12.packageResource));
    QCOMPARE(prefix.readIni(), iniText.toLatin1());
}

// An immutable Help folder refuses new entries, so the second of four copies fails.
void TestFileOperationsController::failureInTheMiddleStopsTheSequence()
{
    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni(iniText.toLatin1()));
    // The second of four files goes into this folder.
    FileFaults::ImmutableFlag helpFolder(prefix.installationFolder() + QStringLiteral("/Help"));
    // isSet is false when the flag could not be applied, and the test skips rather than fails.
    if (!helpFolder.isSet())
        QSKIP("cannot set the immutable flag here (chattr +i needs CAP_LINUX_IMMUTABLE and ext2/3/4, xfs or btrfs)");

    FileOperationsController controller;
    controller.addFile(p38.package, p38.packageResource);
    controller.addFile(p38.guide, p38.guideResource);
    controller.addFile(k12.package, k12.packageResource);
    controller.addFile(k12.guide, k12.guideResource);
    controller.setWorkingPath(installation);
    controller.setTotalOperations(5);
    Recorder recorder(&controller);
    controller.beginNextFileCopy();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), 10000);
    // Nothing may come after the failure: give a timer that should not run the chance to.
    QTest::qWait(700);

    // The wait above exceeds two timer intervals, so a timer started by mistake would have added
    // events by now.
    QCOMPARE(recorder.events.last(), QStringLiteral("installationFail"));
    QCOMPARE(recorder.events.count(QStringLiteral("installationFail")), 1);
    // Only one timeout ran: the one that hit the failure.
    QCOMPARE(recorder.matching(QStringLiteral("log: CurrentOperation")), QStringList({ QStringLiteral("log: CurrentOperation: 1 total: 5") }));
    QCOMPARE(controller.currentOperation(), 1);
    QCOMPARE(controller.currentFile(), p38.guide);
    QCOMPARE(controller.progress(), 0.2);
    QVERIFY(sameContent(hostFile(installation, p38.package), p38.packageResource));
    // The third file is never attempted.
    QVERIFY(!QFile::exists(hostFile(installation, k12.package)));
    QCOMPARE(prefix.readIni(), iniText.toLatin1());
}

// Three ways an overwrite of a read-only file can fail. staysReadOnly tells whether the old file
// is still read-only after the failure; only the immutable file keeps its mode.
void TestFileOperationsController::failedOverwriteKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("staysReadOnly");

    QTest::newRow("installed file cannot be made writable") << QStringLiteral("immutable file") << true;
    QTest::newRow("no new file can be made in its folder") << QStringLiteral("immutable folder") << false;
    QTest::newRow("full disk") << QStringLiteral("full disk") << false;
}

void TestFileOperationsController::failedOverwriteKeepsTheOldFile()
{
    QFETCH(QString, fault);
    QFETCH(bool, staysReadOnly);

    const bool fullDisk = fault == QStringLiteral("full disk");
    // The tmpfs is mounted inside a private mount namespace, set up before anything else in this
    // row.
    if (fullDisk)
        RUN_IN_PRIVATE_MOUNT_NAMESPACE();

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni(iniText.toLatin1()));
    const QString plates = prefix.installationFolder() + QStringLiteral("/Plates");
    const QString package = hostFile(installation, k12.package);
    const QByteArray old("package of an earlier run");

    std::optional<FileFaults::Mount> disk;
    if (fullDisk) {
        // Mounted over Plates before the old file is written, so the old file lives on the tmpfs.
        disk.emplace(FileFaults::Mount::tmpfs(plates, 64));
        if (!disk->isMounted())
            QSKIP("cannot mount a tmpfs here");
    }
    QVERIFY(WinePrefix::writeFile(package, old));
    QVERIFY(QFile::setPermissions(package, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    if (fullDisk)
        QVERIFY2(FileFaults::fillUp(plates + QStringLiteral("/filler")), "the tmpfs must be full");
    std::optional<FileFaults::ImmutableFlag> flag;
    if (!fullDisk) {
        // The flag goes on the installed file itself or on its folder. The full-disk row leaves
        // the optional empty.
        flag.emplace(fault == QStringLiteral("immutable file") ? package : plates);
        if (!flag->isSet())
            QSKIP("cannot set the immutable flag here (chattr +i needs CAP_LINUX_IMMUTABLE and ext2/3/4, xfs or btrfs)");
    }

    FileOperationsController controller;
    queue(controller, { k12 });
    Recorder recorder(&controller);
    controller.beginNextFileCopy();
    QCOMPARE(recorder.take(), QStringList({ QStringLiteral("log: Does file Exist: true"), QStringLiteral("currFileExists") }));
    controller.duplicateFileOperation(true);
    QCOMPARE(recorder.take(),
        QStringList({ QStringLiteral("log: shouldOverwrite: true"),
            QStringLiteral("log: FAIL: failed on file ") + installation + k12.package + QStringLiteral(", from path ") + k12.packageResource,
            QStringLiteral("installationFail") }));
    QCOMPARE(controller.currentOperation(), 0);
    QCOMPARE(controller.currentFile(), k12.package);

    // The old contents survive every failed overwrite.
    QCOMPARE(WinePrefix::readFile(package), old);
    QCOMPARE(isReadOnly(package), staysReadOnly);
    flag.reset();
    QStringList left = QDir(plates).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // filler is this test's own file. Beyond it, only the old file may remain; no partial or
    // temporary copy is left behind.
    left.removeAll(QStringLiteral("filler"));
    QCOMPARE(left, QStringList({ QStringLiteral("K12R-07-0201.PlateDefinition") }));
}

// IoFaults makes fsync or close fail with the given errno for files in Plates. copied tells
// whether the controller still counts the copy as done: an EINVAL from fsync is accepted as a file
// system that cannot sync, while EIO fails the copy.
void TestFileOperationsController::freshCopyIsCheckedToItsEnd_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("copied");

    QTest::newRow("sync reports an I/O error") << QStringLiteral("fsync") << EIO << false;
    // NFS reports a write that the server refused when the file is closed.
    QTest::newRow("close reports a deferred write error") << QStringLiteral("close") << EIO << false;
    QTest::newRow("the file system cannot sync") << QStringLiteral("fsync") << EINVAL << true;
}

void TestFileOperationsController::freshCopyIsCheckedToItsEnd()
{
    QFETCH(QString, call);
    QFETCH(int, error);
    QFETCH(bool, copied);

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni(iniText.toLatin1()));
    const QString plates = prefix.installationFolder() + QStringLiteral("/Plates");
    const QString package = hostFile(installation, k12.package);

    FileOperationsController controller;
    queue(controller, { k12 });
    Recorder recorder(&controller);
    {
        // The faults are active only inside these braces. The folder is matched by its canonical
        // path, so links in the prefix path are resolved first.
        IoFaults::Scope faults;
        const QByteArray folder = QFile::encodeName(QFileInfo(plates).canonicalFilePath());
        if (call == QLatin1String("close"))
            IoFaults::failClosesIn(folder, error);
        else
            IoFaults::failSyncsIn(folder, error);
        controller.beginNextFileCopy();
        // wasHit shows that the copy really reached the failing call, so a row cannot pass without
        // its fault having occurred.
        QVERIFY2(IoFaults::wasHit(), qPrintable(QStringLiteral("the copy never reached ") + call));
    }

    QStringList expected { QStringLiteral("log: Does file Exist: false") };
    if (copied)
        expected << QStringLiteral("log: doNextFileCopy succeeded") << QStringLiteral("currentOperationChanged(1)") << progressEvent(1.0 / 3)
                 << QStringLiteral("nextFile");
    else
        expected << QStringLiteral("log: FAIL: failed on file ") + installation + k12.package + QStringLiteral(", from path ") + k12.packageResource
                 << QStringLiteral("installationFail");
    QCOMPARE(recorder.take(), expected);
    // QDir::System also lists links, sockets and fifos. After a failed copy, Plates must be empty:
    // neither the new file nor any temporary file may remain.
    QCOMPARE(QDir(plates).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
        copied ? QStringList { QStringLiteral("K12R-07-0201.PlateDefinition") } : QStringList());
    if (copied)
        QVERIFY(sameContent(package, k12.packageResource));
}

// Positions that name no queued file, with k12 queuing two names. In row 1, total 4 puts the final
// step at 3, so position 2 has no name. Row 2 starts at -1. In row 3, doNextFileCopy is called
// directly at 3 while the final step is at 5.
void TestFileOperationsController::indexWithoutAQueuedNameFails_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("directCopy");

    QTest::newRow("total larger than the queue") << 4 << 0 << false;
    QTest::newRow("negative position") << 3 << -1 << false;
    QTest::newRow("copy called at a position past the queue") << 6 << 3 << true;
}

void TestFileOperationsController::indexWithoutAQueuedNameFails()
{
    QFETCH(int, total);
    QFETCH(int, start);
    QFETCH(bool, directCopy);

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni(iniText.toLatin1()));

    FileOperationsController controller;
    queue(controller, { k12 });
    controller.setTotalOperations(total);
    controller.setCurrentOperation(start);
    Recorder recorder(&controller);
    if (directCopy)
        controller.doNextFileCopy();
    else
        controller.beginNextFileCopy();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.ended(), 10000);

    // From 0, two copies succeed and the timeout at 2 fails. A negative start fails at once.
    const int failedAt = start < 0 ? start : 2;
    // Only the row that starts at 0 and runs through the timer moves; the other rows fail where
    // they start.
    QCOMPARE(controller.currentOperation(), start < 0 || directCopy ? start : failedAt);
    QCOMPARE(controller.currentFile(), QString());
    // With no name and no source, the FAIL text holds only the working path and an empty source.
    QCOMPARE(recorder.events.mid(recorder.events.size() - 2),
        QStringList({ QStringLiteral("log: FAIL: failed on file ") + installation + QStringLiteral(", from path "), QStringLiteral("installationFail") }));
    // The final step never runs, so the ini keeps its original bytes.
    QVERIFY(recorder.matching(QStringLiteral("log: looking for config file")).isEmpty());
    QCOMPARE(prefix.readIni(), iniText.toLatin1());
}

// standing is what occupies the destination before the copy. asked tells whether currFileExists is
// expected; a dangling link counts as absent. copied tells whether the copy should succeed.
void TestFileOperationsController::overwrittenLinkIsReplacedItself_data()
{
    QTest::addColumn<QString>("standing");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("copied");

    QTest::newRow("link to a file elsewhere: the link gives way, the file keeps its bytes") << QStringLiteral("link to file") << true << true;
    QTest::newRow("link to a private folder: the folder stays private") << QStringLiteral("link to folder") << true << true;
    QTest::newRow("link to a device node: the node keeps its mode") << QStringLiteral("link to device") << true << true;
    // Nothing exists there, so nothing is asked.
    QTest::newRow("dangling link: the link gives way") << QStringLiteral("dangling link") << false << true;
    QTest::newRow("a real private folder in the file's place: the copy fails, the folder stays private") << QStringLiteral("folder") << true << false;
}

// A target is set up outside Plates with a distinctive mode, and the destination is made a link to
// it, or a real folder in the folder row. The test then checks that only the destination entry is
// replaced, that the target keeps its mode and contents, and that nothing appears in or disappears
// from elsewhere.
void TestFileOperationsController::overwrittenLinkIsReplacedItself()
{
    QFETCH(QString, standing);
    QFETCH(bool, asked);
    QFETCH(bool, copied);

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni(iniText.toLatin1()));
    const QString package = hostFile(installation, k12.package);
    const QString elsewhere = prefix.makeFolder(QStringLiteral("Shared plates"));
    const QByteArray theirs("someone else's plate definitions");
    // What the link leads to, with a mode that a chmod to the installer's 0755 would show.
    QString target = elsewhere + QStringLiteral("/K12R-07 as used here.PlateDefinition");
    // 0640 is the mode of the file target. The other rows set their own.
    mode_t mode = 0640;
    if (standing == QLatin1String("link to file")) {
        QVERIFY(WinePrefix::writeFile(target, theirs));
    } else if (standing == QLatin1String("link to folder")) {
        target = elsewhere + QStringLiteral("/private");
        mode = 0700;
        QVERIFY(QDir().mkpath(target));
        QVERIFY(WinePrefix::writeFile(target + QStringLiteral("/notes.txt"), theirs));
    } else if (standing == QLatin1String("link to device")) {
        target = elsewhere + QStringLiteral("/null");
        mode = 0666;
        // The null device: nothing happens to a machine when a test reads or writes it.
        if (::mknod(QFile::encodeName(target).constData(), S_IFCHR | mode, makedev(1, 3)) != 0)
            QSKIP("cannot make a device node here (mknod needs CAP_MKNOD)");
    } else if (standing == QLatin1String("folder")) {
        // In the folder row the target is the destination itself, so the mode check below applies
        // to that folder.
        target = package;
        mode = 0700;
        QVERIFY(QDir().mkpath(package));
    }
    const QByteArray targetName = QFile::encodeName(target);
    // The dangling row never creates its target, so there is nothing to chmod.
    if (standing != QLatin1String("dangling link"))
        QVERIFY(::chmod(targetName.constData(), mode) == 0);
    if (standing != QLatin1String("folder"))
        QVERIFY(QFile::link(target, package));
    // Snapshot of elsewhere, taken before the copy, for comparison afterwards.
    const QStringList elsewhereBefore = QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);

    FileOperationsController controller;
    queue(controller, { k12 });
    Recorder recorder(&controller);
    controller.beginNextFileCopy();
    // Every row except the dangling link answers Continue to the existing-file question.
    if (asked) {
        QCOMPARE(recorder.take(), QStringList({ QStringLiteral("log: Does file Exist: true"), QStringLiteral("currFileExists") }));
        controller.duplicateFileOperation(true);
    }
    const QString lastEntry = copied
        ? QStringLiteral("log: doNextFileCopy succeeded")
        : QStringLiteral("log: FAIL: failed on file ") + installation + k12.package + QStringLiteral(", from path ") + k12.packageResource;
    QVERIFY2(recorder.events.contains(lastEntry), qPrintable(recorder.events.join(QLatin1Char('\n'))));
    QCOMPARE(recorder.events.contains(QStringLiteral("installationFail")), !copied);

    const QFileInfo installed(package);
    // In the folder row this also holds, since a real directory is not a link.
    QVERIFY2(!installed.isSymLink(), "the link is still there");
    if (copied) {
        QVERIFY2(sameContent(package, k12.packageResource), "the package is not in the link's place");
        QVERIFY2(isReadOnly(package), "the installed file must be read-only, as after a plain copy of the resource");
    } else {
        QVERIFY2(installed.isDir(), "the folder is gone");
    }
    // Nothing is ever changed through a link, and a folder is refused before it is opened up.
    if (standing != QLatin1String("dangling link")) {
        // lstat does not follow links, so it reads the target entry itself; in the folder row that
        // is the destination directory.
        struct stat after = {};
        QVERIFY(::lstat(targetName.constData(), &after) == 0);
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
        QCOMPARE(after.st_mode & 07777, mode);
    }
    if (standing == QLatin1String("link to file"))
        QCOMPARE(WinePrefix::readFile(target), theirs);
    if (standing == QLatin1String("link to folder"))
        QCOMPARE(WinePrefix::readFile(target + QStringLiteral("/notes.txt")), theirs);
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System), elsewhereBefore);
    // Plates must hold exactly one entry named after the package: the new file, or the folder in
    // the failing row.
    QCOMPARE(QDir(prefix.installationFolder() + QStringLiteral("/Plates")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
        QStringList({ QStringLiteral("K12R-07-0201.PlateDefinition") }));
}

// moment is when the hook acts: right after a file is created in Plates, or just before a mode
// change there. overwrite puts a read-only old file in place first.
void TestFileOperationsController::othersInTheFolderReachNothingOutsideIt_data()
{
    QTest::addColumn<QString>("moment");
    QTest::addColumn<bool>("overwrite");

    QTest::newRow("the temporary file swapped for a link as it is made, fresh copy") << QStringLiteral("creation") << false;
    QTest::newRow("the temporary file swapped for a link as it is made, overwrite") << QStringLiteral("creation") << true;
    QTest::newRow("the installed file exchanged for a link between the look and the mode change") << QStringLiteral("mode change") << true;
}

// A member of the lab's group may rename entries in a shared Plates folder while the copy runs.
// Whatever they put there, no file outside the folder changes.
void TestFileOperationsController::othersInTheFolderReachNothingOutsideIt()
{
    QFETCH(QString, moment);
    QFETCH(bool, overwrite);

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni(iniText.toLatin1()));
    const QString package = hostFile(installation, k12.package);
    const QString plates = QFileInfo(package).absolutePath();
    const QString elsewhere = prefix.makeFolder(QStringLiteral("Someone else's"));
    // A file outside Plates; isUntouched later tells whether anything changed it.
    const PrivateFile privateFile(elsewhere + QStringLiteral("/private notes"));
    QVERIFY(privateFile.isValid());
    const QByteArray old("package of an earlier run");
    if (overwrite) {
        QVERIFY(WinePrefix::writeFile(package, old));
        // Mode 0444 makes the run ask, and an overwrite then has to deal with the missing write
        // bits.
        QVERIFY(::chmod(QFile::encodeName(package).constData(), 0444) == 0);
    }

    const QString movedAside = elsewhere + QStringLiteral("/moved aside");
    const QString swapped = plates + QStringLiteral("/swapped");
    bool swapDone = false;
    // The hooks stay installed until the Scope leaves at the end of the test.
    IoFaults::Scope faults;
    if (moment == QLatin1String("creation")) {
        // The hook runs on each file created in Plates. Afterwards the test expects the file
        // written by the copy at movedAside and the private file still untouched.
        IoFaults::afterCreatingIn(QFile::encodeName(plates), [&](const QByteArray& path) { swapDone = privateFile.takePlaceOf(path, movedAside); });
    } else {
        // A link in Plates that points at the private file, ready for the exchange.
        QVERIFY(QFile::link(privateFile.path(), swapped));
        IoFaults::beforeModeChangeIn(QFile::encodeName(plates), [&](const QByteArray& path) {
            // RENAME_EXCHANGE swaps the two names in one step: the installed file goes under
            // 'swapped' and the link takes its name, just before the mode change.
            swapDone = ::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, QFile::encodeName(swapped).constData(), RENAME_EXCHANGE) == 0;
        });
    }

    FileOperationsController controller;
    queue(controller, { k12 });
    Recorder recorder(&controller);
    controller.beginNextFileCopy();
    if (overwrite)
        controller.duplicateFileOperation(true);
    // wasHit shows that the copy really reached the moment of the swap.
    QVERIFY2(IoFaults::wasHit(), "the copy never reached the moment of the swap");
    // swapDone is false when the rename or takePlaceOf failed, and the test skips instead of
    // judging a run without the swap.
    if (!swapDone)
        QSKIP("this file system cannot rename entries the way the swap needs");
    // The copy still reports success after the swap.
    QVERIFY2(recorder.events.contains(QStringLiteral("log: doNextFileCopy succeeded")), qPrintable(recorder.events.join(QLatin1Char('\n'))));

    QVERIFY2(privateFile.isUntouched(), "the copy changed a file outside the folder");
    if (moment == QLatin1String("creation")) {
        // The file that was written got its mode through its descriptor, wherever it went.
        QVERIFY(sameContent(movedAside, k12.packageResource));
        QVERIFY(isReadOnly(movedAside));
    } else {
        // The link that took the installed file's place is replaced like any other.
        QVERIFY(!QFileInfo(package).isSymLink());
        QVERIFY(sameContent(package, k12.packageResource));
        QVERIFY(isReadOnly(package));
        // The old file, now under 'swapped', keeps its bytes and its read-only mode.
        QCOMPARE(WinePrefix::readFile(swapped), old);
        QVERIFY(isReadOnly(swapped));
    }
}

// Uses a QCoreApplication with no GUI. Its event loop, spun by QTRY and qWait, lets the
// controller's timer fire. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_GUILESS_MAIN(TestFileOperationsController)
#include "tst_fileoperationscontroller.moc"
