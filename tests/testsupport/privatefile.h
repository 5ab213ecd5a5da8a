#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

// A third user's private file (0600, with content of its own) outside the folders under test: what
// another user of a shared folder would like the installer to change for them.
class PrivateFile
{
public:
    explicit PrivateFile(const QString& path)
        : m_path(path)
    {
        QFile file(path);
        m_valid = file.open(QIODevice::WriteOnly) && file.write(content()) == content().size() && file.flush() && ::fchmod(file.handle(), 0600) == 0;
    }

    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }
    QByteArray encodedPath() const { return QFile::encodeName(m_path); }

    // Still a 0600 file with the same content.
    bool isUntouched() const
    {
        struct stat status = {};
        if (::lstat(encodedPath().constData(), &status) != 0 || !S_ISREG(status.st_mode) || (status.st_mode & 07777) != 0600)
            return false;
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) && file.readAll() == content();
    }

    // What another user of a shared folder does to reach this file through the installer: moves
    // the entry at path aside and puts a link to this file in its place. False when it could not.
    bool takePlaceOf(const QByteArray& path, const QString& movedAside) const
    {
        return ::rename(path.constData(), QFile::encodeName(movedAside).constData()) == 0 && ::symlink(encodedPath().constData(), path.constData()) == 0;
    }

private:
    static QByteArray content() { return QByteArrayLiteral("not for the lab\n"); }

    QString m_path;
    bool m_valid = false;
};
