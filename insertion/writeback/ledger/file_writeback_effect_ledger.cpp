#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"

#include "platform/system/files/app_folders.h"
#include "platform/system/files/bounded_file_lock.h"
#include "platform/system/tasks/thread_name.h"

#include <QFuture>
#include <QJsonDocument>
#include <QLocale>
#include <QLoggingCategory>
#include <QPromise>

#include <algorithm>
#include <cmath>
#include <utility>

Q_LOGGING_CATEGORY(lcWritebackLedger, "venkal.writeback.ledger")

namespace venkal {

namespace {

const QDateTime ledgerReferenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

double ledgerSecondsOf(const QDateTime& date)
{
    return double(ledgerReferenceDate.msecsTo(date)) / 1000.0;
}

QString ledgerFileName()
{
    return QStringLiteral("writeback-effect-ledger-v1.json");
}

WritebackDecoded<double> ledgerReadDate(const QJsonObject& object, const QString& key)
{
    auto value = writeback_json::required(object, key);
    if (!value)
        return Unexpected { value.error() };
    if (!value->isDouble() || !std::isfinite(value->toDouble()))
        return Unexpected { writeback_json::typeMismatch(key, "a number") };
    return value->toDouble();
}

// A JSON string literal of any text.
void ledgerAppendString(QByteArray& text, const QString& value)
{
    // Keys, identifiers and raw values need no escapes: straight into the text.
    const bool plain = std::all_of(value.cbegin(), value.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && u != u'"' && u != u'\\';
    });
    if (plain) {
        text += '"';
        text += value.toUtf8();
        text += '"';
        return;
    }
    QString escaped;
    escaped.reserve(value.size() + 2);
    escaped += QLatin1Char('"');
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            escaped += QLatin1Char('\\');
            escaped += c;
        } else if (u < 0x20) {
            escaped += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        } else {
            escaped += c;
        }
    }
    escaped += QLatin1Char('"');
    text += escaped.toUtf8();
}

} // namespace

// --- Stored outcome -------------------------------------------------------------------------

PersistedDeliveryOutcome PersistedDeliveryOutcome::from(const DeliveryOutcome& outcome)
{
    switch (outcome.kind) {
    case DeliveryOutcome::Kind::insertedStrong:
        return { Kind::insertedStrong, {}, false };
    case DeliveryOutcome::Kind::insertedSoft:
        return { Kind::insertedSoft, {}, false };
    case DeliveryOutcome::Kind::writeUnverified:
        return { Kind::writeUnverified, {}, false };
    case DeliveryOutcome::Kind::manualCopyReady:
        return { Kind::manualCopyReady, outcome.reason, false };
    case DeliveryOutcome::Kind::outcomeUnknown:
        return { Kind::outcomeUnknown, {}, false };
    case DeliveryOutcome::Kind::canceledIgnored:
        return { Kind::canceledIgnored, {}, false };
    }
    return { Kind::outcomeUnknown, {}, false };
}

DeliveryOutcome PersistedDeliveryOutcome::deliveryOutcome() const
{
    switch (kind) {
    case Kind::insertedStrong:
        return DeliveryOutcome::insertedStrong();
    case Kind::insertedSoft:
        return DeliveryOutcome::insertedSoft(QStringLiteral("durable_replay"));
    case Kind::writeUnverified:
    case Kind::copiedAfterUnconfirmedWrite:
    case Kind::copyFailedAfterWrite:
        return DeliveryOutcome::writeUnverified();
    case Kind::copiedBeforeWrite:
        return DeliveryOutcome::manualCopyReady(rejection);
    case Kind::manualCopyReady:
        return writeIssued ? DeliveryOutcome::writeUnverified() : DeliveryOutcome::manualCopyReady(rejection);
    case Kind::outcomeUnknown:
        return DeliveryOutcome::outcomeUnknown();
    case Kind::copyFailedBeforeWrite:
        return DeliveryOutcome::manualCopyReady();
    case Kind::canceledIgnored:
        return DeliveryOutcome::canceledIgnored();
    }
    return DeliveryOutcome::outcomeUnknown();
}

