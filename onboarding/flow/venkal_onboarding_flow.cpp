#include "onboarding/flow/venkal_onboarding_flow.h"

#include "app/design/theme/venkal_theme_background_widget.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_services.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/permissions/permissions_manager.h"
#include "app/settings/settings_model.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/tarvo_palette.h"
#include "onboarding/chrome/onboarding_sheet_placement.h"
#include "onboarding/chrome/venkal_onboarding_chrome_widget.h"
#include "onboarding/flow/venkal_onboarding_flow_model.h"
#include "onboarding/flow/venkal_onboarding_hub_host.h"
#include "onboarding/screens/venkal_onboarding_screen_widget.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QShowEvent>
#include <QSize>
#include <QVBoxLayout>



namespace venkal {

namespace {

using Step = VenkalOnboardingFlowModel::Step;

QCoro::Task<void> readAccessibility(QPointer<VenkalOnboardingFlow> flow, PermissionsManager* permissions,
    bool prompt, std::function<void(bool)> apply)
{
    if (!permissions)
        co_return;
    QCoro::Task<bool> reading = prompt ? permissions->promptAccessibilityIfNeeded() : permissions->isAccessibilityTrusted();
    const bool trusted = co_await reading;
    if (flow)
        apply(trusted);
}

QCoro::Task<void> requestMicrophone(QPointer<VenkalOnboardingFlow> flow, PermissionsManager* permissions,
    std::function<void(bool granted)> after)
{
    if (!permissions)
        co_return;
    QCoro::Task<bool> asking = permissions->requestMicrophoneAccessIfNeeded();
    const bool granted = co_await asking;
    if (flow)
        after(granted);
}

// Keeps the flow in front of the main window it blocks. At a first start the flow opens before
// the main window is on the screen, and some window managers (Openbox) then never learn that it
// belongs over the main window: they stack the main window over it when the main window shows,
// and give the main window the keyboard whenever it is brought forward (its taskbar entry, a
// window switcher), where every key is lost to a window the flow blocks. Each time the main
// window becomes active while the flow is shown, the flow is raised and takes the activation.
// Without a window manager nothing activates the window, and nothing needs to be done.
class FrontWhileShown final : public QObject {
public:
    FrontWhileShown(QDialog* flow, QWidget* window) : QObject(flow), m_flow(flow)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && m_flow->isVisible()) {
            // Queued: the activation under way ends first.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!m_flow->isVisible())
                        return;
                    m_flow->raise();
                    m_flow->activateWindow();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QDialog* m_flow;
};

} // namespace

QWidget* VenkalOnboardingFlow::present(TarvoRootViewModel& root, QWidget* window)
{
    auto* flow = new VenkalOnboardingFlow(root, window);
    OnboardingSheetPlacement::open(*flow);
    if (window)
        new FrontWhileShown(flow, window);
    return flow;
}

VenkalOnboardingFlow::VenkalOnboardingFlow(TarvoRootViewModel& root, QWidget* window)
    : QDialog(window)
    , m_root(&root)
{
    setObjectName(QStringLiteral("onboarding-window"));
    setWindowRole(QString::fromLatin1(windowRole));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    AppState& state = root.state();
    m_host = std::make_unique<VenkalOnboardingHubHost>(state);
    m_model = std::make_unique<VenkalOnboardingFlowModel>(*m_host, root.onboardingProgress());
    setWindowTitle(QStringLiteral("Venkal"));

    m_background = new VenkalThemeBackgroundWidget(TarvoPalette::shared().mode(), VenkalThemeBackgroundStyle::contentFill, false, this);
    // Here the background holds the steps rather than lying behind them: left transparent for the
    // mouse, as a background is, it took every control of the window with it out of the mouse's
    // reach (a click found nothing under it).
    m_background->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_background);
    new QVBoxLayout(m_background);
    m_background->layout()->setContentsMargins(0, 0, 0, 0);

