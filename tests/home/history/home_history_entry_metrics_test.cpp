#include "home/history/home_history_entry_metrics.h"

#include <QJsonDocument>
#include <QLocale>

#include <gtest/gtest.h>

namespace venkal {
namespace {

ExpressionHistoryEntry entryWith(const char* json)
{
    ExpressionHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.createdAt = QDateTime::currentDateTimeUtc();
    // The fields given over an entry's stored form, read as a load reads them.
    QJsonObject stored = entry.toJson();
    const QJsonObject fields = QJsonDocument::fromJson(json).object();
    for (auto field = fields.begin(); field != fields.end(); ++field)
        stored.insert(field.key(), field.value());
    const JsonResult<ExpressionHistoryEntry> read = ExpressionHistoryEntry::decode(stored);
    EXPECT_TRUE(read.hasValue()) << json;
    return read.hasValue() ? *read : entry;
}

QStringList items(const QString& text)
{
    return text.split(QStringLiteral(" · "));
}

TEST(HomeHistoryEntryMetrics, DurationsAndCountsUseTheFixedLocaleNotTheSystemOne)
{
    const QLocale system;
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(homeHistoryDurationLabel(1.5, InterfaceLanguage::english), QStringLiteral("1.50 s"));
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(homeHistoryDurationLabel(1.5, InterfaceLanguage::german), QStringLiteral("1,50 s"));
    QLocale::setDefault(system);
    EXPECT_EQ(homeHistoryDurationLabel(-3, InterfaceLanguage::english), QStringLiteral("0.00 s"));
    EXPECT_EQ(homeHistoryDurationLabel(std::nan(""), InterfaceLanguage::english), QStringLiteral("0.00 s"));
    EXPECT_EQ(homeHistoryFormattedNumber(12345, InterfaceLanguage::english), QStringLiteral("12,345"));
    EXPECT_EQ(homeHistoryFormattedNumber(12345, InterfaceLanguage::german), QStringLiteral("12.345"));
    EXPECT_EQ(homeHistoryLocale(InterfaceLanguage::portuguese).name(), QStringLiteral("pt_PT"));
}

// Outside the internal test UI the line is the count alone, whatever the entry holds; inside
// it an entry without any record is still the count alone.
TEST(HomeHistoryEntryMetrics, TheCountAloneUnlessTheInternalTestUIIsOn)
{
    const ExpressionHistoryEntry rich = entryWith(R"({"characterCount": 12,
        "expressionPolishQualityAttribution": {"deliveredTier": "l1", "l1Outcome": "accepted"},
        "pipelineTiming": {"totalDurationSeconds": 1.5}})");
    EXPECT_EQ(homeHistoryInputMetrics(rich, InterfaceLanguage::english, false), QStringLiteral("12 words"));
    EXPECT_EQ(homeHistoryInputMetrics(rich, InterfaceLanguage::chinese, false), QStringLiteral("12 字"));
    const ExpressionHistoryEntry bare = entryWith(R"({"characterCount": 1200})");
    EXPECT_EQ(homeHistoryInputMetrics(bare, InterfaceLanguage::german, true), QStringLiteral("1.200 Wörter"));
}

TEST(HomeHistoryEntryMetrics, AFullRecordListsEveryItemInOrder)
{
    const ExpressionHistoryEntry entry = entryWith(R"({"characterCount": 7,
        "expressionPolishQualityAttribution": {"deliveredTier": "l1", "l1Outcome": "accepted",
            "cloudSTTProvider": "deepgram", "cloudSTTModel": "nova-3", "l1Model": "gpt-x", "fallbackReason": "none"},
        "pipelineTiming": {"totalDurationSeconds": 2.5, "cloudSTTProvider": "other",
            "transcription": {"modelName": "local", "durationSeconds": 9},
            "client": {"audioPrepareDoneOffsetSeconds": 0.1, "uploadStartedOffsetSeconds": 0.25,
                "tokenWaitDurationSeconds": 3600, "runtimePreparationWaitDurationSeconds": 4000,
                "anonymousPreparationDurationSeconds": -1, "authorityPreparationDurationSeconds": 0.02,
                "responseReceivedOffsetSeconds": 1.25, "responseDecodedOffsetSeconds": 1.3,
                "deliveryGateDoneOffsetSeconds": 1.4, "insertionTerminalOffsetSeconds": 1.45,
                "authorityPreparationOutcome": "failed", "anonymousPreparationOutcome": "bogus"},
            "server": {"sttMilliseconds": 400, "generationMilliseconds": 650, "serverTotalMilliseconds": 1100,
                "admissionMode": "joined"}},
        "audioProcessingDuration": {"originalSeconds": 12.4, "processedSeconds": 9.8}})");
    EXPECT_EQ(items(homeHistoryInputMetrics(entry, InterfaceLanguage::english, true)),
        (QStringList { "7 words", "ASR + cleanup", "ASR: deepgram", "nova-3", "LLM: gpt-x", "none", "Total: 2.50 s",
            "ASR: 0.40 s", "LLM: 0.65 s", "Prepare: 0.10 s", "Pre-upload: 0.15 s", "Token wait: 3600.00 s",
            "Runtime preparation: Unknown", "Latest guest preparation: Unknown",
            "Latest authority preparation: 0.02 s", "Request RTT: 1.00 s", "Response decode: 0.05 s",
            "Delivery: 0.05 s", "Server total: 1.10 s", "Latest authority result: Failed", "Admission: joined",
            "Audio 12.4→9.8s" }));
}

