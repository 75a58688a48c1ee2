#pragma once

#include <QLoggingCategory>

namespace venkal {

// The notes automation's log: numbers only (error numbers, attempt counters), never a note's text.
Q_DECLARE_LOGGING_CATEGORY(lcAppleNotes)

} // namespace venkal
