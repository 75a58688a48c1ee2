#include "onboarding/profile/starter_pack_regeneration_sheet_model.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"

namespace venkal {

StarterPackRegenerationSheetModel::StarterPackRegenerationSheetModel(
    AppState& state, const ExpressionProfile& initial, Host host)
    : m_state(state)
    , m_initial(initial.normalized())
    , m_draft(initial)
    , m_host(std::move(host))
{
}

InterfaceLanguage StarterPackRegenerationSheetModel::language() const
{
    return m_state.settingsModel().value().interfaceLanguage;
}

QString StarterPackRegenerationSheetModel::text(StudioCopy::Key key) const
{
    return StudioCopy::text(key, language());
}

void StarterPackRegenerationSheetModel::notify()
{
    if (changed)
        changed();
}

void StarterPackRegenerationSheetModel::setDraftDisplayName(const QString& name)
{
    if (m_draft.displayName == name)
        return;
    m_draft.displayName = name;
    notify();
}

void StarterPackRegenerationSheetModel::setDraftIdentity(const QString& identity)
{
    if (m_draft.identity == identity)
        return;
    m_draft.identity = identity;
    notify();
}

bool StarterPackRegenerationSheetModel::isChanged() const
{
    return !(m_draft.normalized() == m_initial);
}

void StarterPackRegenerationSheetModel::toggleAvatarPicker()
{
    m_showsAvatarPicker = !m_showsAvatarPicker;
    notify();
}

void StarterPackRegenerationSheetModel::showAvatarPicker()
{
    m_showsAvatarPicker = true;
    notify();
}

void StarterPackRegenerationSheetModel::hideAvatarPicker()
{
    if (!m_showsAvatarPicker)
        return;
    m_showsAvatarPicker = false;
    notify();
}

void StarterPackRegenerationSheetModel::chooseAvatar(VenkalProfileAvatarStyle style)
{
    m_draft.avatarStyle = style;
    m_showsAvatarPicker = false;
    notify();
}

void StarterPackRegenerationSheetModel::appeared()
{
    m_state.analyticsTrackers().trackExpressionProfileEditorOpened(
        QLatin1String(analyticsSource), !m_state.userData().workspace().profile.isEmpty());
}

void StarterPackRegenerationSheetModel::close()
{
    if (m_opensDictionaryAfterClose && m_host.openDictionary)
        m_host.openDictionary();
    if (m_host.dismiss)
        m_host.dismiss();
}

void StarterPackRegenerationSheetModel::requestClose(bool openDictionary)
{
    m_opensDictionaryAfterClose = openDictionary;
    if (!isChanged()) {
        close();
        return;
    }
    m_confirmsClose = true;
    notify();
}

void StarterPackRegenerationSheetModel::saveProfile()
{
    if (!isChanged())
        return;
    m_state.updateExpressionProfile(m_draft.normalized(), QLatin1String(analyticsSource));
    close();
}

void StarterPackRegenerationSheetModel::confirmSave()
{
    m_confirmsClose = false;
    saveProfile();
}

void StarterPackRegenerationSheetModel::confirmDiscard()
{
    m_confirmsClose = false;
    close();
}

void StarterPackRegenerationSheetModel::keepEditing()
{
    m_confirmsClose = false;
    m_opensDictionaryAfterClose = false;
    notify();
}

}  // namespace venkal
