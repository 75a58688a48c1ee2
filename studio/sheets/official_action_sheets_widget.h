#pragma once

#include "app/shell/venkal_sheet_window.h"
#include "studio/sheets/official_action_sheets_model.h"
#include "studio/sheets/official_item_edit_sheet_model.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace venkal {

class VenkalButtonWidget;

// The official action's parameter sheet of the Smart Actions settings: the edit sheet's model on
// the settings' surface, all the entry's parameters, Cancel and Save with no keys bound.
class OfficialActionParameterSheetWidget final : public QWidget {
    Q_OBJECT
public:
    OfficialActionParameterSheetWidget(std::unique_ptr<OfficialItemEditSheetModel> model, QWidget* parent = nullptr);
    ~OfficialActionParameterSheetWidget() override;
    static VenkalSheetWindow* present(QWidget* window, const OfficialCatalogEntry& entry, OfficialSheetServices services,
        std::function<void()> finished = {});
    OfficialItemEditSheetModel& model() { return *m_model; }

private:
    std::unique_ptr<OfficialItemEditSheetModel> m_model;
    VenkalButtonWidget* m_save = nullptr;
};

// The official action picker drawn from its model; a tap on a row opens the entry's detail
// sheet, its button adds it.
class OfficialActionPickerSheetWidget final : public QWidget {
    Q_OBJECT
public:
    OfficialActionPickerSheetWidget(OfficialSheetServices services, std::function<void()> dismiss, QWidget* parent = nullptr);
    static VenkalSheetWindow* present(QWidget* window, OfficialSheetServices services, std::function<void()> finished = {});
    OfficialActionPickerSheetModel& model() { return *m_model; }
    VenkalSheetWindow* detailSheet() const { return m_detail; }

private:
    void rebuild();
    void openDetail(const OfficialCatalogEntry& entry);

    OfficialActionPickerSheetModel* m_model;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_list = nullptr;
    QPointer<VenkalSheetWindow> m_detail;
};

} // namespace venkal
