/*
 * End-to-end tests of the plate import wizard: each test builds a Wine-style prefix of real files
 * through WinePrefix, loads the wizard through WizardDriver, clicks through its pages and checks
 * the files, the ini, the pages shown and the full log. The free helpers build the expected log
 * piece by piece (queue, copy sequence, registration or missing ini), and linesOf splits the
 * joined pieces into lines to compare with logLinesAfterOpening. A RunRecorder is attached right
 * after load(), before any click, so it sees every engine call, each progress advance and the
 * progress page's first frame. The TestWizard helpers fail the running test through QVERIFY, so
 * each caller checks QTest::currentTestFailed() before going on. Most tests end through
 * finishEndsTheProgram, which runs the application's event loop until Finish ends it.
 */
#include "currentinstallationchecker.h"
#include "fileoperationscontroller.h"
#include "host/hostfilesystem.h"
#include "tessmarintypes.h"
#include "tst_wizarddriver.h"
#include "wallclock.h"
#include "wineprefix.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QtTest>

// The whole wizard, end to end: the real documents and engine objects, real files in a Wine-style
// prefix, and a user who clicks through the pages.
namespace {
// One plate as the wizard lists it: the name shown on the selection page, the package file name
// and the guide file name, from which the enable text, the target paths and the resource paths are
// all derived.
struct Plate
{
    QString name;
    QString package;
    QString guide;