QJsonObject PersistedDeliveryOutcome::toJson() const
{
    QJsonObject fields;
    if (kind == Kind::copiedBeforeWrite && rejection)
        fields.insert(QStringLiteral("_0"), writebackRawValue(*rejection));
    if (kind == Kind::manualCopyReady) {
        fields.insert(QStringLiteral("writeIssued"), writeIssued);
        if (rejection)
            fields.insert(QStringLiteral("reason"), writebackRawValue(*rejection));
    }
    return { { writebackRawValue(kind), fields } };
}

WritebackDecoded<PersistedDeliveryOutcome> PersistedDeliveryOutcome::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected { writeback_json::typeMismatch(QStringLiteral("terminalOutcome"), "an object") };
    const QJsonObject object = value.toObject();
    std::optional<Kind> found;
    int recognised = 0;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (const auto kind = writebackFromRawValue<Kind>(it.key())) {
            found = kind;
            ++recognised;
        }
    }
    if (recognised != 1)
        return Unexpected { WritebackDecodingError { QStringLiteral("Invalid number of keys found, expected one.") } };
    const QString name = writebackRawValue(*found);
    const QJsonValue inner = object.value(name);
    if (!inner.isObject())
        return Unexpected { writeback_json::typeMismatch(name, "an object") };
    const QJsonObject fields = inner.toObject();
    PersistedDeliveryOutcome outcome { *found, {}, false };
    if (*found == Kind::copiedBeforeWrite) {
        auto raw = writeback_json::required(fields, QStringLiteral("_0"));
        if (!raw)
            return Unexpected { raw.error() };
        auto rejection = writeback_json::readRawValue<DeliveryTargetRejection>(*raw, QStringLiteral("_0"));
        if (!rejection)
            return Unexpected { rejection.error() };
        outcome.rejection = *rejection;
    } else if (*found == Kind::manualCopyReady) {
        auto issued = writeback_json::required(fields, QStringLiteral("writeIssued"));
        if (!issued)
            return Unexpected { issued.error() };
        auto flag = writeback_json::readBool(*issued, QStringLiteral("writeIssued"));
        if (!flag)
            return Unexpected { flag.error() };
        outcome.writeIssued = *flag;
        const QJsonValue reason = fields.value(QStringLiteral("reason"));
        if (!reason.isUndefined() && !reason.isNull()) {
            auto rejection = writeback_json::readRawValue<DeliveryTargetRejection>(reason, QStringLiteral("reason"));
            if (!rejection)
                return Unexpected { rejection.error() };
            outcome.rejection = *rejection;
        }
    }
    return outcome;
}

// --- File and store ----------------------------------------------------------------------------

QString FileWritebackEffectLedger::defaultFilePath()
{
    return AppFolders::ledgerFilePath(QStringLiteral("Venkal/") + ledgerFileName());
}

FileWritebackEffectLedger::FileWritebackEffectLedger(
    QString filePath, std::function<QDateTime()> now, UnavailableReport report, KeptAsideReport keptAside)
    : m_file(std::move(filePath), DurableLedgerFile::Journal::none, std::move(keptAside))
    , m_now(now ? std::move(now) : std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); }))
    , m_report(std::move(report))
{
    // One worker: start records are written in the order they were asked for.
    m_worker.setMaxThreadCount(1);
    // Its thread says whose it is: Qt names a pool's threads after the pool.
    nameQtThreads(m_worker, "writeback-ledger");
    // The start-up load prunes expired records; its failure changes nothing (every operation
    // reloads the file).
    withLockedStore([](Records&, double) { return true; });
}

