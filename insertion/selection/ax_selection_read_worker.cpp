#include "insertion/selection/ax_selection_read_worker.h"

#include "insertion/selection/bounded_input_read_coordinator.h"

#include <unistd.h>

#include <algorithm>

namespace venkal {

AXSelectionWorkerState::AXSelectionWorkerState(std::shared_ptr<AXSelectionAccess> access, std::int32_t ownProcessID)
    : m_access(std::move(access))
    , m_ownProcessID(ownProcessID)
{
}

std::optional<AXSelectionWorkerState::Target> AXSelectionWorkerState::capture(std::int32_t processID)
{
    if (processID == m_ownProcessID || !m_access->isProcessTrusted())
        return std::nullopt;
    const std::optional<std::int32_t> focused = m_access->focusedProcessID();
    if (!focused || *focused < 1 || *focused == m_ownProcessID || *focused != processID)
        return std::nullopt;
    // One capture asks each of its facts once: the window walk and the range read share the
    // focused element's role and ancestors.
    const std::unique_ptr<AccessibilityReadMemo> memo = m_access->openReadMemo();
    const std::optional<AccessibilityElement> application = m_access->applicationElement(processID);
    if (!application) {
        const std::optional<FocusedClientWindow> client = m_access->focusedClientWindow();
        if (!client || client->processID != processID)
            return std::nullopt;
        Target target;
        target.clientWindow = client->window;
        target.lease = ClipboardSelectionTargetLease {QUuid::createUuid(), processID};
        return target;
    }
    Target target;
    target.element = m_access->elementAttribute(QStringLiteral("AXFocusedUIElement"), *application);
    if (target.element) {
        const std::optional<std::int32_t> owner = m_access->processOfElement(*target.element);
        if (!owner || *owner != processID)
            return std::nullopt;
        target.window = m_access->elementAttribute(QStringLiteral("AXWindow"), *target.element);
        if (!target.window)
            target.window = m_access->elementAttribute(QStringLiteral("AXFocusedWindow"), *application);
        target.range = m_access->selectedRange(*target.element);
    } else {
        target.window = m_access->elementAttribute(QStringLiteral("AXFocusedWindow"), *application);
        if (!target.window)
            return std::nullopt;
    }
    target.lease = ClipboardSelectionTargetLease {QUuid::createUuid(), processID};
    return target;
}

bool AXSelectionWorkerState::matches(const Target& target)
{
    if (!m_access->isProcessTrusted())
        return false;
    const std::optional<std::int32_t> focused = m_access->focusedProcessID();
    if (!focused || *focused < 1 || *focused == m_ownProcessID || *focused != target.lease.processID)
        return false;
    // A memo of its own: what the capture read before the text must be asked again here.
    const std::unique_ptr<AccessibilityReadMemo> memo = m_access->openReadMemo();
    const std::optional<AccessibilityElement> application = m_access->applicationElement(*focused);
    if (target.clientWindow) {
        // Still off the bus, and the same window of the same process has the focus.
        return !application
            && m_access->focusedClientWindow() == std::optional<FocusedClientWindow>(FocusedClientWindow {*target.clientWindow, *focused});
    }
    if (!application)
        return false;
    const std::optional<AccessibilityElement> element = m_access->elementAttribute(QStringLiteral("AXFocusedUIElement"), *application);
    std::optional<AccessibilityElement> window;
    if (target.element) {
        if (!element || !m_access->isSameElement(*element, *target.element))
            return false;
        const std::optional<std::int32_t> owner = m_access->processOfElement(*element);
        if (!owner || *owner != *focused)
            return false;
        window = m_access->elementAttribute(QStringLiteral("AXWindow"), *element);
        if (!window)
            window = m_access->elementAttribute(QStringLiteral("AXFocusedWindow"), *application);
    } else {
        if (element)
            return false;
        window = m_access->elementAttribute(QStringLiteral("AXFocusedWindow"), *application);
    }
    const bool sameWindow = window.has_value() == target.window.has_value() && (!window || m_access->isSameElement(*window, *target.window));
    if (!sameWindow)
        return false;
    if (target.element)
        return m_access->selectedRange(*element) == target.range;
    return !target.range;
}

std::optional<SelectedTextProbeResult> AXSelectionWorkerState::probe(std::int32_t processID, bool preserveRawText)
{
    using Kind = SelectedTextProbeResult::Kind;
    std::optional<Target> target;
    std::optional<QString> text;
    {
        // The text is read within the capture's memo, so it is cut at the range the capture
        // read; the check after it asks everything afresh, the range included.
        const std::unique_ptr<AccessibilityReadMemo> memo = m_access->openReadMemo();
        target = capture(processID);
        if (!target || !target->element)
            return SelectedTextProbeResult {Kind::unavailable, {}};
        text = m_access->selectedText(*target->element);
    }
    if (!matches(*target))
        return std::nullopt;
    if (text && !text->trimmed().isEmpty())
        return SelectedTextProbeResult {Kind::selected, preserveRawText ? *text : text->trimmed()};
    if (target->range && target->range->location >= 0 && target->range->length == 0)
        return SelectedTextProbeResult {Kind::noSelection, {}};
    return SelectedTextProbeResult {Kind::unavailable, {}};
}

std::optional<ClipboardSelectionTargetLease> AXSelectionWorkerState::captureTarget(std::int32_t processID)
{
    m_retainedTarget.reset();
    const std::optional<Target> target = capture(processID);
    if (!target || !matches(*target))
        return std::nullopt;
    m_retainedTarget = target;
    return target->lease;
}

bool AXSelectionWorkerState::isCurrent(const ClipboardSelectionTargetLease& lease)
{
    return m_retainedTarget && m_retainedTarget->lease == lease && matches(*m_retainedTarget);
}

AXSelectionReadWorker::AXSelectionReadWorker(std::shared_ptr<AXSelectionAccess> access, double timeoutSeconds, std::int32_t ownProcessID)
    : m_coordinator(std::make_unique<BoundedInputReadCoordinator>(QStringLiteral("com.venkal.selection.ax-read")))
    , m_state(std::make_shared<AXSelectionWorkerState>(std::move(access), ownProcessID > 0 ? ownProcessID : std::int32_t(::getpid())))
    , m_timeout(timeoutSeconds)
{
}

AXSelectionReadWorker::~AXSelectionReadWorker() = default;

QCoro::Task<std::optional<std::optional<SelectedTextProbeResult>>> AXSelectionReadWorker::probe(std::int32_t processID, bool preserveRawText)
{
    const std::shared_ptr<AXSelectionWorkerState> state = m_state;
    QCoro::Task<std::optional<std::optional<SelectedTextProbeResult>>> reading = m_coordinator->read<std::optional<SelectedTextProbeResult>>(
        m_timeout, [state, processID, preserveRawText] { return state->probe(processID, preserveRawText); });
    std::optional<std::optional<SelectedTextProbeResult>> outcome = co_await reading;
    co_return outcome;
}

QCoro::Task<std::optional<ClipboardSelectionTargetLease>> AXSelectionReadWorker::captureTarget(std::int32_t processID)
{
    const std::shared_ptr<AXSelectionWorkerState> state = m_state;
    QCoro::Task<std::optional<std::optional<ClipboardSelectionTargetLease>>> reading =
        m_coordinator->read<std::optional<ClipboardSelectionTargetLease>>(m_timeout, [state, processID] { return state->captureTarget(processID); });
    const std::optional<std::optional<ClipboardSelectionTargetLease>> outcome = co_await reading;
    if (!outcome)
        co_return std::nullopt;
    std::optional<ClipboardSelectionTargetLease> lease = *outcome;
    co_return lease;
}

QCoro::Task<bool> AXSelectionReadWorker::isCurrent(ClipboardSelectionTargetLease lease, std::optional<double> timeoutSeconds)
{
    const std::shared_ptr<AXSelectionWorkerState> state = m_state;
    const double timeout = std::min(timeoutSeconds.value_or(m_timeout), m_timeout);
    QCoro::Task<std::optional<bool>> reading = m_coordinator->read<bool>(timeout, [state, lease] { return state->isCurrent(lease); });
    const std::optional<bool> outcome = co_await reading;
    co_return outcome.value_or(false);
}

} // namespace venkal