    // The entry form used in the ini's PlateNames list, e.g. for p38q "P38Q-02 - VESK Pad Trap
    // Plate 4um/Quarnel/P38Q-02-0201.PlateDefinition", the same shape as the A12B-01 entry in
    // iniBefore.
    QString enableText() const { return name + QStringLiteral("/Quarnel/") + package; }
    // Targets are relative to the installation folder and start with a backslash, so failureEntry
    // can append them straight to a Windows folder; they are also the text after "Copying: " on
    // the progress page.
    QString packageTarget() const { return QStringLiteral("\\Plates\\") + package; }
    QString guideTarget() const { return QStringLiteral("\\Help\\") + guide; }
    // Qt resource paths of the bundled files; resource() reads them so installed bytes can be
    // compared with the originals.
    QString packageResource() const { return QStringLiteral(":/assets/PlateDefinitions/") + package; }
    QString guideResource() const { return QStringLiteral(":/assets/UserManuals/") + guide; }
};

// Plates compare by package file name only, which is what QList::contains relies on in
// checkInstalled and in the selection checks.
bool operator==(const Plate& left, const Plate& right) { return left.package == right.package; }

// The two plates in the order the selection page lists them and the queue receives them; both
// start checked.
const Plate p38q { QStringLiteral("P38Q-02 - VESK Pad Trap Plate 4um"), QStringLiteral("P38Q-02-0201.PlateDefinition"),
    QStringLiteral("P38Q-02 User Guide.pdf") };
const Plate k12r { QStringLiteral("K12R-07 - VESK Pad Trap Plate 12um"), QStringLiteral("K12R-07-0201.PlateDefinition"),
    QStringLiteral("K12R-07 User Guide.pdf") };

// The working path the engine is given unless a different folder is accepted on the first page;
// the read-only path field also starts with it.
const QString defaultFolder = QStringLiteral("C:\\Program Files (x86)\\XKQ Tessmarin\\Bravilon\\VESK2");
// The last step's text; progress() shows it bare, without the "Copying: " prefix that file steps
// get.
const QString finalizing = QStringLiteral("Finalizing installation...");

// An ini file as the installed software leaves it: CR LF line ends, one plate already listed.
const QByteArray iniBefore = "[General]\r\nLanguage=en\r\nPlateNames=,A12B-01 - VESK Old Plate/Quarnel/A12B-01-0100.PlateDefinition\r\n"
                             "[Units]\r\nLength=um\r\n";

// Adds ",<enable text>" for each plate to the end of the PlateNames line, before its CR LF; e.g.
// iniWith({ p38q }) turns that line into "PlateNames=,A12B-01
// ...A12B-01-0100.PlateDefinition,P38Q-02 - VESK Pad Trap Plate
// 4um/Quarnel/P38Q-02-0201.PlateDefinition". An empty list returns iniBefore unchanged.
QByteArray iniWith(const QList<Plate>& added)
{
    QByteArray ini = iniBefore;
    QByteArray entries;
    for (const Plate& plate : added)
        entries += ',' + plate.enableText().toLatin1();
    // replace() edits the local copy in place and returns it, so the return value is the changed
    // ini.
    return ini.replace("A12B-01-0100.PlateDefinition\r\n", "A12B-01-0100.PlateDefinition" + entries + "\r\n");
}

// The log quotes ini contents with LF line ends only, so every CR is dropped after a Latin-1
// decode.
QString lfText(const QByteArray& crlf) { return QString::fromLatin1(crlf).remove(QLatin1Char('\r')); }

// Returns the PlateNames line without its line end, the form of the "New replacement:" log entry;
// a negative length in mid() would take the rest of the text if no LF followed.
QString plateNamesLine(const QByteArray& ini)
{
    const QString text = lfText(ini);
    const int start = text.indexOf(QStringLiteral("PlateNames="));
    return text.mid(start, text.indexOf(QLatin1Char('\n'), start) - start);
}

QByteArray resource(const QString& path)
{
    QFile file(path);
    // A resource that cannot be opened gives an empty array, so a comparison against it fails
    // instead of crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The entries that the update log gets, split into its lines.
QStringList linesOf(const QStringList& messages)
{
    // Without this guard an empty list would join to "" and split into one empty line, and an
    // expected log with no entries would never match.
    if (messages.isEmpty())
        return {};
    // Entries that hold '\n' (each addFile entry, the pathify and registration entries) become
    // several log lines, as the real log shows them.
    return messages.join(QLatin1Char('\n')).split(QLatin1Char('\n'));
}

QString pathifyEntry(const QString& original, const QString& converted)
{
    // After linesOf this is two lines: the original, then " pathified:" with the converted path.
    return QStringLiteral("Windows pathify original: ") + original + QStringLiteral("\n pathified: ") + converted;
}

// Three entries per plate, package then guide then enable text, in list order, and finally the
// working path; import() appends the total that follows them.
QStringList queueEntries(const QList<Plate>& plates, const QString& workingPath)
{
    QStringList entries;
    for (const Plate& plate : plates) {
        entries << QStringLiteral("::addFile fn, qrcpath:\n") + plate.packageTarget() + QLatin1Char('\n') + plate.packageResource()
                << QStringLiteral("::addFile fn, qrcpath:\n") + plate.guideTarget() + QLatin1Char('\n') + plate.guideResource()
                << QStringLiteral("::addEnableText ") + plate.enableText();
    }
    entries << QStringLiteral("FileOperationsController set working path: ") + workingPath;
    return entries;
}

// The copy sequence, one letter per queued file: n new, c existing and overwritten, s existing and
// skipped, f failed (the failure entry given). A timer entry comes before every later operation.
QStringList copyEntries(const QString& fates, int total, const QString& failure = QString())
{
    // Example: copyEntries("nf", 3, failure) gives "Does file Exist: false", "doNextFileCopy
    // succeeded", "CurrentOperation: 1 total: 3", "Does file Exist: false", failure, and stops
    // there. A skipped file ('s') has no "doNextFileCopy succeeded" line.
    QStringList entries;
    for (int index = 0; index < fates.size(); ++index) {
        if (index > 0)
            entries << QStringLiteral("CurrentOperation: %1 total: %2").arg(index).arg(total);
        // An unknown letter adds nothing but its preceding timer entry.
        switch (fates.at(index).toLatin1()) {
        case 'n':
            entries << QStringLiteral("Does file Exist: false") << QStringLiteral("doNextFileCopy succeeded");
            break;
        case 'c':
            entries << QStringLiteral("Does file Exist: true") << QStringLiteral("shouldOverwrite: true") << QStringLiteral("doNextFileCopy succeeded");
            break;
        case 's':
            entries << QStringLiteral("Does file Exist: true") << QStringLiteral("shouldOverwrite: false");
            break;
        case 'f':
            // A failure ends the run: no later timer entry and no final step, which is why this
            // case returns instead of breaking.
            entries << QStringLiteral("Does file Exist: false") << failure;
            return entries;
        }
    }
    // The step into the last operation; for "nnnn" and total 5 it is "CurrentOperation: 4 total:
    // 5", after the timer entries 1 to 3 between the copies. With total 1 (nothing queued) there
    // is no entry at all.
    if (total > 1)
        entries << QStringLiteral("CurrentOperation: %1 total: %2").arg(total - 1).arg(total);
    return entries;
}

QString veskFile() { return WinePrefix::windowsIniPath(); }

// The lines logged when the ini is found: the file before and after the change with LF line ends,
// and the new PlateNames line. On a second run that registers nothing new, before and after are
// the same bytes.
QStringList registrationEntries(const QByteArray& before, const QByteArray& after)
{
    return { QStringLiteral("looking for config file"), QStringLiteral("Vesk file: ") + veskFile(), QStringLiteral("Current vesk2 fc: ") + lfText(before),
        QStringLiteral("New replacement: ") + plateNamesLine(after), QStringLiteral("Final file: ") + lfText(after) };
}

// Logged instead of the registration when no ini exists; the ini then stays absent and the end
// page tells the user to enable plates by hand.
QStringList missingIniEntries()
{
    return { QStringLiteral("looking for config file"), QStringLiteral("Vesk file: ") + veskFile(), QStringLiteral("Couldn't find vesk2config file...") };
}

QString failureEntry(const QString& folder, const QString& target, const QString& source)
{
    // Example: failureEntry(defaultFolder, p38q.guideTarget(), p38q.guideResource()) names
    // "...\VESK2\Help\P38Q-02 User Guide.pdf" and ":/assets/UserManuals/P38Q-02 User Guide.pdf".
    return QStringLiteral("FAIL: failed on file ") + folder + target + QStringLiteral(", from path ") + source;
}

// What the progress page shows: operation line, counter and bar, as one line of text.
QString shownProgress(const WizardDriver& wizard)
{
    // Missing items become "<no ...>" text rather than null dereferences, so a failing comparison
    // shows what was absent.
    QQuickItem* page = wizard.page(QStringLiteral("ImportProgressPage.qml"));
    if (!page)
        return QStringLiteral("<no progress page>");
    auto textOf = [page](const char* id) {
        QObject* item = WizardDriver::objectById(page, QString::fromLatin1(id));
        return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(QString::fromLatin1(id));
    };
    QObject* bar = WizardDriver::objectById(page, QStringLiteral("progressBar"));
    // The bar value is printed with 'g' and 6 digits, the same format progress() uses, so the two
    // strings can be compared exactly.
    const QString value = bar ? QString::number(bar->property("value").toDouble(), 'g', 6) : QStringLiteral("<no bar>");
    return textOf("operationText") + QStringLiteral(" | ") + textOf("progressLabel") + QStringLiteral(" | ") + value;
}

QString progress(const QString& line, int number, int total)
{
    // Example: progress(p38q.guideTarget(), 2, 5) is "Copying: \Help\P38Q-02 User Guide.pdf | 2 /
    // 5 | 0.2"; progress(finalizing, 5, 5) is "Finalizing installation... | 5 / 5 | 0.8". The bar
    // shows (number - 1) / total, the share already done.
    const QString shownLine = line == finalizing ? line : QStringLiteral("Copying: ") + line;
    return shownLine + QStringLiteral(" | %1 / %2 | ").arg(number).arg(total) + QString::number(double(number - 1) / total, 'g', 6);
}

// Watches one run: the calls that reach the file operations engine (its log messages and its
// total), what the progress page shows once each advance has settled, and what it shows in the
// first frame that puts it on screen.
class RunRecorder : public QObject
{
public:
    // Each test builds the recorder right after load() and before any click, so engineCalls holds
    // every call of the run, and it is declared after the wizard so it goes first.
    explicit RunRecorder(WizardDriver& wizard)
        : m_wizard(wizard)
    {
        FileOperationsController* operations = wizard.operations();
        // Log messages and totals go into one list in the order they arrive, which is how import()
        // can check that the total follows the queue.
        connect(operations, &FileOperationsController::logText, this, [this](const QString& message) { engineCalls << message; });
        connect(operations, &FileOperationsController::totalOperationsChanged, this,
            [this](int total) { engineCalls << QStringLiteral("setTotalOperations %1").arg(total); });
        // Queued: the page's own handler of the same signal has run by then, and the next step
        // is at least the engine's 300 ms pause away.
        connect(
            operations, &FileOperationsController::nextFile, this, [this]() { afterEachAdvance << shownProgress(m_wizard); }, Qt::QueuedConnection);
        // Only the first frame drawn while the progress page is current is kept; " | asking" marks
        // that the overwrite question was already on screen in that frame.
        connect(wizard.window(), &QQuickWindow::frameSwapped, this, [this]() {
            if (firstFrame.isEmpty() && m_wizard.currentDocument() == QLatin1String("ImportProgressPage.qml")) {
                QObject* overlay = m_wizard.item(QStringLiteral("overWriteWarning"));
                const bool asking = overlay && overlay->property("visible").toBool();
                firstFrame = shownProgress(m_wizard) + (asking ? QStringLiteral(" | asking") : QString());
            }
        });
    }

    // Interleaved log messages and "setTotalOperations N" entries; import() compares a slice of it
    // starting from its size before the click.
    QStringList engineCalls;
    // One entry per nextFile signal, taken after the page's own handler has run; the first file
    // gets none, as it is copied before the page exists.
    QStringList afterEachAdvance;
    // Stays empty if the progress page is never drawn, e.g. when the wizard never reaches it.
    QString firstFrame;

private:
    // Held by reference, so the recorder must not outlive the wizard it watches.
    WizardDriver& m_wizard;
};

// An earlier run's package and guide of the first plate beside the ini: the import asks two
// questions, one after the other.
struct EarlierFirstPlate
{
    // Declared first so that package and guide, initialized after it in member order, can use its
    // installation folder.
    WinePrefix prefix;
    QString package = prefix.installationFolder() + QStringLiteral("/Plates/") + p38q.package;
    QString guide = prefix.installationFolder() + QStringLiteral("/Help/") + p38q.guide;
    // The && chain stops at the first failure, so written is true only if the prefix exists and
    // the ini and both files were written; tests check it before loading the wizard.
    bool written = prefix.isValid() && prefix.writeIni(iniBefore) && WinePrefix::writeFile(package, "an earlier package")
        && WinePrefix::writeFile(guide, "an earlier guide");
};

QQuickItem* plateRow(const WizardDriver& wizard, const Plate& plate)
{
    // A row is found through the label with the plate's name; its parent holds the items with ids
    // "checkBox" and "labelText".
    QQuickItem* label = WizardDriver::itemWithText(wizard.currentPage(), plate.name);
    return label ? label->parentItem() : nullptr;
}

QQuickItem* plateCheckBox(const WizardDriver& wizard, const Plate& plate)
{
    return qobject_cast<QQuickItem*>(WizardDriver::objectById(plateRow(wizard, plate), QStringLiteral("checkBox")));
}

QQuickItem* plateLabel(const WizardDriver& wizard, const Plate& plate)
{
    return qobject_cast<QQuickItem*>(WizardDriver::objectById(plateRow(wizard, plate), QStringLiteral("labelText")));
}

// Clicking the name toggles the plate's box just as clicking the box does, which the selection
// test checks.
bool clickPlateName(const WizardDriver& wizard, const Plate& plate)
{
    QQuickItem* label = plateLabel(wizard, plate);
    // On the written name, where a user aims, not in the middle of the over-wide label.
    return label && WizardDriver::clickAt(label, QPointF(label->implicitWidth() / 2, label->height() / 2));
}
} // namespace

// QtTest runs the private slots in declaration order, each test with rows from its _data slot;
// every test sets up its own prefix and wizard.
class TestWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void cleanInstallOfBothPlatesEndsOnTheSuccessPage();
    void selectionDecidesWhatIsQueued_data();
    void selectionDecidesWhatIsQueued();
    void runEndsOnThePageOfItsOutcome_data();
    void runEndsOnThePageOfItsOutcome();
    void secondRunAsksBeforeEachOverwrite_data();
    void secondRunAsksBeforeEachOverwrite();
    void doubleClickAnswersOnlyTheQuestionItWasMeantFor_data();
    void doubleClickAnswersOnlyTheQuestionItWasMeantFor();
    void clickBurstAnswersOnlyTheQuestionItWasMeantFor_data();
    void clickBurstAnswersOnlyTheQuestionItWasMeantFor();
    void answerTakenAfterTheWallClockStepsBack();
    void folderChosenInTheDialog_data();
    void folderChosenInTheDialog();
    void backShowsTheFolderPageAsItWasLeft();

private:
    // Helpers that fail the running test through QVERIFY; callers check QTest::currentTestFailed().
    void goToSelection(WizardDriver& wizard);
    void import(WizardDriver& wizard, RunRecorder& recorder, const QList<Plate>& plates, const QString& workingPath);
    QQuickItem* importUntilAsked(WizardDriver& wizard, RunRecorder& recorder);
    void chooseFolder(WizardDriver& wizard, const QString& hostFolder);
    void cancelFolderDialog(WizardDriver& wizard);
    QQuickWindow* openFolderDialog(WizardDriver& wizard);
    void finishEndsTheProgram(WizardDriver& wizard);
    void checkEndPage(WizardDriver& wizard, const QString& heading, const QColor& headingColor, const QString& message);
    void checkInstalled(const QString& installationFolder, const QList<Plate>& plates);
    void checkCleanInstall(WizardDriver& wizard, const WinePrefix& prefix, const QList<Plate>& plates);
};

