#include "platform/system/process/logging_defaults.h"

#include <QLoggingCategory>

namespace venkal::LoggingDefaults {

void install(bool releaseBuild)
{
    if (releaseBuild)
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
}

}  // namespace venkal::LoggingDefaults
