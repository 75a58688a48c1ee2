#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/text/custom_voice_translation.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/assistants/text/expression_json_values.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QString someID = QStringLiteral("8D0F7E1C-0C8B-4C4B-9E0B-6E8C2E5A0001");

JsonResult<ExpressionAgent> decoded(QJsonObject fields, const QDateTime& at = QDateTime::currentDateTimeUtc())
{
    if (!fields.contains(QStringLiteral("id")))
        fields.insert(QStringLiteral("id"), someID);
    return ExpressionAgent::decode(fields, {}, at);
}

ExpressionAgent builtIn(BuiltInExpressionAgentKind kind)
{
    return built_in_expression_agent_kind::defaultAgent(kind, InterfaceLanguage::english);
}

TEST(ExpressionAgentRecord, AnIdentifierAloneDecodesToTheDefaults)
{
    EXPECT_FALSE(ExpressionAgent::decode(QJsonObject { { "name", "No id" } }));
    EXPECT_FALSE(ExpressionAgent::decode(QJsonObject { { "id", QJsonValue::Null } }));

    const QDateTime at = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const JsonResult<ExpressionAgent> agent = decoded({}, at);
    ASSERT_TRUE(agent);
    ExpressionAgent expected;
    expected.id = QUuid::fromString(someID);
    expected.createdAt = at;
    EXPECT_EQ(*agent, expected);
    EXPECT_EQ(agent->shortcut, Hotkey::off());
    EXPECT_EQ(agent->mode, ExpressionAgentMode::polish);
    EXPECT_EQ(agent->inputLanguage, ExpressionInputLanguage::automatic);
    EXPECT_EQ(agent->outputLength, ExpressionOutputLength::balanced);
    EXPECT_EQ(agent->dictationMode, DictationMode::fast);
    EXPECT_EQ(agent->remoteSyncState, ExpressionAgentRemoteSyncState::localOnly);
    EXPECT_EQ(agent->accent, ExpressionAgentAccent::violet);
    EXPECT_EQ(agent->symbol, QStringLiteral("sparkles"));
    EXPECT_EQ(agent->origin, ExpressionAgentOrigin::custom);
    EXPECT_EQ(agent->sortOrder, -1);
    EXPECT_FALSE(agent->workflowAppsEnabled);
}

TEST(ExpressionAgentRecord, DefaultsThatFollowOtherStoredValues)
{
    const JsonResult<ExpressionAgent> builtInRecord = decoded({ { "isBuiltIn", true } });
    ASSERT_TRUE(builtInRecord);
    EXPECT_EQ(builtInRecord->origin, ExpressionAgentOrigin::coreBuiltin);
    EXPECT_EQ(builtInRecord->remoteSyncState, ExpressionAgentRemoteSyncState::synced);

    const struct {
        const char* name;
        QJsonObject fields;
        bool appsEnabled;
    } workflows[] = {
        { "custom voice command", { { "mode", "workflow" } }, true },
        { "built-in", { { "mode", "workflow" }, { "isBuiltIn", true } }, false },
        { "official agent", { { "mode", "workflow" }, { "origin", "official_agent" } }, false },
        { "another mode", { { "mode", "write" } }, false },
        { "stored value wins", { { "mode", "workflow" }, { "workflowAppsEnabled", false } }, false },
    };
    for (const auto& c : workflows) {
        const JsonResult<ExpressionAgent> agent = decoded(c.fields);
        ASSERT_TRUE(agent) << c.name;
        EXPECT_EQ(agent->workflowAppsEnabled, c.appsEnabled) << c.name;
    }

    const JsonResult<ExpressionAgent> retired = decoded({ { "enhancedPolishEnabled", true } });
    ASSERT_TRUE(retired);
    EXPECT_FALSE(retired->enhancedPolishEnabled);
    ExpressionAgent switchedOn = *retired;
    switchedOn.enhancedPolishEnabled = true;
    EXPECT_EQ(switchedOn.toJson().value(QStringLiteral("enhancedPolishEnabled")), QJsonValue(false));
}

