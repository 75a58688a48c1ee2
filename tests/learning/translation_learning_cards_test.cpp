// The translation learning cards in the hub: what becomes of a voice translation's card when
// it arrives (logged, put on its history entry and counted, handed to the card HUD or kept for
// history only), and which workspace changes drop the requests still in flight.

#include "app/account/hub_account_state.h"
#include "app/home/expression_analytics_snapshot.h"
#include "app/learning/cards/learning_card_history.h"
#include "app/learning/learning_card_requests.h"
#include "app/learning/translation_learning_cards.h"
#include "app/learning/translation_learning_stream.h"
#include "app/recording/recording_session.h"
#include "catalog/discover_analytics.h"
#include "account/signin/firebase_authenticated_user.h"
#include "dictation/polish/response/processed_captured_audio_result.h"
#include "learning/cards/learning_card_presenter.h"
#include "learning/cards/translation_learning_cards_feature.h"
#include "tests/learning/learning_hub_fixture.h"
#include "tests/support/fakes/scripted_learning_stream.h"

#include <QJsonArray>
#include <QJsonDocument>


namespace venkal {
namespace {

using ScriptedCardStream = testing::ScriptedLearningStream;

class RecordingCardPresenter final : public LearningCardPresenter {
public:
    void enqueue(const LearningCardInbox::Entry& entry) override { enqueued.append(entry); }
    void remove(const std::optional<QSet<QUuid>>& entryIDs) override { removed.append(entryIDs); }
    void stopSpeech() override { ++speechStops; }
    void setRecording(bool recording) override { recordings.append(recording); }

    QList<LearningCardInbox::Entry> enqueued;
    QList<std::optional<QSet<QUuid>>> removed;
    int speechStops = 0;
    QList<bool> recordings;
};

const QString kTranslation = QStringLiteral("Good morning, my friend");

QJsonObject discoverWithLearning(QJsonObject item, const QJsonObject& levels = {})
{
    // The fields every stored item has, where the case leaves them out.
    for (const auto& [key, value] : { std::pair<QString, QJsonValue> { "officialID", "official.voice_translation.learning" },
             { "parameters", QJsonObject() }, { "addedAt", 0 } })
        if (!item.contains(key))
            item.insert(key, value);
    QJsonObject discover { { "added", QJsonObject { { "official.voice_translation.learning", item } } } };
    if (!levels.isEmpty())
        discover.insert("learningLevels", levels);
    return discover;
}

LearningCardOutcome contrastiveOutcome()
{
    const QJsonObject card { { "items",
        QJsonArray { QJsonObject { { "type", "expression" }, { "target", "Good morning" }, { "source", "Buenos días" },
            { "contrast", "A greeting" }, { "pattern", QJsonValue::Null }, { "register_alt", QJsonValue::Null },
            { "part_of_speech", QJsonValue::Null } } } } };
    return *LearningCardOutcome::decode(QJsonObject { { "status", "generated" }, { "card_format", "contrastive_v3" },
        { "card", card }, { "chars", 22 }, { "explanation_language_code", "es" },
        { "explanation_language_selection", "source" } });
}

class TranslationLearningCardsTest : public LearningHubTest {
protected:
    void SetUp() override
    {
        LearningHubTest::SetUp();
        service->translationLearningCards().setPresenter(&cards);
        service->translationLearningCards().setStreamMaker([this](const TranslationLearningOptions&) {
            streams.append(std::make_shared<ScriptedCardStream>());
            return streams.last();
        });
        hub->account().setFirebaseAuthenticatedUser(FirebaseAuthenticatedUser { QStringLiteral("user-1") });
        setDiscover(discoverWithLearning(QJsonObject { { "isEnabled", true } }));
        qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
    }
    void TearDown() override
    {
        qunsetenv("VENKAL_INTERNAL_TEST_MODE");
        service->translationLearningCards().setPresenter(nullptr);
        LearningHubTest::TearDown();
    }

    void setDiscover(const QJsonObject& discover)
    {
        ExpressionWorkspace workspace = userData().workspace();
        workspace.discover = DiscoverState::decode(discover, QString()).value();
        userData().setWorkspace(workspace);
    }