TEST(HomeHistoryEntryMetrics, RoutesProvidersAndMissingTimingParts)
{
    struct Case {
        const char* name;
        const char* json;
        QStringList expected;
    };
    const QList<Case> cases {
        { "no client and no server: all ten phases unknown; the snapshot's own steps stand in",
            R"({"characterCount": 1, "pipelineTiming": {"totalDurationSeconds": 1, "cloudSTTProvider": "p",
                "rewrite": {"modelName": "m", "durationSeconds": 0.5}}})",
            { "1 words", "ASR: p", "Total: 1.00 s", "LLM: 0.50 s", "Prepare: Unknown", "Pre-upload: Unknown",
                "Token wait: Unknown", "Runtime preparation: Unknown", "Latest guest preparation: Unknown",
                "Latest authority preparation: Unknown", "Request RTT: Unknown", "Response decode: Unknown",
                "Delivery: Unknown", "Server total: Unknown" } },
        { "an upload before preparation ended and a negative preparation",
            R"({"characterCount": 1, "pipelineTiming": {"totalDurationSeconds": 1,
                "client": {"audioPrepareDoneOffsetSeconds": -0.5, "uploadStartedOffsetSeconds": 0.2}}})",
            { "1 words", "Total: 1.00 s", "Prepare: Unknown", "Pre-upload: Unknown", "Token wait: Unknown",
                "Runtime preparation: Unknown", "Latest guest preparation: Unknown",
                "Latest authority preparation: Unknown", "Request RTT: Unknown", "Response decode: Unknown",
                "Delivery: Unknown", "Server total: Unknown" } },
        { "asr with accepted is no route; not_run hides the model",
            R"({"characterCount": 2, "expressionPolishQualityAttribution": {"deliveredTier": "asr",
                "l1Outcome": "accepted", "l1Model": "gpt-x"}})",
            { "2 words", "Processing route unavailable", "LLM: gpt-x" } },
        { "not_run hides the model", R"({"characterCount": 2, "expressionPolishQualityAttribution":
                {"deliveredTier": "asr", "l1Outcome": "not_run", "l1Model": "gpt-x"}})",
            { "2 words", "ASR only (no cleanup)" } },
        { "l1 without outcome", R"({"characterCount": 2, "expressionPolishQualityAttribution": {"deliveredTier": "l1"}})",
            { "2 words", "Processing route unavailable" } },
        { "l0 fallback", R"({"characterCount": 2, "expressionPolishQualityAttribution":
                {"deliveredTier": "l0", "l1Outcome": "fallback_l0"}})",
            { "2 words", "Cleanup fallback: original transcript" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(items(homeHistoryInputMetrics(entryWith(c.json), InterfaceLanguage::english, true)), c.expected);
    }
}

TEST(HomeHistoryEntryMetrics, LabelsFollowTheInterfaceLanguage)
{
    const ExpressionHistoryEntry entry = entryWith(R"({"characterCount": 3,
        "pipelineTiming": {"totalDurationSeconds": 1.5, "client": {"authorityPreparationOutcome": "cancelled"}}})");
    const QStringList german = items(homeHistoryInputMetrics(entry, InterfaceLanguage::german, true));
    EXPECT_EQ(german.mid(0, 3), (QStringList { "3 Wörter", "Gesamt: 1,50 s", "Vorbereitung: Unbekannt" }));
    EXPECT_EQ(german.last(), QStringLiteral("Letztes Autorisierungsergebnis: Abgebrochen"));
    const QStringList chinese = items(homeHistoryInputMetrics(entry, InterfaceLanguage::chinese, true));
    EXPECT_EQ(chinese.mid(0, 3), (QStringList { "3 字", "总耗时: 1.50 s", "准备: 未记录" }));
}

} // namespace
} // namespace venkal
