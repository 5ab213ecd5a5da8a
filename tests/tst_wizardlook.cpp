/*
 * Drives the real wizard through WizardDriver and checks each page's geometry, colours and fonts
 * against its layout rules, saving a PNG of every state it reaches. Each case builds its own
 * WinePrefix and WizardDriver, so it starts from a fresh working directory and a fresh engine, and
 * both are torn down when the function returns. Positions are compared as scene rectangles from
 * sceneRect, so nesting never changes the coordinates being checked. Pages are reached by clicking
 * as a user would. After each click, waitForDocument makes sure measurements only run once the
 * stack has stopped moving.
 */
#include "tessmarintypes.h"
#include "tst_wizarddriver.h"
#include "wineprefix.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// How the wizard looks: every page of the real documents, measured against its layout and
// rendered to PNG. The pictures go to $WIZARD_SCREENSHOT_DIR when it is set (see
// scripts/screenshot-pages.sh), else to a temporary folder that is thrown away.
namespace {
// A null item maps to a rectangle at -1,-1 of size -1, which no expected rectangle here equals, so
// a missing id turns into a failed comparison instead of a dereference in this helper.
QRectF sceneRect(const QQuickItem* item) { return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF(-1, -1, -1, -1); }

// Null when the id is absent, is declared more than once in the scope's own document, or names an
// object that is not an item, since objectById only answers a unique match.
QQuickItem* byId(QObject* scope, const char* id) { return qobject_cast<QQuickItem*>(WizardDriver::objectById(scope, QString::fromLatin1(id))); }

// Centring anchors put an item on whole pixels, so a centre may lie half a pixel off.
bool centredOn(qreal actual, qreal expected) { return qAbs(actual - expected) <= 0.5; }

// A null item, or one without a color property, yields an invalid QColor, which compares unequal
// to every colour these tests expect.
QColor colorOf(const QObject* item) { return item ? item->property("color").value<QColor>() : QColor(); }

// A page's texts that are its own, not the labels inside its buttons.
QList<QQuickItem*> pageTexts(QQuickItem* page)
{
    // Walks every text item below the page in tree order and keeps those whose QObject parent is
    // the page itself; the first entry is therefore the first such text met by the walk.
    QList<QQuickItem*> texts;
    for (QObject* object : WizardDriver::objectsOfType(page, "QQuickText")) {
        if (object->parent() == page)
            texts << qobject_cast<QQuickItem*>(object);
    }
    return texts;
}

QQuickItem* pageButton(QQuickItem* page)
{
    // Class names of QML-defined types carry a _QMLTYPE suffix, so this prefix matches Button
    // instances whatever number follows; the first one parented directly to the page wins, null if
    // none.
    for (QObject* object : WizardDriver::objectsOfType(page, "Button_QMLTYPE")) {
        if (object->parent() == page)
            return qobject_cast<QQuickItem*>(object);
    }
    return nullptr;
}

// Written into the prefix by progressPage and by the endPages rows that set withIni; every such
// case writes the same bytes.
const QByteArray ini = "[General]\r\nPlateNames=,A12B-01 - VESK Old Plate/Quarnel/A12B-01-0100.PlateDefinition\r\n";
} // namespace

// Each private slot is a QtTest case run in declaration order; save and checkOverlay are plain
// members, so QtTest does not run them as cases.
class TestWizardLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindowFollowsItsSize_data();
    void mainWindowFollowsItsSize();
    void folderPage();
    void selectionPage();
    void progressPage();
    void endPages_data();
    void endPages();

private:
    void save(QQuickWindow* window, const QString& name);
    void checkOverlay(QQuickItem* page, QQuickItem* overlay, const QImage& picture);

    // Fallback picture folder; it lives as long as the test object, so save can write into it from
    // any case.
    QTemporaryDir m_scratch;
    // Set once in initTestCase, before any case saves a picture.
    QString m_pictures;
};

