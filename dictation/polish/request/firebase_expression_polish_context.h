#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// The context an AI dictation may carry about where its text goes: the user's
// self-description, the source application's name and the last texts dictated into it.
struct FirebaseExpressionPolishContext {
    std::optional<QString> identity;
    std::optional<QString> appName;
    QStringList recentOutputs;

    bool operator==(const FirebaseExpressionPolishContext&) const = default;

    // Nothing to send: identity and app name blank or absent, no recent output.
    bool isEmpty() const;
    // "identity" and "app_name" when present; "recent_outputs" always, an empty list as [].
    QJsonObject toJson() const;
};

} // namespace venkal
