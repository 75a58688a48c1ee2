// The small operations the reminder and calendar writes rest on: the task list a candidate
// names, the calendar targets offered to the planner, and the exact read-back evidence.

#include "connectors/executor/mcp_client_manager.h"

#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QHash>

#include <algorithm>

namespace venkal {

namespace {

// Texts compared by their Unicode scalar values after canonical composition, never by locale.
int compareByCodePoints(const QString& a, const QString& b)
{
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    const auto [l, r] = std::mismatch(left.cbegin(), left.cend(), right.cbegin(), right.cend());
    if (l == left.cend())
        return r == right.cend() ? 0 : -1;
    if (r == right.cend())
        return 1;
    return *l < *r ? -1 : 1;
}

} // namespace

std::optional<CalendarInfo> MCPClientManager::reminderCalendar(const VoiceWorkflowCandidate& candidate, CalendarStore& store)
{
    const std::optional<QString> name = firstArgument(candidate.arguments,
        { QStringLiteral("list_name"), QStringLiteral("listName"), QStringLiteral("list"), QStringLiteral("group"),
            QStringLiteral("project") });
    if (!name)
        return store.defaultCalendar(CalendarEntityType::reminder);
    const QList<CalendarInfo> lists = store.calendars(CalendarEntityType::reminder);
    for (const CalendarInfo& list : lists) {
        if (list.title.compare(*name, Qt::CaseInsensitive) == 0)
            return list;
    }
    for (const CalendarInfo& list : lists) {
        if (list.title.contains(*name, Qt::CaseInsensitive))
            return list;
    }
    return store.defaultCalendar(CalendarEntityType::reminder);
}

QList<VoiceCommandCalendarTarget> MCPClientManager::appleCalendarTargets(const QList<CalendarInfo>& calendars,
    const std::optional<QString>& defaultCalendarIdentifier, const QString& connectorInstanceID)
{
    QList<CalendarInfo> kept;
    for (const CalendarInfo& calendar : calendars) {
        if (!calendar.title.trimmed().isEmpty())
            kept.append(calendar);
    }
    // A calendar of no account sorts and groups with an empty account title.
    const auto sourceOf = [](const CalendarInfo& calendar) { return calendar.sourceTitle.value_or(QString()); };
    std::stable_sort(kept.begin(), kept.end(), [&](const CalendarInfo& a, const CalendarInfo& b) {
        if (const int byTitle = compareByCodePoints(a.title.toLower(), b.title.toLower()))
            return byTitle < 0;
        if (const int bySource = compareByCodePoints(sourceOf(a).toLower(), sourceOf(b).toLower()))
            return bySource < 0;
        return compareByCodePoints(a.identifier, b.identifier) < 0;
    });
    const auto groupKey = [&](const CalendarInfo& calendar) {
        return (calendar.title.toLower() + QChar(0x1F) + sourceOf(calendar).toLower()).normalized(QString::NormalizationForm_C);
    };
    QHash<QString, int> groupSizes;
    for (const CalendarInfo& calendar : kept)
        ++groupSizes[groupKey(calendar)];
    QHash<QString, int> running;
    QList<VoiceCommandCalendarTarget> targets;
    for (const CalendarInfo& calendar : kept) {
        const QString key = groupKey(calendar);
        VoiceCommandCalendarTarget target;
        target.targetToken = VoiceCommandCalendarContract::targetToken(connectorInstanceID, calendar.identifier);
        target.calendarIdentifier = calendar.identifier;
        target.displayName = calendar.title;
        target.sourceName = sourceOf(calendar);
        if (groupSizes.value(key) > 1)
            target.sourceName += QStringLiteral(" \u00B7 ") + QString::number(++running[key]);
        target.isOfficialDefault = defaultCalendarIdentifier && *defaultCalendarIdentifier == calendar.identifier;
        targets.append(target);
    }
    return targets;
}

namespace {

template <class Readback>
MCPClientManager::Outcome<MCPDispatchCreatedEvidence> readbackEvidence(
    Readback expected, const std::optional<Readback>& observed, const QString& reference, const char* mismatch)
{
    expected.objectID = reference;
    if (!reference.isEmpty() && observed && *observed == expected)
        return MCPDispatchCreatedEvidence { MCPDispatchCreatedEvidence::Kind::providerObjectID, observed->objectID,
            observed->targetID };
    return Unexpected { ConnectorFailure(MCPClientManagerError::outcomeUnknownWithReference(
        reference, MCPClientManagerError::invalidResponse(QString::fromLatin1(mismatch)))) };
}

} // namespace

MCPClientManager::Outcome<MCPDispatchCreatedEvidence> MCPClientManager::reminderReadbackEvidence(
    ConnectedAppReminderReadback expected, const std::optional<ConnectedAppReminderReadback>& observed,
    const QString& reference)
{
    return readbackEvidence(std::move(expected), observed, reference, "Reminder exact readback did not match.");
}

MCPClientManager::Outcome<MCPDispatchCreatedEvidence> MCPClientManager::calendarReadbackEvidence(
    ConnectedAppCalendarReadback expected, const std::optional<ConnectedAppCalendarReadback>& observed,
    const QString& reference)
{
    return readbackEvidence(std::move(expected), observed, reference, "Calendar exact readback did not match.");
}

} // namespace venkal
