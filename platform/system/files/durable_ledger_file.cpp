#include "platform/system/files/durable_ledger_file.h"

#include "platform/system/files/bounded_file_lock.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDurableLedger, "venkal.storage.ledger")

namespace venkal {

namespace {

int openRegular(const QString& path, int flags)
{
    return ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool writeAt(int fd, qint64 at, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(at + done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += count;
    }
    return true;
}

DurableLedgerFile::JournalDiskCalls& journalDiskCalls()
{
    static DurableLedgerFile::JournalDiskCalls calls = DurableLedgerFile::standardJournalDiskCalls();
    return calls;
}

void syncFolderOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

Result<OwnedFiles::Document, DurableLedgerFile::Failure> readDocument(const QString& path, const char* what)
{
    OwnedFiles::Document document = OwnedFiles::read(path);
    switch (document.state) {
    case OwnedFiles::DocumentState::absent:
    case OwnedFiles::DocumentState::regular:
        return document;
    case OwnedFiles::DocumentState::notRegular:
    case OwnedFiles::DocumentState::unreadable:
        break;
    }
    return Unexpected { DurableLedgerFile::Failure { QStringLiteral("the %1 cannot be read: ").arg(QLatin1String(what)) + document.reason() } };
}

} // namespace

QString DurableLedgerFile::lockBusyCause()
{
    return QStringLiteral("the lock is held by another process");
}

QString DurableLedgerFile::noFolderCause()
{
    return QStringLiteral("no folder for the ledger (no Application Support and no runtime folder)");
}

DurableLedgerFile::DurableLedgerFile(QString filePath, Journal journal, KeptAsideReport keptAside)
    : m_filePath(std::move(filePath))
    , m_journal(journal)
    , m_keptAsideReport(std::move(keptAside))
{
}

DurableLedgerFile::~DurableLedgerFile() = default;

QString DurableLedgerFile::journalPath() const
{
    return m_journal == Journal::beside ? m_filePath + QStringLiteral(".journal") : QString();
}

Result<std::unique_ptr<BoundedFileLock>, DurableLedgerFile::Failure> DurableLedgerFile::lock(int waitMilliseconds) const
{
    if (m_filePath.isEmpty())
        return Unexpected { Failure { noFolderCause() } };
    if (auto made = OwnedFiles::makePrivateFolder(QFileInfo(m_filePath).absolutePath()); !made)
        return Unexpected { Failure { QStringLiteral("the folder cannot be created: ") + made.error() } };
    auto lock = std::make_unique<BoundedFileLock>();
    if (const QString failure = lock->acquire(lockFilePath(), std::max(waitMilliseconds, 0)); !failure.isEmpty())
        return Unexpected { Failure { failure, failure == lockBusyCause() } };
    return lock;
}

Result<OwnedFiles::Document, DurableLedgerFile::Failure> DurableLedgerFile::readStore() const
{
    return readDocument(m_filePath, "file");
}

Result<OwnedFiles::Document, DurableLedgerFile::Failure> DurableLedgerFile::readJournal() const
{
    if (m_journal == Journal::none)
        return OwnedFiles::Document {};
    return readDocument(journalPath(), "journal");
}

DurableLedgerFile::HeldStore::HeldStore(HeldStore&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

DurableLedgerFile::HeldStore& DurableLedgerFile::HeldStore::operator=(HeldStore&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

DurableLedgerFile::HeldStore::~HeldStore()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

DurableLedgerFile::HeldStore DurableLedgerFile::holdStore(const OwnedFiles::FileIdentity& identity) const
{
    const int fd = ::open(QFile::encodeName(m_filePath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info { };
    if (fd >= 0 && ::fstat(fd, &info) == 0 && OwnedFiles::identityOf(info) == identity)
        return HeldStore(fd);
    if (fd >= 0)
        ::close(fd);
    return {};
}

Result<Done, DurableLedgerFile::Failure> DurableLedgerFile::writeStore(const QByteArray& bytes) const
{
    if (auto written = OwnedFiles::replaceAtomically(m_filePath, bytes); !written)
        return Unexpected { Failure { QStringLiteral("the file cannot be written: ") + written.error() } };
    return Done {};
}

DurableLedgerFile::JournalDiskCalls DurableLedgerFile::standardJournalDiskCalls()
{
    return { writeAt, [](int fd) { return ::fdatasync(fd) == 0; } };
}

DurableLedgerFile::JournalDiskCalls DurableLedgerFile::replaceJournalDiskCalls(JournalDiskCalls calls)
{
    return std::exchange(journalDiskCalls(), std::move(calls));
}

DurableLedgerFile::JournalRecords DurableLedgerFile::journalRecords(const QByteArray& bytes)
{
    JournalRecords found;
    qsizetype position = 0;
    for (;;) {
        const qsizetype lineEnd = bytes.indexOf('\n', position);
        if (lineEnd < 0)
            return found;
        found.records.append(bytes.mid(position, lineEnd - position));
        position = lineEnd + 1;
        found.wholeEnd = position;
    }
}

std::optional<QByteArray> DurableLedgerFile::readJournal(qint64 from, qint64 to) const
{
    const int fd = openRegular(journalPath(), O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes(qsizetype(to - from), Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(from + done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            ::close(fd);
            return std::nullopt;
        }
        done += count;
    }
    ::close(fd);
    return bytes;
}

Result<Done, DurableLedgerFile::Failure> DurableLedgerFile::appendJournalRecord(qint64 at, const QByteArray& record) const
{
    const bool existed = OwnedFiles::identify(journalPath()).has_value();
    const int fd = openRegular(journalPath(), O_WRONLY | O_CREAT);
    if (fd < 0)
        return Unexpected { Failure { QStringLiteral("the journal cannot be opened") } };
    const JournalDiskCalls& disk = journalDiskCalls();
    bool ok = ::ftruncate(fd, off_t(at)) == 0 && disk.write(fd, at, record + '\n') && disk.syncData(fd);
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        return Unexpected { Failure { QStringLiteral("the journal cannot be written") } };
    if (!existed)
        syncFolderOf(journalPath());
    return Done {};
}

Result<Done, DurableLedgerFile::Failure> DurableLedgerFile::cutJournal() const
{
    const int fd = openRegular(journalPath(), O_WRONLY);
    if (fd < 0)
        return Done {};
    const bool cut = ::ftruncate(fd, 0) == 0;
    ::close(fd);
    if (!cut)
        return Unexpected { Failure { QStringLiteral("the journal cannot be cut") } };
    return Done {};
}

Result<QDateTime, DurableLedgerFile::Failure> DurableLedgerFile::keepAside(
    const QString& cause, const OwnedFiles::Document& store, const OwnedFiles::Document& journal, const QDateTime& now)
{
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // What the damaged ledger holds was written by its last change at the latest: an effect
    // requested after that was never in it (a clock that stands behind the file's counts).
    qint64 lastChange = std::numeric_limits<qint64>::min();
    for (const OwnedFiles::Document* document : { &store, &journal }) {
        if (document->state == OwnedFiles::DocumentState::regular)
            lastChange = std::max(lastChange, document->identity.modifiedNanoseconds);
    }
    QDateTime unknownBefore = now.toUTC();
    if (lastChange != std::numeric_limits<qint64>::min())
        unknownBefore = std::min(unknownBefore, QDateTime::fromMSecsSinceEpoch((lastChange + 999'999) / 1'000'000, Qt::UTC));
    KeptAside kept { m_filePath, cause, {}, unknownBefore };
    const auto keep = [&](const QString& path, const OwnedFiles::Document& document) {
        if (document.state != OwnedFiles::DocumentState::regular)
            return true;
        const std::optional<QString> copy = OwnedFiles::keepCopyAside(path, QStringLiteral(".corrupt-"), stamp, document.bytes);
        if (copy)
            kept.asidePaths.append(*copy);
        return copy.has_value();
    };
    if (!keep(m_filePath, store) || (m_journal == Journal::beside && !keep(journalPath(), journal)))
        return Unexpected { Failure { cause + QStringLiteral(", and no copy of it could be kept aside") } };
    qCWarning(lcDurableLedger).noquote() << "effect ledger" << m_filePath << "was damaged (" + cause + "); its bytes are kept in"
                                         << kept.asidePaths.join(QStringLiteral(", ")) << "and a new ledger is started";
    m_pending = std::move(kept);
    return unknownBefore;
}

void DurableLedgerFile::reportKeptAside()
{
    if (!m_pending)
        return;
    KeptAside kept = std::move(*m_pending);
    m_pending.reset();
    const QString told = kept.asidePaths.join(QLatin1Char('\n'));
    if (m_told.contains(told))
        return;
    m_told.insert(told);
    if (m_keptAsideReport)
        m_keptAsideReport(kept);
}

bool DurableLedgerFile::predates(const std::optional<QDateTime>& unknownBefore, const QDateTime& requestedAt)
{
    return unknownBefore && (!requestedAt.isValid() || requestedAt < *unknownBefore);
}

} // namespace venkal