TEST(ExpressionAgentRecord, StoredWordsAreReadExactlyAndAnyOtherFailsTheRecord)
{
    const JsonResult<ExpressionAgent> chosen = decoded({ { "inputLanguage", "japanese" },
        { "translationTargetLanguage", "swissGerman" }, { "translateStyle", "formal" }, { "replyStyle", "business" },
        { "outputLength", "detailed" }, { "dictationMode", "enhanced" }, { "accent", "amber" },
        { "remoteSyncState", "failedUpdate" }, { "workflowAllowedConnectorKinds", QJsonArray { "remote_mcp", "apple_mail" } } });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->inputLanguage, ExpressionInputLanguage::japanese);
    EXPECT_EQ(chosen->translationTargetLanguage, TranslationTargetLanguage::swissGerman);
    EXPECT_EQ(chosen->translateStyle, SmartTranslateStyle::formal);
    EXPECT_EQ(chosen->replyStyle, SmartReplyStyle::business);
    EXPECT_EQ(chosen->outputLength, ExpressionOutputLength::detailed);
    EXPECT_EQ(chosen->dictationMode, DictationMode::enhanced);
    EXPECT_EQ(chosen->accent, ExpressionAgentAccent::amber);
    EXPECT_EQ(chosen->remoteSyncState, ExpressionAgentRemoteSyncState::failedUpdate);
    EXPECT_EQ(chosen->workflowAllowedConnectorKinds,
        (QList<VoiceWorkflowConnectorKind> { VoiceWorkflowConnectorKind::remoteMCP, VoiceWorkflowConnectorKind::appleMail }));

    const struct {
        const char* key;
        QJsonValue value;
    } refused[] = {
        { "origin", "auto" },
        { "mode", "Polish" },
        { "inputLanguage", "klingon" },
        { "translationTargetLanguage", "English" },
        { "replyStyle", 3 },
        { "accent", "teal" },
        { "outputLength", "short" },
        { "dictationMode", "Fast" },
        { "remoteSyncState", "synced " },
        { "workflowAllowedConnectorKinds", QJsonArray { "appleMail" } },
        { "name", 7 },
        { "usageCount", "3" },
        { "shortcut", QJsonObject { { "keyCode", 1 } } },
    };
    for (const auto& c : refused)
        EXPECT_FALSE(decoded({ { c.key, c.value } })) << c.key;
    EXPECT_TRUE(decoded({ { "translationTargetLanguage", QJsonValue::Null }, { "officialAgentID", QJsonValue::Null } }));
}

TEST(ExpressionAgentRecord, WritesAllItsKeysAndReadsThemBack)
{
    ExpressionAgent agent = ExpressionAgent::newCustomDraft();
    agent.name = QStringLiteral("Minutes");
    const QJsonObject written = agent.toJson();
    EXPECT_EQ(written.size(), 27) << "31 keys less the four absent official texts";
    for (const char* key : { "translationTargetLanguage", "replyStyle", "translateStyle" })
        EXPECT_TRUE(written.value(QLatin1String(key)).isNull()) << key;
    for (const char* key : { "sourceOfficialAgentID", "sourceOfficialAgentVersion", "sourceTemplateHash", "officialAgentID" })
        EXPECT_FALSE(written.contains(QLatin1String(key))) << key;
    EXPECT_EQ(written.value(QStringLiteral("id")).toString(), agent.id.toString(QUuid::WithoutBraces).toUpper());

    agent.officialAgentID = QStringLiteral("legal-review");
    agent.sourceOfficialAgentID = QStringLiteral("legal");
    agent.sourceOfficialAgentVersion = QStringLiteral("3");
    agent.sourceTemplateHash = QStringLiteral("abc");
    agent.mode = ExpressionAgentMode::workflow;
    agent.workflowAppsEnabled = true;
    agent.workflowAllowedConnectorKinds = { VoiceWorkflowConnectorKind::notionAPI };
    agent.translationTargetLanguage = TranslationTargetLanguage::korean;
    agent.usageCount = 12;
    agent.sortOrder = 4;
    EXPECT_EQ(agent.toJson().size(), 31);
    const JsonResult<ExpressionAgent> back = ExpressionAgent::decode(agent.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->createdAt.toMSecsSinceEpoch(), agent.createdAt.toMSecsSinceEpoch());
    ExpressionAgent sameInstant = *back;
    sameInstant.createdAt = agent.createdAt;
    EXPECT_EQ(sameInstant, agent);
}

