#include "app/storage/firebase_local_data_scope.h"

namespace venkal {

FirebaseLocalDataScope FirebaseLocalDataScope::resolve(
    const std::optional<QString>& uid, FirebaseLocalDataEnvironment environment)
{
    const QString trimmed = uid ? uid->trimmed() : QString();
    if (trimmed.isEmpty())
        return FirebaseLocalDataScope {};
    const QString account = QStringLiteral("firebase.") + trimmed;
    const bool live = environment == FirebaseLocalDataEnvironment::live;
    return FirebaseLocalDataScope {
        .accountNamespace = account,
        .currentNamespace = account + (live ? QStringLiteral(".live") : QStringLiteral(".test")),
        .migrationSourceNamespace = account,
        .migratesUnscopedLegacyData = live,
    };
}

} // namespace venkal
