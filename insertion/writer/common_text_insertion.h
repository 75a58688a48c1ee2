#pragma once

#include "insertion/focus/common_text_reader.h"
#include "insertion/focus/manual_copy_reason.h"
#include "insertion/writeback/outcome/delivery_partial_write.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

struct DeliveryReceipt;

// What became of a snippet: written into its field and read back there, nothing to write,
// left for the clipboard with the reason, written without the field reading back the whole
// snippet (it may hold part of it), sent to an application that offers no field to read it
// back from (a terminal), given up for a newer choice, or known to be in the field only in
// part (`partial` says how much: the field kept only its start, or the typing stopped).
struct CommonTextInsertionAttempt {
    enum class Kind { inserted, emptyText, fallback, unconfirmed, sentUnverified, canceled, partial };
    Kind kind = Kind::fallback;
    ManualCopyReason reason = ManualCopyReason::noFocusedEditableElement;
    std::optional<DeliveryPartialWrite> partial;

    // What is offered is to be pasted into a terminal by hand: held back for its line breaks,
    // or the rest of a typing into one.
    bool offeredForTerminal() const
    {
        return (kind == Kind::fallback && reason == ManualCopyReason::terminalLineBreak)
            || (kind == Kind::partial && partial && partial->intoTerminal);
    }

    bool operator==(const CommonTextInsertionAttempt&) const = default;
};

// A saved snippet into the field the palette was opened from. The write itself is the
// dictation's (`deliver`: the result-time writeback, at the caret or over the selection, by
// the road the application's profile gives); around it, the field is proven to be the one the
// palette was bound to right before, and a write the writer could not confirm counts only once
// the field reads back its text with the snippet in place of the selection. Without a binding
// the snippet goes to whatever the writer finds focused (the caller makes sure it is the
// source application). GUI thread.
class CommonTextInserter {
public:
    using Deliver = std::function<QCoro::Task<DeliveryReceipt>(QString)>;

    // How long a field may take to show an unconfirmed write, and how often it is read meanwhile.
    static constexpr int readBackMilliseconds = 600;
    static constexpr int readBackPollMilliseconds = 60;

    explicit CommonTextInserter(std::shared_ptr<CommonTextReader> reader);

    QCoro::Task<CommonTextInsertionAttempt> insertCommonText(
        QString text, std::optional<CommonTextSourceBinding> binding, Deliver deliver);

private:
    QCoro::Task<std::optional<CommonTextObservation>> observe();

    // Shared: the reads after the write outlive whoever asked for it.
    std::shared_ptr<CommonTextReader> m_reader;
};

} // namespace venkal
