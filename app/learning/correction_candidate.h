#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/raw_value_enum.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <array>

namespace venkal {

enum class CorrectionCandidateKind {
    // A word the user replaced by another in context.
    contextualCorrection,
    // A different spelling of the same term.
    orthographicPreference,
};

// The stored form of a kind wherever one is persisted (review items, candidates).
template <> struct RawValueTable<CorrectionCandidateKind> {
    static constexpr std::array<const char*, 2> names { "contextual_correction", "orthographic_preference" };
};

// One observed-to-preferred pair learned from the user's edit of inserted text.
struct CorrectionCandidate {
    QString observed;
    QString preferred;
    CorrectionCandidateKind kind = CorrectionCandidateKind::contextualCorrection;

    bool operator==(const CorrectionCandidate&) const = default;

    // {"observed", "preferred", "kind"}, all required; an unknown kind fails.
    QJsonObject toJson() const;
    static JsonResult<CorrectionCandidate> fromJson(const QJsonValue& value, const QString& path = {});
};

inline size_t qHash(const CorrectionCandidate& candidate, size_t seed = 0)
{
    return qHashMulti(seed, candidate.observed, candidate.preferred, static_cast<int>(candidate.kind));
}

}  // namespace venkal
