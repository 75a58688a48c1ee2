#include "dictation/pipeline/voice_pipeline_driver.h"

#include "account/admission/values/runtime_admission_service_error.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "app/analytics/analytics_values.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/errors/caught_error.h"
#include "app/errors/localized_error_message.h"
#include "app/errors/reportable_error.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_workflow_operational_failure_kind.h"
#include "audio/devices/audio_input_device_selection.h"
#include "audio/devices/audio_input_device_switch_result.h"
#include "audio/recording/voice_input_failed_audio_retention.h"
#include "dictation/pipeline/failed_recording_store.h"
#include "dictation/pipeline/leftover_recording.h"
#include "dictation/pipeline/pipeline_timing_marks.h"
#include "dictation/pipeline/voice_input_service_route.h"
#include "dictation/pipeline/voice_pipeline_host.h"
#include "dictation/pipeline/voice_processing_failure_texts.h"
#include "dictation/pipeline/voice_success_accounting.h"
#include "dictation/recording/voice_processing_cancellation_owner.h"
#include "insertion/writeback/outcome/expression_polish_v2_delivery_gate.h"
#include "platform/system/files/plain_stored_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcVoicePipeline, "venkal.pipeline")

namespace venkal {

namespace {

using interface_language::localized;

constexpr auto kEditorExemptPromptVersion = "venkal_l1_expression_editor_v3";

// The run's values, kept from the stop to the last clean-up.
struct PipelineRunState {
    QUuid taskID;
    QDateTime stopRequestedAt;
    double stopRequestedUptime = 0;
    CancellationToken cancellation;
    RecordingSession session;
    std::optional<PendingDeliveryContext> contextTask;
    double recordingDuration = 0;
    QString filePath;
    QDateTime pipelineStartedAt;
    double recorderStoppedUptime = 0;
    double diagnosticsDoneUptime = 0;
    std::optional<VoiceInputAudioDiagnostics> diagnostics;
    std::optional<AudioInputDeviceInfo> recordedDevice;
    std::optional<AudioInputDeviceRestoreResult> restoreResult;
    std::optional<AudioBoundaryTrimResult> trim;
    // The words are in the account's History: only then may a kept recording of them go.
    bool accounted = false;
};

struct StagedFailure {
    VoicePipelineError error;
    VoiceCancelStage stage = VoiceCancelStage::preparing;
};

QString pipelineLocalPath(const QString& fileURLOrPath)
{
    const QUrl url(fileURLOrPath);
    return url.isLocalFile() ? url.toLocalFile() : fileURLOrPath;
}

// Every end of a run's recording: deleted, or kept (moved away already), what it was for goes
// with it.
void deleteRecordedFile(const QString& path)
{
    LeftoverRecording::remove(path);
}

void mergeParameters(AnalyticsParameters& into, const AnalyticsParameters& from)
{
    for (const auto& [key, value] : from)
        into.insert_or_assign(key, value);
}

AnalyticsValue textValue(const QString& text)
{
    return AnalyticsValue(text);
}

AnalyticsValue integerValue(qint64 value)
{
    return AnalyticsValue(value);
}

qint64 pipelineElapsedMilliseconds(const QDateTime& from, const QDateTime& to)
{
    const qint64 ms = from.msecsTo(to);
    return ms > 0 ? ms : 0;
}

double clampedOffset(double value)
{
    return value > 0 ? value : 0;
}

bool awaitsResultTimeDelivery(const RecordingSession& session)
{
    return session.deliveryRoute == VoiceWritebackDeliveryRoute::unifiedResultTime
        || session.deliveryContext.resultTimeExternal() != nullptr;
}

bool isStale(const VoicePipelineHost& host, const PipelineRunState& run)
{
    return run.cancellation.isCancelled() || host.voiceProcessingTaskID() != run.taskID;
}

// The exit clean-up: every exit after the delivery-context task was taken.
void finishPipelineRun(VoicePipelineHost& host, PipelineRunState& run)
{
    const bool cancelled = run.cancellation.isCancelled();
    if (run.contextTask && run.contextTask->cancel)
        run.contextTask->cancel();
    if (const std::optional<RecordingSession> pending = host.pendingVoiceDeliverySession(); pending && pending->id == run.session.id)
        host.setPendingVoiceDeliverySession(std::nullopt);
    host.finishRecordingRun(run.session, cancelled);
}

// The second clean-up, active once the file has been measured.
void releasePreparedCapture(VoicePipelineHost& host, PipelineRunState& run)
{
    if (run.trim)
        run.trim->cleanup();
    host.finishTrackedVoiceProcessingBusy(run.taskID);
    deleteRecordedFile(run.filePath);
}

AnalyticsParameters operationParameters(const RecordingSession& session)
{
    AnalyticsParameters parameters;
    parameters.insert_or_assign(QStringLiteral("operation"), textValue(VoicePipelineDriver::operationName(session.operation)));
    parameters.insert_or_assign(QStringLiteral("input_mode"), textValue(QStringLiteral("ai")));
    return parameters;
}

std::optional<QString> selectorName(const RecordingSession& session)
{
    if (!session.audioInputSelection)
        return std::nullopt;
    switch (session.audioInputSelection->reason) {
    case AudioInputDeviceSelectionReason::noUsableInputDevice: return QStringLiteral("noUsableInputDevice");
    case AudioInputDeviceSelectionReason::systemDefault: return QStringLiteral("systemDefault");
    case AudioInputDeviceSelectionReason::defaultUnavailableBestAvailable:
        return QStringLiteral("defaultUnavailableBestAvailable");
    case AudioInputDeviceSelectionReason::externalOverBuiltIn: return QStringLiteral("externalOverBuiltIn");
    case AudioInputDeviceSelectionReason::defaultHadBadHistory: return QStringLiteral("defaultHadBadHistory");
    }
    return std::nullopt;
}

enum class InputQualityClass { good, silent, lowSignal };

InputQualityClass inputQualityClass(const VoiceInputAudioDiagnostics& diagnostics)
{
    if (!diagnostics.normalizedPeak || !diagnostics.normalizedRMS)
        return InputQualityClass::good;
    const double peak = *diagnostics.normalizedPeak;
    const double rms = *diagnostics.normalizedRMS;
    if (peak <= 0.001 && rms <= 0.0001)
        return InputQualityClass::silent;
    if (peak <= 0.015 && rms <= 0.0025)
        return InputQualityClass::lowSignal;
    return InputQualityClass::good;
}

std::optional<AudioInputDeviceInfo> chooseRecordedDevice(const VoicePipelineHost& host, const RecordingSession& session)
{
    if (std::optional<AudioInputDeviceInfo> device = host.lastRecordedInputDevice())
        return device;
    if (!session.audioInputSelection)
        return std::nullopt;
    if (session.audioInputSwitch && session.audioInputSwitch->status == AudioInputDeviceSwitchResult::Status::switchFailed)
        return session.audioInputSelection->currentDefaultDevice;
    return session.audioInputSelection->selectedDevice;
}

// The service's refusal, as its code and status; none for every other failure.
std::optional<std::pair<QString, int>> serviceRefusal(const VoicePipelineError& error)
{
    const FirebaseBuiltinAgentServiceError* backend = error.backendError();
    if (!backend || backend->errorCase() != FirebaseBuiltinAgentServiceError::Case::serverError || !backend->server())
        return std::nullopt;
    const QString code
        = FirebaseBuiltinAgentServiceError::parseServerErrorCode(backend->server()->detail, backend->server()->message).value_or(QString());
    return std::pair { code, backend->server()->statusCode };
}

// Sending the same take again cannot succeed before Venkal is updated.
bool refusedForThisVersion(const VoicePipelineError& error)
{
    const std::optional<std::pair<QString, int>> refusal = serviceRefusal(error);
    return refusal && voice_workflow_failure::asksForUpdate(refusal->first, refusal->second);
}

QString failureTitle(const VoicePipelineError& error, InterfaceLanguage language)
{
    const QString generic = localized(language, QStringLiteral("输入失败，请重试"), QStringLiteral("Try again"));
    switch (error.kind()) {
    case VoicePipelineError::Kind::silentCapturedAudio:
        return localized(language, QStringLiteral("没有录到麦克风声音"), QStringLiteral("No microphone audio captured"));
    case VoicePipelineError::Kind::route:
        if (const FirebaseBuiltinAgentServiceError* backend = error.backendError()) {
            if (std::optional<QString> specific = VoiceProcessingFailureTexts::specificVoiceProcessingTitle(*backend, language))
                return *specific;
            // Nothing was heard: an answer without a transcript, or the backend's own "no speech".
            if (VoiceProcessingFailureTexts::saysNothingWasHeard(*backend))
                return localized(language, QStringLiteral("未识别到语音"), QStringLiteral("No speech detected"));
            // A refusal is titled by what the person can do, as a voice command's is: sending the
            // take again cannot help a signed-out, barred, outdated or throttled request.
            if (const std::optional<std::pair<QString, int>> refusal = serviceRefusal(error)) {
                if (std::optional<QString> action = voice_workflow_failure::actionTitle(refusal->first, refusal->second, language))
                    return *action;
            }
            return generic;
        }
        if (error.routeError()->kind() == VoiceRouteError::Kind::emptyOutput)
            return localized(language, QStringLiteral("未识别到语音"), QStringLiteral("No speech detected"));
        if (const ReportableError* reported = error.routeError()->reportedError()) {
            if (std::optional<QString> own = reported->title(language))
                return *own;
        }
        return generic;
    case VoicePipelineError::Kind::cancelled:
    case VoicePipelineError::Kind::emptyOutput:
        return generic;
    }
    return generic;
}

QString networkOrServiceUnavailable(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("网络或服务暂时不可用，请稍后重试。"),
        QStringLiteral("Network or service is temporarily unavailable. Please try again in a moment."));
}

QString keyringWaitText(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("Venkal 正在等待密钥环，以恢复你的账号。"),
        QStringLiteral("Venkal is waiting for the keyring to get your account back."));
}

