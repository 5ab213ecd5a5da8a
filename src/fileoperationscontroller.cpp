// Placeholder until the copy sequence lands.
#include "fileoperationscontroller.h"

#include <QTimer>

const QString FileOperationsController::configRelativePath = QStringLiteral("\\Tessmarin\\Bravilon\\VESK2\\VESK2.ini");

FileOperationsController::FileOperationsController(QObject *parent)
    : QObject(parent)
    , uiTimer(new QTimer(this))
{
}

FileOperationsController::~FileOperationsController() = default;
double FileOperationsController::progress() const { return m_progress; }
int FileOperationsController::currentOperation() const { return m_currentOperation; }
int FileOperationsController::totalOperations() const { return m_totalOperations; }
bool FileOperationsController::fileExists(const QString &, const QString &) { return false; }
bool FileOperationsController::copyFile(const QString &, const QString &, const QString &) { return false; }
void FileOperationsController::setProgress(double) {}
void FileOperationsController::setCurrentOperation(int) {}
void FileOperationsController::setTotalOperations(int) {}
void FileOperationsController::beginNextFileCopy() {}
void FileOperationsController::doNextFileCopy() {}
void FileOperationsController::duplicateFileOperation(bool) {}
void FileOperationsController::doFinalOperation() {}
void FileOperationsController::uiTimerTimeout() {}
QString FileOperationsController::currentFile() { return {}; }
void FileOperationsController::addFile(QString, QString) {}
void FileOperationsController::incrementCurrFile() {}
void FileOperationsController::setWorkingPath(QString) {}
void FileOperationsController::addEnableText(QString) {}
void FileOperationsController::applyCurrentOperation(int) {}
void FileOperationsController::recomputeProgress() {}
void FileOperationsController::log(const QString &message) { emit logText(message); }
bool FileOperationsController::updateVeskConfig() { return false; }
