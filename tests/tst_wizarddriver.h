#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class CurrentInstallationChecker;
class FileOperationsController;
class QQuickItem;
class QQuickWindow;
class QWindow;

// The real wizard, loaded from qrc:/main.qml into a real application engine, and the means to use
// it as a person would: find what is on screen and click it. The run's working directory (where
// the update log lands) is a fresh temporary folder for the driver's lifetime.
class WizardDriver
{
public:
    WizardDriver();
    ~WizardDriver();

    // Loads the main document; false when it yields no window.
    bool load();

    QQmlApplicationEngine& engine();
    QQuickWindow* window() const;
    QString workingDirectory() const;

    CurrentInstallationChecker* installation() const;
    FileOperationsController* operations() const;

    QQuickItem* stackView() const;
    QQuickItem* currentPage() const;
    // The file name of the document that made the page on top of the stack, "" without one.
    QString currentDocument() const;
    // The page on top, once the stack has finished moving to it.
    bool waitForDocument(const QString& document, int timeout = 10000) const;
    bool waitUntilSettled(int timeout = 10000) const;
    QList<QQuickItem*> pages() const;
    // The page on the stack that the document made, wherever it lies.
    QQuickItem* page(const QString& document) const;
    static QString documentOf(const QObject* page);

    // Items and objects by their QML id, anywhere below the scope (the current page by default).
    static QObject* objectById(QObject* scope, const QString& id);
    static QList<QObject*> objectsById(QObject* scope, const QString& id);
    QQuickItem* item(const QString& id) const;
    QString text(const QString& id) const;
    // The visible text item whose text is exactly this, below the scope.
    static QQuickItem* itemWithText(QObject* scope, const QString& text);
    // Every object below the scope whose class name begins with the prefix, in tree order.
    static QList<QObject*> objectsOfType(QObject* scope, const char* classNamePrefix);

    // Whether the item would be seen and could take a click: it and all its ancestors visible,
    // enabled, and of non-zero size.
    static bool isShown(const QQuickItem* item);
    // A left click in the middle of the item, through the item's window. Fails (returns false)
    // when the item is not shown.
    static bool click(QQuickItem* item);
    static bool clickAt(QQuickItem* item, const QPointF& localPoint);
    // A click on a button of a question that has just come up, made as a person makes it: later
    // than a double click after the question appeared or after the click before it, since the wizard
    // ignores a click that early.
    static bool answer(QQuickItem* button);

    // The update log of this run: its path and its entries after the opening one, split into
    // lines; CR LF line ends are checked and removed.
    QString logPath() const;
    QByteArray logBytes() const;
    QStringList logLinesAfterOpening() const;

    // What the window shows: its next frame, taken from the screen once it is painted.
    static QImage picture(QQuickWindow* window);

    // The folder dialog's own window, while it is shown.
    QQuickWindow* folderDialogWindow() const;
    // Clicks Change on the folder page and waits for the dialog's window; null when none opens.
    QQuickWindow* openFolderDialog() const;
    // Types the folder into the open dialog's path field and presses Return, the dialog's own
    // way to accept a folder; or clicks its Cancel. Both wait for the dialog to close.
    bool acceptFolder(QQuickWindow* dialog, const QString& hostFolder) const;
    bool cancelFolderDialog(QQuickWindow* dialog) const;

private:
    QTemporaryDir m_workDir;
    QString m_previousDir;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
};