// A take sent while the keyring holds the account back waits for the keyring (its token's
// wait runs for many seconds): the person is told so at once, on the processing HUD, not only
// once the wait has run out. The run goes on: a keyring that answers still brings the words.
void tellTheKeyringWaitIfAny(VoicePipelineHost& host)
{
    if (!host.isWaitingForKeyring())
        return;
    const QString text = keyringWaitText(host.interfaceLanguage());
    host.setStatusMessage(text);
    host.showToast(text, VoicePipelineDriver::kKeyringWaitToastSeconds);
}

QString failureMessage(const VoicePipelineError& error, InterfaceLanguage language)
{
    // The request never left this machine, its body unwritten (the temporary disk full): the
    // network is fine, and what helps is room on the disk.
    if (const std::optional<VoiceRouteError>& route = error.routeError(); route && route->requestBodyError() != 0)
        return VoicePipelineDriver::unsentRecordingText(route->requestBodyError(), language);
    if (const FirebaseBuiltinAgentServiceError* backend = error.backendError()) {
        if (std::optional<QString> specific = VoiceProcessingFailureTexts::specificVoiceProcessingMessage(*backend, language))
            return *specific;
        // A request that never left (no endpoint in this build, no token) is no network
        // trouble: trying again cannot help, so the user reads what is missing.
        if (!VoiceProcessingFailureTexts::builtinAgentCloudRequestStarted(*backend))
            return backend->message(language);
        // The backend was reached and heard nothing: no network trouble to tell.
        if (VoiceProcessingFailureTexts::saysNothingWasHeard(*backend))
            return interface_language::textInRow(language,
                { "No speech was heard in this recording. Check the microphone and speak again.",
                    "No se oyó voz en esta grabación. Revisa el micrófono y vuelve a hablar.",
                    "In dieser Aufnahme war keine Sprache zu hören. Prüfe das Mikrofon und sprich erneut.",
                    "Aucune voix n’a été entendue dans cet enregistrement. Vérifiez le micro et parlez à nouveau.",
                    "Nenhuma fala foi ouvida nesta gravação. Verifique o microfone e fale novamente.",
                    "这段录音中没有听到语音。请检查麦克风后重新说话。",
                    "この録音では音声が聞き取れませんでした。マイクを確認して、もう一度話してください。",
                    "이 녹음에서 음성이 들리지 않았습니다. 마이크를 확인하고 다시 말해 주세요." });
        // The backend answered that it is overloaded: the service is busy, not the network down.
        if (VoiceProcessingFailureTexts::saysServiceIsBusy(*backend))
            return interface_language::textInRow(language,
                { "Venkal is busy right now. Please try again in a moment.",
                    "Venkal está ocupado en este momento. Inténtalo de nuevo en un momento.",
                    "Venkal ist gerade ausgelastet. Bitte versuche es gleich noch einmal.",
                    "Venkal est très sollicité en ce moment. Veuillez réessayer dans un instant.",
                    "O Venkal está ocupado agora. Tente novamente em instantes.",
                    "Venkal 当前繁忙，请稍后重试。",
                    "Venkal は現在混み合っています。しばらくしてからもう一度お試しください。",
                    "Venkal이 지금 혼잡합니다. 잠시 후 다시 시도하세요." });
        // The backend answered: the network did its part, the service is what is down.
        if (backend->isServiceUnavailable())
            return localized(language, QStringLiteral("Venkal 服务暂时不可用。请稍后重试。"),
                QStringLiteral("Venkal is temporarily unavailable. Please try again later."));
        if (backend->errorCase() == FirebaseBuiltinAgentServiceError::Case::serverError && backend->server()
            && backend->server()->statusCode == 429)
            return VoiceProcessingFailureTexts::rateLimitedMessage(backend->server()->retryAfterSeconds, language);
        // A refusal the service answered is no network trouble: the person reads what to do.
        if (const std::optional<std::pair<QString, int>> refusal = serviceRefusal(error)) {
            if (voice_workflow_failure::asksForUpdate(refusal->first, refusal->second))
                return localized(language, QStringLiteral("当前版本已不再支持，请更新 Venkal 后继续使用。"),
                    QStringLiteral("This version is no longer supported. Update Venkal to continue."));
            switch (voice_workflow_failure::classify(refusal->first, refusal->second)) {
            case VoiceWorkflowOperationalFailureKind::authenticationRequired:
                return localized(language, QStringLiteral("无法验证登录状态。请重新登录后重试。"),
                    QStringLiteral("Your sign-in could not be verified. Sign in again and retry."));
            case VoiceWorkflowOperationalFailureKind::accessDenied:
                return interface_language::textInRow(language,
                    { "This account or computer can’t use Venkal’s voice input. Check the account and device access.",
                        "Esta cuenta u ordenador no puede usar la entrada de voz de Venkal. Revisa el acceso de la cuenta y del dispositivo.",
                        "Dieses Konto oder dieser Computer kann die Spracheingabe von Venkal nicht nutzen. Prüfe den Zugriff von Konto und Gerät.",
                        "Ce compte ou cet ordinateur ne peut pas utiliser la saisie vocale de Venkal. Vérifiez l’accès du compte et de l’appareil.",
                        "Esta conta ou este computador não pode usar a entrada de voz do Venkal. Verifique o acesso da conta e do dispositivo.",
                        "当前账号或这台电脑无法使用 Venkal 语音输入。请检查账号与设备权限。",
                        "このアカウントまたはコンピュータは Venkal の音声入力を利用できません。アカウントとデバイスのアクセス権を確認してください。",
                        "이 계정 또는 컴퓨터에서는 Venkal 음성 입력을 사용할 수 없습니다. 계정과 기기 접근 권한을 확인하세요." });
            default:
                break;
            }
        }
        return networkOrServiceUnavailable(language);
    }
    // The admission's exchange never got an answer (refused, closed, past its deadline): the
    // network or the service is out of reach, which no preparation on this side would mend.
    if (const std::optional<VoiceRouteError>& route = error.routeError(); route && route->admissionError()
        && route->admissionError()->kind() == RuntimeAdmissionServiceError::Kind::transport)
        return networkOrServiceUnavailable(language);
    // No token: the sign-in service's own text (no configuration, nobody signed in, ...).
    if (error.routeError() && error.routeError()->identityError())
        return error_texts::localizedErrorMessage(CaughtError(*error.routeError()->identityError()), language, {});
    return error.message(language);
}

QString operationContextText(const VoiceCaptureOperation& operation)
{
    QString text = VoicePipelineDriver::operationName(operation);
    switch (operation.kind()) {
    case VoiceCaptureOperation::Kind::aiVoiceInput:
        return QStringLiteral("aiVoiceInput(%1)").arg(rawValue(*operation.writingStyle()));
    case VoiceCaptureOperation::Kind::aiSmartReply:
        return QStringLiteral("aiSmartReply(%1)").arg(rawValue(*operation.smartReplyStyle()));
    case VoiceCaptureOperation::Kind::aiTranslation:
        return QStringLiteral("aiTranslation(%1)").arg(rawValue(*operation.targetLanguage()));
    case VoiceCaptureOperation::Kind::voiceWorkflow:
        return QStringLiteral("voiceWorkflow");
    }
    return text;
}

QMap<QString, QString> voiceInputErrorContext(const VoicePipelineHost& host, const RecordingSession& session)
{
    QMap<QString, QString> context;
    context.insert(QStringLiteral("operation"), operationContextText(session.operation));
    if (session.agentID)
        context.insert(QStringLiteral("agent_id"), session.agentID->toString(QUuid::WithoutBraces).toLower());
    for (const auto& [key, value] : host.audioInputAnalyticsParameters(session, std::nullopt)) {
        if (!value)
            continue;
        switch (value->kind) {
        case AnalyticsValue::Kind::text: context.insert(key, value->text); break;
        case AnalyticsValue::Kind::integer: context.insert(key, QString::number(value->integer)); break;
        case AnalyticsValue::Kind::boolean: context.insert(key, value->boolean ? QStringLiteral("true") : QStringLiteral("false")); break;
        case AnalyticsValue::Kind::decimal: context.insert(key, QString::number(value->number, 'g', 15)); break;
        }
    }
    if (const std::optional<ExpressionAgent> agent = host.expressionAgent(session.agentID)) {
        context.insert(QStringLiteral("agent_name"), agent->name);
        context.insert(QStringLiteral("agent_mode"), analyticsAgentModeWord(agent->mode));
        context.insert(QStringLiteral("service_path"), VoiceInputServiceRoute::voiceInputServicePath(*agent, session.operation));
        const QString url = VoiceInputServiceRoute::voiceInputServiceURL(*agent, session.operation);
        if (!url.isEmpty())
            context.insert(QStringLiteral("service_url"), url);
    }
    return context;
}

