// The final step of an installation against real ini files in a Wine-style prefix.
#include "filefaults.h"
#include "fileoperationscontroller.h"
#include "iofaults.h"
#include "privatefile.h"
#include "wineprefix.h"

#include <QtTest>

#include <optional>

#include <acl/libacl.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Bare plate names without a leading comma: the step itself puts a comma before each one, as the
// expected "PlateNames=,A," + k12 shows.
const QString k12 = QStringLiteral("K12R-07 - VESK Pad Trap Plate 12um/Quarnel/K12R-07-0201.PlateDefinition");
const QString p38 = QStringLiteral("P38Q-02 - VESK Pad Trap Plate 4um/Quarnel/P38Q-02-0201.PlateDefinition");

// The ini path as the log shows it: Qt's "/" up to the roaming folder, then the backslashes of the
// file's place below it.
QString windowsIniPath()
{
    // The effective user's login comes from the user database or, when there is no entry, from
    // USER.
    const passwd* entry = getpwuid(geteuid());
    const QString login = entry ? QString::fromLocal8Bit(entry->pw_name) : qEnvironmentVariable("USER");
    // The "Vesk file: " message must show exactly this path with mixed separators.
    return QStringLiteral("C:/users/") + login + QStringLiteral("/AppData/Roaming\\Tessmarin\\Bravilon\\VESK2\\VESK2.ini");
}

// Keeps embedded zero bytes and drops only the literal's closing zero.
template<int N> QByteArray bytes(const char (&literal)[N]) { return QByteArray(literal, N - 1); }

// Runs the final step once and returns its messages, followed by the name of the outcome signal.
QStringList runFinalStep(const QStringList& entries)
{
    // A fresh controller for each run, so entries from one run never carry over to the next.
    FileOperationsController controller;
    for (const QString& entry : entries)
        controller.addEnableText(entry);
    QStringList events;
    // Messages and outcome signals go into one list in the order they are emitted, and the cases
    // compare that list whole.
    QObject::connect(&controller, &FileOperationsController::logText, [&](const QString& message) { events << message; });
    QObject::connect(&controller, &FileOperationsController::workComplete, [&] { events << QStringLiteral("workComplete"); });
    QObject::connect(&controller, &FileOperationsController::couldNotFindVeskConfig, [&] { events << QStringLiteral("couldNotFindVeskConfig"); });
    // The list is returned as soon as doFinalOperation returns, so every signal must have come
    // during that call.
    controller.doFinalOperation();
    return events;
}

// The text as the step reads it: carriage returns dropped, every other byte one character.
QString readAsText(const QByteArray& content)
{
    // Every CR is dropped, a lone one too, and each remaining byte becomes one character, zero
    // bytes included.
    const QByteArray read = QByteArray(content).replace('\r', QByteArray());
    return QString::fromLatin1(read.constData(), read.size());
}

// Gives only the Owner, Group and Other bits, which the cases compare with writable and readOnly.
QFileDevice::Permissions permissionBits(const QString& path)
{
    // The "User" bits say what this process may do, and root may do anything.
    return QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// The bits the step is expected to leave on the ini, in the masked form that permissionBits
// returns; no case sets them.
const QFileDevice::Permissions writable(0x7055);
// Read-only for everyone; cases set this before the step to see that the step makes the file
// writable.
const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

} // namespace

// Cases that need root, a capability, a mount or a file system feature skip when it is not
// available, instead of failing.
class TestVeskConfig : public QObject
{
    Q_OBJECT

private slots:
    void registersThePlates_data();
    void registersThePlates();
    void fileWithoutTheKeyIsLeftAlone_data();
    void fileWithoutTheKeyIsLeftAlone();
    void failuresEndTheStep_data();
    void failuresEndTheStep();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void readErrorLeavesTheFileAlone_data();
    void readErrorLeavesTheFileAlone();
    void syncErrorKeepsTheOldFile_data();
    void syncErrorKeepsTheOldFile();
    void onlyARegularFileIsTheIni_data();
    void onlyARegularFileIsTheIni();
    void iniKeepsItsOwner_data();
    void iniKeepsItsOwner();
    void iniKeepsWhatItHad_data();
    void iniKeepsWhatItHad();
    void writableIniInAFolderThatTakesNoNewFile_data();
    void writableIniInAFolderThatTakesNoNewFile();
    void failedWriteInPlaceLosesNothing_data();
    void failedWriteInPlaceLosesNothing();
    void killBeforeTheWriteInPlaceChangesNothing_data();
    void killBeforeTheWriteInPlaceChangesNothing();
    void temporaryNameTakenByALinkChangesNothingElsewhere();
};