// The backend's time of the copy this computer last read: a document from before it was kept
// reads as unknown and is written back as it was; a known time survives the round trip to the
// millisecond, and the record's cleaning keeps it.
TEST(ExpressionAgentRecord, TheBackendsTimeOfTheCopyLastReadIsKeptOnlyWhenKnown)
{
    const JsonResult<ExpressionAgent> older = decoded({ { "name", "Minutes" } });
    ASSERT_TRUE(older);
    EXPECT_FALSE(older->remoteUpdatedAt);
    EXPECT_FALSE(older->toJson().contains(QStringLiteral("remoteUpdatedAt")));
    const JsonResult<ExpressionAgent> nulled = decoded({ { "remoteUpdatedAt", QJsonValue::Null } });
    ASSERT_TRUE(nulled);
    EXPECT_FALSE(nulled->remoteUpdatedAt);

    ExpressionAgent known = *older;
    known.remoteUpdatedAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 891), Qt::UTC);
    const JsonResult<ExpressionAgent> back = ExpressionAgent::decode(known.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->remoteUpdatedAt, known.remoteUpdatedAt);
    EXPECT_EQ(*back, known);
    EXPECT_EQ(known.normalized().remoteUpdatedAt, known.remoteUpdatedAt);
    EXPECT_FALSE(decoded({ { "remoteUpdatedAt", "2026-03-04T05:06:07Z" } })) << "a time is stored as the other dates are";
}

// The digest of a copy sent in an update that no answer confirmed: a document from before it was
// kept, or with none owed, reads without it and is written back without the key; a digest
// survives the round trip, also through the record's cleaning.
TEST(ExpressionAgentRecord, TheDigestOfAnUnansweredCopyIsKeptOnlyWhilePresent)
{
    const JsonResult<ExpressionAgent> older = decoded({ { "name", "Minutes" } });
    ASSERT_TRUE(older);
    EXPECT_FALSE(older->remoteUnansweredCopyDigest);
    EXPECT_FALSE(older->toJson().contains(QStringLiteral("remoteUnansweredCopyDigest")));

    ExpressionAgent owed = *older;
    owed.remoteUnansweredCopyDigest = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    const JsonResult<ExpressionAgent> back = ExpressionAgent::decode(owed.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->remoteUnansweredCopyDigest, owed.remoteUnansweredCopyDigest);
    EXPECT_EQ(owed.normalized().remoteUnansweredCopyDigest, owed.remoteUnansweredCopyDigest);
    EXPECT_FALSE(decoded({ { "remoteUnansweredCopyDigest", 7 } }));
}

TEST(ExpressionAgentRecord, NewCustomDraft)
{
    const ExpressionAgent draft = ExpressionAgent::newCustomDraft();
    EXPECT_FALSE(draft.id.isNull());
    EXPECT_NE(draft.id, ExpressionAgent::newCustomDraft().id);
    EXPECT_EQ(draft.mode, ExpressionAgentMode::write);
    EXPECT_EQ(draft.accent, ExpressionAgentAccent::amber);
    EXPECT_EQ(draft.symbol, QStringLiteral("doc.text.fill"));
    EXPECT_EQ(draft.origin, ExpressionAgentOrigin::custom);
    EXPECT_EQ(draft.remoteSyncState, ExpressionAgentRemoteSyncState::localOnly);
    EXPECT_EQ(draft.sortOrder, -1);
    EXPECT_FALSE(draft.isValid()) << "no name yet";
}

