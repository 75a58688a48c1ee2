#pragma once

#include "app/localization/interface_language.h"

#include <QDialog>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <optional>

namespace venkal {

class VenkalChoiceDialogWidget;
class VenkalSheetFrameWidget;
class VenkalThemedSheetWidget;

// A sheet of the main window: a window of its own, modal to the window it is shown over, that
// frames its content in the sheet frame on the sheet background of the appearance and follows
// the appearance while shown. Escape and the window manager's close end it as the content's own
// close does. GUI thread.
class VenkalSheetWindow : public QDialog {
    Q_OBJECT
public:
    // `content` is owned by the sheet; `finished` runs once, when the sheet goes, whatever
    // closed it. The frame is measured against `window`'s size unless `windowSize` is given.
    VenkalSheetWindow(QWidget* window, QWidget* content, qreal idealWidth, qreal minimumHeight,
        std::optional<qreal> idealHeight, std::function<void()> finished,
        std::optional<QSizeF> windowSize = std::nullopt);
    ~VenkalSheetWindow() override;

    QWidget* content() const { return m_content; }
    VenkalThemedSheetWidget* themed() const { return m_themed; }
    // Closes the sheet on the next turn, so the button that asked returns first.
    void closeLater();

    // Shown, the sheet makes none of its push buttons its default: a dialog takes the first one
    // for that and keeps it drawn as the default, which reads as the keyboard focus wherever the
    // focus is. Return presses the focused control, as everywhere in the program.
    void setVisible(bool visible) override;

    // A content that holds the person's draft: while `changed` says a close would drop it, the
    // person's closes (Escape, the chrome's close, the window manager's) ask "Save changes?"
    // first. Save runs `save`, which closes the sheet itself once the draft is kept (and leaves
    // it open, saying why, when it is refused); Discard closes; Cancel keeps the sheet and gives
    // the keyboard back where it was. The program's own closes never ask.
    // A content that words the question in its own terms presents it through `ask` (and hands
    // it back, or null while it holds the close back for a question of its own); the roads to it
    // stay the sheet's.
    struct UnsavedDraft {
        std::function<bool()> changed;
        std::function<void()> save;
        std::function<InterfaceLanguage()> language;
        std::function<VenkalChoiceDialogWidget*()> ask;
    };
    void askBeforeDroppingDraft(UnsavedDraft draft);
    // The person asked to close: at once, or after the question when the draft changed.
    void requestClose();
    // The question shown before a changed draft goes; null while none is.
    VenkalChoiceDialogWidget* unsavedDraftQuestion() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void finish();
    bool dropsChangedDraft() const;
    void askAboutDraft();

    QWidget* m_content;
    VenkalThemedSheetWidget* m_themed = nullptr;
    VenkalSheetFrameWidget* m_frame = nullptr;
    std::function<void()> m_finished;
    bool m_done = false;
    bool m_closing = false;
    UnsavedDraft m_draft;
    QPointer<VenkalChoiceDialogWidget> m_unsavedQuestion;
};

} // namespace venkal
