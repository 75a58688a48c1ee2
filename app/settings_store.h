#pragma once

#include "app/app_settings.h"
#include "platform/result.h"
#include "platform/secret_store.h"
#include "platform/user_defaults.h"

#include <QDateTime>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

struct SettingsStoreError {
    enum class Kind {
        // A model-service credential could not be written to or removed from the secret
        // store; the document was written without it all the same.
        secretStoreFailed,
    };
    Kind kind = Kind::secretStoreFailed;
    QString message; // never holds a credential
};

// Keeps the settings as one JSON document in the user defaults under "venkal.settings.v1".
// The two model-service credentials live in the secret store, never in the document.
// Used from the GUI thread only.
class SettingsStore {
public:
    using PreferredLanguagesProvider = std::function<QStringList()>;
    using Clock = std::function<QDateTime()>;

    static const QString key;
    // Secret-store item names of the two credentials.
    static const QString credentialService;
    static const QString transcriptionCredentialAccount;
    static const QString rewriteCredentialAccount;

    // Touches no stored data. The provider gives the user's preferred languages, most
    // preferred first, at each call; the clock names set-aside documents.
    SettingsStore(std::shared_ptr<UserDefaults> defaults, std::shared_ptr<SecretStore> secrets,
        PreferredLanguagesProvider preferredLanguages = systemPreferredLanguages, Clock clock = currentUtcTime);

    // The stored settings, or the launch defaults when none are stored or they cannot be
    // read. Never fails. An unreadable document is first kept aside under its own key, and
    // a document that still carries a credential in plain text is rewritten at once with
    // the credential moved to the secret store.
    AppSettings load();

    // Stores the settings; the credentials go to the secret store. A secret-store failure is
    // logged and returned, and the document is written without the credential.
    Result<Done, SettingsStoreError> save(const AppSettings& settings);

    // The desktop's list of preferred interface languages.
    static QStringList systemPreferredLanguages();
    static QDateTime currentUtcTime();

private:
    enum Slot { transcription = 0, rewrite = 1 };
    struct CredentialState {
        // What the secret store is known to hold: nothing known yet, no item, or the item.
        std::optional<std::optional<QByteArray>> known;
        // The last read failed: an empty credential must not remove the item.
        bool unreadable = false;
    };

    QString readCredential(Slot slot);
    std::optional<SettingsStoreError> storeCredential(Slot slot, const QString& credential);
    void keepAside(const QVariant& stored);
    AppSettings launchDefaults() const;

    std::shared_ptr<UserDefaults> m_defaults;
    std::shared_ptr<SecretStore> m_secrets;
    PreferredLanguagesProvider m_preferredLanguages;
    Clock m_clock;
    std::array<CredentialState, 2> m_credentials;
};

} // namespace venkal
