#include "voice-command-panel/cards/voice_command_outcome_card_texts.h"

#include <array>

namespace venkal::VoiceCommandOutcomeCardTexts {

namespace {

using CardTextRow = std::array<const char*, 8>;

// English, Spanish, German, French, Portuguese, Chinese, Japanese, Korean.
constexpr CardTextRow kSelectForCreation { "Select for creation", "Seleccionar para crear", "Zum Erstellen auswählen",
    "Sélectionner pour créer", "Selecionar para criar", "选择创建", "作成対象に選択", "생성할 항목 선택" };
constexpr CardTextRow kRequired { "Required", "Obligatorio", "Erforderlich", "Obligatoire", "Obrigatório", "必填", "必須", "필수" };
constexpr CardTextRow kNeedsCorrection { "Needs correction", "Por corregir", "Korrektur nötig", "À corriger", "Corrigir", "需修改",
    "修正が必要", "수정 필요" };
constexpr CardTextRow kNotCreated { "Not created", "No creado", "Nicht erstellt", "Non créé", "Não criado", "未创建", "未作成",
    "생성되지 않음" };
constexpr CardTextRow kRetry { "Retry", "Reintentar", "Erneut versuchen", "Réessayer", "Tentar novamente", "重试", "再試行",
    "다시 시도" };
constexpr CardTextRow kSaving { "Saving", "Guardando", "Speichern", "Enregistrement", "Salvando", "保存中", "保存中", "저장 중" };

constexpr CardTextRow kMailAccount { "Mail account", "Cuenta de correo", "Mail-Konto", "Compte Mail", "Conta de e-mail", "邮件账户",
    "メールアカウント", "메일 계정" };
constexpr CardTextRow kChooseLocation { "Choose location", "Elegir ubicación", "Ort wählen", "Choisir l’emplacement", "Escolher local",
    "选择位置", "場所を選択", "위치 선택" };
constexpr CardTextRow kCalendar { "Calendar", "Calendario", "Kalender", "Calendrier", "Calendário", "日程", "カレンダー", "캘린더" };
constexpr CardTextRow kChooseApp { "Choose app", "Elegir app", "App wählen", "Choisir l’app", "Escolher app", "选择 App", "アプリを選択",
    "앱 선택" };
constexpr CardTextRow kUseTargetByDefault { "Use this target by default", "Usar este destino por defecto",
    "Dieses Ziel als Standard verwenden", "Utiliser cette destination par défaut", "Usar este destino por padrão", "默认使用此目标",
    "この保存先を既定にする", "이 대상을 기본으로 사용" };
constexpr CardTextRow kClearDefault { "Clear this default", "Borrar esta preferencia", "Diesen Standard löschen", "Effacer ce choix",
    "Limpar esta preferência", "清除此偏好", "この既定値を解除", "이 기본값 지우기" };
constexpr CardTextRow kTargetDefaults { "Target defaults", "Destinos predeterminados", "Standardziele", "Destinations par défaut",
    "Destinos padrão", "目标偏好", "保存先の既定値", "기본 대상" };

} // namespace

QString text(Text text, InterfaceLanguage language)
{
    switch (text) {
    case Text::selectForCreation:
        return interface_language::textInRow(language, kSelectForCreation);
    case Text::required:
        return interface_language::textInRow(language, kRequired);
    case Text::needsCorrection:
        return interface_language::textInRow(language, kNeedsCorrection);
    case Text::notCreated:
        return interface_language::textInRow(language, kNotCreated);
    case Text::retry:
        return interface_language::textInRow(language, kRetry);
    case Text::saving:
        return interface_language::textInRow(language, kSaving);
    case Text::mailAccount:
        return interface_language::textInRow(language, kMailAccount);
    case Text::chooseLocation:
        return interface_language::textInRow(language, kChooseLocation);
    case Text::calendar:
        return interface_language::textInRow(language, kCalendar);
    case Text::chooseApp:
        return interface_language::textInRow(language, kChooseApp);
    case Text::useTargetByDefault:
        return interface_language::textInRow(language, kUseTargetByDefault);
    case Text::clearDefault:
        return interface_language::textInRow(language, kClearDefault);
    case Text::targetDefaults:
        return interface_language::textInRow(language, kTargetDefaults);
    }
    return QString();
}

} // namespace venkal::VoiceCommandOutcomeCardTexts