void TestVeskConfig::registersThePlates_data()
{
    // "entries" are bare names, "line" is the expected "New replacement: " text, and "after" is
    // the expected bytes on disk.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("after");

    // The edited line keeps its CR LF when it is written back.
    QTest::newRow("CR LF file, both plates") << bytes("[General]\r\nLanguage=en\r\nPlateNames=,Std/Quarnel/Std-0100.PlateDefinition\r\nUnits=um\r\n")
                                             << QStringList { p38, k12 }
                                             << QStringLiteral("PlateNames=,Std/Quarnel/Std-0100.PlateDefinition,") + p38 + QLatin1Char(',') + k12
                                             << QByteArray("[General]\r\nLanguage=en\r\nPlateNames=,Std/Quarnel/Std-0100.PlateDefinition,") + p38.toLatin1()
            + ',' + k12.toLatin1() + "\r\nUnits=um\r\n";
    // Whatever line ends were read, the step writes CR LF.
    QTest::newRow("LF-only file comes back with CR LF")
        << bytes("[General]\nPlateNames=,A\nUnits=um\n") << QStringList { k12 } << QStringLiteral("PlateNames=,A,") + k12
        << QByteArray("[General]\r\nPlateNames=,A,") + k12.toLatin1() + "\r\nUnits=um\r\n";
    // The plate is already listed, so the line is unchanged, but the file is still written and its
    // LF comes back as CR LF.
    QTest::newRow("second run rewrites the same content")
        << QByteArray("PlateNames=,") + k12.toLatin1() + "\n"
        << QStringList { k12 } << QStringLiteral("PlateNames=,") + k12 << QByteArray("PlateNames=,") + k12.toLatin1() + "\r\n";
    // With no plates selected, the file's bytes stay as they are.
    QTest::newRow("no plates selected") << bytes("x=1\r\nPlateNames=,A\r\n") << QStringList() << QStringLiteral("PlateNames=,A")
                                        << bytes("x=1\r\nPlateNames=,A\r\n");
    // A last line without a line end gets none added.
    QTest::newRow("last line without line end") << bytes("x=1\r\nPlateNames=") << QStringList { k12 } << QStringLiteral("PlateNames=,") + k12
                                                << QByteArray("x=1\r\nPlateNames=,") + k12.toLatin1();
    QTest::newRow("same plate twice is appended once") << bytes("PlateNames=,A\r\n") << QStringList { k12, k12 } << QStringLiteral("PlateNames=,A,") + k12
                                                       << QByteArray("PlateNames=,A,") + k12.toLatin1() + "\r\n";
    QTest::newRow("only the first of several keys") << bytes("PlateNames=,A\r\n[Old]\r\nPlateNames=,A\r\n") << QStringList { QStringLiteral("B") }
                                                    << QStringLiteral("PlateNames=,A,B") << bytes("PlateNames=,A,B\r\n[Old]\r\nPlateNames=,A\r\n");
    // The expected line is built with readAsText, as the step sees those bytes, and the bytes
    // around the line come back unchanged on disk.
    QTest::newRow("bytes above 0x7F and zero bytes go back as they came")
        << bytes("Owner=M\xfc\x00ller \xc3\xa9\r\nPlateNames=,\xb5m\x00\r\n\x80\xff\x00\r\n") << QStringList { QStringLiteral("B") }
        << readAsText(bytes("PlateNames=,\xb5m\x00,B")) << bytes("Owner=M\xfc\x00ller \xc3\xa9\r\nPlateNames=,\xb5m\x00,B\r\n\x80\xff\x00\r\n");
    // The lone CR between "a=1" and "b=2" is dropped on reading and not written back, so the two
    // lines run together.
    QTest::newRow("a lone CR is dropped, as text mode reads it") << bytes("a=1\rb=2\r\nPlateNames=\r\n") << QStringList { QStringLiteral("B") }
                                                                 << QStringLiteral("PlateNames=,B") << bytes("a=1b=2\r\nPlateNames=,B\r\n");
}

void TestVeskConfig::registersThePlates()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, entries);
    QFETCH(QString, line);
    QFETCH(QByteArray, after);

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni(before));
    // Every file that the software keeps may be read-only; the step makes it writable and leaves it so.
    QVERIFY(QFile::setPermissions(prefix.iniPath(), readOnly));

    const QStringList events = runFinalStep(entries);
    const QString readText = readAsText(before);
    const QString newText = readAsText(after);
    // The messages in order: the search, the ini path, the content as read, the new line, the
    // whole new text, then the outcome.
    QCOMPARE(events,
        QStringList(
            { QStringLiteral("looking for config file"), QStringLiteral("Vesk file: ") + windowsIniPath(), QStringLiteral("Current vesk2 fc: ") + readText,
                QStringLiteral("New replacement: ") + line, QStringLiteral("Final file: ") + newText, QStringLiteral("workComplete") }));
    // The file on disk must hold the new bytes, not only the logged text.
    QCOMPARE(prefix.readIni(), after);
    QCOMPARE(permissionBits(prefix.iniPath()), writable);
    // Hidden entries are listed too, so a temporary or backup file left beside the ini fails this
    // check.
    QCOMPARE(QDir(prefix.iniFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({ QStringLiteral("VESK2.ini") }));
}

void TestVeskConfig::fileWithoutTheKeyIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("no key") << bytes("[General]\r\nLanguage=en\r\n");
    QTest::newRow("key in another letter case") << bytes("platenames=,A\r\n");
    // Zero bytes between the letters keep the key from being found.
    QTest::newRow("16-bit file") << bytes("\xff\xfeP\0l\0a\0t\0e\0N\0a\0m\0e\0s\0=\0,\0A\0\r\0\n\0");
}

