#include "audio/devices/audio_input_device_selector.h"

#include <QCollator>

#include <algorithm>

namespace venkal {

namespace {

using Transport = AudioInputTransportType;

// A candidate must clear its threshold by this margin to take over from the built-in mic.
constexpr int kTakeoverMargin = 5;
constexpr int kReducedBluetoothThreshold = 15;

bool isWired(Transport type)
{
    return type == Transport::pci || type == Transport::usb || type == Transport::fireWire
        || type == Transport::thunderbolt;
}

bool isContinuityCapture(Transport type)
{
    return type == Transport::continuityCaptureWired || type == Transport::continuityCaptureWireless;
}

int transportBase(Transport type)
{
    switch (type) {
    case Transport::pci:
    case Transport::usb:
    case Transport::fireWire:
    case Transport::thunderbolt:
        return 35;
    case Transport::bluetooth:
    case Transport::bluetoothLE:
        return 18;
    case Transport::builtIn:
        return 5;
    case Transport::continuityCaptureWired:
    case Transport::continuityCaptureWireless:
        return -10;
    default:
        return 0;
    }
}

QString scoreKey(const AudioInputDeviceInfo& device)
{
    return device.historyKey().value_or(QStringLiteral("device-%1").arg(device.id));
}

}  // namespace

AudioInputDeviceSelector::AudioInputDeviceSelector(QHash<QString, AudioInputDeviceQualityHistory> histories,
                                                   int defaultTakeoverThreshold)
    : m_histories(std::move(histories))
    , m_defaultTakeoverThreshold(defaultTakeoverThreshold)
{
}

bool AudioInputDeviceSelector::isUsable(const AudioInputDeviceInfo& device)
{
    return device.inputChannelCount > 0 && (!device.sampleRateHz || *device.sampleRateHz >= 16000)
        && device.isAlive != std::optional<bool>(false) && device.isHidden != std::optional<bool>(true);
}

const AudioInputDeviceQualityHistory* AudioInputDeviceSelector::history(const AudioInputDeviceInfo& device) const
{
    const auto key = device.historyKey();
    if (!key)
        return nullptr;
    const auto it = m_histories.constFind(*key);
    return it == m_histories.constEnd() ? nullptr : &it.value();
}

bool AudioInputDeviceSelector::hasReliableHistory(const AudioInputDeviceInfo& device) const
{
    const auto* entry = history(device);
    return entry && entry->isReliable();
}

int AudioInputDeviceSelector::qualityScore(const AudioInputDeviceInfo& device) const
{
    int score = transportBase(device.transportType);
    if (const auto* entry = history(device)) {
        if (entry->goodCount >= 2 && entry->badCount < entry->goodCount)
            score += 30;
        else if (entry->goodCount == 1 && entry->badCount == 0)
            score += 10;
        if (entry->badCount >= 2 && entry->goodCount < entry->badCount)
            score -= 60;
        else if (entry->goodCount == 0 && entry->badCount == 1)
            score -= 12;
    }
    // A headset that also plays the output drops to its narrow-band headset profile while
    // the microphone is open.
    if (device.isBluetooth() && device.isDefaultOutput)
        score -= 25;
    return score;
}

QMap<QString, int> AudioInputDeviceSelector::qualityScores(const std::vector<AudioInputDeviceInfo>& devices) const
{
    QMap<QString, int> scores;
    for (const auto& device : devices)
        scores.insert(scoreKey(device), qualityScore(device));
    return scores;
}

int AudioInputDeviceSelector::takeoverThreshold(const AudioInputDeviceInfo& candidate) const
{
    if (candidate.isBluetooth() && candidate.isDefaultOutput && hasReliableHistory(candidate))
        return kReducedBluetoothThreshold;
    return m_defaultTakeoverThreshold;
}

const AudioInputDeviceInfo* AudioInputDeviceSelector::bestAllowedCandidate(
    const std::vector<AudioInputDeviceInfo>& devices, const AudioInputDeviceInfo* excluding) const
{
    const auto excluded = [excluding](const AudioInputDeviceInfo& device) {
        return excluding && device.id == excluding->id;
    };
    const bool wiredAlternative = std::any_of(devices.begin(), devices.end(), [&](const auto& device) {
        return !excluded(device) && isWired(device.transportType);
    });

    struct Ranked {
        const AudioInputDeviceInfo* device;
        int score;
        QString name;
    };
    std::vector<Ranked> candidates;
    for (const auto& device : devices) {
        if (excluded(device) || isContinuityCapture(device.transportType))
            continue;
        candidates.push_back({&device, qualityScore(device), device.displayName()});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(candidates.begin(), candidates.end(), [&collator](const Ranked& a, const Ranked& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.device->isDefaultInput != b.device->isDefaultInput)
            return a.device->isDefaultInput;
        return collator.compare(a.name, b.name) < 0;
    });

    for (const Ranked& candidate : candidates) {
        const AudioInputDeviceInfo& device = *candidate.device;
        const bool headsetPlayingOutput = device.isBluetooth() && device.isDefaultOutput && !device.isDefaultInput;
        if (headsetPlayingOutput && !hasReliableHistory(device) && wiredAlternative)
            continue;
        return &device;
    }
    return nullptr;
}

AudioInputDeviceSelection AudioInputDeviceSelector::select(const std::vector<AudioInputDeviceInfo>& devices,
                                                           bool builtInInputUnavailable) const
{
    std::vector<AudioInputDeviceInfo> usable;
    std::copy_if(devices.begin(), devices.end(), std::back_inserter(usable), &isUsable);

    AudioInputDeviceSelection selection;
    selection.qualityScoresByDeviceUID = qualityScores(usable);
    const auto defaultIt =
        std::find_if(devices.begin(), devices.end(), [](const auto& device) { return device.isDefaultInput; });
    if (defaultIt != devices.end())
        selection.currentDefaultDevice = *defaultIt;

    if (usable.empty()) {
        selection.reason = AudioInputDeviceSelectionReason::noUsableInputDevice;
        return selection;
    }

    const auto usableDefault =
        std::find_if(usable.begin(), usable.end(), [](const auto& device) { return device.isDefaultInput; });
    if (usableDefault == usable.end()) {
        const AudioInputDeviceInfo* candidate = bestAllowedCandidate(usable, nullptr);
        selection.reason = AudioInputDeviceSelectionReason::defaultUnavailableBestAvailable;
        if (candidate) {
            selection.selectedDevice = *candidate;
            selection.shouldSwitchSystemDefault = true;
        }
        return selection;
    }

    const AudioInputDeviceInfo& defaultDevice = *usableDefault;
    selection.selectedDevice = defaultDevice;
    selection.reason = AudioInputDeviceSelectionReason::systemDefault;
    if (defaultDevice.transportType != Transport::builtIn)
        return selection;

    std::vector<AudioInputDeviceInfo> external;
    std::copy_if(usable.begin(), usable.end(), std::back_inserter(external), [](const auto& device) {
        return device.transportType != Transport::builtIn && !device.isVirtualOrAggregate()
            && !isContinuityCapture(device.transportType);
    });
    const AudioInputDeviceInfo* candidate = bestAllowedCandidate(external, nullptr);
    if (!candidate)
        return selection;
    const bool takesOver =
        builtInInputUnavailable || qualityScore(*candidate) - kTakeoverMargin >= takeoverThreshold(*candidate);
    if (!takesOver)
        return selection;
    selection.selectedDevice = *candidate;
    selection.reason = AudioInputDeviceSelectionReason::externalOverBuiltIn;
    selection.shouldSwitchSystemDefault = candidate->id != defaultDevice.id;
    return selection;
}

}  // namespace venkal