QByteArray FileWritebackEffectLedger::encodeStore(const Records& records, std::optional<double> unknownBefore)
{
    // Written as text in one pass: building one large JSON object member by member costs time
    // that grows with the square of the record count.
    QByteArray text;
    text.reserve(64 + records.size() * 260);
    text += "{\"schemaVersion\":1,\"records\":{";
    // The few distinct outcomes recur across the records: each is serialised once per store.
    std::vector<std::pair<PersistedDeliveryOutcome, QByteArray>> outcomeTexts;
    const auto outcomeText = [&outcomeTexts](const PersistedDeliveryOutcome& outcome) -> const QByteArray& {
        for (const auto& [known, encoded] : outcomeTexts) {
            if (known == outcome)
                return encoded;
        }
        outcomeTexts.emplace_back(outcome, QJsonDocument(outcome.toJson()).toJson(QJsonDocument::Compact));
        return outcomeTexts.back().second;
    };
    bool first = true;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (!first)
            text += ',';
        first = false;
        ledgerAppendString(text, it.key());
        text += ":{\"key\":{\"sessionID\":";
        ledgerAppendString(text, writebackUuidText(it->key.sessionID));
        text += ",\"generation\":";
        text += QByteArray::number(it->key.generation);
        text += "},\"state\":";
        text += it->terminal ? "\"terminal\"" : "\"effect_started\"";
        if (it->terminalOutcome) {
            text += ",\"terminalOutcome\":";
            text += outcomeText(*it->terminalOutcome);
        }
        text += ",\"createdAt\":";
        text += QByteArray::number(it->createdAt, 'g', QLocale::FloatingPointShortest);
        text += ",\"updatedAt\":";
        text += QByteArray::number(it->updatedAt, 'g', QLocale::FloatingPointShortest);
        if (it->keptRecord) {
            text += ",\"keptRecord\":";
            text += QJsonDocument(*it->keptRecord).toJson(QJsonDocument::Compact);
        }
        text += '}';
    }
    text += '}';
    if (unknownBefore) {
        text += ",\"unknownBefore\":";
        text += QByteArray::number(*unknownBefore, 'g', QLocale::FloatingPointShortest);
    }
    text += '}';
    return text;
}

WritebackDecoded<FileWritebackEffectLedger::Records> FileWritebackEffectLedger::decodeStore(
    const QByteArray& text, std::optional<double>* unknownBefore)
{
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return Unexpected { WritebackDecodingError { QStringLiteral("The data couldn't be read because it isn't in the correct format.") } };
    const QJsonObject store = document.object();
    auto version = writeback_json::required(store, QStringLiteral("schemaVersion"));
    if (!version)
        return Unexpected { version.error() };
    auto versionNumber = writeback_json::readInt64(*version, QStringLiteral("schemaVersion"));
    if (!versionNumber)
        return Unexpected { versionNumber.error() };
    if (*versionNumber != 1)
        return Unexpected { WritebackDecodingError { QStringLiteral("The file has an unsupported schema version.") } };
    auto recordsValue = writeback_json::required(store, QStringLiteral("records"));
    if (!recordsValue)
        return Unexpected { recordsValue.error() };
    if (!recordsValue->isObject())
        return Unexpected { writeback_json::typeMismatch(QStringLiteral("records"), "an object") };
    std::optional<double> floor;
    if (const QJsonValue value = store.value(QStringLiteral("unknownBefore")); !value.isUndefined() && !value.isNull()) {
        auto date = ledgerReadDate(store, QStringLiteral("unknownBefore"));
        if (!date)
            return Unexpected { date.error() };
        floor = *date;
    }
    const QJsonObject recordObjects = recordsValue->toObject();
    Records records;
    for (auto it = recordObjects.begin(); it != recordObjects.end(); ++it) {
        if (!it.value().isObject())
            return Unexpected { writeback_json::typeMismatch(it.key(), "an object") };
        const QJsonObject object = it.value().toObject();
        Record record;
        auto keyValue = writeback_json::required(object, QStringLiteral("key"));
        if (!keyValue)
            return Unexpected { keyValue.error() };
        auto key = WritebackEffectKey::fromJson(*keyValue);
        if (!key)
            return Unexpected { key.error() };
        record.key = *key;
        auto stateValue = writeback_json::required(object, QStringLiteral("state"));
        if (!stateValue)
            return Unexpected { stateValue.error() };
        auto state = writeback_json::readString(*stateValue, QStringLiteral("state"));
        if (!state)
            return Unexpected { state.error() };
        if (*state == QLatin1String("terminal"))
            record.terminal = true;
        else if (*state != QLatin1String("effect_started"))
            return Unexpected { WritebackDecodingError { QStringLiteral("Cannot initialize State from invalid String value") } };
        const QJsonValue outcome = object.value(QStringLiteral("terminalOutcome"));
        if (!outcome.isUndefined() && !outcome.isNull()) {
            auto persisted = PersistedDeliveryOutcome::fromJson(outcome);
            if (!persisted)
                return Unexpected { persisted.error() };
            record.terminalOutcome = *persisted;
        }
        auto created = ledgerReadDate(object, QStringLiteral("createdAt"));
        if (!created)
            return Unexpected { created.error() };
        auto updated = ledgerReadDate(object, QStringLiteral("updatedAt"));
        if (!updated)
            return Unexpected { updated.error() };
        record.createdAt = *created;
        record.updatedAt = *updated;
        if (const QJsonValue kept = object.value(QStringLiteral("keptRecord")); !kept.isUndefined() && !kept.isNull()) {
            if (!kept.isObject())
                return Unexpected { writeback_json::typeMismatch(QStringLiteral("keptRecord"), "an object") };
            record.keptRecord = kept.toObject();
        }
        records.insert(it.key(), record);
    }
    if (unknownBefore)
        *unknownBefore = floor;
    return records;
}

