#pragma once

namespace venkal {

// The program's logging channels before anything logs: Qt logging categories on stderr.
namespace LoggingDefaults {

// Called at program entry, before the application object exists. A release build shows no
// debug lines; the QT_LOGGING_RULES environment variable (or a rules file named by
// QT_LOGGING_CONF) still enables them, since Qt ranks those above the rules set here.
void install(bool releaseBuild);

}  // namespace LoggingDefaults

}  // namespace venkal
