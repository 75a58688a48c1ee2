#include "account/signin/installation_identity_store.h"

#include "platform/system/process/info_dictionary.h"
#include "platform/system/files/secret_store.h"
#include "platform/system/files/user_defaults.h"

#include <QUuid>

#include <mutex>

namespace venkal {

namespace {

// Serialises the first creation across threads, so that two first calls cannot each make
// an identifier of their own.
std::mutex& creationLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

QString InstallationIdentityStore::standardService()
{
    return InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("com.venkal.agent"));
}

InstallationIdentityStore::InstallationIdentityStore(std::shared_ptr<UserDefaults> defaults, QString defaultsKey,
    QString service, QString account, std::shared_ptr<SecretStore> secretStore)
    : m_defaults(std::move(defaults))
    , m_defaultsKey(std::move(defaultsKey))
    , m_service(std::move(service))
    , m_account(std::move(account))
    , m_secretStore(secretStore ? std::move(secretStore) : SecretStore::system())
{
}

std::optional<QString> InstallationIdentityStore::normalized(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    const QString text = value->trimmed().toLower();
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            return std::nullopt;
    }
    return text;
}

QString InstallationIdentityStore::mirroredOrCreated() const
{
    if (auto mirrored = normalized(m_defaults->stringValue(m_defaultsKey)))
        return *mirrored;
    std::lock_guard guard(creationLock());
    // Another thread may have created it while this one waited.
    if (auto mirrored = normalized(m_defaults->stringValue(m_defaultsKey)))
        return *mirrored;
    const QString created = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    m_defaults->set(m_defaultsKey, created);
    return created;
}

QString InstallationIdentityStore::installationIdentifier() const
{
    return mirroredOrCreated();
}

QCoro::Task<QString> InstallationIdentityStore::synchronize() const
{
    // Copies, so that the task never reaches into a store that went away meanwhile.
    const std::shared_ptr<UserDefaults> defaults = m_defaults;
    const std::shared_ptr<SecretStore> secrets = m_secretStore;
    const QString defaultsKey = m_defaultsKey;
    const QString service = m_service;
    const QString account = m_account;

    // The secret service has no per-item accessibility classes, so the keychain's two
    // look-ups (current attributes, then any attributes) are one read here.
    auto reading = secrets->read(service, account);
    const SecretStore::ReadResult read = co_await std::move(reading);
    if (read && read.value()) {
        const QByteArray& bytes = *read.value();
        const QString text = QString::fromUtf8(bytes);
        const std::optional<QString> stored = text.toUtf8() == bytes ? normalized(text) : std::nullopt;
        if (stored) {
            defaults->set(defaultsKey, *stored);
            co_return *stored;
        }
    }
    const QString identifier
        = InstallationIdentityStore(defaults, defaultsKey, service, account, secrets).mirroredOrCreated();
    // A failed read counts as missing; a failed write is not reported.
    auto writing = secrets->write(service, account, identifier.toUtf8(), QStringLiteral("Venkal: installation identity"));
    co_await std::move(writing);
    co_return identifier;
}

}  // namespace venkal
