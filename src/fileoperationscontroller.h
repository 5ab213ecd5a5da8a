/*
 * Declares the state and entry points of one installation run as a QObject: progress, current and
 * total operation counts are Q_PROPERTYs that QML can read and write, each with its own change
 * signal. Invokable methods and slots let QML queue files (a name with a resource path), set the
 * target folder and add ini entries, then step through the copying. Outcomes come back through
 * signals for an existing file, a missing config, failure, completion and log text.
 */
#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// Forward-declared because only a pointer to the timer is held here.
class QTimer;

// The work of one installation: the queue of files to copy out of the resources, the plates'
// ini entries, the target folder, and the counters that the progress page shows.
class FileOperationsController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(int currentOperation READ currentOperation WRITE setCurrentOperation NOTIFY currentOperationChanged)
    Q_PROPERTY(int totalOperations READ totalOperations WRITE setTotalOperations NOTIFY totalOperationsChanged)

public:
    explicit FileOperationsController(QObject* parent = nullptr);
    ~FileOperationsController() override;

    static const QString configRelativePath;

    double progress() const;
    int currentOperation() const;
    int totalOperations() const;

    // Static, so these checks and copies need no controller instance; the folder and the file name
    // are passed apart rather than as one path.
    static bool fileExists(const QString& folder, const QString& fileName);
    static bool copyFile(const QString& folder, const QString& fileName, const QString& sourcePath);

signals:
    void progressChanged(double progress);
    void currentOperationChanged(int currentOperation);
    void totalOperationsChanged(int totalOperations);
    void currFileExists();
    void couldNotFindVeskConfig();
    void workComplete();
    void nextFile();
    void installationFail();
    void logText(QString message);

public slots:
    void setProgress(double newProgress);
    void setCurrentOperation(int newOperation);
    void setTotalOperations(int newTotalOperations);
    void beginNextFileCopy();
    void doNextFileCopy();
    void duplicateFileOperation(bool shouldOverwrite);
    void doFinalOperation();
    void uiTimerTimeout();

public:
    Q_INVOKABLE QString currentFile();
    Q_INVOKABLE void addFile(QString fileName, QString qrcPath);
    Q_INVOKABLE void incrementCurrFile();
    Q_INVOKABLE void setWorkingPath(QString path);
    Q_INVOKABLE void addEnableText(QString text);

private:
    void applyCurrentOperation(int newOperation);
    void recomputeProgress();
    void log(const QString& message);
    bool updateVeskConfig();
    bool hasQueuedFile() const;
    void reportFailedCopy();

    double m_progress = 0.0;
    int m_currentOperation = 0;
    int m_totalOperations = 0;
    QMap<QString, QString> fileMap;
    QStringList fileList;
    QStringList enableTexts;
    QString workingPath;
    QTimer* uiTimer = nullptr;
};
