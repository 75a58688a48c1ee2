// The hub's profile operations, and what the account pages reach of the desktop through it.

#include "app/assistants/workspace/expression_profile.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "platform/session/url_opener.h"

namespace venkal {

void AppState::updateExpressionProfile(const ExpressionProfile& profile, const QString& source)
{
    const ExpressionProfile normalized = profile.normalized();
    ExpressionWorkspace workspace = m_userData->workspace();
    workspace.profile = normalized;
    m_userData->setWorkspace(workspace);
    m_analyticsTrackers->trackExpressionProfileSaved(source, !normalized.isEmpty());
    const VenkalCopy copy(m_settingsModel->value().interfaceLanguage);
    m_runtimeStatus->setStatusMessage(
        copy.text(QStringLiteral("表达画像已更新。"), QStringLiteral("Expression profile updated.")));
}

std::shared_ptr<UrlOpener> AppState::urlOpener() const
{
    return m_environment.urlOpener ? m_environment.urlOpener : UrlOpener::system();
}

} // namespace venkal
