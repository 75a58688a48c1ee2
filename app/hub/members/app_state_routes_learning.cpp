// The hub's side of the voice translation's learning cards: the lifecycle of the requests in
// flight and the route's view of it (the hand-over once the translation was delivered is the
// pipeline's: dictation/pipeline/app_state_translation_learning.cpp). What a card holds and
// how it is shown belongs to the translation learning feature.

#include "app/hub/app_state.h"

#include "account/signin/firebase_authenticated_user.h"
#include "app/account/hub_account_state.h"
#include "app/assistants/history/expression_history_store.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/hub_services.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/recording/recording_session.h"
#include "app/learning/learning_card_requests.h"
#include "app/learning/translation_learning_stream.h"
#include "app/learning/translation_learning_cards.h"
#include "app/learning/translation_learning_feature.h"

#include <algorithm>

namespace venkal {

namespace {

TranslationLearningFeature* learningFeatureOf(const HubServices& services)
{
    return services.learning ? services.learning->translationLearning() : nullptr;
}

// A signed-in account that is not a guest.
bool learningCardAccountAllowed(const HubAccountState& account)
{
    const auto& user = account.firebaseAuthenticatedUser();
    return account.hasFirebaseSession() && !(user && user->isAnonymous);
}

} // namespace

class AppState::HubTranslationLearningCards final : public TranslationLearningCards {
public:
    explicit HubTranslationLearningCards(AppState& hub) : m_hub(hub) { }