// The application's QML types must be registered before any engine loads main.qml, and the folder
// must exist because QImage::save does not create directories.
void TestWizardLook::initTestCase()
{
    registerTessmarinTypes();
    m_pictures = qEnvironmentVariable("WIZARD_SCREENSHOT_DIR", m_scratch.path());
    QVERIFY(QDir().mkpath(m_pictures));
}

// Fails the current case, naming the path, when the grab timed out and gave a null image or when
// the file cannot be written.
void TestWizardLook::save(QQuickWindow* window, const QString& name)
{
    const QString path = QDir(m_pictures).filePath(name + QStringLiteral(".png"));
    QVERIFY2(WizardDriver::picture(window).save(path), qPrintable(path));
}

// The first row keeps the opening size, so it checks the layout without a resize; the other two
// grow both dimensions or shrink only the width.
void TestWizardLook::mainWindowFollowsItsSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("as it opens") << QSize(640, 375);
    QTest::newRow("enlarged") << QSize(960, 560);
    QTest::newRow("narrowed") << QSize(480, 375);
}

// Every row first checks the opening size, then resizes and polls until the content item has the
// new size, because the resize reaches it only after event processing.
void TestWizardLook::mainWindowFollowsItsSize()
{
    QFETCH(QSize, size);
    WinePrefix prefix;
    WizardDriver wizard;
    QVERIFY(wizard.load());
    QQuickWindow* window = wizard.window();
    QCOMPARE(window->size(), QSize(640, 375));
    QCOMPARE(window->title(), QStringLiteral("Bravilon VESK2 Plate Importer"));
    window->resize(size);
    QTRY_COMPARE(window->contentItem()->size(), QSizeF(size));

    QQuickItem* bg = byId(window, "bg");
    QCOMPARE(sceneRect(bg), QRectF(QPointF(0, 0), QSizeF(size)));
    QCOMPARE(colorOf(bg), QColor(QStringLiteral("#222222")));

    // The logo keeps a sixth of the width and its own proportions (472 by 226).
    QQuickItem* logo = byId(window, "wevixLogo");
    // Status 1 is Image.Ready; before that the image's size, and so the derived height, is not
    // final.
    QTRY_COMPARE(logo->property("status").toInt(), 1);
    const QRectF logoRect = sceneRect(logo);
    QCOMPARE(logoRect.topLeft(), QPointF(20, 40));
    // At 640 wide the logo is 106.67 wide and 106.67 × 226 / 472 ≈ 51.07 high; QCOMPARE on qreal
    // is a fuzzy comparison, so such fractions still match.
    QCOMPARE(logoRect.width(), size.width() / 6.0);
    QCOMPARE(logoRect.height(), logoRect.width() * 226 / 472);

    QQuickItem* title = byId(window, "appTitleText");
    const QRectF titleRect = sceneRect(title);
    // The title runs from 20 right of the logo to 20 inside the window's right edge, with the
    // logo's height.
    QCOMPARE(titleRect.left(), logoRect.right() + 20);
    QCOMPARE(titleRect.right(), size.width() - 20.0);
    QVERIFY(centredOn(titleRect.center().y(), logoRect.center().y()));
    QCOMPARE(titleRect.height(), logoRect.height());
    QCOMPARE(colorOf(title), QColor(QStringLiteral("#A5B522")));
    QCOMPARE(title->property("font").value<QFont>().pixelSize(), 26);
    QCOMPARE(title->property("textFormat").toInt(), int(Qt::RichText));

    QQuickItem* date = byId(window, "updateText");
    // The date line starts at the title's bottom left corner.
    QCOMPARE(sceneRect(date).topLeft(), QPointF(titleRect.left(), titleRect.bottom()));
    QCOMPARE(date->property("text").toString(), QStringLiteral("Last Updated on 06-09-2018"));
    QCOMPARE(colorOf(date), QColor(QStringLiteral("#A5B522")));

    // The page stack: 15 inside the window and 15 below the date line, and the page fills it.
    const QRectF stackRect = sceneRect(wizard.stackView());
    // At 640 by 375 the stack spans x 15 to 625 and runs from 15 below the date's bottom down to y
    // 360.
    QCOMPARE(stackRect, QRectF(QPointF(15, sceneRect(date).bottom() + 15), QPointF(size.width() - 15, size.height() - 15)));
    // Polled, since the page's geometry can settle only after further event processing.
    QTRY_COMPARE(sceneRect(wizard.currentPage()), stackRect);

    // The grab must have the logical size, and corner pixels sampled 2 and 3 in must show the
    // window's background colour.
    const QImage picture = WizardDriver::picture(window);
    QCOMPARE(picture.size(), size);
    QCOMPARE(QColor(picture.pixel(2, 2)), QColor(QStringLiteral("#222222")));
    QCOMPARE(QColor(picture.pixel(size.width() - 3, size.height() - 3)), QColor(QStringLiteral("#222222")));
    // For example "01-window-960x560" for the enlarged row.
    save(window, QStringLiteral("01-window-%1x%2").arg(size.width()).arg(size.height()));
}

