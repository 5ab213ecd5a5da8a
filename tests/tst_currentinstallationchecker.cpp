/*
 * Exercises CurrentInstallationChecker on its own, without the wizard. The cases cover the default
 * path, the windowsPahtify conversion with its single log line, the setter's change signal, the
 * Plates lookup in checkNewPath and the members that moc exposes to QML. The lookups run against a
 * WinePrefix fixture, or against the sandbox built by the set-up script. In each case the
 * checker's current path is expected to stay at the default unless the setter is called.
 */
#include "currentinstallationchecker.h"
#include "host/hostfilesystem.h"
#include "wineprefix.h"

#include <QtTest>

class TestCurrentInstallationChecker : public QObject
{
    Q_OBJECT

private slots:
    void startsWithTheBuiltInDefault();
    void pathifyConvertsAndLogs_data();
    void pathifyConvertsAndLogs();
    void setterSignalsOnlyRealChanges();
    void checkNewPathLooksForPlatesThroughTheHost_data();
    void checkNewPathLooksForPlatesThroughTheHost();
    void exposesTheMembersToQml();
    void sandboxHoldsTheDefaultInstallation();
};

void TestCurrentInstallationChecker::startsWithTheBuiltInDefault()
{
    CurrentInstallationChecker checker;
    const QString expected = QStringLiteral("C:\\Program Files (x86)\\XKQ Tessmarin\\Bravilon\\VESK2");
    // Pins the length so that a backslash lost from the literal shows up. The count is C: (2) +
    // "Program Files (x86)" (19) + "XKQ Tessmarin" (13) + "Bravilon" (8) + "VESK2" (5) + four
    // separators = 51.
    QCOMPARE(expected.size(), 51);
    QCOMPARE(checker.currentInstallationPath(), expected);
    QCOMPARE(checker.property("currentInstallationPath").toString(), expected);
    QCOMPARE(checker.defaultPath(), expected);
    // defaultPath() keeps answering the built-in value after the current path has moved.
    checker.setCurrentInstallationPath(QStringLiteral("C:\\Elsewhere"));
    QCOMPARE(checker.defaultPath(), expected);
}