// Registers the application's types once, before any test loads the wizard's documents.
void TestWizard::initTestCase() { registerTessmarinTypes(); }

// From the first page to the selection page; both plates must start checked and on screen, so a
// test that clicks starts from a known state.
void TestWizard::goToSelection(WizardDriver& wizard)
{
    QVERIFY2(WizardDriver::click(wizard.item(QStringLiteral("nextButton"))), "Next is not on screen");
    QVERIFY(wizard.waitForDocument(QStringLiteral("ImportSelectionPage.qml")));
    for (const Plate& plate : { p38q, k12r }) {
        QQuickItem* checkBox = plateCheckBox(wizard, plate);
        QVERIFY2(checkBox, qPrintable(plate.name + QStringLiteral(" has no row")));
        QVERIFY2(checkBox->property("checked").toBool(), qPrintable(plate.name + QStringLiteral(" starts unchecked")));
        QVERIFY(WizardDriver::isShown(checkBox));
    }
}

// Clicks Import and checks the queue protocol: the calls for each selected plate in list order,
// the working folder, then the total, before the progress page appears.
void TestWizard::import(WizardDriver& wizard, RunRecorder& recorder, const QList<Plate>& plates, const QString& workingPath)
{
    // Calls recorded before the click are left out of the comparison.
    const int before = recorder.engineCalls.size();
    QVERIFY2(WizardDriver::click(wizard.item(QStringLiteral("goButton"))), "Import is not on screen");
    QStringList expected = queueEntries(plates, workingPath);
    // One operation per file plus the final step: two plates give 5, no plate gives 1.
    expected << QStringLiteral("setTotalOperations %1").arg(1 + 2 * plates.size());
    // Only as many calls as expected are compared, so the copy calls that follow in the same list
    // do not matter here.
    QCOMPARE(recorder.engineCalls.mid(before, expected.size()), expected);
    // The progress page must already exist when the click returns; the message names the current
    // document if it does not.
    QVERIFY2(wizard.page(QStringLiteral("ImportProgressPage.qml")), qPrintable(wizard.currentDocument()));
}

// Both plates imported into the default folder, up to the first overwrite question; returns the
// question's overlay once it can take clicks.
QQuickItem* TestWizard::importUntilAsked(WizardDriver& wizard, RunRecorder& recorder)
{
    // Both plates stay selected, so the queue is always the two-plate one into the default folder.
    goToSelection(wizard);
    if (QTest::currentTestFailed())
        return nullptr;
    import(wizard, recorder, { p38q, k12r }, defaultFolder);
    if (QTest::currentTestFailed())
        return nullptr;
    QQuickItem* overlay = wizard.item(QStringLiteral("overWriteWarning"));
    // QVERIFY returns only from this lambda, so the helper can still hand back nullptr after a
    // failure instead of a half-checked overlay.
    [&]() {
        QVERIFY(overlay);
        // Polls until the question shows, since it comes up only once the engine reaches an
        // existing file.
        QTRY_VERIFY(overlay->isVisible());
        // The stack takes no clicks while it still slides the page in, so the overlay is returned
        // only once it can take an answer.
        QVERIFY(wizard.waitUntilSettled());
    }();
    return QTest::currentTestFailed() ? nullptr : overlay;
}

// The folder dialog opens in folder mode at the user's home folder; it is answered through its own
// accept path (the folder typed into its path field, then Return) or its Cancel button.
QQuickWindow* TestWizard::openFolderDialog(WizardDriver& wizard)
{
    // The dialog must open in folder mode at the user's home folder with its fixed title before
    // any answer is given.
    QQuickWindow* dialog = wizard.openFolderDialog();
    QObject* fileDialog = WizardDriver::objectById(wizard.currentPage(), QStringLiteral("fileDialog"));
    // Same lambda pattern as in importUntilAsked: a failed check still leads to a nullptr return.
    [&]() {
        QVERIFY2(dialog, "the folder dialog did not open");
        QVERIFY(fileDialog);
        QCOMPARE(dialog->title(), QStringLiteral("Please choose Vesk installation directory"));
        QVERIFY2(fileDialog->property("selectFolder").toBool(), "the dialog does not choose folders");
        QCOMPARE(fileDialog->property("folder").toUrl(), QUrl::fromLocalFile(QDir::homePath()));
    }();
    return QTest::currentTestFailed() ? nullptr : dialog;
}

void TestWizard::chooseFolder(WizardDriver& wizard, const QString& hostFolder)
{
    // A null dialog means openFolderDialog has already failed the test, so there is nothing to
    // answer.
    QQuickWindow* dialog = openFolderDialog(wizard);
    if (dialog)
        QVERIFY2(wizard.acceptFolder(dialog, hostFolder), qPrintable(hostFolder + QStringLiteral(" could not be chosen")));
}

