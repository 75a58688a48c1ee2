#pragma once

#include "app/assistants/expression_analytics_snapshot.h"
#include "app/storage/scoped_defaults_data_store.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace venkal {

class UserDefaults;

// The account's local usage statistics: one JSON snapshot in user defaults under
// "venkal.expression-analytics.v3", scoped by the account. Older versions of the statistics
// are not read by this build.
class ExpressionAnalyticsStore {
public:
    static QString storageKey() { return QStringLiteral("venkal.expression-analytics.v3"); }

    explicit ExpressionAnalyticsStore(std::shared_ptr<UserDefaults> defaults);

    ScopedDefaultsDataStore& storage() { return m_storage; }

    // The stored snapshot; the empty one when none is stored or it does not decode.
    ExpressionAnalyticsSnapshot load();
    void save(const ExpressionAnalyticsSnapshot& snapshot);

    static QByteArray encode(const ExpressionAnalyticsSnapshot& snapshot);
    static std::optional<ExpressionAnalyticsSnapshot> decode(const QByteArray& bytes);

private:
    ScopedDefaultsDataStore m_storage;
};

} // namespace venkal
