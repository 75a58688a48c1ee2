#include "app/lifecycle/environment_diagnostic_summaries.h"

#include "account/signin/firebase_authenticated_user.h"
#include "app/account/hub_account_state.h"
#include "app/hub/app_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"

namespace venkal {

QString backendEnvironmentDiagnosticSummary(bool internalTestMode, const std::optional<QString>& uid, InterfaceLanguage language)
{
    const VenkalCopy copy(language);
    const QString backend = internalTestMode ? copy.text(QStringLiteral("测试后端"), QStringLiteral("Test backend"))
                                             : copy.text(QStringLiteral("正式后端"), QStringLiteral("Live backend"));
    const QString account = uid ? *uid : copy.text(QStringLiteral("未登录"), QStringLiteral("not signed in"));
    return copy.templateText(
        QStringLiteral("后端：{0} · UID：{1}"), QStringLiteral("Backend: {0} · UID: {1}"), { backend, account });
}

QString localDataEnvironmentDiagnosticSummary(
    bool internalTestMode, const std::optional<QString>& dataNamespace, InterfaceLanguage language)
{
    const VenkalCopy copy(language);
    const QString mode = internalTestMode ? QStringLiteral("TEST") : QStringLiteral("LIVE");
    const QString scope = dataNamespace
        ? *dataNamespace
        : copy.text(QStringLiteral("等待登录后分配"), QStringLiteral("assigned after sign-in"));
    return copy.templateText(
        QStringLiteral("本地数据：{0} · 空间：{1}"), QStringLiteral("Local data: {0} · Scope: {1}"), { mode, scope });
}

QString backendEnvironmentDiagnosticSummary(const AppState& hub)
{
    const std::optional<FirebaseAuthenticatedUser>& user = hub.account().firebaseAuthenticatedUser();
    return backendEnvironmentDiagnosticSummary(VenkalRuntimeFeatures::internalTestMode(),
        user ? std::optional<QString>(user->uid) : std::nullopt, hub.settingsModel().value().interfaceLanguage);
}

QString localDataEnvironmentDiagnosticSummary(const AppState& hub)
{
    return localDataEnvironmentDiagnosticSummary(VenkalRuntimeFeatures::internalTestMode(), hub.firebaseDataNamespace(),
        hub.settingsModel().value().interfaceLanguage);
}

} // namespace venkal