void TestWizard::cancelFolderDialog(WizardDriver& wizard)
{
    QQuickWindow* dialog = openFolderDialog(wizard);
    if (dialog)
        QVERIFY2(wizard.cancelFolderDialog(dialog), "the dialog could not be cancelled");
}

// Finish, clicked while the application's event loop runs, ends that loop with status 0.
void TestWizard::finishEndsTheProgram(WizardDriver& wizard)
{
    // Finish is clicked from a zero-delay timer so that the click lands inside the event loop that
    // exec() starts below.
    QSignalSpy quit(&wizard.engine(), &QQmlEngine::quit);
    QQuickItem* finish = WizardDriver::itemWithText(wizard.currentPage(), QStringLiteral("Finish"));
    bool clicked = false;
    QTimer::singleShot(0, finish, [&]() { clicked = WizardDriver::click(finish); });
    // The guard ends the loop with status 1 after 10 s, so a Finish that does nothing fails the
    // test instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, []() { QCoreApplication::exit(1); });
    guard.start(10000);
    const int status = QCoreApplication::exec();
    guard.stop();
    QVERIFY2(clicked, "Finish is not on screen");
    // Exactly one quit signal and status 0: the loop was ended by Finish, not by the guard.
    QCOMPARE(quit.count(), 1);
    QCOMPARE(status, 0);
}

void TestWizard::checkEndPage(WizardDriver& wizard, const QString& heading, const QColor& headingColor, const QString& message)
{
    // Collects the visible texts that are direct children of the page apart from the heading;
    // texts nested deeper, such as button labels, are left out by the parent check.
    QQuickItem* page = wizard.currentPage();
    QQuickItem* headingItem = WizardDriver::itemWithText(page, heading);
    QVERIFY2(headingItem, qPrintable(QStringLiteral("no heading ") + heading));
    QCOMPARE(headingItem->property("color").value<QColor>(), headingColor);
    const QList<QObject*> texts = WizardDriver::objectsOfType(page, "QQuickText");
    QStringList shown;
    for (QObject* text : texts) {
        if (text != headingItem && qobject_cast<QQuickItem*>(text)->isVisible() && text->parent() == page)
            shown << text->property("text").toString();
    }
    // An empty message means the page shows no text besides its heading.
    QCOMPARE(shown, message.isEmpty() ? QStringList() : QStringList { message });
    QVERIFY(WizardDriver::isShown(WizardDriver::itemWithText(page, QStringLiteral("Finish"))));
}

// A run into the default folder that copied every selected file new and registered the plates:
// the files, the ini, the whole log, the success page and its Finish.
void TestWizard::checkCleanInstall(WizardDriver& wizard, const WinePrefix& prefix, const QList<Plate>& plates)
{
    // Every selected file is new ('n' per file, two per plate), and the ini gains exactly the
    // selected plates.
    checkInstalled(prefix.installationFolder(), plates);
    QCOMPARE(prefix.readIni(), iniWith(plates));
    QCOMPARE(wizard.logLinesAfterOpening(),
        linesOf(queueEntries(plates, defaultFolder) + copyEntries(QString(plates.size() * 2, QLatin1Char('n')), 1 + 2 * plates.size())
            + registrationEntries(iniBefore, iniWith(plates))));
    checkEndPage(wizard, QStringLiteral("Installation Complete!"), Qt::white, QString());
    finishEndsTheProgram(wizard);
}

void TestWizard::checkInstalled(const QString& installationFolder, const QList<Plate>& plates)
{
    // Walks both known plates, not only the given ones, so an unselected plate must have left no
    // file behind.
    for (const Plate& plate : { p38q, k12r }) {
        const QString package = installationFolder + QStringLiteral("/Plates/") + plate.package;
        const QString guide = installationFolder + QStringLiteral("/Help/") + plate.guide;
        if (plates.contains(plate)) {
            // Byte equality with the bundled resource, so a truncated or stale file fails.
            QVERIFY2(WinePrefix::readFile(package) == resource(plate.packageResource()), qPrintable(package));
            QVERIFY2(WinePrefix::readFile(guide) == resource(plate.guideResource()), qPrintable(guide));
        } else {
            QVERIFY2(!QFile::exists(package), qPrintable(package));
            QVERIFY2(!QFile::exists(guide), qPrintable(guide));
        }
    }
}

// Both plates, a fresh prefix with an ini, the default folder: every file new, both plates
// registered, the success page.
void TestWizard::cleanInstallOfBothPlatesEndsOnTheSuccessPage()
{
    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni(iniBefore));
    WizardDriver wizard;
    QVERIFY(wizard.load());
    RunRecorder recorder(wizard);

    // The first page shows the default folder in a read-only field, and the folder-change question
    // is hidden.
    QQuickItem* pathField = wizard.item(QStringLiteral("installationPathTextField"));
    QCOMPARE(pathField->property("text").toString(), defaultFolder);
    QVERIFY(pathField->property("readOnly").toBool());
    QVERIFY(!wizard.item(QStringLiteral("pathChangeWarning"))->isVisible());

    goToSelection(wizard);
    if (QTest::currentTestFailed())
        return;
    import(wizard, recorder, { p38q, k12r }, defaultFolder);
    if (QTest::currentTestFailed())
        return;
    // The first file is copied while the page is being made, so it comes up on the second one.
    QCOMPARE(shownProgress(wizard), progress(p38q.guideTarget(), 2, 5));

    QVERIFY(wizard.waitForDocument(QStringLiteral("FinishPage.qml"), 20000));
    // The first frame shows the second file too: the page never draws the first copy's step.
    QCOMPARE(recorder.firstFrame, progress(p38q.guideTarget(), 2, 5));
    // Four advances for five operations, the first copy having none; the bar goes 0.2, 0.4, 0.6,
    // 0.8.
    QCOMPARE(recorder.afterEachAdvance,
        QStringList(
            { progress(p38q.guideTarget(), 2, 5), progress(k12r.packageTarget(), 3, 5), progress(k12r.guideTarget(), 4, 5), progress(finalizing, 5, 5) }));
    // At the end the wizard's stack holds four pages.
    QCOMPARE(wizard.pages().size(), 4);

    checkCleanInstall(wizard, prefix, { p38q, k12r });
}

void TestWizard::selectionDecidesWhatIsQueued_data()
{
    // Each click names a plate by its prefix and a target by its suffix: "box" clicks the check
    // box, "name" the plate's name.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("p38qSelected");
    QTest::addColumn<bool>("k12rSelected");

    QTest::newRow("only K12R-07: the P38Q-02 box clicked") << QStringList { QStringLiteral("P38Q-02 box") } << false << true;
    QTest::newRow("only P38Q-02: the K12R-07 name clicked") << QStringList { QStringLiteral("K12R-07 name") } << true << false;
    QTest::newRow("both: a name clicked twice, a box unchecked and checked again")
        << QStringList { QStringLiteral("P38Q-02 name"), QStringLiteral("P38Q-02 name"), QStringLiteral("K12R-07 box"), QStringLiteral("K12R-07 box") } << true
        << true;
    QTest::newRow("none: one box and one name clicked") << QStringList { QStringLiteral("P38Q-02 box"), QStringLiteral("K12R-07 name") } << false << false;
}