void FileWritebackEffectLedger::reportUnavailable(const QString& cause)
{
    // The report reaches the hub's error center, which lives on the ledger's thread.
    if (QThread::currentThread() != m_home) {
        const std::lock_guard guard(m_workerReportsLock);
        m_workerReports.append(cause);
        return;
    }
    if (m_reportedCauses.contains(cause))
        return;
    m_reportedCauses.insert(cause);
    qCWarning(lcWritebackLedger).noquote() << "writeback effect ledger unavailable:" << cause << "file" << m_file.filePath();
    if (m_report)
        m_report(cause, m_file.filePath());
}

void FileWritebackEffectLedger::deliverWorkerReports()
{
    QStringList causes;
    {
        const std::lock_guard guard(m_workerReportsLock);
        causes.swap(m_workerReports);
    }
    for (const QString& cause : std::as_const(causes))
        reportUnavailable(cause);
}

template <class Body>
auto FileWritebackEffectLedger::withLockedStore(Body body) -> std::optional<decltype(body(std::declval<Records&>(), 0.0))>
{
    if (QThread::currentThread() == m_home)
        deliverWorkerReports();
    const std::lock_guard cycle(m_cycle);
    auto lock = m_file.lock(lockWaitMilliseconds);
    if (!lock) {
        reportUnavailable(lock.error().cause);
        return std::nullopt;
    }

    Records loaded;
    std::optional<double> loadedFloor = m_unknownBefore;
    bool keptAside = false;
    double keptFloor = 0;
    const std::optional<OwnedFiles::FileIdentity> standing = OwnedFiles::identify(m_file.filePath());
    if (standing && m_knownFile && *m_knownFile == *standing) {
        // Unchanged since this ledger's last cycle: every writer replaces the file, so a change
        // by anyone shows another inode or change time.
        loaded = m_records;
    } else {
        m_knownFile.reset();
        // A symlink or anything but a plain file in its place is never followed or replaced.
        auto read = m_file.readStore();
        if (!read) {
            reportUnavailable(read.error().cause);
            return std::nullopt;
        }
        const OwnedFiles::Document& document = *read;
        if (document.state == OwnedFiles::DocumentState::absent) {
            m_records.clear();
            m_unknownBefore.reset();
            loadedFloor.reset();
        } else if (auto decoded = decodeStore(document.bytes, &loadedFloor)) {
            loaded = *decoded;
            // What the file holds now, whatever this cycle's write does.
            m_records = loaded;
            m_unknownBefore = loadedFloor;
            m_knownFile = document.identity;
        } else {
            // Left as it is, a damaged file would refuse every later delivery for good. Its
            // bytes are kept, and a new ledger starts now: it knows nothing of what came before.
            const QString cause = QStringLiteral("the file cannot be decoded: ") + decoded.error().description;
            auto kept = m_file.keepAside(cause, document, {}, m_now());
            if (!kept) {
                reportUnavailable(kept.error().cause);
                return std::nullopt;
            }
            keptAside = true;
            keptFloor = ledgerSecondsOf(*kept);
            m_records.clear();
            m_unknownBefore.reset();
            loadedFloor.reset();
        }
    }

    Records records = loaded;
    const double now = ledgerSecondsOf(m_now());
    std::optional<double> floor = loadedFloor;
    if (keptAside)
        floor = keptFloor;
    // Only finished attempts expire: a started effect keeps its protection until it ends.
    // Looked for without touching the map first: a cycle that prunes and changes nothing
    // copies no records and compares them in constant time.
    const auto expired = [now](const Record& record) { return record.terminal && record.updatedAt < now - terminalRetentionSeconds; };
    if (std::any_of(records.cbegin(), records.cend(), expired)) {
        for (auto it = records.begin(); it != records.end();) {
            if (expired(*it))
                it = records.erase(it);
            else
                ++it;
        }
    }
    // The body reads the floor of this cycle's store.
    m_unknownBefore = floor;
    auto result = body(records, now);
    if (records != loaded || floor != loadedFloor) {
        if (auto written = m_file.writeStore(encodeStore(records, floor)); !written) {
            m_unknownBefore = loadedFloor;
            reportUnavailable(QStringLiteral("the file cannot be written"));
            return std::nullopt;
        }
        m_knownFile = OwnedFiles::identify(m_file.filePath());
    }
    m_records = records;
    if (keptAside)
        m_file.reportKeptAside();
    return result;
}

