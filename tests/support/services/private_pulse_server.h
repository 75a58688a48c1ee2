#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <vector>

namespace venkal::testing {

// A PulseAudio server of the test's own, with a virtual microphone that plays whatever is
// written into its pipe: float32 stereo at 48 kHz, a format the recorder has to convert.
// Once started, everything in this process (PULSE_SERVER) and every child given
// `serverAddress()` talks to it, never to the outer session's server.
class PrivatePulseServer {
public:
    PrivatePulseServer() = default;
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    // Empty on success, else why the server did not come up. With a log file the server's
    // output goes there, to be kept with the other logs of a failed run.
    QString start(const QString& logFile = {});

    // "unix:<socket>", the value of PULSE_SERVER for this server.
    QString serverAddress() const;
    const QString& fifo() const { return m_fifo; }
    // Runs pactl against this server, as a person's sound settings change the desktop's
    // devices ("unload-module", "module-pipe-source"); empty on success, else what it said.
    QString pactl(const QStringList& arguments) const;
    // Kills the server at once (SIGKILL), as a crash of the desktop's sound server ends it for
    // every client mid-stream; empty once it is gone, else why not.
    QString kill();
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    bool answers() const;

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_socket;
    QString m_fifo;
    QString m_logFile;
};

// Writes the samples into the virtual microphone's pipe at the pace of a real device, 10 ms
// at a time. The pipe source forwards whatever it reads at once, so a faster writer would
// hand the recorder bursts no microphone produces, and the recorder rightly fails a capture
// whose queue overflows. Every wait is bounded: a server that died must fail the test, not
// hang it. Sets `done` when it has finished, written or not.
void feedMicrophone(const QString& fifo, const std::vector<float>& samples, std::atomic<bool>& done);

}  // namespace venkal::testing
