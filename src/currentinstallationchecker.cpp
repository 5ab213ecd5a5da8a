/*
 * Keeps the installation folder, starting at the default path, and signals each real change to it.
 * checkNewPath runs a chosen path through windowsPahtify, which converts it with
 * WindowsPath::fromUrl and logs both forms, then looks on the host for its Plates subfolder.
 */
#include "currentinstallationchecker.h"

#include "host/hostfilesystem.h"
#include "windowspath.h"

#include <QDir>

const QString CurrentInstallationChecker::defaultInstallationPath = QStringLiteral("C:\\Program Files (x86)\\XKQ Tessmarin\\Bravilon\\VESK2");

CurrentInstallationChecker::CurrentInstallationChecker(QObject* parent)
    : QObject(parent)
    , m_currentInstallationPath(defaultInstallationPath)
{
}

QString CurrentInstallationChecker::currentInstallationPath() const { return m_currentInstallationPath; }

void CurrentInstallationChecker::setCurrentInstallationPath(QString path)
{
    // An unchanged path emits no change signal.
    if (path == m_currentInstallationPath)
        return;
    m_currentInstallationPath = path;
    emit currentInstallationPathChanged(m_currentInstallationPath);
}

QString CurrentInstallationChecker::windowsPahtify(QString path)
{
    const QString converted = WindowsPath::fromUrl(path);
    emit logText(QStringLiteral("Windows pathify original: ") + path + QStringLiteral("\n pathified: ") + converted);
    return converted;
}

bool CurrentInstallationChecker::checkNewPath(QString path)
{
    // Only a folder holding a Plates subfolder passes; the Windows path is mapped to a host path
    // before the existence check.
    const QString platesFolder = windowsPahtify(path) + QStringLiteral("\\Plates");
    return QDir(HostFileSystem::hostPath(platesFolder)).exists();
}

QString CurrentInstallationChecker::defaultPath() { return defaultInstallationPath; }
