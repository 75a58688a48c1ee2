#include "insertion/selection/desktop_selection_readers.h"

#include "insertion/focus/common_text_reader.h"
#include "insertion/focus/desktop_focus_workspace.h"
#include "insertion/focus/expression_protection_assessor.h"
#include "insertion/selection/ax_selection_access.h"
#include "insertion/selection/ax_selection_read_worker.h"
#include "insertion/selection/selected_text_reader.h"
#include "insertion/transport/input_transport_transaction_coordinator.h"
#include "insertion/transport/paste_shortcut_key_resolver.h"
#include "platform/input/command_keyboard_layout.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/linux/x11/system_command_keyboard_layout_provider.h"
#include "platform/linux/x11/xkb_keymap.h"
#include "platform/linux/x_input_focus_process.h"
#include "platform/session/desktop_session.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

namespace venkal {
namespace {

// The desktop's accessibility bus, joined by whichever worker reads first; a desktop whose
// bus is not up yet is asked again on a later read.
class LazyDesktopAccessibilityClient final : public AccessibilityClient {
public:
    explicit LazyDesktopAccessibilityClient(QByteArray display)
        : m_focus(std::make_shared<XInputFocusProcess>(std::move(display)))
    {
    }

    AccessibilityReply copyAttributeValue(const AccessibilityElement& element, const QString& attribute, Timeout timeout) override
    {
        const auto client = connected();
        return client ? client->copyAttributeValue(element, attribute, timeout) : AccessibilityReply::failed();
    }
    AccessibilityReply attributeValueCount(const AccessibilityElement& element, const QString& attribute, Timeout timeout) override
    {
        const auto client = connected();
        return client ? client->attributeValueCount(element, attribute, timeout) : AccessibilityReply::failed();
    }
    AccessibilityReply copyAttributeValues(const AccessibilityElement& element, const QString& attribute, qint64 index,
        qint64 maximumCount, Timeout timeout) override
    {
        const auto client = connected();
        return client ? client->copyAttributeValues(element, attribute, index, maximumCount, timeout) : AccessibilityReply::failed();
    }
    AccessibilityReply isAttributeSettable(const AccessibilityElement& element, const QString& attribute, Timeout timeout) override
    {
        const auto client = connected();
        return client ? client->isAttributeSettable(element, attribute, timeout) : AccessibilityReply::failed();
    }
    AccessibilityStatus setAttributeValue(
        const AccessibilityElement& element, const QString& attribute, const AccessibilityValue& value, Timeout timeout) override
    {
        const auto client = connected();
        return client ? client->setAttributeValue(element, attribute, value, timeout) : AccessibilityStatus::failure;
    }
    AccessibilityReply copyAttributeNames(const AccessibilityElement& element, Timeout timeout) override
    {
        const auto client = connected();
        return client ? client->copyAttributeNames(element, timeout) : AccessibilityReply::failed();
    }
    AccessibilityReply elementAtPosition(const AccessibilityElement& element, QPointF screenPoint, Timeout timeout) override
    {
        const auto client = connected();
        return client ? client->elementAtPosition(element, screenPoint, timeout) : AccessibilityReply::failed();
    }
    AccessibilityReply applicationElement(qint64 processId, Timeout timeout) override
    {
        const auto client = connected();
        return client ? client->applicationElement(processId, timeout) : AccessibilityReply::failed();
    }
    AccessibilityReply processIdentifier(const AccessibilityElement& element, Timeout timeout) override
    {
        const auto client = connected();
        return client ? client->processIdentifier(element, timeout) : AccessibilityReply::failed();
    }

    // Without a round trip: false only while the last attempt to join the bus failed.
    bool mayBeReachable() const { return !m_unreachable.load(); }

private:
    std::shared_ptr<AtspiAccessibilityClient> connected()
    {
        std::lock_guard guard(m_lock);
        const auto now = std::chrono::steady_clock::now();
        // A bus that is not there costs one short wait, and is asked again only seconds later.
        if (!m_client && (!m_lastAttempt || now - *m_lastAttempt > std::chrono::seconds(5))) {
            m_lastAttempt = now;
            AtspiAccessibilityClient::Options options;
            options.focusedProcessId = [focus = m_focus] { return focus->processId(); };
            m_client = AtspiAccessibilityClient::connectToDesktop(options, std::chrono::milliseconds(250));
            m_unreachable = !m_client;
        }
        return m_client;
    }

    std::shared_ptr<XInputFocusProcess> m_focus;
    std::mutex m_lock;
    std::shared_ptr<AtspiAccessibilityClient> m_client;
    std::optional<std::chrono::steady_clock::time_point> m_lastAttempt;
    std::atomic<bool> m_unreachable { false };
};

} // namespace

DesktopSelectionReaders DesktopSelectionReaders::make(Options options)
{
    auto client = std::make_shared<LazyDesktopAccessibilityClient>(options.displayName);
    const std::function<bool()> trusted = options.accessibilityTrusted
        ? options.accessibilityTrusted
        : std::function<bool()>([client] { return client->mayBeReachable(); });
    const std::function<bool()> secure = options.secureEventInput ? options.secureEventInput : [] { return false; };

    SelectedTextReader::Dependencies selection;
    selection.transactions = InputTransportTransactionCoordinator::shared();
    selection.accessibilityWorker = std::make_shared<AXSelectionReadWorker>(std::make_shared<SystemAXSelectionAccess>(client, trusted, options.focusedProcess));
    const std::shared_ptr<DesktopSession> session = options.session;
    selection.frontmostApplication = [session]() -> QCoro::Task<std::optional<RunningApplication>> {
        if (!session)
            co_return std::nullopt;
        QCoro::Task<std::optional<RunningApplication>> lookup = session->frontmostApplication();
        co_return co_await lookup;
    };
    selection.pasteboard = options.pasteboard;
    selection.helperRead = options.helperRead;
    selection.heldModifierFlags = [session]() -> std::optional<std::uint64_t> {
        return session ? session->heldModifierFlags() : std::nullopt;
    };
    selection.keyboard = options.keyboard;
    auto layout = std::make_shared<SystemCommandKeyboardLayoutProvider>(std::make_shared<XkbKeymap>(options.displayName), options.displayName);
    selection.copyKeyCode = [layout]() -> std::optional<std::uint16_t> {
        const std::optional<CommandKeyboardLayoutSnapshot> snapshot = layout->currentSnapshot();
        return snapshot ? LogicalPasteShortcutKeyResolver::resolveShortcutKeyCode(*snapshot, QLatin1Char('c')) : std::nullopt;
    };

    CommonTextReader::Dependencies common;
    common.session = options.session.get();
    common.accessibilityTrusted = trusted;
    common.secureEventInput = secure;
    common.run = CommonTextReader::standardRun();
    common.observe = makeCommonTextObserver(client,
        std::make_shared<DesktopFocusWorkspace>(DesktopFocusWorkspace::Options { options.displayName, trusted, secure }),
        std::make_shared<RoleProtectionAssessor>());

    DesktopSelectionReaders readers;
    readers.selectedText = std::make_shared<SelectedTextReader>(std::move(selection));
    readers.commonText = std::make_shared<CommonTextReader>(std::move(common));
    readers.session = options.session;
    return readers;
}

} // namespace venkal
