#include "app/storage/background_file_store.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/history/expression_history_store.h"
#include "app/assistants/text/expression_text_metrics.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/catalog/official_catalog.h"
#include "app/assistants/workspace/expression_workspace_store.h"
#include "app/learning/cards/learning_card_history.h"
#include "app/recording/pipeline_timing_json.h"
#include "app/settings/translation_target_language.h"
#include "app/storage/firebase_local_data_scope.h"

#include "platform/fake/in_memory_user_defaults.h"
#include "platform/system/tasks/program_pool.h"
#include "tests/support/files/file_permissions.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/runner/warning_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <vector>

namespace venkal {
namespace {

using namespace std::chrono_literals;
namespace kinds = built_in_expression_agent_kind;

const QUuid polishID = kinds::id(BuiltInExpressionAgentKind::messagePolish);
const QUuid crossID = kinds::id(BuiltInExpressionAgentKind::crossLanguage);
const QUuid smartTranslateID = kinds::id(BuiltInExpressionAgentKind::smartTranslate);
const QUuid workflowID = kinds::id(BuiltInExpressionAgentKind::voiceWorkflow);
const QUuid retiredID = kinds::legacySmartReplyID();

QDateTime dateAt(qint64 secondsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, QTimeZone::utc());
}

ExpressionAgent custom(const QString& name, qint64 sortOrder, qint64 created, Hotkey shortcut = Hotkey::off())
{
    ExpressionAgent agent;
    agent.id = QUuid::createUuid();
    agent.name = name;
    agent.sortOrder = sortOrder;
    agent.createdAt = dateAt(created);
    agent.shortcut = shortcut;
    return agent;
}

QList<QUuid> ids(const QList<ExpressionAgent>& agents)
{
    QList<QUuid> result;
    for (const ExpressionAgent& agent : agents)
        result.append(agent.id);
    return result;
}

QJsonObject parseObject(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// --- Assistant record ---------------------------------------------------------------------

TEST(ExpressionAgentCoding, MissingKeysTakeTheirDefaultsAndBuiltInsDefaultToCoreOrigin)
{
    const QDateTime decodedAt = dateAt(1'800'000'000);
    const auto plain
        = ExpressionAgent::decode(parseObject(R"({"id":"a1e00002-4d2b-4a00-9000-000000000002"})"), {}, decodedAt);
    ASSERT_TRUE(plain) << plain.error().description().toStdString();
    EXPECT_EQ(plain->id, crossID) << "identifiers are read in either case";
    EXPECT_EQ(plain->name, QString());
    EXPECT_EQ(plain->shortcut, Hotkey::off());
    EXPECT_EQ(plain->mode, ExpressionAgentMode::polish);
    EXPECT_EQ(plain->origin, ExpressionAgentOrigin::custom);
    EXPECT_FALSE(plain->isBuiltIn);
    EXPECT_EQ(plain->createdAt, decodedAt);
    EXPECT_EQ(plain->sortOrder, -1);
    EXPECT_EQ(plain->sourceOfficialAgentID, std::nullopt);

    const auto builtIn = ExpressionAgent::decode(
        parseObject(R"({"id":"A1E00001-4D2B-4A00-9000-000000000001","isBuiltIn":true,"origin":null})"));
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(builtIn->origin, ExpressionAgentOrigin::coreBuiltin);
}

TEST(ExpressionAgentCoding, MalformedRecordsFail)
{
    const struct {
        const char* json;
        const char* path;
    } cases[] = {
        { R"({"name":"x"})", "id" },
        { R"({"id":null})", "id" },
        { R"({"id":"not-a-uuid"})", "id" },
        { R"({"id":"A1E00001-4D2B-4A00-9000-000000000001","origin":"auto"})", "origin" },
        { R"({"id":"A1E00001-4D2B-4A00-9000-000000000001","mode":"smartProcessing"})", "mode" },
        { R"({"id":"A1E00001-4D2B-4A00-9000-000000000001","sortOrder":1.5})", "sortOrder" },
        { R"({"id":"A1E00001-4D2B-4A00-9000-000000000001","isBuiltIn":"yes"})", "isBuiltIn" },
        { R"({"id":"A1E00001-4D2B-4A00-9000-000000000001","shortcut":{"keyCode":1}})", "shortcut.modifiers" },
    };
    for (const auto& c : cases) {
        const auto decoded = ExpressionAgent::decode(parseObject(c.json));
        ASSERT_FALSE(decoded) << c.json;
        EXPECT_EQ(decoded.error().codingPath, QLatin1String(c.path)) << c.json;
    }
}

TEST(ExpressionAgentCoding, RoundTripKeepsEveryKey)
{
    const QJsonObject stored = parseObject(R"({
        "id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","name":"Mail helper","summary":"Writes mails",
        "instructions":"Be brief","shortcut":{"keyCode":18,"modifiers":4096},"mode":"smart_processing",
        "origin":"official_agent","sourceOfficialAgentID":"tmpl-7","isBuiltIn":false,"createdAt":12.5,
        "sortOrder":3,"accent":"amber","workflowAllowedConnectorKinds":["apple_mail"],"replyStyle":null,
        "translationTargetLanguage":"french","inputLanguage":"german","translateStyle":"formal",
        "scenarioHint":"Mail","audienceHint":"Team","guardrails":"No slang","signaturePhrases":"Best",
        "outputLength":"concise","enhancedPolishEnabled":false,"dictationMode":"enhanced",
        "remoteSyncState":"pendingUpdate","symbol":"envelope","sourceOfficialAgentVersion":"2",
        "sourceTemplateHash":"h","officialAgentID":"mail","usageCount":9,"workflowAppsEnabled":true})");
    ASSERT_EQ(stored.size(), 31);
    const auto decoded = ExpressionAgent::decode(stored);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->mode, ExpressionAgentMode::smartProcessing);
    EXPECT_EQ(decoded->origin, ExpressionAgentOrigin::officialAgent);
    EXPECT_EQ(decoded->createdAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 12, 500), QTimeZone::utc()));
    EXPECT_EQ(decoded->shortcut, (Hotkey { 18, Hotkey::control }));
    EXPECT_EQ(decoded->toJson(), stored) << QJsonDocument(decoded->toJson()).toJson().toStdString();

    ExpressionAgent withoutSource = *decoded;
    withoutSource.sourceOfficialAgentID.reset();
    EXPECT_FALSE(withoutSource.toJson().contains(QStringLiteral("sourceOfficialAgentID")));
}

TEST(ExpressionAgentNormalization, CleansTheModelledFields)
{
    ExpressionAgent agent = custom(QStringLiteral("  Notes \n"), 0, 0);
    agent.sourceOfficialAgentID = QStringLiteral("   ");
    agent.origin = ExpressionAgentOrigin::officialAgent;
    agent.mode = ExpressionAgentMode::polish;
    const ExpressionAgent once = agent.normalized();
    EXPECT_EQ(once.name, QStringLiteral("Notes"));
    EXPECT_EQ(once.sourceOfficialAgentID, std::nullopt);
    EXPECT_EQ(once.mode, ExpressionAgentMode::write) << "an official agent always writes";
    EXPECT_EQ(once.normalized(), once);

    ExpressionAgent builtIn = agent;
    builtIn.isBuiltIn = true;
    builtIn.origin = ExpressionAgentOrigin::custom;
    EXPECT_EQ(builtIn.normalized().origin, ExpressionAgentOrigin::coreBuiltin);
}

TEST(ExpressionAgentBuiltInDefinition, RenamesOnlyDefaultNamesOfActiveBuiltIns)
{
    ExpressionAgent polish = kinds::defaultAgent(BuiltInExpressionAgentKind::messagePolish, InterfaceLanguage::chinese);
    ASSERT_EQ(polish.name, QStringLiteral("语音输入"));
    EXPECT_EQ(polish.applyingBuiltInDefinition(InterfaceLanguage::english).name, QStringLiteral("AI Dictation"));

    const LocalizedTextLookup catalog = [](const QString& english, InterfaceLanguage) -> std::optional<QString> {
        return english == QStringLiteral("AI Dictation") ? std::optional(QStringLiteral("Dictado IA")) : std::nullopt;
    };
    EXPECT_EQ(polish.applyingBuiltInDefinition(InterfaceLanguage::spanish, catalog).name, QStringLiteral("Dictado IA"));

    ExpressionAgent renamed = polish;
    renamed.name = QStringLiteral("My dictation");
    const ExpressionAgent refreshed = renamed.applyingBuiltInDefinition(InterfaceLanguage::english);
    EXPECT_EQ(refreshed.name, renamed.name) << "a name the user chose stays";
    EXPECT_EQ(refreshed.summary,
        kinds::defaultAgent(BuiltInExpressionAgentKind::messagePolish, InterfaceLanguage::english).summary);

    ExpressionAgent retired = kinds::defaultAgent(BuiltInExpressionAgentKind::smartReply, InterfaceLanguage::chinese);
    EXPECT_EQ(retired.applyingBuiltInDefinition(InterfaceLanguage::english), retired) << "no kind, no definition";
    ExpressionAgent notBuiltIn = polish;
    notBuiltIn.isBuiltIn = false;
    EXPECT_EQ(notBuiltIn.applyingBuiltInDefinition(InterfaceLanguage::english), notBuiltIn);
}

// --- Workspace ----------------------------------------------------------------------------

