#include "app/storage/background_file_store.h"
#include "platform/system/process/after_first_window.h"
#include "platform/system/tasks/thread_name.h"

#include "app/localization/character_classes.h"

#include "platform/system/files/app_folders.h"
#include "platform/system/process/info_dictionary.h"
#include "platform/system/files/owned_files.h"
#include "platform/system/files/user_defaults.h"

#include <QChar>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUuid>
#include <QVariantHash>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <thread>
#include <vector>


namespace venkal {

// One worker thread that runs tasks one at a time in the order they arrive; a delayed task
// joins the line when its time comes. The thread keeps the normal priority on purpose:
// the GUI thread blocks on it for reads, and Linux does not lend a waiting thread's
// priority to a lower one.
class BackgroundFileStore::SerialQueue {
public:
    explicit SerialQueue(const QString& label)
    {
        // Tasks handed over before the program's first window wait for it; a read the caller
        // waits for starts the thread at once (sync()).
        m_start = AfterFirstWindow([this, name = label.toUtf8()] {
            std::lock_guard guard(m_mutex);
            if (m_stopping)
                return;
            m_thread = std::thread([this, name] {
                m_threadId = std::this_thread::get_id();
                nameThisThread(name);
                run();
            });
        });
    }

    ~SerialQueue() { stop(); }

    // Drops every task not yet started, waits for the running one and refuses new ones.
    // Safe to call again.
    void stop()
    {
        m_start.cancel();
        {
            std::lock_guard guard(m_laterMutex);
            for (AfterFirstWindow& later : m_later)
                later.cancel();
        }
        {
            std::lock_guard guard(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (!m_thread.joinable())
            return;
        if (isCurrent())
            m_thread.detach();
        else
            m_thread.join();
    }

    bool isCurrent() const { return std::this_thread::get_id() == m_threadId.load(); }

    // False when the queue is stopping and the task was dropped.
    bool async(std::function<void()> task)
    {
        {
            std::lock_guard guard(m_mutex);
            if (m_stopping)
                return false;
            m_ready.push_back(std::move(task));
        }
        m_wake.notify_one();
        return true;
    }

    // async() once the program's first window is up (at once when nothing holds it back): work
    // that must happen soon but that no read the start waits for may queue behind.
    void asyncAfterFirstWindow(std::function<void()> task)
    {
        if (!AfterFirstWindow::isHeld()) {
            async(std::move(task));
            return;
        }
        AfterFirstWindow later([this, task = std::move(task)]() mutable { async(std::move(task)); });
        std::lock_guard guard(m_laterMutex);
        m_later.push_back(std::move(later));
    }

    void asyncAfter(Clock::time_point deadline, std::function<void()> task)
    {
        {
            std::lock_guard guard(m_mutex);
            if (m_stopping)
                return;
            m_timed.emplace(deadline, std::move(task));
        }
        m_wake.notify_one();
    }

    // Runs work on the queue and waits for it. On the queue itself it runs at once: the
    // queue is serial, so that is the same order and avoids waiting on ourselves.
    void sync(const std::function<void()>& work)
    {
        if (isCurrent()) {
            work();
            return;
        }
        m_start.startNow();
        std::mutex doneMutex;
        std::condition_variable doneSignal;
        bool done = false;
        const bool accepted = async([&] {
            work();
            std::lock_guard guard(doneMutex);
            done = true;
            doneSignal.notify_one();
        });
        if (!accepted)
            return;
        std::unique_lock lock(doneMutex);
        doneSignal.wait(lock, [&] { return done; });
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_stopping)
                return;
            const Clock::time_point now = Clock::now();
            while (!m_timed.empty() && m_timed.begin()->first <= now) {
                m_ready.push_back(std::move(m_timed.begin()->second));
                m_timed.erase(m_timed.begin());
            }
            if (!m_ready.empty()) {
                std::function<void()> task = std::move(m_ready.front());
                m_ready.pop_front();
                lock.unlock();
                task();
                task = nullptr; // captured values die outside the queue's mutex
                lock.lock();
                continue;
            }
            if (m_timed.empty())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, m_timed.begin()->first);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_ready;
    std::multimap<Clock::time_point, std::function<void()>> m_timed;
    bool m_stopping = false;
    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId;
    AfterFirstWindow m_start;
    std::mutex m_laterMutex;
    std::vector<AfterFirstWindow> m_later; // dropped before the queue's other members
};

namespace {

Q_LOGGING_CATEGORY(lcFileStore, "venkal.storage")

void logWriteFailure(const QString& key, const QString& description)
{
    qCWarning(lcFileStore).noquote() << "BackgroundFileStore write failed for" << key + QStringLiteral(":")
                                     << description;
}

// What the JSON serializer accepts: strings, finite numbers, Booleans, null, and arrays and
// string-keyed dictionaries of those.
bool isValidJsonValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::QString:
    case QMetaType::QStringList:
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        return std::isfinite(value.toDouble());
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        return std::all_of(list.cbegin(), list.cend(), isValidJsonValue);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(), isValidJsonValue);
    }
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        return std::all_of(hash.cbegin(), hash.cend(), isValidJsonValue);
    }
    default:
        return false;
    }
}

