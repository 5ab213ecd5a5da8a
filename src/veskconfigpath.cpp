/*
 * Builds the ini path by cutting the application-data location after its first "Roaming" and
 * appending the relative path unchanged.
 */
#include "veskconfigpath.h"

namespace VeskConfigPath {
std::optional<QString> fromAppDataLocation(const QString& appDataLocation, const QString& relativePath)
{
    static const QString roaming = QStringLiteral("Roaming");
    const int at = appDataLocation.indexOf(roaming);
    if (at < 0)
        return std::nullopt;
    // For example, "C:/A/Roaming/Org" with "/V.ini" finds "Roaming" at 5 and keeps 12 characters,
    // giving "C:/A/Roaming/V.ini".
    return appDataLocation.left(at + roaming.size()) + relativePath;
}
} // namespace VeskConfigPath
