#include "app/design/feedback/venkal_toast_presenter.h"

#include "app/design/feedback/venkal_toast_widget.h"
#include "ui-kit/access/accessible_role.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace venkal::VenkalToastPresenter {
namespace {

const char* const presentedName = "window-toast";
// Set on a toast on its way out: it is no longer the one shown.
const char* const leavingProperty = "venkalToastLeaving";

// Keeps the toast at the bottom of its window as the window changes size.
class WindowFollower : public QObject {
public:
    WindowFollower(VenkalToastWidget& toast, QWidget& window) : QObject(&toast), m_toast(toast)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            place(m_toast, static_cast<QWidget*>(watched)->rect());
        return false;
    }

private:
    VenkalToastWidget& m_toast;
};

void leave(VenkalToastWidget* toast)
{
    if (!toast || toast->property(leavingProperty).toBool())
        return;
    toast->setProperty(leavingProperty, true);
    AccessibleRole::setHidden(*toast, true);
    fade(*toast, false);
}

}  // namespace

VenkalToastWidget* present(QWidget& where, VenkalToastModel model, int milliseconds)
{
    QWidget* window = where.window();
    if (VenkalToastWidget* previous = shown(*window)) {
        // Replaced at once: two answers never stand on top of each other.
        previous->setProperty(leavingProperty, true);
        previous->hide();
        previous->deleteLater();
    }
    auto held = std::make_shared<QPointer<VenkalToastWidget>>();
    std::function<void()> ownClose = std::move(model.onDismiss);
    model.onDismiss = [held, ownClose] {
        if (ownClose)
            ownClose();
        leave(held->data());
    };
    auto* toast = new VenkalToastWidget(std::move(model), window);
    *held = toast;
    toast->setObjectName(QString::fromLatin1(presentedName));
    toast->setFocusPolicy(Qt::NoFocus);
    expose(*toast);
    new WindowFollower(*toast, *window);
    place(*toast, window->rect());
    toast->show();
    fade(*toast, true);
    QTimer::singleShot(milliseconds, toast, [toast] { leave(toast); });
    return toast;
}

VenkalToastWidget* shown(const QWidget& where)
{
    const QList<VenkalToastWidget*> toasts
        = where.window()->findChildren<VenkalToastWidget*>(QString::fromLatin1(presentedName), Qt::FindDirectChildrenOnly);
    for (VenkalToastWidget* toast : toasts) {
        if (!toast->isHidden() && !toast->property(leavingProperty).toBool())
            return toast;
    }
    return nullptr;
}

void expose(VenkalToastWidget& toast)
{
    toast.setAccessibleName(toast.model().message);
    AccessibleRole::set(toast, QAccessible::AlertMessage);
}

void place(VenkalToastWidget& toast, const QRect& area)
{
    const int width = std::min(area.width(), int(VenkalToastModel::maximumWidth));
    const int height = toast.heightForWidth(width);
    toast.setGeometry(area.left() + (area.width() - width) / 2, area.bottom() + 1 - bottomMargin - height, width, height);
    toast.raise();
}

void fade(QWidget& toast, bool in)
{
    auto* effect = new QGraphicsOpacityEffect(&toast);
    effect->setOpacity(in ? 0.0 : 1.0);
    toast.setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", &toast);
    animation->setDuration(300);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(in ? 0.0 : 1.0);
    animation->setEndValue(in ? 1.0 : 0.0);
    QWidget* shown = &toast;
    if (in) {
        // Drawn plainly once shown: the effect only serves the fade.
        QObject::connect(animation, &QPropertyAnimation::finished, shown, [shown] { shown->setGraphicsEffect(nullptr); });
    } else {
        QObject::connect(animation, &QPropertyAnimation::finished, shown, &QObject::deleteLater);
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace venkal::VenkalToastPresenter
