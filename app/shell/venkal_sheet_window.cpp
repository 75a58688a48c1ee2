#include "app/shell/venkal_sheet_window.h"

#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "app/design/controls/chrome/venkal_sheet_frame_widget.h"
#include "app/design/theme/venkal_themed_sheet_widget.h"
#include "app/shell/changed_draft_question.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace venkal {

VenkalSheetWindow::VenkalSheetWindow(QWidget* window, QWidget* content, qreal idealWidth, qreal minimumHeight,
    std::optional<qreal> idealHeight, std::function<void()> finished, std::optional<QSizeF> windowSize)
    : QDialog(window)
    , m_content(content)
    , m_finished(std::move(finished))
{
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    m_themed = new VenkalThemedSheetWidget(TarvoPalette::shared().mode(), content, [this] { requestClose(); });
    m_frame = new VenkalSheetFrameWidget(m_themed, idealWidth, minimumHeight, idealHeight);
    if (!windowSize && window)
        windowSize = QSizeF(window->window()->size());
    m_frame->setWindowSize(windowSize);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_frame);
    resize(m_frame->sizeHint().expandedTo(m_frame->minimumSizeHint()));
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, m_themed,
        [themed = m_themed] { themed->setMode(TarvoPalette::shared().mode()); });
    connect(this, &QDialog::finished, this, [this] { finish(); });
}

VenkalSheetWindow::~VenkalSheetWindow()
{
    finish();
}

void VenkalSheetWindow::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        for (QPushButton* button : findChildren<QPushButton*>()) {
            button->setAutoDefault(false);
            KeyboardFocus::enable(*button, button->focusPolicy());
        }
        // The content's own choice is seen before the window is shown (which may hand the focus
        // out); the first control is given it after, as showing tells the control the window
        // has from the keyboard (as by Tab) whatever way it came.
        QWidget* chosen = focusWidget();
        const bool contentChose = chosen && chosen != this;
        QDialog::setVisible(visible);
        if (!contentChose)
            KeyboardFocus::giveFirstControlFocus(*this);
        return;
    }
    QDialog::setVisible(visible);
}

void VenkalSheetWindow::closeLater()
{
    QTimer::singleShot(0, this, [self = QPointer<VenkalSheetWindow>(this)] {
        if (self)
            self->close();
    });
}

void VenkalSheetWindow::askBeforeDroppingDraft(UnsavedDraft draft)
{
    m_draft = std::move(draft);
}

VenkalChoiceDialogWidget* VenkalSheetWindow::unsavedDraftQuestion() const
{
    return m_unsavedQuestion;
}

bool VenkalSheetWindow::dropsChangedDraft() const
{
    return m_draft.changed && m_draft.changed();
}

void VenkalSheetWindow::requestClose()
{
    if (dropsChangedDraft())
        askAboutDraft();
    else
        close();
}

void VenkalSheetWindow::reject()
{
    // Escape that no control of the content took reaches the dialog itself.
    if (!m_closing && dropsChangedDraft())
        askAboutDraft();
    else
        QDialog::reject();
}

void VenkalSheetWindow::askAboutDraft()
{
    if (m_unsavedQuestion && m_unsavedQuestion->isVisible())
        return;
    if (m_draft.ask) {
        m_unsavedQuestion = m_draft.ask();
        return;
    }
    const VenkalCopy copy(m_draft.language ? m_draft.language() : InterfaceLanguage {});
    // Kept, the sheet gives the keyboard back to the change the person was making.
    QWidget* focused = focusWidget();
    const QPointer<QWidget> working = focused && m_content->isAncestorOf(focused) ? focused : nullptr;
    QPointer<VenkalSheetWindow> self(this);
    ChangedDraftQuestion question;
    question.title = copy.text(QStringLiteral("保存更改？"), QStringLiteral("Save changes?"));
    question.saveTitle = copy.text(QStringLiteral("保存"), QStringLiteral("Save"));
    question.discardTitle = copy.text(QStringLiteral("放弃更改"), QStringLiteral("Discard"));
    question.cancelTitle = copy.text(QStringLiteral("取消"), QStringLiteral("Cancel"));
    question.namePrefix = QStringLiteral("sheet-unsaved");
    question.save = [self] {
        if (self && self->m_draft.save)
            self->m_draft.save();
    };
    question.discard = [self] {
        if (self)
            self->close();
    };
    if (m_unsavedQuestion)
        m_unsavedQuestion->deleteLater();
    m_unsavedQuestion = question.present(*this, *this, working);
}

void VenkalSheetWindow::closeEvent(QCloseEvent* event)
{
    // The window manager's close (Alt+F4, the title bar) is the person's, and the only close
    // Qt marks spontaneous: the program's own (Discard, a saved draft, a sheet the root view
    // replaces) goes at once.
    if (event->spontaneous() && dropsChangedDraft()) {
        event->ignore();
        askAboutDraft();
        return;
    }
    // The dialog's close rejects it: that reject is this close's, never a second question.
    m_closing = true;
    QDialog::closeEvent(event);
    m_closing = false;
    if (event->isAccepted())
        finish();
}

void VenkalSheetWindow::finish()
{
    if (m_done)
        return;
    m_done = true;
    if (m_finished)
        m_finished();
}

} // namespace venkal

#include "moc_venkal_sheet_window.cpp"