// The dimming overlay covers the page, its box sits in the middle at two thirds of its size, and
// the two buttons stand in the box's bottom right corner.
void TestWizardLook::checkOverlay(QQuickItem* page, QQuickItem* overlay, const QImage& picture)
{
    // For a page 600 by 240, the box is 400 by 160 with a 100 by 40 margin around it, and each
    // button is 80 wide: accept ends 15 inside the box's right edge, revert ends 15 left of
    // accept.
    const QRectF pageRect = sceneRect(page);
    QCOMPARE(sceneRect(overlay), pageRect);
    const QRectF box = sceneRect(byId(overlay, "dialogBox"));
    QVERIFY(centredOn(box.center().x(), pageRect.center().x()));
    QVERIFY(centredOn(box.center().y(), pageRect.center().y()));
    QCOMPARE(box.size(), pageRect.size() / 1.5);
    QQuickItem* message = byId(overlay, "errorText");
    QCOMPARE(sceneRect(message).top(), box.top() + 20);
    QCOMPARE(sceneRect(message).width(), box.width());
    QVERIFY(centredOn(sceneRect(message).center().x(), box.center().x()));
    // The question must wrap onto at least two lines and its text must not run past the box.
    QVERIFY2(message->property("lineCount").toInt() >= 2, "the question does not wrap");
    QVERIFY(message->property("contentWidth").toReal() <= box.width());
    const QRectF accept = sceneRect(byId(overlay, "acceptButton"));
    const QRectF revert = sceneRect(byId(overlay, "revertButton"));
    QCOMPARE(accept.width(), box.width() / 5);
    QCOMPARE(accept.right(), box.right() - 15);
    QCOMPARE(accept.bottom(), box.bottom() - 15);
    QCOMPARE(revert.width(), box.width() / 5);
    QCOMPARE(revert.right(), accept.left() - 15);
    QCOMPARE(revert.bottom(), box.bottom() - 15);
    // Black at half opacity over the window's #222222, and the box's own colour.
    const QPoint dimmed = pageRect.topLeft().toPoint() + QPoint(2, 2);
    QCOMPARE(QColor(picture.pixel(dimmed)), QColor(QStringLiteral("#111111")));
    QCOMPARE(QColor(picture.pixel(box.topLeft().toPoint() + QPoint(3, 3))), QColor(QStringLiteral("#3d3d3d")));
}

