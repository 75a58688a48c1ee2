#pragma once

#include "platform/system/tasks/cancellation_token.h"
#include "voice-command-flow/voice_command_preview_hud_controller.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>

namespace venkal {

class KeptHUDPanel;
class RecordingClock;
class ScreenEnvironment;
class VenkalHUDPresentationArbiter;
class VenkalHUDScreenContext;
class VoiceCommandEffectResultPanel;
class VoiceCommandEffectResultStore;
class VoiceCommandHUDExecution;
class VoiceCommandPreviewPanelModel;
class VoiceCommandPreviewPanelWidget;

// The voice-command panel of one owner: each show() is a new presentation over a new model and
// a new execution, and the one before it is retired, so its callbacks and results go nowhere.
// After a confirmation the result shows in the same panel; a result of a run the panel did not
// preview shows on its own. A result whose every item was created closes itself after the
// success lifetime, counting the seconds down on the execution. One HUD at a time through the
// arbiter; placed 80 px above the bottom of the HUD screen's free area, centred on the screen,
// 16 px inside the free area at least; it takes the keyboard whenever it shows or comes back,
// and the window manager hands it back when the panel goes. Without a window (tests, a build
// without panels) the models alone run. GUI thread only.
class VoiceCommandPreviewPanelController final : public QObject, public VoiceCommandPreviewHUDController {
    Q_OBJECT
public:
    static constexpr const char* windowRole = "venkal-voice-command-preview-hud";

    struct Dependencies {
        bool showsWindow = false;
        // The desktop's screens when null.
        ScreenEnvironment* screens = nullptr;
        // The application's arbiter when null.
        VenkalHUDPresentationArbiter* arbiter = nullptr;
        // The countdown's time; the system clock when null.
        std::shared_ptr<RecordingClock> clock;
        std::chrono::nanoseconds resultSuccessLifetime = std::chrono::seconds(2);
    };

    explicit VoiceCommandPreviewPanelController(bool showsWindow, QObject* parent = nullptr);
    explicit VoiceCommandPreviewPanelController(Dependencies dependencies, QObject* parent = nullptr);
    ~VoiceCommandPreviewPanelController() override;

    void show(std::shared_ptr<VoiceCommandPreviewStore> store, InterfaceLanguage language,
        QMap<QString, QString> targetLabels, PreviewCallbacks callbacks) override;
    bool showResult(const VoiceCommandConfirmedPlan& plan, const VoiceCommandEffectResult& result,
        InterfaceLanguage language, ResultContent content, ResultHandlers handlers) override;
    void applyResult(const VoiceCommandEffectResult& result, const VoiceCommandConfirmedPlan& plan) override;
    // Closes the panel and forgets its presentation; a run it showed is retired and stopped last.
    void dismiss() override;
    void reopenRun(const QString& runID) override;
    void suspendForConnectionAuthorization(const VozudiRidiConnectionRecoveryRequest& request) override;
    void yieldConnectionToSettings() override;
    void resumeAfterConnectionRecovery(const VozudiRidiConnectionRecoveryRequest& request) override;
    void setOnYield(std::function<void()> onYield) override { m_onYield = std::move(onYield); }
    void setWriteFailureReason(
        const VoiceCommandConfirmedPlan& plan, const QString& outcomeID, const std::optional<QString>& reason) override;
    // The application lifted for an offered recovery: the panel, while it shows a preview, in
    // front and holding the keyboard, so that its connect view takes input.
    void activate();
    // The connect view of an offered recovery, shown under the rows of the preview on screen
    // (deleted when there is none); none removes it.
    void showConnectionContent(QWidget* content) override;
    // The recovery the panel stepped aside for; none while it is in front.
    const std::optional<QUuid>& suspendedRecoveryID() const { return m_suspendedRecoveryID; }

    // The presentation shown now; null after dismiss().
    VoiceCommandPreviewPanelModel* model() const;
    VoiceCommandPreviewPanelWidget* view() const;
    // The full result panel of a result shown on its own; null while the panel shows a preview.
    VoiceCommandEffectResultPanel* resultPanel() const;
    QWidget* window() const;
    bool isVisible() const;
    VoiceCommandHUDExecution& execution() const { return *m_execution; }
    VoiceCommandEffectResultStore* resultStore() const { return m_resultStore.get(); }
    // The result is shown in the panel of its preview, not on its own.
    bool showsResultInline() const { return m_continuousResult; }
    std::shared_ptr<VenkalHUDScreenContext> placementContext() const override { return m_placementContext; }
    // The panel's height for its content now, within the screen's maximum.
    int panelHeight() const { return m_panelHeight; }

signals:
    void presentationChanged();

private:
    int maximumHeight() const;
    int resultHeight(const QList<VoiceCommandEffectReceipt>& receipts, const VoiceCommandConfirmedPlan& plan) const;
    int standaloneHeight(const QList<VoiceCommandEffectReceipt>& receipts, const VoiceCommandConfirmedPlan& plan) const;
    bool isComplete(const QList<VoiceCommandEffectReceipt>& receipts, const VoiceCommandConfirmedPlan& plan) const;
    void updateResultAutoDismiss(bool isComplete);
    static QCoro::Task<void> countDown(QPointer<VoiceCommandPreviewPanelController> self, std::shared_ptr<RecordingClock> clock,
        std::chrono::nanoseconds lifetime, CancellationToken cancellation);
    void renewExecution();
    void stopCountdown();
    void attachModel(VoiceCommandPreviewPanelModel* model);
    void present();
    void presentResultPanel();
    // What the window shows now: the preview's view or the full result panel.
    QWidget* shownContent() const;
    void place();
    // The user dragged the panel by its header to `origin`; it is held inside the screen.
    void moveByDrag(QPoint origin);
    void resizePanel(int height);
    void hideForArbiter();

    Dependencies m_dependencies;
    std::shared_ptr<VenkalHUDScreenContext> m_placementContext;
    std::unique_ptr<KeptHUDPanel> m_panel;
    QPointer<VoiceCommandPreviewPanelModel> m_model;
    // A child of the controller; a replaced one goes in a later turn, as a view may be inside it.
    VoiceCommandHUDExecution* m_execution = nullptr;
    std::shared_ptr<VoiceCommandEffectResultStore> m_resultStore;
    std::optional<VoiceCommandConfirmedPlan> m_resultPlan;
    QList<VoiceCommandPreviewOutcome> m_resultNotCreatedOutcomes;
    QList<VoiceCommandPreviewAttentionItem> m_resultNotCreatedAttentionItems;
    QSet<QString> m_retiredExecutionRunIDs;
    std::function<void()> m_onResultStop;
    std::function<void()> m_onYield;
    bool m_continuousResult = false;
    bool m_resultIsAutoDismissible = false;
    std::optional<CancellationToken> m_countdown;
    int m_panelHeight = 176;
    // Where the user dragged the panel; none while it sits where it is placed.
    std::optional<QPoint> m_draggedOrigin;
    std::optional<QUuid> m_previewSession;
    std::optional<QUuid> m_suspendedRecoveryID;
    std::optional<VozudiRidiConnectionRecoveryRequest> m_yieldedRecovery;
};

} // namespace venkal
