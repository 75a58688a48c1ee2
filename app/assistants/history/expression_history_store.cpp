#include "app/assistants/history/expression_history_store.h"

#include "app/assistants/text/expression_text_metrics.h"
#include "app/storage/background_file_store.h"
#include "app/storage/json_member_text.h"
#include "platform/system/process/heap_release.h"
#include "platform/system/tasks/program_pool.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QUuid>
#include <QWaitCondition>

#include <algorithm>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcHistoryStore, "venkal.assistants.history-store")

} // namespace

ExpressionHistoryStore::ExpressionHistoryStore(
    std::shared_ptr<UserDefaults> defaults, std::shared_ptr<BackgroundFileStore> files)
    : m_storage(std::move(defaults), std::move(files))
{ }

namespace {

// What every load puts right: the output's count as this build counts it (CJK characters and
// words of the trimmed output), and timings only of the measurement this build reads
// (version 5). Whether the entry changed.
bool repairHistoryEntryOnLoad(ExpressionHistoryEntry& entry)
{
    bool changed = false;
    const ExpressionTextMetrics::Breakdown counted = ExpressionTextMetrics::breakdown(entry.outputText);
    const qint64 count = counted.cjkUnitCount + counted.wordCount;
    if (entry.characterCount != count) {
        entry.characterCount = count;
        changed = true;
    }
    // What arrived is not kept to count again: held to what the output can hold.
    if (entry.deliveredCharacterCount) {
        const qint64 delivered = std::clamp<qint64>(*entry.deliveredCharacterCount, 0, entry.characterCount);
        if (delivered != *entry.deliveredCharacterCount) {
            entry.deliveredCharacterCount = delivered;
            changed = true;
        }
    }
    if (entry.pipelineTiming && (*entry.pipelineTiming).measurementVersion != 5) {
        entry.pipelineTiming.reset();
        changed = true;
    }
    return changed;
}

// Repairs every entry; whether any changed.
bool repairHistoryOnLoad(QList<ExpressionHistoryEntry>& entries)
{
    bool changed = false;
    for (ExpressionHistoryEntry& entry : entries)
        changed = repairHistoryEntryOnLoad(entry) || changed;
    return changed;
}

const QString historyIDKey = QStringLiteral("id");
const QString historyLearningCardKey = QStringLiteral("learningCard");
const QString historyLearningCardBasisKey = QStringLiteral("learningCardBasis");

bool holdsUnreadLearningValue(const ExpressionHistoryEntry& entry)
{
    return !entry.learningCard.unreadValue().isUndefined() || !entry.learningCardBasis.unreadValue().isUndefined();
}

bool holdsStoredLearningText(const ExpressionHistoryEntry& entry)
{
    return !entry.learningCard.storedText().isEmpty() || !entry.learningCardBasis.storedText().isEmpty();
}

// The one JSON value `text` holds; undefined when it holds none.
QJsonValue parsedValue(const QByteArray& text)
{
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + text + ']');
    return wrapped.isArray() && wrapped.array().size() == 1 ? wrapped.array().at(0) : QJsonValue(QJsonValue::Undefined);
}

template <typename T> void keepTextOf(KeptStoredValue<T>& kept, const QByteArray& document, const std::optional<json_text::Span>& span)
{
    if (kept.unreadValue().isUndefined() || !span)
        return;
    const QByteArray text = document.mid(span->begin, span->end - span->begin);
    if (parsedValue(text) == kept.unreadValue())
        kept.keepStoredText(text);
}

