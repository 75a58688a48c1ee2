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
#include "platform/linux/atspi/lazy_desktop_accessibility_client.h"
#include "platform/linux/x11/keyboard/system_command_keyboard_layout_provider.h"
#include "platform/linux/x11/keyboard/xkb_keymap.h"
#include "platform/session/desktop_session.h"

#include <optional>

namespace venkal {

DesktopSelectionReaders DesktopSelectionReaders::make(Options options)
{
    const std::shared_ptr<LazyDesktopAccessibilityClient> client = options.accessibility
        ? options.accessibility
        : std::make_shared<LazyDesktopAccessibilityClient>(options.displayName);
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
    selection.captureWritingCheckTarget = options.captureWritingCheckTarget;
    auto layout = std::make_shared<SystemCommandKeyboardLayoutProvider>(XkbKeymap::shared(options.displayName), options.displayName);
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
