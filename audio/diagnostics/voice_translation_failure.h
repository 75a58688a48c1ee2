#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace venkal {

// The structured diagnosis that a failed voice translation may carry in its error body
// under "failure_diagnostics". Accepted only when every field passes a strict check; the
// caller falls back to its generic texts otherwise.
struct VoiceTranslationFailure {
    QString stage;
    QString reason;
    // The checked copy of the nine diagnostic keys (the HTTP status may be null).
    QJsonObject diagnostics;

    // None unless the whole body passes the check.
    static std::optional<VoiceTranslationFailure> fromPayload(const QJsonObject& payload);

    // The user message in an interface language, or none for a failure without one.
    // `language` is an interface language's stored name ("english", "chinese", ...) or its
    // language tag ("en", "zh-Hans", "pt-BR", ...); anything else reads as English.
    std::optional<QString> message(const QString& language) const;

    // Only known codes and checked numbers, as compact JSON with sorted keys; none when the
    // body has no "failure_diagnostics" at all.
    static std::optional<QString> sanitizedDetail(const QJsonObject& payload);

    // For the error center: "translation_" + key for every non-null diagnostic but the
    // schema version.
    QMap<QString, QString> localContext() const;

    bool operator==(const VoiceTranslationFailure&) const = default;
};

}  // namespace venkal
