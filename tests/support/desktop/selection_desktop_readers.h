#pragma once

// The selection reader over this desktop as the application makes it, with the clipboard
// helper's two reads done in process by the same code: the sanitizer build's helper starts too
// slowly for the copy's 900 ms. For tests that run on the test desktop (in an xcb child).

#include "clipboard-support/core/xcb_selection_pasteboard.h"
#include "insertion/selection/desktop_selection_readers.h"
#include "insertion/selection/pasteboard_snapshot.h"
#include "platform/linux/x11/windows/x11_desktop_session.h"
#include "platform/linux/x11/clipboard/x11_pasteboard.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/keyboard/xtest_synthetic_keyboard.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <optional>

namespace venkal::testing {

inline DesktopSelectionReaders selectionDesktopReaders()
{
    const QByteArray display = qgetenv("DISPLAY");
    DesktopSelectionReaders::Options options;
    options.displayName = display;
    options.session = std::make_shared<X11DesktopSession>(display);
    options.pasteboard = std::make_shared<X11Pasteboard>(display);
    options.keyboard = std::make_shared<XTestSyntheticKeyboard>(
        XTestSyntheticKeyboard::registrationWith(XRawInputStream::shared(display)), display);
    options.helperRead = PasteboardSnapshot::inProcessReadOperation(display, true);
    options.focusedProcess = []() -> std::optional<std::int32_t> {
        const std::optional<std::int64_t> pid = xcbFocusedProcessID();
        return pid ? std::optional<std::int32_t>(std::int32_t(*pid)) : std::nullopt;
    };
    return DesktopSelectionReaders::make(std::move(options));
}

} // namespace venkal::testing
