#include "voice-command-panel/hud/voice_command_preview_panel_controller.h"

#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "dictation/recording/recording_clock.h"
#include "platform/session/screen_environment.h"
#include "smart-actions/panel/kept_hud_panel.h"
#include "voice-command-panel/hud/voice_command_hud_execution.h"
#include "voice-command-panel/preview/voice_command_preview_hud_layout.h"
#include "voice-command-panel/result/voice_command_effect_result_panel.h"
#include "voice-command-panel/result/voice_command_effect_result_presentation.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"
#include "voice-command-panel/voice_command_preview_panel_widget.h"
#include "voice-commands/effects/voice_command_effect_result_store.h"
#include "voice-commands/preview/voice_command_preview_store.h"

#include <QGuiApplication>

#include <algorithm>
#include <utility>

namespace venkal {

namespace {

using Layout = VoiceCommandPreviewHUDLayout;
namespace Presentation = VoiceCommandEffectResultPresentation;

constexpr int kBottomOffset = 80;
constexpr int kScreenInset = 16;
constexpr int kInitialHeight = 176;

// What a retry or check answers before the flow has handed its own: nothing to trust.
VoiceCommandEffectReceipt placeholderReceipt()
{
    VoiceCommandEffectReceipt receipt;
    receipt.effectKey = QStringLiteral("unavailable");
    receipt.outcomeID = QStringLiteral("unavailable");
    receipt.state = VoiceCommandEffectState::outcomeUnknown;
    receipt.adapterFact = VoiceCommandAdapterFactCode::outcomeUnknown;
    receipt.evidenceKind = QStringLiteral("unavailable");
    receipt.attempt = 1;
    receipt.retryAllowed = false;
    return receipt;
}

VoiceCommandEffectResultStore::Action orPlaceholder(VoiceCommandEffectResultStore::Action action)
{
    if (action)
        return action;
    return [](QString) -> QCoro::Task<VoiceCommandEffectReceipt> { co_return placeholderReceipt(); };
}

} // namespace

VoiceCommandPreviewPanelController::VoiceCommandPreviewPanelController(bool showsWindow, QObject* parent)
    : VoiceCommandPreviewPanelController(Dependencies { .showsWindow = showsWindow }, parent)
{
}

VoiceCommandPreviewPanelController::VoiceCommandPreviewPanelController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
{
    if (!m_dependencies.screens)
        m_dependencies.screens = ScreenEnvironment::system();
    if (!m_dependencies.arbiter)
        m_dependencies.arbiter = &VenkalHUDPresentationArbiter::shared();
    if (!m_dependencies.clock)
        m_dependencies.clock = RecordingClock::system();
    m_placementContext = VenkalHUDScreenContext::pinnedOnFirstUse(m_dependencies.screens);
    m_execution = new VoiceCommandHUDExecution(this);
    m_dependencies.arbiter->registerHUD<VoiceCommandPreviewPanelController>(
        this, true, [](VoiceCommandPreviewPanelController& panel) { panel.hideForArbiter(); },
        [](VoiceCommandPreviewPanelController& panel) { return panel.isVisible(); },
        [](VoiceCommandPreviewPanelController& panel) { panel.place(); });
    // Coming back to the application after an outside page brings a yielded panel back, while
    // its request still stands.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive || !m_yieldedRecovery || !m_model || !m_model->store()
                || !m_model->store()->isConnectionRecoveryCurrent(*m_yieldedRecovery))
                return;
            const VozudiRidiConnectionRecoveryRequest request = *m_yieldedRecovery;
            resumeAfterConnectionRecovery(request);
        });
    }
}

VoiceCommandPreviewPanelController::~VoiceCommandPreviewPanelController()
{
    stopCountdown();
    if (m_resultStore)
        m_resultStore->retire();
    if (m_model)
        m_model->retire();
}

VoiceCommandPreviewPanelModel* VoiceCommandPreviewPanelController::model() const { return m_model.data(); }

