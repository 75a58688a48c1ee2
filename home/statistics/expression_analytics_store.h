#pragma once

#include "app/home/expression_analytics_snapshot.h"
#include "app/storage/scoped_defaults_data_store.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace venkal {

class UserDefaults;
struct ExpressionHistoryEntry;

// The account's usage statistics in user defaults as JSON, one value per account namespace
// under "venkal.expression-analytics.v3". A load turns the older stored versions (v2 counted
// input only, v1 input and workflow sessions together) into the current one, with the history
// as evidence, and saves what it found or rebuilt. GUI thread.
class ExpressionAnalyticsStore {
public:
    static QString storageKey() { return QStringLiteral("venkal.expression-analytics.v3"); }
    static QString separatedLegacyKey() { return QStringLiteral("venkal.expression-analytics.v2"); }
    static QString mixedLegacyKey() { return QStringLiteral("venkal.expression-analytics.v1"); }

    explicit ExpressionAnalyticsStore(std::shared_ptr<UserDefaults> defaults);

    ScopedDefaultsDataStore& storage() { return m_storage; }

    // Both names trimmed, blank as none; the flag reaches only `storage()`: these reads never
    // take the bare key into a scope. Reads and writes nothing.
    void setNamespace(const std::optional<QString>& currentNamespace,
        const std::optional<QString>& migrationSourceNamespace, bool migratesUnscopedLegacyData);

    // The statistics of the current scope: the current value, else the legacy ones
    // reconciled, else rebuilt from the history's input entries; completed and saved. An empty
    // history with nothing stored gives the empty statistics and writes nothing. A current value
    // that does not decode is kept aside (once) before anything is saved over it.
    ExpressionAnalyticsSnapshot load(const QList<ExpressionHistoryEntry>& historyEntries);
    void save(const ExpressionAnalyticsSnapshot& snapshot);

    static QByteArray encode(const ExpressionAnalyticsSnapshot& snapshot);
    // The stored form; none (with the reason in `error`) when a value has a wrong type or a
    // bucket lacks a key.
    static std::optional<ExpressionAnalyticsSnapshot> decode(const QByteArray& bytes, QString* error = nullptr);

private:
    std::optional<QByteArray> exactData(const QString& key);
    std::optional<ExpressionAnalyticsSnapshot> decodeReporting(const std::optional<QByteArray>& bytes);

    ScopedDefaultsDataStore m_storage;
};

} // namespace venkal
