#pragma once

#include "insertion/observation/correction_observation_target_lease.h"
#include "platform/access/accessibility_value.h"
#include "platform/system/files/hmac_sha256_key.h"

#include <QString>

#include <optional>

namespace venkal {

// What correction observation keeps of the text around a written segment so as to find the
// segment again after the user edited inside it: lengths, ranges and keyed digests of the
// text before and after it, never the text. A whole-field witness keeps only the length.
struct CorrectionTargetSegmentContinuityWitness {
    bool isWholeField = false;
    qint64 originalCharacterCount = 0;
    AccessibilityRange envelopeRange;
    AccessibilityRange originalSegmentRange;
    qint64 leftExteriorLength = 0;
    qint64 rightExteriorLength = 0;
    qint64 leftContextLength = 0;
    qint64 rightContextLength = 0;
    std::optional<Sha256Digest> leftExteriorDigest;
    std::optional<Sha256Digest> rightExteriorDigest;
    std::optional<Sha256Digest> leftContextDigest;
    std::optional<Sha256Digest> rightContextDigest;

    bool operator==(const CorrectionTargetSegmentContinuityWitness&) const = default;
};

// Where the written segment and the text around it lie, as pure functions of lengths and
// ranges in UTF-16 units. Every step that would overflow answers nothing.
struct CorrectionTargetSegmentRangePolicy {
    static constexpr qint64 envelopeLimit = 4096;
    static constexpr qint64 minimumExteriorLength = 4;
    static constexpr qint64 contextLength = 8;

    // At most 4096 units around the segment, shared evenly where the field allows.
    static std::optional<AccessibilityRange> envelopeRange(const CorrectionTargetAnchor& anchor, qint64 characterCount);
    static std::optional<CorrectionTargetSegmentContinuityWitness> makeContinuityWitness(const CorrectionTargetAnchor& anchor,
        qint64 originalCharacterCount, const QString& envelope, AccessibilityRange envelopeRange, const HmacSha256Key& key);
    // The context occurs in the text exactly once, at the expected range.
    static bool contextIsUnique(const QString& context, AccessibilityRange expectedRange, const QString& text);
    // HMAC-SHA-256 of the range's UTF-16 units, each as two bytes in this processor's order.
    static std::optional<Sha256Digest> digest(const QString& text, AccessibilityRange range, const HmacSha256Key& key);
    // The envelope after the field's length became `currentCharacterCount`, edits assumed
    // inside the segment: the whole field for a whole-field witness.
    static std::optional<AccessibilityRange> currentEnvelopeRange(
        const CorrectionTargetSegmentContinuityWitness& witness, qint64 currentCharacterCount);
};

} // namespace venkal
