#include "platform/fake/scripted_desktop_session.h"

namespace venkal {

QCoro::Task<std::optional<RunningApplication>> ScriptedDesktopSession::frontmostApplication()
{
    ++m_lookups;
    // A copy: the test may change the application while the caller resumes.
    std::optional<RunningApplication> frontmost = m_available ? m_frontmost : std::nullopt;
    co_return frontmost;
}

std::optional<PhysicalInputCounters> ScriptedDesktopSession::physicalInputCounters()
{
    ++m_counterReads;
    if (!m_available)
        return std::nullopt;
    return m_counters;
}

QCoro::Task<bool> ScriptedDesktopSession::activateApplication(RunningApplication application)
{
    m_activations << application;
    if (!m_available || m_refusesActivation)
        co_return false;
    m_frontmost = std::move(application);
    co_return true;
}

} // namespace venkal
