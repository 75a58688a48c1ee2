#pragma once

#include <QString>

#include <memory>
#include <optional>

class QProcess;

namespace venkal {

// Plays one recorded take. The system one hands the file to the sound server's player
// (paplay); tests record what was asked.
class VoiceLabTakePlayback {
public:
    virtual ~VoiceLabTakePlayback() = default;
    // Opens the file for playing: its error's description when it cannot be read.
    virtual std::optional<QString> open(const QString& path) = 0;
    // Starts the opened file; whether it started.
    virtual bool play() = 0;
    virtual void stop() = 0;

    static std::shared_ptr<VoiceLabTakePlayback> system();
};

} // namespace venkal
