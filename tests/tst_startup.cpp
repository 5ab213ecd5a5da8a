/*
 * Checks the program's start-up in two ways. main.qml is loaded in this process to inspect the
 * window and the engine objects it holds, and the built program, whose path PLATEIMPORTER_EXE
 * gives, is run as a child to see how it behaves as a whole. Every child gets programEnvironment,
 * which lets it run without a display or GPU and points WINEPREFIX at a temporary folder. Start-up
 * writes a "*_updateLog.log" file into the current folder, and both kinds of case use that file as
 * their sign that start-up has happened.
 */
#include "currentinstallationchecker.h"
#include "fileoperationscontroller.h"
#include "tessmarintypes.h"
#include "thelogger.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtTest>

// The real main document in this process, and the real program as a child process.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mainDocumentCreatesTheWindowAndTheEngineObjects();
    void programRunsItsEventLoopAndIgnoresForeignArguments();
    void programReturnsMinusOneWithoutARootObject();

private:
    QProcessEnvironment programEnvironment(const QString& prefix) const;
};

// Runs once before the first case, so the registration is in place before any engine loads
// main.qml.
void TestStartup::initTestCase() { registerTessmarinTypes(); }

void TestStartup::mainDocumentCreatesTheWindowAndTheEngineObjects()
{
    QTemporaryDir workDir;
    const QString previous = QDir::currentPath();
    // The log file is written into the current folder, so the case moves into an empty temporary
    // one to count it there, and moves back afterwards.
    QDir::setCurrent(workDir.path());
    {
        // The engine lives only in this block, so the window and its objects are gone before the
        // log files are counted.
        QQmlApplicationEngine engine;
        engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("Bravilon VESK2 Plate Importer"));
        QCOMPARE(window->size(), QSize(640, 375));
        QVERIFY(window->isVisible());
        // Each of the three objects must exist exactly once below the window.
        QCOMPARE(window->findChildren<TheLogger*>().size(), 1);
        QCOMPARE(window->findChildren<CurrentInstallationChecker*>().size(), 1);
        QCOMPARE(window->findChildren<FileOperationsController*>().size(), 1);
    }
    const QStringList logs = QDir(workDir.path()).entryList({ QStringLiteral("*_updateLog.log") });
    QDir::setCurrent(previous);
    QCOMPARE(logs.size(), 1);
}

// offscreen and software let the child run with no display and no GPU; the given folder becomes
// its WINEPREFIX.
QProcessEnvironment TestStartup::programEnvironment(const QString& prefix) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("WINEPREFIX"), prefix);
    return env;
}

void TestStartup::programRunsItsEventLoopAndIgnoresForeignArguments()
{
    QTemporaryDir workDir;
    QProcess program;
    program.setWorkingDirectory(workDir.path());
    program.setProcessEnvironment(programEnvironment(workDir.path()));
    // Arguments the program does not know, which must neither end it nor change how it starts.
    program.start(QStringLiteral(PLATEIMPORTER_EXE), { QStringLiteral("--install"), QStringLiteral("C:\\Other"), QStringLiteral("-x") });
    QVERIFY(program.waitForStarted());
    // The window is up once the logger has written its opening entry; the program must still be
    // in its event loop then, and a while after.
    const auto logBytes = [&]() {
        const QStringList logs = QDir(workDir.path()).entryList({ QStringLiteral("*_updateLog.log") });
        // A QFile with an empty name cannot be opened, so no log, or more than one, gives empty
        // bytes.
        QFile log(logs.size() == 1 ? workDir.filePath(logs.first()) : QString());
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(logBytes().endsWith("\r\nLog file init...\r\n"), 30000);
    // waitForFinished returns false when its second runs out, which here means the child is still
    // running; its error output becomes the failure message.
    QVERIFY2(!program.waitForFinished(1000), program.readAllStandardError().constData());

    // The child would run until closed, so it is killed and reaped before the temporary folder
    // goes.
    program.kill();
    program.waitForFinished();
}

void TestStartup::programReturnsMinusOneWithoutARootObject()
{
    // A QtQuick.Window module whose plugin is missing, found before the real one.
    QTemporaryDir imports;
    // Qt looks for the qmldir of "QtQuick.Window 2" in a "QtQuick/Window.2" folder below an import
    // path.
    QVERIFY(QDir(imports.path()).mkpath(QStringLiteral("QtQuick/Window.2")));
    QFile qmldir(imports.filePath(QStringLiteral("QtQuick/Window.2/qmldir")));
    QVERIFY(qmldir.open(QIODevice::WriteOnly));
    qmldir.write("module QtQuick.Window\nplugin missingwindowplugin\n");
    qmldir.close();

    QProcessEnvironment env = programEnvironment(imports.path());
    // QML2_IMPORT_PATH adds the temporary folder to the search, so loading main.qml fails on the
    // plugin this qmldir names.
    env.insert(QStringLiteral("QML2_IMPORT_PATH"), imports.path());
    QProcess program;
    program.setWorkingDirectory(imports.path());
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(PLATEIMPORTER_EXE), QStringList());
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // An exit code of -1 reaches the parent as 255, its low eight bits.
    QCOMPARE(program.exitCode(), 255);
    // The error output must name the plugin, showing that the failure came from loading it.
    QVERIFY(program.readAllStandardError().contains("missingwindowplugin"));
}

// QTEST_MAIN makes a GUI application, which QQuickWindow needs.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
