#include "app/shell/account/settings_account_model.h"

#include "app/account/hub_account_state.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/fixed_texts.h"
#include "app/localization/studio_copy.h"
#include "app/shell/root/tarvo_root_view_model.h"

#include <QPointer>
#include <QTimer>

namespace venkal {

SettingsAccountModel::SettingsAccountModel(TarvoRootViewModel& root)
    : m_root(root)
{
}

InterfaceLanguage SettingsAccountModel::language() const
{
    return m_root.language();
}

SettingsAccountState SettingsAccountModel::accountState() const
{
    const auto& user = m_root.state().account().firebaseAuthenticatedUser();
    if (!user)
        return SettingsAccountState::signedOut;
    return user->isAnonymous ? SettingsAccountState::guest : SettingsAccountState::signedIn;
}

QString SettingsAccountModel::displayName() const
{
    return m_root.displayName();
}

VenkalProfileAvatarStyle SettingsAccountModel::avatarStyle() const
{
    return m_root.avatarStyle();
}

std::optional<QString> SettingsAccountModel::identifier() const
{
    if (accountState() != SettingsAccountState::signedIn)
        return std::nullopt;
    return m_root.state().account().firebaseAccountIdentifier();
}

bool SettingsAccountModel::showsPrimaryAction() const
{
    return accountState() != SettingsAccountState::signedIn;
}

QString SettingsAccountModel::primaryActionTitle() const
{
    if (m_root.state().account().isSigningInToFirebase())
        return m_root.text(QStringLiteral("登录中..."), QStringLiteral("Signing in..."));
    return m_root.text(QStringLiteral("登录"), QStringLiteral("Sign in"));
}

bool SettingsAccountModel::primaryActionDisabled() const
{
    const HubAccountState& account = m_root.state().account();
    if (account.isSigningInToFirebase())
        return true;
    return account.firebaseAuthAvailability().kind == FirebaseAuthAvailability::Kind::invalidConfiguration;
}

bool SettingsAccountModel::showsSecondaryAction() const
{
    return accountState() == SettingsAccountState::signedIn;
}

QString SettingsAccountModel::secondaryActionTitle() const
{
    return m_root.text(QStringLiteral("退出登录"), QStringLiteral("Sign out"));
}

bool SettingsAccountModel::secondaryActionDisabled() const
{
    return m_root.state().account().isSigningInToFirebase();
}

QString SettingsAccountModel::accountLabel(InterfaceLanguage language)
{
    return fixed_texts::text(QStringLiteral("settings.account"), language);
}

QString SettingsAccountModel::agentsProfileHeadline() const
{
    const QString name = m_root.state().userData().workspace().profile.displayName.trimmed();
    return name.isEmpty() ? StudioCopy::text(StudioCopy::Key::myProfile, language()) : name;
}

void SettingsAccountModel::openAccountPopover()
{
    m_root.setAccountPopoverPresented(true);
}

void SettingsAccountModel::presentSignInChoices()
{
    m_root.setAccountPopoverPresented(false);
    // The root view as context: gone before the delay ends, nothing runs.
    QTimer::singleShot(signInChoiceDelay, &m_root, [root = QPointer<TarvoRootViewModel>(&m_root)] {
        if (root)
            root->setFirebaseSignInChoicePresented(true);
    });
}

void SettingsAccountModel::signOut()
{
    m_root.setAccountPopoverPresented(false);
    m_root.state().signOutFromFirebase();
}

}  // namespace venkal
