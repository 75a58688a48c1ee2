#pragma once

#include <QString>

namespace venkal {

// Whether the identity service may be used, decided once at start-up.
struct FirebaseAuthAvailability {
    enum class Kind { invalidConfiguration, configured, missingConfiguration };
    Kind kind = Kind::missingConfiguration;
    // Why the configuration is invalid; for a missing one, the places it was looked for.
    QString reason;

    static FirebaseAuthAvailability configured() { return { Kind::configured, {} }; }
    static FirebaseAuthAvailability missingConfiguration(QString searchedPlaces = {})
    {
        return { Kind::missingConfiguration, std::move(searchedPlaces) };
    }
    static FirebaseAuthAvailability invalidConfiguration(QString why) { return { Kind::invalidConfiguration, std::move(why) }; }

    bool isConfigured() const { return kind == Kind::configured; }
    bool operator==(const FirebaseAuthAvailability& other) const
    {
        return kind == other.kind && (kind != Kind::invalidConfiguration || reason == other.reason);
    }
};

}  // namespace venkal