TEST(ExpressionAgentRecord, NormalizationCleansWhatIsStored)
{
    ExpressionAgent official = ExpressionAgent::newCustomDraft();
    official.origin = ExpressionAgentOrigin::officialAgent;
    official.mode = ExpressionAgentMode::polish;
    official.remoteSyncState = ExpressionAgentRemoteSyncState::pendingCreate;
    official.officialAgentID = QStringLiteral("   ");
    official.sourceTemplateHash = QStringLiteral(" h1 ");
    official.symbol = QStringLiteral("  star  ");
    official.usageCount = -5;
    official.name = QStringLiteral("  Counsel\n");
    const ExpressionAgent cleaned = official.normalized();
    EXPECT_EQ(cleaned.mode, ExpressionAgentMode::write);
    EXPECT_EQ(cleaned.remoteSyncState, ExpressionAgentRemoteSyncState::synced);
    EXPECT_EQ(cleaned.officialAgentID, std::nullopt);
    EXPECT_EQ(cleaned.sourceTemplateHash, QStringLiteral("h1"));
    EXPECT_EQ(cleaned.symbol, QStringLiteral("  star  ")) << "a symbol is kept untrimmed";
    EXPECT_EQ(cleaned.usageCount, 0);
    EXPECT_EQ(cleaned.name, QStringLiteral("Counsel"));

    ExpressionAgent blankSymbol = official;
    blankSymbol.symbol = QStringLiteral("   ");
    EXPECT_EQ(blankSymbol.normalized().symbol, QStringLiteral("sparkles"));

    ExpressionAgent marked = ExpressionAgent::newCustomDraft();
    marked.isBuiltIn = true;
    EXPECT_EQ(marked.normalized().origin, ExpressionAgentOrigin::coreBuiltin);
    EXPECT_EQ(marked.normalized().remoteSyncState, ExpressionAgentRemoteSyncState::synced);

    ExpressionAgent flow = ExpressionAgent::newCustomDraft();
    flow.mode = ExpressionAgentMode::workflow;
    flow.workflowAppsEnabled = true;
    flow.workflowAllowedConnectorKinds = { VoiceWorkflowConnectorKind::remoteMCP, VoiceWorkflowConnectorKind::appleMail,
        VoiceWorkflowConnectorKind::remoteMCP };
    EXPECT_TRUE(flow.normalized().workflowAppsEnabled);
    EXPECT_EQ(flow.normalized().workflowAllowedConnectorKinds,
        (QList<VoiceWorkflowConnectorKind> { VoiceWorkflowConnectorKind::appleMail, VoiceWorkflowConnectorKind::remoteMCP }));
    flow.mode = ExpressionAgentMode::write;
    EXPECT_FALSE(flow.normalized().workflowAppsEnabled);
    EXPECT_TRUE(flow.normalized().workflowAllowedConnectorKinds.isEmpty());

    for (const ExpressionAgent& agent : { official, blankSymbol, marked, flow, builtIn(BuiltInExpressionAgentKind::crossLanguage) })
        EXPECT_EQ(agent.normalized().normalized(), agent.normalized()) << agent.name.toStdString();
}

TEST(ExpressionAgentRecord, TheOlderOptimizationAssistantIsUpgradedOnce)
{
    ExpressionAgent older = ExpressionAgent::newCustomDraft();
    older.name = QStringLiteral(" 优化助手 ");
    older.summary = QStringLiteral("更口语、更顺、更有人味。");
    older.instructions = QStringLiteral("我自己写的要求。");
    const ExpressionAgent upgraded = older.normalized();
    EXPECT_EQ(upgraded.summary, QStringLiteral("只去掉语气词、停顿和冗余，尽量保留你原本的结构与顺序。"));
    EXPECT_EQ(upgraded.guardrails, QStringLiteral("不要改结构，不要换顺序，不要显得像模板。"));
    EXPECT_EQ(upgraded.instructions, QStringLiteral("我自己写的要求。"));

    ExpressionAgent oldText = older;
    oldText.summary.clear();
    oldText.instructions = QStringLiteral(
        "前言。请把我的口述整理成自然、顺口、像我本人会发出去的话。允许轻微调整语序，但不要改变原意。不要改变我的语气和语调。");
    EXPECT_EQ(oldText.normalized().instructions,
        QStringLiteral("前言。请按我原来的输出结构和顺序处理口述内容，只删除语气词、停顿、重复和明显冗余，让句子更自然顺口。\n"
                       "不要主动重排结构，不要调换信息顺序，不要擅自合并、拆分或总结。\n"
                       "除非原句有明显语病导致难以理解，否则不要改写句式。\n"
                       "不要改变原意，不要改变我的语气和语调。"));

    ExpressionAgent untouched = older;
    untouched.summary = QStringLiteral("我的总结");
    EXPECT_EQ(untouched.normalized().summary, QStringLiteral("我的总结"));
    ExpressionAgent otherName = older;
    otherName.name = QStringLiteral("优化助手 2");
    EXPECT_EQ(otherName.normalized().summary, older.summary);
}

