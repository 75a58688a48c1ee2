#include "content-actions/ledger/content_action_effect_ledger.h"

#include "content-actions/ledger/content_action_record_coding.h"
#include "app/storage/issue_once_records.h"
#include "app/storage/locked_file_records.h"
#include "app/storage/ordered_json_writer.h"
#include "app/localization/text_characters.h"
#include "platform/system/files/app_folders.h"
#include "platform/system/time/reference_date.h"

#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

using content_action_coding::readUuid;
using content_action_coding::uuidText;

using Ledger = FileContentActionEffectLedger;

JsonResult<double> readSeconds(const QJsonObject& object, const char* key, const QString& path)
{
    return issue_once::readSeconds(object, key, path, issue_once::Seconds::date);
}

JsonResult<QString> requiredText(const QJsonObject& object, const char* key, const QString& path)
{
    return json::readRequired(object, QLatin1String(key), path, json::readString);
}

JsonResult<std::optional<QString>> optionalText(const QJsonObject& object, const char* key, const QString& path)
{
    return json::readOptional(object, QLatin1String(key), path, json::readString);
}

QDateTime dateOf(double seconds)
{
    return dateFromReferenceSeconds(seconds).value_or(QDateTime());
}

JsonResult<ContentActionEffectKey> decodeKey(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    ContentActionEffectKey key;
    VENKAL_JSON_TRY(scope, requiredText(object, "accountScopeDigest", path));
    VENKAL_JSON_TRY(environment, requiredText(object, "environment", path));
    VENKAL_JSON_TRY(runID, json::readRequired(object, QStringLiteral("runID"), path, readUuid));
    VENKAL_JSON_TRY(connector, requiredText(object, "connectorInstanceDigest", path));
    VENKAL_JSON_TRY(destination, requiredText(object, "destinationBindingDigest", path));
    VENKAL_JSON_TRY(fingerprint, requiredText(object, "reviewFingerprint", path));
    return ContentActionEffectKey { scope, environment, runID, connector, destination, fingerprint };
}

OrderedJsonObject encodeKey(const ContentActionEffectKey& key)
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("accountScopeDigest"), key.accountScopeDigest);
    object.insert(QStringLiteral("environment"), key.environment);
    object.insert(QStringLiteral("runID"), uuidText(key.runID));
    object.insert(QStringLiteral("connectorInstanceDigest"), key.connectorInstanceDigest);
    object.insert(QStringLiteral("destinationBindingDigest"), key.destinationBindingDigest);
    object.insert(QStringLiteral("reviewFingerprint"), key.reviewFingerprint);
    return object;
}

JsonResult<ContentActionEffectMetadata> decodeMetadata(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(connectorID, json::readRequired(object, QStringLiteral("connectorID"), path, readUuid));
    VENKAL_JSON_TRY(kind, json::readRequired(object, QStringLiteral("connectorKind"), path, json::readRawValue<VoiceWorkflowConnectorKind>));
    VENKAL_JSON_TRY(updatedAt, readSeconds(object, "connectorUpdatedAt", path));
    VENKAL_JSON_TRY(agentID, json::readOptional(object, QStringLiteral("agentID"), path, readUuid));
    VENKAL_JSON_TRY(startedAt, readSeconds(object, "startedAt", path));
    return ContentActionEffectMetadata { connectorID, kind, dateOf(updatedAt), agentID, dateOf(startedAt) };
}

OrderedJsonObject encodeMetadata(const ContentActionEffectMetadata& metadata)
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("connectorID"), uuidText(metadata.connectorID));
    object.insert(QStringLiteral("connectorKind"), rawValue(metadata.connectorKind));
    object.insert(QStringLiteral("connectorUpdatedAt"), referenceDateSeconds(metadata.connectorUpdatedAt));
    if (metadata.agentID)
        object.insert(QStringLiteral("agentID"), uuidText(*metadata.agentID));
    object.insert(QStringLiteral("startedAt"), referenceDateSeconds(metadata.startedAt));
    return object;
}

JsonResult<Ledger::Record> decodeRecord(const QJsonValue& value, const QString& path)
{
    Ledger::Record record;
    VENKAL_JSON_TRY(object, issue_once::readKeyed(value, path, record, decodeKey));
    VENKAL_JSON_TRY(metadata, json::readRequired(object, QStringLiteral("metadata"), path, decodeMetadata));
    record.metadata = std::move(metadata);
    if (auto state = issue_once::readState(object, path, record); !state)
        return Unexpected { state.error() };
    VENKAL_JSON_TRY(original, optionalText(object, "originalErrorCode", path));
    VENKAL_JSON_TRY(resolution, optionalText(object, "resolutionCode", path));
    record.originalErrorCode = std::move(original);
    record.resolutionCode = std::move(resolution);
    if (auto times = issue_once::readTimes(object, path, record, issue_once::Seconds::date); !times)
        return Unexpected { times.error() };
    return record;
}

