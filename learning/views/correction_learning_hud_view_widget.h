#pragma once

#include "app/design/hud/hud_panel_window.h"
#include "learning/views/correction_learning_hud_view_model.h"

#include <QWidget>

namespace venkal {

// The correction-learning card for one presentation, drawn on the HUD surface: the consent
// question, a candidate, or one of the two notices. Every text is plain. Buttons never take
// the keyboard focus, and run their action one event-loop turn after the click, so an action
// that replaces or hides the card never deletes the button under its own click. Children carry
// the names "title", "detail", "stage", "destination", "phrases", "observed", "preferred",
// "candidate-detail", "additional-pending", "line", "turn-on", "not-now", "turn-off",
// "dont-suggest", "remember" and "undo".
class CorrectionLearningHUDViewWidget : public QWidget, public HUDPanelShape {
    Q_OBJECT
public:
    explicit CorrectionLearningHUDViewWidget(CorrectionLearningHUDViewModel model, QWidget* parent = nullptr);

    const CorrectionLearningHUDViewModel& model() const { return m_model; }
    QPainterPath paintedShape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildConsent(QWidget* content);
    void buildCandidate(QWidget* content);
    void buildNotice(QWidget* content, bool promoted);

    CorrectionLearningHUDViewModel m_model;
};

} // namespace venkal
