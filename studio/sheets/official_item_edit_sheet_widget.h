#pragma once

#include "studio/sheets/official_item_edit_sheet_model.h"

#include <QWidget>

#include <memory>

namespace venkal {

class OfficialParameterPickerWidget;
class VenkalButtonWidget;
class VenkalSheetWindow;

// The edit sheet of an added official action or extension, drawn from its model.
class OfficialItemEditSheetWidget final : public QWidget {
    Q_OBJECT
public:
    explicit OfficialItemEditSheetWidget(std::unique_ptr<OfficialItemEditSheetModel> model, QWidget* parent = nullptr);
    ~OfficialItemEditSheetWidget() override;

    // Presents the sheet over the window.
    static VenkalSheetWindow* present(QWidget* window, const OfficialCatalogEntry& entry, OfficialSheetServices services);
    // The sheet's person's closes ask before choices `model` holds unsaved go; its Cancel does not.
    static void askBeforeDroppingChoices(VenkalSheetWindow& sheet, OfficialItemEditSheetModel& model);

    OfficialItemEditSheetModel& model() { return *m_model; }

private:
    void refresh();

    std::unique_ptr<OfficialItemEditSheetModel> m_model;
    VenkalButtonWidget* m_save = nullptr;
};

// The sheet of an added item that cannot be edited here (its entry is gone): its own title
// and symbol, Remove and Done.
class OfficialItemRemoveOnlySheetWidget final : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString id;
        QString title;
        QString systemImageName;
    };
    OfficialItemRemoveOnlySheetWidget(Row row, OfficialSheetServices services, std::function<void()> dismiss,
        QWidget* parent = nullptr);

    static VenkalSheetWindow* present(QWidget* window, Row row, OfficialSheetServices services);
};

} // namespace venkal
