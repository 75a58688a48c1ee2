#pragma once

#include "smart-actions/reply/smart_reply_intent_model.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace venkal {

class SmartReplyIntentWindow;

// Asks how the user wants to reply before a reply (or an e-mail) is drafted: a decorated,
// stay-on-top utility window that takes the keyboard, outside the HUD arbiter. At most one is
// open. The caller closes it with hide() after a submit or a cancel; Cancel (or Escape) only
// reports, and the user closing the window reports one cancel. GUI thread only.
class SmartReplyIntentPanelController final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* windowRole = "venkal-reply-intent-panel";

    explicit SmartReplyIntentPanelController(QObject* parent = nullptr);
    ~SmartReplyIntentPanelController() override;

    // Closes an open panel silently (its cancel is dropped) and opens a new one.
    void show(InterfaceLanguage language, int maximumIntentCharacters, SmartReplyFollowUpKind followUpKind,
        SmartReplyIntentModel::SubmitCallback onSubmit, std::function<void()> onCancel);
    // Closes the panel without calling its cancel.
    void hide();

    bool isOpen() const;
    SmartReplyIntentWindow* window() const;

private:
    void windowWillClose();

    QPointer<SmartReplyIntentWindow> m_window;
    std::function<void()> m_onCancel;
};

} // namespace venkal
