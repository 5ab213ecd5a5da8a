#include "windowspath.h"

#include <QUrl>

namespace WindowsPath {
QString fromUrl(const QString& path)
{
    QString converted = path;
    converted.remove(QStringLiteral("file:///"));
    // A file URL spells '#', '%' and '?' in a folder's name as escapes. A path has none: its
    // text is the name itself, so a second conversion leaves it as it is.
    if (path.startsWith(QLatin1String("file:/")))
        converted = QUrl::fromPercentEncoding(converted.toUtf8());
    converted.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return converted;
}
} // namespace WindowsPath
