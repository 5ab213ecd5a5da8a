/*
 * Tests TheLogger. On construction it opens a log named after the current minute in the folder
 * that is current at that moment, and writes a date line and "Log file init..."; each logIt
 * message is then appended as Latin-1 with CR LF line ends. init and cleanup give every case its
 * own empty temporary folder as the current folder and restore the old one afterwards, and
 * logFiles and logBytes read back the single log found there. Further cases check that entries are
 * written at once and appended, that a log that cannot be opened drops them, that links and FIFOs
 * in the log's place are not written through, and that no log appears when there is no start
 * folder.
 */
#include "privatefile.h"
#include "thelogger.h"

#include <QtTest>

#include <cerrno>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Runs each case in its own empty working directory and reads the log back byte for byte.
class TestTheLogger : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before each case and cleanup after it.
    void init();
    void cleanup();

    void namesTheFileAfterTheStartMinute();
    void opensWithDateAndInitLine();
    void storesEntriesAsLatin1WithCrLf_data();
    void storesEntriesAsLatin1WithCrLf();
    void appendsToAnExistingFile();
    void writesNothingWhenDestroyed();
    void dropsEntriesSilentlyWhileTheFileCannotBeOpened();
    void followsTheStartFolderNotTheCurrentOne();
    void writesOnlyToARegularFileOfItsName_data();
    void writesOnlyToARegularFileOfItsName();
    void writesNoLogWithoutAStartFolder();

private:
    static QStringList namesForTheNextMinutes();
    QStringList logFiles() const;
    QByteArray logBytes() const;

    // A fresh QTemporaryDir for each case; deleting it in cleanup removes the folder together with
    // the log in it.
    QTemporaryDir* m_dir = nullptr;
    QString m_previousCwd;
};

void TestTheLogger::init()
{
    m_previousCwd = QDir::currentPath();
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestTheLogger::cleanup()
{
    // The current folder is restored before the folder is deleted, so the process is never left
    // inside a removed folder.
    QDir::setCurrent(m_previousCwd);
    delete m_dir;
    m_dir = nullptr;
}

// The log's name is known in advance, to the minute: what is put there for the next few minutes
// meets the run's first entries.
QStringList TestTheLogger::namesForTheNextMinutes()
{
    const QDateTime now = QDateTime::currentDateTime();
    QStringList names;
    // Covers the minute the run starts in and the two after it, so a run that crosses a minute
    // boundary still finds its log's name taken.
    for (int minute = 0; minute < 3; ++minute)
        names << now.addSecs(60 * minute).toString(QStringLiteral("dd-MMM-yyyy-hh_mm")) + QStringLiteral("_updateLog.log");
    return names;
}

// QDir::Files keeps a folder that has the log's name out of the list.
QStringList TestTheLogger::logFiles() const { return QDir(m_dir->path()).entryList({ QStringLiteral("*_updateLog.log") }, QDir::Files); }

QByteArray TestTheLogger::logBytes() const
{
    const QStringList files = logFiles();
    // Nothing is read when there is no log or more than one, so the comparison fails instead of
    // reading the wrong file.
    if (files.size() != 1)
        return {};
    QFile file(m_dir->filePath(files.first()));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void TestTheLogger::namesTheFileAfterTheStartMinute()
{
    // The minute can turn during construction, so the name may match the minute read just before
    // or the one read just after.
    const QDateTime before = QDateTime::currentDateTime();
    TheLogger logger;
    const QDateTime after = QDateTime::currentDateTime();

    const QStringList files = logFiles();
    QCOMPARE(files.size(), 1);
    const QString pattern = QStringLiteral("dd-MMM-yyyy-hh_mm");
    const QStringList candidates { before.toString(pattern) + QStringLiteral("_updateLog.log"), after.toString(pattern) + QStringLiteral("_updateLog.log") };
    QVERIFY2(candidates.contains(files.first()), qPrintable(files.first()));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d-\\w+-\\d{4}-\\d\\d_\\d\\d_updateLog\\.log$")).match(files.first()).hasMatch());
}

void TestTheLogger::opensWithDateAndInitLine()
{
    TheLogger logger;
    const QByteArray bytes = logBytes();
    const QList<QByteArray> lines = bytes.split('\n');
    // Splitting at line feeds gives the date line, the init line, and an empty part after the last
    // line feed; each line keeps its CR.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\w{3} \\w{3} \\d{1,2} \\d\\d:\\d\\d:\\d\\d \\d{4}\\r$")).match(QString::fromLatin1(lines[0])).hasMatch(),
        lines[0].constData());
    QCOMPARE(lines[1], QByteArray("Log file init...\r"));
    QCOMPARE(lines[2], QByteArray());
}

void TestTheLogger::storesEntriesAsLatin1WithCrLf_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << QStringLiteral("doNextFileCopy succeeded") << QByteArray("doNextFileCopy succeeded\r\n");
    QTest::newRow("empty message is a bare line end") << QString() << QByteArray("\r\n");
    QTest::newRow("line feeds inside") << QStringLiteral("Windows pathify original: a\n pathified: b")
                                       << QByteArray("Windows pathify original: a\r\n pathified: b\r\n");
    // Every line feed becomes CR LF whatever stands before it, so an existing CR stays and
    // "a\r\nb" turns into "a\r\r\nb".
    QTest::newRow("CR LF inside becomes CR CR LF") << QStringLiteral("a\r\nb") << QByteArray("a\r\r\nb\r\n");
    QTest::newRow("Latin-1 letters are one byte") << QStringLiteral("Bravilon® Ölga") << QByteArray("Bravilon\xAE \xD6lga\r\n");
    // Each character that Latin-1 cannot hold becomes one question mark: five such characters give
    // five marks.
    QTest::newRow("beyond Latin-1 is a question mark") << QStringLiteral("Ωμέγα") << QByteArray("?????\r\n");
    // A character outside the BMP takes two UTF-16 code units in a QString, and each unit becomes
    // a question mark.
    QTest::newRow("outside the BMP is two question marks") << QString::fromUtf8("x\xF0\x9F\x98\x80y") << QByteArray("x??y\r\n");
}

