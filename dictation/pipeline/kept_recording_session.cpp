#include "dictation/pipeline/kept_recording_session.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/storage/raw_value_enum.h"

#include <algorithm>
#include <array>

namespace venkal {
namespace KeptRecordingSession {
namespace {

const auto kOperation = QStringLiteral("operation");
const auto kPayload = QStringLiteral("payload");
const auto kAgentID = QStringLiteral("agentID");
const auto kDictationMode = QStringLiteral("dictationMode");
const auto kStartedAt = QStringLiteral("startedAt");
const auto kVoiceInstruction = QStringLiteral("voiceInstruction");
const auto kSourceText = QStringLiteral("sourceText");
const auto kSourceKind = QStringLiteral("sourceKind");
const auto kSourceSnapshotID = QStringLiteral("sourceSnapshotID");
const auto kCastsTheContent = QStringLiteral("castsTheContent");

// The stored names of the content's kinds, in declaration order.
constexpr std::array<const char*, 5> kSourceKindNames { "selectedText", "manualText", "textFile", "pdfText", "imageOCR" };

QJsonObject describedContent(const VoiceInstructionContent& content)
{
    QJsonObject described;
    described.insert(kSourceText, content.sourceText);
    described.insert(kSourceKind, QLatin1String(kSourceKindNames.at(std::size_t(content.sourceKind))));
    if (!content.sourceSnapshotID.isNull())
        described.insert(kSourceSnapshotID, content.sourceSnapshotID.toString(QUuid::WithoutBraces));
    if (content.castsTheContent)
        described.insert(kCastsTheContent, true);
    return described;
}

std::optional<VoiceInstructionContent> restoredContent(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject described = value.toObject();
    // The cast plans from its open panel alone: its instruction cannot be sent once that closed.
    if (described.value(kCastsTheContent).toBool())
        return std::nullopt;
    const QJsonValue text = described.value(kSourceText);
    if (!text.isString() || text.toString().trimmed().isEmpty())
        return std::nullopt;
    VoiceInstructionContent content;
    content.sourceText = text.toString();
    const QString kind = described.value(kSourceKind).toString();
    const auto named = std::find_if(kSourceKindNames.begin(), kSourceKindNames.end(),
        [&](const char* name) { return kind == QLatin1String(name); });
    if (named == kSourceKindNames.end())
        return std::nullopt;
    content.sourceKind = ContentActionSourceKind(named - kSourceKindNames.begin());
    content.sourceSnapshotID = QUuid::fromString(described.value(kSourceSnapshotID).toString());
    return content;
}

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
        if (session.voiceInstruction)
            about.insert(kVoiceInstruction, describedContent(*session.voiceInstruction));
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
    const QUuid agent = QUuid::fromString(about.value(kAgentID).toString());
    std::optional<VoiceInstructionContent> instruction;
    if (operation->isVoiceWorkflow()) {
        instruction = restoredContent(about.value(kVoiceInstruction));
        // An instruction to the Smart Actions panel kept without what it was about (kept so
        // before its content was kept, or with content that cannot be read) would reach the
        // voice command planner as a command of its own: it is listed to discard, never sent.
        if (!instruction
            && (about.contains(kVoiceInstruction)
                || agent == built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::smartTranslate)))
            return std::nullopt;
    }
    RecordingSession session;
    session.id = dictationID;
    session.operation = *operation;
    session.deliveryRoute = VoiceWritebackDeliveryRoute::manualCopyOnly;
    session.deliveryContext = VoiceDeliveryContext::ManualCopyOnly {};
    if (!agent.isNull())
        session.agentID = agent;
    session.voiceInstruction = instruction;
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
