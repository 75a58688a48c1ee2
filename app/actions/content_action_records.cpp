#include "app/actions/content_action_records.h"

#include <QStringList>
#include <QTimeZone>

namespace venkal {

bool ContentActionCalendarEventPayload::isValid() const
{
    return !title.trimmed().isEmpty() && title.size() <= 200 && (!location || location->size() <= 500)
        && (!notes || notes->size() <= 20000) && startDate.isValid() && endDate.isValid() && endDate > startDate
        && QTimeZone::isTimeZoneIdAvailable(timeZoneIdentifier.toUtf8());
}

bool ContentActionNotionParent::isValid() const
{
    static const QStringList kTypes { QStringLiteral("page_id"), QStringLiteral("database_id"),
        QStringLiteral("data_source_id") };
    return kTypes.contains(type) && !id.trimmed().isEmpty() && displayName && !displayName->trimmed().isEmpty();
}

const QList<VoiceWorkflowConnectorKind>& ContentActionPreparedReview::allowedConnectorKinds()
{
    static const QList<VoiceWorkflowConnectorKind> kinds { VoiceWorkflowConnectorKind::flomoMCP,
        VoiceWorkflowConnectorKind::appleNotes, VoiceWorkflowConnectorKind::obsidianVault,
        VoiceWorkflowConnectorKind::notionAPI, VoiceWorkflowConnectorKind::appleCalendar };
    return kinds;
}

bool ContentActionPreparedReview::isValid() const
{
    if (payload.size() > 20000 || !allowedConnectorKinds().contains(connectorKind))
        return false;
    switch (connectorKind) {
    case VoiceWorkflowConnectorKind::appleCalendar:
        return calendarEvent && calendarEvent->isValid();
    case VoiceWorkflowConnectorKind::notionAPI:
        return !calendarEvent && notionParent && notionParent->isValid() && !payload.trimmed().isEmpty();
    default:
        return !calendarEvent && !payload.trimmed().isEmpty();
    }
}

} // namespace venkal
