#include "app/settings/settings_store.h"

#include "app/storage/unreadable_data_quarantine.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QLoggingCategory>

#include <array>
#include <utility>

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

namespace {

enum Slot { transcriptionSlot = 0, rewriteSlot = 1 };

QString accountOf(int slot)
{
    return slot == transcriptionSlot ? SettingsStore::transcriptionCredentialAccount
                                 : SettingsStore::rewriteCredentialAccount;
}

QString& apiKeyOf(AppSettings& settings, int slot)
{
    return slot == transcriptionSlot ? settings.aiConfig.apiKey : settings.rewriteConfig.apiKey;
}

struct CredentialState {
    // What the secret store is known to hold: nothing known yet, no item, or the item.
    std::optional<std::optional<QByteArray>> known;
    // The item was not read yet, or its read failed: an empty credential must not remove
    // it, since the empty value may only mean that the read has not told us the key.
    bool unread = false;
    // The last write of the key in use failed: the key lives in memory only, or in the
    // document when it came from there.
    bool unsaved = false;
    // loadCredentials() is moving the document's plain-text key to the secret store.
    bool moving = false;

    bool holds(const QString& key) const
    {
        return !unsaved && known && known->has_value() && **known == key.toUtf8();
    }
};

} // namespace

// Shared with the store's tasks, which may finish after the store is gone.
struct SettingsStore::State {
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<SecretStore> secrets;
    std::array<CredentialState, 2> credentials;
    // The keys the stored document carries in plain text (written before the secret store
    // kept them, and kept there until it does), the settings it holds and its bytes, as
    // last loaded or written here.
    std::array<QString, 2> documentKeys;
    AppSettings document;
    QByteArray documentBytes;
    // Whether load() decoded a stored document, whose keys loadCredentials() then reads.
    bool readsCredentials = false;

    bool documentHasKeys() const { return !documentKeys[0].isEmpty() || !documentKeys[1].isEmpty(); }

    // Writes the document. A key it carried in plain text stays as long as it is the key in
    // use and the secret store does not hold it; every other key is left out.
    void writeDocument(const AppSettings& settings);
    // Rewrites the document without the plain-text keys the secret store holds by now,
    // unless the document was replaced by something other than this store meanwhile.
    void dropKeysTheSecretStoreHolds();
};

namespace {

QCoro::Task<std::optional<SettingsStoreError>> storeCredential(
    std::shared_ptr<SettingsStore::State> state, int slot, QString credential);

} // namespace

void SettingsStore::State::writeDocument(const AppSettings& settings)
{
    AppSettings stored = settings;
    for (int slot : { transcriptionSlot, rewriteSlot }) {
        QString& key = apiKeyOf(stored, slot);
        if (key.isEmpty() || key != documentKeys[slot] || credentials[slot].holds(key)) {
            key.clear();
            documentKeys[slot].clear();
        }
    }
    const QByteArray bytes = stored.encode();
    defaults->set(SettingsStore::key, bytes);
    // A setting changes by one action that the window shows done at once.
    defaults->writeSoon();
    document = std::move(stored);
    documentBytes = documentHasKeys() ? bytes : QByteArray();
}

void SettingsStore::State::dropKeysTheSecretStoreHolds()
{
    if (!documentHasKeys())
        return;
    bool held = false;
    for (int slot : { transcriptionSlot, rewriteSlot })
        held = held || (!documentKeys[slot].isEmpty() && credentials[slot].holds(documentKeys[slot]));
    if (!held)
        return;
    if (defaults->dataValue(SettingsStore::key) != documentBytes) {
        // Not ours any more: whoever replaced it decided what it holds.
        documentKeys = {};
        documentBytes.clear();
        return;
    }
    writeDocument(document);
    qCInfo(settingsLog) << "The plain-text model-service credential moved to the secret store and left the settings "
                           "document";
}

