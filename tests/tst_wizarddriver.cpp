#include "tst_wizarddriver.h"

#include "currentinstallationchecker.h"
#include "fileoperationscontroller.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSet>
#include <QStyleHints>
#include <QtTest>

WizardDriver::WizardDriver()
    : m_previousDir(QDir::currentPath())
{
    QDir::setCurrent(m_workDir.path());
    m_engine = std::make_unique<QQmlApplicationEngine>();
}

WizardDriver::~WizardDriver()
{
    m_engine.reset();
    // The stack hands its pages to deleteLater, and after the last test no event loop runs again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDir::setCurrent(m_previousDir);
}

bool WizardDriver::load()
{
    m_engine->load(QUrl(QStringLiteral("qrc:/main.qml")));
    if (m_engine->rootObjects().isEmpty())
        return false;
    m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
    return m_window && QTest::qWaitForWindowExposed(m_window) && waitForDocument(QStringLiteral("IntroPage.qml"));
}

QQmlApplicationEngine& WizardDriver::engine() { return *m_engine; }

QQuickWindow* WizardDriver::window() const { return m_window; }

QString WizardDriver::workingDirectory() const { return m_workDir.path(); }

CurrentInstallationChecker* WizardDriver::installation() const
{
    return qobject_cast<CurrentInstallationChecker*>(objectById(m_window, QStringLiteral("currentInstallation")));
}

FileOperationsController* WizardDriver::operations() const
{
    return qobject_cast<FileOperationsController*>(objectById(m_window, QStringLiteral("operationsManager")));
}

QQuickItem* WizardDriver::stackView() const { return qobject_cast<QQuickItem*>(objectById(m_window, QStringLiteral("stackView"))); }

QQuickItem* WizardDriver::currentPage() const
{
    QQuickItem* stack = stackView();
    return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
}

QString WizardDriver::documentOf(const QObject* page)
{
    const QQmlContext* context = page ? qmlContext(page) : nullptr;
    return context ? context->baseUrl().fileName() : QString();
}

QString WizardDriver::currentDocument() const { return documentOf(currentPage()); }

bool WizardDriver::waitForDocument(const QString& document, int timeout) const
{
    return QTest::qWaitFor([&]() { return currentDocument() == document; }, timeout) && waitUntilSettled(timeout);
}

bool WizardDriver::waitUntilSettled(int timeout) const
{
    QQuickItem* stack = stackView();
    return stack && QTest::qWaitFor([&]() { return !stack->property("busy").toBool(); }, timeout);
}

QList<QQuickItem*> WizardDriver::pages() const
{
    QList<QQuickItem*> found;
    if (QQuickItem* stack = stackView()) {
        const int depth = stack->property("depth").toInt();
        for (int index = 0; index < depth; ++index) {
            QQuickItem* page = nullptr;
            QMetaObject::invokeMethod(stack, "get", Q_RETURN_ARG(QQuickItem*, page), Q_ARG(int, index));
            found.append(page);
        }
    }
    return found;
}

QQuickItem* WizardDriver::page(const QString& document) const
{
    for (QQuickItem* page : pages()) {
        if (documentOf(page) == document)
            return page;
    }
    return nullptr;
}

// Items are reached through their visual children (delegates have no QObject parent) and plain
// objects through their QObject children; both are walked, each object once.
static void collect(QObject* object, QList<QObject*>& into, QSet<QObject*>& seen)
{
    if (!object || seen.contains(object))
        return;
    seen.insert(object);
    into.append(object);
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        for (QQuickItem* child : item->childItems())
            collect(child, into, seen);
    }
    if (auto* window = qobject_cast<QQuickWindow*>(object))
        collect(window->contentItem(), into, seen);
    for (QObject* child : object->children())
        collect(child, into, seen);
}

static QList<QObject*> allBelow(QObject* scope)
{
    QList<QObject*> all;
    QSet<QObject*> seen;
    collect(scope, all, seen);
    return all;
}

// A QML id lives in the context of the document that declares the object.
static QString idOf(QObject* object)
{
    const QQmlContext* context = qmlContext(object);
    return context ? context->nameForObject(object) : QString();
}

