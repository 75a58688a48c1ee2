#pragma once

#include "app/settings/app_settings.h"
#include "platform/system/tasks/result.h"
#include "platform/system/files/secret_store.h"
#include "platform/system/files/user_defaults.h"

#include <QDateTime>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

struct SettingsStoreError {
    enum class Kind {
        // A model-service credential could not be written to or removed from the secret
        // store. A key the document carried in plain text stays there; any other key is
        // kept in memory for this session only, never written in plain text.
        secretStoreFailed,
    };
    Kind kind = Kind::secretStoreFailed;
    QString message; // never holds a credential
};

// Keeps the settings as one JSON document in the user defaults under "venkal.settings.v1".
// The two model-service credentials live in the secret store, never in the document.
// Used from the GUI thread only. The secret store answers late (a locked keyring, a bus
// that does not reply), so every exchange with it is a task and the document never waits
// for it; what the store learns of the items is shared with its tasks, which may finish
// after the store is gone.
class SettingsStore {
public:
    using PreferredLanguagesProvider = std::function<QStringList()>;
    using Clock = std::function<QDateTime()>;

    static const QString key;
    // Secret-store item names of the two credentials.
    static const QString credentialService;
    static const QString transcriptionCredentialAccount;
    static const QString rewriteCredentialAccount;

    // What the secret store answered for the credentials that the document left empty:
    // a key, or nothing when there is no item or it could not be read.
    struct StoredCredentials {
        std::optional<QString> transcription;
        std::optional<QString> rewrite;
        // A key found in plain text in the document could not be moved to the secret store
        // (it stays in the document until it can be).
        std::optional<SettingsStoreError> failure;
        // Puts each key into the matching empty apiKey of `settings`, leaving a key that is
        // already there (typed meanwhile, or found in the document); whether anything changed.
        bool fill(AppSettings& settings) const;
    };

    // Touches no stored data. The provider gives the user's preferred languages, most
    // preferred first, at each call; the clock names set-aside documents.
    SettingsStore(std::shared_ptr<UserDefaults> defaults, std::shared_ptr<SecretStore> secrets,
        PreferredLanguagesProvider preferredLanguages = systemPreferredLanguages, Clock clock = currentUtcTime);
    ~SettingsStore();

    // The stored document, or the launch defaults when none is stored or it cannot be read.
    // Never fails and never waits for the secret store: the credentials kept there are
    // empty here until loadCredentials() brings them. An unreadable document is first kept
    // aside under its own key; a credential that the document still carries in plain text
    // is returned as it is.
    AppSettings load();

    // Called once after load(): reads the credentials that the document left empty. A
    // credential found in plain text is moved to the secret store instead: it leaves the
    // document only once the secret store holds it, and a refusal is logged and returned in
    // `failure` with the key still in the document.
    QCoro::Task<StoredCredentials> loadCredentials();
    // Everything load() and loadCredentials() give, for callers that can wait (tests, tools).
    QCoro::Task<AppSettings> loadWithCredentials();

    // Stores the settings: the document at once, the credentials to the secret store. The
    // document carries no credential, except a plain-text one it already held that the
    // secret store does not hold yet: that one goes from the document once the secret store
    // confirms it. The task answers once the secret store has. A credential that could not
    // be written stays marked unsaved, and the next save writes it again even when it did
    // not change; the failure is logged and returned.
    QCoro::Task<Result<Done, SettingsStoreError>> save(const AppSettings& settings);

    // Whether a credential in use is missing from the secret store because its write failed.
    bool hasUnsavedCredential() const;

    // The desktop's list of preferred interface languages.
    static QStringList systemPreferredLanguages();
    static QDateTime currentUtcTime();

    // Shared with the store's tasks, which may finish after the store is gone.
    struct State;

private:
    void keepAside(const QVariant& stored);
    AppSettings launchDefaults() const;

    std::shared_ptr<UserDefaults> m_defaults;
    std::shared_ptr<State> m_state;
    PreferredLanguagesProvider m_preferredLanguages;
    Clock m_clock;
};

} // namespace venkal
