#pragma once

#include "ui-kit/animation/animated_value.h"
#include "voice-workflows/clarification/voice_workflow_candidate_hud_view_model.h"

#include <QPointer>
#include <QScrollArea>

namespace venkal {

class AnimationClock;
class HUDMotionTicker;

// The destination chooser's list in the status panel: one row per candidate (icon, title,
// subtitle, two lines of preview, badge), the highlighted row tinted and marked with a check, at
// most 250 px high with the scroll bar shown only when the rows are taller than that. Moving the
// highlight scrolls the row to the centre of the list (ease-out, 0.12 s, on the view kit's
// settable clock). Rows are named "voice-workflow-candidate-<index>" and carry their accessibility
// label. GUI thread.
class VoiceWorkflowCandidateHUDViewWidget final : public QScrollArea {
    Q_OBJECT
public:
    VoiceWorkflowCandidateHUDViewWidget(
        VoiceWorkflowCandidateHUDViewModel model, QWidget* parent = nullptr, const AnimationClock* clock = nullptr);
    ~VoiceWorkflowCandidateHUDViewWidget() override;

    // The status panel builds its view anew for every presentation: a list that follows one with
    // the same rows continues from where that one was scrolled and animates to the new highlight.
    static VoiceWorkflowCandidateHUDViewWidget* forStatusPanel(
        const QList<VoiceWorkflowCandidateHUDViewModel::Row>& rows, int selectedIndex, QWidget* parent);

    const VoiceWorkflowCandidateHUDViewModel& model() const { return m_model; }
    // Moves the highlight: the rows repaint at once, the list scrolls to centre the new row.
    void setSelectedIndex(int index);
    // Starts scrolled to `offset` (a list taking over from an earlier one).
    void startAt(int offset);
    // The list's height for its width: the rows' own, at most the model's maximum.
    int listHeight() const;
    int scrollOffset() const;
    bool isScrolling() const { return m_scroll.isAnimating(); }
    QWidget* row(int index) const;
    // Where row `index` lies in the scrolled content.
    QRect rowGeometry(int index) const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void scrollToCentre(int index);
    void applyScroll();
    // The rows' own height at the list's width, however tall.
    int contentHeight() const;
    void fitRowsToWidth();

    VoiceWorkflowCandidateHUDViewModel m_model;
    QWidget* m_content = nullptr;
    QList<QWidget*> m_rows;
    AnimatedValue m_scroll;
    HUDMotionTicker* m_ticker = nullptr;
};

} // namespace venkal
