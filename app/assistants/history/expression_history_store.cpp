#include "app/assistants/history/expression_history_store.h"

#include "app/assistants/text/expression_text_metrics.h"
#include "app/storage/json_member_text.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUuid>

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

bool historyIsNewestFirst(const QList<ExpressionHistoryEntry>& entries)
{
    return std::is_sorted(entries.cbegin(), entries.cend(),
        [](const ExpressionHistoryEntry& a, const ExpressionHistoryEntry& b) { return a.createdAt > b.createdAt; });
}

} // namespace

QList<ExpressionHistoryEntry> ExpressionHistoryStore::load()
{
    const QString storageKey = m_storage.currentStorageKey(m_key);
    // The start-up reads the same document twice (before and after the account's scope is
    // set): a history of tens of megabytes is read and decoded once, while its file stands.
    if (m_known.file && m_known.storageKey == storageKey && m_storage.identity(m_key) == m_known.file)
        return m_known.entries;
    ScopedFileDataStore::ReadResult read = m_storage.read(m_key);
    if (read.unreadable) {
        // Said by the file store and reported through the storage's reporter; the document
        // stays as it is and this run starts from an empty history.
        m_protected.set(storageKey, true);
        m_known = {};
        return {};
    }
    if (!read.bytes) {
        m_protected.set(storageKey, false);
        m_known = {};
        return {};
    }
    const QByteArray& bytes = *read.bytes;
    m_documentSize->store(bytes.size());

    QStringList skipped;
    auto decoded = json::decodeIndependentRecords<ExpressionHistoryEntry>(bytes, skipped,
        [](const QJsonValue& value, const QString& path) { return ExpressionHistoryEntry::decode(value, path); });
    if (decoded && skipped.isEmpty()) {
        m_protected.set(storageKey, false);
        QList<ExpressionHistoryEntry> entries = std::move(decoded).value();
        keepStoredLearningTexts(entries, bytes);
        const bool repaired = repairHistoryOnLoad(entries);
        const bool asStored = !repaired && entries.size() <= maxEntries && historyIsNewestFirst(entries);
        if (!asStored)
            entries = boundedEntries(std::move(entries));
        m_known = { storageKey, entries, read.identity, asStored };
        return entries;
    }

    if (decoded) {
        qCWarning(lcHistoryStore).noquote()
            << skipped.size()
            << "stored history entries could not be read and are left out:" << skipped.join(QStringLiteral("; "));
    } else {
        qCWarning(lcHistoryStore).noquote() << "Failed to decode expression history:" << decoded.error().description();
    }
    // The whole original goes aside (once) before anything is written over it.
    m_protected.set(storageKey, !m_storage.keepUnreadableAside(m_key, bytes));
    QList<ExpressionHistoryEntry> entries = decoded ? std::move(decoded).value() : QList<ExpressionHistoryEntry>();
    keepStoredLearningTexts(entries, bytes);
    repairHistoryOnLoad(entries);
    entries = boundedEntries(std::move(entries));
    m_known = { storageKey, entries, read.identity, false };
    return entries;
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
    m_storage.write(EncodeOperation([bounded, documentSize = m_documentSize]() -> Result<QByteArray, QString> {
        QByteArray encoded = withStoredLearningTexts(encodedDocument(bounded, documentBufferSize(documentSize->load())), bounded);
        documentSize->store(encoded.size());
        return encoded;
    }),
        m_key);
    // Each save is one thing the person sees done (an entry, its learning card, a removal).
    m_storage.writeSoon(m_key);
    m_known = { storageKey, bounded, std::nullopt, true };
}

void ExpressionHistoryStore::afterWriting(std::function<void(bool written)> done)
{
    const QString storageKey = m_storage.currentStorageKey(m_key);
    if (m_protected.protects(storageKey)) {
        done(false);
        return;
    }
    m_storage.files().afterWriting(storageKey, std::move(done));
}

bool ExpressionHistoryStore::writeNow()
{
    const QString storageKey = m_storage.currentStorageKey(m_key);
    return !m_protected.protects(storageKey) && m_storage.files().writeNow(storageKey);
}

} // namespace venkal
