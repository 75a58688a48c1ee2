#include "home/savings/home_savings_store.h"

#include "app/assistants/text/expression_json_values.h"
#include "home/home_json_text.h"
#include "platform/system/files/user_defaults.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace venkal {

namespace {

using Snapshot = HomeSavingsStore::Snapshot;
using Run = HomeSavingsStore::Run;
using Day = HomeSavingsStore::Day;
using ResultMetadata = HomeSavingsStore::ResultMetadata;

// ---- Reading: every member has its type, or the whole value is unreadable.

std::optional<QJsonValue> member(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

bool readInteger(const QJsonValue& value, qint64& out)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (std::trunc(number) != number || std::fabs(number) > 9.007199254740992e15)
        return false;
    out = value.toInteger(qint64(number));
    return true;
}

bool readNumber(const QJsonValue& value, double& out)
{
    if (!value.isDouble())
        return false;
    out = value.toDouble();
    return true;
}

bool readDate(const QJsonValue& value, QDateTime& out)
{
    double seconds = 0;
    if (!readNumber(value, seconds) || !std::isfinite(seconds) || std::fabs(seconds) > 1e14)
        return false;
    out = expression_json::dateFromReferenceSeconds(seconds);
    return out.isValid();
}

bool readString(const QJsonValue& value, QString& out)
{
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool readSize(const QJsonValue& value, HomeSavingsV1::TextSize& out)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return readInteger(object.value(QLatin1String("words")), out.words)
        && readInteger(object.value(QLatin1String("cjk")), out.cjk);
}

template <typename Enum> bool readRaw(const QJsonValue& value, Enum& out)
{
    QString raw;
    if (!readString(value, raw))
        return false;
    const std::optional<Enum> parsed = fromRawValue<Enum>(raw);
    if (!parsed)
        return false;
    out = *parsed;
    return true;
}

bool readResult(const QJsonValue& value, ResultMetadata& out)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return readString(object.value(QLatin1String("idHash")), out.idHash)
        && readRaw(object.value(QLatin1String("kind")), out.kind)
        && readSize(object.value(QLatin1String("text")), out.text)
        && readInteger(object.value(QLatin1String("extraFields")), out.extraFields)
        && readInteger(object.value(QLatin1String("destinationGroup")), out.destinationGroup);
}

bool readOptionalNumber(const QJsonObject& object, QLatin1String key, std::optional<double>& out)
{
    const std::optional<QJsonValue> value = member(object, key);
    if (!value)
        return true;
    double number = 0;
    if (!readNumber(*value, number))
        return false;
    out = number;
    return true;
}

bool readRun(const QJsonValue& value, Run& out)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    const QJsonValue confirmation = object.value(QLatin1String("requiresConfirmation"));
    const QJsonValue results = object.value(QLatin1String("results"));
    if (!confirmation.isBool() || !results.isArray())
        return false;
    out.requiresConfirmation = confirmation.toBool();
    if (!readString(object.value(QLatin1String("idHash")), out.idHash)
        || !readDate(object.value(QLatin1String("completedAt")), out.completedAt)
        || !readString(object.value(QLatin1String("dayKey")), out.dayKey)
        || !readRaw(object.value(QLatin1String("feature")), out.feature)
        || !readRaw(object.value(QLatin1String("task")), out.task)
        || !readSize(object.value(QLatin1String("input")), out.input)
        || !readSize(object.value(QLatin1String("output")), out.output)
        || !readOptionalNumber(object, QLatin1String("observedSeconds"), out.observedSeconds)
        || !readOptionalNumber(object, QLatin1String("netSeconds"), out.netSeconds))
        return false;
    const QJsonArray list = results.toArray();
    out.results.reserve(list.size());
    for (const QJsonValue& entry : list) {
        ResultMetadata result;
        if (!readResult(entry, result))
            return false;
        out.results.append(result);
    }
    return true;
}

bool readDay(const QJsonValue& value, Day& out)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    const QJsonValue contributions = object.value(QLatin1String("contributions"));
    if (!contributions.isObject())
        return false;
    if (!readString(object.value(QLatin1String("dayKey")), out.dayKey)
        || !readInteger(object.value(QLatin1String("coveredRuns")), out.coveredRuns)
        || !readInteger(object.value(QLatin1String("uncoveredRuns")), out.uncoveredRuns))
        return false;
    const QJsonObject sums = contributions.toObject();
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it) {
        // Only features are keys of a day: any other key makes the ledger unreadable.
        const std::optional<HomeTimeSavingsFeature> feature = fromRawValue<HomeTimeSavingsFeature>(it.key());
        double seconds = 0;
        if (!feature || !readNumber(it.value(), seconds))
            return false;
        out.contributions.insert(*feature, seconds);
    }
    return true;
}