// Measures the folder page as it opens, then uses the real folder dialog; accepting a folder made
// inside the prefix must bring up the overlay, which is then measured and pictured.
void TestWizardLook::folderPage()
{
    WinePrefix prefix;
    WizardDriver wizard;
    QVERIFY(wizard.load());
    QQuickItem* page = wizard.currentPage();
    const QRectF pageRect = sceneRect(page);

    QQuickItem* intro = byId(page, "line1Text");
    QQuickItem* label = byId(page, "installationPathLabel");
    QQuickItem* field = byId(page, "installationPathTextField");
    QQuickItem* warning = byId(page, "warningLabel");
    QQuickItem* change = byId(page, "changeInstallationPathButton");
    QQuickItem* next = byId(page, "nextButton");
    // The introduction is inset 20 on both sides and 10 from the top; its height is taken from the
    // item, since it depends on wrapping.
    QCOMPARE(sceneRect(intro), QRectF(pageRect.left() + 20, pageRect.top() + 10, pageRect.width() - 40, intro->height()));
    QVERIFY2(intro->property("lineCount").toInt() >= 2, "the introduction does not wrap");
    QCOMPARE(colorOf(intro), QColor(Qt::white));
    QCOMPARE(intro->property("font").value<QFont>().pixelSize(), 14);
    QCOMPARE(sceneRect(label).top(), sceneRect(intro).bottom() + 20);
    QCOMPARE(sceneRect(label).left(), sceneRect(field).left());
    QCOMPARE(colorOf(label), QColor(Qt::white));
    QCOMPARE(sceneRect(field).top(), sceneRect(label).bottom() + 10);
    QCOMPARE(sceneRect(field).left(), pageRect.left() + 10);
    QCOMPARE(sceneRect(field).right(), sceneRect(change).left() - 10);
    QCOMPARE(sceneRect(warning).top(), sceneRect(field).bottom() + 5);
    QCOMPARE(sceneRect(warning).left(), sceneRect(field).left());
    QCOMPARE(colorOf(warning), QColor(QStringLiteral("indianred")));
    // Buttons take a fifth of two thirds of the page width, the same rule as the overlay's
    // buttons: 80 for a 600 wide page.
    QCOMPARE(sceneRect(change).width(), pageRect.width() / 1.5 / 5);
    QCOMPARE(sceneRect(change).height(), sceneRect(field).height());
    QVERIFY(centredOn(sceneRect(change).center().y(), sceneRect(field).center().y()));
    QCOMPARE(sceneRect(change).right(), pageRect.right() - 10);
    QCOMPARE(sceneRect(next).width(), pageRect.width() / 1.5 / 5);
    QCOMPARE(sceneRect(next).bottomRight(), pageRect.bottomRight() - QPointF(10, 10));
    QQuickItem* overlay = byId(page, "pathChangeWarning");
    // While hidden the overlay has no size; it gets one only when shown, which the resize check at
    // the end relies on.
    QVERIFY(!overlay->isVisible());
    QCOMPARE(overlay->size(), QSizeF(0, 0));
    save(wizard.window(), QStringLiteral("02-folder-page"));

    QQuickWindow* dialog = wizard.openFolderDialog();
    QVERIFY(dialog);
    save(dialog, QStringLiteral("03-folder-dialog"));
    // makeFolder creates the folder inside the prefix, so the dialog can list it before the path
    // is typed.
    QVERIFY(wizard.acceptFolder(dialog, prefix.makeFolder(QStringLiteral("Data/Inst"))));
    QVERIFY(overlay->isVisible());
    checkOverlay(page, overlay, WizardDriver::picture(wizard.window()));
    save(wizard.window(), QStringLiteral("04-folder-page-question"));

    // Once shown, the overlay keeps its size when the window grows.
    const QSizeF shownSize = overlay->size();
    // Grows the window after the question is up to prove the overlay keeps the size it had when
    // shown.
    wizard.window()->resize(800, 480);
    QTRY_COMPARE(wizard.window()->contentItem()->size(), QSizeF(800, 480));
    QCOMPARE(overlay->size(), shownSize);
    QCOMPARE(sceneRect(byId(overlay, "dialogBox")).size(), shownSize / 1.5);
}