// A learning value this build does not read goes back as the document held it: QJsonObject
// would write it with its keys sorted, another program's order lost.
void keepStoredLearningTexts(QList<ExpressionHistoryEntry>& entries, const QByteArray& document)
{
    if (std::none_of(entries.cbegin(), entries.cend(), holdsUnreadLearningValue))
        return;
    const QList<QHash<QString, json_text::Span>> elements
        = json_text::arrayElementMembers(document, { historyIDKey, historyLearningCardKey, historyLearningCardBasisKey });
    QHash<QUuid, const QHash<QString, json_text::Span>*> byID;
    for (const QHash<QString, json_text::Span>& members : elements) {
        const auto id = members.constFind(historyIDKey);
        if (id == members.cend())
            continue;
        const QUuid uuid = QUuid::fromString(parsedValue(document.mid(id->begin, id->end - id->begin)).toString());
        if (!uuid.isNull() && !byID.contains(uuid))
            byID.insert(uuid, &members);
    }
    const auto spanOf = [](const QHash<QString, json_text::Span>& members, const QString& key) -> std::optional<json_text::Span> {
        const auto found = members.constFind(key);
        return found == members.cend() ? std::nullopt : std::optional(*found);
    };
    for (ExpressionHistoryEntry& entry : entries) {
        if (!holdsUnreadLearningValue(entry))
            continue;
        const QHash<QString, json_text::Span>* members = byID.value(entry.id);
        if (!members)
            continue;
        keepTextOf(entry.learningCard, document, spanOf(*members, historyLearningCardKey));
        keepTextOf(entry.learningCardBasis, document, spanOf(*members, historyLearningCardBasisKey));
    }
}

// The encoded history with each kept learning value put back as its document held it.
QByteArray withStoredLearningTexts(QByteArray encoded, const QList<ExpressionHistoryEntry>& entries)
{
    if (std::none_of(entries.cbegin(), entries.cend(), holdsStoredLearningText))
        return encoded;
    const QList<QHash<QString, json_text::Span>> elements
        = json_text::arrayElementMembers(encoded, { historyLearningCardKey, historyLearningCardBasisKey });
    if (elements.size() != entries.size())
        return encoded;
    struct Splice {
        json_text::Span span;
        QByteArray text;
    };
    QList<Splice> splices;
    for (qsizetype index = 0; index < entries.size(); ++index) {
        for (const auto& [key, text] : { std::pair { historyLearningCardKey, entries[index].learningCard.storedText() },
                 std::pair { historyLearningCardBasisKey, entries[index].learningCardBasis.storedText() } }) {
            const auto found = elements[index].constFind(key);
            if (!text.isEmpty() && found != elements[index].cend())
                splices.append({ *found, text });
        }
    }
    // From the end, so each span still stands where it was found.
    std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.span.begin > b.span.begin; });
    for (const Splice& splice : splices)
        encoded.replace(splice.span.begin, splice.span.end - splice.span.begin, splice.text);
    return encoded;
}

const QString historyLearningCardDiagnosticKey = QStringLiteral("learningCardDiagnostic");

bool sameLearning(const ExpressionHistoryEntry& a, const ExpressionHistoryEntry& b)
{
    return a.learningCard == b.learningCard && a.learningCardBasis == b.learningCardBasis
        && a.learningCardDiagnostic == b.learningCardDiagnostic;
}

// An entry's learning members as its stored form holds them, null for one it lacks.
QJsonObject learningMembers(const ExpressionHistoryEntry& entry)
{
    const QJsonObject stored = entry.toJson();
    QJsonObject members;
    for (const QString& key : { historyLearningCardKey, historyLearningCardBasisKey, historyLearningCardDiagnosticKey })
        members.insert(key, stored.contains(key) ? stored.value(key) : QJsonValue(QJsonValue::Null));
    return members;
}

// The change record's members for a save that changed only entries' learning cards: each such
// entry by its id, with its learning members. Nothing when the save changed anything else (an
// entry added or removed), or nothing.
QJsonObject learningChanges(const QList<ExpressionHistoryEntry>& before, const QList<ExpressionHistoryEntry>& after)
{
    if (before.size() != after.size())
        return {};
    QJsonObject changed;
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (before[i].id != after[i].id)
            return {};
        if (!sameLearning(before[i], after[i]))
            changed.insert(after[i].id.toString(QUuid::WithoutBraces), learningMembers(after[i]));
    }
    return changed;
}

