#include "home/activity/home_workflow_activity_store.h"

#include "app/assistants/text/expression_json_values.h"
#include "app/home/home_savings_observation.h"
#include "app/home/home_workflow_activity_display.h"
#include "account/backend/text/grapheme_text.h"

#include "home/home_logging.h"
#include "platform/system/files/user_defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace venkal {

namespace {

QDateTime activityDayStart(const QDateTime& moment, const QTimeZone& zone)
{
    return moment.toTimeZone(zone).date().startOfDay(zone);
}

std::optional<QJsonValue> activityMember(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

constexpr std::pair<const char*, std::optional<qint64> HomeWorkflowActivityDiagnostics::*> kOptionalDurations[] = {
    { "backendMilliseconds", &HomeWorkflowActivityDiagnostics::backendMilliseconds },
    { "sttMilliseconds", &HomeWorkflowActivityDiagnostics::sttMilliseconds },
    { "classificationMilliseconds", &HomeWorkflowActivityDiagnostics::classificationMilliseconds },
    { "llmMilliseconds", &HomeWorkflowActivityDiagnostics::llmMilliseconds },
    { "audioDurationMilliseconds", &HomeWorkflowActivityDiagnostics::audioDurationMilliseconds },
};

std::optional<HomeWorkflowActivityDiagnostics> decodeDiagnostics(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto endToEnd = expression_json::readInt64(object.value(QLatin1String("endToEndMilliseconds")), {});
    const auto results = expression_json::readInt64(object.value(QLatin1String("resultCount")), {});
    if (!endToEnd || !results)
        return std::nullopt;
    HomeWorkflowActivityDiagnostics diagnostics;
    diagnostics.endToEndMilliseconds = *endToEnd;
    diagnostics.resultCount = *results;
    for (const auto& [key, field] : kOptionalDurations) {
        if (const auto v = activityMember(object, key)) {
            const auto milliseconds = expression_json::readInt64(*v, {});
            if (!milliseconds)
                return std::nullopt;
            diagnostics.*field = *milliseconds;
        }
    }
    if (const auto v = activityMember(object, "cloudSTTProvider")) {
        diagnostics.cloudSTTProvider
            = v->isString() ? fromRawValue<HomeWorkflowCloudSTTProvider>(v->toString()) : std::nullopt;
        if (!diagnostics.cloudSTTProvider)
            return std::nullopt;
    }
    return diagnostics;
}

QJsonObject encodeDiagnostics(const HomeWorkflowActivityDiagnostics& diagnostics)
{
    QJsonObject object { { QStringLiteral("endToEndMilliseconds"), diagnostics.endToEndMilliseconds },
        { QStringLiteral("resultCount"), diagnostics.resultCount } };
    for (const auto& [key, field] : kOptionalDurations) {
        if (const std::optional<qint64>& milliseconds = diagnostics.*field)
            object.insert(QLatin1String(key), *milliseconds);
    }
    if (diagnostics.cloudSTTProvider)
        object.insert(QStringLiteral("cloudSTTProvider"), rawValue(*diagnostics.cloudSTTProvider));
    return object;
}

std::optional<HomeWorkflowActivity> decodeActivity(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    QJsonObject object = value.toObject();
    const auto id = expression_json::readUuid(object.value(QLatin1String("id")), {});
    const auto completedAt = expression_json::readDate(object.value(QLatin1String("completedAt")), {});
    if (!id || !completedAt)
        return std::nullopt;
    HomeWorkflowActivity activity;
    activity.id = *id;
    activity.completedAt = *completedAt;
    if (const auto v = activityMember(object, "agentID")) {
        const auto agentID = expression_json::readUuid(*v, {});
        if (!agentID)
            return std::nullopt;
        activity.agentID = *agentID;
    }
    if (const auto v = activityMember(object, "intentCategory")) {
        activity.intentCategory = v->isString() ? fromRawValue<VoiceWorkflowIntentCategory>(v->toString()) : std::nullopt;
        if (!activity.intentCategory)
            return std::nullopt;
    }
    if (const auto v = activityMember(object, "destination")) {
        activity.destination = v->isString() ? fromRawValue<HomeWorkflowDestination>(v->toString()) : std::nullopt;
        if (!activity.destination)
            return std::nullopt;
    }
    if (const auto v = activityMember(object, "outcomePreview")) {
        if (!v->isString())
            return std::nullopt;
        activity.outcomePreview = v->toString();
    }
    if (const auto v = activityMember(object, "diagnostics")) {
        activity.diagnostics = decodeDiagnostics(*v);
        if (!activity.diagnostics)
            return std::nullopt;
    }
    for (const char* key :
        { "id", "completedAt", "agentID", "intentCategory", "destination", "outcomePreview", "diagnostics" })
        object.remove(QLatin1String(key));
    activity.otherFields = object;
    return activity;
}

QJsonObject encodeActivity(const HomeWorkflowActivity& activity)
{
    QJsonObject object = activity.otherFields;
    object.insert(QStringLiteral("id"), expression_json::uuidValue(activity.id));
    object.insert(QStringLiteral("completedAt"), expression_json::dateValue(activity.completedAt));
    if (activity.agentID)
        object.insert(QStringLiteral("agentID"), expression_json::uuidValue(*activity.agentID));
    if (activity.intentCategory)
        object.insert(QStringLiteral("intentCategory"), rawValue(*activity.intentCategory));
    if (activity.destination)
        object.insert(QStringLiteral("destination"), rawValue(*activity.destination));
    if (activity.outcomePreview)
        object.insert(QStringLiteral("outcomePreview"), *activity.outcomePreview);
    if (activity.diagnostics)
        object.insert(QStringLiteral("diagnostics"), encodeDiagnostics(*activity.diagnostics));
    return object;
}

} // namespace

HomeWorkflowActivityStore::HomeWorkflowActivityStore(std::shared_ptr<UserDefaults> defaults)
    : m_storage(std::move(defaults))
{
}

std::optional<QString> HomeWorkflowActivityStore::normalizedTopicPreview(const std::optional<QString>& text)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString collapsed = text.value_or(QString());
    collapsed.replace(whiteSpace, QStringLiteral(" "));
    collapsed = collapsed.trimmed();
    if (collapsed.isEmpty())
        return std::nullopt;
    if (GraphemeText::count(collapsed) <= 48)
        return collapsed;
    return GraphemeText::prefix(collapsed, 47) + QChar(0x2026);
}

