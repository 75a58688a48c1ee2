#include "app/shortcuts/shortcut_owner_names.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/home/common_text_palette_presentation.h"
#include "app/localization/venkal_copy.h"
#include "app/shortcuts/shortcut_validation_scope.h"

namespace venkal::shortcut_owner_names {

QString base(InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    return VenkalCopy(language, catalog).text(QStringLiteral("默认快捷键"), QStringLiteral("Default shortcut"));
}

QString voiceInput(InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    return VenkalCopy(language, catalog).text(QStringLiteral("云端语音输入"), QStringLiteral("Cloud Voice Input"));
}

QString smartActions(InterfaceLanguage language)
{
    switch (language) {
    case InterfaceLanguage::english:
        return QStringLiteral("Smart Actions");
    case InterfaceLanguage::spanish:
        return QStringLiteral("Acciones IA");
    case InterfaceLanguage::german:
        return QStringLiteral("KI-Aktionen");
    case InterfaceLanguage::french:
        return QStringLiteral("Actions IA");
    case InterfaceLanguage::portuguese:
        return QStringLiteral("Ações IA");
    case InterfaceLanguage::chinese:
        return QStringLiteral("智能操作");
    case InterfaceLanguage::japanese:
        return QStringLiteral("AIアクション");
    case InterfaceLanguage::korean:
        return QStringLiteral("스마트 액션");
    }
    return QStringLiteral("Smart Actions");
}

// Named as the Dashboard's card and the palette name it, so a conflict names what the person sees.
QString commonTexts(InterfaceLanguage language, const LocalizedTextLookup&)
{
    return common_text_palette::title(language);
}

QString agent(const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? name : trimmed;
}

std::optional<QString> ofScope(
    const ShortcutValidationScope& scope, const ExpressionWorkspace& workspace, InterfaceLanguage language)
{
    switch (scope.kind()) {
    case ShortcutValidationScope::Kind::base:
        return base(language);
    case ShortcutValidationScope::Kind::voiceInput:
        return voiceInput(language);
    case ShortcutValidationScope::Kind::smartActions:
        return smartActions(language);
    case ShortcutValidationScope::Kind::commonTexts:
        return commonTexts(language);
    case ShortcutValidationScope::Kind::agent:
        for (const ExpressionAgent& held : workspace.agents) {
            if (held.id == scope.agentID())
                return agent(held.name);
        }
        return std::nullopt;
    case ShortcutValidationScope::Kind::smartReply:
        break;
    }
    return std::nullopt;
}

} // namespace venkal::shortcut_owner_names