// The change record's removals for a save that only took entries out (a delete, a clearing):
// their ids. Nothing when it added any entry: the new entry's own delivery keeps it until its
// write, and the entries it pushed past the bound follow from it.
QJsonArray removedEntries(const QList<ExpressionHistoryEntry>& before, const QList<ExpressionHistoryEntry>& after)
{
    QSet<QUuid> kept;
    kept.reserve(after.size());
    for (const ExpressionHistoryEntry& entry : after)
        kept.insert(entry.id);
    QSet<QUuid> listed;
    listed.reserve(before.size());
    QJsonArray removed;
    for (const ExpressionHistoryEntry& entry : before) {
        listed.insert(entry.id);
        if (!kept.contains(entry.id))
            removed.append(entry.id.toString(QUuid::WithoutBraces));
    }
    for (const ExpressionHistoryEntry& entry : after) {
        if (!listed.contains(entry.id))
            return {};
    }
    return removed;
}

// The removals a stop left in the record made on the entries; whether any entry went. The ids of
// entries not listed go into `absent`, with their learning changes dropped from `learning`.
bool applyRemovals(QList<ExpressionHistoryEntry>& entries, const QJsonArray& removed, QSet<QUuid>& absent, QJsonObject& learning)
{
    bool changed = false;
    for (const QJsonValue& value : removed) {
        const QUuid id = QUuid::fromString(value.toString());
        if (id.isNull())
            continue;
        const qsizetype before = entries.size();
        entries.removeIf([&](const ExpressionHistoryEntry& entry) { return entry.id == id; });
        if (entries.size() != before) {
            changed = true;
        } else {
            absent.insert(id);
            learning.remove(id.toString(QUuid::WithoutBraces));
        }
    }
    return changed;
}

// The learning changes a stop left in the record put into the entries they name; whether any
// entry changed. A line for an entry no longer listed, or whose patched form does not read,
// changes nothing.
// The learning changes of `set` put into the entries they name; those of an entry not listed go
// into `absent` (later lines over earlier ones), when given.
bool applyLearningChanges(QList<ExpressionHistoryEntry>& entries, const QJsonObject& set, QJsonObject* absent = nullptr)
{
    bool changed = false;
    for (auto it = set.constBegin(); it != set.constEnd(); ++it) {
        const QUuid id = QUuid::fromString(it.key());
        if (id.isNull() || !it.value().isObject())
            continue;
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == id; });
        if (entry == entries.end()) {
            if (absent) {
                QJsonObject members = absent->value(it.key()).toObject();
                const QJsonObject later = it.value().toObject();
                for (auto member = later.constBegin(); member != later.constEnd(); ++member)
                    members.insert(member.key(), member.value());
                absent->insert(it.key(), members);
            }
            continue;
        }
        QJsonObject stored = entry->toJson();
        const QJsonObject members = it.value().toObject();
        for (auto member = members.constBegin(); member != members.constEnd(); ++member) {
            if (member.key() != historyLearningCardKey && member.key() != historyLearningCardBasisKey
                && member.key() != historyLearningCardDiagnosticKey)
                continue;
            if (member.value().isNull())
                stored.remove(member.key());
            else
                stored.insert(member.key(), member.value());
        }
        auto patched = ExpressionHistoryEntry::decode(stored);
        if (!patched || sameLearning(*patched, *entry))
            continue;
        *entry = std::move(patched).value();
        changed = true;
    }
    return changed;
}

bool historyIsNewestFirst(const QList<ExpressionHistoryEntry>& entries)
{
    return std::is_sorted(entries.cbegin(), entries.cend(),
        [](const ExpressionHistoryEntry& a, const ExpressionHistoryEntry& b) { return a.createdAt > b.createdAt; });
}

} // namespace

