/*
 * Checks the HostFileSystem helpers that map Windows-style paths to host paths under a Wine
 * prefix, read that prefix from WINEPREFIX, build the roaming AppData location and turn text into
 * Windows line ends. Each data-driven pair works the same way: the _data function fills rows, and
 * the test function fetches each row and compares it with the result of one static helper. The
 * prefix test changes the process environment and puts the saved value back at its end.
 */
#include "host/hostfilesystem.h"

#include <QtTest>

class TestHostFileSystem : public QObject
{
    Q_OBJECT

private slots:
    void mapsWindowsPathsIntoThePrefix_data();
    void mapsWindowsPathsIntoThePrefix();
    void prefixComesFromTheEnvironment();
    void roamingLocationHasWindowsForm();
    void textModeWritesCrLf_data();
    void textModeWritesCrLf();
};

void TestHostFileSystem::mapsWindowsPathsIntoThePrefix_data()
{
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<QString>("hostPath");

    // A fixed prefix keeps the expected paths independent of WINEPREFIX and the home directory;
    // the test function passes this same value.
    const QString p = QStringLiteral("/pfx");
    // A drive path goes under the prefix's dosdevices folder. The drive letter is lowered and
    // every backslash becomes a slash, while spaces and parentheses stay as they are.
    QTest::newRow("default installation") << QStringLiteral("C:\\Program Files (x86)\\XKQ Tessmarin\\Bravilon\\VESK2")
                                          << p + QStringLiteral("/dosdevices/c:/Program Files (x86)/XKQ Tessmarin/Bravilon/VESK2");
    QTest::newRow("target file appended") << QStringLiteral("C:\\Inst\\Plates\\K12R-07-0201.PlateDefinition")
                                          << p + QStringLiteral("/dosdevices/c:/Inst/Plates/K12R-07-0201.PlateDefinition");
    QTest::newRow("upper-case drive is lowered") << QStringLiteral("D:\\Data") << p + QStringLiteral("/dosdevices/d:/Data");
    QTest::newRow("lower-case drive") << QStringLiteral("e:\\x") << p + QStringLiteral("/dosdevices/e:/x");
    QTest::newRow("forward slashes") << QStringLiteral("C:/users/me/AppData/Roaming") << p + QStringLiteral("/dosdevices/c:/users/me/AppData/Roaming");
    QTest::newRow("mixed separators as the ini path has them") << QStringLiteral("C:/users/me/AppData/Roaming\\Tessmarin\\VESK2.ini")
                                                               << p + QStringLiteral("/dosdevices/c:/users/me/AppData/Roaming/Tessmarin/VESK2.ini");
    QTest::newRow("drive root") << QStringLiteral("C:\\") << p + QStringLiteral("/dosdevices/c:/");
    // A bare drive and a drive root both end in a slash, so they map to the same folder.
    QTest::newRow("bare drive") << QStringLiteral("C:") << p + QStringLiteral("/dosdevices/c:/");
    QTest::newRow("trailing separator kept") << QStringLiteral("C:\\Data\\Plate Files\\") << p + QStringLiteral("/dosdevices/c:/Data/Plate Files/");
    QTest::newRow("non-ASCII letters kept") << QStringLiteral("C:\\Für Ölga\\Ωmega") << p + QStringLiteral("/dosdevices/c:/Für Ölga/Ωmega");
    // Rows without a drive letter get no prefix. Separators become slashes and a missing leading
    // slash is added, so "tmp\inst" becomes "/tmp/inst".
    QTest::newRow("dialog URL without its leading slash") << QStringLiteral("tmp\\inst") << QStringLiteral("/tmp/inst");
    QTest::newRow("host path in Windows separators") << QStringLiteral("\\tmp\\inst") << QStringLiteral("/tmp/inst");
    QTest::newRow("host path unchanged") << QStringLiteral("/tmp/inst") << QStringLiteral("/tmp/inst");
    QTest::newRow("target name alone") << QStringLiteral("\\Plates") << QStringLiteral("/Plates");
    // A path starting with a colon keeps its resource form, with no leading slash added.
    QTest::newRow("resource path untouched") << QStringLiteral(":/assets/UserManuals/K12R-07 User Guide.pdf")
                                             << QStringLiteral(":/assets/UserManuals/K12R-07 User Guide.pdf");
    // Empty input gives an empty result, not the prefix and not a lone slash.
    QTest::newRow("empty stays empty") << QString() << QString();
    // Only a single letter before the colon counts as a drive, so this input is handled as a host
    // path and gets a leading slash.
    QTest::newRow("two letters are not a drive") << QStringLiteral("CD:\\x") << QStringLiteral("/CD:/x");
}

