#include "windowspath.h"

namespace WindowsPath {
QString fromUrl(const QString& path)
{
    QString converted = path;
    converted.remove(QStringLiteral("file:///"));
    converted.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return converted;
}
} // namespace WindowsPath