struct ExpressionHistoryStore::Decoded {
    QList<ExpressionHistoryEntry> entries;
    // Every entry decoded: nothing of the document needs keeping aside.
    bool sound = false;
    bool asStored = false;
    // Not one entry could be read: told as a document not read at all.
    bool nothingRead = false;
    // What could not be read, as the error center tells it; empty for the store's own words.
    QString cause;
    // The bytes kept aside where they were decoded (a worker), to be told on the GUI thread.
    std::optional<ScopedFileDataStore::KeptAside> keptAside;
};

struct ExpressionHistoryStore::Loading {
    QString storageKey;
    // The file the load is for: as read, or, for one read on the worker, as it stood when the
    // load began.
    std::optional<OwnedFiles::FileIdentity> identity;
    ScopedFileDataStore::ReadResult read;
    // Set for a file read on the worker: the file store's answer, settled on the GUI thread.
    std::optional<BackgroundFileStore::ReadResult> file;
    std::vector<std::function<void(const QList<ExpressionHistoryEntry>&)>> applied;
    QMutex mutex;
    QWaitCondition decodedCondition;
    std::optional<Decoded> decoded;
};

namespace {

struct DecodingForTesting {
    qsizetype inPlaceBytes = ExpressionHistoryStore::decodedInPlaceBytes;
    std::function<void()> beforeDecode;
    std::function<void()> beforeRead;
};

DecodingForTesting& decodingForTesting()
{
    static DecodingForTesting decoding;
    return decoding;
}

} // namespace

void ExpressionHistoryStore::setDecodingForTesting(
    qsizetype inPlaceBytes, std::function<void()> beforeDecode, std::function<void()> beforeRead)
{
    decodingForTesting() = { inPlaceBytes, std::move(beforeDecode), std::move(beforeRead) };
}

bool ExpressionHistoryStore::readForLoad(
    QString& storageKey, ScopedFileDataStore::ReadResult& read, QList<ExpressionHistoryEntry>& out)
{
    storageKey = m_storage.currentStorageKey(m_key);
    // The start-up reads the same document twice (before and after the account's scope is
    // set): a history of tens of megabytes is read and decoded once, while its file stands.
    if (m_known.file && m_known.storageKey == storageKey && m_storage.identity(m_key) == m_known.file) {
        out = m_known.entries;
        return true;
    }
    read = m_storage.read(m_key);
    return settleRead(storageKey, read, out);
}

bool ExpressionHistoryStore::settleRead(
    const QString& storageKey, const ScopedFileDataStore::ReadResult& read, QList<ExpressionHistoryEntry>& out)
{
    if (read.unreadable) {
        // Said by the file store and reported through the storage's reporter; the document
        // stays as it is and this run starts from an empty history.
        m_protected.set(storageKey, true);
        m_known = {};
        out = {};
        return true;
    }
    if (!read.bytes) {
        m_protected.set(storageKey, false);
        // A first History whose write a stop cut short: its record may still hold cards shown on
        // (and deletes of) its entries, which come back from their deliveries' records.
        m_known = {};
        m_known.storageKey = storageKey;
        QList<ExpressionHistoryEntry> none;
        applyRecordedChanges(none, {});
        m_known = {};
        out = {};
        return true;
    }
    m_documentSize->store(read.bytes->size());
    return false;
}

