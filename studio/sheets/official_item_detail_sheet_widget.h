#pragma once

#include "studio/sheets/official_item_detail_sheet_model.h"

#include <QWidget>

namespace venkal {

class OfficialAgentShortcutFieldWidget;
class OfficialParameterPickerWidget;
class TrackedTextLabel;
class VenkalButtonWidget;
class VenkalSheetWindow;

// The detail sheet drawn from its model; it logs its view event as it comes on screen.
class OfficialItemDetailSheetWidget final : public QWidget {
    Q_OBJECT
public:
    explicit OfficialItemDetailSheetWidget(OfficialItemDetailSheetModel::Inputs inputs, QWidget* parent = nullptr);

    // Presents the sheet over the window; `inputs.dismiss` is the sheet's own.
    static VenkalSheetWindow* present(QWidget* window, OfficialItemDetailSheetModel::Inputs inputs);

    OfficialItemDetailSheetModel& model() { return *m_model; }
    OfficialAgentShortcutFieldWidget* shortcutField() const { return m_shortcut; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    OfficialItemDetailSheetModel* m_model;
    OfficialParameterPickerWidget* m_picker = nullptr;
    OfficialAgentShortcutFieldWidget* m_shortcut = nullptr;
    TrackedTextLabel* m_failure = nullptr;
    VenkalButtonWidget* m_primary = nullptr;
    bool m_viewed = false;
};

} // namespace venkal
