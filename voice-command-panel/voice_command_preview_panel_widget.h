#pragma once

#include "voice-command-panel/preview/voice_command_preview_hud_layout.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <QUuid>

#include <functional>
#include <optional>
#include <memory>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace venkal {

class VoiceCommandAppMenu;
class VoiceCommandCastSourceEditor;
class VoiceCommandContentCopyButton;
class VoiceCommandOriginalInputView;
class VoiceCommandPreviewHeaderTitle;
class VoiceCommandPreviewPanelModel;
class VoiceCommandPreviewStatusLine;
class VoiceCommandRequestEditor;
class VoiceCommandRequestRowView;
class VozudiRidiCreateButton;
struct VoiceCommandPreviewOutcome;

// The voice-command panel's view, top to bottom 16 inside its edges and 12 apart: the header
// row (the counts), the outcome list in a scrolled area as high as the preview's measures allow
// (or, with no plan, the words saying so), the status line while there is something to say, and
// the footer (retry of the save, cancel, the create button). Each outcome's row holds its
// title, kind, destination, state and actions, and below them its field editors and its
// request correction when opened. Above them the scope summary and "Select ready items only";
// the parts of the request no outcome covers stand as boxed rows at their places among them. A change of the model updates what changed: a row whose
// outcome stays keeps its widgets (and the keyboard focus in them); only rows of outcomes that
// came or went are made or dropped. A card is made once the list shows its place or comes
// near it (a control the keyboard reaches is scrolled into view), and the last one at once,
// where Shift+Tab from the footer lands:
// until then a place as high as the card is estimated stands for it, so a long plan opens at
// once and scrolls over every item from the start. The panel's height is the measures' for the store, the
// execution and what this view shows open. Escape closes the innermost thing open (the request
// correction, then the field editors, then an offered connection recovery) before it cancels;
// Return binds nothing here (Space presses the focused button; in an editor Return commits it).
// Titles and destinations are the backend's and the user's words: plain text only.
class VoiceCommandPreviewPanelWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = VoiceCommandPreviewHUDLayout::panelWidth;

    explicit VoiceCommandPreviewPanelWidget(VoiceCommandPreviewPanelModel* model, QWidget* parent = nullptr);

    // How the panels' copy buttons write their text (the program's clipboard copy), set once at
    // start; without one a copy fails and says so.
    using CopyWriter = std::function<QCoro::Task<bool>(QString)>;
    static void setCopyWriter(CopyWriter writer);
    static const CopyWriter& copyWriter();
    ~VoiceCommandPreviewPanelWidget() override;

    VoiceCommandPreviewPanelModel* model() const;
    // The panel's height: the preview's measures of the store and what is open here.
    int contentHeight() const;
    // Escape: closes what is open, innermost first, else cancels. True when it did something.
    bool escape();
    // The keyboard to the confirm button, or to the view while it cannot be pressed.
    void focusPrimaryAction();
    // The connect view of an offered recovery under the rows, taken over (the one before it
    // removed at once and deleted once control returns to the event loop); none removes it. A
    // view removed while it held the keyboard hands it back to the connect button it came from,
    // or to the confirm button once that button is gone.
    void setConnectionContent(QWidget* content);
    QWidget* connectionContent() const { return m_connectionContent; }