// Pure: runs on a worker for a large document.
ExpressionHistoryStore::Decoded ExpressionHistoryStore::decode(const QByteArray& bytes)
{
    QStringList skipped;
    const auto decodeEntries = [&skipped](const QByteArray& document) {
        return json::decodeIndependentRecords<ExpressionHistoryEntry>(document, skipped,
            [](const QJsonValue& value, const QString& path) { return ExpressionHistoryEntry::decode(value, path); });
    };
    auto decoded = decodeEntries(bytes);
    Decoded result;
    result.sound = decoded && skipped.isEmpty();
    if (!result.sound) {
        if (decoded) {
            qCWarning(lcHistoryStore).noquote()
                << skipped.size()
                << "stored history entries could not be read and are left out:" << skipped.join(QStringLiteral("; "));
        } else {
            qCWarning(lcHistoryStore).noquote() << "Failed to decode expression history:" << decoded.error().description();
            // A file cut short (a full disk, a copy stopped half-way) still holds every entry
            // before the cut whole: they are the person's History, not lost with its tail.
            if (const std::optional<QByteArray> whole = json_text::wholeLeadingArrayElements(bytes)) {
                skipped.clear();
                auto leading = decodeEntries(*whole);
                if (leading && !leading->isEmpty()) {
                    qCWarning(lcHistoryStore).noquote()
                        << leading->size() << "whole history entries before the damage are kept";
                    result.cause = QStringLiteral("nothing after its first %1 whole entries decodes").arg(leading->size());
                    decoded = std::move(leading);
                }
            }
        }
    }
    QList<ExpressionHistoryEntry> entries = decoded ? std::move(decoded).value() : QList<ExpressionHistoryEntry>();
    result.nothingRead = !decoded;
    keepStoredLearningTexts(entries, bytes);
    const bool repaired = repairHistoryOnLoad(entries);
    result.asStored = result.sound && !repaired && entries.size() <= maxEntries && historyIsNewestFirst(entries);
    result.entries = result.asStored ? std::move(entries) : boundedEntries(std::move(entries));
    return result;
}

QList<ExpressionHistoryEntry> ExpressionHistoryStore::apply(
    const QString& storageKey, const ScopedFileDataStore::ReadResult& read, Decoded decoded)
{
    if (decoded.sound) {
        m_protected.set(storageKey, false);
    } else {
        // The whole original goes aside (once) before anything is written over it.
        const std::optional<QString> aside = decoded.keptAside
            ? m_storage.tellKeptAside(m_key, *decoded.keptAside, decoded.nothingRead, decoded.cause)
            : m_storage.keepUnreadableAside(m_key, *read.bytes, decoded.nothingRead, decoded.cause);
        m_protected.set(storageKey, !aside);
    }
    m_known = { storageKey, decoded.entries, read.identity, decoded.asStored };
    // A document kept aside as unreadable is not written over, so a record for it waits too.
    if (decoded.sound || !m_protected.protects(storageKey))
        // A document read only in part may lack what its file held: every line is applied to it.
        applyRecordedChanges(decoded.entries, decoded.sound ? read.recordHeld : QString());
    return std::move(decoded.entries);
}

QList<ExpressionHistoryEntry> ExpressionHistoryStore::load()
{
    // A decode under way is for a document this load reads again.
    m_loading.reset();
    QString storageKey;
    ScopedFileDataStore::ReadResult read;
    QList<ExpressionHistoryEntry> entries;
    if (readForLoad(storageKey, read, entries))
        return entries;
    return apply(storageKey, read, decode(*read.bytes));
}

