#include "insertion/hud/status_hud_controller.h"

#include "audio/live-preview/status_hud_live_preview.h"
#include "insertion/hud/hud_panel_placement.h"
#include "insertion/hud/hud_scheduler.h"
#include "insertion/hud/status_hud_panel_host.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcStatusHUD, "venkal.hud")

namespace venkal {

StatusHUDPanelHost::~StatusHUDPanelHost() = default;

namespace {

// The base height of `presentation`, grown to the expanded card `host` measures: a longer
// detail or a wrapped row of actions makes the card taller than its kind's height, and the
// panel grows with it, so that no line is cut.
int grownBaseHeight(const StatusHUDController::Presentation& presentation, StatusHUDPanelHost* host)
{
    const int base = StatusHUDController::basePanelHeight(presentation);
    if (!presentation.isExpanded() || !host)
        return base;
    const std::optional<double> card = host->expandedCardHeight(presentation);
    if (!card)
        return base;
    const int measured = static_cast<int>(std::ceil(*card))
        - (presentation.textInput ? StatusHUDController::textInputExtraHeight : 0);
    return std::max(base, measured);
}

} // namespace

std::optional<double> StatusHUDPanelHost::toastHeight(const QString&, int)
{
    return std::nullopt;
}

std::optional<double> StatusHUDPanelHost::expandedCardHeight(const StatusHUDController::Presentation&)
{
    return std::nullopt;
}

void StatusHUDRecordingLevel::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged();
}

void StatusHUDRecordingLevel::update(double value)
{
    setValue(std::isnan(value) ? 0.0 : std::max(std::min(value, 1.0), 0.0));
}

bool StatusHUDController::Presentation::isExpanded() const
{
    return showsDetail || !actions.isEmpty() || !candidateRows.isEmpty() || textInput.has_value();
}

bool StatusHUDController::Presentation::isProcessingKind() const
{
    return kind == Kind::uploading || kind == Kind::transcribing || kind == Kind::polishing;
}

bool StatusHUDController::Presentation::showsProcessingBar() const
{
    return isProcessingKind() && actions.isEmpty();
}

bool StatusHUDController::Presentation::usesCompactStatusChrome() const
{
    return !isExpanded() && kind != Kind::error;
}

bool StatusHUDController::Presentation::hasApplicationIcon() const
{
    return appIconResourceName.has_value() || !appIconFallbackText.isEmpty();
}

bool StatusHUDController::Presentation::acceptsMouse() const
{
    return static_cast<bool>(onCancel) || !actions.isEmpty() || textInput.has_value();
}

StatusHUDController::StatusHUDController(std::function<void()> willPresent, QObject* parent)
    : QObject(parent)
    , m_willPresent(std::move(willPresent))
    , m_livePreview(std::make_unique<StatusHUDLivePreview>())
{
}

StatusHUDController::~StatusHUDController()
{
    cancelTasks();
}

QString StatusHUDController::kindName(Kind kind)
{
    switch (kind) {
    case Kind::recording: return QStringLiteral("recording");
    case Kind::uploading: return QStringLiteral("uploading");
    case Kind::transcribing: return QStringLiteral("transcribing");
    case Kind::polishing: return QStringLiteral("polishing");
    case Kind::candidateSelection: return QStringLiteral("candidateSelection");
    case Kind::success: return QStringLiteral("success");
    case Kind::error: return QStringLiteral("error");
    }
    return QString();
}

QString StatusHUDController::reasonName(DismissReason reason)
{
    switch (reason) {
    case DismissReason::replaced: return QStringLiteral("replaced");
    case DismissReason::manual: return QStringLiteral("manual");
    case DismissReason::autoHide: return QStringLiteral("autoHide");
    }
    return QString();
}

void StatusHUDController::setPanelHost(std::unique_ptr<StatusHUDPanelHost> host)
{
    m_host = std::move(host);
}

void StatusHUDController::setScheduler(HUDScheduler* scheduler)
{
    m_scheduler = scheduler;
}

HUDScheduler& StatusHUDController::scheduler() const
{
    return m_scheduler ? *m_scheduler : HUDScheduler::system();
}

bool StatusHUDController::resultIsOnItsWay() const
{
    // Every show and hide moves the revision, so a replaced bridge no longer counts.
    return m_bridgedRevision != 0 && m_bridgedRevision == m_revision;
}

