#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace venkal::testing {

// A speech-dispatcher of the test's own on a socket of its own, sound into ALSA's null device:
// with three voices of a module that runs a command ("Sample English" en, "Sample German" de,
// "Sample Swiss" de-CH), cheap to list, or with the desktop's stock espeak-ng module and every
// voice it has. Not started when the service is not installed.
class PrivateSpeechService {
public:
    enum class Voices { sample, espeakNg };

    explicit PrivateSpeechService(Voices voices = Voices::sample);
    ~PrivateSpeechService();

    // Starts it and waits until it answers; false (and `error`) when it is not installed or
    // did not start.
    bool start();
    QString error() const { return m_error; }
    // What SPEECHD_ADDRESS names it by.
    QString address() const;
    QString socket() const;
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    void writeFile(const QString& name, const QByteArray& text);

    Voices m_voices;
    QTemporaryDir m_run;
    QProcess m_process;
    QString m_error;
};

} // namespace venkal::testing
