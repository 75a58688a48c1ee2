#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace venkal {
class UserDefaults;
}

namespace venkal::testing {

// The program's defaults domain in `folder` as its next start reads it (the document and the
// change record beside it), read from a copy: a reader that applies the record writes the
// result, and must never write the folder of a program that may be running. The document and
// its record are taken as they stood together, also while the program writes them;
// `afterTheFirstDocumentRead` runs once between the first reads of the two (a test places a write
// there).
std::shared_ptr<UserDefaults> storedDefaultsCopy(
    const QString& domain, const QString& folder, const std::function<void()>& afterTheFirstDocumentRead = {});

} // namespace venkal::testing
