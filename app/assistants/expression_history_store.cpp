#include "app/assistants/expression_history_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcHistoryStore, "venkal.assistants.history-store")

} // namespace

ExpressionHistoryStore::ExpressionHistoryStore(
    std::shared_ptr<UserDefaults> defaults, std::shared_ptr<BackgroundFileStore> files)
    : m_storage(std::move(defaults), std::move(files))
{ }

QList<ExpressionHistoryEntry> ExpressionHistoryStore::load()
{
    const QString storageKey = m_storage.currentStorageKey(m_key);
    ScopedFileDataStore::ReadResult read = m_storage.read(m_key);
    if (read.unreadable) {
        // Said by the file store and reported through the storage's reporter; the document
        // stays as it is and this run starts from an empty history.
        m_protected.set(storageKey, true);
        return {};
    }
    if (!read.bytes) {
        m_protected.set(storageKey, false);
        return {};
    }
    const QByteArray& bytes = *read.bytes;

    QStringList skipped;
    auto decoded = json::decodeIndependentRecords<ExpressionHistoryEntry>(bytes, skipped,
        [](const QJsonValue& value, const QString& path) { return ExpressionHistoryEntry::decode(value, path); });
    if (decoded && skipped.isEmpty()) {
        m_protected.set(storageKey, false);
        return boundedEntries(std::move(decoded).value());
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
    if (!decoded)
        return {};
    return boundedEntries(std::move(decoded).value());
}

QList<ExpressionHistoryEntry> ExpressionHistoryStore::boundedEntries(QList<ExpressionHistoryEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
        [](const ExpressionHistoryEntry& a, const ExpressionHistoryEntry& b) { return a.createdAt > b.createdAt; });
    if (entries.size() > maxEntries)
        entries.resize(maxEntries);
    return entries;
}

void ExpressionHistoryStore::save(const QList<ExpressionHistoryEntry>& entries)
{
    if (m_protected.protects(m_storage.currentStorageKey(m_key))) {
        qCDebug(lcHistoryStore) << "History not saved: the stored document is left as it stands in this run";
        return;
    }
    QJsonArray array;
    for (const ExpressionHistoryEntry& entry : boundedEntries(entries))
        array.append(entry.toJson());
    m_storage.write(QJsonValue(array), m_key);
}

} // namespace venkal
