#include "app/actions/content_action_records.h"

#include <QTimeZone>

namespace venkal {

bool ContentActionCalendarEventPayload::isValid() const
{
    return !title.trimmed().isEmpty() && title.size() <= 200 && (!location || location->size() <= 500)
        && (!notes || notes->size() <= 20000) && startDate.isValid() && endDate.isValid() && endDate > startDate
        && QTimeZone::isTimeZoneIdAvailable(timeZoneIdentifier.toUtf8());
}

} // namespace venkal
