#include "catalog/official_parameter_labels.h"

#include "app/localization/vocabulary_titles.h"
#include "app/settings/translation_target_language.h"

#include <QHash>

#include <array>

namespace venkal::OfficialParameterLabels {

namespace {

using Row = std::array<const char*, 8>;

// Rows fixed in all eight languages (English, Spanish, German, French, Portuguese, Chinese,
// Japanese, Korean).
const QHash<QString, Row>& keyRows()
{
    static const QHash<QString, Row> rows {
        { QStringLiteral("format"), { "Format", "Formato", "Format", "Format", "Formato", "格式", "形式", "형식" } },
        { QStringLiteral("detail"),
            { "Detail", "Nivel de detalle", "Detailgrad", "Niveau de détail", "Nível de detalhe", "详细程度",
                "詳しさ", "상세 수준" } },
        { QStringLiteral("depth"),
            { "Depth", "Profundidad", "Erklärungstiefe", "Profondeur", "Profundidade", "解释深度", "説明の深さ",
                "설명 수준" } },
        { QStringLiteral("mode"), { "Mode", "Modo", "Modus", "Mode", "Modo", "模式", "モード", "모드" } },
        { QStringLiteral("tone"), { "Tone", "Tono", "Ton", "Ton", "Tom", "语气", "口調", "어조" } },
        { QStringLiteral("output_language"),
            { "Output language", "Idioma de salida", "Ausgabesprache", "Langue de sortie", "Idioma de saída", "输出语言",
                "出力言語", "출력 언어" } },
    };
    return rows;
}

// Rows known as an English and Chinese pair; the other languages come from the catalog.
const QHash<QString, std::pair<const char*, const char*>>& keyPairs()
{
    static const QHash<QString, std::pair<const char*, const char*>> pairs {
        { QStringLiteral("action_unavailable"),
            { "这项操作已不可用，请在“发现”中选择其他操作。", "This action is unavailable. Choose another in Discover." } },
        { QStringLiteral("email_purpose_prompt"), { "这封邮件想表达什么？", "What should this email accomplish?" } },
        { QStringLiteral("email_purpose_hint"), { "说明写信目的及必要背景", "Describe the purpose and relevant background" } },
        { QStringLiteral("draft_email"), { "起草邮件", "Draft email" } },
        { QStringLiteral("include_subject"), { "包含主题", "Include subject" } },
        { QStringLiteral("include_greeting"), { "包含称呼", "Include greeting" } },
        { QStringLiteral("include_signature"), { "包含署名", "Include signature" } },
    };
    return pairs;
}

const QHash<QString, Row>& valueRows()
{
    static const QHash<QString, Row> rows {
        { QStringLiteral("bullets"),
            { "Bullet points", "Puntos clave", "Stichpunkte", "Points clés", "Pontos principais", "要点", "箇条書き",
                "글머리 기호" } },
        { QStringLiteral("paragraph"),
            { "Paragraph", "Párrafo", "Absatz", "Paragraphe", "Parágrafo", "段落", "段落", "문단" } },
        { QStringLiteral("brief"), { "Brief", "Breve", "Knapp", "Concis", "Breve", "简短", "簡潔", "간결한" } },
        { QStringLiteral("detailed"),
            { "Detailed", "Detallado", "Ausführlich", "Détaillé", "Detalhado", "详细", "詳しく", "자세히" } },
        { QStringLiteral("plain"),
            { "Plain language", "Lenguaje sencillo", "Einfach erklärt", "Langage simple", "Linguagem simples", "通俗",
                "わかりやすく", "쉽게" } },
        { QStringLiteral("professional"),
            { "Professional", "Profesional", "Professionell", "Professionnel", "Profissional", "专业",
                "プロフェッショナル", "전문적인" } },
        { QStringLiteral("polish"),
            { "Polish", "Pulir", "Überarbeiten", "Peaufiner", "Aprimorar", "润色", "推敲", "다듬기" } },
        { QStringLiteral("shorten"),
            { "Shorten", "Acortar", "Kürzen", "Raccourcir", "Encurtar", "精简", "短くする", "줄이기" } },
        { QStringLiteral("expand"),
            { "Expand", "Ampliar", "Erweitern", "Développer", "Expandir", "扩写", "詳しくする", "확장" } },
        { QStringLiteral("preserve"),
            { "Preserve", "Conservar", "Beibehalten", "Conserver", "Preservar", "保持原样", "そのまま", "원문 유지" } },
        { QStringLiteral("friendly"),
            { "Friendly", "Cercano", "Freundlich", "Amical", "Simpático", "友好", "フレンドリー", "친근한" } },
        { QStringLiteral("polite"), { "Polite", "Educado", "Höflich", "Poli", "Cortês", "礼貌", "丁寧", "정중한" } },
        { QStringLiteral("true"), { "On", "Activado", "Ein", "Activé", "Ativado", "开启", "オン", "켜기" } },
        { QStringLiteral("false"), { "Off", "Desactivado", "Aus", "Désactivé", "Desativado", "关闭", "オフ", "끄기" } },
        { QStringLiteral("direct"),
            { "Direct", "Directo", "Direkt", "Direct", "Direto", "直接", "率直", "직접적인" } },
    };
    return rows;
}

} // namespace

QString keyLabel(const QString& key, InterfaceLanguage language)
{
    if (const auto row = keyRows().constFind(key); row != keyRows().cend())
        return interface_language::textInRow(language, *row);
    if (const auto pair = keyPairs().constFind(key); pair != keyPairs().cend())
        return interface_language::localized(
            language, QString::fromUtf8(pair->first), QString::fromUtf8(pair->second));
    return key;
}

QString valueLabel(const QString& value, const QString& key, InterfaceLanguage language)
{
    Q_UNUSED(key)
    if (const std::optional<TranslationTargetLanguage> target = fromRawValue<TranslationTargetLanguage>(value))
        return title(*target, language);
    if (const auto row = valueRows().constFind(value); row != valueRows().cend())
        return interface_language::textInRow(language, *row);
    return value;
}

} // namespace venkal::OfficialParameterLabels