// Reached by clicking Next on the folder page; with the default prefix the list must show two
// plates, both checked.
void TestWizardLook::selectionPage()
{
    WinePrefix prefix;
    WizardDriver wizard;
    QVERIFY(wizard.load());
    QVERIFY(WizardDriver::click(wizard.item(QStringLiteral("nextButton"))));
    QVERIFY(wizard.waitForDocument(QStringLiteral("ImportSelectionPage.qml")));
    QQuickItem* page = wizard.currentPage();
    const QRectF pageRect = sceneRect(page);

    QQuickItem* label = byId(page, "foundPlateDefinitionsLabel");
    QQuickItem* background = byId(page, "listviewbg");
    QQuickItem* list = byId(page, "listview");
    QQuickItem* back = byId(page, "backButton");
    QQuickItem* go = byId(page, "goButton");
    QCOMPARE(label->property("text").toString(), QStringLiteral("Plates to add:"));
    QCOMPARE(colorOf(label), QColor(Qt::white));
    QCOMPARE(sceneRect(label).top(), pageRect.top() + 15);
    QVERIFY(centredOn(sceneRect(label).center().x(), sceneRect(list).center().x()));
    QCOMPARE(sceneRect(background).top(), sceneRect(label).bottom());
    QCOMPARE(sceneRect(background).bottom(), sceneRect(go).top() - 10);
    QCOMPARE(sceneRect(background).width(), pageRect.width() / 2);
    QVERIFY(centredOn(sceneRect(background).center().x(), pageRect.center().x()));
    QCOMPARE(colorOf(background), QColor(QStringLiteral("#494949")));
    QCOMPARE(sceneRect(list), sceneRect(background));
    QVERIFY(list->clip());
    QCOMPARE(sceneRect(back).bottomLeft(), pageRect.bottomLeft() + QPointF(10, -10));
    QCOMPARE(sceneRect(back).width(), pageRect.width() / 1.5 / 5);
    QCOMPARE(sceneRect(go).bottomRight(), pageRect.bottomRight() - QPointF(10, 10));
    QCOMPARE(sceneRect(go).width(), pageRect.width() / 1.5 / 5);

    // Two rows, 10 below the list's top and 20 apart, each a check box and its name.
    const QList<QObject*> boxes = WizardDriver::objectsById(page, QStringLiteral("checkBox"));
    // Each delegate carries its own checkBox, so the id occurs once per row; objectById would give
    // null here because the id is not unique.
    QCOMPARE(boxes.size(), 2);
    QList<QQuickItem*> rows;
    for (QObject* box : boxes)
        rows << qobject_cast<QQuickItem*>(box)->parentItem();
    // Tree order need not follow the screen, so rows are sorted by their top edge before names are
    // matched.
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return sceneRect(a).top() < sceneRect(b).top(); });
    const QStringList names { QStringLiteral("P38Q-02 - VESK Pad Trap Plate 4um"), QStringLiteral("K12R-07 - VESK Pad Trap Plate 12um") };
    for (int index = 0; index < rows.size(); ++index) {
        QQuickItem* row = rows.at(index);
        // Rows are 20 high on a 40 step: the second row starts at the list's top plus 50.
        QCOMPARE(sceneRect(row), QRectF(sceneRect(list).left(), sceneRect(list).top() + 10 + index * 40, sceneRect(list).width(), 20));
        QCOMPARE(colorOf(row), QColor(QStringLiteral("#494949")));
        QQuickItem* box = byId(row, "checkBox");
        QQuickItem* name = byId(row, "labelText");
        QCOMPARE(name->property("text").toString(), names.at(index));
        QCOMPARE(colorOf(name), QColor(Qt::white));
        QCOMPARE(sceneRect(box).left(), sceneRect(row).left() + 20);
        // The check box is square, as high as the name beside it, with 15 between them.
        QCOMPARE(sceneRect(box).height(), sceneRect(name).height());
        QCOMPARE(sceneRect(box).width(), sceneRect(box).height());
        QCOMPARE(sceneRect(name).left(), sceneRect(box).right() + 15);
        QCOMPARE(sceneRect(name).width(), sceneRect(row).width());
        QVERIFY(box->property("checked").toBool());
    }
    save(wizard.window(), QStringLiteral("05-selection-page"));
}

