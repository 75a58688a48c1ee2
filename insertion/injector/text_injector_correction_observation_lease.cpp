#include "insertion/injector/text_injector_correction_observation_lease.h"

namespace venkal {

TextInjectorCorrectionObservationLease::TextInjectorCorrectionObservationLease(
    std::shared_ptr<TextInjectorCorrectionObservationReadCapability> readCapability, CorrectionTargetAnchor prearmedAnchor,
    AccessibilityElement appElement, AccessibilityElement observedElement, qint64 targetProcessID)
    : m_readCapability(std::move(readCapability))
    , m_prearmedAnchor(std::move(prearmedAnchor))
    , m_appElement(std::move(appElement))
    , m_observedElement(std::move(observedElement))
    , m_targetProcessID(targetProcessID)
{
}

TextInjectorCorrectionObservationLease::~TextInjectorCorrectionObservationLease()
{
    invalidate();
}

TargetToken TextInjectorCorrectionObservationLease::targetToken() const
{
    return m_readCapability ? m_readCapability->targetToken : TargetToken {};
}

bool TextInjectorCorrectionObservationLease::registerNotification(
    const QString& notification, const AccessibilityElement& element, bool required)
{
    if (!m_readCapability || !m_readCapability->isUsable() || !m_observer || !addNotification)
        return false;
    const AccessibilityNotificationStatus status = addNotification(*m_observer, element, notification);
    if (status == AccessibilityNotificationStatus::success || status == AccessibilityNotificationStatus::alreadyRegistered) {
        m_subscriptions.emplace_back(element, notification);
        return true;
    }
    return !required;
}

void TextInjectorCorrectionObservationLease::receive(const QString& notification)
{
    if (m_isInvalidated)
        return;
    std::optional<CorrectionTargetEvent> event;
    bool contradicts = false;
    if (notification == QLatin1String("AXValueChanged")) {
        event = CorrectionTargetEvent::valueChanged;
    } else if (notification == QLatin1String("AXSelectedTextChanged") || notification == QLatin1String("AXSelectedTextSelectionChanged")) {
        event = CorrectionTargetEvent::selectionChanged;
    } else if (notification == QLatin1String("AXTextInputMarkedTextMarkerRangeChanged")) {
        event = CorrectionTargetEvent::compositionChanged;
    } else if (notification == QLatin1String("AXFocusedUIElementChanged") || notification == QLatin1String("AXFocusedWindowChanged")) {
        event = CorrectionTargetEvent::focusChanged;
        contradicts = true;
    } else if (notification == QLatin1String("AXUIElementDestroyed")) {
        event = CorrectionTargetEvent::targetInvalidated;
        contradicts = true;
    }
    if (!event)
        return;
    if (contradicts)
        m_hasPreHandoffContradiction = true;
    deliver(*event);
}

void TextInjectorCorrectionObservationLease::receiveActivation(std::optional<qint64> processId)
{
    // An activation whose application cannot be told says nothing; the target's own, neither.
    if (!processId || *processId == m_targetProcessID)
        return;
    receiveExternalFocusChange(CorrectionTargetEvent::focusChanged);
}

void TextInjectorCorrectionObservationLease::receiveExternalFocusChange(CorrectionTargetEvent event)
{
    if (m_isInvalidated)
        return;
    m_hasPreHandoffContradiction = true;
    deliver(event);
}

void TextInjectorCorrectionObservationLease::deliver(CorrectionTargetEvent event)
{
    if (m_handler) {
        const EventHandler handler = m_handler;
        handler(event);
        return;
    }
    if (int(m_pendingEvents.size()) < pendingEventLimit)
        m_pendingEvents.push_back(event);
}

void TextInjectorCorrectionObservationLease::setHandler(EventHandler handler)
{
    if (m_isInvalidated)
        return;
    m_handler = std::move(handler);
    if (!m_handler)
        return;
    const std::vector<CorrectionTargetEvent> pending = std::exchange(m_pendingEvents, {});
    // The handler may end the lease, or drop the last reference to it, while the events replay.
    const std::shared_ptr<TextInjectorCorrectionObservationLease> keep = weak_from_this().lock();
    for (const CorrectionTargetEvent event : pending) {
        if (m_isInvalidated || !m_handler)
            return;
        const EventHandler current = m_handler;
        current(event);
    }
}

bool TextInjectorCorrectionObservationLease::prepareForObservation(const CorrectionTargetAnchor& anchor)
{
    return !m_isInvalidated && m_readCapability && m_readCapability->prepareForObservation(anchor);
}

std::optional<QString> TextInjectorCorrectionObservationLease::readCurrentSegment(const CorrectionTargetAnchor& anchor)
{
    if (m_isInvalidated || !m_readCapability)
        return std::nullopt;
    return m_readCapability->readCurrentSegment(anchor);
}

CorrectionCompositionState TextInjectorCorrectionObservationLease::compositionState()
{
    if (m_isInvalidated || !m_readCapability || !m_readCapability->isUsable() || !m_observedElement || !compositionStateProvider)
        return CorrectionCompositionState::unavailable;
    return compositionStateProvider(*m_observedElement);
}

bool TextInjectorCorrectionObservationLease::targetIsEmpty()
{
    if (m_isInvalidated || !m_readCapability || !m_readCapability->isUsable() || !m_readCapability->operations)
        return false;
    const TextInjectorCorrectionObservationReadCapability::Operations operations = *m_readCapability->operations;
    const std::optional<AccessibilityElement> element = operations.resolveElement();
    if (!element)
        return false;
    const std::optional<qint64> count = operations.readCharacterCount(*element);
    return count && *count == 0;
}

void TextInjectorCorrectionObservationLease::invalidate()
{
    if (m_isInvalidated)
        return;
    m_isInvalidated = true;
    m_handler = nullptr;
    m_pendingEvents.clear();
    const std::vector<std::pair<AccessibilityElement, QString>> subscriptions = std::exchange(m_subscriptions, {});
    if (m_observer && removeNotification) {
        for (const auto& [element, name] : subscriptions)
            removeNotification(*m_observer, element, name);
    }
    m_workspace.reset();
    m_inputSource.reset();
    m_observer.reset();
    m_observedElement.reset();
    m_appElement.reset();
    if (m_readCapability)
        m_readCapability->invalidate();
}

} // namespace venkal
