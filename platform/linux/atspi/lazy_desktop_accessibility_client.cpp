#include "platform/linux/atspi/lazy_desktop_accessibility_client.h"

#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/linux/x_input_focus_process.h"
#include "platform/system/tasks/thread_name.h"

#include <QCoreApplication>
#include <QThread>

namespace venkal {
namespace {

bool lazyAccessibilityOnGuiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

LazyDesktopAccessibilityClient::LazyDesktopAccessibilityClient(QByteArray display, Connector connector)
    : m_display(std::move(display))
    , m_connector(std::move(connector))
{
    if (!m_connector) {
        m_connector = [focus = std::make_shared<XInputFocusProcess>(m_display)]() -> std::shared_ptr<AccessibilityClient> {
            AtspiAccessibilityClient::Options options;
            options.focusedProcessId = [focus] { return focus->processId(); };
            return AtspiAccessibilityClient::connectToDesktop(options, std::chrono::milliseconds(250));
        };
    }
}

LazyDesktopAccessibilityClient::~LazyDesktopAccessibilityClient()
{
    std::lock_guard guard(m_backgroundLock);
    if (m_background.joinable())
        m_background.join();
}

std::shared_ptr<AccessibilityClient> LazyDesktopAccessibilityClient::current() const
{
    std::lock_guard guard(m_clientLock);
    return m_client;
}

bool LazyDesktopAccessibilityClient::isConnected() const
{
    return current() != nullptr;
}

std::shared_ptr<AccessibilityClient> LazyDesktopAccessibilityClient::attempt()
{
    std::lock_guard attemptGuard(m_attemptLock);
    if (std::shared_ptr<AccessibilityClient> joined = current())
        return joined;
    // A bus that is not there costs one short wait, and is asked again only seconds later.
    if (attemptedMomentsAgo())
        return nullptr;
    m_lastAttempt = std::chrono::steady_clock::now().time_since_epoch().count();
    std::shared_ptr<AccessibilityClient> joined = m_connector();
    m_unreachable = !joined;
    std::lock_guard clientGuard(m_clientLock);
    m_client = joined;
    return joined;
}

bool LazyDesktopAccessibilityClient::attemptedMomentsAgo() const
{
    const std::chrono::steady_clock::rep last = m_lastAttempt.load();
    if (last == 0)
        return false;
    const std::chrono::steady_clock::time_point at { std::chrono::steady_clock::duration(last) };
    return std::chrono::steady_clock::now() - at <= std::chrono::seconds(5);
}

void LazyDesktopAccessibilityClient::connectInBackground()
{
    // Every read on the GUI thread asks for a join while there is no bus: only a due one
    // starts a thread.
    if (isConnected() || attemptedMomentsAgo())
        return;
    std::lock_guard guard(m_backgroundLock);
    if (m_backgroundRunning.load())
        return;
    if (m_background.joinable())
        m_background.join();
    m_backgroundRunning = true;
    m_background = std::thread([this] {
        nameThisThread("a11y-connect");
        attempt();
        m_backgroundRunning = false;
    });
}

std::shared_ptr<AccessibilityClient> LazyDesktopAccessibilityClient::connected()
{
    if (std::shared_ptr<AccessibilityClient> joined = current())
        return joined;
    if (lazyAccessibilityOnGuiThread()) {
        connectInBackground();
        return nullptr;
    }
    return attempt();
}

AccessibilityReply LazyDesktopAccessibilityClient::copyAttributeValue(
    const AccessibilityElement& element, const QString& attribute, Timeout timeout)
{
    const auto client = connected();
    return client ? client->copyAttributeValue(element, attribute, timeout) : AccessibilityReply::failed();
}

AccessibilityReply LazyDesktopAccessibilityClient::attributeValueCount(
    const AccessibilityElement& element, const QString& attribute, Timeout timeout)
{
    const auto client = connected();
    return client ? client->attributeValueCount(element, attribute, timeout) : AccessibilityReply::failed();
}

AccessibilityReply LazyDesktopAccessibilityClient::copyAttributeValues(
    const AccessibilityElement& element, const QString& attribute, qint64 index, qint64 maximumCount, Timeout timeout)
{
    const auto client = connected();
    return client ? client->copyAttributeValues(element, attribute, index, maximumCount, timeout) : AccessibilityReply::failed();
}

AccessibilityReply LazyDesktopAccessibilityClient::isAttributeSettable(
    const AccessibilityElement& element, const QString& attribute, Timeout timeout)
{
    const auto client = connected();
    return client ? client->isAttributeSettable(element, attribute, timeout) : AccessibilityReply::failed();
}

AccessibilityStatus LazyDesktopAccessibilityClient::setAttributeValue(
    const AccessibilityElement& element, const QString& attribute, const AccessibilityValue& value, Timeout timeout)
{
    const auto client = connected();
    return client ? client->setAttributeValue(element, attribute, value, timeout) : AccessibilityStatus::failure;
}

AccessibilityReply LazyDesktopAccessibilityClient::copyAttributeNames(const AccessibilityElement& element, Timeout timeout)
{
    const auto client = connected();
    return client ? client->copyAttributeNames(element, timeout) : AccessibilityReply::failed();
}

AccessibilityReply LazyDesktopAccessibilityClient::elementAtPosition(
    const AccessibilityElement& element, QPointF screenPoint, Timeout timeout)
{
    const auto client = connected();
    return client ? client->elementAtPosition(element, screenPoint, timeout) : AccessibilityReply::failed();
}

AccessibilityReply LazyDesktopAccessibilityClient::applicationElement(qint64 processId, Timeout timeout)
{
    const auto client = connected();
    return client ? client->applicationElement(processId, timeout) : AccessibilityReply::failed();
}

AccessibilityReply LazyDesktopAccessibilityClient::processIdentifier(const AccessibilityElement& element, Timeout timeout)
{
    const auto client = connected();
    return client ? client->processIdentifier(element, timeout) : AccessibilityReply::failed();
}

AccessibilityReply LazyDesktopAccessibilityClient::copyParameterizedAttributeValue(
    const AccessibilityElement& element, const QString& attribute, const AccessibilityValue& parameter, Timeout timeout)
{
    const auto client = connected();
    return client ? client->copyParameterizedAttributeValue(element, attribute, parameter, timeout) : AccessibilityReply::failed();
}

std::optional<QDBusConnection> LazyDesktopAccessibilityClient::accessibilityBus() const
{
    const auto client = std::dynamic_pointer_cast<AtspiAccessibilityClient>(current());
    if (!client)
        return std::nullopt;
    return client->bus();
}

std::unique_ptr<AccessibilityReadMemo> LazyDesktopAccessibilityClient::openReadMemo()
{
    const auto client = current();
    return client ? client->openReadMemo() : nullptr;
}

} // namespace venkal
