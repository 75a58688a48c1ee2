#include "onboarding/chrome/onboarding_sheet_placement.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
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

// Opens a sheet once its owner is on the screen, or hidden again without having been.
class OpenOnceOwnerShows final : public QObject {
public:
    OpenOnceOwnerShows(QDialog& sheet, QWidget& owner, QWindow& ownerWindow)
        : QObject(&sheet)
        , m_sheet(&sheet)
        , m_owner(&owner)
        , m_ownerWindow(&ownerWindow)
    {
        owner.installEventFilter(this);
        ownerWindow.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool shows = watched == m_ownerWindow && event->type() == QEvent::Expose && m_ownerWindow->isExposed();
        const bool hides = watched == m_owner && event->type() == QEvent::Hide;
        if (!shows && !hides)
            return false;
        m_owner->removeEventFilter(this);
        m_ownerWindow->removeEventFilter(this);
        // Queued: the owner's expose is painted first, and the sheet is not shown from inside it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_sheet && !m_sheet->isVisible())
                    m_sheet->open();
                deleteLater();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QPointer<QDialog> m_sheet;
    QPointer<QWidget> m_owner;
    QPointer<QWindow> m_ownerWindow;
};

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

void OnboardingSheetPlacement::open(QDialog& sheet)
{
    // The window manager places a window as it maps it, and the expose follows: until then the
    // owner's geometry is the one it asked for, not where it will stand.
    QWidget* owner = ownerOf(sheet);
    QWindow* ownerWindow = owner && owner->isVisible() ? owner->windowHandle() : nullptr;
    if (ownerWindow && !ownerWindow->isExposed()) {
        new OpenOnceOwnerShows(sheet, *owner, *ownerWindow);
        return;
    }
    sheet.open();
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
    // The client's own rectangle, not the frame's: a move to a frame position before the frame
    // is known is taken by the window manager as the client's, and the sheet stood a title bar's
    // height off. Placed as the client, it stands right as soon as the frame is what was allowed.
    m_sheet.setGeometry(QRect(placed.frameTopLeft + QPoint(frame.left(), frame.top()), placed.size));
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
