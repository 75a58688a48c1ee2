#include "app/design/theme/venkal_themed_sheet_widget.h"

#include "app/design/theme/venkal_theme_background_widget.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/surfaces/scheme_palette.h"

#include <QKeyEvent>
#include <QPainter>

namespace venkal {

VenkalThemedSheetWidget::VenkalThemedSheetWidget(
    TarvoAppearanceMode mode, QWidget* content, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_content(content)
    , m_dismiss(std::move(dismiss))
{
    // The chrome shows nothing to act on: no Tab stop. Escape reaches it from whatever control
    // inside has the focus, as key presses go up to their parents.
    setFocusPolicy(Qt::NoFocus);
    if (m_content)
        m_content->setParent(this);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, [this] {
        applyColourScheme();
        update();
    });
    applyColourScheme();
}

void VenkalThemedSheetWidget::setMode(TarvoAppearanceMode mode)
{
    m_mode = mode;
    applyColourScheme();
    update();
}

QSize VenkalThemedSheetWidget::sizeHint() const
{
    return m_content ? m_content->sizeHint() : QWidget::sizeHint();
}

QSize VenkalThemedSheetWidget::minimumSizeHint() const
{
    return m_content ? m_content->minimumSizeHint() : QWidget::minimumSizeHint();
}

bool VenkalThemedSheetWidget::hasHeightForWidth() const
{
    return m_content ? m_content->hasHeightForWidth() : QWidget::hasHeightForWidth();
}

int VenkalThemedSheetWidget::heightForWidth(int width) const
{
    return m_content ? m_content->heightForWidth(width) : QWidget::heightForWidth(width);
}

void VenkalThemedSheetWidget::applyColourScheme()
{
    // The scheme gives the plain widgets of the content their text and base colours.
    const bool dark = preferredColourScheme() == VenkalColourScheme::dark;
    QPalette scheme = palette();
    scheme_palette::setTextAndField(
        scheme, dark ? QColor(Qt::white) : QColor(0x1B, 0x1B, 0x1B), dark ? QColor(0x19, 0x19, 0x19) : QColor(Qt::white));
    setPalette(scheme);
}

void VenkalThemedSheetWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Opaque, as a page's background is: the creative fill is see-through, and the platform's
    // grey under it left the sheet's words too faint.
    VenkalThemeBackgroundWidget::paintGround(painter, rect(),
        VenkalThemeBackgroundFill::resolve(m_mode, VenkalThemeBackgroundStyle::contentFill, false));
}

void VenkalThemedSheetWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
}

void VenkalThemedSheetWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (m_dismiss)
            m_dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace venkal

#include "moc_venkal_themed_sheet_widget.cpp"
