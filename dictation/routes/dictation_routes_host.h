#pragma once

#include "app/localization/interface_language.h"
#include "app/recording/voice_capture_operation.h"
#include "dictation/routes/dictation_route_tables.h"
#include "dictation/routes/voice_route_error.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace venkal {

class FirebaseProAssistantQueryService;
class FirebaseSmartReplyService;
class FirebaseSmartTranslateService;

// What the dictation routes read and use of the hub: the workspace's assistants and input
// preferences, the ID token, the status line and the backend clients. The hub implements it;
// tests script it, so no route needs a whole application state.
class DictationRoutesHost {
public:
    virtual ~DictationRoutesHost() = default;

    // The workspace's assistant of this identifier, if it still exists.
    virtual std::optional<RouteAgentFacts> expressionAgent(const QUuid& id) const = 0;
    // The workspace's fixed input language as an output language; none when automatic.
    virtual std::optional<TranslationTargetLanguage> preferredAgentOutputLanguage() const = 0;
    // The workspace's translation target; never empty.
    virtual TranslationTargetLanguage workspaceTranslationTargetLanguage() const = 0;
    // The built-in voice translation assistant's current target.
    virtual TranslationTargetLanguage crossLanguageTargetLanguage(const RouteAgentFacts& agent) const = 0;
    virtual InterfaceLanguage interfaceLanguage() const = 0;

    // The status line while a transcript becomes text.
    virtual QString processingStatusMessage(
        const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID) const = 0;
    virtual void setStatusMessage(const QString& message) = 0;
    // An interface text given as its English and Chinese forms, in the interface language.
    virtual QString localizedText(const QString& english, const QString& chinese) const = 0;

    // The current ID token without a forced refresh.
    virtual QCoro::Task<Result<QString, VoiceRouteError>> currentIDToken() = 0;

    // Why an official or write-mode assistant cannot run yet; none when it can.
    virtual std::optional<VoiceRouteError> professionalAssistantAvailabilityError(const RouteAgentFacts& agent) const = 0;
    // The official assistant's parameters against the catalog; none for other assistants.
    virtual Result<std::optional<QJsonObject>, VoiceRouteError> officialParameters(
        const QUuid& agentID, const std::optional<QString>& officialAgentID) = 0;
    // Puts back a protected term that began the transcript and that the text lost.
    virtual QString protectLeadingRewriteTermsIfNeeded(const QString& text, const QString& transcript,
        std::optional<TranslationTargetLanguage> targetLanguage) const = 0;
    // The assistant's own prompt texts, bounded to `maxCharacters`.
    virtual std::optional<QString> customReplyPrompt(const RouteAgentFacts& agent, int maxCharacters) const = 0;
    virtual std::optional<QString> customTranslatePrompt(const RouteAgentFacts& agent, int maxCharacters) const = 0;
    virtual std::optional<QString> customVoiceTranslationPrompt(const RouteAgentFacts& agent) const = 0;

    // The hub's clients; none while the hub has not made one.
    virtual std::shared_ptr<FirebaseSmartReplyService> smartReplyService() = 0;
    virtual std::shared_ptr<FirebaseSmartTranslateService> smartTranslateService() = 0;
    virtual std::shared_ptr<FirebaseProAssistantQueryService> proAssistantQueryService() = 0;
};

} // namespace venkal