std::optional<HomeWorkflowActivityDiagnostics> HomeWorkflowActivityStore::normalizedDiagnostics(
    std::optional<HomeWorkflowActivityDiagnostics> diagnostics)
{
    if (!diagnostics)
        return std::nullopt;
    diagnostics->endToEndMilliseconds = std::max<qint64>(0, diagnostics->endToEndMilliseconds);
    for (const auto& [key, field] : kOptionalDurations) {
        Q_UNUSED(key);
        if (std::optional<qint64>& milliseconds = (*diagnostics).*field)
            milliseconds = std::max<qint64>(0, *milliseconds);
    }
    diagnostics->resultCount = std::max<qint64>(1, diagnostics->resultCount);
    return diagnostics;
}

void HomeWorkflowActivityStore::recordSuccessfulRunBucket(HomeWorkflowActivitySnapshot& snapshot,
    const QDateTime& completedAt, const std::optional<QUuid>& agentID, const QTimeZone& zone)
{
    const QDateTime day = activityDayStart(completedAt, zone);
    auto dayBucket = std::find_if(snapshot.dailyBuckets.begin(), snapshot.dailyBuckets.end(),
        [&](const HomeWorkflowActivityDayBucket& bucket) { return activityDayStart(bucket.dayStart, zone) == day; });
    if (dayBucket != snapshot.dailyBuckets.end())
        dayBucket->successfulRunCount += 1;
    else
        snapshot.dailyBuckets.append({ day, 1 });
    if (!agentID)
        return;
    auto agentBucket = std::find_if(snapshot.agentDailyBuckets.begin(), snapshot.agentDailyBuckets.end(),
        [&](const HomeWorkflowAgentActivityDayBucket& bucket) {
            return bucket.agentID == *agentID && activityDayStart(bucket.dayStart, zone) == day;
        });
    if (agentBucket != snapshot.agentDailyBuckets.end())
        agentBucket->successfulRunCount += 1;
    else
        snapshot.agentDailyBuckets.append({ *agentID, day, 1 });
}

