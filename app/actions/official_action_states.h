#pragma once

#include "app/assistants/expression_agent.h"
#include "app/localization/interface_language.h"

#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace venkal {

// Which official (catalog) action result is presented, and who owns it. A result that arrives
// under another generation is dropped. The presentation and the owner are the official
// actions' own values, carried opaquely here.
//
// Deliberately without equality: every write of it counts as a change.
struct OfficialActionLifetime {
    QUuid generation = QUuid::createUuid();
    std::optional<QVariant> presentation;
    std::optional<QVariant> owner;
};

// The open reply-intent step of an official smart reply.
struct SmartReplyIntentSession {
    QString sourceText;
    QVariant definition;
    ExpressionAgent agent;
    QVariantMap parameters;
    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
    QUuid accountGeneration;

    bool operator==(const SmartReplyIntentSession&) const = default;
};

struct SmartReplyIntentLifecycle {
    std::optional<SmartReplyIntentSession> session;

    bool operator==(const SmartReplyIntentLifecycle&) const = default;
};

} // namespace venkal
