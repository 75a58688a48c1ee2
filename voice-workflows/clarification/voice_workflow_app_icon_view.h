#pragma once

#include <QWidget>

namespace venkal {

class VoiceWorkflowAppIconViewModel;

// A destination's icon, centred in the widget's frame: the picture filling a rounded square
// (its aspect ratio kept, the overflow clipped), or the placeholder letter on the palette's
// strong neutral fill; a faint white outline over both. The caller sets the frame.
class VoiceWorkflowAppIconView : public QWidget {
    Q_OBJECT
public:
    // The model is the caller's and must outlive the view.
    explicit VoiceWorkflowAppIconView(VoiceWorkflowAppIconViewModel& model, QWidget* parent = nullptr);

    QSize sizeHint() const override { return { 28, 28 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VoiceWorkflowAppIconViewModel& m_model;
};

} // namespace venkal