TEST(ExpressionWorkspaceCoding, EmptyObjectDecodesToDefaultsAndNormalizingSelectsTheFirstBuiltIn)
{
    const auto decoded = ExpressionWorkspace::decode(QByteArray("{}"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->profile, ExpressionProfile::empty());
    EXPECT_FALSE(decoded->hasCompletedOnboarding);
    EXPECT_FALSE(decoded->hasDismissedOnboarding);
    EXPECT_EQ(decoded->onboardingProgress, std::nullopt);
    EXPECT_EQ(ids(decoded->agents), (QList<QUuid> { polishID, crossID, smartTranslateID, workflowID }));
    EXPECT_EQ(decoded->selectedAgentID, std::nullopt);
    EXPECT_EQ(decoded->discover, DiscoverState::empty());
    EXPECT_EQ(decoded->normalized().selectedAgentID, polishID);

    const ExpressionWorkspace first = ExpressionWorkspace::defaultWorkspace();
    EXPECT_EQ(first.selectedAgentID, polishID);
    EXPECT_EQ(first.agents, ExpressionAgent::defaultBuiltIns());
    // The built-ins start at their kinds' places 0, 1, 3, 4; stored, they are renumbered.
    const ExpressionWorkspace stored = first.normalized();
    EXPECT_EQ(ids(stored.agents), ids(first.agents));
    EXPECT_EQ(stored.agents[3].sortOrder, 3);
    EXPECT_EQ(stored.normalized(), stored);
}

TEST(ExpressionWorkspaceCoding, RoundTripKeepsEveryStoredKey)
{
    const QByteArray stored = R"({
        "profile":{"displayName":"Ana","commonScenarios":"mail","commonPlatforms":"Slack","avatarStyle":"ufo"},
        "hasCompletedOnboarding":false,"hasDismissedOnboarding":true,
        "onboardingProgress":{"stepRawValue":3,"draftProfile":{"displayName":"A","commonScenarios":"","commonPlatforms":"","identity":"dev"},
            "shouldOpenVoiceWorkflowConnectorAfterOnboarding":true},
        "agents":[{"id":"A1E00001-4D2B-4A00-9000-000000000001","name":"语音输入","isBuiltIn":true,"sortOrder":0,
            "createdAt":100,"mode":"polish","origin":"core_builtin","shortcut":{"keyCode":4294967292,"modifiers":256},
            "summary":"s"}],
        "selectedAgentID":"A1E00001-4D2B-4A00-9000-000000000001",
        "discover":{"addedItems":[1,2]},
        "commonTexts":[{"title":"t"}],"inputPreferences":{"inputLanguage":"automatic"},
        "pendingRemoteDeletedAgentIDs":[],"contentActionConfiguration":{"order":["translate"]}})";
    const auto decoded = ExpressionWorkspace::decode(stored);
    ASSERT_TRUE(decoded) << decoded.error().description().toStdString();
    EXPECT_TRUE(decoded->hasDismissedOnboarding);
    ASSERT_TRUE(decoded->onboardingProgress.has_value());
    EXPECT_EQ(decoded->onboardingProgress->stepRawValue, 3);
    EXPECT_EQ(decoded->onboardingProgress->draftProfile.displayName, QStringLiteral("A"));
    EXPECT_EQ(decoded->onboardingProgress->shouldOpenVoiceWorkflowConnectorAfterOnboarding, true);
    EXPECT_EQ(decoded->profile.commonPlatforms, QStringLiteral("Slack"));
    EXPECT_EQ(decoded->selectedAgentID, polishID);

    // A profile is written with all seven keys, the ones it was read without as empty texts
    // (and the monogram); every other key comes back as it was.
    QJsonObject expected = QJsonDocument::fromJson(stored).object();
    QJsonObject profile = expected.value(QStringLiteral("profile")).toObject();
    for (const char* key : { "identity", "desiredTone", "samplePhrase" })
        profile.insert(QLatin1String(key), QString());
    expected.insert(QStringLiteral("profile"), profile);
    QJsonObject progress = expected.value(QStringLiteral("onboardingProgress")).toObject();
    QJsonObject draft = progress.value(QStringLiteral("draftProfile")).toObject();
    for (const char* key : { "desiredTone", "samplePhrase" })
        draft.insert(QLatin1String(key), QString());
    draft.insert(QStringLiteral("avatarStyle"), QStringLiteral("monogram"));
    progress.insert(QStringLiteral("draftProfile"), draft);
    expected.insert(QStringLiteral("onboardingProgress"), progress);
    // An assistant is written with all its keys; the ones it was stored with keep their values.
    const QJsonObject storedAgent = expected.value(QStringLiteral("agents")).toArray().first().toObject();
    const QJsonObject writtenAgent = decoded->agents.first().toJson();
    for (auto it = storedAgent.begin(); it != storedAgent.end(); ++it)
        EXPECT_EQ(writtenAgent.value(it.key()), it.value()) << it.key().toStdString();
    expected.insert(QStringLiteral("agents"), QJsonArray { writtenAgent });
    // The input preferences are written with all six keys.
    expected.insert(QStringLiteral("inputPreferences"), ExpressionInputPreferences {}.toJson());
    // The Discover state keeps none of the keys it does not know, and writes its own in full.
    expected.insert(QStringLiteral("discover"),
        QJsonObject { { "added", QJsonObject() }, { "learningLevels", QJsonObject() }, { "retiredItemNotices", QJsonArray() } });
    EXPECT_EQ(decoded->toJson(), expected);
    const auto again = ExpressionWorkspace::decode(QJsonDocument(decoded->toJson()).toJson());
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *decoded);
}

TEST(ExpressionWorkspaceCoding, AbsentSelectionIsWrittenAsNullAndAbsentProgressNotAtAll)
{
    ExpressionWorkspace workspace = ExpressionWorkspace::defaultWorkspace();
    workspace.selectedAgentID.reset();
    const QJsonObject object = workspace.toJson();
    ASSERT_TRUE(object.contains(QStringLiteral("selectedAgentID")));
    EXPECT_TRUE(object.value(QStringLiteral("selectedAgentID")).isNull());
    EXPECT_FALSE(object.contains(QStringLiteral("onboardingProgress")));
    EXPECT_EQ(object.value(QStringLiteral("agents")).toArray().first().toObject().value(QStringLiteral("id")),
        QStringLiteral("A1E00001-4D2B-4A00-9000-000000000001"));
}

TEST(ExpressionWorkspaceCoding, AnyMalformedPartFailsTheWholeWorkspace)
{
    const char* cases[] = {
        "not json",
        "[]",
        R"({"agents":{}})",
        R"({"onboardingProgress":{"draftProfile":{}}})",
        R"({"onboardingProgress":{"stepRawValue":1}})",
        R"({"hasCompletedOnboarding":1})",
        R"({"profile":{"displayName":7}})",
        R"({"selectedAgentID":"nope"})",
        R"({"discover":[]})",
        R"({"inputPreferences":[]})",
        R"({"pendingRemoteDeletedAgentIDs":{}})",
        R"({"pendingRemoteDeletedAgentIDs":["not an id"]})",
    };
    for (const char* json : cases)
        EXPECT_FALSE(ExpressionWorkspace::decode(QByteArray(json))) << json;
}

TEST(ExpressionWorkspaceCoding, AnAssistantThatDoesNotDecodeIsLeftOutAndTheOthersKept)
{
    const QByteArray stored = R"({"hasCompletedOnboarding":true,"agents":[)"
                              R"({"id":"A1E00001-4D2B-4A00-9000-000000000001","name":"kept"},)"
                              R"({"name":"no id"},)"
                              R"({"id":"A1E00001-4D2B-4A00-9000-000000000002","origin":"auto"},)"
                              R"({"id":"A1E00001-4D2B-4A00-9000-000000000003","name":"kept too"}]})";
    QStringList skipped;
    const auto decoded = ExpressionWorkspace::decode(stored, &skipped);
    ASSERT_TRUE(decoded) << decoded.error().description().toStdString();
    EXPECT_TRUE(decoded->hasCompletedOnboarding);
    ASSERT_EQ(decoded->agents.size(), 2);
    EXPECT_EQ(decoded->agents[0].name, QStringLiteral("kept"));
    EXPECT_EQ(decoded->agents[1].name, QStringLiteral("kept too"));
    ASSERT_EQ(skipped.size(), 2);
    EXPECT_TRUE(skipped[0].contains(QStringLiteral("agents[1]"))) << skipped[0].toStdString();
    EXPECT_TRUE(skipped[1].contains(QStringLiteral("agents[2].origin"))) << skipped[1].toStdString();

    // The two it cannot read stay as stored, through normalization and every later save.
    const QJsonArray storedAgents = QJsonDocument::fromJson(stored).object().value(QStringLiteral("agents")).toArray();
    EXPECT_EQ(decoded->unreadAgents, (QJsonArray { storedAgents[1], storedAgents[2] }));
    const ExpressionWorkspace normalized = decoded->normalized();
    EXPECT_EQ(normalized.unreadAgents, decoded->unreadAgents);
    const QJsonArray written = normalized.toJson().value(QStringLiteral("agents")).toArray();
    ASSERT_EQ(written.size(), normalized.agents.size() + 2);
    EXPECT_EQ(written[written.size() - 2], storedAgents[1]);
    EXPECT_EQ(written.last(), storedAgents[2]);
    QStringList again;
    const auto reread = ExpressionWorkspace::decode(QJsonDocument(normalized.toJson()).toJson(), &again);
    ASSERT_TRUE(reread);
    EXPECT_EQ(*reread, normalized);
    EXPECT_EQ(again.size(), 2);
}

TEST(ExpressionWorkspaceCoding, PendingRemoteDeletionsAreASetWrittenInAStableOrder)
{
    const QByteArray stored = R"({"pendingRemoteDeletedAgentIDs":["A1E00001-4D2B-4A00-9000-0000000000B2",)"
                              R"("a1e00001-4d2b-4a00-9000-0000000000b1","A1E00001-4D2B-4A00-9000-0000000000B2"]})";
    const auto decoded = ExpressionWorkspace::decode(stored);
    ASSERT_TRUE(decoded) << decoded.error().description().toStdString();
    EXPECT_EQ(decoded->pendingRemoteDeletedAgentIDs.size(), 2);
    EXPECT_EQ(decoded->toJson().value(QStringLiteral("pendingRemoteDeletedAgentIDs")),
        QJsonValue(QJsonArray { QStringLiteral("A1E00001-4D2B-4A00-9000-0000000000B1"),
            QStringLiteral("A1E00001-4D2B-4A00-9000-0000000000B2") }));
    EXPECT_EQ(decoded->normalized().pendingRemoteDeletedAgentIDs, decoded->pendingRemoteDeletedAgentIDs);
    EXPECT_EQ(ExpressionWorkspace {}.toJson().value(QStringLiteral("pendingRemoteDeletedAgentIDs")), QJsonValue(QJsonArray {}));
}

// What an owed removal is checked against outlives a restart; a damaged entry, or one of a
// removal no longer owed, loses only itself.
TEST(ExpressionWorkspaceCoding, AnOwedRemovalsBasisIsKeptAndADamagedOneLosesOnlyItself)
{
    const QByteArray stored = R"({"pendingRemoteDeletedAgentIDs":["A1E00001-4D2B-4A00-9000-0000000000B1",)"
                              R"("A1E00001-4D2B-4A00-9000-0000000000B2"],"pendingRemoteDeleteBases":{)"
                              R"("A1E00001-4D2B-4A00-9000-0000000000B1":{"copyDigest":"d1","remoteUpdatedAt":789033600,)"
                              R"("unansweredCopyDigest":"u1","name":"Old notes"},"A1E00001-4D2B-4A00-9000-0000000000B2":{"copyDigest":7},)"
                              R"("A1E00001-4D2B-4A00-9000-0000000000B3":{"copyDigest":"d3"}}})";
    const auto decoded = ExpressionWorkspace::decode(stored);
    ASSERT_TRUE(decoded) << decoded.error().description().toStdString();
    ASSERT_EQ(decoded->pendingRemoteDeleteBases.size(), 1);
    const auto basis = decoded->pendingRemoteDeleteBases.value(QUuid(QStringLiteral("a1e00001-4d2b-4a00-9000-0000000000b1")));
    EXPECT_EQ(basis.copyDigest, QStringLiteral("d1"));
    EXPECT_EQ(basis.unansweredCopyDigest, QStringLiteral("u1"));
    // The name the removal is told by; an entry written before it was kept reads without one.
    EXPECT_EQ(basis.name, QStringLiteral("Old notes"));
    EXPECT_EQ(basis.remoteUpdatedAt, QDateTime(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC));
    const auto reread = ExpressionWorkspace::decode(QJsonDocument(decoded->toJson()).toJson());
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->pendingRemoteDeleteBases, decoded->pendingRemoteDeleteBases);
    EXPECT_FALSE(ExpressionWorkspace {}.toJson().contains(QStringLiteral("pendingRemoteDeleteBases")));
}

TEST(ExpressionWorkspaceOrder, SortsBySortOrderThenCreationThenNameIgnoringCase)
{
    ExpressionWorkspace workspace;
    const ExpressionAgent late = custom(QStringLiteral("a"), 1, 50);
    const ExpressionAgent bravo = custom(QStringLiteral("Bravo"), 1, 10);
    const ExpressionAgent alpha = custom(QStringLiteral("alpha"), 1, 10);
    const ExpressionAgent first = custom(QStringLiteral("z"), 0, 99);
    const ExpressionAgent twinA = custom(QStringLiteral("same"), 2, 5);
    const ExpressionAgent twinB = custom(QStringLiteral("same"), 2, 5);
    workspace.agents = { late, bravo, twinA, alpha, first, twinB };
    EXPECT_EQ(
        ids(workspace.orderedAgents()), (QList<QUuid> { first.id, alpha.id, bravo.id, late.id, twinA.id, twinB.id }));
    EXPECT_EQ(workspace.agents.first().id, late.id) << "the stored order is not touched";
}