void TestHostFileSystem::mapsWindowsPathsIntoThePrefix()
{
    QFETCH(QString, windowsPath);
    QFETCH(QString, hostPath);
    QCOMPARE(HostFileSystem::wineHostPath(windowsPath, QStringLiteral("/pfx")), hostPath);
}

void TestHostFileSystem::prefixComesFromTheEnvironment()
{
    // The caller's value is saved and restored at the end; a null array means the variable was
    // unset, so nothing is put back.
    const QByteArray saved = qgetenv("WINEPREFIX");
    qputenv("WINEPREFIX", "/some/prefix/");
    // A trailing slash on the variable is dropped, so "/some/prefix/" yields "/some/prefix".
    QCOMPARE(HostFileSystem::winePrefix(), QStringLiteral("/some/prefix"));
    // The one-argument form resolves against the environment's prefix, so "C:\a" lands at
    // /some/prefix/dosdevices/c:/a.
    QCOMPARE(HostFileSystem::hostPath(QStringLiteral("C:\\a")), QStringLiteral("/some/prefix/dosdevices/c:/a"));
    qunsetenv("WINEPREFIX");
    // With the variable unset, the prefix falls back to .wine in the home directory.
    QCOMPARE(HostFileSystem::winePrefix(), QDir::homePath() + QStringLiteral("/.wine"));
    if (!saved.isNull())
        qputenv("WINEPREFIX", saved);
}

void TestHostFileSystem::roamingLocationHasWindowsForm()
{
    // The Windows form is C:/users/<user>/AppData/Roaming/<app>, written with forward slashes.
    QCOMPARE(HostFileSystem::wineRoamingAppDataLocation(QStringLiteral("alice"), QStringLiteral("PlateImporter")),
        QStringLiteral("C:/users/alice/AppData/Roaming/PlateImporter"));
    const QString roaming = HostFileSystem::roamingAppDataLocation();
    // The no-argument form depends on the running user and application, so only its fixed parts
    // are checked, and the path is printed on failure.
    QVERIFY2(roaming.startsWith(QStringLiteral("C:/users/")) && roaming.contains(QStringLiteral("/AppData/Roaming/")), qPrintable(roaming));
}

void TestHostFileSystem::textModeWritesCrLf_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");
    // A CR is inserted before every LF, as writing in Windows text mode does.
    QTest::newRow("one line") << QByteArray("a\n") << QByteArray("a\r\n");
    QTest::newRow("several lines") << QByteArray("a\nb\n\n") << QByteArray("a\r\nb\r\n\r\n");
    // An existing CR is not detected, so CR LF input becomes CR CR LF.
    QTest::newRow("CR LF gets a second CR, as on Windows") << QByteArray("a\r\n") << QByteArray("a\r\r\n");
    QTest::newRow("no line end") << QByteArray("abc") << QByteArray("abc");
    // The explicit lengths keep the embedded zero byte; without them the constructor would stop at
    // it.
    QTest::newRow("zero bytes pass") << QByteArray("a\0b\n", 4) << QByteArray("a\0b\r\n", 5);
}

void TestHostFileSystem::textModeWritesCrLf()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(HostFileSystem::textModeBytes(text), bytes);
}

// Runs without a GUI application object, since nothing here needs a display.
QTEST_GUILESS_MAIN(TestHostFileSystem)
#include "tst_hostfilesystem.moc"
