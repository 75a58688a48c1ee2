#include "insertion/injector/correction_observation_read_capability.h"

#include <QTextBoundaryFinder>

#include <limits>

namespace venkal {
namespace {

constexpr qint64 kCapabilityNotFound = std::numeric_limits<qint64>::max();

bool validCapabilityLocation(qint64 location)
{
    return location >= 0 && location != kCapabilityNotFound;
}

} // namespace

TextInjectorCorrectionObservationReadCapability::~TextInjectorCorrectionObservationReadCapability()
{
    invalidate();
}

qint64 TextInjectorCorrectionObservationReadCapability::characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool TextInjectorCorrectionObservationReadCapability::isUsable() const
{
    return !isInvalidated && authorization && authorizationGeneration && !authorization->isRevoked()
        && authorization->generation() == *authorizationGeneration;
}

std::optional<CorrectionTargetAnchor> TextInjectorCorrectionObservationReadCapability::arm(const QString& insertedText)
{
    if (!isUsable() || !operations)
        return std::nullopt;
    if (insertedText.isEmpty() || insertedText.size() > textLimit || characterCount(insertedText) > textLimit)
        return std::nullopt;
    const Operations ops = *operations;
    const std::optional<AccessibilityElement> element = ops.resolveElement();
    if (!element)
        return std::nullopt;
    const std::optional<AccessibilityRange> selection = ops.readSelection(*element);
    const std::optional<qint64> count = ops.readCharacterCount(*element);
    if (!selection || !count || !validCapabilityLocation(selection->location) || selection->length < 0)
        return std::nullopt;
    if (!expectedInsertionRange || !expectedCharacterCount || !preEffectSelection || !preEffectCharacterCount)
        return std::nullopt;
    const qint64 l = insertedText.size();
    const qint64 p = expectedInsertionRange->location;
    qint64 end = 0;
    if (!validCapabilityLocation(p) || expectedInsertionRange->length != l || *count != *expectedCharacterCount
        || __builtin_add_overflow(p, l, &end) || *count < end)
        return std::nullopt;
    const std::optional<QString> written = ops.readRange(*element, { p, l });
    if (!written || *written != insertedText)
        return std::nullopt;
    const qint64 s = preEffectSelection->location;
    const qint64 m = preEffectSelection->length;
    const qint64 c = *preEffectCharacterCount;
    qint64 expected = 0;
    if (c < 0 || !validCapabilityLocation(s) || m < 0 || s > c - m || __builtin_add_overflow(c - m, l, &expected) || *count != expected)
        return std::nullopt;
    if (m == 0 && *count <= c)
        return std::nullopt;
    // A selection that held exactly the inserted text: no effect could be told from one.
    if (m > 0 && (!preselectedContentDigest || !resultContentDigest || *preselectedContentDigest == *resultContentDigest))
        return std::nullopt;
    originalCharacterCount = *count;
    return CorrectionTargetAnchor { { p, l }, insertedText };
}

bool TextInjectorCorrectionObservationReadCapability::prepareForObservation(const CorrectionTargetAnchor& anchor)
{
    if (!isUsable() || !operations || !originalCharacterCount || !continuityKey)
        return false;
    const Operations ops = *operations;
    const std::optional<AccessibilityElement> element = ops.resolveElement();
    if (!element)
        return false;
    const std::optional<qint64> count = ops.readCharacterCount(*element);
    if (!count || *count != *originalCharacterCount)
        return false;
    const std::optional<QString> written = ops.readRange(*element, anchor.insertionRange);
    if (!written || *written != anchor.insertedText)
        return false;
    const std::optional<AccessibilityRange> envelope = CorrectionTargetSegmentRangePolicy::envelopeRange(anchor, *originalCharacterCount);
    if (!envelope)
        return false;
    const std::optional<QString> text = ops.readRange(*element, *envelope);
    if (!text || !isUsable() || !continuityKey)
        return false;
    std::optional<CorrectionTargetSegmentContinuityWitness> witness = CorrectionTargetSegmentRangePolicy::makeContinuityWitness(
        anchor, *originalCharacterCount, *text, *envelope, *continuityKey);
    if (!witness)
        return false;
    continuityWitness = std::move(witness);
    ignoredTrailingExteriorLength = 0;
    return true;
}

std::optional<QString> TextInjectorCorrectionObservationReadCapability::readCurrentSegment(const CorrectionTargetAnchor& anchor)
{
    if (!isUsable() || !operations || !originalCharacterCount)
        return std::nullopt;
    const Operations ops = *operations;
    const qint64 n0 = *originalCharacterCount;
    const std::optional<AccessibilityElement> element = ops.resolveElement();
    if (!element)
        return std::nullopt;
    const std::optional<AccessibilityRange> selection = ops.readSelection(*element);
    const std::optional<qint64> count = ops.readCharacterCount(*element);
    if (!selection || !count)
        return std::nullopt;
    const qint64 c = *count;
    qint64 delta = 0;
    if (__builtin_sub_overflow(c, n0, &delta))
        return std::nullopt;
    const qint64 p = anchor.insertionRange.location;
    const qint64 l = anchor.insertionRange.length;

    // Typing after the end of the field, the caret still at its end: the segment is as written.
    if (delta > ignoredTrailingExteriorLength && selection->location == c && selection->length == 0) {
        const std::optional<QString> written = ops.readRange(*element, anchor.insertionRange);
        if (written && *written == anchor.insertedText) {
            ignoredTrailingExteriorLength = delta;
            return anchor.insertedText;
        }
    }

    const qint64 ignored = ignoredTrailingExteriorLength;
    const qint64 shortened = c - ignored;
    if (shortened < 0 || !continuityWitness || !continuityKey)
        return std::nullopt;
    const CorrectionTargetSegmentContinuityWitness witness = *continuityWitness;
    if (anchor.insertionRange != witness.originalSegmentRange)
        return std::nullopt;

    if (witness.isWholeField) {
        if (witness.originalCharacterCount != n0 || p != 0 || l != n0)
            return std::nullopt;
        if (shortened < 1 || shortened > textLimit || selection->location != shortened || selection->length != 0)
            return std::nullopt;
        const std::optional<AccessibilityRange> current = CorrectionTargetSegmentRangePolicy::currentEnvelopeRange(witness, shortened);
        if (!current)
            return std::nullopt;
        const std::optional<QString> text = ops.readRange(*element, *current);
        if (!text || text->size() != shortened)
            return std::nullopt;
        return text;
    }

    qint64 d = 0;
    qint64 length = 0;
    qint64 end = 0;
    if (__builtin_sub_overflow(shortened, witness.originalCharacterCount, &d)
        || __builtin_add_overflow(witness.envelopeRange.length, d, &length)
        || __builtin_add_overflow(witness.envelopeRange.location, length, &end))
        return std::nullopt;
    if (length < 1 || length > textLimit || end > shortened)
        return std::nullopt;
    const std::optional<QString> text = ops.readRange(*element, { witness.envelopeRange.location, length });
    if (!text || text->size() != length)
        return std::nullopt;
    const qint64 segmentLength = l + d;
    if (segmentLength < 1 || segmentLength > textLimit)
        return std::nullopt;
    const qint64 a = witness.leftExteriorLength;
    if (p - witness.envelopeRange.location != a || qint64(text->size()) - (a + segmentLength) != witness.rightExteriorLength)
        return std::nullopt;
    const qint64 segmentEnd = a + segmentLength;
    const HmacSha256Key& key = *continuityKey;
    using Policy = CorrectionTargetSegmentRangePolicy;
    if (Policy::digest(*text, { a - witness.leftContextLength, witness.leftContextLength }, key) != witness.leftContextDigest
        || Policy::digest(*text, { segmentEnd, witness.rightContextLength }, key) != witness.rightContextDigest
        || Policy::digest(*text, { 0, a }, key) != witness.leftExteriorDigest
        || Policy::digest(*text, { segmentEnd, qint64(text->size()) - segmentEnd }, key) != witness.rightExteriorDigest)
        return std::nullopt;
    return text->mid(a, segmentLength);
}

void TextInjectorCorrectionObservationReadCapability::invalidate()
{
    if (isInvalidated)
        return;
    isInvalidated = true;
    continuityWitness.reset();
    if (continuityKey)
        continuityKey->wipe();
    continuityKey.reset();
    originalCharacterCount.reset();
    ignoredTrailingExteriorLength = 0;
    operations.reset();
}

} // namespace venkal
