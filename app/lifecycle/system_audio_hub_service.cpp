#include "app/lifecycle/system_audio_hub_service.h"

#include "audio/recording/audio_recorder.h"
#include "audio/recording/recording_temp_files.h"
#include "platform/session/single_instance.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace venkal {
namespace {

AudioHubService::RestoreResult hubResult(const AudioInputDeviceRestoreResult& result)
{
    return {AudioInputDeviceRestoreResult::rawValue(result.status), result.originalUID, result.forcedUID,
        result.errorCode ? std::optional<int>(*result.errorCode) : std::nullopt};
}

// Started and left to run: the recorder's queue finishes the repair and `done` reports it.
QCoro::Task<> repair(std::shared_ptr<UserDefaults> defaults, std::function<void(AudioHubService::RestoreResult)> done)
{
    auto task = AudioRecorder::recoverDanglingInputDeviceOverride(std::move(defaults));
    const AudioInputDeviceRestoreResult result = co_await task;
    if (done)
        done(hubResult(result));
}

}  // namespace

SystemAudioHubService::SystemAudioHubService(
    std::shared_ptr<UserDefaults> defaults, std::function<bool()> anotherInstanceRunning)
    : m_defaults(std::move(defaults))
    , m_anotherInstanceRunning(std::move(anotherInstanceRunning))
{
}

std::function<bool()> SystemAudioHubService::defaultInstanceProbe()
{
    return [] { return SingleInstance::isHeldByAnotherProcess(); };
}

void SystemAudioHubService::recoverDanglingInputDeviceOverride(std::function<void(RestoreResult)> done)
{
    repair(m_defaults, std::move(done));
}

int SystemAudioHubService::removeOrphanedRecordings(const QString& directory, const QString& bundleIdentifier,
    std::function<bool(const QString& recordingPath)> keep, std::function<void()> afterwards)
{
    // The count outlives this call: a held sweep writes it later, read by nobody.
    const auto removed = std::make_shared<int>(0);
    m_orphanSweep = AfterFirstWindow([directory, bundleIdentifier, probe = m_anotherInstanceRunning, removed,
                                         keep = std::move(keep), afterwards = std::move(afterwards)] {
        *removed = RecordingTempFiles::removeOrphanedRecordings(directory, bundleIdentifier, probe, keep);
        if (afterwards)
            afterwards();
    });
    return *removed;
}

}  // namespace venkal