// The failure and cancellation path of a run; the clean-ups follow it.
// The service's own error inside a route failure: what the error center and the required-update
// check read of it.
std::optional<CaughtError> routeServiceError(const VoicePipelineError& error)
{
    const std::optional<VoiceRouteError>& route = error.routeError();
    if (!route)
        return std::nullopt;
    if (route->backendError())
        return CaughtError(*route->backendError());
    if (route->admissionError())
        return CaughtError(*route->admissionError());
    if (route->transcriptServiceError())
        return CaughtError(*route->transcriptServiceError());
    if (route->assistantServiceError())
        return CaughtError(*route->assistantServiceError());
    return std::nullopt;
}

void reportPipelineFailure(VoicePipelineHost& host, PipelineRunState& run, const StagedFailure& failure)
{
    const RecordingSession& session = run.session;
    const VoicePipelineError& error = failure.error;
    const QDateTime startedAt = run.pipelineStartedAt.isValid() ? run.pipelineStartedAt : run.stopRequestedAt;
    VoiceProcessingCancellationOwner& owner = host.voiceProcessingCancellations();
    auto presents = [&] {
        const std::optional<RecordingSession> active = host.session();
        return VoicePipelineDriver::presentsTerminal(owner, run.cancellation.isCancelled(), run.taskID, session.id,
            host.voiceProcessingTaskID(), active ? std::optional(active->id) : std::nullopt, host.agentAccountGeneration());
    };
    std::optional<ExpressionAgent> agent = host.expressionAgent(session.agentID);
    const InterfaceLanguage language = host.interfaceLanguage();

    if (error.isCancellation()) {
        if (host.voiceProcessingTaskID() != run.taskID)
            owner.cancel(run.taskID, VoiceProcessingCancellationSource::taskReplaced);
        const VoiceProcessingCancellationSource source = owner.source(run.taskID);
        // The account went (a refused sign-in, a sign-out) while the words were on their way:
        // nobody chose to drop them. They stay kept for whoever is signed in next.
        if (source == VoiceProcessingCancellationSource::identityChanged && !session.operation.isVoiceWorkflow()) {
            int keepFailure = 0;
            int displaced = 0;
            if (host.keepFailedRecording(run.filePath, session, keepFailure, displaced))
                qCInfo(lcVoicePipeline).noquote() << "voice run" << session.id.toString(QUuid::WithoutBraces)
                                                  << "ended with its account; its recording is kept;" << displaced
                                                  << "older kept recordings discarded to make room";
        }
        if (presents()) {
            if (host.isSmartProcessingVoiceCommandSession(session))
                host.resetSmartProcessingVoiceCommandRecordingState();
            host.presentInputCancelledHUD(
                QStringLiteral("voice-input-cancelled:") + run.taskID.toString(QUuid::WithoutBraces).toLower());
        }
        static const char* const sourceNames[]
            = { "user", "identity_changed", "lifecycle_invalidated", "task_replaced", "internal_cancellation" };
        AnalyticsParameters parameters;
        parameters.insert_or_assign(QStringLiteral("operation"), textValue(VoicePipelineDriver::operationName(session.operation)));
        parameters.insert_or_assign(QStringLiteral("input_mode"), textValue(QStringLiteral("ai")));
        parameters.insert_or_assign(QStringLiteral("error_code"), textValue(error.analyticsCode()));
        parameters.insert_or_assign(QStringLiteral("source"), textValue(QLatin1String(sourceNames[int(source)])));
        mergeParameters(parameters, VoicePipelineMeasures::voiceCancelTiming(failure.stage, startedAt, host.now()));
        host.logEvent(QStringLiteral("voice_process_canceled"), parameters);
        AIFlowCompletion completion;
        completion.operation = session.operation;
        completion.status = QStringLiteral("canceled");
        if (const auto wait = parameters.find(QStringLiteral("wait_ms")); wait != parameters.end() && wait->second)
            completion.durationMilliseconds = wait->second->integer;
        completion.errorCode = error.analyticsCode();
        completion.agentID = session.agentID;
        completion.entrySource = session.homeAnalyticsEntrySource();
        completion.surface = session.homeAnalyticsSurface();
        host.trackAIFlowCompleted(completion);
        return;
    }

    const std::optional<CaughtError> serviceError = routeServiceError(error);
    // No token while the keyring holds the account back (the token's own wait, or the whole
    // request's wait running out on it, told as a time-out or as a request that never got an
    // answer: no request left without a token): what the person waited for was the keyring, and
    // the network is fine; the take is kept as for any failure.
    const bool keyringHeldTheAccount = error.routeError() && error.routeError()->requestBodyError() == 0
        && (error.routeError()->identityError() || error.routeError()->kind() == VoiceRouteError::Kind::timedOut
            || error.routeError()->kind() == VoiceRouteError::Kind::network)
        && host.isWaitingForKeyring();
    QString message = keyringHeldTheAccount ? keyringWaitText(language) : failureMessage(error, language);
    // A refusal of this version is no failure of this dictation: the update it asks for is put
    // in force and the user reads that, whatever the route.
    if (serviceError) {
        bool updateRequired = false;
        const QString updateMessage = error_texts::localizedErrorMessage(*serviceError, language,
            [&](const CaughtError& carried) { return updateRequired = host.applyRequiredUpdateIfNeeded(carried); });
        if (updateRequired)
            message = updateMessage;
    }
    const bool silentAudio = error.kind() == VoicePipelineError::Kind::silentCapturedAudio;
    QMap<QString, QString> context = voiceInputErrorContext(host, session);
    if (run.diagnostics) {
        const QMap<QString, QString> audio = run.diagnostics->asContext();
        for (auto it = audio.begin(); it != audio.end(); ++it)
            context.insert(it.key(), it.value());
    }
    // The kept copy is named beside the allow-listed context: it is a file of this machine,
    // which the entry must name for anyone to find it.
    QMap<QString, QString> localContext;
    if (const std::optional<QString> kept = VoicePipelineDriver::preserveFailedAudio(host, run.filePath, error))
        localContext.insert(QStringLiteral("preserved_audio_path"), *kept);
    // The person's words outlive the failed request: the recording is kept for them to send
    // again or discard.
    const bool keepsForThePerson = VoicePipelineDriver::keepsRecordingOf(error, session);
    int keepFailure = 0;
    int displaced = 0;
    const bool keptForThePerson
        = keepsForThePerson && host.keepFailedRecording(run.filePath, session, keepFailure, displaced).has_value();
    // The bound made room by removing a take the person was still offered: said, not silent.
    if (keptForThePerson && displaced > 0) {
        qCWarning(lcVoicePipeline).noquote() << "voice run" << session.id.toString(QUuid::WithoutBraces) << "kept;"
                                             << displaced << "older kept recordings discarded to make room";
        message += QLatin1Char(' ') + VoicePipelineDriver::displacedRecordingText(language);
    }
    // Words that could not be kept are told as lost, with why, beside the cause of the failure.
    if (keepsForThePerson && !keptForThePerson && keepFailure != 0)
        message += QLatin1Char(' ') + VoicePipelineDriver::unkeptRecordingText(keepFailure, language);

    AnalyticsParameters parameters;
    parameters.insert_or_assign(QStringLiteral("operation"), textValue(VoicePipelineDriver::operationName(session.operation)));
    parameters.insert_or_assign(QStringLiteral("result"), textValue(QStringLiteral("failure")));
    parameters.insert_or_assign(QStringLiteral("duration_ms"), integerValue(pipelineElapsedMilliseconds(startedAt, host.now())));
    parameters.insert_or_assign(QStringLiteral("error_code"), textValue(error.analyticsCode()));
    if (const FirebaseBuiltinAgentServiceError* backend = error.backendError())
        mergeParameters(parameters, VoicePipelineMeasures::cloudSTTFailureAnalyticsParameters(*backend));
    mergeParameters(parameters, host.audioInputAnalyticsParameters(session, run.restoreResult));
    std::optional<QString> servicePath;
    if (agent) {
        mergeParameters(parameters, host.analyticsAgentParameters(*agent));
        servicePath = VoiceInputServiceRoute::voiceInputServicePath(*agent, session.operation);
        parameters.insert_or_assign(QStringLiteral("service_path"), textValue(*servicePath));
    }
    host.logEvent(QStringLiteral("voice_process_done"), parameters);
    AIFlowCompletion completion;
    completion.operation = session.operation;
    completion.status = QStringLiteral("failed");
    completion.durationMilliseconds = pipelineElapsedMilliseconds(startedAt, host.now());
    completion.route = servicePath;
    completion.errorCode = error.analyticsCode();
    completion.agentID = session.agentID;
    completion.entrySource = session.homeAnalyticsEntrySource();
    completion.surface = session.homeAnalyticsSurface();
    host.trackAIFlowCompleted(completion);
    if (agent)
        host.trackOfficialAgentEvent(QStringLiteral("official_agent_completed"), *agent, parameters);

    const QString title = keyringHeldTheAccount
        ? localized(language, QStringLiteral("等待密钥环"), QStringLiteral("Waiting for the keyring"))
        : failureTitle(error, language);
    if (presents()) {
        if (host.isSmartProcessingVoiceCommandSession(session)) {
            host.resetSmartProcessingVoiceCommandRecordingState();
            host.tellSmartProcessingVoiceCommandFailure(message);
        }
        host.setFailureFeedback(session, message, silentAudio);
        host.setStatusMessage(message);
        host.recordAppError(title, message, QStringLiteral("voice_input"), context, localContext, serviceError);
        if (keptForThePerson)
            host.presentKeptRecordingFailureHUD(title, message, session, !refusedForThisVersion(error));
        else
            host.presentVoiceFailureHUD(title, message);
    } else {
        // Not shown (a newer run, another account): the error center still keeps it.
        host.recordAppError(title, message, QStringLiteral("voice_input"), context, localContext, serviceError);
    }
}

