#include "app/design/hud/status_hud_panel.h"

#include "app/design/hud/hud_paint.h"
#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/status_hud_view_widget.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "insertion/hud/status_hud_view_model.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/text/plain_text.h"

#include <QFontMetricsF>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <functional>

Q_LOGGING_CATEGORY(lcStatusHUDPanel, "venkal.hud.panel")

namespace venkal {
namespace {

// Runs `then` once `window` is exposed, unless `owner` goes first. With `afterWithdrawal`, the
// window was withdrawn and shown again while it still read as exposed: its exposure is the old
// mapping's until the server's news of the withdrawal (an expose that leaves it unexposed)
// arrives, so only an exposure after that one counts.
class OnceExposed final : public QObject {
public:
    OnceExposed(QWindow& window, QObject* owner, std::function<void()> then, bool afterWithdrawal = false)
        : QObject(owner)
        , m_then(std::move(then))
        , m_awaitsWithdrawal(afterWithdrawal)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Expose)
            return false;
        const bool exposed = static_cast<QWindow*>(watched)->isExposed();
        if (m_awaitsWithdrawal) {
            m_awaitsWithdrawal = exposed;
            return false;
        }
        if (exposed && m_then) {
            watched->removeEventFilter(this);
            // Queued: the exposed window is painted first.
            QTimer::singleShot(0, this, [this, then = std::move(m_then)] {
                then();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> m_then;
    bool m_awaitsWithdrawal = false;
};

// The card paints its actions, so nothing outside the program can find them by their names:
// where each one is in the panel's window goes to the log (a click from a desktop's test, which
// finds the window by its role; a person reading the log of a panel they could not reach). In
// the window, not on the screen: the window is placed after its content is set. Told once the
// window is on the screen with them: a panel being mapped again (retyped as it turned into a
// question) is not there yet, and a click aimed at it then met what was under it. `shownAnew`: the
// panel was hidden or withdrawn and is shown again by this presentation.
void logActionPlaces(StatusHUDViewWidget* view, bool shownAnew)
{
    const auto log = [view = QPointer(view)] {
        if (!view)
            return;
        const QList<StatusHUDController::Action>& actions = view->model().presentation.actions;
        const QList<QRectF> rects = view->actionRects();
        QStringList places;
        for (qsizetype i = 0; i < rects.size() && i < actions.size(); ++i) {
            const QPoint centre = view->mapTo(view->window(), rects.at(i).center().toPoint());
            places << QStringLiteral("\"%1\" at %2,%3").arg(actions.at(i).title).arg(centre.x()).arg(centre.y());
        }
        // Where the window was placed too: a click aimed while the window manager has not yet
        // moved it there from where the panel's previous card stood meets what is under it.
        const QRect placed = view->window()->geometry();
        qCDebug(lcStatusHUDPanel).noquote() << "actions in the panel:" << places.join(QStringLiteral("; "))
                                            << QStringLiteral("(the window at %1,%2 %3x%4)")
                                                   .arg(placed.x())
                                                   .arg(placed.y())
                                                   .arg(placed.width())
                                                   .arg(placed.height());
    };
    // Shown again while the window still reads as exposed: Qt keeps the old mapping's exposure
    // until the server tells of the unmapping, after this turn and often after the next. Asked
    // now, before any of that news is read, so none of it can be missed.
    QWindow* shownWindow = view->window()->windowHandle();
    if (shownAnew && shownWindow && shownWindow->isExposed()) {
        new OnceExposed(*shownWindow, view, log, true);
        return;
    }
    QTimer::singleShot(0, view, [view = QPointer(view), log] {
        if (!view)
            return;
        QWindow* window = view->window()->windowHandle();
        if (!window || window->isExposed()) {
            log();
            return;
        }
        // Once exposed, as long as the view is the panel's content.
        new OnceExposed(*window, view, log);
    });
}
} // namespace

StatusHUDPanel::StatusHUDPanel(ScreenEnvironment* screens, std::shared_ptr<HUDFocusReturn> focusReturn)
    : m_screens(screens ? screens : ScreenEnvironment::system())
    , m_focusReturn(std::move(focusReturn))
{
}

StatusHUDPanel::~StatusHUDPanel()
{
    delete m_panel.data();
}

std::optional<ScreenDescription> StatusHUDPanel::currentScreen(VenkalHUDScreenContext* context)
{
    if (!m_screens)
        return std::nullopt;
    if (!context) {
        if (!m_ownContext)
            m_ownContext = VenkalHUDScreenContext::pinned(m_screens);
        context = m_ownContext.get();
    }
    return context->currentScreen(m_screens->screens());
}

double StatusHUDPanel::compactTitleWidth(const QString& title)
{
    // One shipped face, so the width does not drift with the desktop's fonts.
    return QFontMetricsF(HUDPaint::figtree(HUDPaint::Face::medium, 12)).horizontalAdvance(title);
}

std::optional<double> StatusHUDPanel::toastHeight(const QString& message, int panelWidth)
{
    return StatusHUDViewWidget::toastSize(message, panelWidth).height();
}

std::optional<double> StatusHUDPanel::expandedCardHeight(const StatusHUDController::Presentation& presentation)
{
    return StatusHUDViewWidget::expandedCardHeight(presentation);
}

void StatusHUDPanel::render(const StatusHUDController::Presentation& presentation,
    const StatusHUDRenderRequest& request, StatusHUDRecordingLevel& level, StatusHUDLivePreview* livePreview)
{
    if (!m_panel) {
        m_panel = new HUDPanelWindow(QString::fromLatin1(windowRole));
        QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, m_panel.data(),
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive && m_hidesOnDeactivate && m_panel)
                    m_panel->hide();
            });
    }
    m_panel->setTitle(presentation.title);
    const bool wasShown = m_panel->isVisible();
    m_panel->setListedAsWindow(request.ordering == StatusHUDRenderRequest::Ordering::makeKeyAndOrderFront);
    // Retyped: withdrawn, to be shown again below.
    const bool withdrawn = wasShown && !m_panel->isVisible();
    StatusHUDViewModel model;
    model.presentation = presentation;
    model.panelSize = request.panelSize;
    model.basePanelHeight = request.basePanelHeight;
    model.livePreviewHeight = request.livePreviewHeight;
    auto* view = new StatusHUDViewWidget(std::move(model), level, livePreview);
    // The card is painted, not made of labels: a screen reader hears its title as its name and
    // its detail (why it failed, what to do) as its description.
    view->setAccessibleName(presentation.title);
    setPlainDescription(*view, presentation.showsDetail ? presentation.detail : QString());
    // A failure comes unasked and may hold the person's only copy of what they said (Send
    // again): a screen reader speaks an alert as it shows, where a plain card waits for the
    // person to look for it. So does a processing card that holds the work back with a choice
    // of its own (a take waiting to be sent, with Cancel): it answers a press with a wait.
    if (presentation.kind == StatusHUDController::Kind::error || presentation.offersAChoiceWhileProcessing()
        || presentation.speaksAsItShows)
        AccessibleRole::set(*view, QAccessible::AlertMessage);
    m_panel->setContent(view, request.panelSize);
    m_panel->setIgnoresMouseEvents(request.ignoresMouseEvents);
    m_hidesOnDeactivate = request.hidesOnDeactivate;
    // Escape does what the action that answers it does, else what the cancel control does.
    std::function<void()> escape = presentation.onCancel;
    for (const StatusHUDController::Action& action : presentation.actions) {
        if (action.answersEscape && action.handler)
            escape = action.handler;
    }
    m_panel->onEscape = [escape] {
        if (!escape)
            return false;
        escape();
        return true;
    };
    // Actions the user may want to reach by the keyboard, on a card that takes the pointer.
    const bool reachable = !request.ignoresMouseEvents && !presentation.actions.isEmpty();
    if (request.origin)
        m_panel->move(*request.origin);
    switch (request.ordering) {
    case StatusHUDRenderRequest::Ordering::makeKeyAndOrderFront:
        if (!(m_panel->isVisible() && m_panel->isActiveWindow()))
            m_panel->makeKeyAndOrderFront();
        break;
    case StatusHUDRenderRequest::Ordering::orderFront:
        takeFocusWhenBroughtForward(reachable);
        m_panel->orderFront();
        break;
    case StatusHUDRenderRequest::Ordering::keepOrder:
        takeFocusWhenBroughtForward(reachable);
        if (!m_panel->isVisible())
            m_panel->orderFront();
        break;
    }
    if (!presentation.actions.isEmpty())
        logActionPlaces(view, m_panel->isVisible() && (!wasShown || withdrawn));
}

void StatusHUDPanel::takeFocusWhenBroughtForward(bool reachable)
{
    // A panel the user brought forward keeps the focus across a new presentation.
    if (!reachable)
        m_panel->setAcceptsFocus(false);
    m_panel->setFocusWhenBroughtForward(reachable, m_focusReturn);
}

void StatusHUDPanel::setOrigin(const QPoint& origin)
{
    if (m_panel)
        m_panel->move(origin);
}

void StatusHUDPanel::hide()
{
    if (!m_panel)
        return;
    m_panel->hide();
    m_panel->dropContent();
}

bool StatusHUDPanel::isPanelVisible() const
{
    return m_panel && m_panel->isVisible();
}

bool StatusHUDPanel::hasPanel() const
{
    return !m_panel.isNull();
}

HUDPanelWindow* StatusHUDPanel::panel() const
{
    return m_panel.data();
}

} // namespace venkal
