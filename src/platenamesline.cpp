/*
 * Finds the first "PlateNames=", takes its line up to the next newline or the end of the text,
 * appends the entries it lacks and splices the line back.
 */
#include "platenamesline.h"

namespace PlateNamesLine {
std::optional<Edited> addEntries(const QString& text, const QStringList& entries)
{
    static const QString key = QStringLiteral("PlateNames=");
    const int start = text.indexOf(key);
    if (start < 0)
        return std::nullopt;
    int end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0)
        end = text.size();

    Edited edited;
    edited.line = text.mid(start, end - start);
    for (const QString& entry : entries) {
        // A substring test, so ",A" counts as present in ",AB".
        if (edited.line.indexOf(entry) < 0)
            edited.line += entry;
    }
    edited.text = text.left(start) + edited.line + text.mid(end);
    return edited;
}
} // namespace PlateNamesLine
