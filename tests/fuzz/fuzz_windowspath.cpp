// libFuzzer target for the conversion of QML paths and file URLs into Windows paths.
#include "windowspath.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

static bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses how the rest is read: one character per byte finds "file:///" quickly,
    // UTF-16 reaches every code unit, lone surrogates included.
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const int length = int(size - 1);
    const QString path = (data[0] & 1) ? QString(reinterpret_cast<const QChar*>(bytes), length / 2) : QString::fromLatin1(bytes, length);

    const QString converted = WindowsPath::fromUrl(path);
    const QString prefix = QStringLiteral("file:///");

    require(!converted.contains(QLatin1Char('/')), "a slash is left");
    require(!converted.contains(prefix), "a file:/// is left");
    require(WindowsPath::fromUrl(converted) == converted, "converting twice differs from converting once");
    // The prefix cannot overlap itself, so each occurrence found in the input is one removal.
    const int removed = prefix.size() * path.count(prefix);
    if (path.startsWith(QLatin1String("file:/"))) {
        // A file URL's escapes are decoded, and an escape is never shorter than what it stands for.
        require(converted.size() <= path.size() - removed, "decoding made the text longer");

        // Only a '%' with two hex digits after it is an escape, and only "%25" stands for a '%';
        // every other '%' stays. Escapes cannot overlap, since a hex digit is not a '%'.
        const QString unprefixed = QString(path).remove(prefix);
        int kept = 0;
        for (int i = 0; i < unprefixed.size(); ++i) {
            if (unprefixed[i] == QLatin1Char('%') && !(i + 2 < unprefixed.size() && isHexDigit(unprefixed[i + 1]) && isHexDigit(unprefixed[i + 2])))
                ++kept;
        }
        require(converted.count(QLatin1Char('%')) == kept + unprefixed.count(QStringLiteral("%25")), "a '%' was lost or made up");
        // With no escape at all there is nothing to decode; lone surrogates cannot pass through UTF-8.
        if (kept == unprefixed.count(QLatin1Char('%')) && unprefixed.isValidUtf16()) {
            QString slashesOnly = unprefixed;
            require(converted == slashesOnly.replace(QLatin1Char('/'), QLatin1Char('\\')), "a URL without escapes changed beyond its slashes");
        }
    } else {
        require(path.size() - converted.size() == removed, "more or less than the prefixes was removed");
        if (!path.contains(prefix)) {
            QString slashesOnly = path;
            require(converted == slashesOnly.replace(QLatin1Char('/'), QLatin1Char('\\')), "a path without a prefix changed beyond its slashes");
        }
    }
    return 0;
}
