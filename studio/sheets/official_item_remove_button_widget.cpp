#include "studio/sheets/official_item_remove_button_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "learning/views/dictionary_view_parts.h"

#include <QBoxLayout>

namespace venkal {

OfficialItemRemoveButtonWidget::OfficialItemRemoveButtonWidget(OfficialItemRemoveModel model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    auto row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    VenkalButtonWidget* button = dictionary_view::button(
        this, QStringLiteral("official-item-remove"), m_model.buttonTitle(), VenkalButtonKind::outline, [this] { ask(); }, QString(), VenkalButtonSize::small);
    row->addWidget(button);
}

void OfficialItemRemoveButtonWidget::ask()
{
    if (m_dialog)
        return;
    m_model.requestRemoval();
    QPointer<OfficialItemRemoveButtonWidget> self(this);
    const QList<VenkalChoiceDialogWidget::Choice> choices {
        { m_model.cancelTitle(), VenkalChoiceDialogWidget::Role::cancel,
            [self] {
                if (!self)
                    return;
                self->m_model.cancel();
                self->close();
                // The keyboard goes back to the Remove the question came from.
                if (QWidget* remove = self->findChild<QWidget*>(QStringLiteral("official-item-remove")); remove && remove->isVisible())
                    remove->setFocus(Qt::OtherFocusReason);
            },
            QStringLiteral("official-item-remove-cancel") },
        { m_model.buttonTitle(), VenkalChoiceDialogWidget::Role::primary,
            [self] {
                if (!self)
                    return;
                self->close();
                self->m_model.confirm();
            },
            QStringLiteral("official-item-remove-confirm") },
    };
    m_dialog = new VenkalChoiceDialogWidget(
        m_model.confirmationTitle(), m_model.confirmationMessage().value_or(QString()), choices, window());
    m_dialog->setObjectName(QStringLiteral("official-item-remove-confirmation"));
    m_dialog->present();
}

void OfficialItemRemoveButtonWidget::close()
{
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
    }
    m_dialog = nullptr;
}

} // namespace venkal

#include "moc_official_item_remove_button_widget.cpp"