// Routes the prepared capture and finishes its result. Returns a failure for the failure
// path, or nothing when the run ended normally.
QCoro::Task<std::optional<StagedFailure>> routeAndFinish(std::weak_ptr<VoicePipelineHost> weakHost, PipelineRunState& run)
{
    std::shared_ptr<VoicePipelineHost> host = weakHost.lock();
    if (!host)
        co_return StagedFailure { VoicePipelineError::cancelled(), VoiceCancelStage::processing };
    const RecordingSession session = run.session;

    PipelineClientTimingV5 clientTiming;
    if (session.hotkeyIngressUptime)
        clientTiming.hotkeyIngressToRecordingStartedSeconds = clampedOffset(session.startedUptime - *session.hotkeyIngressUptime);
    clientTiming.recordingStartedToStopRequestedSeconds = clampedOffset(run.stopRequestedUptime - session.startedUptime);
    clientTiming.recorderStoppedOffsetSeconds = clampedOffset(run.recorderStoppedUptime - run.stopRequestedUptime);
    clientTiming.audioDiagnosticsDoneOffsetSeconds = clampedOffset(run.diagnosticsDoneUptime - run.stopRequestedUptime);
    clientTiming.audioPrepareDoneOffsetSeconds = clampedOffset(host->uptimeSeconds() - run.stopRequestedUptime);
    if (host->isInternalTestMode()) {
        if (const std::optional<std::pair<double, QString>> anonymous = host->anonymousPreparationTiming()) {
            clientTiming.anonymousPreparationDurationSeconds = anonymous->first;
            clientTiming.anonymousPreparationOutcome = anonymous->second;
        }
    }
    const QString uploadPath = run.trim->processedFilePath;
    tellTheKeyringWaitIfAny(*host);

    if (host->isSmartProcessingVoiceCommandSession(session)) {
        QCoro::Task<std::optional<VoiceRouteError>> flow
            = host->processSmartProcessingVoiceCommandRecording(uploadPath, session,
                run.pipelineStartedAt.isValid() ? run.pipelineStartedAt : run.stopRequestedAt, run.recordingDuration,
                run.trim->audioProcessingDuration());
        const std::optional<VoiceRouteError> failed = co_await std::move(flow);
        if (failed)
            co_return StagedFailure { VoicePipelineError::route(*failed), VoiceCancelStage::processing };
        // Planned or answered for its content: a kept take of it has done its work.
        run.accounted = true;
        co_return std::nullopt;
    }
    if (session.operation.isVoiceWorkflow()) {
        QCoro::Task<std::optional<VoiceRouteError>> flow = host->processVoiceCommandPreviewRecording(uploadPath, session);
        const std::optional<VoiceRouteError> failed = co_await std::move(flow);
        if (failed)
            co_return StagedFailure { VoicePipelineError::route(*failed), VoiceCancelStage::processing };
        // The plan is the person's now, in its preview: a kept take of it has done its work.
        run.accounted = true;
        co_return std::nullopt;
    }

    QCoro::Task<Result<ProcessedCapturedAudioResult, VoiceRouteError>> processing
        = host->processCapturedAudio(uploadPath, session, session.startedAt, run.stopRequestedUptime, clientTiming);
    Result<ProcessedCapturedAudioResult, VoiceRouteError> processed = co_await std::move(processing);
    host = weakHost.lock();
    if (!host)
        co_return StagedFailure { VoicePipelineError::cancelled(), VoiceCancelStage::processing };
    if (!processed)
        co_return StagedFailure { VoicePipelineError::route(processed.error()), VoiceCancelStage::processing };
    const ProcessedCapturedAudioResult& result = *processed;

    // Translation learning is settled exactly once on every way out of the result stage.
    bool learningConsumed = false;
    auto consumeLearning = [&] {
        if (learningConsumed)
            return;
        learningConsumed = true;
        host->consumeTranslationLearning(result, session, run.recordingDuration);
    };

    if (run.cancellation.isCancelled()) {
        consumeLearning();
        co_return StagedFailure { VoicePipelineError::cancelled(), VoiceCancelStage::delivering };
    }

    const bool editorExempt = result.expressionPolishResponse && result.expressionPolishResponse->promptVersion
        && *result.expressionPolishResponse->promptVersion == QLatin1String(kEditorExemptPromptVersion);
    host->setLastTranscript(result.transcript);
    PersonalDictionaryCorrectionResult transcriptCorrection { result.transcript, {} };
    if (!editorExempt)
        transcriptCorrection = host->applyDictionaryCorrections(result.transcript, host->fixedInputDictionaryLanguage());
    const QString correctedTranscript = transcriptCorrection.text;
    host->setLastCorrectedTranscript(correctedTranscript);
    if (!transcriptCorrection.corrections.isEmpty())
        host->recordAppliedDictionaryCorrections(transcriptCorrection.corrections);

    PersonalDictionaryCorrectionResult outputCorrection { result.output, {} };
    if (!editorExempt) {
        const std::optional<TranslationTargetLanguage> language = result.outputLanguage
            ? result.outputLanguage
            : host->resolvedOutputLanguage(session.operation, session.agentID, result.transcript);
        outputCorrection = host->applyDictionaryCorrections(result.output, language);
    }

    QString finalText;
    std::optional<ExpressionPolishClientLocalEditOutcome> localEditOutcome;
    if (result.expressionPolishResponse) {
        QList<ExpressionPolishLocalEditEvidence> evidence;
        for (const AppliedDictionaryCorrection& correction : outputCorrection.corrections) {
            evidence.append({ ExpressionPolishLocalEditSource::personalDictionary, correction.alias, correction.preferred,
                int(std::min<qint64>(correction.replacements, std::numeric_limits<int>::max())) });
        }
        const bool validated = host->validatesCorrectionResult(result.output, outputCorrection);
        const ExpressionPolishDeliveryFacts facts { result.expressionPolishResponse->result,
            result.expressionPolishResponse->isDeliveryEligible() };
        const std::optional<ExpressionPolishFinalDeliveryResult> gated
            = ExpressionPolishV2DeliveryGate::finalizeInsertedText(facts, outputCorrection.text, evidence, validated);
        if (!gated) {
            consumeLearning();
            co_return StagedFailure { VoicePipelineError::route(VoiceRouteError::backend(FirebaseBuiltinAgentServiceError::serverError(
                                          FirebaseBuiltinAgentServiceKind::expressionPolish, 422,
                                          QStringLiteral("final_inserted_text_unverified"),
                                          VoicePipelineDriver::finalTextUnverifiedDetail()))),
                VoiceCancelStage::delivering };
        }
        finalText = gated->finalText;
        localEditOutcome = gated->clientLocalEditOutcome;
    } else {
        finalText = outputCorrection.text;
        if (!outputCorrection.corrections.isEmpty())
            host->recordAppliedDictionaryCorrections(outputCorrection.corrections);
    }

    // The server's text may hold control characters; what the person gets, sees in History and
    // copies holds none.
    finalText = PlainStoredText::cleaned(finalText);
    if (finalText.trimmed().isEmpty()) {
        consumeLearning();
        co_return StagedFailure { VoicePipelineError::emptyOutput(), VoiceCancelStage::delivering };
    }

    // Success parameters, each merge winning over what came before.
    AnalyticsParameters success = operationParameters(session);
    success.insert_or_assign(QStringLiteral("result"), textValue(QStringLiteral("success")));
    success.insert_or_assign(QStringLiteral("duration_ms"), integerValue(pipelineElapsedMilliseconds(run.pipelineStartedAt, host->now())));
    success.insert_or_assign(QStringLiteral("transcript_len"), integerValue(analyticsCharacterCount(correctedTranscript)));
    success.insert_or_assign(QStringLiteral("output_len"), integerValue(analyticsCharacterCount(finalText)));
    mergeParameters(success, result.analyticsParameters);
    if (localEditOutcome)
        success.insert_or_assign(QStringLiteral("client_local_edit_outcome"), textValue(writebackRawValue(*localEditOutcome)));
    else
        success.erase(QStringLiteral("client_local_edit_outcome"));
    mergeParameters(success, host->audioInputAnalyticsParameters(session, run.restoreResult));
    const std::optional<ExpressionAgent> agent = host->expressionAgent(session.agentID);
    if (agent) {
        mergeParameters(success, host->analyticsAgentParameters(*agent));
        success.insert_or_assign(
            QStringLiteral("service_path"), textValue(VoiceInputServiceRoute::voiceInputServicePath(*agent, session.operation)));
    }
    host->logEvent(QStringLiteral("voice_process_done"), success);

    AIFlowCompletion completion;
    completion.operation = session.operation;
    completion.status = QStringLiteral("succeeded");
    if (const auto duration = success.find(QStringLiteral("duration_ms"));
        duration != success.end() && duration->second && duration->second->kind == AnalyticsValue::Kind::integer)
        completion.durationMilliseconds = duration->second->integer;
    completion.outputLength = analyticsCharacterCount(finalText);
    if (const auto path = success.find(QStringLiteral("service_path"));
        path != success.end() && path->second && path->second->kind == AnalyticsValue::Kind::text)
        completion.route = path->second->text;
    completion.agentID = session.agentID;
    completion.entrySource = session.homeAnalyticsEntrySource();
    completion.surface = session.homeAnalyticsSurface();
    host->trackAIFlowCompleted(completion);
    if (agent)
        host->trackOfficialAgentEvent(QStringLiteral("official_agent_completed"), *agent, success);

    host->setLastOutput(finalText);
    std::optional<PipelineTimingSnapshot> timing;
    if (result.pipelineTiming)
        timing = *result.pipelineTiming;
    timing = PipelineTimingMarks::markingDeliveryGate(timing, run.stopRequestedUptime, host->uptimeSeconds());

    bool workflowFlow = false;
    if (agent) {
        const std::optional<BuiltInExpressionAgentKind> builtIn = built_in_expression_agent_kind::fromAgentID(agent->id);
        const bool smartActions = agent->isBuiltIn && builtIn == BuiltInExpressionAgentKind::smartTranslate;
        workflowFlow = !smartActions && agent->mode == ExpressionAgentMode::workflow;
    }
    // What the run's accounting knows before the delivery; the delivery adds the rest.
    VoiceSuccessRecord record;
    record.transcript = correctedTranscript;
    record.recordingDuration = run.recordingDuration;
    record.insertedText = finalText;
    record.agentID = session.agentID;
    record.audioProcessingDuration = run.trim->audioProcessingDuration();
    record.workflowFlow = workflowFlow;
    record.completionID = session.id;
    record.accountingScope = session.homeWorkflowActivityScope;

    ExpressionPolishQualityDeliveryOutcome deliveryOutcome = ExpressionPolishQualityDeliveryOutcome::manualCopyReady;
    std::optional<DeliveryReceipt> receipt;
    std::optional<QDateTime> completedAt;
    QDateTime timingResultReadyAt = result.resultReadyAt;
    const VoiceDeliveryContext context = session.deliveryContext;
    bool offeredAfterRefusal = false;
    if (const VoiceDeliveryContext::InternalEditor* editor = context.internalEditor()) {
        timing = PipelineTimingMarks::markingEffectIssued(timing, run.stopRequestedUptime, host->uptimeSeconds());
        if (host->insertIntoInternalEditor(finalText, *editor)) {
            deliveryOutcome = ExpressionPolishQualityDeliveryOutcome::confirmedInsert;
            completedAt = host->now();
            host->completeVoiceDeliverySuccess(finalText, success, QStringLiteral("internal_editor_insert"), session);
        } else {
            host->deliverVoiceResultViaManualCopy(finalText, session, ManualCopyReason::internalEditorChanged, nullptr);
            deliveryOutcome = ExpressionPolishQualityDeliveryOutcome::manualCopyReady;
            completedAt = host->now();
        }
    } else if (const VoiceDeliveryContext::ManualCopyOnly* copyOnly = context.manualCopyOnly()) {
        timing = PipelineTimingMarks::markingEffectIssued(timing, run.stopRequestedUptime, host->uptimeSeconds());
        host->deliverVoiceResultViaManualCopy(finalText, session, copyOnly->reason, copyOnly->probe);
        deliveryOutcome = ExpressionPolishQualityDeliveryOutcome::manualCopyReady;
        completedAt = host->now();
    } else if (const VoiceDeliveryContext::ResultTimeExternal* external = context.resultTimeExternal()) {
        // The state of user input at the moment the result was ready, read with nothing
        // awaited in between.
        const ExpressionWritebackPhysicalInputSnapshot physical = host->physicalInputSnapshot();
        const QDateTime resultReadyAt = host->now();
        const quint64 resultReadyUptime = host->uptimeNanoseconds();
        const quint64 revision = host->interactionRevision();
        timing = PipelineTimingMarks::markingEffectIssued(timing, run.stopRequestedUptime, host->uptimeSeconds());
        // Kept by the ledger with the write: a run that ends right after it (a kill just after
        // the paste) still gets its history entry, at the next start.
        const QJsonObject keptRecord = VoiceSuccessAccounting::deliveredHistoryRecord(
            record, resultReadyAt, VoiceSuccessAccounting::historyAgentName(agent, host->interfaceLanguage()));
        QCoro::Task<DeliveryReceipt> delivering = host->deliverResultTimeExpressionWriteback(finalText, session,
            resultReadyAt, resultReadyUptime, revision, physical, external->preflightRejection, success, keptRecord);
        DeliveryReceipt delivered = co_await std::move(delivering);
        host = weakHost.lock();
        if (!host)
            co_return std::nullopt;
        switch (delivered.outcome.kind) {
        case DeliveryOutcome::Kind::insertedStrong:
        case DeliveryOutcome::Kind::insertedSoft:
            deliveryOutcome = ExpressionPolishQualityDeliveryOutcome::confirmedInsert;
            break;
        case DeliveryOutcome::Kind::manualCopyReady:
            deliveryOutcome = ExpressionPolishQualityDeliveryOutcome::manualCopyReady;
            break;
        case DeliveryOutcome::Kind::writeUnverified:
        case DeliveryOutcome::Kind::outcomeUnknown:
            deliveryOutcome = ExpressionPolishQualityDeliveryOutcome::unknownWrite;
            break;
        case DeliveryOutcome::Kind::canceledIgnored:
            deliveryOutcome = ExpressionPolishQualityDeliveryOutcome::canceled;
            break;
        }
        if (delivered.outcome.kind != DeliveryOutcome::Kind::canceledIgnored) {
            completedAt = host->now();
        } else if (!run.cancellation.isCancelled() && host->voiceProcessingTaskID() == run.taskID) {
            // A refusal while this run is still the current one (a terminal key, a full
            // registry, no invocation context) is no user's cancel: without an offer the
            // processing HUD would stay up and the text would be lost.
            host->offerCanceledDeliveryResult(finalText, session, delivered);
            offeredAfterRefusal = true;
            completedAt = host->now();
        }
        timingResultReadyAt = resultReadyAt;
        receipt = std::move(delivered);
    }
    timing = PipelineTimingMarks::finalizedVoicePipelineTiming(
        timing, session.startedAt, timingResultReadyAt, completedAt, run.stopRequestedUptime, host->uptimeSeconds());

    if (result.expressionPolishResponse) {
        // Read after delivery, so the milliseconds include it.
        host->logEvent(QStringLiteral("expression_polish_quality_outcome"),
            VoicePipelineMeasures::expressionPolishQualityOutcomeParameters(*result.expressionPolishResponse,
                deliveryOutcome, pipelineElapsedMilliseconds(run.pipelineStartedAt, host->now()),
                result.expressionPolishHistoryCount, result.expressionPolishPersonalVocabularyCount,
                result.expressionPolishContextIncluded));
    }

    // Success accounting.
    // Words offered in the fallback panel after a refused write are words the person has:
    // History holds them as it holds any copy offered.
    const bool shouldRecord = receipt
        ? receipt->outcome.kind != DeliveryOutcome::Kind::canceledIgnored || offeredAfterRefusal
        : session.deliveryRoute != VoiceWritebackDeliveryRoute::unifiedResultTime;
    if (shouldRecord) {
        record.pipelineTiming = timing;
        if (result.expressionPolishResponse) {
            record.expressionPolishQualityAttribution = result.expressionPolishResponse->historyQualityAttribution(
                host->isInternalTestMode(), result.expressionPolishHistoryCount,
                result.expressionPolishPersonalVocabularyCount, result.expressionPolishContextIncluded);
        }
        if (receipt) {
            if (receipt->partialWrite)
                record.arrivedText = finalText.left(receipt->partialWrite->deliveredUnits);
            record.confirmedInsertion = receipt->isConfirmedInsertion() || receipt->outcome.isInserted();
            if (receipt->isConfirmedInsertion())
                record.deliveryAppIdentifier = receipt->destinationAppIdentifier;
            record.savingsDeliveryEligible = receipt->transportState == DeliveryTransportState::effectCommitted
                || receipt->transportState == DeliveryTransportState::effectProvenConsumed;
        } else {
            record.confirmedInsertion = deliveryOutcome == ExpressionPolishQualityDeliveryOutcome::confirmedInsert;
            record.savingsDeliveryEligible = record.confirmedInsertion;
        }
        run.accounted = host->recordSuccessfulVoiceInput(record);
    }
    consumeLearning();
    co_return std::nullopt;
}

} // namespace

