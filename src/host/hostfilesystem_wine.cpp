// Only built where the host is not Windows: the Wine conventions that stand in for Windows'
// paths and line ends.
#include "hostfilesystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

namespace HostFileSystem {
QString winePrefix()
{
    // WINEPREFIX wins when it is set and not empty; otherwise the prefix is ".wine" in the home
    // folder.
    QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (prefix.isEmpty())
        prefix = QDir::homePath() + QStringLiteral("/.wine");
    // Trailing slashes are chopped, but a lone "/" stays, so "/opt/p//" gives "/opt/p" and "/"
    // stays "/".
    while (prefix.size() > 1 && prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    return prefix;
}

QString wineHostPath(const QString& windowsPath, const QString& prefix)
{
    if (windowsPath.isEmpty() || windowsPath.startsWith(QLatin1Char(':')))
        return windowsPath;

    // A drive letter with an optional separator, which is lowered: "D:\games\x" with prefix "/p"
    // gives "/p/dosdevices/d:/games/x", and "C:" alone gives "/p/dosdevices/c:/".
    static const QRegularExpression drivePath(QStringLiteral("^([A-Za-z]):[\\\\/]?"));
    const QRegularExpressionMatch drive = drivePath.match(windowsPath);
    if (drive.hasMatch()) {
        QString rest = windowsPath.mid(drive.capturedLength());
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return prefix + QStringLiteral("/dosdevices/") + drive.captured(1).toLower() + QStringLiteral(":/") + rest;
    }

    QString path = windowsPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A folder dialog's file URL loses its leading "/" together with "file:///".
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return path;
}

QString wineRoamingAppDataLocation(const QString& loginName, const QString& applicationName)
{
    // The result stays in Windows form with "/" separators; login "user" and application "X" give
    // "C:/users/user/AppData/Roaming/X".
    return QStringLiteral("C:/users/") + loginName + QStringLiteral("/AppData/Roaming/") + applicationName;
}

static QString loginName()
{
    // The effective user's passwd name, with $USER used only when there is no entry.
    if (const passwd* entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

QString hostPath(const QString& windowsPath) { return wineHostPath(windowsPath, winePrefix()); }

QString roamingAppDataLocation() { return wineRoamingAppDataLocation(loginName(), QCoreApplication::applicationName()); }

QByteArray textModeBytes(const QByteArray& text)
{
    QByteArray bytes = text;
    // Every LF becomes CR LF, so "a\nb" becomes "a\r\nb".
    return bytes.replace('\n', "\r\n");
}
} // namespace HostFileSystem
