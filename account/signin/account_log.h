#pragma once

#include <QLoggingCategory>

namespace venkal {

// The sign-in service's log: error codes and HTTP statuses, never tokens, keys or reply bodies.
Q_DECLARE_LOGGING_CATEGORY(lcAccount)

} // namespace venkal
