#include "app/account/hub_account_state.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/app_settings.h"
#include "app/settings/settings_model.h"
#include "app/shell/account/settings_account_model.h"
#include "app/shell/account/settings_account_widgets.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "tests/app/shell/shell_test_hub.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/text/tracked_text.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "ui-kit/text/plain_label.h"

#include <QElapsedTimer>
#include <QTest>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace venkal {
namespace {

class SettingsAccountTest : public ::testing::Test {
protected:
    void signIn(bool anonymous, const QString& email = QStringLiteral("ada@example.com"))
    {
        FirebaseAuthenticatedUser user;
        user.uid = QStringLiteral("uid-1");
        user.email = email;
        user.displayName = QStringLiteral("Ada Lovelace");
        user.isAnonymous = anonymous;
        hub.state->account().setFirebaseAuthenticatedUser(user);
    }

    testing::ShellTestHub hub;
    TarvoRootViewModel root { *hub.state };
    SettingsAccountModel model { root };
};

TEST_F(SettingsAccountTest, EachAccountStateShowsItsIdentifierAndItsOneAction)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        SettingsAccountState state;
        std::optional<QString> identifier;
    };
    const std::vector<Case> cases {
        { "signed out", [] {}, SettingsAccountState::signedOut, std::nullopt },
        { "guest with an address", [this] { signIn(true); }, SettingsAccountState::guest, std::nullopt },
        { "signed in", [this] { signIn(false); }, SettingsAccountState::signedIn, QStringLiteral("ada@example.com") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        EXPECT_EQ(model.accountState(), c.state);
        EXPECT_EQ(model.identifier(), c.identifier);
        const bool signedIn = c.state == SettingsAccountState::signedIn;
        EXPECT_EQ(model.showsPrimaryAction(), !signedIn);
        EXPECT_EQ(model.showsSecondaryAction(), signedIn);
    }
    EXPECT_EQ(model.secondaryActionTitle(), QStringLiteral("Sign out"));
}

TEST_F(SettingsAccountTest, SignInIsDisabledWhileOneRunsAndForAnInvalidConfigurationOnly)
{
    hub.state->account().setFirebaseAuthAvailability(FirebaseAuthAvailability::missingConfiguration());
    EXPECT_FALSE(model.primaryActionDisabled());
    EXPECT_EQ(model.primaryActionTitle(), QStringLiteral("Sign in"));
    hub.state->account().setFirebaseAuthAvailability(FirebaseAuthAvailability::invalidConfiguration("bad key"));
    EXPECT_TRUE(model.primaryActionDisabled());
    EXPECT_EQ(model.primaryActionTitle(), QStringLiteral("Sign in"));

    hub.state->account().setFirebaseAuthAvailability(FirebaseAuthAvailability::configured());
    hub.state->account().setIsSigningInWithGoogle(true);
    EXPECT_TRUE(model.primaryActionDisabled());
    EXPECT_EQ(model.primaryActionTitle(), QStringLiteral("Signing in..."));
    signIn(false);
    EXPECT_TRUE(model.secondaryActionDisabled());
}

TEST_F(SettingsAccountTest, TheSignInChoiceOpensAfterThePopoverClosedAndNeverForAGoneRootView)
{
    model.openAccountPopover();
    ASSERT_TRUE(root.isAccountPopoverPresented());
    QElapsedTimer elapsed;
    elapsed.start();
    model.presentSignInChoices();
    EXPECT_FALSE(root.isAccountPopoverPresented());
    EXPECT_FALSE(root.isFirebaseSignInChoicePresented()) << "the two never show together";
    ASSERT_TRUE(testing::waitUntil([&] { return root.isFirebaseSignInChoicePresented(); }, "the sign-in choice"));
    EXPECT_GE(elapsed.elapsed(), 110);

    // A root view gone before the delay ends: nothing runs. The live view's own choice, asked
    // for after it with the same delay, comes after the gone view's turn.
    root.setFirebaseSignInChoicePresented(false);
    auto transient = std::make_unique<TarvoRootViewModel>(*hub.state);
    SettingsAccountModel(*transient).presentSignInChoices();
    transient.reset();
    model.presentSignInChoices();
    ASSERT_TRUE(testing::waitUntil([&] { return root.isFirebaseSignInChoicePresented(); }, "the live view's sign-in choice"));
}

TEST_F(SettingsAccountTest, NamesArePlainTextAndTheHeadlineNeverTakesTheAccountName)
{
    signIn(false, QStringLiteral("<b>ada</b>@example.com"));
    ExpressionWorkspace workspace = hub.state->userData().workspace();
    workspace.profile.displayName = QStringLiteral("   ");
    hub.state->userData().setWorkspace(workspace);
    EXPECT_EQ(model.displayName(), QStringLiteral("Ada Lovelace")) << "the account's preferred name";
    EXPECT_EQ(model.agentsProfileHeadline(), QStringLiteral("My Profile"));

    SettingsAccountPopoverWidget popover(root);
    EXPECT_EQ(popover.identity()->identifierLabel()->text(), QStringLiteral("<b>ada</b>@example.com"));
    // The tooltip shows the address as written (escaped, as Qt reads a tooltip as markup); a
    // screen reader gets the address itself.
    EXPECT_EQ(popover.identity()->identifierLabel()->toolTip(), plainToolTip(QStringLiteral("<b>ada</b>@example.com")));
    EXPECT_EQ(popover.identity()->identifierLabel()->accessibleDescription(), QStringLiteral("<b>ada</b>@example.com"));
    EXPECT_TRUE(popover.signOutButton()->isVisibleTo(&popover));
    EXPECT_FALSE(popover.signInButton()->isVisibleTo(&popover));

    AppSettings settings = hub.state->settingsModel().value();
    settings.interfaceLanguage = InterfaceLanguage::japanese;
    hub.state->writeSettings(settings);
    EXPECT_EQ(model.agentsProfileHeadline(), QStringLiteral("マイプロフィール"));
    EXPECT_EQ(SettingsAccountModel::accountLabel(InterfaceLanguage::japanese), QStringLiteral("アカウント"));
    SettingsProfileCardWidget card(root);
    EXPECT_EQ(card.openButton()->toolTip(), QStringLiteral("アカウント"));
    EXPECT_EQ(card.openButton()->accessibleName(), QStringLiteral("アカウント"));
}

TEST_F(SettingsAccountTest, SigningOutClosesThePopoverFirst)
{
    signIn(false);
    model.openAccountPopover();
    model.signOut();
    EXPECT_FALSE(root.isAccountPopoverPresented());
}

}  // namespace
}  // namespace venkal