bool FileWritebackEffectLedger::predatesRecords(const WritebackEffectFacts& facts) const
{
    return m_unknownBefore && (!facts.requestedAt.isValid() || ledgerSecondsOf(facts.requestedAt) < *m_unknownBefore);
}

WritebackEffectLedgerLookup FileWritebackEffectLedger::lookup(const WritebackEffectKey& key, const WritebackEffectFacts& facts)
{
    const QString text = key.ledgerText();
    const auto answer = withLockedStore([&](Records& records, double) {
        const auto found = records.constFind(text);
        if (found == records.constEnd() && predatesRecords(facts))
            return WritebackEffectLedgerLookup { WritebackEffectLedgerLookup::Kind::effectStarted, {} };
        if (found == records.constEnd())
            return WritebackEffectLedgerLookup { WritebackEffectLedgerLookup::Kind::absent, {} };
        if (found->terminal) {
            if (!found->terminalOutcome)
                return WritebackEffectLedgerLookup { WritebackEffectLedgerLookup::Kind::unavailable, {} };
            return WritebackEffectLedgerLookup { WritebackEffectLedgerLookup::Kind::terminal, found->terminalOutcome->deliveryOutcome() };
        }
        return WritebackEffectLedgerLookup { WritebackEffectLedgerLookup::Kind::effectStarted, {} };
    });
    if (answer && answer->kind == WritebackEffectLedgerLookup::Kind::unavailable)
        reportUnavailable(QStringLiteral("a terminal record carries no outcome"));
    return answer.value_or(WritebackEffectLedgerLookup { WritebackEffectLedgerLookup::Kind::unavailable, {} });
}

WritebackEffectStartResult FileWritebackEffectLedger::beginEffect(const WritebackEffectKey& key, const WritebackEffectFacts& facts)
{
    const QString text = key.ledgerText();
    const auto answer = withLockedStore([&](Records& records, double now) {
        const auto found = records.constFind(text);
        if (found != records.constEnd()) {
            if (found->terminal && found->terminalOutcome)
                return WritebackEffectStartResult { WritebackEffectStartResult::Kind::alreadyTerminal, found->terminalOutcome->deliveryOutcome() };
            if (found->terminal)
                return WritebackEffectStartResult { WritebackEffectStartResult::Kind::unavailable, {} };
            return WritebackEffectStartResult { WritebackEffectStartResult::Kind::alreadyStarted, {} };
        }
        // The damaged ledger may have recorded it: as if started, so it is never written again.
        if (predatesRecords(facts))
            return WritebackEffectStartResult { WritebackEffectStartResult::Kind::alreadyStarted, {} };
        records.insert(text, Record { key, false, std::nullopt, now, now,
                                 facts.keptRecord.isEmpty() ? std::nullopt : std::optional(facts.keptRecord) });
        return WritebackEffectStartResult { WritebackEffectStartResult::Kind::started, {} };
    });
    if (answer && answer->kind == WritebackEffectStartResult::Kind::unavailable)
        reportUnavailable(QStringLiteral("a terminal record carries no outcome"));
    return answer.value_or(WritebackEffectStartResult { WritebackEffectStartResult::Kind::unavailable, {} });
}

