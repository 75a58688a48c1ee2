#include "account/signin/firebase_fallback_session_store.h"

#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/runner/warning_log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QString key = FirebaseFallbackSessionStore::standardDefaultsKey();
const QString service = QStringLiteral("com.venkal.test");
const QString account = FirebaseFallbackSessionStore::standardAccount();

// A secret store whose writes can be refused while reads keep working.
class WriteRefusingSecretStore final : public SecretStore {
public:
    QCoro::Task<ReadResult> read(const QString& s, const QString& a) override { return inner.read(s, a); }
    QCoro::Task<WriteResult> write(const QString& s, const QString& a, const QByteArray& secret, const QString& label = {}) override
    {
        if (refuseWrites)
            return refused();
        return inner.write(s, a, secret, label);
    }
    QCoro::Task<WriteResult> remove(const QString& s, const QString& a) override { return inner.remove(s, a); }
    static QCoro::Task<WriteResult> refused()
    {
        co_return Unexpected { SecretStoreError { SecretStoreError::Kind::denied, QStringLiteral("locked") } };
    }

    InMemorySecretStore inner;
    bool refuseWrites = false;
};

struct Fixture {
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<WriteRefusingSecretStore> secrets = std::make_shared<WriteRefusingSecretStore>();
    FirebaseFallbackSessionStore store { defaults, key, service, account, nullptr, secrets };

    QJsonObject storedMetadata() const
    {
        return QJsonDocument::fromJson(defaults->dataValue(key).value_or(QByteArray())).object();
    }
    std::optional<QByteArray> storedSecret() { return secrets->inner.item(service, account); }
    std::optional<FirebaseFallbackSessionRecord> load() { return testing::resultOf(store.load()); }
};

FirebaseFallbackSessionRecord fullRecord()
{
    FirebaseFallbackSessionRecord record;
    record.uid = QStringLiteral("uid-1");
    record.isAnonymous = true;
    record.idToken = QStringLiteral("id-token");
    record.refreshToken = QStringLiteral("refresh-token");
    record.expiresAt = QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5, 500), QTimeZone::utc());
    return record;
}

QByteArray legacyValue(bool withOptionalFields)
{
    QJsonObject json { { "uid", "legacy-uid" }, { "isAnonymous", false }, { "idToken", "legacy-id" },
        { "refreshToken", "legacy-refresh" } };
    if (withOptionalFields) {
        json.insert("email", "a@example.test");
        json.insert("displayName", "Ann");
        json.insert("expiresAt", 0.5);  // half a second after 2001-01-01
    }
    return QJsonDocument(json).toJson();
}

TEST(FirebaseFallbackSessionStore, SavesSplitAndLoadsWithoutEmailOrName)
{
    Fixture f;
    FirebaseFallbackSessionRecord record = fullRecord();
    record.email = QStringLiteral("kept@nowhere");
    record.displayName = QStringLiteral("Not kept");
    f.store.save(record);

    const QJsonObject metadata = f.storedMetadata();
    EXPECT_EQ(metadata.value("uid").toString(), record.uid);
    EXPECT_TRUE(metadata.value("isAnonymous").toBool());
    EXPECT_FALSE(metadata.contains("idToken"));
    EXPECT_FALSE(metadata.contains("refreshToken"));
    EXPECT_FALSE(metadata.contains("email"));
    // Seconds since 2001-01-01 UTC.
    EXPECT_DOUBLE_EQ(metadata.value("expiresAt").toDouble(),
        double(record.expiresAt->toMSecsSinceEpoch()) / 1000.0 - 978307200.0);
    const QJsonObject tokens = QJsonDocument::fromJson(f.storedSecret().value()).object();
    EXPECT_EQ(tokens.value("idToken").toString(), record.idToken);
    EXPECT_EQ(tokens.value("refreshToken").toString(), record.refreshToken);
    // Told apart from the person's other items in a keyring manager.
    EXPECT_EQ(f.secrets->inner.label(service, account), QStringLiteral("Venkal: sign-in session"));

    record.email.reset();
    record.displayName.reset();
    EXPECT_EQ(f.load(), record);

    // Without an expiry no "expiresAt" is written, and none is read back.
    record.expiresAt.reset();
    f.store.save(record);
    EXPECT_FALSE(f.storedMetadata().contains("expiresAt"));
    EXPECT_EQ(f.load(), record);
}