// Only ids of the scope's own document count: the controls' styles and Qt's dialog have ids of
// their own, some of them the same words.
QList<QObject*> WizardDriver::objectsById(QObject* scope, const QString& id)
{
    const QQmlContext* scopeContext = scope ? qmlContext(scope) : nullptr;
    const QUrl document = scopeContext ? scopeContext->baseUrl() : QUrl();
    QList<QObject*> found;
    for (QObject* object : allBelow(scope)) {
        if (idOf(object) == id && (document.isEmpty() || qmlContext(object)->baseUrl() == document))
            found.append(object);
    }
    return found;
}

QObject* WizardDriver::objectById(QObject* scope, const QString& id)
{
    const QList<QObject*> found = objectsById(scope, id);
    return found.size() == 1 ? found.first() : nullptr;
}

QQuickItem* WizardDriver::item(const QString& id) const { return qobject_cast<QQuickItem*>(objectById(currentPage(), id)); }

QString WizardDriver::text(const QString& id) const
{
    QObject* object = objectById(currentPage(), id);
    return object ? object->property("text").toString() : QStringLiteral("<no item %1>").arg(id);
}

QQuickItem* WizardDriver::itemWithText(QObject* scope, const QString& text)
{
    QQuickItem* match = nullptr;
    for (QObject* object : allBelow(scope)) {
        auto* item = qobject_cast<QQuickItem*>(object);
        if (!item || !item->isVisible() || object->property("text").toString() != text)
            continue;
        // A control and the text item inside it carry the same text: the outermost one is meant.
        bool insideMatch = false;
        for (QQuickItem* ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem())
            insideMatch = insideMatch || ancestor == match;
        if (!insideMatch) {
            if (match)
                return nullptr;
            match = item;
        }
    }
    return match;
}

QList<QObject*> WizardDriver::objectsOfType(QObject* scope, const char* classNamePrefix)
{
    QList<QObject*> found;
    for (QObject* object : allBelow(scope)) {
        if (QByteArray(object->metaObject()->className()).startsWith(classNamePrefix))
            found.append(object);
    }
    return found;
}

bool WizardDriver::isShown(const QQuickItem* item)
{
    if (!item || !item->window() || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem* ancestor = item; ancestor; ancestor = ancestor->parentItem()) {
        if (!ancestor->isVisible() || !ancestor->isEnabled())
            return false;
    }
    return true;
}

bool WizardDriver::click(QQuickItem* item) { return item && clickAt(item, QPointF(item->width() / 2, item->height() / 2)); }

bool WizardDriver::clickAt(QQuickItem* item, const QPointF& localPoint)
{
    if (!isShown(item))
        return false;
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, item->mapToScene(localPoint).toPoint());
    return true;
}

bool WizardDriver::answer(QQuickItem* button)
{
    // A little longer than a double click: the question's guard, a QML Timer, runs out on the
    // first frame after its interval.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
    return click(button);
}

QString WizardDriver::logPath() const
{
    const QStringList logs = QDir(m_workDir.path()).entryList({ QStringLiteral("*_updateLog.log") }, QDir::Files);
    return logs.size() == 1 ? m_workDir.filePath(logs.first()) : QString();
}

QByteArray WizardDriver::logBytes() const
{
    QFile file(logPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList WizardDriver::logLinesAfterOpening() const
{
    const QByteArray bytes = logBytes();
    // Every line end of the log is CR LF; a bare LF or CR would be a fault, and shows as "<LF>".
    QString text = QString::fromLatin1(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("<CR>"));
    if (bytes.count('\n') != bytes.count("\r\n"))
        return { QStringLiteral("<LF>") };
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() < 3 || lines.at(1) != QLatin1String("Log file init...") || !lines.last().isEmpty())
        return { QStringLiteral("<no opening entry>") };
    lines.removeLast();
    return lines.mid(2);
}

QImage WizardDriver::picture(QQuickWindow* window)
{
    // The software renderer paints into the window's backing store, and the screen hands that out.
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    window->update();
    if (!frames.wait(5000))
        return QImage();
    return window->screen()->grabWindow(window->winId()).toImage();
}

QQuickWindow* WizardDriver::folderDialogWindow() const
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quickWindow = qobject_cast<QQuickWindow*>(window);
        if (quickWindow && quickWindow != m_window && quickWindow->isVisible())
            return quickWindow;
    }
    return nullptr;
}

