/*
 * Builds a Wine-style prefix for tests and restores the environment afterwards. The constructor
 * records the old WINEPREFIX, points it at a fresh temporary folder, and creates dosdevices, the
 * relative c: link and the folders that the Layout asks for. The destructor puts the variable
 * back. Paths under drive_c are joined by hand. The ini path instead comes from the program's own
 * Windows path mapped through HostFileSystem. The static readFile and writeFile helpers serve the
 * ini accessors and the tests alike.
 */
#include "wineprefix.h"

#include "fileoperationscontroller.h"
#include "host/hostfilesystem.h"
#include "veskconfigpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

static const QString installationUnderDriveC = QStringLiteral("Program Files (x86)/XKQ Tessmarin/Bravilon/VESK2");

WinePrefix::WinePrefix()
    : WinePrefix(Layout())
{
}

WinePrefix::WinePrefix(const Layout& layout)
{
    // Recorded before the early return, so the destructor restores correctly even when no
    // temporary folder exists. isSet tells an unset variable from one set to an empty value, which
    // qgetenv alone cannot.
    m_hadPreviousPrefix = qEnvironmentVariableIsSet("WINEPREFIX");
    m_previousPrefix = qgetenv("WINEPREFIX");
    if (!m_dir.isValid())
        return;
    qputenv("WINEPREFIX", QFile::encodeName(m_dir.path()));

    QDir root(m_dir.path());
    bool ok = root.mkpath(QStringLiteral("dosdevices")) && root.mkpath(QStringLiteral("drive_c"));
    // A relative target resolves inside the prefix wherever the temporary folder lies. Each step
    // is chained with &&, so after the first failure nothing more is made and m_valid stays false.
    ok = ok && QFile::link(QStringLiteral("../drive_c"), m_dir.path() + QStringLiteral("/dosdevices/c:"));
    ok = ok && root.mkpath(QStringLiteral("drive_c/") + installationUnderDriveC);
    if (layout.platesFolder)
        ok = ok && QDir().mkpath(installationFolder() + QStringLiteral("/Plates"));
    if (layout.helpFolder)
        ok = ok && QDir().mkpath(installationFolder() + QStringLiteral("/Help"));
    if (layout.iniFolder)
        ok = ok && QDir().mkpath(iniFolder());
    m_valid = ok;
}

WinePrefix::~WinePrefix()
{
    // A variable that was set, even to empty, gets its old bytes back; one that was unset is
    // removed again.
    if (m_hadPreviousPrefix)
        qputenv("WINEPREFIX", m_previousPrefix);
    else
        qunsetenv("WINEPREFIX");
}

bool WinePrefix::isValid() const { return m_valid; }

QString WinePrefix::prefixPath() const { return m_dir.path(); }

QString WinePrefix::installationFolder() const { return m_dir.path() + QStringLiteral("/drive_c/") + installationUnderDriveC; }

QString WinePrefix::iniFolder() const { return QFileInfo(iniPath()).path(); }

QString WinePrefix::iniPath() const { return HostFileSystem::hostPath(windowsIniPath()); }

// When no path can be formed, the result is an empty string.
QString WinePrefix::windowsIniPath()
{
    // Where the program itself looks for the file.
    return VeskConfigPath::fromAppDataLocation(HostFileSystem::roamingAppDataLocation(), FileOperationsController::configRelativePath).value_or(QString());
}

QString WinePrefix::makeFolder(const QString& relativeToDriveC) const
{
    const QString path = m_dir.path() + QStringLiteral("/drive_c/") + relativeToDriveC;
    // The mkpath result is ignored: the path is returned whether or not the folder could be made.
    QDir().mkpath(path);
    return path;
}

QString WinePrefix::windowsPathOf(const QString& relativeToDriveC)
{
    // The argument is copied because replace() changes its string in place. For example,
    // "Lab/Data" becomes "C:\Lab\Data".
    return QStringLiteral("C:\\") + QString(relativeToDriveC).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

bool WinePrefix::writeIni(const QByteArray& bytes) const { return writeFile(iniPath(), bytes); }

QByteArray WinePrefix::readIni() const { return readFile(iniPath()); }

QByteArray WinePrefix::readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, just like an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool WinePrefix::writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Success needs the open, a write of every byte and the flush all to succeed; Truncate drops
    // any longer old content.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}
