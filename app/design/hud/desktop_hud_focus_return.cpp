#include "app/design/hud/desktop_hud_focus_return.h"

#include "platform/session/desktop_session.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal {

namespace {

class DesktopHUDFocusReturn final : public HUDFocusReturn {
public:
    explicit DesktopHUDFocusReturn(std::shared_ptr<DesktopSession> session)
        : m_session(std::move(session))
    {
    }

    void remember() override
    {
        if (!m_session)
            return;
        const std::uint64_t asked = ++m_revision;
        QCoro::connect(m_session->frontmostApplication(), &m_context,
            [this, asked](const std::optional<RunningApplication>& front) {
                // A later appearance asked again: its answer counts.
                if (asked != m_revision)
                    return;
                // This application in front: its own window gets the keyboard back by itself.
                if (front && front->processIdentifier != QCoreApplication::applicationPid())
                    m_front = front;
                else
                    m_front.reset();
            });
    }

    void giveBack() override
    {
        ++m_revision;
        if (!m_session || !m_front)
            return;
        const RunningApplication front = *m_front;
        m_front.reset();
        QCoro::connect(m_session->activateApplication(front), &m_context, [](bool) { });
    }

private:
    std::shared_ptr<DesktopSession> m_session;
    // Ends the answers still on their way with this object.
    QObject m_context;
    std::optional<RunningApplication> m_front;
    std::uint64_t m_revision = 0;
};

} // namespace

std::shared_ptr<HUDFocusReturn> makeDesktopHUDFocusReturn(std::shared_ptr<DesktopSession> session)
{
    return std::make_shared<DesktopHUDFocusReturn>(std::move(session));
}

} // namespace venkal
