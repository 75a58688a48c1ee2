#include "app/shell/venkal_sheet_window.h"

#include "app/design/controls/chrome/venkal_sheet_frame_widget.h"
#include "app/design/theme/venkal_themed_sheet_widget.h"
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
    m_themed = new VenkalThemedSheetWidget(TarvoPalette::shared().mode(), content, [this] { close(); });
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

void VenkalSheetWindow::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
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