TEST(FirebaseFallbackSessionStore, MigratesLegacyValueOnceWithEmailAndName)
{
    for (bool withOptional : { true, false }) {
        Fixture f;
        f.defaults->set(key, legacyValue(withOptional));

        const auto first = f.load();
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->uid, QStringLiteral("legacy-uid"));
        EXPECT_EQ(first->idToken, QStringLiteral("legacy-id"));
        EXPECT_EQ(first->email.has_value(), withOptional);
        EXPECT_EQ(first->displayName.has_value(), withOptional);
        EXPECT_EQ(first->expiresAt.has_value(), withOptional);
        // The tokens left user defaults for the secret store.
        EXPECT_FALSE(f.storedMetadata().contains("idToken"));
        EXPECT_TRUE(f.storedSecret().has_value());

        const auto second = f.load();
        ASSERT_TRUE(second.has_value());
        auto expected = *first;
        expected.email.reset();
        expected.displayName.reset();
        EXPECT_EQ(*second, expected);
    }
}

TEST(FirebaseFallbackSessionStore, LegacySessionSurvivesARefusedSecretWrite)
{
    Fixture f;
    f.defaults->set(key, legacyValue(true));
    f.secrets->refuseWrites = true;

    const auto first = f.load();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->refreshToken, QStringLiteral("legacy-refresh"));
    // Nothing was replaced: the legacy value is still the only copy and is still there.
    EXPECT_EQ(f.defaults->dataValue(key), legacyValue(true));
    EXPECT_FALSE(f.storedSecret().has_value());

    // Once the secret store works again, the next start migrates.
    f.secrets->refuseWrites = false;
    EXPECT_EQ(f.load(), first);
    EXPECT_FALSE(f.storedMetadata().contains("refreshToken"));
    EXPECT_TRUE(f.load().has_value());
}

TEST(FirebaseFallbackSessionStore, RefusedWriteNeverPairsMetadataWithAnotherAccountsTokens)
{
    Fixture f;
    f.store.save(fullRecord());
    f.secrets->refuseWrites = true;

    // The same account: its stored (older) tokens still belong to it.
    FirebaseFallbackSessionRecord refreshed = fullRecord();
    refreshed.idToken = QStringLiteral("newer");
    f.store.save(refreshed);
    EXPECT_EQ(f.load()->idToken, QStringLiteral("id-token"));

    // Another account: nothing must restore the old tokens under the new uid or the old one.
    FirebaseFallbackSessionRecord other = fullRecord();
    other.uid = QStringLiteral("uid-2");
    f.store.save(other);
    EXPECT_EQ(f.load(), std::nullopt);
}

// The keyring's item is shared by every profile on it: a sign-in on another profile replaces it
// under this profile's settings, which still name the earlier account. Those tokens are the other
// account's; taken as this one's, its store would answer for this account's data. The session
// read is the account the tokens name (renewed before use), and the settings follow it; an item
// an earlier version wrote names no account and is read as before.
TEST(FirebaseFallbackSessionStore, TokensOfAnotherAccountAreReadAsThatAccountsSession)
{
    struct Item {
        const char* name;
        QJsonObject tokens;
        QString uid;
        bool isAnonymous;
        bool expiryKept;
    };
    const QJsonObject others { { "idToken", "id-other" }, { "refreshToken", "refresh-other" }, { "uid", "uid-2" },
        { "isAnonymous", false } };
    const QJsonObject earlier { { "idToken", "id-other" }, { "refreshToken", "refresh-other" } };
    for (const Item& item : { Item { "another profile's sign-in", others, QStringLiteral("uid-2"), false, false },
             Item { "an item without its account", earlier, QStringLiteral("uid-1"), true, true } }) {
        SCOPED_TRACE(item.name);
        Fixture f;
        f.store.save(fullRecord());
        ASSERT_TRUE(testing::waitUntil([&] { return !f.store.hasPendingWrites(); }, "the save"));
        f.secrets->inner.setItem(service, account, QJsonDocument(item.tokens).toJson());

        const std::optional<FirebaseFallbackSessionRecord> read = f.load();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->uid, item.uid);
        EXPECT_EQ(read->isAnonymous, item.isAnonymous);
        EXPECT_EQ(read->idToken, QStringLiteral("id-other"));
        EXPECT_EQ(read->refreshToken, QStringLiteral("refresh-other"));
        EXPECT_EQ(read->expiresAt.has_value(), item.expiryKept) << "another token's expiry taken for this one";
        EXPECT_EQ(f.storedMetadata().value("uid").toString(), item.uid);
        EXPECT_EQ(f.store.storedAccount()->uid, item.uid);
    }
    // A save names its account with its tokens.
    Fixture f;
    f.store.save(fullRecord());
    const QJsonObject tokens = QJsonDocument::fromJson(f.storedSecret().value_or(QByteArray())).object();
    EXPECT_EQ(tokens.value("uid").toString(), QStringLiteral("uid-1"));
    EXPECT_TRUE(tokens.value("isAnonymous").toBool());
}