void TestTheLogger::storesEntriesAsLatin1WithCrLf()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, bytes);
    TheLogger logger;
    // Only what logIt adds after the opening lines is compared.
    const qsizetype opening = logBytes().size();
    logger.logIt(message);
    QCOMPARE(logBytes().mid(opening), bytes);
}

void TestTheLogger::appendsToAnExistingFile()
{
    {
        // The first logger is destroyed at the end of the block, before the second one starts.
        TheLogger first;
        first.logIt(QStringLiteral("first run"));
    }
    const QByteArray afterFirst = logBytes();
    TheLogger second;
    second.logIt(QStringLiteral("second run"));
    // A new minute gives a new name, so there would be two logs and logBytes could not pick one.
    if (logFiles().size() != 1)
        QSKIP("the minute changed between the two starts");
    const QByteArray all = logBytes();
    // The second logger appends: the first run's bytes stay at the start, and the second opening
    // follows them.
    QVERIFY(all.startsWith(afterFirst));
    QVERIFY(all.mid(afterFirst.size()).contains("Log file init...\r\nsecond run\r\n"));
    QCOMPARE(all.count("Log file init..."), 2);
}

void TestTheLogger::writesNothingWhenDestroyed()
{
    auto* logger = new TheLogger;
    logger->logIt(QStringLiteral("last"));
    const QByteArray before = logBytes();
    delete logger;
    QCOMPARE(logBytes(), before);
    // The entry was already on disk before the delete, so entries are not held back until
    // destruction.
    QVERIFY(before.endsWith("last\r\n"));
}

void TestTheLogger::dropsEntriesSilentlyWhileTheFileCannotBeOpened()
{
    TheLogger logger;
    // The log exists as soon as the logger has been constructed.
    const QString path = m_dir->filePath(logFiles().first());
    // A folder in the log's place makes every open fail, whoever runs the test.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));
    // A log that cannot be opened must neither fail the call nor replace the folder.
    logger.logIt(QStringLiteral("lost"));
    QVERIFY(QFileInfo(path).isDir());

    QVERIFY(QDir().rmdir(path));
    logger.logIt(QStringLiteral("found again"));
    // Once the folder is gone, the entry makes a new file holding only that entry: the log is
    // opened by name for every entry, and the opening lines were in the removed file.
    QCOMPARE(logBytes(), QByteArray("found again\r\n"));
}

void TestTheLogger::followsTheStartFolderNotTheCurrentOne()
{
    // The log's place is fixed at construction; moving to another current folder later does not
    // move it.
    TheLogger logger;
    QTemporaryDir elsewhere;
    QDir::setCurrent(elsewhere.path());
    logger.logIt(QStringLiteral("still here"));
    QDir::setCurrent(m_dir->path());
    QVERIFY(logBytes().endsWith("still here\r\n"));
    // Nothing was created in the folder that was current during logIt.
    QVERIFY(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty());
}

void TestTheLogger::writesOnlyToARegularFileOfItsName_data()
{
    QTest::addColumn<QString>("standing");

    QTest::newRow("a link to someone else's private file") << QStringLiteral("link");
    QTest::newRow("a dangling link, which would make the file it names") << QStringLiteral("dangling link");
    // A pipe that nobody reads fills up, and the next entry would wait for ever.
    QTest::newRow("a FIFO") << QStringLiteral("fifo");
}

