#include "audio/devices/audio_input_device_history_store.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <vector>

namespace venkal {

AudioInputDeviceHistoryStore::AudioInputDeviceHistoryStore(std::shared_ptr<UserDefaults> defaults, QString key,
                                                           int maxEntries, Clock now)
    : m_defaults(std::move(defaults))
    , m_key(std::move(key))
    , m_maxEntries(maxEntries)
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

QHash<QString, AudioInputDeviceQualityHistory> AudioInputDeviceHistoryStore::load() const
{
    QHash<QString, AudioInputDeviceQualityHistory> histories;
    if (!m_defaults)
        return histories;
    const auto data = m_defaults->dataValue(m_key);
    if (!data)
        return histories;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return histories;
    // One bad record makes the whole array unreadable, as a typed decoder would; the next
    // update then rewrites the key with well-formed data.
    for (const QJsonValue& value : document.array()) {
        const auto history = value.isObject() ? AudioInputDeviceQualityHistory::fromJson(value.toObject())
                                              : std::nullopt;
        if (!history)
            return {};
        // The array is written most recent first: keep the first record of a repeated UID.
        if (!histories.contains(history->uid))
            histories.insert(history->uid, *history);
    }
    return histories;
}

void AudioInputDeviceHistoryStore::update(const std::optional<QString>& uid, bool isGood,
                                          const std::optional<QString>& badReason,
                                          const std::optional<QString>& selectedBy)
{
    if (!uid)
        return;
    const QString key = uid->trimmed();
    if (key.isEmpty())
        return;
    const QDateTime now = m_now();
    QHash<QString, AudioInputDeviceQualityHistory> histories = load();
    AudioInputDeviceQualityHistory entry = histories.value(key, AudioInputDeviceQualityHistory {key, now});
    entry.uid = key;
    entry.lastSeenAt = now;
    entry.lastSelectedBy = selectedBy;
    if (isGood) {
        entry.goodCount += 1;
        if (entry.badCount != 0)
            entry.badCount -= 1;
    } else {
        entry.badCount += 1;
        entry.lastBadReason = badReason;
        if (entry.goodCount != 0)
            entry.goodCount -= 1;
    }
    histories.insert(key, entry);
    save(histories);
}

void AudioInputDeviceHistoryStore::save(const QHash<QString, AudioInputDeviceQualityHistory>& histories)
{
    if (!m_defaults)
        return;
    std::vector<AudioInputDeviceQualityHistory> records(histories.begin(), histories.end());
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.lastSeenAt > b.lastSeenAt; });
    if (records.size() > static_cast<size_t>(std::max(m_maxEntries, 0)))
        records.resize(static_cast<size_t>(std::max(m_maxEntries, 0)));
    QJsonArray array;
    for (const auto& record : records)
        array.append(record.toJson());
    m_defaults->set(m_key, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

}  // namespace venkal
