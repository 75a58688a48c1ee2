#include "app/hub/scoped_user_data_reload.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace venkal {
namespace {

using namespace scoped_user_data_reload;

ExpressionWorkspace workspaceWith(bool completed, bool dismissed, bool inProgress)
{
    ExpressionWorkspace workspace;
    workspace.hasCompletedOnboarding = completed;
    workspace.hasDismissedOnboarding = dismissed;
    if (inProgress)
        workspace.onboardingProgress = ExpressionWorkspace::OnboardingProgress { .stepRawValue = 3 };
    return workspace;
}

TEST(ScopedUserDataReloadTest, OnboardingDecisionReachesAWorkspaceThatHasNone)
{
    struct Row {
        const char* name;
        ExpressionWorkspace loaded;
        std::optional<ExpressionWorkspace> previous;
        bool completed;
        bool dismissed;
        bool keepsProgress;
    };
    const std::vector<Row> rows {
        { "no previous workspace", workspaceWith(false, false, true), std::nullopt, false, false, true },
        { "previous completed", workspaceWith(false, false, true), workspaceWith(true, false, false), true, false,
            false },
        { "previous dismissed", workspaceWith(false, false, true), workspaceWith(false, true, false), false, true,
            false },
        { "completed wins over dismissed", workspaceWith(false, false, false), workspaceWith(true, true, false), true,
            false, false },
        { "previous undecided", workspaceWith(false, false, true), workspaceWith(false, false, true), false, false,
            true },
        { "loaded already completed", workspaceWith(true, false, true), workspaceWith(false, true, false), true, false,
            true },
        { "loaded already dismissed", workspaceWith(false, true, true), workspaceWith(true, false, false), false, true,
            true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ExpressionWorkspace result = carryingOverOnboardingDecision(row.loaded, row.previous);
        EXPECT_EQ(result.hasCompletedOnboarding, row.completed);
        EXPECT_EQ(result.hasDismissedOnboarding, row.dismissed);
        EXPECT_EQ(result.onboardingProgress.has_value(), row.keepsProgress);
        // Nothing else of the new account's workspace is taken from the old one.
        ExpressionWorkspace rest = result;
        rest.hasCompletedOnboarding = row.loaded.hasCompletedOnboarding;
        rest.hasDismissedOnboarding = row.loaded.hasDismissedOnboarding;
        rest.onboardingProgress = row.loaded.onboardingProgress;
        EXPECT_EQ(rest, row.loaded);
    }
}

PersonalDictionaryEntry term(const QString& preferred, PersonalDictionaryEntrySource source)
{
    return PersonalDictionaryEntry { QUuid::createUuid(), preferred, {}, source };
}

QStringList spellings(const QList<PersonalDictionaryEntry>& entries)
{
    QStringList result;
    for (const PersonalDictionaryEntry& entry : entries)
        result << entry.preferred;
    return result;
}

TEST(ScopedUserDataReloadTest, DictionaryPutsManualTermsFirstEachGroupByCaseInsensitiveSpelling)
{
    const auto manual = PersonalDictionaryEntrySource::manual;
    const auto learned = PersonalDictionaryEntrySource::correctionMemory;
    const QList<PersonalDictionaryEntry> entries { term("zeta", learned), term("banana", manual),
        term("Alpha", learned), term("apple", manual), term("Cherry", manual) };

    EXPECT_EQ(spellings(sortedPersonalDictionaryEntries(entries, QLocale(QLocale::English))),
        QStringList({ "apple", "banana", "Cherry", "Alpha", "zeta" }));
}

TEST(ScopedUserDataReloadTest, DictionaryOrderFollowsTheLocaleAndKeepsTiesInPlace)
{
    const auto manual = PersonalDictionaryEntrySource::manual;
    // By code points "Ölfarbe" would follow "Zebra"; in German it sorts with the O's.
    EXPECT_EQ(spellings(sortedPersonalDictionaryEntries(
                  { term("Zebra", manual), term("Ölfarbe", manual), term("Nadel", manual) }, QLocale(QLocale::German))),
        QStringList({ "Nadel", "Ölfarbe", "Zebra" }));

    const PersonalDictionaryEntry upper = term("Venkal", manual);
    const PersonalDictionaryEntry lower = term("venkal", manual);
    const QList<PersonalDictionaryEntry> sorted
        = sortedPersonalDictionaryEntries({ upper, lower }, QLocale(QLocale::English));
    ASSERT_EQ(sorted.size(), 2);
    EXPECT_EQ(sorted[0].id, upper.id);
    EXPECT_EQ(sorted[1].id, lower.id);
}

TEST(ScopedUserDataReloadTest, AnAlreadySortedDictionaryComesBackUnchanged)
{
    const QList<PersonalDictionaryEntry> entries { term("apple", PersonalDictionaryEntrySource::manual),
        term("Banana", PersonalDictionaryEntrySource::manual),
        term("apple", PersonalDictionaryEntrySource::correctionMemory) };
    EXPECT_EQ(sortedPersonalDictionaryEntries(entries, QLocale(QLocale::English)), entries);
}

RetainedInputEntry timedEntry(
    std::optional<int> version, double total, std::optional<double> terminal, double recording)
{
    RetainedInputEntry entry;
    entry.pipelineTiming = RetainedInputEntry::PipelineTiming { version, total, terminal };
    entry.recordingDurationSeconds = recording;
    return entry;
}

TEST(ScopedUserDataReloadTest, ObservedSecondsNeedAVersionFiveTimingAndUsableDurations)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        RetainedInputEntry entry;
        std::optional<double> expected;
    };
    const std::vector<Row> rows {
        { "insertion mark", timedEntry(5, 9, 2.5, 4), 6.5 },
        { "whole run without the mark", timedEntry(5, 9, std::nullopt, 4), 13 },
        { "zero durations", timedEntry(5, 0, 0.0, 0), 0 },
        { "no timing", RetainedInputEntry {}, std::nullopt },
        { "version 4", timedEntry(4, 9, 2.5, 4), std::nullopt },
        { "no version", timedEntry(std::nullopt, 9, 2.5, 4), std::nullopt },
        { "negative recording", timedEntry(5, 9, 2.5, -1), std::nullopt },
        { "infinite recording", timedEntry(5, 9, 2.5, infinity), std::nullopt },
        { "unknown recording", timedEntry(5, 9, 2.5, nan), std::nullopt },
        { "negative mark does not fall back", timedEntry(5, 9, -0.5, 4), std::nullopt },
        { "infinite mark", timedEntry(5, 9, infinity, 4), std::nullopt },
        { "negative whole run", timedEntry(5, -3, std::nullopt, 4), std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(retainedInputObservedSeconds(row.entry), row.expected);
    }
}

HomeSavingsV1::TextSize fakeSize(const QString& text)
{
    // Distinct enough to tell the transcript from the output.
    return HomeSavingsV1::TextSize { static_cast<int>(text.size()), static_cast<int>(text.count(QLatin1Char('x'))) };
}

TEST(ScopedUserDataReloadTest, OnlyDictationAndVoiceTranslationOfTheBuiltInsAreImported)
{
    ExpressionWorkspace workspace = ExpressionWorkspace::defaultWorkspace();
    const QUuid dictation = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::messagePolish);
    const QUuid translation = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::crossLanguage);
    const QUuid smartActions = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::smartTranslate);
    ExpressionAgent custom;
    custom.id = QUuid::createUuid();
    custom.isBuiltIn = false;
    workspace.agents.append(custom);

    const auto entry = [](std::optional<QUuid> agentID, const QString& transcript, const QString& output) {
        RetainedInputEntry result = timedEntry(5, 2, std::nullopt, 1);
        result.id = QUuid::createUuid();
        result.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        result.agentID = agentID;
        result.transcript = transcript;
        result.outputText = output;
        return result;
    };
    const QList<RetainedInputEntry> entries {
        entry(translation, "xx hola", "hello"),
        entry(std::nullopt, "no assistant", "-"),
        entry(custom.id, "custom", "-"),
        entry(smartActions, "smart actions", "-"),
        entry(QUuid::createUuid(), "unknown assistant", "-"),
        entry(dictation, "x raw", "fine words"),
    };

    const QList<HomeSavingsV1::Observation> observations = retainedInputObservations(entries, workspace, fakeSize);

    ASSERT_EQ(observations.size(), 2);
    const HomeSavingsV1::Observation expectedTranslation {
        .id = entries[0].id,
        .completedAt = entries[0].createdAt,
        .feature = HomeTimeSavingsFeature::voiceTranslation,
        .task = HomeTimeSavingsTask::translation,
        .input = { 7, 2 },
        .output = { 5, 0 },
        .observedSeconds = 3,
        .requiresConfirmation = false,
    };
    EXPECT_EQ(observations[0], expectedTranslation);
    EXPECT_EQ(observations[1].id, entries[5].id);
    EXPECT_EQ(observations[1].feature, HomeTimeSavingsFeature::aiDictation);
    EXPECT_EQ(observations[1].task, HomeTimeSavingsTask::dictation);
    EXPECT_EQ(observations[1].input, (HomeSavingsV1::TextSize { 5, 1 }));
    EXPECT_EQ(observations[1].output, (HomeSavingsV1::TextSize { 10, 0 }));
}

