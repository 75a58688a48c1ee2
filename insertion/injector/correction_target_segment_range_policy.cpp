#include "insertion/injector/correction_target_segment_range_policy.h"

#include <algorithm>
#include <limits>

namespace venkal {
namespace {

constexpr qint64 kSegmentNotFound = std::numeric_limits<qint64>::max();

bool validSegmentLocation(qint64 location)
{
    return location >= 0 && location != kSegmentNotFound;
}

} // namespace

std::optional<AccessibilityRange> CorrectionTargetSegmentRangePolicy::envelopeRange(const CorrectionTargetAnchor& anchor, qint64 c)
{
    const qint64 p = anchor.insertionRange.location;
    const qint64 l = anchor.insertionRange.length;
    qint64 end = 0;
    if (c < 0 || l < 1 || l > envelopeLimit || !validSegmentLocation(p) || __builtin_add_overflow(p, l, &end) || end > c)
        return std::nullopt;
    const qint64 spare = envelopeLimit - l;
    const qint64 leftFirst = std::min(spare / 2, p);
    const qint64 right = std::min(spare - leftFirst, c - end);
    const qint64 left = std::min(spare - right, p);
    return AccessibilityRange { p - left, left + l + right };
}

bool CorrectionTargetSegmentRangePolicy::contextIsUnique(const QString& context, AccessibilityRange expected, const QString& text)
{
    if (context.isEmpty())
        return false;
    const qsizetype first = text.indexOf(context, 0, Qt::CaseSensitive);
    const qsizetype last = text.lastIndexOf(context, -1, Qt::CaseSensitive);
    return first == expected.location && last == expected.location && context.size() == expected.length;
}

std::optional<Sha256Digest> CorrectionTargetSegmentRangePolicy::digest(
    const QString& text, AccessibilityRange range, const HmacSha256Key& key)
{
    qint64 end = 0;
    if (range.location < 0 || range.length < 0 || __builtin_add_overflow(range.location, range.length, &end) || end > text.size())
        return std::nullopt;
    const auto* units = reinterpret_cast<const char*>(text.constData() + range.location);
    return key.digest(QByteArrayView(units, qsizetype(range.length * qint64(sizeof(char16_t)))));
}

std::optional<CorrectionTargetSegmentContinuityWitness> CorrectionTargetSegmentRangePolicy::makeContinuityWitness(
    const CorrectionTargetAnchor& anchor, qint64 n, const QString& envelope, AccessibilityRange envelopeRange, const HmacSha256Key& key)
{
    const qint64 e = envelopeRange.location;
    const qint64 m = envelopeRange.length;
    const qint64 p = anchor.insertionRange.location;
    const qint64 l = anchor.insertionRange.length;
    qint64 envelopeEnd = 0;
    if (!validSegmentLocation(e) || n < 0 || m > envelopeLimit || m != envelope.size() || p < e || l < 0
        || __builtin_add_overflow(e, m, &envelopeEnd) || n < envelopeEnd)
        return std::nullopt;
    const qint64 a = p - e;
    qint64 s = 0;
    if (__builtin_add_overflow(a, l, &s) || m < s)
        return std::nullopt;
    const qint64 b = m - s;

    CorrectionTargetSegmentContinuityWitness witness;
    witness.originalCharacterCount = n;
    witness.envelopeRange = envelopeRange;
    witness.originalSegmentRange = anchor.insertionRange;
    if (e == 0 && p == 0 && m == n && m == s) {
        witness.isWholeField = true;
        return witness;
    }
    // Too little text on one side to recognise the segment's place again.
    if (a < minimumExteriorLength || b < minimumExteriorLength)
        return std::nullopt;
    const qint64 leftContext = std::min(a, contextLength);
    const qint64 rightContext = std::min(b, contextLength);
    const AccessibilityRange left { a - leftContext, leftContext };
    const AccessibilityRange right { s, rightContext };
    if (!contextIsUnique(envelope.mid(left.location, left.length), left, envelope)
        || !contextIsUnique(envelope.mid(right.location, right.length), right, envelope))
        return std::nullopt;
    witness.leftExteriorLength = a;
    witness.rightExteriorLength = b;
    witness.leftContextLength = leftContext;
    witness.rightContextLength = rightContext;
    witness.leftExteriorDigest = digest(envelope, { 0, a }, key);
    witness.rightExteriorDigest = digest(envelope, { s, b }, key);
    witness.leftContextDigest = digest(envelope, left, key);
    witness.rightContextDigest = digest(envelope, right, key);
    if (!witness.leftExteriorDigest || !witness.rightExteriorDigest || !witness.leftContextDigest || !witness.rightContextDigest)
        return std::nullopt;
    return witness;
}

std::optional<AccessibilityRange> CorrectionTargetSegmentRangePolicy::currentEnvelopeRange(
    const CorrectionTargetSegmentContinuityWitness& witness, qint64 n)
{
    if (n < 0)
        return std::nullopt;
    if (witness.isWholeField) {
        if (n >= 1 && n <= envelopeLimit)
            return AccessibilityRange { 0, n };
        return std::nullopt;
    }
    qint64 grown = 0;
    qint64 length = 0;
    qint64 end = 0;
    if (__builtin_sub_overflow(n, witness.originalCharacterCount, &grown)
        || __builtin_add_overflow(witness.envelopeRange.length, grown, &length)
        || __builtin_add_overflow(witness.envelopeRange.location, length, &end))
        return std::nullopt;
    if (length <= 0 || length > envelopeLimit || end > n)
        return std::nullopt;
    return AccessibilityRange { witness.envelopeRange.location, length };
}

} // namespace venkal
