#include "app/errors/crash_reporting_service.h"

namespace venkal::CrashReportingService {

const QSet<QString>& allowedContextKeys()
{
    static const QSet<QString> keys {
        QStringLiteral("action"),
        QStringLiteral("agent_mode"),
        QStringLiteral("app_version"),
        QStringLiteral("auth_state"),
        QStringLiteral("backend_environment"),
        QStringLiteral("backend_request_version"),
        QStringLiteral("delete_mode"),
        QStringLiteral("failed_file_count"),
        QStringLiteral("firebase_is_anonymous"),
        QStringLiteral("hard_delete"),
        QStringLiteral("internal_test_mode"),
        QStringLiteral("internal_test_ui_visible"),
        QStringLiteral("operation"),
        QStringLiteral("pending_file_count"),
        QStringLiteral("probe_scope"),
        QStringLiteral("queued_file_count"),
        QStringLiteral("remote_sync_state"),
        QStringLiteral("service_path"),
    };
    return keys;
}

QHash<QString, QString> privacySafeContext(const QHash<QString, QString>& context)
{
    const QSet<QString>& allowed = allowedContextKeys();
    QHash<QString, QString> kept;
    for (auto entry = context.cbegin(); entry != context.cend(); ++entry) {
        if (allowed.contains(entry.key()) || entry.key().startsWith(QLatin1String("audio_input_")))
            kept.insert(entry.key(), entry.value());
    }
    return kept;
}

} // namespace venkal::CrashReportingService
