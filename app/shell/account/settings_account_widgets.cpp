#include "app/shell/account/settings_account_widgets.h"

#include "app/account/hub_account_state.h"
#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/images/venkal_profile_avatar_widget.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/account/account_action_layout.h"
#include "app/shell/account/settings_account_model.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "ui-kit/access/accessible_text.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QBoxLayout>
#include <QPainter>

namespace venkal {

namespace {

TrackedTextStyle identityLineStyle(const VenkalTextFormat& format, int maxLines)
{
    TrackedTextStyle style;
    style.font = format.font;
    style.tracking = format.tracking;
    style.lineSpacing = format.lineSpacing;
    style.maxLines = maxLines;
    style.truncatesMiddle = true;
    return style;
}

// Every notice of the hub that changes what the account corner shows.
void followAccountCorner(QWidget* widget, AppState& state, const std::function<void()>& refresh)
{
    QObject::connect(&state.account(), &HubAccountState::firebaseAuthenticatedUserChanged, widget, refresh);
    QObject::connect(&state.account(), &HubAccountState::isSigningInToFirebaseChanged, widget, refresh);
    QObject::connect(&state.account(), &HubAccountState::firebaseAuthAvailabilityChanged, widget, refresh);
    QObject::connect(&state.userData(), &HubUserDataState::workspaceChanged, widget, refresh);
    QObject::connect(&state.settingsModel(), &SettingsModel::valueChanged, widget, refresh);
}

VenkalProfileAvatarModel accountAvatar(const SettingsAccountModel& model, qreal size)
{
    return { model.avatarStyle(), model.displayName().trimmed(), size };
}

}  // namespace

AccountIdentityLabelsModel AccountIdentityLabelsModel::popover(
    const QString& displayName, const std::optional<QString>& identifier)
{
    AccountIdentityLabelsModel model;
    model.displayName = displayName;
    model.identifier = identifier;
    model.titleStyle = VenkalTextStyle::bodyStrong;
    model.lineLimit = 2;
    model.identifierStyle = VenkalTextStyle::caption;
    model.primaryForeground = &VenkalControlLook::textPrimary;
    model.secondaryForeground = &VenkalControlLook::textSecondary;
    return model;
}

AccountIdentityLabelsModel AccountIdentityLabelsModel::profileCard(
    const QString& displayName, const std::optional<QString>& identifier)
{
    AccountIdentityLabelsModel model = popover(displayName, identifier);
    model.titleStyle = VenkalTextStyle::studioSectionTitle;
    model.lineLimit = 1;
    model.titleFont = VenkalControlLook::sourceSerif(VenkalControlLook::Weight::semibold, 24);
    model.identifierStyle = VenkalTextStyle::body;
    return model;
}

AccountIdentityLabelsWidget::AccountIdentityLabelsWidget(const AccountIdentityLabelsModel& model, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_name = new TrackedTextLabel(this);
    m_name->setObjectName(QStringLiteral("account-display-name"));
    m_identifier = new TrackedTextLabel(this);
    m_identifier->setObjectName(QStringLiteral("account-identifier"));
    for (TrackedTextLabel* label : { m_name, m_identifier }) {
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(label);
    }
    setModel(model);
}

void AccountIdentityLabelsWidget::setModel(const AccountIdentityLabelsModel& model)
{
    VenkalTextFormat title = venkalFont(model.titleStyle);
    if (model.titleFont)
        title.font = *model.titleFont;
    m_name->setTextStyle(identityLineStyle(title, model.lineLimit));
    m_name->setColourSource(model.primaryForeground);
    m_name->setText(model.displayName);
    AccessibleText::setName(*m_name, model.displayName);
    const bool showsIdentifier = model.identifier && !model.identifier->isEmpty();
    m_identifier->setTextStyle(identityLineStyle(venkalFont(model.identifierStyle), 1));
    m_identifier->setColourSource(model.secondaryForeground);
    m_identifier->setText(showsIdentifier ? *model.identifier : QString());
    setPlainToolTip(*m_identifier, showsIdentifier ? *model.identifier : QString());
    AccessibleText::setName(*m_identifier, showsIdentifier ? *model.identifier : QString());
    m_identifier->setVisible(showsIdentifier);
}

// ---- Profile card

SettingsProfileCardWidget::SettingsProfileCardWidget(TarvoRootViewModel& root, QWidget* parent)
    : QWidget(parent)
    , m_model(std::make_unique<SettingsAccountModel>(root))
{
    setObjectName(QStringLiteral("settings-profile-card"));
    setMinimumHeight(100);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(24);
    m_avatar = new VenkalProfileAvatarWidget(accountAvatar(*m_model, 56), this);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    m_identity = new AccountIdentityLabelsWidget(
        AccountIdentityLabelsModel::profileCard(m_model->displayName(), m_model->identifier()), this);
    row->addWidget(m_identity, 1, Qt::AlignVCenter);
    row->addSpacing(20);
    VenkalButtonModel open;
    open.systemImage = "chevron.right"_symbol;
    open.kind = VenkalButtonKind::filled;
    open.size = VenkalButtonSize::medium;
    open.width = 44;
    m_open = new VenkalButtonWidget(open, this);
    m_open->setObjectName(QStringLiteral("settings-account-open"));
    connect(m_open, &QAbstractButton::clicked, this, [this] { m_model->openAccountPopover(); });
    row->addWidget(m_open, 0, Qt::AlignVCenter);
    followAccountCorner(this, root.state(), [this] { refresh(); });
    refresh();
}

SettingsProfileCardWidget::~SettingsProfileCardWidget() = default;

void SettingsProfileCardWidget::refresh()
{
    m_avatar->setModel(accountAvatar(*m_model, 56));
    m_identity->setModel(AccountIdentityLabelsModel::profileCard(m_model->displayName(), m_model->identifier()));
    const QString label = SettingsAccountModel::accountLabel(m_model->language());
    setPlainToolTip(*m_open, label);
    AccessibleText::setName(*m_open, label);
}

void SettingsProfileCardWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintRoundedSurface(painter, QRectF(rect()), 12.0, VenkalControlLook::subtleSurface(),
        VenkalControlLook::outline(), 1.0);
}

