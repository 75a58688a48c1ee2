#pragma once

#include "voice-workflows/plan/voice_workflow_plan_coding.h"
#include "voice-workflows/plan/voice_workflow_vocabularies.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// One concrete destination of one planned write: the server and tool, the text it is shown
// under, the planner's score and reason, the safety class, whether the user must confirm, and
// the tool's arguments. The planner sends a list of them with every step; a step's settled
// target makes one more (its legacy candidate).
struct VoiceWorkflowCandidate {
    QString serverID;
    QString serverName;
    QString toolName;
    QString displayName;
    double score = 0;
    QString reason;
    VoiceWorkflowActionSafetyPolicy safetyPolicy = VoiceWorkflowActionSafetyPolicy::externalUnknown;
    bool requiresConfirmation = true;
    std::optional<QStringList> confirmationReasons;
    std::optional<VoiceWorkflowActionMode> actionMode;
    std::optional<VoiceWorkflowFormatProfile> formatProfile;
    std::optional<QString> contentPreview;
    QMap<QString, QString> arguments;
    std::optional<QMap<QString, QString>> fieldSources;
    std::optional<QMap<QString, QString>> canonicalTextPayload;

    // The identity in lists: server id, "::", tool name, nothing trimmed.
    QString id() const;
    // Whether `fieldSources` marks the field "ai_text_authoritative" (exactly).
    bool hasAuthoritativeAIText(const QString& field) const;
    // The topic line of the home page's record of a successful run: the first non-blank of the
    // title-like arguments, the content preview, the body-like arguments, trimmed.
    std::optional<QString> homeWorkflowTopicPreview() const;
    // A create-event candidate whose start argument does not read as a date-time must not be
    // dispatched yet (voice-workflows/answers/).
    bool needsCalendarDateTimeBeforeDispatch() const;

    bool operator==(const VoiceWorkflowCandidate&) const = default;
    static JsonResult<VoiceWorkflowCandidate> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

size_t qHash(const VoiceWorkflowCandidate& candidate, size_t seed = 0);

inline constexpr const char* kVoiceWorkflowAuthoritativeTextSource = "ai_text_authoritative";

} // namespace venkal
