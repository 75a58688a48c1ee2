#pragma once

#include "onboarding/setup/expression_onboarding_sheet_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

// The voice-input page of the setup sheet as plain rules: its texts in the eight languages,
// the mode control, the progress rail of one dictation, the status line, the failure actions
// and the access blocker, all read from the sheet's practice state.
struct ExpressionOnboardingPracticePageModel {
    using Step = ExpressionOnboardingSheetModel::Step;
    using Mode = ExpressionOnboardingSheetModel::InputFlowMode;
    enum class Accent { textPrimary, textSecondary };

    struct RailItem {
        int id = 0;
        QString title;
        QString systemName;
    };
    struct Status {
        QString text;
        Accent accent = Accent::textPrimary;
        bool operator==(const Status&) const = default;
    };
    struct FailureActions {
        // "Copy result" for a write-back failure, then the retry.
        bool showsCopy = false;
        QString copyTitle;
        QString retryTitle;
    };

    static ExpressionOnboardingPracticePageModel of(const ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language);

    static QString title(InterfaceLanguage language);
    static QString modeTitle(Mode mode, InterfaceLanguage language);
    static QList<RailItem> railItems(Step practice, InterfaceLanguage language);
    static int railActiveIndex(const ExpressionOnboardingSheetModel& sheet, Step practice);
    static int railCompletedCount(const ExpressionOnboardingSheetModel& sheet, Step practice);
    // The rail's first phase and the capsule pulse: not while blocked or completed, then by state.
    static bool shouldPulseShortcutPrompt(const ExpressionOnboardingSheetModel& sheet, Step practice);
    // The shortcut's key names joined with " + ", or "Not set".
    static QString shortcutLabel(const Hotkey& hotkey, InterfaceLanguage language);
    static std::optional<Status> statusMessage(const ExpressionOnboardingSheetModel& sheet, Step practice, InterfaceLanguage language);
    static QString idleText(Step practice, InterfaceLanguage language);
    // The short instruction under the capsule, by the practice's state.
    static QString actionInstruction(const ExpressionOnboardingSheetModel& sheet, Step practice, InterfaceLanguage language);
    static QString placeholder(Step practice, InterfaceLanguage language);
    static QString continueTitle(const ExpressionOnboardingSheetModel& sheet, InterfaceLanguage language);

    // The sheet's endless shortcut pulse at a time since it came on screen: from 0 to 1 eased in
    // and out over 0.68 s, then back, for ever.
    static qreal shortcutPulsePhase(qint64 elapsedMs);
    // What the pulse does to the element that follows it: a scale about its centre and a lift
    // in points.
    struct PulseLook {
        qreal scale = 1.0;
        qreal lift = 0.0;
    };
    // The rail's pulsing item swings between 0.98 at rest and 1.08, 3 pt up; a still one stays 1.
    static PulseLook railItemPulse(qreal phase, bool pulses);
    // A key cap that moves with the pulse swings between 0.99 and 1.07, 3 pt up.
    static PulseLook keyCapPulse(qreal phase, bool animates);
    static constexpr qint64 shortcutPulseMs = 680;
    static std::optional<FailureActions> failureActions(const ExpressionOnboardingSheetModel& sheet, Step practice, InterfaceLanguage language);

    Step practice = Step::voiceDemo;
    QString pageTitle;
    QString sourceTitle;
    QString sourceBody;
    QString sourceFootnote;
    QString resultTitle;
    QString resultPlaceholder;
    QString resultFootnote;
    QString instruction;
    QList<RailItem> rail;
    int activeIndex = 0;
    int completedCount = 0;
    bool pulses = false;
    // The attempt stopped at the active phase (the server refused it, the write failed): the
    // rail shows that phase stopped, and says why, not as still under way.
    bool railStopped = false;
    std::optional<Status> status;
    QString idle;
    std::optional<QString> blocker;
    std::optional<FailureActions> actions;
    QString continueButton;
    bool continueEnabled = false;
    // Dimmed while the guest session is not ready.
    qreal panelOpacity = 1.0;

    static constexpr qreal maximumWidth = 900.0;
    static constexpr qreal panelHeight = 276.0;
    // The rail: a row of circles joined by a line, each with its title and a dot under it.
    static constexpr qreal railMaximumWidth = 680.0;
    static constexpr qreal railMinimumHeight = 60.0;
    static constexpr qreal railCircle = 34.0;
    // The line runs through the circles' middles, short of the outer halves of the end items.
    static constexpr qreal railLineInset = 58.0;
    // Room above the circles for the pulsing one's lift, and around them for its growth.
    static constexpr qreal railSwingRoom = 4.0;
    // The sentence's box and the result's, beside each other in the panel.
    static constexpr qreal boxHeight = 148.0;
    // The panel's middle column (the meter, the shortcut, the instruction) and the gaps either side.
    static constexpr qreal actionColumnWidth = 178.0;
    static constexpr qreal actionColumnHeight = 176.0;
    static constexpr qreal columnGap = 21.0;
    static constexpr qreal segmentWidth = 164.0;
    static constexpr qreal segmentHeight = 36.0;
};

} // namespace venkal
