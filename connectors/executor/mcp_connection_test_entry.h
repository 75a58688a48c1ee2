#pragma once

#include <QString>

namespace venkal {

enum class InterfaceLanguage;

// The marked entry every connection test writes into a connected application. Its texts live
// here, not in the localization catalog: the tag must be the same everywhere, so the user can
// find test entries and delete them by hand whatever the language.
struct MCPConnectionTestEntry {
    static QString title(InterfaceLanguage language);
    static QString body(InterfaceLanguage language);
    static QString tag();
    // The title, a space and the tag.
    static QString taggedTitle(InterfaceLanguage language);
};

} // namespace venkal
