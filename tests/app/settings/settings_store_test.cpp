#include "app/settings/settings_model.h"
#include "app/settings/settings_store.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/support/runner/test_wait.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    SettingsStore makeStore(QStringList preferred = { "de-AT" })
    {
        return SettingsStore(
            defaults, secrets, [preferred] { return preferred; }, [this] { return now; });
    }
    QJsonObject storedDocument() const
    {
        return QJsonDocument::fromJson(defaults->dataValue(SettingsStore::key).value_or(QByteArray())).object();
    }
    std::optional<TarvoAppearanceMode> storedAppearance() const
    {
        const auto decoded = AppSettings::decode(storedDocument(), {});
        return decoded ? std::optional(decoded->appearanceMode) : std::nullopt;
    }
    QStringList asideKeys() const
    {
        QStringList keys = defaults->keys().filter(QStringLiteral(".corrupt-"));
        keys.sort();
        return keys;
    }
    std::optional<QByteArray> credential(const QString& account)
    {
        return secrets->item(SettingsStore::credentialService, account);
    }
    // What a launch sees once the secret store has answered.
    AppSettings loadAll(SettingsStore store) { return testing::resultOf(store.loadWithCredentials()); }
    static Result<Done, SettingsStoreError> saved(SettingsStore& store, const AppSettings& settings)
    {
        return testing::resultOf(store.save(settings));
    }

    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    QDateTime now = QDateTime(QDate(2026, 3, 9), QTime(23, 30, 5), Qt::UTC);
};

TEST_F(SettingsStoreTest, FirstLaunchGivesLaunchDefaultsAndWritesNothing)
{
    // Without stored settings there are no keys to read: nothing may ask the secret
    // service, whose keyring could prompt to be unlocked.
    secrets->holdAnswers();
    SettingsStore store = makeStore();
    const AppSettings loaded = store.load();
    auto credentials = store.loadCredentials();
    EXPECT_TRUE(credentials.isReady());
    EXPECT_EQ(secrets->heldCount(), 0);
    EXPECT_EQ(loaded, AppSettings::launchDefaults({ "de-AT" }));
    EXPECT_EQ(loaded.interfaceLanguage, InterfaceLanguage::german);
    EXPECT_EQ(loaded.localLocale, "de-AT");
    EXPECT_EQ(loaded.sanitizedHotkeys(), loaded);
    EXPECT_TRUE(defaults->keys().isEmpty());
}

TEST_F(SettingsStoreTest, SavedSettingsLoadBackWithCredentialsOnlyInTheSecretStore)
{
    AppSettings settings = AppSettings::launchDefaults({ "fr-CA" });
    settings.aiConfig.apiKey = QStringLiteral("transcribe-secret");
    settings.rewriteConfig.apiKey = QStringLiteral("rewrite-secret");
    settings.smartReplyModule.shortcut = Hotkey { 2, Hotkey::option };
    SettingsStore store = makeStore();
    ASSERT_TRUE(saved(store, settings));

    const QByteArray raw = defaults->dataValue(SettingsStore::key).value();
    EXPECT_FALSE(raw.contains("secret"));
    EXPECT_EQ(storedDocument()["aiConfig"].toObject()["apiKey"].toString(), "");
    EXPECT_EQ(credential(SettingsStore::transcriptionCredentialAccount), "transcribe-secret");
    EXPECT_EQ(credential(SettingsStore::rewriteCredentialAccount), "rewrite-secret");

    EXPECT_EQ(loadAll(makeStore()), settings);

    // Clearing a credential removes its item.
    settings.rewriteConfig.apiKey.clear();
    ASSERT_TRUE(saved(store, settings));
    EXPECT_EQ(credential(SettingsStore::rewriteCredentialAccount), std::nullopt);
    EXPECT_EQ(loadAll(makeStore()), settings);
}

TEST_F(SettingsStoreTest, PlainTextCredentialMovesToTheSecretStoreAtLoad)
{
    AppSettings settings;
    settings.aiConfig.apiKey = QStringLiteral("old-plain-key");
    defaults->set(SettingsStore::key, settings.encode()); // a document from before the secret store

    const AppSettings loaded = loadAll(makeStore());
    EXPECT_EQ(loaded.aiConfig.apiKey, "old-plain-key");
    EXPECT_EQ(credential(SettingsStore::transcriptionCredentialAccount), "old-plain-key");
    EXPECT_FALSE(defaults->dataValue(SettingsStore::key)->contains("old-plain-key"));
    EXPECT_EQ(loadAll(makeStore()), loaded);
}