bool isValidJsonObjectArray(const QVariantList& array)
{
    return std::all_of(array.cbegin(), array.cend(), [](const QVariant& element) {
        const int type = element.typeId();
        return (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash) && isValidJsonValue(element);
    });
}

bool isKeptInFileName(char32_t scalar)
{
    if (scalar == U'.' || scalar == U'_' || scalar == U'-')
        return true;
    return isLetterMarkOrNumber(scalar);
}

} // namespace

namespace detail {

Result<QByteArray, QString> encodeJsonValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Object:
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    case QJsonValue::Array:
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    case QJsonValue::Undefined:
        return Unexpected { QStringLiteral("The value is not valid JSON.") };
    default: {
        // A top-level scalar: written through a one-element array and unwrapped.
        const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
        return wrapped.mid(1, wrapped.size() - 2);
    }
    }
}

} // namespace detail

BackgroundFileStore::BackgroundFileStore(
    QString directory, Clock::duration coalescingDelay, QString queueLabel, TimerRequest timer)
    : m_directory(std::move(directory)),
      m_coalescingDelay(coalescingDelay),
      m_queueLabel(std::move(queueLabel)),
      m_timer(std::move(timer)),
      m_queue(std::make_shared<SerialQueue>(m_queueLabel))
{
    m_queue->async([this] { tidyFolder(); });
}

BackgroundFileStore::~BackgroundFileStore()
{
    // Stop the worker before any member it uses goes away; tasks still queued are dropped.
    // Stopped explicitly: a timer's fire function may hold the queue itself a moment longer,
    // and its task must not run once this store is gone.
    m_queue->stop();
    m_queue.reset();
}

void BackgroundFileStore::tidyFolder()
{
    if (!QFileInfo(m_directory).isDir())
        return;
    OwnedFiles::tightenFolder(m_directory);
    // The application's own folder holds its "Store" and is the owner's alone as well.
    if (QFileInfo(m_directory).fileName() == QStringLiteral("Store"))
        OwnedFiles::tightenFolder(QFileInfo(m_directory).absolutePath());
    if (const int removed = OwnedFiles::removeStaleTemporaries(m_directory))
        qCInfo(lcFileStore) << "Removed" << removed << "temporary files left by an interrupted write";
}

std::shared_ptr<BackgroundFileStore> BackgroundFileStore::shared()
{
    static const std::shared_ptr<BackgroundFileStore> instance = std::make_shared<BackgroundFileStore>(
        defaultDirectory(InfoDictionary::main().bundleIdentifier()), standardCoalescingDelay, standardQueueLabel());
    return instance;
}