TEST(ScopedUserDataReloadTest, AnAssistantWithABuiltInIdentifierThatIsNotBuiltInIsNotImported)
{
    ExpressionWorkspace workspace = ExpressionWorkspace::defaultWorkspace();
    const QUuid dictation = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::messagePolish);
    for (ExpressionAgent& agent : workspace.agents)
        if (agent.id == dictation)
            agent.isBuiltIn = false;
    RetainedInputEntry entry;
    entry.agentID = dictation;

    EXPECT_TRUE(retainedInputObservations({ entry }, workspace, fakeSize).isEmpty());
}

ExpressionHistoryEntry storedEntry(const QByteArray& json)
{
    const JsonResult<ExpressionHistoryEntry> decoded
        = ExpressionHistoryEntry::decode(QJsonDocument::fromJson(json).object());
    EXPECT_TRUE(decoded.hasValue());
    return decoded.hasValue() ? *decoded : ExpressionHistoryEntry {};
}

TEST(ScopedUserDataReloadTest, RetainedInputFieldsAreReadFromTheStoredEntry)
{
    const ExpressionHistoryEntry stored = storedEntry(R"({
        "id": "5A0F0C3E-1111-4222-8333-944455556666",
        "createdAt": 700000000,
        "agentID": "A1E00002-4D2B-4A00-9000-000000000002",
        "transcript": "hola",
        "outputText": "hello",
        "agentName": "Voice Translation",
        "recordingDurationSeconds": 1.5,
        "characterCount": 1,
        "pipelineTiming": {"measurementVersion": 5, "totalDurationSeconds": 2.25,
                           "client": {"insertionTerminalOffsetSeconds": 0.75}}
    })");

    const RetainedInputEntry entry = RetainedInputEntry::fromHistoryEntry(stored);

    EXPECT_EQ(entry.id, stored.id);
    EXPECT_EQ(entry.createdAt, stored.createdAt);
    EXPECT_EQ(entry.agentID, built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::crossLanguage));
    EXPECT_EQ(entry.transcript, QStringLiteral("hola"));
    EXPECT_EQ(entry.outputText, QStringLiteral("hello"));
    EXPECT_EQ(entry.recordingDurationSeconds, 1.5);
    EXPECT_EQ(entry.pipelineTiming, (RetainedInputEntry::PipelineTiming { 5, 2.25, 0.75 }));
    EXPECT_EQ(retainedInputObservedSeconds(entry), 2.25);
}

TEST(ScopedUserDataReloadTest, AnEntryWithoutARunTimingObservesNoSeconds)
{
    const ExpressionHistoryEntry stored = storedEntry(R"({
        "id": "5A0F0C3E-1111-4222-8333-944455556666",
        "createdAt": 700000000,
        "transcript": "hola",
        "outputText": "hello",
        "agentName": "Voice Translation",
        "recordingDurationSeconds": 1.5,
        "characterCount": 1
    })");

    const RetainedInputEntry entry = RetainedInputEntry::fromHistoryEntry(stored);

    EXPECT_FALSE(entry.agentID);
    EXPECT_EQ(entry.recordingDurationSeconds, 1.5);
    EXPECT_FALSE(entry.pipelineTiming);
    EXPECT_FALSE(retainedInputObservedSeconds(entry));
}

} // namespace
} // namespace venkal
