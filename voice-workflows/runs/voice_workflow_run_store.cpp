#include "voice-workflows/runs/voice_workflow_run_store.h"

#include "app/storage/json_member_text.h"
#include "app/storage/unreadable_data_quarantine.h"
#include "platform/system/files/user_defaults.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcRuns, "venkal.voiceWorkflow.runs")

// The text of each element of a JSON array, in order, as stored: an unchanged entry is written
// back as it was read instead of being encoded again (most of the cost of a launch's first
// write). None when the text is not one array of objects; the caller then encodes every entry.
std::optional<QList<QByteArray>> arrayElementTexts(const QByteArray& bytes, qsizetype expected)
{
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    const auto isBlank = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    qsizetype at = 0;
    while (at < size && isBlank(data[at]))
        ++at;
    if (at == size || data[at] != '[')
        return std::nullopt;
    ++at;
    QList<QByteArray> elements;
    elements.reserve(expected);
    while (true) {
        while (at < size && isBlank(data[at]))
            ++at;
        if (at == size)
            return std::nullopt;
        if (data[at] == ']' && elements.isEmpty())
            break;
        if (data[at] != '{')
            return std::nullopt;
        const qsizetype start = at;
        int depth = 0;
        bool inString = false;
        for (; at < size; ++at) {
            const char c = data[at];
            if (inString) {
                // Most of a ledger's bytes are inside strings: the next quote or backslash is
                // looked for by memchr rather than byte by byte (a launch's first write
                // spent a tenth of its time here).
                const auto* quote = static_cast<const char*>(std::memchr(data + at, '"', size_t(size - at)));
                const qsizetype end = quote ? quote - data : size;
                const auto* escape = static_cast<const char*>(std::memchr(data + at, '\\', size_t(end - at)));
                if (escape) {
                    at = escape - data + 1;
                } else {
                    at = end;
                    inString = false;
                }
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                ++at;
                break;
            }
        }
        if (depth != 0)
            return std::nullopt;
        elements.append(bytes.sliced(start, at - start));
        while (at < size && isBlank(data[at]))
            ++at;
        if (at == size)
            return std::nullopt;
        if (data[at] == ']')
            break;
        if (data[at] != ',')
            return std::nullopt;
        ++at;
    }
    if (elements.size() != expected)
        return std::nullopt;
    return elements;
}

// Entries decode one by one: a ledger with one bad entry still holds the `dispatching` and
// `outcomeUnknown` entries that stop a second write. The unreadable value is kept aside once
// before the next write replaces it.
template <class T>
QList<T> readLedger(UserDefaults& defaults, const QString& key, VoiceWorkflowRunStore::LedgerMemo<T>& memo)
{
    const std::optional<QByteArray> bytes = defaults.dataValue(key);
    if (!bytes) {
        memo = {};
        return {};
    }
    if (bytes->isSharedWith(memo.bytes) || *bytes == memo.bytes)
        return memo.records;
    JsonResult<QJsonArray> array = json::readArrayDocument(*bytes);
    QList<T> records;
    QStringList skipped;
    if (array) {
        records.reserve(array->size());
        for (qsizetype index = 0; index < array->size(); ++index) {
            // Decoded without a coding path: building one for every key of 400 entries is most of
            // the cost of a read. Only an entry that fails is decoded again to say where.
            JsonResult<T> record = T::decode(array->at(index), QString());
            if (record)
                records.append(std::move(record).value());
            else
                skipped.append(T::decode(array->at(index), QStringLiteral("[%1]").arg(index)).error().description());
        }
    }
    if (!array || !skipped.isEmpty()) {
        qCWarning(lcRuns).noquote() << "Ledger" << key << "holds unreadable entries:"
                                    << (array ? skipped.join(QStringLiteral("; ")) : array.error().description());
        UnreadableDataQuarantine::keepDefaultsValueAside(defaults, key, *bytes);
        memo = {};
        return records;
    }
    memo = { *bytes, records, {} };
    return records;
}

// What identifies an entry in its ledger, to find its earlier encoding.
std::pair<QUuid, QString> memoKey(const VoiceWorkflowRunEntry& entry)
{
    return { entry.id, QString() };
}

std::pair<QUuid, QString> memoKey(const VoiceWorkflowPlanStepLedgerEntry& entry)
{
    return { entry.runID, entry.stepID };
}