void TestVeskConfig::fileWithoutTheKeyIsLeftAlone()
{
    QFETCH(QByteArray, content);

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni(content));
    QVERIFY(QFile::setPermissions(prefix.iniPath(), readOnly));

    // The content is still read and logged, and the absent key then ends the step with
    // couldNotFindVeskConfig.
    QCOMPARE(runFinalStep({ k12 }),
        QStringList({ QStringLiteral("looking for config file"), QStringLiteral("Vesk file: ") + windowsIniPath(),
            QStringLiteral("Current vesk2 fc: ") + readAsText(content), QStringLiteral("couldNotFindVeskConfig") }));
    QCOMPARE(prefix.readIni(), content);
    // The permissions change even though nothing is written, so the step makes the file writable
    // before it reads it.
    QCOMPARE(permissionBits(prefix.iniPath()), writable);
}

void TestVeskConfig::failuresEndTheStep_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("messages");
    // madeWritable is false in every row: none of these faults may end with the writable bits.
    QTest::addColumn<bool>("madeWritable");

    const QString looking = QStringLiteral("looking for config file");
    const QString vesk = QStringLiteral("Vesk file: ") + windowsIniPath();

    QTest::newRow("no ini folder") << QStringLiteral("no folder") << QStringList { looking, vesk, QStringLiteral("Couldn't find vesk2config file...") }
                                   << false;
    QTest::newRow("no file at the path") << QStringLiteral("no file") << QStringList { looking, vesk, QStringLiteral("Couldn't find vesk2config file...") }
                                         << false;
    QTest::newRow("permissions cannot be set: immutable file")
        << QStringLiteral("immutable file") << QStringList { looking, vesk, QStringLiteral("Unable to set permissions on vesk2config file") } << false;
    QTest::newRow("permissions cannot be set: read-only mount")
        << QStringLiteral("read-only mount") << QStringList { looking, vesk, QStringLiteral("Unable to set permissions on vesk2config file") } << false;
    QTest::newRow("cannot be opened for reading: a folder in its place")
        << QStringLiteral("folder in its place") << QStringList { looking, vesk, QStringLiteral("Unable to open vesk2config file") } << false;
}

void TestVeskConfig::failuresEndTheStep()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, messages);
    QFETCH(bool, madeWritable);

    // Only the read-only mount row needs the private mount namespace, and it is entered before any
    // prefix is made.
    if (fault == QStringLiteral("read-only mount"))
        RUN_IN_PRIVATE_MOUNT_NAMESPACE();

    WinePrefix::Layout layout;
    // Only the "no folder" row builds a prefix without the ini folder.
    layout.iniFolder = fault != QStringLiteral("no folder");
    WinePrefix prefix(layout);
    QVERIFY(prefix.isValid());
    const QByteArray content("PlateNames=,A\r\n");
    // A folder at the ini path exists but cannot be opened as a file.
    if (fault == QStringLiteral("folder in its place"))
        QVERIFY(QDir().mkpath(prefix.iniPath()));
    else if (layout.iniFolder && fault != QStringLiteral("no file"))
        QVERIFY(prefix.writeIni(content));
    // A folder keeps its execute bits, so it can still be entered and listed afterwards.
    if (QFileInfo::exists(prefix.iniPath()))
        QVERIFY(QFile::setPermissions(prefix.iniPath(),
            QFileInfo(prefix.iniPath()).isDir() ? readOnly | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther : readOnly));

    std::optional<FileFaults::ImmutableFlag> flag;
    if (fault == QStringLiteral("immutable file")) {
        flag.emplace(prefix.iniPath());
        if (!flag->isSet())
            QSKIP("cannot set the immutable flag here (chattr +i needs CAP_LINUX_IMMUTABLE and ext2/3/4, xfs or btrfs)");
    }
    std::optional<FileFaults::Mount> mount;
    if (fault == QStringLiteral("read-only mount")) {
        // A read-only bind mount over the ini folder refuses the permission change.
        mount.emplace(FileFaults::Mount::readOnlyBind(prefix.iniFolder()));
        if (!mount->isMounted())
            QSKIP("cannot make a read-only bind mount here");
    }

    // Each fault ends the step with its one message before any content is logged, followed by
    // couldNotFindVeskConfig.
    QCOMPARE(runFinalStep({ k12 }), messages + QStringList { QStringLiteral("couldNotFindVeskConfig") });

    // The mount and the flag are removed before the checks, so the file can be read and the prefix
    // removed later.
    mount.reset();
    flag.reset();
    // An ini that is a regular file must keep its bytes.
    if (QFileInfo(prefix.iniPath()).isFile())
        QCOMPARE(prefix.readIni(), content);
    if (QFileInfo::exists(prefix.iniPath()))
        QCOMPARE(permissionBits(prefix.iniPath()) == writable, madeWritable);
    // No new file is left behind: the ini folder holds one file when the ini is a regular file and
    // none otherwise, and no folder is made where there was none.
    if (layout.iniFolder)
        QCOMPARE(QDir(prefix.iniFolder()).entryList(QDir::Files | QDir::Hidden).size(), QFileInfo(prefix.iniPath()).isFile() ? 1 : 0);
    else
        QVERIFY2(!QFileInfo::exists(prefix.iniFolder()), "the step creates no folder");
}

void TestVeskConfig::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<int>("size");
    // Qt buffers a short text until the flush and hands a long one straight to the disk, so the
    // full disk shows at a different step.
    QTest::newRow("text shorter than the write buffer") << 200;
    QTest::newRow("text longer than the write buffer") << 40000;
}