VoiceCommandPreviewPanelWidget* VoiceCommandPreviewPanelController::view() const
{
    return m_panel ? qobject_cast<VoiceCommandPreviewPanelWidget*>(m_panel->content()) : nullptr;
}

VoiceCommandEffectResultPanel* VoiceCommandPreviewPanelController::resultPanel() const
{
    return m_panel ? qobject_cast<VoiceCommandEffectResultPanel*>(m_panel->content()) : nullptr;
}

QWidget* VoiceCommandPreviewPanelController::shownContent() const
{
    if (VoiceCommandPreviewPanelWidget* preview = view())
        return preview;
    return resultPanel();
}

QWidget* VoiceCommandPreviewPanelController::window() const { return m_panel ? m_panel->window() : nullptr; }

bool VoiceCommandPreviewPanelController::isVisible() const { return m_panel && m_panel->isVisible(); }

void VoiceCommandPreviewPanelController::renewExecution()
{
    if (m_execution)
        m_execution->deleteLater();
    m_execution = new VoiceCommandHUDExecution(this);
}

void VoiceCommandPreviewPanelController::show(std::shared_ptr<VoiceCommandPreviewStore> store, InterfaceLanguage language,
    QMap<QString, QString> targetLabels, PreviewCallbacks callbacks)
{
    dismiss();
    renewExecution();
    m_previewSession = store ? std::optional<QUuid>(store->sessionGeneration()) : std::nullopt;
    m_dependencies.arbiter->willPresent(this);

    // The confirmed run is shown in this panel first, so the flow's own result for it only
    // brings its handlers.
    PreviewCallbacks wrapped = callbacks;
    wrapped.onConfirmed = [this, weak = std::weak_ptr<VoiceCommandPreviewStore>(store), language,
                              onConfirmed = std::move(callbacks.onConfirmed)](const VoiceCommandConfirmedPlan& plan) {
        const std::shared_ptr<VoiceCommandPreviewStore> shown = weak.lock();
        if (!shown || !m_previewSession || shown->sessionGeneration() != *m_previewSession)
            return;
        m_execution->confirmedPlan = plan;
        ResultContent content { shown->notCreatedOutcomes(), shown->notCreatedAttentionItems(),
            shown->serverPlan() ? shown->serverPlan()->sourceInputs : shown->retainedSourceInputs(), shown->canonicalOutcomes() };
        showResult(plan, pendingResult(plan), language, std::move(content), ResultHandlers {});
        if (onConfirmed)
            onConfirmed(plan);
    };
    // The first size from the plan alone, before anything is drawn.
    const int room = std::max(0, std::min(maximumHeight(), Layout::maximumPanelHeight));
    m_panelHeight = std::min(room, kInitialHeight);
    if (store && store->plan()) {
        QSet<QString> failedEdits;
        for (const VoiceCommandPreviewOutcome& outcome : store->plan()->outcomes) {
            if (store->hasMutationError(outcome.outcomeID))
                failedEdits.insert(outcome.outcomeID);
        }
        const QString& state = store->plan()->state;
        const int allowance
            = store->error() || state == QLatin1String("over_limit") || state == QLatin1String("partially_supported") ? 154 : 124;
        m_panelHeight
            = std::min(std::max(Layout::contentHeight(*store->plan(), failedEdits, false) + allowance, kInitialHeight), room);
    }
    auto* model = new VoiceCommandPreviewPanelModel(std::move(store), language, std::move(targetLabels), std::move(wrapped), this);
    attachModel(model);
    present();
    emit presentationChanged();
}

void VoiceCommandPreviewPanelController::attachModel(VoiceCommandPreviewPanelModel* model)
{
    m_model = model;
    model->setExecution(m_execution);
    // A close the model asks for ends only its own presentation.
    connect(model, &VoiceCommandPreviewPanelModel::dismissRequested, this, [this, model] {
        if (m_model == model)
            dismiss();
    });
}