TEST(ExpressionAgentRecord, ValidityFlowAndCapture)
{
    const auto with = [](ExpressionAgentMode mode, ExpressionAgentOrigin origin, bool isBuiltIn, const char* name,
                          const char* instructions) {
        ExpressionAgent agent;
        agent.mode = mode;
        agent.origin = origin;
        agent.isBuiltIn = isBuiltIn;
        agent.name = QString::fromUtf8(name);
        agent.instructions = QString::fromUtf8(instructions);
        return agent;
    };
    using M = ExpressionAgentMode;
    using O = ExpressionAgentOrigin;
    const struct {
        const char* label;
        ExpressionAgent agent;
        bool valid;
        AgentFlowKind flow;
    } cases[] = {
        { "blank name", with(M::write, O::custom, false, "  ", "Do it"), false, AgentFlowKind::workflow },
        { "custom translator without instructions", with(M::translate, O::custom, false, "Tr", ""), true,
            AgentFlowKind::input },
        { "built-in translator without instructions", with(M::translate, O::coreBuiltin, true, "Tr", " "), false,
            AgentFlowKind::input },
        { "official agent, name only", with(M::workflow, O::officialAgent, false, "Counsel", ""), true,
            AgentFlowKind::input },
        { "writer without instructions", with(M::write, O::custom, false, "W", ""), false, AgentFlowKind::workflow },
        { "smart actions", with(M::smartProcessing, O::coreBuiltin, true, "S", "x"), true, AgentFlowKind::workflow },
        { "reply", with(M::reply, O::custom, false, "R", "x"), true, AgentFlowKind::input },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.agent.isValid(), c.valid) << c.label;
        EXPECT_EQ(c.agent.flowKind(), c.flow) << c.label;
    }

    const auto target = TranslationTargetLanguage::german;
    ExpressionAgent agent;
    agent.mode = M::reply;
    EXPECT_EQ(agent.captureOperation(target), VoiceCaptureOperation::aiSmartReply(SmartReplyStyle::highEQ));
    agent.mode = M::smartProcessing;
    EXPECT_EQ(agent.captureOperation(target), VoiceCaptureOperation::aiTranslation(target));
    agent.translationTargetLanguage = TranslationTargetLanguage::french;
    EXPECT_EQ(agent.captureOperation(target), VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::french));
    agent.mode = M::write;
    EXPECT_EQ(agent.captureOperation(target), VoiceCaptureOperation::aiVoiceInput(WritingStyle::business));
    agent.mode = M::polish;
    EXPECT_EQ(agent.captureOperation(target), VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise));
    agent.mode = M::workflow;
    EXPECT_EQ(agent.captureOperation(target), VoiceCaptureOperation::voiceWorkflow());
}

TEST(ExpressionAgentRecord, TranslationTargetOfTheBuiltInTranslatorFollowsTheSourceLanguage)
{
    using L = TranslationTargetLanguage;
    ExpressionAgent translator = builtIn(BuiltInExpressionAgentKind::crossLanguage);
    EXPECT_EQ(translator.resolvedTranslationTargetLanguage({}, L::english, L::german), L::spanish);
    EXPECT_EQ(translator.resolvedTranslationTargetLanguage({}, L::korean, L::german), L::chinese);
    EXPECT_EQ(translator.resolvedTranslationTargetLanguage({}, std::nullopt, L::german), L::german);
    translator.translationTargetLanguage = L::italian;
    EXPECT_EQ(translator.resolvedTranslationTargetLanguage({}, L::english, L::german), L::italian);
    const ExpressionAgent custom = ExpressionAgent::newCustomDraft();
    EXPECT_EQ(custom.resolvedTranslationTargetLanguage({}, L::korean, L::german), L::korean);
    EXPECT_EQ(custom.resolvedTranslationTargetLanguage({}, std::nullopt, L::german), L::german);
}

