#include "thelogger.h"

#include "host/hostfilesystem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

TheLogger::TheLogger(QObject* parent)
    : QObject(parent)
{
    const QString startStamp = QDateTime::currentDateTime().toString(QStringLiteral("dd-MMM-yyyy-hh_mm"));
    logPath = QDir::currentPath() + QDir::separator() + startStamp + QStringLiteral("_updateLog.log");
    logIt(QDateTime::currentDateTime().toString(Qt::TextDate) + QStringLiteral("\nLog file init..."));
}

void TheLogger::logIt(QString message)
{
    QFile file(logPath);
    // An entry that cannot be written is dropped: the log must never stop an installation.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Text))
        return;
    file.write(HostFileSystem::textModeBytes((message + QLatin1Char('\n')).toLatin1()));
    file.flush();
    file.close();
}
