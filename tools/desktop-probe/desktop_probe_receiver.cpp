#include "tools/desktop-probe/desktop_probe_receiver.h"

#include "insertion/focus/desktop_focus_workspace.h"
#include "insertion/injector/default_input_capability_classifier.h"
#include "insertion/injector/expression_polish_source_context_capture_coordinator.h"
#include "insertion/injector/system_paste_focus_capture_coordinator.h"
#include "insertion/injector/text_injector.h"
#include "insertion/writeback/target/delivery_target_resolver.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/linux/x_input_focus_process.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <cstdio>

namespace venkal {
namespace {

void receiverProbePrint(const QJsonObject& object)
{
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Indented).constData());
}

std::optional<TextInjectorDependencies> receiverProbeConnect(const QByteArray& display)
{
    auto focus = std::make_shared<XInputFocusProcess>(display);
    AtspiAccessibilityClient::Options options;
    options.focusedProcessId = [focus] { return focus->processId(); };
    std::shared_ptr<AtspiAccessibilityClient> client = AtspiAccessibilityClient::connectToDesktop(options);
    if (!client) {
        receiverProbePrint({ { "error", "no accessibility bus on this desktop's session bus" } });
        return std::nullopt;
    }
    TextInjectorDependencies dependencies;
    dependencies.accessibilityClient = client;
    // A one-shot probe does not wait for the bus's focus notices: a password field is refused
    // by its role instead of the secure-input flag.
    dependencies.workspace = std::make_shared<DesktopFocusWorkspace>(
        DesktopFocusWorkspace::Options { display, [] { return true; }, [] { return false; } });
    return dependencies;
}

// Runs a task to its end on the probe's event loop.
template <class T> T receiverProbeWait(QCoro::Task<T> task)
{
    std::optional<T> result;
    auto run = [&]() -> QCoro::Task<void> {
        result = co_await task;
        QCoreApplication::quit();
    };
    QCoro::Task<void> running = run();
    if (!result)
        QCoreApplication::exec();
    return std::move(*result);
}

struct ReceiverGuardRun {
    QJsonObject json;
    std::optional<SystemPasteFocusCaptureRequest> request;
};

// Begin and guard exactly as a recording start does them.
ReceiverGuardRun receiverProbeGuard(TextInjector& injector, SystemPasteFocusCaptureCoordinator& coordinator, const QUuid& requestID)
{
    ReceiverGuardRun run;
    injector.beginExpressionWriteback(requestID, std::nullopt);
    run.request = injector.prepareSystemPasteFocusGuard(requestID, std::nullopt);
    const auto& failures = injector.requestRecords().expressionSystemPasteCaptureFailures;
    if (!run.request) {
        run.json = { { "outcome", "not_started" },
            { "captureFailure", failures.contains(requestID) ? writebackRawValue(failures.value(requestID)) : QJsonValue() },
            { "guardProcessOnly", injector.requestRecords().expressionSystemPasteFocusGuards.contains(requestID) } };
        return run;
    }
    const SystemPasteFocusCaptureReport report = receiverProbeWait(coordinator.captureReportingOutcome(*run.request));
    const bool applied = injector.applySystemPasteFocusGuard(report.observation, *run.request, std::nullopt, false);
    const auto guard = injector.requestRecords().expressionSystemPasteFocusGuards.value(requestID);
    run.json = { { "outcome", writebackRawValue(report.outcome) }, { "elapsedMs", qint64(report.elapsedMilliseconds) },
        { "applied", applied }, { "pid", guard.processIdentity.pid },
        { "bundleIdentifier", guard.processIdentity.bundleIdentifier ? QJsonValue(*guard.processIdentity.bundleIdentifier) : QJsonValue() },
        { "windowToken", guard.windowToken ? QJsonValue(guard.windowToken->rawValue) : QJsonValue() } };
    return run;
}

QJsonObject receiverEvidenceJson(const TargetEvidence& evidence)
{
    QJsonArray channels;
    for (const WriteChannel channel : writebackAllCases<WriteChannel>()) {
        if (evidence.acceptedWriteChannels.contains(channel))
            channels.append(writebackRawValue(channel));
    }
    QJsonArray disqualifiers;
    for (const TargetDisqualifier disqualifier : writebackAllCases<TargetDisqualifier>()) {
        if (evidence.disqualifiers.contains(disqualifier))
            disqualifiers.append(writebackRawValue(disqualifier));
    }
    return { { "source", writebackRawValue(evidence.source) }, { "surfaceKind", writebackRawValue(evidence.surfaceKind) },
        { "editableState", writebackRawValue(evidence.editableState) },
        { "expectedDelta", writebackRawValue(evidence.expectedDeltaCapability) }, { "channels", channels },
        { "protection", writebackRawValue(evidence.protectionAssessment) }, { "disqualifiers", disqualifiers },
        { "processIdentity", evidence.processIdentity.toJson() }, { "windowToken", evidence.windowToken.rawValue },
        { "surfaceToken", evidence.surfaceToken.rawValue } };
}

} // namespace

