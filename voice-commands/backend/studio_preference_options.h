#pragma once

#include "app/storage/json_decoding.h"
#include "app/workflows/voice_command_plan_values.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace venkal {

// One destination the backend offers the studio for an outcome kind; every field required and
// kept exactly as received.
struct StudioPreferenceOption {
    VoiceCommandOutcomeKind outcomeKind = VoiceCommandOutcomeKind::note;
    QString profileID;
    QString connectorID;
    QString connectorInstanceID;
    QString capabilityRevision;
    QString targetToken;

    bool operator==(const StudioPreferenceOption&) const = default;
    static JsonResult<StudioPreferenceOption> decode(const QJsonValue& value, const QString& path = QString());
};

// The answer of "list_preference_options": its contract checked, the options in the backend's order.
struct StudioPreferenceOptionsResponse {
    static constexpr const char* contract = "venkal.voice-command.preference-options.v1";
    QList<StudioPreferenceOption> options;

    bool operator==(const StudioPreferenceOptionsResponse&) const = default;
    static JsonResult<StudioPreferenceOptionsResponse> decode(const QJsonValue& value, const QString& path = QString());
};

} // namespace venkal
