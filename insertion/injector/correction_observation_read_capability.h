#pragma once

#include "insertion/injector/correction_target_segment_range_policy.h"
#include "insertion/observation/correction_observation_authorization.h"
#include "insertion/observation/correction_observation_target_lease.h"
#include "insertion/writeback/identity/writeback_target_tokens.h"
#include "platform/access/accessibility_element.h"
#include "platform/system/files/hmac_sha256_key.h"

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

// The writer's proof of where it put a text, and the only way correction observation reads
// the field afterwards. Made just before the effect with what the field held then (lengths,
// the selection, digests under a key that is dropped at once), armed once the effect is
// confirmed, and prepared once when observation starts. Every read goes through four bound
// operations, each bounded by a lifetime deadline fixed before the effect and by the
// authorization token: once the token is revoked, the capability is invalidated, or the
// injector is gone, nothing reads. It keeps no text of the field. GUI thread only.
class TextInjectorCorrectionObservationReadCapability {
public:
    struct Operations {
        std::function<std::optional<AccessibilityElement>()> resolveElement;
        std::function<std::optional<AccessibilityRange>(const AccessibilityElement&)> readSelection;
        std::function<std::optional<QString>(const AccessibilityElement&, AccessibilityRange)> readRange;
        std::function<std::optional<qint64>(const AccessibilityElement&)> readCharacterCount;
    };

    static constexpr qint64 textLimit = 4096;

    TextInjectorCorrectionObservationReadCapability() = default;
    TextInjectorCorrectionObservationReadCapability(const TextInjectorCorrectionObservationReadCapability&) = delete;
    TextInjectorCorrectionObservationReadCapability& operator=(const TextInjectorCorrectionObservationReadCapability&) = delete;
    ~TextInjectorCorrectionObservationReadCapability();

    TargetToken targetToken;
    std::optional<Operations> operations;
    std::optional<AccessibilityRange> expectedInsertionRange;
    std::optional<qint64> expectedCharacterCount;
    std::optional<AccessibilityRange> preEffectSelection;
    std::optional<qint64> preEffectCharacterCount;
    std::optional<Sha256Digest> preselectedContentDigest;
    std::optional<Sha256Digest> resultContentDigest;
    std::shared_ptr<CorrectionObservationAuthorizationToken> authorization;
    std::optional<quint64> authorizationGeneration;
    std::optional<qint64> originalCharacterCount;
    qint64 ignoredTrailingExteriorLength = 0;
    std::optional<HmacSha256Key> continuityKey;
    std::optional<CorrectionTargetSegmentContinuityWitness> continuityWitness;
    bool isInvalidated = false;

    // Not invalidated, authorized, and the token unrevoked at the recorded generation.
    bool isUsable() const;
    // After the confirmed effect: the written text stands where the effect was to put it,
    // and the field changed by exactly that; the anchor, and the field's length recorded.
    std::optional<CorrectionTargetAnchor> arm(const QString& insertedText);
    // Once, when observation starts: the field is as armed, and the witness is made.
    bool prepareForObservation(const CorrectionTargetAnchor& anchor);
    // What now stands where the anchor's text was written; nothing when it cannot be told.
    std::optional<QString> readCurrentSegment(const CorrectionTargetAnchor& anchor);
    // For good; the expected values stay, nothing can be read any more.
    void invalidate();

    // User-perceived characters of a text (extended grapheme clusters).
    static qint64 characterCount(const QString& text);
};

} // namespace venkal
