#pragma once

#include "smart-actions/reply/smart_reply_intent_model.h"

#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace venkal {

// The reply-intent question's window: title, the three quick intents (a reply only), the
// explanation field of three to six lines, Cancel and the primary button. 440 px wide at its
// fitting height; Escape presses Cancel. Children carry the object names tests find them by.
// GUI thread.
class SmartReplyIntentWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SmartReplyIntentWindow(SmartReplyIntentModel model, QWidget* parent = nullptr);

    const SmartReplyIntentModel& model() const { return m_model; }
    // Called once when the window is closed by the user or the window manager.
    std::function<void()> onWillClose;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    SmartReplyIntentModel m_model;
    QPushButton* m_accept = nullptr;
    QPushButton* m_decline = nullptr;
    QPlainTextEdit* m_field = nullptr;
    QPushButton* m_primary = nullptr;
};

} // namespace venkal
