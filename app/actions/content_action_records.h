#pragma once

#include "app/assistants/agents/expression_agent.h"
#include "app/home/home_workflow_activity_projection_scope.h"
#include "app/storage/raw_value_enum.h"
#include "app/workflows/voice_workflow_app_context.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "insertion/selection/content_action_source_kind.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>
#include <set>

namespace venkal {

// The content-action records the hub holds while a content action waits for the user. The
// content-action feature owns what is inside them; the hub needs only to hold, compare and
// clear them.

// The account and session a review or a plan belongs to. The session generation is renewed on
// every account or session change, so work of an earlier session never matches the current one.
struct ContentActionExecutionScope {
    std::optional<QString> accountNamespace;
    QUuid sessionGeneration;

    bool operator==(const ContentActionExecutionScope&) const = default;
};

// A content action on selected content handed to voice-workflow planning.
struct ContentActionPlanningContext {
    QString instruction;
    QString sourceText;
    QUuid sourceSnapshotID;
    ContentActionSourceKind sourceKind = ContentActionSourceKind::selectedText;
    std::optional<VoiceWorkflowAppContext> appContext;
    ContentActionExecutionScope executionScope;
    QString actionID;

    bool operator==(const ContentActionPlanningContext&) const = default;
};

// Which values of a planned calendar event were supplied on the device, not by the planner.
enum class ContentActionCalendarInferredField { endDate, timeZone };

template <> struct RawValueTable<ContentActionCalendarInferredField> {
    static constexpr std::array<const char*, 2> names { "end_date", "time_zone" };
};

// A calendar event a content action prepared for review.
struct ContentActionCalendarEventPayload {
    QString title;
    QDateTime startDate;
    QDateTime endDate;
    QString timeZoneIdentifier;
    std::optional<QString> location;
    std::optional<QString> notes;
    bool isAllDay = false;
    std::set<ContentActionCalendarInferredField> inferredFields;

    // The event as connector arguments: title, start and end as UTC internet date-times
    // without fractions, the zone, the all-day flag, and location and notes when present.
    QMap<QString, QString> exactCandidateArguments() const;

    // A title of 1 to 200 characters that is not blank, a location of at most 500 and notes of
    // at most 20,000, the end after the start and a zone the time-zone database knows.
    bool isValid() const;

    bool operator==(const ContentActionCalendarEventPayload&) const = default;
};

// The Notion page, database or data source a reviewed document is written under.
struct ContentActionNotionParent {
    // "page_id", "database_id" or "data_source_id".
    QString type;
    QString id;
    std::optional<QString> displayName;
    std::optional<QString> titlePropertyName;

    // A known type, and an identifier and a display name that are not blank.
    bool isValid() const;

    bool operator==(const ContentActionNotionParent&) const = default;
};

// A content action prepared and waiting for the user's review before it writes: the connector
// it was prepared for, as it was then, and exactly what the user approves. Made through `make`,
// which trims the title; the fingerprint is computed from the fields that decide what is
// written, so the gate and the effect ledger recognise the same write however often it comes.
struct ContentActionPreparedReview {
    // Characters as the person sees them, as every panel counts its limit: an emoji is one.
    static constexpr qsizetype maximumPayloadCharacters = 20000;

    QUuid id;
    QString actionID;
    VoiceWorkflowConnectorKind connectorKind = VoiceWorkflowConnectorKind::obsidianVault;
    QUuid connectorID;
    // The connector's update time when the review was prepared.
    QDateTime connectorUpdatedAt;
    // For texts only.
    QString destinationName;
    std::optional<QString> itemTitle;
    // The reviewed content exactly as approved.
    QString payload;
    std::optional<ContentActionCalendarEventPayload> calendarEvent;
    std::optional<ContentActionNotionParent> notionParent;
    QUuid sourceSnapshotID;
    ContentActionSourceKind sourceKind = ContentActionSourceKind::selectedText;
    // Without one the review belongs to no scope.
    std::optional<ContentActionExecutionScope> executionScope;
    QDateTime createdAt;

    // The review with its title trimmed (a blank title stays present, empty).
    static ContentActionPreparedReview make(QUuid id, QString actionID, VoiceWorkflowConnectorKind connectorKind,
        QUuid connectorID, QDateTime connectorUpdatedAt, QString destinationName, std::optional<QString> itemTitle,
        QString payload, std::optional<ContentActionCalendarEventPayload> calendarEvent,
        std::optional<ContentActionNotionParent> notionParent, QUuid sourceSnapshotID, ContentActionSourceKind sourceKind,
        std::optional<ContentActionExecutionScope> executionScope, QDateTime createdAt);