TEST(ExpressionAgentRecord, TheWorkedPayloadExample)
{
    ExpressionAgent agent;
    agent.instructions = QStringLiteral("Fourteen chars");
    agent.summary = QStringLiteral("Ten chars!");
    const QString whole = QStringLiteral("Agent Instructions:\nFourteen chars\n\nAgent Summary:\nTen chars!");
    ASSERT_EQ(whole.size(), 61);
    EXPECT_EQ(agent.customPolishPromptPayload(61), whole);
    EXPECT_EQ(agent.customPolishPromptPayload(500), whole);
    EXPECT_EQ(agent.customPolishPromptPayload(56), QStringLiteral("Agent Instructions:\nFourteen chars\n\nAgent Summary:\nTen c"));
    EXPECT_EQ(agent.customPolishPromptPayload(51), QStringLiteral("Agent Instructions:\nFourteen chars"));
    EXPECT_EQ(agent.customReplyPromptPayload(61), agent.customPolishPromptPayload(61));
}

TEST(ExpressionAgentVocabularies, ModesTitlesAndDictationModeOfARecording)
{
    using M = ExpressionAgentMode;
    const LocalizedTextLookup none = [](const QString&, InterfaceLanguage) { return std::optional<QString>(); };
    EXPECT_EQ(expression_agent_mode::title(M::write, InterfaceLanguage::chinese), QStringLiteral("专业写作工作流"));
    EXPECT_EQ(expression_agent_mode::title(M::write, InterfaceLanguage::german, none), QStringLiteral("Writing Workflow"));
    EXPECT_EQ(expression_agent_mode::title(M::smartProcessing, InterfaceLanguage::german, none), QStringLiteral("KI-Aktionen"))
        << "fixed, never the catalog";
    EXPECT_EQ(expression_agent_mode::title(M::workflow, InterfaceLanguage::korean, none), QStringLiteral("음성 명령"));
    EXPECT_EQ(expression_output_length::title(ExpressionOutputLength::detailed, InterfaceLanguage::chinese),
        QStringLiteral("展开"));
    EXPECT_EQ(expression_agent_mode::customCases(), (std::array<M, 4> { M::write, M::workflow, M::polish, M::translate }));
    EXPECT_TRUE(expression_agent_mode::isAvailableForCustomAgents(M::reply));
    EXPECT_FALSE(expression_agent_mode::isAvailableForCustomAgents(M::smartProcessing));

    const VoiceCaptureOperation dictation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise);
    ExpressionAgent polish = builtIn(BuiltInExpressionAgentKind::messagePolish);
    polish.dictationMode = DictationMode::enhanced;
    ExpressionAgent custom = ExpressionAgent::newCustomDraft();
    custom.dictationMode = DictationMode::enhanced;
    EXPECT_EQ(dictation_mode::captureMode(dictation, nullptr), DictationMode::fast);
    EXPECT_EQ(dictation_mode::captureMode(dictation, &polish), DictationMode::enhanced);
    EXPECT_EQ(dictation_mode::captureMode(dictation, &custom), std::nullopt);
    EXPECT_EQ(dictation_mode::captureMode(VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::english), &polish),
        std::nullopt);
    EXPECT_EQ(dictation_mode::captureMode(VoiceCaptureOperation::voiceWorkflow(), nullptr), std::nullopt);
}

TEST(ExpressionAgentVocabularies, VoiceTranslationTonesAndTexts)
{
    using CustomVoiceTranslation::Tone;
    EXPECT_EQ(fromRawValue<Tone>(u"formal"), Tone::formal);
    EXPECT_EQ(fromRawValue<Tone>(u"Formal"), std::nullopt);
    EXPECT_EQ(fromRawValue<Tone>(u"legacyConcise"), Tone::legacyConcise);
    EXPECT_EQ(CustomVoiceTranslation::title(Tone::legacyConcise, InterfaceLanguage::english),
        QStringLiteral("Concise (existing setting)"));
    EXPECT_EQ(CustomVoiceTranslation::title(CustomVoiceTranslation::Copy::advancedInstructions, InterfaceLanguage::japanese),
        QStringLiteral("詳細な指示（任意）"));
}

} // namespace
} // namespace venkal
