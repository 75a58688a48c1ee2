#pragma once

#include "platform/session/desktop_session.h"

#include <QList>

namespace venkal {

// A desktop session the test scripts: the frontmost application and the counters are what it
// sets; pressing a key or clicking raises the counters as a person's input would.
class ScriptedDesktopSession final : public DesktopSession {
public:
    ScriptedDesktopSession() = default;

    bool isAvailable() const override { return m_available; }
    QString unavailableReason() const override { return m_available ? QString() : m_reason; }
    QCoro::Task<std::optional<RunningApplication>> frontmostApplication() override;
    std::optional<PhysicalInputCounters> physicalInputCounters() override;
    std::optional<std::uint64_t> heldModifierFlags() override { return m_heldModifiers; }
    void setHeldModifierFlags(std::optional<std::uint64_t> flags) { m_heldModifiers = flags; }

    void setFrontmostApplication(std::optional<RunningApplication> application) { m_frontmost = std::move(application); }
    // An activation makes the application frontmost (when it is not refused) and is kept.
    QCoro::Task<bool> activateApplication(RunningApplication application) override;
    const QList<RunningApplication>& activations() const { return m_activations; }
    void setRefusesActivation(bool refuses) { m_refusesActivation = refuses; }
    void setUnavailable(const QString& reason)
    {
        m_available = false;
        m_reason = reason;
    }
    void pressKey() { ++m_counters.keyDown; }
    void clickLeft() { ++m_counters.leftMouseDown; }
    void clickRight() { ++m_counters.rightMouseDown; }
    void clickOther() { ++m_counters.otherMouseDown; }

    int frontmostLookupCount() const { return m_lookups; }
    int counterReadCount() const { return m_counterReads; }

private:
    bool m_available = true;
    QString m_reason;
    std::optional<RunningApplication> m_frontmost;
    PhysicalInputCounters m_counters;
    int m_lookups = 0;
    int m_counterReads = 0;
    QList<RunningApplication> m_activations;
    bool m_refusesActivation = false;
    std::optional<std::uint64_t> m_heldModifiers = std::uint64_t(0);
};

} // namespace venkal
