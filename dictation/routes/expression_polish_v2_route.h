#pragma once

#include "app/settings/writing_style.h"
#include "app/polish/vocabulary/firebase_expression_polish_mode.h"
#include "dictation/polish/firebase_expression_polish_v2_service.h"
#include "dictation/polish/response/processed_captured_audio_result.h"
#include "dictation/routes/audio_quality_estimate_task.h"
#include "dictation/routes/captured_audio_input.h"
#include "dictation/routes/dictation_route_tables.h"
#include "dictation/routes/voice_route_error.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal {

class DictationRoutesHost;

// The AI dictation route: one recording becomes its transcript and polished text through the
// second-generation polish function. Runs on the GUI thread and keeps nothing beyond the call;
// the quality estimate it starts is never waited for, and the prepared-permit task it starts
// has always ended when the call returns. Every failure after the admission work began
// publishes one failure decision before it leaves.
class ExpressionPolishV2Route {
public:
    using RouteResult = Result<ProcessedCapturedAudioResult, VoiceRouteError>;

    static constexpr double kJoinDeadlineSeconds = 15;
    // A superseded join that fails at once would otherwise retry in a tight loop on the GUI
    // thread until the deadline.
    static constexpr double kJoinRetryPauseSeconds = 0.05;
    static constexpr double kPermitWaitBudgetSeconds = 0.025;
    static constexpr int kProtectedTermLimit = 20;
    static constexpr int kCustomPromptMaxCharacters = 800;
    // How long a recognition request may go without progress, and once its body has left, how
    // long its answer may take beyond the body's crossing of a slow uplink.
    static constexpr double kIdleTimeoutSeconds = 90;
    // An internal test run may shorten that time, so that a test meets it in seconds: taken only
    // in internal test mode and only as a whole number of milliseconds from 1 to the default.
    static constexpr const char* testIdleTimeoutVariable = "VENKAL_TEST_RECOGNITION_IDLE_TIMEOUT_MS";
    static double idleTimeoutSeconds(const std::optional<QString>& handed, bool internalTestMode);
    static inline const QString kEditorPromptVersion = QStringLiteral("venkal_l1_expression_editor_v3");

    // `analysis` replaces the quality analysis (tests hold it or count its runs).
    explicit ExpressionPolishV2Route(DictationRoutesHost& host, AudioQualityEstimateTask::Analysis analysis = {})
        : m_host(host), m_analysis(std::move(analysis))
    {
    }

    QCoro::Task<RouteResult> run(CapturedAudioInput input, WritingStyle style, std::optional<RouteAgentFacts> agent);

    // The request's polish mode: "lite" for an instruction, "auto" without an assistant or
    // with the built-in dictation assistant, else by the style.
    static FirebaseExpressionPolishMode polishMode(
        FirebaseExpressionPolishResultUsage usage, const std::optional<RouteAgentFacts>& agent, WritingStyle style);

    // The request an input would send before its waits (no token, permit, estimate or
    // deferred context yet). The dictation mode goes only with a request the backend can
    // admit inline: any other request carrying one is refused by the service.
    struct Plan {
        FirebaseExpressionPolishV2Request request;
        ExpressionInputLanguage preferredInputLanguage = ExpressionInputLanguage::automatic;
        bool defersContext = false;
    };
    Plan plan(const CapturedAudioInput& input, WritingStyle style, const std::optional<RouteAgentFacts>& agent) const;

    // The run's timings: version 5 with a stop uptime and client timing, else version 4.
    struct TimingInputs {
        QDateTime sessionStartedAt;
        QDateTime requestStartedAt;
        QDateTime resultReadyAt;
        std::optional<double> stopRequestedUptime;
        std::optional<PipelineClientTimingV5> clientTiming;
        double tokenReadyUptime = 0;
        double nowUptime = 0;
        bool internalTestMode = false;
    };
    static PipelineTimingSnapshot timingSnapshot(
        const FirebaseExpressionPolishV2Result& response, const TimingInputs& inputs);

private:
    DictationRoutesHost& m_host;
    AudioQualityEstimateTask::Analysis m_analysis;
};

} // namespace venkal