template <class T>
void writeLedger(
    UserDefaults& defaults, const QString& key, const QList<T>& entries, VoiceWorkflowRunStore::LedgerMemo<T>& memo)
{
    // A ledger read but not yet written by this store: its entries' stored texts, cut out now
    // rather than with every read.
    if (memo.encodings.isEmpty() && !memo.records.isEmpty())
        memo.encodings = arrayElementTexts(memo.bytes, memo.records.size()).value_or(QList<QByteArray>());
    QHash<std::pair<QUuid, QString>, qsizetype> encoded;
    encoded.reserve(memo.encodings.size());
    for (qsizetype i = 0; i < memo.encodings.size(); ++i)
        encoded.insert(memoKey(memo.records.at(i)), i);

    QList<QByteArray> encodings;
    encodings.reserve(entries.size());
    qsizetype size = 2;
    for (const T& entry : entries) {
        const qsizetype earlier = encoded.value(memoKey(entry), -1);
        if (earlier >= 0 && memo.records.at(earlier) == entry) {
            encodings.append(memo.encodings.at(earlier));
        } else {
            QByteArray piece;
            piece.reserve(384);
            entry.appendJson(piece);
            encodings.append(std::move(piece));
        }
        size += encodings.last().size() + 1;
    }

    QByteArray bytes = json_text::joinedArray(
        encodings.size(), size, [&encodings](QByteArray& out, qsizetype i) { out.append(encodings.at(i)); });
    defaults.set(key, bytes);
    memo = { std::move(bytes), entries, std::move(encodings) };
}

bool isSettled(VoiceWorkflowPlanStepLedgerStatus status)
{
    return !isUncertain(status);
}

} // namespace

VoiceWorkflowRunStore::VoiceWorkflowRunStore(std::shared_ptr<UserDefaults> defaults) : m_defaults(std::move(defaults)) { }

QList<VoiceWorkflowRunEntry> VoiceWorkflowRunStore::loadRunLedger() const
{
    return readLedger<VoiceWorkflowRunEntry>(*m_defaults, key, m_runMemo);
}

QList<VoiceWorkflowPlanStepLedgerEntry> VoiceWorkflowRunStore::loadStepLedger() const
{
    return readLedger<VoiceWorkflowPlanStepLedgerEntry>(*m_defaults, stepLedgerKey, m_stepMemo);
}

void VoiceWorkflowRunStore::saveRunLedger(const QList<VoiceWorkflowRunEntry>& entries)
{
    writeLedger(*m_defaults, key, entries, m_runMemo);
}

void VoiceWorkflowRunStore::saveStepLedger(QList<VoiceWorkflowPlanStepLedgerEntry> entries)
{
    writeLedger(*m_defaults, stepLedgerKey, entries, m_stepMemo);
}

void VoiceWorkflowRunStore::append(const VoiceWorkflowRunEntry& given)
{
    QList<VoiceWorkflowRunEntry> entries = loadRunLedger();
    const auto stored = std::find_if(
        entries.cbegin(), entries.cend(), [&](const VoiceWorkflowRunEntry& e) { return e.id == given.id; });
    if (stored != entries.cend() && isTerminal(stored->status))
        return;
    entries.removeIf([&](const VoiceWorkflowRunEntry& e) { return e.id == given.id; });
    VoiceWorkflowRunEntry entry = given;
    entry.destinationName.reset();
    entry.transcriptPreview.reset();
    entries.prepend(std::move(entry));
    if (entries.size() > limit)
        entries.resize(limit);
    saveRunLedger(entries);
}

std::optional<VoiceWorkflowRunEntry> VoiceWorkflowRunStore::entry(const QUuid& id) const
{
    for (const VoiceWorkflowRunEntry& entry : loadRunLedger()) {
        if (entry.id == id)
            return entry;
    }
    return std::nullopt;
}