// Two earlier files in the installation folder make the copying stop twice; both questions are
// answered with revert before the copying picture is taken.
void TestWizardLook::progressPage()
{
    WinePrefix prefix;
    QVERIFY(prefix.writeIni(ini));
    // An earlier P38Q-02 package and guide, so that the page stops to ask twice.
    QVERIFY(WinePrefix::writeFile(prefix.installationFolder() + QStringLiteral("/Plates/P38Q-02-0201.PlateDefinition"), "earlier"));
    QVERIFY(WinePrefix::writeFile(prefix.installationFolder() + QStringLiteral("/Help/P38Q-02 User Guide.pdf"), "earlier"));
    WizardDriver wizard;
    QVERIFY(wizard.load());
    QVERIFY(WizardDriver::click(wizard.item(QStringLiteral("nextButton"))));
    QVERIFY(wizard.waitForDocument(QStringLiteral("ImportSelectionPage.qml")));
    QVERIFY(WizardDriver::click(wizard.item(QStringLiteral("goButton"))));
    QVERIFY(wizard.waitForDocument(QStringLiteral("ImportProgressPage.qml")));
    QQuickItem* page = wizard.currentPage();
    const QRectF pageRect = sceneRect(page);

    QQuickItem* line = byId(page, "operationText");
    QQuickItem* bar = byId(page, "progressBar");
    QQuickItem* counter = byId(page, "progressLabel");
    QCOMPARE(sceneRect(line).topLeft(), pageRect.topLeft() + QPointF(20, 20));
    QCOMPARE(colorOf(line), QColor(Qt::white));
    QCOMPARE(sceneRect(bar).left(), sceneRect(line).left());
    QCOMPARE(sceneRect(bar).top(), sceneRect(line).bottom() + 10);
    QCOMPARE(sceneRect(bar).right(), pageRect.right() - 20);
    QCOMPARE(sceneRect(counter).bottom(), sceneRect(bar).top() - 10);
    QCOMPARE(sceneRect(counter).bottom(), sceneRect(line).bottom());
    QCOMPARE(sceneRect(counter).right(), sceneRect(bar).right());
    QCOMPARE(colorOf(counter), QColor(Qt::white));

    QQuickItem* overlay = byId(page, "overWriteWarning");
    QVERIFY(overlay->isVisible());
    checkOverlay(page, overlay, WizardDriver::picture(wizard.window()));
    save(wizard.window(), QStringLiteral("06-progress-page-question-package"));
    QVERIFY(WizardDriver::answer(byId(overlay, "revertButton")));
    // Polled, since the overlay shows again for the second question only after later event
    // processing.
    QTRY_VERIFY(overlay->isVisible());
    checkOverlay(page, overlay, WizardDriver::picture(wizard.window()));
    save(wizard.window(), QStringLiteral("07-progress-page-question-guide"));
    // Checked and taken before the engine's next step, 300 ms away, can change the page.
    QVERIFY(WizardDriver::answer(byId(overlay, "revertButton")));
    QCOMPARE(line->property("text").toString(), QStringLiteral("Copying: \\Plates\\K12R-07-0201.PlateDefinition"));
    // The counter already names the third of five files while the bar shows two done: 2 / 5 = 0.4.
    QCOMPARE(counter->property("text").toString(), QStringLiteral("3 / 5"));
    QCOMPARE(bar->property("value").toDouble(), 0.4);
    QVERIFY(!overlay->isVisible());
    save(wizard.window(), QStringLiteral("08-progress-page-copying"));
    // Longer timeout, since the remaining copies run before the finish page comes up.
    QVERIFY(wizard.waitForDocument(QStringLiteral("FinishPage.qml"), 20000));
}

