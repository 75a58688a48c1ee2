// A content action from the request to its one write, in a real hub: the create flow's one
// destination, the exact capture written at once, the Notion review waiting for Create, the
// gate's one write per review, a changed connector, and the live question about a write whose
// outcome is unknown, answered once (counted once) or retried once under a new identity.

#include "tests/content-action-flows/content_action_flow_rig.h"
#include "content-action-flows/flow/content_action_flow.h"
#include "content-action-flows/hub/content_action_program_hub_service.h"

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "connector-errors/connector_failure.h"
#include "connectors/executor/mcp_dispatch_result.h"
#include "content-actions/ledger/content_action_effect_ledger.h"
#include "content-actions/review/content_action_execution_gate.h"
#include "home/activity/home_workflow_activity_store.h"
#include "home/home_data_service.h"
#include "insertion/hud/status_hud_controller.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "smart-actions/panel/smart_translate_hud_presentation.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/runner/qt_test_printing.h"
#include "tests/support/runner/test_wait.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::resultOf;
using testing::waitUntil;

using testing::connectorOf;
using testing::createdAnswer;
using testing::FlowRig;
using testing::kNow;

TEST(ContentActionFlow, AnExactCaptureWritesOnceAndIsCountedOnce)
{
    FlowRig rig;
    rig.start({ connectorOf(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Notes")) });
    const ContentActionCreateRequest request = rig.request(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Buy milk\nand bread"));
    rig.create(request);
    ASSERT_EQ(rig.written.size(), 1);
    const ContentActionPreparedReview review = rig.written.first();
    EXPECT_EQ(review.itemTitle, QStringLiteral("Buy milk and bread"));
    EXPECT_EQ(review.payload, QStringLiteral("Buy milk\nand bread"));
    EXPECT_TRUE(rig.shows(QStringLiteral("Saved to Notes"))) << rig.shownTitle().toStdString();
    // The result names its destination with the desktop app's icon, and the name beside it.
    EXPECT_EQ(rig.shown()->appIconResourceName, std::optional<QString>(QStringLiteral("apple_notes")));
    EXPECT_EQ(rig.shown()->appIconFallbackText, QStringLiteral("Notes"));
    EXPECT_EQ(rig.countedRuns(), 1);
    // Its Home activity says a note went to Notes.
    const QList<HomeWorkflowActivity>& recent = rig.hub->userData().homeWorkflowActivitySnapshot().recentActivities;
    ASSERT_FALSE(recent.isEmpty());
    EXPECT_EQ(recent.first().id, review.id);
    EXPECT_EQ(recent.first().intentCategory, std::optional(VoiceWorkflowIntentCategory::note));
    EXPECT_EQ(recent.first().destination, std::optional(HomeWorkflowDestination::appleNotes));
    ASSERT_TRUE(rig.hub->userData().homeSavingsPreparedCreate());
    EXPECT_EQ(rig.hub->userData().homeSavingsPreparedCreate()->first, review.id);

    // The same review run directly again, and a Create of it: the gate refuses both silently.
    resultOf(rig.flow().executeDirect(request.agent, review));
    resultOf(rig.flow().startPreparedExecution(request.agent, review, QStringLiteral("confirmed"), false));
    EXPECT_EQ(rig.written.size(), 1);
    EXPECT_EQ(rig.countedRuns(), 1);
}

// The write's progress shows the destination's icon where one matches its shown name, and the
// name alone where none does.
TEST(ContentActionFlow, TheWriteProgressCarriesTheDestinationsIconWhereOneMatches)
{
    const struct {
        const char* name;
        std::optional<QString> icon;
    } rows[] = { { "Notes", QStringLiteral("apple_notes") }, { "My Obsidian vault", QStringLiteral("obsidian") },
        { "Team wiki", std::nullopt } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const StatusHUDController::Presentation progress
            = ContentActionFlow::writeProgressPresentation(QLatin1String(row.name), InterfaceLanguage::english);
        EXPECT_EQ(progress.title, QStringLiteral("Writing to ") + QLatin1String(row.name));
        EXPECT_EQ(progress.appIconResourceName, row.icon);
        EXPECT_EQ(progress.appIconFallbackText, QLatin1String(row.name));
    }
}

// The hub's error panel says what the error center keeps: its detail is drawn, unless it only
// repeats the title.
TEST(ContentActionFlow, TheHubsErrorPanelShowsItsDetail)
{
    FlowRig rig;
    rig.start({});
    const QString detail = QStringLiteral("The safe-write record is unavailable. Nothing was created.");
    rig.hub->presentErrorHUD(QStringLiteral("Not created"), detail, QStringLiteral("content_actions"), std::nullopt, {});
    ASSERT_TRUE(rig.shows(QStringLiteral("Not created")));
    EXPECT_EQ(rig.shownDetail(), detail);
    rig.hub->presentErrorHUD(detail, detail, QStringLiteral("content_actions"), std::nullopt, {});
    ASSERT_TRUE(rig.shows(detail));
    EXPECT_EQ(rig.shownDetail(), QString());
}

TEST(ContentActionFlow, TheCreateFlowRefusesWhatItCannotServeBeforeAnythingIsPrepared)
{
    struct Case {
        const char* name;
        VoiceWorkflowConnectorKind kind;
        qsizetype length;
        QList<VoiceWorkflowConnectorConfig> connectors;
        const char* title;
    };
    const auto notes = [](bool enabled) { return connectorOf(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Notes"), enabled); };
    const QList<Case> cases {
        { "a kind content actions never create in", VoiceWorkflowConnectorKind::appleMail, 10,
            { connectorOf(VoiceWorkflowConnectorKind::appleMail, QStringLiteral("Mail")) }, "Unsupported destination" },
        { "one character over the limit", VoiceWorkflowConnectorKind::appleNotes, 20001, { notes(true) }, "Content too long" },
        { "only a disabled connector", VoiceWorkflowConnectorKind::appleNotes, 10, { notes(false) }, "Destination not connected" },
        { "two enabled connectors", VoiceWorkflowConnectorKind::appleNotes, 10, { notes(true), notes(true) }, "Use Vozudi Ridi" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowRig rig;
        rig.start(c.connectors);
        rig.create(rig.request(c.kind, QString(c.length, QLatin1Char('a'))));
        EXPECT_TRUE(rig.shows(QString::fromUtf8(c.title))) << rig.shownTitle().toStdString();
        // The panel says why, not only the error center.
        EXPECT_FALSE(rig.shownDetail().isEmpty());
        EXPECT_TRUE(rig.written.isEmpty());
        EXPECT_FALSE(rig.hub->userData().homeSavingsPreparedCreate());
    }
    // Exactly 20,000 characters pass.
    FlowRig rig;
    rig.start({ notes(true) });
    rig.create(rig.request(VoiceWorkflowConnectorKind::appleNotes, QString(20000, QLatin1Char('a'))));
    EXPECT_EQ(rig.written.size(), 1);
}

// The limit counts characters as the person sees them, in the flow and in the review alike: an
// emoji is one (two UTF-16 units), so 10,001 of them pass and 20,001 are refused; a review that
// still cannot be written is refused on screen, never dropped unsaid.
TEST(ContentActionFlow, TheLimitCountsCharactersAndAReviewThatCannotBeWrittenIsSaid)
{
    const QString emoji = QString::fromUcs4(U"\U0001F600", 1);
    ASSERT_EQ(emoji.size(), 2);
    const VoiceWorkflowConnectorConfig notes = connectorOf(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Notes"));
    const VoiceWorkflowConnectorConfig notion = connectorOf(VoiceWorkflowConnectorKind::notionAPI, QStringLiteral("Notion"));
    {
        FlowRig rig;
        rig.start({ notes });
        rig.create(rig.request(VoiceWorkflowConnectorKind::appleNotes, emoji.repeated(10001)));
        ASSERT_EQ(rig.written.size(), 1) << rig.shownTitle().toStdString();
        EXPECT_EQ(rig.written.first().payload.size(), 20002);
        EXPECT_TRUE(rig.written.first().isValid());
    }
    {
        FlowRig rig;
        rig.start({ notion });
        rig.create(rig.request(VoiceWorkflowConnectorKind::notionAPI, emoji.repeated(10001)));
        EXPECT_TRUE(rig.hub->panels().pendingContentActionReview()) << "the review waits for Create";
        rig.create(rig.request(VoiceWorkflowConnectorKind::notionAPI, emoji.repeated(20001)));
        EXPECT_TRUE(rig.shows(QStringLiteral("Content too long"))) << rig.shownTitle().toStdString();
    }
    for (const VoiceWorkflowConnectorConfig& connector : { notes, notion }) {
        SCOPED_TRACE(connector.effectiveDisplayName().toStdString());
        FlowRig rig;
        rig.start({ connector });
        rig.create(rig.request(connector.kind, QStringLiteral(" \n\t ")));
        EXPECT_TRUE(rig.written.isEmpty());
        EXPECT_FALSE(rig.hub->panels().pendingContentActionReview());
        EXPECT_TRUE(rig.shows(QStringLiteral("Content can't be created"))) << rig.shownTitle().toStdString();
    }
}

TEST(ContentActionFlow, ANotionPageWaitsForCreateWhichWritesOnce)
{
    FlowRig rig;
    const VoiceWorkflowConnectorConfig notion = connectorOf(VoiceWorkflowConnectorKind::notionAPI, QStringLiteral("Notion"));
    rig.start({ notion });
    const ContentActionCreateRequest request = rig.request(VoiceWorkflowConnectorKind::notionAPI, QStringLiteral("Meeting notes"));
    rig.create(request);
    EXPECT_TRUE(rig.written.isEmpty());
    const std::optional<ContentActionPreparedReview> pending = rig.hub->panels().pendingContentActionReview();
    ASSERT_TRUE(pending);
    ASSERT_TRUE(pending->notionParent);
    EXPECT_EQ(pending->notionParent->displayName, QStringLiteral("Inbox"));
    ASSERT_TRUE(waitUntil([&] { return rig.service->gate()->activeReview() == pending; }));

    // A double click on Create: one write.
    resultOf(rig.flow().startPreparedExecution(request.agent, *pending, QStringLiteral("confirmed"), true));
    resultOf(rig.flow().startPreparedExecution(request.agent, *pending, QStringLiteral("confirmed"), true));
    EXPECT_EQ(rig.written.size(), 1);
    EXPECT_FALSE(rig.hub->panels().pendingContentActionReview());

    // An unresolvable parent is told with the Notion title and nothing becomes pending.
    rig.notionParent = Unexpected { ConnectorFailure(ConnectorStoreFailure { QStringLiteral("no token") }) };
    rig.create(request);
    EXPECT_TRUE(rig.shows(QStringLiteral("Notion destination unavailable"))) << rig.shownTitle().toStdString();
    EXPECT_FALSE(rig.hub->panels().pendingContentActionReview());
}

// A Notion page made without a title of its own is titled with the time to the second: two
// pages of one minute are told apart.
TEST(ContentActionFlow, NotionTimestampTitlesOfOneMinuteDiffer)
{
    const QTimeZone zone(QByteArrayLiteral("Europe/Berlin"));
    const QDateTime first(QDate(2026, 12, 28), QTime(9, 30, 15), zone);
    const QDateTime second = first.addSecs(20);
    for (const InterfaceLanguage language : { InterfaceLanguage::english, InterfaceLanguage::german, InterfaceLanguage::chinese }) {
        const QString one = ContentActionFlow::notionTimestampTitle(language, first, zone);
        EXPECT_NE(one, ContentActionFlow::notionTimestampTitle(language, second, zone)) << one.toStdString();
        EXPECT_TRUE(one.contains(QStringLiteral("30:15"))) << one.toStdString();
    }
    EXPECT_TRUE(ContentActionFlow::notionTimestampTitle(InterfaceLanguage::english, first, zone).startsWith(QStringLiteral("Dec 28, 2026, 9:30:15")));
}

TEST(ContentActionFlow, AReviewWhoseConnectorChangedOrWhoseSessionEndedIsRefused)
{
    FlowRig rig;
    VoiceWorkflowConnectorConfig notion = connectorOf(VoiceWorkflowConnectorKind::notionAPI, QStringLiteral("Notion"));
    rig.start({ notion });
    const ContentActionCreateRequest request = rig.request(VoiceWorkflowConnectorKind::notionAPI, QStringLiteral("Draft"));
    rig.create(request);
    const ContentActionPreparedReview review = *rig.hub->panels().pendingContentActionReview();
    ASSERT_TRUE(waitUntil([&] { return rig.service->gate()->activeReview().has_value(); }));
    // Saved again after the review was prepared: a new update time.
    notion.updatedAt = kNow;
    rig.hub->panels().setVoiceWorkflowConnectors({ notion });
    resultOf(rig.flow().startPreparedExecution(request.agent, review, QStringLiteral("confirmed"), true));
    EXPECT_TRUE(rig.written.isEmpty());
    ASSERT_TRUE(rig.shows(QStringLiteral("Review expired")));
    EXPECT_EQ(rig.shown()->detail, QStringLiteral("The connection changed. Run the action and review it again."));

    // A review of an older session is refused before it becomes pending.
    ContentActionPreparedReview stale = review;
    stale.executionScope->sessionGeneration = QUuid::createUuid();
    rig.flow().prepareReview(request.agent, stale);
    EXPECT_FALSE(rig.hub->panels().pendingContentActionReview());
    EXPECT_EQ(rig.shown()->detail, QStringLiteral("The account or session changed. Run this action again."));
}

MCPClientManager::Outcome<MCPDispatchResult> lostAnswer()
{
    return Unexpected { ConnectorFailure(ConnectorTimedOut {}) };
}

TEST(ContentActionFlow, AnUnknownOutcomeConfirmedAsCreatedIsRecordedAndCountedOnce)
{
    FlowRig rig;
    rig.start({ connectorOf(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Notes")) });
    rig.answers << lostAnswer();
    const ContentActionCreateRequest request = rig.request(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Call Ana"));
    rig.create(request);
    const std::optional<ContentActionUnknownOutcomeRecovery> recovery = rig.hub->panels().pendingContentActionUnknownOutcomeRecovery();
    ASSERT_TRUE(recovery);
    ASSERT_TRUE(rig.shows(QStringLiteral("Write result needs confirmation")));
    ASSERT_EQ(rig.shown()->actions.size(), 2);
    EXPECT_EQ(rig.shown()->actions[0].title, QStringLiteral("It was created"));
    EXPECT_EQ(rig.shown()->actions[1].title, QStringLiteral("Not created, retry"));
    EXPECT_TRUE(rig.shown()->requestsKeyWindow) << "the question takes the keyboard and is a listed window";
    EXPECT_EQ(rig.countedRuns(), 0);

    // While it is unanswered nothing new starts: the question is asked again.
    rig.hub->statusHUD().hide(StatusHUDController::DismissReason::manual);
    rig.create(rig.request(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Other")));
    EXPECT_EQ(rig.written.size(), 1);
    EXPECT_TRUE(rig.shows(QStringLiteral("Write result needs confirmation"))) << rig.shownTitle().toStdString();

    // Two quick taps: one answer.
    const QUuid run = recovery->review.id;
    QCoro::Task<void> first = rig.flow().resolveUnknownOutcome(run, true);
    QCoro::Task<void> second = rig.flow().resolveUnknownOutcome(run, true);
    resultOf(std::move(first));
    resultOf(std::move(second));
    EXPECT_FALSE(rig.hub->panels().pendingContentActionUnknownOutcomeRecovery());
    EXPECT_EQ(rig.ledger->lookup(recovery->effectKey).kind, ContentActionEffectLookupKind::terminal);
    EXPECT_TRUE(rig.ledger->pendingUnknown(std::nullopt).isEmpty());
    EXPECT_TRUE(rig.shows(QStringLiteral("Creation confirmed"))) << rig.shownTitle().toStdString();
    EXPECT_EQ(rig.countedRuns(), 1);
    EXPECT_EQ(rig.written.size(), 1);
}

// A created item's Home activity carries its timing only while the internal test mode and its
// pages are both on: the milliseconds from the start of the write to its end (a clock set back
// meanwhile gives 0), or to the answer that it was created.
TEST(ContentActionFlow, ACreatedItemsActivityCarriesItsTimingOnlyWithBothInternalSwitches)
{
    const struct {
        const char* name;
        const char* testMode;
        const char* testPages;
        // The clock's move while the provider is asked, and before an answer that it was created.
        qint64 duringWriteMs;
        std::optional<qint64> beforeAnswerMs;
        std::optional<qint64> endToEndMs;
    } rows[] = {
        { "test mode alone", "1", "0", 1250, std::nullopt, std::nullopt },
        { "test pages alone", "0", "1", 1250, std::nullopt, std::nullopt },
        { "both, a write that took 1.25 s", "1", "1", 1250, std::nullopt, 1250 },
        { "both, the clock set back during the write", "1", "1", -5000, std::nullopt, 0 },
        { "both, created said 90.5 s after the start", "1", "1", 500, 90000, 90500 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        qputenv("VENKAL_INTERNAL_TEST_MODE", row.testMode);
        qputenv("VENKAL_INTERNAL_TEST_UI_VISIBLE", row.testPages);
        FlowRig rig;
        rig.start({ connectorOf(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Notes")) });
        rig.onProviderRequest = [&rig, &row] { rig.clock = rig.clock.addMSecs(row.duringWriteMs); };
        if (row.beforeAnswerMs)
            rig.answers << lostAnswer();
        rig.create(rig.request(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Water the plants")));
        if (row.beforeAnswerMs) {
            const std::optional<ContentActionUnknownOutcomeRecovery> recovery
                = rig.hub->panels().pendingContentActionUnknownOutcomeRecovery();
            ASSERT_TRUE(recovery);
            rig.clock = rig.clock.addMSecs(*row.beforeAnswerMs);
            resultOf(rig.flow().resolveUnknownOutcome(recovery->review.id, true));
        }
        const QList<HomeWorkflowActivity>& recent = rig.hub->userData().homeWorkflowActivitySnapshot().recentActivities;
        ASSERT_EQ(recent.size(), 1);
        EXPECT_EQ(recent.first().destination, std::optional(HomeWorkflowDestination::appleNotes));
        if (!row.endToEndMs) {
            EXPECT_FALSE(recent.first().diagnostics);
            continue;
        }
        HomeWorkflowActivityDiagnostics expected;
        expected.endToEndMilliseconds = *row.endToEndMs;
        expected.resultCount = 1;
        EXPECT_EQ(recent.first().diagnostics, std::optional(expected)) << "only the whole time and one result";
        // Stored so, not only shown: the next read of the store has it too.
        EXPECT_EQ(HomeWorkflowActivityStore(rig.defaults).load().recentActivities.value(0).diagnostics, std::optional(expected));
    }
    qunsetenv("VENKAL_INTERNAL_TEST_MODE");
    qunsetenv("VENKAL_INTERNAL_TEST_UI_VISIBLE");
}

TEST(ContentActionFlow, NotCreatedRetryWritesTheSameContentOnceUnderANewIdentity)
{
    FlowRig rig;
    rig.start({ connectorOf(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Notes")) });
    rig.answers << lostAnswer();
    rig.create(rig.request(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Call Ana")));
    const ContentActionUnknownOutcomeRecovery recovery = *rig.hub->panels().pendingContentActionUnknownOutcomeRecovery();

    resultOf(rig.flow().resolveUnknownOutcome(recovery.review.id, false));
    ASSERT_EQ(rig.written.size(), 2);
    EXPECT_NE(rig.written[1].id, recovery.review.id);
    EXPECT_EQ(rig.written[1].payload, recovery.review.payload);
    EXPECT_TRUE(rig.shows(QStringLiteral("Saved to Notes"))) << rig.shownTitle().toStdString();
    const ContentActionEffectLookup first = rig.ledger->lookup(recovery.effectKey);
    ASSERT_EQ(first.kind, ContentActionEffectLookupKind::terminal);
    EXPECT_EQ(first.terminal, ContentActionEffectTerminal::notCreated);
    // A stale button of the answered question does nothing.
    resultOf(rig.flow().resolveUnknownOutcome(recovery.review.id, false));
    EXPECT_EQ(rig.written.size(), 2);
}

TEST(ContentActionFlow, AnAnswerAfterTheSessionChangedExpiresAndTouchesNothing)
{
    FlowRig rig;
    rig.start({ connectorOf(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Notes")) });
    rig.answers << lostAnswer();
    rig.create(rig.request(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Call Ana")));
    const ContentActionUnknownOutcomeRecovery recovery = *rig.hub->panels().pendingContentActionUnknownOutcomeRecovery();
    rig.hub->panels().replaceVoiceWorkflowSessionGeneration();
    resultOf(rig.flow().resolveUnknownOutcome(recovery.review.id, false));
    EXPECT_TRUE(rig.shows(QStringLiteral("Recovery expired"))) << rig.shownTitle().toStdString();
    EXPECT_EQ(rig.written.size(), 1);
    EXPECT_EQ(rig.ledger->pendingUnknown(std::nullopt).size(), 1);
}

// Each line of an event's review puts the same mark after its label, as the language writes it
// (the title, zone and notes lines come from the catalog; the start and end from the flow).
TEST(ContentActionFlow, AnEventsReviewMarksEveryLabelAsItsLanguageDoes)
{
    ContentActionPreparedReview review = ContentActionPreparedReview::make(QUuid::createUuid(), QStringLiteral("a"),
        VoiceWorkflowConnectorKind::appleCalendar, QUuid::createUuid(), kNow, QStringLiteral("Calendar"), QStringLiteral("Dentist"),
        QString(), std::nullopt, std::nullopt, QUuid::createUuid(), ContentActionSourceKind::selectedText, std::nullopt, kNow);
    ContentActionCalendarEventPayload event;
    event.title = QStringLiteral("Dentist");
    event.startDate = QDateTime(QDate(2027, 1, 5), QTime(9, 0), QTimeZone::utc());
    event.endDate = event.startDate.addSecs(45 * 60);
    event.timeZoneIdentifier = QStringLiteral("UTC");
    event.notes = QStringLiteral("Bring the card");
    review.calendarEvent = event;
    const struct {
        InterfaceLanguage language;
        const char* title;
        const char* starts;
        const char* ends;
        const char* zone;
    } cases[] = {
        { InterfaceLanguage::english, "Title: ", "Starts: ", "Ends: ", "Time zone: " },
        { InterfaceLanguage::french, "Titre : ", "Début : ", "Fin : ", "Fuseau horaire : " },
        { InterfaceLanguage::japanese, "タイトル：", "開始：", "終了：", "タイムゾーン：" },
        { InterfaceLanguage::chinese, "标题：", "开始：", "结束：", "时区：" },
    };
    for (const auto& c : cases) {
        const QStringList lines = ContentActionFlow::reviewText(review, c.language).split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 4) << int(c.language);
        const char* const labels[] = { c.title, c.starts, c.ends, c.zone };
        for (int index = 0; index < 4; ++index)
            EXPECT_TRUE(lines.at(index).startsWith(QString::fromUtf8(labels[index]))) << lines.at(index).toStdString();
    }
}

TEST(ContentActionFlow, TheReviewTextShowsExactlyWhatIsCreated)
{
    ContentActionPreparedReview review = ContentActionPreparedReview::make(QUuid::createUuid(), QStringLiteral("a"),
        VoiceWorkflowConnectorKind::appleNotes, QUuid::createUuid(), kNow, QStringLiteral("Notes"), QStringLiteral("Groceries"),
        QStringLiteral("Milk"), std::nullopt, std::nullopt, QUuid::createUuid(), ContentActionSourceKind::selectedText, std::nullopt, kNow);
    EXPECT_EQ(ContentActionFlow::reviewText(review, InterfaceLanguage::english), QStringLiteral("Title: Groceries\n\nContent:\nMilk"));
    review.itemTitle = QString();
    EXPECT_EQ(ContentActionFlow::reviewText(review, InterfaceLanguage::english), QStringLiteral("Milk"));
    review.itemTitle.reset();
    review.notionParent = ContentActionNotionParent { QStringLiteral("page_id"), QStringLiteral("p"), QStringLiteral("Inbox"), std::nullopt };
    EXPECT_EQ(ContentActionFlow::reviewText(review, InterfaceLanguage::japanese),
        QStringLiteral("保存先：Inbox\nタイトル：無題\n\n内容：\nMilk"));
    const SmartTranslateHUDPresentation panel = ContentActionFlow::reviewPresentation(review, InterfaceLanguage::english);
    EXPECT_EQ(panel.resultTitle, QStringLiteral("Review · Notes"));
    EXPECT_EQ(panel.primaryActionLabel, QStringLiteral("Create"));
    EXPECT_EQ(panel.chromeStyle, SmartTranslateHUDPresentation::ChromeStyle::contentActions);
    EXPECT_FALSE(panel.allowsTextEditing);
}

} // namespace
} // namespace venkal