int probeGuard(const QByteArray& display, const QStringList&)
{
    const std::optional<TextInjectorDependencies> dependencies = receiverProbeConnect(display);
    if (!dependencies)
        return 1;
    TextInjector injector(*dependencies);
    const auto coordinator = SystemPasteFocusCaptureCoordinator::withOwnInjector(*dependencies);
    const ReceiverGuardRun run = receiverProbeGuard(injector, *coordinator, QUuid::createUuid());
    receiverProbePrint(run.json);
    return run.json.value(QStringLiteral("windowToken")).isString() ? 0 : 1;
}

int probeSourceContext(const QByteArray& display, const QStringList&)
{
    const std::optional<TextInjectorDependencies> dependencies = receiverProbeConnect(display);
    if (!dependencies)
        return 1;
    TextInjector injector(*dependencies);
    const std::optional<VoiceSourceApplicationIdentity> source = injector.expressionPolishSourceApplication();
    if (!source) {
        receiverProbePrint({ { "sourceApplication", QJsonValue() } });
        return 1;
    }
    const auto coordinator = ExpressionPolishSourceContextCaptureCoordinator::withOwnInjector(*dependencies);
    const std::optional<VoiceSourceContextSnapshot> context = receiverProbeWait(
        coordinator->capture(*source, ExpressionPolishSourceContextCaptureCoordinator::recordingStartTimeoutSeconds));
    QJsonObject json { { "sourceApplication",
        QJsonObject { { "pid", source->processIdentifier }, { "bundleIdentifier", source->bundleIdentifier }, { "name", source->appName } } } };
    if (context)
        json.insert(QStringLiteral("context"),
            QJsonObject { { "appBundleIdentifier", context->appBundleIdentifier.value_or(QString()) },
                { "appName", context->appName.value_or(QString()) }, { "isSensitiveInput", context->isSensitiveInput } });
    else
        json.insert(QStringLiteral("context"), QJsonValue());
    receiverProbePrint(json);
    return context ? 0 : 1;
}

int probeObserve(const QByteArray& display, const QStringList&)
{
    const std::optional<TextInjectorDependencies> dependencies = receiverProbeConnect(display);
    if (!dependencies)
        return 1;
    TextInjector injector(*dependencies);
    const auto coordinator = SystemPasteFocusCaptureCoordinator::withOwnInjector(*dependencies);
    const QUuid requestID = QUuid::createUuid();
    const ReceiverGuardRun guard = receiverProbeGuard(injector, *coordinator, requestID);
    ExpressionWritebackRequest request;
    request.sessionID = requestID;
    injector.prepareExpressionWriteback(requestID, std::nullopt);
    const std::optional<FocusObservation> observation = receiverProbeWait(injector.observeCurrentExternalFocus(request, 200));
    QJsonObject json { { "guard", guard.json } };
    if (!observation) {
        json.insert(QStringLiteral("observation"), QJsonValue());
        receiverProbePrint(json);
        return 1;
    }
    const auto& records = injector.requestRecords();
    QJsonObject observed { { "generation", qint64(observation->observationGeneration) },
        { "rejection", observation->rejection ? QJsonValue(writebackRawValue(*observation->rejection)) : QJsonValue() },
        { "focusOwner", records.systemPasteFocusOwners.contains(requestID)
                ? QJsonValue(writebackRawValue(records.systemPasteFocusOwners.value(requestID))) : QJsonValue() },
        { "receiverRole", records.systemPasteReceiverRoles.contains(requestID)
                ? QJsonValue(writebackRawValue(records.systemPasteReceiverRoles.value(requestID))) : QJsonValue() } };
    json.insert(QStringLiteral("observation"), observed);
    if (observation->axFocusCandidate)
        json.insert(QStringLiteral("evidence"), receiverEvidenceJson(*observation->axFocusCandidate));
    const TargetResolution resolution = DefaultDeliveryTargetResolver().resolve(*observation, requestID);
    if (resolution.resolved) {
        const CapabilityDescriptor capability = DefaultInputCapabilityClassifier().classify(*resolution.resolved);
        QJsonArray required;
        for (const CommitEvidenceRequirement requirement : writebackAllCases<CommitEvidenceRequirement>()) {
            if (capability.requiredCommitEvidence.contains(requirement))
                required.append(writebackRawValue(requirement));
        }
        json.insert(QStringLiteral("classification"),
            QJsonObject { { "class", writebackRawValue(capability.capabilityClass) },
                { "strategy", capability.writeStrategy ? QJsonValue(writebackRawValue(*capability.writeStrategy)) : QJsonValue() },
                { "confirmation", writebackRawValue(capability.confirmationPolicy) }, { "requiredEvidence", required } });
        const CommitValidation validation
            = injector.revalidate(resolution.resolved->targetToken, capability.requiredCommitEvidence, request);
        json.insert(QStringLiteral("revalidation"),
            validation.kind == CommitValidation::Kind::valid ? QJsonValue(QStringLiteral("valid"))
                                                             : QJsonValue(writebackRawValue(validation.rejection)));
    } else {
        json.insert(QStringLiteral("resolution"), writebackRawValue(resolution.rejection));
    }
    injector.finishExpressionWriteback(requestID);
    receiverProbePrint(json);
    return 0;
}

} // namespace venkal