    connect(m_model.get(), &VenkalOnboardingFlowModel::changed, this, &VenkalOnboardingFlow::refresh);
    // The last step's action: queued, so the button's own handler returns before the window goes.
    connect(m_model.get(), &VenkalOnboardingFlowModel::dismissRequested, this,
        [this] { QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection); });
    connect(m_host.get(), &VenkalOnboardingHubHost::changed, this, &VenkalOnboardingFlow::refresh);
    connect(&state.userData(), &HubUserDataState::onboardingVozudiRidiLifecycleChanged, this,
        [this] { m_model->vozudiRidiPhaseChanged(); });
    connect(&state.userData(), &HubUserDataState::onboardingSmartActionsHUDPhaseChanged, this, [this] {
        if (m_root)
            m_model->smartActionsPanelPhaseChanged(m_root->state().userData().onboardingSmartActionsHUDPhase());
    });
    connect(&state.panels(), &HubPanelState::smartTranslateDraftChanged, this, [this] {
        if (!m_root)
            return;
        const std::optional<SmartTranslateDraftState>& draft = m_root->state().panels().smartTranslateDraft();
        m_model->smartActionsPanelTextChanged(draft && !draft->sourceText.trimmed().isEmpty());
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState appState) {
        if (appState == Qt::ApplicationActive)
            refreshDesktop();
    });
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, [this] {
        m_background->setMode(TarvoPalette::shared().mode());
        rebuild();
    });
    rebuild();
    // A sheet of the main window: over it, and whole on the screen (its frame included), the
    // steps scrolling in whatever height is left.
    OnboardingSheetPlacement::follow(*this, preferredSize);
}

VenkalOnboardingFlow::~VenkalOnboardingFlow()
{
    // Whatever closed the window, the demos are torn down and the outcome recorded once.
    if (m_model)
        m_model->disappear();
}

void VenkalOnboardingFlow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const bool first = !m_appeared;
    m_appeared = true;
    m_model->appear();
    refreshDesktop();
    // The window would hand the focus to the first control of its chain, the close button,
    // where Return, the natural key, would skip the whole onboarding: the step's own action
    // takes it, with its ring, so the keyboard is seen to work at once.
    if (first && m_chrome)
        m_chrome->takeFocus({ VenkalOnboardingChromeFocus::Place::primary, 0, true });
}

void VenkalOnboardingFlow::refreshDesktop()
{
    m_host->refreshPermissions();
    QCoro::Task<void> reading = readAccessibility(QPointer<VenkalOnboardingFlow>(this),
        m_root ? m_root->state().permissionsManager() : nullptr, false, [this](bool trusted) {
            m_accessibilityGranted = trusted;
            refresh();
        });
    QCoro::connect(std::move(reading), this, [] {});
    if (m_model->step() == Step::crossAppValue) {
        VenkalOnboardingHubHost* host = m_host.get();
        QCoro::Task<void> refreshing = m_model->appleApps().refresh([host] { return host->onboardingAppleConnectionStates(); });
        QCoro::connect(std::move(refreshing), this, [] {});
    }
}

void VenkalOnboardingFlow::requestMicrophoneAccess()
{
    if (m_isRequestingMicrophone || !m_root)
        return;
    PermissionsManager* permissions = m_root->state().permissionsManager();
    using Status = PermissionsManager::MicrophoneAuthorizationStatus;
    const Status status = m_host->microphoneStatus();
    // Asking again would not ask: the sound settings are where the user can change it.
    if (status == Status::denied || status == Status::restricted) {
        if (permissions)
            permissions->openPrivacySettings(PermissionsManager::microphoneSettingsAnchor);
        return;
    }
    if (!permissions)
        return;
    m_isRequestingMicrophone = true;
    refresh();
    const QPointer<VenkalOnboardingFlow> self(this);
    QCoro::Task<void> asking = requestMicrophone(self, permissions, [self](bool granted) {
        if (!self)
            return;
        self->m_isRequestingMicrophone = false;
        // This desktop asks nothing: a request that found no input device is the answer, and the
        // person who pressed Enable is told so on the card, not left with the same button.
        self->m_microphoneFoundNone = !granted;
        self->m_host->refreshPermissions();
        self->refresh();
    });
    QCoro::connect(std::move(asking), this, [] {});
}

