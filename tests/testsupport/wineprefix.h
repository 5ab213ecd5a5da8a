#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A Wine-style prefix in a temporary folder, laid out as on a machine with the instrument's
// software installed: dosdevices/c: links to drive_c, which holds the default installation
// folder with its "Plates" and "Help" folders and the user's roaming folder. WINEPREFIX points
// at it for the fixture's lifetime.
class WinePrefix
{
public:
    struct Layout
    {
        bool platesFolder = true;
        bool helpFolder = true;
        bool iniFolder = true;
    };

    WinePrefix();
    explicit WinePrefix(const Layout& layout);
    ~WinePrefix();

    bool isValid() const;
    QString prefixPath() const;

    // Host paths inside the prefix.
    QString installationFolder() const;
    QString iniFolder() const;
    QString iniPath() const;
    // The ini file's path in the program's own Windows form.
    static QString windowsIniPath();

    // A host path to a new folder under drive_c and its Windows spelling.
    QString makeFolder(const QString& relativeToDriveC) const;
    static QString windowsPathOf(const QString& relativeToDriveC);

    bool writeIni(const QByteArray& bytes) const;
    QByteArray readIni() const;

    static QByteArray readFile(const QString& path);
    static bool writeFile(const QString& path, const QByteArray& bytes);

private:
    QTemporaryDir m_dir;
    QByteArray m_previousPrefix;
    bool m_hadPreviousPrefix = false;
    bool m_valid = false;
};
