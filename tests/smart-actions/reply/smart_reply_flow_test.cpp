// The smart-reply flow on a hub: the draft over the selection, its refusals, the run against
// the test backend, the result panel and the copy of one candidate with its cool-down.

#include "tests/smart-actions/reply/smart_reply_flow_fixture.h"

#include "app/errors/error_center_log.h"
#include "app/shell/runtime_status_model.h"
#include "catalog/agent_text_execution_configuration.h"
#include "tests/support/fixtures/discover_fixture.h"

namespace venkal::testing {
namespace {

class SmartReplyFlowTest : public SmartReplyFlowFixture {
protected:
    qint64 integer(const RecordingAnalyticsService::Event* event, const char* key) const
    {
        if (!event || !event->parameters.contains(QString::fromLatin1(key)))
            return -1;
        return event->parameters.at(QString::fromLatin1(key)).integer;
    }
    QString text(const RecordingAnalyticsService::Event* event, const char* key) const
    {
        if (!event || !event->parameters.contains(QString::fromLatin1(key)))
            return QStringLiteral("<none>");
        return event->parameters.at(QString::fromLatin1(key)).text;
    }
};

TEST_F(SmartReplyFlowTest, TheShortcutCapturesTheMessageASecondPressRunsItAndACopyEndsTheResult)
{
    const ExpressionAgent agent = replyAgent(ExpressionAgentOrigin::officialMarket);
    selection = QStringLiteral("  Can we meet tomorrow?  ");
    resultOf(flow->toggle(agent), "the first press");
    ASSERT_TRUE(draft());
    EXPECT_EQ(draft()->sourceMessage, *selection);
    EXPECT_EQ(draft()->textSource, AgentDraftTextSource::automatic);
    EXPECT_EQ(status(), QStringLiteral("Captured the message. Press Enter or the shortcut again to draft a reply with Replies."));
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->mode, SmartReplyHUDPresentation::Mode::draft);
    EXPECT_EQ(shown()->hint, std::optional<QString>(QStringLiteral("Press Enter or the shortcut again to draft the reply")));
    EXPECT_EQ(text(lastEvent(QStringLiteral("smart_reply_draft_open")), "text_source"), QStringLiteral("selected_text"));

    // The second press, past the cool-down the first one armed, submits.
    clock->advance(0.7);
    resultOf(flow->toggle(agent), "the second press");
    ASSERT_TRUE(runFinished());
    ASSERT_EQ(function.requests().size(), 1);
    const QJsonObject sent = function.requests().first();
    EXPECT_EQ(sent.value("question").toString(), QStringLiteral("Can we meet tomorrow?"));
    EXPECT_EQ(sent.value("candidate_count").toInt(), 3) << "an official market assistant asks for three";
    EXPECT_EQ(sent.value("prompt_type").toString(), QStringLiteral("custom"));
    EXPECT_FALSE(draft());
    ASSERT_TRUE(hub->panels().smartReplyResult());
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->mode, SmartReplyHUDPresentation::Mode::result);
    EXPECT_EQ(shown()->replyCandidates, (QStringList { "Reply 1", "Reply 2", "Reply 3" }));
    EXPECT_EQ(status(), QStringLiteral("Replies drafted 3 replies. Pick one to copy."));
    EXPECT_EQ(recording().lastOutput(), QStringLiteral("1. Reply 1\n2. Reply 2\n3. Reply 3"));
    EXPECT_EQ(recording().lastTranscript(), *selection) << "the records keep the message untrimmed";
    const auto* done = lastEvent(QStringLiteral("smart_reply_done"));
    EXPECT_EQ(text(done, "result"), QStringLiteral("success"));
    EXPECT_EQ(integer(done, "candidate_count"), 3);
    EXPECT_EQ(integer(done, "input_len"), selection->size());

    shown()->onCopy(1);
    ManualRecordingClock::settle();
    EXPECT_EQ(copiedTexts, QStringList { QStringLiteral("Reply 2") });
    EXPECT_EQ(status(), QStringLiteral("Replies copied."));
    EXPECT_FALSE(hub->panels().smartReplyResult());
    EXPECT_FALSE(shown());
    const auto* copied = lastEvent(QStringLiteral("smart_reply_copy"));
    EXPECT_EQ(integer(copied, "candidate_index"), 2);
    EXPECT_EQ(integer(copied, "candidate_count"), 3);
    // A second copy finds no result; a press within the cool-down does nothing.
    flow->copySmartReplyResult(0, QStringLiteral("again"));
    EXPECT_EQ(copiedTexts.size(), 1);
    clock->advance(0.3);
    resultOf(flow->toggle(agent), "a press in the cool-down");
    EXPECT_FALSE(draft());
    clock->advance(0.4);
    resultOf(flow->toggle(agent), "a press after it");
    EXPECT_TRUE(draft());
}

