#pragma once

#include "voice-command-panel/preview/voice_command_preview_hud_layout.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace venkal {

class VoiceCommandPreviewPanelModel;

// The voice-command panel's view: the counts, one row per outcome (title, kind, destination,
// state and its actions, and below it the outcome's field editors and its request correction
// when opened), the status line and the cancel and confirm buttons. A change of the model
// updates what changed: a row whose outcome stays keeps its widgets (and the keyboard focus in
// them); only rows of outcomes that came or went are made or dropped. Return confirms, Escape
// cancels, Tab moves between the buttons; in an editor Return commits it and Escape closes it.
// Titles and destinations are the backend's and the user's words: plain text only.
class VoiceCommandPreviewPanelWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = VoiceCommandPreviewHUDLayout::panelWidth;

    explicit VoiceCommandPreviewPanelWidget(VoiceCommandPreviewPanelModel* model, QWidget* parent = nullptr);
    ~VoiceCommandPreviewPanelWidget() override;

    VoiceCommandPreviewPanelModel* model() const { return m_model; }
    // The height the content needs at `panelWidth`.
    int contentHeight() const;
    // The keyboard to the confirm button, or to the view while it cannot be pressed.
    void focusPrimaryAction();
    // The connect view of an offered recovery under the rows, taken over (the one before it
    // removed at once and deleted once control returns to the event loop); none removes it.
    void setConnectionContent(QWidget* content);
    QWidget* connectionContent() const { return m_connectionContent; }

signals:
    // The content's height changed.
    void contentResized();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct RowView;

    void refresh();
    RowView& rowView(const QString& outcomeID);
    void applyRow(RowView& view);
    void makeEditorBoxes(RowView& view);
    void applyEditors(RowView& view);
    void openEditors(RowView& view, bool open);
    void openCorrection(RowView& view, bool open);
    void submitCorrection(RowView& view);
    void placeRows();
    void noteHeight(int before);

    QPointer<VoiceCommandPreviewPanelModel> m_model;
    QVBoxLayout* m_rows = nullptr;
    // In the order the model lists them.
    std::vector<std::unique_ptr<RowView>> m_rowViews;
    QLabel* m_ready = nullptr;
    QLabel* m_attention = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_retrySave = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
    QPointer<QWidget> m_connectionContent;
};

} // namespace venkal