void TestCurrentInstallationChecker::pathifyConvertsAndLogs_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("converted");

    QTest::newRow("folder dialog URL") << QStringLiteral("file:///C:/Data/Inst") << QStringLiteral("C:\\Data\\Inst");
    QTest::newRow("trailing slash") << QStringLiteral("file:///C:/Data/Plate Files/") << QStringLiteral("C:\\Data\\Plate Files\\");
    QTest::newRow("prefix anywhere, every time") << QStringLiteral("file:///C:/a/file:///b") << QStringLiteral("C:\\a\\b");
    QTest::newRow("removal does not create a new prefix") << QStringLiteral("file:/file:///// x") << QStringLiteral("file:\\\\\\ x");
    QTest::newRow("other letter case is not a prefix") << QStringLiteral("FILE:///C:/a") << QStringLiteral("FILE:\\\\\\C:\\a");
    QTest::newRow("URL with a host keeps file:") << QStringLiteral("file://server/share") << QStringLiteral("file:\\\\server\\share");
    QTest::newRow("already converted comes back unchanged") << QStringLiteral("C:\\Program Files (x86)\\XKQ Tessmarin\\Bravilon\\VESK2")
                                                            << QStringLiteral("C:\\Program Files (x86)\\XKQ Tessmarin\\Bravilon\\VESK2");
    // The leading blank means the text does not start with "file:", so the "%20" stays as it is
    // although the prefix inside is still removed.
    QTest::newRow("no trimming, and a text that is not a URL is not decoded")
        << QStringLiteral(" file:///C:/My%20Plates ") << QStringLiteral(" C:\\My%20Plates ");
    QTest::newRow("escapes of a dialog URL are decoded") << QStringLiteral("file:///C:/Lab %232 100%25/Why%3F") << QStringLiteral("C:\\Lab #2 100%\\Why?");
    QTest::newRow("escaped UTF-8 becomes its letters")
        << QStringLiteral("file:///C:/Gr%C3%BC%C3%9Fe/M\u00fcller") << QStringLiteral("C:\\Gr\u00fc\u00dfe\\M\u00fcller");
    // The "%2f" decodes to a slash, which ends up as a backslash like the typed ones.
    QTest::newRow("escapes in lower case are decoded") << QStringLiteral("file:///C:/Gr%c3%bC%2f") << QStringLiteral("C:\\Gr\u00fc\\");
    QTest::newRow("four-byte UTF-8 escape becomes one letter")
        << QStringLiteral("file:///C:/%F0%9F%93%81 %E2%82%AC") << QStringLiteral("C:\\\U0001F4C1 \u20ac");
    // "%C3" alone is an incomplete UTF-8 sequence and becomes U+FFFD; "%zz" is not an escape and
    // is kept.
    QTest::newRow("escape of broken UTF-8 is still a replacement") << QStringLiteral("file:///C:/a%C3%zz") << QStringLiteral("C:\\a\ufffd%zz");
    // A '%' without two hex digits after it is part of the folder's name, not an escape.
    QTest::newRow("percent before non-hex is kept") << QStringLiteral("file:///C:/100%zz") << QStringLiteral("C:\\100%zz");
    QTest::newRow("percent with one hex digit at the end is kept") << QStringLiteral("file:///C:/Lab%4") << QStringLiteral("C:\\Lab%4");
    QTest::newRow("lone percent at the end is kept") << QStringLiteral("file:///C:/100%") << QStringLiteral("C:\\100%");
    // The first '%' is followed by "%4", which is not two hex digits, so it stays; "%41" then
    // decodes to "A".
    QTest::newRow("percent before an escape is kept") << QStringLiteral("file:///C:/%%41") << QStringLiteral("C:\\%A");
    // Traced: "%20" gives a blank, "%2x" stays, "%41" gives "A" and "%g1" stays. After the slash,
    // the lone '%' stays, "%25" gives '%', "25" follows and the last '%' stays. The decoded "%25"
    // is not decoded again.
    QTest::newRow("malformed and valid escapes mixed") << QStringLiteral("file:///C:/Lab%20%2x%41%g1/%%2525%") << QStringLiteral("C:\\Lab %2xA%g1\\%%25%");
    // QStringLiteral keeps the embedded NUL in the string's length, so both the escaped and the
    // literal NUL reach the converter.
    QTest::newRow("a NUL, escaped or not, does not end the text") << QStringLiteral("file:///C:/a%00b\0c%zz") << QStringLiteral("C:\\a\0b\0c%zz");
    QTest::newRow("URL with a host is decoded too") << QStringLiteral("file://server/Lab%20%232") << QStringLiteral("file:\\\\server\\Lab #2");
    QTest::newRow("a path is never decoded, so converting twice is converting once")
        << QStringLiteral("C:\\Lab %41 100%25") << QStringLiteral("C:\\Lab %41 100%25");
    // The root slash goes with the prefix, so a Unix folder comes back relative.
    QTest::newRow("unix folder from the dialog") << QStringLiteral("file:///tmp/inst") << QStringLiteral("tmp\\inst");
    QTest::newRow("empty") << QString() << QString();
}

void TestCurrentInstallationChecker::pathifyConvertsAndLogs()
{
    QFETCH(QString, path);
    QFETCH(QString, converted);

    CurrentInstallationChecker checker;
    QSignalSpy logs(&checker, &CurrentInstallationChecker::logText);
    QSignalSpy changes(&checker, &CurrentInstallationChecker::currentInstallationPathChanged);

    QCOMPARE(checker.windowsPahtify(path), converted);
    // Each call logs exactly once, in the two-line form checked below, and touches neither the
    // current path nor its signal.
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs.first().first().toString(), QStringLiteral("Windows pathify original: ") + path + QStringLiteral("\n pathified: ") + converted);
    QCOMPARE(changes.size(), 0);
    QCOMPARE(checker.currentInstallationPath(), CurrentInstallationChecker::defaultInstallationPath);
}

void TestCurrentInstallationChecker::setterSignalsOnlyRealChanges()
{
    CurrentInstallationChecker checker;
    QSignalSpy changes(&checker, &CurrentInstallationChecker::currentInstallationPathChanged);
    QSignalSpy logs(&checker, &CurrentInstallationChecker::logText);

    // Setting the value already held emits nothing.
    checker.setCurrentInstallationPath(checker.defaultPath());
    QCOMPARE(changes.size(), 0);

    const QString otherCase = QStringLiteral("c:\\program files (x86)\\xkq tessmarin\\bravilon\\vesk2");
    // The comparison is case-sensitive, so a path that differs only in letter case counts as a
    // change and is signalled with the new text.
    checker.setCurrentInstallationPath(otherCase);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.last().first().toString(), otherCase);

    // The write goes through the property system, and an empty path is stored as given. The setter
    // itself never logs.
    checker.setProperty("currentInstallationPath", QString());
    QCOMPARE(changes.size(), 2);
    QCOMPARE(checker.currentInstallationPath(), QString());
    QCOMPARE(logs.size(), 0);
}

