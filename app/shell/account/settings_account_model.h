#pragma once

#include "app/design/images/venkal_profile_avatar_style.h"
#include "app/localization/interface_language.h"

#include <QString>

#include <chrono>
#include <optional>

namespace venkal {

class TarvoRootViewModel;

// Who is signed in, as the account corner shows it.
enum class SettingsAccountState { signedOut, guest, signedIn };

// The account corner of the main window as plain rules: the profile card on the Settings page,
// the account popover it opens and the sign-in choice after it. Everything is derived from the
// hub on every read; the only state is the root view's two presentation flags.
class SettingsAccountModel {
public:
    // The popover closes first; the sign-in choice opens this long after.
    static constexpr std::chrono::milliseconds signInChoiceDelay { 120 };

    explicit SettingsAccountModel(TarvoRootViewModel& root);

    TarvoRootViewModel& root() const { return m_root; }
    InterfaceLanguage language() const;

    SettingsAccountState accountState() const;
    QString displayName() const;
    VenkalProfileAvatarStyle avatarStyle() const;
    // The account's identifier, only for a signed-in account.
    std::optional<QString> identifier() const;

    // The sign-in button (signed out or guest) and the sign-out button (signed in): exactly
    // one shows.
    bool showsPrimaryAction() const;
    QString primaryActionTitle() const;
    // While a sign-in runs, and for an identity service whose configuration is invalid (a
    // missing configuration leaves it enabled).
    bool primaryActionDisabled() const;
    bool showsSecondaryAction() const;
    QString secondaryActionTitle() const;
    bool secondaryActionDisabled() const;

    // The card button's label and tooltip, fixed per language.
    static QString accountLabel(InterfaceLanguage language);
    // The profile's own name, else "My Profile"; never the account's name.
    QString agentsProfileHeadline() const;

    // ---- Actions

    void openAccountPopover();
    // Closes the popover, then opens the sign-in choice after the delay, holding the root view
    // weakly.
    void presentSignInChoices();
    // Closes the popover and signs out in the background.
    void signOut();

private:
    TarvoRootViewModel& m_root;
};

}  // namespace venkal
