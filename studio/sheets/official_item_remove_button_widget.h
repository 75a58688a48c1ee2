#pragma once

#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "studio/sheets/official_item_remove_model.h"

#include <QPointer>
#include <QWidget>

namespace venkal {

// The Remove button of the sheets and its question, asked over the sheet's window.
class OfficialItemRemoveButtonWidget final : public QWidget {
    Q_OBJECT
public:
    OfficialItemRemoveButtonWidget(OfficialItemRemoveModel model, QWidget* parent = nullptr);

    OfficialItemRemoveModel& model() { return m_model; }
    VenkalChoiceDialogWidget* confirmation() const { return m_dialog; }

private:
    void ask();
    void close();

    OfficialItemRemoveModel m_model;
    QPointer<VenkalChoiceDialogWidget> m_dialog;
};

} // namespace venkal
