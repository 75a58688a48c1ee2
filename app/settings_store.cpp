#include "app/settings_store.h"

#include "app/unreadable_data_quarantine.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QLoggingCategory>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(settingsLog, "venkal.settings")

QString slotName(int slot)
{
    return slot == 0 ? QStringLiteral("aiConfig") : QStringLiteral("rewriteConfig");
}

QString secretErrorText(const SecretStoreError& error)
{
    switch (error.kind) {
    case SecretStoreError::Kind::unavailable:
        return QStringLiteral("secret store unavailable");
    case SecretStoreError::Kind::denied:
        return QStringLiteral("secret store access denied");
    case SecretStoreError::Kind::failed:
        break;
    }
    return QStringLiteral("secret store failed");
}

} // namespace

const QString SettingsStore::key = QStringLiteral("venkal.settings.v1");
const QString SettingsStore::credentialService = QStringLiteral("venkal.model-service-credentials");
const QString SettingsStore::transcriptionCredentialAccount = QStringLiteral("aiConfig.apiKey");
const QString SettingsStore::rewriteCredentialAccount = QStringLiteral("rewriteConfig.apiKey");

SettingsStore::SettingsStore(std::shared_ptr<UserDefaults> defaults, std::shared_ptr<SecretStore> secrets,
    PreferredLanguagesProvider preferredLanguages, Clock clock)
    : m_defaults(std::move(defaults)),
      m_secrets(std::move(secrets)),
      m_preferredLanguages(std::move(preferredLanguages)),
      m_clock(std::move(clock))
{ }

QStringList SettingsStore::systemPreferredLanguages()
{
    return QLocale::system().uiLanguages();
}

QDateTime SettingsStore::currentUtcTime()
{
    return QDateTime::currentDateTimeUtc();
}

AppSettings SettingsStore::launchDefaults() const
{
    return AppSettings::launchDefaults(m_preferredLanguages ? m_preferredLanguages() : QStringList());
}

AppSettings SettingsStore::load()
{
    const QVariant stored = m_defaults->object(key);
    if (!stored.isValid())
        return launchDefaults();
    if (stored.typeId() != QMetaType::QByteArray) {
        qCWarning(settingsLog).noquote() << "Failed to decode settings: the stored value is not data";
        keepAside(stored);
        return launchDefaults();
    }

    const QByteArray data = stored.toByteArray();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    std::optional<JsonDecodingError> failure;
    JsonResult<AppSettings> decoded = Unexpected { JsonDecodingError {} };
    if (parseError.error != QJsonParseError::NoError) {
        failure = json::dataCorrupted({},
            QStringLiteral("The given data was not valid JSON (%1 at offset %2)")
                .arg(parseError.errorString())
                .arg(parseError.offset));
    } else if (!document.isObject()) {
        failure = json::typeMismatch({}, "Dictionary");
    } else {
        decoded = AppSettings::decode(document.object(), m_preferredLanguages ? m_preferredLanguages() : QStringList());
        if (!decoded)
            failure = decoded.error();
    }
    if (failure) {
        qCWarning(settingsLog).noquote() << "Failed to decode settings:" << failure->description();
        keepAside(stored);
        return launchDefaults();
    }

    AppSettings settings = std::move(decoded).value();
    const bool carriesPlainCredential = !settings.aiConfig.apiKey.isEmpty() || !settings.rewriteConfig.apiKey.isEmpty();
    // A credential found in the document wins over the secret store's item.
    if (settings.aiConfig.apiKey.isEmpty())
        settings.aiConfig.apiKey = readCredential(transcription);
    if (settings.rewriteConfig.apiKey.isEmpty())
        settings.rewriteConfig.apiKey = readCredential(rewrite);

    if (carriesPlainCredential) {
        // Move the plain-text credential out of the document now. When the secret store
        // cannot take it, the document stays as it is: rewriting it without the key would
        // lose the key, and writing it in plain text again is what this move ends.
        std::optional<SettingsStoreError> failed;
        if (!settings.aiConfig.apiKey.isEmpty())
            failed = storeCredential(transcription, settings.aiConfig.apiKey);
        if (!failed && !settings.rewriteConfig.apiKey.isEmpty())
            failed = storeCredential(rewrite, settings.rewriteConfig.apiKey);
        if (failed) {
            qCWarning(settingsLog).noquote()
                << "Could not move the plain-text model-service credential to the secret store; the settings "
                   "document is left unchanged:"
                << failed->message;
        } else {
            save(settings);
        }
    }
    return settings;
}

