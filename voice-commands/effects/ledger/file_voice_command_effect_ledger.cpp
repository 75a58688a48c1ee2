#include "voice-commands/effects/ledger/file_voice_command_effect_ledger.h"

#include "app/storage/issue_once_records.h"
#include "app/storage/locked_file_records.h"
#include "app/storage/ordered_json_writer.h"
#include "platform/system/files/app_folders.h"
#include "platform/system/time/reference_date.h"

#include <QCryptographicHash>
#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace venkal {

namespace {

QString trimmed(const QString& text)
{
    // QString::trimmed takes Unicode white space and line breaks from both ends.
    return text.trimmed();
}

QString digest(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

const char* const keyFieldNames[] = { "accountScopeDigest", "environment", "backendRunID", "outcomeID", "effectID",
    "connectorInstanceDigest", "targetContainerDigest", "qualificationRevision" };

std::array<QString*, 8> keyFields(VoiceCommandEffectKey& key)
{
    return { &key.accountScopeDigest, &key.environment, &key.backendRunID, &key.outcomeID, &key.effectID,
        &key.connectorInstanceDigest, &key.targetContainerDigest, &key.qualificationRevision };
}

std::array<const QString*, 8> keyFields(const VoiceCommandEffectKey& key)
{
    return { &key.accountScopeDigest, &key.environment, &key.backendRunID, &key.outcomeID, &key.effectID,
        &key.connectorInstanceDigest, &key.targetContainerDigest, &key.qualificationRevision };
}

JsonResult<VoiceCommandEffectKey> decodeKey(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceCommandEffectKey key;
    const auto fields = keyFields(key);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        VENKAL_JSON_TRY(text, json::readRequired(object, QLatin1String(keyFieldNames[i]), path, json::readString));
        *fields[i] = std::move(text);
    }
    return key;
}

OrderedJsonObject encodeKey(const VoiceCommandEffectKey& key)
{
    OrderedJsonObject object;
    const auto fields = keyFields(key);
    for (std::size_t i = 0; i < fields.size(); ++i)
        object.insert(QLatin1String(keyFieldNames[i]), *fields[i]);
    return object;
}

JsonResult<FileVoiceCommandEffectLedger::Record> decodeRecord(const QJsonValue& value, const QString& path)
{
    FileVoiceCommandEffectLedger::Record record;
    VENKAL_JSON_TRY(object, issue_once::readKeyed(value, path, record, decodeKey));
    if (auto state = issue_once::readState(object, path, record); !state)
        return Unexpected { state.error() };
    if (auto times = issue_once::readTimes(object, path, record, issue_once::Seconds::finite); !times)
        return Unexpected { times.error() };
    return record;
}

} // namespace

// --- Key ----------------------------------------------------------------------------------------

std::optional<VoiceCommandEffectKey> VoiceCommandEffectKey::make(const std::optional<QString>& accountScope,
    const QString& environment, const std::optional<QString>& backendRunID, const QString& outcomeID,
    const std::optional<QString>& effectID, const QString& connectorInstanceID, const QString& targetContainerID,
    const QString& qualificationRevision)
{
    if (!accountScope || !backendRunID || !effectID)
        return std::nullopt;
    const QString scope = trimmed(*accountScope);
    const QString runID = trimmed(*backendRunID);
    const QString effect = trimmed(*effectID);
    const QString env = trimmed(environment);
    const QString connector = trimmed(connectorInstanceID);
    const QString container = trimmed(targetContainerID);
    const QString revision = trimmed(qualificationRevision);
    for (const QString* text : { &scope, &runID, &effect, &env, &connector, &container, &revision }) {
        if (text->isEmpty())
            return std::nullopt;
    }
    if (trimmed(outcomeID).isEmpty())
        return std::nullopt;
    return VoiceCommandEffectKey { digest(scope), env, runID, outcomeID, effect, digest(connector), digest(container), revision };
}

QString VoiceCommandEffectKey::storageKey() const
{
    QStringList parts;
    for (const QString* field : keyFields(*this))
        parts << *field;
    return parts.join(QLatin1Char(':'));
}

size_t qHash(const VoiceCommandEffectKey& key, size_t seed)
{
    return qHashMulti(seed, key.accountScopeDigest, key.environment, key.backendRunID, key.outcomeID, key.effectID,
        key.connectorInstanceDigest, key.targetContainerDigest, key.qualificationRevision);
}

// --- Store --------------------------------------------------------------------------------------

namespace {

OrderedJsonObject encodeRecord(const FileVoiceCommandEffectLedger::Record& record)
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("key"), encodeKey(record.key));
    issue_once::encodeState(object, record);
    issue_once::encodeTimes(object, record);
    return object;
}

} // namespace

// --- Ledger -------------------------------------------------------------------------------------

FileVoiceCommandEffectLedger::FileVoiceCommandEffectLedger(QString filePath, std::function<QDateTime()> now,
    UnavailableReport report, int lockWaitMilliseconds, DurableLedgerFile::KeptAsideReport keptAside)
    : m_store(std::move(filePath), { &encodeRecord, &decodeRecord, &issue_once::settled<Record>, terminalRetentionSeconds, true, DurableLedgerFile::Journal::beside },
          std::move(now), std::move(report), std::move(keptAside), lockWaitMilliseconds)
{
}

QString FileVoiceCommandEffectLedger::defaultFilePath()
{
    return AppFolders::ledgerFilePath(QStringLiteral("Venkal/voice-command-effect-ledger-v2.json"));
}

QByteArray FileVoiceCommandEffectLedger::encodeStore(const Records& records, std::optional<double> unknownBefore)
{
    return LockedFileRecords<Record>::encodeStore(records, &encodeRecord, unknownBefore);
}

JsonResult<FileVoiceCommandEffectLedger::Records> FileVoiceCommandEffectLedger::decodeStore(
    const QByteArray& text, std::optional<double>* unknownBefore)
{
    return LockedFileRecords<Record>::decodeStore(text, &decodeRecord, unknownBefore);
}

VoiceCommandEffectBeginResult FileVoiceCommandEffectLedger::begin(const VoiceCommandEffectKey& key, const QDateTime& requestedAt)
{
    const QString name = key.storageKey();
    const auto answer = m_store.withLockedStore([&](Records& records, double now) {
        return issue_once::begin<VoiceCommandEffectBeginResult>(records, name, key, m_store.predates(requestedAt),
            [&] { return Record { key, State::effectIssued, std::nullopt, now, now }; });
    });
    return answer.value_or(VoiceCommandEffectBeginResult {});
}

bool FileVoiceCommandEffectLedger::markTerminal(VoiceCommandEffectTerminal outcome, const VoiceCommandEffectKey& key)
{
    const QString name = key.storageKey();
    const auto answer = m_store.withLockedStore([&](Records& records, double now) {
        Record* found = issue_once::issued(records, name, key);
        if (found)
            *found = Record { key, State::terminal, outcome, found->createdAt, now };
        return found != nullptr;
    });
    return answer.value_or(false);
}

} // namespace venkal
