#include "account/installation_identity_store.h"

#include "platform/info_dictionary.h"
#include "platform/secret_store.h"
#include "platform/user_defaults.h"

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

std::optional<QString> InstallationIdentityStore::loadSecretValue() const
{
    const auto read = m_secretStore->read(m_service, m_account);
    if (!read || !read.value())
        return std::nullopt;
    const QByteArray& bytes = *read.value();
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return std::nullopt;  // not valid UTF-8
    return normalized(text);
}

void InstallationIdentityStore::saveToSecretStore(const QString& identifier) const
{
    // Failures are not reported: the defaults copy keeps the identifier stable meanwhile.
    (void)m_secretStore->write(m_service, m_account, identifier.toUtf8());
}

QString InstallationIdentityStore::installationIdentifier() const
{
    // The secret service has no per-item accessibility classes, so the keychain's two
    // look-ups (current attributes, then any attributes) are one read here.
    if (auto stored = loadSecretValue()) {
        m_defaults->set(m_defaultsKey, *stored);
        return *stored;
    }
    if (auto mirrored = normalized(m_defaults->stringValue(m_defaultsKey))) {
        saveToSecretStore(*mirrored);
        return *mirrored;
    }

    std::lock_guard guard(creationLock());
    // Another thread may have created it while this one waited.
    if (auto stored = loadSecretValue()) {
        m_defaults->set(m_defaultsKey, *stored);
        return *stored;
    }
    if (auto mirrored = normalized(m_defaults->stringValue(m_defaultsKey)))
        return *mirrored;
    const QString created = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    m_defaults->set(m_defaultsKey, created);
    saveToSecretStore(created);
    return created;
}

}  // namespace venkal
