#pragma once

#include <QString>

#include <optional>

namespace venkal {

// The structured result of an official action: an e-mail draft with an optional subject, or a
// local result with a body only.
struct OfficialStructuredResult {
    std::optional<QString> subject;
    QString body;

    friend bool operator==(const OfficialStructuredResult&, const OfficialStructuredResult&) = default;
};

} // namespace venkal
