#include "insertion/selection/pasteboard_ownership_claim.h"

#include "insertion/selection/pasteboard_snapshot.h"
#include "platform/input/pasteboard.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <algorithm>

namespace venkal {
namespace {

void addFingerprintLength(QCryptographicHash& hash, std::uint64_t value)
{
    const quint64 bigEndian = qToBigEndian(quint64(value));
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&bigEndian), sizeof bigEndian));
}

} // namespace

PasteboardPayloadFingerprint::PasteboardPayloadFingerprint(const QList<ClipboardItemData>& items)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    addFingerprintLength(hash, std::uint64_t(items.size()));
    for (qsizetype index = 0; index < items.size(); ++index) {
        addFingerprintLength(hash, std::uint64_t(index));
        QList<QPair<QByteArray, const QByteArray*>> pairs;
        for (const auto& [type, data] : items[index])
            pairs.append({type.toUtf8(), &data});
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        addFingerprintLength(hash, std::uint64_t(pairs.size()));
        for (const auto& [type, data] : pairs) {
            addFingerprintLength(hash, std::uint64_t(type.size()));
            hash.addData(type);
            addFingerprintLength(hash, std::uint64_t(data->size()));
            hash.addData(*data);
        }
    }
    digest = hash.result();
}

bool PasteboardOwnershipClaim::stillOwns(SystemPasteboard& pasteboard) const
{
    if (pasteboard.changeCount() != changeCount)
        return false;
    const PasteboardStringObservation observation = PasteboardStringObservation::capture(pasteboard);
    return observation.representationsAreComplete && observation.captureStartChangeCount == changeCount
        && observation.captureEndChangeCount == changeCount && observation.fingerprint == payloadFingerprint;
}

QCoro::Task<bool> PasteboardOwnershipClaim::stillOwnsBounded(
    SystemPasteboard& pasteboard, double timeoutSeconds, PasteboardReadOperation read) const
{
    if (pasteboard.changeCount() != changeCount)
        co_return false;
    const PasteboardOwnershipClaim claim = *this;
    QCoro::Task<std::optional<PasteboardStringObservation>> observing = PasteboardStringObservation::captureBounded(pasteboard, timeoutSeconds, std::move(read));
    const std::optional<PasteboardStringObservation> observation = co_await observing;
    if (!observation || !observation->representationsAreComplete || observation->captureStartChangeCount != observation->captureEndChangeCount
        || observation->captureStartChangeCount != claim.changeCount || observation->fingerprint != claim.payloadFingerprint)
        co_return false;
    co_return pasteboard.changeCount() == claim.changeCount;
}

} // namespace venkal
