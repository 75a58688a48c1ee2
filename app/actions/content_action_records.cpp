#include "app/actions/content_action_records.h"

#include "app/localization/text_characters.h"
#include "platform/system/time/reference_date.h"
#include "platform/system/time/time_zone_names.h"

#include <QCryptographicHash>
#include <QHashFunctions>
#include <QStringList>
#include <QTimeZone>

#include <charconv>

namespace venkal {

namespace {

QString upperUuid(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString lowerUuid(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toLower();
}

QString internetDateTime(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

} // namespace

QString contentActionFingerprintSeconds(const QDateTime& date)
{
    // The shortest text that reads back as the same double (to_chars without a precision), in
    // fixed notation, so that two runs of one build and two builds agree on every digit.
    const double seconds = date.isValid() ? referenceDateSeconds(date) : 0.0;
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, written.ptr - buffer);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QMap<QString, QString> ContentActionCalendarEventPayload::exactCandidateArguments() const
{
    QMap<QString, QString> arguments {
        { QStringLiteral("title"), title },
        { QStringLiteral("start_date"), internetDateTime(startDate) },
        { QStringLiteral("end_date"), internetDateTime(endDate) },
        { QStringLiteral("time_zone"), timeZoneIdentifier },
        { QStringLiteral("is_all_day"), isAllDay ? QStringLiteral("true") : QStringLiteral("false") },
    };
    if (location)
        arguments.insert(QStringLiteral("location"), *location);
    if (notes)
        arguments.insert(QStringLiteral("notes"), *notes);
    return arguments;
}

bool ContentActionCalendarEventPayload::isValid() const
{
    return !title.trimmed().isEmpty() && TextCharacters::count(title) <= 200
        && (!location || TextCharacters::count(*location) <= 500) && (!notes || TextCharacters::count(*notes) <= 20000)
        && startDate.isValid() && endDate.isValid() && endDate > startDate
        && isTimeZoneDatabaseName(timeZoneIdentifier);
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
    if (TextCharacters::count(payload) > maximumPayloadCharacters || !allowedConnectorKinds().contains(connectorKind))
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

ContentActionPreparedReview ContentActionPreparedReview::make(QUuid id, QString actionID,
    VoiceWorkflowConnectorKind connectorKind, QUuid connectorID, QDateTime connectorUpdatedAt, QString destinationName,
    std::optional<QString> itemTitle, QString payload, std::optional<ContentActionCalendarEventPayload> calendarEvent,
    std::optional<ContentActionNotionParent> notionParent, QUuid sourceSnapshotID, ContentActionSourceKind sourceKind,
    std::optional<ContentActionExecutionScope> executionScope, QDateTime createdAt)
{
    if (itemTitle)
        itemTitle = itemTitle->trimmed();
    return ContentActionPreparedReview { id, std::move(actionID), connectorKind, connectorID, std::move(connectorUpdatedAt),
        std::move(destinationName), std::move(itemTitle), std::move(payload), std::move(calendarEvent),
        std::move(notionParent), sourceSnapshotID, sourceKind, std::move(executionScope), std::move(createdAt) };
}

QString ContentActionPreparedReview::fingerprint() const
{
    QString calendar;
    if (calendarEvent) {
        const ContentActionCalendarEventPayload& event = *calendarEvent;
        QStringList inferred;
        for (ContentActionCalendarInferredField field : event.inferredFields)
            inferred << rawValue(field);
        inferred.sort();
        calendar = QStringList { event.title, contentActionFingerprintSeconds(event.startDate),
            contentActionFingerprintSeconds(event.endDate), event.timeZoneIdentifier, event.location.value_or(QString()),
            event.notes.value_or(QString()), event.isAllDay ? QStringLiteral("true") : QStringLiteral("false"),
            inferred.join(QLatin1Char(',')) }
                       .join(QChar(0x1E));
    }
    const QStringList parts { actionID, rawValue(connectorKind), upperUuid(connectorID),
        contentActionFingerprintSeconds(connectorUpdatedAt), upperUuid(sourceSnapshotID),
        executionScope ? executionScope->accountNamespace.value_or(QString()) : QString(),
        executionScope ? upperUuid(executionScope->sessionGeneration) : QString(),
        notionParent ? notionParent->type : QString(), notionParent ? notionParent->id : QString(),
        notionParent ? notionParent->displayName.value_or(QString()) : QString(),
        notionParent ? notionParent->titlePropertyName.value_or(QString()) : QString(),
        itemTitle ? itemTitle->trimmed() : QString(), payload, calendar };
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString ContentActionPreparedReview::effectDestinationBinding() const
{
    if (notionParent)
        return QStringLiteral("notion:") + notionParent->type + QLatin1Char(':') + notionParent->id;
    if (connectorKind == VoiceWorkflowConnectorKind::appleCalendar)
        return QStringLiteral("apple_calendar:official_default");
    return rawValue(connectorKind) + QLatin1Char(':') + lowerUuid(connectorID);
}

bool ContentActionPreparedReview::belongs(const ContentActionExecutionScope& scope) const
{
    return executionScope && *executionScope == scope;
}

ContentActionPreparedReview ContentActionPreparedReview::retryAttempt(const QUuid& retryID, const QDateTime& retryCreatedAt) const
{
    return make(retryID, actionID, connectorKind, connectorID, connectorUpdatedAt, destinationName, itemTitle, payload,
        calendarEvent, notionParent, sourceSnapshotID, sourceKind, executionScope, retryCreatedAt);
}

QString ContentActionEffectKey::normalizedAccountScope(const std::optional<QString>& accountScope)
{
    const QString scope = accountScope ? accountScope->trimmed() : QString();
    return scope.isEmpty() ? QStringLiteral("anonymous_local") : scope;
}

QString ContentActionEffectKey::digest(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<ContentActionEffectKey> ContentActionEffectKey::make(const std::optional<QString>& accountScope,
    const QString& environment, const QUuid& runID, const QString& connectorInstance, const QString& destinationBinding,
    const QString& reviewFingerprint)
{
    const QString env = environment.trimmed();
    const QString connector = connectorInstance.trimmed();
    const QString destination = destinationBinding.trimmed();
    const QString fingerprint = reviewFingerprint.trimmed();
    if (env.isEmpty() || connector.isEmpty() || destination.isEmpty() || fingerprint.isEmpty())
        return std::nullopt;
    return ContentActionEffectKey { digest(normalizedAccountScope(accountScope)), env, runID, digest(connector),
        digest(destination), fingerprint };
}

QString ContentActionEffectKey::storageKey() const
{
    return QStringList { accountScopeDigest, environment, lowerUuid(runID), connectorInstanceDigest,
        destinationBindingDigest, reviewFingerprint }
        .join(QLatin1Char(':'));
}

size_t qHash(const ContentActionEffectKey& key, size_t seed)
{
    return qHashMulti(seed, key.accountScopeDigest, key.environment, key.runID, key.connectorInstanceDigest,
        key.destinationBindingDigest, key.reviewFingerprint);
}

} // namespace venkal
