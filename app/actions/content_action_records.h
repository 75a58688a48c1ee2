#pragma once

#include "app/assistants/expression_agent.h"
#include "app/home/home_workflow_activity_projection_scope.h"

#include <QDateTime>
#include <QUuid>
#include <QVariant>

namespace venkal {

// The content-action records the hub holds while a content action waits for the user. The
// content-action feature owns what is inside them; the hub needs only to hold, compare and
// clear them.

// A content action prepared and waiting for the user's review before it writes.
struct ContentActionPreparedReview {
    QUuid id;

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
