#include "app/design/theme/venkal_appearance_tracking.h"

#include "app/shell/tarvo_palette.h"

namespace venkal {

VenkalAppearanceTracking::VenkalAppearanceTracking(std::function<QWidget*(QWidget*)> build, QWidget* parent)
    : QWidget(parent)
    , m_build(std::move(build))
{
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, [this] {
        ++m_generation;
        rebuild();
    });
    rebuild();
}

void VenkalAppearanceTracking::rebuild()
{
    QWidget* previous = m_content;
    m_content = m_build ? m_build(this) : nullptr;
    if (m_content) {
        m_content->setParent(this);
        m_content->setGeometry(rect());
        m_content->show();
    }
    // The change may come from a control inside the old content (an appearance picker): it
    // goes once that control's own handling is over.
    if (previous) {
        previous->hide();
        previous->deleteLater();
    }
    emit rebuilt(m_generation);
}

void VenkalAppearanceTracking::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
}

}  // namespace venkal

#include "moc_venkal_appearance_tracking.cpp"
