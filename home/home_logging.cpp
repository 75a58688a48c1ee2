#include "home/home_logging.h"

namespace venkal {

Q_LOGGING_CATEGORY(lcHome, "venkal.home")

} // namespace venkal