bool VoiceCommandPreviewPanelController::showResult(const VoiceCommandConfirmedPlan& plan, const VoiceCommandEffectResult& result,
    InterfaceLanguage language, ResultContent content, ResultHandlers handlers)
{
    if (m_retiredExecutionRunIDs.contains(plan.runID) || !VoiceCommandEffectResultPresentation::belongsTo(result, plan))
        return false;
    if (m_resultStore && !m_resultStore->belongs(plan))
        dismiss();
    m_resultNotCreatedOutcomes = content.notCreatedOutcomes;
    m_resultNotCreatedAttentionItems = content.notCreatedAttentionItems;
    // An earlier stop of this run is replaced, never called: the run is the same.
    m_onResultStop = std::exchange(handlers.onStop, {});

    if (m_resultStore) {
        m_resultStore->setActions(orPlaceholder(handlers.onRetry), orPlaceholder(handlers.onReconcile));
        if (m_model)
            m_model->setResultHandlers(std::move(handlers));
        applyResult(result, plan);
        return true;
    }

    stopCountdown();
    m_dependencies.arbiter->willPresent(this);
    const std::optional<VoiceCommandPreviewPlan>& previewed = m_execution->previewPlan;
    m_continuousResult = m_model && previewed && previewed->runID == plan.runID && previewed->planID == plan.planID
        && ((!m_execution->confirmedPlan && previewed->version == plan.previewVersion) || m_execution->confirmedPlan == plan);
    if (!m_continuousResult) {
        // A new presentation: the preview shown before (if any) is silenced.
        if (m_model) {
            m_model->retire();
            m_model->deleteLater();
        }
        m_previewSession.reset();
        m_suspendedRecoveryID.reset();
        m_yieldedRecovery.reset();
        renewExecution();
        auto* model = new VoiceCommandPreviewPanelModel(nullptr, language, {}, {}, this);
        model->adoptConfirmedPlan(plan);
        attachModel(model);
    }

    std::optional<qint64> expiresAt;
    if (plan.confirmationReceipt)
        expiresAt = plan.confirmationReceipt->expiresAt;
    auto store = std::make_shared<VoiceCommandEffectResultStore>(
        result, orPlaceholder(handlers.onRetry), orPlaceholder(handlers.onReconcile), expiresAt, plan.serverTimeAnchor);
    m_resultStore = store;
    m_resultPlan = plan;
    connect(store.get(), &VoiceCommandEffectResultStore::changed, this, [this, weak = std::weak_ptr(store)] {
        const std::shared_ptr<VoiceCommandEffectResultStore> shown = weak.lock();
        if (shown && shown == m_resultStore && m_resultPlan)
            updateResultAutoDismiss(isComplete(shown->result().receipts, *m_resultPlan));
    });
    if (m_continuousResult) {
        if (!content.canonicalOutcomes.isEmpty())
            m_execution->scopeOutcomes = content.canonicalOutcomes;
        m_execution->sourceInputs = content.sourceInputs;
        m_execution->begin(plan, store.get(), [this, weak = std::weak_ptr(store)] {
            if (weak.lock() == m_resultStore)
                dismiss();
        });
    }
    m_model->showResult(plan, result, std::move(content), std::move(handlers), store);
    if (!m_continuousResult) {
        present();
        resizePanel(standaloneHeight(store->result().receipts, plan));
    }
    updateResultAutoDismiss(isComplete(store->result().receipts, plan));
    emit presentationChanged();
    return true;
}

void VoiceCommandPreviewPanelController::applyResult(const VoiceCommandEffectResult& result, const VoiceCommandConfirmedPlan& plan)
{
    if (!m_resultStore || !m_resultStore->belongs(plan))
        return;
    // The store's change reaches the rows and the countdown's decision.
    m_resultStore->apply(result);
    if (!m_continuousResult)
        resizePanel(standaloneHeight(m_resultStore->result().receipts, plan));
    updateResultAutoDismiss(isComplete(m_resultStore->result().receipts, plan));
}

