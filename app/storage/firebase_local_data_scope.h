#pragma once

#include <QString>

#include <optional>

namespace venkal {

// Which backend's data an account's local values belong to: the test environment (internal
// test mode) keeps its own namespace beside the live one.
enum class FirebaseLocalDataEnvironment { live, test };

// The storage scope of one account, handed to every account-scoped store.
struct FirebaseLocalDataScope {
    // The account's namespace, the same in both environments ("firebase." + uid).
    std::optional<QString> accountNamespace;
    // The namespace the stores use now. (Named so because `namespace` is taken by C++.)
    std::optional<QString> currentNamespace;
    // An older namespace whose values the stores copy forward on their first read.
    std::optional<QString> migrationSourceNamespace;
    // Whether values stored before accounts existed may be adopted, once, by this scope.
    bool migratesUnscopedLegacyData = true;

    bool operator==(const FirebaseLocalDataScope&) const = default;

    // The scope of an account uid (trimmed; none or blank means no account). An account's
    // data moves forward from its environment-independent namespace into the environment's
    // namespace; only a live account adopts data stored before accounts existed.
    static FirebaseLocalDataScope resolve(const std::optional<QString>& uid, FirebaseLocalDataEnvironment environment);
};

} // namespace venkal
