#include "dictation/pipeline/kept_recording_session.h"

#include "app/assistants/agents/expression_agent.h"
#include "app/storage/raw_value_enum.h"

namespace venkal {
namespace KeptRecordingSession {
namespace {

const auto kOperation = QStringLiteral("operation");
const auto kPayload = QStringLiteral("payload");
const auto kAgentID = QStringLiteral("agentID");
const auto kDictationMode = QStringLiteral("dictationMode");
const auto kStartedAt = QStringLiteral("startedAt");

} // namespace

QJsonObject describe(const RecordingSession& session)
{
    QJsonObject about;
    const VoiceCaptureOperation& operation = session.operation;
    switch (operation.kind()) {
    case VoiceCaptureOperation::Kind::aiVoiceInput:
        about.insert(kOperation, QStringLiteral("aiVoiceInput"));
        about.insert(kPayload, rawValue(*operation.writingStyle()));
        break;
    case VoiceCaptureOperation::Kind::aiSmartReply:
        about.insert(kOperation, QStringLiteral("aiSmartReply"));
        about.insert(kPayload, rawValue(*operation.smartReplyStyle()));
        break;
    case VoiceCaptureOperation::Kind::aiTranslation:
        about.insert(kOperation, QStringLiteral("aiTranslation"));
        about.insert(kPayload, rawValue(*operation.targetLanguage()));
        break;
    case VoiceCaptureOperation::Kind::voiceWorkflow:
        about.insert(kOperation, QStringLiteral("voiceWorkflow"));
        break;
    }
    if (session.agentID)
        about.insert(kAgentID, session.agentID->toString(QUuid::WithoutBraces));
    if (session.dictationMode)
        about.insert(kDictationMode, rawValue(*session.dictationMode));
    if (session.startedAt.isValid())
        about.insert(kStartedAt, session.startedAt.toUTC().toString(Qt::ISODateWithMs));
    return about;
}

std::optional<RecordingSession> restore(const QUuid& dictationID, const QJsonObject& about, const QDateTime& keptAt,
    const std::optional<QString>& dataNamespace)
{
    if (dictationID.isNull())
        return std::nullopt;
    const QString name = about.value(kOperation).toString(QStringLiteral("aiVoiceInput"));
    const QString payload = about.value(kPayload).toString();
    std::optional<VoiceCaptureOperation> operation;
    if (name == QLatin1String("aiVoiceInput"))
        operation = VoiceCaptureOperation::aiVoiceInput(fromRawValue<WritingStyle>(payload).value_or(WritingStyle::casual));
    else if (name == QLatin1String("aiSmartReply")) {
        if (const std::optional<SmartReplyStyle> style = fromRawValue<SmartReplyStyle>(payload))
            operation = VoiceCaptureOperation::aiSmartReply(*style);
    } else if (name == QLatin1String("aiTranslation")) {
        if (const std::optional<TranslationTargetLanguage> target = fromRawValue<TranslationTargetLanguage>(payload))
            operation = VoiceCaptureOperation::aiTranslation(*target);
    } else if (name == QLatin1String("voiceWorkflow"))
        operation = VoiceCaptureOperation::voiceWorkflow();
    if (!operation)
        return std::nullopt;
    RecordingSession session;
    session.id = dictationID;
    session.operation = *operation;
    session.deliveryRoute = VoiceWritebackDeliveryRoute::manualCopyOnly;
    session.deliveryContext = VoiceDeliveryContext::ManualCopyOnly {};
    const QUuid agent = QUuid::fromString(about.value(kAgentID).toString());
    if (!agent.isNull())
        session.agentID = agent;
    session.homeWorkflowActivityScope.firebaseDataNamespace = dataNamespace;
    session.homeWorkflowActivityScope.agentID = session.agentID;
    session.dictationMode = fromRawValue<DictationMode>(about.value(kDictationMode).toString());
    QDateTime started = QDateTime::fromString(about.value(kStartedAt).toString(), Qt::ISODateWithMs);
    if (!started.isValid())
        started = keptAt;
    session.requestedAt = started;
    session.startedAt = started;
    return session;
}

} // namespace KeptRecordingSession
} // namespace venkal