void VoiceCommandPreviewPanelController::setWriteFailureReason(
    const VoiceCommandConfirmedPlan& plan, const QString& outcomeID, const std::optional<QString>& reason)
{
    if (m_resultStore && m_resultStore->belongs(plan))
        m_resultStore->setWriteFailureReason(outcomeID, reason);
}

int VoiceCommandPreviewPanelController::resultHeight(const QList<VoiceCommandEffectReceipt>& receipts, const VoiceCommandConfirmedPlan& plan) const
{
    const int rows = int(receipts.size() + m_resultNotCreatedOutcomes.size() + m_resultNotCreatedAttentionItems.size());
    const bool leftOut = !m_resultNotCreatedOutcomes.isEmpty() || !m_resultNotCreatedAttentionItems.isEmpty();
    return Layout::resultHeight(rows, maximumHeight(), Presentation::showsFooter(receipts, plan, leftOut));
}

int VoiceCommandPreviewPanelController::standaloneHeight(const QList<VoiceCommandEffectReceipt>& receipts, const VoiceCommandConfirmedPlan& plan) const
{
    // On screen the full panel's own measure of what it draws; without one, the result rule.
    if (const VoiceCommandEffectResultPanel* shown = resultPanel())
        return shown->panelHeight();
    return resultHeight(receipts, plan);
}

bool VoiceCommandPreviewPanelController::isComplete(const QList<VoiceCommandEffectReceipt>& receipts, const VoiceCommandConfirmedPlan& plan) const
{
    return m_resultNotCreatedOutcomes.isEmpty() && m_resultNotCreatedAttentionItems.isEmpty()
        && m_execution->excludedAttentionItems.isEmpty() && Presentation::canAutoDismiss(receipts)
        && !Presentation::requiresMailContinuation(receipts, plan);
}

void VoiceCommandPreviewPanelController::updateResultAutoDismiss(bool isComplete)
{
    m_resultIsAutoDismissible = isComplete;
    // A countdown under way keeps its first timing.
    if (isComplete && m_countdown)
        return;
    stopCountdown();
    m_execution->setRemainingSeconds(isComplete ? std::optional<int>(2) : std::nullopt);
    if (!isComplete)
        return;
    m_countdown = CancellationToken();
    QCoro::connect(countDown(this, m_dependencies.clock, m_dependencies.resultSuccessLifetime, *m_countdown), this, [] { });
}

QCoro::Task<void> VoiceCommandPreviewPanelController::countDown(QPointer<VoiceCommandPreviewPanelController> self,
    std::shared_ptr<RecordingClock> clock, std::chrono::nanoseconds lifetime, CancellationToken cancellation)
{
    const double start = clock->uptime();
    const double seconds = std::chrono::duration<double>(lifetime).count();
    for (const int remaining : { 1, 0 }) {
        // Each step sleeps to its own mark from the start, so late wake-ups do not add up.
        const double mark = start + (remaining == 1 ? seconds / 2 : seconds);
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(std::max(0.0, mark - clock->uptime())));
        auto sleeping = clock->sleep(wait, cancellation);
        const bool elapsed = co_await std::move(sleeping);
        if (!elapsed || cancellation.isCancelled() || !self || !self->m_resultIsAutoDismissible)
            co_return;
        self->m_execution->setRemainingSeconds(remaining);
    }
    auto closing = clock->sleep(std::min<std::chrono::nanoseconds>(lifetime / 10, std::chrono::milliseconds(200)), cancellation);
    const bool elapsed = co_await std::move(closing);
    if (!elapsed || cancellation.isCancelled() || !self || !self->m_resultIsAutoDismissible)
        co_return;
    self->dismiss();
}

void VoiceCommandPreviewPanelController::stopCountdown()
{
    if (m_countdown)
        m_countdown->cancel();
    m_countdown.reset();
}

