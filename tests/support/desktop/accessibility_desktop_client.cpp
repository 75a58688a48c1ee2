#include "tests/support/desktop/accessibility_desktop_client.h"

#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/linux/x_input_focus_process.h"
#include "platform/linux/x11/windows/x_client_window_states.h"
#include "platform/linux/x11/windows/x_open_popup_windows.h"
#include "tests/support/desktop/test_desktop.h"

#include <QDBusConnection>

#include <atomic>

namespace venkal::testing {

std::shared_ptr<AtspiAccessibilityClient> connectAccessibilityClient(const TestDesktop& desktop, QString* error)
{
    return connectAccessibilityClient(desktop, AtspiAccessibilityClient::Options {}, error);
}

std::shared_ptr<AtspiAccessibilityClient> connectAccessibilityClient(
    const TestDesktop& desktop, AtspiAccessibilityClient::Options options, QString* error)
{
    return connectAccessibilityClient(desktop.dbusAddress(), desktop.displayName(), std::move(options), error);
}

std::shared_ptr<AtspiAccessibilityClient> connectAccessibilityClient(
    const QString& sessionBusAddress, const QByteArray& displayName, AtspiAccessibilityClient::Options options, QString* error)
{
    static std::atomic<int> sessions { 0 };
    const QString name = QStringLiteral("venkal-test-desktop-session-%1").arg(sessions.fetch_add(1));
    const QDBusConnection session = QDBusConnection::connectToBus(sessionBusAddress, name);
    if (!session.isConnected()) {
        *error = QStringLiteral("cannot reach the desktop's session bus at %1").arg(sessionBusAddress);
        return nullptr;
    }
    auto focus = std::make_shared<XInputFocusProcess>(displayName);
    options.focusedProcessId = [focus] { return focus->processId(); };
    auto windows = std::make_shared<XClientWindowStates>(displayName);
    options.windowManagerStates = [windows](qint64 processId, const QString& title) { return windows->statesOf(processId, title); };
    auto popups = std::make_shared<XOpenPopupWindows>(displayName);
    options.openPopupOf = [popups](qint64 processId) { return popups->openPopupOf(processId); };
    auto client = AtspiAccessibilityClient::connectToDesktop(options, std::chrono::seconds(5), session);
    if (!client)
        *error = QStringLiteral("the desktop's session bus names no accessibility bus");
    return client;
}

} // namespace venkal::testing