bool StatusHUDController::isPanelVisible() const
{
    return m_host && m_host->hasPanel() && m_host->isPanelVisible();
}

void StatusHUDController::cancelTasks()
{
    for (std::shared_ptr<HUDDelayedTask>* task : { &m_hideTask, &m_transitionTask, &m_toastTask }) {
        if (*task)
            (*task)->cancel();
    }
}

void StatusHUDController::show(Presentation presentation, std::optional<double> autoHideAfter,
    bool allowsCompletionTransition, std::shared_ptr<VenkalHUDScreenContext> placementContext)
{
    m_currentPlacementContext = placementContext ? std::move(placementContext) : m_placementContext;
    if (m_willPresent)
        m_willPresent();
    const std::optional<Toast> carried = toastToCarry(presentation);
    cancelTasks();
    const quint64 revision = ++m_revision;
    ++m_presentationCount;
    const bool sameLifecycle = m_current && m_current->lifecycleID && presentation.lifecycleID
        && *m_current->lifecycleID == *presentation.lifecycleID;
    prepareAutoHideDeadline(autoHideAfter, sameLifecycle);
    if (presentation.kind == Kind::recording)
        m_recordingLevel.update(presentation.level);
    qCInfo(lcStatusHUD).noquote() << "show" << kindName(presentation.kind) << "title:" << presentation.title
                                  << "lifecycle:" << presentation.lifecycleID.value_or(QStringLiteral("-"));

    const bool bridges = allowsCompletionTransition && m_current && m_current->isProcessingKind()
        && (presentation.kind == Kind::success || presentation.kind == Kind::error);
    if (bridges) {
        // The processing phase ends on a full bar before its result appears; its owner is not
        // told of a dismissal, since the operation goes on.
        Presentation bridge;
        bridge.kind = m_current->kind;
        bridge.title = m_current->title;
        bridge.detail = m_current->detail;
        bridge.level = m_current->level;
        bridge.progressStartedAt = m_current->progressStartedAt;
        bridge.progressOverride = 1.0;
        bridge.lifecycleID = presentation.lifecycleID;
        bridge.toast = carried;
        m_current = bridge;
        m_bridgedRevision = revision;
        render(bridge);
        emit presentationChanged();
        QPointer<StatusHUDController> weak(this);
        m_transitionTask = scheduler().schedule(HUDScheduler::clampedDuration(completionTransitionSeconds),
            [weak, revision, next = std::move(presentation)] {
                if (!weak || weak->m_revision != revision)
                    return;
                const std::optional<Toast> stillCarried = weak->toastToCarry(next);
                weak->m_bridgedRevision = 0;
                weak->m_current = next;
                weak->carryToast(stillCarried, revision);
                weak->render(*weak->m_current);
                emit weak->presentationChanged();
                weak->scheduleHide(revision);
            });
        if (carried)
            carryToast(carried, revision);
        return;
    }
    if (!sameLifecycle)
        dismissCurrentPresentation(DismissReason::replaced);
    // A dismissal handler may show or hide the HUD itself; its presentation then stands.
    if (m_revision != revision)
        return;
    m_current = std::move(presentation);
    carryToast(carried, revision);
    render(*m_current);
    emit presentationChanged();
    scheduleHide(revision);
}

std::optional<StatusHUDController::Toast> StatusHUDController::toastToCarry(const Presentation& next) const
{
    if (!m_current || !m_current->toast || next.toast || !m_toastUntil || *m_toastUntil <= scheduler().now())
        return std::nullopt;
    return m_current->toast;
}

void StatusHUDController::carryToast(const std::optional<Toast>& toast, quint64 revision)
{
    if (!toast || !m_current || !m_toastUntil)
        return;
    m_current->toast = toast;
    scheduleToastEnd(revision);
}

void StatusHUDController::scheduleToastEnd(quint64 revision)
{
    const std::chrono::nanoseconds delay = std::max(*m_toastUntil - scheduler().now(), std::chrono::nanoseconds(0));
    QPointer<StatusHUDController> weak(this);
    m_toastTask = scheduler().schedule(delay, [weak, revision] {
        if (!weak || weak->m_revision != revision || !weak->m_current)
            return;
        weak->m_current->toast.reset();
        weak->m_toastUntil.reset();
        weak->render(*weak->m_current);
        emit weak->presentationChanged();
    });
}

