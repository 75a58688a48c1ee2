#include "studio/sheets/official_agent_shortcut_field_model.h"

#include "app/localization/venkal_copy.h"

namespace venkal {

QString OfficialAgentShortcutFieldModel::caption() const
{
    return VenkalCopy(m_inputs.language).text(QStringLiteral("快捷键"), QStringLiteral("Shortcut"));
}

QString OfficialAgentShortcutFieldModel::recorderTitle() const
{
    return VenkalCopy(m_inputs.language).text(QStringLiteral("按下新的组合键"), QStringLiteral("Press a new shortcut"));
}

QString OfficialAgentShortcutFieldModel::valueText() const
{
    const Hotkey shortcut = m_inputs.shortcut ? m_inputs.shortcut() : Hotkey::off();
    if (shortcut.isOff())
        return VenkalCopy(m_inputs.language).text(QStringLiteral("未设置"), QStringLiteral("Not set"));
    return shortcut.displayString();
}

std::optional<HotkeyValidationFeedback> OfficialAgentShortcutFieldModel::feedback() const
{
    return m_inputs.feedback ? m_inputs.feedback() : std::nullopt;
}

} // namespace venkal
