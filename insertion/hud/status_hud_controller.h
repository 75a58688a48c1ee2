#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class HUDDelayedTask;
class HUDScheduler;
class StatusHUDLivePreview;
class StatusHUDPanelHost;
class VenkalHUDScreenContext;

// The microphone level of the recording HUD's level bars: 0...1, announced only when it changes.
class StatusHUDRecordingLevel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
public:
    using QObject::QObject;
    double value() const { return m_value; }
    // Stores the value as given.
    void setValue(double value);
    // Clamps into 0...1 (NaN gives 0) and stores it.
    void update(double value);
signals:
    void valueChanged();

private:
    double m_value = 0;
};

// The floating status HUD: recording, processing, results, candidate rows, actions, a text
// field and toasts. It keeps one presentation on screen, sizes and places the panel, hides it
// after a deadline, bridges a finished processing phase to its result with a full bar, and
// tells each presentation's owner why it went away. Delayed work (auto-hide, the bridge,
// toast removal) re-checks a revision that every show and hide moves, so work of a replaced
// presentation never touches a newer one. Without a panel host it shows nothing on screen
// and logs every presentation under "venkal.hud". GUI thread only.
class StatusHUDController : public QObject {
    Q_OBJECT
public:
    enum class Kind { recording, uploading, transcribing, polishing, candidateSelection, success, error };
    enum class Entrance { animated, immediate };
    enum class DismissReason { replaced, manual, autoHide };

    struct Toast {
        QString message;
        bool operator==(const Toast&) const = default;
    };
    struct Action {
        enum class Role { primary, secondary };
        QUuid id = QUuid::createUuid();
        QString title;
        Role role = Role::primary;
        std::function<void()> handler;
        // Escape in the panel, once the user brought it forward, does what this action does.
        bool answersEscape = false;
    };
    struct CandidateRow {
        QString id;
        QString title;
        QString subtitle;
        QString preview;
        QString badge;
        std::optional<QString> iconResourceName;
        QString iconFallbackText;
        bool operator==(const CandidateRow&) const = default;
    };
    struct TextInput {
        QString text;
        QString placeholder;
        bool isWarning = false;
        bool autoFocus = false;
        std::function<void(const QString&)> onTextChange;
        std::function<void()> onSubmit;
    };

    struct Presentation {
        Kind kind = Kind::recording;
        QString title;
        QString detail;
        double level = 0;
        std::optional<double> progressOverride;
        QDateTime progressStartedAt = QDateTime::currentDateTimeUtc();
        std::function<void()> onCancel;
        std::optional<Toast> toast;
        bool showsDetail = false;
        QList<Action> actions;
        QList<CandidateRow> candidateRows;
        int selectedCandidateIndex = 0;
        std::optional<TextInput> textInput;
        std::optional<QString> appIconResourceName;
        QString appIconFallbackText;
        std::optional<QString> symbolName;
        bool requestsKeyWindow = false;
        bool reassertsZOrder = false;
        std::function<void()> onDeactivate;
        std::optional<QString> lifecycleID;
        Entrance entrance = Entrance::animated;
        std::function<void(DismissReason)> onDismiss;
        // Spoken by a screen reader as it shows (an alert), as a failure is: for a notice that
        // answers the person's own press, which a plain card would leave unheard.
        bool speaksAsItShows = false;

        // Detail, actions, candidate rows or a text field make the taller card.
        bool isExpanded() const;
        bool isProcessingKind() const;
        // A processing phase runs on its own on the bar; one that offers the person a choice
        // (a take waiting to be sent, with Cancel) has no room there: it is the taller card, and
        // a screen reader hears it as it shows, since it holds the work back on an answer.
        bool showsProcessingBar() const;
        bool offersAChoiceWhileProcessing() const { return isProcessingKind() && !showsProcessingBar(); }
        // The one-line card of every state but an error.
        bool usesCompactStatusChrome() const;
        bool hasApplicationIcon() const;
        // Candidate rows alone are driven by the keyboard through their owner, not the mouse.
        bool acceptsMouse() const;
    };