void StatusHUDController::prepareAutoHideDeadline(std::optional<double> seconds, bool preservingExisting)
{
    if (preservingExisting && m_autoHideDeadline)
        return;
    if (seconds)
        m_autoHideDeadline = scheduler().now() + HUDScheduler::clampedDuration(*seconds);
    else
        m_autoHideDeadline.reset();
}

void StatusHUDController::scheduleHide(quint64 revision)
{
    if (!m_autoHideDeadline)
        return;
    const std::chrono::nanoseconds deadline = *m_autoHideDeadline;
    const std::chrono::nanoseconds delay = std::max(deadline - scheduler().now(), std::chrono::nanoseconds(0));
    QPointer<StatusHUDController> weak(this);
    m_hideTask = scheduler().schedule(delay, [weak, revision, deadline] {
        if (weak && weak->m_revision == revision && weak->m_autoHideDeadline == deadline)
            weak->hide(DismissReason::autoHide);
    });
}

bool StatusHUDController::showToast(const QString& message, double autoHideAfter)
{
    if (!m_current)
        return false;
    if (m_toastTask)
        m_toastTask->cancel();
    const quint64 revision = m_revision;
    qCInfo(lcStatusHUD).noquote() << "toast" << message;
    m_current->toast = Toast { message };
    m_toastUntil = scheduler().now() + HUDScheduler::clampedDuration(std::max(autoHideAfter, minimumToastSeconds));
    render(*m_current);
    emit presentationChanged();
    scheduleToastEnd(revision);
    return true;
}

void StatusHUDController::hide(DismissReason reason)
{
    cancelTasks();
    m_hideTask.reset();
    m_transitionTask.reset();
    m_toastTask.reset();
    m_toastUntil.reset();
    ++m_revision;
    m_autoHideDeadline.reset();
    const bool wasShown = m_current.has_value();
    if (wasShown)
        qCInfo(lcStatusHUD).noquote() << "hide" << kindName(m_current->kind) << "reason:" << reasonName(reason)
                                      << "lifecycle:" << m_current->lifecycleID.value_or(QStringLiteral("-"));
    dismissCurrentPresentation(reason);
    if (m_host && m_host->hasPanel())
        m_host->hide();
    if (wasShown)
        emit presentationChanged();
}

void StatusHUDController::hideOnceToastIsRead(DismissReason reason)
{
    if (!m_current || !m_current->toast || !m_toastUntil || *m_toastUntil <= scheduler().now()) {
        hide(reason);
        return;
    }
    const quint64 revision = m_revision;
    QPointer<StatusHUDController> weak(this);
    m_hideTask = scheduler().schedule(*m_toastUntil - scheduler().now(), [weak, revision, reason] {
        if (weak && weak->m_revision == revision)
            weak->hide(reason);
    });
}

void StatusHUDController::dismissCurrentPresentation(DismissReason reason)
{
    if (!m_current)
        return;
    const std::function<void(DismissReason)> onDismiss = m_current->onDismiss;
    m_current.reset();
    if (onDismiss)
        onDismiss(reason);
}

void StatusHUDController::setCurrentPresentation(const Presentation& presentation)
{
    if (!m_current)
        return;
    m_current = presentation;
}

void StatusHUDController::applicationDeactivated()
{
    if (!m_current || !m_current->onDeactivate)
        return;
    scheduler().schedule(std::chrono::nanoseconds(0), [onDeactivate = m_current->onDeactivate] { onDeactivate(); });
}

int StatusHUDController::compactWidth(double titleWidth, bool hasCancel)
{
    const double width = titleWidth + 60 + (hasCancel ? 36 : 0);
    if (!(width >= compactMinimumWidth))
        return compactMinimumWidth;
    return static_cast<int>(std::ceil(std::min<double>(width, compactMaximumWidth)));
}

int StatusHUDController::livePreviewHeight(const Presentation& presentation) const
{
    const bool showsPreview = m_livePreview->isActive()
        && (presentation.kind == Kind::recording || presentation.isProcessingKind()) && !presentation.isExpanded();
    return showsPreview ? livePreviewHeightValue : 0;
}