TEST(ExpressionWorkspaceHotkeys, OnlyIdentifiersInOrderAndShortcutsCount)
{
    ExpressionWorkspace before;
    before.agents = { custom(QStringLiteral("one"), 0, 0, Hotkey { 18, Hotkey::control }),
        custom(QStringLiteral("two"), 1, 0, Hotkey::off()) };

    ExpressionWorkspace renamed = before;
    renamed.agents[0].name = QStringLiteral("renamed");
    renamed.agents[1].instructions = QStringLiteral("new");
    renamed.selectedAgentID = before.agents[1].id;
    EXPECT_FALSE(renamed.hotkeysChanged(before));

    ExpressionWorkspace reordered = before;
    reordered.agents[0].sortOrder = 5;
    EXPECT_TRUE(reordered.hotkeysChanged(before));

    ExpressionWorkspace rebound = before;
    rebound.agents[1].shortcut = Hotkey { 19, Hotkey::control };
    EXPECT_TRUE(rebound.hotkeysChanged(before));

    ExpressionWorkspace shorter = before;
    shorter.agents.removeLast();
    EXPECT_TRUE(shorter.hotkeysChanged(before));
    EXPECT_TRUE(before.hotkeysChanged(shorter));

    ExpressionWorkspace replaced = before;
    replaced.agents[1].id = QUuid::createUuid();
    EXPECT_TRUE(replaced.hotkeysChanged(before));
}

TEST(ExpressionWorkspaceNormalization, RestoresBuiltInsDropsRetiredOnesAndRenumbers)
{
    ExpressionWorkspace workspace;
    ExpressionAgent retired = kinds::defaultAgent(BuiltInExpressionAgentKind::smartReply, InterfaceLanguage::english);
    ExpressionAgent retiredCustom = custom(QStringLiteral("not built in"), 7, 7);
    retiredCustom.id = retiredID;
    const ExpressionAgent mine = custom(QStringLiteral("mine"), 1, 2'000'000'000);
    ExpressionAgent polish = kinds::defaultAgent(BuiltInExpressionAgentKind::messagePolish, InterfaceLanguage::english);
    polish.sortOrder = 0;
    workspace.agents = { mine, retired, polish, retiredCustom };
    workspace.selectedAgentID = QUuid::createUuid();

    const ExpressionWorkspace normalized = workspace.normalized();
    // Only the built-in carrying the retired identifier goes. The missing built-ins go in front at their default places
    // 1, 3, 4, then everything is ordered by place: polish 0, cross 1, mine 1 (created later), smart actions 3, ...
    EXPECT_EQ(
        ids(normalized.agents), (QList<QUuid> { polishID, crossID, mine.id, smartTranslateID, workflowID, retiredID }));
    for (qsizetype i = 0; i < normalized.agents.size(); ++i)
        EXPECT_EQ(normalized.agents[i].sortOrder, i);
    EXPECT_EQ(normalized.selectedAgentID, polishID) << "the selection named no assistant";
    EXPECT_EQ(normalized.normalized(), normalized);
}

TEST(ExpressionWorkspaceNormalization, ANegativePlaceSwitchesToTheLegacyOrder)
{
    ExpressionWorkspace workspace;
    const ExpressionAgent newer = custom(QStringLiteral("newer"), 0, 200);
    const ExpressionAgent older = custom(QStringLiteral("older"), -1, 100);
    QList<ExpressionAgent> builtIns = ExpressionAgent::defaultBuiltIns();
    builtIns[0].sortOrder = 9; // AI dictation stored last
    workspace.agents = { newer, builtIns[3], older, builtIns[1], builtIns[0], builtIns[2] };
    workspace.selectedAgentID = newer.id;

    const ExpressionWorkspace normalized = workspace.normalized();
    EXPECT_EQ(
        ids(normalized.agents), (QList<QUuid> { polishID, crossID, smartTranslateID, workflowID, older.id, newer.id }));
    for (qsizetype i = 0; i < normalized.agents.size(); ++i)
        EXPECT_EQ(normalized.agents[i].sortOrder, i);
    EXPECT_EQ(normalized.selectedAgentID, newer.id);
}

TEST(ExpressionWorkspaceNormalization, SwitchesOffUnusableAndDuplicateShortcuts)
{
    const Hotkey control1 { 18, Hotkey::control };
    const Hotkey optionC { 8, Hotkey::option };
    const Hotkey invalidChord = Hotkey::modifierChord(Hotkey::command | Hotkey::shift);
    const Hotkey controlLetter { 0, Hotkey::control }; // Control+A: a common editing shortcut

    ExpressionWorkspace workspace;
    workspace.agents = ExpressionAgent::defaultBuiltIns();
    const qint64 after = 10; // behind every built-in
    workspace.agents.append({ custom(QStringLiteral("keeps"), after, 0, control1),
        custom(QStringLiteral("duplicate"), after + 1, 0, control1),
        custom(QStringLiteral("option c"), after + 2, 0, optionC),
        custom(QStringLiteral("double tap"), after + 3, 0, Hotkey::doubleTapCommand()),
        custom(QStringLiteral("invalid"), after + 4, 0, invalidChord),
        custom(QStringLiteral("letter"), after + 5, 0, controlLetter),
        custom(QStringLiteral("control tap"), after + 6, 0, Hotkey::doubleTapControl()) });

    const QList<ExpressionAgent> agents = workspace.normalized().agents;
    ASSERT_EQ(agents.size(), 11);
    EXPECT_EQ(agents[0].shortcut, Hotkey::doubleTapCommand()) << "AI dictation keeps the double tap";
    EXPECT_EQ(agents[1].shortcut, workspace.agents[1].shortcut);
    EXPECT_EQ(agents[4].shortcut, control1);
    for (int i = 5; i <= 9; ++i)
        EXPECT_EQ(agents[i].shortcut, Hotkey::off()) << agents[i].name.toStdString();
    EXPECT_EQ(agents[10].shortcut, Hotkey::doubleTapControl());
}

TEST(ExpressionWorkspaceNormalization, BuiltInShortcutMigrationRunsBeforeTheDuplicateRule)
{
    // A switched-off AI dictation shortcut comes back as the double tap of Command; the custom
    // assistant holding that tap loses it whatever its place.
    ExpressionWorkspace workspace;
    workspace.agents = ExpressionAgent::defaultBuiltIns();
    workspace.agents[0].shortcut = Hotkey::off();
    workspace.agents[0].sortOrder = 20;
    workspace.agents.append(custom(QStringLiteral("takes the tap"), 0, 0, Hotkey::doubleTapCommand()));
    const ExpressionWorkspace normalized = workspace.normalized();
    for (const ExpressionAgent& agent : normalized.agents) {
        if (agent.id == polishID)
            EXPECT_EQ(agent.shortcut, Hotkey::doubleTapCommand());
        else
            EXPECT_NE(agent.shortcut, Hotkey::doubleTapCommand()) << agent.name.toStdString();
    }
    EXPECT_EQ(normalized.normalized(), normalized);
}

TEST(ExpressionWorkspaceNormalization, SnippetsAreTrimmedBlankOnesDroppedAndRenumberedAndProfilesTrimmed)
{
    const auto snippet = [](const QString& title, const QString& body, qint64 sortOrder, qint64 updated) {
        CommonTextSnippet made;
        made.id = QUuid::createUuid();
        made.title = title;
        made.body = body;
        made.createdAt = dateAt(0);
        made.updatedAt = dateAt(updated);
        made.sortOrder = sortOrder;
        return made;
    };
    ExpressionWorkspace workspace = ExpressionWorkspace::defaultWorkspace();
    workspace.commonTexts = { snippet(QStringLiteral(" later "), QStringLiteral("b\n"), 5, 10),
        snippet(QStringLiteral("  "), QStringLiteral("body of a blank title"), 0, 0),
        snippet(QStringLiteral("newer"), QStringLiteral("x"), 5, 20),
        snippet(QStringLiteral("first"), QStringLiteral(" \n\t"), 1, 0),
        snippet(QStringLiteral("\tfirst kept"), QStringLiteral(" y "), 2, 0) };
    workspace.profile.displayName = QStringLiteral("  Ana\n");
    workspace.onboardingProgress = ExpressionWorkspace::OnboardingProgress { 2, {}, true };
    workspace.onboardingProgress->draftProfile.identity = QStringLiteral(" dev ");

    const ExpressionWorkspace normalized = workspace.normalized();
    QStringList titles;
    for (const CommonTextSnippet& kept : normalized.commonTexts)
        titles.append(kept.title);
    EXPECT_EQ(titles, (QStringList { QStringLiteral("first kept"), QStringLiteral("newer"), QStringLiteral("later") }));
    for (qsizetype i = 0; i < normalized.commonTexts.size(); ++i)
        EXPECT_EQ(normalized.commonTexts[i].sortOrder, i);
    EXPECT_EQ(normalized.commonTexts[0].body, QStringLiteral("y"));
    EXPECT_EQ(normalized.commonTexts[0].id, workspace.commonTexts[4].id);
    EXPECT_EQ(normalized.profile.displayName, QStringLiteral("Ana"));
    EXPECT_EQ(normalized.onboardingProgress->draftProfile.identity, QStringLiteral("dev"));
    EXPECT_EQ(normalized.normalized(), normalized);
}

TEST(ExpressionWorkspaceCustomAgents, UserCustomAgentsAreNeitherBuiltInNorOfficialInDisplayOrder)
{
    ExpressionWorkspace workspace = ExpressionWorkspace::defaultWorkspace();
    const ExpressionAgent later = custom(QStringLiteral("later"), 9, 0);
    const ExpressionAgent earlier = custom(QStringLiteral("earlier"), 5, 0);
    ExpressionAgent official = custom(QStringLiteral("official"), 1, 0);
    official.origin = ExpressionAgentOrigin::officialAgent;
    workspace.agents.append({ later, official, earlier });
    EXPECT_EQ(ids(workspace.userCustomAgents()), (QList<QUuid> { earlier.id, later.id }));
}

TEST(ExpressionWorkspaceCustomAgents, ImportReplacesTheCustomAssistantsAndKeepsTheRest)
{
    ExpressionAgent official = custom(QStringLiteral("official"), 6, 0);
    official.origin = ExpressionAgentOrigin::officialAgent;
    const ExpressionAgent mine = custom(QStringLiteral("mine"), 5, 0);
    ExpressionWorkspace base = ExpressionWorkspace::defaultWorkspace().normalized();
    base.agents.append({ official, mine });
    const QList<ExpressionAgent> builtInsAndOfficial = [&] {
        QList<ExpressionAgent> kept = base.agents;
        kept.removeLast();
        return kept;
    }();

    ExpressionAgent remoteA = custom(QStringLiteral("remote a"), 40, 2'000'000'100);
    ExpressionAgent remoteB = custom(QStringLiteral("remote b"), 30, 2'000'000'050);
    struct Case {
        const char* what;
        std::optional<QUuid> selected;
        QList<ExpressionAgent> remote;
        std::optional<QUuid> expectedSelection;
    };
    const Case cases[] = {
        { "a kept selection stays", official.id, { remoteA, remoteB }, official.id },
        { "the removed assistant's selection moves to the first in order", mine.id, { remoteA, remoteB }, polishID },
        { "an empty listing removes every custom assistant", mine.id, {}, polishID },
    };
    for (const Case& c : cases) {
        ExpressionWorkspace workspace = base;
        workspace.selectedAgentID = c.selected;
        const ExpressionWorkspace imported = workspace.importingRemoteCustomAgents(c.remote);
        QList<ExpressionAgent> expected = builtInsAndOfficial;
        for (qsizetype i = 0; i < c.remote.size(); ++i) {
            ExpressionAgent copy = c.remote[i];
            copy.sortOrder = i;
            expected.append(copy);
        }
        EXPECT_EQ(imported.agents, expected) << c.what;
        EXPECT_EQ(imported.selectedAgentID, c.expectedSelection) << c.what;
        EXPECT_EQ(imported.profile, workspace.profile) << c.what;
    }
    // Normalized on assignment: places are shared with the built-ins, then creation decides.
    const ExpressionWorkspace assigned = base.importingRemoteCustomAgents({ remoteA, remoteB }).normalized();
    EXPECT_EQ(ids(assigned.userCustomAgents()), (QList<QUuid> { remoteA.id, remoteB.id }));
}

TEST(ExpressionWorkspaceNormalization, OnboardingConnectorFlagKeepsOnlyTrue)
{
    for (const std::optional<bool> flag : { std::optional<bool>(), std::optional(false), std::optional(true) }) {
        ExpressionWorkspace workspace = ExpressionWorkspace::defaultWorkspace();
        workspace.onboardingProgress = ExpressionWorkspace::OnboardingProgress { 2, {}, flag };
        const auto normalized = workspace.normalized().onboardingProgress;
        ASSERT_TRUE(normalized.has_value());
        EXPECT_EQ(normalized->stepRawValue, 2);
        EXPECT_EQ(normalized->shouldOpenVoiceWorkflowConnectorAfterOnboarding,
            flag == true ? std::optional(true) : std::nullopt);
    }
}

// --- Stores -------------------------------------------------------------------------------

ExpressionHistoryEntry entry(qint64 created, const QString& text = {})
{
    ExpressionHistoryEntry e;
    e.id = QUuid::createUuid();
    e.createdAt = dateAt(created);
    if (!text.isEmpty()) {
        // As the writers record it: the output and its count.
        e.outputText = text;
        const ExpressionTextMetrics::Breakdown counted = ExpressionTextMetrics::breakdown(text);
        e.characterCount = counted.cjkUnitCount + counted.wordCount;
    }
    return e;
}

class ExpressionStoresTest : public ::testing::Test {
protected:
    QByteArray readAside(const QString& name) const
    {
        QFile copy(m_files->directory() + QLatin1Char('/') + name);
        return copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray();
    }
    void useLiveAccount(ScopedFileDataStore& storage)
    {
        const auto scope = FirebaseLocalDataScope::resolve(QStringLiteral("u1"), FirebaseLocalDataEnvironment::live);
        storage.setNamespace(scope.currentNamespace, scope.migrationSourceNamespace, scope.migratesUnscopedLegacyData);
    }
    QStringList asideCopies() const
    {
        return QDir(m_files->directory()).entryList({ QStringLiteral("*.corrupt-*") }, QDir::Files);
    }

    QTemporaryDir m_root;
    std::shared_ptr<InMemoryUserDefaults> m_defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<BackgroundFileStore> m_files = std::make_shared<BackgroundFileStore>(
        m_root.path() + QStringLiteral("/Store"), 10ms, BackgroundFileStore::standardQueueLabel());
};

TEST_F(ExpressionStoresTest, WorkspaceIsSavedNormalizedUnderTheAccountsKeyAndReadBackRaw)
{
    ExpressionWorkspaceStore store(m_defaults, m_files);
    EXPECT_EQ(store.key(), QStringLiteral("venkal.expression-workspace.v1"));
    EXPECT_EQ(store.loadRaw(), std::nullopt);

    useLiveAccount(store.storage());
    ExpressionWorkspace workspace;
    workspace.hasCompletedOnboarding = true;
    workspace.agents = { custom(QStringLiteral("mine"), -1, 5) };
    store.save(workspace);

    const std::optional<QByteArray> file
        = m_files->data(QStringLiteral("venkal.expression-workspace.v1.session.firebase.u1.live"));
    ASSERT_TRUE(file.has_value());
    const auto loaded = store.loadRaw();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, workspace.normalized());
    EXPECT_EQ(loaded->agents.size(), 5);
    EXPECT_EQ(m_files->data(QStringLiteral("venkal.expression-workspace.v1")), std::nullopt)
        << "nothing went to the bare key";
}

// What the stores report through their storage, keyed by the feature's key.
struct Reports {
    ScopedFileDataStore::ProblemReporter reporter()
    {
        return [this](const QString& key, const StorageProblem& problem) {
            keys.append(key);
            kinds.append(problem.kind);
            asideNames.append(problem.asideName);
            reasons.append(problem.reason);
        };
    }
    QStringList reasons;
    QStringList keys;
    QList<StorageProblem::Kind> kinds;
    QStringList asideNames;
};

TEST_F(ExpressionStoresTest, DamagedWorkspaceKeepsWhatDecodesAndIsKeptAsideOnceBeforeBeingReplaced)
{
    struct Case {
        const char* what;
        QByteArray stored;
        std::optional<qsizetype> loadedAgents; // nothing: the whole workspace failed
        const char* logged;
        // What was not read, as the report names it ("read only in part" says the rest).
        const char* cause;
        StorageProblem::Kind reported = StorageProblem::Kind::keptAside;
    };
    // The cached catalog of an earlier build, longer than this one reads: left out, the
    // document kept aside whole all the same.
    QByteArray longCatalog = R"({"agents":[],"discover":{"added":{},"cachedCatalog":{"catalog_version":4,"entries":[)";
    for (qsizetype index = 0; index <= OfficialCatalog::maximumEntries; ++index)
        longCatalog += (index ? "," : "") + QStringLiteral(R"({"id":"official.filler.%1"})").arg(index).toUtf8();
    longCatalog += "]}}}";
    const Case cases[] = {
        { "a cached catalog over the bound", longCatalog, 0,
            "venkal.assistants.workspace-store Expression workspace read in part; left out: ", "More than 1000 entries" },
        // The member takes its default; the rest of the workspace is kept.
        { "a field of the wrong type", R"({"hasCompletedOnboarding":1,"agents":[]})", 0,
            "venkal.assistants.workspace-store Failed to decode expression workspace: ", "hasCompletedOnboarding" },
        // Nothing read: the default workspace, told as not read at all, and no first run again.
        { "not a JSON object", R"(["agents"])", std::nullopt,
            "venkal.assistants.workspace-store Failed to decode expression workspace: ", "type mismatch at document",
            StorageProblem::Kind::keptAsideUnread },
        { "one bad assistant of two",
            R"({"agents":[{"id":"A1E00001-4D2B-4A00-9000-000000000001","origin":"auto"},)"
            R"({"id":"A1E00001-4D2B-4A00-9000-000000000002","name":"mine"}]})",
            1, "venkal.assistants.workspace-store 1 stored assistants could not be read and are kept as stored: ",
            "1 stored assistants could not be read" },
    };
    for (const Case& c : cases) {
        m_files = std::make_shared<BackgroundFileStore>(
            m_root.path() + QStringLiteral("/%1").arg(qHash(QByteArray(c.what))), 10ms,
            BackgroundFileStore::standardQueueLabel());
        ASSERT_TRUE(m_files->writeVerified(c.stored, QStringLiteral("venkal.expression-workspace.v1")));

        // Two launches before anything is saved: one copy of the same bytes, told once.
        Reports reports;
        for (int launch = 0; launch < 2; ++launch) {
            ExpressionWorkspaceStore store(m_defaults, m_files);
            store.storage().setProblemReporter(reports.reporter());
            test::WarningLog log;
            ::testing::internal::CaptureStdout();
            const std::optional<ExpressionWorkspace> loaded = store.loadRaw();
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.what;
            ASSERT_TRUE(loaded.has_value()) << c.what;
            if (c.loadedAgents) {
                EXPECT_EQ(loaded->agents.size(), *c.loadedAgents) << c.what;
            } else {
                EXPECT_EQ(loaded->agents, ExpressionWorkspace::defaultWorkspace().agents) << c.what;
                EXPECT_TRUE(loaded->hasCompletedOnboarding) << c.what << ": a workspace was stored, the first run was made";
            }
            ASSERT_FALSE(test::WarningLog::lines().isEmpty()) << c.what;
            EXPECT_TRUE(test::WarningLog::lines().first().startsWith(QString::fromUtf8(c.logged)))
                << test::WarningLog::lines().first().toStdString();
        }
        const QStringList copies = asideCopies();
        ASSERT_EQ(copies.size(), 1) << c.what;
        EXPECT_EQ(readAside(copies.first()), c.stored) << c.what << ": the whole original";
        EXPECT_EQ(reports.kinds, QList { c.reported }) << c.what;
        EXPECT_EQ(reports.keys, QStringList { QStringLiteral("venkal.expression-workspace.v1") }) << c.what;
        EXPECT_EQ(reports.asideNames, copies) << c.what;
        ASSERT_EQ(reports.reasons.size(), 1) << c.what;
        EXPECT_TRUE(reports.reasons.first().contains(QString::fromUtf8(c.cause))) << c.what << ": " << reports.reasons.first().toStdString();
        EXPECT_FALSE(reports.reasons.first().contains(QStringLiteral("does not decode"))) << c.what;

        ExpressionWorkspaceStore store(m_defaults, m_files);
        store.save(ExpressionWorkspace::defaultWorkspace());
        EXPECT_EQ(store.loadRaw(), ExpressionWorkspace::defaultWorkspace().normalized()) << c.what;
    }
}

TEST_F(ExpressionStoresTest, UnreadableDocumentsAreReportedOnceAndNeverReplaced)
{
    const QString directory = m_root.path() + QStringLiteral("/Locked");
    ASSERT_TRUE(QDir().mkpath(directory));
    const QByteArray workspaceBytes = R"({"hasCompletedOnboarding":true})";
    const QByteArray historyBytes = R"([{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","createdAt":1}])";
    const QString workspacePath = directory + QStringLiteral("/venkal.expression-workspace.v1.json");
    const QString historyPath = directory + QStringLiteral("/venkal.expression-history.v1.json");
    for (const auto& [path, bytes] :
        { std::pair { workspacePath, workspaceBytes }, std::pair { historyPath, historyBytes } }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ASSERT_TRUE(QFile::setPermissions(path, {}));
    }
    Reports reports;
    {
        test::FilePermissionsApply permissions; // the store's thread starts inside
        m_files = std::make_shared<BackgroundFileStore>(directory, 10ms, BackgroundFileStore::standardQueueLabel());
        ExpressionWorkspaceStore workspaces(m_defaults, m_files);
        ExpressionHistoryStore history(m_defaults, m_files);
        workspaces.storage().setProblemReporter(reports.reporter());
        history.storage().setProblemReporter(reports.reporter());

        for (int load = 0; load < 2; ++load) {
            EXPECT_EQ(workspaces.loadRaw(), std::nullopt);
            EXPECT_TRUE(history.load().isEmpty());
        }
        EXPECT_EQ(reports.keys,
            (QStringList {
                QStringLiteral("venkal.expression-workspace.v1"), QStringLiteral("venkal.expression-history.v1") }))
            << "once each";
        EXPECT_EQ(reports.kinds, (QList { StorageProblem::Kind::unreadable, StorageProblem::Kind::unreadable }));

        // This run works from the defaults in memory and writes over neither.
        workspaces.save(ExpressionWorkspace::defaultWorkspace());
        history.save({ entry(5) });
        m_files->flushAll();
    }
    for (const auto& [path, bytes] :
        { std::pair { workspacePath, workspaceBytes }, std::pair { historyPath, historyBytes } }) {
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes) << path.toStdString();
    }
    EXPECT_TRUE(asideCopies().isEmpty()) << "nothing was read, nothing to copy";
}

