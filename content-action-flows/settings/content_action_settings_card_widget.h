#pragma once

#include "content-actions/settings/content_action_settings_list_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QVBoxLayout;

namespace venkal {

class VenkalMenuChromeWidget;

// The content-action settings card ("Actions and order"): the heading with the reset button and
// the add menu, then the list card of every action with its arrows, show switch and buttons.
// It draws from its model; `refresh` (the workspace changed) builds again only the rows that
// draw differently and keeps the others' widgets, and a sheet's request change opens or closes
// its sheet; the sheets are made by the makers it is given, over its window, and their
// closing clears their request. Children: "reset", "add-menu", "row-N" with "information",
// "move-up", "move-down", "show", "edit", "delete", "duplicate".
class ContentActionSettingsCardWidget final : public QWidget {
    Q_OBJECT
public:
    struct SheetMakers {
        // The custom action editor for the request, made as a window over `over`; `closed`
        // runs once when it goes.
        std::function<QWidget*(const ContentActionEditorRequest& request, QWidget* over, std::function<void()> closed)> editor;
        std::function<QWidget*(QWidget* over, std::function<void()> closed)> catalogPicker;
        std::function<QWidget*(const OfficialCatalogEntry& entry, QWidget* over, std::function<void()> closed)> parameters;
    };

    ContentActionSettingsCardWidget(std::unique_ptr<ContentActionSettingsListModel> model, SheetMakers makers, QWidget* parent = nullptr);
    ~ContentActionSettingsCardWidget() override;

    ContentActionSettingsListModel& model() const { return *m_model; }
    // "Add action": its rows, asked as it opens, offer the catalog while Discover is on, and
    // creating one's own, unavailable once the user has as many as they may.
    VenkalMenuChromeWidget* addMenu() const { return m_addMenu; }
    QWidget* editorSheet() const { return m_editorSheet; }
    QWidget* catalogPickerSheet() const { return m_catalogPicker; }
    QWidget* parameterSheet() const { return m_parameterSheet; }

    // Draws the rows again from the configuration.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeading();
    QWidget* buildListCard();
    QWidget* buildRow(const ContentActionSettingsListModel::Row& row);
    // Lays the model's rows into the list card, reusing the row widgets that draw alike.
    void placeRows();
    // Builds the list card and every row again.
    void rebuildList();
    // The card's labels of every row: another language builds every row again.
    QStringList rowLabels() const;
    void syncSheets();

    struct ShownRow {
        ContentActionSettingsListModel::Row row;
        QWidget* widget = nullptr;
    };

    std::unique_ptr<ContentActionSettingsListModel> m_model;
    SheetMakers m_makers;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rowStack = nullptr;
    QList<ShownRow> m_shownRows;
    QList<QWidget*> m_rowDividers;
    QStringList m_rowLabels;
    VenkalMenuChromeWidget* m_addMenu = nullptr;
    QPointer<QWidget> m_editorSheet;
    QString m_editorIdentity;
    QPointer<QWidget> m_catalogPicker;
    QPointer<QWidget> m_parameterSheet;
    QString m_parameterEntryID;
};

} // namespace venkal
