#pragma once

#include <QString>

#include <functional>

namespace venkal {

// Reads the user's selection in other applications.
class SelectedTextReader {
public:
    // The selection diagnostics line: written to standard error as "[venkal.selection] " +
    // message only when VENKAL_INTERNAL_TEST_MODE is exactly "1" (the information
    // dictionary's switch is deliberately not consulted). The message is built only then.
    static void logSelfSelection(const std::function<QString()>& message);
};

}  // namespace venkal