TEST_F(ExpressionStoresTest, ALinkedWorkspaceIsMovedAsideAsItStandsAndItsTargetNeverCopied)
{
    const QString target = m_root.path() + QStringLiteral("/elsewhere.json");
    const QByteArray theirs = R"({"hasCompletedOnboarding":true})";
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(theirs);
    }
    ASSERT_TRUE(QDir().mkpath(m_files->directory()));
    ASSERT_TRUE(QFile::link(target, m_files->fileURL(QStringLiteral("venkal.expression-workspace.v1"))));
    ExpressionWorkspaceStore store(m_defaults, m_files);
    Reports reports;
    store.storage().setProblemReporter(reports.reporter());

    EXPECT_EQ(store.loadRaw(), std::nullopt) << "the default is used";
    EXPECT_EQ(reports.kinds, (QList { StorageProblem::Kind::movedAside }));
    const QStringList copies = asideCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(QFileInfo(m_files->directory() + QLatin1Char('/') + copies.first()).symLinkTarget(), target);

    store.save(ExpressionWorkspace::defaultWorkspace());
    m_files->flushAll();
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), theirs);
}

TEST(ExpressionHistoryBounds, NewestFirstStableOnTiesAndAtMost240)
{
    const ExpressionHistoryEntry old = entry(10);
    const ExpressionHistoryEntry tieFirst = entry(20);
    const ExpressionHistoryEntry tieSecond = entry(20);
    const ExpressionHistoryEntry newest = entry(30);
    EXPECT_EQ(ExpressionHistoryStore::boundedEntries({ old, tieFirst, newest, tieSecond }),
        (QList<ExpressionHistoryEntry> { newest, tieFirst, tieSecond, old }));

    QList<ExpressionHistoryEntry> many;
    for (int i = 0; i < 241; ++i)
        many.append(entry(1000 + i));
    const QList<ExpressionHistoryEntry> bounded = ExpressionHistoryStore::boundedEntries(many);
    ASSERT_EQ(bounded.size(), 240);
    EXPECT_EQ(bounded.first(), many.last());
    EXPECT_EQ(bounded.last(), many[1]) << "the oldest is dropped";

    // A list in order and within the bound (a new entry put first) comes back shared, no entry
    // copied, as each dictation's History does.
    const QList<ExpressionHistoryEntry> inOrder { newest, tieFirst, tieSecond, old };
    EXPECT_TRUE(ExpressionHistoryStore::boundedEntries(inOrder).isSharedWith(inOrder));
}