Result<Done, SettingsStoreError> SettingsStore::save(const AppSettings& settings)
{
    std::optional<SettingsStoreError> failure;
    if (auto error = storeCredential(transcription, settings.aiConfig.apiKey))
        failure = error;
    if (auto error = storeCredential(rewrite, settings.rewriteConfig.apiKey); error && !failure)
        failure = error;

    AppSettings withoutCredentials = settings;
    withoutCredentials.aiConfig.apiKey.clear();
    withoutCredentials.rewriteConfig.apiKey.clear();
    m_defaults->set(key, withoutCredentials.encode());

    if (failure) {
        qCWarning(settingsLog).noquote() << "Failed to save settings:" << failure->message;
        return Unexpected { *failure };
    }
    return Done {};
}

QString SettingsStore::readCredential(Slot slot)
{
    const QString account = slot == transcription ? transcriptionCredentialAccount : rewriteCredentialAccount;
    CredentialState& state = m_credentials[slot];
    const auto read = m_secrets->read(credentialService, account);
    if (!read) {
        state.known.reset();
        state.unreadable = true;
        qCWarning(settingsLog).noquote() << "Could not read the" << slotName(slot)
                                         << "credential:" << secretErrorText(read.error());
        return QString();
    }
    state.known = read.value();
    state.unreadable = false;
    return read.value() ? QString::fromUtf8(*read.value()) : QString();
}

std::optional<SettingsStoreError> SettingsStore::storeCredential(Slot slot, const QString& credential)
{
    const QString account = slot == transcription ? transcriptionCredentialAccount : rewriteCredentialAccount;
    CredentialState& state = m_credentials[slot];
    if (credential.isEmpty()) {
        // An item that could not be read is kept: the empty value may only mean the read
        // failed, not that the user cleared the credential.
        if (state.unreadable || (state.known && !state.known->has_value()))
            return std::nullopt;
        const auto removed = m_secrets->remove(credentialService, account);
        if (!removed) {
            state.known.reset();
            return SettingsStoreError { SettingsStoreError::Kind::secretStoreFailed,
                QStringLiteral("could not remove the %1 credential (%2)")
                    .arg(slotName(slot), secretErrorText(removed.error())) };
        }
        state.known = std::optional<QByteArray>();
        return std::nullopt;
    }

    const QByteArray secret = credential.toUtf8();
    if (state.known && state.known->has_value() && **state.known == secret)
        return std::nullopt;
    const auto written = m_secrets->write(credentialService, account, secret);
    if (!written) {
        state.known.reset();
        return SettingsStoreError { SettingsStoreError::Kind::secretStoreFailed,
            QStringLiteral("could not store the %1 credential (%2)")
                .arg(slotName(slot), secretErrorText(written.error())) };
    }
    state.known = std::optional<QByteArray>(secret);
    state.unreadable = false;
    return std::nullopt;
}

void SettingsStore::keepAside(const QVariant& stored)
{
    QByteArray bytes;
    if (stored.typeId() == QMetaType::QByteArray)
        bytes = stored.toByteArray();
    else if (stored.typeId() == QMetaType::QString)
        bytes = stored.toString().toUtf8();
    else
        return; // nothing byte-shaped to keep; the value is only ever replaced by a save

    // The same unreadable document is kept once, however often it is loaded.
    const QString prefix = key + QStringLiteral(".corrupt-");
    for (const QString& existing : m_defaults->keys()) {
        if (existing.startsWith(prefix) && m_defaults->dataValue(existing) == bytes)
            return;
    }
    UnreadableDataQuarantine::keepDefaultsValueAside(*m_defaults, key, bytes, m_clock());
}

} // namespace venkal
