#pragma once

#include "app/actions/writing_suggestion.h"
#include "catalog/official_structured_result.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

// What an official action gives back: a finished text, writing-check suggestions with the
// number the backend left out, a structured result, or a request for more input (the reply
// intent of a smart reply, the purpose of an e-mail draft).
struct OfficialActionResult {
    enum class Kind { text, suggestions, structured, needsInput, emailNeedsInput };

    Kind kind = Kind::text;
    QString text;
    QList<WritingSuggestion> suggestions;
    qint64 dropped = 0;
    std::optional<OfficialStructuredResult> structured;

    static OfficialActionResult ofText(QString text) { return { Kind::text, std::move(text), {}, 0, std::nullopt }; }
    static OfficialActionResult ofSuggestions(QList<WritingSuggestion> suggestions, qint64 dropped)
    {
        return { Kind::suggestions, QString(), std::move(suggestions), dropped, std::nullopt };
    }
    static OfficialActionResult ofStructured(OfficialStructuredResult result)
    {
        return { Kind::structured, QString(), {}, 0, std::move(result) };
    }
    static OfficialActionResult needingInput() { return { Kind::needsInput, QString(), {}, 0, std::nullopt }; }
    static OfficialActionResult emailNeedingInput() { return { Kind::emailNeedsInput, QString(), {}, 0, std::nullopt }; }

    bool operator==(const OfficialActionResult&) const = default;
};

} // namespace venkal
