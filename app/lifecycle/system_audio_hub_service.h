#pragma once

#include "app/hub/hub_services.h"
#include "platform/system/process/after_first_window.h"

#include <functional>
#include <memory>

namespace venkal {

class UserDefaults;

// The hub's audio steps over the audio library: the launch repair of a default input device
// that a crashed run left switched, and the removal of the recordings such a run left in the
// temporary directory.
class SystemAudioHubService final : public AudioHubService {
public:
    // `defaults` holds the record of a switched default input device. `anotherInstanceRunning`
    // tells whether another process of the application runs: its recordings are not orphans.
    explicit SystemAudioHubService(std::shared_ptr<UserDefaults> defaults,
        std::function<bool()> anotherInstanceRunning = defaultInstanceProbe());

    void recoverDanglingInputDeviceOverride(std::function<void(RestoreResult)> done) override;
    // Takes only files of this application's naming that nobody holds open (a live
    // recording keeps an exclusive lock on its file), and nothing while another instance
    // runs. The sweep lists the shared temporary folder, often thousands of others' files: it
    // runs once the program's first window was shown (at once where nothing holds it). Answers
    // how many files went now: none while the sweep waits.
    int removeOrphanedRecordings(const QString& directory, const QString& bundleIdentifier,
        std::function<bool(const QString& recordingPath)> keep = {}, std::function<void()> afterwards = {}) override;

    // Whether another process holds the single-instance lock.
    static std::function<bool()> defaultInstanceProbe();

private:
    std::shared_ptr<UserDefaults> m_defaults;
    std::function<bool()> m_anotherInstanceRunning;
    // Dropped with the service: a sweep that has not run by then never runs.
    AfterFirstWindow m_orphanSweep;
};

}  // namespace venkal