QString BackgroundFileStore::defaultDirectory(const std::optional<QString>& bundleIdentifier)
{
    QString root = AppFolders::applicationSupport();
    if (root.isEmpty())
        root = AppFolders::temporary();
    const QString folder
        = bundleIdentifier && !bundleIdentifier->isEmpty() ? *bundleIdentifier : QStringLiteral("Venkal");
    return root + QLatin1Char('/') + folder + QStringLiteral("/Store");
}

std::shared_ptr<BackgroundFileStore> BackgroundFileStore::store(const std::shared_ptr<UserDefaults>& defaults)
{
    if (defaults == UserDefaults::standard())
        return shared();

    static std::mutex domainLock;
    static std::map<std::weak_ptr<UserDefaults>, std::shared_ptr<BackgroundFileStore>, std::owner_less<>> domainStores;

    std::vector<std::shared_ptr<BackgroundFileStore>> released; // their threads end outside the lock
    std::shared_ptr<BackgroundFileStore> result;
    {
        std::lock_guard guard(domainLock);
        for (auto it = domainStores.begin(); it != domainStores.end();) {
            if (it->first.expired()) {
                released.push_back(std::move(it->second));
                it = domainStores.erase(it);
            } else {
                ++it;
            }
        }
        auto found = domainStores.find(std::weak_ptr<UserDefaults>(defaults));
        if (found != domainStores.end()) {
            result = found->second;
        } else {
            const QString folder = AppFolders::temporary() + QStringLiteral("/venkal-store-")
                + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            result = std::make_shared<BackgroundFileStore>(folder, standardCoalescingDelay, standardQueueLabel());
            domainStores.emplace(std::weak_ptr<UserDefaults>(defaults), result);
        }
    }
    return result;
}

void BackgroundFileStore::write(EncodeOperation encode, const QString& key)
{
    schedule(key, std::move(encode));
}

void BackgroundFileStore::writeJSONObject(QVariantList object, const QString& key)
{
    schedule(key, [array = std::move(object)]() -> Result<QByteArray, QString> {
        if (!isValidJsonObjectArray(array))
            return Unexpected { QStringLiteral(
                "The data couldn’t be written because it isn’t in the correct format.") };
        return QJsonDocument(QJsonArray::fromVariantList(array)).toJson(QJsonDocument::Compact);
    });
}

void BackgroundFileStore::schedule(const QString& key, EncodeOperation encode)
{
    bool wasScheduled = false;
    {
        std::lock_guard guard(m_lock);
        std::swap(m_pending[key], encode); // the replaced operation dies after the lock
        if (const auto state = m_records.constFind(key); state != m_records.constEnd())
            m_heldLines.insert(key, HeldLines { state->record.lastLine(), state->record.lastMark() });
        wasScheduled = m_flushScheduled;
        m_flushScheduled = true;
    }
    if (!wasScheduled)
        requestDelayedFlush();
}

void BackgroundFileStore::requestDelayedFlush()
{
    if (!m_timer) {
        m_queue->asyncAfter(Clock::now() + m_coalescingDelay, [this] { delayedFlush(); });
        return;
    }
    // The fire function may outlive the store: it reaches the store only through its queue,
    // which the store's destructor stops (and waits for) before anything else goes, so the
    // task either runs while the store is whole or never.
    m_timer(m_coalescingDelay, [queue = std::weak_ptr<SerialQueue>(m_queue), this] {
        if (const std::shared_ptr<SerialQueue> alive = queue.lock())
            alive->async([this] { delayedFlush(); });
    });
}

void BackgroundFileStore::delayedFlush()
{
    Q_ASSERT(m_queue->isCurrent());
    flushPending(std::nullopt);
}

