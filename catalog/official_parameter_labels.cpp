#include "catalog/official_parameter_labels.h"

#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "app/localization/vocabulary_titles.h"
#include "app/settings/translation_target_language.h"

#include <QHash>

#include <array>

namespace venkal::OfficialParameterLabels {

namespace {

// English, Spanish, German, French, Portuguese, Chinese, Japanese, Korean.
using LabelRow = std::array<const char*, 8>;

// Parameter keys, and the messages and captions of official actions looked up by code.
const QHash<QString, LabelRow>& keyRows()
{
    static const QHash<QString, LabelRow> rows {
        { QStringLiteral("action_settings_invalid"),
            { "Check the settings below and try again.", "Revisa los ajustes de abajo y vuelve a intentarlo.",
                "Prüfe die Einstellungen unten und versuche es erneut.", "Vérifiez les réglages ci-dessous, puis réessayez.",
                "Verifique as configurações abaixo e tente novamente.", "请检查下方设置后重试。",
                "下の設定を確認して、もう一度お試しください。", "아래 설정을 확인한 후 다시 시도하세요." } },
        { QStringLiteral("action_unavailable"),
            { "This action is unavailable. Choose another in Discover.",
                "Esta acción no está disponible. Elige otra en Descubrir.",
                "Diese Aktion ist nicht verfügbar. Wähle unter Entdecken eine andere.",
                "Cette action n’est pas disponible. Choisissez-en une autre dans Découvrir.",
                "Esta ação não está disponível. Escolha outra em Descobrir.", "这项操作已不可用，请在“发现”中选择其他操作。",
                "この操作は利用できません。「見つける」で別の操作を選んでください。",
                "이 작업은 사용할 수 없습니다. 발견에서 다른 작업을 선택하세요." } },
        { QStringLiteral("action_settings_outdated"),
            { "This action's options are out of date. Update them in Studio, then try again.",
                "Las opciones de esta acción están desactualizadas. Actualízalas en Studio y vuelve a intentarlo.",
                "Die Optionen dieser Aktion sind veraltet. In Studio aktualisieren und erneut versuchen.",
                "Les options de cette action ne sont plus à jour. Mettez-les à jour dans Studio, puis réessayez.",
                "As opções desta ação estão desatualizadas. Atualize-as no Studio e tente novamente.",
                "这个操作的选项已过期，请在 Studio 中更新后重试。",
                "この操作のオプションは古くなっています。Studio で更新してから、もう一度お試しください。",
                "이 작업의 옵션이 최신이 아닙니다. Studio에서 업데이트한 후 다시 시도하세요." } },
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
        { QStringLiteral("action_capability_unconfirmed"),
            { "Couldn't confirm this action with Venkal. Check your connection and try again.",
                "No se pudo confirmar esta acción con Venkal. Revisa tu conexión e inténtalo de nuevo.",
                "Diese Aktion konnte nicht mit Venkal bestätigt werden. Prüfe deine Verbindung und versuche es erneut.",
                "Impossible de confirmer cette action avec Venkal. Vérifiez votre connexion et réessayez.",
                "Não foi possível confirmar esta ação com o Venkal. Verifique sua conexão e tente novamente.",
                "暂时无法向 Venkal 确认这个动作，请检查网络后重试。",
                "このアクションを Venkal で確認できませんでした。接続を確認して、もう一度お試しください。",
                "Venkal에서 이 작업을 확인하지 못했습니다. 연결을 확인한 후 다시 시도하세요." } },
        { QStringLiteral("subject"), { "Subject", "Asunto", "Betreff", "Objet", "Assunto", "主题", "件名", "제목" } },
        { QStringLiteral("email_purpose_unavailable"),
            { "Email purpose unavailable", "Propósito del correo no disponible", "E-Mail-Zweck nicht verfügbar",
                "Objectif de l’e-mail indisponible", "Finalidade do e-mail indisponível", "邮件用途不可用",
                "メールの目的は利用できません", "이메일 목적을 사용할 수 없음" } },
        { QStringLiteral("email_purpose_unavailable_detail"),
            { "This service version does not support adding an email purpose.",
                "Esta versión del servicio no permite añadir el propósito del correo.",
                "Diese Dienstversion unterstützt das Hinzufügen eines E-Mail-Zwecks nicht.",
                "Cette version du service ne permet pas d’ajouter l’objectif de l’e-mail.",
                "Esta versão do serviço não permite adicionar a finalidade do e-mail.", "当前服务版本不支持补充邮件用途。",
                "このバージョンのサービスでは、メールの目的を追加できません。",
                "이 서비스 버전에서는 이메일 목적을 추가할 수 없습니다." } },
        { QStringLiteral("email_purpose_prompt"),
            { "What should this email accomplish?", "¿Qué debe conseguir este correo?", "Was soll diese E-Mail erreichen?",
                "Que doit accomplir cet e-mail ?", "O que este e-mail deve conseguir?", "这封邮件想表达什么？",
                "このメールで何を伝えたいですか？", "이 이메일로 무엇을 전하고 싶나요?" } },
        { QStringLiteral("email_purpose_hint"),
            { "Describe the purpose and relevant background", "Describe el propósito y el contexto necesario",
                "Beschreibe Zweck und nötigen Hintergrund", "Décrivez l’objectif et le contexte utile",
                "Descreva a finalidade e o contexto necessário", "说明写信目的及必要背景", "目的と必要な背景を書いてください",
                "목적과 필요한 배경을 설명하세요" } },
        { QStringLiteral("draft_email"),
            { "Draft email", "Redactar correo", "E-Mail entwerfen", "Rédiger un e-mail", "Redigir e-mail", "起草邮件",
                "メールを下書き", "이메일 초안" } },
        { QStringLiteral("original"), { "Original", "Original", "Original", "Original", "Original", "原文", "原文", "원문" } },
        { QStringLiteral("transformed"), { "Result", "Resultado", "Ergebnis", "Résultat", "Resultado", "处理结果", "結果", "결과" } },
        { QStringLiteral("unchanged"),
            { "No changes", "Sin cambios", "Keine Änderungen", "Aucune modification", "Sem alterações", "内容未变化", "変更なし",
                "변경 없음" } },
        { QStringLiteral("plain_text_only"),
            { "The source is plain text; missing formatting cannot be recovered.",
                "El original es texto sin formato; el formato que falta no se puede recuperar.",
                "Die Quelle ist reiner Text; fehlende Formatierung lässt sich nicht wiederherstellen.",
                "La source est du texte brut ; la mise en forme manquante ne peut pas être récupérée.",
                "A origem é texto simples; a formatação em falta não pode ser recuperada.", "来源只有纯文本，无法恢复原有格式。",
                "元はプレーンテキストのため、失われた書式は復元できません。",
                "원본이 일반 텍스트라 없는 서식은 복원할 수 없습니다." } },
        { QStringLiteral("unsupported_structure"),
            { "Some complex formatting was retained as readable text.",
                "Parte del formato complejo se conservó como texto legible.",
                "Manche komplexe Formatierung wurde als lesbarer Text beibehalten.",
                "Une partie de la mise en forme complexe a été conservée en texte lisible.",
                "Parte da formatação complexa foi mantida como texto legível.", "部分复杂格式以可读文本保留。",
                "一部の複雑な書式は読みやすいテキストとして残しました。", "일부 복잡한 서식은 읽을 수 있는 텍스트로 남겼습니다." } },
        { QStringLiteral("unsafe_reference"),
            { "Unsafe links were kept as non-executable text.", "Los enlaces no seguros se conservaron como texto no ejecutable.",
                "Unsichere Links wurden als nicht ausführbarer Text beibehalten.",
                "Les liens non sûrs ont été conservés en texte non exécutable.",
                "Links inseguros foram mantidos como texto não executável.", "不安全的链接未转换为可执行引用。",
                "安全でないリンクは実行できないテキストとして残しました。", "안전하지 않은 링크는 실행되지 않는 텍스트로 남겼습니다." } },
        { QStringLiteral("include_subject"),
            { "Include subject", "Incluir asunto", "Betreff einfügen", "Inclure l’objet", "Incluir assunto", "包含主题",
                "件名を含める", "제목 포함" } },
        { QStringLiteral("include_greeting"),
            { "Include greeting", "Incluir saludo", "Anrede einfügen", "Inclure une formule d’appel", "Incluir saudação",
                "包含称呼", "挨拶を含める", "인사말 포함" } },
        { QStringLiteral("include_signature"),
            { "Include signature", "Incluir firma", "Signatur einfügen", "Inclure la signature", "Incluir assinatura", "包含署名",
                "署名を含める", "서명 포함" } },
        { QStringLiteral("preserve_links"),
            { "Preserve links", "Conservar enlaces", "Links beibehalten", "Conserver les liens", "Manter links", "保留链接",
                "リンクを残す", "링크 유지" } },
        { QStringLiteral("preserve_images"),
            { "Preserve image references", "Conservar referencias a imágenes", "Bildverweise beibehalten",
                "Conserver les références d’images", "Manter referências de imagens", "保留图片引用", "画像の参照を残す",
                "이미지 참조 유지" } },
        { QStringLiteral("line_breaks"),
            { "Line breaks", "Saltos de línea", "Zeilenumbrüche", "Sauts de ligne", "Quebras de linha", "换行方式", "改行",
                "줄바꿈" } },
        { QStringLiteral("format"), { "Format", "Formato", "Format", "Format", "Formato", "格式", "形式", "형식" } },
        { QStringLiteral("detail"),
            { "Detail", "Nivel de detalle", "Detailgrad", "Niveau de détail", "Nível de detalhe", "详细程度", "詳しさ",
                "상세 수준" } },
        { QStringLiteral("depth"),
            { "Depth", "Profundidad", "Erklärungstiefe", "Profondeur", "Profundidade", "解释深度", "説明の深さ", "설명 수준" } },
        { QStringLiteral("mode"), { "Mode", "Modo", "Modus", "Mode", "Modo", "模式", "モード", "모드" } },
        { QStringLiteral("output_language"),
            { "Output language", "Idioma de salida", "Ausgabesprache", "Langue de sortie", "Idioma de saída", "输出语言",
                "出力言語", "출력 언어" } },
        { QStringLiteral("check_spelling"),
            { "Spelling", "Ortografía", "Rechtschreibung", "Orthographe", "Ortografia", "拼写", "スペル", "맞춤법" } },
        { QStringLiteral("check_grammar"),
            { "Grammar", "Gramática", "Grammatik", "Grammaire", "Gramática", "语法", "文法", "문법" } },
        { QStringLiteral("check_punctuation"),
            { "Punctuation", "Puntuación", "Zeichensetzung", "Ponctuation", "Pontuação", "标点", "句読点", "문장 부호" } },
        { QStringLiteral("language_variant"),
            { "Language variant", "Variante del idioma", "Sprachvariante", "Variante de langue", "Variante do idioma", "语言变体",
                "言語の種類", "언어 변형" } },
        { QStringLiteral("tone"), { "Tone", "Tono", "Ton", "Ton", "Tom", "语气", "口調", "어조" } },
        { QStringLiteral("reply_language"),
            { "Reply language", "Idioma de respuesta", "Antwortsprache", "Langue de réponse", "Idioma da resposta", "回复语言",
                "返信の言語", "답장 언어" } },
        { QStringLiteral("length"), { "Length", "Longitud", "Länge", "Longueur", "Comprimento", "长度", "長さ", "길이" } },
        { QStringLiteral("form"), { "Format", "Formato", "Form", "Forme", "Formato", "形式", "形式", "형태" } },
        { QStringLiteral("presentation"),
            { "Show as", "Mostrar como", "Anzeigen als", "Afficher comme", "Mostrar como", "呈现方式", "表示方法", "표시 방식" } },
        { QStringLiteral("owners_and_dates"),
            { "Owners and dates", "Responsables y fechas", "Verantwortliche und Termine", "Responsables et dates",
                "Responsáveis e datas", "负责人和日期", "担当者と日付", "담당자와 날짜" } },
        { QStringLiteral("purpose"), { "Purpose", "Propósito", "Zweck", "Objectif", "Finalidade", "用途", "目的", "목적" } },
        { QStringLiteral("surface"),
            { "Where to show", "Dónde mostrar", "Wo anzeigen", "Où afficher", "Onde mostrar", "显示位置", "表示する場所",
                "표시 위치" } },
        { QStringLiteral("explanation_language"),
            { "Explanation language", "Idioma de las explicaciones", "Sprache der Erklärungen", "Langue des explications",
                "Idioma das explicações", "讲解语言", "解説の言語", "설명 언어" } },
    };
    return rows;
}

// Parameter values under any key.
const QHash<QString, LabelRow>& valueRows()
{
    static const QHash<QString, LabelRow> rows {
        { QStringLiteral("presentation"),
            { "Presentation", "Presentación", "Präsentation", "Présentation", "Apresentação", "演示文稿", "プレゼンテーション",
                "프레젠테이션" } },
        { QStringLiteral("hard"),
            { "Hard breaks", "Saltos forzados", "Feste Umbrüche", "Sauts forcés", "Quebras forçadas", "硬换行", "強制改行",
                "강제 줄바꿈" } },
        { QStringLiteral("preserve"),
            { "Preserve", "Conservar", "Beibehalten", "Conserver", "Preservar", "保持原样", "そのまま", "원문 유지" } },
        { QStringLiteral("bullets"),
            { "Bullet points", "Puntos clave", "Stichpunkte", "Points clés", "Pontos principais", "要点", "箇条書き",
                "글머리 기호" } },
        { QStringLiteral("detailed"),
            { "Detailed", "Detallado", "Ausführlich", "Détaillé", "Detalhado", "详细", "詳しく", "자세히" } },
        { QStringLiteral("standard"),
            { "Standard", "Estándar", "Standard", "Standard", "Padrão", "标准", "標準", "표준" } },
        { QStringLiteral("plain"),
            { "Plain language", "Lenguaje sencillo", "Einfach erklärt", "Langage simple", "Linguagem simples", "通俗",
                "わかりやすく", "쉽게" } },
        { QStringLiteral("polish"),
            { "Polish", "Pulir", "Überarbeiten", "Peaufiner", "Aprimorar", "润色", "推敲", "다듬기" } },
        { QStringLiteral("shorten"),
            { "Shorten", "Acortar", "Kürzen", "Raccourcir", "Encurtar", "精简", "短くする", "줄이기" } },
        { QStringLiteral("expand"),
            { "Expand", "Ampliar", "Erweitern", "Développer", "Expandir", "扩写", "詳しくする", "확장" } },
        { QStringLiteral("true"), { "On", "Activado", "Ein", "Activé", "Ativado", "开启", "オン", "켜기" } },
        { QStringLiteral("false"), { "Off", "Desactivado", "Aus", "Désactivé", "Desativado", "关闭", "オフ", "끄기" } },
        { QStringLiteral("en-US"),
            { "English (US)", "Inglés (EE. UU.)", "Englisch (USA)", "Anglais (États-Unis)", "Inglês (EUA)", "英语（美国）",
                "英語（米国）", "영어(미국)" } },
        { QStringLiteral("en-GB"),
            { "English (UK)", "Inglés (Reino Unido)", "Englisch (UK)", "Anglais (Royaume-Uni)", "Inglês (Reino Unido)",
                "英语（英国）", "英語（英国）", "영어(영국)" } },
        { QStringLiteral("es-ES"),
            { "Spanish (Spain)", "Español (España)", "Spanisch (Spanien)", "Espagnol (Espagne)", "Espanhol (Espanha)",
                "西班牙语（西班牙）", "スペイン語（スペイン）", "스페인어(스페인)" } },
        { QStringLiteral("es-MX"),
            { "Spanish (Mexico)", "Español (México)", "Spanisch (Mexiko)", "Espagnol (Mexique)", "Espanhol (México)",
                "西班牙语（墨西哥）", "スペイン語（メキシコ）", "스페인어(멕시코)" } },
        { QStringLiteral("pt-PT"),
            { "Portuguese (Portugal)", "Portugués (Portugal)", "Portugiesisch (Portugal)", "Portugais (Portugal)",
                "Português (Portugal)", "葡萄牙语（葡萄牙）", "ポルトガル語（ポルトガル）", "포르투갈어(포르투갈)" } },
        { QStringLiteral("pt-BR"),
            { "Portuguese (Brazil)", "Portugués (Brasil)", "Portugiesisch (Brasilien)", "Portugais (Brésil)",
                "Português (Brasil)", "葡萄牙语（巴西）", "ポルトガル語（ブラジル）", "포르투갈어(브라질)" } },
        { QStringLiteral("friendly"),
            { "Friendly", "Cercano", "Freundlich", "Amical", "Simpático", "友好", "フレンドリー", "친근한" } },
        { QStringLiteral("professional"),
            { "Professional", "Profesional", "Professionell", "Professionnel", "Profissional", "专业", "プロフェッショナル",
                "전문적인" } },
        { QStringLiteral("brief"), { "Brief", "Breve", "Knapp", "Concis", "Breve", "简短", "簡潔", "간결한" } },
        { QStringLiteral("polite"), { "Polite", "Educado", "Höflich", "Poli", "Cortês", "礼貌", "丁寧", "정중한" } },
        { QStringLiteral("direct"), { "Direct", "Directo", "Direkt", "Direct", "Direto", "直接", "率直", "직접적인" } },
        { QStringLiteral("source"),
            { "Match the message", "Igual que el mensaje", "Wie die Nachricht", "Comme le message", "Igual à mensagem",
                "跟随原消息", "メッセージに合わせる", "원본 메시지에 맞춤" } },
        { QStringLiteral("interface"),
            { "Interface language", "Idioma de la interfaz", "Sprache der Oberfläche", "Langue de l’interface",
                "Idioma da interface", "界面语言", "画面の言語", "인터페이스 언어" } },
        { QStringLiteral("x1_5"),
            { "About 1.5×", "Aprox. 1,5×", "Etwa 1,5×", "Environ 1,5×", "Cerca de 1,5×", "约 1.5 倍", "約 1.5 倍", "약 1.5배" } },
        { QStringLiteral("x2"), { "About 2×", "Aprox. 2×", "Etwa 2×", "Environ 2×", "Cerca de 2×", "约 2 倍", "約 2 倍", "약 2배" } },
        { QStringLiteral("paragraph"),
            { "Paragraph", "Párrafo", "Absatz", "Paragraphe", "Parágrafo", "段落", "段落", "문단" } },
        { QStringLiteral("email"), { "Email", "Correo", "E-Mail", "E-mail", "E-mail", "邮件", "メール", "이메일" } },
        { QStringLiteral("short"), { "Short", "Corto", "Kurz", "Court", "Curto", "短", "短め", "짧게" } },
        { QStringLiteral("shorter"), { "Shorter", "Más corto", "Kürzer", "Plus court", "Mais curto", "更短", "さらに短く", "더 짧게" } },
        { QStringLiteral("suggestions"),
            { "Suggestions", "Sugerencias", "Vorschläge", "Suggestions", "Sugestões", "逐条建议", "提案ごと", "제안별" } },
        { QStringLiteral("full_text"),
            { "Full text", "Texto completo", "Ganzer Text", "Texte complet", "Texto completo", "直接全文", "全文", "전체 텍스트" } },
        { QStringLiteral("include_if_present"),
            { "Include if stated", "Incluir si se indica", "Übernehmen, wenn genannt", "Inclure si mentionné",
                "Incluir se indicado", "原文有就带上", "記載があれば含める", "언급되면 포함" } },
        { QStringLiteral("omit"), { "Omit", "Omitir", "Weglassen", "Omettre", "Omitir", "不带", "含めない", "생략" } },
        { QStringLiteral("general"), { "General", "General", "Allgemein", "Général", "Geral", "通用", "一般", "일반" } },
        { QStringLiteral("coding"), { "Coding", "Programación", "Programmierung", "Programmation", "Programação", "编程",
                                        "プログラミング", "코딩" } },
        { QStringLiteral("writing"), { "Writing", "Escritura", "Schreiben", "Écriture", "Escrita", "写作", "文章作成", "글쓰기" } },
        { QStringLiteral("toast"),
            { "Show a tip", "Mostrar un aviso", "Hinweis anzeigen", "Afficher un conseil", "Mostrar uma dica", "弹出提示",
                "ヒントを表示", "팁 표시" } },
        { QStringLiteral("history_only"),
            { "History only", "Solo en el historial", "Nur im Verlauf", "Historique seulement", "Só no histórico", "只存入历史",
                "履歴のみ", "기록에만" } },
        { QStringLiteral("follow_speech"),
            { "Match my speech", "Según cómo hablo", "Wie ich spreche", "Selon ma façon de parler", "Conforme falo", "跟随口述",
                "話し方に合わせる", "말투에 맞춤" } },
        { QStringLiteral("formal"), { "Formal", "Formal", "Förmlich", "Formel", "Formal", "正式", "フォーマル", "격식 있게" } },
        { QStringLiteral("casual"), { "Casual", "Informal", "Locker", "Décontracté", "Descontraído", "随意", "カジュアル", "편하게" } },
    };
    return rows;
}

// Value labels that hold under one key only.
const QHash<QString, QHash<QString, LabelRow>>& keyedValueRows()
{
    static const QHash<QString, QHash<QString, LabelRow>> rows {
        { QStringLiteral("explanation_language"),
            {
                { QStringLiteral("follow_speech"),
                    { "Follow my speech", "El idioma en que hablo", "Sprache, in der ich spreche",
                        "Langue dans laquelle je parle", "A língua em que falo", "跟随我说的语言", "話した言語に合わせる",
                        "내가 말한 언어로" } },
                { QStringLiteral("interface"),
                    { "Interface language", "Idioma de la interfaz", "Sprache der Oberfläche", "Langue de l’interface",
                        "Idioma da interface", "界面语言", "画面の言語", "인터페이스 언어" } },
            } },
    };
    return rows;
}

constexpr LabelRow outputLanguageSourceRow { "Match source", "Como el original", "Wie die Quelle", "Comme la source",
    "Como o original", "跟随原文", "原文に合わせる", "원문에 맞춤" };

} // namespace

QString keyLabel(const QString& key, InterfaceLanguage language)
{
    if (const auto row = keyRows().constFind(key); row != keyRows().cend())
        return interface_language::textInRow(language, *row);
    return key;
}

std::optional<QString> knownKeyLabel(const QString& key, InterfaceLanguage language)
{
    if (!keyRows().contains(key))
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
    if (!key.isEmpty()) {
        if (const auto table = keyedValueRows().constFind(key); table != keyedValueRows().cend())
            if (const auto row = table->constFind(value); row != table->cend())
                return interface_language::textInRow(language, *row);
    }
    if (const std::optional<TranslationTargetLanguage> target = fromRawValue<TranslationTargetLanguage>(value))
        return title(*target, language);
    if (value == QLatin1String("source") && key == QLatin1String("output_language"))
        return interface_language::textInRow(language, outputLanguageSourceRow);
    if (const auto row = valueRows().constFind(value); row != valueRows().cend())
        return interface_language::textInRow(language, *row);
    return value;
}

} // namespace venkal::OfficialParameterLabels
