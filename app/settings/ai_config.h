#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace venkal {

// The speech-transcription model a client could call directly. Stored with the settings
// and carried only: dictation goes through the backend.
struct AIConfig {
    QString endpoint;
    QString apiKey; // kept in the secret store, never in the stored document
    QString deploymentName = QStringLiteral("gpt-4o-mini-transcribe");
    QString apiVersion = QStringLiteral("2025-03-01-preview");
    QString language;
    double timeoutSeconds = 45;

    static AIConfig defaultValue() { return AIConfig {}; }

    // The deployment named in a deployment URL ("…/deployments/<name>/…"), percent-decoding
    // undone; nothing when the URL names none.
    static std::optional<QString> inferDeploymentName(const QString& url);
    // The "api-version" query value of a URL; nothing when there is none.
    static std::optional<QString> inferAPIVersion(const QString& url);

    // Tolerant: every key may be missing (documents of earlier versions kept only the
    // endpoint); a present value of the wrong type fails.
    static JsonResult<AIConfig> decode(const QJsonObject& object, const QString& path = {});
    OrderedJsonObject encode() const;

    bool operator==(const AIConfig&) const = default;
};

size_t qHash(const AIConfig& config, size_t seed = 0);

} // namespace venkal