// Every profile of the user shares the keyring. Each keeps its session under an account of its
// own: a new guest on one profile must not replace the session another profile is signed in with
// (a guest whose tokens are gone cannot be had again). The item an earlier build kept for every
// profile is read by a profile that holds none of its own and left for the others, who may still
// be signed in with it, when this one saves its own or signs out.
TEST(FirebaseFallbackSessionStore, EachProfileKeepsItsSessionUnderItsOwnAccountOfTheSharedKeyring)
{
    const auto secrets = std::make_shared<InMemorySecretStore>();
    struct Profile {
        std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
        QString account;
        FirebaseFallbackSessionStore store;
        Profile(const QString& root, const std::shared_ptr<InMemorySecretStore>& secrets)
            : account(FirebaseFallbackSessionStore::profileAccount(root))
            , store(defaults, key, service, account, nullptr, secrets, FirebaseFallbackSessionStore::standardAccount())
        { }
        std::optional<FirebaseFallbackSessionRecord> load() { return testing::resultOf(store.load()); }
        bool settled() { return testing::waitUntil([&] { return !store.hasPendingWrites(); }, "the profile's writes"); }
    };
    const QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    Profile first(home.filePath(QStringLiteral("one/.config/venkal")), secrets);
    Profile second(home.filePath(QStringLiteral("two/.config/venkal")), secrets);
    ASSERT_NE(first.account.toStdString(), second.account.toStdString());
    EXPECT_EQ(FirebaseFallbackSessionStore::profileAccount(home.filePath(QStringLiteral("one/.config/venkal/"))).toStdString(), first.account.toStdString())
        << "one profile's folder spelt another way is another profile";

    FirebaseFallbackSessionRecord firstGuest = fullRecord();
    firstGuest.uid = QStringLiteral("guest-one");
    first.store.save(firstGuest);
    ASSERT_TRUE(first.settled());
    FirebaseFallbackSessionRecord secondGuest = fullRecord();
    secondGuest.uid = QStringLiteral("guest-two");
    secondGuest.refreshToken = QStringLiteral("refresh-two");
    second.store.save(secondGuest);
    ASSERT_TRUE(second.settled());
    EXPECT_EQ(first.load(), firstGuest) << "the other profile's new guest replaced this profile's session";
    EXPECT_EQ(second.load(), secondGuest);

    // An earlier build's item, shared by every profile, under a profile that holds none of its own.
    Profile earlier(home.filePath(QStringLiteral("three/.config/venkal")), secrets);
    FirebaseFallbackSessionRecord kept = fullRecord();
    kept.uid = QStringLiteral("kept-before");
    earlier.defaults->set(key, FirebaseFallbackSessionStore::encodeMetadata(kept));
    secrets->setItem(service, FirebaseFallbackSessionStore::standardAccount(), FirebaseFallbackSessionStore::encodeTokens(kept));
    EXPECT_EQ(earlier.load(), kept);
    kept.idToken = QStringLiteral("renewed");
    earlier.store.save(kept);
    ASSERT_TRUE(earlier.settled());
    EXPECT_TRUE(secrets->item(service, earlier.account).has_value()) << "the renewal not kept under the profile's own account";
    EXPECT_TRUE(secrets->item(service, FirebaseFallbackSessionStore::standardAccount()).has_value())
        << "the shared item another profile may still read went with a save";
    EXPECT_EQ(earlier.load(), kept);
    // Another profile of the earlier build, not started since, is still signed in with that item.
    Profile notStartedSince(home.filePath(QStringLiteral("four/.config/venkal")), secrets);
    notStartedSince.defaults->set(key, FirebaseFallbackSessionStore::encodeMetadata(kept));
    earlier.store.clear();
    ASSERT_TRUE(earlier.settled());
    EXPECT_FALSE(secrets->item(service, earlier.account).has_value());
    EXPECT_EQ(earlier.load(), std::nullopt);
    EXPECT_EQ(first.load(), firstGuest) << "a sign-out on one profile took another's session";
    EXPECT_TRUE(notStartedSince.load().has_value()) << "a sign-out on one profile took the earlier build's shared session";
}