void TestTheLogger::writesOnlyToARegularFileOfItsName()
{
    QFETCH(QString, standing);

    // The private file lies outside the log folder, so any change to it can only come through the
    // link.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString privatePath = elsewhere.filePath(QStringLiteral("private notes"));
    std::optional<PrivateFile> privateFile;
    if (standing == QLatin1String("link")) {
        // Only the "link" row creates the file; for the dangling link its name must stay free.
        privateFile.emplace(privatePath);
        QVERIFY(privateFile->isValid());
    }
    std::vector<int> fifoEnds;
    // Every name the logger could choose is taken, whichever of these minutes it starts in.
    const QStringList names = namesForTheNextMinutes();
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(m_dir->filePath(name));
        if (standing == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(path.constData(), 0666) == 0);
            // Held open here, so that what is written to it stays in it to be seen.
            fifoEnds.push_back(::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
            // The open is read-write and non-blocking, so it needs no other end to be present, and
            // the read below cannot wait.
            QVERIFY(fifoEnds.back() >= 0);
        } else {
            // The link points to the private file's path, which exists only in the "link" row.
            QVERIFY(::symlink(QFile::encodeName(privatePath).constData(), path.constData()) == 0);
        }
    }

    {
        // Five entries of 1018 characters plus CR LF, about 5100 bytes, are logged before the
        // logger goes at the end of the block.
        TheLogger logger;
        // Less than a pipe holds, so that a log that does write to it shows and does not hang.
        for (int entry = 0; entry < 5; ++entry)
            logger.logIt(QStringLiteral("Current vesk2 fc: ") + QString(1000, QLatin1Char('x')));
    }

    for (int end : fifoEnds) {
        char byte = 0;
        // With both ends held, an empty pipe makes a non-blocking read fail with EAGAIN instead of
        // returning 0, which shows that nothing was written into it.
        QCOMPARE(::read(end, &byte, 1), ssize_t(-1));
        QCOMPARE(errno, EAGAIN);
        ::close(end);
    }
    for (const QString& name : names) {
        struct stat status = {};
        // lstat looks at the name itself, so a link or FIFO that had been replaced by a regular
        // file would show here.
        QVERIFY(::lstat(QFile::encodeName(m_dir->filePath(name)).constData(), &status) == 0);
        QVERIFY2(standing == QLatin1String("fifo") ? S_ISFIFO(status.st_mode) : S_ISLNK(status.st_mode), qPrintable(name));
    }
    // The linked file must be as it was, and the dangling link's target must not have been
    // created.
    if (privateFile)
        QVERIFY2(privateFile->isUntouched(), "the log was written through the link");
    else
        QVERIFY2(!QFileInfo::exists(privatePath), "the dangling link made the file it names");
}

void TestTheLogger::writesNoLogWithoutAStartFolder()
{
    // A user other than root cannot write into "/" at all, so no log could appear there and the
    // case would prove nothing.
    if (::geteuid() != 0)
        QSKIP("only a run as root could write into the root folder, which is what this looks for");
    // Started from a folder that was removed afterwards: the process has no name for it.
    QTemporaryDir removed;
    QVERIFY(removed.isValid());
    QVERIFY(QDir::setCurrent(removed.path()));
    // Removing the current folder leaves the process without a path for it, which
    // QDir::currentPath returns as empty.
    QVERIFY(QDir().rmdir(removed.path()));
    QVERIFY2(QDir::currentPath().isEmpty(), qPrintable(QDir::currentPath()));

    const QStringList names = namesForTheNextMinutes();
    // A log already standing there would be taken for this run's and removed below.
    for (const QString& name : names)
        QVERIFY2(!QFileInfo::exists(QStringLiteral("/") + name), "a log of another run stands in the root folder");
    {
        TheLogger logger;
        logger.logIt(QStringLiteral("Current vesk2 fc: [General]"));
    }
    // Back into the case's folder before cleanup, so the process has a current folder again.
    QDir::setCurrent(m_dir->path());

    QStringList strays;
    for (const QString& name : names) {
        // Every stray log is removed so the root folder is left as it was found, and its name is
        // kept for the message.
        if (QFile::remove(QStringLiteral("/") + name))
            strays << name;
    }
    QVERIFY2(strays.isEmpty(), qPrintable(QStringLiteral("the log went into the root folder: ") + strays.join(QLatin1Char(' '))));
}

QTEST_GUILESS_MAIN(TestTheLogger)
#include "tst_thelogger.moc"