TEST_F(SettingsStoreTest, PlainTextCredentialStaysWhenTheSecretStoreRefusesIt)
{
    AppSettings settings;
    settings.rewriteConfig.apiKey = QStringLiteral("old-plain-key");
    const QByteArray document = settings.encode();
    defaults->set(SettingsStore::key, document);
    secrets->setFailure(SecretStoreError { SecretStoreError::Kind::unavailable, QStringLiteral("locked") });

    SettingsStore store = makeStore();
    AppSettings loaded = store.load();
    const SettingsStore::StoredCredentials credentials = testing::resultOf(store.loadCredentials());
    EXPECT_EQ(loaded.rewriteConfig.apiKey, "old-plain-key");
    ASSERT_TRUE(credentials.failure.has_value());
    EXPECT_FALSE(credentials.failure->message.contains("old-plain-key"));
    // Neither lost nor written anew: the document is untouched until the move can happen.
    EXPECT_EQ(defaults->dataValue(SettingsStore::key), document);
    EXPECT_EQ(defaults->keys(), QStringList { SettingsStore::key });
    EXPECT_TRUE(store.hasUnsavedCredential());

    // A save while the secret store still refuses (the start-up repair is one) writes the
    // change and keeps the key where it was, since nothing else holds it.
    loaded.appearanceMode = TarvoAppearanceMode::dark;
    const auto refused = saved(store, loaded);
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().message.contains("old-plain-key"));
    EXPECT_TRUE(refused.error().message.contains("settings document keeps it")) << refused.error().message.toStdString();
    EXPECT_EQ(storedDocument()["rewriteConfig"].toObject()["apiKey"].toString(), "old-plain-key");
    EXPECT_EQ(storedAppearance(), TarvoAppearanceMode::dark);
    EXPECT_EQ(loadAll(makeStore()), loaded);

    // Once the secret store takes it, the next save leaves it out of the document.
    secrets->setFailure(std::nullopt);
    ASSERT_TRUE(saved(store, loaded));
    EXPECT_EQ(credential(SettingsStore::rewriteCredentialAccount), "old-plain-key");
    EXPECT_FALSE(defaults->dataValue(SettingsStore::key)->contains("old-plain-key"));
    EXPECT_FALSE(store.hasUnsavedCredential());
    EXPECT_EQ(loadAll(makeStore()), loaded);

    // A key typed in place of a plain one never goes into the document, whatever the
    // secret store answers; the replaced one leaves it.
    defaults->set(SettingsStore::key, document);
    secrets->setFailure(SecretStoreError { SecretStoreError::Kind::unavailable, QStringLiteral("locked") });
    SettingsStore typing = makeStore();
    AppSettings typed = typing.load();
    typed.rewriteConfig.apiKey = QStringLiteral("typed-key");
    ASSERT_FALSE(saved(typing, typed));
    EXPECT_EQ(storedDocument()["rewriteConfig"].toObject()["apiKey"].toString(), "");
}

// The start-up repair saves while the secret store has not answered the move yet: the key
// stays in the document until the store answers, and goes only when it took the key.
TEST_F(SettingsStoreTest, SaveDuringTheMoveKeepsThePlainTextKeyUntilTheSecretStoreAnswers)
{
    struct MoveCase {
        std::optional<SecretStoreError> failure;
        bool keyLeavesDocument;
    };
    const MoveCase cases[] = {
        { std::nullopt, true },
        { SecretStoreError { SecretStoreError::Kind::unavailable, QStringLiteral("no secret service") }, false },
    };
    for (const MoveCase& moveCase : cases) {
        defaults = std::make_shared<InMemoryUserDefaults>();
        secrets = std::make_shared<InMemorySecretStore>();
        AppSettings settings;
        settings.aiConfig.apiKey = QStringLiteral("old-plain-key");
        defaults->set(SettingsStore::key, settings.encode());
        secrets->setFailure(moveCase.failure);
        secrets->holdAnswers();

        SettingsStore store = makeStore();
        AppSettings loaded = store.load();
        auto answer = std::make_shared<std::optional<SettingsStore::StoredCredentials>>();
        auto moving = [](QCoro::Task<SettingsStore::StoredCredentials> task,
                          std::shared_ptr<std::optional<SettingsStore::StoredCredentials>> into) -> QCoro::Task<> {
            *into = co_await std::move(task);
        }(store.loadCredentials(), answer);
        loaded.appearanceMode = TarvoAppearanceMode::dark;
        auto saving = store.save(loaded);
        EXPECT_EQ(storedDocument()["aiConfig"].toObject()["apiKey"].toString(), "old-plain-key");
        EXPECT_EQ(storedAppearance(), TarvoAppearanceMode::dark);

        secrets->releaseAnswers();
        const auto savedResult = testing::resultOf(std::move(saving));
        ASSERT_TRUE(answer->has_value());
        // The move tells how it went, once; the save does not write the key a second time.
        EXPECT_TRUE(savedResult);
        EXPECT_EQ((*answer)->failure.has_value(), !moveCase.keyLeavesDocument);
        EXPECT_EQ(defaults->dataValue(SettingsStore::key)->contains("old-plain-key"), !moveCase.keyLeavesDocument);
        EXPECT_EQ(storedAppearance(), TarvoAppearanceMode::dark);
        secrets->setFailure(std::nullopt);
        EXPECT_EQ(loadAll(makeStore()), loaded);
    }
}

