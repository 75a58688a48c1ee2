#include "tests/smart-actions/official/official_actions_fixture.h"

#include "app/account/hub_account_state.h"
#include "app/errors/error_center_log.h"
#include "insertion/selection/writing_check_native_target.h"
#include "smart-actions/flow/smart_actions_draft.h"
#include "smart-actions/reply/smart_reply_intent_window.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::OfficialActionsFixture;
using testing::resultOf;
using testing::waitUntil;

QString text(const AnalyticsEventParameters& parameters, const QString& key)
{
    const auto found = parameters.find(key);
    return found == parameters.end() ? QString() : found->second.text;
}
qint64 number(const AnalyticsEventParameters& parameters, const QString& key)
{
    const auto found = parameters.find(key);
    return found == parameters.end() ? -1 : found->second.integer;
}
bool has(const AnalyticsEventParameters& parameters, const QString& key)
{
    return parameters.find(key) != parameters.end();
}

class OfficialActionRunTest : public OfficialActionsFixture { };

TEST_F(OfficialActionRunTest, AFullTextWritingCheckIsDeliveredAsReturnedAndRecorded)
{
    OfficialActionsFlow::Run checking = runOf(QStringLiteral("official.writing_check"), QStringLiteral("I saw teh cat."));
    checking.confirmedParameters = QMap<QString, OfficialParameterValue> { { QStringLiteral("presentation"), QStringLiteral("full_text") } };
    run(checking);

    ASSERT_TRUE(hub->panels().smartTranslateResult());
    EXPECT_EQ(hub->panels().smartTranslateResult()->translatedText, QStringLiteral("I saw the cat."));
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->resultTitle, QStringLiteral("Writing check"));
    EXPECT_EQ(status(), agent.name + QStringLiteral(" is ready to copy."));
    EXPECT_EQ(recording().lastOutput(), QStringLiteral("I saw the cat."));
    EXPECT_FALSE(recording().isBusy());
    EXPECT_FALSE(recording().agentTextBusyOwnerID());
    // The confirmed parameters went out as given, completed with the entry's defaults.
    ASSERT_EQ(officialRequests().size(), 1);
    EXPECT_EQ(officialRequests().first().value("parameters").toObject().value("presentation").toString(), "full_text");

    const auto events = contentActionEvents();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.at(0).name, QStringLiteral("content_action_completed")) << "completed before resolved";
    EXPECT_EQ(text(events.at(0).parameters, "status"), "succeeded");
    EXPECT_EQ(text(events.at(0).parameters, "official_action_id"), "official.writing_check");
    EXPECT_EQ(number(events.at(0).parameters, "catalog_version"), 6);
    EXPECT_EQ(number(events.at(0).parameters, "output_length"), 14);
    EXPECT_EQ(text(events.at(0).parameters, "value_delivery_id"),
        hub->panels().smartTranslateResult()->valueDeliveryID->toString(QUuid::WithoutBraces).toLower());
    EXPECT_EQ(text(events.at(1).parameters, "route"), "text_result");
}

TEST_F(OfficialActionRunTest, SuggestionsOpenTheWritingCheckPanelAndOnlyTheNewestPanelCopies)
{
    run(runOf(QStringLiteral("official.writing_check"), QStringLiteral("teh one and teh other")));
    ASSERT_TRUE(hub->panels().writingCheckResult());
    ASSERT_TRUE(shown() && shown()->writingCheck);
    EXPECT_EQ(shown()->writingCheck->suggestions.size(), 2);
    EXPECT_EQ(shown()->writingCheck->droppedCount, 0);
    const auto events = contentActionEvents();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(number(events.at(0).parameters, "suggestion_count"), 2);
    EXPECT_EQ(number(events.at(1).parameters, "suggestion_count"), 2);
    EXPECT_FALSE(has(events.at(0).parameters, "output_length"));
    EXPECT_EQ(text(events.at(1).parameters, "route"), "review");

    const SmartTranslateHUDPresentation first = *shown();
    const WritingCheckResult firstResult = *hub->panels().writingCheckResult();
    const auto copyFrom = [&](const SmartTranslateHUDPresentation& panel, const QString& copied) {
        std::optional<bool> answer;
        panel.onWritingCheckCopy(copied, [&](bool done) { answer = done; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, "the copy's answer"));
        return answer.value_or(false);
    };
    EXPECT_TRUE(copyFrom(first, QStringLiteral("the")));
    EXPECT_EQ(copiedTexts.last(), QStringLiteral("the"));
    EXPECT_EQ(status(), agent.name + QStringLiteral(" copied."));
    ASSERT_TRUE(hub->panels().smartTranslateTriggerCooldownUntil());

    // A second check replaces the first: the old panel copies nothing and its close leaves the
    // new one on screen.
    run(runOf(QStringLiteral("official.writing_check"), QStringLiteral("just teh")));
    const SmartTranslateHUDPresentation second = *shown();
    ASSERT_NE(*hub->panels().writingCheckResult(), firstResult);
    const qsizetype copies = copiedTexts.size();
    EXPECT_FALSE(copyFrom(first, QStringLiteral("old")));
    EXPECT_EQ(copiedTexts.size(), copies);
    first.onClose();
    EXPECT_TRUE(hub->panels().writingCheckResult());
    EXPECT_TRUE(panel.displayedPresentation());
    EXPECT_EQ(eventsNamed({ "writing_check_closed" }).size(), 0);

    // A refused copy says so and keeps the panel; closing the current panel reports and ends it.
    copySucceeds = false;
    EXPECT_FALSE(copyFrom(second, QStringLiteral("the")));
    EXPECT_EQ(status(), QStringLiteral("Couldn't copy the result. Please try again."));
    second.onClose();
    EXPECT_FALSE(hub->panels().writingCheckResult());
    const auto closed = eventsNamed({ "writing_check_closed" });
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(number(closed.first().parameters, "suggestion_count"), 1);
    EXPECT_EQ(text(closed.first().parameters, "official_action_id"), "official.writing_check");
}