// ---- Writing, as text directly (home_json_text.h says why).

using home_json_text::appendDate;
using home_json_text::appendInteger;
using home_json_text::appendNumber;

void appendString(QByteArray& out, const QString& text)
{
    const bool plain = std::all_of(text.cbegin(), text.cend(),
        [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('"') && c != QLatin1Char('\\'); });
    if (plain) {
        out += '"';
        out += text.toLatin1();
        out += '"';
        return;
    }
    // A stored value may bring any text: the document's own escaping then.
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    out += array.mid(1, array.size() - 2);
}

void appendSize(QByteArray& out, const char* key, const HomeSavingsV1::TextSize& size)
{
    out += key;
    out += "{\"words\":";
    appendInteger(out, size.words);
    out += ",\"cjk\":";
    appendInteger(out, size.cjk);
    out += '}';
}

template <typename Enum> void appendRaw(QByteArray& out, Enum value)
{
    out += '"';
    out += RawValueTable<Enum>::names[static_cast<std::size_t>(value)];
    out += '"';
}

void appendRun(QByteArray& out, const Run& run)
{
    out += "{\"idHash\":";
    appendString(out, run.idHash);
    out += ",\"completedAt\":";
    appendDate(out, run.completedAt);
    out += ",\"dayKey\":";
    appendString(out, run.dayKey);
    out += ",\"feature\":";
    appendRaw(out, run.feature);
    out += ",\"task\":";
    appendRaw(out, run.task);
    appendSize(out, ",\"input\":", run.input);
    appendSize(out, ",\"output\":", run.output);
    out += ",\"results\":[";
    for (qsizetype i = 0; i < run.results.size(); ++i) {
        const ResultMetadata& result = run.results[i];
        out += i ? ",{\"idHash\":" : "{\"idHash\":";
        appendString(out, result.idHash);
        out += ",\"kind\":";
        appendRaw(out, result.kind);
        appendSize(out, ",\"text\":", result.text);
        out += ",\"extraFields\":";
        appendInteger(out, result.extraFields);
        out += ",\"destinationGroup\":";
        appendInteger(out, result.destinationGroup);
        out += '}';
    }
    out += run.requiresConfirmation ? "],\"requiresConfirmation\":true" : "],\"requiresConfirmation\":false";
    if (run.observedSeconds) {
        out += ",\"observedSeconds\":";
        appendNumber(out, *run.observedSeconds);
    }
    if (run.netSeconds) {
        out += ",\"netSeconds\":";
        appendNumber(out, *run.netSeconds);
    }
    out += '}';
}

void appendDay(QByteArray& out, const Day& day)
{
    out += "{\"dayKey\":";
    appendString(out, day.dayKey);
    out += ",\"contributions\":{";
    bool first = true;
    for (auto it = day.contributions.constBegin(); it != day.contributions.constEnd(); ++it) {
        if (!first)
            out += ',';
        first = false;
        appendRaw(out, it.key());
        out += ':';
        appendNumber(out, it.value());
    }
    out += "},\"coveredRuns\":";
    appendInteger(out, day.coveredRuns);
    out += ",\"uncoveredRuns\":";
    appendInteger(out, day.uncoveredRuns);
    out += '}';
}

// ---- Validation.

bool finiteDate(const QDateTime& moment)
{
    return moment.isValid();
}

bool resultInBounds(const ResultMetadata& result)
{
    return result.idHash.size() == 64 && result.destinationGroup >= 0 && result.extraFields >= 0
        && result.extraFields <= HomeSavingsV1::maximumExtraFields && HomeSavingsV1::sizeInBounds(result.text);
}

