#include "app/shell/changed_draft_question.h"

#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QTimer>
#include <QWidget>

#include <memory>

namespace venkal {

VenkalChoiceDialogWidget* ChangedDraftQuestion::present(QWidget& host, QWidget& window, QPointer<QWidget> working) const
{
    using Choice = VenkalChoiceDialogWidget::Choice;
    using Role = VenkalChoiceDialogWidget::Role;
    // Made before the question, which its own buttons take down.
    auto shown = std::make_shared<QPointer<VenkalChoiceDialogWidget>>();
    const QPointer<QWidget> keyboardHome(&window);
    const auto takeDown = [shown, keyboardHome, working] {
        if (*shown) {
            (*shown)->hide();
            (*shown)->deleteLater();
        }
        if (working && working->isVisible() && working->isEnabled())
            KeyboardFocus::giveFocus(*working, KeyboardFocus::cameByKeyboard(*working));
        else if (keyboardHome)
            KeyboardFocus::giveFirstControlFocus(*keyboardHome);
    };
    const QPointer<QWidget> owner(&host);
    const auto later = [owner](const std::function<void()>& step) {
        return [owner, step] {
            if (owner && step)
                QTimer::singleShot(0, owner.data(), step);
        };
    };
    const auto then = [takeDown](std::function<void()> step) {
        return [takeDown, step = std::move(step)] {
            takeDown();
            step();
        };
    };
    const QList<Choice> choices {
        Choice { saveTitle, Role::primary, then(later(save)), namePrefix + QStringLiteral("-save") },
        Choice { discardTitle, Role::secondary, then(later(discard)), namePrefix + QStringLiteral("-discard") },
        Choice { cancelTitle, Role::cancel, takeDown, namePrefix + QStringLiteral("-cancel") },
    };
    auto* question = new VenkalChoiceDialogWidget(title, QString(), choices, &host);
    question->setObjectName(namePrefix + QStringLiteral("-dialog"));
    *shown = question;
    question->present();
    return question;
}

} // namespace venkal