// Each dictation's History: the new entry first, as putting it first and bounding the list gave,
// in a list whose block has one of few sizes, so that the heap finds the last one's place for it.
TEST(ExpressionHistoryBounds, ANewEntryGoesFirstInAListOfFewSizes)
{
    const ExpressionHistoryEntry old = entry(10);
    const ExpressionHistoryEntry tie = entry(20);
    const ExpressionHistoryEntry newest = entry(30);
    QList<ExpressionHistoryEntry> full;
    for (int i = 0; i < 240; ++i)
        full.prepend(entry(1000 + i));
    struct Case {
        const char* what;
        ExpressionHistoryEntry added;
        QList<ExpressionHistoryEntry> history;
        QList<ExpressionHistoryEntry> expected; // empty: the bounded list of the entry put first
    };
    const Case cases[] = {
        { "an empty History", newest, {}, { newest } },
        { "newer than every entry", newest, { tie, old }, { newest, tie, old } },
        { "of the same moment as the newest: first", entry(20), { tie, old }, {} },
        { "older than the newest (a clock set back): where it sorts", entry(15), { newest, tie, old }, {} },
        { "a History out of order is sorted", newest, { old, tie }, { newest, tie, old } },
        { "a full History drops its oldest", entry(5000), full, {} },
    };
    for (const Case& c : cases) {
        QList<ExpressionHistoryEntry> putFirst = c.history;
        putFirst.prepend(c.added);
        const QList<ExpressionHistoryEntry> expected = c.expected.isEmpty() ? ExpressionHistoryStore::boundedEntries(putFirst) : c.expected;
        const QList<ExpressionHistoryEntry> history = ExpressionHistoryStore::withNewEntry(c.added, c.history);
        EXPECT_EQ(history, expected) << c.what;
        EXPECT_LE(history.size(), ExpressionHistoryStore::maxEntries) << c.what;
    }

    // From the first dictation to past the bound: a size of block every step of entries, and a
    // copy that is changed (the pages' and the waiting save's) keeps it.
    QList<ExpressionHistoryEntry> history;
    QSet<qsizetype> capacities;
    for (int i = 0; i < 300; ++i) {
        history = ExpressionHistoryStore::withNewEntry(entry(10000 + i), history);
        ASSERT_GE(history.capacity(), history.size()) << i;
        EXPECT_EQ(history.capacity() % ExpressionHistoryStore::historyCapacityStep, 0) << i;
        capacities.insert(history.capacity());
    }
    EXPECT_EQ(history.size(), ExpressionHistoryStore::maxEntries);
    EXPECT_EQ(capacities.size(), ExpressionHistoryStore::maxEntries / ExpressionHistoryStore::historyCapacityStep);
    QList<ExpressionHistoryEntry> changed = history;
    changed.last().outputText = QStringLiteral("changed");
    EXPECT_EQ(changed.capacity(), history.capacity());
}

// The History document made entry by entry is byte for byte the compact array QJsonDocument
// writes, and it is made in the buffer it was given when that holds it: no larger block on the
// file store's thread.
TEST(ExpressionHistoryDocument, EntryByEntryItIsTheWholeArraysBytesInTheBufferItWasGiven)
{
    ExpressionHistoryEntry timed = entry(40, QStringLiteral("timed"));
    timed.pipelineTiming = PipelineTimingSnapshot {};
    timed.pipelineTiming->measurementVersion = 5;
    timed.unknownFields.insert(QStringLiteral("laterKey"), QJsonArray { 1, QStringLiteral("two") });
    QList<ExpressionHistoryEntry> hundred;
    for (int i = 0; i < 100; ++i)
        hundred.append(entry(2000 - i, QStringLiteral("entry %1 with \"quotes\", a line\nbreak and 你好").arg(i)));
    struct Case {
        const char* what;
        QList<ExpressionHistoryEntry> entries;
    };
    const Case cases[] = {
        { "no entries", {} },
        { "one entry", { entry(1, QStringLiteral("one")) } },
        { "timings and a key this build does not know", { timed, entry(30, QStringLiteral("plain")) } },
        { "a hundred entries", hundred },
    };
    for (const Case& c : cases) {
        QJsonArray array;
        for (const ExpressionHistoryEntry& e : c.entries)
            array.append(e.toJson());
        const QByteArray whole = QJsonDocument(array).toJson(QJsonDocument::Compact);
        const qsizetype reserved = ExpressionHistoryStore::documentBufferSize(whole.size());
        const QByteArray encoded = ExpressionHistoryStore::encodedDocument(c.entries, reserved);
        EXPECT_EQ(encoded, whole) << c.what;
        QByteArray given;
        given.reserve(reserved);
        EXPECT_EQ(encoded.capacity(), given.capacity()) << c.what << ": the buffer grew";
        EXPECT_GE(reserved, whole.size() + whole.size() / 8) << c.what;
        EXPECT_EQ(reserved % ExpressionHistoryStore::documentBufferStep, 0) << c.what;
    }

    // A document that grows by an entry's 2 KB with every dictation, to History's 240 entries
    // (530 KB), asks for a buffer of a new size only every 64 KiB.
    QSet<qsizetype> sizes;
    for (qsizetype document = 2; document < 530 * 1024; document += 2200)
        sizes.insert(ExpressionHistoryStore::documentBufferSize(document));
    EXPECT_LE(sizes.size(), 10);
}

TEST_F(ExpressionStoresTest, HistoryRoundTripKeepsUnmodelledKeysAndIsBounded)
{
    ExpressionHistoryStore store(m_defaults, m_files);
    EXPECT_EQ(store.key(), QStringLiteral("venkal.expression-history.v1"));
    EXPECT_TRUE(store.load().isEmpty());

    useLiveAccount(store.storage());
    QList<ExpressionHistoryEntry> entries;
    for (int i = 0; i < 245; ++i)
        entries.append(entry(i, QStringLiteral("text %1").arg(i)));
    store.save(entries);

    const QList<ExpressionHistoryEntry> loaded = store.load();
    ASSERT_EQ(loaded.size(), 240);
    EXPECT_EQ(loaded.first(), entries.last());
    EXPECT_EQ(loaded.first().outputText, QStringLiteral("text 244"));
    const auto file = m_files->data(QStringLiteral("venkal.expression-history.v1.session.firebase.u1.live"));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(QJsonDocument::fromJson(*file).array().size(), 240) << "the stored list is bounded too";
}

TEST_F(ExpressionStoresTest, HistoryLoadRecountsOutputsAndKeepsOnlyTimingsOfVersionFive)
{
    const QString key = QStringLiteral("venkal.expression-history.v1");
    struct Case {
        const char* what;
        const char* stored; // the entry's output and count, and its timing
        std::optional<qint64> count;
        bool timingKept;
    };
    const Case cases[] = {
        { "a stale count is recounted", R"("outputText":"你好 world, again","characterCount":99)", 4, false },
        { "only spaces count nothing", R"("outputText":"   ","characterCount":3)", 0, false },
        { "a negative count is recounted", R"("outputText":"one two","characterCount":-1)", 2, false },
        { "timings of version 4 go",
            R"("outputText":"","characterCount":0,"pipelineTiming":{"measurementVersion":4,"totalDurationSeconds":1})",
            std::nullopt, false },
        { "timings without a version go",
            R"("outputText":"","characterCount":0,"pipelineTiming":{"totalDurationSeconds":1})", std::nullopt, false },
        { "timings of version 5 stay",
            R"("outputText":"","characterCount":0,"pipelineTiming":{"measurementVersion":5,"totalDurationSeconds":1})",
            std::nullopt, true },
    };
    for (const Case& c : cases) {
        const QByteArray document = QByteArray(R"([{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","createdAt":1,)"
                                               R"("transcript":"","agentName":"","recordingDurationSeconds":0,)")
            + c.stored + "}]";
        ASSERT_TRUE(m_files->writeVerified(document, key)) << c.what;
        ExpressionHistoryStore store(m_defaults, m_files);
        const QList<ExpressionHistoryEntry> loaded = store.load();
        ASSERT_EQ(loaded.size(), 1) << c.what;
        if (c.count) {
            EXPECT_EQ(loaded.first().characterCount, *c.count) << c.what;
        }
        EXPECT_EQ(loaded.first().pipelineTiming.has_value(), c.timingKept) << c.what;
        // A repaired list is written back by the next save; one that needed nothing is not.
        store.save(loaded);
        m_files->flushAll();
        const bool rewritten = *m_files->data(key) != document;
        EXPECT_EQ(rewritten, !c.timingKept) << c.what;
    }
}

// A learning card or basis stored by another version, or damaged, is no reason to lose the
// user's result: the entry loads, and both values are written back exactly as they were.
TEST_F(ExpressionStoresTest, HistoryKeepsLearningCardValuesItCannotReadAsStored)
{
    const QString key = QStringLiteral("venkal.expression-history.v1");
    const QJsonObject card { { QStringLiteral("storage_version"), 99 }, { QStringLiteral("status"), QStringLiteral("future") } };
    const QJsonValue basis(QStringLiteral("not an object"));
    ExpressionHistoryEntry stored = entry(500, QStringLiteral("kept result"));
    stored.learningCard = KeptStoredValue<LearningCardOutcome>::unread(card);
    stored.learningCardBasis = KeptStoredValue<LearningCardTextBasis>::unread(basis);
    ASSERT_TRUE(m_files->writeVerified(QJsonDocument(QJsonArray { stored.toJson() }).toJson(QJsonDocument::Compact), key));

    ExpressionHistoryStore store(m_defaults, m_files);
    QList<ExpressionHistoryEntry> loaded = store.load();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.first(), stored);
    EXPECT_FALSE(LearningCardHistory::hasLearningCard(loaded.first())) << "it shows no card";
    EXPECT_FALSE(loaded.first().learningCard.value());
    EXPECT_FALSE(loaded.first().learningCardBasis.value());
    EXPECT_EQ(loaded.first().learningCard.unreadValue(), QJsonValue(card));
    // A later change of the list writes the two values back untouched.
    loaded.prepend(entry(600, QStringLiteral("newer")));
    store.save(loaded);
    m_files->flushAll();
    const QJsonArray written = QJsonDocument::fromJson(*m_files->data(key)).array();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written.at(1).toObject().value(QStringLiteral("learningCard")), QJsonValue(card));
    EXPECT_EQ(written.at(1).toObject().value(QStringLiteral("learningCardBasis")), basis);
}

