#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// Reads the user's selection in other applications.
class SelectedTextReader {
public:
    // The selection diagnostics line: written to standard error as "[venkal.selection] " +
    // message only when VENKAL_INTERNAL_TEST_MODE is exactly "1" (the information
    // dictionary's switch is deliberately not consulted). The message is built only then.
    static void logSelfSelection(const std::function<QString()>& message);

    // "VENKAL_SELECTION_SENTINEL_" and a fresh upper-case UUID: parked on the clipboard while
    // the target copies, so its copy is told from what was there.
    static QString makeSelectionSentinel();
    // The copied text trimmed; none when absent, blank or the sentinel itself.
    static std::optional<QString> normalizedClipboardSelection(const std::optional<QString>& text, const QString& sentinel);
};

}  // namespace venkal
