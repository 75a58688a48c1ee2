#pragma once

#include "insertion/selection/pasteboard_snapshot.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class CommonTextReader;
class DesktopSession;
class LazyDesktopAccessibilityClient;
class SelectedTextReader;
class SystemPasteboard;
class SyntheticKeyboard;
class WritingCheckNativeTarget;

// The two readers of another application's text over this X desktop, as the application and
// the probe make them: the selection reader (accessibility first, Ctrl+C through the clipboard
// where allowed) and the common-text read. The accessibility bus is joined on a worker on the
// first read, never on the thread that makes them.
struct DesktopSelectionReaders {
    struct Options {
        QByteArray displayName;
        std::shared_ptr<DesktopSession> session;
        std::function<bool()> accessibilityTrusted;
        std::function<bool()> secureEventInput;
        // None: the selection reader never copies (accessibility only).
        std::shared_ptr<SystemPasteboard> pasteboard;
        std::shared_ptr<SyntheticKeyboard> keyboard;
        // Empty: the helper program beside the executable.
        PasteboardSnapshot::ReadOperation helperRead;
        // The process holding the keyboard focus, asked on the selection worker; empty: the
        // helper program's answer.
        std::function<std::optional<std::int32_t>()> focusedProcess;
        // The process's one client of the accessibility bus; none: one of the readers' own.
        std::shared_ptr<LazyDesktopAccessibilityClient> accessibility;
        // Captures a writing-check target of the focused field with a selection read; empty:
        // none is ever captured.
        std::function<QCoro::Task<std::shared_ptr<WritingCheckNativeTarget>>()> captureWritingCheckTarget;
    };

    std::shared_ptr<SelectedTextReader> selectedText;
    std::shared_ptr<CommonTextReader> commonText;
    // The common-text read holds the session by pointer: kept alive with the readers.
    std::shared_ptr<DesktopSession> session;

    static DesktopSelectionReaders make(Options options);
};

} // namespace venkal