signals:
    // The content's height changed.
    void contentResized();
    // The header was dragged: the window's frame belongs at this origin (screen coordinates).
    void windowMoveRequested(QPoint origin);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RowView;

    void refresh();
    // An outcome's row without its card: a place at the card's estimated height.
    std::unique_ptr<RowView> rowPlace(int estimatedHeight, const QString& outcomeID);
    // The card of a row whose place the list shows (or comes near), made once and then
    // kept while its outcome is listed.
    void makeCard(RowView& view);
    // Makes the cards of the places in and near the list's view; the first ones and the last
    // before the list is laid out.
    void makeCardsInView();
    // Hides from assistive technology the rows of the list wholly out of its view, and shows the
    // others to it again.
    void readRowsInView();
    // Notes where the list shows the control holding the keyboard, when it shows it, before a
    // change that may move it (cards made around it); holdKeyboardControl() scrolls the list by
    // as much as it moved, once the list is laid out again.
    void noteKeyboardControl();
    void holdKeyboardControl();
    // Makes these cards, then measures the list again.
    void makeCards(const std::vector<RowView*>& views);
    // The card's copy button, with the outcome's content; hidden without it or once confirmed.
    void applyCopy(RowView& view, const VoiceCommandPreviewOutcome* outcome);
    void applyRow(RowView& view);
    void makeEditorBoxes(RowView& view);
    void applyEditors(RowView& view);
    // The card's target row as `view.next` holds it.
    void applyTargetRow(RowView& view, bool shown);
    // The card's field rows as `view.next` holds them; made again only when the names change.
    void applyPartialDate(RowView& view, bool shown);
    void updateAppMenu();
    void placeAppMenu();
    void applyFieldRows(RowView& view, bool shown);
    void openEditors(RowView& view, bool open);
    // The list top to bottom: the scope summary, the ready-only button, the outcomes and the
    // parts of the request in the model's order, an offered connect view, the request's words.
    void placeRows();
    void refreshRequests(const QStringList& order);
    VoiceCommandRequestRowView* requestView(const QString& attentionID) const;
    void noteHeight(int before);
    void placeCreateButton();
    // What is open here that changes the panel's size, as the measures read it.
    void updateViewState();
    // The keyboard back from a withdrawn connect view: to its connect button while that is still
    // offered, else to the confirm button.
    void returnFocusFromConnection();

    QPointer<VoiceCommandPreviewPanelModel> m_model;
    QVBoxLayout* m_rows = nullptr;
    // In the order the model lists them.
    std::vector<std::unique_ptr<RowView>> m_rowViews;
    std::vector<QPointer<VoiceCommandRequestRowView>> m_requestViews;
    QStringList m_order;
    QWidget* m_summary = nullptr;
    QPushButton* m_readyOnly = nullptr;
    bool m_originalInputPlaced = false;
    QLabel* m_ready = nullptr;
    QLabel* m_attention = nullptr;
    VoiceCommandPreviewStatusLine* m_status = nullptr;
    QPushButton* m_cancel = nullptr;
    VozudiRidiCreateButton* m_confirm = nullptr;
    VoiceCommandContentCopyButton* m_copyAll = nullptr;
    VoiceCommandOriginalInputView* m_originalInput = nullptr;
    VoiceCommandPreviewHeaderTitle* m_title = nullptr;
    QAbstractButton* m_close = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_footer = nullptr;
    QWidget* m_createSlot = nullptr;
    QScrollArea* m_scroll = nullptr;
    struct KeptControl {
        QPointer<QWidget> control;
        int y = 0;
    };
    std::optional<KeptControl> m_keyboardKept;
    QWidget* m_list = nullptr;
    QLabel* m_noPlan = nullptr;
    // The rewriting of the request, in place of the list, the status line and the footer.
    VoiceCommandRequestEditor* m_requestEditor = nullptr;
    VoiceCommandCastSourceEditor* m_castEditor = nullptr;
    QPushButton* m_editSource = nullptr;
    QPushButton* m_footerMail = nullptr;
    // Why the footer's last open failed, above the footer.
    QLabel* m_footerMailFailure = nullptr;
    // The opens started before the footer's button appeared (a draft line's own failure is
    // said on that line).
    std::optional<int> m_footerMailAttemptsBefore;
    std::optional<QUuid> m_shownRequestScope;
    QPointer<QWidget> m_connectionContent;
    // The outcome whose connect button offered the shown connect view.
    QString m_connectionOutcomeID;
    int m_toldHeight = -1;
    // The open app menu of an outcome's header, over everything.
    QWidget* m_appMenuLayer = nullptr;
    QWidget* m_appMenuFrame = nullptr;
    VoiceCommandAppMenu* m_appMenu = nullptr;
    QString m_appMenuOutcomeID;
    int m_appMenuOptionCount = 0;
};

} // namespace venkal