TEST_F(SmartReplyFlowTest, AFailedCopySaysSoAndKeepsTheCandidates)
{
    const ExpressionAgent agent = replyAgent();
    resultOf(flow->runBuiltInSmartReply(agent, QStringLiteral("Lunch?")), "the run");
    ASSERT_TRUE(hub->panels().smartReplyResult());
    copySucceeds = false;
    const auto cooldown = hub->panels().smartReplyTriggerCooldownUntil();
    flow->copySmartReplyResult(0, QStringLiteral("Replies copied."));
    EXPECT_EQ(status(), QStringLiteral("Couldn't copy the result. Please try again."));
    EXPECT_TRUE(hub->panels().smartReplyResult()) << "the candidates stay for another try";
    EXPECT_TRUE(shown());
    EXPECT_EQ(lastEvent(QStringLiteral("smart_reply_copy")), nullptr);
    EXPECT_EQ(hub->panels().smartReplyTriggerCooldownUntil(), cooldown) << "no cool-down";
    copySucceeds = true;
    flow->copySmartReplyResult(0, QStringLiteral("Replies copied."));
    EXPECT_FALSE(hub->panels().smartReplyResult());
}

TEST_F(SmartReplyFlowTest, SubmittingWhileBusyKeepsTheDraftAndABlankDraftWarns)
{
    const ExpressionAgent agent = replyAgent();
    selection = QStringLiteral("Are you coming?");
    resultOf(flow->toggle(agent), "the press");
    flow->updateSmartReplyText(QStringLiteral("Are you coming tonight?"), agent.id);
    recording().setIsBusy(true);
    resultOf(flow->submit(agent), "the busy submit");
    ASSERT_TRUE(draft()) << "the typed text is not lost";
    EXPECT_EQ(draft()->sourceMessage, QStringLiteral("Are you coming tonight?"));
    EXPECT_EQ(status(), QStringLiteral("Please wait for the current operation to finish."));
    EXPECT_TRUE(function.requests().isEmpty());
    recording().setIsBusy(false);

    // Typed, then cleared: refused without reading the selection again.
    const int reads = selectionReads;
    flow->updateSmartReplyText(QStringLiteral("   "), agent.id);
    resultOf(flow->submit(agent), "the blank submit");
    EXPECT_EQ(selectionReads, reads);
    ASSERT_TRUE(draft());
    EXPECT_EQ(status(), QStringLiteral("Type a message first, or select the message you want to reply to."));
    ASSERT_TRUE(shown());
    EXPECT_TRUE(shown()->isWarning);
    EXPECT_EQ(shown()->placeholder, QStringLiteral("Type or select the message you want to reply to"));
}

TEST_F(SmartReplyFlowTest, RefusalsBeforeTheDraftOpens)
{
    const ExpressionAgent agent = replyAgent();
    trusted = false;
    resultOf(flow->toggle(agent), "untrusted");
    EXPECT_FALSE(draft());
    EXPECT_EQ(status(), QStringLiteral("Replies needs Accessibility to read the selected text and insert the reply."));
    EXPECT_EQ(selectionReads, 0);
    trusted = true;
    recording().setIsBusy(true);
    resultOf(flow->toggle(agent), "busy");
    EXPECT_FALSE(draft());
    EXPECT_EQ(status(), QStringLiteral("Please wait for the current operation to finish."));
    recording().setIsBusy(false);
    selection.reset();
    resultOf(flow->toggle(agent), "nothing selected");
    ASSERT_TRUE(draft());
    EXPECT_EQ(status(), QStringLiteral("No selected text found. Type the message you want to reply to in the HUD."));
    EXPECT_FALSE(shown()->hint) << "an empty draft shows no hint";
}

