#include "onboarding/setup/expression_onboarding_sheet_text.h"

#include "app/localization/venkal_localization_catalog.h"

#include <QHash>

#include <array>

namespace venkal::expression_onboarding_text {

namespace {

// English, then Spanish, German, French, Portuguese, Japanese, Korean.
struct OnboardingFallbackRow {
    const char* english;
    std::array<const char*, 6> translations;
};

// clang-format off
const OnboardingFallbackRow onboardingFallbackRows[] = {
    { "Preparing…", { "Preparando…", "Wird vorbereitet…", "Préparation…", "Preparando…", "準備中…", "준비 중…" } },
    { "Start setup", { "Iniciar configuración", "Einrichtung starten", "Commencer la configuration", "Iniciar configuração", "設定を開始", "설정 시작" } },
    { "Current onboarding progress", { "Progreso de la guía", "Onboarding-Fortschritt", "Progression de l'accueil", "Progresso da integração", "オンボーディングの進行状況", "온보딩 진행 상황" } },
    { "Lets Venkal hear what you say.", { "Permite que Venkal oiga lo que dices.", "Lässt Venkal hören, was du sagst.", "Permet à Venkal d'entendre ce que vous dites.", "Permite que o Venkal ouça o que você diz.", "話した内容を Venkal が聞き取れるようにします。", "Venkal이 말하는 내용을 들을 수 있게 합니다." } },
    { "Refresh microphone", { "Actualizar micrófono", "Mikrofon aktualisieren", "Actualiser le micro", "Atualizar microfone", "マイクを更新", "마이크 새로고침" } },
    { "Enable or refresh microphone", { "Activar o actualizar micrófono", "Mikrofon aktivieren oder aktualisieren", "Activer ou actualiser le micro", "Ativar ou atualizar microfone", "マイクを有効化または更新", "마이크 켜기 또는 새로고침" } },
    { "Lets Venkal write back into the active field.", { "Permite que Venkal escriba en el campo activo.", "Lässt Venkal in das aktive Feld schreiben.", "Permet à Venkal d'écrire dans le champ actif.", "Permite que o Venkal escreva no campo ativo.", "Venkal が入力中の欄へ書き戻せるようにします。", "Venkal이 활성 입력란에 다시 쓸 수 있게 합니다." } },
    { "Manage accessibility", { "Gestionar accesibilidad", "Bedienungshilfen verwalten", "Gérer l'accessibilité", "Gerenciar acessibilidade", "アクセシビリティを管理", "손쉬운 사용 관리" } },
    { "Enable accessibility", { "Activar accesibilidad", "Bedienungshilfen aktivieren", "Activer l'accessibilité", "Ativar acessibilidade", "アクセシビリティを有効化", "손쉬운 사용 켜기" } },
    { "We respect your privacy and do not store or use your personal input data.", { "Respetamos tu privacidad y no guardamos ni usamos tus datos personales de entrada.", "Wir respektieren deine Privatsphäre und speichern oder nutzen deine persönlichen Eingaben nicht.", "Nous respectons votre vie privée et ne stockons ni n'utilisons vos données de saisie personnelles.", "Respeitamos sua privacidade e não armazenamos nem usamos seus dados pessoais de entrada.", "プライバシーを尊重し、個人の入力データを保存・利用しません。", "개인정보를 존중하며 개인 입력 데이터를 저장하거나 사용하지 않습니다." } },
    { "You said", { "Dijiste", "Du hast gesagt", "Vous avez dit", "Você disse", "あなたの発話", "말한 내용" } },
    { "Say this", { "Di esto", "Sag das", "Dites ceci", "Diga isto", "これを話す", "이렇게 말하기" } },
    { "Venkal wrote", { "Venkal escribió", "Venkal hat geschrieben", "Venkal a écrit", "O Venkal escreveu", "Venkal の出力", "Venkal이 쓴 내용" } },
    { "Result lands here", { "El resultado aparece aquí", "Das Ergebnis landet hier", "Le résultat arrive ici", "O resultado aparece aqui", "結果はここに表示されます", "결과가 여기에 표시됩니다" } },
    { "to speak", { "para hablar", "zum Sprechen", "pour parler", "para falar", "で話す", "눌러 말하기" } },
    { "First, read the sentence once.", { "Primero, lee la frase una vez.", "Lies den Satz zuerst einmal vor.", "Lisez d'abord la phrase une fois.", "Primeiro, leia a frase uma vez.", "まず文を一度読み上げてください。", "먼저 문장을 한 번 읽어 보세요." } },
    { "Next: Translate", { "Siguiente: traducir", "Weiter: Übersetzen", "Suivant : traduire", "Próximo: traduzir", "次へ：翻訳", "다음: 번역" } },
    { "Continue after result", { "Continúa tras el resultado", "Nach dem Ergebnis weiter", "Continuer après le résultat", "Continue após o resultado", "結果の後に続行", "결과 후 계속" } },
    { "They receive", { "Reciben", "Sie erhalten", "Ils reçoivent", "Eles recebem", "相手に届く文", "상대가 받는 내용" } },
    { "to translate", { "para traducir", "zum Übersetzen", "pour traduire", "para traduzir", "で翻訳", "눌러 번역하기" } },
    { "The translated result writes back automatically.", { "El resultado traducido se escribe automáticamente.", "Das übersetzte Ergebnis wird automatisch zurückgeschrieben.", "Le résultat traduit est réécrit automatiquement.", "O resultado traduzido é escrito automaticamente.", "翻訳結果は自動で書き戻されます。", "번역 결과가 자동으로 다시 써집니다." } },
    { "Next: Vozudi Ridi", { "Siguiente: Vozudi Ridi", "Weiter: Vozudi Ridi", "Suivant : Vozudi Ridi", "Próximo: Vozudi Ridi", "次へ：Vozudi Ridi", "다음: Vozudi Ridi" } },
    { "Continue after translation", { "Continúa tras la traducción", "Nach der Übersetzung weiter", "Continuer après la traduction", "Continue após a tradução", "翻訳の後に続行", "번역 후 계속" } },
    { "Permission setup progress", { "Progreso de permisos", "Fortschritt der Berechtigungen", "Progression des permissions", "Progresso das permissões", "権限設定の進行状況", "권한 설정 진행 상황" } },
    { "Ready", { "Listo", "Bereit", "Prêt", "Pronto", "準備完了", "준비됨" } },
    { "Shortcut", { "Atajo", "Kurzbefehl", "Raccourci", "Atalho", "ショートカット", "단축키" } },
    { "Speak", { "Habla", "Sprechen", "Parler", "Fale", "話す", "말하기" } },
    { "Translate", { "Traducir", "Übersetzen", "Traduire", "Traduzir", "翻訳", "번역" } },
    { "Write", { "Escribir", "Schreiben", "Écrire", "Escrever", "書き込む", "쓰기" } },
    { "Refine", { "Pulir", "Verfeinern", "Affiner", "Refinar", "整える", "다듬기" } },
    { "Choose", { "Elegir", "Auswählen", "Choisir", "Escolher", "選ぶ", "선택" } },
    { "Confirm", { "Confirmar", "Bestätigen", "Confirmer", "Confirmar", "確認", "확인" } },
    { "Copy result", { "Copiar resultado", "Ergebnis kopieren", "Copier le résultat", "Copiar resultado", "結果をコピー", "결과 복사" } },
    { "Remind me tomorrow to send the proposal.", { "Recuérdame mañana enviar la propuesta.", "Erinnere mich morgen daran, das Angebot zu senden.", "Rappelle-moi demain d'envoyer la proposition.", "Lembre-me amanhã de enviar a proposta.", "明日、提案書を送るようリマインドして。", "내일 제안서를 보내라고 알려 줘." } },
    { "Reminders", { "Recordatorios", "Erinnerungen", "Rappels", "Lembretes", "リマインダー", "미리 알림" } },
    { "task", { "tarea", "Aufgabe", "tâche", "tarefa", "タスク", "작업" } },
    { "Calendar", { "Calendario", "Kalender", "Calendrier", "Calendário", "カレンダー", "캘린더" } },
    { "event", { "evento", "Termin", "événement", "evento", "予定", "일정" } },
    { "Notes", { "Notas", "Notizen", "Notes", "Notas", "メモ", "메모" } },
    { "note", { "nota", "Notiz", "note", "nota", "メモ", "메모" } },
    { "You say", { "Tú dices", "Du sagst", "Vous dites", "Você diz", "あなたが話す", "말하기" } },
    { "Detect intent", { "Detectar intención", "Absicht erkennen", "Détecter l'intention", "Detectar intenção", "意図を判定", "의도 파악" } },
    { "Value", { "Valor", "Nutzen", "Valeur", "Valor", "価値", "가치" } },
    { "Permissions", { "Permisos", "Berechtigungen", "Permissions", "Permissões", "権限", "권한" } },
    { "Voice input", { "Entrada por voz", "Spracheingabe", "Saisie vocale", "Entrada por voz", "音声入力", "음성 입력" } },
    { "Translation", { "Traducción", "Übersetzung", "Traduction", "Tradução", "翻訳", "번역" } },
    { "Agents", { "Agentes", "Agenten", "Agents", "Agentes", "エージェント", "에이전트" } },
    { "Profile", { "Perfil", "Profil", "Profil", "Perfil", "プロフィール", "프로필" } },
    { "Start", { "Empezar", "Start", "Commencer", "Começar", "開始", "시작" } },
    { "Manage", { "Gestionar", "Verwalten", "Gérer", "Gerenciar", "管理", "관리" } },
    { "Check & Enable", { "Comprobar y activar", "Prüfen und aktivieren", "Vérifier et activer", "Verificar e ativar", "確認して有効化", "확인 및 켜기" } },
    { "Granted", { "Permitido", "Erlaubt", "Accordé", "Permitido", "許可済み", "허용됨" } },
    { "Pending", { "Pendiente", "Ausstehend", "En attente", "Pendente", "保留中", "대기 중" } },
    { "Waiting", { "Esperando", "Warten", "En attente", "Aguardando", "待機中", "기다리는 중" } },
    { "Continue", { "Continuar", "Weiter", "Continuer", "Continuar", "続行", "계속" } },
    { "Enable Microphone and Accessibility first", { "Activa primero el micrófono y la accesibilidad", "Aktiviere zuerst Mikrofon und Bedienungshilfen", "Activez d'abord le micro et l'accessibilité", "Ative primeiro o microfone e a acessibilidade", "先にマイクとアクセシビリティを有効にしてください", "먼저 마이크와 손쉬운 사용을 켜세요" } },
    { "Your structured update appears here.", { "Tu actualización estructurada aparece aquí.", "Dein strukturiertes Update erscheint hier.", "Votre mise à jour structurée apparaît ici.", "Sua atualização estruturada aparece aqui.", "整理された内容がここに表示されます。", "정리된 내용이 여기에 표시됩니다." } },
    { "The translation appears here.", { "La traducción aparece aquí.", "Die Übersetzung erscheint hier.", "La traduction apparaît ici.", "A tradução aparece aqui.", "翻訳がここに表示されます。", "번역이 여기에 표시됩니다." } },
    { "Preparing the result…", { "Preparando el resultado…", "Ergebnis wird vorbereitet…", "Préparation du résultat…", "Preparando o resultado…", "結果を準備中…", "결과를 준비하는 중…" } },
    { "Writing back into the current input field…", { "Escribiendo en el campo actual…", "Wird in das aktuelle Eingabefeld geschrieben…", "Écriture dans le champ actuel…", "Escrevendo no campo atual…", "現在の入力欄へ書き戻しています…", "현재 입력란에 쓰는 중…" } },
    { "Written into the current input field.", { "Escrito en el campo actual.", "In das aktuelle Eingabefeld geschrieben.", "Écrit dans le champ actuel.", "Escrito no campo atual.", "現在の入力欄へ書き戻しました。", "현재 입력란에 썼습니다." } },
    { "Preparing the translated result…", { "Preparando el resultado traducido…", "Übersetztes Ergebnis wird vorbereitet…", "Préparation du résultat traduit…", "Preparando o resultado traduzido…", "翻訳結果を準備中…", "번역 결과를 준비하는 중…" } },
    { "Writing the translated result…", { "Escribiendo el resultado traducido…", "Übersetztes Ergebnis wird geschrieben…", "Écriture du résultat traduit…", "Escrevendo o resultado traduzido…", "翻訳結果を書き込んでいます…", "번역 결과를 쓰는 중…" } },
    { "The translated result has been written.", { "El resultado traducido se ha escrito.", "Das übersetzte Ergebnis wurde geschrieben.", "Le résultat traduit a été écrit.", "O resultado traduzido foi escrito.", "翻訳結果を書き込みました。", "번역 결과를 썼습니다." } },
    { "Not set", { "Sin configurar", "Nicht festgelegt", "Non défini", "Não definido", "未設定", "설정 안 됨" } },
};
// clang-format on

struct OnboardingDynamicShape {
    const char* prefix;
    const char* suffix;
    // Each language's sentence as the part before and after the shortcut.
    std::array<std::pair<const char*, const char*>, 6> sentences;
};

// clang-format off
const OnboardingDynamicShape onboardingDynamicShapes[] = {
    { "Press ", " to start speaking.", { { { "Pulsa ", " para empezar a hablar." }, { "Drücke ", ", um zu sprechen." }, { "Appuyez sur ", " pour dicter." },
        { "Pressione ", " para começar a falar." }, { "", " を押して入力を開始してください。" }, { "", "을 눌러 입력을 시작하세요." } } } },
    { "Press ", " to start translating.", { { { "Pulsa ", " para empezar a traducir." }, { "Drücke ", ", um zu übersetzen." }, { "Appuyez sur ", " pour traduire." },
        { "Pressione ", " para começar a traduzir." }, { "", " を押して翻訳を開始してください。" }, { "", "을 눌러 번역을 시작하세요." } } } },
    { "Detected ", ". Start speaking now.", { { { "", " detectado. Empieza a hablar." }, { "", " erkannt. Sprich jetzt." }, { "", " détecté. Commencez à parler." },
        { "", " detectado. Comece a falar." }, { "", " を検出しました。話し始めてください。" }, { "", "이 감지되었습니다. 이제 말하세요." } } } },
    { "Listening. Press ", " again when you finish.", { { { "Escuchando. Pulsa ", " otra vez cuando termines." }, { "Höre zu. Drücke ", " erneut, wenn du fertig bist." },
        { "Écoute en cours. Appuyez à nouveau sur ", " quand vous avez terminé." }, { "Ouvindo. Pressione ", " novamente ao terminar." },
        { "聞き取り中です。終わったらもう一度 ", " を押してください。" }, { "듣는 중입니다. 끝나면 ", "을 다시 누르세요." } } } },
};
// clang-format on

// The slot of a catalog language in the rows; none for English and Chinese.
std::optional<size_t> fallbackColumn(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::spanish:
        return 0;
    case InterfaceLanguage::german:
        return 1;
    case InterfaceLanguage::french:
        return 2;
    case InterfaceLanguage::portuguese:
        return 3;
    case InterfaceLanguage::japanese:
        return 4;
    case InterfaceLanguage::korean:
        return 5;
    case InterfaceLanguage::english:
    case InterfaceLanguage::chinese:
        break;
    }
    return std::nullopt;
}

} // namespace

