#pragma once

#include "platform/system/files/durable_ledger_file.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace venkal::testing {

// While it lives, what a ledger's journal appends ask of the disk, in their order:
// "write <at> <bytes>" and "sync", each with the descriptor it went to. The calls go through to
// the system's own; with `syncFails`, a sync answers failure as a disk that cannot sync does.
struct RecordedJournalDisk {
    QStringList calls;
    QList<int> descriptors;
    bool syncFails = false;
    DurableLedgerFile::JournalDiskCalls standard = DurableLedgerFile::standardJournalDiskCalls();
    DurableLedgerFile::JournalDiskCalls replaced = DurableLedgerFile::replaceJournalDiskCalls({
        [this](int fd, qint64 at, const QByteArray& bytes) {
            calls.append(QStringLiteral("write %1 %2").arg(at).arg(QString::fromUtf8(bytes.trimmed())));
            descriptors.append(fd);
            return standard.write(fd, at, bytes);
        },
        [this](int fd) {
            calls.append(QStringLiteral("sync"));
            descriptors.append(fd);
            return !syncFails && standard.syncData(fd);
        },
    });
    RecordedJournalDisk() = default;
    RecordedJournalDisk(const RecordedJournalDisk&) = delete;
    RecordedJournalDisk& operator=(const RecordedJournalDisk&) = delete;
    ~RecordedJournalDisk() { DurableLedgerFile::replaceJournalDiskCalls(std::move(replaced)); }
};

} // namespace venkal::testing
