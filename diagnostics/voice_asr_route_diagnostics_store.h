#pragma once

#include "diagnostics/voice_asr_route_decision.h"

#include <QString>

#include <memory>
#include <mutex>

class QThreadPool;

namespace venkal {

// The local speech-route log of test builds: "voice-asr-routes.json" in the Library logs
// folder (made 0700, and tightened so when found wider), one compact JSON array of decisions
// (sorted keys), oldest first, at most 100 records and 256 KiB. Every failure is silent and leaves the previous file as it was; a file that is
// too large or does not decode starts a fresh log.
class VoiceASRRouteDiagnosticsStore {
public:
    static constexpr int maximumRecordCount = 100;
    static constexpr qint64 maximumFileSizeBytes = 262144;

    explicit VoiceASRRouteDiagnosticsStore(QString filePath = defaultFilePath());
    ~VoiceASRRouteDiagnosticsStore();

    static QString defaultFilePath();
    const QString& filePath() const { return m_filePath; }

    // Load, add, keep the newest 100, save: one step under the store's lock, blocking file
    // I/O on the caller's thread.
    void append(const VoiceASRRouteDecision& decision);
    // The same on the store's own worker thread, in call order: for the GUI thread.
    void appendInBackground(const VoiceASRRouteDecision& decision);
    // Waits until every background append has been written (tests, quit).
    void waitForBackgroundAppends();

private:
    QString m_filePath;
    std::mutex m_lock;
    bool m_tidied = false; // under m_lock
    std::unique_ptr<QThreadPool> m_worker;
};

} // namespace venkal