// Each row sets up a prefix that ends the run on a different page; the row tags double as PNG
// names.
void TestWizardLook::endPages_data()
{
    QTest::addColumn<bool>("withIni");
    QTest::addColumn<bool>("platesFolder");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QColor>("headingColor");
    QTest::addColumn<bool>("withMessage");

    QTest::newRow("09-finish-page") << true << true << QStringLiteral("FinishPage.qml") << QColor(Qt::white) << false;
    QTest::newRow("10-almost-finished-page") << false << true << QStringLiteral("AlmostFinishedPage.qml") << QColor(Qt::white) << true;
    QTest::newRow("11-finish-with-failures") << true << false << QStringLiteral("FinishWithFailures.qml") << QColor(Qt::red) << true;
}

void TestWizardLook::endPages()
{
    QFETCH(bool, withIni);
    QFETCH(bool, platesFolder);
    QFETCH(QString, document);
    QFETCH(QColor, headingColor);
    QFETCH(bool, withMessage);

    WinePrefix::Layout layout;
    layout.platesFolder = platesFolder;
    // The prefix is laid out with or without its plates folder, as the row asks.
    WinePrefix prefix(layout);
    if (withIni)
        QVERIFY(prefix.writeIni(ini));
    WizardDriver wizard;
    QVERIFY(wizard.load());
    QVERIFY(WizardDriver::click(wizard.item(QStringLiteral("nextButton"))));
    QVERIFY(wizard.waitForDocument(QStringLiteral("ImportSelectionPage.qml")));
    if (platesFolder) {
        // With no plate selected the run goes straight to its end page.
        for (QObject* box : WizardDriver::objectsById(wizard.currentPage(), QStringLiteral("checkBox")))
            QVERIFY(WizardDriver::click(qobject_cast<QQuickItem*>(box)));
    }
    QVERIFY(WizardDriver::click(wizard.item(QStringLiteral("goButton"))));
    QVERIFY2(wizard.waitForDocument(document, 20000), qPrintable(wizard.currentDocument()));
    QQuickItem* page = wizard.currentPage();
    const QRectF pageRect = sceneRect(page);

    const QList<QQuickItem*> texts = pageTexts(page);
    // One heading always, plus a wrapped message only on the rows that expect one; the heading is
    // the first text in tree order.
    QCOMPARE(texts.size(), withMessage ? 2 : 1);
    QQuickItem* heading = texts.first();
    QCOMPARE(sceneRect(heading).topLeft(), pageRect.topLeft() + QPointF(20, 20));
    QCOMPARE(heading->property("font").value<QFont>().pixelSize(), 18);
    QCOMPARE(colorOf(heading), headingColor);
    if (withMessage) {
        QQuickItem* message = texts.last();
        QVERIFY(centredOn(sceneRect(message).center().y(), pageRect.center().y()));
        QCOMPARE(sceneRect(message).left(), pageRect.left() + 20);
        QCOMPARE(sceneRect(message).right(), pageRect.right());
        QCOMPARE(colorOf(message), QColor(Qt::white));
        QVERIFY2(message->property("lineCount").toInt() >= 2, "the message does not wrap");
    }
    QQuickItem* finish = pageButton(page);
    QVERIFY(finish);
    QCOMPARE(finish->property("text").toString(), QStringLiteral("Finish"));
    QCOMPARE(sceneRect(finish).bottomRight(), pageRect.bottomRight() - QPointF(20, 20));
    // The row tag becomes the file name, for example "09-finish-page.png".
    save(wizard.window(), QString::fromLatin1(QTest::currentDataTag()));
}

// Creates the application object the driver's windows need, then runs the slots in order.
QTEST_MAIN(TestWizardLook)
#include "tst_wizardlook.moc"
