// The AI dictation route's own work around one request, with 240 history entries and 2,000
// dictionary entries: everything before the upload (request plan, context from the history,
// protected terms and the user profile from the dictionary; target under 3 ms) and everything
// after the answer (checks, decision, timing, analytics, result; target under 1 ms). The
// upload itself is a scripted answer; each part is timed from inside the route.
#include "account/admission/broker/admission_clock.h"
#include "audio/capture/wav_file_writer.h"
#include "bench/bench_status.h"
#include "diagnostics/voice_asr_route_decision.h"
#include "dictation/polish/request/expression_polish_context_policy.h"
#include "dictation/polish/request/personal_terms_selected_event.h"
#include "dictation/routes/dictation_routes_host.h"
#include "dictation/routes/expression_polish_v2_route.h"
#include "dictation/routes/recording_request_context.h"
#include "dictation/routes/smart_text_clients.h"
#include "insertion/injector/voice_source_context_snapshot.h"
#include "learning/dictionary/personal_term_selector.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

namespace {

using namespace venkal;

// The hub as the route reads it, with the workspace's history and dictionary in memory.
class RouteBenchHost final : public DictationRoutesHost {
public:
    QList<ExpressionHistoryEntry> history;
    QList<PersonalDictionaryEntry> dictionary;
    QElapsedTimer clock;
    qint64 uploadStartedNanoseconds = 0;
    qint64 answeredNanoseconds = 0;
    FirebaseExpressionPolishV2Result answer;

    std::optional<RouteAgentFacts> expressionAgent(const QUuid&) const override { return std::nullopt; }
    std::optional<TranslationTargetLanguage> preferredAgentOutputLanguage() const override { return std::nullopt; }
    TranslationTargetLanguage workspaceTranslationTargetLanguage() const override
    {
        return TranslationTargetLanguage::english;
    }
    TranslationTargetLanguage crossLanguageTargetLanguage(const RouteAgentFacts&) const override
    {
        return TranslationTargetLanguage::english;
    }
    InterfaceLanguage interfaceLanguage() const override { return InterfaceLanguage::english; }
    QString processingStatusMessage(const VoiceCaptureOperation&, const std::optional<QUuid>&) const override
    {
        return {};
    }
    void setStatusMessage(const QString&) override { }
    QString localizedText(const QString& english, const QString&) const override { return english; }
    QCoro::Task<Result<QString, VoiceRouteError>> currentIDToken() override { co_return QStringLiteral("token"); }
    QCoro::Task<Result<QString, VoiceRouteError>> refreshRejectedIDToken(QString) override { co_return QStringLiteral("token"); }
    std::optional<VoiceRouteError> professionalAssistantAvailabilityError(const RouteAgentFacts&) const override
    {
        return std::nullopt;
    }
    Result<std::optional<QJsonObject>, VoiceRouteError> officialParameters(
        const QUuid&, const std::optional<QString>&) override
    {
        return std::optional<QJsonObject>();
    }
    QString protectLeadingRewriteTermsIfNeeded(
        const QString& text, const QString&, std::optional<TranslationTargetLanguage>) const override
    {
        return text;
    }
    std::optional<QString> customReplyPrompt(const RouteAgentFacts&, int) const override { return std::nullopt; }
    std::optional<QString> customTranslatePrompt(const RouteAgentFacts&, int) const override { return std::nullopt; }
    std::optional<QString> customVoiceTranslationPrompt(const RouteAgentFacts&) const override { return std::nullopt; }
    std::shared_ptr<FirebaseSmartReplyService> smartReplyService() override { return nullptr; }
    std::shared_ptr<FirebaseSmartTranslateService> smartTranslateService() override { return nullptr; }
    std::shared_ptr<FirebaseProAssistantQueryService> proAssistantQueryService() override { return nullptr; }

