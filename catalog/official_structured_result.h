#pragma once

#include "app/assistants/official/official_parameter_error.h"
#include "app/storage/json_decoding.h"
#include "app/catalog/official_catalog_parameter.h"
#include "markdown-converter/local_content_action_result.h"
#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

namespace venkal {

struct OfficialActionResult;

// The structured result of an official action, shown with a layout of its own and copied as a
// whole: an e-mail draft (an optional subject and a body), or what an action run on this
// computer gave back (`local`).
struct OfficialStructuredResult {
    enum class Kind { email, local };

    std::optional<QString> subject; // email
    QString body; // email
    Kind kind = Kind::email;
    LocalContentActionResult local; // local

    static OfficialStructuredResult email(std::optional<QString> subject, QString body)
    {
        return OfficialStructuredResult { std::move(subject), std::move(body), Kind::email, {} };
    }
    static OfficialStructuredResult fromLocal(LocalContentActionResult result)
    {
        return OfficialStructuredResult { std::nullopt, QString(), Kind::local, std::move(result) };
    }

    // What the pasteboard gets: the subject, a blank line and the body; the body alone without a
    // subject; a local result's output, never its original.
    QString copyText() const;

    // The official actions whose backend answers are structured results.
    static const QSet<QString>& actionIDs();

    // A reading failure of the envelope (not JSON, not an object, a required key missing, a
    // wrong type), or `OfficialParameterError::invalidSelection` for any mismatch with the
    // request.
    using DecodingFailure = std::variant<JsonDecodingError, OfficialParameterError>;
    // Reads a version-3 answer strictly: every field must match the request and nothing is
    // repaired. Gives `structured` (an e-mail) or `emailNeedsInput`.
    static Result<OfficialActionResult, DecodingFailure> decode(
        const QByteArray& body, const QString& officialID, const QMap<QString, OfficialParameterValue>& parameters);

    friend bool operator==(const OfficialStructuredResult&, const OfficialStructuredResult&) = default;
};

} // namespace venkal