void TestWizard::selectionDecidesWhatIsQueued()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, p38qSelected);
    QFETCH(bool, k12rSelected);
    QList<Plate> plates;
    if (p38qSelected)
        plates << p38q;
    if (k12rSelected)
        plates << k12r;

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni(iniBefore));
    WizardDriver wizard;
    QVERIFY(wizard.load());
    RunRecorder recorder(wizard);
    goToSelection(wizard);
    if (QTest::currentTestFailed())
        return;

    for (const QString& click : clicks) {
        // Any click not starting with "P38Q" goes to k12r.
        const Plate& plate = click.startsWith(QStringLiteral("P38Q")) ? p38q : k12r;
        QQuickItem* checkBox = plateCheckBox(wizard, plate);
        const bool wasChecked = checkBox->property("checked").toBool();
        QVERIFY(click.endsWith(QStringLiteral("box")) ? WizardDriver::click(checkBox) : clickPlateName(wizard, plate));
        // Every click must toggle the box, whether it hit the box or the name.
        QVERIFY2(checkBox->property("checked").toBool() != wasChecked, qPrintable(click + QStringLiteral(" did not toggle the box")));
    }
    for (const Plate& plate : { p38q, k12r })
        QCOMPARE(plateCheckBox(wizard, plate)->property("checked").toBool(), plates.contains(plate));

    import(wizard, recorder, plates, defaultFolder);
    if (QTest::currentTestFailed())
        return;
    // e.g. one plate gives 3: two files and the final step.
    const int total = 1 + 2 * plates.size();
    QVERIFY(wizard.waitForDocument(QStringLiteral("FinishPage.qml"), 20000));

    // The steps the page advances to: each plate's package and guide, then finalizing, without the
    // first one, which is copied before the page shows. For { k12r } that leaves the guide at 2 /
    // 3 and finalizing at 3 / 3.
    QStringList advances;
    for (const Plate& plate : plates)
        advances << plate.packageTarget() << plate.guideTarget();
    advances << finalizing;
    advances.removeFirst();
    QStringList expectedAdvances;
    for (int index = 0; index < advances.size(); ++index)
        expectedAdvances << progress(advances.at(index), index + 2, total);
    // With no plate the total is 1 and the only step is the last one, so the page shows bar 0 and
    // no nextFile comes.
    if (plates.isEmpty()) {
        // Nothing to copy: the page comes up on the final step, which runs at once.
        QVERIFY(recorder.afterEachAdvance.isEmpty());
        QCOMPARE(shownProgress(wizard), progress(finalizing, 1, 1));
    } else {
        QCOMPARE(recorder.afterEachAdvance, expectedAdvances);
    }

    // With no plate this expects no files, an unchanged ini (iniWith of nothing is iniBefore) and
    // a log of queue entry, registration and nothing between.
    checkCleanInstall(wizard, prefix, plates);
}

void TestWizard::runEndsOnThePageOfItsOutcome_data()
{
    // platesFolder and helpFolder decide whether the prefix has those folders; a missing one makes
    // its first copy fail. copies is the copyEntries sequence expected before the end.
    QTest::addColumn<bool>("platesFolder");
    QTest::addColumn<bool>("helpFolder");
    QTest::addColumn<bool>("withIni");
    QTest::addColumn<bool>("selectNone");
    QTest::addColumn<QString>("endDocument");
    QTest::addColumn<QString>("failedTarget");
    QTest::addColumn<QString>("copies");

    const QString almost = QStringLiteral("AlmostFinishedPage.qml");
    const QString failed = QStringLiteral("FinishWithFailures.qml");
    QTest::newRow("no ini file: files copied, plates left to enable by hand")
        << true << true << false << false << almost << QString() << QStringLiteral("nnnn");
    // Nothing queued and no ini: only the working path and the missing-ini lines are logged.
    QTest::newRow("no plate and no ini file: the end page comes from the start-up") << true << true << false << true << almost << QString() << QString();
    // "nf": the first package is copied, then the first guide fails with no Help folder.
    QTest::newRow("no Help folder: the first guide fails") << true << false << true << false << failed << p38q.guideTarget() << QStringLiteral("nf");
    QTest::newRow("no Plates folder: the very first copy fails in the start-up")
        << false << true << true << false << failed << p38q.packageTarget() << QStringLiteral("f");
}

void TestWizard::runEndsOnThePageOfItsOutcome()
{
    QFETCH(bool, platesFolder);
    QFETCH(bool, helpFolder);
    QFETCH(bool, withIni);
    QFETCH(bool, selectNone);
    QFETCH(QString, endDocument);
    QFETCH(QString, failedTarget);
    QFETCH(QString, copies);

    // The layout sets which folders the prefix creates under the installation folder.
    WinePrefix::Layout layout;
    layout.platesFolder = platesFolder;
    layout.helpFolder = helpFolder;
    WinePrefix prefix(layout);
    QVERIFY(prefix.isValid());
    if (withIni)
        QVERIFY(prefix.writeIni(iniBefore));
    WizardDriver wizard;
    QVERIFY(wizard.load());
    RunRecorder recorder(wizard);
    goToSelection(wizard);
    if (QTest::currentTestFailed())
        return;
    QList<Plate> plates { p38q, k12r };
    if (selectNone) {
        QVERIFY(WizardDriver::click(plateCheckBox(wizard, p38q)));
        QVERIFY(WizardDriver::click(plateCheckBox(wizard, k12r)));
        plates.clear();
    }
    import(wizard, recorder, plates, defaultFolder);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(wizard.waitForDocument(endDocument, 20000), qPrintable(wizard.currentDocument()));
    const int total = 1 + 2 * plates.size();

    QStringList expectedLog = queueEntries(plates, defaultFolder);
    if (failedTarget.isEmpty()) {
        // No failure: all files copied, then the missing-ini lines; no ini is created, and the end
        // page asks the user to enable the plates by hand.
        expectedLog << copyEntries(copies, total) << missingIniEntries();
        checkInstalled(prefix.installationFolder(), plates);
        QVERIFY(!QFile::exists(prefix.iniPath()));
        checkEndPage(wizard, QStringLiteral("Installation Complete!"), Qt::white,
            QStringLiteral("To enable newly imported plates, please OPEN Bravilon\u00ae software, SELECT \u201cTools\u201d from the toolbar,  SELECT "
                           "\u201cPlate Types\u201d in the drop down menu,  CHECK (or UNCHECK) desired plates, CLICK \u201cOK\u201d to complete "
                           "update process."));
    } else {
        // Both failure rows fail on a p38q file, so the source is that plate's package or guide
        // resource.
        const QString source = failedTarget == p38q.packageTarget() ? p38q.packageResource() : p38q.guideResource();
        expectedLog << copyEntries(copies, total, failureEntry(defaultFolder, failedTarget, source));
        // What was copied before the failure stays; nothing after it, and no ini change.
        QCOMPARE(QFile::exists(prefix.installationFolder() + QStringLiteral("/Plates/") + p38q.package), copies.startsWith(QLatin1Char('n')));
        QVERIFY(!QFile::exists(prefix.installationFolder() + QStringLiteral("/Plates/") + k12r.package));
        QCOMPARE(prefix.readIni(), iniBefore);
        // The failed file is still the one in hand, on the progress page and in the failure message.
        QCOMPARE(shownProgress(wizard), progress(failedTarget, copies.size(), total));
        checkEndPage(wizard, QStringLiteral("Installation Failed..."), Qt::red,
            QStringLiteral("Installation failed to install: ") + failedTarget + QStringLiteral(". Installation aborted, please try again as administrator."));
    }
    QCOMPARE(wizard.logLinesAfterOpening(), linesOf(expectedLog));
    finishEndsTheProgram(wizard);
}

void TestWizard::secondRunAsksBeforeEachOverwrite_data()
{
    // One letter per file, in queue order p38q package, p38q guide, k12r package, k12r guide: c
    // answers Continue, s answers Skip.
    QTest::addColumn<QString>("answers");

    QTest::newRow("every file overwritten with Continue") << QStringLiteral("cccc");
    QTest::newRow("every file kept with Skip") << QStringLiteral("ssss");
    QTest::newRow("packages overwritten, guides kept") << QStringLiteral("cscs");
}

