#include "audio/recording/audio_recorder_error.h"

#include <array>

namespace venkal {

namespace {

// The index of a language code in the rows below: English, Spanish, German, French,
// Portuguese, Chinese, Japanese, Korean.
std::optional<size_t> rowIndex(const QString& language)
{
    static const char* const codes[] = { "en", "es", "de", "fr", "pt", "zh", "ja", "ko" };
    if (language == QLatin1String("zh-Hans"))
        return 5;
    for (size_t i = 0; i < std::size(codes); ++i) {
        if (language == QLatin1String(codes[i]))
            return i;
    }
    return std::nullopt;
}

// The no-device text is the one the user most needs to understand, so it never depends on
// the catalog. On this desktop a missing device and a sound server that is not running look
// the same to the program, so the text names both.
constexpr std::array<const char*, 8> kNoInputDeviceTexts = {
    "No microphone is available. Connect a microphone, or check that the sound server (PipeWire or PulseAudio) "
    "is running and has an input device, then try again.",
    "No hay ningún micrófono disponible. Conecta un micrófono o comprueba que el servidor de sonido (PipeWire o "
    "PulseAudio) esté en marcha y tenga un dispositivo de entrada, y vuelve a intentarlo.",
    "Kein Mikrofon verfügbar. Schließe ein Mikrofon an oder prüfe, ob der Soundserver (PipeWire oder PulseAudio) "
    "läuft und ein Eingabegerät hat, und versuche es dann erneut.",
    "Aucun micro n’est disponible. Connectez un micro ou vérifiez que le serveur de son (PipeWire ou PulseAudio) "
    "fonctionne et dispose d’un périphérique d’entrée, puis réessayez.",
    "Nenhum microfone está disponível. Ligue um microfone ou verifique se o servidor de som (PipeWire ou "
    "PulseAudio) está em execução e tem um dispositivo de entrada e tente novamente.",
    "没有可用的麦克风。请连接麦克风，或确认声音服务（PipeWire 或 PulseAudio）正在运行且有输入设备，然后重试。",
    "使用できるマイクがありません。マイクを接続するか、サウンドサーバー（PipeWire または PulseAudio）が動作していて"
    "入力デバイスがあることを確認してから、もう一度お試しください。",
    "사용할 수 있는 마이크가 없습니다. 마이크를 연결하거나 사운드 서버(PipeWire 또는 PulseAudio)가 실행 중이고 입력 "
    "장치가 있는지 확인한 후 다시 시도하세요.",
};

struct RecorderErrorTexts {
    QString chinese;
    QString english;
};

// The other cases: English and Chinese here, the six other languages from the catalog.
RecorderErrorTexts lookedUpTexts(AudioRecorderError error)
{
    switch (error) {
    case AudioRecorderError::alreadyRecording:
        return { QStringLiteral("录音已经在进行中。"), QStringLiteral("Recording is already in progress.") };
    case AudioRecorderError::failedToStart:
        return { QStringLiteral("无法开始录音。"), QStringLiteral("Unable to start recording.") };
    case AudioRecorderError::noInputDevice:
        break;
    }
    return {};
}

}  // namespace

QString audioRecorderErrorMessage(AudioRecorderError error, const QString& language, const AudioTextCatalogLookup& catalog)
{
    const size_t row = rowIndex(language).value_or(0);
    if (error == AudioRecorderError::noInputDevice)
        return QString::fromUtf8(kNoInputDeviceTexts[row]);
    const RecorderErrorTexts texts = lookedUpTexts(error);
    if (row == 0)
        return texts.english;
    if (row == 5)
        return texts.chinese;
    if (catalog) {
        if (auto translated = catalog(texts.english, language))
            return *translated;
    }
    return texts.english;
}

QString audioRecorderErrorDescription(AudioRecorderError error)
{
    return audioRecorderErrorMessage(error, QStringLiteral("en"));
}

}  // namespace venkal
