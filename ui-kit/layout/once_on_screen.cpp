#include "ui-kit/layout/once_on_screen.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace venkal {

namespace {

class OnceOnScreen final : public QObject {
public:
    OnceOnScreen(QWidget& window, QWindow& native, QObject& context, std::function<void()> then)
        : QObject(&context)
        , m_window(&window)
        , m_native(&native)
        , m_then(std::move(then))
    {
        window.installEventFilter(this);
        native.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool shows = watched == m_native && event->type() == QEvent::Expose && m_native->isExposed();
        const bool hides = watched == m_window && event->type() == QEvent::Hide;
        if (!shows && !hides)
            return false;
        if (m_window)
            m_window->removeEventFilter(this);
        if (m_native)
            m_native->removeEventFilter(this);
        QMetaObject::invokeMethod(
            this,
            [this] {
                const std::function<void()> then = std::exchange(m_then, nullptr);
                deleteLater();
                if (then)
                    then();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_native;
    std::function<void()> m_then;
};

}  // namespace

bool isOnScreen(const QWidget& window)
{
    return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed();
}

void onceOnScreen(QWidget& window, QObject& context, std::function<void()> then)
{
    QWindow* native = window.isVisible() ? window.windowHandle() : nullptr;
    if (native && !native->isExposed()) {
        new OnceOnScreen(window, *native, context, std::move(then));
        return;
    }
    // On the screen already, or not shown (nothing will be exposed): nothing to wait for. The
    // call is dropped with its context.
    QMetaObject::invokeMethod(&context, std::move(then), Qt::QueuedConnection);
}

}  // namespace venkal