// A field captured with the selection, writing what it is asked to.
class RecordingFieldTarget final : public WritingCheckNativeTarget {
public:
    struct Write {
        QString expectedSource;
        AccessibilityRange range;
        QString replacement;
    };
    bool isValid() const override { return invalidations == 0; }
    void invalidate() override { ++invalidations; }
    QCoro::Task<bool> matchesCapture(QString) override { co_return true; }
    QCoro::Task<bool> prepare(QString text) override
    {
        prepared.append(text);
        co_return true;
    }
    QStringList prepared;
    QCoro::Task<WritingCheckMutationOutcome> replace(
        QString expectedSource, AccessibilityRange range, QString replacement) override
    {
        writes.append(Write { expectedSource, range, replacement });
        co_return WritingCheckMutationOutcome::confirmed;
    }
    QList<Write> writes;
    int invalidations = 0;
};

TEST_F(OfficialActionRunTest, AWritingCheckWritesIntoTheFieldOnlyWhenItCheckedThatFieldsSelection)
{
    struct Row {
        const char* name;
        QString sent;
        bool bound;
    };
    for (const Row& row : { Row { "the selection without its white space", QStringLiteral("teh cat"), true },
             Row { "another text", QStringLiteral("teh dog"), false } }) {
        SCOPED_TRACE(row.name);
        auto target = std::make_shared<RecordingFieldTarget>();
        OfficialActionsFlow::Run checking = runOf(QStringLiteral("official.writing_check"), row.sent);
        checking.sourceRepresentation = ContentActionSourceRepresentation::fromText(QStringLiteral("  teh cat\n"));
        checking.sourceRepresentation->writingCheckTarget = target;
        run(checking);
        ASSERT_TRUE(shown() && shown()->writingCheckDelivery);
        const std::shared_ptr<WritingCheckDelivery> delivery = shown()->writingCheckDelivery;
        ASSERT_EQ(delivery->content().suggestions.size(), 1);
        EXPECT_EQ(delivery->canEditInPlace(), row.bound);
        // A target the panel does not get is let go at once.
        EXPECT_EQ(target->invalidations, row.bound ? 0 : 1);
        EXPECT_EQ(target->prepared, QStringList { QStringLiteral("  teh cat\n") }) << "prepared with the selection as captured";
        resultOf(delivery->replace(delivery->content().suggestions.first()));
        if (!row.bound) {
            EXPECT_TRUE(target->writes.isEmpty());
            continue;
        }
        ASSERT_EQ(target->writes.size(), 1);
        EXPECT_EQ(target->writes[0].expectedSource, QStringLiteral("  teh cat\n"));
        EXPECT_EQ(target->writes[0].range, (AccessibilityRange { 2, 3 }));
        EXPECT_EQ(target->writes[0].replacement, QStringLiteral("the"));
        EXPECT_EQ(eventsNamed({ "writing_check_suggestion_acted" }).size(), 1);
        shown()->onClose();
        EXPECT_EQ(target->invalidations, 1) << "closing the panel ends the field's target";
        const auto closed = eventsNamed({ "writing_check_closed" });
        ASSERT_EQ(closed.size(), 1);
        EXPECT_EQ(number(closed.first().parameters, "applied_count"), 1);
        EXPECT_EQ(closed.first().parameters.at(QStringLiteral("in_place_available")), AnalyticsValue(true));
    }
}