// The session's two halves are the settings and the keyring's item: profiles that share the
// settings' folder share the session, and those that do not, even over one data root, do not.
TEST(FirebaseFallbackSessionStore, AProfilesKeyringAccountFollowsTheFolderOfItsSettings)
{
    const QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
    const QByteArray dataBefore = qgetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_CONFIG_HOME", configBefore);
        qputenv("XDG_DATA_HOME", dataBefore);
    });
    const auto accountWith = [&](const char* config, const char* data) {
        qputenv("XDG_CONFIG_HOME", home.filePath(QString::fromLatin1(config)).toLocal8Bit());
        qputenv("XDG_DATA_HOME", home.filePath(QString::fromLatin1(data)).toLocal8Bit());
        return FirebaseFallbackSessionStore::profileAccount().toStdString();
    };
    const std::string first = accountWith("one/config", "shared/data");
    EXPECT_NE(accountWith("two/config", "shared/data"), first) << "two profiles' settings over one data root share a session";
    EXPECT_EQ(accountWith("one/config", "other/data"), first) << "one profile's settings read with another session";
}

TEST(FirebaseFallbackSessionStore, MetadataWithoutSecretIsForgotten)
{
    Fixture f;
    f.store.save(fullRecord());
    ASSERT_TRUE(testing::resultOf(f.secrets->inner.remove(service, account)));
    EXPECT_EQ(f.load(), std::nullopt);
    EXPECT_FALSE(f.defaults->contains(key));
}

TEST(FirebaseFallbackSessionStore, UnreadableSecretKeepsBothPieces)
{
    const QList<QByteArray> badSecrets = { "not json", R"({"idToken":"only"})", R"({"idToken":1,"refreshToken":"r"})" };
    for (const QByteArray& bad : badSecrets) {
        Fixture f;
        f.store.save(fullRecord());
        f.secrets->inner.setItem(service, account, bad);
        EXPECT_EQ(f.load(), std::nullopt) << bad.constData();
        EXPECT_TRUE(f.defaults->contains(key));
        EXPECT_EQ(f.storedSecret(), bad);
    }
    // A secret store that cannot be read at all: nothing is removed either.
    Fixture f;
    f.store.save(fullRecord());
    f.secrets->inner.setFailure(SecretStoreError { SecretStoreError::Kind::unavailable, {} });
    EXPECT_EQ(f.load(), std::nullopt);
    f.secrets->inner.setFailure(std::nullopt);
    EXPECT_EQ(f.load()->uid, QStringLiteral("uid-1"));
}

// A secret that cannot be read now is told apart from none: the keyring locked, or the secret
// service failing; both stored pieces stay either way, and a later read finds the session.
TEST(FirebaseFallbackSessionStore, ASecretThatCannotBeReadNowSaysWhyAndKeepsBothPieces)
{
    struct Case {
        const char* name;
        SecretStoreError::Kind kind;
        bool locked;
    };
    for (const Case& c : { Case { "locked", SecretStoreError::Kind::denied, true },
             Case { "no answer", SecretStoreError::Kind::unavailable, false },
             Case { "failed", SecretStoreError::Kind::failed, false } }) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.store.save(fullRecord());
        f.secrets->inner.setFailure(SecretStoreError { c.kind, {} });
        for (const bool mayPrompt : { true, false }) {
            const auto outcome = testing::resultOf(f.store.loadOutcome(mayPrompt));
            EXPECT_EQ(outcome.record, std::nullopt);
            EXPECT_TRUE(outcome.secretUnreadable);
            EXPECT_EQ(outcome.locked, c.locked);
        }
        EXPECT_TRUE(f.defaults->contains(key));
        f.secrets->inner.setFailure(std::nullopt);
        EXPECT_EQ(f.storedSecret(), FirebaseFallbackSessionStore::encodeTokens(fullRecord()));
        const auto later = testing::resultOf(f.store.loadOutcome(false));
        EXPECT_EQ(later.record, fullRecord());
        EXPECT_FALSE(later.secretUnreadable);
    }
    // Nothing stored, or a secret that is gone, is no wait.
    Fixture f;
    EXPECT_FALSE(testing::resultOf(f.store.loadOutcome()).secretUnreadable);
    f.store.save(fullRecord());
    ASSERT_TRUE(testing::resultOf(f.secrets->inner.remove(service, account)));
    EXPECT_FALSE(testing::resultOf(f.store.loadOutcome()).secretUnreadable);
}

