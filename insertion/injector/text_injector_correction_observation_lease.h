#pragma once

#include "insertion/injector/correction_observation_read_capability.h"
#include "insertion/observation/correction_observation_target_lease.h"
#include "platform/access/accessibility_observers.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace venkal {

// The injector's lease on one written field for correction observation: its notifications,
// the activation of other applications and input source changes as events (the first four
// kept until the observation installs its handler, any contradiction of the hand-over
// remembered), its composition state and its emptiness, and the capability that reads the
// written segment. Invalidating it unregisters everything and ends the capability. Made by
// TextInjector from a confirmed range seed. GUI thread only.
class TextInjectorCorrectionObservationLease final : public CorrectionObservationTargetLease,
                                                     public std::enable_shared_from_this<TextInjectorCorrectionObservationLease> {
public:
    static constexpr int pendingEventLimit = 4;
    static constexpr quint64 removalBudgetNanoseconds = 80'000'000ULL;

    using AddNotification = std::function<AccessibilityNotificationStatus(
        AccessibilityObserver& observer, const AccessibilityElement& element, const QString& notification)>;
    using RemoveNotification = AddNotification;
    using CompositionStateProvider = std::function<CorrectionCompositionState(const AccessibilityElement& element)>;

    TextInjectorCorrectionObservationLease(std::shared_ptr<TextInjectorCorrectionObservationReadCapability> readCapability,
        CorrectionTargetAnchor prearmedAnchor, AccessibilityElement appElement, AccessibilityElement observedElement,
        qint64 targetProcessID);
    ~TextInjectorCorrectionObservationLease() override;

    AddNotification addNotification;
    RemoveNotification removeNotification;
    CompositionStateProvider compositionStateProvider;

    // The observer whose notifications reach receive(notification:); the workspace's
    // observations, held until invalidation.
    void attachObserver(std::unique_ptr<AccessibilityObserver> observer) { m_observer = std::move(observer); }
    AccessibilityObserver* observer() const { return m_observer.get(); }
    void attachWorkspaceObservation(std::unique_ptr<AccessibilityObservation> observation) { m_workspace = std::move(observation); }
    void attachInputSourceObservation(std::unique_ptr<AccessibilityObservation> observation) { m_inputSource = std::move(observation); }

    // Registers one notification; a failed required registration answers false.
    bool registerNotification(const QString& notification, const AccessibilityElement& element, bool required);
    void markCompositionWakeupSubscription() { m_hasCompositionWakeupSubscription = true; }
    void receive(const QString& notification);
    void receiveActivation(std::optional<qint64> processId);
    void receiveExternalFocusChange(CorrectionTargetEvent event);

    const std::shared_ptr<TextInjectorCorrectionObservationReadCapability>& readCapability() const { return m_readCapability; }
    const std::optional<AccessibilityElement>& appElement() const { return m_appElement; }
    const std::optional<AccessibilityElement>& observedElement() const { return m_observedElement; }
    const std::vector<std::pair<AccessibilityElement, QString>>& subscriptions() const { return m_subscriptions; }
    int pendingEventCount() const { return int(m_pendingEvents.size()); }

    // The lease role.
    TargetToken targetToken() const override;
    bool isInvalidated() const override { return m_isInvalidated; }
    bool hasPreHandoffContradiction() const override { return m_hasPreHandoffContradiction; }
    bool hasCompositionWakeupSubscription() const override { return m_hasCompositionWakeupSubscription; }
    CorrectionTargetAnchor prearmedAnchor() const override { return m_prearmedAnchor; }
    bool prepareForObservation(const CorrectionTargetAnchor& anchor) override;
    void setHandler(EventHandler handler) override;
    CorrectionCompositionState compositionState() override;
    std::optional<QString> readCurrentSegment(const CorrectionTargetAnchor& anchor) override;
    bool targetIsEmpty() override;
    void invalidate() override;

private:
    void deliver(CorrectionTargetEvent event);

    std::shared_ptr<TextInjectorCorrectionObservationReadCapability> m_readCapability;
    CorrectionTargetAnchor m_prearmedAnchor;
    std::optional<AccessibilityElement> m_appElement;
    std::optional<AccessibilityElement> m_observedElement;
    qint64 m_targetProcessID = 0;
    std::unique_ptr<AccessibilityObserver> m_observer;
    std::unique_ptr<AccessibilityObservation> m_workspace;
    std::unique_ptr<AccessibilityObservation> m_inputSource;
    std::vector<std::pair<AccessibilityElement, QString>> m_subscriptions;
    EventHandler m_handler;
    std::vector<CorrectionTargetEvent> m_pendingEvents;
    bool m_hasPreHandoffContradiction = false;
    bool m_hasCompositionWakeupSubscription = false;
    bool m_isInvalidated = false;
};

} // namespace venkal