void VoiceWorkflowRunStore::recordStepStatus(const StepRecord& record)
{
    QList<VoiceWorkflowPlanStepLedgerEntry> ledger = loadStepLedger();
    const auto sameStep = [&](const VoiceWorkflowPlanStepLedgerEntry& e) {
        return e.runID == record.runID && e.stepID == record.stepID;
    };
    const auto found = std::find_if(ledger.cbegin(), ledger.cend(), sameStep);
    const VoiceWorkflowPlanStepLedgerEntry* existing = found != ledger.cend() ? &*found : nullptr;
    const auto keep = [&](const auto& given, auto member) {
        using Value = std::decay_t<decltype(given)>;
        if (given)
            return Value(given);
        return existing ? Value(existing->*member) : Value();
    };

    VoiceWorkflowPlanStepLedgerEntry entry;
    entry.runID = record.runID;
    entry.backendRunID = keep(record.backendRunID, &VoiceWorkflowPlanStepLedgerEntry::backendRunID);
    entry.stepID = record.stepID;
    entry.stepIndex = record.stepIndex;
    entry.status = record.status;
    entry.effectTerminal = keep(record.effectTerminal, &VoiceWorkflowPlanStepLedgerEntry::effectTerminal);
    entry.connectorID = keep(record.connectorID, &VoiceWorkflowPlanStepLedgerEntry::connectorID);
    entry.serverID = keep(record.serverID, &VoiceWorkflowPlanStepLedgerEntry::serverID);
    entry.toolName = keep(record.toolName, &VoiceWorkflowPlanStepLedgerEntry::toolName);
    entry.errorCode = record.errorCode;
    entry.createdAt = existing ? existing->createdAt : record.at;
    entry.updatedAt = record.at;

    ledger.removeIf(sameStep);
    ledger.prepend(std::move(entry));
    // The oldest settled entries make room; a write that may have happened is never forgotten,
    // even when that leaves the ledger above its limit, and neither is the record just made (a
    // forgotten `dispatched` step would read as never attempted, and be written again).
    for (qsizetype index = ledger.size() - 1; ledger.size() > stepLimit && index >= 1; --index) {
        if (isSettled(ledger.at(index).status))
            ledger.removeAt(index);
    }
    saveStepLedger(std::move(ledger));
    // A step is recorded around its write: before the request leaves and once its outcome is
    // known. Both must survive the process being killed a moment later (the document otherwise
    // reaches the disk in its own time), or a restart would read a write that may have happened,
    // or did, as one never attempted. The run's entries written before go to disk with it.
    m_defaults->synchronize();
}

std::optional<VoiceWorkflowPlanStepLedgerEntry> VoiceWorkflowRunStore::stepLedgerEntry(
    const QUuid& runID, const QString& stepID) const
{
    for (const VoiceWorkflowPlanStepLedgerEntry& entry : loadStepLedger()) {
        if (entry.runID == runID && entry.stepID == stepID)
            return entry;
    }
    return std::nullopt;
}

QList<VoiceWorkflowPlanStepLedgerEntry> VoiceWorkflowRunStore::stepLedgerEntries(const QUuid& runID) const
{
    QList<VoiceWorkflowPlanStepLedgerEntry> entries = loadStepLedger();
    entries.removeIf([&](const VoiceWorkflowPlanStepLedgerEntry& e) { return e.runID != runID; });
    std::stable_sort(entries.begin(), entries.end(),
        [](const VoiceWorkflowPlanStepLedgerEntry& a, const VoiceWorkflowPlanStepLedgerEntry& b) {
            return a.stepIndex < b.stepIndex;
        });
    return entries;
}

int VoiceWorkflowRunStore::dispatchedStepCount(const QUuid& runID) const
{
    const QList<VoiceWorkflowPlanStepLedgerEntry> ledger = loadStepLedger();
    return int(std::count_if(ledger.cbegin(), ledger.cend(), [&](const VoiceWorkflowPlanStepLedgerEntry& e) {
        return e.runID == runID && e.status == VoiceWorkflowPlanStepLedgerStatus::dispatched;
    }));
}

bool VoiceWorkflowRunStore::hasDispatchedStep(const QUuid& runID, const QString& stepID) const
{
    const auto entry = stepLedgerEntry(runID, stepID);
    return entry && entry->status == VoiceWorkflowPlanStepLedgerStatus::dispatched;
}

bool VoiceWorkflowRunStore::hasUncertainStep(const QList<VoiceWorkflowPlanStep>& steps, const QUuid& runID) const
{
    if (steps.isEmpty())
        return false;
    const QList<VoiceWorkflowPlanStepLedgerEntry> ledger = loadStepLedger();
    return std::any_of(steps.cbegin(), steps.cend(), [&](const VoiceWorkflowPlanStep& step) {
        const auto entry = std::find_if(ledger.cbegin(), ledger.cend(), [&](const VoiceWorkflowPlanStepLedgerEntry& e) {
            return e.runID == runID && e.stepID == step.id;
        });
        return entry != ledger.cend() && isUncertain(entry->status);
    });
}

