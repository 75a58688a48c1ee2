#include "onboarding/chrome/onboarding_sheet_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace venkal {

namespace {

QWidget* ownerOf(const QWidget& sheet)
{
    return sheet.parentWidget() ? sheet.parentWidget()->window() : nullptr;
}

std::optional<QMargins> framedBy(const QWidget* window)
{
    if (!window || !window->windowHandle() || !window->isVisible())
        return std::nullopt;
    const QMargins frame = window->windowHandle()->frameMargins();
    return frame.isNull() ? std::nullopt : std::optional(frame);
}

} // namespace

OnboardingSheetPlacement::Placed OnboardingSheetPlacement::place(
    QSize preferred, QMargins frame, QRect free, std::optional<QRect> ownerFrame)
{
    const QSize room = free.size().shrunkBy(frame).expandedTo(QSize(1, 1));
    const QSize size = preferred.boundedTo(room);
    const QSize framed = size.grownBy(frame);
    const QPoint centre = ownerFrame ? ownerFrame->center() : free.center();
    const int x = std::clamp(centre.x() - framed.width() / 2, free.left(), std::max(free.left(), free.right() + 1 - framed.width()));
    const int y = std::clamp(centre.y() - framed.height() / 2, free.top(), std::max(free.top(), free.bottom() + 1 - framed.height()));
    return { size, QPoint(x, y) };
}

OnboardingSheetPlacement* OnboardingSheetPlacement::follow(QWidget& sheet, QSize preferred)
{
    auto* placement = new OnboardingSheetPlacement(sheet, preferred);
    placement->apply();
    return placement;
}

OnboardingSheetPlacement::OnboardingSheetPlacement(QWidget& sheet, QSize preferred)
    : QObject(&sheet)
    , m_sheet(sheet)
    , m_preferred(preferred)
{
    sheet.installEventFilter(this);
}

QMargins OnboardingSheetPlacement::frameNow() const
{
    if (const std::optional<QMargins> own = framedBy(&m_sheet))
        return *own;
    if (const std::optional<QMargins> owner = framedBy(ownerOf(m_sheet)))
        return *owner;
    return frameAllowance;
}

void OnboardingSheetPlacement::apply()
{
    QWidget* owner = ownerOf(m_sheet);
    const bool ownerShown = owner && owner->isVisible();
    QScreen* screen = ownerShown ? owner->screen() : m_sheet.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QMargins frame = frameNow();
    const Placed placed = place(m_preferred, frame, screen->availableGeometry(),
        ownerShown ? std::optional(owner->frameGeometry()) : std::nullopt);
    m_applying = true;
    m_sheet.setMinimumSize(m_sheet.minimumSize().boundedTo(placed.size));
    m_sheet.resize(placed.size);
    m_sheet.move(placed.frameTopLeft);
    m_applying = false;
    m_placedWith = frame;
}

bool OnboardingSheetPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_sheet || m_applying)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        // Shown over the main window as it stands now (it may have moved since the sheet was
        // made), unless the window manager has framed the sheet already and it was placed so.
        if (!framedBy(&m_sheet) || m_placedWith != framedBy(&m_sheet))
            apply();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // The window manager's frame arrived: placed again with it, once.
        if (const std::optional<QMargins> own = framedBy(&m_sheet); own && m_placedWith != own)
            apply();
        break;
    default:
        break;
    }
    return false;
}

} // namespace venkal
