#include "account/signin/firebase_fallback_session_store.h"

#include "account/signin/firebase_fallback_session_keychain_backing.h"
#include "platform/system/user_defaults.h"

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

struct FirebaseFallbackSessionStore::State {
    std::shared_ptr<UserDefaults> defaults;
    QString defaultsKey;
    std::shared_ptr<FirebaseFallbackSessionSecretBacking> secretBacking;
    // Counts saves and clears: a save writes its metadata only while it is the latest.
    quint64 generation = 0;
};

FirebaseFallbackSessionStore::FirebaseFallbackSessionStore(std::shared_ptr<UserDefaults> defaults, QString defaultsKey,
    QString service, QString account, std::shared_ptr<FirebaseFallbackSessionSecretBacking> secretBacking,
    std::shared_ptr<SecretStore> secretStore)
    : m_state(std::make_shared<State>())
{
    m_state->defaults = std::move(defaults);
    m_state->defaultsKey = std::move(defaultsKey);
    m_state->secretBacking = secretBacking ? std::move(secretBacking)
                                           : std::make_shared<FirebaseFallbackSessionKeychainBacking>(
                                                 std::move(service), std::move(account), std::move(secretStore));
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

namespace {

using State = FirebaseFallbackSessionStore::State;

QCoro::Task<std::optional<FirebaseFallbackSessionRecord>> migrateLegacyRecordIfNeeded(std::shared_ptr<State> state)
{
    const auto stored = state->defaults->dataValue(state->defaultsKey);
    if (!stored)
        co_return std::nullopt;
    auto legacy = decodeLegacy(*stored);
    if (!legacy)
        co_return std::nullopt;
    // The legacy value is the only copy of the tokens: it is replaced only once the secret
    // store has confirmed that it holds them. Until then it stays, and the next start tries again.
    auto saving = state->secretBacking->save(FirebaseFallbackSessionStore::encodeTokens(*legacy));
    const bool saved = co_await std::move(saving);
    // A save or clear since then replaced the legacy value itself.
    if (saved && state->defaults->dataValue(state->defaultsKey) == stored)
        state->defaults->set(state->defaultsKey, FirebaseFallbackSessionStore::encodeMetadata(*legacy));
    else if (!saved)
        qCCritical(lcStore, "legacy_migration_deferred reason=secret_not_saved");
    co_return legacy;
}

QCoro::Task<std::optional<FirebaseFallbackSessionRecord>> loadRecord(std::shared_ptr<State> state)
{
    auto migrating = migrateLegacyRecordIfNeeded(state);
    if (auto migrated = co_await std::move(migrating))
        co_return migrated;

    const auto stored = state->defaults->dataValue(state->defaultsKey);
    if (!stored)
        co_return std::nullopt;
    const auto metadata = decodeMetadata(*stored);
    if (!metadata)
        co_return std::nullopt;

    const quint64 generation = state->generation;
    auto loading = state->secretBacking->load();
    const auto loaded = co_await std::move(loading);
    switch (loaded.kind) {
    case FirebaseFallbackSessionSecretLoadResult::Kind::notFound:
        // Half a session cannot be used: forget the metadata too, unless a save or clear
        // since the read has written both halves anew.
        if (state->generation == generation) {
            state->defaults->remove(state->defaultsKey);
            auto clearing = state->secretBacking->clear();
            co_await std::move(clearing);
        }
        co_return std::nullopt;
    case FirebaseFallbackSessionSecretLoadResult::Kind::failed:
        qCCritical(lcStore, "keychain_load_failed status=%d reason=backing_failed", loaded.status);
        co_return std::nullopt;
    case FirebaseFallbackSessionSecretLoadResult::Kind::found:
        break;
    }
    const auto tokens = decodeTokens(loaded.data);
    if (!tokens) {
        qCCritical(lcStore, "keychain_load_failed status=%d reason=decode_failed", decodeFailedStatus);
        co_return std::nullopt;
    }
    FirebaseFallbackSessionRecord record;
    record.uid = metadata->uid;
    record.isAnonymous = metadata->isAnonymous;
    record.expiresAt = metadata->expiresAt;
    record.idToken = tokens->idToken;
    record.refreshToken = tokens->refreshToken;
    co_return record;
}

QCoro::Task<> saveRecord(std::shared_ptr<State> state, FirebaseFallbackSessionRecord record)
{
    const quint64 generation = ++state->generation;
    // The secret half goes first and the metadata follows only once the secret store holds
    // it, so the two stored halves always belong to one session.
    auto saving = state->secretBacking->save(FirebaseFallbackSessionStore::encodeTokens(record));
    const bool saved = co_await std::move(saving);
    if (state->generation != generation)
        co_return;  // a later save or clear decides what the metadata says
    if (saved) {
        state->defaults->set(state->defaultsKey, FirebaseFallbackSessionStore::encodeMetadata(record));
        co_return;
    }
    // The item still holds the previous tokens. Metadata of another account must not be
    // restored with a session that is no longer current; metadata of this same account
    // stays, since its older tokens still belong to it.
    const auto stored = state->defaults->dataValue(state->defaultsKey);
    const auto metadata = stored ? decodeMetadata(*stored) : std::nullopt;
    if (!metadata || metadata->uid != record.uid)
        state->defaults->remove(state->defaultsKey);
}

}  // namespace

QCoro::Task<std::optional<FirebaseFallbackSessionRecord>> FirebaseFallbackSessionStore::load()
{
    return loadRecord(m_state);
}

void FirebaseFallbackSessionStore::save(const FirebaseFallbackSessionRecord& record)
{
    saveRecord(m_state, record);
}

void FirebaseFallbackSessionStore::clear()
{
    ++m_state->generation;
    m_state->defaults->remove(m_state->defaultsKey);
    m_state->secretBacking->clear();
}

}  // namespace venkal
