#include "onboarding/chrome/onboarding_sheet_placement.h"

#include "ui-kit/layout/once_on_screen.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QLoggingCategory>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace venkal {

namespace {

// Each decision of where a sheet stands, with what it was read from: a sheet found elsewhere than
// placed shows here which reading was wrong (its owner not on the screen yet, a frame not known,
// the window manager's placement arriving after ours).
Q_LOGGING_CATEGORY(lcPlacement, "venkal.onboarding.placement")

QWidget* ownerOf(const QWidget& sheet)
{
    return sheet.parentWidget() ? sheet.parentWidget()->window() : nullptr;
}

// The window manager's frame around `window`, once it has one. A manager reparents a window into a
// frame it sizes only afterwards: read in between (a busy machine delivers the reparenting first),
// the frame is its first 1x1 pixel, and the margins come out negative on the right and bottom,
// as wide as the window. A sheet placed with them stood with its top-left corner at its owner's
// centre, half of it off the screen. No frame is smaller than what it holds: such margins are a
// frame not known yet.
std::optional<QMargins> framedBy(const QWidget* window)
{
    if (!window || !window->windowHandle() || !window->isVisible())
        return std::nullopt;
    const QMargins frame = window->windowHandle()->frameMargins();
    if (frame.isNull() || frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return std::nullopt;
    return frame;
}

// The rectangle a window's frame takes on the screen now. QWidget::frameGeometry() adds the frame
// as it was at the window's last move or resize: a window manager that sets the frame's extents
// after it placed the window (a busy machine delivers them late) leaves it without the frame until
// the window moves again, and a sheet compared with that stood "elsewhere than placed" for good,
// its corrections spent on a place it already had, and centred off by half the frame over an owner
// read so. The window's own frame margins are read anew.
QRect frameOnScreen(const QWidget& window)
{
    if (window.windowHandle() && window.isVisible())
        return window.geometry().marginsAdded(framedBy(&window).value_or(QMargins()));
    return window.frameGeometry();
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

void OnboardingSheetPlacement::open(QDialog& sheet)
{
    // The window manager places a window as it maps it, and the expose follows: until then the
    // owner's geometry is the one it asked for, not where it will stand.
    QWidget* owner = ownerOf(sheet);
    if (owner && owner->isVisible() && owner->windowHandle() && !isOnScreen(*owner)) {
        qCDebug(lcPlacement) << "opens once its owner is on the screen" << owner->geometry();
        onceOnScreen(*owner, sheet, [&sheet] {
            if (!sheet.isVisible())
                sheet.open();
        });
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

QRect OnboardingSheetPlacement::freeArea() const
{
    QWidget* owner = ownerOf(m_sheet);
    QScreen* screen = owner && owner->isVisible() ? owner->screen() : m_sheet.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void OnboardingSheetPlacement::watchWindows()
{
    // Watched from now on in place of the one before, and forgotten as it goes.
    const auto rewatch = [this](auto*& watched, auto* now) {
        if (now == watched)
            return;
        if (watched)
            watched->removeEventFilter(this);
        watched = now;
        if (now) {
            now->installEventFilter(this);
            connect(now, &QObject::destroyed, this, [&watched] { watched = nullptr; });
        }
    };
    rewatch(m_watchedOwner, ownerOf(m_sheet));
    rewatch(m_watchedWindow, m_sheet.windowHandle());
}

void OnboardingSheetPlacement::apply()
{
    // A sheet the screen has shown where placed since it was mapped is past the window manager's
    // placement: the manager takes the program's move of it as asked, and may answer none (the
    // place is what the program set already), so nothing else would tell that it stands there.
    // Left unsettled, the person's next move of it was taken for the manager's placement and
    // undone. Before that first showing (the manager placing it late, the owner moving
    // meanwhile) the manager's placement is still to come and is corrected.
    const bool onScreen = m_sheet.isVisible() && m_sheet.windowHandle() && m_sheet.windowHandle()->isExposed();
    const std::optional<QMargins> framedNow = onScreen ? framedBy(&m_sheet) : std::nullopt;
    QWidget* owner = ownerOf(m_sheet);
    const bool ownerShown = owner && owner->isVisible();
    const QRect free = freeArea();
    if (free.isEmpty())
        return;
    const QMargins frame = frameNow();
    const std::optional<QRect> ownerFrame = ownerShown ? std::optional(frameOnScreen(*owner)) : std::nullopt;
    const Placed wanted = place(m_preferred, frame, free, ownerFrame);
    m_applying = true;
    m_sheet.setMinimumSize(m_sheet.minimumSize().boundedTo(wanted.size));
    // Centred as the size it will take, not the one asked for: its content may hold it larger.
    QSize size = m_sheet.layout() ? QLayout::closestAcceptableSize(&m_sheet, wanted.size) : wanted.size;
    size = size.expandedTo(m_sheet.minimumSize()).boundedTo(m_sheet.maximumSize());
    const Placed placed = place(size, frame, free, ownerFrame);
    // The client's own rectangle, not the frame's: a move to a frame position before the frame
    // is known is taken by the window manager as the client's, and the sheet stood a title bar's
    // height off. Placed as the client, it stands right as soon as the frame is what was allowed.
    asked(QRect(placed.frameTopLeft + QPoint(frame.left(), frame.top()), placed.size));
    m_placedWith = frame;
    m_placed = QRect(placed.frameTopLeft, placed.size.grownBy(frame));
    m_settled = m_shownPlaced && framedNow && *framedNow == frame;
    qCDebug(lcPlacement) << "placed" << m_sheet.geometry() << "frame" << frame << "over" << ownerFrame.value_or(QRect())
                         << "owner exposed" << bool(owner && owner->windowHandle() && owner->windowHandle()->isExposed())
                         << "in" << free << "visible" << m_sheet.isVisible() << "on screen" << onScreen << "settled" << m_settled;
}

void OnboardingSheetPlacement::keepWithinScreen()
{
    const std::optional<QMargins> own = framedBy(&m_sheet);
    const QRect free = freeArea();
    if (!own || free.isEmpty())
        return;
    const QRect frame = frameOnScreen(m_sheet);
    const QPoint inside(std::clamp(frame.x(), free.left(), std::max(free.left(), free.right() + 1 - frame.width())),
        std::clamp(frame.y(), free.top(), std::max(free.top(), free.bottom() + 1 - frame.height())));
    if (inside == frame.topLeft())
        return;
    asked(QRect(inside + QPoint(own->left(), own->top()), m_sheet.size()));
    m_placed = QRect(inside, frame.size());
}

void OnboardingSheetPlacement::asked(const QRect& client)
{
    m_applying = true;
    m_sheet.setGeometry(client);
    m_applying = false;
    // The same place asked again (a move and a resize of the owner both place it) is no new place:
    // the one before is still the one whose answer may come late.
    if (m_asked != client)
        m_askedBefore = std::exchange(m_asked, client);
}

void OnboardingSheetPlacement::sheetMovedOrResized(bool bySystem)
{
    if (!m_sheet.isVisible() || !m_placed || !m_placedWith)
        return;
    const std::optional<QMargins> own = framedBy(&m_sheet);
    // Its frame arrived, or changed: placed again with it.
    if (own && *own != *m_placedWith && m_corrections < maximumCorrections) {
        ++m_corrections;
        apply();
        return;
    }
    const QRect standing = own ? frameOnScreen(m_sheet) : m_sheet.geometry().marginsAdded(*m_placedWith);
    if (!bySystem) {
        // The program's own change (its content, a resize it asked for) is where the sheet is
        // meant to stand now.
        m_placed = standing;
        return;
    }
    qCDebug(lcPlacement) << "stands at" << standing << "placed" << *m_placed << "exposed"
                         << bool(m_sheet.windowHandle() && m_sheet.windowHandle()->isExposed()) << "settled" << m_settled
                         << "corrections" << m_corrections;
    if (m_settled) {
        // The window system's answer to the place asked before the last (the owner moved twice
        // before it answered, or the frame became known between the two). The answer to the last
        // one may never follow: Qt sends no place equal to the one it last heard of, and an answer
        // to the earlier place that came in between made the last one that, so it went unsent and
        // the window manager's last word was the earlier place. Asked again, from where it stands.
        if (m_askedBefore && m_sheet.geometry() == *m_askedBefore && m_asked && *m_askedBefore != *m_asked) {
            if (m_corrections < maximumCorrections) {
                ++m_corrections;
                apply();
            }
            return;
        }
        // The person's own move or resize (or the window manager's after it): kept, whole on the
        // screen. A sheet the person moved no longer follows its owner.
        if (standing.topLeft() != m_placed->topLeft())
            m_personMoved = true;
        keepWithinScreen();
        return;
    }
    if (standing == *m_placed) {
        // Shown there: what moves it from now on is the person.
        if (m_sheet.windowHandle() && m_sheet.windowHandle()->isExposed()) {
            m_settled = true;
            m_shownPlaced = true;
        }
        return;
    }
    // Put elsewhere than placed by the window system (the window manager's placement at the map,
    // a size that was not known): placed again.
    if (m_corrections < maximumCorrections) {
        ++m_corrections;
        apply();
        return;
    }
    qCDebug(lcPlacement) << "left where the window manager keeps it after" << m_corrections << "corrections";
    m_settled = true;
    m_shownPlaced = true;
    keepWithinScreen();
}

bool OnboardingSheetPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (m_applying)
        return false;
    if (watched == m_watchedWindow && watched != &m_sheet) {
        if (event->type() == QEvent::Expose && m_watchedWindow->isExposed())
            sheetMovedOrResized(true);
        return false;
    }
    if (watched == m_watchedOwner && watched != &m_sheet) {
        // A sheet of its owner: it follows the owner's moves and resizes, the window manager's
        // placement of a main window mapped late included.
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_sheet.isVisible() && !m_personMoved) {
            m_corrections = 0;
            apply();
        }
        return false;
    }
    if (watched != &m_sheet)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        m_corrections = 0;
        m_personMoved = false;
        // Mapped again: the window manager places it again.
        m_shownPlaced = false;
        m_askedBefore.reset();
        watchWindows();
        // Shown over the main window as it stands now (it may have moved since the sheet was
        // made), unless the window manager has framed the sheet already and it was placed so.
        if (!framedBy(&m_sheet) || m_placedWith != framedBy(&m_sheet))
            apply();
        else
            m_settled = false;
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // The window system's moves and resizes come spontaneous; the program's own do not.
        sheetMovedOrResized(event->spontaneous());
        break;
    default:
        break;
    }
    return false;
}

} // namespace venkal