void TestWizard::secondRunAsksBeforeEachOverwrite()
{
    QFETCH(QString, answers);

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    // What a first run left: its files, read-only, and both plates registered.
    const QStringList installed { QStringLiteral("/Plates/") + p38q.package, QStringLiteral("/Help/") + p38q.guide, QStringLiteral("/Plates/") + k12r.package,
        QStringLiteral("/Help/") + k12r.guide };
    const QStringList resources { p38q.packageResource(), p38q.guideResource(), k12r.packageResource(), k12r.guideResource() };
    const QStringList targets { p38q.packageTarget(), p38q.guideTarget(), k12r.packageTarget(), k12r.guideTarget() };
    for (const QString& file : installed) {
        const QString path = prefix.installationFolder() + file;
        QVERIFY(WinePrefix::writeFile(path, "an earlier version of " + file.toLatin1()));
        // Read-only for everyone, so a Continue has to replace files that their owner cannot
        // write.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    // Both plates are already listed, so registration adds nothing: the log shows the ini
    // unchanged before and after.
    const QByteArray registered = iniWith({ p38q, k12r });
    QVERIFY(prefix.writeIni(registered));

    WizardDriver wizard;
    QVERIFY(wizard.load());
    RunRecorder recorder(wizard);
    goToSelection(wizard);
    if (QTest::currentTestFailed())
        return;
    import(wizard, recorder, { p38q, k12r }, defaultFolder);
    if (QTest::currentTestFailed())
        return;

    QQuickItem* page = wizard.currentPage();
    QQuickItem* overlay = wizard.item(QStringLiteral("overWriteWarning"));
    // One question per file, in queue order; the next one comes only after the previous answer.
    for (int index = 0; index < answers.size(); ++index) {
        const QString target = targets.at(index);
        QTRY_VERIFY2(overlay->isVisible(), qPrintable(QStringLiteral("no question for ") + target));
        // The stack takes no clicks while it still slides the page in.
        QVERIFY(wizard.waitUntilSettled());
        // The question comes up on the file it is about, e.g. the second file at 2 / 5 with bar
        // 0.2.
        QCOMPARE(shownProgress(wizard), progress(target, index + 1, 5));
        // The question's overlay covers the whole page from its top-left corner while it is shown.
        QCOMPARE(overlay->size(), page->size());
        QCOMPARE(overlay->position(), QPointF(0, 0));
        // Packages get the longer warning about custom loading protocols; guides get the short
        // "overwrite?".
        const QString question = target.endsWith(QStringLiteral(".PlateDefinition"))
            ? QStringLiteral("An existing file name already exists for ") + target
                + QStringLiteral(", overwriting may cause any custom loading protocols to be deleted. Would you like to continue or skip?")
            : QStringLiteral("An existing file name already exists for ") + target + QStringLiteral(", overwrite?");
        QCOMPARE(wizard.text(QStringLiteral("errorText")), question);

        const bool overwrite = answers.at(index) == QLatin1Char('c');
        QVERIFY(WizardDriver::answer(wizard.item(overwrite ? QStringLiteral("acceptButton") : QStringLiteral("revertButton"))));
        QVERIFY2(!overlay->isVisible(), "the question stayed on screen after the answer");
        // Hidden, the overlay also shrinks to no size.
        QCOMPARE(overlay->size(), QSizeF(0, 0));
        // A kept file counts as done just like a copied one.
        QCOMPARE(shownProgress(wizard), progress(index + 1 < targets.size() ? targets.at(index + 1) : finalizing, index + 2, 5));
    }
    QVERIFY(wizard.waitForDocument(QStringLiteral("FinishPage.qml"), 20000));
    // Here the first frame is at 1 / 5 with the question open, unlike a clean install whose first
    // frame is at 2 / 5.
    QCOMPARE(recorder.firstFrame, progress(targets.first(), 1, 5) + QStringLiteral(" | asking"));

    for (int index = 0; index < installed.size(); ++index) {
        const QByteArray bytes = WinePrefix::readFile(prefix.installationFolder() + installed.at(index));
        // A Continue leaves the bundled file; a Skip leaves the earlier bytes written above.
        if (answers.at(index) == QLatin1Char('c'))
            QVERIFY2(bytes == resource(resources.at(index)), qPrintable(installed.at(index) + QStringLiteral(" was not overwritten")));
        else
            QVERIFY2(bytes == "an earlier version of " + installed.at(index).toLatin1(), qPrintable(installed.at(index) + QStringLiteral(" was touched")));
    }
    QCOMPARE(prefix.readIni(), registered);
    QCOMPARE(wizard.logLinesAfterOpening(),
        linesOf(queueEntries({ p38q, k12r }, defaultFolder) + copyEntries(answers, 5) + registrationEntries(registered, registered)));
    finishEndsTheProgram(wizard);
}

void TestWizard::doubleClickAnswersOnlyTheQuestionItWasMeantFor_data()
{
    // The button receives both clicks of the double click.
    QTest::addColumn<QString>("button");

    QTest::newRow("double click on Continue") << QStringLiteral("acceptButton");
    QTest::newRow("double click on Skip") << QStringLiteral("revertButton");
}

void TestWizard::doubleClickAnswersOnlyTheQuestionItWasMeantFor()
{
    QFETCH(QString, button);

    // Only p38q's files exist, so two questions come one after the other and k12r's files are
    // copied new.
    const EarlierFirstPlate earlier;
    QVERIFY(earlier.written);
    const QString& package = earlier.package;
    const QString& guide = earlier.guide;

    WizardDriver wizard;
    QVERIFY(wizard.load());
    RunRecorder recorder(wizard);
    QQuickItem* overlay = importUntilAsked(wizard, recorder);
    if (!overlay)
        return;

    QVERIFY(WizardDriver::answer(wizard.item(button)));
    QElapsedTimer sinceFirstClick;
    sinceFirstClick.start();
    // The guide's question takes the package's place 300 ms later; the double click's second
    // click lands on it 380 ms after the first, well inside the double-click interval.
    QTRY_VERIFY_WITH_TIMEOUT(overlay->isVisible(), 5000);
    QCOMPARE(wizard.text(QStringLiteral("errorText")),
        QStringLiteral("An existing file name already exists for ") + p38q.guideTarget() + QStringLiteral(", overwrite?"));
    // qMax keeps the wait at zero if 380 ms have already passed since the first click.
    QTest::qWait(qMax<qint64>(0, 380 - sinceFirstClick.elapsed()));
    QVERIFY(WizardDriver::click(wizard.item(button)));
    // Long enough for a wrongly taken answer to have hidden the question and moved the engine on.
    QTest::qWait(500);
    QVERIFY2(overlay->isVisible(), "a click meant for the question before answered this one");
    // The engine is still at the second operation, the guide is untouched and only one
    // shouldOverwrite was logged, that of the package.
    QCOMPARE(wizard.operations()->currentOperation(), 1);
    QCOMPARE(WinePrefix::readFile(guide), QByteArray("an earlier guide"));
    QCOMPARE(recorder.engineCalls.filter(QStringLiteral("shouldOverwrite")).size(), 1);

    // Answered on purpose, the question goes as any other.
    QVERIFY(WizardDriver::answer(wizard.item(QStringLiteral("revertButton"))));
    QVERIFY(!overlay->isVisible());
    QVERIFY(wizard.waitForDocument(QStringLiteral("FinishPage.qml"), 20000));
    const bool overwritten = button == QLatin1String("acceptButton");
    QCOMPARE(WinePrefix::readFile(package), overwritten ? resource(p38q.packageResource()) : QByteArray("an earlier package"));
    QCOMPARE(WinePrefix::readFile(guide), QByteArray("an earlier guide"));
    QCOMPARE(wizard.logLinesAfterOpening(),
        linesOf(queueEntries({ p38q, k12r }, defaultFolder) + copyEntries(overwritten ? QStringLiteral("csnn") : QStringLiteral("ssnn"), 5)
            + registrationEntries(iniBefore, iniWith({ p38q, k12r }))));
}

void TestWizard::clickBurstAnswersOnlyTheQuestionItWasMeantFor_data()
{
    // The button receives every click of the burst and the deliberate answer after it.
    QTest::addColumn<QString>("button");

    QTest::newRow("burst on Continue") << QStringLiteral("acceptButton");
    QTest::newRow("burst on Skip") << QStringLiteral("revertButton");
}

// A person who clicks on and on, each click within a double click of the one before, answers the
// first question only, however long the burst lasts after the next one came up.
void TestWizard::clickBurstAnswersOnlyTheQuestionItWasMeantFor()
{
    QFETCH(QString, button);

    const EarlierFirstPlate earlier;
    QVERIFY(earlier.written);
    const QString& package = earlier.package;
    const QString& guide = earlier.guide;

    WizardDriver wizard;
    QVERIFY(wizard.load());
    RunRecorder recorder(wizard);
    QQuickItem* overlay = importUntilAsked(wizard, recorder);
    if (!overlay)
        return;
    // The platform's double-click interval, so the burst stays inside it on any system.
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // Half an interval apart, so that a slow frame cannot stretch a gap past a double click.
    const int gap = interval / 2;

    QVERIFY(WizardDriver::answer(wizard.item(button)));
    QTRY_VERIFY_WITH_TIMEOUT(overlay->isVisible(), 5000);
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    QCOMPARE(wizard.text(QStringLiteral("errorText")),
        QStringLiteral("An existing file name already exists for ") + p38q.guideTarget() + QStringLiteral(", overwrite?"));
    // The burst goes on for three intervals after the guide's question came up: counted from
    // its appearance alone, every click from the end of the first interval on would answer it.
    QElapsedTimer sinceClick;
    // Clicks go on until three intervals have passed since the guide's question appeared; the
    // first click has no predecessor and goes at once.
    for (int click = 1; sinceAsked.elapsed() < 3 * interval; ++click) {
        if (sinceClick.isValid()) {
            // Waits the rest of the gap from the previous click; a delay past a whole interval
            // fails the test rather than counting as a burst.
            QTest::qWait(int(qMax<qint64>(0, gap - sinceClick.elapsed())));
            QVERIFY2(sinceClick.elapsed() < interval, "the clicks came further apart than a double click");
        }
        QVERIFY(WizardDriver::click(wizard.item(button)));
        sinceClick.start();
        // Every click of the burst must leave the question on screen.
        QVERIFY2(overlay->isVisible(), qPrintable(QStringLiteral("click %1 of the burst answered the question").arg(click)));
    }
    // The engine is still on the second operation with one shouldOverwrite logged, as after the
    // double click.
    QCOMPARE(wizard.operations()->currentOperation(), 1);
    QCOMPARE(WinePrefix::readFile(guide), QByteArray("an earlier guide"));
    QCOMPARE(recorder.engineCalls.filter(QStringLiteral("shouldOverwrite")).size(), 1);

    // After a pause the same button answers the question it now shows.
    QVERIFY(WizardDriver::answer(wizard.item(button)));
    QVERIFY2(!overlay->isVisible(), "a deliberate answer after the burst was ignored");
    QVERIFY(wizard.waitForDocument(QStringLiteral("FinishPage.qml"), 20000));
    const bool overwritten = button == QLatin1String("acceptButton");
    QCOMPARE(WinePrefix::readFile(package), overwritten ? resource(p38q.packageResource()) : QByteArray("an earlier package"));
    // The same button answered the guide's question, so both files end alike: replaced with
    // Continue, kept with Skip.
    QCOMPARE(WinePrefix::readFile(guide), overwritten ? resource(p38q.guideResource()) : QByteArray("an earlier guide"));
    QCOMPARE(wizard.logLinesAfterOpening(),
        linesOf(queueEntries({ p38q, k12r }, defaultFolder) + copyEntries(overwritten ? QStringLiteral("ccnn") : QStringLiteral("ssnn"), 5)
            + registrationEntries(iniBefore, iniWith({ p38q, k12r }))));
}

// The system clock set back while a question waits changes nothing for the user, who waits as
// usual and answers.
void TestWizard::answerTakenAfterTheWallClockStepsBack()
{
    // Only p38q's package exists, so exactly one question comes and the other three files are
    // copied new ("cnnn").
    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni(iniBefore));
    const QString package = prefix.installationFolder() + QStringLiteral("/Plates/") + p38q.package;
    QVERIFY(WinePrefix::writeFile(package, "an earlier package"));

    WizardDriver wizard;
    QVERIFY(wizard.load());
    RunRecorder recorder(wizard);
    QQuickItem* overlay = importUntilAsked(wizard, recorder);
    if (!overlay)
        return;

    WallClock::Scope wallClock;
    const qint64 hour = 60 * 60 * 1000;
    const QString now = QStringLiteral("Date.now()");
    // Date.now() is read in the wizard's own QML engine, before and after the step back.
    const double before = wizard.engine().evaluate(now).toNumber();
    WallClock::stepBack(hour);
    const double after = wizard.engine().evaluate(now).toNumber();
    // The wizard's own engine reads the stepped clock, or this test would prove nothing.
    QVERIFY2(
        before - after > hour - 10000 && before - after < hour + 10000, qPrintable(QStringLiteral("Date.now() went from %1 to %2").arg(before).arg(after)));

    // The answer is given after the step back and must still hide the question and let the run
    // finish.
    QVERIFY(WizardDriver::answer(wizard.item(QStringLiteral("acceptButton"))));
    QVERIFY2(!overlay->isVisible(), "the answer was ignored once the clock had been set back");
    QVERIFY(wizard.waitForDocument(QStringLiteral("FinishPage.qml"), 20000));
    QCOMPARE(WinePrefix::readFile(package), resource(p38q.packageResource()));
    QCOMPARE(wizard.logLinesAfterOpening(),
        linesOf(
            queueEntries({ p38q, k12r }, defaultFolder) + copyEntries(QStringLiteral("cnnn"), 5) + registrationEntries(iniBefore, iniWith({ p38q, k12r }))));
}

