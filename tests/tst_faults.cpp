/*
 * Each test case builds a WinePrefix, applies a fault through FileFaults (a tmpfs or a read-only
 * bind mount, a filled-up file system or an immutable flag), then drives the real wizard through
 * WizardDriver. installBothPlates walks from the start page to whichever end page the run reaches,
 * answering overwrite questions on the way. The files, the ini and the log are then compared with
 * fixed expectations. The mount-based cases call RUN_IN_PRIVATE_MOUNT_NAMESPACE first; the mounts
 * and other faults live in objects that are scoped to the test function.
 */
#include "currentinstallationchecker.h"
#include "filefaults.h"
#include "host/hostfilesystem.h"
#include "payloadfiles.h"
#include "tessmarintypes.h"
#include "tst_wizarddriver.h"
#include "wineprefix.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <optional>

// The whole wizard under real faults: full and read-only file systems, files that cannot be
// replaced, a log folder that cannot be written, and awkward names. Each case checks the outcome
// the user is told about and that nothing already on disk was lost.
namespace {
// Only payload[0] and payload[1] are named below; the log line in the first test shows that
// payload[1] is the P38Q-02 guide under Help.
const QList<PayloadFile>& payload = payloadFiles();

const QString finishPage = QStringLiteral("FinishPage.qml");
const QString almostFinishedPage = QStringLiteral("AlmostFinishedPage.qml");
const QString failurePage = QStringLiteral("FinishWithFailures.qml");

// iniAfter is iniBefore with the two new plates appended to PlateNames, with the same CRLF line
// ends.
const QByteArray iniBefore = "[General]\r\nPlateNames=,A12B-01 - VESK Old Plate/Quarnel/A12B-01-0100.PlateDefinition\r\nLastPlate=0\r\n";
const QByteArray iniAfter = "[General]\r\nPlateNames=,A12B-01 - VESK Old Plate/Quarnel/A12B-01-0100.PlateDefinition"
                            ",P38Q-02 - VESK Pad Trap Plate 4um/Quarnel/P38Q-02-0201.PlateDefinition"
                            ",K12R-07 - VESK Pad Trap Plate 12um/Quarnel/K12R-07-0201.PlateDefinition\r\nLastPlate=0\r\n";

// Empty when the resource cannot be opened.
QByteArray resource(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The target's backslashes become slashes, and the result is appended to the folder as it stands.
QString hostFile(const QString& folder, const PayloadFile& file) { return folder + QString(file.target).replace(QLatin1Char('\\'), QLatin1Char('/')); }

// Hidden entries are included so that a leftover dot-named temporary file is caught. Sorting by
// name makes the lists comparable.
QStringList entriesOf(const QString& folder) { return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name); }

bool overlayShown(const WizardDriver& wizard)
{
    QQuickItem* overlay = wizard.item(QStringLiteral("overWriteWarning"));
    return overlay && overlay->isVisible();
}

// Next, then Import with both plates checked, answering every overwrite question with the given
// button; returns the end page that the run stops on.
QString installBothPlates(WizardDriver& wizard, const QString& answer = QStringLiteral("acceptButton"))
{
    // The markers in angle brackets name where the run stopped, so a failed QCOMPARE against a
    // page name shows the reason.
    if (!WizardDriver::click(wizard.item(QStringLiteral("nextButton"))) || !wizard.waitForDocument(QStringLiteral("ImportSelectionPage.qml")))
        return QStringLiteral("<no selection page>");
    if (!WizardDriver::click(wizard.item(QStringLiteral("goButton"))))
        return QStringLiteral("<Import not on screen>");
    const QStringList endPages { finishPage, almostFinishedPage, failurePage };
    for (;;) {
        // The wait is up to 20 seconds for either an end page or the overwrite question. Each
        // question is answered and the loop waits again, so one question per file that already
        // exists is handled.
        if (!QTest::qWaitFor([&]() { return endPages.contains(wizard.currentDocument()) || overlayShown(wizard); }, 20000))
            return QStringLiteral("<stuck on ") + wizard.currentDocument() + QLatin1Char('>');
        if (endPages.contains(wizard.currentDocument()))
            break;
        if (!WizardDriver::answer(wizard.item(answer)))
            return QStringLiteral("<no ") + answer + QLatin1Char('>');
    }
    // The run settles before the page is read, so the checks that follow see its final state.
    wizard.waitUntilSettled();
    return wizard.currentDocument();
}

QString failedFileShown(const WizardDriver& wizard)
{
    QQuickItem* page = wizard.currentPage();
    // Empty when no page is current or the page has no failedFile.
    return page ? page->property("failedFile").toString() : QString();
}
} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void fullInstallationFolderStopsTheRunAndKeepsEarlierFiles();
    void iniThatCannotBeWrittenStaysAsItWas_data();
    void iniThatCannotBeWrittenStaysAsItWas();
    void existingFileThatCannotBeReplacedIsKept_data();
    void existingFileThatCannotBeReplacedIsKept();
    void unwritableLogFolderChangesNothingElse();
    void awkwardNamesWorkThroughout_data();
    void awkwardNamesWorkThroughout();
};

