#include "hostfilesystem.h"

#include <QStandardPaths>

namespace HostFileSystem {
QString hostPath(const QString& windowsPath) { return windowsPath; }

QString roamingAppDataLocation() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

QByteArray textModeBytes(const QByteArray& text)
{
    // Qt's text mode already writes CR LF here.
    return text;
}
} // namespace HostFileSystem
