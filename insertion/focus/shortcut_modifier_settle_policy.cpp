#include "insertion/focus/shortcut_modifier_settle_policy.h"

#include "platform/session/desktop_session.h"

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

namespace venkal {

QCoro::Task<void> ShortcutModifierSettlePolicy::waitForRelease(
    int maximumMilliseconds, std::function<quint64()> currentFlags, CancellationToken token)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, maximumMilliseconds));
    while (currentFlags && (currentFlags() & heldModifierMask) != 0 && std::chrono::steady_clock::now() < deadline
        && !token.isCancelled()) {
        auto sleep = QCoro::sleepFor(std::chrono::milliseconds(10));
        co_await sleep;
    }
}

bool ShortcutModifierSettlePolicy::held(const std::function<quint64()>& currentFlags)
{
    return currentFlags && (currentFlags() & heldModifierMask) != 0;
}

std::function<quint64()> ShortcutModifierSettlePolicy::sessionFlags(DesktopSession& session)
{
    return [&session]() -> quint64 { return session.heldModifierFlags().value_or(0); };
}

} // namespace venkal
