#include "app/account/guest_data_succession.h"

#include "platform/system/files/user_defaults.h"

#include <QLoggingCategory>

namespace venkal {

namespace {
Q_LOGGING_CATEGORY(lcSuccession, "venkal.account")
}

GuestDataSuccession::GuestDataSuccession(std::shared_ptr<UserDefaults> defaults)
    : m_defaults(std::move(defaults))
{ }

std::optional<QString> GuestDataSuccession::predecessor(const QString& uid) const
{
    const QVariantMap succession = m_defaults->dictionaryValue(successionKey()).value_or(QVariantMap());
    const QString before = succession.value(uid.trimmed()).toString().trimmed();
    if (before.isEmpty() || before == uid.trimmed())
        return std::nullopt;
    return before;
}

FirebaseLocalDataScope GuestDataSuccession::scope(
    const std::optional<FirebaseAuthenticatedUser>& user, FirebaseLocalDataEnvironment environment) const
{
    FirebaseLocalDataScope scope = FirebaseLocalDataScope::resolve(user ? std::optional(user->uid) : std::nullopt, environment);
    if (!user || !user->isAnonymous || !scope.currentNamespace)
        return scope;
    if (const std::optional<QString> before = predecessor(user->uid))
        scope.migrationSourceNamespace = FirebaseLocalDataScope::resolve(*before, environment).currentNamespace;
    return scope;
}

bool GuestDataSuccession::noteAdopted(const std::optional<FirebaseAuthenticatedUser>& user)
{
    if (!user || user->uid.trimmed().isEmpty())
        return false;
    const QString uid = user->uid.trimmed();
    if (!user->isAnonymous) {
        // The guest's data became this account's (a guest linked to a provider keeps its uid),
        // or belongs to another person's account: no later guest takes it over.
        m_defaults->remove(ownerKey());
        return false;
    }
    const QString owner = m_defaults->stringValue(ownerKey()).value_or(QString()).trimmed();
    if (owner == uid)
        return false;
    m_defaults->set(ownerKey(), uid);
    if (owner.isEmpty() || predecessor(uid))
        return false;
    QVariantMap succession = m_defaults->dictionaryValue(successionKey()).value_or(QVariantMap());
    succession.insert(uid, owner);
    m_defaults->set(successionKey(), succession);
    qCInfo(lcSuccession) << "a new guest session takes over the local data of the guest before it";
    return true;
}

} // namespace venkal
