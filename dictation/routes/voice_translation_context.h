#pragma once

#include "account/admission/values/runtime_execution_permit_credential.h"
#include "account/backend/speech/firebase_cloud_stt_provider_override.h"
#include "app/delivery/voice_delivery_context.h"
#include "app/lifecycle/prewarmable_endpoint.h"
#include "dictation/routes/firebase_cross_language_app_category.h"
#include "app/settings/expression_input_language.h"
#include "app/settings/smart_translate_style.h"
#include "app/settings/translation_target_language.h"
#include "dictation/polish/request/expression_polish_context_policy.h"
#include "dictation/routes/audio_quality_estimate_task.h"
#include "dictation/routes/firebase_cross_language_audio_result.h"
#include "app/learning/translation_learning_cards.h"
#include "dictation/routes/voice_route_error.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal {

// The source a voice translation is written for. Empty: category other and nothing else.
struct FirebaseCrossLanguageContext {
    FirebaseCrossLanguageAppCategory appCategory = FirebaseCrossLanguageAppCategory::other;
    std::optional<QString> windowTitle;
    std::optional<QString> conversationGoal;
    std::optional<QString> currentApp;
    std::optional<QString> identity;
    QStringList recentOutputs;

    bool isEmpty() const;
    bool operator==(const FirebaseCrossLanguageContext&) const = default;
};

// What the speaker's own language is and which terms stay untouched.
struct FirebaseCrossLanguageUserProfile {
    std::optional<QString> language;
    std::optional<QString> sourceRegionVariant;
    std::optional<QString> targetRegionVariant;
    QStringList protectedTerms;
    QStringList doNotTranslateTerms;
    std::optional<QString> defaultRegister;

    bool isEmpty() const;
    bool operator==(const FirebaseCrossLanguageUserProfile&) const = default;
};

// The client of the voice translation function ("cross_language_audio_v2"). Its network side
// belongs to the voice translation feature; the hub hands the route the client it made, and
// warms its endpoint ahead of use.
class FirebaseCrossLanguageAudioService : public PrewarmableEndpoint {
public:
    struct Request {
        QString filePath;
        SmartTranslateStyle style = SmartTranslateStyle::colloquial;
        TranslationTargetLanguage targetLanguage = TranslationTargetLanguage::english;
        QString idToken;
        QString requestID; // the recording's id, lower case
        std::optional<RuntimeExecutionPermitCredential> runtimePermit;
        std::optional<FirebaseCrossLanguageContext> context;
        std::optional<FirebaseCrossLanguageUserProfile> userProfile;
        std::optional<VoiceTranscriptionEvidenceValue> transcriptionEvidence;
        FirebaseCloudSTTProviderOverride debugSTTProviderOverride = FirebaseCloudSTTProviderOverride::automatic;
        // With a stream the answer is read through it, which also carries the learning card.
        std::shared_ptr<TranslationLearningStream> learningStream;
        CancellationToken cancellation;
    };

    ~FirebaseCrossLanguageAudioService() override = default;
    QCoro::Task<void> prewarmEndpoint(std::optional<QString> idToken) override
    {
        Q_UNUSED(idToken);
        co_return;
    }
    virtual QCoro::Task<Result<FirebaseCrossLanguageAudioResult, VoiceRouteError>> translate(Request request) = 0;
};

// What the translation context reads of the hub.
struct CrossLanguageContextInputs {
    bool contextSharingEnabled = false;
    QString profileIdentity;
    QList<ExpressionPolishHistoryItem> history;
    QDateTime now;
};

// The context of a voice translation: the source's category always; its window, application,
// the profile identity and recent outputs only while sharing is on and the source is not a
// sensitive field. None when it would be empty.
std::optional<FirebaseCrossLanguageContext> crossLanguageContext(
    const VoiceDeliveryContext& delivery, const CrossLanguageContextInputs& inputs);

// The speaker's profile: the input language's code and region variant and up to 20 protected
// terms. None when it would be empty.
std::optional<FirebaseCrossLanguageUserProfile> crossLanguageUserProfile(
    const QString& languageCode, const QString& regionVariant, QStringList protectedTerms);

} // namespace venkal
