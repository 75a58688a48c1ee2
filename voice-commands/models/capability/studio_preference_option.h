#pragma once

#include "app/storage/json_decoding.h"
#include "app/workflows/voice_command_plan_values.h"

#include <QList>
#include <QString>

namespace venkal {

// One destination the planning backend offers for a kind of item, as it describes it: the
// capability profile, the connector type and the user's configured connector, the capability
// revision and the destination inside that connector. Kept exactly as received.
struct StudioPreferenceOption {
    VoiceCommandOutcomeKind outcomeKind = VoiceCommandOutcomeKind::note;
    QString profileID;
    QString connectorID;
    QString connectorInstanceID;
    QString capabilityRevision;
    QString targetToken;

    bool operator==(const StudioPreferenceOption&) const = default;

    // All six keys required, as texts; "outcome_kind" one of the five wire values.
    static JsonResult<StudioPreferenceOption> decode(const QJsonValue& value, const QString& path = QString());
};

// The answer of "list_preference_options": the offered destinations in the backend's order,
// under the one contract this client reads.
struct StudioPreferenceOptionsResponse {
    static constexpr const char* contractName = "venkal.voice-command.preference-options.v1";

    QList<StudioPreferenceOption> options;

    bool operator==(const StudioPreferenceOptionsResponse&) const = default;

    // Another contract, even one differing only in case or blanks, is "Unsupported preference
    // options contract"; one unreadable option fails the whole answer.
    static JsonResult<StudioPreferenceOptionsResponse> decode(const QJsonValue& value, const QString& path = QString());
};

} // namespace venkal