HomeWorkflowActivitySnapshot HomeWorkflowActivityStore::normalized(
    HomeWorkflowActivitySnapshot snapshot, const QTimeZone& zone)
{
    if (snapshot.successfulRunCount <= 0) {
        snapshot.successfulRunCount = 0;
        snapshot.firstSuccessfulRunAt.reset();
    }

    std::stable_sort(snapshot.recentActivities.begin(), snapshot.recentActivities.end(),
        [](const HomeWorkflowActivity& a, const HomeWorkflowActivity& b) { return a.completedAt > b.completedAt; });
    QList<HomeWorkflowActivity> activities;
    QSet<QUuid> seenActivities;
    for (HomeWorkflowActivity activity : std::as_const(snapshot.recentActivities)) {
        if (seenActivities.contains(activity.id))
            continue;
        seenActivities.insert(activity.id);
        // Stored as shown: a preview that only names the action is dropped, a calendar's name
        // and date are cut off.
        activity.outcomePreview = normalizedTopicPreview(home_workflow_activity_display::topicPreview(activity));
        activity.diagnostics = normalizedDiagnostics(activity.diagnostics);
        activities.append(activity);
        if (activities.size() == recentActivityLimit)
            break;
    }
    snapshot.recentActivities = activities;

    // Buckets: merged per day (and assistant), positive counts only, rebuilt from the recent
    // activities when none is left, oldest day first.
    QList<HomeWorkflowActivityDayBucket> days;
    for (const HomeWorkflowActivityDayBucket& bucket : std::as_const(snapshot.dailyBuckets)) {
        if (bucket.successfulRunCount <= 0)
            continue;
        const QDateTime day = activityDayStart(bucket.dayStart, zone);
        auto same = std::find_if(days.begin(), days.end(), [&](const auto& b) { return b.dayStart == day; });
        if (same != days.end())
            same->successfulRunCount += bucket.successfulRunCount;
        else
            days.append({ day, bucket.successfulRunCount });
    }
    QList<HomeWorkflowAgentActivityDayBucket> agentDays;
    for (const HomeWorkflowAgentActivityDayBucket& bucket : std::as_const(snapshot.agentDailyBuckets)) {
        if (bucket.successfulRunCount <= 0)
            continue;
        const QDateTime day = activityDayStart(bucket.dayStart, zone);
        auto same = std::find_if(agentDays.begin(), agentDays.end(),
            [&](const auto& b) { return b.agentID == bucket.agentID && b.dayStart == day; });
        if (same != agentDays.end())
            same->successfulRunCount += bucket.successfulRunCount;
        else
            agentDays.append({ bucket.agentID, day, bucket.successfulRunCount });
    }
    HomeWorkflowActivitySnapshot rebuilt;
    for (const HomeWorkflowActivity& activity : std::as_const(activities))
        recordSuccessfulRunBucket(rebuilt, activity.completedAt, activity.agentID, zone);
    if (days.isEmpty())
        days = rebuilt.dailyBuckets;
    if (agentDays.isEmpty())
        agentDays = rebuilt.agentDailyBuckets;
    const auto byDay = [](const auto& a, const auto& b) { return a.dayStart < b.dayStart; };
    std::stable_sort(days.begin(), days.end(), byDay);
    std::stable_sort(agentDays.begin(), agentDays.end(), byDay);
    snapshot.dailyBuckets = days;
    snapshot.agentDailyBuckets = agentDays;

    QList<QUuid> runIDs;
    QSet<QUuid> seenRuns;
    for (const QUuid& id : std::as_const(snapshot.recordedSuccessfulRunIDs)) {
        if (!seenRuns.contains(id)) {
            seenRuns.insert(id);
            runIDs.append(id);
        }
    }
    for (const HomeWorkflowActivity& activity : std::as_const(activities)) {
        if (!seenRuns.contains(activity.id)) {
            seenRuns.insert(activity.id);
            runIDs.append(activity.id);
        }
    }
    if (runIDs.size() > replayProtectionLimit)
        runIDs.resize(replayProtectionLimit);
    snapshot.recordedSuccessfulRunIDs = runIDs;
    return snapshot;
}