// Another program's learning card keeps its keys in the order that program wrote them, nested
// objects too, however often the history is saved again.
TEST_F(ExpressionStoresTest, HistoryWritesALearningCardItCannotReadBackInItsStoredKeyOrder)
{
    const QString key = QStringLiteral("venkal.expression-history.v1");
    const QByteArray card = R"({"storage_version":99,"status":"future","alpha":[1,{"z":"}","b":2}]})";
    const QByteArray basis = R"({"text":"x","kind":"y"})";
    QByteArray document = QJsonDocument(QJsonArray { entry(500, QStringLiteral("kept result")).toJson() }).toJson(QJsonDocument::Compact);
    ASSERT_TRUE(document.endsWith("}]"));
    document.insert(document.size() - 2, ",\"learningCard\":" + card + ",\"learningCardBasis\":" + basis);
    ASSERT_TRUE(m_files->writeVerified(document, key));

    ExpressionHistoryStore store(m_defaults, m_files);
    QList<ExpressionHistoryEntry> loaded = store.load();
    ASSERT_EQ(loaded.size(), 1);
    ASSERT_FALSE(loaded.first().learningCard.value());
    for (int save = 0; save < 2; ++save) {
        loaded.prepend(entry(600 + save, QStringLiteral("newer")));
        store.save(loaded);
        m_files->flushAll();
        const QByteArray written = *m_files->data(key);
        EXPECT_TRUE(written.contains("\"learningCard\":" + card)) << written.toStdString();
        EXPECT_TRUE(written.contains("\"learningCardBasis\":" + basis)) << written.toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(written).array().size(), save + 2) << "still one document";
        loaded = ExpressionHistoryStore(m_defaults, m_files).load();
    }
}

// A voice translation's entry as this build writes it, with every field, a learning card and
// its basis, and keys a later version added (at the top and inside the entry).
const char* const storedTranslationEntry = R"({
    "id": "7C9E6679-7425-40DE-944B-E07FC1F90AE7",
    "createdAt": 788918400.25,
    "outputText": "Good morning, friend",
    "transcript": "buenos días amigo",
    "agentID": "A1E00002-4D2B-4A00-9000-000000000002",
    "agentName": "Voice Translation",
    "flowKind": "input",
    "recordingDurationSeconds": 3.75,
    "characterCount": 3,
    "pipelineTiming": {"measurementVersion": 5, "totalDurationSeconds": 1.62, "cloudSTTProvider": "elevenLabs",
        "transcription": {"modelName": "scribe_v1", "durationSeconds": 0.61},
        "client": {"audioPrepareDoneOffsetSeconds": 0.12, "insertionTerminalOffsetSeconds": 1.52,
                   "authorityPreparationOutcome": "available"},
        "server": {"sttMilliseconds": 610, "generationMilliseconds": 380, "admissionCompletedNoLaterThanSTT": true}},
    "audioProcessingDuration": {"originalSeconds": 3.75, "processedSeconds": 3.5},
    "deliveryAppIdentifier": "org.example.editor",
    "confirmedInsertion": true,
    "expressionPolishQualityAttribution": {"deliveredTier": "l1", "l1Outcome": "accepted", "fallbackUsed": false,
        "historyCount": 3, "personalVocabularyCount": 0, "contextIncluded": true, "cloudSTTModel": "scribe_v1"},
    "translationTargetLanguage": "english",
    "learningCard": {"storage_version": 2, "status": "generated", "card_format": "compact_v1",
        "card": {"format": "compact_v1", "expression": "buenos días", "explanation": "a greeting for the morning"},
        "chars": 37, "dropped_verbatim": 0, "dropped_budget": 1, "duration_ms": 840,
        "companion_delivery_id": "c-1", "parent_value_delivery_id": "p-1",
        "explanation_language_code": "es", "explanation_language_selection": "source"},
    "learningCardBasis": {"source": "buenos días", "translation": "Good morning"},
    "learningCardDiagnostic": "shown",
    "laterVersionField": {"nested": [1, 2.5, "three", null]},
    "laterVersionFlag": false
})";

QByteArray compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// An entry's large parts (its timings, its polish attribution, its learning card and basis) are
// one block shared by all its copies: History's each dictation, its pages' and a waiting save's
// copy the pointer, never the parts. A copy that is changed gets its own, the others keep theirs.
TEST(ExpressionHistoryEntryTest, CopiesShareTheLargePartsUntilOneIsChanged)
{
    const JsonResult<ExpressionHistoryEntry> decoded
        = ExpressionHistoryEntry::decode(QJsonDocument::fromJson(storedTranslationEntry).object());
    ASSERT_TRUE(decoded.hasValue()) << decoded.error().description().toStdString();
    ExpressionHistoryEntry stored = *decoded;
    stored.learningCardBasis = KeptStoredValue<LearningCardTextBasis>::unread(QJsonValue(QStringLiteral("not an object")));
    ASSERT_TRUE(stored.pipelineTiming && stored.expressionPolishQualityAttribution && stored.learningCard.value());
    const QJsonObject storedJson = stored.toJson();

    const auto sharesEveryPart = [](const ExpressionHistoryEntry& a, const ExpressionHistoryEntry& b) {
        return a.pipelineTiming.sharesWith(b.pipelineTiming)
            && a.expressionPolishQualityAttribution.sharesWith(b.expressionPolishQualityAttribution)
            && a.learningCard.sharesWith(b.learningCard) && a.learningCardBasis.sharesWith(b.learningCardBasis);
    };
    // Each dictation's History keeps the entries it had.
    QList<ExpressionHistoryEntry> history = ExpressionHistoryStore::withNewEntry(stored, {});
    for (int i = 0; i < 3; ++i)
        history = ExpressionHistoryStore::withNewEntry(entry(1800000000 + i, QStringLiteral("later")), history);
    ASSERT_EQ(history.size(), 4);
    EXPECT_TRUE(sharesEveryPart(history.last(), stored));
    // An entry without them holds none: nothing to share, nothing allocated.
    EXPECT_FALSE(history.first().pipelineTiming || history.first().expressionPolishQualityAttribution);
    EXPECT_TRUE(history.first().learningCard.sharesWith(KeptStoredValue<LearningCardOutcome>()));

    struct Case {
        const char* what;
        std::function<void(ExpressionHistoryEntry&)> change;
        bool timingShared, attributionShared, cardShared, basisShared;
    };
    const Case cases[] = {
        { "timings changed", [](ExpressionHistoryEntry& e) { e.pipelineTiming->totalDurationSeconds = 9; }, false, true, true, true },
        { "timings removed", [](ExpressionHistoryEntry& e) { e.pipelineTiming.reset(); }, false, true, true, true },
        { "attribution changed", [](ExpressionHistoryEntry& e) { e.expressionPolishQualityAttribution->historyCount = 7; }, true,
            false, true, true },
        { "card replaced", [](ExpressionHistoryEntry& e) { e.learningCard = std::nullopt; }, true, true, false, true },
        { "basis's stored text kept", [](ExpressionHistoryEntry& e) { e.learningCardBasis.keepStoredText("\"not an object\""); },
            true, true, true, false },
    };
    for (const Case& c : cases) {
        ExpressionHistoryEntry copy = history.last();
        ASSERT_TRUE(sharesEveryPart(copy, stored)) << c.what;
        c.change(copy);
        EXPECT_EQ(copy.pipelineTiming.sharesWith(stored.pipelineTiming), c.timingShared) << c.what;
        EXPECT_EQ(copy.expressionPolishQualityAttribution.sharesWith(stored.expressionPolishQualityAttribution), c.attributionShared)
            << c.what;
        EXPECT_EQ(copy.learningCard.sharesWith(stored.learningCard), c.cardShared) << c.what;
        EXPECT_EQ(copy.learningCardBasis.sharesWith(stored.learningCardBasis), c.basisShared) << c.what;
        // The others still hold what they held.
        EXPECT_EQ(stored.toJson(), storedJson) << c.what;
        EXPECT_EQ(history.last().toJson(), storedJson) << c.what;
        EXPECT_TRUE(stored.learningCardBasis.storedText().isEmpty()) << c.what;
        EXPECT_TRUE(sharesEveryPart(history.last(), stored)) << c.what;
    }
}

// A run's timings with every member present, each a value of its own.
PipelineTimingSnapshot everyTiming()
{
    PipelineTimingSnapshot t;
    t.measurementVersion = 5;
    t.totalDurationSeconds = 1.625;
    t.transcription = PipelineStepTiming { QStringLiteral("scribe_v1"), 0.61 };
    t.rewrite = PipelineStepTiming { QStringLiteral("gpt-x"), 0.38 };
    t.delivery = PipelineStepTiming { QStringLiteral("native_paste"), 0.052 };
    t.backendEnvironment = QStringLiteral("production");
    t.polishPath = QStringLiteral("v2");
    t.fastPathUsed = false;
    t.fastPathReason = QStringLiteral("context_included");
    t.cloudSTTProvider = QStringLiteral("elevenLabs");
    PipelineClientTimingV5 c;
    c.hotkeyIngressToRecordingStartedSeconds = 0.011;
    c.recordingStartedToStopRequestedSeconds = 3.75;
    c.recorderStoppedOffsetSeconds = 0.021;
    c.audioDiagnosticsDoneOffsetSeconds = 0.031;
    c.audioPrepareDoneOffsetSeconds = 0.12;
    c.authTokenReadyOffsetSeconds = 0.041;
    c.tokenWaitDurationSeconds = 0.002;
    c.runtimePreparationWaitDurationSeconds = 0.003;
    c.authorityPreparationDurationSeconds = 0.004;
    c.authorityPreparationOutcome = QStringLiteral("available");
    c.anonymousPreparationDurationSeconds = 0.005;
    c.anonymousPreparationOutcome = QStringLiteral("skipped");
    c.multipartReadyOffsetSeconds = 0.13;
    c.uploadStartedOffsetSeconds = 0.14;
    c.responseReceivedOffsetSeconds = 1.31;
    c.responseDecodedOffsetSeconds = 1.32;
    c.deliveryGateDoneOffsetSeconds = 1.33;
    c.effectIssuedOffsetSeconds = 1.34;
    c.insertionTerminalOffsetSeconds = 1.52;
    t.client = c;
    PipelineServerTimingV5 v;
    v.requestParseMilliseconds = 3;
    v.versionGateMilliseconds = 1;
    v.authGateMilliseconds = 12;
    v.sttMilliseconds = 610;
    v.generationMilliseconds = 380;
    v.serverTotalMilliseconds = 1040;
    v.providerAttemptCount = 2;
    v.pipelinePath = QStringLiteral("stt_then_generation");
    v.generationEngine = QStringLiteral("l1");
    v.functionRevision = QStringLiteral("rev-42");
    v.admissionMode = QStringLiteral("joined");
    v.admissionJoinWaitMilliseconds = 7;
    v.admissionCompletedNoLaterThanSTT = true;
    t.server = v;
    return t;
}

// The polish attribution with every member present.
ExpressionPolishQualityAttribution everyAttribution()
{
    ExpressionPolishQualityAttribution a;
    a.promptVersion = QStringLiteral("p-7");
    a.l1Model = QStringLiteral("gpt-x");
    a.deliveredTier = QStringLiteral("l1");
    a.l1Outcome = QStringLiteral("accepted");
    a.fallbackUsed = true;
    a.fallbackReason = QStringLiteral("timeout");
    a.functionRevision = QStringLiteral("rev-42");
    a.backendRequestID = QStringLiteral("req-0001");
    a.sourceLanguageBucket = QStringLiteral("zh");
    a.mixedLanguageInput = false;
    a.cloudSTTProvider = QStringLiteral("elevenLabs");
    a.cloudSTTModel = QStringLiteral("scribe_v1");
    a.historyCount = 3;
    a.personalVocabularyCount = 4;
    a.contextIncluded = true;
    return a;
}

// The object less the member at `path` (keys, outermost first).
QJsonObject withoutMember(QJsonObject object, const QStringList& path)
{
    if (path.size() == 1) {
        object.remove(path.first());
        return object;
    }
    object.insert(path.first(), withoutMember(object.value(path.first()).toObject(), path.mid(1)));
    return object;
}

// The paths of every member of an object, nested ones included.
QList<QStringList> memberPaths(const QJsonObject& object, const QStringList& above = {})
{
    QList<QStringList> paths;
    for (auto member = object.begin(); member != object.end(); ++member) {
        paths.append(above + QStringList { member.key() });
        if (member.value().isObject())
            paths.append(memberPaths(member.value().toObject(), above + QStringList { member.key() }));
    }
    return paths;
}