void ExpressionHistoryStore::loadInBackground(std::function<void(const QList<ExpressionHistoryEntry>&)> applied)
{
    const QString currentKey = m_storage.currentStorageKey(m_key);
    const std::optional<OwnedFiles::FileIdentity> identity = m_storage.identity(m_key);
    if (m_loading && m_loading->storageKey == currentKey && identity == m_loading->identity) {
        m_loading->applied.push_back(std::move(applied));
        return;
    }
    m_loading.reset();
    auto loading = std::make_shared<Loading>();
    const bool known = m_known.file && m_known.storageKey == currentKey && identity == m_known.file;
    if (!known && identity && identity->size > decodingForTesting().inPlaceBytes) {
        // Tens of megabytes at History's bound: copied out of the file a twentieth of a second
        // and more, which the GUI thread does not wait for either.
        loading->storageKey = currentKey;
        loading->identity = identity;
        loading->file.emplace();
    } else {
        QList<ExpressionHistoryEntry> entries;
        const bool read = readForLoad(loading->storageKey, loading->read, entries);
        if (read || loading->read.bytes->size() <= decodingForTesting().inPlaceBytes) {
            if (!read)
                entries = apply(loading->storageKey, loading->read, decode(*loading->read.bytes));
            applied(entries);
            runAfterLoading();
            return;
        }
        loading->identity = loading->read.identity;
    }
    loading->applied.push_back(std::move(applied));
    m_loading = loading;
    programPool()->start([loading, files = m_storage.sharedFiles(), alive = std::weak_ptr<char>(m_alive),
                             beforeRead = decodingForTesting().beforeRead,
                             beforeDecode = decodingForTesting().beforeDecode, this] {
        if (loading->file) {
            if (beforeRead)
                beforeRead();
            *loading->file = files->readOffQueue(loading->storageKey);
        }
        if (beforeDecode)
            beforeDecode();
        const std::optional<QByteArray>& bytes = loading->file ? loading->file->bytes : loading->read.bytes;
        Decoded decoded = bytes ? decode(*bytes) : Decoded {};
        // A damaged History at its bound is tens of megabytes to copy aside and sync: done here,
        // it holds no turn of the window.
        if (bytes && !decoded.sound)
            decoded.keptAside = ScopedFileDataStore::keepAside(*files, loading->storageKey, *bytes);
        {
            QMutexLocker locker(&loading->mutex);
            loading->decoded = std::move(decoded);
            loading->decodedCondition.wakeAll();
        }
        // The token is looked at on the GUI thread, where the store is destroyed: a store
        // gone meanwhile is never touched.
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(application, [loading, alive, this] {
                if (alive.lock())
                    applyLoading(loading);
            }, Qt::QueuedConnection);
        }
    });
}

void ExpressionHistoryStore::applyLoading(std::shared_ptr<Loading> loading)
{
    // Held by value: m_loading is let go below. Abandoned for another document, or applied
    // already by finishLoading(), it is left.
    if (m_loading != loading) {
        // But for a damaged document it kept aside: a read made meanwhile found that copy and
        // took it for one told at an earlier start, so this one tells it.
        std::optional<Decoded> abandoned;
        {
            QMutexLocker locker(&loading->mutex);
            abandoned.swap(loading->decoded);
        }
        if (abandoned && abandoned->keptAside && !abandoned->keptAside->earlier)
            m_storage.tellKeptAside(m_key, *abandoned->keptAside, abandoned->nothingRead, abandoned->cause);
        return;
    }
    std::optional<Decoded> decoded;
    {
        QMutexLocker locker(&loading->mutex);
        while (!loading->decoded)
            loading->decodedCondition.wait(&loading->mutex);
        decoded.swap(loading->decoded);
    }
    m_loading.reset();
    QList<ExpressionHistoryEntry> entries;
    if (loading->file) {
        // What the file store found settled as any read is (its problem told, the migrations):
        // the file's bytes are what was decoded; any others (gone meanwhile, an older place's)
        // are decoded here.
        const bool fromFile = loading->file->bytes.has_value();
        loading->read = m_storage.read(m_key, std::move(*loading->file));
        loading->file.reset();
        if (!settleRead(loading->storageKey, loading->read, entries))
            entries = apply(loading->storageKey, loading->read, fromFile ? std::move(*decoded) : decode(*loading->read.bytes));
    } else {
        entries = apply(loading->storageKey, loading->read, std::move(*decoded));
    }
    for (const auto& applied : loading->applied)
        applied(entries);
    runAfterLoading();
    // The parse's tens of megabytes were freed in the worker's heap arena, which keeps them
    // resident for the rest of the run unless its free pages are given back.
    programPool()->start([] { HeapRelease::releaseFreePages(); });
}

void ExpressionHistoryStore::finishLoading()
{
    if (m_loading)
        applyLoading(m_loading);
}

void ExpressionHistoryStore::afterLoading(std::function<void()> run)
{
    if (!m_loading) {
        run();
        return;
    }
    m_afterLoading.push_back(std::move(run));
}