bool SettingsStore::StoredCredentials::fill(AppSettings& settings) const
{
    bool changed = false;
    for (int slot : { transcriptionSlot, rewriteSlot }) {
        const std::optional<QString>& stored = slot == transcriptionSlot ? this->transcription : this->rewrite;
        QString& apiKey = apiKeyOf(settings, slot);
        if (stored && !stored->isEmpty() && apiKey.isEmpty()) {
            apiKey = *stored;
            changed = true;
        }
    }
    return changed;
}

SettingsStore::SettingsStore(std::shared_ptr<UserDefaults> defaults, std::shared_ptr<SecretStore> secrets,
    PreferredLanguagesProvider preferredLanguages, Clock clock)
    : m_defaults(defaults),
      m_state(std::make_shared<State>()),
      m_preferredLanguages(std::move(preferredLanguages)),
      m_clock(std::move(clock))
{
    m_state->defaults = std::move(defaults);
    m_state->secrets = std::move(secrets);
}

SettingsStore::~SettingsStore() = default;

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
    for (CredentialState& credential : m_state->credentials)
        credential.unread = false;
    m_state->readsCredentials = false;
    m_state->documentKeys = {};
    m_state->documentBytes.clear();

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
    // Stored settings may have keys in the secret store (without a document there are none
    // to read, and no unlock prompt is worth asking for them). Until loadCredentials() has
    // read them, the items' contents are unknown. A credential found in the document wins
    // over the secret store's item.
    m_state->readsCredentials = true;
    for (int slot : { transcriptionSlot, rewriteSlot }) {
        m_state->documentKeys[slot] = apiKeyOf(settings, slot);
        m_state->credentials[slot].unread = true;
    }
    if (m_state->documentHasKeys()) {
        m_state->document = settings;
        m_state->documentBytes = data;
    }
    return settings;
}

QCoro::Task<SettingsStore::StoredCredentials> SettingsStore::loadCredentials()
{
    const std::shared_ptr<State> state = m_state;
    if (!std::exchange(state->readsCredentials, false))
        co_return StoredCredentials {};
    const std::array<QString, 2> plain = state->documentKeys;

    // Every request goes out before the first answer is awaited: the store serves them in
    // this order, ahead of any later save.
    std::array<std::optional<QCoro::Task<SecretStore::ReadResult>>, 2> reads;
    std::array<std::optional<QCoro::Task<std::optional<SettingsStoreError>>>, 2> moves;
    for (int slot : { transcriptionSlot, rewriteSlot }) {
        if (plain[slot].isEmpty()) {
            reads[slot].emplace(state->secrets->read(credentialService, accountOf(slot)));
        } else {
            moves[slot].emplace(storeCredential(state, slot, plain[slot]));
            // A save meanwhile leaves the write of this key to the move.
            state->credentials[slot].moving = true;
        }
    }

    StoredCredentials result;
    for (int slot : { transcriptionSlot, rewriteSlot }) {
        if (moves[slot]) {
            auto failed = co_await std::move(*moves[slot]);
            state->credentials[slot].moving = false;
            if (failed && !result.failure)
                result.failure = failed;
            continue;
        }
        const SecretStore::ReadResult read = co_await std::move(*reads[slot]);
        CredentialState& credential = state->credentials[slot];
        if (!read) {
            qCWarning(settingsLog).noquote() << "Could not read the" << slotName(slot)
                                             << "credential:" << secretErrorText(read.error());
            continue;
        }
        // A save that wrote or removed the item meanwhile knows better than this read.
        if (credential.unread && !credential.known)
            credential.known = read.value();
        credential.unread = false;
        if (read.value())
            (slot == transcriptionSlot ? result.transcription : result.rewrite) = QString::fromUtf8(*read.value());
    }

    if (result.failure) {
        // Rewriting the document without the key would lose it, and the secret store is the
        // only other place for it: it stays in the document until the secret store takes it.
        qCWarning(settingsLog).noquote()
            << "Could not move the plain-text model-service credential to the secret store; the settings document "
               "keeps it until the secret store takes it:"
            << result.failure->message;
    }
    state->dropKeysTheSecretStoreHolds();
    co_return result;
}