TEST_F(OfficialActionRunTest, AnEmailDraftAsksItsPurposeThenShowsTheDraftWhoseCopyFollowsThePanel)
{
    run(runOf(QStringLiteral("official.draft_email"), QStringLiteral("meeting moved to friday")));
    ASSERT_TRUE(session());
    ASSERT_TRUE(intentPanel().isOpen());
    EXPECT_EQ(intentPanel().window()->model().followUpKind(), SmartReplyFollowUpKind::email);
    // 20,000 less the text (23) and the parameter characters of "include_subject" = true.
    EXPECT_EQ(intentPanel().window()->model().maximumIntentCharacters(), OfficialActionsFlow::followUpLimit(*session()));
    EXPECT_LT(intentPanel().window()->model().maximumIntentCharacters(), 20000 - 23);
    ASSERT_EQ(officialRequests().size(), 1);
    EXPECT_EQ(officialRequests().first().value("official_result_version").toInt(), 3);
    const auto clarification = contentActionEvents();
    ASSERT_EQ(clarification.size(), 1);
    EXPECT_EQ(text(clarification.first().parameters, "route"), "clarification");
    EXPECT_EQ(text(clarification.first().parameters, "status"), "needs_input");
    EXPECT_FALSE(recording().isBusy()) << "the question outlives the run";

    // Blank text is no e-mail purpose: the question stays and nothing is logged.
    const QUuid sessionID = session()->id;
    official().submitSmartReplyIntent(sessionID, std::nullopt, QStringLiteral("   "));
    EXPECT_TRUE(session());
    EXPECT_TRUE(eventsNamed({ "reply_intent_decided" }).isEmpty());

    official().submitSmartReplyIntent(sessionID, std::nullopt, QStringLiteral("  tell the team "));
    EXPECT_FALSE(session());
    EXPECT_FALSE(intentPanel().isOpen());
    official().submitSmartReplyIntent(sessionID, std::nullopt, QStringLiteral("again"));
    ASSERT_TRUE(waitUntil([&] { return shown() && shown()->officialResult; }, "the e-mail draft"));
    ASSERT_TRUE(runFinished());
    EXPECT_EQ(officialRequests().size(), 2) << "a second submit of the same question runs nothing";
    EXPECT_EQ(officialRequests().last().value("email_context").toString(), "tell the team");
    const auto decided = eventsNamed({ "reply_intent_decided" });
    ASSERT_EQ(decided.size(), 1);
    EXPECT_EQ(text(decided.first().parameters, "status"), "submitted");
    EXPECT_EQ(text(decided.first().parameters, "follow_up_kind"), "email");
    EXPECT_EQ(text(decided.first().parameters, "explanation_len_bucket"), "1_40");
    const OfficialStructuredResult draft = *shown()->officialResult;
    EXPECT_EQ(draft.subject, QStringLiteral("About: tell the team"));

    const auto copyFrom = [&](const SmartTranslateHUDPresentation& panel) {
        std::optional<bool> answer;
        panel.onOfficialResultCopy(draft.copyText(), [&](bool done) { answer = done; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, "the copy's answer"));
        return answer.value_or(false);
    };
    const SmartTranslateHUDPresentation first = *shown();
    EXPECT_TRUE(copyFrom(first));
    EXPECT_EQ(status(), QStringLiteral("Copied"));
    const auto copy = eventsNamed({ "smart_translate_copy" });
    ASSERT_EQ(copy.size(), 1);
    EXPECT_EQ(text(copy.first().parameters, "surface"), "official_result_hud");
    EXPECT_EQ(number(copy.first().parameters, "catalog_version"), 6);
    EXPECT_TRUE(has(copy.first().parameters, "value_delivery_id"));

    // After an account change the panel is inert: no copy, no word.
    hub->runtimeStatus().setStatusMessage(QStringLiteral("before"));
    const qsizetype copies = copiedTexts.size();
    hub->account().renewAgentAccountGeneration();
    EXPECT_FALSE(copyFrom(first));
    EXPECT_EQ(copiedTexts.size(), copies);
    EXPECT_EQ(status(), QStringLiteral("before"));

    // Closing it resets the lifetime.
    first.onClose();
    EXPECT_FALSE(hub->panels().officialActionLifetime().presentation);
    EXPECT_FALSE(hub->panels().officialActionLifetime().owner);
}

