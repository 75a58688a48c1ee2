// The learning cards of voice translations: the lifecycle of the requests in flight, and the
// hub that begins, hands over and ends them.

#include "learning/cards/learning_card_lifecycle.h"

#include "account/signin/firebase_authenticated_user.h"
#include "app/account/hub_account_state.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/home/expression_analytics_snapshot.h"
#include "app/assistants/history/expression_history_entry.h"
#include "app/assistants/history/expression_history_store.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_services.h"
#include "app/hub/hub_user_data_state.h"
#include "app/recording/recording_session.h"
#include "app/recording/pipeline_timing_snapshot.h"
#include "dictation/polish/response/processed_captured_audio_result.h"
#include "app/learning/translation_learning_feature.h"
#include "dictation/recording/recording_control_service.h"
#include "app/learning/translation_learning_stream.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/support/fakes/scripted_learning_stream.h"
#include "tests/app/hub_test_environment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <coroutine>

namespace venkal {
namespace {

// A card response that arrives when the test says so, or ends when the stream is finished.
using HeldLearningStream = testing::ScriptedLearningStream;

LearningCardRequest lifecycleCardRequest(const QString& source)
{
    LearningCardRequest request;
    request.sourceText = source;
    request.translationText = QStringLiteral("translated ") + source;
    request.targetLanguage = QStringLiteral("en");
    return request;
}

class LearningCardLifecycleTest : public ::testing::Test {
public:
    LearningCardLifecycleTest()
        : lifecycle([this] { ++presentationInvalidations; }, [this](const QSet<QUuid>& pending) { published.append(pending); })
    {
    }

    std::shared_ptr<HeldLearningStream> stream() { return std::make_shared<HeldLearningStream>(); }

    // Consumes with an `eligible` check the test controls, recording what was received.
    void consume(const LearningCardTicket& ticket)
    {
        lifecycle.consume(
            ticket, lifecycleCardRequest(QStringLiteral("hola")), [this](const LearningCardTicket&) { return accept; },
            [this](const LearningCardOutcome&, const LearningCardTicket& delivered) { received.append(delivered.id); });
    }

