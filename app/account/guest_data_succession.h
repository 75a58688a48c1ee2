#pragma once

#include "account/signin/firebase_authenticated_user.h"
#include "app/storage/firebase_local_data_scope.h"

#include <QString>

#include <memory>
#include <optional>

namespace venkal {

class UserDefaults;

// Keeps a person's local data with them when their guest session is lost and a new guest
// takes its place: the backend forgot the session, or no secret service keeps it from one
// start to the next. A guest account is only ever replaced by another guest in those cases
// (signing out of a guest keeps it), so a new guest after a guest is the same person at this
// machine; the new guest's data scope copies the old guest's values forward on their first
// read (history, dictionary, profile, assistants, snippets: every account-scoped store),
// and keeps doing so at later starts for anything not read yet.
//
// Two values in user defaults, neither of them secret: the guest whose data this machine
// holds, and for each guest that took another's place, the guest it took it from. An account
// that is not a guest ends the chain: after its sign-out, a new guest starts with its own data.
class GuestDataSuccession {
public:
    static QString ownerKey() { return QStringLiteral("venkal.account.local-guest-owner.v1"); }
    static QString successionKey() { return QStringLiteral("venkal.account.local-guest-succession.v1"); }

    explicit GuestDataSuccession(std::shared_ptr<UserDefaults> defaults);

    // The uid of the guest whose data `uid` took over; none for anyone else.
    std::optional<QString> predecessor(const QString& uid) const;
    // The account's data scope, reading forward from its predecessor's scope when it has one.
    FirebaseLocalDataScope scope(
        const std::optional<FirebaseAuthenticatedUser>& user, FirebaseLocalDataEnvironment environment) const;

    // Notes the account the hub now works for; true when it is a guest that has just taken
    // over the data of the guest before it (the first time only).
    bool noteAdopted(const std::optional<FirebaseAuthenticatedUser>& user);

private:
    std::shared_ptr<UserDefaults> m_defaults;
};

} // namespace venkal