void TestWizard::folderChosenInTheDialog_data()
{
    // steps are played in order: choose a folder in the dialog, answer the question with Continue
    // or Revert, or cancel the dialog. folder is relative to the prefix.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("installsIntoChosen");
    QTest::addColumn<QString>("folder");

    const QString other = QStringLiteral("Data/Other Inst");
    QTest::newRow("chosen, then Continue: the import goes there") << QStringList { QStringLiteral("choose"), QStringLiteral("continue") } << true << other;
    QTest::newRow("chosen, Continue, chosen again, then Revert: back to the default")
        << QStringList { QStringLiteral("choose"), QStringLiteral("continue"), QStringLiteral("choose"), QStringLiteral("revert") } << false << other;
    QTest::newRow("chosen twice, Change clicked under the open question, then Continue")
        << QStringList { QStringLiteral("choose"), QStringLiteral("choose"), QStringLiteral("continue") } << true << other;
    // Next is pressed with the question still open, so the engine keeps the default folder and the
    // import goes there.
    QTest::newRow("chosen, then Next under the open question: the engine's folder holds") << QStringList { QStringLiteral("choose") } << false << other;
    QTest::newRow("dialog cancelled: nothing changes") << QStringList { QStringLiteral("cancel") } << false << other;
    // Names that a file URL spells with escapes, and one that looks like an escape itself.
    QTest::newRow("a name with '#', '%' and '?' is found as it was chosen")
        << QStringList { QStringLiteral("choose"), QStringLiteral("continue") } << true << QStringLiteral("Data/Lab #2 100%/Why? %41");
}

