#include "audio/audio_recorder_error.h"

namespace venkal {

namespace {

QString englishText(AudioRecorderError error)
{
    switch (error) {
    case AudioRecorderError::alreadyRecording:
        return QStringLiteral("Recording is already in progress.");
    case AudioRecorderError::failedToStart:
        return QStringLiteral("Unable to start recording.");
    case AudioRecorderError::noInputDevice:
        return QStringLiteral("No microphone is available. Connect a microphone or choose an input device in "
                              "System Settings > Sound, then try again.");
    }
    return {};
}

QString chineseText(AudioRecorderError error)
{
    switch (error) {
    case AudioRecorderError::alreadyRecording:
        return QStringLiteral("录音已经在进行中。");
    case AudioRecorderError::failedToStart:
        return QStringLiteral("无法开始录音。");
    case AudioRecorderError::noInputDevice:
        return QStringLiteral("没有可用的麦克风。请连接麦克风，或在“系统设置 > 声音”中选择输入设备后重试。");
    }
    return {};
}

// The no-device text is the one the user most needs to understand, so it never depends on
// the catalog.
std::optional<QString> fixedNoInputDeviceText(const QString& language)
{
    if (language == QLatin1String("es"))
        return QStringLiteral("No hay ningún micrófono disponible. Conecta un micrófono o elige un dispositivo de "
                              "entrada en Ajustes del Sistema > Sonido y vuelve a intentarlo.");
    if (language == QLatin1String("de"))
        return QStringLiteral("Kein Mikrofon verfügbar. Schließe ein Mikrofon an oder wähle unter "
                              "Systemeinstellungen > Ton ein Eingabegerät aus und versuche es erneut.");
    if (language == QLatin1String("fr"))
        return QStringLiteral("Aucun micro n’est disponible. Connectez un micro ou choisissez un périphérique "
                              "d’entrée dans Réglages Système > Son, puis réessayez.");
    if (language == QLatin1String("pt"))
        return QStringLiteral("Nenhum microfone está disponível. Conecte um microfone ou escolha um dispositivo "
                              "de entrada em Ajustes do Sistema > Som e tente novamente.");
    if (language == QLatin1String("ja"))
        return QStringLiteral("使用できるマイクがありません。マイクを接続するか、「システム設定 > サウンド」で入力装置を"
                              "選択してから、もう一度お試しください。");
    if (language == QLatin1String("ko"))
        return QStringLiteral("사용할 수 있는 마이크가 없습니다. 마이크를 연결하거나 '시스템 설정 > 사운드'에서 입력 "
                              "장치를 선택한 후 다시 시도하세요.");
    return std::nullopt;
}

bool isChinese(const QString& language)
{
    return language == QLatin1String("zh-Hans") || language == QLatin1String("zh");
}

}  // namespace

QString audioRecorderErrorMessage(AudioRecorderError error, const QString& language, const AudioTextCatalogLookup& catalog)
{
    if (isChinese(language))
        return chineseText(error);
    if (language == QLatin1String("en"))
        return englishText(error);
    if (error == AudioRecorderError::noInputDevice) {
        if (auto fixed = fixedNoInputDeviceText(language))
            return *fixed;
        return englishText(error);
    }
    const QString english = englishText(error);
    if (catalog) {
        if (auto translated = catalog(english, language))
            return *translated;
    }
    return english;
}

QString audioRecorderErrorDescription(AudioRecorderError error)
{
    return englishText(error);
}

}  // namespace venkal