void TestVeskConfig::failedWriteKeepsTheOldFile()
{
    QFETCH(int, size);
    // The tmpfs below needs the private mount namespace.
    RUN_IN_PRIVATE_MOUNT_NAMESPACE();

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    // A small tmpfs over the ini folder, so that it can be filled up.
    FileFaults::Mount disk = FileFaults::Mount::tmpfs(prefix.iniFolder(), 64);
    if (!disk.isMounted())
        QSKIP("cannot mount a tmpfs here");
    const QByteArray content = "[General]\r\nPlateNames=,A\r\nNotes=" + QByteArray(size, 'n') + "\r\n";
    QVERIFY(prefix.writeIni(content));
    QVERIFY(QFile::setPermissions(prefix.iniPath(), readOnly));
    // With the tmpfs full, writing the new text fails.
    QVERIFY2(FileFaults::fillUp(prefix.iniFolder() + QStringLiteral("/filler")), "the tmpfs must be full");

    const QStringList events = runFinalStep({ k12 });
    // Six events: the messages up to "New replacement: ", then "Final file: " as the fifth, then
    // the outcome; so the failure comes at the write, after the new text is logged.
    QCOMPARE(events.size(), 6);
    QCOMPARE(events.at(4).left(12), QStringLiteral("Final file: "));
    QCOMPARE(events.last(), QStringLiteral("couldNotFindVeskConfig"));
    // The old bytes stay whole on disk.
    QCOMPARE(prefix.readIni(), content);
    QStringList left = QDir(prefix.iniFolder()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("filler"));
    // Apart from the filler, only the ini is left, so no temporary file remains after the failed
    // write.
    QCOMPARE(left, QStringList({ QStringLiteral("VESK2.ini") }));
}

void TestVeskConfig::readErrorLeavesTheFileAlone_data()
{
    QTest::addColumn<int>("failsFrom");

    QTest::newRow("read fails after the first 1000 bytes") << 1000;
    QTest::newRow("read fails at once") << 0;
}

void TestVeskConfig::readErrorLeavesTheFileAlone()
{
    QFETCH(int, failsFrom);

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QByteArray content = "[General]\r\nPlateNames=,A\r\n";
    // Each line, "SettingN=" with 40 'v' and CR LF, is about 51 bytes, so about a hundred lines
    // pass 5000 bytes and a failure at 1000 bytes leaves most of the file unread.
    for (int line = 0; content.size() < 5000; ++line)
        content += "Setting" + QByteArray::number(line) + "=" + QByteArray(40, 'v') + "\r\n";
    QVERIFY(prefix.writeIni(content));

    QStringList events;
    {
        // The injected faults last only for this block.
        IoFaults::Scope faults;
        IoFaults::failReadsFrom("/VESK2.ini", failsFrom);
        events = runFinalStep({ k12 });
        QVERIFY2(IoFaults::wasHit(), "the ini was not read through read()");
    }
    // A read error is reported as "Unable to open" with no content logged, even when the first
    // 1000 bytes did arrive.
    QCOMPARE(events,
        QStringList({ QStringLiteral("looking for config file"), QStringLiteral("Vesk file: ") + windowsIniPath(),
            QStringLiteral("Unable to open vesk2config file"), QStringLiteral("couldNotFindVeskConfig") }));
    // The ini is not written, and the listing shows that no other file has joined it.
    QCOMPARE(prefix.readIni(), content);
    QCOMPARE(QDir(prefix.iniFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({ QStringLiteral("VESK2.ini") }));
}

void TestVeskConfig::syncErrorKeepsTheOldFile_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("written");

    // EIO counts as a failed write and the old file stays; EINVAL, which says the file system
    // cannot sync, is taken as no error and the new text stays.
    QTest::newRow("the disk reports an I/O error") << EIO << false;
    QTest::newRow("the file system cannot sync") << EINVAL << true;
}

void TestVeskConfig::syncErrorKeepsTheOldFile()
{
    QFETCH(int, error);
    QFETCH(bool, written);

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    const QByteArray content("[General]\r\nPlateNames=,A\r\n");
    QVERIFY(prefix.writeIni(content));

    QStringList events;
    {
        IoFaults::Scope faults;
        // The sync check is given the folder's canonical path, with any links resolved.
        IoFaults::failSyncsIn(QFile::encodeName(QFileInfo(prefix.iniFolder()).canonicalFilePath()), error);
        events = runFinalStep({ k12 });
        QVERIFY2(IoFaults::wasHit(), "the new content was never synced");
    }
    // As with a full disk, the failure comes at the write, after "Final file: " is logged.
    QCOMPARE(events.size(), 6);
    QCOMPARE(events.at(4).left(12), QStringLiteral("Final file: "));
    QCOMPARE(events.last(), written ? QStringLiteral("workComplete") : QStringLiteral("couldNotFindVeskConfig"));
    // Which bytes are on disk follows the row's "written".
    QCOMPARE(prefix.readIni(), written ? QByteArray("[General]\r\nPlateNames=,A,") + k12.toLatin1() + "\r\n" : content);
    // No temporary file is left, however the sync went.
    QCOMPARE(QDir(prefix.iniFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({ QStringLiteral("VESK2.ini") }));
}

void TestVeskConfig::onlyARegularFileIsTheIni_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("character device") << QStringLiteral("device");
    QTest::newRow("link to a character device") << QStringLiteral("link to device");
    // Only this row expects success.
    QTest::newRow("link to a regular file is followed") << QStringLiteral("link to file");
}

