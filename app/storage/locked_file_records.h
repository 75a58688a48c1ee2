#pragma once

#include "app/storage/json_decoding.h"
#include "platform/system/bounded_file_lock.h"
#include "platform/system/owned_files.h"
#include "platform/system/result.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <optional>
#include <utility>

namespace venkal {

// Why a locked cycle over a ledger file gave no answer. Names the file's state, never a record.
struct LockedFileRecordsFailure {
    QString cause;
    // Another process held the lock past the wait: the file is intact, only this call failed.
    bool lockBusy = false;
};

// The records as a ledger last read or wrote them, with the file's text: the same bytes are the
// same records and are not decoded again.
template <class Records> struct LockedFileRecordsCache {
    QByteArray bytes;
    Records records;
};

// One cycle of a plain JSON ledger under an exclusive lock on the file beside it: the folder
// made private, the lock taken within `lockWaitMilliseconds`, the file read whole (never through
// a link), decoded, pruned, handed to `body`, and written atomically only when the body changed
// a record. A file that cannot be read or decoded is never written over. `decode` gives a
// JsonResult<Records>, `encode` the bytes of records, `prune` removes what expired (in place).
template <class Records, class Decode, class Encode, class Prune, class Body>
auto withLockedFileRecords(const QString& filePath, int lockWaitMilliseconds,
    std::optional<LockedFileRecordsCache<Records>>& known, Decode&& decode, Encode&& encode, Prune&& prune, Body&& body)
    -> Result<decltype(body(std::declval<Records&>())), LockedFileRecordsFailure>
{
    using Failure = LockedFileRecordsFailure;
    if (filePath.isEmpty())
        return Unexpected { Failure { QStringLiteral("no folder for the ledger (no Application Support and no runtime folder)"), false } };
    if (auto made = OwnedFiles::makePrivateFolder(QFileInfo(filePath).absolutePath()); !made)
        return Unexpected { Failure { QStringLiteral("the folder cannot be created: ") + made.error(), false } };
    BoundedFileLock lock;
    if (const QString failure = lock.acquire(filePath + QStringLiteral(".lock"), lockWaitMilliseconds); !failure.isEmpty())
        return Unexpected { Failure { failure, failure == QLatin1String("the lock is held by another process") } };

    Records loaded;
    const OwnedFiles::Document document = OwnedFiles::read(filePath);
    switch (document.state) {
    case OwnedFiles::DocumentState::absent:
        known.reset();
        break;
    case OwnedFiles::DocumentState::regular: {
        if (known && known->bytes == document.bytes) {
            loaded = known->records;
            break;
        }
        known.reset();
        auto decoded = decode(document.bytes);
        if (!decoded)
            return Unexpected { Failure { QStringLiteral("the file cannot be decoded: ") + decoded.error().description(), false } };
        loaded = std::move(decoded).value();
        known = LockedFileRecordsCache<Records> { document.bytes, loaded };
        break;
    }
    case OwnedFiles::DocumentState::notRegular:
    case OwnedFiles::DocumentState::unreadable:
        known.reset();
        return Unexpected { Failure { QStringLiteral("the file cannot be read: ") + document.reason(), false } };
    }

    // Shared with what was loaded, and copied only when a record expires or the body changes one.
    Records kept = std::move(loaded);
    prune(kept);
    Records changed = kept;
    auto result = body(changed);
    if (changed != kept) {
        known.reset();
        QByteArray text = encode(changed);
        if (auto written = OwnedFiles::replaceAtomically(filePath, text); !written)
            return Unexpected { Failure { QStringLiteral("the file cannot be written: ") + written.error(), false } };
        known = LockedFileRecordsCache<Records> { std::move(text), std::move(changed) };
    }
    return result;
}

} // namespace venkal