TEST_F(SmartReplyFlowTest, CandidatesAreCorrectedCountedAndTheFailuresAreTold)
{
    ExpressionAgent agent = replyAgent();
    // A custom assistant asks for one candidate with its own prompt; five answered all count.
    function.extraReplies = 4;
    resultOf(flow->runBuiltInSmartReply(agent, QStringLiteral("Thanks!")), "the custom run");
    ASSERT_EQ(function.requests().size(), 1);
    EXPECT_EQ(function.requests().last().value("candidate_count").toInt(), 1);
    EXPECT_TRUE(function.requests().last().value("prompt").toString().contains(QStringLiteral("Answer warmly.")));
    EXPECT_EQ(status(), QStringLiteral("Replies drafted 5 replies. Pick one to copy."));
    EXPECT_EQ(shown()->replyCandidates.size(), 3);
    EXPECT_EQ(recording().lastOutput().count(QLatin1Char('\n')), 4);

    // Blank replies are dropped; all blank is an empty output.
    flow->dismissSmartReplyResultHUD();
    function.replies = QStringList { QStringLiteral("  "), QStringLiteral("") };
    resultOf(flow->runBuiltInSmartReply(agent, QStringLiteral("Thanks!")), "the blank run");
    ASSERT_TRUE(runFinished());
    EXPECT_TRUE(status().startsWith(QStringLiteral("Replies failed: "))) << status().toStdString();

    function.replies.reset();
    function.errorStatus = 500;
    resultOf(flow->runBuiltInSmartReply(agent, QStringLiteral("Thanks!")), "the failing run");
    EXPECT_EQ(status(), QStringLiteral("Replies failed: The model is busy."));
    EXPECT_EQ(text(lastEvent(QStringLiteral("smart_reply_done")), "result"), QStringLiteral("failure"));
    EXPECT_FALSE(recording().isBusy());
    EXPECT_FALSE(recording().agentTextBusyOwnerID());

    // A start while busy changes nothing.
    recording().setIsBusy(true);
    const qsizetype requests = function.requests().size();
    resultOf(flow->runBuiltInSmartReply(agent, QStringLiteral("Thanks!")), "the busy run");
    EXPECT_EQ(function.requests().size(), requests);
    EXPECT_TRUE(recording().isBusy());
}

TEST_F(SmartReplyFlowTest, ACancelledRunEndsSilentlyAndReleasesBusy)
{
    const ExpressionAgent agent = replyAgent();
    function.hang = true;
    QCoro::Task<void> running = flow->runBuiltInSmartReply(agent, QStringLiteral("Lunch?"));
    ASSERT_TRUE(waitUntil([&] { return function.requests().size() == 1; }, "the request"));
    const QString before = status();
    const qsizetype events = analytics->events.size();
    control->cancelHUDProcessingCancellationScopeIfNeeded();
    resultOf(std::move(running), "the cancelled run");
    EXPECT_FALSE(recording().isBusy());
    EXPECT_EQ(lastEvent(QStringLiteral("smart_reply_done")), nullptr);
    EXPECT_FALSE(hub->panels().smartReplyResult());
    EXPECT_GE(analytics->events.size(), events);
    EXPECT_EQ(status(), before) << "no status of its own";
}

TEST_F(SmartReplyFlowTest, ClosingTheDraftCancelsAPendingDelayedClose)
{
    const ExpressionAgent agent = replyAgent();
    selection = QStringLiteral("Lunch?");
    resultOf(flow->toggle(agent), "the press");
    ASSERT_TRUE(draft());
    const HubTaskHandle delayedClose = HubTaskHandle::start();
    hub->panels().setSmartReplyDismissTask(delayedClose);
    flow->dismissSmartReplyDraft();
    EXPECT_TRUE(delayedClose.isCancelled());
    EXPECT_FALSE(hub->panels().smartReplyDismissTask());
    EXPECT_FALSE(draft());
    EXPECT_FALSE(shown());
}

TEST(SmartReplyPreviewTest, LongOrMultiLineMessagesGetAReadOnlyPreviewLine)
{
    struct Case {
        const char* name;
        QString text;
        std::optional<QString> line;
    };
    const QString ninetyTwo(92, QLatin1Char('a'));
    const QString ninetyThree(93, QLatin1Char('a'));
    const Case cases[] = {
        { "blank", QStringLiteral("  \n "), std::nullopt },
        { "short", QStringLiteral("See you soon"), std::nullopt },
        { "92 characters", ninetyTwo, std::nullopt },
        { "93 characters", ninetyThree, QStringLiteral("93 chars selected · ") + QString(57, QLatin1Char('a')) + QStringLiteral("...") },
        { "two short lines", QStringLiteral("Hi\nthere"), QStringLiteral("8 chars selected · Hi there") },
    };
    for (const Case& c : cases) {
        const auto [line, readOnly] = SmartReplyFlow::smartReplyHUDPreview(c.text, InterfaceLanguage::english);
        EXPECT_EQ(line, c.line) << c.name;
        EXPECT_EQ(readOnly, c.line.has_value()) << c.name;
    }
}

