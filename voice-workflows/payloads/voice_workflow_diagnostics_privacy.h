#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace venkal {

// The allow-list every voice-workflow diagnostic record passes before it is stored: only codes,
// states, identifiers, counts, sizes, durations, scores and flags survive, each under a key
// known to carry no personal content; what the user said or typed, texts the backend wrote,
// names of servers, tools and destinations, and credentials never do. Kept values are kept
// whole. Numbers are judged before the forbidden keys, so "secret_count" keeps its number.
class VoiceWorkflowDiagnosticsPrivacy {
public:
    VoiceWorkflowDiagnosticsPrivacy() = delete;

    // The value to keep under `key` (matched without regard to case), or nothing. Maps
    // (QVariantMap, QVariantHash) and lists are filtered entry by entry and returned even when
    // empty; map keys keep their spelling. Anything but strings, numbers, booleans, lists and
    // maps is dropped.
    static std::optional<QVariant> sanitizedValue(const QVariant& value, const QString& key);
};

} // namespace venkal
