#pragma once

#include "smart-actions/reply/smart_reply_intent_model.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;

namespace venkal {

class VenkalButtonWidget;

// The reply-intent question's window: title, the three quick intents (a reply only), the
// explanation field of three to six lines, Cancel and the primary button. 440 px wide at its
// fitting height; Escape presses Cancel. Built from the design controls on the card surface of
// the current palette, and repainted when the appearance changes. Children carry the object
// names tests find them by. GUI thread.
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
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void applyColours();

    SmartReplyIntentModel m_model;
    QLabel* m_heading = nullptr;
    VenkalButtonWidget* m_accept = nullptr;
    VenkalButtonWidget* m_decline = nullptr;
    QPlainTextEdit* m_field = nullptr;
    VenkalButtonWidget* m_primary = nullptr;
};

} // namespace venkal
