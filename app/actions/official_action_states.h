#pragma once

#include "app/assistants/agents/expression_agent.h"
#include "app/localization/interface_language.h"

#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantMap>
#include <QMetaType>

#include <optional>

namespace venkal {

// One shown official result: its panel's identity and the account generation it was made under.
struct OfficialActionPresentation {
    QUuid id = QUuid::createUuid();
    QUuid account;

    bool operator==(const OfficialActionPresentation&) const = default;
};

// Which official (catalog) action result is presented, and who owns it. A result that arrives
// under another generation is dropped. The presentation and the owner are the official
// actions' own values, carried opaquely here.
//
// Deliberately without equality: every write of it counts as a change.
struct OfficialActionLifetime {
    QUuid generation = QUuid::createUuid();
    std::optional<QVariant> presentation; // an OfficialActionPresentation
    std::optional<QVariant> owner;

    // A result of the run `run` may still be shown or delivered: an owner is set and the run
    // is the current one. A reset lifetime accepts nothing.
    bool accepts(const QUuid& run) const { return owner.has_value() && run == generation; }
    // The panel `asking` may copy: an owner is set, it is the panel shown, and it was made under
    // the current account.
    bool canCopy(const OfficialActionPresentation& asking, const QUuid& account) const
    {
        return owner.has_value() && presentation && presentation->canConvert<OfficialActionPresentation>()
            && presentation->value<OfficialActionPresentation>() == asking && asking.account == account;
    }
};

// The open reply-intent step of an official smart reply (or the purpose of an e-mail draft).
// `definition` holds the action's ContentActionDefinition; `parameters` the resolved, untyped
// selection (texts and flags by key).
struct SmartReplyIntentSession {
    QString sourceText;
    QVariant definition;
    ExpressionAgent agent;
    QVariantMap parameters;
    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
    QUuid accountGeneration;
    // The panel was opened for this session only; a submit naming another one is stale.
    QUuid id = QUuid::createUuid();

    bool operator==(const SmartReplyIntentSession&) const = default;
};

struct SmartReplyIntentLifecycle {
    std::optional<SmartReplyIntentSession> session;

    bool operator==(const SmartReplyIntentLifecycle&) const = default;
};

} // namespace venkal

Q_DECLARE_METATYPE(venkal::OfficialActionPresentation)
