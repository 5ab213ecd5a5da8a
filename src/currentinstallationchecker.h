/*
 * Declares a QObject that exposes the installation folder to QML as a notifying property, with
 * slots that convert and check a chosen path and a logText signal for their trace.
 */
#pragma once

#include <QObject>
#include <QString>

// The folder of the existing installation that the wizard installs into.
class CurrentInstallationChecker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentInstallationPath READ currentInstallationPath WRITE setCurrentInstallationPath NOTIFY currentInstallationPathChanged)

public:
    explicit CurrentInstallationChecker(QObject* parent = nullptr);

    static const QString defaultInstallationPath;

    QString currentInstallationPath() const;

signals:
    void currentInstallationPathChanged(QString path);
    void logText(QString message);

public slots:
    void setCurrentInstallationPath(QString path);
    bool checkNewPath(QString path);
    // Each call emits logText with the given path and its converted form.
    QString windowsPahtify(QString path);

public:
    Q_INVOKABLE QString defaultPath();

private:
    QString m_currentInstallationPath;
};