void VoiceCommandPreviewPanelController::reopenRun(const QString& runID)
{
    // The retirement keeps late answers of the dismissed presentation out; a run the person
    // resumes is a new presentation of it, whose items are still to be written.
    m_retiredExecutionRunIDs.remove(runID);
}

void VoiceCommandPreviewPanelController::dismiss()
{
    m_previewSession.reset();
    m_suspendedRecoveryID.reset();
    m_yieldedRecovery.reset();
    stopCountdown();
    m_resultIsAutoDismissible = false;
    m_continuousResult = false;
    if (m_resultStore) {
        // Retries and checks that answer after this are ignored by the store.
        m_retiredExecutionRunIDs.insert(m_resultStore->result().runID);
        disconnect(m_resultStore.get(), nullptr, this, nullptr);
        m_resultStore->retire();
    }
    std::function<void()> stop = std::exchange(m_onResultStop, {});
    const bool hadPresentation = m_model || m_resultStore;
    if (VoiceCommandPreviewPanelModel* model = m_model) {
        m_model = nullptr;
        // A run shown in the panel is stopped last, whoever closes it: a finished run that kept
        // its execution generation would hold every parked task back.
        if (std::function<void()> modelStop = model->takeStopHandler(); !stop)
            stop = std::move(modelStop);
        model->retire();
        // The view may still be inside one of the model's signals.
        model->deleteLater();
    }
    if (m_panel) {
        if (HUDPanelWindow* panel = m_panel->window())
            panel->onEscape = nullptr;
        m_panel->hide();
    }
    m_resultStore.reset();
    m_resultPlan.reset();
    renewExecution();
    if (hadPresentation)
        emit presentationChanged();
    if (stop)
        stop();
}

void VoiceCommandPreviewPanelController::hideForArbiter()
{
    const bool wasVisible = isVisible();
    dismiss();
    if (wasVisible && m_onYield) {
        const std::function<void()> onYield = m_onYield;
        onYield();
    }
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
    // The outside page must be able to cover the panel: it leaves the top and goes behind.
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
    const QUuid session = request.session.toUuid();
    if (!m_previewSession || *m_previewSession != session || !m_model || !m_model->store()
        || m_model->store()->sessionGeneration() != session || !m_model->store()->plan())
        return;
    if (const std::optional<VozudiRidiConnectionRecoveryRequest>& pending = m_model->store()->connectionRecoveryRequest();
        pending && VoiceCommandPreviewStore::connectionRecoveryRequestID(*pending) != *m_suspendedRecoveryID)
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
    if (!m_dependencies.showsWindow || !m_model)
        return;
    if (!m_panel)
        m_panel = std::make_unique<KeptHUDPanel>(QString::fromLatin1(windowRole), nullptr);
    if (m_model->phase() == VoiceCommandPreviewPanelModel::Phase::result && !m_continuousResult) {
        presentResultPanel();
        return;
    }
    auto* view = new VoiceCommandPreviewPanelWidget(m_model);
    connect(view, &VoiceCommandPreviewPanelWidget::contentResized, this, [this, view] {
        if (view == this->view())
            resizePanel(view->contentHeight());
    });
    // Dragged by its header, the panel stays where the user put it while this presentation lasts.
    m_draggedOrigin.reset();
    connect(view, &VoiceCommandPreviewPanelWidget::windowMoveRequested, this, [this, view](QPoint origin) {
        if (view == this->view())
            moveByDrag(origin);
    });
    m_panelHeight = std::min(view->contentHeight(), maximumHeight());
    m_panel->present(view, QSize(Layout::panelWidth, m_panelHeight), std::nullopt, true);
    if (HUDPanelWindow* panel = m_panel->window()) {
        panel->onEscape = [shown = QPointer<VoiceCommandPreviewPanelWidget>(view)] { return shown && shown->escape(); };
    }
    place();
    view->focusPrimaryAction();
}

