#pragma once

#include "app/assistants/expression_agent.h"
#include "app/home/home_workflow_activity_projection_scope.h"
#include "app/workflows/voice_workflow_connector_kind.h"

#include <QDateTime>
#include <QList>
#include <QUuid>
#include <QVariant>

namespace venkal {

// The content-action records the hub holds while a content action waits for the user. The
// content-action feature owns what is inside them; the hub needs only to hold, compare and
// clear them.

// A calendar event a content action prepared for review.
struct ContentActionCalendarEventPayload {
    QString title;
    QDateTime startDate;
    QDateTime endDate;
    QString timeZoneIdentifier;
    std::optional<QString> location;
    std::optional<QString> notes;
    bool isAllDay = false;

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
// it was prepared for, as it was then, and exactly what the user approves.
struct ContentActionPreparedReview {
    QUuid id;
    VoiceWorkflowConnectorKind connectorKind = VoiceWorkflowConnectorKind::obsidianVault;
    QUuid connectorID;
    // The connector's update time when the review was prepared.
    QDateTime connectorUpdatedAt;
    std::optional<QString> itemTitle;
    // The reviewed content exactly as approved.
    QString payload;
    std::optional<ContentActionCalendarEventPayload> calendarEvent;
    std::optional<ContentActionNotionParent> notionParent;

    // The kinds a content action writes to: the exact captures (Flomo, Apple Notes, Obsidian),
    // the reviewed documents (Notion) and the structured items (Apple Calendar).
    static const QList<VoiceWorkflowConnectorKind>& allowedConnectorKinds();

    // A payload of at most 20,000 characters for an allowed kind, and what that kind writes: a
    // valid calendar event for Apple Calendar (the payload unread); a valid Notion parent and a
    // payload that is not blank for Notion; a payload that is not blank and no event otherwise.
    bool isValid() const;

    bool operator==(const ContentActionPreparedReview&) const = default;
};

// The effect ledger's key of one content-action write.
struct ContentActionEffectKey {
    QVariant value;

    bool operator==(const ContentActionEffectKey&) const = default;
};

// One record of the content-action effect ledger.
struct ContentActionEffectSnapshot {
    QVariant value;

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