    bool isInternalTestMode() const override { return false; }
    FirebaseCloudSTTProviderOverride debugCloudSTTProviderOverride() const override
    {
        return FirebaseCloudSTTProviderOverride::automatic;
    }
    ExpressionInputLanguage workspaceInputLanguage() const override { return ExpressionInputLanguage::automatic; }
    std::optional<QString> profileContextJSON() const override { return QStringLiteral("{\"identity\":\"Engineer\"}"); }
    QString customPolishPrompt(const RouteAgentFacts&, int) const override { return {}; }
    std::optional<FirebaseExpressionPolishContext> expressionPolishV2Context(
        const VoiceDeliveryContext& delivery, const std::optional<RouteAgentFacts>&, bool requiresKnown) override
    {
        ExpressionPolishContextInputs inputs;
        inputs.profileIdentity = QStringLiteral("Engineer at a small studio");
        inputs.contextSharingEnabled = true;
        for (const auto& entry : history)
            inputs.history.append(ExpressionPolishHistoryItem::from(entry));
        inputs.now = now();
        return ExpressionPolishContextBuilder::context(delivery, requiresKnown, inputs);
    }
    QStringList expressionPolishV2ProtectedTerms(ExpressionInputLanguage language, int limit) override
    {
        RecordingRequestContext::ProtectedTermSources sources;
        sources.entries = dictionary;
        sources.now = [this] { return now(); };
        sources.applyingUsage = [](const QList<PersonalDictionaryEntry>& entries) { return entries; };
        sources.select = [](const QList<PersonalDictionaryEntry>& entries, const PersonalTermSelectionContext& context,
                             int limit) { return PersonalTermSelector().select(entries, {}, context, limit); };
        sources.logSelected = [this](const QStringList& terms, ExpressionInputLanguage inputLanguage, const QDateTime& at) {
            benchmark::DoNotOptimize(PersonalTermsSelectedEvent::undatedParameters(terms, dictionary, inputLanguage, at));
        };
        return RecordingRequestContext::expressionPolishV2ProtectedTerms(sources, language, std::nullopt, limit);
    }
    QList<PersonalDictionaryEntry> personalDictionaryEntries() const override { return dictionary; }
    bool usesInlineDictationAdmission(const RecordingSession&) const override { return true; }
    std::shared_ptr<VoicePreparationDiagnostics> recordingPreparationDiagnostics(const QUuid&) override
    {
        return nullptr;
    }
    QCoro::Task<Result<RecordingToken, VoiceRouteError>> recordingIDToken(
        const RecordingSession&, CancellationToken) override
    {
        co_return RecordingToken { QStringLiteral("token"), 1 };
    }
    QUuid agentAccountGeneration() const override { return m_generation; }
    AgentRuntimeAdmission* agentRuntimeAdmission() override { return nullptr; }
    RuntimeAdmissionLifecycle* runtimeAdmissionLifecycle(const QUuid&) override { return nullptr; }
    std::shared_ptr<AdmissionClock> admissionClock() const override { return AdmissionClock::system(); }
    QString expressionPolishAudioV2URL() const override { return {}; }
    QCoro::Task<FirebaseExpressionPolishV2Service::PolishResult> polishAudio(FirebaseExpressionPolishV2Request) override
    {
        uploadStartedNanoseconds = clock.nsecsElapsed();
        const auto scripted = answer;
        answeredNanoseconds = clock.nsecsElapsed();
        co_return scripted;
    }
    std::optional<VoiceProcessingCancellationSource> cancellationSource(const QUuid&) const override
    {
        return std::nullopt;
    }
    void publishRouteDecision(const VoiceASRRouteDecision& decision) override { benchmark::DoNotOptimize(decision); }
    bool localLivePreviewEnabled() const override { return false; }
    void rememberLivePreviewLanguage(const QString&) override { }
    QDateTime now() const override { return m_now; }
    bool reserveRouteDecision(const QUuid&) override { return true; }
    QCoro::Task<ExpressionPolishAudioService::AudioResult> expressionPolishAudio(ExpressionPolishAudioRequest) override
    {
        co_return Unexpected(ExpressionPolishAudioFailure {});
    }
    std::shared_ptr<FirebaseCrossLanguageAudioService> crossLanguageAudioService() override { return nullptr; }
    std::optional<FirebaseCrossLanguageContext> crossLanguageContext(const VoiceDeliveryContext&) override
    {
        return std::nullopt;
    }
    std::optional<FirebaseCrossLanguageUserProfile> crossLanguageUserProfile() override { return std::nullopt; }
    TranslationLearningCards* translationLearningCards() override { return nullptr; }

private:
    QUuid m_generation = QUuid::createUuid();
    QDateTime m_now = QDateTime::currentDateTimeUtc();
};

void fillRouteBenchHost(RouteBenchHost& host)
{
    const QDateTime now = host.now();
    for (int i = 0; i < 240; ++i) {
        ExpressionHistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.createdAt = now.addSecs(-30 * i);
        entry.outputText = QStringLiteral("Message number %1 about the quarterly plan.").arg(i);
        entry.agentID = ExpressionPolishSourceContextPolicy::builtInDictationAgentID();
        entry.flowKind = AgentFlowKind::input;
        entry.deliveryAppIdentifier = QStringLiteral("org.example.chat");
        entry.confirmedInsertion = true;
        host.history.append(entry);
    }
    for (int i = 0; i < 2000; ++i) {
        PersonalDictionaryEntry entry;
        entry.id = QUuid::createUuid();
        entry.preferred = QStringLiteral("Term%1").arg(i);
        entry.aliases = { QStringLiteral("term %1").arg(i), QStringLiteral("t-%1").arg(i) };
        host.dictionary.append(entry);
    }
    host.answer.transcript = QStringLiteral("message about the quarterly plan");
    host.answer.result = QStringLiteral("Message about the quarterly plan.");
    FirebaseExpressionPolishLanguageContract contract;
    contract.status = QStringLiteral("accepted");
    contract.deliveryEligible = true;
    contract.effectiveSourceLanguage = QStringLiteral("en");
    contract.effectiveOutputLanguage = QStringLiteral("en");
    host.answer.languageContract = contract;
    host.answer.promptVersion = QStringLiteral("older_prompt");
    host.answer.timingMS = FirebaseExpressionPolishV2Timing { 400, 300, 720, 3, 1, 2, 1 };
}

QCoro::Task<void> keepRouteBenchResult(
    QCoro::Task<ExpressionPolishV2Route::RouteResult> task, std::optional<ExpressionPolishV2Route::RouteResult>* out)
{
    *out = co_await task;
}

enum class RouteBenchPart { beforeUpload, afterAnswer };

void routeBench(benchmark::State& state, RouteBenchPart part)
{
    QTemporaryDir folder;
    const QString recording = folder.filePath(QStringLiteral("take.wav"));
    {
        QFile file(recording);
        if (!file.open(QIODevice::WriteOnly)) {
            venkal::bench::failCase("cannot write the recording");
            return;
        }
        file.write(WavFileWriter::header(16000, 1, 320000));
        file.write(QByteArray(320000, '\0'));
    }
    RouteBenchHost host;
    fillRouteBenchHost(host);
    CapturedAudioInput input;
    input.filePath = recording;
    input.session.id = QUuid::createUuid();
    input.session.operation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual);
    input.session.agentID = ExpressionPolishSourceContextPolicy::builtInDictationAgentID();
    VoiceDeliveryContext::ResultTimeExternal external;
    external.sourceContext = VoiceSourceContextSnapshot { QStringLiteral("org.example.chat"), QStringLiteral("Chat"),
        QStringLiteral("Team room"), false };
    input.session.deliveryContext = external;
    input.sessionStartedAt = host.now().addSecs(-10);
    // The analysis never runs long: the route does not wait for it anyway.
    const AudioQualityEstimateTask::Analysis noAnalysis
        = [](const QString&, const CancellationToken&) -> std::optional<FirebaseExpressionPolishAudioQualityEstimate> {
        return std::nullopt;
    };

    for (auto _ : state) {
        ExpressionPolishV2Route route(host, noAnalysis);
        std::optional<ExpressionPolishV2Route::RouteResult> result;
        host.clock.start();
        {
            auto keeping = keepRouteBenchResult(route.run(input, WritingStyle::casual, std::nullopt), &result);
            while (!result)
                QCoreApplication::processEvents();
        }
        const qint64 finished = host.clock.nsecsElapsed();
        if (!*result) {
            venkal::bench::failCase("the route failed");
            return;
        }
        const qint64 nanoseconds = part == RouteBenchPart::beforeUpload ? host.uploadStartedNanoseconds
                                                                        : finished - host.answeredNanoseconds;
        state.SetIterationTime(double(nanoseconds) / 1e9);
        QCoreApplication::processEvents();
    }
}
// A fixed count: the timed part is a small share of each iteration (the route's set-up, the
// recording, the event loop), and with manual time the library would run as many iterations as
// fill its minimum time with the timed part alone (tens of thousands at 17 µs, minutes of set-up).
BENCHMARK_CAPTURE(routeBench, before_upload, RouteBenchPart::beforeUpload)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(routeBench, after_answer, RouteBenchPart::afterAnswer)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