TEST_F(OfficialActionRunTest, ASmartReplyTakesABareDirectionAsItsIntent)
{
    run(runOf(QStringLiteral("official.smart_reply"), QStringLiteral("Can we meet tomorrow?")));
    ASSERT_TRUE(session());
    EXPECT_EQ(intentPanel().window()->model().followUpKind(), SmartReplyFollowUpKind::reply);
    // Through the panel's own callbacks, as the user answers it.
    SmartReplyIntentModel answering = intentPanel().window()->model();
    answering.chooseDirection(SmartReplyIntentDirection::accept);
    answering.submit();
    ASSERT_TRUE(waitUntil([&] { return hub->panels().smartTranslateResult().has_value(); }, "the reply"));
    ASSERT_TRUE(runFinished());
    EXPECT_EQ(officialRequests().last().value("reply_intent").toString(), "accept");
    EXPECT_TRUE(hub->panels().smartTranslateResult()->translatedText.startsWith(QStringLiteral("Reply (accept)")));
    const auto decided = eventsNamed({ "reply_intent_decided" });
    ASSERT_EQ(decided.size(), 1);
    EXPECT_EQ(text(decided.first().parameters, "direction"), "accept");
    EXPECT_FALSE(decided.first().parameters.at("has_explanation").boolean);
    EXPECT_EQ(text(decided.first().parameters, "explanation_len_bucket"), "0");
}

TEST_F(OfficialActionRunTest, CancellingTheQuestionLogsItWithoutDirectionOrExplanation)
{
    run(runOf(QStringLiteral("official.smart_reply"), QStringLiteral("Lunch?")));
    ASSERT_TRUE(intentPanel().isOpen());
    intentPanel().window()->model().cancel();
    EXPECT_FALSE(session());
    EXPECT_FALSE(intentPanel().isOpen());
    const auto decided = eventsNamed({ "reply_intent_decided" });
    ASSERT_EQ(decided.size(), 1);
    EXPECT_EQ(text(decided.first().parameters, "direction"), "none");
    EXPECT_EQ(text(decided.first().parameters, "status"), "cancelled");
    EXPECT_FALSE(has(decided.first().parameters, "has_explanation"));
    EXPECT_FALSE(has(decided.first().parameters, "explanation_len_bucket"));
}

TEST_F(OfficialActionRunTest, MarkdownRunsHereAfterTheApprovalAndRecordsNothing)
{
    run(runOf(QStringLiteral("official.convert_to_markdown"), QStringLiteral("# Title\n\nSome *text*")));
    ASSERT_TRUE(shown() && shown()->officialResult);
    EXPECT_EQ(shown()->officialResult->kind, OfficialStructuredResult::Kind::local);
    EXPECT_FALSE(shown()->officialResult->local.output.isEmpty());
    ASSERT_EQ(function.requests().size(), 1);
    EXPECT_EQ(function.requests().first().value("operation").toString(), "authorize_local");
    EXPECT_TRUE(contentActionEvents().isEmpty());
    EXPECT_FALSE(recording().isBusy());

    // A refused approval converts nothing and says why, on this computer.
    function.approvalTrap = QStringLiteral("refused");
    run(runOf(QStringLiteral("official.convert_to_markdown"), QStringLiteral("More")));
    EXPECT_TRUE(status().contains(QStringLiteral(" failed: "))) << status().toStdString();
    EXPECT_EQ(contentActionEvents().size(), 2);
}

TEST_F(OfficialActionRunTest, AFailureIsShownOnceAndAnUnknownItemRefreshesTheCatalog)
{
    function.errorStatus = 404;
    function.errorCode = QStringLiteral("unknown_official_id");
    function.errorMessage = QStringLiteral("No such action.");
    const int catalogRequests = catalogFunction.requestCount();
    run(runOf(QStringLiteral("official.smart_reply"), QStringLiteral("Hello")));
    EXPECT_TRUE(status().startsWith(agent.name + QStringLiteral(" failed: "))) << status().toStdString();
    ASSERT_FALSE(hub->errorCenter().appErrorLogEntries().isEmpty());
    EXPECT_EQ(hub->errorCenter().appErrorLogEntries().first().title, agent.name + QStringLiteral(" failed."));
    // The processing HUD hands over to the error after its completion transition.
    EXPECT_TRUE(waitUntil([&] {
        return hud().currentPresentation() && hud().currentPresentation()->kind == StatusHUDController::Kind::error;
    }, "the error HUD"));
    const auto events = contentActionEvents();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(text(events.at(0).parameters, "status"), "failed");
    EXPECT_FALSE(text(events.at(0).parameters, "error_code").isEmpty());
    EXPECT_TRUE(waitUntil([&] { return catalogFunction.requestCount() > catalogRequests; }, "the catalog refresh"));
    EXPECT_FALSE(recording().isBusy());
}

