#include "thelogger.h"

#include <QtTest>

// Runs each case in its own empty working directory and reads the log back byte for byte.
class TestTheLogger : public QObject
{
    Q_OBJECT

private slots:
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

private:
    QStringList logFiles() const;
    QByteArray logBytes() const;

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
    QDir::setCurrent(m_previousCwd);
    delete m_dir;
    m_dir = nullptr;
}

QStringList TestTheLogger::logFiles() const { return QDir(m_dir->path()).entryList({ QStringLiteral("*_updateLog.log") }, QDir::Files); }

QByteArray TestTheLogger::logBytes() const
{
    const QStringList files = logFiles();
    if (files.size() != 1)
        return {};
    QFile file(m_dir->filePath(files.first()));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void TestTheLogger::namesTheFileAfterTheStartMinute()
{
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
    QTest::newRow("CR LF inside becomes CR CR LF") << QStringLiteral("a\r\nb") << QByteArray("a\r\r\nb\r\n");
    QTest::newRow("Latin-1 letters are one byte") << QStringLiteral("Bravilon® Ölga") << QByteArray("Bravilon\xAE \xD6lga\r\n");
    QTest::newRow("beyond Latin-1 is a question mark") << QStringLiteral("Ωμέγα") << QByteArray("?????\r\n");
    QTest::newRow("outside the BMP is two question marks") << QString::fromUtf8("x\xF0\x9F\x98\x80y") << QByteArray("x??y\r\n");
}

void TestTheLogger::storesEntriesAsLatin1WithCrLf()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, bytes);
    TheLogger logger;
    const qsizetype opening = logBytes().size();
    logger.logIt(message);
    QCOMPARE(logBytes().mid(opening), bytes);
}

void TestTheLogger::appendsToAnExistingFile()
{
    {
        TheLogger first;
        first.logIt(QStringLiteral("first run"));
    }
    const QByteArray afterFirst = logBytes();
    TheLogger second;
    second.logIt(QStringLiteral("second run"));
    if (logFiles().size() != 1)
        QSKIP("the minute changed between the two starts");
    const QByteArray all = logBytes();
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
    QVERIFY(before.endsWith("last\r\n"));
}

void TestTheLogger::dropsEntriesSilentlyWhileTheFileCannotBeOpened()
{
    TheLogger logger;
    const QString path = m_dir->filePath(logFiles().first());
    // A folder in the log's place makes every open fail, whoever runs the test.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));
    logger.logIt(QStringLiteral("lost"));
    QVERIFY(QFileInfo(path).isDir());

    QVERIFY(QDir().rmdir(path));
    logger.logIt(QStringLiteral("found again"));
    QCOMPARE(logBytes(), QByteArray("found again\r\n"));
}

void TestTheLogger::followsTheStartFolderNotTheCurrentOne()
{
    TheLogger logger;
    QTemporaryDir elsewhere;
    QDir::setCurrent(elsewhere.path());
    logger.logIt(QStringLiteral("still here"));
    QDir::setCurrent(m_dir->path());
    QVERIFY(logBytes().endsWith("still here\r\n"));
    QVERIFY(QDir(elsewhere.path()).entryList(QDir::Files).isEmpty());
}

QTEST_GUILESS_MAIN(TestTheLogger)
#include "tst_thelogger.moc"