void TestVeskConfig::onlyARegularFileIsTheIni()
{
    QFETCH(QString, kind);

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    const QByteArray ini = QFile::encodeName(prefix.iniPath());
    // The node the ini path leads to, beside it so that the temporary folder holds everything.
    const QString node = kind.startsWith(QLatin1String("link")) ? prefix.iniFolder() + QStringLiteral("/elsewhere") : prefix.iniPath();
    const QByteArray nodeName = QFile::encodeName(node);
    // A mode the step would not set, so that it shows afterwards whether the node was left as it
    // was.
    const mode_t mode = 0640;
    if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(nodeName.constData(), mode) == 0);
    } else if (kind.endsWith(QLatin1String("device"))) {
        // The null device: nothing happens to a machine when a test reads or writes it.
        if (::mknod(nodeName.constData(), S_IFCHR | mode, makedev(1, 3)) != 0)
            QSKIP("cannot make a device node here (mknod needs CAP_MKNOD)");
    } else {
        // For the link rows the regular file is the link's target, beside the ini.
        QVERIFY(WinePrefix::writeFile(node, "PlateNames=,A\r\n"));
    }
    // mkfifo and mknod apply the umask, so the mode is set exactly here.
    QVERIFY(::chmod(nodeName.constData(), mode) == 0);
    // The link holds the relative name "elsewhere", which resolves within the ini's own folder.
    if (kind.startsWith(QLatin1String("link")))
        QVERIFY(::symlink("elsewhere", ini.constData()) == 0);

    const QStringList events = runFinalStep({ k12 });

    // A link to a regular file is followed: the target gets the new text and the writable bits,
    // and the ini path stays a link.
    if (kind == QLatin1String("link to file")) {
        QCOMPARE(events.last(), QStringLiteral("workComplete"));
        QVERIFY2(QFileInfo(prefix.iniPath()).isSymLink(), "the link was replaced by a file");
        QCOMPARE(WinePrefix::readFile(node), QByteArray("PlateNames=,A,") + k12.toLatin1() + "\r\n");
        QCOMPARE(permissionBits(node), writable);
        return;
    }
    // Every other kind is refused with "Unable to open" before any of its content is logged.
    QCOMPARE(events,
        QStringList({ QStringLiteral("looking for config file"), QStringLiteral("Vesk file: ") + windowsIniPath(),
            QStringLiteral("Unable to open vesk2config file"), QStringLiteral("couldNotFindVeskConfig") }));
    struct stat after = {};
    // stat follows the link, so in the link row it is the device node that is checked.
    QVERIFY(::stat(nodeName.constData(), &after) == 0);
    // The mode is still 0640, so the step did not change the node's permissions before refusing
    // it.
    QCOMPARE(after.st_mode & 07777, mode);
    // A FIFO must not have been replaced by a regular file.
    QCOMPARE(S_ISFIFO(after.st_mode), kind == QLatin1String("fifo"));
}

void TestVeskConfig::iniKeepsItsOwner_data()
{
    QTest::addColumn<bool>("mayChown");

    QTest::newRow("installer may give the new file back to its owner") << true;
    QTest::newRow("installer may not: the file is written in place") << false;
}

