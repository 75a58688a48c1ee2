#pragma once

#include "app/assistants/expression_agent_mode.h"
#include "app/assistants/expression_agent_origin.h"
#include "app/shortcuts/hotkey.h"
#include "app/localization/interface_language.h"
#include "app/storage/json_decoding.h"
#include "app/storage/raw_value_enum.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

template <> struct RawValueTable<ExpressionAgentMode> {
    static constexpr std::array<const char*, 6> names { "polish", "reply", "translate", "smart_processing", "write",
        "workflow" };
};

template <> struct RawValueTable<ExpressionAgentOrigin> {
    static constexpr std::array<const char*, 4> names { "custom", "core_builtin", "official_market", "official_agent" };
};

// One assistant of the user's workspace: built-in (fixed identifier), official (from the
// catalog) or custom. The record models the fields the hub reads; every other stored key
// (texts, styles, languages, sync state...) is kept in `otherFields` exactly as read and
// written back with the record, so loading and saving a workspace never drops what this
// build does not interpret.
struct ExpressionAgent {
    QUuid id;
    QString name;
    Hotkey shortcut = Hotkey::off();
    ExpressionAgentMode mode = ExpressionAgentMode::polish;
    ExpressionAgentOrigin origin = ExpressionAgentOrigin::custom;
    std::optional<QString> sourceOfficialAgentID;
    bool isBuiltIn = false;
    QDateTime createdAt;
    // Place in the assistant list; -1 until the workspace gives one.
    qint64 sortOrder = -1;
    // The stored keys not listed above, unchanged.
    QJsonObject otherFields;

    // "id" is required; a missing or null key takes its default (`createdAt` the decoding
    // moment, `origin` core built-in when the record is built-in). A value of the wrong type
    // or an unknown mode or origin fails the record.
    static JsonResult<ExpressionAgent> decode(const QJsonValue& value, const QString& path = {},
        const QDateTime& decodedAt = QDateTime::currentDateTimeUtc());
    QJsonObject toJson() const;

    // The record cleaned as it is stored: name and official identifier trimmed (a blank
    // identifier dropped), a built-in marked as core built-in, an official catalog agent in
    // write mode.
    ExpressionAgent normalized() const;

    // For an active built-in, its default name in the language when the stored name is still
    // a default one (or blank); a name the user chose stays. Any other assistant unchanged.
    ExpressionAgent applyingBuiltInDefinition(
        InterfaceLanguage language, const LocalizedTextLookup& catalog = {}) const;

    // The active built-ins as a first launch creates them, in the kinds' order.
    static QList<ExpressionAgent> defaultBuiltIns(
        InterfaceLanguage language = InterfaceLanguage::chinese, const LocalizedTextLookup& catalog = {});

    bool operator==(const ExpressionAgent&) const = default;
};

} // namespace venkal