bool runValid(const Run& run, const Snapshot& snapshot)
{
    if (!finiteDate(run.completedAt) || run.completedAt < snapshot.coverageStart)
        return false;
    if (snapshot.closedBefore && run.completedAt <= *snapshot.closedBefore)
        return false;
    if (run.idHash.size() != 64 || !HomeSavingsStore::validDayKey(run.dayKey))
        return false;
    if (run.netSeconds && !std::isfinite(*run.netSeconds))
        return false;
    if (run.observedSeconds && !HomeSavingsV1::observedSecondsInBounds(*run.observedSeconds))
        return false;
    if (!HomeSavingsV1::sizeInBounds(run.input) || !HomeSavingsV1::sizeInBounds(run.output))
        return false;
    if (run.results.size() > HomeSavingsV1::maximumResults)
        return false;
    QSet<QString> ids;
    for (const ResultMetadata& result : run.results) {
        if (!resultInBounds(result))
            return false;
        ids.insert(result.idHash);
    }
    return ids.size() == run.results.size();
}

// ---- Booking.

void apply(const Run& run, int multiplier, QList<Day>& days)
{
    auto day = std::find_if(days.begin(), days.end(), [&](const Day& d) { return d.dayKey == run.dayKey; });
    if (day == days.end()) {
        days.append(Day { run.dayKey, {}, 0, 0 });
        day = days.end() - 1;
    }
    if (run.netSeconds) {
        day->coveredRuns += multiplier;
        day->contributions[run.feature] += *run.netSeconds * multiplier;
    } else {
        day->uncoveredRuns += multiplier;
    }
    days.removeIf([](const Day& d) { return d.coveredRuns == 0 && d.uncoveredRuns == 0; });
}

// Runs settled before their measured time had to be plausible (dictations measured from a stop
// request on another clock than the pipeline's, 36 minutes for half a second) leave the
// estimate: uncovered, as a settlement books them now. True when one did.
bool leaveOutImplausiblyMeasuredRuns(Snapshot& snapshot)
{
    bool changed = false;
    for (Run& run : snapshot.runs) {
        if (!run.netSeconds || !run.observedSeconds
            || HomeSavingsV1::observedSecondsPlausible(run.feature, *run.observedSeconds))
            continue;
        apply(run, -1, snapshot.days);
        run.netSeconds.reset();
        apply(run, +1, snapshot.days);
        changed = true;
    }
    return changed;
}

// A run reported again may only add: results, and measured time.
bool validRevision(const Run& from, const Run& to)
{
    if (from.completedAt != to.completedAt || from.feature != to.feature || from.task != to.task
        || from.input != to.input || from.output != to.output || from.requiresConfirmation != to.requiresConfirmation)
        return false;
    if (from.observedSeconds && (!to.observedSeconds || *to.observedSeconds < *from.observedSeconds))
        return false;
    if (to.results.size() < from.results.size())
        return false;
    for (const ResultMetadata& existing : from.results) {
        const auto same = std::find_if(to.results.cbegin(), to.results.cend(),
            [&](const ResultMetadata& r) { return r.idHash == existing.idHash; });
        if (same == to.results.cend() || same->kind != existing.kind || same->text != existing.text
            || same->extraFields != existing.extraFields || same->destinationGroup != existing.destinationGroup)
            return false;
    }
    return true;
}

bool equivalent(const Run& a, const Run& b)
{
    return a.completedAt == b.completedAt && a.feature == b.feature && a.task == b.task && a.input == b.input
        && a.output == b.output && a.results == b.results && a.observedSeconds == b.observedSeconds
        && a.requiresConfirmation == b.requiresConfirmation && a.netSeconds == b.netSeconds;
}

} // namespace

HomeSavingsStore::HomeSavingsStore(
    std::shared_ptr<UserDefaults> defaults, std::optional<QTimeZone> zone, ZoneProvider zoneProvider, Clock clock)
    : m_defaults(std::move(defaults))
    , m_clock(std::move(clock))
{
    if (zone)
        m_zoneProvider = [fixed = *zone] { return fixed; };
    else if (zoneProvider)
        m_zoneProvider = std::move(zoneProvider);
    else
        m_zoneProvider = [] { return QTimeZone::systemTimeZone(); };
}

QTimeZone HomeSavingsStore::zone() const
{
    return m_zoneProvider();
}

QDateTime HomeSavingsStore::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

