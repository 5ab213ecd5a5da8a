#pragma once

#include <QString>

#include <optional>

namespace VeskConfigPath {
// The ini file's path from what Qt gives as the application-data location: everything up to and
// including the first "Roaming", then the file's place below the roaming folder, kept in exactly
// that mixed form. Without a "Roaming" the file cannot be placed.
std::optional<QString> fromAppDataLocation(const QString& appDataLocation, const QString& relativePath);
} // namespace VeskConfigPath