void TestFaults::initTestCase() { registerTessmarinTypes(); }

void TestFaults::fullInstallationFolderStopsTheRunAndKeepsEarlierFiles()
{
    RUN_IN_PRIVATE_MOUNT_NAMESPACE();
    WinePrefix prefix;
    QVERIFY(prefix.isValid() && prefix.writeIni(iniBefore));
    // Room for the first package, not for the guide after it.
    const FileFaults::Mount small = FileFaults::Mount::tmpfs(prefix.installationFolder(), 1000);
    QVERIFY2(small.isMounted(), "tmpfs could not be mounted");
    QVERIFY(QDir(prefix.installationFolder()).mkdir(QStringLiteral("Plates")) && QDir(prefix.installationFolder()).mkdir(QStringLiteral("Help")));

    WizardDriver wizard;
    QVERIFY(wizard.load());
    QCOMPARE(installBothPlates(wizard), failurePage);
    // The run fails on the second file, and the page shows that file's target.
    QCOMPARE(failedFileShown(wizard), payload[1].target);

    // The first file is complete, Help holds nothing, and the ini is unchanged because the run
    // stopped before updating it.
    QCOMPARE(WinePrefix::readFile(hostFile(prefix.installationFolder(), payload[0])), resource(payload[0].resource));
    QVERIFY2(entriesOf(prefix.installationFolder() + QStringLiteral("/Help")).isEmpty(), "a partial or temporary file was left behind");
    QCOMPARE(entriesOf(prefix.installationFolder() + QStringLiteral("/Plates")), QStringList { QStringLiteral("P38Q-02-0201.PlateDefinition") });
    QCOMPARE(prefix.readIni(), iniBefore);
    const QStringList log = wizard.logLinesAfterOpening();
    QVERIFY2(log.contains(QStringLiteral("FAIL: failed on file C:\\Program Files (x86)\\XKQ Tessmarin\\Bravilon\\VESK2\\Help\\P38Q-02 User Guide.pdf"
                                         ", from path :/assets/UserManuals/P38Q-02 User Guide.pdf")),
        qPrintable(log.join(QLatin1Char('\n'))));
}

void TestFaults::iniThatCannotBeWrittenStaysAsItWas_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("lastEntry");
    // The entry is logged across several lines. With the '\r's removed and the text split at '\n',
    // the tail is "Final file: [General]", the PlateNames line, "LastPlate=0" and a final empty
    // line.
    QTest::newRow("full file system") << false << QStringLiteral("Final file: ") + QString::fromLatin1(iniAfter).remove(QLatin1Char('\r'));
    QTest::newRow("read-only file system") << true << QStringLiteral("Unable to set permissions on vesk2config file");
}