QString HomeSavingsStore::hash(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString HomeSavingsStore::idHash(const QUuid& id)
{
    return hash(id.toString(QUuid::WithoutBraces).toUpper().toUtf8());
}

QString HomeSavingsStore::storageKey(const QString& name)
{
    return QStringLiteral("home_savings_v1.") + hash(name.toUtf8());
}

QString HomeSavingsStore::dayKey(const QDateTime& moment, const QTimeZone& zone)
{
    const QDate date = moment.toTimeZone(zone).date();
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

bool HomeSavingsStore::validDayKey(const QString& key)
{
    if (key.size() != 10 || key.at(4) != QLatin1Char('-') || key.at(7) != QLatin1Char('-'))
        return false;
    const QStringList parts = key.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return false;
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok, 10);
        if (!ok)
            return false;
    }
    if (numbers[0] < 1 || numbers[1] < 1 || numbers[1] > 12 || numbers[2] < 1)
        return false;
    return QDate(numbers[0], numbers[1], numbers[2]).isValid();
}

QByteArray HomeSavingsStore::encode(const Snapshot& snapshot)
{
    QByteArray out;
    out.reserve(256 + 420 * snapshot.runs.size() + 120 * snapshot.days.size());
    out += "{\"version\":";
    appendInteger(out, snapshot.version);
    out += ",\"coverageStart\":";
    appendDate(out, snapshot.coverageStart);
    if (snapshot.retainedInputImportCompleted)
        out += *snapshot.retainedInputImportCompleted ? ",\"retainedInputImportCompleted\":true"
                                                      : ",\"retainedInputImportCompleted\":false";
    if (snapshot.closedBefore) {
        out += ",\"closedBefore\":";
        appendDate(out, *snapshot.closedBefore);
    }
    out += ",\"runs\":[";
    for (qsizetype i = 0; i < snapshot.runs.size(); ++i) {
        if (i)
            out += ',';
        appendRun(out, snapshot.runs[i]);
    }
    out += "],\"days\":[";
    for (qsizetype i = 0; i < snapshot.days.size(); ++i) {
        if (i)
            out += ',';
        appendDay(out, snapshot.days[i]);
    }
    out += "]}";
    // The bytes are kept as the stored value until the next run: the reserve's spare room, a
    // fifth of a run's bytes on every run, would stay with them.
    out.squeeze();
    return out;
}

std::optional<Snapshot> HomeSavingsStore::decode(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    Snapshot snapshot;
    const QJsonValue runs = root.value(QLatin1String("runs"));
    const QJsonValue days = root.value(QLatin1String("days"));
    if (!readInteger(root.value(QLatin1String("version")), snapshot.version)
        || !readDate(root.value(QLatin1String("coverageStart")), snapshot.coverageStart) || !runs.isArray()
        || !days.isArray())
        return std::nullopt;
    if (const auto flag = member(root, QLatin1String("retainedInputImportCompleted"))) {
        if (!flag->isBool())
            return std::nullopt;
        snapshot.retainedInputImportCompleted = flag->toBool();
    }
    if (const auto closed = member(root, QLatin1String("closedBefore"))) {
        QDateTime moment;
        if (!readDate(*closed, moment))
            return std::nullopt;
        snapshot.closedBefore = moment;
    }
    const QJsonArray runList = runs.toArray();
    snapshot.runs.reserve(runList.size());
    for (const QJsonValue& value : runList) {
        Run run;
        if (!readRun(value, run))
            return std::nullopt;
        snapshot.runs.append(std::move(run));
    }
    const QJsonArray dayList = days.toArray();
    snapshot.days.reserve(dayList.size());
    for (const QJsonValue& value : dayList) {
        Day day;
        if (!readDay(value, day))
            return std::nullopt;
        snapshot.days.append(std::move(day));
    }
    return snapshot;
}

bool HomeSavingsStore::validate(const Snapshot& snapshot)
{
    if (!finiteDate(snapshot.coverageStart) || (snapshot.closedBefore && !finiteDate(*snapshot.closedBefore)))
        return false;
    if (snapshot.runs.size() > runLimit)
        return false;
    for (const Run& run : snapshot.runs) {
        if (!runValid(run, snapshot))
            return false;
    }
    QSet<QString> keys;
    for (const Day& day : snapshot.days) {
        if (!validDayKey(day.dayKey) || day.coveredRuns < 0 || day.uncoveredRuns < 0)
            return false;
        for (const double seconds : day.contributions) {
            if (!std::isfinite(seconds))
                return false;
        }
        keys.insert(day.dayKey);
    }
    return keys.size() == snapshot.days.size();
}

