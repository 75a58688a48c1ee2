#include "platform/fake/scripted_permission_probe.h"

namespace venkal {

ScriptedPermissionProbe::~ScriptedPermissionProbe()
{
    // Questions still open are abandoned with the probe; their frames are never resumed.
    m_waiting.clear();
}

QCoro::Task<bool> ScriptedPermissionProbe::isGranted()
{
    ++m_askCount;
    co_await Gate { this };
    co_return m_granted;
}

void ScriptedPermissionProbe::release()
{
    m_held = false;
    std::deque<std::coroutine_handle<>> waiting;
    waiting.swap(m_waiting);
    for (std::coroutine_handle<> handle : waiting)
        handle.resume();
}

} // namespace venkal