// History keeps an entry's timings and attribution packed: whichever members are present, each
// reader gets back the values it was given and the stored form is unchanged, while the entry
// holds a block of a few hundred bytes where the members in line were more than a kilobyte.
TEST(ExpressionHistoryEntryTest, TheTimingsAndAttributionAreHeldPackedAndReadBackAsGiven)
{
    // Every member, and every member but one in turn, nested ones too.
    std::vector<std::pair<QString, PipelineTimingSnapshot>> timings { { QStringLiteral("every member"), everyTiming() } };
    const QJsonObject timingJson = pipelineTimingJson(everyTiming());
    for (const QStringList& path : memberPaths(timingJson)) {
        if (const JsonResult<PipelineTimingSnapshot> less = decodePipelineTiming(withoutMember(timingJson, path)); less.hasValue())
            timings.emplace_back(QStringLiteral("without ") + path.join(u'.'), *less);
    }
    EXPECT_GT(timings.size(), size_t(40)) << "a case for most members";
    for (const auto& [name, timing] : timings) {
        ExpressionHistoryEntry entry;
        entry.pipelineTiming = timing;
        ASSERT_TRUE(entry.pipelineTiming) << name.toStdString();
        EXPECT_EQ(*entry.pipelineTiming, timing) << name.toStdString();
        EXPECT_EQ(pipelineTimingJson(*entry.pipelineTiming), pipelineTimingJson(timing)) << name.toStdString();
        EXPECT_EQ(entry.pipelineTiming->client, timing.client) << name.toStdString();
        EXPECT_LT(entry.pipelineTiming.heldBytes(), qsizetype(sizeof(PipelineTimingSnapshot) / 2)) << name.toStdString();
    }

    std::vector<std::pair<QString, ExpressionPolishQualityAttribution>> attributions {
        { QStringLiteral("every member"), everyAttribution() }
    };
    const QJsonObject attributionJson = everyAttribution().toJson();
    for (const QStringList& path : memberPaths(attributionJson)) {
        if (const auto less = ExpressionPolishQualityAttribution::decode(withoutMember(attributionJson, path)); less.hasValue())
            attributions.emplace_back(QStringLiteral("without ") + path.join(u'.'), *less);
    }
    EXPECT_EQ(attributions.size(), size_t(16));
    for (const auto& [name, attribution] : attributions) {
        ExpressionHistoryEntry entry;
        entry.expressionPolishQualityAttribution = attribution;
        EXPECT_EQ(*entry.expressionPolishQualityAttribution, attribution) << name.toStdString();
        EXPECT_EQ(entry.expressionPolishQualityAttribution->toJson(), attribution.toJson()) << name.toStdString();
        EXPECT_LT(entry.expressionPolishQualityAttribution.heldBytes(), qsizetype(sizeof(ExpressionPolishQualityAttribution) / 2))
            << name.toStdString();
    }

    // Through the stored form and back: the same entry, the same bytes.
    ExpressionHistoryEntry entry = *ExpressionHistoryEntry::decode(QJsonDocument::fromJson(storedTranslationEntry).object());
    entry.pipelineTiming = everyTiming();
    entry.expressionPolishQualityAttribution = everyAttribution();
    const JsonResult<ExpressionHistoryEntry> back = ExpressionHistoryEntry::decode(entry.toJson());
    ASSERT_TRUE(back.hasValue()) << back.error().description().toStdString();
    EXPECT_EQ(*back, entry);
    EXPECT_EQ(compactJson(back->toJson()), compactJson(entry.toJson()));
    // An entry's member is the block's handle.
    EXPECT_EQ(sizeof(entry.pipelineTiming), sizeof(QByteArray));
    EXPECT_EQ(sizeof(entry.expressionPolishQualityAttribution), sizeof(QByteArray));
}

