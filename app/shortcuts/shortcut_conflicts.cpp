#include "app/shortcuts/shortcut_conflicts.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/app_settings.h"
#include "app/shortcuts/hotkey_registrar.h"
#include "app/shortcuts/shortcut_owner_names.h"

namespace venkal::shortcut_conflicts {

namespace {

bool hasSameOwner(const std::optional<ShortcutValidationScope>& scope, const ShortcutValidationScope& other)
{
    return scope && scope->logicalOwner() == other.logicalOwner();
}

} // namespace

std::optional<HotkeyValidationFeedback> hotkeyRegistrationFeedback(const QList<HotkeyRegistrationIssue>& issues,
    const Hotkey& hotkey, const ShortcutValidationScope& scope, InterfaceLanguage language,
    const LocalizedTextLookup& catalog)
{
    for (const HotkeyRegistrationIssue& issue : issues) {
        if (issue.hotkey.keyCode != hotkey.keyCode || issue.hotkey.modifiers != hotkey.modifiers)
            continue;
        if (issue.scope.logicalOwner() != scope.logicalOwner())
            continue;
        return HotkeyValidationFeedback {
            VenkalCopy(language, catalog).text(QStringLiteral("快捷键注册失败"), QStringLiteral("Shortcut registration failed")),
            hotkeyRegistrationFailureGuidance(issue.failure, language, catalog),
        };
    }
    return std::nullopt;
}

std::optional<QString> shortcutConflictDisplayName(const Hotkey& hotkey,
    const std::optional<ShortcutValidationScope>& excluding, const AppSettings& settings,
    const ExpressionWorkspace& workspace, const LocalizedTextLookup& catalog)
{
    if (hotkey.isOff())
        return std::nullopt;
    const InterfaceLanguage language = settings.interfaceLanguage;
    if (!hasSameOwner(excluding, ShortcutValidationScope::base()) && hotkey == settings.baseHotkey)
        return shortcut_owner_names::base(language, catalog);
    if (hotkey == HotkeyRegistrar::commonTextsHotkey)
        return shortcut_owner_names::commonTexts(language, catalog);
    const Hotkey& voiceInput = settings.voiceInputModule.shortcut;
    if (!hasSameOwner(excluding, ShortcutValidationScope::voiceInput()) && !voiceInput.isOff() && voiceInput == hotkey)
        return shortcut_owner_names::voiceInput(language, catalog);
    const Hotkey& smartActions = settings.translationModule.shortcut;
    if (!hasSameOwner(excluding, ShortcutValidationScope::smartActions()) && !smartActions.isOff()
        && smartActions == hotkey)
        return shortcut_owner_names::smartActions(language);
    for (const ExpressionAgent& agent : workspace.orderedAgents()) {
        if (hasSameOwner(excluding, ShortcutValidationScope::agent(agent.id)))
            continue;
        if (!agent.shortcut.isOff() && agent.shortcut == hotkey)
            return shortcut_owner_names::agent(agent.name);
    }
    return std::nullopt;
}

std::optional<HotkeyValidationFeedback> shortcutValidationFeedback(
    const Hotkey& hotkey, const std::optional<QString>& conflictOwner, InterfaceLanguage language)
{
    if (hotkey.isOff())
        return std::nullopt;
    if (const std::optional<HotkeyValidationIssue> issue = hotkey.validationIssue())
        return HotkeyValidationFeedback { message(*issue, language), guidance(*issue, language) };
    if (!conflictOwner)
        return std::nullopt;
    QString used = interface_language::textInRow(language,
        { "Already used by {0}", "Ya lo usa {0}", "Bereits verwendet von {0}", "Déjà utilisé par {0}", "Já usado por {0}",
            "已被「{0}」占用", "{0} で使用中です", "{0}에서 이미 사용 중입니다" });
    used.replace(QStringLiteral("{0}"), *conflictOwner);
    const QString choose = interface_language::textInRow(language,
        { "Choose another shortcut so each feature keeps its own trigger.",
            "Elige otro atajo para que cada función conserve el suyo.",
            "Wähle ein anderes Kürzel, damit jede Funktion ihren eigenen Auslöser behält.",
            "Choisissez un autre raccourci pour que chaque fonction garde le sien.",
            "Escolha outro atalho para que cada recurso mantenha o seu.", "请换一个组合，让每个功能保留独立快捷键。",
            "機能ごとに別のショートカットになるよう、ほかの組み合わせを選んでください。",
            "기능마다 고유한 단축키를 갖도록 다른 조합을 선택하세요." });
    return HotkeyValidationFeedback { used, choose };
}

} // namespace venkal::shortcut_conflicts
