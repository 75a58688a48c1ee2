#include "home/history/home_history_samples.h"

#include "app/recording/pipeline_timing_json.h"
#include "app/settings/translation_target_language.h"

#include <QJsonObject>

namespace venkal::home_history_samples {

namespace {

const QUuid kCustomAgent { QStringLiteral("5C0FFEE0-1D2E-4F00-8000-00000000C0DE") };

PipelineTimingSnapshot sampleTiming(int index)
{
    QJsonObject client { { "audioPrepareDoneOffsetSeconds", 0.12 }, { "uploadStartedOffsetSeconds", 0.2 },
        { "responseReceivedOffsetSeconds", 1.31 + 0.01 * (index % 7) }, { "responseDecodedOffsetSeconds", 1.34 },
        { "deliveryGateDoneOffsetSeconds", 1.36 }, { "insertionTerminalOffsetSeconds", 1.52 },
        { "tokenWaitDurationSeconds", 0.03 }, { "runtimePreparationWaitDurationSeconds", 0.0 },
        { "anonymousPreparationDurationSeconds", 0.08 }, { "authorityPreparationDurationSeconds", 0.11 },
        { "authorityPreparationOutcome", "available" } };
    QJsonObject server { { "serverTotalMilliseconds", 1040 }, { "sttMilliseconds", 610 }, { "generationMilliseconds", 380 },
        { "admissionMode", "standard" } };
    const QJsonObject stored { { "measurementVersion", 5 }, { "totalDurationSeconds", 1.62 },
        { "cloudSTTProvider", "elevenLabs" }, { "client", client }, { "server", server } };
    return decodePipelineTiming(stored).value();
}

} // namespace

HomeHistoryList list(int entryCount, int activityCount, const QDateTime& newest, InterfaceLanguage language)
{
    static const struct {
        QUuid agent;
        const char* name;
        const char* output;
        const char* target;
    } kinds[] = {
        { QUuid(QStringLiteral("A1E00001-4D2B-4A00-9000-000000000001")), "AI Dictation",
            "Let's move the design review to Thursday afternoon so the whole team can join, and I'll send the notes "
            "right after.",
            nullptr },
        { QUuid(QStringLiteral("A1E00002-4D2B-4A00-9000-000000000002")), "Voice Translation",
            "¿Podemos revisar el presupuesto del trimestre antes del viernes?", "spanish" },
        { QUuid(QStringLiteral("A1E00004-4D2B-4A00-9000-000000000004")), "Smart Actions",
            "Summary: the vendor agreed to ship the replacement parts next week at no extra cost.", nullptr },
        { kCustomAgent, "Standup <notes>", "Yesterday: fixed the login bug. Today: review the onboarding copy.", nullptr },
    };
    HomeHistoryList list;
    list.language = language;
    list.agentIDs = HomeHistoryAgentIDs::builtIn();
    list.showsInternalTestUI = true;
    list.onViewAll = [](HomeHistoryCategory) {};
    list.onFixWord = [](const QUuid&, const QString&, const QString&) {
        return HistoryWordCorrectionResult { HistoryWordCorrectionResult::Kind::saved, {} };
    };
    for (int i = 0; i < entryCount; ++i) {
        const auto& kind = kinds[i % 4];
        ExpressionHistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.createdAt = newest.addSecs(-60 * (2 * i + 1));
        entry.agentID = kind.agent;
        entry.agentName = QString::fromUtf8(kind.name);
        entry.outputText = QString::fromUtf8(kind.output);
        entry.transcript = QStringLiteral("can we review the quarter's budget before friday");
        entry.characterCount = 12 + i % 40;
        entry.flowKind = AgentFlowKind::input;
        if (kind.target)
            entry.translationTargetLanguage = fromRawValue<TranslationTargetLanguage>(QString::fromLatin1(kind.target));
        ExpressionPolishQualityAttribution attribution;
        attribution.deliveredTier = QStringLiteral("l1");
        attribution.l1Outcome = QStringLiteral("accepted");
        attribution.cloudSTTProvider = QStringLiteral("elevenLabs");
        attribution.cloudSTTModel = QStringLiteral("scribe_v1");
        attribution.l1Model = QStringLiteral("gpt-4.1-mini");
        entry.expressionPolishQualityAttribution = attribution;
        entry.pipelineTiming = sampleTiming(i);
        list.inputEntries.append(entry);
    }
    static const struct {
        std::optional<HomeWorkflowDestination> destination;
        const char* topic;
        VoiceWorkflowIntentCategory intent;
    } runs[] = {
        { HomeWorkflowDestination::todoist, "Call the plumber about the leak", VoiceWorkflowIntentCategory::task },
        { HomeWorkflowDestination::gmail, "Reply to Maria about the offsite dates", VoiceWorkflowIntentCategory::emailDraft },
        { HomeWorkflowDestination::googleCalendar, "Dentist appointment", VoiceWorkflowIntentCategory::other },
        { HomeWorkflowDestination::obsidian, "Ideas for the spring campaign", VoiceWorkflowIntentCategory::note },
        { std::nullopt, "Book a table for four", VoiceWorkflowIntentCategory::other },
    };
    for (int i = 0; i < activityCount; ++i) {
        const auto& run = runs[i % 5];
        HomeWorkflowActivity activity;
        activity.id = QUuid::createUuid();
        activity.completedAt = newest.addSecs(-60 * (2 * i));
        activity.agentID = QUuid(QStringLiteral("A1E00005-4D2B-4A00-9000-000000000005"));
        activity.intentCategory = run.intent;
        activity.destination = run.destination;
        activity.outcomePreview = QString::fromUtf8(run.topic);
        list.workflowActivity.recentActivities.append(activity);
    }
    return list;
}

} // namespace venkal::home_history_samples