QCoro::Task<AppSettings> SettingsStore::loadWithCredentials()
{
    AppSettings settings = load();
    auto credentials = loadCredentials();
    const StoredCredentials stored = co_await std::move(credentials);
    stored.fill(settings);
    co_return settings;
}

QCoro::Task<Result<Done, SettingsStoreError>> SettingsStore::save(const AppSettings& settings)
{
    const std::shared_ptr<State> state = m_state;
    state->writeDocument(settings);

    auto first = storeCredential(state, transcriptionSlot, settings.aiConfig.apiKey);
    auto second = storeCredential(state, rewriteSlot, settings.rewriteConfig.apiKey);
    std::optional<SettingsStoreError> failure = co_await std::move(first);
    if (auto error = co_await std::move(second); error && !failure)
        failure = error;
    state->dropKeysTheSecretStoreHolds();

    if (failure) {
        qCWarning(settingsLog).noquote() << "Failed to save settings:" << failure->message;
        co_return Unexpected { *failure };
    }
    co_return Done {};
}

bool SettingsStore::hasUnsavedCredential() const
{
    for (const CredentialState& credential : m_state->credentials) {
        if (credential.unsaved)
            return true;
    }
    return false;
}

namespace {

QCoro::Task<std::optional<SettingsStoreError>> storeCredential(
    std::shared_ptr<SettingsStore::State> state, int slot, QString credential)
{
    CredentialState& current = state->credentials[slot];
    if (credential.isEmpty()) {
        current.unsaved = false;
        // An item that was not read (yet) is kept: the empty value may only mean that the
        // read has not told us the key, not that the user cleared it.
        if (current.unread || (current.known && !current.known->has_value()))
            co_return std::nullopt;
        auto removing = state->secrets->remove(SettingsStore::credentialService, accountOf(slot));
        const auto removed = co_await std::move(removing);
        if (!removed) {
            state->credentials[slot].known.reset();
            co_return SettingsStoreError { SettingsStoreError::Kind::secretStoreFailed,
                QStringLiteral("could not remove the %1 key from the secret store (%2)")
                    .arg(slotName(slot), secretErrorText(removed.error())) };
        }
        state->credentials[slot].known = std::optional<QByteArray>();
        co_return std::nullopt;
    }

    const bool inDocument = credential == state->documentKeys[slot];
    // The move of the document's key is on its way, and says how it went.
    if (current.moving && inDocument)
        co_return std::nullopt;
    const QByteArray secret = credential.toUtf8();
    if (current.holds(credential))
        co_return std::nullopt;
    auto writing = state->secrets->write(SettingsStore::credentialService, accountOf(slot), secret);
    const auto written = co_await std::move(writing);
    CredentialState& after = state->credentials[slot];
    if (!written) {
        after.known.reset();
        after.unsaved = true;
        const QString kept = credential == state->documentKeys[slot]
            ? QStringLiteral("the settings document keeps it in plain text, as before, until the secret store takes it")
            : QStringLiteral("it is kept for this session only");
        co_return SettingsStoreError { SettingsStoreError::Kind::secretStoreFailed,
            QStringLiteral("the %1 key could not be stored in the secret store (%2); %3")
                .arg(slotName(slot), secretErrorText(written.error()), kept) };
    }
    after.known = std::optional<QByteArray>(secret);
    after.unread = false;
    after.unsaved = false;
    co_return std::nullopt;
}

} // namespace

void SettingsStore::keepAside(const QVariant& stored)
{
    QByteArray bytes;
    if (stored.typeId() == QMetaType::QByteArray)
        bytes = stored.toByteArray();
    else if (stored.typeId() == QMetaType::QString)
        bytes = stored.toString().toUtf8();
    else
        return; // nothing byte-shaped to keep; the value is only ever replaced by a save

    // Kept once, however often the same unreadable document is loaded.
    UnreadableDataQuarantine::keepDefaultsValueAside(*m_defaults, key, bytes, m_clock());
}

} // namespace venkal