void HomeSavingsStore::becomeUnavailable()
{
    m_namespace.reset();
    m_snapshot.reset();
    m_storageAvailable = false;
}

void HomeSavingsStore::setNamespace(const std::optional<QString>& name, const std::optional<QString>& takenOverFrom)
{
    becomeUnavailable();
    if (!name || name->isEmpty())
        return;
    if (const std::optional<QByteArray> stored = m_defaults->dataValue(storageKey(*name))) {
        // Unreadable, of another version or out of bounds: left exactly as it is, and this
        // account's estimate stays unavailable.
        std::optional<Snapshot> snapshot = decode(*stored);
        if (!snapshot || snapshot->version != 1 || !validate(*snapshot))
            return;
        // The repaired ledger is saved in the same form, as every booking saves it.
        if (leaveOutImplausiblyMeasuredRuns(*snapshot) && !save(*snapshot, *name))
            return;
        m_namespace = name;
        m_snapshot = snapshot;
        m_storageAvailable = true;
        return;
    }
    if (m_defaults->contains(storageKey(*name)))
        return;
    // The data taken over brings its ledger, which counted what arrived of each run: booked
    // afresh from History instead, a text the field cut would count whole.
    if (takenOverFrom && !takenOverFrom->isEmpty() && *takenOverFrom != *name) {
        if (const std::optional<QByteArray> theirs = m_defaults->dataValue(storageKey(*takenOverFrom))) {
            std::optional<Snapshot> snapshot = decode(*theirs);
            if (snapshot && snapshot->version == 1 && validate(*snapshot)) {
                leaveOutImplausiblyMeasuredRuns(*snapshot);
                if (!save(*snapshot, *name))
                    return;
                m_namespace = name;
                m_snapshot = snapshot;
                m_storageAvailable = true;
                return;
            }
        }
    }
    Snapshot fresh;
    fresh.coverageStart = now();
    if (!save(fresh, *name))
        return;
    m_namespace = name;
    m_snapshot = fresh;
    m_storageAvailable = true;
}

bool HomeSavingsStore::save(const Snapshot& snapshot, const QString& name)
{
    const QByteArray bytes = encode(snapshot);
    const QString key = storageKey(name);
    m_defaults->set(key, bytes);
    return m_defaults->dataValue(key) == bytes;
}

bool HomeSavingsStore::book(Snapshot& snapshot, const HomeSavingsV1::Observation& observation, const QDateTime& now) const
{
    const QDateTime& completedAt = observation.completedAt;
    if (!completedAt.isValid() || completedAt < snapshot.coverageStart
        || completedAt > now.addSecs(futureAllowanceSeconds))
        return false;
    if (observation.observedSeconds && !HomeSavingsV1::observedSecondsInBounds(*observation.observedSeconds))
        return false;
    if (!HomeSavingsV1::structurallyValid(observation))
        return false;
    if (snapshot.closedBefore && completedAt <= *snapshot.closedBefore)
        return false;

    const HomeSavingsV1::Settlement settlement = HomeSavingsV1::settle(observation);
    Run run;
    run.idHash = idHash(observation.id);
    run.completedAt = completedAt;
    run.dayKey = dayKey(completedAt, zone());
    run.feature = observation.feature;
    run.task = observation.task;
    run.input = observation.input;
    run.output = observation.output;
    run.results.reserve(observation.results.size());
    for (const HomeSavingsV1::Result& result : observation.results) {
        run.results.append(
            ResultMetadata { idHash(result.id), result.kind, result.text, result.extraFields, result.destinationGroup });
    }
    run.observedSeconds = observation.observedSeconds;
    run.requiresConfirmation = observation.requiresConfirmation;
    run.netSeconds = settlement.netSeconds;

    const auto existing = std::find_if(
        snapshot.runs.begin(), snapshot.runs.end(), [&](const Run& r) { return r.idHash == run.idHash; });
    if (existing != snapshot.runs.end()) {
        run.dayKey = existing->dayKey;
        if (!validRevision(*existing, run) || equivalent(*existing, run))
            return false;
        apply(*existing, -1, snapshot.days);
        *existing = run;
        apply(run, +1, snapshot.days);
    } else {
        snapshot.runs.append(run);
        apply(run, +1, snapshot.days);
    }

    std::stable_sort(snapshot.runs.begin(), snapshot.runs.end(),
        [](const Run& a, const Run& b) { return a.completedAt < b.completedAt; });
    if (snapshot.runs.size() > runLimit) {
        // Runs of one instant leave together, so that none of them can come back as new.
        const QDateTime cutOff = snapshot.runs.at(snapshot.runs.size() - runLimit - 1).completedAt;
        snapshot.runs.removeIf([&](const Run& r) { return r.completedAt <= cutOff; });
        if (!snapshot.closedBefore || *snapshot.closedBefore < cutOff)
            snapshot.closedBefore = cutOff;
    }
    return true;
}