QQuickWindow* WizardDriver::openFolderDialog() const
{
    if (!click(item(QStringLiteral("changeInstallationPathButton")))) {
        qWarning("Change is not on screen");
        return nullptr;
    }
    QQuickWindow* dialog = nullptr;
    if (!QTest::qWaitFor([&]() { return (dialog = folderDialogWindow()) != nullptr; })) {
        qWarning("the folder dialog's window did not appear");
        return nullptr;
    }
    // Qt's own dialog opens at 1 x 1 under the offscreen platform: the user makes it as large as its content.
    QQuickItem* content = dialog->contentItem()->childItems().value(0);
    if (!content)
        return nullptr;
    if (dialog->width() < content->implicitWidth())
        dialog->resize(qCeil(content->implicitWidth()), qCeil(content->implicitHeight()));
    dialog->requestActivate();
    // The content follows the window's new size only once the platform has applied it.
    if (!QTest::qWaitForWindowActive(dialog)
        || !QTest::qWaitFor([&]() { return content->width() >= content->implicitWidth() && content->height() >= content->implicitHeight(); })) {
        qWarning("the folder dialog did not come up at its size");
        return nullptr;
    }
    return dialog;
}

bool WizardDriver::acceptFolder(QQuickWindow* dialog, const QString& hostFolder) const
{
    auto* pathField = qobject_cast<QQuickItem*>(objectById(dialog, QStringLiteral("currentPathField")));
    if (!QTest::qWaitFor([&]() { return isShown(pathField); }) || !click(pathField) || !QTest::qWaitFor([&]() { return pathField->hasActiveFocus(); })) {
        qWarning("the dialog's path field takes no input");
        return false;
    }
    // The dialog lists its folder in the background and then puts that folder's path back into
    // the field: type only once the listing is done, and again, as a user would, if it was not.
    QObject* listing = objectById(dialog, QStringLiteral("view"));
    QObject* folderModel = listing ? listing->property("model").value<QObject*>() : nullptr;
    if (folderModel)
        (void)QTest::qWaitFor([&]() { return folderModel->property("status").toInt() == 1; });
    for (int attempt = 0; attempt < 3 && pathField->property("text").toString() != hostFolder; ++attempt) {
        QTest::keyClick(dialog, Qt::Key_A, Qt::ControlModifier);
        for (const uint codePoint : hostFolder.toUcs4()) {
            if (codePoint > 0x20 && codePoint < 0x7f)
                QTest::keyClick(dialog, char(codePoint));
            else
                QTest::sendKeyEvent(QTest::Click, dialog, codePoint == ' ' ? Qt::Key_Space : Qt::Key_unknown, QString::fromUcs4(&codePoint, 1), Qt::NoModifier);
        }
        QTest::qWait(20);
    }
    if (pathField->property("text").toString() != hostFolder) {
        qWarning() << "the dialog's path field shows" << pathField->property("text").toString();
        return false;
    }
    QTest::keyClick(dialog, Qt::Key_Return);
    return QTest::qWaitFor([&]() { return !folderDialogWindow(); });
}

bool WizardDriver::cancelFolderDialog(QQuickWindow* dialog) const
{
    return click(itemWithText(dialog->contentItem(), QStringLiteral("Cancel"))) && QTest::qWaitFor([&]() { return !folderDialogWindow(); });
}

#if defined(__SANITIZE_ADDRESS__)
// Qt's software scene graph still holds the textures of the images it drew (the logo, the check
// boxes) when the leak check runs at exit, well after the last window and engine are gone; they
// belong to Qt, not to the wizard. Matching them needs whole stacks: Qt is built without frame
// pointers, so the fast unwinder stops inside it.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QQuickImage::updatePaintNode\n"
           "leak:QQuickTextureFactory::textureFactoryForImage\n";
}
#endif