QFuture<WritebackEffectStartResult> FileWritebackEffectLedger::beginEffectDurably(
    const WritebackEffectKey& key, const WritebackEffectFacts& facts)
{
    // The cycle's sync waits on the disk, tens of milliseconds when other work keeps it busy;
    // on the worker, the caller's thread goes on meanwhile.
    auto promise = std::make_shared<QPromise<WritebackEffectStartResult>>();
    QFuture<WritebackEffectStartResult> durable = promise->future();
    promise->start();
    m_worker.start([this, promise, key, facts] {
        promise->addResult(beginEffect(key, facts));
        promise->finish();
    });
    return durable;
}

int FileWritebackEffectLedger::settleEffectsOfEarlierRuns(const QDateTime& runStartedAt)
{
    const double before = ledgerSecondsOf(runStartedAt);
    const PersistedDeliveryOutcome unknown = PersistedDeliveryOutcome::from(DeliveryOutcome::outcomeUnknown());
    const auto settled = withLockedStore([&](Records& records, double now) {
        QStringList keys;
        for (auto it = records.begin(); it != records.end(); ++it) {
            if (it->terminal || it->createdAt >= before)
                continue;
            it->terminal = true;
            it->terminalOutcome = unknown;
            it->updatedAt = now;
            keys.append(it.key());
        }
        return keys;
    });
    if (!settled)
        return 0;
    for (const QString& key : *settled)
        qCWarning(lcWritebackLedger).noquote()
            << "a writeback effect of an earlier run never recorded its outcome; recorded as unknown:" << key;
    return int(settled->size());
}

std::optional<QList<FileWritebackEffectLedger::UnclaimedEffect>> FileWritebackEffectLedger::readUnclaimedEffects(
    const QDateTime& before)
{
    const double limit = ledgerSecondsOf(before);
    return withLockedStore([&](Records& records, double) {
        QList<UnclaimedEffect> effects;
        for (const Record& record : std::as_const(records)) {
            if (!record.keptRecord || record.createdAt >= limit)
                continue;
            std::optional<DeliveryOutcome> outcome;
            if (record.terminal) {
                // A terminal record without an outcome tells nothing of the write: as if unknown.
                outcome = record.terminalOutcome ? record.terminalOutcome->deliveryOutcome() : DeliveryOutcome::outcomeUnknown();
                if (outcome->kind == DeliveryOutcome::Kind::canceledIgnored)
                    continue;
            }
            effects.append({ record.key, outcome, *record.keptRecord, record.createdAt });
        }
        std::stable_sort(effects.begin(), effects.end(),
            [](const UnclaimedEffect& a, const UnclaimedEffect& b) { return a.createdAt < b.createdAt; });
        return effects;
    });
}

bool FileWritebackEffectLedger::claimEffects(const QUuid& sessionID)
{
    const auto claimed = withLockedStore([&](Records& records, double) {
        const auto kept = [&](const Record& record) { return record.key.sessionID == sessionID && record.keptRecord; };
        // Looked for first: most claims find nothing, and then the records are not copied.
        if (std::none_of(records.cbegin(), records.cend(), kept))
            return true;
        for (auto it = records.begin(); it != records.end(); ++it) {
            if (kept(*it))
                it->keptRecord.reset();
        }
        return true;
    });
    return claimed.value_or(false);
}

std::optional<bool> FileWritebackEffectLedger::keepsRecordOf(const QUuid& sessionID)
{
    // Nothing changes, so the cycle writes nothing: what it answers is the file's.
    return withLockedStore([&](Records& records, double) {
        return std::any_of(records.cbegin(), records.cend(),
            [&](const Record& record) { return record.key.sessionID == sessionID && record.keptRecord; });
    });
}

bool FileWritebackEffectLedger::markTerminal(const DeliveryOutcome& outcome, const WritebackEffectKey& key)
{
    const QString text = key.ledgerText();
    const auto answer = withLockedStore([&](Records& records, double now) {
        const auto found = records.constFind(text);
        const double created = found != records.constEnd() ? found->createdAt : now;
        std::optional<QJsonObject> kept = found != records.constEnd() ? found->keptRecord : std::nullopt;
        records.insert(text, Record { key, true, PersistedDeliveryOutcome::from(outcome), created, now, std::move(kept) });
        return true;
    });
    return answer.value_or(false);
}

} // namespace venkal
