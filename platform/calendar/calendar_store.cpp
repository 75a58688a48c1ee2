#include "platform/calendar/calendar_store.h"

namespace venkal {

CalendarStore::~CalendarStore() = default;

} // namespace venkal
