#pragma once

#include <QString>

namespace WindowsPath {
// A path or file URL from QML in Windows form: every "file:///" removed, the percent escapes of a
// file URL decoded, then every "/" turned into "\". Nothing else changes: no trimming or change
// of case, and a text that is not a file URL is not decoded.
QString fromUrl(const QString& path);
} // namespace WindowsPath
