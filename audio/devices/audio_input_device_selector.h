#pragma once

#include "audio/devices/audio_input_device_info.h"
#include "audio/devices/audio_input_device_quality_history.h"
#include "audio/devices/audio_input_device_selection.h"

#include <QHash>
#include <QString>

#include <vector>

namespace venkal {

// Decides which microphone a recording uses. Conservative: the default input stays, except
// when it cannot be used at all, or when it is the built-in microphone and a clearly better
// external one is connected (or the lid is closed). A pure computation over the enumerated
// devices and the stored history, safe on any thread.
class AudioInputDeviceSelector {
public:
    static constexpr int kDefaultTakeoverThreshold = 20;

    explicit AudioInputDeviceSelector(QHash<QString, AudioInputDeviceQualityHistory> histories = {},
                                      int defaultTakeoverThreshold = kDefaultTakeoverThreshold);

    // `devices` in enumeration order; `builtInInputUnavailable` when the lid is closed.
    AudioInputDeviceSelection select(const std::vector<AudioInputDeviceInfo>& devices,
                                     bool builtInInputUnavailable) const;

    int qualityScore(const AudioInputDeviceInfo& device) const;

    static bool isUsable(const AudioInputDeviceInfo& device);

private:
    const AudioInputDeviceQualityHistory* history(const AudioInputDeviceInfo& device) const;
    bool hasReliableHistory(const AudioInputDeviceInfo& device) const;
    QMap<QString, int> qualityScores(const std::vector<AudioInputDeviceInfo>& devices) const;
    const AudioInputDeviceInfo* bestAllowedCandidate(const std::vector<AudioInputDeviceInfo>& devices,
                                                     const AudioInputDeviceInfo* excluding) const;
    int takeoverThreshold(const AudioInputDeviceInfo& candidate) const;

    QHash<QString, AudioInputDeviceQualityHistory> m_histories;
    int m_defaultTakeoverThreshold;
};

}  // namespace venkal