    // Fixed measures of the panel, in logical pixels.
    static constexpr int initialPanelWidth = 264;
    static constexpr int initialPanelHeight = 80;
    static constexpr int expandedWidth = 348;
    static constexpr int livePreviewWidth = 280;
    static constexpr int compactMinimumWidth = 206;
    static constexpr int compactMaximumWidth = 276;
    // The least card of candidate rows. A longer list makes it taller: the card's chrome (its
    // padding, a title of up to two lines, the actions and the spacing between them), the detail
    // when it shows, and the list of 58 px rows 6 apart, which scrolls past 250 px.
    static constexpr int candidateBaseHeight = 240;
    static constexpr int candidateChromeHeight = 9 + 36 + 12 + 12 + 30 + 9;
    static constexpr int candidateDetailAllowance = 12 + 48;
    static constexpr int candidateRowHeight = 58;
    static constexpr int candidateRowSpacing = 6;
    static constexpr int candidateListMaximumHeight = 250;
    static constexpr int expandedBaseHeight = 164;
    static constexpr int compactBaseHeight = 44;
    static constexpr int textInputExtraHeight = 46;
    static constexpr int toastExtraHeight = 48;
    // Between the toast and the card below it.
    static constexpr int toastSpacing = 8;
    static constexpr int livePreviewHeightValue = 91;
    static constexpr double completionTransitionSeconds = 0.18;

    // `willPresent` runs before every presentation is shown: the HUD arbiter hides every
    // other panel there. The scheduler defaults to the system one.
    explicit StatusHUDController(std::function<void()> willPresent = {}, QObject* parent = nullptr);
    ~StatusHUDController() override;

    static QString kindName(Kind kind);
    static QString reasonName(DismissReason reason);

    // Shows a presentation. With auto-hide seconds it hides itself then, unless replaced; a
    // presentation of the same lifecycle keeps the first deadline. With a completion
    // transition a result that follows a processing phase first shows that phase's bar full
    // for 0.18 s. The placement context picks the screen for this and later renders (none:
    // the controller's own).
    void show(Presentation presentation, std::optional<double> autoHideAfter = std::nullopt,
        bool allowsCompletionTransition = false, std::shared_ptr<VenkalHUDScreenContext> placementContext = nullptr);
    // Puts a toast on the current presentation for that many seconds, never less than
    // minimumToastSeconds, so that it can be read; a presentation shown meanwhile (processing
    // after the recording) carries it until then. False when nothing is shown.
    bool showToast(const QString& message, double autoHideAfter);
    static constexpr double minimumToastSeconds = 2.0;
    // Hides the HUD; the presentation's dismiss handler gets `reason`. Harmless when hidden.
    void hide(DismissReason reason);
    // The same once the toast shown has been up for its time (at once without one): work that
    // ends its own panel (the text written) does not take an unread message with it. A show
    // meanwhile stands.
    void hideOnceToastIsRead(DismissReason reason);

    const std::optional<Presentation>& currentPresentation() const { return m_current; }
    // Whether a result was shown and waits behind the full processing bar (the completion
    // transition): the screen is already the result's, though it still shows the bar.
    bool resultIsOnItsWay() const;
    // Stores a changed copy of the shown presentation (the meter loop's level) without
    // rendering it; nothing when none is shown.
    void setCurrentPresentation(const Presentation& presentation);

    bool isVisible() const { return m_current.has_value(); }
    // Whether a panel exists and is on screen.
    bool isPanelVisible() const;

    StatusHUDRecordingLevel& recordingLevel() { return m_recordingLevel; }
    StatusHUDLivePreview& livePreview() { return *m_livePreview; }
    // Renders again when the live preview's height changed since the last render.
    void relayoutForLivePreview();
    // Places the panel again on its screen (the arbiter's reposition); nothing without a panel.
    void reposition();
    // The application stopped being the active one: the presentation's onDeactivate runs in a
    // later turn.
    void applicationDeactivated();