QList<VoiceWorkflowPlanStep> VoiceWorkflowRunStore::pendingSteps(
    const QList<VoiceWorkflowPlanStep>& steps, const QUuid& runID) const
{
    const QList<VoiceWorkflowPlanStepLedgerEntry> ledger = loadStepLedger();
    QList<VoiceWorkflowPlanStep> pending;
    for (const VoiceWorkflowPlanStep& step : steps) {
        const auto entry = std::find_if(ledger.cbegin(), ledger.cend(), [&](const VoiceWorkflowPlanStepLedgerEntry& e) {
            return e.runID == runID && e.stepID == step.id;
        });
        if (entry == ledger.cend() || entry->status == VoiceWorkflowPlanStepLedgerStatus::failed)
            pending.append(step);
    }
    return pending;
}

QList<VoiceWorkflowRunEntry> VoiceWorkflowRunStore::reconcileInterruptedRuns(const QDateTime& at,
    const QString& beforeWriteErrorCode, const QString& partialResultErrorCode, const QString& afterRequestErrorCode)
{
    QList<VoiceWorkflowRunEntry> runs = loadRunLedger();
    QList<VoiceWorkflowPlanStepLedgerEntry> steps = loadStepLedger();
    // Every run is judged by the statuses as read, before any step entry below is changed.
    const QList<VoiceWorkflowPlanStepLedgerEntry> stepsAsRead = steps;

    QList<VoiceWorkflowRunEntry> changed;
    for (VoiceWorkflowRunEntry& run : runs) {
        if (isTerminal(run.status))
            continue;
        bool uncertain = run.status == VoiceWorkflowRunStatus::dispatching;
        bool partial = false;
        for (const VoiceWorkflowPlanStepLedgerEntry& step : stepsAsRead) {
            if (step.runID != run.id)
                continue;
            uncertain = uncertain || isUncertain(step.status);
            partial = partial || step.status == VoiceWorkflowPlanStepLedgerStatus::dispatched;
        }
        if (uncertain) {
            run.status = VoiceWorkflowRunStatus::outcomeUnknown;
            run.errorCode = afterRequestErrorCode;
        } else if (partial) {
            run.status = VoiceWorkflowRunStatus::partiallyDispatched;
            run.errorCode = partialResultErrorCode;
        } else {
            run.status = VoiceWorkflowRunStatus::canceled;
            run.errorCode = beforeWriteErrorCode;
        }
        run.updatedAt = at;
        run.durationMilliseconds = voice_workflow_ledger_json::durationMilliseconds(run.createdAt, at);
        changed.append(run);
    }
    if (!changed.isEmpty())
        saveRunLedger(runs);

    bool stepsChanged = false;
    for (VoiceWorkflowPlanStepLedgerEntry& step : steps) {
        // A destination name or a response preview is never to be stored, yet an entry nobody
        // changed is written back as it was read: one that holds them (written by another
        // version) is changed here, so the write encodes it without them.
        if (step.destinationName || step.responsePreview) {
            step.destinationName.reset();
            step.responsePreview.reset();
            stepsChanged = true;
        }
        if (step.status != VoiceWorkflowPlanStepLedgerStatus::dispatching)
            continue;
        step.status = VoiceWorkflowPlanStepLedgerStatus::outcomeUnknown;
        step.errorCode = afterRequestErrorCode;
        step.updatedAt = at;
        stepsChanged = true;
    }
    if (stepsChanged)
        saveStepLedger(std::move(steps));

    clearUnknownOutcomeDecision();
    return changed;
}

bool VoiceWorkflowRunStore::saveUnknownOutcomeDecision(const VoiceWorkflowUnknownOutcomeDecisionEvent& event)
{
    if (!event.gate().isValid() || event.decisionID.trimmed().isEmpty())
        return false;
    if (const auto stored = loadUnknownOutcomeDecision(); stored && stored->decisionID == event.decisionID)
        return false;
    m_defaults->set(unknownDecisionKey, QJsonDocument(event.encode()).toJson(QJsonDocument::Compact));
    return true;
}

std::optional<VoiceWorkflowUnknownOutcomeDecisionEvent> VoiceWorkflowRunStore::loadUnknownOutcomeDecision() const
{
    const std::optional<QByteArray> bytes = m_defaults->dataValue(unknownDecisionKey);
    if (!bytes)
        return std::nullopt;
    const JsonResult<QJsonObject> object = json::readObjectDocument(*bytes);
    if (!object)
        return std::nullopt;
    auto event = VoiceWorkflowUnknownOutcomeDecisionEvent::decode(*object);
    return event ? std::optional(std::move(event).value()) : std::nullopt;
}

void VoiceWorkflowRunStore::clearUnknownOutcomeDecision()
{
    m_defaults->remove(unknownDecisionKey);
}

} // namespace venkal
