#include "insertion/writeback/outcome/voice_delivery_feedback.h"

#include "insertion/focus/manual_copy_reason.h"

#include <array>

namespace venkal {

namespace {

// Rows in the order of the interface languages: English, Spanish, German, French, Portuguese,
// Chinese, Japanese, Korean.
using FeedbackTextRow = std::array<const char*, 8>;

constexpr FeedbackTextRow kFeedbackInputComplete { "Input complete", "Entrada completada", "Eingabe abgeschlossen",
    "Saisie terminée", "Entrada concluída", "输入完成", "入力完了", "입력 완료" };
constexpr FeedbackTextRow kFeedbackNotConfirmed { "Insertion not confirmed", "Inserción no confirmada",
    "Einfügen nicht bestätigt", "Insertion non confirmée", "Inserção não confirmada", "未能确认是否已插入",
    "挿入を確認できませんでした", "삽입 여부를 확인하지 못했습니다" };
constexpr FeedbackTextRow kFeedbackCheckField {
    "Check the input field first. If the text is missing, copy the result below.",
    "Comprueba primero el campo de entrada. Si falta el texto, copia el resultado de abajo.",
    "Prüfe zuerst das Eingabefeld. Falls der Text fehlt, kopiere das Ergebnis unten.",
    "Vérifiez d’abord le champ de saisie. Si le texte est absent, copiez le résultat ci-dessous.",
    "Verifique primeiro o campo de entrada. Se o texto não estiver lá, copie o resultado abaixo.",
    "请先检查输入框。如未插入，可复制下方结果。",
    "まず入力欄を確認してください。テキストがない場合は、下の結果をコピーしてください。",
    "먼저 입력란을 확인하세요. 텍스트가 없다면 아래 결과를 복사하세요.",
};
constexpr FeedbackTextRow kFeedbackRawTranscript { "Raw transcript", "Transcripción sin pulir", "Rohtranskript",
    "Transcription brute", "Transcrição bruta", "未润色原文", "未加工の文字起こし", "원본 전사본" };
constexpr FeedbackTextRow kFeedbackReviewTranscript { "Review transcript", "Revisar transcripción",
    "Transkript prüfen", "Vérifier la transcription", "Revisar transcrição", "转写待确认", "文字起こしを確認",
    "전사본 확인" };

QString feedbackText(const FeedbackTextRow& row, InterfaceLanguage language)
{
    const auto index = static_cast<std::size_t>(language);
    return QString::fromUtf8(row.at(index < row.size() ? index : 0));
}

} // namespace

VoiceDeliveryFeedbackPresentation VoiceDeliveryFeedback::autoInserted(InterfaceLanguage language)
{
    const QString title = feedbackText(kFeedbackInputComplete, language);
    return { title, QString(), title, std::nullopt };
}

VoiceDeliveryFeedbackPresentation VoiceDeliveryFeedback::unconfirmed(InterfaceLanguage language)
{
    const QString title = feedbackText(kFeedbackNotConfirmed, language);
    return { title, feedbackText(kFeedbackCheckField, language), title, title };
}

QString VoiceDeliveryFeedback::failureDetail(ManualCopyReason reason, InterfaceLanguage language)
{
    switch (reason) {
    case ManualCopyReason::serviceUnavailableRawTranscript:
    case ManualCopyReason::canceledAfterLongWaitRawTranscript:
        return feedbackText(kFeedbackRawTranscript, language);
    case ManualCopyReason::transcriptionConflict:
        return feedbackText(kFeedbackReviewTranscript, language);
    default:
        return QString();
    }
}

} // namespace venkal
