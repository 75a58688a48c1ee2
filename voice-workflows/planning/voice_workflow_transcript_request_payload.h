#pragma once

#include "app/localization/interface_language.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"
#include "voice-workflows/plan/voice_workflow_resolution_event.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

struct ExpressionAgent;

// The user's own assistant as the planner reads it; camel-case keys, unlike the outer body.
struct AgentContextPayload {
    QString agentID; // lower case
    QString name;
    QString summary;
    QString instructions;
    std::optional<QString> translationTargetLanguage;
    QString defaultOutputLanguage;

    // None for no assistant and for a built-in one, which the planner already knows.
    static std::optional<AgentContextPayload> of(const ExpressionAgent* agent);

    bool operator==(const AgentContextPayload&) const = default;
    OrderedJsonObject encode() const;
};

// The body of every planning request of "voice_workflow_plan": first plans, re-plans and
// resolutions. An absent member is left out, never written as null; "tool_catalog" and the
// four context strings are always written.
struct TranscriptRequestPayload {
    static constexpr const char* quickCommandEntryPoint = "voice_quick_command";
    static constexpr const char* contentActionsEntryPoint = "content_actions";

    std::optional<QString> transcript;
    std::optional<QString> command;
    std::optional<QString> sourceText;
    std::optional<QString> entryPoint;
    QList<VoiceWorkflowToolDescriptor> toolCatalog;
    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
    QString currentDateTime;
    QString currentTimeZone;
    QString currentLocale;
    std::optional<VoiceWorkflowAppContext> appContext;
    std::optional<AgentContextPayload> agentContext;
    std::optional<VoiceWorkflowRevisionContext> revisionContext;
    std::optional<VoiceWorkflowResolutionEvent> resolutionEvent;
    std::optional<QStringList> clientCapabilities;

    // The capabilities of the re-planning requests of a running workflow and of a clarification.
    static QStringList revisionClientCapabilities();

    // The request context's catalog, language, time, zone, locale and application, as kept
    // with a plan; the rest absent.
    static TranscriptRequestPayload fromRequestContext(const VoiceWorkflowQuickCommandRequestContext& context);
    // A fresh request context: the catalog, language and application given, the time, zone and
    // locale of this moment and place.
    static VoiceWorkflowQuickCommandRequestContext requestContextNow(QList<VoiceWorkflowToolDescriptor> toolCatalog,
        InterfaceLanguage language, std::optional<VoiceWorkflowAppContext> appContext,
        const QDateTime& now = QDateTime::currentDateTime());
    // "current_datetime": the instant in the local zone, with milliseconds and its offset.
    static QString requestDateTime(const QDateTime& instant);

    QByteArray toJson() const;
};

} // namespace venkal