TEST(ExpressionHistoryEntryTest, AStoredEntryReadsIntoItsFieldsAndIsWrittenBackByteForByte)
{
    const QJsonObject stored = QJsonDocument::fromJson(storedTranslationEntry).object();
    ASSERT_FALSE(stored.isEmpty());
    const JsonResult<ExpressionHistoryEntry> decoded = ExpressionHistoryEntry::decode(stored);
    ASSERT_TRUE(decoded.hasValue()) << decoded.error().description().toStdString();
    const ExpressionHistoryEntry& entry = *decoded;

    EXPECT_EQ(entry.id, QUuid(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7")));
    EXPECT_EQ(entry.createdAt, dateAt(978307200 + 788918400).addMSecs(250));
    EXPECT_EQ(entry.outputText, QStringLiteral("Good morning, friend"));
    EXPECT_EQ(entry.transcript, QStringLiteral("buenos días amigo"));
    EXPECT_EQ(entry.agentID, crossID);
    EXPECT_EQ(entry.agentName, QStringLiteral("Voice Translation"));
    EXPECT_EQ(entry.flowKind, AgentFlowKind::input);
    EXPECT_EQ(entry.recordingDurationSeconds, 3.75);
    EXPECT_EQ(entry.characterCount, 3);
    ASSERT_TRUE(entry.pipelineTiming);
    EXPECT_EQ(entry.pipelineTiming->measurementVersion, 5);
    EXPECT_EQ(entry.pipelineTiming->transcription, (PipelineStepTiming { QStringLiteral("scribe_v1"), 0.61 }));
    EXPECT_EQ(entry.pipelineTiming->server->sttMilliseconds, 610);
    EXPECT_EQ(entry.audioProcessingDuration, (AudioProcessingDuration { 3.75, 3.5 }));
    EXPECT_EQ(entry.deliveryAppIdentifier, QStringLiteral("org.example.editor"));
    EXPECT_EQ(entry.confirmedInsertion, true);
    ASSERT_TRUE(entry.expressionPolishQualityAttribution);
    EXPECT_EQ(entry.expressionPolishQualityAttribution->l1Outcome, QStringLiteral("accepted"));
    EXPECT_EQ(entry.expressionPolishQualityAttribution->fallbackUsed, false);
    EXPECT_EQ(entry.expressionPolishQualityAttribution->historyCount, 3);
    EXPECT_EQ(entry.expressionPolishQualityAttribution->promptVersion, std::nullopt);
    EXPECT_EQ(entry.translationTargetLanguage, TranslationTargetLanguage::english);
    ASSERT_TRUE(entry.learningCard.value()) << "a card this build reads";
    EXPECT_EQ(entry.learningCard.value()->status, LearningCardStatus::generated);
    EXPECT_EQ(entry.learningCard.value()->droppedBudget, 1);
    EXPECT_TRUE(entry.learningCard.unreadValue().isUndefined());
    EXPECT_TRUE(LearningCardHistory::hasLearningCard(entry));
    EXPECT_EQ(entry.learningCardBasis.value(), (LearningCardTextBasis { QStringLiteral("buenos días"), QStringLiteral("Good morning") }));
    EXPECT_EQ(entry.learningCardDiagnostic, QStringLiteral("shown"));
    EXPECT_EQ(entry.unknownFields.keys(), (QStringList { QStringLiteral("laterVersionField"), QStringLiteral("laterVersionFlag") }));

    // What an earlier build reads is what it wrote: the same keys, values and bytes.
    EXPECT_EQ(compactJson(entry.toJson()), compactJson(stored));
    EXPECT_EQ(ExpressionHistoryEntry::decode(entry.toJson()).value(), entry);

    // The same with a card and basis of another version: kept as they stand, no card shown.
    QJsonObject later = stored;
    later.insert(QStringLiteral("learningCard"), QJsonObject { { QStringLiteral("storage_version"), 3 }, { QStringLiteral("status"), QStringLiteral("generated") } });
    later.insert(QStringLiteral("learningCardBasis"), QJsonObject { { QStringLiteral("source"), QStringLiteral("only one side") } });
    const JsonResult<ExpressionHistoryEntry> kept = ExpressionHistoryEntry::decode(later);
    ASSERT_TRUE(kept.hasValue());
    EXPECT_FALSE(kept->learningCard.value());
    EXPECT_FALSE(kept->learningCardBasis.value());
    EXPECT_FALSE(LearningCardHistory::hasLearningCard(*kept));
    EXPECT_EQ(compactJson(kept->toJson()), compactJson(later));
    // A new card replaces what was kept, and clearing the basis clears the kept one too.
    const std::optional<QList<ExpressionHistoryEntry>> attached
        = LearningCardHistory::attaching(*entry.learningCard.value(), kept->id, { *kept }, std::nullopt);
    ASSERT_TRUE(attached);
    const QJsonObject rewritten = attached->first().toJson();
    EXPECT_EQ(rewritten.value(QStringLiteral("learningCard")), stored.value(QStringLiteral("learningCard")));
    EXPECT_FALSE(rewritten.contains(QStringLiteral("learningCardBasis")));
}

TEST(ExpressionHistoryEntryTest, RequiredKeysAndValuesThatDoNotReadFailTheEntry)
{
    const QJsonObject complete = QJsonDocument::fromJson(storedTranslationEntry).object();
    struct Case {
        const char* key;
        QJsonValue value; // undefined: the key is left out
        bool decodes;
    };
    const QJsonValue missing(QJsonValue::Undefined);
    const QJsonValue null(QJsonValue::Null);
    const Case cases[] = {
        { "id", missing, false }, { "id", null, false }, { "id", QStringLiteral("not an id"), false },
        { "id", QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"), true },
        { "createdAt", missing, false }, { "createdAt", QStringLiteral("yesterday"), false },
        { "outputText", missing, false }, { "outputText", null, false }, { "outputText", 12, false },
        { "transcript", missing, false }, { "agentName", missing, false }, { "agentName", null, false },
        { "recordingDurationSeconds", missing, false }, { "recordingDurationSeconds", QStringLiteral("long"), false },
        { "characterCount", missing, false }, { "characterCount", 2.5, false },
        { "agentID", missing, true }, { "agentID", null, true }, { "agentID", QStringLiteral("not an id"), false },
        { "flowKind", null, true }, { "flowKind", QStringLiteral("workflow"), true },
        { "flowKind", QStringLiteral("ai_workflow"), false },
        { "pipelineTiming", null, true }, { "pipelineTiming", 4, false },
        { "pipelineTiming", QJsonObject { { QStringLiteral("measurementVersion"), 5 } }, false },
        { "audioProcessingDuration", QJsonObject { { QStringLiteral("originalSeconds"), 1 } }, false },
        { "deliveryAppIdentifier", true, false }, { "confirmedInsertion", QStringLiteral("yes"), false },
        { "expressionPolishQualityAttribution", QJsonObject { { QStringLiteral("historyCount"), QStringLiteral("3") } }, false },
        { "expressionPolishQualityAttribution", QJsonObject { { QStringLiteral("l1Model"), null } }, true },
        { "translationTargetLanguage", QStringLiteral("klingon"), false }, { "translationTargetLanguage", null, true },
        { "learningCard", QStringLiteral("damaged"), true }, { "learningCardBasis", 7, true },
        { "learningCardDiagnostic", 7, false },
    };
    for (const Case& c : cases) {
        QJsonObject object = complete;
        if (c.value.isUndefined())
            object.remove(QLatin1String(c.key));
        else
            object.insert(QLatin1String(c.key), c.value);
        const std::string what = std::string(c.key) + " = " + QJsonDocument(QJsonArray { c.value }).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_EQ(ExpressionHistoryEntry::decode(object).hasValue(), c.decodes) << what;
    }
    QJsonObject workflowEntry = complete;
    workflowEntry.insert(QStringLiteral("flowKind"), QStringLiteral("workflow"));
    workflowEntry.insert(QStringLiteral("agentID"), QJsonValue(QJsonValue::Null));
    const JsonResult<ExpressionHistoryEntry> workflow = ExpressionHistoryEntry::decode(workflowEntry);
    ASSERT_TRUE(workflow.hasValue());
    EXPECT_EQ(workflow->flowKind, AgentFlowKind::workflow);
    EXPECT_EQ(workflow->agentID, std::nullopt) << "null is absent";
    EXPECT_FALSE(workflow->toJson().contains(QStringLiteral("agentID"))) << "and writes no key";
}

TEST(ExpressionHistoryEntryTest, AnEntryWithoutOptionalFieldsWritesExactlyTheSevenRequiredKeys)
{
    ExpressionHistoryEntry entry;
    entry.id = QUuid(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));
    entry.createdAt = dateAt(978307200);
    QStringList keys = entry.toJson().keys();
    keys.sort();
    EXPECT_EQ(keys,
        (QStringList { "agentName", "characterCount", "createdAt", "id", "outputText", "recordingDurationSeconds", "transcript" }));
    EXPECT_EQ(entry.toJson().value(QStringLiteral("id")), QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7"));
    EXPECT_EQ(entry.toJson().value(QStringLiteral("createdAt")).toDouble(), 0.0);
    EXPECT_EQ(ExpressionHistoryEntry::decode(entry.toJson()).value(), entry);
}

// A large history costs its decoding once a launch: the start-up reads the same document twice
// and writes it back only when loading repaired it; every real change is written, and a
// document that changed is read anew.
TEST_F(ExpressionStoresTest, HistoryIsDecodedOnceAndWrittenOnlyWhenItChanged)
{
    const QString key = QStringLiteral("venkal.expression-history.v1");
    const auto fileIdentity = [&] {
        m_files->flushAll();
        struct stat info { };
        EXPECT_EQ(::stat(QFile::encodeName(m_files->fileURL(key)).constData(), &info), 0);
        return std::pair(info.st_ino, info.st_mtim.tv_nsec + info.st_mtim.tv_sec * 1'000'000'000LL);
    };
    QList<ExpressionHistoryEntry> stored;
    for (int i = 0; i < 3; ++i)
        stored.prepend(entry(100 + i, QStringLiteral("text %1").arg(i)));
    QJsonArray array;
    for (const ExpressionHistoryEntry& e : stored)
        array.append(e.toJson());
    ASSERT_TRUE(m_files->writeVerified(QJsonDocument(array).toJson(QJsonDocument::Compact), key));
    const auto written = fileIdentity();

    ExpressionHistoryStore store(m_defaults, m_files);
    const QList<ExpressionHistoryEntry> first = store.load();
    EXPECT_EQ(first, stored);
    store.save(first);
    const QList<ExpressionHistoryEntry> again = store.load();
    EXPECT_TRUE(again.isSharedWith(first)) << "the same bytes are not decoded twice";
    EXPECT_EQ(fileIdentity(), written) << "nothing to write back";

    // A change is written, and read back as written.
    QList<ExpressionHistoryEntry> added = again;
    added.prepend(entry(200, QStringLiteral("new")));
    store.save(added);
    EXPECT_NE(fileIdentity(), written);
    EXPECT_EQ(store.load(), added);
    EXPECT_EQ(ExpressionHistoryStore(m_defaults, m_files).load(), added);

    // The document changed behind the store: read anew, not the entries read before.
    QJsonArray other;
    other.append(entry(300, QStringLiteral("elsewhere")).toJson());
    ASSERT_TRUE(m_files->writeVerified(QJsonDocument(other).toJson(QJsonDocument::Compact), key));
    ASSERT_EQ(store.load().size(), 1);
    EXPECT_EQ(store.load().first().outputText, QStringLiteral("elsewhere"));

    // A document that loading repaired (out of order, past the bound) is written back.
    QJsonArray unordered;
    for (int i = 0; i < 241; ++i)
        unordered.append(entry(1000 + i).toJson());
    ASSERT_TRUE(m_files->writeVerified(QJsonDocument(unordered).toJson(QJsonDocument::Compact), key));
    const auto repairedBefore = fileIdentity();
    const QList<ExpressionHistoryEntry> repaired = store.load();
    ASSERT_EQ(repaired.size(), 240);
    store.save(repaired);
    EXPECT_NE(fileIdentity(), repairedBefore);
    EXPECT_EQ(QJsonDocument::fromJson(*m_files->data(key)).array().size(), 240);
}

TEST_F(ExpressionStoresTest, DamagedHistoryKeepsEveryEntryThatDecodesAndIsKeptAsideOnce)
{
    struct Case {
        const char* what;
        QByteArray stored;
        qsizetype loaded;
        const char* logged;
        StorageProblem::Kind reported;
        // What the error center is told was not read.
        const char* cause;
    };
    const QByteArray first = R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","createdAt":1,"outputText":"","transcript":"",)"
                             R"("agentName":"","recordingDurationSeconds":0,"characterCount":0})";
    const QByteArray kept = R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3302","createdAt":3,"outputText":"kept","transcript":"",)"
                            R"("agentName":"","recordingDurationSeconds":0,"characterCount":1})";
    const Case cases[] = {
        { "not a list", R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301"})", 0,
            "venkal.assistants.history-store Failed to decode expression history: ",
            StorageProblem::Kind::keptAsideUnread, "it does not decode" },
        { "one entry of the wrong type among good ones", "[" + first + R"(,{"createdAt":2},"text",)" + kept + "]", 2,
            "venkal.assistants.history-store 2 stored history entries could not be read and are left out: ",
            StorageProblem::Kind::keptAside, "part of it does not decode" },
        // A file cut short: the entries before the cut stand whole, and are the History.
        { "cut short inside its third entry", "[" + first + "," + kept + "," + kept.left(40), 2,
            "venkal.assistants.history-store Failed to decode expression history: ", StorageProblem::Kind::keptAside,
            "nothing after its first 2 whole entries decodes" },
        { "cut short after a comma", "[" + kept + ",", 1,
            "venkal.assistants.history-store Failed to decode expression history: ", StorageProblem::Kind::keptAside,
            "nothing after its first 1 whole entries decodes" },
        // Not one entry stands whole: nothing was read, and the error center says so.
        { "cut short inside its first entry", "[" + first.left(50), 0,
            "venkal.assistants.history-store Failed to decode expression history: ",
            StorageProblem::Kind::keptAsideUnread, "it does not decode" },
    };
    for (const Case& c : cases) {
        m_files = std::make_shared<BackgroundFileStore>(
            m_root.path() + QStringLiteral("/%1").arg(qHash(QByteArray(c.what))), 10ms,
            BackgroundFileStore::standardQueueLabel());
        ASSERT_TRUE(m_files->writeVerified(c.stored, QStringLiteral("venkal.expression-history.v1")));

        // A launch reads the history twice (start-up, then the account's scope); two launches.
        Reports reports;
        for (int read = 0; read < 4; ++read) {
            ExpressionHistoryStore store(m_defaults, m_files);
            store.storage().setProblemReporter(reports.reporter());
            test::WarningLog log;
            ::testing::internal::CaptureStdout();
            const QList<ExpressionHistoryEntry> loaded = store.load();
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.what;
            EXPECT_EQ(loaded.size(), c.loaded) << c.what;
            if (c.loaded > 0) {
                EXPECT_EQ(loaded.first().outputText, QStringLiteral("kept"));
            }
            ASSERT_FALSE(test::WarningLog::lines().isEmpty()) << c.what;
            EXPECT_TRUE(test::WarningLog::lines().first().startsWith(QString::fromUtf8(c.logged)))
                << test::WarningLog::lines().first().toStdString();
        }
        const QStringList copies = asideCopies();
        ASSERT_EQ(copies.size(), 1) << c.what << ": the same bytes once";
        EXPECT_EQ(readAside(copies.first()), c.stored) << c.what << ": the whole original";
        EXPECT_EQ(reports.kinds, QList { c.reported }) << c.what << ": told once, as what it was";
        ASSERT_EQ(reports.reasons.size(), 1) << c.what;
        EXPECT_EQ(reports.reasons.first(), QString::fromUtf8(c.cause)) << c.what;

        // The next write keeps what was read, and leaves the copy as it is.
        {
            ExpressionHistoryStore store(m_defaults, m_files);
            QList<ExpressionHistoryEntry> entries = store.load();
            entries.prepend(entry(10, QStringLiteral("new")));
            store.save(entries);
            ASSERT_TRUE(store.writeNow()) << c.what;
        }
        ExpressionHistoryStore reread(m_defaults, m_files);
        const QList<ExpressionHistoryEntry> written = reread.load();
        EXPECT_EQ(written.size(), c.loaded + 1) << c.what;
        EXPECT_EQ(asideCopies(), copies) << c.what;
        EXPECT_EQ(readAside(copies.first()), c.stored) << c.what;
    }
}

// A damaged History read on a worker (a start at History's bound, tens of megabytes) is kept
// aside there too: set aside on the GUI thread it held the window about a tenth of a second.
// The copy is whole on disk while the GUI thread has not turned once, and it is told once,
// whole, whichever read met it first.
TEST_F(ExpressionStoresTest, ADamagedHistoryReadOnAWorkerIsKeptAsideThereAndToldOnce)
{
    const QByteArray kept = R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3302","createdAt":3,"outputText":"kept","transcript":"",)"
                            R"("agentName":"","recordingDurationSeconds":0,"characterCount":1})";
    const QByteArray stored = "[" + kept + "," + kept + "," + kept.left(40);
    const struct {
        const char* what;
        // A read in place while the worker's answer waits finds the worker's copy as one kept
        // at an earlier start, and tells nothing.
        bool readAgainInPlace;
    } cases[] = { { "the worker's read applied", false }, { "read again in place before the worker's answer", true } };
    struct DecodedOnTheWorker {
        DecodedOnTheWorker() { ExpressionHistoryStore::setDecodingForTesting(0, {}); }
        ~DecodedOnTheWorker() { ExpressionHistoryStore::setDecodingForTesting(ExpressionHistoryStore::decodedInPlaceBytes, {}); }
    } onTheWorker;
    // With no turn of the event loop: only the worker can do what it waits for, and its work is
    // done once the program's pool has nothing left to run.
    const auto withoutATurn = [](const std::function<bool()>& done) {
        return programPool()->waitForDone(int(testing::testWaitDeadline().count())) && done();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_files = std::make_shared<BackgroundFileStore>(
            m_root.path() + QStringLiteral("/%1").arg(qHash(QByteArray(c.what))), 10ms, BackgroundFileStore::standardQueueLabel());
        ASSERT_TRUE(m_files->writeVerified(stored, ExpressionHistoryStore::storageKey()));
        Reports reports;
        // Two starts: the second finds the copy and tells nothing again.
        for (int start = 0; start < 2; ++start) {
            ExpressionHistoryStore store(m_defaults, m_files);
            store.storage().setProblemReporter(reports.reporter());
            std::optional<QList<ExpressionHistoryEntry>> loaded;
            store.loadInBackground([&](const QList<ExpressionHistoryEntry>& entries) { loaded = entries; });
            ASSERT_TRUE(store.isLoading());
            if (start == 0) {
                ASSERT_TRUE(withoutATurn([&] {
                    const QStringList copies = asideCopies();
                    return copies.size() == 1 && readAside(copies.first()) == stored;
                })) << "the copy made only once the GUI thread turned";
            }
            if (c.readAgainInPlace && start == 0)
                loaded = store.load();
            ASSERT_TRUE(testing::waitUntil([&] { return loaded && !reports.kinds.isEmpty(); }, "the History read and its copy told"));
            EXPECT_EQ(loaded->size(), 2);
        }
        // Whatever the worker's answer has yet to do is done once the store is gone.
        QCoreApplication::sendPostedEvents();
        const QStringList copies = asideCopies();
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(readAside(copies.first()), stored) << "the whole original";
        EXPECT_EQ(reports.kinds, QList { StorageProblem::Kind::keptAside }) << "told once";
        EXPECT_EQ(reports.asideNames, copies);
        EXPECT_EQ(reports.reasons, QStringList { QStringLiteral("nothing after its first 2 whole entries decodes") });
    }
}

} // namespace
} // namespace venkal