QString VoicePipelineDriver::operationName(const VoiceCaptureOperation& operation)
{
    switch (operation.kind()) {
    case VoiceCaptureOperation::Kind::aiVoiceInput: return QStringLiteral("voice_input");
    case VoiceCaptureOperation::Kind::aiSmartReply: return QStringLiteral("smart_reply");
    case VoiceCaptureOperation::Kind::aiTranslation: return QStringLiteral("translation");
    case VoiceCaptureOperation::Kind::voiceWorkflow: return QStringLiteral("voice_workflow");
    }
    return QStringLiteral("voice_input");
}

QString VoicePipelineDriver::processingStatusMessage(
    const VoicePipelineHost& host, const VoiceCaptureOperation& operation, const std::optional<QUuid>& agentID)
{
    if (const std::optional<ExpressionAgent> agent = host.expressionAgent(agentID)) {
        if (std::optional<QString> own = host.agentProcessingStatusMessage(*agent))
            return *own;
    }
    const InterfaceLanguage language = host.interfaceLanguage();
    switch (operation.kind()) {
    case VoiceCaptureOperation::Kind::aiVoiceInput:
    case VoiceCaptureOperation::Kind::aiSmartReply:
        return localized(language, QStringLiteral("正在处理..."), QStringLiteral("Processing..."));
    case VoiceCaptureOperation::Kind::aiTranslation:
        return localized(language, QStringLiteral("正在翻译内容..."), QStringLiteral("Translating content..."));
    case VoiceCaptureOperation::Kind::voiceWorkflow:
        return localized(language, QStringLiteral("转写中"), QStringLiteral("Transcribing"));
    }
    return QString();
}

