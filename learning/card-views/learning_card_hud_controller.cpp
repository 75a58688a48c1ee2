#include "learning/card-views/learning_card_hud_controller.h"

#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "app/learning/cards/learning_card_format.h"
#include "app/localization/venkal_copy.h"
#include "app/storage/raw_value_enum.h"
#include "learning/card-views/learning_card_hud_model.h"
#include "learning/card-views/learning_card_hud_root_view.h"
#include "learning/card-views/learning_card_speech.h"
#include "learning/card-views/learning_card_view_widget.h"
#include "learning/cards/learning_card_display_environment.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace venkal {

using CardAction = DiscoverAnalytics::LearningCardAction;
using PauseReason = LearningCardPauseReason;

QPoint learningCardHUDOrigin(const QSize& panel, const QRect& available)
{
    const int horizontalInset = std::clamp((available.width() - panel.width()) / 2, 0, 16);
    const int verticalInset = std::clamp((available.height() - panel.height()) / 2, 0, 16);
    const int x = std::max(available.x(), available.x() + available.width() - horizontalInset - panel.width());
    const int y = available.y() + available.height() - verticalInset - panel.height();
    return QPoint(x, y);
}

LearningCardHUDController::LearningCardHUDController(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_speech(m_environment.speech ? m_environment.speech : &LearningCardSpeech::shared())
{
    // A reading asked for on the card holds the countdown until it has been read out: the voice
    // list alone can take longer than the card's time on a busy machine, and the card collapsing
    // meanwhile took the press with it, unread and unexplained.
    connect(m_speech, &LearningCardSpeech::activeIDChanged, this, &LearningCardHUDController::readingChanged);
    m_follower.setInterval(followIntervalMilliseconds);
    connect(&m_follower, &QTimer::timeout, this, &LearningCardHUDController::refreshVisibility);
    if (m_environment.display) {
        connect(m_environment.display, &LearningCardDisplayEnvironment::spaceDidChange, this,
            &LearningCardHUDController::spaceChanged, Qt::QueuedConnection);
    }
    // The card never keeps another HUD away, and gives way to each that presents.
    VenkalHUDPresentationArbiter::shared().registerHUD<LearningCardHUDController>(
        this, false,
        [](LearningCardHUDController& hud) {
            hud.m_inbox.otherHUDVisible = true;
            hud.suspendSurface();
        },
        [](LearningCardHUDController& hud) { return hud.isPanelVisible(); },
        [](LearningCardHUDController& hud) {
            if (hud.m_panel && hud.m_model)
                hud.resizeAndPosition();
        });
}

LearningCardHUDController::~LearningCardHUDController()
{
    ++m_timerGeneration;
    if (m_panel) {
        m_panel->removeEventFilter(this);
        if (m_hosting)
            m_hosting->removeEventFilter(this);
        delete m_panel.data();
    }
}

LearningCardInstant LearningCardHUDController::now() const
{
    return m_environment.now ? m_environment.now() : std::chrono::steady_clock::now();
}

bool LearningCardHUDController::isPanelVisible() const
{
    return m_panel && m_panel->isVisible();
}

void LearningCardHUDController::enqueue(const LearningCardInbox::Entry& entry)
{
    m_inbox.enqueue(entry);
    refreshVisibility();
    observeOtherHUDs();
}

void LearningCardHUDController::setRecording(bool recording)
{
    m_inbox.isRecording = recording;
    refreshVisibility();
}

void LearningCardHUDController::remove(const std::optional<QSet<QUuid>>& entryIDs)
{
    m_inbox.remove(entryIDs);
    if (!m_inbox.entries.isEmpty()) {
        refreshVisibility();
        return;
    }
    m_follower.stop();
    clearSurface();
}

void LearningCardHUDController::stopSpeech()
{
    m_speech->stop();
}

void LearningCardHUDController::observeOtherHUDs()
{
    if (m_follower.isActive() || m_inbox.entries.isEmpty())
        return;
    m_follower.start();
}

void LearningCardHUDController::refreshVisibility()
{
    m_inbox.otherHUDVisible = VenkalHUDPresentationArbiter::shared().hasVisiblePresentation();
    const std::optional<LearningCardInbox::Entry> current = m_inbox.current();
    if (!current) {
        clearSurface();
        return;
    }
    if (m_inbox.isRecording || m_inbox.otherHUDVisible) {
        suspendSurface();
        return;
    }
    if (m_presentedEntryID != current->entryID || !m_model)
        buildPresentation(*current);
    if (!m_model || !m_panel)
        return;
    if (m_model->update(m_inbox))
        resizeAndPosition();
    setInteractive(m_model->allowsKeyboardInteraction());
    if (m_surfaceIsPresented && isPanelVisible())
        return;
    presentSurface();
}

LearningCardHUDRootView* LearningCardHUDController::makeRootView()
{
    QPointer<LearningCardHUDController> self(this);
    const auto call = [self](void (LearningCardHUDController::*operation)()) {
        return [self, operation] {
            if (self)
                self->later(operation);
        };
    };
    LearningCardHUDRootActions actions;
    actions.onClose = call(&LearningCardHUDController::dismissCurrent);
    actions.onDetails = call(&LearningCardHUDController::toggleDetails);
    actions.onContentResize = [self] {
        if (self && self->m_panel && self->m_model)
            self->resizeAndPosition();
    };
    actions.onPrevious = call(&LearningCardHUDController::previous);
    actions.onNext = call(&LearningCardHUDController::next);
    actions.onOpen = call(&LearningCardHUDController::openCurrent);
    actions.onReading = [self](CardAction action, std::optional<DiscoverAnalytics::LearningCardAnchorSource> source) {
        if (self)
            self->report(action, source);
    };
    return new LearningCardHUDRootView(*m_model, std::move(actions), nullptr, m_speech);
}

void LearningCardHUDController::later(void (LearningCardHUDController::*operation)())
{
    QTimer::singleShot(0, this, operation);
}

void LearningCardHUDController::buildPresentation(const LearningCardInbox::Entry& entry)
{
    clearSurface();
    m_presentedEntryID = entry.entryID;
    m_model = new LearningCardHUDModel(entry.card, entry.chars, entry.language, entry.context, this);
    if (!m_panel) {
        m_panel = new HUDPanelWindow(QString::fromLatin1(windowRole));
        m_panelObject = m_panel.data();
        m_panel->installEventFilter(this);
    }
    m_panel->setTitle(VenkalCopy(entry.language).text(QStringLiteral("学习提示"), QStringLiteral("Learning tip")));
    QPointer<LearningCardHUDController> self(this);
    m_panel->onEscape = [self] {
        // Always taken, also with no card to dismiss.
        if (self)
            self->later(&LearningCardHUDController::dismissCurrent);
        return true;
    };
    m_hosting = makeRootView();
    m_hostingObject = m_hosting.data();
    m_hosting->installEventFilter(this);
    m_panel->setContent(m_hosting, QSize(int(LearningCardHUDModel::defaultPanelWidth), 120));
    m_interaction = LearningCardInteraction::presented(now());
    if (m_inbox.isExpanded)
        m_interaction.requestDetails(true, now());
}

void LearningCardHUDController::presentSurface()
{
    const std::optional<ScreenChoice> chosen = pointerScreen();
    m_presentationScreen = chosen ? std::optional<QString>(chosen->name) : std::nullopt;
    if (!resizeAndPosition())
        return;
    m_panel->orderFront();
    m_panel->updateSurfaceShape();
    m_panel->update();
    if (!isPanelVisible()) {
        m_interaction.setPaused(true, PauseReason::suspended, now());
        return;
    }
    m_surfaceIsPresented = true;
    // A window mapped under a resting pointer hears it enter: that is no hover until it has
    // left once.
    const QPoint pointer = m_environment.pointer ? m_environment.pointer() : QCursor::pos();
    m_assumesPointerInside = m_panel->frameGeometry().contains(pointer);
    m_interaction.setPaused(false, PauseReason::suspended, now());
    if (onShown && m_presentedEntryID)
        onShown(*m_presentedEntryID);
    report(CardAction::toastShown);
    startTimer();
}

std::optional<LearningCardHUDController::ScreenChoice> LearningCardHUDController::pointerScreen() const
{
    const QPoint pointer = m_environment.pointer ? m_environment.pointer() : QCursor::pos();
    QScreen* found = QGuiApplication::screenAt(pointer);
    if (!found)
        found = QGuiApplication::primaryScreen();
    if (!found && !QGuiApplication::screens().isEmpty())
        found = QGuiApplication::screens().first();
    if (!found)
        return std::nullopt;
    return ScreenChoice { found->name(), found->availableGeometry() };
}

std::optional<LearningCardHUDController::ScreenChoice> LearningCardHUDController::screen() const
{
    // Kept where the card appeared, until a desktop switch forgets it.
    if (m_presentationScreen) {
        for (QScreen* candidate : QGuiApplication::screens()) {
            if (candidate->name() == *m_presentationScreen)
                return ScreenChoice { candidate->name(), candidate->availableGeometry() };
        }
    }
    return pointerScreen();
}

bool LearningCardHUDController::resizeAndPosition()
{
    const std::optional<ScreenChoice> chosen = screen();
    if (!chosen) {
        suspendSurface();
        return false;
    }
    const qreal maximum = usesReadingLayout(m_model->card().format()) ? 396 : 376;
    const int width = std::max(1, int(std::min<qreal>(chosen->available.width() - 32, maximum)));
    m_model->setPanelWidth(width);
    const int natural = m_hosting ? m_hosting->naturalHeight(width) : 1;
    const int height = std::max(1, std::min(chosen->available.height() - 32, natural));
    m_model->setPanelHeight(height);
    const QSize size(width, height);
    if (m_hosting)
        m_panel->setContent(m_hosting, size);
    else
        m_panel->resize(size);
    m_panel->move(learningCardHUDOrigin(size, chosen->available));
    return true;
}

void LearningCardHUDController::giveKeyboardBack()
{
    if (m_panel && m_panel->isActiveWindow() && m_environment.focusReturn)
        m_environment.focusReturn->giveBack();
}

void LearningCardHUDController::setInteractive(bool interactive)
{
    if (!m_panel || m_interactiveRequested == interactive)
        return;
    m_interactiveRequested = interactive;
    // Shown without the focus; a click takes it only while keyboard interaction is wanted.
    m_panel->setFocusWhenBroughtForward(interactive, m_environment.focusReturn);
}

void LearningCardHUDController::suspendSurface()
{
    m_speech->stop();
    m_surfaceIsPresented = false;
    const LearningCardInstant at = now();
    m_interaction.setPaused(true, PauseReason::suspended, at);
    m_interaction.setPaused(false, PauseReason::hover, at);
    m_interaction.setPaused(false, PauseReason::keyboardFocus, at);
    ++m_timerGeneration;
    giveKeyboardBack();
    setInteractive(false);
    if (m_panel)
        m_panel->hide();
}

void LearningCardHUDController::clearSurface()
{
    m_speech->stop();
    m_surfaceIsPresented = false;
    ++m_timerGeneration;
    m_presentationID = QUuid::createUuid();
    m_interaction.hide(now());
    giveKeyboardBack();
    setInteractive(false);
    m_hostingObject = nullptr;
    if (m_panel) {
        m_panel->onEscape = {};
        m_panel->hide();
        m_panel->setContent(nullptr, m_panel->size());
    }
    m_hosting = nullptr;
    delete m_model.data();
    m_presentedEntryID.reset();
}

void LearningCardHUDController::startTimer()
{
    ++m_timerGeneration;
    if (!isPanelVisible() || m_inbox.isPendingEntry || m_interaction.state == LearningCardInteractionState::hidden
        || !m_interaction.pauseReasons.empty())
        return;
    const double remaining = m_interaction.timer.remainingAt(now());
    QPointer<LearningCardHUDController> self(this);
    const quint64 generation = m_timerGeneration;
    const QUuid presentation = m_presentationID;
    auto wake = [self, generation, presentation] {
        if (!self || self->m_timerGeneration != generation || self->m_presentationID != presentation
            || !self->isPanelVisible() || !self->m_interaction.pauseReasons.empty())
            return;
        // A timer may wake a little early (a coarse one by up to a twentieth of its time): what
        // is left is waited out, or the card would stay up until something restarted it.
        if (self->m_interaction.timer.remainingAt(self->now()) <= 0)
            self->collapseToPending();
        else
            self->startTimer();
    };
    if (m_environment.sleep)
        m_environment.sleep(remaining, std::move(wake));
    else
        QTimer::singleShot(std::chrono::milliseconds(qint64(std::ceil(remaining * 1000))), Qt::PreciseTimer, this, std::move(wake));
}

void LearningCardHUDController::hoverChanged(bool entered, const QUuid& presentationID)
{
    if (presentationID != m_presentationID || !m_model)
        return;
    m_interaction.setPaused(entered, PauseReason::hover, now());
    startTimer();
}

void LearningCardHUDController::keyboardFocusChanged(bool focused)
{
    m_interaction.setPaused(focused, PauseReason::keyboardFocus, now());
    startTimer();
}

void LearningCardHUDController::readingChanged()
{
    const bool reading = m_hosting && learning_card_views::readsAloud(*m_hosting);
    if (reading == m_interaction.pauseReasons.contains(PauseReason::reading))
        return;
    m_interaction.setPaused(reading, PauseReason::reading, now());
    startTimer();
}

bool LearningCardHUDController::eventFilter(QObject* watched, QEvent* event)
{
    // Compared as objects: a window being destroyed is no longer of its own type.
    if (watched == m_hostingObject) {
        if (event->type() == QEvent::Enter && !m_assumesPointerInside)
            hoverChanged(true, m_presentationID);
        else if (event->type() == QEvent::Leave) {
            m_assumesPointerInside = false;
            hoverChanged(false, m_presentationID);
        }
    } else if (watched == m_panelObject) {
        if (event->type() == QEvent::WindowActivate)
            keyboardFocusChanged(true);
        else if (event->type() == QEvent::WindowDeactivate)
            keyboardFocusChanged(false);
    }
    return QObject::eventFilter(watched, event);
}

void LearningCardHUDController::toggleDetails()
{
    if (!isPanelVisible() || m_inbox.isPendingEntry || !m_model || !m_panel)
        return;
    m_inbox.isExpanded = !m_inbox.isExpanded;
    m_model->setExpanded(m_inbox.isExpanded);
    if (m_inbox.isExpanded)
        report(CardAction::detailsExpanded);
    m_interaction.requestDetails(m_inbox.isExpanded, now());
    setInteractive(true);
    if (!m_panel->isActiveWindow() && m_environment.focusReturn)
        m_environment.focusReturn->remember();
    m_panel->makeKeyAndOrderFront();
    m_interaction.setPaused(m_panel->isActiveWindow(), PauseReason::keyboardFocus, now());
    startTimer();
    resizeAndPosition();
    startTimer();
}

void LearningCardHUDController::previous()
{
    const std::optional<qsizetype> index = m_inbox.currentIndex();
    if (!index || *index == 0)
        return;
    m_inbox.previous();
    refreshVisibility();
    report(CardAction::navigated, std::nullopt, QStringLiteral("previous"));
}

void LearningCardHUDController::next()
{
    const std::optional<qsizetype> index = m_inbox.currentIndex();
    if (!index || *index + 1 >= m_inbox.entries.size())
        return;
    m_inbox.next();
    refreshVisibility();
    report(CardAction::navigated, std::nullopt, QStringLiteral("next"));
}

void LearningCardHUDController::openCurrent()
{
    if (const std::optional<LearningCardInbox::Entry> current = m_inbox.current()) {
        m_inbox.isPendingEntry = false;
        m_inbox.openedEntryIDs.insert(current->entryID);
    }
    m_interaction = LearningCardInteraction::presented(now());
    refreshVisibility();
    startTimer();
}

void LearningCardHUDController::collapseToPending()
{
    report(CardAction::toastAutoHidden);
    ++m_timerGeneration;
    if (m_inbox.current()) {
        m_inbox.isExpanded = false;
        m_inbox.isPendingEntry = true;
    }
    m_interaction.hide(now());
    giveKeyboardBack();
    setInteractive(false);
    refreshVisibility();
}

void LearningCardHUDController::dismissCurrent()
{
    const std::optional<LearningCardInbox::Entry> current = m_inbox.current();
    if (!current)
        return;
    report(CardAction::toastDismissed);
    remove(QSet<QUuid> { current->entryID });
}

void LearningCardHUDController::spaceChanged()
{
    if (m_inbox.entries.isEmpty())
        return;
    suspendSurface();
    m_presentationScreen.reset();
    refreshVisibility();
}

void LearningCardHUDController::report(CardAction action,
    std::optional<DiscoverAnalytics::LearningCardAnchorSource> anchorSource, std::optional<QString> navigation)
{
    const std::optional<LearningCardInbox::Entry> current = m_inbox.current();
    if (!current)
        return;
    if (action == CardAction::anchorSelected) {
        if (m_anchoredCards.contains(current->entryID))
            return;
        m_anchoredCards.insert(current->entryID);
    }
    // Absent values are left out; the HUD never sends a suppression reason.
    QVariantMap parameters;
    parameters.insert(QStringLiteral("action"), rawValue(action));
    parameters.insert(QStringLiteral("item_count"), int(current->card.items().size()));
    if (current->companionDeliveryID)
        parameters.insert(QStringLiteral("companion_delivery_id"), *current->companionDeliveryID);
    parameters.insert(QStringLiteral("surface"), QStringLiteral("hud"));
    parameters.insert(QStringLiteral("card_format"), rawValue(current->card.format()));
    if (action == CardAction::navigated && navigation)
        parameters.insert(QStringLiteral("direction"), *navigation);
    if (action == CardAction::anchorSelected && anchorSource)
        parameters.insert(QStringLiteral("anchor_source"), rawValue(*anchorSource));
    if (onInteraction)
        onInteraction(QStringLiteral("translation_learning_card_interaction"), parameters);
}

} // namespace venkal

#include "moc_learning_card_hud_controller.cpp"
