#include "studio/sheets/official_item_edit_sheet_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/venkal_sheet_window.h"
#include "catalog/views/official_parameter_picker_widget.h"
#include "learning/views/dictionary_view_parts.h"
#include "studio/sheets/official_item_remove_button_widget.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QScrollArea>

namespace venkal {

OfficialItemEditSheetWidget::OfficialItemEditSheetWidget(std::unique_ptr<OfficialItemEditSheetModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("official-item-edit-sheet"));
    setAccessibleName(official_sheet::title(m_model->entry(), m_model->language()));
    QBoxLayout* column = official_sheet::column(this);
    setMaximumHeight(official_sheet::maximumHeight);
    column->addWidget(new OfficialItemSheetHeaderWidget(m_model->entry(), m_model->language(), this));

    QScrollArea* scroll = dictionary_view::scrollArea(this, QStringLiteral("official-item-edit-parameters"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto body = new QWidget(scroll);
    auto bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    if (m_model->hasParameters()) {
        OfficialParameterPickerModel::Inputs inputs { m_model->visibleParameters(), m_model->selection(), m_model->language(), true };
        auto picker = new OfficialParameterPickerWidget(std::move(inputs), body);
        picker->onChange = [this](const OfficialParameterSelectionMap& selection) {
            m_model->setSelection(selection);
            refresh();
        };
        bodyColumn->addWidget(picker);
    }
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto footer = new QHBoxLayout;
    footer->setSpacing(official_sheet::footerSpacing);
    OfficialItemEditSheetModel* shown = m_model.get();
    footer->addWidget(new OfficialItemRemoveButtonWidget(
        OfficialItemRemoveModel(m_model->entry().id, m_model->services(), DiscoverAnalytics::Surface::studioMine,
            [shown] { shown->dismiss(); }),
        this));
    footer->addStretch(1);
    if (!m_model->hasParameters()) {
        m_save = dictionary_view::button(this, QStringLiteral("official-item-done"), m_model->doneTitle(),
            VenkalButtonKind::filled, [shown] { shown->dismiss(); }, QString(), VenkalButtonSize::small);
    } else {
        footer->addWidget(dictionary_view::button(this, QStringLiteral("official-item-cancel"), m_model->cancelTitle(),
            VenkalButtonKind::outline, [shown] { shown->dismiss(); }, QString(), VenkalButtonSize::small));
        m_save = dictionary_view::button(this, QStringLiteral("official-item-save"), m_model->saveTitle(),
            VenkalButtonKind::filled, [shown] { shown->save(); }, QString(), VenkalButtonSize::small);
    }
    footer->addWidget(m_save);
    column->addLayout(footer);
    official_sheet::bindDefaultButton(this, m_save);
    // With choices to make the first of them comes first; without, Done.
    if (!m_model->hasParameters())
        official_sheet::setInitialFocus(this, m_save);
    refresh();
}

OfficialItemEditSheetWidget::~OfficialItemEditSheetWidget() = default;

VenkalSheetWindow* OfficialItemEditSheetWidget::present(
    QWidget* window, const OfficialCatalogEntry& entry, OfficialSheetServices services)
{
    OfficialItemEditSheetModel* shown = nullptr;
    VenkalSheetWindow* sheet
        = official_sheet::present(window, QStringLiteral("official-item-edit-window"), [&](std::function<void()> dismiss) {
              auto* content
                  = new OfficialItemEditSheetWidget(std::make_unique<OfficialItemEditSheetModel>(entry, services, std::move(dismiss)));
              shown = &content->model();
              return content;
          });
    askBeforeDroppingChoices(*sheet, *shown);
    return sheet;
}

void OfficialItemEditSheetWidget::askBeforeDroppingChoices(VenkalSheetWindow& sheet, OfficialItemEditSheetModel& model)
{
    // Cancel is the person's own choice to drop the change; every other way out asks first.
    OfficialItemEditSheetModel* shown = &model;
    sheet.askBeforeDroppingDraft({ [shown] { return shown->hasChanges(); },
        [shown] {
            if (shown->canSave())
                shown->save();
        },
        [shown] { return shown->language(); } });
}

void OfficialItemEditSheetWidget::refresh()
{
    if (m_model->hasParameters())
        m_save->setEnabled(m_model->canSave());
}

OfficialItemRemoveOnlySheetWidget::OfficialItemRemoveOnlySheetWidget(
    Row row, OfficialSheetServices services, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("official-item-remove-only-sheet"));
    setAccessibleName(row.title);
    QBoxLayout* column = official_sheet::column(this);
    column->addWidget(new OfficialItemSheetHeaderWidget(row.systemImageName, row.title, std::nullopt, this));
    auto footer = new QHBoxLayout;
    footer->setSpacing(official_sheet::footerSpacing);
    footer->addWidget(new OfficialItemRemoveButtonWidget(
        OfficialItemRemoveModel(row.id, services, DiscoverAnalytics::Surface::studioMine, dismiss), this));
    footer->addStretch(1);
    VenkalButtonWidget* done = dictionary_view::button(this, QStringLiteral("official-item-done"),
        VenkalCopy(official_sheet::language(*services.hub)).text(QStringLiteral("完成"), QStringLiteral("Done")),
        VenkalButtonKind::filled, [dismiss] { dismiss(); }, QString(), VenkalButtonSize::small);
    footer->addWidget(done);
    column->addLayout(footer);
    official_sheet::bindDefaultButton(this, done);
    official_sheet::setInitialFocus(this, done);
}

VenkalSheetWindow* OfficialItemRemoveOnlySheetWidget::present(QWidget* window, Row row, OfficialSheetServices services)
{
    return official_sheet::present(window, QStringLiteral("official-item-remove-only-window"), [&](std::function<void()> dismiss) {
        return new OfficialItemRemoveOnlySheetWidget(row, services, std::move(dismiss));
    });
}

} // namespace venkal

#include "moc_official_item_edit_sheet_widget.cpp"