QString inLanguage(const LanguageRow& texts, InterfaceLanguage language)
{
    return QString::fromUtf8(texts[size_t(language)]);
}

qsizetype fallbackRowCount()
{
    return qsizetype(std::size(onboardingFallbackRows));
}

std::optional<QString> localizedOnboardingDynamicText(const QString& english, InterfaceLanguage language)
{
    const std::optional<size_t> column = fallbackColumn(language);
    if (!column)
        return std::nullopt;
    for (const OnboardingDynamicShape& shape : onboardingDynamicShapes) {
        const QString prefix = QString::fromUtf8(shape.prefix);
        const QString suffix = QString::fromUtf8(shape.suffix);
        if (!english.startsWith(prefix) || !english.endsWith(suffix))
            continue;
        const qsizetype between = english.size() - prefix.size() - suffix.size();
        const QString shortcut = between > 0 ? english.mid(prefix.size(), between) : QString();
        const auto& [before, after] = shape.sentences[*column];
        return QString::fromUtf8(before) + shortcut + QString::fromUtf8(after);
    }
    return std::nullopt;
}

std::optional<QString> localizedOnboardingText(const QString& english, InterfaceLanguage language)
{
    if (std::optional<QString> dynamic = localizedOnboardingDynamicText(english, language))
        return dynamic;
    const std::optional<size_t> column = fallbackColumn(language);
    if (!column)
        return std::nullopt;
    // Made at each call, as a map of this one language.
    QHash<QString, QString> table;
    for (const OnboardingFallbackRow& row : onboardingFallbackRows)
        table.insert(QString::fromUtf8(row.english), QString::fromUtf8(row.translations[*column]));
    const auto found = table.constFind(english);
    if (found == table.constEnd())
        return std::nullopt;
    return *found;
}

QString text(InterfaceLanguage language, const QString& chinese, const QString& english)
{
    if (language == InterfaceLanguage::english)
        return english;
    if (language == InterfaceLanguage::chinese)
        return chinese;
    const VenkalLocalizationCatalog& catalog = VenkalLocalizationCatalog::shared();
    if (std::optional<QString> exact = catalog.localizedText(english, language))
        return *exact;
    if (std::optional<QString> fallback = localizedOnboardingText(english, language))
        return *fallback;
    if (std::optional<QString> rendered = catalog.localizedTemplate(english, language))
        return *rendered;
    return english;
}

} // namespace venkal::expression_onboarding_text