void VenkalOnboardingFlow::rebuild()
{
    VenkalOnboardingScreenActions actions;
    const QPointer<VenkalOnboardingFlow> self(this);
    actions.requestMicrophone = [self] {
        if (self)
            self->requestMicrophoneAccess();
    };
    actions.requestAccessibility = [self] {
        if (!self || !self->m_root)
            return;
        // The guide shows whether or not a prompt comes up (none within its cooldown): the
        // desktop's settings are always a way there.
        self->m_showsAccessibilityGuide = true;
        self->refresh();
        QCoro::Task<void> prompting = readAccessibility(self, self->m_root->state().permissionsManager(), true,
            [self](bool trusted) {
                if (!self)
                    return;
                self->m_accessibilityGranted = trusted;
                self->refresh();
            });
        QCoro::connect(std::move(prompting), self.data(), [] {});
    };
    actions.welcomeState = [self] {
        VenkalOnboardingWelcomeState state;
        if (!self)
            return state;
        state.microphoneStatus = self->m_host->microphoneStatus();
        state.accessibilityGranted = self->m_accessibilityGranted;
        state.isRequestingMicrophone = self->m_isRequestingMicrophone;
        state.microphoneFoundNone = self->m_microphoneFoundNone;
        state.showsAccessibilityGuide = self->m_showsAccessibilityGuide;
        return state;
    };
    actions.openPrivacySettings = [self](const QString& anchor) {
        if (self && self->m_root && self->m_root->state().permissionsManager())
            self->m_root->state().permissionsManager()->openPrivacySettings(anchor);
    };
    m_screen = new VenkalOnboardingScreenWidget(*m_model, *m_host, std::move(actions));
    // The recap has no close button: its own action ends the flow.
    std::function<void()> onClose;
    if (m_model->step() != Step::done) {
        onClose = [self] {
            if (self)
                QMetaObject::invokeMethod(self.data(), [self] { if (self) self->finish(); }, Qt::QueuedConnection);
        };
    }
    auto* chrome = new VenkalOnboardingChromeWidget(m_model->chrome(), std::move(onClose), m_model->actions(), m_screen, m_background);
    if (m_chrome) {
        // A keyboard user goes on from the same place of the next step: Return on its action,
        // Tab to its controls.
        const VenkalOnboardingChromeFocus had = m_chrome->focus();
        delete m_background->layout()->replaceWidget(m_chrome, chrome);
        // Hidden now, not when it goes: the old page held the focus and lay over the new one.
        m_chrome->hide();
        m_chrome->deleteLater();
        chrome->show();
        chrome->takeFocus(had);
        chrome->progressBar()->animateFrom(m_chrome->progressBar()->model().index);
    } else {
        m_background->layout()->addWidget(chrome);
    }
    m_chrome = chrome;
    if (m_model->step() == Step::crossAppValue && isVisible())
        refreshDesktop();
}

void VenkalOnboardingFlow::refresh()
{
    if (!m_screen || m_screen->step() != m_model->step()) {
        rebuild();
        return;
    }
    m_screen->refresh();
    m_chrome->setActions(m_model->actions());
}

void VenkalOnboardingFlow::recordExit()
{
    m_finished = true;
    m_model->disappear();
    if (m_root)
        m_root->setOnboardingPresented(false);
}

void VenkalOnboardingFlow::finish()
{
    if (m_finished)
        return;
    recordExit();
    QDialog::reject();
}

void VenkalOnboardingFlow::reject()
{
    // Escape is the close button, but for one pressed just after a shortcut: the panel it opens
    // (the Smart Actions demo's), or the recording or processing it started, had no keyboard of
    // its own yet while this window held it, and the Escape was meant for that.
    if (m_finished) {
        QDialog::reject();
        return;
    }
    if (m_host->takeEscapeForShortcut())
        return;
    finish();
}

void VenkalOnboardingFlow::closeEvent(QCloseEvent* event)
{
    // The title bar's close button, or the application quitting: the exit is recorded as the close
    // button's and the close goes ahead. Refused, it would cancel a quit (a quit closes every window
    // first and stops at the first that refuses).
    if (!m_finished)
        recordExit();
    QDialog::closeEvent(event);
}

} // namespace venkal

#include "moc_venkal_onboarding_flow.cpp"
