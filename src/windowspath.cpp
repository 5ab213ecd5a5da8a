#include "windowspath.h"

#include <QByteArray>

namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Only a '%' with two hex digits after it is an escape; any other '%' is part of a folder's name
// and is kept. The bytes the escapes stand for are read as UTF-8.
QString decodePercentEscapes(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray decoded;
    decoded.reserve(utf8.size());
    for (int i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '%' && i + 2 < utf8.size()) {
            const int high = hexValue(utf8[i + 1]);
            const int low = hexValue(utf8[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.append(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.append(utf8[i]);
    }
    // With the size given, a NUL (typed or "%00") does not end the text.
    return QString::fromUtf8(decoded.constData(), decoded.size());
}
} // namespace

namespace WindowsPath {
QString fromUrl(const QString& path)
{
    QString converted = path;
    converted.remove(QStringLiteral("file:///"));
    // A file URL spells '#', '%' and '?' in a folder's name as escapes. A path has none: its
    // text is the name itself, so a second conversion leaves it as it is.
    if (path.startsWith(QLatin1String("file:/")))
        converted = decodePercentEscapes(converted);
    converted.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return converted;
}
} // namespace WindowsPath
