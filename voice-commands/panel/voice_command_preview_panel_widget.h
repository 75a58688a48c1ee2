#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace venkal {

class VoiceCommandPreviewPanelModel;

// The voice-command panel's view: the counts, one row per outcome (title, kind, destination,
// state and its action), the status line and the cancel and confirm buttons. Built again from
// the model whenever it changes. Return confirms, Escape cancels, Tab moves between the
// buttons. Titles and destinations are the backend's and the user's words: plain text only.
class VoiceCommandPreviewPanelWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 420;

    explicit VoiceCommandPreviewPanelWidget(VoiceCommandPreviewPanelModel* model, QWidget* parent = nullptr);
    ~VoiceCommandPreviewPanelWidget() override;

    VoiceCommandPreviewPanelModel* model() const { return m_model; }
    // The height the content needs at `panelWidth`.
    int contentHeight() const;
    // The keyboard to the confirm button, or to the view while it cannot be pressed.
    void focusPrimaryAction();

signals:
    // The content's height changed.
    void contentResized();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    QPointer<VoiceCommandPreviewPanelModel> m_model;
    QVBoxLayout* m_rows = nullptr;
    QLabel* m_ready = nullptr;
    QLabel* m_attention = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_retrySave = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
};

} // namespace venkal