std::optional<ContentActionEffectSnapshot> ledgerSnapshot(const Ledger::Record& record)
{
    if (record.state != Ledger::State::terminal || !record.terminal)
        return std::nullopt;
    return ContentActionEffectSnapshot { record.key, record.metadata, *record.terminal, record.originalErrorCode,
        record.resolutionCode, dateOf(record.updatedAt) };
}

bool isPendingUnknown(const Ledger::Record& record)
{
    return record.state == Ledger::State::terminal && record.terminal == ContentActionEffectTerminal::unknown;
}

void sortByStart(QList<ContentActionEffectSnapshot>& snapshots)
{
    std::stable_sort(snapshots.begin(), snapshots.end(), [](const auto& a, const auto& b) {
        return a.metadata.startedAt < b.metadata.startedAt;
    });
}

} // namespace

std::optional<QString> FileContentActionEffectLedger::normalizedErrorCode(const std::optional<QString>& code)
{
    const QString text = code ? code->trimmed() : QString();
    if (text.isEmpty())
        return std::nullopt;
    return TextCharacters::prefix(text, errorCodeLimit);
}

// --- Store --------------------------------------------------------------------------------------

namespace {

OrderedJsonObject encodeRecord(const Ledger::Record& record)
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("key"), encodeKey(record.key));
    object.insert(QStringLiteral("metadata"), encodeMetadata(record.metadata));
    issue_once::encodeState(object, record);
    if (record.originalErrorCode)
        object.insert(QStringLiteral("originalErrorCode"), *record.originalErrorCode);
    if (record.resolutionCode)
        object.insert(QStringLiteral("resolutionCode"), *record.resolutionCode);
    issue_once::encodeTimes(object, record);
    return object;
}

} // namespace

QByteArray FileContentActionEffectLedger::encodeStore(const Records& records, std::optional<double> unknownBefore)
{
    return LockedFileRecords<Record>::encodeStore(records, &encodeRecord, unknownBefore);
}

JsonResult<FileContentActionEffectLedger::Records> FileContentActionEffectLedger::decodeStore(
    const QByteArray& text, std::optional<double>* unknownBefore)
{
    return LockedFileRecords<Record>::decodeStore(text, &decodeRecord, unknownBefore);
}

JsonResult<FileContentActionEffectLedger::Records> FileContentActionEffectLedger::decodeLedger(
    const QByteArray& text, const QByteArray& journal)
{
    return LockedFileRecords<Record>::decodeStore(text, journal, &decodeRecord);
}

// --- Ledger -------------------------------------------------------------------------------------

QString FileContentActionEffectLedger::defaultFilePath()
{
    return AppFolders::ledgerFilePath(QStringLiteral("Venkal/content-action-effect-ledger-v1.json"));
}

// Every failure costs the call only: the next one tries the folder, the lock and the file again,
// so a ledger that reads again (the user mended it, the other copy let go) is used.
FileContentActionEffectLedger::FileContentActionEffectLedger(QString filePath, std::function<QDateTime()> now,
    UnavailableReport report, int lockWaitMilliseconds, DurableLedgerFile::KeptAsideReport keptAside)
    : m_store(std::move(filePath), { &encodeRecord, &decodeRecord, &issue_once::settled<Record>, terminalRetentionSeconds, false, DurableLedgerFile::Journal::beside },
          std::move(now), std::move(report), std::move(keptAside), lockWaitMilliseconds)
{
}

ContentActionEffectBeginResult FileContentActionEffectLedger::begin(
    const ContentActionEffectKey& key, const ContentActionEffectMetadata& metadata)
{
    const QString name = key.storageKey();
    const auto answer = m_store.withLockedStore([&](Records& records, double now) {
        return issue_once::begin<ContentActionEffectBeginResult>(records, name, key, m_store.predates(metadata.startedAt), [&] {
            return Record { key, metadata, State::effectIssued, std::nullopt, std::nullopt, std::nullopt, now, now };
        });
    });
    return answer.value_or(ContentActionEffectBeginResult {});
}

