#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The one edit the program makes to the installed software's ini text: the first "PlateNames="
// line gets every entry that it does not hold yet. Kept free of files and signals so that it
// can be tested and fuzzed on its own.
namespace PlateNamesLine {
struct Edited
{
    QString line; // the new "PlateNames=" line, without its line end
    QString text; // the whole text with the new line in place of the old one
};

// Each entry is searched for as it is given (the controller keeps them with a leading ",") and
// appended when the line does not hold it yet. Every character outside that one line comes back
// as it came. Without a "PlateNames=" anywhere in the text there is nothing to edit.
std::optional<Edited> addEntries(const QString& text, const QStringList& entries);
} // namespace PlateNamesLine
