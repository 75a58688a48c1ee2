#include "learning/views/dictionary_sheet_window.h"

#include "app/design/controls/venkal_sheet_frame_widget.h"
#include "app/design/theme/venkal_themed_sheet_widget.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/tarvo_palette.h"

#include <QBoxLayout>
#include <QCloseEvent>

namespace venkal {

DictionarySheetWindow::DictionarySheetWindow(TarvoRootViewModel& root, QWidget* window, QWidget* content,
    qreal idealWidth, qreal minimumHeight, std::function<void()> finished)
    : QDialog(window)
    , m_root(&root)
    , m_content(content)
    , m_finished(std::move(finished))
{
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    m_themed = new VenkalThemedSheetWidget(TarvoPalette::shared().mode(), content, [this] { close(); });
    auto* frame = new VenkalSheetFrameWidget(m_themed, idealWidth, minimumHeight);
    frame->setWindowSize(root.sheetWindowSize());
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(frame);
    resize(frame->sizeHint().expandedTo(frame->minimumSizeHint()));
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, m_themed,
        [themed = m_themed] { themed->setMode(TarvoPalette::shared().mode()); });
    connect(this, &QDialog::finished, this, [this] { finish(); });
}

DictionarySheetWindow::~DictionarySheetWindow()
{
    finish();
}

void DictionarySheetWindow::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    if (event->isAccepted())
        finish();
}

void DictionarySheetWindow::finish()
{
    if (m_done)
        return;
    m_done = true;
    if (m_finished)
        m_finished();
}

} // namespace venkal
