#pragma once

#include <QString>

namespace venkal {

// Whether the identity service may be used, decided once at start-up.
struct FirebaseAuthAvailability {
    enum class Kind { invalidConfiguration, configured, missingConfiguration };
    Kind kind = Kind::missingConfiguration;
    QString reason;  // only for invalidConfiguration

    static FirebaseAuthAvailability configured() { return { Kind::configured, {} }; }
    static FirebaseAuthAvailability missingConfiguration() { return { Kind::missingConfiguration, {} }; }
    static FirebaseAuthAvailability invalidConfiguration(QString why) { return { Kind::invalidConfiguration, std::move(why) }; }

    bool isConfigured() const { return kind == Kind::configured; }
    bool operator==(const FirebaseAuthAvailability& other) const
    {
        return kind == other.kind && (kind != Kind::invalidConfiguration || reason == other.reason);
    }
};

}  // namespace venkal
