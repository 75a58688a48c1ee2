#include "account/signin/firebase_fallback_session_store.h"

#include "account/signin/firebase_fallback_session_keychain_backing.h"
#include "platform/system/files/app_folders.h"
#include "platform/system/files/user_defaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QDateTime>
#include <QEventLoop>
#include <QList>
#include <QScopeGuard>
#include <QTimer>
#include <QLoggingCategory>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <utility>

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

// The members of a stored session beside its identity. One of the wrong type (or a missing
// guest flag) is read as absent and named in `damaged`: a single bad value must not cost the
// user the account and everything stored under it.
struct SessionMembers {
    const QJsonObject& json;
    QStringList damaged;

    std::optional<QString> string(const char* key)
    {
        const QJsonValue value = json.value(QLatin1String(key));
        if (value.isString())
            return value.toString();
        if (!value.isUndefined() && !value.isNull())
            damaged.append(QLatin1String(key));
        return std::nullopt;
    }
    // A missing flag counts as damaged too: the record always has one.
    bool flag(const char* key)
    {
        const QJsonValue value = json.value(QLatin1String(key));
        if (value.isBool())
            return value.toBool();
        damaged.append(QLatin1String(key));
        return false;
    }
    // A date that cannot be read is none: the session then refreshes its token before use.
    std::optional<QDateTime> date(const char* key)
    {
        const QJsonValue value = json.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        std::optional<QDateTime> date = value.isDouble() ? decodeDate(value.toDouble()) : std::nullopt;
        if (!date)
            damaged.append(QLatin1String(key));
        return date;
    }
};

struct Metadata {
    QString uid;
    bool isAnonymous = false;
    std::optional<QDateTime> expiresAt;
};

std::optional<Metadata> decodeMetadata(const QByteArray& data, QStringList* damaged = nullptr)
{
    auto json = object(data);
    Metadata metadata;
    if (!json || !requiredString(*json, "uid", metadata.uid) || metadata.uid.isEmpty())
        return std::nullopt;
    SessionMembers members { *json, {} };
    metadata.isAnonymous = members.flag("isAnonymous");
    metadata.expiresAt = members.date("expiresAt");
    if (damaged)
        *damaged = members.damaged;
    return metadata;
}

struct Tokens {
    QString idToken;
    QString refreshToken;
    // The account the tokens were issued to, as the save that stored them named it; none in
    // items an earlier version wrote.
    std::optional<QString> uid;
    bool isAnonymous = false;
};

std::optional<Tokens> decodeTokens(const QByteArray& data)
{
    auto json = object(data);
    Tokens tokens;
    if (!json || !requiredString(*json, "idToken", tokens.idToken)
        || !requiredString(*json, "refreshToken", tokens.refreshToken))
        return std::nullopt;
    if (const QJsonValue uid = json->value(QStringLiteral("uid")); uid.isString() && !uid.toString().isEmpty()) {
        tokens.uid = uid.toString();
        tokens.isAnonymous = json->value(QStringLiteral("isAnonymous")).toBool(false);
    }
    return tokens;
}

// The earlier layout is told apart by its refresh token; without one the session cannot be
// resumed, whatever else it holds.
std::optional<FirebaseFallbackSessionRecord> decodeLegacy(const QByteArray& data, QStringList* damaged)
{
    auto json = object(data);
    FirebaseFallbackSessionRecord record;
    if (!json || !requiredString(*json, "refreshToken", record.refreshToken) || record.refreshToken.isEmpty()
        || !requiredString(*json, "uid", record.uid) || record.uid.isEmpty())
        return std::nullopt;
    SessionMembers members { *json, {} };
    record.email = members.string("email");
    record.displayName = members.string("displayName");
    record.isAnonymous = members.flag("isAnonymous");
    record.idToken = members.string("idToken").value_or(QString());
    record.expiresAt = members.date("expiresAt");
    // A token that cannot be read is refreshed before use.
    if (record.idToken.isEmpty())
        record.expiresAt.reset();
    *damaged = members.damaged;
    return record;
}

constexpr int decodeFailedStatus = -26275;
// The secret store's refusal: the keyring that holds the item is locked.
constexpr int lockedStatus = -25293;

}  // namespace