void ExpressionHistoryStore::runAfterLoading()
{
    // A change run here may start nothing new to wait for; one that does waits again.
    while (!m_afterLoading.empty() && !m_loading) {
        std::function<void()> run = std::move(m_afterLoading.front());
        m_afterLoading.erase(m_afterLoading.begin());
        run();
    }
}

void ExpressionHistoryStore::applyRecordedChanges(QList<ExpressionHistoryEntry>& entries, const QString& heldThrough)
{
    bool changed = false;
    QJsonObject absent;
    QSet<QUuid> removedAbsent;
    const ChangeRecord::Applied applied = m_storage.files().replayRecord(m_known.storageKey,
        [&](const QJsonObject& set, const QJsonArray& removed) {
            changed = applyLearningChanges(entries, set, &absent) || changed;
            changed = applyRemovals(entries, removed, removedAbsent, absent) || changed;
        },
        heldThrough);
    if (applied.lines == 0)
        return;
    // A card shown on (or a delete of) an entry whose own write the stop cut short: the entry
    // comes back from its delivery's kept record later in this start, and takes the card then, or
    // stays out. The record stays until the History is next written.
    m_learningOfAbsentEntries = absent;
    m_removedAbsentEntries = removedAbsent;
    if (!changed && !(absent.isEmpty() && removedAbsent.isEmpty()))
        return;
    if (!changed) {
        // The document holds them already: a stop came between its write and the record's removal.
        m_storage.files().discardRecord(m_known.storageKey);
        return;
    }
    qCInfo(lcHistoryStore) << "Applied" << applied.lines << "changes a stop left out of the history (learning cards, deleted entries)";
    // Written as any save is; that write drops the record. Counted against the patched entries,
    // so it records nothing again.
    m_known.entries = entries;
    m_known.file.reset();
    m_known.holdsEntries = false;
    save(entries);
}

QList<ExpressionHistoryEntry> ExpressionHistoryStore::boundedEntries(QList<ExpressionHistoryEntry> entries)
{
    // A list in order already (a new entry put first) is given back as it is, shared: sorting
    // would copy every entry, and take a buffer of the list's size besides.
    if (entries.size() <= maxEntries && historyIsNewestFirst(entries))
        return entries;
    std::stable_sort(entries.begin(), entries.end(),
        [](const ExpressionHistoryEntry& a, const ExpressionHistoryEntry& b) { return a.createdAt > b.createdAt; });
    if (entries.size() > maxEntries)
        entries.resize(maxEntries);
    return entries;
}

QList<ExpressionHistoryEntry> ExpressionHistoryStore::withNewEntry(
    const ExpressionHistoryEntry& entry, const QList<ExpressionHistoryEntry>& entries)
{
    // Out of order (a clock set back), the entry goes where boundedEntries() sorts it.
    if (!historyIsNewestFirst(entries) || (!entries.isEmpty() && entries.first().createdAt > entry.createdAt)) {
        QList<ExpressionHistoryEntry> unordered = entries;
        unordered.prepend(entry);
        return boundedEntries(std::move(unordered));
    }
    const qsizetype kept = std::min(entries.size() + 1, maxEntries);
    QList<ExpressionHistoryEntry> history;
    history.reserve((kept + historyCapacityStep - 1) / historyCapacityStep * historyCapacityStep);
    history.append(entry);
    for (qsizetype i = 0; i + 1 < kept; ++i)
        history.append(entries.at(i));
    return history;
}

QByteArray ExpressionHistoryStore::encodedDocument(const QList<ExpressionHistoryEntry>& entries, qsizetype reserved)
{
    return json_text::joinedArray(entries.size(), reserved, [&entries](QByteArray& document, qsizetype i) {
        document.append(QJsonDocument(entries.at(i).toJson()).toJson(QJsonDocument::Compact));
    });
}

