#include "fileoperationscontroller.h"

#include "filereplacement.h"
#include "host/hostfilesystem.h"
#include "platenamesline.h"
#include "veskconfigpath.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

const QString FileOperationsController::configRelativePath = QStringLiteral("\\Tessmarin\\Bravilon\\VESK2\\VESK2.ini");

static const QString finalOperationName = QStringLiteral("Finalizing installation...");

// ReadOwner | WriteOwner | ExeOwner | ReadGroup | ExeGroup | ReadOther | ExeOther: on Windows
// this is what clears a read-only attribute.
static const QFileDevice::Permissions writablePermissions(0x7055);

// The counters take any int from QML, so the comparisons are made where they cannot overflow.
static bool isFinalOperation(int operation, int total) { return qint64(operation) >= qint64(total) - 1; }

// The copy is complete and on the disk before it takes the target's name, so a failed copy
// leaves whatever stood there as it was, and nothing where nothing stood.
static bool copyInFull(const QString& sourcePath, const QString& destination)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = source.readAll();
    if (content.size() != source.size())
        return false;
    // A copy has its source's permissions, and a resource is read-only.
    return FileReplacement::replace(destination, content, source.permissions()) == FileReplacement::Outcome::Replaced;
}

FileOperationsController::FileOperationsController(QObject* parent)
    : QObject(parent)
    , uiTimer(new QTimer(this))
{
    uiTimer->setSingleShot(true);
    uiTimer->setInterval(300);
    connect(uiTimer, &QTimer::timeout, this, &FileOperationsController::uiTimerTimeout);
}

FileOperationsController::~FileOperationsController()
{
    if (uiTimer) {
        uiTimer->stop();
        uiTimer->deleteLater();
    }
}

double FileOperationsController::progress() const { return m_progress; }

int FileOperationsController::currentOperation() const { return m_currentOperation; }

int FileOperationsController::totalOperations() const { return m_totalOperations; }

bool FileOperationsController::fileExists(const QString& folder, const QString& fileName) { return QFile::exists(HostFileSystem::hostPath(folder + fileName)); }

bool FileOperationsController::copyFile(const QString& folder, const QString& fileName, const QString& sourcePath)
{
    qDebug() << folder << fileName << sourcePath;
    const QString destination = HostFileSystem::hostPath(folder + fileName);
    const QString source = HostFileSystem::hostPath(sourcePath);
    // A link of any kind is replaced by the copy itself, and never followed: what it points to is
    // someone else's and keeps its bytes and its permissions.
    const QFileInfo existing(destination);
    if (!existing.isSymLink() && existing.exists()) {
        // A folder in the file's place is not ours to replace, nor to open up.
        if (existing.isDir())
            return false;
        // The old file is made writable as itself. A link may have taken its place since the look;
        // it is then replaced as any link is.
        if (HostFileSystem::setEntryPermissions(destination, writablePermissions) == HostFileSystem::EntryModeChange::Failed)
            return false;
    }
    return copyInFull(source, destination);
}

void FileOperationsController::setProgress(double newProgress)
{
    // A NaN never compares equal, so it always counts as a change.
    if (newProgress == m_progress)
        return;
    m_progress = newProgress;
    emit progressChanged(m_progress);
}

void FileOperationsController::setCurrentOperation(int newOperation)
{
    if (newOperation == m_currentOperation)
        return;
    applyCurrentOperation(newOperation);
}

void FileOperationsController::setTotalOperations(int newTotalOperations)
{
    if (newTotalOperations == m_totalOperations)
        return;
    m_totalOperations = newTotalOperations;
    emit totalOperationsChanged(m_totalOperations);
    recomputeProgress();
}

void FileOperationsController::beginNextFileCopy()
{
    if (isFinalOperation(m_currentOperation, m_totalOperations)) {
        doFinalOperation();
        return;
    }
    if (!hasQueuedFile()) {
        reportFailedCopy();
        return;
    }
    const bool exists = fileExists(workingPath, currentFile());
    log(QStringLiteral("Does file Exist: ") + (exists ? QStringLiteral("true") : QStringLiteral("false")));
    if (exists) {
        emit currFileExists();
        return;
    }
    doNextFileCopy();
}

void FileOperationsController::doNextFileCopy()
{
    if (!hasQueuedFile()) {
        reportFailedCopy();
        return;
    }
    const QString fileName = currentFile();
    if (!copyFile(workingPath, fileName, fileMap.value(fileName))) {
        reportFailedCopy();
        return;
    }
    log(QStringLiteral("doNextFileCopy succeeded"));
    incrementCurrFile();
}

void FileOperationsController::duplicateFileOperation(bool shouldOverwrite)
{
    if (shouldOverwrite) {
        log(QStringLiteral("shouldOverwrite: true"));
        doNextFileCopy();
    } else {
        log(QStringLiteral("shouldOverwrite: false"));
        incrementCurrFile();
    }
}

void FileOperationsController::doFinalOperation()
{
    if (updateVeskConfig())
        emit workComplete();
    else
        emit couldNotFindVeskConfig();
}

void FileOperationsController::uiTimerTimeout()
{
    log(QStringLiteral("CurrentOperation: ") + QString::number(m_currentOperation) + QStringLiteral(" total: ") + QString::number(m_totalOperations));
    if (!isFinalOperation(m_currentOperation, m_totalOperations))
        beginNextFileCopy();
    else
        doFinalOperation();
}