struct FirebaseFallbackSessionStore::State {
    std::shared_ptr<UserDefaults> defaults;
    QString defaultsKey;
    std::shared_ptr<FirebaseFallbackSessionSecretBacking> secretBacking;
    // Counts saves and clears: a save writes its metadata only while it is the latest.
    quint64 generation = 0;
    // Saves and clears whose secret half the secret service has not answered yet, and who
    // hears when the last of them is answered.
    int pendingWrites = 0;
    std::function<void()> onSettled;
    ProblemObserver observer;
    QList<StorageProblem> untold;
    std::function<void(int status)> onSaveAnswered;

    // Says that the stored record's `damaged` members were read as absent (logged by name,
    // never by value) and keeps its bytes aside, once per content.
    void reportDamage(const char* record, const QByteArray& bytes, const QStringList& damaged);
};

void FirebaseFallbackSessionStore::State::reportDamage(
    const char* record, const QByteArray& bytes, const QStringList& damaged)
{
    if (damaged.isEmpty())
        return;
    qCWarning(lcStore).noquote() << QStringLiteral("stored_session_partly_unreadable record=%1 members=%2; read as "
                                                   "absent, the session is kept")
                                        .arg(QLatin1String(record), damaged.join(QLatin1Char(',')));
    // The tokens of an earlier-layout record belong to the secret store, never to a copy.
    QByteArray kept = bytes;
    if (std::optional<QJsonObject> json = object(bytes)) {
        json->remove(QStringLiteral("idToken"));
        json->remove(QStringLiteral("refreshToken"));
        kept = QJsonDocument(*json).toJson(QJsonDocument::Compact);
    }
    const QString prefix = defaultsKey + QStringLiteral(".corrupt-");
    for (const QString& existing : defaults->keys()) {
        if (existing.startsWith(prefix) && defaults->dataValue(existing) == kept)
            return; // kept and told at an earlier launch
    }
    const QString base = prefix + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = base;
    for (int attempt = 2; defaults->contains(aside); ++attempt)
        aside = base + QLatin1Char('-') + QString::number(attempt);
    defaults->set(aside, kept);
    const StorageProblem problem { StorageProblem::Kind::keptAside, defaultsKey, aside,
        QStringLiteral("%1 of its values cannot be read; the account is kept").arg(damaged.size()) };
    if (observer)
        observer(problem);
    else
        untold.append(problem);
}

FirebaseFallbackSessionStore::FirebaseFallbackSessionStore(std::shared_ptr<UserDefaults> defaults, QString defaultsKey,
    QString service, QString account, std::shared_ptr<FirebaseFallbackSessionSecretBacking> secretBacking,
    std::shared_ptr<SecretStore> secretStore, QString sharedAccount)
    : m_state(std::make_shared<State>())
{
    m_state->defaults = std::move(defaults);
    m_state->defaultsKey = std::move(defaultsKey);
    m_state->secretBacking = secretBacking
        ? std::move(secretBacking)
        : std::make_shared<FirebaseFallbackSessionKeychainBacking>(
              std::move(service), std::move(account), std::move(secretStore), std::move(sharedAccount));
}

QString FirebaseFallbackSessionStore::profileAccount(const QString& settingsFolder)
{
    return standardAccount() + QLatin1Char('.') + AppFolders::profileMark(settingsFolder);
}

