#pragma once

#include "voice-command-panel/voice_command_preview_panel_model.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace venkal {

class VoiceCommandContentCopyButton;
class VoiceCommandOriginalInputView;
class VoiceCommandPreviewHeaderTitle;
class VoiceCommandRequestRowView;
class VozudiRidiCreateButton;

// The result of a run shown on its own, without the preview it came from: top to bottom, 16
// inside its edges and 12 apart, the header (the title and Done's close button), the scrolled
// list (one 52 high line per receipt whose outcome has no card, a read-only card per retained
// outcome with its receipt's status, a box per part of the request not created, the request's own
// words), and, unless the run goes or ended cleanly, the footer: the copy of everything and Done,
// or Done and Open draft once a draft waits in the mail program. An open that failed shows its
// alert over the panel until its Done. Escape closes the alert first, else the result. The
// height is the result rule of the panel's measures; a change of it, or of whether everything
// was created, is told as the receipts move. Lines and cards are kept across changes (the
// keyboard stays in them). Backend and user words are plain text.
class VoiceCommandEffectResultPanel final : public QWidget {
    Q_OBJECT
public:
    explicit VoiceCommandEffectResultPanel(VoiceCommandPreviewPanelModel* model, QWidget* parent = nullptr);
    ~VoiceCommandEffectResultPanel() override;

    VoiceCommandPreviewPanelModel* model() const { return m_model.data(); }
    // The height for what it shows, within the host's cap (560 unless the screen gives less).
    int panelHeight() const;
    void setMaximumPanelHeight(int height);
    bool showsFooter() const;
    bool allCreated() const;
    bool showsMailFailureAlert() const;
    // Closes the alert, else finishes the result. True when it did something.
    bool escape();
    // The keyboard to the footer's primary button, else to the panel.
    void focusPrimaryAction();

signals:
    void preferredHeightChanged(int height);
    void completionStateChanged(bool allCreated);
    // The header was dragged: the window's frame belongs at this origin (screen coordinates).
    void windowMoveRequested(QPoint origin);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ReceiptContent;
    struct CardView;

    void refresh();
    void refreshList();
    void refreshFooter();
    void refreshAlert();
    void placeFooterButtons();
    void layOutScroll();

    QPointer<VoiceCommandPreviewPanelModel> m_model;
    int m_maximumHeight;
    VoiceCommandPreviewHeaderTitle* m_title = nullptr;
    QAbstractButton* m_close = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
    // By effect key; by outcome id; by attention id.
    std::map<QString, ReceiptContent*> m_lines;
    std::map<QString, std::unique_ptr<CardView>> m_cards;
    std::map<QString, VoiceCommandRequestRowView*> m_requests;
    VoiceCommandOriginalInputView* m_originalInput = nullptr;
    QWidget* m_footer = nullptr;
    VoiceCommandContentCopyButton* m_copyAll = nullptr;
    QPushButton* m_mailDone = nullptr;
    // The create-style buttons are the panel's own children over their footer slots, so their
    // focus rings are not cut off by the 36 high row.
    QWidget* m_openMailSlot = nullptr;
    QWidget* m_doneSlot = nullptr;
    VozudiRidiCreateButton* m_openMail = nullptr;
    VozudiRidiCreateButton* m_done = nullptr;
    QWidget* m_alert = nullptr;
    QLabel* m_alertTitle = nullptr;
    QLabel* m_alertReason = nullptr;
    QPushButton* m_alertDone = nullptr;
    // What was told last; none before the first change (the host sizes the first display).
    int m_toldHeight = -1;
    bool m_toldCompletion = false;
    bool m_shownOnce = false;
};

} // namespace venkal