ContentActionEffectLookup FileContentActionEffectLedger::lookup(const ContentActionEffectKey& key)
{
    using Kind = ContentActionEffectLookupKind;
    const QString name = key.storageKey();
    const auto answer = m_store.withLockedStore([&](Records& records, double) {
        return issue_once::answerOf<ContentActionEffectLookup>(issue_once::find(records, name), key, Kind::missing, Kind::issued);
    });
    return answer.value_or(ContentActionEffectLookup {});
}

bool FileContentActionEffectLedger::markTerminal(
    ContentActionEffectTerminal outcome, const std::optional<QString>& originalErrorCode, const ContentActionEffectKey& key)
{
    const QString name = key.storageKey();
    const std::optional<QString> code = normalizedErrorCode(originalErrorCode);
    const auto answer = m_store.withLockedStore([&](Records& records, double now) {
        Record* found = issue_once::issued(records, name, key);
        if (!found)
            return false;
        found->state = State::terminal;
        found->terminal = outcome;
        found->originalErrorCode = code;
        found->updatedAt = now;
        return true;
    });
    return answer.value_or(false);
}

QList<ContentActionEffectSnapshot> FileContentActionEffectLedger::reconcileInterrupted(
    const std::optional<QString>& accountScope, const QString& errorCode)
{
    const QString scope = ContentActionEffectKey::digest(ContentActionEffectKey::normalizedAccountScope(accountScope));
    const std::optional<QString> code = normalizedErrorCode(errorCode);
    const auto answer = m_store.withLockedStore([&](Records& records, double now) {
        QList<ContentActionEffectSnapshot> reconciled;
        // A QMap iterates in ascending key order, which the stable sort keeps for equal starts.
        for (Record& record : records) {
            if (record.key.accountScopeDigest != scope || record.state != State::effectIssued)
                continue;
            record.state = State::terminal;
            record.terminal = ContentActionEffectTerminal::unknown;
            record.originalErrorCode = code;
            record.updatedAt = now;
            reconciled.append(*ledgerSnapshot(record));
        }
        sortByStart(reconciled);
        return reconciled;
    });
    return answer.value_or(QList<ContentActionEffectSnapshot> {});
}

QList<ContentActionEffectSnapshot> FileContentActionEffectLedger::pendingUnknown(const std::optional<QString>& accountScope)
{
    const QString scope = ContentActionEffectKey::digest(ContentActionEffectKey::normalizedAccountScope(accountScope));
    const auto answer = m_store.withLockedStore([&](Records& records, double) {
        QList<ContentActionEffectSnapshot> pending;
        for (const Record& record : std::as_const(records)) {
            if (record.key.accountScopeDigest == scope && isPendingUnknown(record))
                pending.append(*ledgerSnapshot(record));
        }
        sortByStart(pending);
        return pending;
    });
    return answer.value_or(QList<ContentActionEffectSnapshot> {});
}

bool FileContentActionEffectLedger::resolveUnknown(const QUuid& runID, const std::optional<QString>& accountScope, bool wasCreated)
{
    const QString scope = ContentActionEffectKey::digest(ContentActionEffectKey::normalizedAccountScope(accountScope));
    const auto answer = m_store.withLockedStore([&](Records& records, double now) {
        for (Record& record : records) {
            if (record.key.runID != runID || record.key.accountScopeDigest != scope || !isPendingUnknown(record))
                continue;
            record.terminal = wasCreated ? ContentActionEffectTerminal::created : ContentActionEffectTerminal::notCreated;
            record.resolutionCode = wasCreated ? QStringLiteral("user_confirmed_created") : QStringLiteral("user_confirmed_not_created");
            record.updatedAt = now;
            return true;
        }
        return false;
    });
    return answer.value_or(false);
}

bool FileContentActionEffectLedger::importLegacyUnknown(
    const ContentActionEffectKey& key, const ContentActionEffectMetadata& metadata, const QString& originalErrorCode)
{
    const QString name = key.storageKey();
    const std::optional<QString> code = normalizedErrorCode(originalErrorCode);
    const auto answer = m_store.withLockedStore([&](Records& records, double now) {
        if (records.contains(name))
            return true;
        records.insert(name, Record { key, metadata, State::terminal, ContentActionEffectTerminal::unknown, code,
                                 QStringLiteral("legacy_marker_imported"), referenceDateSeconds(metadata.startedAt), now });
        return true;
    });
    return answer.value_or(false);
}

} // namespace venkal