void VoiceCommandPreviewPanelController::presentResultPanel()
{
    auto* shown = new VoiceCommandEffectResultPanel(m_model);
    shown->setMaximumPanelHeight(maximumHeight());
    connect(shown, &VoiceCommandEffectResultPanel::preferredHeightChanged, this, [this, shown](int height) {
        if (shown == resultPanel())
            resizePanel(height);
    });
    m_draggedOrigin.reset();
    connect(shown, &VoiceCommandEffectResultPanel::windowMoveRequested, this, [this, shown](QPoint origin) {
        if (shown == resultPanel())
            moveByDrag(origin);
    });
    m_panelHeight = std::min(shown->panelHeight(), maximumHeight());
    m_panel->present(shown, QSize(Layout::panelWidth, m_panelHeight), std::nullopt, true);
    if (HUDPanelWindow* panel = m_panel->window())
        panel->onEscape = [escaping = QPointer<VoiceCommandEffectResultPanel>(shown)] { return escaping && escaping->escape(); };
    place();
    shown->focusPrimaryAction();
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

int VoiceCommandPreviewPanelController::maximumHeight() const
{
    const std::optional<ScreenDescription> screen = m_placementContext->currentScreen(m_dependencies.screens->screens());
    return screen ? Layout::maximumHeight(screen->visibleFrame) : Layout::maximumPanelHeight;
}

void VoiceCommandPreviewPanelController::resizePanel(int height)
{
    m_panelHeight = std::max(0, std::min(height, maximumHeight()));
    if (!m_panel || !shownContent())
        return;
    m_panel->resize(QSize(Layout::panelWidth, m_panelHeight), std::nullopt);
    place();
}

void VoiceCommandPreviewPanelController::moveByDrag(QPoint origin)
{
    if (!m_panel)
        return;
    m_draggedOrigin = origin;
    place();
}

void VoiceCommandPreviewPanelController::place()
{
    if (!m_panel || !shownContent())
        return;
    const std::optional<ScreenDescription> screen = m_placementContext->currentScreen(m_dependencies.screens->screens());
    if (!screen) {
        if (m_draggedOrigin)
            m_panel->setOrigin(*m_draggedOrigin);
        return;
    }
    // A screen that became lower than the panel shrinks it first.
    const int maximum = Layout::maximumHeight(screen->visibleFrame);
    if (VoiceCommandEffectResultPanel* shown = resultPanel())
        shown->setMaximumPanelHeight(maximum);
    if (m_panelHeight > maximum) {
        m_panelHeight = maximum;
        m_panel->resize(QSize(Layout::panelWidth, m_panelHeight), std::nullopt);
    }
    const QRect visible = screen->visibleFrame;
    const QRect inside = visible.adjusted(kScreenInset, kScreenInset, -kScreenInset, -kScreenInset);
    const int width = Layout::panelWidth;
    const int height = m_panelHeight;
    const int insideRight = inside.x() + inside.width();
    const int insideBottom = inside.y() + inside.height();
    if (m_draggedOrigin) {
        // Dragged past an edge, the panel is held inside it and the held place is the one kept,
        // so its header stays within reach; where the area is too small, the left and top win.
        const int heldX = std::max(inside.x(), std::min(insideRight - width, m_draggedOrigin->x()));
        const int heldY = std::max(inside.y(), std::min(insideBottom - height, m_draggedOrigin->y()));
        m_draggedOrigin = QPoint(heldX, heldY);
        m_panel->setOrigin(*m_draggedOrigin);
        return;
    }
    // Centred on the whole screen, its bottom 80 px above the free area's; where the free area
    // is too small, the left and bottom bounds win.
    const int centred = screen->frame.x() + (screen->frame.width() - width) / 2;
    const int x = std::max(inside.x(), std::min(insideRight - width, centred));
    const int top = visible.y() + visible.height() - kBottomOffset - height;
    const int y = std::min(insideBottom - height, std::max(inside.y(), top));
    m_panel->setOrigin(QPoint(x, y));
}

} // namespace venkal

#include "moc_voice_command_preview_panel_controller.cpp"
