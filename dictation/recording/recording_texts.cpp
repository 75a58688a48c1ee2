#include "dictation/recording/recording_texts.h"

#include "account/signin/identity_operation_error.h"
#include "app/localization/interface_language.h"

#include <cerrno>

namespace venkal::recording_texts {

using interface_language::localized;
using interface_language::textInRow;

QString finishingAudioStatus(InterfaceLanguage language)
{
    return textInRow(language,
        { "Finishing the audio device operation. Please try again shortly.",
            "Finalizando la operación del dispositivo de audio. Inténtalo de nuevo en un momento.",
            "Der Audiovorgang wird beendet. Bitte versuche es gleich erneut.",
            "Fin de l’opération audio en cours. Réessayez dans un instant.",
            "Finalizando a operação do dispositivo de áudio. Tente novamente em instantes.",
            "正在结束音频设备操作，请稍后重试。",
            "オーディオデバイスの操作を終了しています。しばらくしてから再試行してください。",
            "오디오 장치 작업을 종료하고 있습니다. 잠시 후 다시 시도하세요." });
}

QString finishingAudioToast(InterfaceLanguage language)
{
    return textInRow(language,
        { "Finishing audio", "Finalizando audio", "Audio wird beendet", "Finalisation audio", "Finalizando áudio",
            "正在结束音频操作", "オーディオ操作を終了中", "오디오 작업 종료 중" });
}

QString waitForCurrentOperation(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("请等待当前任务完成。"),
        QStringLiteral("Please wait for the current operation to finish."));
}

QString waitForCurrentTask(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("请等待当前任务完成"), QStringLiteral("Wait for the current task to finish"));
}

QString failedToStartRecording(InterfaceLanguage language, const QString& message)
{
    return localized(language, QStringLiteral("开始录音失败：") + message,
        QStringLiteral("Failed to start recording: ") + message);
}

QString recordingStatusMessage(InterfaceLanguage language, bool voiceWorkflow)
{
    if (voiceWorkflow) {
        return textInRow(language,
            { "Listening", "Escuchando", "Hört zu", "Écoute", "Ouvindo", "正在听", "聞き取り中", "듣는 중" });
    }
    return localized(language, QStringLiteral("录音中"), QStringLiteral("Recording"));
}

QString recordingHUDTitle(InterfaceLanguage language, bool voiceWorkflow)
{
    if (voiceWorkflow) {
        return textInRow(language,
            { "Speak content", "Di el contenido", "Inhalt sprechen", "Dictez le contenu", "Fale o conteúdo", "说出内容",
                "内容を話す", "내용 말하기" });
    }
    return localized(language, QStringLiteral("录音中"), QStringLiteral("Recording"));
}

QString timeLimitWarning(InterfaceLanguage language)
{
    return textInRow(language,
        { "Recording will stop and start processing in 15 seconds.",
            "La grabación terminará en 15 segundos y comenzará el procesamiento.",
            "Die Aufnahme endet in 15 Sekunden; anschließend beginnt die Verarbeitung.",
            "L’enregistrement s’arrêtera dans 15 secondes, puis le traitement commencera.",
            "A gravação terminará em 15 segundos e o processamento será iniciado.",
            "录音将在 15 秒后自动结束并开始处理。", "録音は15秒後に終了し、処理を開始します。",
            "녹음이 15초 후 종료되고 처리가 시작됩니다." });
}

QString timeLimitSecondsLeft(InterfaceLanguage language, int seconds)
{
    return textInRow(language,
        { "Recording stops in %1 s", "La grabación se detiene en %1 s", "Die Aufnahme endet in %1 s",
            "L’enregistrement s’arrête dans %1 s", "A gravação termina em %1 s", "录音将在 %1 秒后结束",
            "録音はあと %1 秒で終了します", "녹음이 %1초 후 종료됩니다" })
        .arg(seconds);
}

QString timeLimitReached(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("录音达到时长上限，已自动开始处理。"),
        QStringLiteral("The recording hit the time limit and is now being processed."));
}

QString noSpeechWarningTitle(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("录音中"), QStringLiteral("Recording"));
}

QString noSpeechWarningDetail(InterfaceLanguage language)
{
    return textInRow(language,
        { "No speech detected yet. Recording will stop in 10 seconds. Speak or choose Keep recording.",
            "Aún no se detecta voz. La grabación se detendrá en 10 segundos. Habla o elige seguir grabando.",
            "Noch keine Sprache erkannt. Aufnahme endet in 10 Sekunden. Sprich oder wähle Weiter aufnehmen.",
            "Aucune parole détectée. Arrêt dans 10 secondes. Parlez ou choisissez de continuer.",
            "Nenhuma fala detectada ainda. A gravação terminará em 10 segundos. Fale ou escolha continuar gravando.",
            "暂未检测到人声，10 秒后将停止。开始说话，或选择继续录音。",
            "まだ音声を検出していません。10秒後に停止します。話し始めるか、録音を続けてください。",
            "아직 음성이 감지되지 않았습니다. 10초 후 중지됩니다. 말하거나 녹음 계속을 선택하세요." });
}

