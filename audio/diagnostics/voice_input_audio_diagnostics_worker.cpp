#include "audio/diagnostics/voice_input_audio_diagnostics_worker.h"

#include "platform/system/tasks/program_pool.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace venkal {

VoiceInputAudioDiagnosticsWorker VoiceInputAudioDiagnosticsWorker::live()
{
    return { &VoiceInputAudioDiagnostics::capture };
}

QCoro::Task<VoiceInputAudioDiagnostics> VoiceInputAudioDiagnosticsWorker::capture(const QString& filePath,
    std::optional<AudioInputDeviceInfo> recordedInputDevice) const
{
    Capture work = captureSynchronously;
    QString path = filePath;
    auto capturing = QtConcurrent::run(programPool(), [work, path, recordedInputDevice] { return work(path, recordedInputDevice); });
    co_return co_await capturing;
}

}  // namespace venkal