void TestVeskConfig::iniKeepsItsOwner()
{
    QFETCH(bool, mayChown);
    if (geteuid() != 0)
        QSKIP("needs root, to give the ini file to another user");

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    const QByteArray content("[General]\r\nPlateNames=,A\r\n");
    QVERIFY(prefix.writeIni(content));
    const QByteArray ini = QFile::encodeName(prefix.iniPath());
    // An administrator's installer on a user's own file.
    const uid_t user = 4321;
    const gid_t group = 8765;
    QVERIFY(::chown(ini.constData(), user, group) == 0);
    std::optional<FileFaults::WithoutCapability> noChown;
    if (!mayChown) {
        // Without CAP_CHOWN the step cannot hand a new file over, so it has to write in place.
        noChown.emplace(CAP_CHOWN);
        if (!noChown->isDropped())
            QSKIP("cannot take CAP_CHOWN out of effect here");
    }
    struct stat before = {};
    // The inode before the step shows afterwards whether the file was replaced.
    QVERIFY(::stat(ini.constData(), &before) == 0);

    const QStringList events = runFinalStep({ k12 });
    // The capability comes back before the checks.
    noChown.reset();

    QCOMPARE(events.last(), QStringLiteral("workComplete"));
    QCOMPARE(prefix.readIni(), QByteArray("[General]\r\nPlateNames=,A,") + k12.toLatin1() + "\r\n");
    struct stat after = {};
    QVERIFY(::stat(ini.constData(), &after) == 0);
    // The owner and the group are kept on both paths.
    QCOMPARE(after.st_uid, user);
    QCOMPARE(after.st_gid, group);
    // Written in place when no new file could be given to the user, else replaced by one.
    QCOMPARE(after.st_ino == before.st_ino, !mayChown);
    QCOMPARE(permissionBits(prefix.iniPath()), writable);
    QCOMPARE(QDir(prefix.iniFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({ QStringLiteral("VESK2.ini") }));
}

void TestVeskConfig::iniKeepsWhatItHad_data()
{
    QTest::addColumn<QString>("what");

    QTest::newRow("an ACL entry that lets a second account change the settings") << QStringLiteral("acl");
    QTest::newRow("an extended attribute") << QStringLiteral("xattr");
    QTest::newRow("a second name (hard link) that shows the new text too") << QStringLiteral("hard link");
}

void TestVeskConfig::iniKeepsWhatItHad()
{
    QFETCH(QString, what);

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni("[General]\r\nPlateNames=,A\r\n"));
    const QByteArray ini = QFile::encodeName(prefix.iniPath());
    // The second name lies in the prefix, outside the ini folder, so the final listing does not
    // see it.
    const QByteArray secondName = QFile::encodeName(prefix.prefixPath() + QStringLiteral("/VESK2 of the lab.ini"));
    const QByteArray attribute("user.tessmarin.origin");
    const QByteArray attributeValue("lab 3, bench 2");
    // A named user's entry; it stays rw- in the ACL whatever the mode's group bits make of it.
    const char* const aclEntry = "user:4321:rw-";
    if (what == QLatin1String("acl")) {
        // Owner rw-, group and others r--, the named user rw-, and a mask of rw- so that the named
        // entry stays in effect.
        acl_t acl = acl_from_text("u::rw-,u:4321:rw-,g::r--,m::rw-,o::r--");
        QVERIFY(acl);
        const int set = acl_set_file(ini.constData(), ACL_TYPE_ACCESS, acl);
        acl_free(acl);
        if (set != 0)
            QSKIP("no POSIX ACLs on the temporary folder's file system");
    } else if (what == QLatin1String("xattr")) {
        // User extended attributes need support from the file system, and setting one fails
        // without it.
        if (::setxattr(ini.constData(), attribute.constData(), attributeValue.constData(), size_t(attributeValue.size()), 0) != 0)
            QSKIP("no user extended attributes on the temporary folder's file system");
    } else {
        // A second hard link to the ini: a file that was replaced would leave this name with the
        // old text.
        QVERIFY(::link(ini.constData(), secondName.constData()) == 0);
    }

    // All three rows must end in workComplete.
    QCOMPARE(runFinalStep({ k12 }).last(), QStringLiteral("workComplete"));

    const QByteArray after = QByteArray("[General]\r\nPlateNames=,A,") + k12.toLatin1() + "\r\n";
    QCOMPARE(prefix.readIni(), after);
    QCOMPARE(permissionBits(prefix.iniPath()), writable);
    if (what == QLatin1String("acl")) {
        acl_t acl = acl_get_file(ini.constData(), ACL_TYPE_ACCESS);
        QVERIFY(acl);
        // TEXT_NUMERIC_IDS writes the entry as "user:4321", however accounts are named.
        char* text = acl_to_any_text(acl, nullptr, ',', TEXT_NUMERIC_IDS);
        const QByteArray entries(text);
        acl_free(text);
        acl_free(acl);
        // The entry must be there exactly as it was set, so a replaced file that lost the ACL
        // fails.
        QVERIFY2(entries.split(',').contains(aclEntry), entries.constData());
    } else if (what == QLatin1String("xattr")) {
        char value[64] = {};
        const ssize_t length = ::getxattr(ini.constData(), attribute.constData(), value, sizeof value);
        // A failed getxattr returns -1, which becomes an empty value and fails the compare.
        QCOMPARE(QByteArray(value, int(qMax<ssize_t>(length, 0))), attributeValue);
    } else {
        // The second name shows the new text and shares the inode, so the file was written in
        // place.
        QCOMPARE(WinePrefix::readFile(QFile::decodeName(secondName)), after);
        struct stat one = {};
        struct stat other = {};
        QVERIFY(::stat(ini.constData(), &one) == 0 && ::stat(secondName.constData(), &other) == 0);
        QCOMPARE(one.st_ino, other.st_ino);
    }
    QCOMPARE(QDir(prefix.iniFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({ QStringLiteral("VESK2.ini") }));
}

void TestVeskConfig::writableIniInAFolderThatTakesNoNewFile_data()
{
    QTest::addColumn<QString>("fault");

    QTest::newRow("immutable folder") << QStringLiteral("immutable folder");
    // Root without the right to override permissions meets the mode bits as any user does.
    QTest::newRow("read-only folder, for an installer that is not administrator") << QStringLiteral("read-only folder");
}

void TestVeskConfig::writableIniInAFolderThatTakesNoNewFile()
{
    QFETCH(QString, fault);

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni("[General]\r\nPlateNames=,A\r\n"));
    QVERIFY(QFile::setPermissions(prefix.iniPath(), readOnly));
    const QByteArray ini = QFile::encodeName(prefix.iniPath());
    const QByteArray folder = QFile::encodeName(prefix.iniFolder());
    struct stat before = {};
    QVERIFY(::stat(ini.constData(), &before) == 0);

    std::optional<FileFaults::ImmutableFlag> flag;
    std::optional<FileFaults::WithoutCapability> noOverride;
    if (fault == QLatin1String("immutable folder")) {
        flag.emplace(prefix.iniFolder());
        if (!flag->isSet())
            QSKIP("cannot set the immutable flag here (chattr +i needs CAP_LINUX_IMMUTABLE and ext2/3/4, xfs or btrfs)");
    } else {
        // Without a write bit on the folder, no new file can be made in it.
        QVERIFY(::chmod(folder.constData(), 0555) == 0);
        // Root passes mode checks while it holds CAP_DAC_OVERRIDE, so the capability is taken out
        // of effect.
        if (geteuid() == 0) {
            noOverride.emplace(CAP_DAC_OVERRIDE);
            if (!noOverride->isDropped())
                QSKIP("cannot take CAP_DAC_OVERRIDE out of effect here");
        }
    }
    // The folder must really refuse a new file, or this shows nothing.
    QFile probe(prefix.iniFolder() + QStringLiteral("/probe"));
    QVERIFY2(!probe.open(QIODevice::WriteOnly), "the folder takes new files");

    const QStringList events = runFinalStep({ k12 });
    // The capability, the flag and the folder mode are restored before the checks, and so that the
    // folder can be removed.
    noOverride.reset();
    flag.reset();
    QVERIFY(::chmod(folder.constData(), 0755) == 0);

    QCOMPARE(events.size(), 6);
    QCOMPARE(events.last(), QStringLiteral("workComplete"));
    QCOMPARE(prefix.readIni(), QByteArray("[General]\r\nPlateNames=,A,") + k12.toLatin1() + "\r\n");
    struct stat after = {};
    QVERIFY(::stat(ini.constData(), &after) == 0);
    // The same inode: with no new file possible, the ini was written in place and the step still
    // succeeds.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(permissionBits(prefix.iniPath()), writable);
    QCOMPARE(QDir(prefix.iniFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({ QStringLiteral("VESK2.ini") }));
}

void TestVeskConfig::failedWriteInPlaceLosesNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("inPlaceBecause");

    QTest::newRow("full disk, another user's ini") << QStringLiteral("full disk") << QStringLiteral("owner");
    QTest::newRow("full disk, an ini with a second name") << QStringLiteral("full disk") << QStringLiteral("hard link");
    QTest::newRow("sync reports an I/O error, another user's ini") << QStringLiteral("sync error") << QStringLiteral("owner");
}