QString keepRecording(InterfaceLanguage language)
{
    return textInRow(language,
        { "Keep recording", "Seguir grabando", "Weiter aufnehmen", "Continuer", "Continuar gravando", "继续录音",
            "録音を続ける", "녹음 계속" });
}

QString noSpeechStopped(InterfaceLanguage language)
{
    return textInRow(language,
        { "No speech was detected during the waiting period. Recording stopped. Check your microphone and try again "
          "when ready.",
            "No se detectó voz durante la espera. La grabación se detuvo. Revisa el micrófono e inténtalo de nuevo.",
            "Während der Wartezeit wurde keine Sprache erkannt. Aufnahme beendet. Prüfe dein Mikrofon und versuche es "
            "erneut.",
            "Aucune parole détectée pendant l’attente. Enregistrement arrêté. Vérifiez le microphone et réessayez.",
            "Nenhuma fala foi detectada durante a espera. A gravação parou. Verifique o microfone e tente novamente.",
            "等待期间未检测到人声，录音已停止。请检查麦克风，准备好后重试。",
            "待機中に音声を検出できず、録音を停止しました。マイクを確認して再試行してください。",
            "대기 중 음성이 감지되지 않아 녹음이 중지되었습니다. 마이크를 확인한 후 다시 시도하세요." });
}

QString noSpeechTitle(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("未识别到语音"), QStringLiteral("No speech detected"));
}

QString recordingInterrupted(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("录音被系统中断，本次录音已取消。"),
        QStringLiteral("Recording was interrupted by the system and has been canceled."));
}

QString recordingCannotBeProcessed(InterfaceLanguage language, bool noAccount)
{
    if (noAccount)
        return textInRow(language,
            { "This dictation can't be processed now: no account is signed in.",
                "Este dictado no se puede procesar ahora: no hay ninguna cuenta con la sesión iniciada.",
                "Dieses Diktat kann gerade nicht verarbeitet werden: Es ist kein Konto angemeldet.",
                "Cette dictée ne peut pas être traitée pour l’instant : aucun compte n’est connecté.",
                "Este ditado não pode ser processado agora: nenhuma conta está conectada.",
                "暂时无法处理这段听写：没有登录账户。",
                "この音声入力は今は処理できません。アカウントにサインインしていません。",
                "지금은 이 받아쓰기를 처리할 수 없습니다. 로그인된 계정이 없습니다." });
    return textInRow(language,
        { "This dictation can't be processed now: the network or Venkal's service can't be reached.",
            "Este dictado no se puede procesar ahora: no se puede acceder a la red ni al servicio de Venkal.",
            "Dieses Diktat kann gerade nicht verarbeitet werden: Netzwerk oder Venkal-Dienst sind nicht erreichbar.",
            "Cette dictée ne peut pas être traitée pour l’instant : le réseau ou le service Venkal est injoignable.",
            "Este ditado não pode ser processado agora: a rede ou o serviço do Venkal não está acessível.",
            "暂时无法处理这段听写：无法连接网络或 Venkal 服务。",
            "この音声入力は今は処理できません。ネットワークまたは Venkal のサービスに接続できません。",
            "지금은 이 받아쓰기를 처리할 수 없습니다. 네트워크 또는 Venkal 서비스에 연결할 수 없습니다." });
}

bool isNoAccountFailure(const IdentityOperationError& error)
{
    return error.isServiceError(FirebaseAuthServiceError::Kind::unavailable)
        || error.isServiceError(FirebaseAuthServiceError::Kind::notSignedIn);
}

QString recordingStartDiskFull(InterfaceLanguage language)
{
    return textInRow(language,
        { "The disk is full. Free some space, then record again.",
            "El disco está lleno. Libera algo de espacio y vuelve a grabar.",
            "Der Datenträger ist voll. Gib etwas Speicherplatz frei und nimm dann erneut auf.",
            "Le disque est plein. Libérez de l’espace, puis enregistrez à nouveau.",
            "O disco está cheio. Libere algum espaço e grave novamente.",
            "磁盘已满。请释放一些空间，然后重新录音。",
            "ディスクがいっぱいです。空き容量を確保してから、もう一度録音してください。",
            "디스크가 가득 찼습니다. 공간을 확보한 다음 다시 녹음하세요." });
}