    // The kinds a content action writes to: the exact captures (Flomo, Apple Notes, Obsidian),
    // the reviewed documents (Notion) and the structured items (Apple Calendar).
    static const QList<VoiceWorkflowConnectorKind>& allowedConnectorKinds();

    // A payload of at most 20,000 characters for an allowed kind, and what that kind writes: a
    // valid calendar event for Apple Calendar (the payload unread); a valid Notion parent and a
    // payload that is not blank for Notion; a payload that is not blank and no event otherwise.
    bool isValid() const;

    // 64 lower-case hexadecimal digits of SHA-256 over what is written, where, from which
    // source and in which account and session; the id, the creation time, the destination's
    // display name and the source kind do not enter it.
    QString fingerprint() const;
    // Where the write lands, for the effect ledger's key.
    QString effectDestinationBinding() const;
    // True only with a scope of the review's own, equal to `scope`.
    bool belongs(const ContentActionExecutionScope& scope) const;
    // The same write under a new identity, after the user said the first did not create anything.
    ContentActionPreparedReview retryAttempt(const QUuid& retryID, const QDateTime& retryCreatedAt) const;

    bool operator==(const ContentActionPreparedReview&) const = default;
};

// The shortest decimal of the seconds since 2001-01-01 UTC that reads back as the same double,
// always with a fraction ("12.0"): the fingerprint's form of a date.
QString contentActionFingerprintSeconds(const QDateTime& date);

// What the effect ledger recorded about a write.
enum class ContentActionEffectTerminal { created, accepted, notCreated, rejected, unknown };

template <> struct RawValueTable<ContentActionEffectTerminal> {
    static constexpr std::array<const char*, 5> names { "created", "accepted", "not_created", "rejected", "unknown" };
};

// The effect ledger's key of one content-action write. The account scope, the connector
// instance and the destination appear only as SHA-256 digests.
struct ContentActionEffectKey {
    QString accountScopeDigest;
    QString environment;
    QUuid runID;
    QString connectorInstanceDigest;
    QString destinationBindingDigest;
    QString reviewFingerprint;

    // No key when the environment, the connector instance, the destination binding or the
    // fingerprint is blank. A blank or absent account scope is "anonymous_local".
    static std::optional<ContentActionEffectKey> make(const std::optional<QString>& accountScope,
        const QString& environment, const QUuid& runID, const QString& connectorInstance,
        const QString& destinationBinding, const QString& reviewFingerprint);
    // The scope text the key digests.
    static QString normalizedAccountScope(const std::optional<QString>& accountScope);
    static QString digest(const QString& text);

    // The record's name in the ledger file: the six fields joined with ":", the run in lower case.
    QString storageKey() const;

    bool operator==(const ContentActionEffectKey&) const = default;
};

size_t qHash(const ContentActionEffectKey& key, size_t seed = 0);

// Who wrote, for the recovery question and its order.
struct ContentActionEffectMetadata {
    QUuid connectorID;
    VoiceWorkflowConnectorKind connectorKind = VoiceWorkflowConnectorKind::obsidianVault;
    QDateTime connectorUpdatedAt;
    std::optional<QUuid> agentID;
    QDateTime startedAt;

    bool operator==(const ContentActionEffectMetadata&) const = default;
};

// One settled record of the content-action effect ledger, handed to the flows.
struct ContentActionEffectSnapshot {
    ContentActionEffectKey key;
    ContentActionEffectMetadata metadata;
    ContentActionEffectTerminal terminal = ContentActionEffectTerminal::unknown;
    std::optional<QString> originalErrorCode;
    std::optional<QString> resolutionCode;
    QDateTime updatedAt;

    bool operator==(const ContentActionEffectSnapshot&) const = default;
};

// A write whose outcome could not be confirmed, waiting for the user to say whether the item
// was created.
struct ContentActionUnknownOutcomeRecovery {
    ContentActionPreparedReview review;
    ContentActionEffectKey effectKey;
    // The assistant the action ran for.
    ExpressionAgent agent;
    QDateTime startedAt;
    // Where the run is counted, captured when it started.
    HomeWorkflowActivityProjectionScope accountingScope;

    bool operator==(const ContentActionUnknownOutcomeRecovery&) const = default;
};

} // namespace venkal