void TestFaults::iniThatCannotBeWrittenStaysAsItWas()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, lastEntry);
    RUN_IN_PRIVATE_MOUNT_NAMESPACE();

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    std::optional<FileFaults::Mount> fault;
    if (readOnly) {
        QVERIFY(prefix.writeIni(iniBefore));
        fault.emplace(FileFaults::Mount::readOnlyBind(prefix.iniFolder()));
    } else {
        // The tmpfs goes up before the ini is written, or it would hide the ini. fillUp then takes
        // the remaining space, so the later rewrite cannot fit.
        fault.emplace(FileFaults::Mount::tmpfs(prefix.iniFolder(), 64));
        QVERIFY(prefix.writeIni(iniBefore));
        QVERIFY(FileFaults::fillUp(prefix.iniFolder() + QStringLiteral("/filler")));
    }
    QVERIFY2(fault->isMounted(), "the fault could not be mounted");
    // Taken after the filler exists, so the comparison below catches any file the wizard adds or
    // removes.
    const QStringList before = entriesOf(prefix.iniFolder());

    WizardDriver wizard;
    QVERIFY(wizard.load());
    // A failed ini update still ends on AlmostFinishedPage rather than the failure page, and every
    // payload file is installed.
    QCOMPARE(installBothPlates(wizard), almostFinishedPage);

    QCOMPARE(prefix.readIni(), iniBefore);
    QCOMPARE(entriesOf(prefix.iniFolder()), before);
    for (const PayloadFile& file : payload)
        QCOMPARE(WinePrefix::readFile(hostFile(prefix.installationFolder(), file)), resource(file.resource));
    const QStringList log = wizard.logLinesAfterOpening();
    const QStringList tail = lastEntry.split(QLatin1Char('\n'));
    // Only the last lines of the log are compared, as many as the expected entry splits into.
    QCOMPARE(log.mid(log.size() - tail.size()), tail);
}

void TestFaults::existingFileThatCannotBeReplacedIsKept_data()
{
    QTest::addColumn<bool>("immutable");
    QTest::newRow("immutable file") << true;
    QTest::newRow("read-only folder mount") << false;
}

void TestFaults::existingFileThatCannotBeReplacedIsKept()
{
    QFETCH(bool, immutable);
    // Only the read-only bind needs a private mount namespace; the immutable flag is set on the
    // file itself.
    if (!immutable)
        RUN_IN_PRIVATE_MOUNT_NAMESPACE();

    WinePrefix prefix;
    QVERIFY(prefix.isValid() && prefix.writeIni(iniBefore));
    const QString earlier = hostFile(prefix.installationFolder(), payload[0]);
    const QByteArray earlierContent = "an earlier package the user still needs";
    QVERIFY(WinePrefix::writeFile(earlier, earlierContent));
    std::optional<FileFaults::ImmutableFlag> flag;
    std::optional<FileFaults::Mount> mount;
    if (immutable) {
        flag.emplace(earlier);
        // Some file systems refuse the flag, so the case is skipped rather than failed.
        if (!flag->isSet())
            QSKIP("chattr +i is not supported on this file system");
    } else {
        mount.emplace(FileFaults::Mount::readOnlyBind(QFileInfo(earlier).path()));
        QVERIFY2(mount->isMounted(), "the read-only mount failed");
    }

    WizardDriver wizard;
    QVERIFY(wizard.load());
    // The overwrite is accepted, and replacing the file must still fail.
    QCOMPARE(installBothPlates(wizard, QStringLiteral("acceptButton")), failurePage);
    QCOMPARE(failedFileShown(wizard), payload[0].target);
    QCOMPARE(WinePrefix::readFile(earlier), earlierContent);
    // The folder still holds just the earlier file, with no temporary copy beside it.
    QCOMPARE(entriesOf(QFileInfo(earlier).path()), QStringList { QFileInfo(earlier).fileName() });
    QCOMPARE(prefix.readIni(), iniBefore);
    const QStringList log = wizard.logLinesAfterOpening();
    QVERIFY(log.contains(QStringLiteral("shouldOverwrite: true")));
    QVERIFY(log.last().startsWith(QStringLiteral("FAIL: failed on file ")));
}