void BackgroundFileStore::flushPending(const std::optional<QString>& key)
{
    QHash<QString, EncodeOperation> work;
    QHash<QString, HeldLines> heldLines;
    {
        std::lock_guard guard(m_lock);
        if (key) {
            auto found = m_pending.find(*key);
            if (found != m_pending.end()) {
                work.insert(found.key(), std::move(found.value()));
                m_pending.erase(found);
                if (const auto held = m_heldLines.constFind(*key); held != m_heldLines.constEnd())
                    heldLines.insert(*key, m_heldLines.take(*key));
            }
        } else {
            work.swap(m_pending);
            heldLines.swap(m_heldLines);
            m_flushScheduled = false;
        }
    }
    for (auto it = work.cbegin(); it != work.cend(); ++it) {
        if (m_heldKeys.contains(it.key())) {
            // Said once when the document was found unreadable; not again at every save.
            qCDebug(lcFileStore) << "Not writing the held document" << fileName(it.key());
            continue;
        }
        const Result<QByteArray, QString> bytes = it.value()();
        if (!bytes) {
            logWriteFailure(it.key(), bytes.error());
            continue;
        }
        const auto held = heldLines.constFind(it.key());
        // The document names the last line it holds: a kill before those lines are dropped
        // leaves them to a start that skips them.
        const Result<Done, QString> written
            = writeFile(*bytes, it.key(), held != heldLines.constEnd() ? held->mark : QString());
        if (written) {
            m_failingKeys.remove(it.key());
            if (held != heldLines.constEnd())
                dropRecordedLines(it.key(), held->line);
            continue;
        }
        logWriteFailure(it.key(), written.error());
        if (m_failingKeys.contains(it.key()))
            continue;
        m_failingKeys.insert(it.key());
        std::lock_guard guard(m_observerLock);
        if (m_writeProblemObserver)
            m_writeProblemObserver(
                it.key(), StorageProblem { StorageProblem::Kind::notWritten, fileName(it.key()), {}, written.error() });
    }
}

void BackgroundFileStore::afterWriting(const QString& key, std::function<void(bool written)> done)
{
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(done));
    const bool accepted = m_queue->async([this, key, shared] { (*shared)(writePendingOf(key)); });
    if (!accepted)
        (*shared)(false);
}

bool BackgroundFileStore::writeNow(const QString& key)
{
    bool written = false;
    m_queue->sync([&] { written = writePendingOf(key); });
    return written;
}

void BackgroundFileStore::writeSoon(const QString& key)
{
    m_queue->async([this, key] { writePendingOf(key); });
}

BackgroundFileStore::RecordState& BackgroundFileStore::recordOfLocked(const QString& key)
{
    auto found = m_records.find(key);
    if (found == m_records.end())
        found = m_records.insert(key, RecordState { ChangeRecord(recordURL(key)), std::nullopt });
    return *found;
}

void BackgroundFileStore::writeRecorded(QJsonObject document, const QString& key)
{
    {
        std::lock_guard guard(m_lock);
        RecordState& state = recordOfLocked(key);
        QJsonObject set;
        QJsonArray unset;
        for (auto it = document.constBegin(); it != document.constEnd(); ++it)
            if (!state.base || state.base->value(it.key()) != it.value())
                set.insert(it.key(), it.value());
        if (state.base)
            for (auto it = state.base->constBegin(); it != state.base->constEnd(); ++it)
                if (!document.contains(it.key()))
                    unset.append(it.key());
        state.base = document;
        if ((!set.isEmpty() || !unset.isEmpty())
            && !(OwnedFiles::makePrivateFolder(m_directory) && state.record.append(set, unset)))
            qCWarning(lcFileStore).noquote() << "The change record of" << fileName(key)
                                             << "could not be written; the document is written as usual";
    }
    write(std::move(document), key);
    writeSoon(key);
}

void BackgroundFileStore::recordAgainst(QJsonObject document, const QString& key)
{
    std::lock_guard guard(m_lock);
    RecordState& state = recordOfLocked(key);
    if (!state.base)
        state.base = std::move(document);
}

