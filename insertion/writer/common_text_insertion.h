#pragma once

#include "insertion/focus/common_text_reader.h"
#include "insertion/focus/manual_copy_reason.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace venkal {

class AccessibilityReader;
class FocusTargetSearch;

// What became of a snippet: written into its field and read back whole, nothing to write,
// left for the clipboard with the reason, or written without the field reading back the whole
// snippet (it may hold part of it).
struct CommonTextInsertionAttempt {
    enum class Kind { inserted, emptyText, fallback, unconfirmed };
    Kind kind = Kind::fallback;
    ManualCopyReason reason = ManualCopyReason::noFocusedEditableElement;

    bool operator==(const CommonTextInsertionAttempt&) const = default;
};

// Writes a saved snippet into the field the palette was opened from, by a value write, only
// after re-reading that the same field, value, selection and frontmost application are still
// there and the user pressed nothing since; inserted only once the field reads back the value
// written. GUI thread.
class CommonTextInserter {
public:
    static constexpr quint64 writeWindowNanoseconds = 250'000'000ULL;

    // `search` is the GUI thread's own (its reader's deadline is narrowed to the write window).
    CommonTextInserter(CommonTextReader& reader, FocusTargetSearch& search);

    QCoro::Task<CommonTextInsertionAttempt> insertCommonText(QString text, std::optional<CommonTextSourceBinding> binding);

private:
    CommonTextReader& m_reader;
    FocusTargetSearch& m_search;
};

} // namespace venkal
