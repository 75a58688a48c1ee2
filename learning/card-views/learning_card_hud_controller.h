#pragma once

#include "app/design/hud/hud_panel_window.h"
#include "app/learning/learning_card_reading.h"
#include "learning/card-views/learning_card_hud_model.h"
#include "learning/card-views/learning_card_interaction.h"
#include "learning/cards/learning_card_inbox.h"
#include "learning/cards/learning_card_presenter.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class HUDFocusReturn;
class LearningCardDisplayEnvironment;
class LearningCardHUDRootView;
class LearningCardSpeech;

// Where the card sits in a screen's available area (y down): the bottom-right corner, 16 from
// the right and bottom edges when there is room and closer when not, never left of the area.
QPoint learningCardHUDOrigin(const QSize& panel, const QRect& available);

// The floating learning-card panel after voice translations: shows the inbox's current card
// as a toast at the bottom right of the screen under the pointer, collapses it to a small
// pending entry after 12 s nobody attended to it, gives way to recordings, other HUDs and
// desktop switches and comes back after them, and reports every interaction. One per
// process; GUI thread.
class LearningCardHUDController final : public QObject, public LearningCardPresenter {
    Q_OBJECT
public:
    static constexpr const char* windowRole = "venkal-learning-card-hud";
    static constexpr int followIntervalMilliseconds = 250;

    struct Environment {
        // The monotonic clock; steady_clock by default.
        std::function<LearningCardInstant()> now;
        // Where the pointer is (desktop coordinates); the cursor's position by default.
        std::function<QPoint()> pointer;
        // Runs `wake` after `seconds` (the toast countdown); a timer on the controller by default.
        std::function<void(double seconds, std::function<void()> wake)> sleep;
        // The one reader of card texts; the application's by default.
        LearningCardSpeech* speech = nullptr;
        // The desktop-switch notices; none: nothing moves the card.
        LearningCardDisplayEnvironment* display = nullptr;
        // Gives the keyboard back when the panel that took it goes.
        std::shared_ptr<HUDFocusReturn> focusReturn;
    };

    explicit LearningCardHUDController(Environment environment, QObject* parent = nullptr);
    ~LearningCardHUDController() override;

    void enqueue(const LearningCardInbox::Entry& entry) override;
    void remove(const std::optional<QSet<QUuid>>& entryIDs) override;
    void stopSpeech() override;
    void setRecording(bool recording) override;

    std::function<void(const QUuid&)> onShown;
    std::function<void(const QString&, const QVariantMap&)> onInteraction;

    // The controls' operations.
    void dismissCurrent();
    void toggleDetails();
    void previous();
    void next();
    void openCurrent();
    // The one place that decides whether and what the panel shows.
    void refreshVisibility();
    // A desktop switch: the card leaves and comes back under the pointer.
    void spaceChanged();
    void hoverChanged(bool entered, const QUuid& presentationID);
    void keyboardFocusChanged(bool focused);
    // The reader started or ended a reading, of this card or of another surface.
    void readingChanged();
    void report(DiscoverAnalytics::LearningCardAction action,
        std::optional<DiscoverAnalytics::LearningCardAnchorSource> anchorSource = std::nullopt,
        std::optional<QString> navigation = std::nullopt);

    const LearningCardInbox& inbox() const { return m_inbox; }
    const LearningCardInteraction& interaction() const { return m_interaction; }
    LearningCardHUDModel* model() const { return m_model; }
    HUDPanelWindow* panel() const { return m_panel; }
    QUuid presentationID() const { return m_presentationID; }
    bool surfaceIsPresented() const { return m_surfaceIsPresented; }
    bool isFollowingOtherHUDs() const { return m_follower.isActive(); }
    bool isPanelVisible() const;
    // Whether the panel may take the keyboard now.
    bool interactiveRequested() const { return m_interactiveRequested; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LearningCardInstant now() const;
    void observeOtherHUDs();
    void buildPresentation(const LearningCardInbox::Entry& entry);
    void presentSurface();
    bool resizeAndPosition();
    void suspendSurface();
    void clearSurface();
    void startTimer();
    void collapseToPending();
    void setInteractive(bool interactive);
    void giveKeyboardBack();
    LearningCardHUDRootView* makeRootView();
    struct ScreenChoice {
        QString name;
        QRect available;
    };
    std::optional<ScreenChoice> screen() const;
    std::optional<ScreenChoice> pointerScreen() const;
    // Defers a control's operation until the click or key that asked for it is over: the
    // operation may replace the content the control sits in.
    void later(void (LearningCardHUDController::*operation)());

    Environment m_environment;
    LearningCardSpeech* m_speech;
    QPointer<HUDPanelWindow> m_panel;
    QPointer<LearningCardHUDRootView> m_hosting;
    // The two watched objects, for their events only (never dereferenced).
    const QObject* m_panelObject = nullptr;
    const QObject* m_hostingObject = nullptr;
    QPointer<LearningCardHUDModel> m_model;
    LearningCardInbox m_inbox;
    std::optional<QUuid> m_presentedEntryID;
    std::optional<QString> m_presentationScreen;
    LearningCardInteraction m_interaction;
    quint64 m_timerGeneration = 0;
    QTimer m_follower;
    bool m_surfaceIsPresented = false;
    bool m_interactiveRequested = false;
    bool m_assumesPointerInside = false;
    QUuid m_presentationID = QUuid::createUuid();
    QSet<QUuid> m_anchoredCards;
};

} // namespace venkal
