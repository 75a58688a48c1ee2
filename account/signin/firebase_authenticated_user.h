#pragma once

#include <QString>

#include <optional>

namespace venkal {

// The signed-in account everywhere in the application.
struct FirebaseAuthenticatedUser {
    QString uid;
    std::optional<QString> email;
    std::optional<QString> displayName;
    bool isAnonymous = false;

    bool operator==(const FirebaseAuthenticatedUser&) const = default;
};

}  // namespace venkal