TEST_F(OfficialActionRunTest, EscapeDuringTheRequestShowsNoResultAndNoFailure)
{
    function.hang = true;
    QCoro::Task<void> running = official().runOfficialSmartAction(runOf(QStringLiteral("official.smart_reply"), QStringLiteral("Hi")));
    ASSERT_TRUE(waitUntil([&] { return officialRequests().size() == 1; }, "the request to arrive"));
    const qsizetype errors = hub->errorCenter().appErrorLogEntries().size();
    hub->runtimeStatus().setStatusMessage(QStringLiteral("waiting"));
    ASSERT_TRUE(pressEscape());
    resultOf(std::move(running), "the cancelled run");
    EXPECT_FALSE(recording().isBusy());
    EXPECT_FALSE(recording().agentTextBusyOwnerID());
    EXPECT_FALSE(recording().activeHUDProcessingCancellationID());
    EXPECT_FALSE(hub->panels().smartTranslateResult());
    EXPECT_FALSE(session());
    EXPECT_TRUE(contentActionEvents().isEmpty());
    EXPECT_EQ(hub->errorCenter().appErrorLogEntries().size(), errors);
    EXPECT_FALSE(status().contains(QStringLiteral("failed")));
}

TEST_F(OfficialActionRunTest, StaleAndBusyRunsShowRecordAndReleaseNothing)
{
    // Busy: nothing at all.
    recording().setIsBusy(true);
    const QString before = status();
    run(runOf(QStringLiteral("official.smart_reply"), QStringLiteral("Hi")));
    EXPECT_TRUE(recording().isBusy());
    EXPECT_TRUE(officialRequests().isEmpty());
    EXPECT_EQ(status(), before);
    EXPECT_FALSE(hud().currentPresentation());
    recording().setIsBusy(false);

    // Another account while the backend works: the answer is dropped and the new account's busy
    // state is not the run's to release.
    function.hang = true;
    QCoro::Task<void> running = official().runOfficialSmartAction(runOf(QStringLiteral("official.smart_reply"), QStringLiteral("Hi")));
    ASSERT_TRUE(waitUntil([&] { return officialRequests().size() == 1; }, "the request to arrive"));
    const QUuid owner = *recording().agentTextBusyOwnerID();
    hub->account().renewAgentAccountGeneration();
    recording().setIsBusy(true);
    recording().setAgentTextBusyOwnerID(owner);
    control->cancelVoiceProcessing();
    resultOf(std::move(running), "the stale run");
    EXPECT_TRUE(recording().isBusy()) << "released only by its owner under its account";
    EXPECT_TRUE(contentActionEvents().isEmpty());
    EXPECT_FALSE(session());
}

TEST_F(OfficialActionRunTest, ARemovedItemDropsTheRunThatWasUnderWay)
{
    function.hang = true;
    QCoro::Task<void> running = official().runOfficialSmartAction(runOf(QStringLiteral("official.smart_reply"), QStringLiteral("Hi")));
    ASSERT_TRUE(waitUntil([&] { return officialRequests().size() == 1; }, "the request to arrive"));
    ExpressionWorkspace workspace = hub->userData().workspace();
    workspace.discover.added.remove("official.smart_reply");
    hub->userData().setWorkspace(workspace);
    resultOf(std::move(running), "the dropped run");
    EXPECT_FALSE(recording().isBusy());
    EXPECT_FALSE(session());
    EXPECT_TRUE(contentActionEvents().isEmpty());
    EXPECT_FALSE(status().contains(QStringLiteral("failed")));
}

TEST_F(OfficialActionRunTest, AReplyIntentNeedsResultVersionTwo)
{
    // Any action but smart reply asks for no version 2, so a run with an intent cannot be
    // answered under it: refused before anything is sent.
    OfficialActionsFlow::Run checking = runOf(QStringLiteral("official.writing_check"), QStringLiteral("teh"));
    checking.replyIntent = QStringLiteral("accept");
    run(checking);
    EXPECT_TRUE(officialRequests().isEmpty());
    EXPECT_TRUE(status().contains(QStringLiteral(" failed: "))) << status().toStdString();
}

// The catalog is cached but not confirmed when the run starts: the run's own refresh confirms
// it and the run goes on under the owner derived again.
class OfficialActionUnconfirmedRunTest : public OfficialActionsFixture {
protected:
    void SetUp() override
    {
        OfficialActionsFixture::SetUp();
        sync->resetDiscoverStateForAccountChange();
        ASSERT_FALSE(sync->cachedCatalogConfirmed());
    }
};