TEST_F(SettingsStoreTest, FailedSecretWriteIsReportedAndNeverStoredInPlainText)
{
    SettingsStore store = makeStore();
    loadAll(store);
    secrets->setFailure(SecretStoreError { SecretStoreError::Kind::denied, QStringLiteral("no") });
    AppSettings settings;
    settings.aiConfig.apiKey = QStringLiteral("new-key");
    const auto refused = saved(store, settings);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, SettingsStoreError::Kind::secretStoreFailed);
    EXPECT_FALSE(refused.error().message.contains("new-key"));
    EXPECT_FALSE(defaults->dataValue(SettingsStore::key)->contains("new-key"));
    EXPECT_EQ(storedDocument()["aiConfig"].toObject()["apiKey"].toString(), "");
}

TEST_F(SettingsStoreTest, CredentialThatCouldNotBeReadIsNotRemovedBySave)
{
    AppSettings settings;
    settings.aiConfig.apiKey = QStringLiteral("kept-key");
    SettingsStore first = makeStore();
    ASSERT_TRUE(saved(first, settings));

    SettingsStore store = makeStore();
    secrets->setFailure(SecretStoreError { SecretStoreError::Kind::unavailable, QStringLiteral("locked") });
    AppSettings loaded = testing::resultOf(store.loadWithCredentials());
    EXPECT_EQ(loaded.aiConfig.apiKey, "");
    secrets->setFailure(std::nullopt);
    loaded.appearanceMode = TarvoAppearanceMode::dark;
    ASSERT_TRUE(saved(store, loaded));
    EXPECT_EQ(credential(SettingsStore::transcriptionCredentialAccount), "kept-key");
}

TEST_F(SettingsStoreTest, UnreadableDocumentIsKeptAsideOnceAndDefaultsReturned)
{
    const QByteArray broken = R"({"interfaceLanguage":"italian","aiConfig":{"apiKey":"k"}})";
    defaults->set(SettingsStore::key, broken);
    SettingsStore store = makeStore();

    EXPECT_EQ(store.load(), AppSettings::launchDefaults({ "de-AT" }));
    EXPECT_EQ(asideKeys(), QStringList { "venkal.settings.v1.corrupt-20260309T233005Z" });
    EXPECT_EQ(defaults->dataValue(asideKeys().first()), broken);
    EXPECT_EQ(defaults->dataValue(SettingsStore::key), broken); // load itself writes nothing over it

    // Loading the same document again keeps no second copy.
    now = now.addSecs(60);
    store.load();
    EXPECT_EQ(asideKeys().size(), 1);

    // A different unreadable document in the same second never replaces the earlier copy.
    now = now.addSecs(-60);
    defaults->set(SettingsStore::key, QByteArray("not json"));
    store.load();
    EXPECT_EQ(asideKeys(),
        QStringList(
            { "venkal.settings.v1.corrupt-20260309T233005Z", "venkal.settings.v1.corrupt-20260309T233005Z-2" }));
    EXPECT_EQ(defaults->dataValue(asideKeys().first()), broken);

    ASSERT_TRUE(saved(store, AppSettings {}));
    EXPECT_EQ(defaults->dataValue(asideKeys().last()), QByteArray("not json"));
}

