#include "tools/uicheck/uicheck_shell_views.h"

#include "app/account/hub_account_state.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/theme/venkal_themed_sheet_widget.h"
#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/venkal_text_style.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/interface_language.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/app_settings.h"
#include "app/settings/settings_model.h"
#include "app/shell/account/account_action_layout.h"
#include "app/shell/account/settings_account_model.h"
#include "app/shell/account/venkal_contained_account_panel_widget.h"
#include "app/shell/chrome/tarvo_sidebar_icon_button_widget.h"
#include "app/shell/chrome/tarvo_sidebar_nav_row_widget.h"
#include "app/shell/chrome/venkal_design_chip_widget.h"
#include "app/shell/pages/tarvo_trend_window.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/root/tarvo_root_view_widget.h"
#include "app/shell/sidebar/tarvo_sidebar_model.h"
#include "app/shell/sidebar/tarvo_sidebar_widget.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/update/required_update_overlay_widget.h"
#include "app/shortcuts/hotkey_center.h"
#include "onboarding/profile/starter_pack_regeneration_sheet_model.h"
#include "onboarding/profile/starter_pack_regeneration_sheet_widget.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "app/storage/background_file_store.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace venkal::uicheck {

namespace {

InterfaceLanguage shellSampleLanguage(const QString& code)
{
    return interface_language::matchedSystemLanguage(code).value_or(InterfaceLanguage::english);
}

void fillHost(QWidget* host, QWidget* view)
{
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view, 1000);
}

VenkalUpdateInfo sampleVerdict()
{
    VenkalUpdateInfo verdict;
    verdict.clientVersion = QStringLiteral("1.4.2 (1402)");
    verdict.latestVersion = QStringLiteral("2.0.0 (2000)");
    verdict.updateReason = QStringLiteral("This version uses a recognition protocol the service no longer offers.");
    return verdict;
}

// The desktop's shortcut service as the sample shows it: every shortcut registers except the
// voice-input chord, which another program holds.
class SampleHotkeyCenter final : public HotkeyCenter {
public:
    void clearAll(bool) override { }
    void rebuildModifierGestureMonitors() override { }
    Result<quint32, HotkeyRegistrationFailure> registerHotkey(
        const Hotkey& hotkey, std::function<bool()>, std::function<void()>) override
    {
        if (hotkey == Hotkey::modifierChord(Hotkey::command | Hotkey::option))
            return Unexpected { HotkeyRegistrationFailure::systemRegistrationFailed(10) };
        return ++m_next;
    }
    void setOnModifierDoubleTapPostActivationTapSuppressed(std::function<void(quint32)>) override { }
    std::optional<quint32> registerTransientHotkey(quint32, quint32, std::function<void()>) override { return ++m_next; }
    void removeTransientHotkey(quint32) override { }
    void setOnPersonPress(std::function<void(const PersonPress&)>) override { }
    void settlePersonPresses() override { }

private:
    quint32 m_next = 0;
};

// A hub of the tool's own: defaults in memory, files in a temporary folder, kept for the run.
AppState& sampleHub(InterfaceLanguage language)
{
    static QTemporaryDir files;
    static LifecycleNotices lifecycle;
    static std::unique_ptr<AppState> hub;
    // The hub applies its stored appearance when it is made: the one asked for comes back after.
    const TarvoAppearanceMode wanted = TarvoPalette::shared().mode();
    if (!hub) {
        AppState::Environment environment;
        environment.defaults = std::make_shared<InMemoryUserDefaults>();
        environment.secrets = std::make_shared<InMemorySecretStore>();
        environment.files = std::make_shared<BackgroundFileStore>(
            files.path(), std::chrono::milliseconds(300), QStringLiteral("uicheck-store"));
        environment.preferredLanguages = [] { return QStringList { QStringLiteral("en-US") }; };
        environment.lifecycle = &lifecycle;
        environment.temporaryDirectory = QDir::tempPath();
        HubServices services;
        services.hotkeys = std::make_unique<SampleHotkeyCenter>();
        hub = std::make_unique<AppState>(std::move(environment), std::move(services));
        ExpressionWorkspace workspace = hub->userData().workspace();
        workspace.hasCompletedOnboarding = true;
        workspace.profile.displayName = QStringLiteral("Ada Lovelace");
        workspace.profile.identity = QStringLiteral("Mathematician");
        workspace.profile.avatarStyle = VenkalProfileAvatarStyle::writer;
        hub->userData().setWorkspace(workspace);
        FirebaseAuthenticatedUser user;
        user.uid = QStringLiteral("sample");
        user.email = QStringLiteral("ada.lovelace@analytical-engine.example");
        user.displayName = QStringLiteral("Ada Lovelace");
        hub->account().setFirebaseAuthenticatedUser(user);
        hub->userData().setPermissions({ true, false });
    }
    AppSettings settings = hub->settingsModel().value();
    settings.interfaceLanguage = language;
    settings.appearanceMode = wanted;
    hub->writeSettings(settings);
    return *hub;
}

}  // namespace

AppState& uicheckSampleHub(InterfaceLanguage language)
{
    return sampleHub(language);
}

InterfaceLanguage uicheckLanguage(const QString& code)
{
    return shellSampleLanguage(code);
}