qsizetype ExpressionHistoryStore::documentBufferSize(qsizetype lastSize)
{
    const qsizetype wanted = lastSize + lastSize / 8 + 1;
    return (wanted + documentBufferStep - 1) / documentBufferStep * documentBufferStep;
}

void ExpressionHistoryStore::save(const QList<ExpressionHistoryEntry>& entries)
{
    // Whatever the caller holds was made on the empty History shown while the document
    // decodes; written, it would stand for the whole document.
    if (m_loading) {
        qCWarning(lcHistoryStore) << "History not saved: its document is still being read";
        return;
    }
    const QString storageKey = m_storage.currentStorageKey(m_key);
    if (m_protected.protects(storageKey)) {
        qCDebug(lcHistoryStore) << "History not saved: the stored document is left as it stands in this run";
        return;
    }
    // Sorted and bounded already (as the hub keeps it), the list is used as it is: a copy
    // that shares the entries, no sorting pass that would copy them all.
    const QList<ExpressionHistoryEntry> bounded
        = entries.size() <= maxEntries && historyIsNewestFirst(entries) ? entries : boundedEntries(entries);
    // Lists that share their entries compare at once.
    if (m_known.holdsEntries && m_known.storageKey == storageKey && m_known.entries == bounded)
        return;
    EncodeOperation encode([bounded, documentSize = m_documentSize]() -> Result<QByteArray, QString> {
        QByteArray encoded = withStoredLearningTexts(encodedDocument(bounded, documentBufferSize(documentSize->load())), bounded);
        documentSize->store(encoded.size());
        return encoded;
    });
    // Each save is one thing the person sees done (an entry, its learning card, a removal). A
    // learning card shown or answered, or an entry deleted, is also kept in the change record
    // first, by its entry's id, before the window shows it: the whole list, which may be tens of
    // megabytes, is written on the file store's thread.
    const bool sameDocument = m_known.storageKey == storageKey;
    const QJsonObject learning = sameDocument ? learningChanges(m_known.entries, bounded) : QJsonObject();
    const QJsonArray removed = sameDocument && learning.isEmpty() ? removedEntries(m_known.entries, bounded) : QJsonArray();
    if (!learning.isEmpty() || !removed.isEmpty()) {
        m_storage.files().writeRecordedChange(std::move(encode), storageKey, learning, removed);
    } else {
        m_storage.write(std::move(encode), m_key);
        m_storage.writeSoon(m_key);
    }
    m_known = { storageKey, bounded, std::nullopt, true };
}

void ExpressionHistoryStore::afterWriting(std::function<void(bool written)> done)
{
    if (m_loading) {
        afterLoading([this, done = std::move(done)]() mutable { afterWriting(std::move(done)); });
        return;
    }
    const QString storageKey = m_storage.currentStorageKey(m_key);
    if (m_protected.protects(storageKey)) {
        done(false);
        return;
    }
    m_storage.files().afterWriting(storageKey, std::move(done));
}

bool ExpressionHistoryStore::takeRecordedLearning(ExpressionHistoryEntry& entry)
{
    const QString id = entry.id.toString(QUuid::WithoutBraces);
    const auto found = m_learningOfAbsentEntries.constFind(id);
    if (found == m_learningOfAbsentEntries.constEnd())
        return false;
    QList<ExpressionHistoryEntry> one { entry };
    const bool changed = applyLearningChanges(one, QJsonObject { { found.key(), found.value() } });
    m_learningOfAbsentEntries.remove(id);
    if (changed)
        entry = one.constFirst();
    return changed;
}

bool ExpressionHistoryStore::takeRecordedRemoval(const QUuid& id)
{
    return m_removedAbsentEntries.remove(id);
}

bool ExpressionHistoryStore::writeNow()
{
    finishLoading();
    const QString storageKey = m_storage.currentStorageKey(m_key);
    return !m_protected.protects(storageKey) && m_storage.files().writeNow(storageKey);
}

} // namespace venkal