TEST(AgentTextExecutionConfigurationTest, ReplySettingsOutputLanguagesAndOfficialIdentity)
{
    ExpressionAgent builtIn;
    builtIn.isBuiltIn = true;
    builtIn.origin = ExpressionAgentOrigin::coreBuiltin;
    builtIn.replyStyle = SmartReplyStyle::business;
    const ReplyExecutionConfiguration builtInReply = AgentTextExecutionConfiguration::reply(builtIn, std::nullopt);
    EXPECT_EQ(builtInReply.style, SmartReplyStyle::business);
    EXPECT_EQ(builtInReply.candidateCount, 3);
    EXPECT_EQ(builtInReply.prompt, FirebaseAgentPromptConfiguration::builtIn());

    ExpressionAgent custom;
    custom.instructions = QStringLiteral("Be brief.");
    const ReplyExecutionConfiguration customReply
        = AgentTextExecutionConfiguration::reply(custom, TranslationTargetLanguage::german);
    EXPECT_EQ(customReply.style, SmartReplyStyle::highEQ);
    EXPECT_EQ(customReply.candidateCount, 1);
    EXPECT_TRUE(customReply.prompt.isCustom());
    EXPECT_TRUE(customReply.prompt.promptValue().value_or(QString()).contains(QStringLiteral("Be brief.")));
    EXPECT_EQ(customReply.outputLanguage, TranslationTargetLanguage::german);
    ExpressionAgent market = custom;
    market.origin = ExpressionAgentOrigin::officialMarket;
    EXPECT_EQ(AgentTextExecutionConfiguration::reply(market, std::nullopt).candidateCount, 3);
    ExpressionAgent official = custom;
    official.origin = ExpressionAgentOrigin::officialAgent;
    EXPECT_EQ(AgentTextExecutionConfiguration::reply(official, std::nullopt).candidateCount, 1);

    EXPECT_EQ(AgentTextExecutionConfiguration::outputLanguage(ExpressionInputLanguage::automatic), std::nullopt);
    EXPECT_EQ(AgentTextExecutionConfiguration::outputLanguage(ExpressionInputLanguage::korean), TranslationTargetLanguage::korean);
    official.translationTargetLanguage = TranslationTargetLanguage::french;
    EXPECT_EQ(AgentTextExecutionConfiguration::preferredOutputLanguage(official, TranslationTargetLanguage::german), std::nullopt);
    EXPECT_EQ(AgentTextExecutionConfiguration::preferredOutputLanguage(custom, TranslationTargetLanguage::german),
        TranslationTargetLanguage::german);
    EXPECT_EQ(AgentTextExecutionConfiguration::preferredOutputLanguage(custom, std::nullopt), std::nullopt);

    official.sourceOfficialAgentID = QStringLiteral("  ");
    EXPECT_FALSE(AgentTextExecutionConfiguration::hasRunnableOfficialIdentity(official));
    EXPECT_TRUE(AgentTextExecutionConfiguration::hasRunnableOfficialIdentity(custom));
    // The catalog id it runs as decides, not the template it was made from.
    official.sourceOfficialAgentID = QStringLiteral("legal-template");
    official.officialAgentID = QStringLiteral("  ");
    EXPECT_FALSE(AgentTextExecutionConfiguration::hasRunnableOfficialIdentity(official));
    official.officialAgentID = QStringLiteral(" legal-review ");
    EXPECT_TRUE(AgentTextExecutionConfiguration::hasRunnableOfficialIdentity(official));

    DiscoverState discover;
    EXPECT_EQ(AgentTextExecutionConfiguration::officialParameters({ QUuid(), std::nullopt, std::nullopt }, discover).value(),
        std::nullopt);
    EXPECT_EQ(AgentTextExecutionConfiguration::officialParameters({ QUuid(), std::nullopt, QStringLiteral("official.x") }, discover)
                  .value(),
        std::optional(QMap<QString, QString>()));
    discover.added.insert(QStringLiteral("official.x"),
        addedOfficialItem(QStringLiteral("official.x"), { { QStringLiteral("tone"), QStringLiteral("warm") }, { QStringLiteral("short"), true } }));
    EXPECT_FALSE(AgentTextExecutionConfiguration::officialParameters({ QUuid(), std::nullopt, QStringLiteral("official.x") }, discover));
}

} // namespace
} // namespace venkal::testing
