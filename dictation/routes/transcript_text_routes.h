#pragma once

#include "app/recording/voice_capture_operation.h"
#include "dictation/routes/dictation_route_tables.h"
#include "dictation/routes/smart_text_clients.h"
#include "dictation/routes/voice_route_error.h"

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal {

class DictationRoutesHost;

// The second step of the routes that first get a plain transcript: the transcript becomes
// the assistant's text, a reply, a translation or a local rewrite. Runs on the GUI thread;
// keeps no state. A polish assistant whose run fails falls back to the local formatter.
class TranscriptTextRoutes {
public:
    using TextResult = Result<QString, VoiceRouteError>;

    static inline const QString kLocalFallbackEnglish = QStringLiteral("Agent polish failed. Used the local fallback.");
    static inline const QString kLocalFallbackChinese = QStringLiteral("Agent 润色失败，已使用基础本地兜底。");

    explicit TranscriptTextRoutes(DictationRoutesHost& host) : m_host(host) { }

    QCoro::Task<TextResult> processTranscript(
        QString transcript, VoiceCaptureOperation operation, std::optional<QUuid> agentID);
    QCoro::Task<TextResult> generateSmartReply(QString text, SmartReplyStyle style);
    QCoro::Task<TextResult> runExpressionAgent(RouteAgentFacts agent, QString transcript);
    QCoro::Task<TextResult> translateTranscript(QString text, TranslationTargetLanguage target);
    QCoro::Task<TextResult> rewriteVoiceInput(QString text, WritingStyle style);
    std::optional<TranslationTargetLanguage> resolvedOutputLanguage(const RouteAgentFacts& agent) const;

private:
    QCoro::Task<TextResult> runAgentSteps(RouteAgentFacts agent, QString transcript);
    QCoro::Task<TextResult> sendTranslateRequest(FirebaseSmartTranslateService::RequestPayload payload);
    // The request's token is filled in here.
    QCoro::Task<TextResult> askForReply(FirebaseSmartReplyService::Request request);
    QCoro::Task<TextResult> queryProfessionalAssistant(RouteAgentFacts agent, QString transcript);

    DictationRoutesHost& m_host;
};

} // namespace venkal
