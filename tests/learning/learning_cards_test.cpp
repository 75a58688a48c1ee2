// The learning cards' small behaviours: the Discover reading, the presentation policy, the
// diagnostics, the server timings and the inbox of the card HUD.

#include "learning/cards/learning_card_inbox.h"
#include "learning/cards/learning_card_presentation_policy.h"
#include "learning/cards/learning_discover_reading.h"
#include "learning/flows/recording_hud_prompt.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/agents/expression_agent.h"

#include <QJsonDocument>
#include <QLoggingCategory>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// A stored Discover object; each added item gets the fields every stored item has when the
// case leaves them out.
DiscoverState discoverWith(const char* json)
{
    QJsonObject object = QJsonDocument::fromJson(QByteArray(json)).object();
    QJsonObject added = object.value("added").toObject();
    for (auto it = added.begin(); it != added.end(); ++it) {
        QJsonObject item = it->toObject();
        for (const auto& [key, value] : { std::pair<QString, QJsonValue> { "officialID", it.key() },
                 { "parameters", QJsonObject() }, { "addedAt", 0 } })
            if (!item.contains(key))
                item.insert(key, value);
        *it = item;
    }
    if (!added.isEmpty())
        object.insert("added", added);
    return DiscoverState::decode(object, QString()).value();
}

TEST(LearningDiscoverReadingTest, LevelsFormatsAndTheExplanationLanguage)
{
    const DiscoverState levels = discoverWith(R"({"learningLevels":{"swissgerman":"advanced","en":"Intermediate"}})");
    EXPECT_EQ(learning_discover::learningCardLevel(TranslationTargetLanguage::swissGerman, levels), "advanced");
    EXPECT_EQ(learning_discover::learningCardLevel(TranslationTargetLanguage::english, levels), "beginner");
    EXPECT_EQ(learning_discover::learningCardLevel(TranslationTargetLanguage::korean, DiscoverState {}), "beginner");
    EXPECT_EQ(learning_discover::learningLevelKey(TranslationTargetLanguage::swedish), "sv");

    const DiscoverState catalog = discoverWith(
        R"({"cachedCatalog":{"catalog_version":1,"entries":[],"capabilities":{"learning_card_formats":["compact_v1","selective_v2"]}}})");
    EXPECT_EQ(learning_discover::learningCardRequestFormat(catalog, true), LearningCardFormat::selectiveV2);
    EXPECT_EQ(learning_discover::learningCardRequestFormat(catalog, false), std::nullopt);
    EXPECT_EQ(learning_discover::learningCardRequestFormat(DiscoverState {}, true), std::nullopt);
    const DiscoverState off = discoverWith(
        R"({"cachedCatalog":{"catalog_version":1,"discover_enabled":false,"entries":[],"capabilities":{"learning_card_formats":["contrastive_v3"]}}})");
    EXPECT_EQ(learning_discover::learningCardRequestFormat(off, true), std::nullopt);
    EXPECT_NE(learning_discover::configuration(off, true), learning_discover::configuration(catalog, true));
    EXPECT_EQ(learning_discover::configuration(catalog, true), learning_discover::configuration(catalog, true));
    EXPECT_NE(learning_discover::configuration(catalog, true), learning_discover::configuration(catalog, false));

    const QMap<QString, OfficialParameterValue> parameters { { "explanation_language", QStringLiteral("interface") },
        { "surface", QStringLiteral("toast") } };
    const auto normalized = learning_discover::normalizeExplanationLanguage(parameters, learning_discover::learningItemID);
    EXPECT_EQ(normalized.value("explanation_language"), OfficialParameterValue(QStringLiteral("follow_speech")));
    EXPECT_EQ(normalized.value("surface"), OfficialParameterValue(QStringLiteral("toast")));
    EXPECT_EQ(learning_discover::normalizeExplanationLanguage(parameters, "official.other"), parameters);
    EXPECT_FALSE(learning_discover::normalizeExplanationLanguage({}, learning_discover::learningItemID).contains("explanation_language"));
}

