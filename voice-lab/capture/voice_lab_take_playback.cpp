#include "voice-lab/capture/voice_lab_take_playback.h"

#include <QFile>
#include <QPointer>
#include <QProcess>

namespace venkal {

namespace {

class SoundServerTakePlayback final : public VoiceLabTakePlayback {
public:
    ~SoundServerTakePlayback() override { stop(); }

    std::optional<QString> open(const QString& path) override
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("The file \u201c%1\u201d couldn\u2019t be opened: %2").arg(path, file.errorString());
        m_path = path;
        return std::nullopt;
    }

    bool play() override
    {
        stop();
        if (m_path.isEmpty())
            return false;
        auto* process = new QProcess;
        process->setProgram(QStringLiteral("paplay"));
        process->setArguments({ m_path });
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        // The player ends by itself; a finished or failed one deletes itself.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                process->deleteLater();
        });
        process->start();
        m_process = process;
        return true;
    }

    void stop() override
    {
        if (QProcess* process = m_process.data()) {
            m_process.clear();
            if (process->state() != QProcess::NotRunning)
                process->kill();
        }
    }

private:
    QString m_path;
    QPointer<QProcess> m_process;
};

} // namespace

std::shared_ptr<VoiceLabTakePlayback> VoiceLabTakePlayback::system()
{
    return std::make_shared<SoundServerTakePlayback>();
}

} // namespace venkal
