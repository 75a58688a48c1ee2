#pragma once

#include "insertion/selection/pasteboard_snapshot.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace venkal {

class SystemPasteboard;

// Puts a text on the clipboard as plain text only and tells whether it verifiably got there.
// What the clipboard held is read out of process first; when our write cannot be read back
// as written while it is still ours, that earlier content is put back. A copy never
// overwrites something another application copied while we were looking. GUI thread.
struct OpaqueTextPasteboardCopy {
    struct Options {
        // The out-of-process read of the clipboard; the helper program when empty.
        PasteboardSnapshot::ReadOperation read;
        // Asked once the snapshot is taken; a false answer ends the copy unwritten.
        std::function<bool()> authorize;
        CancellationToken cancellation;
        double snapshotTimeoutSeconds = 0.75;
    };

    // The one type the text is written as; other clients find it as UTF8_STRING and friends.
    static constexpr char plainTextType[] = "text/plain";

    // False for an empty text, a cancelled copy, a refused authorization, a clipboard that
    // changed meanwhile, a failed write and a write read back differently.
    static QCoro::Task<bool> copy(std::shared_ptr<SystemPasteboard> pasteboard, QString text, Options options);
    // With the helper's read, always authorized, never cancelled.
    static QCoro::Task<bool> copy(std::shared_ptr<SystemPasteboard> pasteboard, QString text);
};

} // namespace venkal
