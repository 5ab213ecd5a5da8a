#pragma once

#include <QString>

namespace WindowsPath {
// A path or file URL from QML in Windows form: every "file:///" removed, then every "/" turned
// into "\". Nothing else changes: no decoding, trimming or change of case.
QString fromUrl(const QString& path);
} // namespace WindowsPath