void mainWindowView(QWidget* host, const QString& language, const QSize&, MainWindowSample sample)
{
    AppState& hub = sampleHub(shellSampleLanguage(language));
    auto* model = new TarvoRootViewModel(hub, host);
    if (sample == MainWindowSample::folded)
        model->setSidebarCollapsed(true);
    if (sample == MainWindowSample::requiredUpdate)
        hub.userData().setRequiredUpdateInfo(sampleVerdict());
    auto* view = new TarvoRootViewWidget(*model, host);
    if (sample == MainWindowSample::accountPanel)
        model->setAccountPopoverPresented(true);
    if (sample == MainWindowSample::settings)
        model->selectPage(TarvoPage::input);
    if (sample == MainWindowSample::about) {
        // Both internal switches, so every row is drawn.
        qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
        qputenv("VENKAL_INTERNAL_TEST_UI_VISIBLE", "1");
        model->selectPage(TarvoPage::about);
    }
    if (sample == MainWindowSample::signInDialog)
        model->activateAccountEntry();
    fillHost(host, view);
    if (sample == MainWindowSample::keyboardFocus) {
        // Once the window is up: it is the active one and the Studio row got the focus by Tab.
        QTimer::singleShot(0, view, [view] {
            QApplication::setActiveWindow(view->window());
            view->sidebar()->row(TarvoPage::agents)->setFocus(Qt::TabFocusReason);
        });
    }
}

void profileSheetView(QWidget* host, const QString& language)
{
    AppState& hub = sampleHub(shellSampleLanguage(language));
    auto model = std::make_unique<StarterPackRegenerationSheetModel>(
        hub, hub.userData().workspace().profile.normalized(), StarterPackRegenerationSheetModel::Host {});
    // A draft with an edit, so the save button is live.
    model->setDraftIdentity(QStringLiteral("Mathematician and writer"));
    auto* sheet = new StarterPackRegenerationSheetWidget(std::move(model), host);
    auto* frame = new VenkalThemedSheetWidget(TarvoPalette::shared().mode(), nullptr, {}, host);
    frame->setObjectName(QStringLiteral("profile-sheet-background"));
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* stack = new QVBoxLayout(frame);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(sheet);
    stack->addStretch(1);
    layout->addWidget(frame, 1000);
}

void requiredUpdateView(QWidget* host, const QString& language)
{
    auto* overlay = new RequiredUpdateOverlayWidget({ shellSampleLanguage(language), sampleVerdict() }, {}, {}, host);
    fillHost(host, overlay);
}

void accountPanelView(QWidget* host, const QString& language)
{
    auto* content = new QLabel(QStringLiteral("Ada Lovelace\nada@example.com"));
    content->setObjectName(QStringLiteral("sample-account"));
    content->setContentsMargins(18, 18, 18, 18);
    // The sample's words in the appearance's ink, as the panel's own content writes them.
    QPalette ink = content->palette();
    ink.setColor(QPalette::WindowText, TarvoPalette::shared().current().textPrimary);
    content->setPalette(ink);
    auto* panel = new VenkalContainedAccountPanelWidget(SettingsAccountModel::accountLabel(shellSampleLanguage(language)),
        VenkalCopy(shellSampleLanguage(language)).text(QStringLiteral("关闭"), QStringLiteral("Close")), {}, content, host);
    fillHost(host, panel);
}

void sidebarControlsView(QWidget* host, const QString& language)
{
    const InterfaceLanguage interfaceLanguage = shellSampleLanguage(language);
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    auto* icons = new QHBoxLayout;
    icons->setSpacing(12);
    const bool creative = TarvoPalette::shared().mode() == TarvoAppearanceMode::creative;
    for (const TarvoPage page : { TarvoPage::dashboard, TarvoPage::agents, TarvoPage::input, TarvoPage::about }) {
        auto* button = new TarvoSidebarIconButtonWidget(
            tarvo_page::symbol(page, creative), tarvo_page::title(page, interfaceLanguage), page == TarvoPage::agents, host);
        button->setObjectName(QStringLiteral("icon-button-") + rawValue(page));
        button->setFixedSize(58, 64);
        icons->addWidget(button);
    }
    icons->addStretch(1);
    layout->addLayout(icons);
    for (const bool showsLabel : { true, false }) {
        for (const TarvoPage page : { TarvoPage::dashboard, TarvoPage::diagnostics }) {
            auto* row = new TarvoSidebarNavRowWidget(tarvo_page::symbol(page, creative), TarvoSidebarRules::designIconName(page),
                TarvoSidebarRules::navLabel(page, interfaceLanguage), host);
            row->setObjectName(QStringLiteral("nav-row-") + rawValue(page) + (showsLabel ? QString() : QStringLiteral("-folded")));
            row->setSelected(page == TarvoPage::dashboard);
            row->setShowsLabel(showsLabel, false);
            row->setFixedWidth(showsLabel ? 166 : 48);
            layout->addWidget(row);
        }
    }
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const TarvoTrendWindow window : allCases<TarvoTrendWindow>()) {
        auto* chip = new VenkalDesignChipWidget(tarvo_trend_window::title(window, interfaceLanguage),
            window == TarvoTrendWindow::today, 32, VenkalTextStyle::body, host);
        chip->setObjectName(QStringLiteral("chip-") + rawValue(window));
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    layout->addLayout(chips);
}

}  // namespace venkal::uicheck