void BackgroundFileStore::writeRecordedChange(
    EncodeOperation encode, const QString& key, const QJsonObject& set, const QJsonArray& unset)
{
    {
        std::lock_guard guard(m_lock);
        RecordState& state = recordOfLocked(key);
        if (!(OwnedFiles::makePrivateFolder(m_directory) && state.record.append(set, unset, ChangeRecord::Applier::owner)))
            qCWarning(lcFileStore).noquote() << "The change record of" << fileName(key)
                                             << "could not be written; the document is written as usual";
    }
    write(std::move(encode), key);
    writeSoon(key);
}

ChangeRecord::Applied BackgroundFileStore::replayRecord(
    const QString& key, const ChangeRecord::LineApplier& apply, const QString& heldThrough)
{
    std::lock_guard guard(m_lock);
    if (m_records.contains(key))
        return {};
    RecordState state { ChangeRecord(recordURL(key)), std::nullopt };
    const ChangeRecord::Applied applied = state.record.replay(apply, heldThrough);
    if (applied.damaged > 0)
        qCWarning(lcFileStore).noquote() << applied.damaged << "damaged lines of the change record of" << fileName(key)
                                         << "were left out";
    if (applied.lines > 0)
        m_records.insert(key, std::move(state));
    else if (applied.damaged > 0 || state.record.hasLines())
        state.record.discard();
    return applied;
}

void BackgroundFileStore::discardRecord(const QString& key)
{
    std::lock_guard guard(m_lock);
    if (const auto found = m_records.find(key); found != m_records.end())
        found->record.discard();
}

void BackgroundFileStore::dropRecordedLines(const QString& key, quint64 held)
{
    Q_ASSERT(m_queue->isCurrent());
    std::lock_guard guard(m_lock);
    const auto found = m_records.find(key);
    if (found != m_records.end() && !found->record.dropThrough(held))
        qCWarning(lcFileStore).noquote() << "The change record of" << fileName(key) << "could not be shortened";
}

std::optional<QByteArray> BackgroundFileStore::applyRecord(
    const QString& key, const std::optional<QByteArray>& document, const QString& heldThrough)
{
    Q_ASSERT(m_queue->isCurrent());
    {
        std::lock_guard guard(m_lock);
        // In a run that recorded lines, its own writes hold them or wait to.
        if (m_records.contains(key))
            return std::nullopt;
    }
    QJsonObject patched;
    if (document) {
        // A document of another form (History's list) applies its record itself: not parsed here.
        const QByteArray start = document->left(64).trimmed();
        if (!start.startsWith('{'))
            return std::nullopt;
        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(*document, &error);
        // A document the store's reader will not take is not mended from its record here.
        if (error.error != QJsonParseError::NoError || !parsed.isObject())
            return std::nullopt;
        patched = parsed.object();
    }
    RecordState kept { ChangeRecord(recordURL(key)), std::nullopt };
    const ChangeRecord::Applied applied = kept.record.applyTo(patched, heldThrough);
    // Its owner's lines, for a document that is not there yet (its first write cut short): the
    // owner replays them itself (replayRecord()), and the record stays for it.
    if (applied.owners)
        return std::nullopt;
    if (applied.damaged > 0)
        qCWarning(lcFileStore).noquote() << applied.damaged << "damaged lines of the change record of" << fileName(key)
                                         << "were left out";
    const QByteArray bytes = QJsonDocument(patched).toJson(QJsonDocument::Compact);
    if (applied.lines == 0 || (document && bytes == *document)) {
        kept.record.discard();
        return std::nullopt;
    }
    qCInfo(lcFileStore).noquote() << "Applied" << applied.lines << "saved changes a stop left out of" << fileName(key);
    kept.base = patched;
    {
        std::lock_guard guard(m_lock);
        m_records.insert(key, std::move(kept));
    }
    schedule(key, [bytes]() -> Result<QByteArray, QString> { return bytes; });
    m_queue->asyncAfterFirstWindow([this, key] { flushPending(key); });
    return bytes;
}

