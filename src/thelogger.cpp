#include "thelogger.h"

#include "host/hostfilesystem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

TheLogger::TheLogger(QObject* parent)
    : QObject(parent)
{
    const QString startStamp = QDateTime::currentDateTime().toString(QStringLiteral("dd-MMM-yyyy-hh_mm"));
    // An empty current path means the start-up folder is gone or its name too long to be had;
    // the log would otherwise land in the root folder.
    const QString startFolder = QDir::currentPath();
    if (!startFolder.isEmpty())
        logPath = startFolder + QDir::separator() + startStamp + QStringLiteral("_updateLog.log");
    logIt(QDateTime::currentDateTime().toString(Qt::TextDate) + QStringLiteral("\nLog file init..."));
}

void TheLogger::logIt(QString message)
{
    // An entry that cannot be written is dropped: the log must never stop an installation.
    QFile file;
    if (logPath.isEmpty() || !HostFileSystem::openLogFile(file, logPath))
        return;
    file.write(HostFileSystem::textModeBytes((message + QLatin1Char('\n')).toLatin1()));
    file.flush();
    file.close();
}