QString recordingInterruptedKept(InterfaceLanguage language, int errorNumber)
{
    // The disk the take is written to filled up: the microphone is fine, and naming it would
    // send the person to the wrong place.
    if (errorNumber == ENOSPC || errorNumber == EDQUOT)
        return textInRow(language,
            { "The recording stopped: the disk is full. What you said until then is being processed.",
                "La grabación se detuvo: el disco está lleno. Lo que dijiste hasta entonces se está procesando.",
                "Die Aufnahme wurde beendet: Der Datenträger ist voll. Was du bis dahin gesagt hast, wird verarbeitet.",
                "L’enregistrement s’est arrêté : le disque est plein. Ce que vous avez dit jusque-là est en cours de traitement.",
                "A gravação parou: o disco está cheio. O que você disse até então está sendo processado.",
                "录音已停止：磁盘已满。停止前所说的内容正在处理。",
                "録音が停止しました：ディスクがいっぱいです。それまでに話した内容を処理しています。",
                "녹음이 중단되었습니다: 디스크가 가득 찼습니다. 그때까지 말한 내용을 처리하고 있습니다." });
    return textInRow(language,
        { "The microphone stopped. What you said until then is being processed.",
            "El micrófono se detuvo. Lo que dijiste hasta entonces se está procesando.",
            "Das Mikrofon ist ausgefallen. Was du bis dahin gesagt hast, wird verarbeitet.",
            "Le micro s’est arrêté. Ce que vous avez dit jusque-là est en cours de traitement.",
            "O microfone parou. O que você disse até então está sendo processado.",
            "麦克风已中断，中断前所说的内容正在处理。",
            "マイクが停止しました。それまでに話した内容を処理しています。",
            "마이크가 중단되었습니다. 그때까지 말한 내용을 처리하고 있습니다." });
}

QString builtInAgentUnavailable(InterfaceLanguage language, int kind)
{
    switch (kind) {
    case 1:
        return localized(language, QStringLiteral("没有找到默认跨语言助手。"),
            QStringLiteral("The default cross-language assistant is unavailable."));
    case 3:
        return localized(language, QStringLiteral("没有找到默认智能操作助手。"),
            QStringLiteral("The default Smart Actions assistant is unavailable."));
    default:
        return localized(language, QStringLiteral("没有找到默认语音输入助手。"),
            QStringLiteral("The default AI Dictation assistant is unavailable."));
    }
}

QString needsReAddTitle(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("需要重新添加"), QStringLiteral("Needs to be added again"));
}

QString needsReAddDetail(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("请在 Studio 的“我的”中重新添加后再使用。"),
        QStringLiteral("Add it again in Studio, under Mine, to use it."));
}

QString inputCanceled(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("输入已取消"), QStringLiteral("Input canceled."));
}

QString inputCanceledDetail(InterfaceLanguage language)
{
    return localized(language, QStringLiteral("本次输入没有提交。"),
        QStringLiteral("This input was canceled before it was submitted."));
}

QString requestSentConfirming(InterfaceLanguage language)
{
    return textInRow(language,
        { "Request sent — confirming the result", "Solicitud enviada — confirmando el resultado",
            "Anfrage gesendet — Ergebnis wird geprüft", "Demande envoyée — confirmation du résultat",
            "Solicitação enviada — confirmando o resultado", "请求已发出，正在确认结果",
            "リクエスト送信済み — 結果を確認中", "요청 전송됨 — 결과 확인 중" });
}

QString requestSentToast(InterfaceLanguage language, const QString& destination)
{
    const QString pattern = textInRow(language,
        { "The request was sent to %1. Wait for the result so it is not incorrectly reported as canceled.",
            "La solicitud se envió a %1. Espera el resultado para evitar que se indique erróneamente como cancelada.",
            "Die Anfrage wurde an %1 gesendet. Warte auf das Ergebnis, damit sie nicht fälschlich als abgebrochen "
            "angezeigt wird.",
            "La demande a été envoyée à %1. Attendez le résultat pour éviter de l’indiquer à tort comme annulée.",
            "A solicitação foi enviada para %1. Aguarde o resultado para evitar que seja indicada incorretamente como "
            "cancelada.",
            "已向 %1 发出请求；为避免误报取消，请等待结果。",
            "%1 にリクエストを送信しました。誤ってキャンセルと表示しないよう、結果をお待ちください。",
            "%1에 요청을 보냈습니다. 취소로 잘못 표시되지 않도록 결과를 기다려 주세요." });
    // Replaced in one pass, so a destination name holding "%1" stays as written.
    const qsizetype at = pattern.indexOf(QStringLiteral("%1"));
    return pattern.left(at) + destination + pattern.mid(at + 2);
}

} // namespace venkal::recording_texts
