#pragma once

#include <QObject>
#include <QString>

// The update log: one plain Latin-1 file per start, in the working directory, named after the
// start time (none when that folder has no name any more). Every entry opens, appends and closes
// the file, so nothing is ever pending.
class TheLogger : public QObject
{
    Q_OBJECT

public:
    explicit TheLogger(QObject* parent = nullptr);

public slots:
    void logIt(QString message);

private:
    QString logPath;
};