void TestFaults::unwritableLogFolderChangesNothingElse()
{
    RUN_IN_PRIVATE_MOUNT_NAMESPACE();
    struct Outcome
    {
        QString endPage;
        QByteArray ini;
        QList<QByteArray> files;
        bool operator==(const Outcome& other) const { return endPage == other.endPage && ini == other.ini && files == other.files; }
    };
    // Each run makes its own prefix and wizard. logWritten is only written at the end, so a run
    // that stops early leaves the previous value in place. An early stop also returns an Outcome
    // with an empty endPage, which cannot equal a full run.
    auto run = [](bool logWritable, bool* logWritten) {
        WinePrefix prefix;
        prefix.writeIni(iniBefore);
        WizardDriver wizard;
        std::optional<FileFaults::Mount> readOnly;
        if (!logWritable)
            readOnly.emplace(FileFaults::Mount::readOnlyBind(wizard.workingDirectory()));
        Outcome outcome;
        if (!wizard.load() || (readOnly && !readOnly->isMounted()))
            return outcome;
        outcome.endPage = installBothPlates(wizard);
        outcome.ini = prefix.readIni();
        for (const PayloadFile& file : payload)
            outcome.files << WinePrefix::readFile(hostFile(prefix.installationFolder(), file));
        *logWritten = !wizard.logPath().isEmpty();
        return outcome;
    };

    bool logWritten = false;
    const Outcome withLog = run(true, &logWritten);
    QVERIFY(logWritten);
    // logWritten still holds true from the first run, so a second run that stops early fails this
    // check instead of passing it.
    const Outcome withoutLog = run(false, &logWritten);
    QVERIFY2(!logWritten, "a log was written into a read-only folder");
    QCOMPARE(withLog.endPage, finishPage);
    QCOMPARE(withLog.ini, iniAfter);
    QVERIFY(withoutLog == withLog);
}

void TestFaults::awkwardNamesWorkThroughout_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("blanks") << QStringLiteral("Lab  Data and Plates ");
    QTest::newRow("non-ASCII letters") << QStringLiteral("Überprüfung Ωμέγα Проверка");
    // Each copy is 46 characters, so five copies, trimmed, make a single 229-character component,
    // used twice in the installation path.
    QTest::newRow("very long names") << QStringLiteral("Plate importer folder with a rather long name ").repeated(5).trimmed();
}

// The prefix (so the ini path), the working folder (so the log) and the installation folder
// chosen in the dialog all carry the name.
void TestFaults::awkwardNamesWorkThroughout()
{
    QFETCH(QString, name);
    QTemporaryDir top;
    const QString awkwardTemp = top.filePath(name);
    QVERIFY(QDir().mkpath(awkwardTemp));
    const QByteArray savedTemp = qgetenv("TMPDIR");
    // TMPDIR is where the temporary folders of both the prefix and the wizard land, as the checks
    // on the two paths confirm.
    qputenv("TMPDIR", QFile::encodeName(awkwardTemp));
    // A null saved value is taken to mean TMPDIR was unset, so it is removed rather than set to
    // empty.
    auto restoreTemp = qScopeGuard([&]() { savedTemp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", savedTemp); });

    WinePrefix prefix;
    QVERIFY(prefix.isValid() && prefix.writeIni(iniBefore));
    QVERIFY(prefix.prefixPath().contains(name));
    // The installation lies two awkward components deep under drive_c.
    const QString installation = prefix.makeFolder(name + QLatin1Char('/') + name);
    QVERIFY(QDir(installation).mkdir(QStringLiteral("Plates")) && QDir(installation).mkdir(QStringLiteral("Help")));

    WizardDriver wizard;
    QVERIFY(wizard.workingDirectory().contains(name));
    QVERIFY(wizard.load());
    QQuickWindow* dialog = wizard.openFolderDialog();
    QVERIFY2(dialog, "the folder dialog did not open");
    QVERIFY2(wizard.acceptFolder(dialog, installation), qPrintable(installation));
    QVERIFY(WizardDriver::click(wizard.item(QStringLiteral("acceptButton"))));
    // Both sides are canonicalised, so a host path reached through dosdevices/c: and the folder as
    // made compare equal.
    QCOMPARE(QDir(HostFileSystem::hostPath(wizard.installation()->currentInstallationPath())).canonicalPath(), QDir(installation).canonicalPath());

    QCOMPARE(installBothPlates(wizard), finishPage);
    for (const PayloadFile& file : payload)
        QVERIFY2(WinePrefix::readFile(hostFile(installation, file)) == resource(file.resource), qPrintable(file.target));
    QCOMPARE(prefix.readIni(), iniAfter);
    // The checker's current path is in Windows form, as the log records it.
    const QString expectedFolderEntry = QStringLiteral("FileOperationsController set working path: ") + wizard.installation()->currentInstallationPath();
    // The log is Latin-1: what lies beyond it stands as "?".
    QVERIFY(wizard.logLinesAfterOpening().contains(QString::fromLatin1(expectedFolderEntry.toLatin1())));
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
