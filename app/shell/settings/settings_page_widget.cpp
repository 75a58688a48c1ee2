#include "app/shell/settings/settings_page_widget.h"

#include "app/assistants/workspace/expression_input_preferences.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/buttons/venkal_switch_widget.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/account/settings_account_widgets.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/settings/settings_building_blocks.h"
#include "app/shell/settings/settings_page_model.h"
#include "app/shortcuts/hotkey_registrar.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/access/accessible_text.h"
#include "ui-kit/access/parts_in_view.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QSignalBlocker>

namespace venkal {

namespace {

// A grouped list of cards; the cards are added by the caller.
QWidget* settingsGroupedList(QWidget* parent, const QList<QWidget*>& cards)
{
    auto* list = new QWidget(parent);
    auto* layout = new SettingsGroupedListLayout(list);
    for (QWidget* card : cards)
        layout->addWidget(card);
    return list;
}

}  // namespace

SettingsPageWidget::SettingsPageWidget(TarvoRootViewModel& root, QWidget* parent)
    : QWidget(parent)
    , m_model(std::make_unique<SettingsPageModel>(root.state()))
    , m_root(root)
{
    setObjectName(QStringLiteral("settings-page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sectionSpacing);

    m_title = makeSettingsLabel(venkalFont(VenkalTextStyle::hero), &VenkalControlLook::textPrimary, 1, 1.0, this);
    m_title->setObjectName(QStringLiteral("settings-page-title"));
    AccessibleRole::set(*m_title, QAccessible::Heading);
    column->addWidget(m_title);

    m_profileCard = new SettingsProfileCardWidget(root, this);
    column->addWidget(m_profileCard);

    // Input settings.
    m_multilingual = new VenkalSwitchWidget;
    m_multilingual->setObjectName(QStringLiteral("settings-multilingual-input"));
    connect(m_multilingual, &QAbstractButton::clicked, this, [this](bool on) { m_model->setMultilingualInputEnabled(on); });
    m_contextSharing = new VenkalSwitchWidget;
    m_contextSharing->setObjectName(QStringLiteral("settings-share-app-context"));
    connect(m_contextSharing, &QAbstractButton::clicked, this, [this](bool on) { m_model->setContextSharingEnabled(on); });
    m_inputLanguage = new SettingsMenuSelectorWidget(
        [this](int value) { m_model->setInputLanguage(static_cast<ExpressionInputLanguage>(value)); });
    m_inputLanguage->setObjectName(QStringLiteral("settings-input-language"));
    m_multilingualRow = new SettingsControlRowWidget(QString(), m_multilingual, true);
    m_contextSharingRow = new SettingsControlRowWidget(QString(), m_contextSharing, true);
    m_inputLanguageRow = new SettingsControlRowWidget(QString(), m_inputLanguage, true);
    QWidget* inputList = settingsGroupedList(this,
        { new SettingsItemCardWidget(m_multilingualRow), new SettingsItemCardWidget(m_contextSharingRow),
            new SettingsItemCardWidget(m_inputLanguageRow) });
    m_inputSection = new SettingsSectionWidget(QString(), "waveform"_symbol, QStringLiteral("ic_input"), inputList, this);
    m_inputSection->setObjectName(QStringLiteral("settings-section-input"));
    column->addWidget(m_inputSection);

    // Permission settings: each row is its own card.
    m_microphone = new PermissionActionRowWidget([this] { m_model->authorizeMicrophone(); });
    m_microphone->setObjectName(QStringLiteral("settings-permission-microphone"));
    m_accessibility = new PermissionActionRowWidget([this] { m_model->authorizeAccessibility(); });
    m_accessibility->setObjectName(QStringLiteral("settings-permission-accessibility"));
    m_permissionSection = new SettingsSectionWidget(QString(), "lock.fill"_symbol, QStringLiteral("ic_permission"),
        settingsGroupedList(this, { m_microphone, m_accessibility }), this);
    m_permissionSection->setObjectName(QStringLiteral("settings-section-permissions"));
    column->addWidget(m_permissionSection);

    // System preferences.
    buildShortcutNotice();
    m_interfaceLanguage = new SettingsMenuSelectorWidget(
        [this](int value) { m_model->setInterfaceLanguage(static_cast<InterfaceLanguage>(value)); });
    m_interfaceLanguage->setObjectName(QStringLiteral("settings-interface-language"));
    m_theme = new SettingsMenuSelectorWidget([this](int value) {
        appearance_mode_selector::select(m_model->state(), static_cast<TarvoAppearanceMode>(value));
    });
    m_theme->setObjectName(QStringLiteral("settings-theme"));
    m_interfaceLanguageRow = new SettingsControlRowWidget(QString(), m_interfaceLanguage, false);
    m_themeRow = new SettingsControlRowWidget(QString(), m_theme, false);
    m_systemSection = new SettingsSectionWidget(QString(), "gearshape.fill"_symbol, QStringLiteral("ic_settings"),
        settingsGroupedList(this,
            { m_notice, new SettingsItemCardWidget(m_interfaceLanguageRow), new SettingsItemCardWidget(m_themeRow) }),
        this);
    m_systemSection->setObjectName(QStringLiteral("settings-section-system"));
    column->addWidget(m_systemSection);

    // At a window's height the lower sections lie below the view: read as showing there, a
    // screen reader offered their switches and menus as on screen. Each part reads as showing
    // while some of it is in view, the title's as well once the page is scrolled down.
    new PartsInView(*this, [this] {
        QList<QWidget*> parts { m_title, m_profileCard };
        for (const SettingsSectionWidget* section : { m_inputSection, m_permissionSection, m_systemSection })
            parts << section->partsInView();
        return parts;
    });

    AppState& state = root.state();
    const auto follow = [this] { refresh(); };
    connect(&state.userData(), &HubUserDataState::workspaceChanged, this, follow);
    connect(&state.userData(), &HubUserDataState::permissionsChanged, this, follow);
    connect(&state.settingsModel(), &SettingsModel::valueChanged, this, follow);
    if (HotkeyRegistrar* registrar = state.hotkeyRegistrar())
        connect(registrar, &HotkeyRegistrar::hotkeyRegistrationIssuesChanged, this, follow);
    refresh();
}

SettingsPageWidget::~SettingsPageWidget() = default;

void SettingsPageWidget::buildShortcutNotice()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settings-shortcut-notice"));
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 14, 0, 14);
    stack->setSpacing(10);
    auto* headlineRow = new QHBoxLayout;
    headlineRow->setSpacing(10);
    auto* warning = new SettingsIconWidget("exclamationmark.triangle.fill"_symbol, std::nullopt, 20, 18, content);
    warning->setColourSource(&VenkalControlLook::warning);
    headlineRow->addWidget(warning, 0, Qt::AlignVCenter);
    m_noticeHeadline
        = makeSettingsLabel(venkalFont(VenkalTextStyle::cardTitle), &VenkalControlLook::textPrimary, 1, 1.0, content);
    m_noticeHeadline->setObjectName(QStringLiteral("settings-shortcut-notice-headline"));
    m_noticeHeadline->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headlineRow->addWidget(m_noticeHeadline, 1);
    stack->addLayout(headlineRow);
    m_noticeLines = new QWidget(content);
    auto* lines = new QVBoxLayout(m_noticeLines);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(5);
    stack->addWidget(m_noticeLines);
    m_noticeGuidance
        = makeSettingsLabel(venkalFont(VenkalTextStyle::caption), &VenkalControlLook::warning, 0, 1.0, content);
    m_noticeGuidance->setObjectName(QStringLiteral("settings-shortcut-notice-guidance"));
    m_noticeGuidance->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stack->addWidget(m_noticeGuidance);
    m_notice = new SettingsItemCardWidget(content);
    m_notice->setObjectName(QStringLiteral("settings-shortcut-notice-card"));
    m_notice->hide();
}

void SettingsPageWidget::refreshShortcutNotice()
{
    const std::optional<SettingsPageModel::ShortcutFailureNotice> notice = m_model->shortcutFailureNotice();
    m_notice->setVisible(notice.has_value());
    if (!notice)
        return;
    m_noticeHeadline->setText(notice->headline);
    AccessibleText::setName(*m_noticeHeadline, notice->headline);
    m_noticeGuidance->setText(notice->guidance);
    AccessibleText::setName(*m_noticeGuidance, notice->guidance);
    auto* lines = static_cast<QVBoxLayout*>(m_noticeLines->layout());
    while (lines->count() > notice->lines.size()) {
        QLayoutItem* item = lines->takeAt(lines->count() - 1);
        delete item->widget();
        delete item;
    }
    while (lines->count() < notice->lines.size()) {
        TrackedTextLabel* line
            = makeSettingsLabel(venkalFont(VenkalTextStyle::meta), &VenkalControlLook::textSecondary, 0, 1.0, m_noticeLines);
        line->setObjectName(QStringLiteral("settings-shortcut-notice-line"));
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        lines->addWidget(line);
    }
    for (int i = 0; i < notice->lines.size(); ++i) {
        auto* line = static_cast<TrackedTextLabel*>(lines->itemAt(i)->widget());
        line->setText(notice->lines.at(i));
        AccessibleText::setName(*line, notice->lines.at(i));
    }
}

void SettingsPageWidget::refresh()
{
    const SettingsPageModel& model = *m_model;
    const QString title = model.text(QStringLiteral("设置"), QStringLiteral("Settings"));
    m_title->setText(title);
    AccessibleText::setName(*m_title, title);
    AccessibleText::setName(*this, title);

    m_inputSection->setTitle(model.text(QStringLiteral("输入设置"), QStringLiteral("Input settings")));
    m_multilingualRow->setTitle(model.text(QStringLiteral("多语言混合输入"), QStringLiteral("Mixed-language input")));
    m_contextSharingRow->setTitle(SettingsPageModel::shareAppContextTitle(model.language()));
    m_inputLanguageRow->setTitle(model.text(QStringLiteral("首选输入语言"), QStringLiteral("Preferred input language")));
    const ExpressionInputPreferences preferences = model.inputPreferences();
    {
        // Showing the stored value is no user's flip.
        const QSignalBlocker multilingual(m_multilingual);
        const QSignalBlocker sharing(m_contextSharing);
        m_multilingual->setChecked(preferences.multilingualInputEnabled);
        m_contextSharing->setChecked(preferences.contextSharingEnabled);
    }
    m_inputLanguage->setOptions(settingsMenuOptions(model.inputLanguageOptions()), int(preferences.inputLanguage));

    m_permissionSection->setTitle(model.text(QStringLiteral("权限设置"), QStringLiteral("Permission settings")));
    PermissionActionRowWidget::Texts permission;
    permission.granted = model.text(QStringLiteral("已允许"), QStringLiteral("Granted"));
    permission.pending = model.text(QStringLiteral("待开启"), QStringLiteral("Pending"));
    permission.authorize = model.text(QStringLiteral("去授权"), QStringLiteral("Authorize"));
    permission.title = model.text(QStringLiteral("麦克风"), QStringLiteral("Microphone"));
    m_microphone->setState(permission, model.microphoneGranted());
    permission.title = model.text(QStringLiteral("辅助功能"), QStringLiteral("Accessibility"));
    m_accessibility->setState(permission, model.accessibilityGranted());

    m_systemSection->setTitle(model.text(QStringLiteral("系统偏好"), QStringLiteral("System preferences")));
    refreshShortcutNotice();
    m_interfaceLanguageRow->setTitle(model.text(QStringLiteral("界面语言"), QStringLiteral("Interface language")));
    m_interfaceLanguage->setOptions(
        settingsMenuOptions(SettingsPageModel::interfaceLanguageOptions()), int(model.language()));
    m_themeRow->setTitle(model.text(QStringLiteral("界面主题"), QStringLiteral("Theme")));
    m_theme->setOptions(settingsMenuOptions(appearance_mode_selector::options(model.language())),
        int(appearance_mode_selector::selection(model.state())));
    m_profileCard->refresh();
}

}  // namespace venkal

#include "moc_settings_page_widget.cpp"
