#include "learning/cards/translation_learning_cards_feature.h"

#include "app/analytics/analytics_service.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_services.h"
#include "app/hub/hub_user_data_state.h"
#include "app/learning/cards/learning_card_history.h"
#include "app/learning/translation_learning_cards.h"
#include "app/settings/settings_model.h"
#include "catalog/discover_analytics.h"
#include "learning/card-views/learning_card_speech.h"
#include "learning/cards/learning_card_presentation_policy.h"
#include "learning/cards/learning_card_reading_events.h"
#include "learning/cards/learning_card_presenter.h"

#include <QPointer>

#include <algorithm>

namespace venkal {

TranslationLearningCardsFeature::TranslationLearningCardsFeature(AppState& hub, Dependencies dependencies)
    : m_hub(hub), m_dependencies(std::move(dependencies)), m_notices(std::make_unique<QObject>())
{
    QObject::connect(&m_hub, &AppState::isRecordingChanged, m_notices.get(), [this] { recordingChanged(); });
}

void TranslationLearningCardsFeature::recordingChanged()
{
    // Nothing is read aloud over a recording; the card gives way to it and comes back after.
    stopSpeech();
    if (m_presenter)
        m_presenter->setRecording(m_hub.isRecording());
}

LearningCardPresenter* TranslationLearningCardsFeature::madePresenter()
{
    if (m_presenter || !m_makePresenter)
        return m_presenter;
    LearningCardPresenter::Callbacks callbacks;
    QPointer<AppState> hub(&m_hub);
    callbacks.onShown = [hub](const QUuid& entryID) {
        if (hub)
            hub->recordLearningCardDiagnostic(QStringLiteral("shown"), entryID);
    };
    callbacks.onInteraction = [hub](const QString& name, const QVariantMap& parameters) {
        if (hub)
            hub->analytics().logEvent(name, learningCardReadingParameters(parameters));
    };
    m_ownPresenter = m_makePresenter(std::move(callbacks));
    m_presenter = m_ownPresenter.get();
    if (m_presenter && m_hub.isRecording())
        m_presenter->setRecording(true);
    return m_presenter;
}

TranslationLearningCardsFeature::~TranslationLearningCardsFeature() = default;

bool TranslationLearningCardsFeature::catalogConfirmed() const
{
    return m_dependencies.catalogConfirmed && m_dependencies.catalogConfirmed();
}

void TranslationLearningCardsFeature::stopSpeech()
{
    // The HUD's reader and History's are the application's one.
    LearningCardSpeech::shared().stop();
    if (m_presenter)
        m_presenter->stopSpeech();
}

bool TranslationLearningCardsFeature::isLearningExtensionEnabled(const DiscoverState& discover) const
{
    return learning_discover::learningExtensionEnabled(discover);
}

QString TranslationLearningCardsFeature::learningCardLevel(TranslationTargetLanguage target, const DiscoverState& discover) const
{
    return learning_discover::learningCardLevel(target, discover);
}

std::optional<QString> TranslationLearningCardsFeature::learningCardRequestFormat(const DiscoverState& discover) const
{
    if (const std::optional<LearningCardFormat> format = learning_discover::learningCardRequestFormat(discover, catalogConfirmed()))
        return rawValue(*format);
    return std::nullopt;
}

bool TranslationLearningCardsFeature::learningConfigurationChanged(const DiscoverState& before, const DiscoverState& after) const
{
    const bool confirmed = catalogConfirmed();
    const learning_discover::LearningConfiguration previous
        = m_lastConfiguration.value_or(learning_discover::configuration(before, confirmed));
    m_lastConfiguration = learning_discover::configuration(after, confirmed);
    return !(previous == *m_lastConfiguration);
}

std::shared_ptr<TranslationLearningStream> TranslationLearningCardsFeature::makeStream(const TranslationLearningOptions& options)
{
    return m_dependencies.makeStream ? m_dependencies.makeStream(options) : nullptr;
}

void TranslationLearningCardsFeature::learningCardsInvalidated()
{
    if (m_presenter)
        m_presenter->remove(std::nullopt);
}

void TranslationLearningCardsFeature::learningCardsForgotten(const std::optional<QSet<QUuid>>& entryIDs)
{
    if (m_presenter)
        m_presenter->remove(entryIDs);
}

void TranslationLearningCardsFeature::logOutcome(const LearningCardOutcome& outcome, const LearningCardRequest& request)
{
    const DiscoverAnalytics::Event event = DiscoverAnalytics::learningCardOutcome(
        outcome, request.targetLanguage, rawValue(request.interfaceLanguage), request.level);
    m_hub.analytics().logEvent(event.name, event.parameters);
}

void TranslationLearningCardsFeature::attach(
    const LearningCardOutcome& outcome, const QUuid& entryID, const LearningCardRequest& request)
{
    const std::optional<QList<ExpressionHistoryEntry>> updated = LearningCardHistory::attaching(
        outcome, entryID, m_hub.recentExpressions(), LearningCardTextBasis { request.sourceText, request.translationText });
    if (!updated)
        return;
    m_hub.storeRecentExpressions(*updated);
    ExpressionAnalyticsSnapshot analytics = m_hub.userData().expressionAnalytics();
    if (analytics.translationOutputAnalytics)
        analytics.translationOutputAnalytics->recordLearning(outcome, entryID);
    m_hub.userData().setExpressionAnalytics(analytics);
    if (m_hub.services().home)
        m_hub.services().home->saveExpressionAnalytics(analytics);
}

void TranslationLearningCardsFeature::receiveLearningCardOutcome(const LearningCardOutcome& outcome,
    const QUuid& entryID, const LearningCardRequest& request, const QDateTime& recordingStartedAt)
{
    logOutcome(outcome, request);
    attach(outcome, entryID, request);

    const QList<ExpressionHistoryEntry>& history = m_hub.recentExpressions();
    const auto entry = std::find_if(
        history.cbegin(), history.cend(), [&](const ExpressionHistoryEntry& candidate) { return candidate.id == entryID; });
    if (outcome.status != LearningCardStatus::generated || !outcome.card || entry == history.cend()) {
        m_hub.recordLearningCardDiagnostic(LearningCardDiagnostic::status(outcome), entryID);
        return;
    }
    if (LearningCardPresentationPolicy::surface(m_hub.userData().workspace().discover) != QLatin1String("toast")) {
        m_hub.recordLearningCardDiagnostic(QString::fromLatin1(LearningCardDiagnostic::suppressedHistoryOnly), entryID);
        return;
    }
    LearningCardPresenter* presenter = madePresenter();
    if (!presenter)
        return;
    presenter->enqueue(LearningCardInbox::Entry { entryID, recordingStartedAt, *outcome.card, outcome.chars,
        m_hub.settingsModel().value().interfaceLanguage, LearningCardHistory::learningCardContext(*entry),
        outcome.companionDeliveryID });
}

} // namespace venkal