std::optional<QByteArray> BackgroundFileStore::encodeWaitingWrite(const QString& key)
{
    Q_ASSERT(m_queue->isCurrent());
    if (m_heldKeys.contains(key))
        return std::nullopt;
    EncodeOperation encode;
    {
        std::lock_guard guard(m_lock);
        auto found = m_pending.find(key);
        if (found == m_pending.end())
            return std::nullopt;
        encode = std::move(found.value());
        m_pending.erase(found);
    }
    Result<QByteArray, QString> bytes = encode();
    if (!bytes) {
        // What its flush would have said and done: the value cannot be written, so the file stands.
        logWriteFailure(key, bytes.error());
        return std::nullopt;
    }
    {
        std::lock_guard guard(m_lock);
        // A write of the key made meanwhile on another thread is the later value: it stays.
        if (!m_pending.contains(key))
            m_pending.insert(key, [encoded = *bytes]() -> Result<QByteArray, QString> { return encoded; });
    }
    // The delayed flush that the write asked for is still due; this one puts the document on
    // disk as soon as the start no longer waits for the queue's reads.
    m_queue->asyncAfterFirstWindow([this, key] { flushPending(key); });
    return *bytes;
}

bool BackgroundFileStore::writePendingOf(const QString& key)
{
    flushPending(key);
    return !m_heldKeys.contains(key) && !m_failingKeys.contains(key);
}

void BackgroundFileStore::setWriteProblemObserver(WriteProblemObserver observer)
{
    std::lock_guard guard(m_observerLock);
    m_writeProblemObserver = std::move(observer);
}

Result<Done, QString> BackgroundFileStore::writeFile(const QByteArray& bytes, const QString& key, const QString& recordHeld)
{
    if (m_heldKeys.contains(key))
        return Unexpected {
            QStringLiteral("“%1” could not be read earlier in this run and is not written over.").arg(fileName(key))
        };
    const Result<Done, QString> folder = OwnedFiles::makePrivateFolder(m_directory);
    if (!folder)
        return folder;
    return OwnedFiles::replaceAtomically(fileURL(key), bytes, recordHeld);
}

bool BackgroundFileStore::writeVerified(const QByteArray& bytes, const QString& key)
{
    bool verified = false;
    m_queue->sync([&] {
        EncodeOperation cancelled;
        {
            std::lock_guard guard(m_lock);
            auto found = m_pending.find(key);
            if (found != m_pending.end()) {
                cancelled = std::move(found.value());
                m_pending.erase(found);
                m_heldLines.remove(key);
            }
        }
        if (!writeFile(bytes, key))
            return;
        const OwnedFiles::Document readBack = OwnedFiles::read(fileURL(key));
        verified = readBack.state == OwnedFiles::DocumentState::regular && readBack.bytes == bytes;
    });
    return verified;
}

BackgroundFileStore::ReadResult BackgroundFileStore::read(const QString& key)
{
    ReadResult result;
    m_queue->sync([&] { result = readOnQueue(key); });
    return result;
}