TEST(LearningCardPresentationPolicyTest, SurfaceOfTheLearningItem)
{
    const struct {
        const char* discover;
        const char* surface;
    } cases[] = {
        { R"({})", "history_only" },
        { R"({"added":{"official.voice_translation.learning":{"isEnabled":false}}})", "history_only" },
        { R"({"added":{"official.voice_translation.learning":{"isEnabled":true,"needsReAdd":true}}})", "history_only" },
        { R"({"added":{"official.voice_translation.learning":{"isEnabled":true,"needsReAdd":false}}})", "toast" },
        { R"({"added":{"official.voice_translation.learning":{"isEnabled":true,"parameters":{"surface":"history_only"}}}})",
            "history_only" },
        { R"({"added":{"official.voice_translation.learning":{"isEnabled":true,"parameters":{"surface":true}}}})", "toast" },
    };
    for (const auto& test : cases)
        EXPECT_EQ(LearningCardPresentationPolicy::surface(discoverWith(test.discover)), test.surface) << test.discover;
}

TEST(LearningCardDiagnosticTest, StatusTextsAndTheirReadableForm)
{
    LearningCardOutcome failed;
    failed.status = LearningCardStatus::failed;
    EXPECT_EQ(LearningCardDiagnostic::status(failed), "status:failed");
    failed.failureReason = LearningCardFailureReason::invalidJSON;
    EXPECT_EQ(LearningCardDiagnostic::status(failed), "status:failed:invalid_json");
    EXPECT_EQ(LearningCardDiagnostic::status(LearningCardStatus::outcomeUnknown), "status:outcome_unknown");

    const struct {
        const char* stored;
        const char* readable;
    } cases[] = {
        { "status:failed:invalid_json", "status (failed: invalid_json)" },
        { "status:failed:odd:thing", "status (failed:odd:thing)" },
        { "status:generated", "status (generated)" },
        { "suppressed:history_only", "suppressed (history_only)" },
        { "status:", "status" },
        { "plain", "plain" },
    };
    for (const auto& test : cases)
        EXPECT_EQ(LearningCardDiagnostic::readable(test.stored), test.readable) << test.stored;
}

QStringList capturedTimingLines;

void captureTiming(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (QLatin1String(context.category) == QLatin1String("venkal.learning.timing"))
        capturedTimingLines.append(text);
}