    // The route's steps before the translation goes out, and the result it comes back with.
    ProcessedCapturedAudioResult beginTranslation()
    {
        session.id = QUuid::createUuid();
        session.startedAt = QDateTime(QDate(2026, 12, 28), QTime(9, 30), Qt::UTC);
        TranslationLearningCards& learning = hub->translationLearningCards();
        EXPECT_TRUE(learning.isEligible());
        const auto stream = learning.makeStream({});
        const LearningCardTicket ticket { QUuid::createUuid(), session.id, hub->account().agentAccountGeneration(),
            learning.configurationGeneration() };
        learning.storePending(ticket, stream);
        ProcessedCapturedAudioResult result;
        result.output = kTranslation;
        result.transcript = QStringLiteral("Buenos días, amigo");
        result.learningTargetLanguage = TranslationTargetLanguage::english;
        result.learningTicket = std::make_shared<const LearningCardTicket>(ticket);
        LearningCardRequest request;
        request.sourceText = QStringLiteral("buenos días amigo");
        request.translationText = kTranslation;
        request.targetLanguage = QStringLiteral("english");
        request.level = QStringLiteral("beginner");
        request.parentValueDeliveryID = session.id.toString(QUuid::WithoutBraces);
        request.companionDeliveryID = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000f");
        request.cardFormat = QStringLiteral("contrastive_v3");
        result.learningRequest = std::make_shared<const LearningCardRequest>(request);
        return result;
    }

    void recordEntry(const QUuid& id)
    {
        QList<ExpressionHistoryEntry> entries = hub->recentExpressions();
        ExpressionHistoryEntry entry;
        entry.id = id;
        entry.createdAt = QDateTime(QDate(2026, 12, 28), QTime(9, 31), Qt::UTC);
        entry.transcript = QStringLiteral("Buenos días, amigo");
        entry.outputText = kTranslation;
        entry.agentID = QUuid(QStringLiteral("A1E00002-4D2B-4A00-9000-000000000002"));
        entries.prepend(entry);
        hub->setRecentExpressions(entries);
    }

    std::optional<ExpressionHistoryEntry> entry(const QUuid& id) const
    {
        for (const ExpressionHistoryEntry& candidate : hub->recentExpressions()) {
            if (candidate.id == id)
                return candidate;
        }
        return std::nullopt;
    }

    // The card of one translation, from the route to its arrival.
    void translateAndReceive(const LearningCardOutcome& outcome)
    {
        const ProcessedCapturedAudioResult result = beginTranslation();
        recordEntry(session.id);
        hub->consumeTranslationLearning(result, session, 2.0);
        ASSERT_FALSE(streams.isEmpty());
        streams.last()->arrive(outcome);
    }

    QStringList outcomeEvents() const
    {
        QStringList statuses;
        for (const auto& event : analytics->events) {
            if (event.name == QLatin1String("translation_learning_card_outcome"))
                statuses.append(event.parameters.at(QStringLiteral("status")).text);
        }
        return statuses;
    }

