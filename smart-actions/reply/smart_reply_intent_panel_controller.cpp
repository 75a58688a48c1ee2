#include "smart-actions/reply/smart_reply_intent_panel_controller.h"

#include "smart-actions/reply/smart_reply_intent_window.h"

#include <QGuiApplication>
#include <QScreen>

namespace venkal {

SmartReplyIntentPanelController::SmartReplyIntentPanelController(QObject* parent) : QObject(parent) { }

SmartReplyIntentPanelController::~SmartReplyIntentPanelController()
{
    hide();
}

void SmartReplyIntentPanelController::show(InterfaceLanguage language, int maximumIntentCharacters,
    SmartReplyFollowUpKind followUpKind, SmartReplyIntentModel::SubmitCallback onSubmit, std::function<void()> onCancel)
{
    hide();
    m_onCancel = std::move(onCancel);
    // The view's Cancel reports through the callback in effect when it is pressed, and leaves
    // the window open for the caller to hide.
    auto window = new SmartReplyIntentWindow(SmartReplyIntentModel(language, maximumIntentCharacters, followUpKind,
        std::move(onSubmit), [this] {
            if (m_onCancel) {
                const std::function<void()> cancel = m_onCancel;
                cancel();
            }
        }));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->onWillClose = [this] { windowWillClose(); };
    m_window = window;
    window->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

bool SmartReplyIntentPanelController::isOpen() const
{
    return !m_window.isNull();
}

SmartReplyIntentWindow* SmartReplyIntentPanelController::window() const
{
    return m_window.data();
}

void SmartReplyIntentPanelController::hide()
{
    m_onCancel = nullptr;
    if (SmartReplyIntentWindow* window = m_window.data()) {
        m_window = nullptr;
        window->onWillClose = nullptr;
        window->close();
    }
}

void SmartReplyIntentPanelController::windowWillClose()
{
    std::function<void()> cancel = std::move(m_onCancel);
    m_onCancel = nullptr;
    m_window = nullptr;
    if (cancel)
        cancel();
}

} // namespace venkal

#include "moc_smart_reply_intent_panel_controller.cpp"
