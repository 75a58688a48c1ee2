#include "voice-command-panel/voice_command_preview_panel_controller.h"

#include "app/design/hud/hud_panel_window.h"
#include "smart-actions/panel/kept_hud_panel.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"
#include "voice-commands/preview/voice_command_preview_store.h"
#include "voice-command-panel/voice_command_preview_panel_widget.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace venkal {

namespace {

constexpr int kBottomInset = 120;

} // namespace

VoiceCommandPreviewPanelController::VoiceCommandPreviewPanelController(bool showsWindow, QObject* parent)
    : QObject(parent)
    , m_showsWindow(showsWindow)
{
}

VoiceCommandPreviewPanelController::~VoiceCommandPreviewPanelController()
{
    if (m_model)
        m_model->retire();
}

VoiceCommandPreviewPanelModel* VoiceCommandPreviewPanelController::model() const { return m_model.data(); }

VoiceCommandPreviewPanelWidget* VoiceCommandPreviewPanelController::view() const
{
    return m_panel ? qobject_cast<VoiceCommandPreviewPanelWidget*>(m_panel->content()) : nullptr;
}

QWidget* VoiceCommandPreviewPanelController::window() const { return m_panel ? m_panel->window() : nullptr; }

bool VoiceCommandPreviewPanelController::isVisible() const { return m_panel && m_panel->isVisible(); }

void VoiceCommandPreviewPanelController::show(std::shared_ptr<VoiceCommandPreviewStore> store, InterfaceLanguage language,
    QMap<QString, QString> targetLabels, PreviewCallbacks callbacks)
{
    dismiss();
    auto* model = new VoiceCommandPreviewPanelModel(std::move(store), language, std::move(targetLabels), std::move(callbacks), this);
    m_model = model;
    // A close the model asks for ends only its own presentation.
    connect(model, &VoiceCommandPreviewPanelModel::dismissRequested, this, [this, model] {
        if (m_model == model)
            dismiss();
    });
    present();
    emit presentationChanged();
}

bool VoiceCommandPreviewPanelController::showResult(const VoiceCommandConfirmedPlan& plan, const VoiceCommandEffectResult& result,
    InterfaceLanguage language, ResultContent content, ResultHandlers handlers)
{
    Q_UNUSED(language);
    return m_model && m_model->showResult(plan, result, std::move(content), std::move(handlers));
}

void VoiceCommandPreviewPanelController::applyResult(const VoiceCommandEffectResult& result, const VoiceCommandConfirmedPlan& plan)
{
    if (m_model && m_model->confirmedPlan() && m_model->confirmedPlan()->runID == plan.runID)
        m_model->applyResult(result);
}

void VoiceCommandPreviewPanelController::dismiss()
{
    if (!m_model)
        return;
    VoiceCommandPreviewPanelModel* model = m_model;
    m_model = nullptr;
    m_suspendedRecoveryID.reset();
    m_yieldedRecovery.reset();
    // A run shown in the panel is stopped last, whoever closes it: a finished run that kept its
    // execution generation would hold every parked task back.
    const std::function<void()> stop = model->takeStopHandler();
    model->retire();
    if (m_panel) {
        if (HUDPanelWindow* panel = m_panel->window())
            panel->onEscape = nullptr;
        m_panel->hide();
    }
    // The view may still be inside one of the model's signals.
    model->deleteLater();
    emit presentationChanged();
    if (stop)
        stop();
}

void VoiceCommandPreviewPanelController::suspendForConnectionAuthorization(const VozudiRidiConnectionRecoveryRequest& request)
{
    if (!m_model || !m_model->store() || !m_model->store()->isConnectionRecoveryCurrent(request))
        return;
    m_suspendedRecoveryID = VoiceCommandPreviewStore::connectionRecoveryRequestID(request);
    m_yieldedRecovery.reset();
    if (m_panel)
        m_panel->hide();
}

void VoiceCommandPreviewPanelController::yieldConnectionToSettings()
{
    if (!m_model || !m_model->store())
        return;
    const std::optional<VozudiRidiConnectionRecoveryRequest>& request = m_model->store()->connectionRecoveryRequest();
    if (!request || !m_model->store()->isConnectionRecoveryCurrent(*request))
        return;
    m_suspendedRecoveryID = VoiceCommandPreviewStore::connectionRecoveryRequestID(*request);
    m_yieldedRecovery = *request;
    // The outside page must be able to cover the panel.
    if (HUDPanelWindow* window = m_panel ? m_panel->window() : nullptr; window && window->isVisible()) {
        window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        window->show();
        window->lower();
    }
}

void VoiceCommandPreviewPanelController::resumeAfterConnectionRecovery(const VozudiRidiConnectionRecoveryRequest& request)
{
    if (!m_suspendedRecoveryID || *m_suspendedRecoveryID != VoiceCommandPreviewStore::connectionRecoveryRequestID(request))
        return;
    if (!m_model || !m_model->store() || request.session.toUuid() != m_model->session()
        || m_model->store()->sessionGeneration() != m_model->session())
        return;
    m_suspendedRecoveryID.reset();
    m_yieldedRecovery.reset();
    if (HUDPanelWindow* window = m_panel ? m_panel->window() : nullptr)
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    present();
    if (HUDPanelWindow* window = m_panel ? m_panel->window() : nullptr) {
        window->raise();
        window->activateWindow();
    }
}

void VoiceCommandPreviewPanelController::activate()
{
    HUDPanelWindow* window = m_panel ? m_panel->window() : nullptr;
    // A panel stepped aside for the settings or a prompt stays where it is.
    if (!m_model || !window || !window->isVisible() || m_suspendedRecoveryID)
        return;
    window->raise();
    window->makeKeyAndOrderFront();
}

void VoiceCommandPreviewPanelController::present()
{
    if (!m_showsWindow || !m_model)
        return;
    if (!m_panel)
        m_panel = std::make_unique<KeptHUDPanel>(QString::fromLatin1(windowRole), nullptr);
    auto* view = new VoiceCommandPreviewPanelWidget(m_model);
    connect(view, &VoiceCommandPreviewPanelWidget::contentResized, this, [this] { place(); });
    const QSize size(VoiceCommandPreviewPanelWidget::panelWidth, view->contentHeight());
    m_panel->present(view, size, std::nullopt, true);
    if (HUDPanelWindow* panel = m_panel->window()) {
        panel->onEscape = [model = QPointer<VoiceCommandPreviewPanelModel>(m_model)] {
            if (!model)
                return false;
            model->cancel();
            return true;
        };
    }
    place();
    view->focusPrimaryAction();
}

void VoiceCommandPreviewPanelController::showConnectionContent(QWidget* content)
{
    if (VoiceCommandPreviewPanelWidget* shown = view()) {
        shown->setConnectionContent(content);
        return;
    }
    if (content)
        content->deleteLater();
}

void VoiceCommandPreviewPanelController::place()
{
    VoiceCommandPreviewPanelWidget* shown = view();
    if (!m_panel || !shown)
        return;
    const QSize size(VoiceCommandPreviewPanelWidget::panelWidth, shown->contentHeight());
    const QScreen* screen = QGuiApplication::primaryScreen();
    std::optional<QPoint> origin;
    if (screen) {
        const QRect area = screen->availableGeometry();
        origin = QPoint(area.x() + (area.width() - size.width()) / 2,
            std::max(area.y(), area.y() + area.height() - kBottomInset - size.height()));
    }
    m_panel->resize(size, origin);
}

} // namespace venkal