TEST(LearningCardTimingTest, ServerValuesAndTheirLogLines)
{
    using Stage = LearningCardTiming::Stage;
    EXPECT_EQ(LearningCardTiming::serverValues(
                  R"({"timing_ms":{"model_ms":812,"http_ms":40,"total_ms":1200.5,"auth_ms":-1,"validation_ms":3600001}})"),
        (QMap<Stage, qint64> { { Stage::model, 812 } }));
    EXPECT_TRUE(LearningCardTiming::serverValues(R"({"timing_ms":{"model_ms":"812"}})").isEmpty());
    EXPECT_TRUE(LearningCardTiming::serverValues("not json").isEmpty());
    EXPECT_EQ(LearningCardTiming::serverValues(R"({"timing_ms":{"total_ms":-0.0}})"), (QMap<Stage, qint64> { { Stage::serverTotal, 0 } }));

    QLoggingCategory::setFilterRules(QStringLiteral("venkal.learning.timing.info=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureTiming);
    const QString companion = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000f");
    qputenv("VENKAL_INTERNAL_TEST_MODE", "0");
    LearningCardTiming::record(Stage::model, 812, companion);
    qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
    LearningCardTiming::record(Stage::model, 5, QStringLiteral("not-a-uuid"));
    LearningCardTiming::record(Stage::serverTotal, 3'600'000, companion);
    LearningCardTiming::record(Stage::serverTotal, 3'600'001, companion);
    qunsetenv("VENKAL_INTERNAL_TEST_MODE");
    qInstallMessageHandler(previous);
    EXPECT_EQ(capturedTimingLines, QStringList { "companion=0A1B2C3D-0000-4000-8000-00000000000F stage=total_ms ms=3600000" });
}

LearningCardInbox::Entry inboxEntry(const char* id, int second)
{
    return LearningCardInbox::Entry { QUuid::fromString(QLatin1String(id)),
        QDateTime(QDate(2026, 12, 28), QTime(10, 0, second), Qt::UTC),
        LearningCard(CompactLearningCard { "a", "b" }), 2, InterfaceLanguage::english, std::nullopt, std::nullopt };
}

QList<QUuid> inboxOrder(const LearningCardInbox& inbox)
{
    QList<QUuid> ids;
    for (const LearningCardInbox::Entry& entry : inbox.entries)
        ids.append(entry.entryID);
    return ids;
}

const char* const kA = "00000000-0000-4000-8000-00000000000a";
const char* const kB = "00000000-0000-4000-8000-00000000000b";
const char* const kC = "00000000-0000-4000-8000-00000000000c";

TEST(LearningCardInboxTest, KeepsTimeOrderAndTheFirstCardCurrent)
{
    LearningCardInbox inbox;
    inbox.enqueue(inboxEntry(kC, 3));
    inbox.enqueue(inboxEntry(kA, 1));
    inbox.enqueue(inboxEntry(kB, 2));
    EXPECT_EQ(inboxOrder(inbox), (QList<QUuid> { QUuid::fromString(QLatin1String(kA)), QUuid::fromString(QLatin1String(kB)),
                                     QUuid::fromString(QLatin1String(kC)) }));
    EXPECT_EQ(inbox.currentIndex(), 2);
    EXPECT_EQ(inbox.pendingCount(), 2);
    const LearningCardInbox before = inbox;
    LearningCardInbox::Entry other = inboxEntry(kA, 1);
    other.chars = 99;
    inbox.enqueue(other);
    EXPECT_EQ(inbox, before);

    // Same time: by the identifiers' upper-case text, digits before letters.
    LearningCardInbox ties;
    ties.enqueue(inboxEntry("a0000000-0000-4000-8000-000000000000", 0));
    ties.enqueue(inboxEntry("9f000000-0000-4000-8000-000000000000", 0));
    ties.enqueue(inboxEntry("0a000000-0000-4000-8000-000000000000", 0));
    EXPECT_EQ(ties.entries.at(0).entryID.toString(QUuid::WithoutBraces).left(2), "0a");
    EXPECT_EQ(ties.entries.at(1).entryID.toString(QUuid::WithoutBraces).left(2), "9f");
}

TEST(LearningCardInboxTest, RemovalAndNavigationChooseTheCurrentCard)
{
    const QUuid a = QUuid::fromString(QLatin1String(kA));
    const QUuid b = QUuid::fromString(QLatin1String(kB));
    const QUuid c = QUuid::fromString(QLatin1String(kC));
    const auto inboxAt = [&](const QUuid& current) {
        LearningCardInbox inbox;
        inbox.enqueue(inboxEntry(kA, 1));
        inbox.enqueue(inboxEntry(kB, 2));
        inbox.enqueue(inboxEntry(kC, 3));
        inbox.currentEntryID = current;
        inbox.isExpanded = true;
        return inbox;
    };
    LearningCardInbox lastRemoved = inboxAt(c);
    lastRemoved.remove(QSet<QUuid> { c });
    EXPECT_EQ(lastRemoved.currentEntryID, b);
    EXPECT_FALSE(lastRemoved.isExpanded);
    EXPECT_TRUE(lastRemoved.openedEntryIDs.contains(b));

    LearningCardInbox middleRemoved = inboxAt(b);
    middleRemoved.isPendingEntry = true;
    middleRemoved.remove(QSet<QUuid> { b });
    EXPECT_EQ(middleRemoved.currentEntryID, c);
    EXPECT_FALSE(middleRemoved.openedEntryIDs.contains(c)); // still unread behind the pending entry

    LearningCardInbox otherRemoved = inboxAt(b);
    otherRemoved.remove(QSet<QUuid> { a });
    EXPECT_EQ(otherRemoved.currentEntryID, b);
    EXPECT_TRUE(otherRemoved.isExpanded);

    LearningCardInbox all = inboxAt(b);
    all.isPendingEntry = true;
    all.isRecording = true;
    all.otherHUDVisible = true;
    all.remove(std::nullopt);
    EXPECT_TRUE(all.entries.isEmpty());
    EXPECT_EQ(all.currentEntryID, std::nullopt);
    EXPECT_TRUE(all.openedEntryIDs.isEmpty());
    EXPECT_FALSE(all.isExpanded || all.isPendingEntry);
    EXPECT_TRUE(all.isRecording && all.otherHUDVisible);

    LearningCardInbox first = inboxAt(a);
    first.previous();
    EXPECT_EQ(first.currentEntryID, a);
    EXPECT_TRUE(first.isExpanded);
    first.isPendingEntry = true;
    EXPECT_EQ(first.pendingCount(), 2);
    first.next();
    EXPECT_EQ(first.currentEntryID, b);
    EXPECT_FALSE(first.isExpanded || first.isPendingEntry);
    EXPECT_EQ(first.pendingCount(), 1);
    first.next();
    first.next();
    EXPECT_EQ(first.currentEntryID, c);
    EXPECT_EQ(first.pendingCount(), 0);
}

TEST(LearningCardInboxCopyTest, TextsInTheEightLanguages)
{
    EXPECT_EQ(LearningCardInboxCopy(InterfaceLanguage::english).pending(3), "3 unread");
    EXPECT_EQ(LearningCardInboxCopy(InterfaceLanguage::english).pending(1000), "1000 unread");
    EXPECT_EQ(LearningCardInboxCopy(InterfaceLanguage::german).pending(12), "12 ungelesen");
    EXPECT_EQ(LearningCardInboxCopy(InterfaceLanguage::korean).pending(4), QString::fromUtf8("읽지 않음 4개"));
    EXPECT_EQ(LearningCardInboxCopy(InterfaceLanguage::japanese).position(2, 5), QString::fromUtf8("5 件中 2 件目"));
    EXPECT_EQ(LearningCardInboxCopy(InterfaceLanguage::chinese).position(1, 3), QString::fromUtf8("第 1 张，共 3 张"));
    EXPECT_EQ(LearningCardInboxCopy(InterfaceLanguage::french).position(1, 3), "1 sur 3");
    EXPECT_EQ(LearningCardInboxCopy(InterfaceLanguage::portuguese).next(), QString::fromUtf8("Próxima dica"));
}

TEST(RecordingHUDPromptTest, OnlyTheFourBuiltInAssistantsHaveOne)
{
    using Kind = BuiltInExpressionAgentKind;
    const auto agentOf = [](const QUuid& id, bool builtIn) {
        ExpressionAgent agent;
        agent.id = id;
        agent.isBuiltIn = builtIn;
        return std::optional<ExpressionAgent>(agent);
    };
    const auto builtIn = [&](Kind kind) { return agentOf(built_in_expression_agent_kind::id(kind), true); };
    EXPECT_EQ(builtInRecordingHUDPrompt(builtIn(Kind::messagePolish), InterfaceLanguage::japanese), QString::fromUtf8("推敲"));
    EXPECT_EQ(builtInRecordingHUDPrompt(builtIn(Kind::voiceWorkflow), InterfaceLanguage::spanish), "Comandos de voz");
    EXPECT_EQ(builtInRecordingHUDPrompt(builtIn(Kind::voiceWorkflow), InterfaceLanguage::portuguese), "Comandos de voz");
    EXPECT_EQ(builtInRecordingHUDPrompt(builtIn(Kind::crossLanguage), InterfaceLanguage::chinese), QString::fromUtf8("开始转译"));
    EXPECT_EQ(builtInRecordingHUDPrompt(builtIn(Kind::smartTranslate), InterfaceLanguage::german), "KI-Aktionen");
    EXPECT_EQ(builtInRecordingHUDPrompt(builtIn(Kind::smartReply), InterfaceLanguage::english), std::nullopt);
    EXPECT_EQ(builtInRecordingHUDPrompt(agentOf(QUuid::createUuid(), false), InterfaceLanguage::english), std::nullopt);
    // A custom assistant that carries a built-in identifier is still no built-in one.
    EXPECT_EQ(builtInRecordingHUDPrompt(agentOf(built_in_expression_agent_kind::id(Kind::messagePolish), false),
                  InterfaceLanguage::english),
        std::nullopt);
    EXPECT_EQ(builtInRecordingHUDPrompt(std::nullopt, InterfaceLanguage::english), std::nullopt);
}

} // namespace
} // namespace venkal