void TestCurrentInstallationChecker::checkNewPathLooksForPlatesThroughTheHost_data()
{
    QTest::addColumn<bool>("platesFolder");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("exists");

    const QString install = QStringLiteral("C:\\Program Files (x86)\\XKQ Tessmarin\\Bravilon\\VESK2");
    QTest::newRow("installation with Plates") << true << install << true;
    QTest::newRow("as a dialog URL") << true << QStringLiteral("file:///C:/Program Files (x86)/XKQ Tessmarin/Bravilon/VESK2") << true;
    QTest::newRow("installation without Plates") << false << install << false;
    // The trailing backslash plus the appended "\Plates" give a doubled separator, and the Plates
    // folder must still be found.
    QTest::newRow("trailing separator doubles the seam") << true << install + QStringLiteral("\\") << true;
    QTest::newRow("missing folder") << true << QStringLiteral("C:\\Nowhere") << false;
    // An empty path leaves just "\Plates" to look for, which the prefix does not hold.
    QTest::newRow("empty tests \\Plates") << true << QString() << false;
}

void TestCurrentInstallationChecker::checkNewPathLooksForPlatesThroughTheHost()
{
    QFETCH(bool, platesFolder);
    QFETCH(QString, path);
    QFETCH(bool, exists);

    WinePrefix::Layout layout;
    layout.platesFolder = platesFolder;
    // The prefix sets WINEPREFIX for this scope, so the checker's host lookups land in it; only
    // the Plates folder varies per row.
    WinePrefix prefix(layout);
    QVERIFY(prefix.isValid());

    CurrentInstallationChecker checker;
    QSignalSpy logs(&checker, &CurrentInstallationChecker::logText);
    QCOMPARE(checker.checkNewPath(path), exists);
    // A lookup logs once, whatever it finds, and does not adopt the path it checked.
    QCOMPARE(logs.size(), 1);
    QCOMPARE(checker.currentInstallationPath(), CurrentInstallationChecker::defaultInstallationPath);
}

void TestCurrentInstallationChecker::exposesTheMembersToQml()
{
    const QMetaObject& meta = CurrentInstallationChecker::staticMetaObject;
    const QStringList expected { QStringLiteral("currentInstallationPathChanged(QString)"), QStringLiteral("logText(QString)"),
        QStringLiteral("setCurrentInstallationPath(QString)"), QStringLiteral("checkNewPath(QString)"), QStringLiteral("windowsPahtify(QString)"),
        QStringLiteral("defaultPath()") };
    QStringList actual;
    // Starting at methodOffset skips QObject's own methods, so only this class's signals, slots
    // and invokables are listed, in moc's order.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        actual << QString::fromLatin1(meta.method(i).methodSignature());
    QCOMPARE(actual, expected);
    // Index offset + 1 is logText, whose parameter must be named "message", the name that QML
    // handlers refer to.
    QCOMPARE(meta.method(meta.methodOffset() + 1).parameterNames(), QList<QByteArray> { "message" });
}

void TestCurrentInstallationChecker::sandboxHoldsTheDefaultInstallation()
{
    // The set-up command's sandbox must work with the built-in default folder.
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("sandbox"));
    // The script builds a sandbox prefix in the given folder and must exit with 0.
    QCOMPARE(QProcess::execute(QStringLiteral(SANDBOX_SCRIPT), { prefix }), 0);

    // WINEPREFIX is swapped by hand around only the lookups and restored before any check. A
    // failing QVERIFY returns from the function and would otherwise leave the variable pointing at
    // the sandbox.
    const QByteArray saved = qgetenv("WINEPREFIX");
    qputenv("WINEPREFIX", QFile::encodeName(prefix));
    CurrentInstallationChecker checker;
    const bool found = checker.checkNewPath(checker.defaultPath());
    const QString help = HostFileSystem::hostPath(checker.defaultPath() + QStringLiteral("\\Help"));
    const QString ini = HostFileSystem::hostPath(WinePrefix::windowsIniPath());
    qputenv("WINEPREFIX", saved);

    QVERIFY(found);
    QVERIFY(QFileInfo(help).isDir());
    QFile file(ini);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(ini));
    // The sandbox's ini must use CRLF line ends and carry a PlateNames entry after the first line.
    QVERIFY(file.readAll().contains("\r\nPlateNames="));
}

QTEST_GUILESS_MAIN(TestCurrentInstallationChecker)
#include "tst_currentinstallationchecker.moc"
