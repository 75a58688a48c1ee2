#include "tests/support/services/private_speech_service.h"

#include "tests/support/runner/test_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace venkal::testing {

PrivateSpeechService::PrivateSpeechService(Voices voices) : m_voices(voices) { }

PrivateSpeechService::~PrivateSpeechService()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        m_process.waitForFinished(int(testWaitDeadline().count()));
    }
}

QString PrivateSpeechService::socket() const
{
    return m_run.filePath(QStringLiteral("speechd.sock"));
}

QString PrivateSpeechService::address() const
{
    return QStringLiteral("unix_socket:") + socket();
}

void PrivateSpeechService::writeFile(const QString& name, const QByteArray& text)
{
    QFile file(m_run.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

bool PrivateSpeechService::start()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher"));
    if (daemon.isEmpty()) {
        m_error = QStringLiteral("speech-dispatcher is not installed");
        return false;
    }
    QDir(m_run.path()).mkpath(QStringLiteral("conf/modules"));
    QByteArray conf = "AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n";
    if (m_voices == Voices::sample) {
        conf += "AddModule \"testvoices\" \"sd_generic\" \"testvoices.conf\"\nDefaultModule \"testvoices\"\n";
        writeFile(QStringLiteral("conf/modules/testvoices.conf"),
            "GenericExecuteSynth \"true\"\nAddVoice \"en\" \"MALE1\" \"Sample English\"\n"
            "AddVoice \"de\" \"MALE1\" \"Sample German\"\nAddVoice \"de-CH\" \"FEMALE1\" \"Sample Swiss\"\n");
    } else {
        const QString stock = QStringLiteral("/etc/speech-dispatcher/modules/espeak-ng.conf");
        if (!QFileInfo::exists(QStringLiteral("/usr/lib/speech-dispatcher-modules/sd_espeak-ng"))) {
            m_error = QStringLiteral("speech-dispatcher's espeak-ng module is not installed");
            return false;
        }
        conf += "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\nDefaultModule \"espeak-ng\"\n";
        QFile module(stock);
        writeFile(QStringLiteral("conf/modules/espeak-ng.conf"), module.open(QIODevice::ReadOnly) ? module.readAll() : QByteArray());
    }
    writeFile(QStringLiteral("conf/speechd.conf"), conf);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The service finds its modules' data through the system's own folders, not the test's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Nor the test's language: a locale the machine does not have keeps it from starting.
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QLatin1String("XDG_")) || name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANG")
            || name == QLatin1String("LANGUAGE"))
            environment.remove(name);
    }
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    m_process.setProcessEnvironment(environment);
    m_process.start(daemon, { QStringLiteral("--run-single"), QStringLiteral("--timeout"), QStringLiteral("0"),
                                QStringLiteral("--communication-method"), QStringLiteral("unix_socket"),
                                QStringLiteral("--socket-path"), socket(), QStringLiteral("--pid-file"),
                                m_run.filePath(QStringLiteral("pid")), QStringLiteral("--log-dir"), m_run.path(),
                                QStringLiteral("--config-dir"), m_run.filePath(QStringLiteral("conf")) });
    if (!m_process.waitForStarted(int(testWaitDeadline().count()))) {
        m_error = QStringLiteral("speech-dispatcher did not start: ") + m_process.errorString();
        return false;
    }
    // The socket comes before the module has started; the service's own client lists the
    // module once it has.
    const QString client = QStandardPaths::findExecutable(QStringLiteral("spd-say"));
    QProcessEnvironment asking = QProcessEnvironment::systemEnvironment();
    asking.insert(QStringLiteral("SPEECHD_ADDRESS"), address());
    const QByteArray module = m_voices == Voices::sample ? "testvoices" : "espeak-ng";
    const bool answered = waitUntil(
        [&] {
            if (!running() || !QFileInfo::exists(socket()))
                return !running();
            if (client.isEmpty())
                return true;
            QProcess modules;
            modules.setProcessEnvironment(asking);
            modules.start(client, { QStringLiteral("-O") });
            return modules.waitForFinished(int(testWaitDeadline().count())) && modules.readAllStandardOutput().contains(module);
        },
        "the speech service's module");
    if (!running()) {
        m_error = QStringLiteral("the speech service ended at its start");
        return false;
    }
    if (!answered)
        m_error = QStringLiteral("the speech service never listed its module");
    return answered;
}

} // namespace venkal::testing
