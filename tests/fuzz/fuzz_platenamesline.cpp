// libFuzzer target for the ini line edit. An input is the entries on its first line, separated by
// "|", and the ini text after that line; both are taken byte for byte as Latin-1, as the
// controller reads the file. Entries never hold a line feed: they come from the plate list.
#include "platenamesline.h"

#include <cstdio>
#include <cstdlib>

#define CHECK(condition)                                                                                                                                       \
    do {                                                                                                                                                       \
        if (!(condition)) {                                                                                                                                    \
            std::fprintf(stderr, "check failed: %s\n", #condition);                                                                                            \
            std::abort();                                                                                                                                      \
        }                                                                                                                                                      \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromLatin1(reinterpret_cast<const char*>(data), int(size));
    const int firstLineEnd = input.indexOf(QLatin1Char('\n'));
    if (firstLineEnd < 0)
        return 0;
    const QStringList entries = input.left(firstLineEnd).split(QLatin1Char('|'));
    const QString text = input.mid(firstLineEnd + 1);

    const std::optional<PlateNamesLine::Edited> edited = PlateNamesLine::addEntries(text, entries);
    const int start = text.indexOf(QLatin1String("PlateNames="));
    CHECK(edited.has_value() == (start >= 0));
    if (!edited)
        return 0;

    int end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0)
        end = text.size();
    const QString before = text.left(start);
    const QString oldLine = text.mid(start, end - start);
    const QString after = text.mid(end);

    // Only the first "PlateNames=" line differs, and only by what was appended to it.
    CHECK(edited->text == before + edited->line + after);
    CHECK(edited->line.startsWith(oldLine));
    CHECK(!edited->line.contains(QLatin1Char('\n')));
    for (const QString& entry : entries)
        CHECK(edited->line.contains(entry));

    const std::optional<PlateNamesLine::Edited> again = PlateNamesLine::addEntries(edited->text, entries);
    CHECK(again.has_value());
    CHECK(again->text == edited->text);
    CHECK(again->line == edited->line);
    return 0;
}