int StatusHUDController::basePanelHeight(const Presentation& presentation)
{
    if (!presentation.candidateRows.isEmpty()) {
        // Room for the whole list up to its own maximum, so its rows never run under the actions.
        const int rows = static_cast<int>(presentation.candidateRows.size());
        const int list = std::min(candidateListMaximumHeight, rows * candidateRowHeight + (rows - 1) * candidateRowSpacing);
        const bool showsDetail = presentation.showsDetail && !presentation.detail.isEmpty();
        const int needed = candidateChromeHeight + list + (showsDetail ? candidateDetailAllowance : 0);
        return std::max(candidateBaseHeight, needed);
    }
    return presentation.isExpanded() ? expandedBaseHeight : compactBaseHeight;
}

QSize StatusHUDController::panelSize(const Presentation& presentation, int previewHeight) const
{
    int width = expandedWidth;
    if (!presentation.isExpanded()) {
        const double titleWidth = m_host ? m_host->compactTitleWidth(presentation.title) : 0;
        width = compactWidth(titleWidth, static_cast<bool>(presentation.onCancel));
    }
    if (previewHeight > 0)
        width = livePreviewWidth;
    int toastHeight = 0;
    if (presentation.toast) {
        // The allowance holds a one-line toast; a longer message wraps, and its lines get room
        // above the card rather than being cut at the panel's top edge.
        toastHeight = toastExtraHeight;
        const std::optional<double> measured = m_host ? m_host->toastHeight(presentation.toast->message, width) : std::nullopt;
        if (measured && *measured + toastSpacing > toastExtraHeight)
            toastHeight = static_cast<int>(std::ceil(*measured + toastSpacing));
    }
    const int height = grownBaseHeight(presentation, m_host.get()) + previewHeight
        + (presentation.textInput ? textInputExtraHeight : 0) + toastHeight;
    return { width, height };
}

std::optional<QPoint> StatusHUDController::panelOrigin(const QSize& size)
{
    if (!m_host)
        return std::nullopt;
    VenkalHUDScreenContext* context
        = m_currentPlacementContext ? m_currentPlacementContext.get() : m_placementContext.get();
    const std::optional<ScreenDescription> screen = m_host->currentScreen(context);
    if (!screen)
        return std::nullopt;
    return HUDPanelPlacement::origin(screen->frame, screen->visibleFrame, size);
}

void StatusHUDController::render(const Presentation& presentation)
{
    const int previewHeight = livePreviewHeight(presentation);
    m_renderedLivePreviewHeight = previewHeight;
    m_renderedBaseHeight = grownBaseHeight(presentation, m_host.get());
    m_renderedSize = panelSize(presentation, previewHeight);
    if (!m_host)
        return;
    StatusHUDRenderRequest request;
    request.panelSize = m_renderedSize;
    request.basePanelHeight = m_renderedBaseHeight;
    request.livePreviewHeight = previewHeight;
    request.ignoresMouseEvents = !presentation.acceptsMouse();
    request.hidesOnDeactivate = static_cast<bool>(presentation.onDeactivate);
    request.origin = panelOrigin(m_renderedSize);
    const bool wantsKey = presentation.requestsKeyWindow || static_cast<bool>(presentation.onDeactivate);
    const bool visible = m_host->hasPanel() && m_host->isPanelVisible();
    if (wantsKey)
        request.ordering = StatusHUDRenderRequest::Ordering::makeKeyAndOrderFront;
    else if (visible && !presentation.reassertsZOrder)
        request.ordering = StatusHUDRenderRequest::Ordering::keepOrder;
    else
        request.ordering = StatusHUDRenderRequest::Ordering::orderFront;
    m_host->render(presentation, request, m_recordingLevel, previewHeight > 0 ? m_livePreview.get() : nullptr);
}

void StatusHUDController::relayoutForLivePreview()
{
    if (!m_current)
        return;
    if (livePreviewHeight(*m_current) != m_renderedLivePreviewHeight)
        render(*m_current);
}

void StatusHUDController::reposition()
{
    if (!m_host || !m_host->hasPanel())
        return;
    if (const std::optional<QPoint> origin = panelOrigin(m_renderedSize))
        m_host->setOrigin(*origin);
}

} // namespace venkal

#include "moc_status_hud_controller.cpp"