QString FileOperationsController::currentFile()
{
    if (isFinalOperation(m_currentOperation, m_totalOperations))
        return finalOperationName;
    // Outside the queue there is no name to give.
    return fileList.value(m_currentOperation);
}

void FileOperationsController::addFile(QString fileName, QString qrcPath)
{
    log(QStringLiteral("::addFile fn, qrcpath:\n") + fileName + QLatin1Char('\n') + qrcPath);
    fileList.append(fileName);
    fileMap.insert(fileName, qrcPath);
}

void FileOperationsController::incrementCurrFile()
{
    // Wraps at the top of the range instead of overflowing.
    applyCurrentOperation(int(uint(m_currentOperation) + 1u));
    emit nextFile();
    uiTimer->start();
}

void FileOperationsController::setWorkingPath(QString path)
{
    log(QStringLiteral("FileOperationsController set working path: ") + path);
    workingPath = path;
}

void FileOperationsController::addEnableText(QString text)
{
    log(QStringLiteral("::addEnableText ") + text);
    enableTexts.append(QLatin1Char(',') + text);
}

void FileOperationsController::applyCurrentOperation(int newOperation)
{
    m_currentOperation = newOperation;
    emit currentOperationChanged(m_currentOperation);
    recomputeProgress();
}

void FileOperationsController::recomputeProgress() { setProgress(double(m_currentOperation) / double(m_totalOperations)); }

void FileOperationsController::log(const QString& message) { emit logText(message); }

bool FileOperationsController::hasQueuedFile() const { return m_currentOperation >= 0 && m_currentOperation < fileList.size(); }

void FileOperationsController::reportFailedCopy()
{
    const QString fileName = currentFile();
    const QString sourcePath = hasQueuedFile() ? fileMap.value(fileName) : QString();
    log(QStringLiteral("FAIL: failed on file ") + workingPath + fileName + QStringLiteral(", from path ") + sourcePath);
    emit installationFail();
}

bool FileOperationsController::updateVeskConfig()
{
    log(QStringLiteral("looking for config file"));
    const std::optional<QString> found = VeskConfigPath::fromAppDataLocation(HostFileSystem::roamingAppDataLocation(), configRelativePath);
    if (!found)
        return false;
    const QString configPath = *found;
    log(QStringLiteral("Vesk file: ") + configPath);

    const QString hostConfigPath = HostFileSystem::hostPath(configPath);
    const QFileInfo entry(hostConfigPath);
    if (!entry.exists()) {
        log(QStringLiteral("Couldn't find vesk2config file..."));
        return false;
    }
    // Only a regular file is the ini: a FIFO would block the wizard for ever and a device never ends.
    if (!entry.isFile()) {
        log(QStringLiteral("Unable to open vesk2config file"));
        return false;
    }
    if (!QFile::setPermissions(hostConfigPath, writablePermissions)) {
        log(QStringLiteral("Unable to set permissions on vesk2config file"));
        return false;
    }

    // The bytes as they are on disk, which a failed write in place puts back.
    QByteArray onDisk;
    {
        QFile config(hostConfigPath);
        if (!config.open(QIODevice::ReadWrite | QIODevice::Text)) {
            log(QStringLiteral("Unable to open vesk2config file"));
            return false;
        }
        // Read as it is on disk, so that a short read shows against the file's size; text mode
        // would drop every carriage return, which is done here instead.
        config.setTextModeEnabled(false);
        const qint64 size = config.size();
        onDisk = config.readAll();
        // readAll() hands back what it got before a read error, and that is not the whole file.
        if (config.error() != QFileDevice::NoError || onDisk.size() < size) {
            log(QStringLiteral("Unable to open vesk2config file"));
            return false;
        }
    }
    const QByteArray content = QByteArray(onDisk).replace('\r', QByteArray());
    // Given the whole size: the QByteArray overload would stop at the first zero byte.
    const QString text = QString::fromLatin1(content.constData(), content.size());
    log(QStringLiteral("Current vesk2 fc: ") + text);

    const std::optional<PlateNamesLine::Edited> edited = PlateNamesLine::addEntries(text, enableTexts);
    if (!edited)
        return false;
    log(QStringLiteral("New replacement: ") + edited->line);
    log(QStringLiteral("Final file: ") + edited->text);

    // The ini may be a link; the file it names is the one the software reads.
    const QString target = entry.canonicalFilePath();
    if (target.isEmpty())
        return false;
    // CR LF line ends, as text mode writes them on Windows; made here, so that the length on the
    // disk is known before the write.
    const QByteArray bytes = edited->text.toLatin1().replace('\n', "\r\n");
    // The old content stays in place until every byte of the new one is on disk: a failed write
    // must not cost the user the software's settings.
    switch (FileReplacement::replace(target, bytes, writablePermissions, FileReplacement::Identity::KeepExisting)) {
    case FileReplacement::Outcome::Replaced:
        return true;
    case FileReplacement::Outcome::Failed:
        return false;
    case FileReplacement::Outcome::MustWriteInPlace:
        return FileReplacement::overwriteInPlace(target, bytes, onDisk);
    }
    return false;
}