QByteArray HomeWorkflowActivityStore::encode(const HomeWorkflowActivitySnapshot& snapshot)
{
    QJsonObject root;
    root.insert(QStringLiteral("successfulRunCount"), snapshot.successfulRunCount);
    if (snapshot.firstSuccessfulRunAt)
        root.insert(QStringLiteral("firstSuccessfulRunAt"), expression_json::dateValue(*snapshot.firstSuccessfulRunAt));
    QJsonArray activities;
    for (const HomeWorkflowActivity& activity : snapshot.recentActivities)
        activities.append(encodeActivity(activity));
    root.insert(QStringLiteral("recentActivities"), activities);
    QJsonArray runIDs;
    for (const QUuid& id : snapshot.recordedSuccessfulRunIDs)
        runIDs.append(expression_json::uuidValue(id));
    root.insert(QStringLiteral("recordedSuccessfulRunIDs"), runIDs);
    QJsonArray days;
    for (const HomeWorkflowActivityDayBucket& bucket : snapshot.dailyBuckets)
        days.append(QJsonObject { { QStringLiteral("dayStart"), expression_json::dateValue(bucket.dayStart) },
            { QStringLiteral("successfulRunCount"), bucket.successfulRunCount } });
    root.insert(QStringLiteral("dailyBuckets"), days);
    QJsonArray agentDays;
    for (const HomeWorkflowAgentActivityDayBucket& bucket : snapshot.agentDailyBuckets)
        agentDays.append(QJsonObject { { QStringLiteral("agentID"), expression_json::uuidValue(bucket.agentID) },
            { QStringLiteral("dayStart"), expression_json::dateValue(bucket.dayStart) },
            { QStringLiteral("successfulRunCount"), bucket.successfulRunCount } });
    root.insert(QStringLiteral("agentDailyBuckets"), agentDays);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<HomeWorkflowActivitySnapshot> HomeWorkflowActivityStore::decode(const QByteArray& bytes, int* skippedActivities)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    HomeWorkflowActivitySnapshot snapshot;
    if (const auto v = activityMember(root, "successfulRunCount")) {
        const auto count = expression_json::readInt64(*v, {});
        if (!count)
            return std::nullopt;
        snapshot.successfulRunCount = *count;
    }
    if (const auto v = activityMember(root, "firstSuccessfulRunAt")) {
        const auto date = expression_json::readDate(*v, {});
        if (!date)
            return std::nullopt;
        snapshot.firstSuccessfulRunAt = *date;
    }
    const auto arrayOf = [&](const char* key) -> std::optional<QJsonArray> {
        const auto v = activityMember(root, key);
        if (!v)
            return QJsonArray {};
        if (!v->isArray())
            return std::nullopt;
        return v->toArray();
    };
    const auto activities = arrayOf("recentActivities");
    const auto runIDs = arrayOf("recordedSuccessfulRunIDs");
    const auto days = arrayOf("dailyBuckets");
    const auto agentDays = arrayOf("agentDailyBuckets");
    if (!activities || !runIDs || !days || !agentDays)
        return std::nullopt;
    // One activity this build cannot read (a newer build's destination, say) must not cost
    // the count, the buckets and the replay list: it alone is left out.
    int skipped = 0;
    for (const QJsonValue& value : *activities) {
        if (const auto activity = decodeActivity(value))
            snapshot.recentActivities.append(*activity);
        else
            ++skipped;
    }
    if (skippedActivities)
        *skippedActivities = skipped;
    for (const QJsonValue& value : *runIDs) {
        const auto id = expression_json::readUuid(value, {});
        if (!id)
            return std::nullopt;
        snapshot.recordedSuccessfulRunIDs.append(*id);
    }
    for (const QJsonValue& value : *days) {
        const QJsonObject object = value.toObject();
        const auto day = expression_json::readDate(object.value(QLatin1String("dayStart")), {});
        const auto count = expression_json::readInt64(object.value(QLatin1String("successfulRunCount")), {});
        if (!value.isObject() || !day || !count)
            return std::nullopt;
        snapshot.dailyBuckets.append({ *day, *count });
    }
    for (const QJsonValue& value : *agentDays) {
        const QJsonObject object = value.toObject();
        const auto agentID = expression_json::readUuid(object.value(QLatin1String("agentID")), {});
        const auto day = expression_json::readDate(object.value(QLatin1String("dayStart")), {});
        const auto count = expression_json::readInt64(object.value(QLatin1String("successfulRunCount")), {});
        if (!value.isObject() || !agentID || !day || !count)
            return std::nullopt;
        snapshot.agentDailyBuckets.append({ *agentID, *day, *count });
    }
    return snapshot;
}

void HomeWorkflowActivityStore::setNamespace(
    const std::optional<QString>& currentNamespace, const std::optional<QString>& migrationSourceNamespace)
{
    m_storage.setNamespace(currentNamespace, migrationSourceNamespace, false);
}

std::optional<QByteArray> HomeWorkflowActivityStore::storedData()
{
    UserDefaults& defaults = *m_storage.defaults();
    const QString current = m_storage.currentStorageKey(storageKey());
    if (std::optional<QByteArray> bytes = defaults.dataValue(current))
        return bytes;
    const std::optional<QString> source = m_storage.migrationSourceStorageKey(storageKey());
    if (!source)
        return std::nullopt;
    std::optional<QByteArray> bytes = defaults.dataValue(*source);
    if (bytes)
        defaults.set(current, *bytes);
    return bytes;
}

