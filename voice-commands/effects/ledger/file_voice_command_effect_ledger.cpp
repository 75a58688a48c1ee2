#include "voice-commands/effects/ledger/file_voice_command_effect_ledger.h"

#include "app/storage/locked_file_records.h"
#include "app/storage/ordered_json_writer.h"
#include "platform/system/app_folders.h"
#include "platform/system/reference_date.h"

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

JsonResult<double> readSeconds(const QJsonObject& object, const char* key, const QString& path)
{
    VENKAL_JSON_TRY(seconds, json::readRequired(object, QLatin1String(key), path, json::readDouble));
    if (!std::isfinite(seconds))
        return Unexpected { json::dataCorrupted(json::joinPath(path, QLatin1String(key)), QStringLiteral("not a finite number")) };
    return seconds;
}

JsonResult<FileVoiceCommandEffectLedger::Record> decodeRecord(const QJsonValue& value, const QString& path)
{
    using Ledger = FileVoiceCommandEffectLedger;
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    Ledger::Record record;
    VENKAL_JSON_TRY(key, json::readRequired(object, QStringLiteral("key"), path, decodeKey));
    record.key = std::move(key);
    VENKAL_JSON_TRY(state, json::readRequired(object, QStringLiteral("state"), path, json::readString));
    if (state == QLatin1String("effect_issued"))
        record.state = Ledger::State::effectIssued;
    else if (state == QLatin1String("terminal"))
        record.state = Ledger::State::terminal;
    else
        return Unexpected { json::dataCorrupted(json::joinPath(path, QStringLiteral("state")), QStringLiteral("unknown state")) };
    VENKAL_JSON_TRY(terminal, json::readOptional(object, QStringLiteral("terminal"), path, json::readRawValue<VoiceCommandEffectTerminal>));
    record.terminal = terminal;
    VENKAL_JSON_TRY(createdAt, readSeconds(object, "createdAt", path));
    VENKAL_JSON_TRY(updatedAt, readSeconds(object, "updatedAt", path));
    record.createdAt = createdAt;
    record.updatedAt = updatedAt;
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
    using State = FileVoiceCommandEffectLedger::State;
    OrderedJsonObject object;
    object.insert(QStringLiteral("key"), encodeKey(record.key));
    object.insert(QStringLiteral("state"), record.state == State::terminal ? QStringLiteral("terminal") : QStringLiteral("effect_issued"));
    if (record.terminal)
        object.insert(QStringLiteral("terminal"), rawValue(*record.terminal));
    object.insert(QStringLiteral("createdAt"), record.createdAt);
    object.insert(QStringLiteral("updatedAt"), record.updatedAt);
    return object;
}

bool isSettled(const FileVoiceCommandEffectLedger::Record& record)
{
    return record.state != FileVoiceCommandEffectLedger::State::effectIssued;
}

} // namespace

QByteArray FileVoiceCommandEffectLedger::encodeStore(const Records& records, std::optional<double> unknownBefore)
{
    return LockedFileRecords<Record>::encodeStore(records, &encodeRecord, unknownBefore);
}

JsonResult<FileVoiceCommandEffectLedger::Records> FileVoiceCommandEffectLedger::decodeStore(
    const QByteArray& text, std::optional<double>* unknownBefore)
{
    return LockedFileRecords<Record>::decodeStore(text, &decodeRecord, unknownBefore);
}

// --- Ledger -------------------------------------------------------------------------------------

QString FileVoiceCommandEffectLedger::defaultFilePath()
{
    return AppFolders::ledgerFilePath(QStringLiteral("Venkal/voice-command-effect-ledger-v2.json"));
}

FileVoiceCommandEffectLedger::FileVoiceCommandEffectLedger(QString filePath, std::function<QDateTime()> now,
    UnavailableReport report, int lockWaitMilliseconds, DurableLedgerFile::KeptAsideReport keptAside)
    : m_store(std::move(filePath), { &encodeRecord, &decodeRecord, &isSettled, terminalRetentionSeconds, true, DurableLedgerFile::Journal::beside },
          std::move(now), std::move(report), std::move(keptAside), lockWaitMilliseconds)
{
}

VoiceCommandEffectBeginResult FileVoiceCommandEffectLedger::begin(const VoiceCommandEffectKey& key, const QDateTime& requestedAt)
{
    using Kind = VoiceCommandEffectBeginResult::Kind;
    const QString name = key.storageKey();
    const auto answer = m_store.withLockedStore([&](Records& records, double now) -> VoiceCommandEffectBeginResult {
        const auto found = records.constFind(name);
        // A damaged ledger this one replaced may have issued it: never written again.
        if (found == records.constEnd() && m_store.predates(requestedAt))
            return { Kind::alreadyIssued, std::nullopt };
        if (found == records.constEnd()) {
            records.insert(name, Record { key, State::effectIssued, std::nullopt, now, now });
            return { Kind::issued, std::nullopt };
        }
        // Another key whose fields join to the same name: this ledger cannot tell them apart.
        if (found->key != key)
            return { Kind::unavailable, std::nullopt };
        if (found->state == State::effectIssued)
            return { Kind::alreadyIssued, std::nullopt };
        if (!found->terminal)
            return { Kind::unavailable, std::nullopt };
        return { Kind::terminal, found->terminal };
    });
    return answer.value_or(VoiceCommandEffectBeginResult { Kind::unavailable, std::nullopt });
}

bool FileVoiceCommandEffectLedger::markTerminal(VoiceCommandEffectTerminal outcome, const VoiceCommandEffectKey& key)
{
    const QString name = key.storageKey();
    const auto answer = m_store.withLockedStore([&](Records& records, double now) {
        const auto found = records.find(name);
        if (found == records.end() || found->key != key || found->state != State::effectIssued)
            return false;
        *found = Record { key, State::terminal, outcome, found->createdAt, now };
        return true;
    });
    return answer.value_or(false);
}

} // namespace venkal
