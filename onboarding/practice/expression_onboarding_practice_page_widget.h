#pragma once

#include "onboarding/practice/expression_onboarding_practice_page_model.h"

#include <QElapsedTimer>
#include <QWidget>

class QAbstractButton;
class QTimer;

namespace venkal {

class ExpressionOnboardingTextEditorWidget;
class ExpressionOnboardingWidePrimaryButton;
class TrackedTextLabel;
class VenkalOnboardingWorkflowShowcaseWidget;

// The voice-input page: the mode control, the rail of one dictation, the panel with the
// sentence, the expected shortcut and the result editor the pipeline writes into, the status
// line, the access blocker, the failure actions and Continue. Redrawn in place from the sheet.
class ExpressionOnboardingPracticePageWidget : public QWidget {
    Q_OBJECT
public:
    ExpressionOnboardingPracticePageWidget(ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language, QWidget* parent = nullptr);
    void refresh();

    const ExpressionOnboardingPracticePageModel& shown() const { return m_shown; }
    QAbstractButton* modeButton(ExpressionOnboardingSheetModel::InputFlowMode mode) const;
    ExpressionOnboardingTextEditorWidget* editor() const { return m_editor; }
    TrackedTextLabel* statusLine() const { return m_status; }
    QAbstractButton* copyButton() const { return m_copy; }
    QAbstractButton* retryButton() const { return m_retry; }
    QAbstractButton* blockerRetryButton() const { return m_blockerRetry; }
    ExpressionOnboardingWidePrimaryButton* continueButton() const { return m_continue; }

    // The shortcut pulse's phase now shown, 0 to 1.
    qreal pulsePhase() const { return m_pulsePhase; }
    bool pulseFramesRunning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void advancePulse();
    void runPulseFramesWhileSomethingMoves();

    ExpressionOnboardingSheetModel& m_sheet;
    InterfaceLanguage m_language;
    ExpressionOnboardingPracticePageModel m_shown;
    QTimer* m_pulseFrames = nullptr;
    QElapsedTimer m_pulseClock;
    qreal m_pulsePhase = 0;
    bool m_nudging = false;
    QList<QAbstractButton*> m_modes;
    QWidget* m_rail = nullptr;
    QWidget* m_panel = nullptr;
    TrackedTextLabel* m_sourceTitle = nullptr;
    TrackedTextLabel* m_sourceBody = nullptr;
    TrackedTextLabel* m_sourceFootnote = nullptr;
    QWidget* m_capsule = nullptr;
    TrackedTextLabel* m_instruction = nullptr;
    TrackedTextLabel* m_resultTitle = nullptr;
    TrackedTextLabel* m_placeholder = nullptr;
    TrackedTextLabel* m_resultFootnote = nullptr;
    ExpressionOnboardingTextEditorWidget* m_editor = nullptr;
    TrackedTextLabel* m_status = nullptr;
    QWidget* m_blocker = nullptr;
    TrackedTextLabel* m_blockerText = nullptr;
    QAbstractButton* m_blockerRetry = nullptr;
    QWidget* m_actions = nullptr;
    QAbstractButton* m_copy = nullptr;
    QAbstractButton* m_retry = nullptr;
    ExpressionOnboardingWidePrimaryButton* m_continue = nullptr;
};

// The voice-workflow page: its title and subtitle, the showcase whose card moves on every
// 1.35 s while the page shows, Continue and the skip.
class ExpressionOnboardingVoiceWorkflowPageWidget : public QWidget {
    Q_OBJECT
public:
    ExpressionOnboardingVoiceWorkflowPageWidget(ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language, QWidget* parent = nullptr);
    static QString title(InterfaceLanguage language);
    static QString subtitle(InterfaceLanguage language);
    static QString skipTitle(InterfaceLanguage language);
    // The primary button: connect while apps remain (never in a preview), else Continue.
    static QString primaryTitle(const ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language);
    static QString appleConnectionSymbol(OnboardingAppleApps::ConnectionState state);
    static QString appleConnectionStatus(OnboardingAppleApps::ConnectionState state, InterfaceLanguage language);
    void refresh();
    QList<QWidget*> appEntries() const { return m_apps; }
    VenkalOnboardingWorkflowShowcaseWidget* showcase() const { return m_showcase; }
    ExpressionOnboardingWidePrimaryButton* continueButton() const { return m_continue; }
    QAbstractButton* skipButton() const { return m_skip; }

private:
    ExpressionOnboardingSheetModel& m_sheet;
    InterfaceLanguage m_language;
    QList<QWidget*> m_apps;
    VenkalOnboardingWorkflowShowcaseWidget* m_showcase = nullptr;
    ExpressionOnboardingWidePrimaryButton* m_continue = nullptr;
    QAbstractButton* m_skip = nullptr;
};

} // namespace venkal
