#pragma once

#include "app/localization/interface_language.h"
#include "app/storage/ordered_json_writer.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"
#include "voice-workflows/plan/voice_workflow_resolution_event.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace venkal {

// The body of a plan request to "voice_workflow_plan", in its field order: what the planning
// client sends for a transcript, a command on selected content, or a revision. Absent fields
// are not sent.
struct VoiceWorkflowPlanRequestBody {
    std::optional<QString> transcript;
    std::optional<QString> command;
    std::optional<QString> sourceText;
    std::optional<QString> entryPoint;
    QList<VoiceWorkflowToolDescriptor> toolCatalog;
    QString interfaceLanguage;
    QString currentDateTime;
    QString currentTimeZone;
    QString currentLocale;
    std::optional<VoiceWorkflowAppContext> appContext;
    std::optional<QJsonObject> agentContext;
    std::optional<VoiceWorkflowRevisionContext> revisionContext;
    std::optional<QStringList> clientCapabilities;

    OrderedJsonObject encode() const;

    // The capabilities a quick command asks for.
    static QStringList quickCommandCapabilities();
    // An ISO 8601 date-time with milliseconds and the zone's offset (2025-03-04T09:05:07.250+08:00).
    static QString dateTimeText(const QDateTime& at, const QTimeZone& zone);
};

} // namespace venkal
