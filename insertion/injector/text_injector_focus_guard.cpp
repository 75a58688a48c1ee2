#include "insertion/injector/text_injector.h"

#include "insertion/focus/focus_target_search.h"
#include "insertion/focus/focus_workspace.h"
#include "platform/input/input_source_probe.h"

#include <algorithm>
#include <limits>

namespace venkal {
namespace {

uint64_t guardSaturatingAdd(uint64_t a, uint64_t b)
{
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// Installs a focus observation budget for one scope and puts the previous one back on every exit.
class GuardBudgetScope {
public:
    GuardBudgetScope(AccessibilityReader& reader, std::optional<ExpressionFocusObservationBudget> budget)
        : m_reader(reader)
        , m_saved(reader.activeExpressionFocusObservationBudget)
    {
        reader.activeExpressionFocusObservationBudget = budget;
    }
    ~GuardBudgetScope() { m_reader.activeExpressionFocusObservationBudget = m_saved; }
    GuardBudgetScope(const GuardBudgetScope&) = delete;
    GuardBudgetScope& operator=(const GuardBudgetScope&) = delete;

private:
    AccessibilityReader& m_reader;
    std::optional<ExpressionFocusObservationBudget> m_saved;
};

} // namespace

WritebackWindowToken TextInjector::windowTokenOf(const AccessibilityElement& window)
{
    return WritebackWindowToken { QStringLiteral("ax:") + QString::number(quint64(qHash(window))) };
}

SystemPasteFocusCaptureEnvironment TextInjector::captureEnvironment(const std::optional<SystemPasteFocusCaptureEnvironment>& given)
{
    return given ? *given : SystemPasteFocusCaptureEnvironment::capture(workspace());
}

std::optional<SystemPasteFocusCaptureRequest> TextInjector::prepareSystemPasteFocusGuard(
    const QUuid& requestID, const std::optional<SystemPasteFocusCaptureEnvironment>& given)
{
    m_records.pendingSystemPasteCaptureTokens.remove(requestID);
    m_records.expressionSystemPasteFocusGuards.remove(requestID);
    m_records.expressionSystemPasteCaptureFailures.insert(requestID, DeliveryTargetRejection::recordingTargetUnavailable);
    // The input framework is asked off this thread and answers later: asked now, while the
    // user speaks, the written field's lease knows whether its text may be composing.
    if (m_dependencies.inputSourceProbe)
        m_dependencies.inputSourceProbe->currentKind();
    const SystemPasteFocusCaptureEnvironment environment = captureEnvironment(given);
    if (environment.protectedInput) {
        m_records.expressionSystemPasteCaptureFailures.insert(requestID, DeliveryTargetRejection::protectedInput);
        return std::nullopt;
    }
    if (!environment.processIdentity)
        return std::nullopt;
    m_records.expressionSystemPasteFocusGuards.insert(requestID, ExpressionSystemPasteFocusGuard { *environment.processIdentity, {}, {}, {} });
    m_records.expressionSystemPasteCaptureFailures.remove(requestID);
    // Without accessibility the guard still pins the process; only the window stays unknown.
    if (!environment.accessibilityTrusted)
        return std::nullopt;

    SystemPasteFocusCaptureRequest request;
    request.requestID = requestID;
    request.token = QUuid::createUuid();
    request.processIdentity = *environment.processIdentity;
    request.processLaunchDate = environment.processLaunchDate;
    request.input = environment.input;
    uint64_t deadline = guardSaturatingAdd(uptimeNanoseconds(), systemPasteCaptureBudgetNanoseconds);
    if (const auto& active = m_reader->activeExpressionFocusObservationBudget)
        deadline = std::min(deadline, active->deadlineUptimeNanoseconds);
    request.budget = ExpressionFocusObservationBudget { deadline };
    m_records.pendingSystemPasteCaptureTokens.insert(requestID, request.token);
    return request;
}

std::optional<SystemPasteFocusCaptureObservation> TextInjector::acquireSystemPasteFocusGuard(const SystemPasteFocusCaptureRequest& request)
{
    AccessibilityReader& reader = *m_reader;
    const GuardBudgetScope scope(reader, request.budget);
    const uint64_t deadline = request.budget.deadlineUptimeNanoseconds;
    auto pastDeadline = [&] { return uptimeNanoseconds() >= deadline; };
    if (pastDeadline())
        return std::nullopt;

    const AccessibilityReply applicationReply = reader.withExpressionFocusObservationTimeout(
        [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) {
            return client.applicationElement(request.processIdentity.pid, timeout);
        });
    const auto* application = applicationReply.succeeded() ? applicationReply.value.get<AccessibilityElement>() : nullptr;
    if (!application || application->isNull())
        return std::nullopt;

    const uint64_t start = uptimeNanoseconds();
    const uint64_t focusedCheckDeadline = std::min(guardSaturatingAdd(start, systemPasteCaptureBudgetNanoseconds), deadline);
    std::optional<AccessibilityElement> focusedWindow;
    {
        // The focused window gets at most half of what is left, and never more than 20 ms,
        // so the main-window fallback still has time when the first read stalls.
        const uint64_t remaining = deadline > start ? deadline - start : 0;
        const uint64_t narrowed = std::min(guardSaturatingAdd(start, std::min<uint64_t>(remaining / 2, 20'000'000)), deadline);
        const GuardBudgetScope focusedScope(reader, ExpressionFocusObservationBudget { narrowed });
        focusedWindow = reader.uiElementAttribute(QStringLiteral("AXFocusedWindow"), *application);
    }
    if (pastDeadline())
        return std::nullopt;

    std::optional<AccessibilityElement> window = focusedWindow;
    if (!window) {
        const std::optional<AccessibilityElement> mainWindow = reader.uiElementAttribute(QStringLiteral("AXMainWindow"), *application);
        if (!mainWindow || pastDeadline())
            return std::nullopt;
        const std::optional<bool> focused = reader.boolAttribute(QStringLiteral("AXFocused"), *mainWindow);
        if (!focused || !*focused || uptimeNanoseconds() >= focusedCheckDeadline)
            return std::nullopt;
        window = mainWindow;
    }
    const uint64_t completed = uptimeNanoseconds();
    if (completed >= deadline)
        return std::nullopt;
    SystemPasteFocusCaptureObservation observation { *window, completed };
    // The field within that window, read in what is left: the window alone still pins the
    // target when the field cannot be read in time.
    const std::optional<AccessibilityElement> focused = reader.uiElementAttribute(QStringLiteral("AXFocusedUIElement"), *application);
    if (focused && !focused->isNull() && uptimeNanoseconds() < deadline)
        observation.focusedElement = focused;
    return observation;
}

bool TextInjector::applySystemPasteFocusGuard(const std::optional<SystemPasteFocusCaptureObservation>& observation,
    const SystemPasteFocusCaptureRequest& request, const std::optional<SystemPasteFocusCaptureEnvironment>& given, bool isCancelled)
{
    // A begin, a newer preparation, a prewarm invalidation or a finish took the token away:
    // this answer belongs to a capture nobody waits for any more.
    const auto pending = m_records.pendingSystemPasteCaptureTokens.constFind(request.requestID);
    if (pending == m_records.pendingSystemPasteCaptureTokens.constEnd() || *pending != request.token)
        return false;
    m_records.pendingSystemPasteCaptureTokens.erase(pending);
    if (!observation || isCancelled)
        return false;
    if (observation->completedAtUptimeNanoseconds >= request.budget.deadlineUptimeNanoseconds)
        return false;
    const SystemPasteFocusCaptureEnvironment environment = captureEnvironment(given);
    if (environment.protectedInput) {
        m_records.expressionSystemPasteFocusGuards.remove(request.requestID);
        m_records.expressionSystemPasteCaptureFailures.insert(request.requestID, DeliveryTargetRejection::protectedInput);
        return false;
    }
    if (!environment.accessibilityTrusted || !environment.processIdentity)
        return false;
    if (*environment.processIdentity != request.processIdentity || environment.processLaunchDate != request.processLaunchDate)
        return false;
    const auto guard = m_records.expressionSystemPasteFocusGuards.find(request.requestID);
    if (guard == m_records.expressionSystemPasteFocusGuards.end() || guard->processIdentity != request.processIdentity)
        return false;
    guard->windowToken = windowTokenOf(observation->window);
    guard->windowElement = observation->window;
    guard->focusedElement = observation->focusedElement;
    return true;
}

bool TextInjector::systemPasteFocusGuardLacksField(const QUuid& requestID) const
{
    const auto guard = m_records.expressionSystemPasteFocusGuards.constFind(requestID);
    return guard != m_records.expressionSystemPasteFocusGuards.constEnd() && !guard->focusedElement;
}

void TextInjector::completeSystemPasteFocusGuard(const QUuid& requestID, const FocusedExternalTarget& field)
{
    const auto guard = m_records.expressionSystemPasteFocusGuards.find(requestID);
    // Only the focused element itself being the editable field pins it: a search that began at
    // the window (nothing focused) names the window, which never says it holds the focus.
    if (guard == m_records.expressionSystemPasteFocusGuards.end() || guard->focusedElement || !field.appPID
        || *field.appPID != guard->processIdentity.pid || field.focusedElement.isNull()
        || field.focusedElement != field.editableElement || !field.windowElement)
        return;
    if (guard->windowElement && *guard->windowElement != *field.windowElement)
        return;
    if (!guard->windowElement) {
        guard->windowToken = windowTokenOf(*field.windowElement);
        guard->windowElement = field.windowElement;
    }
    guard->focusedElement = field.focusedElement;
}

} // namespace venkal