// ---- Popover

SettingsAccountPopoverWidget::SettingsAccountPopoverWidget(TarvoRootViewModel& root, QWidget* parent)
    : QWidget(parent)
    , m_model(std::make_unique<SettingsAccountModel>(root))
{
    setObjectName(QStringLiteral("settings-account-popover-content"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* identityRow = new QHBoxLayout;
    identityRow->setSpacing(12);
    m_avatar = new VenkalProfileAvatarWidget(accountAvatar(*m_model, 40), this);
    identityRow->addWidget(m_avatar, 0, Qt::AlignVCenter);
    m_identity = new AccountIdentityLabelsWidget(
        AccountIdentityLabelsModel::popover(m_model->displayName(), m_model->identifier()), this);
    identityRow->addWidget(m_identity, 1, Qt::AlignVCenter);
    column->addLayout(identityRow);

    auto* actions = new AccountActionLayout(8);
    VenkalButtonModel signIn;
    signIn.kind = VenkalButtonKind::filled;
    signIn.size = VenkalButtonSize::medium;
    m_signIn = new VenkalButtonWidget(signIn, this);
    m_signIn->setObjectName(QStringLiteral("settings-account-sign-in"));
    connect(m_signIn, &QAbstractButton::clicked, this, [this] { m_model->presentSignInChoices(); });
    VenkalButtonModel signOut;
    signOut.kind = VenkalButtonKind::outline;
    signOut.size = VenkalButtonSize::medium;
    m_signOut = new VenkalButtonWidget(signOut, this);
    m_signOut->setObjectName(QStringLiteral("settings-account-sign-out"));
    connect(m_signOut, &QAbstractButton::clicked, this, [this] { m_model->signOut(); });
    actions->addWidget(m_signIn);
    actions->addWidget(m_signOut);
    column->addLayout(actions);
    followAccountCorner(this, root.state(), [this] { refresh(); });
    refresh();
}

SettingsAccountPopoverWidget::~SettingsAccountPopoverWidget() = default;

void SettingsAccountPopoverWidget::refresh()
{
    m_avatar->setModel(accountAvatar(*m_model, 40));
    m_identity->setModel(AccountIdentityLabelsModel::popover(m_model->displayName(), m_model->identifier()));
    m_signIn->setTitle(m_model->primaryActionTitle());
    m_signIn->setEnabled(!m_model->primaryActionDisabled());
    m_signIn->setVisible(m_model->showsPrimaryAction());
    m_signOut->setTitle(m_model->secondaryActionTitle());
    m_signOut->setEnabled(!m_model->secondaryActionDisabled());
    m_signOut->setVisible(m_model->showsSecondaryAction());
}

}  // namespace venkal

#include "moc_settings_account_widgets.cpp"
