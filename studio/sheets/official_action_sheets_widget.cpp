#include "studio/sheets/official_action_sheets_widget.h"
#include "studio/sheets/official_item_edit_sheet_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/venkal_sheet_window.h"
#include "catalog/official_parameter_selection.h"
#include "catalog/views/official_parameter_picker_widget.h"
#include "catalog/discover_presentation.h"
#include "learning/views/dictionary_view_parts.h"
#include "studio/sheets/official_item_detail_sheet_widget.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>

namespace venkal {

OfficialActionParameterSheetWidget::OfficialActionParameterSheetWidget(
    std::unique_ptr<OfficialItemEditSheetModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("official-action-parameter-sheet"));
    QBoxLayout* column = official_sheet::column(this);
    setMinimumHeight(300);
    setMaximumHeight(official_sheet::maximumHeight);
    column->addWidget(new OfficialItemSheetHeaderWidget(
        OfficialItemIcon::systemImageName(m_model->entry().id), m_model->title(), m_model->editParametersTitle(), this));

    QScrollArea* scroll = dictionary_view::scrollArea(this, QStringLiteral("official.settings.parameters"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    OfficialParameterPickerModel::Inputs inputs { m_model->entry().parameters, m_model->selection(),
        m_model->language(), true };
    auto picker = new OfficialParameterPickerWidget(std::move(inputs), scroll);
    picker->onChange = [this](const OfficialParameterSelectionMap& selection) {
        m_model->setSelection(selection);
        m_save->setEnabled(m_model->canSave());
    };
    scroll->setWidget(picker);
    column->addWidget(scroll, 1);

    auto footer = new QHBoxLayout;
    footer->setSpacing(official_sheet::footerSpacing);
    footer->addStretch(1);
    OfficialItemEditSheetModel* shown = m_model.get();
    footer->addWidget(dictionary_view::button(this, QStringLiteral("official-parameters-cancel"), m_model->cancelTitle(),
        VenkalButtonKind::outline, [shown] { shown->dismiss(); }, QString(), VenkalButtonSize::small));
    m_save = dictionary_view::button(this, QStringLiteral("official-parameters-save"), m_model->saveTitle(), VenkalButtonKind::filled,
        [shown] { shown->save(); }, QString(), VenkalButtonSize::small);
    footer->addWidget(m_save);
    column->addLayout(footer);
    m_save->setEnabled(m_model->canSave());
}

OfficialActionParameterSheetWidget::~OfficialActionParameterSheetWidget() = default;

VenkalSheetWindow* OfficialActionParameterSheetWidget::present(
    QWidget* window, const OfficialCatalogEntry& entry, OfficialSheetServices services, std::function<void()> finished)
{
    OfficialItemEditSheetModel* shown = nullptr;
    VenkalSheetWindow* sheet = official_sheet::present(window, QStringLiteral("official-action-parameter-window"), [&](std::function<void()> dismiss) {
        auto* content = new OfficialActionParameterSheetWidget(
            std::make_unique<OfficialItemEditSheetModel>(
                entry, services, std::move(dismiss), DiscoverAnalytics::Surface::smartActionsEditor));
        shown = &content->model();
        return content;
    }, std::move(finished));
    OfficialItemEditSheetWidget::askBeforeDroppingChoices(*sheet, *shown);
    return sheet;
}

namespace {

// A picker row: a card a tap on which opens the entry's detail.
class OfficialPickerRow final : public dictionary_view::CardFrame {
public:
    OfficialPickerRow(std::function<void()> onTap, QWidget* parent) : CardFrame(parent), m_onTap(std::move(onTap)) { }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

OfficialActionPickerSheetWidget::OfficialActionPickerSheetWidget(
    OfficialSheetServices services, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , m_model(new OfficialActionPickerSheetModel(services, std::move(dismiss), this))
{
    setObjectName(QStringLiteral("official-action-picker-sheet"));
    setFixedWidth(official_sheet::width);
    setMinimumHeight(360);
    setMaximumHeight(official_sheet::maximumHeight);
    auto column = new QVBoxLayout(this);
    column->setContentsMargins(official_sheet::padding, official_sheet::padding, official_sheet::padding, official_sheet::padding);
    column->setSpacing(16);
    auto header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(dictionary_view::text(this, QStringLiteral("official-picker-title"), m_model->headerTitle(),
        VenkalTextStyle::detailTitle, &TarvoPaletteValues::textPrimary), 1);
    auto close = new dictionary_view::SymbolButton(QStringLiteral("xmark"), 12, QFont::Bold, &TarvoPaletteValues::textSecondary, this);
    close->setObjectName(QStringLiteral("official-picker-close"));
    close->setSquare(30, &TarvoPaletteValues::neutralFill, 1.0);
    setPlainToolTip(*close, m_model->closeTitle());
    close->setAccessibleName(m_model->closeTitle());
    connect(close, &QAbstractButton::clicked, this, [this] { m_model->dismiss(); });
    header->addWidget(close);
    column->addLayout(header);
    QScrollArea* scroll = dictionary_view::scrollArea(this, QStringLiteral("official-picker-list"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list = new QWidget(scroll);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(10);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);
    connect(m_model, &OfficialActionPickerSheetModel::changed, this, &OfficialActionPickerSheetWidget::rebuild);
    // The sheet follows the workspace: an add that lands shows the row as added.
    connect(&services.hub->userData(), &HubUserDataState::workspaceChanged, this, &OfficialActionPickerSheetWidget::rebuild);
    rebuild();
}

VenkalSheetWindow* OfficialActionPickerSheetWidget::present(
    QWidget* window, OfficialSheetServices services, std::function<void()> finished)
{
    return official_sheet::present(window, QStringLiteral("official-action-picker-window"), [&](std::function<void()> dismiss) {
        return new OfficialActionPickerSheetWidget(services, std::move(dismiss));
    }, std::move(finished));
}

void OfficialActionPickerSheetWidget::rebuild()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const QList<OfficialCatalogEntry> entries = m_model->entries();
    if (entries.isEmpty()) {
        TrackedTextLabel* empty = dictionary_view::text(m_list, QStringLiteral("official-picker-empty"), m_model->emptyText(),
            VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary);
        empty->setMinimumHeight(120);
        m_rows->addWidget(empty);
    }
    for (const OfficialCatalogEntry& entry : entries) {
        auto row = new OfficialPickerRow([this, entry] { openDetail(entry); }, m_list);
        row->setObjectName(QStringLiteral("official-picker-row-") + entry.id);
        row->setLook(&TarvoPaletteValues::card, [] { return TarvoPalette::shared().outline(); }, 1, 12);
        auto stack = new QVBoxLayout(row);
        stack->setContentsMargins(14, 14, 14, 14);
        stack->setSpacing(6);
        auto line = new QHBoxLayout;
        line->setSpacing(14);
        line->addWidget(official_sheet::iconTile(row, OfficialItemIcon::systemImageName(entry.id), 40, 16));
        auto texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto titleRow = new QHBoxLayout;
        titleRow->setSpacing(8);
        titleRow->addWidget(dictionary_view::text(row, QStringLiteral("official-picker-row-title"), m_model->rowTitle(entry),
            VenkalTextStyle::agentTitle, &TarvoPaletteValues::textPrimary, 1));
        if (entry.beta)
            titleRow->addWidget(new dictionary_view::ChipLabel(m_model->betaTitle(),
                [] { return TarvoPalette::shared().current().neutralFill; },
                [] { return TarvoPalette::shared().current().textSecondary; }, row));
        titleRow->addStretch(1);
        texts->addLayout(titleRow);
        texts->addWidget(dictionary_view::text(row, QStringLiteral("official-picker-row-summary"), m_model->rowSummary(entry),
            VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary, 2));
        line->addLayout(texts, 1);
        const OfficialActionPickerSheetModel::Button look = m_model->button(entry);
        VenkalButtonWidget* button = dictionary_view::button(row, QStringLiteral("official-picker-add-") + entry.id, look.title,
            look.filled ? VenkalButtonKind::filled : VenkalButtonKind::gray, [this, entry] { m_model->add(entry); }, look.symbol,
            VenkalButtonSize::small);
        button->setEnabled(look.isEnabled);
        line->addWidget(button);
        stack->addLayout(line);
        if (const std::optional<QString> failure = m_model->failureLine(entry)) {
            TrackedTextLabel* text = dictionary_view::text(row, QStringLiteral("official-picker-failure-") + entry.id, *failure,
                VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary);
            TrackedTextStyle style = text->textStyle();
            style.alignment = Qt::AlignRight | Qt::AlignVCenter;
            text->setTextStyle(style);
            stack->addWidget(text);
        }
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
}

void OfficialActionPickerSheetWidget::openDetail(const OfficialCatalogEntry& entry)
{
    if (m_detail)
        return;
    m_detail = OfficialItemDetailSheetWidget::present(window(),
        OfficialItemDetailSheetModel::Inputs { entry, m_model->services(), std::nullopt, {}, {}, {} });
}

} // namespace venkal

#include "moc_official_action_sheets_widget.cpp"