    int presentationInvalidations = 0;
    QList<QSet<QUuid>> published;
    QList<QUuid> received;
    bool accept = true;
    const QUuid account = QUuid::createUuid();
    const QUuid entryA = QUuid::createUuid();
    const QUuid entryB = QUuid::createUuid();
    LearningCardLifecycle lifecycle;
};

TEST_F(LearningCardLifecycleTest, OneRequestPerEntryAndTheirPendingSet)
{
    const auto firstStream = stream();
    const LearningCardTicket first = lifecycle.beginRequest(entryA, account, firstStream);
    const LearningCardTicket other = lifecycle.beginRequest(entryB, account, stream());
    EXPECT_EQ(published.last(), (QSet<QUuid> { entryA, entryB }));
    EXPECT_EQ(first.configurationGeneration, lifecycle.configurationGeneration());
    EXPECT_EQ(first.accountGeneration, account);

    // A newer request for the same entry drops the older one: its stream ends and its ticket
    // never becomes eligible again.
    const LearningCardTicket second = lifecycle.beginRequest(entryA, account, stream());
    EXPECT_EQ(firstStream->finished, 1);
    EXPECT_FALSE(lifecycle.isRequestEligible(first));
    EXPECT_TRUE(lifecycle.isRequestEligible(second));
    EXPECT_TRUE(lifecycle.isRequestEligible(other));
    EXPECT_EQ(lifecycle.pendingEntryIDs(), (QSet<QUuid> { entryA, entryB }));

    // A ticket the caller made is stored the same way, and also replaces the entry's request.
    const LearningCardTicket made { QUuid::createUuid(), entryB, account, lifecycle.configurationGeneration() };
    lifecycle.storePending(made, stream());
    EXPECT_FALSE(lifecycle.isRequestEligible(other));
    EXPECT_TRUE(lifecycle.isRequestEligible(made));

    // A forged ticket with the right id but another entry is not the live request.
    LearningCardTicket forged = made;
    forged.entryID = entryA;
    EXPECT_FALSE(lifecycle.isRequestEligible(forged));

    // An empty set drops nothing but still republishes.
    const qsizetype before = published.size();
    lifecycle.invalidateRequest(QSet<QUuid> {});
    EXPECT_EQ(published.size(), before + 1);
    EXPECT_EQ(published.last(), (QSet<QUuid> { entryA, entryB }));
    EXPECT_EQ(presentationInvalidations, 0);
}

TEST_F(LearningCardLifecycleTest, ACardIsDeliveredOnceAndOnlyWhileItsRequestLives)
{
    const struct {
        const char* name;
        // What happens while the card is on its way.
        std::function<void(LearningCardLifecycleTest&, const LearningCardTicket&)> meanwhile;
        bool delivered;
        int finished;
    } cases[] = {
        { "arrives", [](LearningCardLifecycleTest&, const LearningCardTicket&) { }, true, 0 },
        { "entry forgotten", [](LearningCardLifecycleTest& t, const LearningCardTicket& ticket) {
             t.lifecycle.invalidateRequest(QSet<QUuid> { ticket.entryID });
         }, false, 1 },
        { "newer request for the entry", [](LearningCardLifecycleTest& t, const LearningCardTicket& ticket) {
             t.lifecycle.beginRequest(ticket.entryID, t.account, std::make_shared<HeldLearningStream>());
         }, false, 1 },
        { "every request dropped", [](LearningCardLifecycleTest& t, const LearningCardTicket&) {
             t.lifecycle.invalidateRequest(std::nullopt);
         }, false, 1 },
        { "caller refuses at delivery", [](LearningCardLifecycleTest& t, const LearningCardTicket&) { t.accept = false; },
            false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        accept = true;
        lifecycle.invalidateRequest(std::nullopt);
        const auto held = stream();
        const LearningCardTicket ticket = lifecycle.beginRequest(entryA, account, held);
        consume(ticket);
        // A second hand-over of the same ticket starts no second wait.
        consume(ticket);
        ASSERT_EQ(held->asked.size(), 1);
        EXPECT_EQ(held->asked.first().sourceText, QStringLiteral("hola"));
        EXPECT_TRUE(lifecycle.isConsuming(ticket.id));

        c.meanwhile(*this, ticket);
        held->arrive();
        EXPECT_EQ(received, c.delivered ? QList<QUuid> { ticket.id } : QList<QUuid> {});
        EXPECT_EQ(held->finished, c.finished);
        EXPECT_FALSE(lifecycle.isRequestEligible(ticket));
        // Whatever happened, no request of this ticket is left behind.
        EXPECT_EQ(lifecycle.pendingEntryIDs().contains(entryA), std::string(c.name) == "newer request for the entry");
    }
}

TEST_F(LearningCardLifecycleTest, DroppingEveryRequestStartsANewConfiguration)
{
    const auto held = stream();
    const LearningCardTicket before = lifecycle.beginRequest(entryA, account, held);
    const QUuid generation = lifecycle.configurationGeneration();

    lifecycle.invalidateRequest(std::nullopt);
    EXPECT_EQ(presentationInvalidations, 1);
    EXPECT_NE(lifecycle.configurationGeneration(), generation);
    EXPECT_EQ(held->finished, 1);
    EXPECT_TRUE(published.last().isEmpty());

    // A ticket of the old configuration is refused even when handed over; new ones are live.
    lifecycle.storePending(before, stream());
    EXPECT_FALSE(lifecycle.isRequestEligible(before));
    consume(before);
    EXPECT_FALSE(lifecycle.isConsuming(before.id));
    const LearningCardTicket after = lifecycle.beginRequest(entryB, account, stream());
    EXPECT_TRUE(lifecycle.isRequestEligible(after));
}

TEST(LearningCardLifecycleTeardown, EndsEveryRequestWithoutNotifying)
{
    int notices = 0;
    auto waiting = std::make_shared<HeldLearningStream>();
    auto registered = std::make_shared<HeldLearningStream>();
    bool received = false;
    {
        LearningCardLifecycle lifecycle([&] { ++notices; }, [&](const QSet<QUuid>&) { ++notices; });
        const LearningCardTicket ticket = lifecycle.beginRequest(QUuid::createUuid(), QUuid::createUuid(), waiting);
        lifecycle.beginRequest(QUuid::createUuid(), QUuid::createUuid(), registered);
        lifecycle.consume(
            ticket, {}, [](const LearningCardTicket&) { return true; },
            [&](const LearningCardOutcome&, const LearningCardTicket&) { received = true; });
        notices = 0;
    }
    EXPECT_EQ(waiting->finished, 1);
    EXPECT_EQ(registered->finished, 1);
    EXPECT_FALSE(received);
    EXPECT_EQ(notices, 0);
}

// ---- The hub's side

class HubLearningFeature final : public TranslationLearningFeature {
public:
    bool isLearningExtensionEnabled(const DiscoverState&) const override { return enabled; }
    QString learningCardLevel(TranslationTargetLanguage, const DiscoverState&) const override
    {
        return QStringLiteral("advanced");
    }
    std::optional<QString> learningCardRequestFormat(const DiscoverState&) const override
    {
        return QStringLiteral("selective_v2");
    }
    bool learningConfigurationChanged(const DiscoverState&, const DiscoverState&) const override { return false; }
    std::shared_ptr<TranslationLearningStream> makeStream(const TranslationLearningOptions&) override
    {
        streams.append(std::make_shared<HeldLearningStream>());
        return streams.last();
    }
    void learningCardsInvalidated() override { ++invalidations; }
    void receiveLearningCardOutcome(
        const LearningCardOutcome&, const QUuid& entryID, const LearningCardRequest& request, const QDateTime&) override
    {
        received.append(entryID);
        receivedRequests.append(request);
    }

    bool enabled = true;
    QList<std::shared_ptr<HeldLearningStream>> streams;
    int invalidations = 0;
    QList<QUuid> received;
    QList<LearningCardRequest> receivedRequests;
};

class HubLearningService final : public LearningHubService {
public:
    void loadAtStartup(const QDateTime&) override { }
    void reloadScopedUserData(const QDateTime&) override { }
    void cancelCorrectionLearningRuntime() override { }
    void stopLearningCardSpeech() override { }
    void invalidateLearningCardRequests() override { ++invalidatedAll; }
    TranslationLearningFeature* translationLearning() override { return &feature; }
    std::unique_ptr<LearningCardRequests> makeLearningCardRequests(std::function<void()> onPresentationInvalidation,
        std::function<void(const QSet<QUuid>&)> onPendingChange) override
    {
        return std::make_unique<LearningCardLifecycle>(std::move(onPresentationInvalidation), std::move(onPendingChange));
    }

    HubLearningFeature feature;
    int invalidatedAll = 0;
};

class HubLearningCardsTest : public ::testing::Test {
public:
    HubLearningCardsTest()
    {
        HubServices services;
        auto learning = std::make_unique<HubLearningService>();
        service = learning.get();
        services.learning = std::move(learning);
        // The recording control without a recorder: enough to cancel the processing.
        auto recordingControl = std::make_unique<RecordingControlService>(RecordingControlService::Dependencies {});
        control = recordingControl.get();
        services.recordingControl = std::move(recordingControl);
        hub = std::make_unique<AppState>(
            testing::hubTestEnvironment(std::make_shared<InMemoryUserDefaults>(), storeDir.path(), notices),
            std::move(services));
        control->attach(*hub);
        hub->account().setFirebaseAuthenticatedUser(FirebaseAuthenticatedUser { QStringLiteral("user-1") });
        session.id = QUuid::createUuid();
    }

    // What the voice translation route does before it sends the recording, and the result it
    // returns with the card request.
    ProcessedCapturedAudioResult beginTranslation()
    {
        TranslationLearningCards& cards = hub->translationLearningCards();
        const auto stream = cards.makeStream({});
        cards.invalidateRequest({ session.id });
        const LearningCardTicket ticket { QUuid::createUuid(), session.id, hub->account().agentAccountGeneration(),
            cards.configurationGeneration() };
        cards.storePending(ticket, stream);
        cards.setActiveEntryID(session.id);
        ProcessedCapturedAudioResult result;
        result.output = QStringLiteral("Good morning");
        result.learningTargetLanguage = TranslationTargetLanguage::english;
        result.learningTicket = std::make_shared<const LearningCardTicket>(ticket);
        result.learningRequest = std::make_shared<const LearningCardRequest>(lifecycleCardRequest(QStringLiteral("buenos días")));
        return result;
    }

    void recordHistoryEntry(const QUuid& id)
    {
        QList<ExpressionHistoryEntry> entries = hub->recentExpressions();
        entries.prepend(ExpressionHistoryEntry { id, QDateTime(QDate(2026, 12, 16), QTime(11, 0), Qt::UTC), {} });
        hub->setRecentExpressions(entries);
    }

    QTemporaryDir storeDir;
    LifecycleNotices notices;
    HubLearningService* service = nullptr;
    RecordingControlService* control = nullptr;
    std::unique_ptr<AppState> hub;
    RecordingSession session;
};

TEST_F(HubLearningCardsTest, OnlyASignedInAccountWithTheExtensionAsksForACard)
{
    const struct {
        const char* name;
        std::optional<FirebaseAuthenticatedUser> user;
        bool extension;
        bool eligible;
    } cases[] = {
        { "signed in, extension on", FirebaseAuthenticatedUser { QStringLiteral("u") }, true, true },
        { "guest", FirebaseAuthenticatedUser { QStringLiteral("g"), {}, {}, true }, true, false },
        { "signed out", std::nullopt, true, false },
        { "extension off", FirebaseAuthenticatedUser { QStringLiteral("u") }, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub->account().setFirebaseAuthenticatedUser(c.user);
        service->feature.enabled = c.extension;
        EXPECT_EQ(hub->translationLearningCards().isEligible(), c.eligible);
    }
    EXPECT_EQ(hub->translationLearningCards().level(TranslationTargetLanguage::english), QStringLiteral("advanced"));
    EXPECT_EQ(hub->translationLearningCards().cardFormat(), std::optional(QStringLiteral("selective_v2")));
}

TEST_F(HubLearningCardsTest, ADeliveredTranslationHandsItsCardOverAndKeepsTheOutcome)
{
    const ProcessedCapturedAudioResult result = beginTranslation();
    EXPECT_EQ(hub->userData().pendingLearningCardEntryIDs(), QSet<QUuid> { session.id });
    EXPECT_EQ(hub->userData().activeVoiceTranslationLearningEntryID(), std::optional(session.id));
    recordHistoryEntry(session.id);

    hub->consumeTranslationLearning(result, session, 2.5);
    EXPECT_EQ(hub->userData().activeVoiceTranslationLearningEntryID(), std::nullopt);
    const auto stream = service->feature.streams.last();
    ASSERT_EQ(stream->asked.size(), 1);
    EXPECT_EQ(stream->asked.first(), *result.learningRequest);

    stream->arrive();
    EXPECT_EQ(service->feature.received, QList<QUuid> { session.id });
    EXPECT_EQ(service->feature.receivedRequests.first(), *result.learningRequest);
    EXPECT_TRUE(hub->userData().learningCardOutcomes().contains(session.id));
    EXPECT_EQ(hub->userData().learningCardOutcomeOrder(), QList<QUuid> { session.id });
    EXPECT_TRUE(hub->userData().pendingLearningCardEntryIDs().isEmpty());
}

TEST_F(HubLearningCardsTest, ACardWithNowhereToGoIsDropped)
{
    const struct {
        const char* name;
        std::function<void(HubLearningCardsTest&)> meanwhile;
        bool waits; // the hand-over started a wait for the card
        int finished;
    } cases[] = {
        // The history entry was deleted before the card came.
        { "entry deleted", [](HubLearningCardsTest& t) { t.hub->setRecentExpressions({}); }, true, 1 },
        // Another account is signed in: the card belongs to the old one.
        { "account changed", [](HubLearningCardsTest& t) { t.hub->account().renewAgentAccountGeneration(); }, true, 0 },
        { "signed out as guest",
            [](HubLearningCardsTest& t) {
                t.hub->account().setFirebaseAuthenticatedUser(FirebaseAuthenticatedUser { QStringLiteral("g"), {}, {}, true });
            },
            true, 0 },
        // Interface language, account or configuration change: every request goes.
        { "every request dropped", [](HubLearningCardsTest& t) { t.hub->invalidateLearningCardRequests(std::nullopt); },
            true, 1 },
    };
    const int presentationsBefore = service->feature.invalidations;
    const int serviceDropsBefore = service->invalidatedAll;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub->account().setFirebaseAuthenticatedUser(FirebaseAuthenticatedUser { QStringLiteral("user-1") });
        session.id = QUuid::createUuid();
        service->feature.received.clear();
        const ProcessedCapturedAudioResult result = beginTranslation();
        recordHistoryEntry(session.id);
        hub->consumeTranslationLearning(result, session, 1);
        const auto stream = service->feature.streams.last();
        EXPECT_EQ(stream->asked.size(), c.waits ? 1 : 0);

        c.meanwhile(*this);
        stream->arrive();
        EXPECT_TRUE(service->feature.received.isEmpty());
        EXPECT_EQ(stream->finished, c.finished);
        EXPECT_FALSE(hub->userData().learningCardOutcomes().contains(session.id));
        EXPECT_FALSE(hub->userData().pendingLearningCardEntryIDs().contains(session.id));
    }
    // Only the case that dropped every request cleared the card panel.
    EXPECT_EQ(service->feature.invalidations, presentationsBefore + 1);
    EXPECT_EQ(service->invalidatedAll, serviceDropsBefore + 1);

    // A result handed over after its request was dropped starts no wait at all.
    session.id = QUuid::createUuid();
    const ProcessedCapturedAudioResult late = beginTranslation();
    hub->invalidateLearningCardRequests(QSet<QUuid> { session.id });
    hub->consumeTranslationLearning(late, session, 1);
    EXPECT_TRUE(service->feature.streams.last()->asked.isEmpty());
    EXPECT_EQ(hub->userData().activeVoiceTranslationLearningEntryID(), std::nullopt);
}

TEST_F(HubLearningCardsTest, CancellingTheProcessingDropsOnlyTheCardOfTheTranslationBeingProcessed)
{
    // An earlier translation was delivered; its card is still on its way.
    const QUuid earlier = session.id;
    const ProcessedCapturedAudioResult delivered = beginTranslation();
    recordHistoryEntry(earlier);
    hub->consumeTranslationLearning(delivered, session, 1);
    const auto earlierStream = service->feature.streams.last();
    hub->recording().setIsBusy(true);

    // A cancel while no translation is being processed leaves every card alone.
    control->cancelVoiceProcessing();
    EXPECT_EQ(earlierStream->finished, 0);
    EXPECT_EQ(hub->userData().pendingLearningCardEntryIDs(), QSet<QUuid> { earlier });

    // The next translation is cancelled while it is processed: its request goes, the earlier
    // card's does not.
    session.id = QUuid::createUuid();
    const ProcessedCapturedAudioResult cancelled = beginTranslation();
    const auto cancelledStream = service->feature.streams.last();
    EXPECT_EQ(hub->userData().pendingLearningCardEntryIDs(), (QSet<QUuid> { earlier, session.id }));
    control->cancelVoiceProcessing();
    EXPECT_EQ(cancelledStream->finished, 1);
    EXPECT_EQ(earlierStream->finished, 0);
    EXPECT_EQ(hub->userData().pendingLearningCardEntryIDs(), QSet<QUuid> { earlier });

    // Its result still reaches the hand-over (the cancel came during delivery): no card is
    // waited for, none delivered.
    recordHistoryEntry(session.id);
    hub->consumeTranslationLearning(cancelled, session, 1);
    EXPECT_TRUE(cancelledStream->asked.isEmpty());
    cancelledStream->arrive();
    earlierStream->arrive();
    EXPECT_EQ(service->feature.received, QList<QUuid> { earlier });
    EXPECT_FALSE(hub->userData().learningCardOutcomes().contains(session.id));
    EXPECT_TRUE(hub->userData().pendingLearningCardEntryIDs().isEmpty());
}

// The history after the hand-over: the translation's entry is marked with its target language,
// and an entry the delivery did not record is made, only ever for the account of the recording.
TEST_F(HubLearningCardsTest, TheHandOverMarksOrMakesTheTranslationsHistoryEntry)
{
    const QUuid translationAssistant { QStringLiteral("A1E00002-4D2B-4A00-9000-000000000002") };
    const std::optional<ExpressionAgent> assistant = hub->expressionAgent(translationAssistant);
    ASSERT_TRUE(assistant);
    const struct {
        const char* name;
        bool entryRecorded; // the delivery recorded the entry
        bool otherAccount; // the recording was made under another account
        bool withTarget; // the result names its translation's target language
        bool withCard = true;
        bool created; // the hand-over made the entry
    } cases[] = {
        { "recorded, marked", true, false, true, true, false },
        { "recorded, no target", true, false, false, true, false },
        { "recorded, other account", true, true, true, true, false },
        { "missing, made", false, false, true, true, true },
        { "missing, made without target", false, false, false, true, true },
        { "missing, other account", false, true, true, true, false },
        // Without a card request the entry is marked but never made.
        { "recorded, no card", true, false, true, false, false },
        { "missing, no card", false, false, true, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session.id = QUuid::createUuid();
        session.agentID = translationAssistant;
        session.homeWorkflowActivityScope.firebaseDataNamespace
            = c.otherAccount ? std::optional(QStringLiteral("another-account")) : std::nullopt;
        ProcessedCapturedAudioResult result = beginTranslation();
        result.transcript = QStringLiteral("buenos días a todos");
        if (!c.withTarget)
            result.learningTargetLanguage.reset();
        if (!c.withCard) {
            result.learningTicket.reset();
            result.learningRequest.reset();
        }
        PipelineTimingSnapshot timing;
        timing.measurementVersion = 5;
        timing.totalDurationSeconds = 1.5;
        timing.client = PipelineClientTimingV5 {};
        timing.client->insertionTerminalOffsetSeconds = 0.25;
        result.pipelineTiming = std::make_shared<const PipelineTimingSnapshot>(timing);
        if (c.entryRecorded)
            recordHistoryEntry(session.id);
        const qint64 sessionsBefore = hub->userData().expressionAnalytics().totalSessionCount;

        hub->consumeTranslationLearning(result, session, 3.5);

        const auto find = [&](const QList<ExpressionHistoryEntry>& entries) -> std::optional<ExpressionHistoryEntry> {
            for (const ExpressionHistoryEntry& entry : entries) {
                if (entry.id == session.id)
                    return entry;
            }
            return std::nullopt;
        };
        const std::optional<ExpressionHistoryEntry> published = find(hub->recentExpressions());
        const std::optional<ExpressionHistoryEntry> stored = find(hub->historyStore().load());
        ASSERT_EQ(published.has_value(), c.entryRecorded || c.created);
        const bool marks = !c.otherAccount && c.withTarget;
        if (published) {
            EXPECT_EQ(published->translationTargetLanguage,
                marks ? std::optional(TranslationTargetLanguage::english) : std::nullopt);
        }
        if (marks && published) {
            // What is published is what was saved.
            ASSERT_TRUE(stored);
            EXPECT_EQ(*stored, *published);
        } else if (!c.created) {
            EXPECT_FALSE(stored && stored->translationTargetLanguage);
        }
        EXPECT_EQ(hub->userData().expressionAnalytics().totalSessionCount, sessionsBefore + (c.created ? 1 : 0));
        if (!c.created)
            continue;
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, *published);
        const QJsonObject fields = stored->toJson();
        EXPECT_EQ(hub->recentExpressions().first().id, session.id);
        EXPECT_EQ(stored->outputText, QStringLiteral("Good morning"));
        EXPECT_EQ(stored->transcript, QStringLiteral("buenos días a todos"));
        EXPECT_EQ(stored->agentID, translationAssistant);
        EXPECT_EQ(stored->agentName, assistant->name.trimmed());
        EXPECT_EQ(stored->flowKind, AgentFlowKind::input);
        EXPECT_EQ(stored->recordingDurationSeconds, 3.5);
        EXPECT_EQ(stored->characterCount, 2);
        EXPECT_EQ(stored->confirmedInsertion, false);
        EXPECT_EQ(fields.value(QLatin1String("pipelineTiming")).toObject(),
            (QJsonObject { { QStringLiteral("measurementVersion"), 5 }, { QStringLiteral("totalDurationSeconds"), 1.5 },
                { QStringLiteral("client"), QJsonObject { { QStringLiteral("insertionTerminalOffsetSeconds"), 0.25 } } } }));
        for (const char* absent : { "deliveryAppIdentifier", "audioProcessingDuration", "learningCard",
                 "expressionPolishQualityAttribution" })
            EXPECT_FALSE(fields.contains(QLatin1String(absent))) << absent;
    }
}

TEST_F(HubLearningCardsTest, OnlyTheFiftyLatestOutcomesAreKept)
{
    QList<QUuid> entries;
    for (int index = 0; index < 51; ++index) {
        session.id = QUuid::createUuid();
        entries.append(session.id);
        const ProcessedCapturedAudioResult result = beginTranslation();
        recordHistoryEntry(session.id);
        hub->consumeTranslationLearning(result, session, 1);
        service->feature.streams.last()->arrive();
    }
    const QList<QUuid> order = hub->userData().learningCardOutcomeOrder();
    EXPECT_EQ(order, entries.mid(1));
    EXPECT_EQ(hub->userData().learningCardOutcomes().size(), 50);
    EXPECT_FALSE(hub->userData().learningCardOutcomes().contains(entries.first()));
}

} // namespace
} // namespace venkal