TEST_F(OfficialActionUnconfirmedRunTest, TheRunsOwnRefreshNeverMakesItStale)
{
    const int catalogRequests = catalogFunction.requestCount();
    run(runOf(QStringLiteral("official.draft_email"), QStringLiteral("notes")));
    EXPECT_EQ(catalogFunction.requestCount(), catalogRequests + 1);
    EXPECT_TRUE(session()) << "the e-mail draft asked for its purpose";
    EXPECT_EQ(officialRequests().size(), 1);
    EXPECT_FALSE(recording().isBusy());
}

TEST_F(OfficialActionUnconfirmedRunTest, StillUnconfirmedActionsThatNeedItFailAndPlainOnesRun)
{
    catalogFunction.setScenario(QStringLiteral("failing"));
    for (const char* id : { "official.draft_email", "official.convert_to_markdown" }) {
        run(runOf(QLatin1String(id), QStringLiteral("notes")));
        EXPECT_TRUE(status().endsWith(QStringLiteral("Couldn't confirm this action with Venkal. Check your connection and try again.")))
            << id << " " << status().toStdString();
    }
    EXPECT_TRUE(function.requests().isEmpty());
    OfficialActionsFlow::Run checking = runOf(QStringLiteral("official.writing_check"), QStringLiteral("teh"));
    run(checking);
    EXPECT_TRUE(hub->panels().writingCheckResult()) << "a plain action runs without confirmed capabilities";
    // A smart reply without version 2 fails with the note on its own line.
    function.errorStatus = 500;
    run(runOf(QStringLiteral("official.smart_reply"), QStringLiteral("Hi")));
    EXPECT_TRUE(status().endsWith(QStringLiteral("\nThis service version does not support reply intent."))) << status().toStdString();
}

TEST_F(OfficialActionUnconfirmedRunTest, ACatalogWithoutCapabilitiesShowsTheGatesError)
{
    catalogFunction.setScenario(QStringLiteral("no_capabilities"));
    run(runOf(QStringLiteral("official.draft_email"), QStringLiteral("notes")));
    EXPECT_TRUE(officialRequests().isEmpty());
    EXPECT_TRUE(status().startsWith(agent.name + QStringLiteral(" failed: "))) << status().toStdString();
    EXPECT_FALSE(session());
    EXPECT_FALSE(recording().isBusy());
    EXPECT_EQ(contentActionEvents().size(), 2);
}

