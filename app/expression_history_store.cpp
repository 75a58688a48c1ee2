#include "app/expression_history_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QTextStream>

#include <algorithm>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcHistoryStore, "venkal.assistants.history-store")

JsonResult<QList<ExpressionHistoryEntry>> decodeEntries(const QByteArray& document)
{
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError)
        return Unexpected { json::dataCorrupted(
            {}, QStringLiteral("The given data was not valid JSON. (%1)").arg(error.errorString())) };
    if (!parsed.isArray())
        return Unexpected { json::typeMismatch({}, "Array") };

    QList<ExpressionHistoryEntry> entries;
    const QJsonArray array = parsed.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        VENKAL_JSON_TRY(entry, ExpressionHistoryEntry::decode(array.at(i), QStringLiteral("[%1]").arg(i)));
        entries.append(entry);
    }
    return entries;
}

} // namespace

ExpressionHistoryStore::ExpressionHistoryStore(
    std::shared_ptr<UserDefaults> defaults, std::shared_ptr<BackgroundFileStore> files)
    : m_storage(std::move(defaults), std::move(files))
{ }

QList<ExpressionHistoryEntry> ExpressionHistoryStore::load()
{
    const QString storageKey = m_storage.currentStorageKey(m_key);
    const std::optional<QByteArray> bytes = m_storage.data(m_key);
    if (!bytes) {
        if (m_protectedStorageKey == storageKey)
            m_protectedStorageKey.reset();
        return {};
    }

    auto decoded = decodeEntries(*bytes);
    if (decoded) {
        if (m_protectedStorageKey == storageKey)
            m_protectedStorageKey.reset();
        return boundedEntries(std::move(decoded).value());
    }

    QTextStream(stdout) << "Failed to decode expression history: " << decoded.error().description() << Qt::endl;
    if (!m_storage.keepUnreadableAside(m_key, *bytes))
        m_protectedStorageKey = storageKey;
    return {};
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
    if (m_protectedStorageKey && *m_protectedStorageKey == m_storage.currentStorageKey(m_key)) {
        qCCritical(lcHistoryStore) << "History not saved: the unreadable stored copy could not be kept aside";
        return;
    }
    QJsonArray array;
    for (const ExpressionHistoryEntry& entry : boundedEntries(entries))
        array.append(entry.toJson());
    m_storage.write(QJsonValue(array), m_key);
}

} // namespace venkal