void HomeSavingsStore::record(const HomeSavingsV1::Observation& observation)
{
    if (!m_storageAvailable || !m_namespace || !m_snapshot)
        return;
    Snapshot snapshot = *m_snapshot;
    if (!book(snapshot, observation, now()))
        return;
    if (!save(snapshot, *m_namespace)) {
        becomeUnavailable();
        return;
    }
    m_snapshot = std::move(snapshot);
}

HomeSavingsSummary HomeSavingsStore::summary(const std::optional<QDateTime>& start, const std::optional<QDateTime>& end) const
{
    if (!m_storageAvailable || !m_snapshot)
        return HomeSavingsSummary::empty();
    HomeSavingsSummary result;
    result.coverageStart = m_snapshot->coverageStart;
    result.storageAvailable = true;
    if ((start && !start->isValid()) || (end && !end->isValid()) || (start && end && *start >= *end))
        return result;

    const QTimeZone here = zone();
    const std::optional<QString> from = start ? std::optional(dayKey(*start, here)) : std::nullopt;
    const std::optional<QString> to = end ? std::optional(dayKey(*end, here)) : std::nullopt;
    for (const Day& day : m_snapshot->days) {
        if ((from && day.dayKey < *from) || (to && day.dayKey >= *to))
            continue;
        result.coveredRuns += day.coveredRuns;
        result.uncoveredRuns += day.uncoveredRuns;
        for (auto it = day.contributions.constBegin(); it != day.contributions.constEnd(); ++it)
            result.contributions[it.key()] += it.value();
    }
    if (result.coveredRuns > 0) {
        double total = 0;
        for (const double seconds : std::as_const(result.contributions))
            total += seconds;
        result.totalSeconds = (std::isnan(total) || total < 0) ? 0 : total;
    }
    return result;
}

bool HomeSavingsStore::retainedInputImportDue() const
{
    return m_storageAvailable && m_namespace && m_snapshot && !m_snapshot->retainedInputImportCompleted.value_or(false);
}

void HomeSavingsStore::importRetainedInputsIfDue(const std::function<QList<HomeSavingsV1::Observation>()>& make)
{
    if (retainedInputImportDue())
        importRetainedInputs(make());
}

void HomeSavingsStore::importRetainedInputs(const QList<HomeSavingsV1::Observation>& observations)
{
    if (!retainedInputImportDue())
        return;
    const QDateTime moment = now();
    QList<HomeSavingsV1::Observation> kept;
    for (const HomeSavingsV1::Observation& observation : observations) {
        if (observation.feature != HomeTimeSavingsFeature::aiDictation
            && observation.feature != HomeTimeSavingsFeature::voiceTranslation)
            continue;
        if (!observation.completedAt.isValid() || observation.completedAt > moment
            || !HomeSavingsV1::structurallyValid(observation) || !HomeSavingsV1::settle(observation).netSeconds)
            continue;
        kept.append(observation);
    }
    std::stable_sort(kept.begin(), kept.end(),
        [](const auto& a, const auto& b) { return a.completedAt < b.completedAt; });

    Snapshot snapshot = *m_snapshot;
    if (!kept.isEmpty() && kept.first().completedAt < snapshot.coverageStart)
        snapshot.coverageStart = kept.first().completedAt;
    if (!save(snapshot, *m_namespace)) {
        becomeUnavailable();
        return;
    }
    m_snapshot = snapshot;
    for (const HomeSavingsV1::Observation& observation : std::as_const(kept))
        record(observation);
    if (!m_storageAvailable)
        return;
    snapshot = *m_snapshot;
    snapshot.retainedInputImportCompleted = true;
    if (!save(snapshot, *m_namespace)) {
        becomeUnavailable();
        return;
    }
    m_snapshot = std::move(snapshot);
}

} // namespace venkal
