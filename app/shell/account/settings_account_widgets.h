#pragma once

#include "app/design/venkal_text_style.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class SettingsAccountModel;
class TarvoRootViewModel;
class TrackedTextLabel;
class VenkalButtonWidget;
class VenkalProfileAvatarWidget;

// The two-line identity block: the display name (at most `lineLimit` lines) and, when there is
// one, the identifier on one line with the whole identifier as its tooltip; both cut in the
// middle. Both are plain text.
struct AccountIdentityLabelsModel {
    QString displayName;
    std::optional<QString> identifier;
    VenkalTextStyle titleStyle = VenkalTextStyle::bodyStrong;
    int lineLimit = 2;
    // Replaces the font of `titleStyle`, which still gives the spacing.
    std::optional<QFont> titleFont;
    VenkalTextStyle identifierStyle = VenkalTextStyle::caption;
    std::function<QColor()> primaryForeground;
    std::function<QColor()> secondaryForeground;

    // The popover's and the profile card's settings.
    static AccountIdentityLabelsModel popover(const QString& displayName, const std::optional<QString>& identifier);
    static AccountIdentityLabelsModel profileCard(const QString& displayName, const std::optional<QString>& identifier);
};

class AccountIdentityLabelsWidget : public QWidget {
    Q_OBJECT
public:
    explicit AccountIdentityLabelsWidget(const AccountIdentityLabelsModel& model, QWidget* parent = nullptr);

    void setModel(const AccountIdentityLabelsModel& model);
    TrackedTextLabel* nameLabel() const { return m_name; }
    TrackedTextLabel* identifierLabel() const { return m_identifier; }

private:
    TrackedTextLabel* m_name;
    TrackedTextLabel* m_identifier;
};

// The profile card at the top of the Settings page: avatar, identity, and the one button that
// opens the account popover. It follows the hub in place.
class SettingsProfileCardWidget : public QWidget {
    Q_OBJECT
public:
    explicit SettingsProfileCardWidget(TarvoRootViewModel& root, QWidget* parent = nullptr);
    ~SettingsProfileCardWidget() override;

    void refresh();
    AccountIdentityLabelsWidget* identity() const { return m_identity; }
    VenkalButtonWidget* openButton() const { return m_open; }
    VenkalProfileAvatarWidget* avatar() const { return m_avatar; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<SettingsAccountModel> m_model;
    VenkalProfileAvatarWidget* m_avatar;
    AccountIdentityLabelsWidget* m_identity;
    VenkalButtonWidget* m_open;
};

// The account popover's content: the identity row above the one action that fits the account.
// It follows the hub in place while it is shown.
class SettingsAccountPopoverWidget : public QWidget {
    Q_OBJECT
public:
    explicit SettingsAccountPopoverWidget(TarvoRootViewModel& root, QWidget* parent = nullptr);
    ~SettingsAccountPopoverWidget() override;

    void refresh();
    AccountIdentityLabelsWidget* identity() const { return m_identity; }
    VenkalButtonWidget* signInButton() const { return m_signIn; }
    VenkalButtonWidget* signOutButton() const { return m_signOut; }

private:
    std::unique_ptr<SettingsAccountModel> m_model;
    VenkalProfileAvatarWidget* m_avatar;
    AccountIdentityLabelsWidget* m_identity;
    VenkalButtonWidget* m_signIn;
    VenkalButtonWidget* m_signOut;
};

}  // namespace venkal