void VoicePipelineDriver::recordAudioInputQuality(VoicePipelineHost& host, const VoiceInputAudioDiagnostics& diagnostics,
    const std::optional<AudioInputDeviceInfo>& device, const RecordingSession& session)
{
    if (!device)
        return;
    const std::optional<QString> selector = selectorName(session);
    switch (inputQualityClass(diagnostics)) {
    case InputQualityClass::silent:
        host.updateInputDeviceHistory(device->uid, false, QStringLiteral("silent"), selector);
        break;
    case InputQualityClass::lowSignal:
        host.updateInputDeviceHistory(device->uid, false, QStringLiteral("low_signal"), selector);
        break;
    case InputQualityClass::good:
        host.updateInputDeviceHistory(device->uid, true, std::nullopt, selector);
        break;
    }
}

void VoicePipelineDriver::presentAudioInputQualityToastIfNeeded(
    VoicePipelineHost& host, const VoiceInputAudioDiagnostics& diagnostics, const std::optional<AudioInputDeviceInfo>& device)
{
    if (inputQualityClass(diagnostics) != InputQualityClass::lowSignal)
        return;
    const InterfaceLanguage language = host.interfaceLanguage();
    const QString text = device && device->transportType == AudioInputTransportType::builtIn
        ? localized(language, QStringLiteral("当前使用的是内置麦。环境较吵时，接入耳机麦通常会更准。"),
            QStringLiteral("The built-in microphone is being used. In noisy places, a headset microphone is usually more "
                           "accurate."))
        : localized(language, QStringLiteral("这次录音声音偏弱或环境较吵。试试靠近麦克风，或接入耳机麦。"),
            QStringLiteral("This recording sounded weak or noisy. Try moving closer to the microphone or using a headset "
                           "mic."));
    host.setStatusMessage(text);
    host.showToast(text, kQualityToastSeconds);
}

QString VoicePipelineDriver::finalTextUnverifiedDetail()
{
    // Written by hand: the key order is part of the contract.
    return QStringLiteral("{\"error_code\":\"final_inserted_text_unverified\",\"pipeline\":{\"transcription_status\":"
                          "\"succeeded\",\"polish_status\":\"failed\",\"response_status\":\"rejected\",\"failure_stage\":"
                          "\"client_final_delivery_gate\"}}");
}

bool VoicePipelineDriver::presentsTerminal(const VoiceProcessingCancellationOwner& owner, bool taskCancelled,
    const QUuid& taskID, const QUuid& recordingID, const std::optional<QUuid>& activeTaskID,
    const std::optional<QUuid>& activeRecordingID, const QUuid& accountGeneration)
{
    if (taskCancelled)
        return false;
    const auto entry = owner.entries().constFind(taskID);
    if (entry == owner.entries().constEnd() || entry->source || entry->accountGeneration != accountGeneration)
        return false;
    if (entry->recordingID != std::optional(recordingID))
        return false;
    if (activeTaskID != taskID)
        return false;
    return !activeRecordingID || *activeRecordingID == recordingID;
}

std::optional<QString> VoicePipelineDriver::preserveFailedAudio(
    VoicePipelineHost& host, const QString& filePath, const VoicePipelineError& error)
{
    if (!host.isInternalTestMode() || filePath.isEmpty())
        return std::nullopt;
    bool keep = error.kind() == VoicePipelineError::Kind::silentCapturedAudio;
    if (const FirebaseBuiltinAgentServiceError* backend = error.backendError())
        keep = VoiceProcessingFailureTexts::shouldPreserveExpressionPolishV2AudioForDebug(*backend);
    if (!keep)
        return std::nullopt;
    const std::optional<QString> folder = host.failedAudioDirectory();
    if (!folder)
        return std::nullopt;
    // The user's voice: the folder is private (made so, tightened when found wider) and
    // each kept copy is readable by the user alone.
    if (!QDir().mkpath(*folder))
        return std::nullopt;
    if (::chmod(QFile::encodeName(*folder).constData(), 0700) != 0)
        return std::nullopt;
    const std::optional<QString> kept = VoiceInputFailedAudioRetention::retain(filePath, *folder, true, host.now());
    if (kept && ::chmod(QFile::encodeName(*kept).constData(), 0600) != 0) {
        QFile::remove(*kept);
        return std::nullopt;
    }
    return kept;
}

namespace {

// The measured capture prepared, routed and finished: the failure for the failure path, none
// when the run ended normally. When the host went meanwhile the capture's files are removed and
// there is nothing more to do.
struct FinishedRun {
    std::optional<StagedFailure> failure;
    bool hostGone = false;
};

QCoro::Task<FinishedRun> prepareRouteAndFinish(std::weak_ptr<VoicePipelineHost> weakHost, PipelineRunState& run)
{
    FinishedRun finished;
    if (run.cancellation.isCancelled()) {
        finished.failure = StagedFailure { VoicePipelineError::cancelled(), VoiceCancelStage::preparing };
        co_return finished;
    }
    if (run.diagnostics && run.diagnostics->hasNoSignal()) {
        finished.failure = StagedFailure { VoicePipelineError::silentCapturedAudio(run.diagnostics->defaultInputDeviceName),
            VoiceCancelStage::preparing };
        co_return finished;
    }
    std::shared_ptr<VoicePipelineHost> host = weakHost.lock();
    if (!host) {
        deleteRecordedFile(run.filePath);
        finished.hostGone = true;
        co_return finished;
    }
    QCoro::Task<AudioBoundaryTrimResult> preparing = host->prepareAudio(run.filePath);
    host.reset();
    AudioBoundaryTrimResult trimmed = co_await std::move(preparing);
    run.trim = std::move(trimmed);
    const auto gone = [&] {
        if (weakHost.lock())
            return false;
        run.trim->cleanup();
        deleteRecordedFile(run.filePath);
        finished.hostGone = true;
        return true;
    };
    if (gone())
        co_return finished;
    QCoro::Task<std::optional<StagedFailure>> routing = routeAndFinish(weakHost, run);
    finished.failure = co_await std::move(routing);
    gone();
    co_return finished;
}

// The rest of a measured run: prepared, routed and finished, its failure told, its capture
// released and the run closed (none of it when the host went meanwhile).
QCoro::Task<FinishedRun> completeRun(std::weak_ptr<VoicePipelineHost> weakHost, PipelineRunState& run)
{
    QCoro::Task<FinishedRun> finishing = prepareRouteAndFinish(weakHost, run);
    FinishedRun finished = co_await std::move(finishing);
    std::shared_ptr<VoicePipelineHost> host = weakHost.lock();
    if (!host || finished.hostGone) {
        finished.hostGone = true;
        co_return finished;
    }
    if (finished.failure)
        reportPipelineFailure(*host, run, *finished.failure);
    releasePreparedCapture(*host, run);
    finishPipelineRun(*host, run);
    co_return finished;
}

} // namespace