HomeWorkflowActivitySnapshot HomeWorkflowActivityStore::load()
{
    const std::optional<QByteArray> bytes = storedData();
    if (!bytes)
        return HomeWorkflowActivitySnapshot::empty();
    int skipped = 0;
    const std::optional<HomeWorkflowActivitySnapshot> decoded = decode(*bytes, &skipped);
    if (!decoded)
        return HomeWorkflowActivitySnapshot::empty();
    if (skipped > 0) {
        qCWarning(lcHome) << skipped << "stored workflow activities could not be read and are left out";
        m_storage.keepUnreadableAside(storageKey(), *bytes);
    }
    const HomeWorkflowActivitySnapshot snapshot = normalized(*decoded);
    // With the original aside, what was readable is written back so the next read is clean.
    if (snapshot != *decoded || skipped > 0)
        save(snapshot);
    return snapshot;
}

void HomeWorkflowActivityStore::save(const HomeWorkflowActivitySnapshot& snapshot)
{
    m_storage.setData(encode(snapshot), storageKey());
    // A counted run is what lets its parked snapshot go: the count must not wait behind the
    // defaults' delay, where a kill loses it for good once the snapshot is gone.
    m_storage.defaults()->writeSoon();
}

HomeWorkflowActivityStore::RecordResult HomeWorkflowActivityStore::recordSuccessfulRun(const QUuid& id,
    const QDateTime& completedAt, const std::optional<QUuid>& agentID, const std::optional<QString>& outcomePreview)
{
    HomeWorkflowActivitySnapshot activity = load();
    if (activity.recordedSuccessfulRunIDs.contains(id))
        return { activity, false };
    if (activity.successfulRunCount == 0)
        activity.firstSuccessfulRunAt = completedAt;
    else if (activity.firstSuccessfulRunAt && completedAt < *activity.firstSuccessfulRunAt)
        activity.firstSuccessfulRunAt = completedAt;
    activity.successfulRunCount += 1;
    recordSuccessfulRunBucket(activity, completedAt, agentID);
    activity.recordedSuccessfulRunIDs.prepend(id);
    activity.recentActivities.removeIf([&](const HomeWorkflowActivity& recent) { return recent.id == id; });
    activity.recentActivities.prepend(
        HomeWorkflowActivity { id, completedAt, agentID, {}, {}, normalizedTopicPreview(outcomePreview), {}, {} });
    activity = normalized(activity);
    save(activity);
    return { activity, true };
}

HomeWorkflowActivitySnapshot HomeWorkflowActivityStore::removeRecentActivities(const QSet<QUuid>& ids)
{
    HomeWorkflowActivitySnapshot activity = load();
    if (ids.isEmpty())
        return activity;
    const qsizetype removed
        = activity.recentActivities.removeIf([&](const HomeWorkflowActivity& recent) { return ids.contains(recent.id); });
    if (removed == 0)
        return activity;
    activity = normalized(activity);
    save(activity);
    return activity;
}

HomeWorkflowActivitySnapshot HomeWorkflowActivityStore::describeRecentActivity(const QUuid& id,
    std::optional<VoiceWorkflowIntentCategory> intentCategory, std::optional<HomeWorkflowDestination> destination,
    const std::optional<HomeWorkflowActivityDiagnostics>& diagnostics)
{
    HomeWorkflowActivitySnapshot activity = load();
    const auto recent = std::find_if(activity.recentActivities.begin(), activity.recentActivities.end(),
        [&](const HomeWorkflowActivity& listed) { return listed.id == id; });
    if (recent == activity.recentActivities.end())
        return activity;
    const HomeWorkflowActivity before = *recent;
    if (intentCategory)
        recent->intentCategory = intentCategory;
    if (destination)
        recent->destination = destination;
    if (diagnostics)
        recent->diagnostics = normalizedDiagnostics(diagnostics);
    if (*recent == before)
        return activity;
    activity = normalized(activity);
    save(activity);
    return activity;
}

HomeWorkflowActivitySnapshot HomeWorkflowActivityStore::clearRecentActivities()
{
    HomeWorkflowActivitySnapshot activity = load();
    if (activity.recentActivities.isEmpty())
        return activity;
    activity.recentActivities.clear();
    activity = normalized(activity);
    save(activity);
    return activity;
}

HomeWorkflowActivityStore::RecordResult HomeWorkflowActivityStore::recordPreviewCompletion(const QString& runID,
    const QList<VoiceCommandEffectState>& states, const std::optional<QUuid>& agentID, const QDateTime& completedAt)
{
    const bool succeeded = std::any_of(states.cbegin(), states.cend(), [](VoiceCommandEffectState state) {
        return state == VoiceCommandEffectState::created || state == VoiceCommandEffectState::accepted;
    });
    if (!succeeded)
        return { load(), false };
    return recordSuccessfulRun(
        HomeSavingsObservation::localID(runID, QStringLiteral("run")), completedAt, agentID, std::nullopt);
}

} // namespace venkal
