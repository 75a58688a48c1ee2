#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/storage/raw_value_enum.h"

#include <QString>

namespace venkal {

// The context a cast plan was made under: the policy, the revisions of the source text and of
// the instruction, and the two texts. Decoding checks only the shape; `isValid` is the rule the
// plan decoder and the senders apply.
struct CastContext {
    QString policy;
    QString sourceRevision;
    QString instructionRevision;
    QString sourceText;
    QString userInstruction;

    bool isValid() const;

    bool operator==(const CastContext&) const = default;
    static JsonResult<CastContext> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

// On what basis a cast plan proposes an outcome.
enum class CastIntentBasis { explicitRequest, sourceSuggestion, needsIntent };

template <> struct RawValueTable<CastIntentBasis> {
    static constexpr std::array<const char*, 3> names { "explicit_request", "source_suggestion", "needs_intent" };
};

} // namespace venkal
