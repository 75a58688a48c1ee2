#include "app/settings/dictation_mode_texts.h"

#include <array>

namespace venkal::dictation_mode {

namespace {

// Per interface language: English, Spanish, German, French, Portuguese, Chinese, Japanese,
// Korean; one row per mode.
using ModeTexts = std::array<const char*, 8>;

const ModeTexts& modeRow(DictationMode mode, const ModeTexts& fast, const ModeTexts& enhanced)
{
    return mode == DictationMode::fast ? fast : enhanced;
}

const ModeTexts kFastTitle { "Fast", "Rápido", "Schnell", "Rapide", "Rápido", "快速", "高速", "빠른 모드" };
const ModeTexts kEnhancedTitle { "Enhanced", "Mejorado", "Optimiert", "Amélioré", "Aprimorado", "增强", "強化", "향상 모드" };

const ModeTexts kFastDescription { "Speak naturally. Write faster.", "Habla con naturalidad. Escribe más rápido.",
    "Natürlich sprechen. Schneller schreiben.", "Parlez naturellement. Écrivez plus vite.",
    "Fale naturalmente. Escreva mais rápido.", "随口说，快速成文。", "自然に話して、すばやく文章に。",
    "편하게 말하고, 빠르게 쓰세요." };
const ModeTexts kEnhancedDescription { "More polish. May take longer.", "Más pulido. Puede tardar más.",
    "Mehr Feinschliff. Kann länger dauern.", "Texte plus soigné. Peut prendre plus de temps.",
    "Texto mais cuidado. Pode demorar mais.", "更强润色，用时可能更长。", "より丁寧に推敲。時間がかかる場合があります。",
    "더 꼼꼼한 다듬기. 시간이 더 걸릴 수 있어요." };

const ModeTexts kFastSummary {
    "Use the speech recognition text directly, without extra AI editing. Your personal dictionary still applies.",
    "Usa directamente el texto reconocido, sin edición adicional con IA. Tu diccionario personal sigue activo.",
    "Gibt den erkannten Text direkt aus, ohne zusätzliche KI-Bearbeitung. Ihr persönliches Wörterbuch bleibt aktiv.",
    "Utilisez directement le texte reconnu, sans retouche IA supplémentaire. Votre dictionnaire personnel reste actif.",
    "Use diretamente o texto reconhecido, sem edição adicional por IA. Seu dicionário pessoal continua ativo.",
    "直接输出语音识别文本，不做额外 AI 整理。个人词典仍然生效。",
    "音声認識のテキストをそのまま出力し、追加のAI編集は行いません。個人辞書は引き続き適用されます。",
    "추가 AI 편집 없이 음성 인식 텍스트를 바로 출력합니다. 개인 사전은 계속 적용됩니다." };
const ModeTexts kEnhancedSummary {
    "Clean up spoken phrasing when needed while preserving meaning and tone. Short recordings may return directly; "
    "enhancement may take longer.",
    "Mejora la expresión oral cuando sea necesario, conservando el significado y el tono. Las grabaciones cortas "
    "pueden devolverse directamente; la mejora puede tardar más.",
    "Glättet bei Bedarf gesprochene Formulierungen und bewahrt Bedeutung und Ton. Kurze Aufnahmen können direkt "
    "ausgegeben werden; die Optimierung kann länger dauern.",
    "Clarifiez les formulations orales si nécessaire en préservant le sens et le ton. Les enregistrements courts "
    "peuvent être restitués directement ; l’amélioration peut prendre plus de temps.",
    "Melhore a expressão oral quando necessário, preservando o significado e o tom. Gravações curtas podem ser "
    "devolvidas diretamente; o aprimoramento pode demorar mais.",
    "按需整理口语表达，保留原意和语气。短语音可能直接输出，优化可能需要更长时间。",
    "意味や口調を保ちながら、必要に応じて話し言葉を整理します。短い録音はそのまま出力される場合があります。整理には時間がかかることがあります。",
    "의미와 어조를 유지하며 필요할 때 구어 표현을 정리합니다. 짧은 녹음은 바로 출력될 수 있으며 정리에는 시간이 더 걸릴 수 있습니다." };

const ModeTexts kEnhancementTitle { "AI Enhancement", "Mejora con IA", "KI-Optimierung", "Amélioration par IA",
    "Aprimoramento com IA", "优化表达", "AIで表現を整理", "AI 표현 정리" };

} // namespace

QString title(DictationMode mode, InterfaceLanguage language)
{
    return interface_language::textInRow(language, modeRow(mode, kFastTitle, kEnhancedTitle));
}

QString valueDescription(DictationMode mode, InterfaceLanguage language)
{
    return interface_language::textInRow(language, modeRow(mode, kFastDescription, kEnhancedDescription));
}

QString summary(DictationMode mode, InterfaceLanguage language)
{
    return interface_language::textInRow(language, modeRow(mode, kFastSummary, kEnhancedSummary));
}

QString enhancementTitle(InterfaceLanguage language)
{
    return interface_language::textInRow(language, kEnhancementTitle);
}

} // namespace venkal::dictation_mode