TEST(OfficialReplyIntent, FollowUpSupportAndLimits)
{
    OfficialCatalog catalog;
    catalog.capabilitiesConfirmed = true;
    catalog.capabilities = OfficialCatalogCapabilities {};
    catalog.capabilities->officialResultVersions = { 2 };
    EXPECT_TRUE(OfficialActionsFlow::supportsFollowUp("official.smart_reply", catalog));
    EXPECT_FALSE(OfficialActionsFlow::supportsFollowUp("official.draft_email", catalog));
    catalog.capabilitiesConfirmed = false;
    EXPECT_FALSE(OfficialActionsFlow::supportsFollowUp("official.smart_reply", catalog));
    EXPECT_FALSE(OfficialActionsFlow::supportsFollowUp("official.smart_reply", std::nullopt));

    SmartReplyIntentSession session;
    session.definition = QVariant::fromValue(testing::officialDefinition("official.smart_reply", "Smart reply"));
    // Scalars, not UTF-16 units: an emoji outside the basic plane counts once.
    session.sourceText = QString(19989, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(OfficialActionsFlow::followUpLimit(session), 10);
    EXPECT_EQ(OfficialActionsFlow::intent(session, SmartReplyIntentDirection::decline, "  "), QStringLiteral("decline"));
    EXPECT_EQ(OfficialActionsFlow::intent(session, std::nullopt, " why not "), QStringLiteral("why not"));
    EXPECT_FALSE(OfficialActionsFlow::intent(session, std::nullopt, " "));
    session.definition = QVariant::fromValue(testing::officialDefinition("official.draft_email", "Draft e-mail"));
    EXPECT_FALSE(OfficialActionsFlow::intent(session, SmartReplyIntentDirection::accept, ""))
        << "an e-mail purpose must be typed";
}

TEST_F(OfficialActionRunTest, AQuestionTheServiceCannotTakeEndsAsUnsupported)
{
    // An open question while no catalog is cached: whatever is typed, the service cannot take it.
    ExpressionWorkspace workspace = hub->userData().workspace();
    workspace.discover.cachedCatalog.reset();
    hub->userData().setWorkspace(workspace);
    SmartReplyIntentSession open;
    open.sourceText = QStringLiteral("Can we meet?");
    open.definition = QVariant::fromValue(testing::officialDefinition("official.smart_reply", "Smart reply"));
    open.agent = agent;
    open.accountGeneration = hub->account().agentAccountGeneration();
    hub->panels().setSmartReplyIntentLifecycle(SmartReplyIntentLifecycle { open });

    official().submitSmartReplyIntent(QUuid::createUuid(), SmartReplyIntentDirection::accept, QString());
    EXPECT_TRUE(session()) << "another question's submit changes nothing";
    official().submitSmartReplyIntent(open.id, SmartReplyIntentDirection::accept, QStringLiteral("Sure thing"));
    EXPECT_FALSE(session());
    EXPECT_EQ(status(), QStringLiteral("This service version does not support reply intent."));
    ASSERT_FALSE(hub->errorCenter().appErrorLogEntries().isEmpty());
    EXPECT_EQ(hub->errorCenter().appErrorLogEntries().first().title, QStringLiteral("Reply intent unavailable"));
    EXPECT_TRUE(waitUntil([&] {
        return hud().currentPresentation() && hud().currentPresentation()->kind == StatusHUDController::Kind::error;
    }, "the error HUD"));
    const auto decided = eventsNamed({ "reply_intent_decided" });
    ASSERT_EQ(decided.size(), 1);
    EXPECT_EQ(text(decided.first().parameters, "status"), "unsupported");
    EXPECT_TRUE(decided.first().parameters.at("has_explanation").boolean);
    EXPECT_FALSE(has(decided.first().parameters, "catalog_version")) << "no catalog cached";
    EXPECT_FALSE(hub->panels().smartReplyIntentSubmissionTask()) << "no rerun was started";
    EXPECT_TRUE(officialRequests().isEmpty()) << "nothing ran";
}

TEST_F(OfficialActionRunTest, TheProcessingHUDsCancelEndsTheRunWithoutAWord)
{
    function.hang = true;
    QCoro::Task<void> running = official().runOfficialSmartAction(runOf(QStringLiteral("official.smart_reply"), QStringLiteral("Hi")));
    ASSERT_TRUE(waitUntil([&] { return officialRequests().size() == 1; }, "the request to arrive"));
    ASSERT_TRUE(hud().currentPresentation());
    EXPECT_EQ(hud().currentPresentation()->title, QStringLiteral("Processing"));
    EXPECT_EQ(hud().currentPresentation()->detail, QStringLiteral("Venkal is processing the current content."));
    ASSERT_TRUE(hud().currentPresentation()->onCancel);
    hud().currentPresentation()->onCancel();
    resultOf(std::move(running), "the cancelled run");
    EXPECT_FALSE(recording().isBusy());
    EXPECT_TRUE(contentActionEvents().isEmpty());
    EXPECT_FALSE(status().contains(QStringLiteral("failed")));
}

TEST_F(OfficialActionRunTest, OnlyTheStructuredPanelOnScreenCopiesOrCloses)
{
    // A run's lifetime with an owner, as a run leaves it.
    OfficialActionLifetime lifetime;
    lifetime.owner = QVariant(QStringLiteral("run"));
    hub->panels().setOfficialActionLifetime(lifetime);
    const QUuid account = hub->account().agentAccountGeneration();
    const OfficialStructuredResult draft = OfficialStructuredResult::email(std::nullopt, QStringLiteral("Body"));
    official().presentOfficialStructuredResult(draft, "Draft e-mail", account, "official.draft_email", std::nullopt);
    const SmartTranslateHUDPresentation older = *shown();
    official().presentOfficialStructuredResult(draft, "Draft e-mail", account, "official.draft_email", std::nullopt);
    const SmartTranslateHUDPresentation newer = *shown();
    const auto copyFrom = [&](const SmartTranslateHUDPresentation& panel) {
        std::optional<bool> answer;
        panel.onOfficialResultCopy(QStringLiteral("Body"), [&](bool done) { answer = done; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, "the copy's answer"));
        return answer.value_or(false);
    };
    EXPECT_FALSE(copyFrom(older));
    EXPECT_TRUE(copyFrom(newer));
    const auto copies = eventsNamed({ "smart_translate_copy" });
    ASSERT_EQ(copies.size(), 1);
    EXPECT_FALSE(has(copies.first().parameters, "value_delivery_id")) << "no delivery, no identifier";

    const QUuid generation = hub->panels().officialActionLifetime().generation;
    older.onClose();
    EXPECT_TRUE(hub->panels().officialActionLifetime().presentation) << "the newer panel stays";
    EXPECT_EQ(hub->panels().officialActionLifetime().generation, generation);
    EXPECT_TRUE(panel.displayedPresentation());
    newer.onClose();
    EXPECT_FALSE(hub->panels().officialActionLifetime().presentation);
    EXPECT_FALSE(hub->panels().officialActionLifetime().owner);
    EXPECT_NE(hub->panels().officialActionLifetime().generation, generation);
    EXPECT_FALSE(panel.displayedPresentation());
}

TEST_F(OfficialActionRunTest, ThePanelsSubmitTypesTheChosenOptionsFirst)
{
    open(QStringLiteral("teh draft"));
    const auto choose = [&](const QString& presentation) {
        hub->panels().modifySmartTranslateDraft([&](SmartTranslateDraftState& d) {
            d.selectedActionID = QStringLiteral("official.writing_check");
            smart_actions_draft::setPendingOfficialParameters(d,
                { { QStringLiteral("official.writing_check"), { { QStringLiteral("presentation"), presentation } } } });
        });
    };
    // A choice the entry does not offer opens the action's settings in the panel and asks for
    // them to be checked; nothing is sent or logged.
    choose(QStringLiteral("inline"));
    hub->panels().modifySmartTranslateDraft([](SmartTranslateDraftState& d) { d.isInputExpanded = true; });
    resultOf(flow->submitSelectedContentAction(agent), "the refused submit");
    ASSERT_TRUE(draft());
    EXPECT_EQ(status(), QStringLiteral("Check the settings below and try again."));
    EXPECT_EQ(draft()->selectedActionID, QStringLiteral("official.writing_check"));
    EXPECT_EQ(draft()->expandedActionID, QStringLiteral("official.writing_check"));
    EXPECT_FALSE(draft()->isInputExpanded);
    EXPECT_TRUE(officialRequests().isEmpty());
    EXPECT_TRUE(eventsNamed({ QStringLiteral("content_action_invoked") }).isEmpty());

    choose(QStringLiteral("full_text"));
    resultOf(flow->submitSelectedContentAction(agent), "the submit");
    EXPECT_FALSE(draft());
    ASSERT_EQ(officialRequests().size(), 1);
    // Invoked once, as official, whatever the definition's own origin says.
    const auto invoked = eventsNamed({ QStringLiteral("content_action_invoked") });
    ASSERT_EQ(invoked.size(), 1);
    EXPECT_EQ(invoked.first().parameters.at(QStringLiteral("action_origin")).text, QStringLiteral("official"));
    EXPECT_EQ(invoked.first().parameters.at(QStringLiteral("official_action_id")).text, QStringLiteral("official.writing_check"));
    EXPECT_EQ(invoked.first().parameters.at(QStringLiteral("input_length")).integer, 9);
    EXPECT_EQ(officialRequests().first().value("parameters").toObject().value("presentation").toString(), "full_text");
    EXPECT_EQ(officialRequests().first().value("text").toString(), "teh draft");
    ASSERT_TRUE(hub->panels().smartTranslateResult());
    EXPECT_EQ(hub->panels().smartTranslateResult()->translatedText, QStringLiteral("the draft"));
}

// An added item the catalog asks to be added again does nothing when submitted: no request, no
// message, no event.
TEST_F(OfficialActionRunTest, AnItemThatMustBeAddedAgainIsNotSubmitted)
{
    ExpressionWorkspace workspace = hub->userData().workspace();
    ASSERT_TRUE(workspace.discover.added.contains(QStringLiteral("official.writing_check")));
    workspace.discover.added[QStringLiteral("official.writing_check")].needsReAdd = true;
    hub->userData().setWorkspace(workspace);
    open(QStringLiteral("teh draft"));
    const QString before = status();
    ContentActionDefinition definition;
    definition.id = QStringLiteral("official.writing_check");
    definition.kind = ContentActionKind::official;
    definition.origin = ContentActionOrigin::official;
    resultOf(flow->submitCustomContentAction(definition, agent), "the submit");
    ASSERT_TRUE(draft());
    EXPECT_EQ(status(), before);
    EXPECT_TRUE(officialRequests().isEmpty());
    EXPECT_TRUE(eventsNamed({ QStringLiteral("content_action_invoked") }).isEmpty());
}

TEST_F(OfficialActionRunTest, ARunWithoutAnOwnerSaysTheActionIsUnavailable)
{
    // Not added in Discover (any more): nothing owns the run, and it says so instead of ending
    // without a word.
    ExpressionWorkspace workspace = hub->userData().workspace();
    workspace.discover.added.remove("official.writing_check");
    hub->userData().setWorkspace(workspace);
    run(runOf(QStringLiteral("official.writing_check"), QStringLiteral("teh")));
    EXPECT_TRUE(officialRequests().isEmpty());
    EXPECT_EQ(status(), agent.name + QStringLiteral(" failed: This action is unavailable. Choose another in Discover."));
    EXPECT_EQ(contentActionEvents().size(), 2);
    EXPECT_FALSE(recording().isBusy());
}

} // namespace
} // namespace venkal