QCoro::Task<void> VoicePipelineDriver::run(std::weak_ptr<VoicePipelineHost> weakHost, QUuid taskID,
    QDateTime stopRequestedAt, double stopRequestedUptime, CancellationToken cancellation)
{
    std::shared_ptr<VoicePipelineHost> host = weakHost.lock();
    if (!host)
        co_return;
    const std::optional<RecordingSession> current = host->session();
    if (!current)
        co_return;
    PipelineRunState run;
    run.taskID = taskID;
    run.stopRequestedAt = stopRequestedAt;
    run.stopRequestedUptime = stopRequestedUptime;
    run.cancellation = cancellation;
    run.session = *current;
    const RecordingSession& session = run.session;

    host->voiceProcessingCancellations().bind(session.id, taskID);
    run.contextTask = host->takeDeliveryContextTask(session.id);
    host->cancelRecordingMonitors();
    run.recordingDuration = std::max(0.0, session.startedAt.msecsTo(host->now()) / 1000.0);

    AnalyticsParameters stop = operationParameters(session);
    stop.insert_or_assign(QStringLiteral("record_secs"), textValue(QString::number(run.recordingDuration)));
    if (const std::optional<ExpressionAgent> agent = host->expressionAgent(session.agentID))
        mergeParameters(stop, host->analyticsAgentParameters(*agent));
    host->logEvent(QStringLiteral("voice_capture_stop"), stop);

    host->endRecordingSession();
    host->setPendingVoiceDeliverySession(awaitsResultTimeDelivery(session) ? std::optional(session) : std::nullopt);
    host->finishLivePreviewSpeaking(session.id);
    host->stopRecordingHUD();
    host->beginTrackedVoiceProcessingBusy(taskID);
    host->installVoiceCancellationHotkeyIfNeeded();
    const bool smartCommand = host->isSmartProcessingVoiceCommandSession(session);
    if (smartCommand && !run.session.voiceInstruction)
        run.session.voiceInstruction = host->smartProcessingVoiceCommandContent(session);
    if (smartCommand && session.agentID) {
        host->presentSmartProcessingVoiceCommandProcessingHUD(*session.agentID);
        host->hideStatusHUD();
    }
    host->setStatusMessage(processingStatusMessage(*host, session.operation, session.agentID));
    if (!smartCommand)
        host->presentProcessingHUD(session);

    QCoro::Task<std::optional<QString>> stopping = host->stopRecorder();
    const std::optional<QString> file = co_await std::move(stopping);
    host = weakHost.lock();
    if (!host) {
        if (file)
            deleteRecordedFile(pipelineLocalPath(*file));
        co_return;
    }
    if (!file) {
        if (!isStale(*host, run)) {
            const InterfaceLanguage language = host->interfaceLanguage();
            host->setStatusMessage(localized(language, QStringLiteral("录音已停止，但没有采集到音频文件。"),
                QStringLiteral("Recording stopped, but no audio file was captured.")));
            host->presentErrorHUD(localized(language, QStringLiteral("没有采集到音频"), QStringLiteral("No audio captured.")),
                localized(language, QStringLiteral("Venkal 已停止录音，但没有可用的音频文件。"),
                    QStringLiteral("Venkal stopped recording, but there was no usable audio file.")),
                QStringLiteral("general"));
        }
        finishPipelineRun(*host, run);
        co_return;
    }
    run.filePath = pipelineLocalPath(*file);
    auto endStale = [&] {
        deleteRecordedFile(run.filePath);
        finishPipelineRun(*host, run);
    };
    if (isStale(*host, run)) {
        endStale();
        co_return;
    }
    run.recorderStoppedUptime = host->uptimeSeconds();
    run.restoreResult = host->lastInputDeviceRestoreResult();
    if (run.restoreResult->status != AudioInputDeviceRestoreResult::Status::notNeeded)
        host->logEvent(QStringLiteral("audio_input_restore_done"), host->audioInputAnalyticsParameters(session, run.restoreResult));
    run.pipelineStartedAt = host->now();
    run.recordedDevice = chooseRecordedDevice(*host, session);

    if (run.recordingDuration <= kShortCaptureLimitSeconds) {
        QCoro::Task<VoiceInputAudioDiagnostics> measuring = host->captureAudioDiagnostics(run.filePath, run.recordedDevice);
        VoiceInputAudioDiagnostics measured = co_await std::move(measuring);
        host = weakHost.lock();
        if (!host) {
            deleteRecordedFile(run.filePath);
            co_return;
        }
        if (isStale(*host, run)) {
            endStale();
            co_return;
        }
        run.diagnostics = measured;
    }

    // A take the double tap started and the person stopped at once was the tap's moment; one that
    // ended by itself that soon (the disk full, the microphone gone) holds what they began to say.
    const bool doubleTapDiscard = run.recordingDuration <= kDoubleTapCaptureLimitSeconds
        && session.invocation == VoiceCaptureInvocation::baseModifierDoubleTapMessagePolish && !host->recordingEndedByItself();
    const bool silentDiscard
        = run.recordingDuration <= kShortCaptureLimitSeconds && run.diagnostics && run.diagnostics->hasNoSignal();
    if (doubleTapDiscard || silentDiscard) {
        if (smartCommand)
            host->resetSmartProcessingVoiceCommandRecordingState();
        if (run.diagnostics && run.diagnostics->hasNoSignal()) {
            AnalyticsParameters discarded = operationParameters(session);
            discarded.insert_or_assign(QStringLiteral("discard_reason"), textValue(QStringLiteral("early_silent_capture")));
            discarded.insert_or_assign(QStringLiteral("duration_ms"), integerValue(qint64(run.recordingDuration * 1000)));
            host->logEvent(QStringLiteral("voice_capture_early_silent_discarded"), discarded);
        }
        deleteRecordedFile(run.filePath);
        host->setStatusMessage(QString());
        // Ended this early by the person's own press (the start's chord or tap once more): the
        // take is their cancel, and told as one, where the processing HUD was; a HUD that only
        // went away left the press answering nothing.
        host->presentInputCancelledHUD(
            QStringLiteral("voice-input-cancelled:") + run.taskID.toString(QUuid::WithoutBraces).toLower());
        finishPipelineRun(*host, run);
        qCDebug(lcVoicePipeline).noquote() << "voice run" << session.id.toString(QUuid::WithoutBraces)
                                           << (doubleTapDiscard ? "discarded: a double tap's moment" : "discarded: silent");
        co_return;
    }

    host->beginTrackedVoiceProcessingBusy(taskID);
    host->installVoiceCancellationHotkeyIfNeeded();

    if (run.contextTask && run.contextTask->value) {
        QCoro::Task<VoiceDeliveryContext> resolving = run.contextTask->value();
        VoiceDeliveryContext resolved = co_await std::move(resolving);
        host = weakHost.lock();
        if (!host) {
            deleteRecordedFile(run.filePath);
            co_return;
        }
        if (isStale(*host, run)) {
            endStale();
            co_return;
        }
        run.session.deliveryContext = std::move(resolved);
        host->setPendingVoiceDeliverySession(
            awaitsResultTimeDelivery(run.session) ? std::optional(run.session) : std::nullopt);
    }

    if (!run.diagnostics) {
        QCoro::Task<VoiceInputAudioDiagnostics> measuring = host->captureAudioDiagnostics(run.filePath, run.recordedDevice);
        VoiceInputAudioDiagnostics measured = co_await std::move(measuring);
        host = weakHost.lock();
        if (!host) {
            deleteRecordedFile(run.filePath);
            co_return;
        }
        if (isStale(*host, run)) {
            endStale();
            co_return;
        }
        run.diagnostics = measured;
    }
    recordAudioInputQuality(*host, *run.diagnostics, run.recordedDevice, run.session);
    presentAudioInputQualityToastIfNeeded(*host, *run.diagnostics, run.recordedDevice);
    run.diagnosticsDoneUptime = host->uptimeSeconds();

    // From here on every exit first releases the prepared capture.
    QCoro::Task<FinishedRun> finishing = completeRun(weakHost, run);
    const FinishedRun finished = co_await std::move(finishing);
    if (finished.hostGone)
        co_return;
    const std::optional<StagedFailure>& failure = finished.failure;
    qCDebug(lcVoicePipeline).noquote() << "voice run" << session.id.toString(QUuid::WithoutBraces)
                                       << (failure ? QStringLiteral("ended: %1").arg(failure->error.analyticsCode())
                                                   : QStringLiteral("delivered"));
}

QString VoicePipelineDriver::unkeptRecordingText(int error, InterfaceLanguage language)
{
    if (error == ENOSPC || error == EDQUOT)
        return localized(language, QStringLiteral("录音无法保留：磁盘已满。"),
            QStringLiteral("The recording could not be kept: the disk is full."));
    return localized(language, QStringLiteral("录音无法保留。"), QStringLiteral("The recording could not be kept."));
}

QString VoicePipelineDriver::displacedRecordingText(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("为了保留这段录音，最早保留的一段录音已被丢弃。"),
        QStringLiteral("To keep this recording, the oldest kept recording was discarded."));
}

