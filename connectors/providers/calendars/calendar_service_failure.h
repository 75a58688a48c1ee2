#pragma once

#include "connector-errors/connector_failure.h"
#include "platform/calendar/calendar_store.h"

#include <optional>

namespace venkal {

// A store's failure as the person is told it when the desktop's calendar service is the cause:
// not reached, or not answering in time, before anything was sent (nothing written, so it may be
// tried again), or a write sent and left unanswered (whether it was carried out is unknown).
// None for the store's own refusal of the item, which each caller tells in its own way.
std::optional<ConnectorFailure> calendarServiceFailure(const CalendarStoreError& error, CalendarEntityType type);

} // namespace venkal