TEST(FirebaseFallbackSessionStore, MetadataWithoutAnAccountLoadsNothingKeepsBothPiecesAndSaysSo)
{
    const QList<QVariant> values = { QVariant(QByteArray("garbage")), QVariant(QByteArray(R"({"uid":7})")),
        QVariant(QByteArray(R"({"isAnonymous":true})")), QVariant(QStringLiteral("a string, not data")) };
    for (const QVariant& value : values) {
        Fixture f;
        f.secrets->inner.setItem(service, account, FirebaseFallbackSessionStore::encodeTokens(fullRecord()));
        f.defaults->set(key, value);
        test::WarningLog log(QStringLiteral("com.venkal.FirebaseFallbackSessionStore"));
        EXPECT_EQ(f.load(), std::nullopt);
        EXPECT_TRUE(f.defaults->contains(key));
        EXPECT_TRUE(f.storedSecret().has_value());
        EXPECT_TRUE(test::WarningLog::lines().join(u'\n').contains(QStringLiteral("stored_session_unreadable")))
            << test::WarningLog::lines().join(u'\n').toStdString();
    }
}

// One value of the wrong type (or a missing guest flag) is read as absent: the account, and
// with it everything stored under it, stays; the log names the member, never a value.
TEST(FirebaseFallbackSessionStore, ADamagedMemberKeepsTheSessionAndIsLogged)
{
    struct Case {
        const char* name;
        QByteArray stored;
        bool secretItem; // the tokens are in the secret store (the current layout)
        const char* damaged;
    };
    const Case cases[] = {
        { "guest flag missing", R"({"uid":"uid-1"})", true, "isAnonymous" },
        { "guest flag a text", R"({"uid":"uid-1","isAnonymous":"yes","expiresAt":0.5})", true, "isAnonymous" },
        { "expiry a text", R"({"uid":"uid-1","isAnonymous":true,"expiresAt":"soon"})", true, "expiresAt" },
        { "an earlier layout with a bad address",
            R"({"uid":"uid-1","email":42,"isAnonymous":false,"idToken":"id-token","refreshToken":"refresh-token"})",
            false, "email" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.secretItem)
            f.secrets->inner.setItem(service, account, FirebaseFallbackSessionStore::encodeTokens(fullRecord()));
        f.defaults->set(key, c.stored);
        test::WarningLog log(QStringLiteral("com.venkal.FirebaseFallbackSessionStore"));
        QList<StorageProblem> told;
        f.store.setProblemObserver([&told](const StorageProblem& problem) { told.append(problem); });

        const auto loaded = f.load();
        // A second launch over the same bytes keeps no second copy and tells nothing more.
        if (c.secretItem)
            (void)f.load();

        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->uid, QStringLiteral("uid-1"));
        EXPECT_EQ(loaded->refreshToken, QStringLiteral("refresh-token"));
        EXPECT_EQ(loaded->email, std::nullopt);
        if (QLatin1String(c.damaged) == QLatin1String("expiresAt")) {
            EXPECT_EQ(loaded->expiresAt, std::nullopt);
        }
        const QString logged = test::WarningLog::lines().join(u'\n');
        EXPECT_TRUE(logged.contains(QStringLiteral("stored_session_partly_unreadable"))) << logged.toStdString();
        EXPECT_TRUE(logged.contains(QLatin1String(c.damaged))) << logged.toStdString();
        EXPECT_FALSE(logged.contains(QStringLiteral("refresh-token"))) << "a secret reached the log";
        EXPECT_TRUE(f.storedSecret().has_value()) << "the tokens were dropped";
        EXPECT_TRUE(f.defaults->contains(key));
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.first().kind, StorageProblem::Kind::keptAside);
        EXPECT_EQ(told.first().fileName, key);
        const std::optional<QByteArray> aside = f.defaults->dataValue(told.first().asideName);
        ASSERT_TRUE(aside.has_value()) << told.first().asideName.toStdString();
        EXPECT_FALSE(aside->contains("refresh-token")) << "a secret was kept aside in the defaults";
        EXPECT_TRUE(aside->contains("uid-1"));
    }
}