    RecordingCardPresenter cards;
    QList<std::shared_ptr<ScriptedCardStream>> streams;
    RecordingSession session;
};

TEST_F(TranslationLearningCardsTest, AGeneratedCardLandsOnItsEntryIsCountedAndGoesToTheHUD)
{
    TranslationOutputAnalytics counters;
    ExpressionAnalyticsSnapshot analyticsSnapshot = userData().expressionAnalytics();
    analyticsSnapshot.translationOutputAnalytics = counters;
    userData().setExpressionAnalytics(analyticsSnapshot);
    const ProcessedCapturedAudioResult result = beginTranslation();
    recordEntry(session.id);
    {
        // The delivery the statistics recorded when the translation's entry was made.
        ExpressionAnalyticsSnapshot counted = userData().expressionAnalytics();
        counted.translationOutputAnalytics->record(*entry(session.id));
        userData().setExpressionAnalytics(counted);
    }
    hub->consumeTranslationLearning(result, session, 2.0);
    streams.last()->arrive(contrastiveOutcome());

    const ExpressionHistoryEntry stored = *entry(session.id);
    EXPECT_EQ(stored.learningCard.value(), contrastiveOutcome());
    EXPECT_EQ(stored.learningCardBasis.value(), (LearningCardTextBasis { "buenos días amigo", kTranslation }));
    EXPECT_EQ(outcomeEvents(), QStringList { "generated" });
    // The event is Discover's one builder's, over the request's language, level and interface.
    const auto logged = std::find_if(analytics->events.begin(), analytics->events.end(),
        [](const auto& event) { return event.name == QLatin1String("translation_learning_card_outcome"); });
    ASSERT_NE(logged, analytics->events.end());
    AnalyticsEventParameters built;
    for (const auto& [key, value] : DiscoverAnalytics::learningCardOutcome(contrastiveOutcome(), QStringLiteral("english"),
             rawValue(InterfaceLanguage::english), QStringLiteral("beginner")).parameters) {
        if (const std::optional<AnalyticsValue> sent = AnalyticsService::normalizedValue(value))
            built.emplace(key, *sent);
    }
    EXPECT_EQ(logged->parameters, built);
    EXPECT_EQ(logged->parameters.at(QStringLiteral("level")), AnalyticsValue(QStringLiteral("beginner")));
    const auto& delivery = userData().expressionAnalytics().translationOutputAnalytics->deliveries;
    ASSERT_EQ(delivery.size(), 1);
    EXPECT_EQ(delivery.first().learningCharacters, 22);
    EXPECT_EQ(delivery.first().learningOutputUnits, 4); // "Good morning", "A greeting"

    ASSERT_EQ(cards.enqueued.size(), 1);
    const LearningCardInbox::Entry& queued = cards.enqueued.first();
    EXPECT_EQ(queued.entryID, session.id);
    EXPECT_EQ(queued.createdAt, session.startedAt);
    EXPECT_EQ(queued.card, *contrastiveOutcome().card);
    EXPECT_EQ(queued.context, LearningCardHistory::learningCardContext(stored));
    EXPECT_EQ(queued.context->source, "buenos días amigo");
    EXPECT_TRUE(userData().learningCardOutcomes().contains(session.id));
}

TEST_F(TranslationLearningCardsTest, OtherOutcomesAndHistoryOnlyCardsLeaveADiagnostic)
{
    setDiscover(discoverWithLearning(QJsonObject { { "isEnabled", true },
        { "parameters", QJsonObject { { "surface", "history_only" } } } }));
    translateAndReceive(contrastiveOutcome());
    EXPECT_TRUE(cards.enqueued.isEmpty());
    EXPECT_TRUE(LearningCardHistory::hasLearningCard(*entry(session.id)));
    EXPECT_EQ(entry(session.id)->learningCardDiagnostic, QStringLiteral("suppressed:history_only"));

    setDiscover(discoverWithLearning(QJsonObject { { "isEnabled", true } }));
    LearningCardOutcome failed;
    failed.status = LearningCardStatus::failed;
    failed.failureReason = LearningCardFailureReason::providerTimeout;
    translateAndReceive(failed);
    EXPECT_TRUE(cards.enqueued.isEmpty());
    EXPECT_EQ(entry(session.id)->learningCard, KeptStoredValue<LearningCardOutcome> {});
    EXPECT_EQ(entry(session.id)->learningCardDiagnostic, QStringLiteral("status:failed:provider_timeout"));
    EXPECT_EQ(userData().learningCardOutcomes().value(session.id), failed);
    EXPECT_EQ(outcomeEvents(), (QStringList { "generated", "failed" }));

    // Outside internal test mode nothing is written on the entry.
    qputenv("VENKAL_INTERNAL_TEST_MODE", "0");
    translateAndReceive(failed);
    EXPECT_EQ(entry(session.id)->learningCardDiagnostic, std::nullopt);
}

TEST_F(TranslationLearningCardsTest, LearningConfigurationChangesDropTheRequestsInFlight)
{
    const QJsonObject item { { "isEnabled", true } };
    const QJsonObject catalog { { "catalog_version", 1 }, { "entries", QJsonArray() } };
    QJsonObject withCatalog = discoverWithLearning(item);
    withCatalog.insert("cachedCatalog", catalog);
    QJsonObject catalogOff = withCatalog;
    QJsonObject offCatalog = catalog;
    offCatalog.insert("discover_enabled", false);
    catalogOff.insert("cachedCatalog", offCatalog);
    QJsonObject withNotice = discoverWithLearning(item);
    withNotice.insert("dismissedNotice", "x"); // not part of the learning configuration
    const struct {
        const char* name;
        QJsonObject discover;
        bool drops;
    } cases[] = {
        { "identical", discoverWithLearning(item), false },
        { "other Discover keys", withNotice, false },
        { "item changed",
            discoverWithLearning(QJsonObject { { "isEnabled", true }, { "parameters", QJsonObject { { "surface", "toast" } } } }),
            true },
        { "item disabled", discoverWithLearning(QJsonObject { { "isEnabled", false } }), true },
        { "levels", discoverWithLearning(item, QJsonObject { { "en", "advanced" } }), true },
        { "a catalog appears", withCatalog, true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        setDiscover(discoverWithLearning(item));
        const ProcessedCapturedAudioResult result = beginTranslation();
        recordEntry(session.id);
        hub->consumeTranslationLearning(result, session, 1.0);
        const int removalsBefore = cards.removed.size();
        setDiscover(test.discover);
        EXPECT_EQ(streams.last()->finished, test.drops ? 1 : 0);
        EXPECT_EQ(cards.removed.size() - removalsBefore, test.drops ? 1 : 0);
        EXPECT_EQ(userData().pendingLearningCardEntryIDs().contains(session.id), !test.drops);
        streams.last()->arrive(contrastiveOutcome());
    }
    // The catalog's own flag.
    setDiscover(withCatalog);
    const ProcessedCapturedAudioResult result = beginTranslation();
    recordEntry(session.id);
    hub->consumeTranslationLearning(result, session, 1.0);
    setDiscover(catalogOff);
    EXPECT_EQ(streams.last()->finished, 1);
}

TEST_F(TranslationLearningCardsTest, ForgettingOutcomesTakesTheirCardsOutOfTheHUD)
{
    translateAndReceive(contrastiveOutcome());
    hub->forgetLearningCardOutcomes(QSet<QUuid> { session.id });
    ASSERT_FALSE(cards.removed.isEmpty());
    EXPECT_EQ(cards.removed.last(), std::optional(QSet<QUuid> { session.id }));
    EXPECT_FALSE(userData().learningCardOutcomes().contains(session.id));
}

TEST_F(TranslationLearningCardsTest, TheHUDIsMadeWithTheFirstCardAndFollowsRecordings)
{
    service->translationLearningCards().setPresenter(nullptr);
    RecordingCardPresenter* made = nullptr;
    LearningCardPresenter::Callbacks callbacks;
    int makes = 0;
    service->translationLearningCards().setPresenterMaker([&](LearningCardPresenter::Callbacks given) {
        ++makes;
        callbacks = std::move(given);
        auto presenter = std::make_unique<RecordingCardPresenter>();
        made = presenter.get();
        return presenter;
    });
    hub->setIsRecording(true);
    EXPECT_EQ(makes, 0) << "no HUD before a card";
    hub->setIsRecording(false);
    translateAndReceive(contrastiveOutcome());
    ASSERT_EQ(makes, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->enqueued.size(), 1);

    // What the HUD reports: its "shown" diagnostic on the entry, its interactions to analytics.
    callbacks.onShown(session.id);
    EXPECT_EQ(entry(session.id)->learningCardDiagnostic, QStringLiteral("shown"));
    callbacks.onInteraction(QStringLiteral("translation_learning_card_interaction"),
        QVariantMap { { "action", "toast_shown" }, { "item_count", 1 } });
    const auto sent = std::find_if(analytics->events.begin(), analytics->events.end(),
        [](const auto& event) { return event.name == QLatin1String("translation_learning_card_interaction"); });
    ASSERT_NE(sent, analytics->events.end());
    EXPECT_EQ(sent->parameters.at(QStringLiteral("action")).text, QStringLiteral("toast_shown"));
    EXPECT_EQ(sent->parameters.at(QStringLiteral("item_count")).integer, 1);

    // A recording stops the reading, then the HUD gives way to it until it ends.
    hub->setIsRecording(true);
    hub->setIsRecording(false);
    EXPECT_EQ(made->recordings, (QList<bool> { true, false }));
    EXPECT_EQ(made->speechStops, 2);
    translateAndReceive(contrastiveOutcome());
    EXPECT_EQ(makes, 1) << "one HUD for the process";
    EXPECT_EQ(made->enqueued.size(), 2);
    service->translationLearningCards().setPresenterMaker({});
}

} // namespace
} // namespace venkal