void TestWizard::folderChosenInTheDialog()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, installsIntoChosen);
    QFETCH(QString, folder);

    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(prefix.writeIni(iniBefore));
    // The chosen folder gets Plates and Help folders of its own, so copies into it succeed.
    const QString chosen = prefix.makeFolder(folder);
    prefix.makeFolder(folder + QStringLiteral("/Plates"));
    prefix.makeFolder(folder + QStringLiteral("/Help"));
    // fromLocalFile(...).toString() writes '#', '%' and '?' as escapes, so the logged original
    // differs from the path for the last row.
    const QString chosenUrl = QUrl::fromLocalFile(chosen).toString();
    // The dialog's URL in Windows form: the folder's own name, "file:///" dropped (and with it
    // the leading "/" of a Linux path), "/" turned into "\".
    QVERIFY(chosen.startsWith(QLatin1Char('/')));
    // e.g. a chosen path "/tmp/x/Data/Other Inst" is shown as "tmp\x\Data\Other Inst".
    const QString chosenShown = chosen.mid(1).replace(QLatin1Char('/'), QLatin1Char('\\'));

    WizardDriver wizard;
    QVERIFY(wizard.load());
    RunRecorder recorder(wizard);
    QQuickItem* page = wizard.currentPage();
    QQuickItem* pathField = wizard.item(QStringLiteral("installationPathTextField"));
    QQuickItem* overlay = wizard.item(QStringLiteral("pathChangeWarning"));

    QStringList expectedLog;
    // The folder the engine should hold: only Continue and Revert change it.
    QString engineFolder = defaultFolder;
    for (const QString& step : steps) {
        if (step == QLatin1String("choose")) {
            chooseFolder(wizard, chosen);
            if (QTest::currentTestFailed())
                return;
            // Choosing logs the dialog's URL and its Windows form and shows that form in the
            // field, while the engine keeps its folder until the question is answered.
            expectedLog << pathifyEntry(chosenUrl, chosenShown);
            QCOMPARE(pathField->property("text").toString(), chosenShown);
            QVERIFY(overlay->isVisible());
            QCOMPARE(overlay->size(), page->size());
            QVERIFY(WizardDriver::isShown(wizard.item(QStringLiteral("acceptButton"))));
            QVERIFY(WizardDriver::isShown(wizard.item(QStringLiteral("revertButton"))));
        } else if (step == QLatin1String("continue")) {
            QVERIFY(WizardDriver::click(wizard.item(QStringLiteral("acceptButton"))));
            // Continue converts the shown form again, so original and result are the same text.
            expectedLog << pathifyEntry(chosenShown, chosenShown);
            engineFolder = chosenShown;
            QCOMPARE(pathField->property("text").toString(), chosenShown);
        } else if (step == QLatin1String("revert")) {
            QVERIFY(WizardDriver::click(wizard.item(QStringLiteral("revertButton"))));
            // Revert sets the default folder back in the field and in the engine.
            expectedLog << pathifyEntry(defaultFolder, defaultFolder);
            engineFolder = defaultFolder;
            QCOMPARE(pathField->property("text").toString(), defaultFolder);
        } else if (step == QLatin1String("cancel")) {
            cancelFolderDialog(wizard);
            if (QTest::currentTestFailed())
                return;
            // A cancelled dialog logs nothing and leaves the field at the default.
            QCOMPARE(pathField->property("text").toString(), defaultFolder);
        }
        QCOMPARE(wizard.installation()->currentInstallationPath(), engineFolder);
        // After any step but choose the question is hidden and has no size.
        if (step != QLatin1String("choose")) {
            QVERIFY(!overlay->isVisible());
            QCOMPARE(overlay->size(), QSizeF(0, 0));
        }
        // The log is compared after every step, so each entry is tied to the step that made it.
        QCOMPARE(wizard.logLinesAfterOpening(), linesOf(expectedLog));
    }

    goToSelection(wizard);
    if (QTest::currentTestFailed())
        return;
    import(wizard, recorder, { p38q, k12r }, engineFolder);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(wizard.waitForDocument(QStringLiteral("FinishPage.qml"), 20000));
    // The files end up in exactly one of the two folders: the chosen one or the prefix's default
    // installation folder.
    checkInstalled(chosen, installsIntoChosen ? QList<Plate> { p38q, k12r } : QList<Plate>());
    checkInstalled(prefix.installationFolder(), installsIntoChosen ? QList<Plate>() : QList<Plate> { p38q, k12r });
    QCOMPARE(wizard.logLinesAfterOpening(),
        linesOf(expectedLog + queueEntries({ p38q, k12r }, engineFolder) + copyEntries(QStringLiteral("nnnn"), 5)
            + registrationEntries(iniBefore, iniWith({ p38q, k12r }))));
}

void TestWizard::backShowsTheFolderPageAsItWasLeft()
{
    WinePrefix prefix;
    QVERIFY(prefix.isValid());
    // A folder is chosen but its question is never answered, so the engine keeps the default
    // throughout.
    const QString chosen = prefix.makeFolder(QStringLiteral("Elsewhere"));
    WizardDriver wizard;
    QVERIFY(wizard.load());
    QQuickItem* folderPage = wizard.currentPage();
    chooseFolder(wizard, chosen);
    if (QTest::currentTestFailed())
        return;
    const QString shown = wizard.text(QStringLiteral("installationPathTextField"));

    goToSelection(wizard);
    if (QTest::currentTestFailed())
        return;
    // Unchecks p38q so that the next selection page's check for two checked boxes shows whether it
    // is a new page.
    QVERIFY(WizardDriver::click(plateCheckBox(wizard, p38q)));
    QVERIFY(WizardDriver::click(WizardDriver::itemWithText(wizard.currentPage(), QStringLiteral("Back"))));
    QVERIFY(wizard.waitForDocument(QStringLiteral("IntroPage.qml")));
    // Back returns to the very page object that was left, with the stack down to that one page.
    QCOMPARE(wizard.currentPage(), folderPage);
    QCOMPARE(wizard.pages().size(), 1);
    QCOMPARE(wizard.text(QStringLiteral("installationPathTextField")), shown);
    QQuickItem* overlay = wizard.item(QStringLiteral("pathChangeWarning"));
    // The unanswered question is still over the page, covering it, as it was when the page was
    // left.
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->size(), folderPage->size());

    // A new selection page, both plates checked again; the engine was given nothing.
    goToSelection(wizard);
    if (QTest::currentTestFailed())
        return;
    // No import was started, so the engine has no operations and still holds the default folder.
    QCOMPARE(wizard.operations()->totalOperations(), 0);
    QCOMPARE(wizard.installation()->currentInstallationPath(), defaultFolder);
    // The only log entry is the one from choosing the folder.
    QCOMPARE(wizard.logLinesAfterOpening(), linesOf({ pathifyEntry(QUrl::fromLocalFile(chosen).toString(), shown) }));
}

// QTEST_MAIN creates the application object whose event loop finishEndsTheProgram runs and calls
// each test slot.
QTEST_MAIN(TestWizard)
#include "tst_wizard.moc"