QString VoicePipelineDriver::unsentRecordingText(int error, InterfaceLanguage language)
{
    if (error == ENOSPC || error == EDQUOT)
        return localized(language, QStringLiteral("录音无法发送：磁盘已满。请释放一些空间，然后重新发送。"),
            QStringLiteral("The recording could not be sent: the disk is full. Free some space, then send it again."));
    return localized(language, QStringLiteral("录音无法发送：Venkal 无法准备它。"),
        QStringLiteral("The recording could not be sent: Venkal could not prepare it."));
}

int VoicePipelineHost::copyKeptRecordingForSending(const QString& keptRecording, const QString& copy)
{
    return FailedRecordingStore::copyWhole(keptRecording, copy);
}

bool VoicePipelineDriver::keepsRecordingOf(const VoicePipelineError& error, const RecordingSession& session)
{
    if (error.kind() != VoicePipelineError::Kind::route)
        return false;
    const std::optional<VoiceRouteError>& route = error.routeError();
    if (!route)
        return false;
    // No answer (the way to the service failed, or the wait for it ran out, as while the
    // keyring holds the account back) says nothing about the take: it is kept, whatever it
    // was for.
    if (route->kind() == VoiceRouteError::Kind::network || route->kind() == VoiceRouteError::Kind::timedOut)
        return true;
    // A voice command's take is sent again to the planner when the planner or the way to it
    // failed (a busy or broken service), never when it answered about the request. A Smart
    // Actions instruction that carries its content fails where a dictation does, in its
    // transcription, and is kept as a dictation is.
    const bool instructionOnItsContent = session.voiceInstruction && !session.voiceInstruction->castsTheContent;
    if (session.operation.isVoiceWorkflow() && !instructionOnItsContent) {
        const ReportableError* reported = route->reportedError();
        if (!reported)
            return false;
        const std::optional<int> status = reported->reportedHTTPStatus();
        return !status || *status == 408 || *status == 429 || *status >= 500;
    }
    // A request this build cannot make at all (no endpoint, no address) would fail again.
    if (const FirebaseBuiltinAgentServiceError* backend = error.backendError())
        return VoiceProcessingFailureTexts::builtinAgentCloudRequestStarted(*backend);
    return route->admissionError() || route->identityError();
}

QCoro::Task<void> VoicePipelineDriver::resend(std::weak_ptr<VoicePipelineHost> weakHost, QUuid taskID,
    RecordingSession session, QString keptRecording, CancellationToken cancellation)
{
    std::shared_ptr<VoicePipelineHost> host = weakHost.lock();
    if (!host)
        co_return;
    PipelineRunState run;
    run.taskID = taskID;
    run.stopRequestedAt = host->now();
    run.stopRequestedUptime = host->uptimeSeconds();
    run.cancellation = cancellation;
    run.session = session;
    // The pipeline removes the file it works on; the kept one stays until the words arrived.
    const QFileInfo kept(keptRecording);
    run.filePath = kept.dir().filePath(QStringLiteral(".sending-") + kept.fileName());
    QFile::remove(run.filePath);
    if (const int failure = host->copyKeptRecordingForSending(keptRecording, run.filePath); failure != 0) {
        qCWarning(lcVoicePipeline).noquote() << "voice run" << session.id.toString(QUuid::WithoutBraces)
                                             << "could not be sent again: its working copy failed:" << QString::fromLocal8Bit(std::strerror(failure));
        finishPipelineRun(*host, run);
        // Nothing was sent: the person is told why where they pressed Send again, and the take
        // stays kept and offered, whole.
        const InterfaceLanguage language = host->interfaceLanguage();
        host->presentKeptRecordingFailureHUD(localized(language, QStringLiteral("有一段录音尚未发送"), QStringLiteral("A recording wasn't sent")),
            unsentRecordingText(failure, language), session, true);
        co_return;
    }
    host->voiceProcessingCancellations().bind(session.id, taskID);
    // The same delivery as the first try's: without its pending session the write into the
    // field was refused as superseded and the words went to the panel alone.
    host->setPendingVoiceDeliverySession(awaitsResultTimeDelivery(session) ? std::optional(session) : std::nullopt);
    host->beginTrackedVoiceProcessingBusy(taskID);
    host->installVoiceCancellationHotkeyIfNeeded();
    host->setStatusMessage(processingStatusMessage(*host, session.operation, session.agentID));
    host->presentProcessingHUD(session);
    run.pipelineStartedAt = host->now();
    run.recordedDevice = chooseRecordedDevice(*host, session);
    qCDebug(lcVoicePipeline).noquote() << "voice run" << session.id.toString(QUuid::WithoutBraces) << "sent again";

    QCoro::Task<VoiceInputAudioDiagnostics> measuring = host->captureAudioDiagnostics(run.filePath, run.recordedDevice);
    VoiceInputAudioDiagnostics measured = co_await std::move(measuring);
    host = weakHost.lock();
    if (!host) {
        deleteRecordedFile(run.filePath);
        co_return;
    }
    run.diagnostics = measured;
    run.diagnosticsDoneUptime = host->uptimeSeconds();
    QCoro::Task<FinishedRun> finishing = completeRun(weakHost, run);
    const FinishedRun finished = co_await std::move(finishing);
    if (finished.hostGone)
        co_return;
    const std::optional<StagedFailure>& failure = finished.failure;
    host = weakHost.lock();
    if (host && !failure && run.accounted)
        host->releaseSentFailedRecording(session);
    qCDebug(lcVoicePipeline).noquote() << "voice run" << session.id.toString(QUuid::WithoutBraces)
                                       << (failure ? QStringLiteral("ended again: %1").arg(failure->error.analyticsCode())
                                                   : QStringLiteral("delivered after sending again"));
}

// Without the voice-command features a voice command has nowhere to go.
QCoro::Task<std::optional<VoiceRouteError>> VoicePipelineHost::processSmartProcessingVoiceCommandRecording(QString filePath,
    RecordingSession session, QDateTime pipelineStartedAt, double recordingDuration,
    std::optional<AudioProcessingDuration> audioProcessingDuration)
{
    Q_UNUSED(filePath);
    Q_UNUSED(session);
    Q_UNUSED(pipelineStartedAt);
    Q_UNUSED(recordingDuration);
    Q_UNUSED(audioProcessingDuration);
    co_return VoiceRouteError::voiceWorkflowNoCandidates();
}

QCoro::Task<std::optional<VoiceRouteError>> VoicePipelineHost::processVoiceCommandPreviewRecording(
    QString filePath, RecordingSession session)
{
    Q_UNUSED(filePath);
    Q_UNUSED(session);
    co_return VoiceRouteError::voiceWorkflowNoCandidates();
}

AnalyticsParameters VoicePipelineHost::analyticsAgentParameters(const ExpressionAgent& agent) const
{
    AnalyticsParameters parameters;
    parameters.insert_or_assign(QStringLiteral("agent_mode"), AnalyticsValue(analyticsAgentModeWord(agent.mode)));
    parameters.insert_or_assign(QStringLiteral("agent_builtin"), AnalyticsValue(agent.isBuiltIn));
    return parameters;
}

AnalyticsParameters VoicePipelineHost::audioInputAnalyticsParameters(
    const RecordingSession& session, const std::optional<AudioInputDeviceRestoreResult>& restore) const
{
    Q_UNUSED(restore);
    AnalyticsParameters parameters;
    if (const std::optional<QString> selector = selectorName(session))
        parameters.insert_or_assign(QStringLiteral("audio_input_selection"), AnalyticsValue(*selector));
    return parameters;
}

void VoicePipelineHost::trackAIFlowCompleted(const AIFlowCompletion& completion)
{
    const std::optional<QString> flowKind = analyticsAIFlowKind(completion.operation.kind());
    if (!flowKind)
        return;
    AnalyticsParameters parameters;
    parameters.insert_or_assign(QStringLiteral("flow_kind"), AnalyticsValue(*flowKind));
    parameters.insert_or_assign(QStringLiteral("input_mode"), AnalyticsValue(QStringLiteral("voice")));
    parameters.insert_or_assign(QStringLiteral("status"), AnalyticsValue(completion.status));
    if (completion.durationMilliseconds)
        parameters.insert_or_assign(QStringLiteral("duration_ms"), AnalyticsValue(*completion.durationMilliseconds));
    if (completion.outputLength)
        parameters.insert_or_assign(QStringLiteral("output_length"), AnalyticsValue(*completion.outputLength));
    if (completion.route)
        parameters.insert_or_assign(QStringLiteral("route"), AnalyticsValue(*completion.route));
    if (completion.errorCode)
        parameters.insert_or_assign(QStringLiteral("error_code"), AnalyticsValue(*completion.errorCode));
    if (completion.entrySource)
        parameters.insert_or_assign(QStringLiteral("entry_source"), AnalyticsValue(*completion.entrySource));
    if (completion.surface)
        parameters.insert_or_assign(QStringLiteral("surface"), AnalyticsValue(*completion.surface));
    if (const std::optional<ExpressionAgent> agent = completion.agentID ? expressionAgent(completion.agentID) : std::nullopt) {
        for (const auto& [key, value] : analyticsAgentParameters(*agent))
            parameters.insert_or_assign(key, value);
    }
    logEvent(QStringLiteral("ai_flow_completed"), parameters);
}

} // namespace venkal