void TestVeskConfig::failedWriteInPlaceLosesNothing()
{
    QFETCH(QString, fault);
    QFETCH(QString, inPlaceBecause);
    const bool fullDisk = fault == QLatin1String("full disk");
    // Only the full-disk rows need a tmpfs, and with it the private mount namespace.
    if (fullDisk)
        RUN_IN_PRIVATE_MOUNT_NAMESPACE();
    if (inPlaceBecause == QLatin1String("owner") && geteuid() != 0)
        QSKIP("needs root, to give the ini file to another user");

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    std::optional<FileFaults::Mount> disk;
    if (fullDisk) {
        disk.emplace(FileFaults::Mount::tmpfs(prefix.iniFolder(), 64));
        if (!disk->isMounted())
            QSKIP("cannot mount a tmpfs here");
    }
    // Two pages of settings after the key: a write that empties the file first loses them.
    QByteArray content = "[General]\r\nPlateNames=,A\r\n";
    for (int line = 0; content.size() < 8000; ++line)
        content += "Setting" + QByteArray::number(line) + "=" + QByteArray(40, 'v') + "\r\n";
    QVERIFY(prefix.writeIni(content));
    const QByteArray ini = QFile::encodeName(prefix.iniPath());
    const QString secondName = prefix.iniFolder() + QStringLiteral("/VESK2 of the lab.ini");
    std::optional<FileFaults::WithoutCapability> noChown;
    if (inPlaceBecause == QLatin1String("owner")) {
        // Another user's ini, which the step cannot hand a new file over to, so it is sent to
        // writing in place.
        QVERIFY(::chown(ini.constData(), 4321, 8765) == 0);
        noChown.emplace(CAP_CHOWN);
        if (!noChown->isDropped())
            QSKIP("cannot take CAP_CHOWN out of effect here");
    } else {
        // A second name, which also makes the step write in place.
        QVERIFY(::link(ini.constData(), QFile::encodeName(secondName).constData()) == 0);
    }
    struct stat before = {};
    QVERIFY(::stat(ini.constData(), &before) == 0);
    // The disk is filled only now, after the setup's own writes.
    if (fullDisk)
        QVERIFY2(FileFaults::fillUp(prefix.iniFolder() + QStringLiteral("/filler")), "the tmpfs must be full");

    // The new text is more than a page longer than the old one.
    const QString longEntry = QStringLiteral("Z99Z-01 - ") + QString(4200, QLatin1Char('z'));
    QStringList events;
    {
        IoFaults::Scope faults;
        // The sync row fails the sync with EIO instead of filling a disk.
        if (!fullDisk)
            IoFaults::failSyncsIn(QFile::encodeName(QFileInfo(prefix.iniFolder()).canonicalFilePath()), EIO);
        // Two entries, the second one over 4200 characters, make the new text longer than the old.
        events = runFinalStep({ k12, longEntry });
        if (!fullDisk)
            QVERIFY2(IoFaults::wasHit(), "the new content was never synced");
    }
    noChown.reset();

    QCOMPARE(events.size(), 6);
    QCOMPARE(events.at(4).left(12), QStringLiteral("Final file: "));
    QCOMPARE(events.last(), QStringLiteral("couldNotFindVeskConfig"));
    // Bytes, inode, owner and size are all unchanged: a failed write in place must not leave the
    // file shortened, lengthened or half-written.
    QCOMPARE(prefix.readIni(), content);
    struct stat after = {};
    QVERIFY(::stat(ini.constData(), &after) == 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(permissionBits(prefix.iniPath()), writable);
    QStringList left = QDir(prefix.iniFolder()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("filler"));
    // Neither the filler nor the second name counts as left over.
    left.removeAll(QStringLiteral("VESK2 of the lab.ini"));
    QCOMPARE(left, QStringList({ QStringLiteral("VESK2.ini") }));
}

void TestVeskConfig::killBeforeTheWriteInPlaceChangesNothing_data()
{
    QTest::addColumn<QString>("inPlaceBecause");

    QTest::newRow("an ini with a second name") << QStringLiteral("hard link");
    QTest::newRow("another user's ini") << QStringLiteral("owner");
}

// A session closed or the power cut after the room is reserved, before the first byte is written.
void TestVeskConfig::killBeforeTheWriteInPlaceChangesNothing()
{
    QFETCH(QString, inPlaceBecause);
    if (inPlaceBecause == QLatin1String("owner") && geteuid() != 0)
        QSKIP("needs root, to give the ini file to another user");

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QByteArray content = "[General]\r\nPlateNames=,A\r\n";
    // About 7500 bytes of settings, so the file spans more than one page.
    for (int line = 0; content.size() < 7500; ++line)
        content += "Setting" + QByteArray::number(line) + "=" + QByteArray(40, 'v') + "\r\n";
    QVERIFY(prefix.writeIni(content));
    const QByteArray ini = QFile::encodeName(prefix.iniPath());
    // The parent changes the owner while it still may; only the child gives up CAP_CHOWN.
    if (inPlaceBecause == QLatin1String("owner"))
        QVERIFY(::chown(ini.constData(), 4321, 8765) == 0);
    else
        QVERIFY(::link(ini.constData(), QFile::encodeName(prefix.iniFolder() + QStringLiteral("/VESK2 of the lab.ini")).constData()) == 0);
    const QByteArray folder = QFile::encodeName(QFileInfo(prefix.iniFolder()).canonicalFilePath());

    // The kill is meant to end the forked child, so the test process survives to check the file.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        std::optional<FileFaults::WithoutCapability> noChown;
        if (inPlaceBecause == QLatin1String("owner")) {
            noChown.emplace(CAP_CHOWN);
            // Exit code 2 tells the parent to skip.
            if (!noChown->isDropped())
                ::_exit(2);
        }
        // From here on, the child is expected to be killed before it writes into the folder.
        IoFaults::killBeforeWritingIn(folder);
        // Reaching the _exit below means no kill came; _exit leaves the child without running the
        // test framework's exit handlers.
        runFinalStep({ k12, p38 });
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        QSKIP("cannot take CAP_CHOWN out of effect here");
    // Only a SIGKILL shows that the step reached the point of writing in place.
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the step never came to write the ini file in place");

    // Bytes and size are both as before, so nothing from the step reached the file before the
    // kill.
    QCOMPARE(prefix.readIni(), content);
    QCOMPARE(QFileInfo(prefix.iniPath()).size(), qint64(content.size()));
}

// The ini's folder is the user's own, but its temporary file is treated as the packages' are:
// once it is made, only the rename and the removal act on its name.
void TestVeskConfig::temporaryNameTakenByALinkChangesNothingElsewhere()
{
    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni("[General]\r\nPlateNames=,A\r\n"));
    // A folder outside the ini's, which holds the private file.
    const QString elsewhere = prefix.makeFolder(QStringLiteral("Someone else's"));
    const PrivateFile privateFile(elsewhere + QStringLiteral("/private notes"));
    QVERIFY(privateFile.isValid());
    const QString movedAside = elsewhere + QStringLiteral("/moved aside");

    bool swapDone = false;
    QStringList events;
    {
        // Within this scope the callback is given the path of each file made in the ini folder,
        // and swapDone records whether takePlaceOf succeeded there.
        IoFaults::Scope faults;
        // The file that the link leads to is the one replaced, and its folder is named that way.
        IoFaults::afterCreatingIn(QFile::encodeName(QFileInfo(prefix.iniFolder()).canonicalFilePath()),
            [&](const QByteArray& path) { swapDone = privateFile.takePlaceOf(path, movedAside); });
        events = runFinalStep({ k12 });
        QVERIFY2(IoFaults::wasHit(), "no new file was made beside the ini file");
    }
    // Without the swap the case would show nothing.
    QVERIFY(swapDone);
    QCOMPARE(events.last(), QStringLiteral("workComplete"));

    // The private file is untouched, so after making its file the step wrote nothing and changed
    // no permissions through that name.
    QVERIFY2(privateFile.isUntouched(), "the step changed a file outside the ini's folder");
    // The new text and the writable bits went to the file the step made, now moved aside, so they
    // were applied through what the step already held and not by name.
    QCOMPARE(WinePrefix::readFile(movedAside), QByteArray("[General]\r\nPlateNames=,A,") + k12.toLatin1() + "\r\n");
    QCOMPARE(permissionBits(movedAside), writable);
}

// QTEST_GUILESS_MAIN makes only a core application; the controller needs no GUI.
QTEST_GUILESS_MAIN(TestVeskConfig)
#include "tst_veskconfig.moc"
