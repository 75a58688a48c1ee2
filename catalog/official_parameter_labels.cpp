#include "catalog/official_parameter_labels.h"

#include "account/backend/firebase_builtin_agent_service_error.h"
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
        { QStringLiteral("action_settings_outdated"),
            { "This action's options are out of date. Update them in Studio, then try again.",
                "Las opciones de esta acción están desactualizadas. Actualízalas en Studio e inténtalo de nuevo.",
                "Die Optionen dieser Aktion sind veraltet. Aktualisiere sie in Studio und versuche es erneut.",
                "Les options de cette action sont obsolètes. Mettez-les à jour dans Studio, puis réessayez.",
                "As opções desta ação estão desatualizadas. Atualize-as no Studio e tente novamente.",
                "这个操作的选项已过期，请在 Studio 中更新后重试。",
                "このアクションのオプションは古くなっています。Studio で更新してから、もう一度お試しください。",
                "이 작업의 옵션이 오래되었습니다. Studio에서 업데이트한 후 다시 시도하세요." } },
        { QStringLiteral("action_capability_unconfirmed"),
            { "Couldn't confirm this action with Venkal. Check your connection and try again.",
                "No se pudo confirmar esta acción con Venkal. Revisa tu conexión e inténtalo de nuevo.",
                "Diese Aktion konnte nicht mit Venkal bestätigt werden. Prüfe deine Verbindung und versuche es erneut.",
                "Impossible de confirmer cette action avec Venkal. Vérifiez votre connexion et réessayez.",
                "Não foi possível confirmar esta ação com o Venkal. Verifique sua conexão e tente novamente.",
                "暂时无法向 Venkal 确认这个动作，请检查网络后重试。",
                "このアクションを Venkal で確認できませんでした。接続を確認して、もう一度お試しください。",
                "Venkal에서 이 작업을 확인하지 못했습니다. 연결을 확인한 후 다시 시도하세요." } },
        { QStringLiteral("action_local_authorization_failed"),
            { "Venkal couldn't authorize this action on this computer. Try again, or update Venkal if it keeps happening.",
                "Venkal no pudo autorizar esta acción en este ordenador. Inténtalo de nuevo o actualiza Venkal si sigue ocurriendo.",
                "Venkal konnte diese Aktion auf diesem Computer nicht autorisieren. Versuche es erneut oder aktualisiere Venkal, "
                "falls es weiterhin passiert.",
                "Venkal n’a pas pu autoriser cette action sur cet ordinateur. Réessayez, ou mettez Venkal à jour si le problème "
                "persiste.",
                "O Venkal não conseguiu autorizar esta ação neste computador. Tente novamente ou atualize o Venkal se continuar "
                "acontecendo.",
                "Venkal 无法在这台电脑上授权此操作。请重试；如果仍然失败，请更新 Venkal。",
                "Venkal はこのコンピュータでこのアクションを承認できませんでした。もう一度お試しいただき、繰り返し起きる場合は Venkal を"
                "アップデートしてください。",
                "Venkal이 이 컴퓨터에서 이 작업을 승인하지 못했습니다. 다시 시도하고, 계속 발생하면 Venkal을 업데이트하세요." } },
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

std::optional<QString> knownKeyLabel(const QString& key, InterfaceLanguage language)
{
    if (!keyRows().contains(key) && !keyPairs().contains(key))
        return std::nullopt;
    return keyLabel(key, language);
}

void installAsErrorLabels()
{
    FirebaseBuiltinAgentServiceError::Neighbours neighbours = FirebaseBuiltinAgentServiceError::neighbours();
    neighbours.officialParameterKeyLabel = &knownKeyLabel;
    FirebaseBuiltinAgentServiceError::installNeighbours(std::move(neighbours));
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
