#pragma once

#include <QString>

namespace venkal {

// The installed TrueType or OpenType file of a system font family (fontconfig's list, the
// first by path), or empty when the family has only other formats or is not installed.
QString installedTrueTypeFontFile(const QString& family);

// Reads the system's font configuration and its caches (fontconfig's own start, a few ms of
// parsing) so that the first font lookup finds it loaded. Safe from any thread.
void loadFontConfiguration();

} // namespace venkal
