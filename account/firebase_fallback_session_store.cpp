#include "account/firebase_fallback_session_store.h"

#include "account/firebase_fallback_session_keychain_backing.h"
#include "platform/user_defaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimeZone>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcStore, "com.venkal.FirebaseFallbackSessionStore")

// Dates are stored as seconds since 2001-01-01 00:00:00 UTC.
constexpr qint64 referenceDateOffsetSeconds = 978'307'200;

QJsonValue encodeDate(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(referenceDateOffsetSeconds);
}

std::optional<QDateTime> decodeDate(double seconds)
{
    const double msecs = (seconds + double(referenceDateOffsetSeconds)) * 1000.0;
    if (!std::isfinite(msecs) || msecs > 8.0e15 || msecs < -8.0e15)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(msecs)), QTimeZone::utc());
}

std::optional<QJsonObject> object(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// A required member of the given type; anything else fails the decoding.
bool requiredString(const QJsonObject& object, const char* key, QString& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool requiredBool(const QJsonObject& object, const char* key, bool& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

// An optional member: absent or null gives nothing; another type fails the decoding.
bool optionalString(const QJsonObject& object, const char* key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool optionalDate(const QJsonObject& object, const char* key, std::optional<QDateTime>& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isDouble())
        return false;
    out = decodeDate(value.toDouble());
    return out.has_value();
}

struct Metadata {
    QString uid;
    bool isAnonymous = false;
    std::optional<QDateTime> expiresAt;
};

std::optional<Metadata> decodeMetadata(const QByteArray& data)
{
    auto json = object(data);
    Metadata metadata;
    if (!json || !requiredString(*json, "uid", metadata.uid) || !requiredBool(*json, "isAnonymous", metadata.isAnonymous)
        || !optionalDate(*json, "expiresAt", metadata.expiresAt))
        return std::nullopt;
    return metadata;
}

struct Tokens {
    QString idToken;
    QString refreshToken;
};

std::optional<Tokens> decodeTokens(const QByteArray& data)
{
    auto json = object(data);
    Tokens tokens;
    if (!json || !requiredString(*json, "idToken", tokens.idToken)
        || !requiredString(*json, "refreshToken", tokens.refreshToken))
        return std::nullopt;
    return tokens;
}

std::optional<FirebaseFallbackSessionRecord> decodeLegacy(const QByteArray& data)
{
    auto json = object(data);
    FirebaseFallbackSessionRecord record;
    if (!json || !requiredString(*json, "uid", record.uid) || !optionalString(*json, "email", record.email)
        || !optionalString(*json, "displayName", record.displayName)
        || !requiredBool(*json, "isAnonymous", record.isAnonymous)
        || !requiredString(*json, "idToken", record.idToken)
        || !requiredString(*json, "refreshToken", record.refreshToken)
        || !optionalDate(*json, "expiresAt", record.expiresAt))
        return std::nullopt;
    return record;
}

constexpr int decodeFailedStatus = -26275;

}  // namespace

FirebaseFallbackSessionStore::FirebaseFallbackSessionStore(std::shared_ptr<UserDefaults> defaults, QString defaultsKey,
    QString service, QString account, std::shared_ptr<FirebaseFallbackSessionSecretBacking> secretBacking,
    std::shared_ptr<SecretStore> secretStore)
    : m_defaults(std::move(defaults))
    , m_defaultsKey(std::move(defaultsKey))
    , m_secretBacking(secretBacking ? std::move(secretBacking)
                                    : std::make_shared<FirebaseFallbackSessionKeychainBacking>(
                                          std::move(service), std::move(account), std::move(secretStore)))
{
}

QByteArray FirebaseFallbackSessionStore::encodeMetadata(const FirebaseFallbackSessionRecord& record)
{
    QJsonObject json { { QStringLiteral("uid"), record.uid }, { QStringLiteral("isAnonymous"), record.isAnonymous } };
    if (record.expiresAt)
        json.insert(QStringLiteral("expiresAt"), encodeDate(*record.expiresAt));
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

QByteArray FirebaseFallbackSessionStore::encodeTokens(const FirebaseFallbackSessionRecord& record)
{
    const QJsonObject json { { QStringLiteral("idToken"), record.idToken },
        { QStringLiteral("refreshToken"), record.refreshToken } };
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

std::optional<FirebaseFallbackSessionRecord> FirebaseFallbackSessionStore::migrateLegacyRecordIfNeeded()
{
    const auto stored = m_defaults->dataValue(m_defaultsKey);
    if (!stored)
        return std::nullopt;
    auto legacy = decodeLegacy(*stored);
    if (!legacy)
        return std::nullopt;
    // The legacy value is the only copy of the tokens: it is replaced only once the secret
    // store has confirmed that it holds them. Until then it stays, and the next start tries again.
    if (m_secretBacking->save(encodeTokens(*legacy)))
        m_defaults->set(m_defaultsKey, encodeMetadata(*legacy));
    else
        qCCritical(lcStore, "legacy_migration_deferred reason=secret_not_saved");
    return legacy;
}

std::optional<FirebaseFallbackSessionRecord> FirebaseFallbackSessionStore::load()
{
    if (auto migrated = migrateLegacyRecordIfNeeded())
        return migrated;

    const auto stored = m_defaults->dataValue(m_defaultsKey);
    if (!stored)
        return std::nullopt;
    const auto metadata = decodeMetadata(*stored);
    if (!metadata)
        return std::nullopt;

    const auto loaded = m_secretBacking->load();
    switch (loaded.kind) {
    case FirebaseFallbackSessionSecretLoadResult::Kind::notFound:
        // Half a session cannot be used: forget the metadata too.
        m_defaults->remove(m_defaultsKey);
        m_secretBacking->clear();
        return std::nullopt;
    case FirebaseFallbackSessionSecretLoadResult::Kind::failed:
        qCCritical(lcStore, "keychain_load_failed status=%d reason=backing_failed", loaded.status);
        return std::nullopt;
    case FirebaseFallbackSessionSecretLoadResult::Kind::found:
        break;
    }
    const auto tokens = decodeTokens(loaded.data);
    if (!tokens) {
        qCCritical(lcStore, "keychain_load_failed status=%d reason=decode_failed", decodeFailedStatus);
        return std::nullopt;
    }
    FirebaseFallbackSessionRecord record;
    record.uid = metadata->uid;
    record.isAnonymous = metadata->isAnonymous;
    record.expiresAt = metadata->expiresAt;
    record.idToken = tokens->idToken;
    record.refreshToken = tokens->refreshToken;
    return record;
}

void FirebaseFallbackSessionStore::save(const FirebaseFallbackSessionRecord& record)
{
    // The secret half goes first and the metadata follows only once the secret store holds
    // it, so the two stored halves always belong to one session.
    if (m_secretBacking->save(encodeTokens(record))) {
        m_defaults->set(m_defaultsKey, encodeMetadata(record));
        return;
    }
    // The item still holds the previous tokens. Metadata of another account must not be
    // restored with a session that is no longer current; metadata of this same account
    // stays, since its older tokens still belong to it.
    const auto stored = m_defaults->dataValue(m_defaultsKey);
    const auto metadata = stored ? decodeMetadata(*stored) : std::nullopt;
    if (!metadata || metadata->uid != record.uid)
        m_defaults->remove(m_defaultsKey);
}

void FirebaseFallbackSessionStore::clear()
{
    m_defaults->remove(m_defaultsKey);
    m_secretBacking->clear();
}

}  // namespace venkal
