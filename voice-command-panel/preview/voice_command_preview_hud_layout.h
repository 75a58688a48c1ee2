#pragma once

#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

namespace venkal {

enum class VoiceCommandOutcomeKind;
struct VoiceCommandPreviewOutcome;
struct VoiceCommandPreviewPlan;

// The geometry of the voice-command panel: how tall it is, how much of it its scrolled content
// sees and whether that content scrolls. The panel's height rules are pure functions of the
// screen and the content.
struct VoiceCommandPreviewHUDLayout {
    static constexpr int panelWidth = 632;
    // No panel is taller, whatever the screen.
    static constexpr int maximumPanelHeight = 560;

    double panelHeight = 0;
    double contentViewportHeight = 0;
    bool contentIsScrollable = false;

    bool operator==(const VoiceCommandPreviewHUDLayout&) const = default;

    // The tallest panel for a screen's free area: its height less 96, at most 560; on a screen
    // too low for 176 that way, 176 where 32 short of the height still holds it, else that.
    static int maximumHeight(const QRect& visibleFrame);
    // The result panel for `receiptCount` rows: 52 a row, 8 between rows, 76 around them and 48
    // for the footer; at least 176 with the footer, 128 without; at most `maximumHeight` and 560.
    static int resultHeight(int receiptCount, int maximumHeight, bool showsFooter);

    // The fields a card of `kind` is estimated by, in the editor's order (a draft counts its
    // addresses too).
    static QStringList countedFieldNames(VoiceCommandOutcomeKind kind);
    // How many of them the outcome has: in its fields, or missing or invalid in its validation.
    static int countingFieldCount(const VoiceCommandPreviewOutcome& outcome);
    // More than one place of the chosen app is offered.
    static bool hasMultipleTargets(const VoiceCommandPreviewOutcome& outcome);
    // The estimated height of the outcome's card: 56, and per row 34 with 8 between and 10 more;
    // a row for a target choice (or the mail account) and one for an open date; then the status
    // line it reserves.
    static int outcomeHeight(const VoiceCommandPreviewOutcome& outcome, bool showsTransientStatus, bool reservesStatus);
    // The estimated height of the plan's list: 52 for each attention item, each card, 8 between;
    // 52 for an empty list.
    // Where an open app menu of `optionCount` rows is drawn in a panel of `container` size, by
    // its trigger `anchor` (in the panel's coordinates): at most 280 wide and its rows' height,
    // right-aligned with the trigger, under it when it fits above the footer, else over it.
    static QRect appMenuFrame(const QSize& container, const QRect& anchor, int optionCount);
    static int contentHeight(const VoiceCommandPreviewPlan& plan, const QSet<QString>& transientStatusOutcomeIDs,
        bool reservesOutcomeStatus);
};

} // namespace venkal
