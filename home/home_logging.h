#pragma once

#include <QLoggingCategory>

namespace venkal {

// The Home page's data: statistics, workflow activity and time savings.
Q_DECLARE_LOGGING_CATEGORY(lcHome)

} // namespace venkal