TEST_F(SettingsStoreTest, MalformedValuesNeverCrashAndGiveDefaults)
{
    const QVariant stored[] = {
        QByteArray(""),
        QByteArray("[]"),
        QByteArray(R"({"baseHotkey":{"keyCode":1e30,"modifiers":0}})"),
        QByteArray(R"({"voiceInputModule":{}})"),
        QByteArray("\xff\xfe{"),
        QVariant(QStringLiteral("a string, not data")),
    };
    for (const QVariant& value : stored) {
        defaults = std::make_shared<InMemoryUserDefaults>();
        defaults->set(SettingsStore::key, value);
        EXPECT_EQ(makeStore().load(), AppSettings::launchDefaults({ "de-AT" })) << value.toString().toStdString();
        EXPECT_EQ(asideKeys().size(), 1);
    }
}

// A secret service that answers late (a locked keyring with its prompt open): loading never
// waits for it, and what it answers is put only where nothing newer stands.
TEST_F(SettingsStoreTest, LoadNeverWaitsForTheSecretStoreAndItsLateAnswerFillsOnlyEmptyKeys)
{
    AppSettings settings;
    settings.aiConfig.apiKey = QStringLiteral("stored-transcribe");
    settings.rewriteConfig.apiKey = QStringLiteral("stored-rewrite");
    SettingsStore seed = makeStore();
    ASSERT_TRUE(saved(seed, settings));

    secrets->holdAnswers();
    SettingsStore store = makeStore();
    AppSettings loaded = store.load();
    EXPECT_EQ(loaded.aiConfig.apiKey, "");
    auto credentials = std::make_shared<std::optional<SettingsStore::StoredCredentials>>();
    auto loading = [](QCoro::Task<SettingsStore::StoredCredentials> task,
                       std::shared_ptr<std::optional<SettingsStore::StoredCredentials>> into) -> QCoro::Task<> {
        *into = co_await std::move(task);
    }(store.loadCredentials(), credentials);
    EXPECT_FALSE(credentials->has_value());

    // Meanwhile the user types a new rewrite key, and a save of the still empty
    // transcription key must not take the stored one for a cleared key.
    loaded.rewriteConfig.apiKey = QStringLiteral("typed-meanwhile");
    auto saving = store.save(loaded);
    secrets->releaseAnswers();
    ASSERT_TRUE(testing::resultOf(std::move(saving)));
    ASSERT_TRUE(credentials->has_value());
    EXPECT_TRUE((*credentials)->fill(loaded));
    EXPECT_EQ(loaded.aiConfig.apiKey, "stored-transcribe");
    EXPECT_EQ(loaded.rewriteConfig.apiKey, "typed-meanwhile");
    EXPECT_EQ(credential(SettingsStore::transcriptionCredentialAccount), "stored-transcribe");
    EXPECT_EQ(credential(SettingsStore::rewriteCredentialAccount), "typed-meanwhile");
}

TEST_F(SettingsStoreTest, KeyTheSecretStoreRefusedStaysUnsavedUntilALaterSaveStoresIt)
{
    SettingsStore store = makeStore();
    loadAll(store);
    AppSettings settings;
    settings.aiConfig.apiKey = QStringLiteral("only-in-memory");
    secrets->setFailure(SecretStoreError { SecretStoreError::Kind::unavailable, QStringLiteral("no bus") });
    ASSERT_FALSE(saved(store, settings));
    EXPECT_TRUE(store.hasUnsavedCredential());
    EXPECT_EQ(credential(SettingsStore::transcriptionCredentialAccount), std::nullopt);

    // The key did not change, yet the next save writes it again.
    secrets->setFailure(std::nullopt);
    settings.appearanceMode = TarvoAppearanceMode::dark;
    ASSERT_TRUE(saved(store, settings));
    EXPECT_FALSE(store.hasUnsavedCredential());
    EXPECT_EQ(credential(SettingsStore::transcriptionCredentialAccount), "only-in-memory");
}

TEST(SettingsModelTest, NotifiesOnlyWhenTheValueChanges)
{
    SettingsModel model(AppSettings {});
    QSignalSpy spy(&model, &SettingsModel::valueChanged);

    model.setValue(AppSettings {});
    EXPECT_EQ(spy.count(), 0);

    AppSettings changed;
    changed.localInputModule.shortcut = Hotkey { 24, Hotkey::control };
    model.setValue(changed);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(model.value(), changed);
    EXPECT_EQ(model.property("value").value<AppSettings>(), changed);

    model.setValue(changed);
    EXPECT_EQ(spy.count(), 1);
}

} // namespace
} // namespace venkal