    void setWillPresent(std::function<void()> willPresent) { m_willPresent = std::move(willPresent); }
    void setPanelHost(std::unique_ptr<StatusHUDPanelHost> host);
    StatusHUDPanelHost* panelHost() const { return m_host.get(); }
    void setScheduler(HUDScheduler* scheduler);
    const std::shared_ptr<VenkalHUDScreenContext>& placementContext() const { return m_placementContext; }
    void setPlacementContext(std::shared_ptr<VenkalHUDScreenContext> context) { m_placementContext = std::move(context); }
    // The context the shown presentation is placed by: the one it was shown with, else the
    // controller's own.
    const std::shared_ptr<VenkalHUDScreenContext>& currentPlacementContext() const { return m_currentPlacementContext; }

    // Moves with every show and hide.
    quint64 presentationRevision() const { return m_revision; }
    // Presentations shown since the controller was made; a new show() counts one.
    quint64 presentationCount() const { return m_presentationCount; }
    // The monotonic deadline of the auto-hide; none without one.
    std::optional<std::chrono::nanoseconds> autoHideDeadline() const { return m_autoHideDeadline; }
    // The panel size and base height the last render used.
    QSize renderedPanelSize() const { return m_renderedSize; }
    int renderedBasePanelHeight() const { return m_renderedBaseHeight; }
    int renderedLivePreviewHeight() const { return m_renderedLivePreviewHeight; }

    // Measures of a presentation: compact width from a measured title width, the live-preview
    // height, the base height and the whole panel size.
    static int compactWidth(double titleWidth, bool hasCancel);
    int livePreviewHeight(const Presentation& presentation) const;
    static int basePanelHeight(const Presentation& presentation);
    QSize panelSize(const Presentation& presentation, int livePreviewHeight) const;

signals:
    // The current presentation was shown, changed or hidden.
    void presentationChanged();

private:
    void render(const Presentation& presentation);
    // The toast of the presentation being replaced, while it has time left and the new one has
    // none of its own.
    std::optional<Toast> toastToCarry(const Presentation& next) const;
    // Puts `toast` on the current presentation until m_toastUntil.
    void carryToast(const std::optional<Toast>& toast, quint64 revision);
    // Takes the toast down at m_toastUntil, unless the presentation changed by then.
    void scheduleToastEnd(quint64 revision);
    void prepareAutoHideDeadline(std::optional<double> seconds, bool preservingExisting);
    void scheduleHide(quint64 revision);
    void dismissCurrentPresentation(DismissReason reason);
    void cancelTasks();
    HUDScheduler& scheduler() const;
    std::optional<QPoint> panelOrigin(const QSize& size);

    std::function<void()> m_willPresent;
    std::unique_ptr<StatusHUDPanelHost> m_host;
    HUDScheduler* m_scheduler = nullptr;
    std::shared_ptr<VenkalHUDScreenContext> m_placementContext;
    std::shared_ptr<VenkalHUDScreenContext> m_currentPlacementContext;
    std::shared_ptr<HUDDelayedTask> m_hideTask;
    std::shared_ptr<HUDDelayedTask> m_transitionTask;
    std::shared_ptr<HUDDelayedTask> m_toastTask;
    // Until when the shown toast stays (scheduler time).
    std::optional<std::chrono::nanoseconds> m_toastUntil;
    std::optional<Presentation> m_current;
    quint64 m_revision = 0;
    // The revision whose result waits behind the full bar; 0 when none does.
    quint64 m_bridgedRevision = 0;
    quint64 m_presentationCount = 0;
    std::optional<std::chrono::nanoseconds> m_autoHideDeadline;
    StatusHUDRecordingLevel m_recordingLevel;
    std::unique_ptr<StatusHUDLivePreview> m_livePreview;
    QSize m_renderedSize;
    int m_renderedBaseHeight = 0;
    int m_renderedLivePreviewHeight = 0;
};

} // namespace venkal