TEST(FirebaseFallbackSessionStore, ClearRemovesBoth)
{
    Fixture f;
    f.store.save(fullRecord());
    f.store.clear();
    EXPECT_FALSE(f.defaults->contains(key));
    EXPECT_FALSE(f.storedSecret().has_value());
    f.store.clear();  // nothing stored: still fine
    EXPECT_EQ(f.load(), std::nullopt);
}

// The secret service answering late: nothing waits for it, calls still land in the order they
// were made, and a save overtaken by a later save or clear leaves no metadata of its own.
TEST(FirebaseFallbackSessionStore, LateAnswersKeepTheOrderOfCallsAndLeaveNoStaleHalf)
{
    Fixture f;
    f.store.save(fullRecord());
    f.secrets->inner.holdAnswers();

    FirebaseFallbackSessionRecord other = fullRecord();
    other.uid = QStringLiteral("uid-2");
    other.idToken = QStringLiteral("id-token-2");
    f.store.save(other);
    f.store.clear();
    EXPECT_FALSE(f.defaults->contains(key)) << "clearing the metadata needs no answer";
    EXPECT_TRUE(f.storedSecret().has_value()) << "the secret item waits for the service";
    f.secrets->inner.releaseAnswers();
    EXPECT_FALSE(f.defaults->contains(key)) << "the overtaken save wrote its metadata after the clear";
    EXPECT_FALSE(f.storedSecret().has_value());

    // A load while the service holds its answer finishes once it answers.
    f.store.save(fullRecord());
    f.secrets->inner.holdAnswers();
    auto loading = f.store.load();
    EXPECT_FALSE(loading.isReady());
    f.secrets->inner.releaseAnswers();
    EXPECT_EQ(testing::resultOf(std::move(loading)), fullRecord());
}

// The program's end waits for the secret service: a session saved just before a quit is stored
// whole once the answer comes, and a service that never answers costs only the limit.
TEST(FirebaseFallbackSessionStore, TheEndWaitsForWritesTheServiceHasNotAnsweredYet)
{
    Fixture f;
    EXPECT_TRUE(f.store.finishPendingWrites(std::chrono::seconds(5))) << "nothing to wait for";
    f.secrets->inner.holdAnswers();
    f.store.save(fullRecord());
    EXPECT_TRUE(f.store.hasPendingWrites());
    EXPECT_FALSE(f.defaults->contains(key)) << "the metadata follows the secret";
    QTimer::singleShot(0, [&] { f.secrets->inner.releaseAnswers(); });
    EXPECT_TRUE(f.store.finishPendingWrites(std::chrono::seconds(30)));
    EXPECT_FALSE(f.store.hasPendingWrites());
    EXPECT_EQ(f.storedMetadata().value("uid").toString(), QStringLiteral("uid-1"));
    EXPECT_TRUE(f.storedSecret().has_value());

    // A clear counts too, and an answer that never comes ends the wait at its limit.
    f.secrets->inner.holdAnswers();
    f.store.clear();
    EXPECT_TRUE(f.store.hasPendingWrites());
    test::WarningLog log(QStringLiteral("com.venkal"));
    EXPECT_FALSE(f.store.finishPendingWrites(std::chrono::milliseconds(20)));
    EXPECT_TRUE(log.lines().join(u'\n').contains(QLatin1String("session_writes_unfinished count=1")))
        << log.lines().join(u'\n').toStdString();
    f.secrets->inner.releaseAnswers();
    EXPECT_FALSE(f.store.hasPendingWrites());
    EXPECT_FALSE(f.storedSecret().has_value());
}

}  // namespace
}  // namespace venkal