namespace {

std::function<void()>& beforeOffQueueRead()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

void BackgroundFileStore::setBeforeOffQueueReadForTesting(std::function<void()> beforeRead)
{
    beforeOffQueueRead() = std::move(beforeRead);
}

BackgroundFileStore::ReadResult BackgroundFileStore::readOffQueue(const QString& key)
{
    ReadResult result;
    bool answered = false;
    m_queue->sync([&] {
        if (std::optional<QByteArray> waiting = encodeWaitingWrite(key)) {
            result.bytes = std::move(waiting);
            answered = true;
            return;
        }
        flushPending(key);
    });
    if (answered)
        return result;
    if (beforeOffQueueRead())
        beforeOffQueueRead()();
    // Files are replaced whole (temp + rename): the copy is of one file, old or new.
    OwnedFiles::Document document = OwnedFiles::read(fileURL(key));
    m_queue->sync([&] {
        // Another file in the key's place (a write made meanwhile), or no file read: the queue
        // reads the key as read() does. A write waiting now answers either way.
        const bool current = document.state == OwnedFiles::DocumentState::regular
            && OwnedFiles::identify(fileURL(key)) == document.identity;
        result = current ? readOnQueue(key, std::move(document)) : readOnQueue(key);
    });
    return result;
}

BackgroundFileStore::ReadResult BackgroundFileStore::readOnQueue(const QString& key, std::optional<OwnedFiles::Document> read)
{
    ReadResult result;
    // The waiting write is what the file will hold once it is written: answered from its
    // bytes, the read does not wait for the disk (the file's and the folder's syncs).
    if (std::optional<QByteArray> waiting = encodeWaitingWrite(key)) {
        result.bytes = std::move(waiting);
        return result;
    }
    flushPending(key);
    const QString path = fileURL(key);
    OwnedFiles::Document document = read ? std::move(*read) : OwnedFiles::read(path);
    switch (document.state) {
    case OwnedFiles::DocumentState::absent:
        result.bytes = applyRecord(key, std::nullopt);
        return result;
    case OwnedFiles::DocumentState::regular:
        if (std::optional<QByteArray> patched = applyRecord(key, document.bytes, document.mark)) {
            // No file holds these bytes yet.
            result.bytes = std::move(patched);
            return result;
        }
        result.bytes = std::move(document.bytes);
        result.identity = document.identity;
        result.recordHeld = document.mark;
        return result;
    case OwnedFiles::DocumentState::notRegular:
        if (const std::optional<QString> aside = OwnedFiles::moveAside(path,
                QStringLiteral(".corrupt-")
                    + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")))) {
            result.problem = StorageProblem { StorageProblem::Kind::movedAside, fileName(key),
                QFileInfo(*aside).fileName(), {} };
            qCWarning(lcFileStore).noquote() << result.problem->description();
            return result;
        }
        break;
    case OwnedFiles::DocumentState::unreadable:
        break;
    }
    result.held = true;
    if (m_heldKeys.contains(key))
        return result;
    m_heldKeys.insert(key);
    QString reason = document.reason();
    if (document.state == OwnedFiles::DocumentState::notRegular)
        reason += QStringLiteral(" and it could not be moved aside");
    result.problem = StorageProblem { StorageProblem::Kind::unreadable, fileName(key), {}, reason };
    qCWarning(lcFileStore).noquote() << result.problem->description();
    return result;
}

bool BackgroundFileStore::isHeld(const QString& key)
{
    bool held = false;
    m_queue->sync([&] { held = m_heldKeys.contains(key); });
    return held;
}

std::optional<OwnedFiles::FileIdentity> BackgroundFileStore::identity(const QString& key)
{
    std::optional<OwnedFiles::FileIdentity> found;
    m_queue->sync([&] {
        flushPending(key);
        found = OwnedFiles::identify(fileURL(key));
    });
    return found;
}

void BackgroundFileStore::flushAll()
{
    m_queue->sync([this] { flushPending(std::nullopt); });
}

std::optional<QString> BackgroundFileStore::keepAsideCopy(
    const QByteArray& bytes, const QString& key, const QString& suffix, const QString& stamp, bool* alreadyKept)
{
    if (alreadyKept)
        *alreadyKept = false;
    const std::lock_guard guard(m_asideLock);
    if (!OwnedFiles::makePrivateFolder(m_directory))
        return std::nullopt;
    return OwnedFiles::keepCopyAside(fileURL(key), suffix, stamp, bytes, alreadyKept);
}

QString BackgroundFileStore::fileURL(const QString& key) const
{
    return m_directory + QLatin1Char('/') + fileName(key);
}

QString BackgroundFileStore::recordURL(const QString& key) const
{
    return fileURL(key) + QStringLiteral(".changes");
}

QString BackgroundFileStore::fileName(const QString& key)
{
    QString name;
    name.reserve(key.size() + 5);
    for (const char32_t scalar : key.toUcs4()) {
        if (isKeptInFileName(scalar))
            name.append(QChar::fromUcs4(scalar));
        else
            name.append(QLatin1Char('_'));
    }
    name.append(QStringLiteral(".json"));
    return name;
}

} // namespace venkal
