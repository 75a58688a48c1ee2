#include "onboarding/setup/steps/expression_onboarding_step_models.h"

#include "app/localization/studio_copy.h"
#include "onboarding/setup/expression_onboarding_sheet_text.h"

#include <array>

namespace venkal {

namespace {

} // namespace

QString ExpressionOnboardingCoreValueStepModel::title(InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow titles { "Say it. Venkal's on it.", "Dilo. Venkal se encarga.", "Sag's. Venkal erledigt's.",
        "Dites-le. Venkal s'en occupe.", "Diga. Venkal resolve.", "你开口，Venkal 就去办", "話すだけ。あとは Venkal が。",
        "말만 하세요. 나머지는 Venkal이." };
    return expression_onboarding_text::inLanguage(titles, language);
}

QList<ExpressionOnboardingCoreValueStepModel::Pillar> ExpressionOnboardingCoreValueStepModel::pillars(InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow firstTitles { "Speak more clearly", "Exprésate mejor", "Besser sprechen", "Mieux formuler", "Fale melhor",
        "表达更清楚", "よりよく伝える", "더 잘 말하기" };
    static const expression_onboarding_text::LanguageRow firstBodies { "Turn rough intent into ready-to-send words.", "Convierte intención en mejores palabras.",
        "Macht aus Absicht passende Worte.", "Transforme l'intention en bons mots.", "Transforma intenção nas melhores palavras.",
        "把口述想法整理成可发送的文字。", "意図を伝わる言葉に整えます。", "의도를 더 좋은 문장으로 바꿉니다." };
    static const expression_onboarding_text::LanguageRow secondTitles { "Act with less friction", "Actúa más rápido", "Schneller handeln", "Agir plus vite",
        "Aja mais rápido", "行动更高效", "より速く実行", "더 빠르게 실행" };
    static const expression_onboarding_text::LanguageRow secondBodies { "Turn one sentence into events, reminders, email drafts, and notes.",
        "Convierte una frase en eventos, recordatorios, borradores de correo y notas.",
        "Macht aus einem Satz Termine, Erinnerungen, E-Mail-Entwürfe und Notizen.",
        "Transforme une phrase en événements, rappels, brouillons d'e-mail et notes.",
        "Transforma uma frase em eventos, lembretes, rascunhos de e-mail e notas.", "把一句话转成日程、提醒、邮件草稿和笔记。",
        "一言を予定、リマインダー、メールの下書き、メモに変えます。", "한마디를 일정, 미리 알림, 이메일 초안, 노트로 바꿉니다." };
    return { { QStringLiteral("waveform"), expression_onboarding_text::inLanguage(firstTitles, language), expression_onboarding_text::inLanguage(firstBodies, language) },
        { QStringLiteral("bolt.fill"), expression_onboarding_text::inLanguage(secondTitles, language), expression_onboarding_text::inLanguage(secondBodies, language) } };
}

ExpressionOnboardingPermissionsStepModel ExpressionOnboardingPermissionsStepModel::of(
    const ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language)
{
    // The macOS names become this desktop's: the whole desktop, its settings.
    static const expression_onboarding_text::LanguageRow titles { "Enable Venkal across your desktop", "Activa Venkal en tu escritorio",
        "Venkal auf deinem Desktop aktivieren", "Activez Venkal sur votre bureau", "Ative o Venkal na sua área de trabalho",
        "开启 Venkal 的关键权限", "デスクトップ全体で Venkal を有効にする", "데스크톱 전체에서 Venkal 켜기" };
    static const expression_onboarding_text::LanguageRow microphoneBodies { "Listens only after you trigger it.", "Escucha solo después de que lo activas.",
        "Hört nur zu, nachdem du es auslöst.", "Écoute seulement après votre déclenchement.", "Ouve só depois que você aciona.",
        "听你主动触发后的语音。", "起動した後の音声だけを聞きます。", "사용자가 실행한 뒤의 음성만 듣습니다." };
    static const expression_onboarding_text::LanguageRow accessibilityBodies { "Writes results into the app you are using.", "Inserta resultados en cualquier app.",
        "Schreibt Ergebnisse in die aktive App.", "Insère les résultats dans l'app active.", "Insere resultados no app ativo.",
        "把结果写回当前应用。", "使っているアプリへ結果を書き戻します。", "사용 중인 앱에 결과를 넣습니다." };
    static const expression_onboarding_text::LanguageRow enable { "Enable", "Activar", "Aktivieren", "Activer", "Ativar", "开启", "有効化", "켜기" };
    static const expression_onboarding_text::LanguageRow enabled { "Enabled", "Activado", "Aktiviert", "Activé", "Ativado", "已开启", "有効", "켜짐" };
    static const expression_onboarding_text::LanguageRow trust { "Venkal only works when you trigger it. It never listens in the background.",
        "Venkal solo escucha cuando lo activas y escribe el resultado en el campo activo.",
        "Venkal hört nur zu, wenn du es auslöst, und schreibt das Ergebnis ins aktive Feld.",
        "Venkal vous écoute uniquement quand vous le lancez, puis écrit le résultat dans le champ actif.",
        "O Venkal só ouve quando você ativa e escreve o resultado no campo ativo.", "Venkal 只在你主动触发时工作，不会在后台监听。",
        "Venkal はあなたが操作した時だけ音声を聞き、結果を現在の入力欄へ書き戻します。",
        "Venkal은 사용자가 직접 실행할 때만 듣고, 결과를 현재 입력란에 써줍니다." };
    static const expression_onboarding_text::LanguageRow opening { "Opening permissions…", "Abriendo permisos…", "Berechtigungen werden geöffnet…",
        "Ouverture des autorisations…", "Abrindo permissões…", "正在打开权限…", "権限を開いています…", "권한을 여는 중…" };
    static const expression_onboarding_text::LanguageRow proceed { "Continue", "Continuar", "Weiter", "Continuer", "Continuar", "继续", "続行", "계속" };
    static const expression_onboarding_text::LanguageRow both { "Enable both permissions", "Activar ambos permisos", "Beide Berechtigungen aktivieren",
        "Activer les deux autorisations", "Ativar as duas permissões", "开启两项权限", "2つの権限を有効にする", "두 가지 권한 켜기" };

    const PermissionSnapshot shown = sheet.effectivePermissions();
    const auto buttonTitle = [&](bool granted) { return expression_onboarding_text::inLanguage(granted ? enabled : enable, language); };
    ExpressionOnboardingPermissionsStepModel step;
    step.title = expression_onboarding_text::inLanguage(titles, language);
    step.cards = {
        { QStringLiteral("microphone"), expression_onboarding_text::text(language, QStringLiteral("麦克风"), QStringLiteral("Microphone")),
            expression_onboarding_text::inLanguage(microphoneBodies, language), QStringLiteral("mic.fill"), Accent::textSecondary, shown.microphone,
            buttonTitle(shown.microphone) },
        { QStringLiteral("accessibility"),
            expression_onboarding_text::text(language, QStringLiteral("辅助功能"), QStringLiteral("Accessibility")),
            expression_onboarding_text::inLanguage(accessibilityBodies, language), QStringLiteral("cursorarrow.rays"), Accent::textPrimary, shown.accessibility,
            buttonTitle(shown.accessibility) },
    };
    step.trust = expression_onboarding_text::inLanguage(trust, language);
    if (sheet.isRequestingPermissions()) {
        step.state = State::requesting;
        step.primaryTitle = expression_onboarding_text::inLanguage(opening, language);
        step.primaryEnabled = false;
    } else if (shown.microphone && shown.accessibility) {
        step.state = State::ready;
        step.primaryTitle = expression_onboarding_text::inLanguage(proceed, language);
    } else {
        step.primaryTitle = expression_onboarding_text::inLanguage(both, language);
    }
    return step;
}

ExpressionOnboardingPermissionsStepModel::CardLook ExpressionOnboardingPermissionsStepModel::look(
    const Card& card, ExpressionOnboardingPaletteFamily family)
{
    using Role = CardLook::Role;
    const bool light = family == ExpressionOnboardingPaletteFamily::light;
    const bool dark = family == ExpressionOnboardingPaletteFamily::dark;
    CardLook look {};
    look.iconColour = card.granted || light ? Role::textPrimary : Role::accent;
    if (dark) {
        look.iconDisc = Role::neutralStrongFill;
    } else if (card.granted) {
        look.iconDisc = Role::textPrimary;
        look.iconDiscOpacity = 0.16;
    } else {
        look.iconDisc = Role::fillDefault;
    }
    if (light) {
        look.buttonLabel = card.granted ? Role::textPrimary : Role::white;
        look.buttonFill = card.granted ? Role::subtleSurface : Role::textPrimary;
        look.buttonOutline = card.granted ? Role::outline : Role::clear;
        look.cardFill = Role::card;
        look.cardOutline = Role::clear;
    } else {
        look.buttonLabel = card.granted ? Role::textPrimary : Role::accent;
        look.buttonFill = Role::appBackgroundBottom;
        look.buttonFillOpacity = 0.52;
        look.buttonOutline = card.granted ? Role::textPrimary : Role::accent;
        look.buttonOutlineOpacity = card.granted ? 0.44 : 0.76;
        look.cardFill = Role::subtleSurface;
        look.cardFillOpacity = 0.82;
        look.cardOutline = Role::accent;
        look.cardOutlineOpacity = card.granted ? 0.36 : 0.58;
    }
    return look;
}

QString ExpressionOnboardingProfileStepModel::buttonTitle(InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow titles { "Save and continue", "Guardar y continuar", "Speichern und fortfahren", "Enregistrer et continuer",
        "Salvar e continuar", "保存并继续", "保存して続ける", "저장하고 계속" };
    return expression_onboarding_text::inLanguage(titles, language);
}

ExpressionOnboardingProfileStepModel ExpressionOnboardingProfileStepModel::of(
    const ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language)
{
    using StudioCopy::Key;
    ExpressionOnboardingProfileStepModel step;
    step.title = StudioCopy::text(Key::myProfile, language);
    step.nameLabel = StudioCopy::text(Key::name, language);
    step.namePlaceholder = step.nameLabel;
    step.identityLabel = StudioCopy::text(Key::identity, language);
    step.identityPlaceholder = StudioCopy::text(Key::identityPlaceholder, language);
    step.button = buttonTitle(language);
    step.buttonEnabled = sheet.currentStep() == ExpressionOnboardingSheetModel::Step::profile && sheet.canAdvance();
    return step;
}

QString ExpressionOnboardingFinalSignInModel::googleTitle(InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow titles { "Continue with Google", "Iniciar sesión con Google", "Mit Google anmelden", "Se connecter avec Google",
        "Entrar com Google", "使用 Google 继续", "Google でログイン", "Google로 로그인" };
    return expression_onboarding_text::inLanguage(titles, language);
}

QString ExpressionOnboardingFinalSignInModel::skipTitle(InterfaceLanguage language)
{
    static const expression_onboarding_text::LanguageRow titles { "Sign in later", "Iniciar sesión más tarde", "Später anmelden", "Se connecter plus tard",
        "Entrar depois", "稍后登录", "あとでログイン", "나중에 로그인" };
    return expression_onboarding_text::inLanguage(titles, language);
}

ExpressionOnboardingFinalSignInModel ExpressionOnboardingFinalSignInModel::of(
    const ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language)
{
    return { googleTitle(language), skipTitle(language), sheet.isFinalSignInBusy() };
}

} // namespace venkal