QString FirebaseFallbackSessionStore::profileAccount()
{
    return profileAccount(AppFolders::defaultsFolder());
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
    // The account goes with its tokens: a save cut off between its two halves leaves the item
    // naming an account the settings do not, and the item an earlier build kept for every
    // profile may hold another profile's sign-in.
    const QJsonObject json { { QStringLiteral("idToken"), record.idToken },
        { QStringLiteral("refreshToken"), record.refreshToken }, { QStringLiteral("uid"), record.uid },
        { QStringLiteral("isAnonymous"), record.isAnonymous } };
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

namespace {

using State = FirebaseFallbackSessionStore::State;

QCoro::Task<std::optional<FirebaseFallbackSessionRecord>> migrateLegacyRecordIfNeeded(std::shared_ptr<State> state)
{
    const auto stored = state->defaults->dataValue(state->defaultsKey);
    if (!stored)
        co_return std::nullopt;
    QStringList damaged;
    auto legacy = decodeLegacy(*stored, &damaged);
    if (!legacy)
        co_return std::nullopt;
    state->reportDamage("legacy", *stored, damaged);
    // The legacy value is the only copy of the tokens: it is replaced only once the secret
    // store has confirmed that it holds them. Until then it stays, and the next start tries again.
    auto saving = state->secretBacking->save(FirebaseFallbackSessionStore::encodeTokens(*legacy));
    const bool saved = co_await std::move(saving) == 0;
    // A save or clear since then replaced the legacy value itself.
    if (saved && state->defaults->dataValue(state->defaultsKey) == stored)
        state->defaults->set(state->defaultsKey, FirebaseFallbackSessionStore::encodeMetadata(*legacy));
    else if (!saved)
        qCCritical(lcStore, "legacy_migration_deferred reason=secret_not_saved");
    co_return legacy;
}

using LoadOutcome = FirebaseFallbackSessionStore::LoadOutcome;

QCoro::Task<LoadOutcome> loadRecord(std::shared_ptr<State> state, bool mayPrompt)
{
    auto migrating = migrateLegacyRecordIfNeeded(state);
    if (auto migrated = co_await std::move(migrating))
        co_return LoadOutcome { migrated };

    const auto stored = state->defaults->dataValue(state->defaultsKey);
    if (!stored) {
        if (state->defaults->contains(state->defaultsKey))
            qCWarning(lcStore, "stored_session_unreadable reason=not_data; starting signed out");
        co_return LoadOutcome {};
    }
    QStringList damaged;
    const auto metadata = decodeMetadata(*stored, &damaged);
    if (!metadata) {
        qCWarning(lcStore, "stored_session_unreadable reason=no_account; starting signed out");
        co_return LoadOutcome {};
    }
    state->reportDamage("metadata", *stored, damaged);

    const quint64 generation = state->generation;
    auto loading = mayPrompt ? state->secretBacking->load() : state->secretBacking->loadIfUnlocked();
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
        co_return LoadOutcome {};
    case FirebaseFallbackSessionSecretLoadResult::Kind::failed:
        qCCritical(lcStore, "keychain_load_failed status=%d reason=backing_failed", loaded.status);
        co_return LoadOutcome { std::nullopt, true, loaded.status == lockedStatus };
    case FirebaseFallbackSessionSecretLoadResult::Kind::found:
        break;
    }
    const auto tokens = decodeTokens(loaded.data);
    if (!tokens) {
        qCCritical(lcStore, "keychain_load_failed status=%d reason=decode_failed", decodeFailedStatus);
        co_return LoadOutcome {};
    }
    FirebaseFallbackSessionRecord record;
    record.uid = metadata->uid;
    record.isAnonymous = metadata->isAnonymous;
    record.expiresAt = metadata->expiresAt;
    record.idToken = tokens->idToken;
    record.refreshToken = tokens->refreshToken;
    if (tokens->uid && *tokens->uid != metadata->uid) {
        const std::optional<QByteArray> now = state->defaults->dataValue(state->defaultsKey);
        const std::optional<Metadata> current = now ? decodeMetadata(*now) : std::nullopt;
        if (current && current->uid == *tokens->uid) {
            // A save of that account wrote its settings while the secret was read: they are its.
            record.uid = current->uid;
            record.isAnonymous = current->isAnonymous;
            record.expiresAt = current->expiresAt;
        } else {
            // The tokens are another account's than these settings name (a save of that account
            // ended after its secret half, or the item is shared with another profile that signed
            // in since). Used as this one's, its store would answer
            // for this account's data. The session is the account the tokens name, renewed
            // before use (the settings' expiry was another token's), and the settings say so
            // from now on, unless a save still on its way writes them itself (its secret goes
            // first, so the halves differ meanwhile).
            qCWarning(lcStore, "stored_session_settings_named_another_account; the keyring's session is taken as it is");
            record.uid = *tokens->uid;
            record.isAnonymous = tokens->isAnonymous;
            record.expiresAt.reset();
            if (state->generation == generation && state->pendingWrites == 0)
                state->defaults->set(state->defaultsKey, FirebaseFallbackSessionStore::encodeMetadata(record));
        }
    }
    co_return LoadOutcome { record };
}

// Counts a write from its start until its secret half is answered, however it ends.
[[nodiscard]] auto pendingWrite(const std::shared_ptr<State>& state)
{
    ++state->pendingWrites;
    return qScopeGuard([state] {
        if (--state->pendingWrites == 0 && state->onSettled)
            state->onSettled();
    });
}

QCoro::Task<> clearRecord(std::shared_ptr<State> state)
{
    const auto settled = pendingWrite(state);
    auto clearing = state->secretBacking->clear();
    co_await std::move(clearing);
}

QCoro::Task<> saveRecord(std::shared_ptr<State> state, FirebaseFallbackSessionRecord record)
{
    const auto settled = pendingWrite(state);
    const quint64 generation = ++state->generation;
    // The secret half goes first and the metadata follows only once the secret store holds
    // it, so the two stored halves always belong to one session.
    auto saving = state->secretBacking->save(FirebaseFallbackSessionStore::encodeTokens(record));
    const int status = co_await std::move(saving);
    const bool saved = status == 0;
    if (state->onSaveAnswered)
        state->onSaveAnswered(status);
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

namespace {

QCoro::Task<std::optional<FirebaseFallbackSessionRecord>> recordOf(QCoro::Task<LoadOutcome> loading)
{
    co_return (co_await std::move(loading)).record;
}

} // namespace

QCoro::Task<std::optional<FirebaseFallbackSessionRecord>> FirebaseFallbackSessionStore::load()
{
    return recordOf(loadRecord(m_state, true));
}

QCoro::Task<FirebaseFallbackSessionStore::LoadOutcome> FirebaseFallbackSessionStore::loadOutcome(bool mayPrompt)
{
    return loadRecord(m_state, mayPrompt);
}

void FirebaseFallbackSessionStore::allowUnlockPrompt()
{
    m_state->secretBacking->allowUnlockPrompt();
}

void FirebaseFallbackSessionStore::setLockStateObserver(std::function<void()> changed)
{
    m_state->secretBacking->setLockStateObserver(std::move(changed));
}

QCoro::Task<> FirebaseFallbackSessionStore::save(const FirebaseFallbackSessionRecord& record)
{
    return saveRecord(m_state, record);
}

void FirebaseFallbackSessionStore::setProblemObserver(ProblemObserver observer)
{
    m_state->observer = std::move(observer);
    if (!m_state->observer)
        return;
    for (const StorageProblem& problem : std::exchange(m_state->untold, {}))
        m_state->observer(problem);
}

void FirebaseFallbackSessionStore::setSaveObserver(std::function<void(int status)> observer)
{
    m_state->onSaveAnswered = std::move(observer);
}

void FirebaseFallbackSessionStore::clear()
{
    ++m_state->generation;
    m_state->defaults->remove(m_state->defaultsKey);
    clearRecord(m_state);
}

bool FirebaseFallbackSessionStore::hasPendingWrites() const
{
    return m_state->pendingWrites > 0;
}

bool FirebaseFallbackSessionStore::holdsStoredSession() const
{
    return m_state->defaults->contains(m_state->defaultsKey);
}

std::optional<FirebaseAuthenticatedUser> FirebaseFallbackSessionStore::storedAccount() const
{
    const auto stored = m_state->defaults->dataValue(m_state->defaultsKey);
    if (!stored)
        return std::nullopt;
    if (const std::optional<Metadata> metadata = decodeMetadata(*stored))
        return FirebaseAuthenticatedUser { metadata->uid, std::nullopt, std::nullopt, metadata->isAnonymous };
    // The earlier layout names the account too.
    if (const std::optional<FirebaseFallbackSessionRecord> legacy = decodeLegacy(*stored, nullptr))
        return FirebaseAuthenticatedUser { legacy->uid, legacy->email, legacy->displayName, legacy->isAnonymous };
    return std::nullopt;
}

bool FirebaseFallbackSessionStore::finishPendingWrites(std::chrono::milliseconds limit)
{
    if (m_state->pendingWrites == 0)
        return true;
    QEventLoop loop;
    m_state->onSettled = [&loop] { loop.quit(); };
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    m_state->onSettled = {};
    if (m_state->pendingWrites > 0)
        qCCritical(lcStore, "session_writes_unfinished count=%d; the secret service did not answer in time",
            m_state->pendingWrites);
    return m_state->pendingWrites == 0;
}

}  // namespace venkal