    bool isEligible() const override
    {
        TranslationLearningFeature* feature = learningFeatureOf(m_hub.m_services);
        return feature && feature->isLearningExtensionEnabled(m_hub.m_userData->workspace().discover)
            && learningCardAccountAllowed(*m_hub.m_account);
    }
    QString level(TranslationTargetLanguage target) const override
    {
        TranslationLearningFeature* feature = learningFeatureOf(m_hub.m_services);
        return feature ? feature->learningCardLevel(target, m_hub.m_userData->workspace().discover)
                       : QStringLiteral("beginner");
    }
    std::optional<QString> cardFormat() const override
    {
        TranslationLearningFeature* feature = learningFeatureOf(m_hub.m_services);
        return feature ? feature->learningCardRequestFormat(m_hub.m_userData->workspace().discover) : std::nullopt;
    }
    std::shared_ptr<TranslationLearningStream> makeStream(const TranslationLearningOptions& options) override
    {
        TranslationLearningFeature* feature = learningFeatureOf(m_hub.m_services);
        return feature ? feature->makeStream(options) : nullptr;
    }
    QUuid configurationGeneration() const override { return m_hub.learningCardLifecycle().configurationGeneration(); }
    void invalidateRequest(const QSet<QUuid>& entryIDs) override { m_hub.invalidateLearningCardRequests(entryIDs); }
    void storePending(const LearningCardTicket& ticket, std::shared_ptr<TranslationLearningStream> stream) override
    {
        m_hub.learningCardLifecycle().storePending(ticket, std::move(stream));
    }
    std::optional<QUuid> activeEntryID() const override
    {
        return m_hub.m_userData->activeVoiceTranslationLearningEntryID();
    }
    void setActiveEntryID(const std::optional<QUuid>& entryID) override
    {
        m_hub.m_userData->setActiveVoiceTranslationLearningEntryID(entryID);
    }

private:
    AppState& m_hub;
};

void AppState::HubTranslationLearningCardsDeleter::operator()(HubTranslationLearningCards* cards) const
{
    delete cards;
}

namespace {

// The requests of a hub without the learning feature: none is kept, so no card arrives.
class NoLearningCardRequests final : public LearningCardRequests {
public:
    void storePending(const Ticket&, std::shared_ptr<TranslationLearningStream> stream) override
    {
        if (stream)
            stream->finishWithCancellation();
    }
    bool isRequestEligible(const Ticket&) const override { return false; }
    void consume(const Ticket&, LearningCardRequest, Eligible, Receive) override { }
    void invalidateRequest(const std::optional<QSet<QUuid>>& entryIDs) override
    {
        if (!entryIDs)
            m_configurationGeneration = QUuid::createUuid();
    }
    QUuid configurationGeneration() const override { return m_configurationGeneration; }
    QSet<QUuid> pendingEntryIDs() const override { return {}; }

private:
    QUuid m_configurationGeneration = QUuid::createUuid();
};

} // namespace

LearningCardRequests& AppState::learningCardLifecycle()
{
    if (!m_learningCardLifecycle) {
        // The requests live inside the hub: their notifications may reach the hub directly.
        if (m_services.learning) {
            m_learningCardLifecycle = m_services.learning->makeLearningCardRequests(
                [this] {
                    if (TranslationLearningFeature* feature = learningFeatureOf(m_services))
                        feature->learningCardsInvalidated();
                },
                [this](const QSet<QUuid>& pending) { m_userData->setPendingLearningCardEntryIDs(pending); });
        }
        if (!m_learningCardLifecycle)
            m_learningCardLifecycle = std::make_unique<NoLearningCardRequests>();
    }
    return *m_learningCardLifecycle;
}

TranslationLearningCards& AppState::translationLearningCards()
{
    if (!m_translationLearningCards)
        m_translationLearningCards.reset(new HubTranslationLearningCards(*this));
    return *m_translationLearningCards;
}

void AppState::invalidateLearningCardRequests(const std::optional<QSet<QUuid>>& entryIDs)
{
    // No lifecycle yet means no request to drop, and a fresh configuration once it is made.
    if (m_learningCardLifecycle)
        m_learningCardLifecycle->invalidateRequest(entryIDs);
    if (!entryIDs && m_services.learning)
        m_services.learning->invalidateLearningCardRequests();
}

void AppState::forgetLearningCardOutcomes(const std::optional<QSet<QUuid>>& entryIDs)
{
    invalidateLearningCardRequests(entryIDs);
    if (TranslationLearningFeature* feature = learningFeatureOf(m_services))
        feature->learningCardsForgotten(entryIDs);
    m_userData->forgetLearningCardOutcomes(entryIDs);
}

void AppState::recordLearningCardDiagnostic(const std::optional<QString>& diagnostic, const QUuid& entryID)
{
    if (!diagnostic || !VenkalRuntimeFeatures::internalTestMode())
        return;
    QList<ExpressionHistoryEntry> history = recentExpressions();
    const auto entry = std::find_if(history.begin(), history.end(),
        [&](const ExpressionHistoryEntry& candidate) { return candidate.id == entryID; });
    if (entry == history.end() || entry->learningCardDiagnostic == diagnostic)
        return;
    entry->learningCardDiagnostic = diagnostic;
    storeRecentExpressions(history);
}

void AppState::invalidateActiveVoiceTranslationLearningRequest()
{
    // A cancelled translation is not delivered, so nothing is left for its card to explain.
    // The entry stays marked until the route's exit path or the consumption clears it.
    if (const std::optional<QUuid> entryID = m_userData->activeVoiceTranslationLearningEntryID())
        invalidateLearningCardRequests(QSet<QUuid> { *entryID });
}

bool AppState::learningCardOriginalEntryIsEligible(const LearningCardTicket& ticket) const
{
    if (ticket.accountGeneration != m_account->agentAccountGeneration())
        return false;
    if (!learningCardAccountAllowed(*m_account))
        return false;
    const bool entryKept = std::any_of(recentExpressions().cbegin(), recentExpressions().cend(),
        [&](const ExpressionHistoryEntry& entry) { return entry.id == ticket.entryID; });
    if (!entryKept)
        return false;
    TranslationLearningFeature* feature = learningFeatureOf(m_services);
    return feature && feature->isLearningExtensionEnabled(m_userData->workspace().discover);
}

TranslationLearningFeature* AppState::translationLearningFeature() const
{
    return learningFeatureOf(m_services);
}

void AppState::storeTranslationTargetLanguage(const QUuid& entryID, TranslationTargetLanguage target)
{
    QList<ExpressionHistoryEntry> history = recentExpressions();
    const auto entry = std::find_if(history.begin(), history.end(),
        [&](const ExpressionHistoryEntry& candidate) { return candidate.id == entryID; });
    if (entry == history.end() || entry->translationTargetLanguage == target)
        return;
    entry->translationTargetLanguage = target;
    storeRecentExpressions(history);
}

} // namespace venkal
