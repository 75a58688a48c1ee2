#include "studio/sheets/official_item_detail_sheet_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/venkal_sheet_window.h"
#include "catalog/views/official_parameter_picker_widget.h"
#include "catalog/discover_presentation.h"
#include "learning/views/dictionary_view_parts.h"
#include "studio/sheets/official_agent_shortcut_field_widget.h"
#include "ui-kit/text/plain_text.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QScrollArea>

namespace venkal {

namespace {

// A titled example: the caption over the text on a rounded subtle surface.
QWidget* detailSection(QWidget* parent, const QString& name, const QString& title, const QString& text)
{
    auto section = new QWidget(parent);
    section->setObjectName(name);
    auto column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(dictionary_view::text(section, name + QStringLiteral("-title"), title, VenkalTextStyle::caption,
        &TarvoPaletteValues::textSecondary));
    auto card = new dictionary_view::CardFrame(section);
    card->setLook(&TarvoPaletteValues::subtleSurface, [] { return QColor(Qt::transparent); }, 0, 12);
    auto inset = new QVBoxLayout(card);
    inset->setContentsMargins(12, 12, 12, 12);
    auto body = new PlainLabel(text, card);
    body->setObjectName(name + QStringLiteral("-text"));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    body->setFont(VenkalTypography::sans(14, QFont::Medium));
    QPalette colours = body->palette();
    colours.setColor(QPalette::WindowText, TarvoPalette::shared().current().textPrimary);
    body->setPalette(colours);
    inset->addWidget(body);
    column->addWidget(card);
    return section;
}

} // namespace

OfficialItemDetailSheetWidget::OfficialItemDetailSheetWidget(OfficialItemDetailSheetModel::Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_model(new OfficialItemDetailSheetModel(std::move(inputs), this))
{
    using Model = OfficialItemDetailSheetModel;
    setObjectName(QStringLiteral("official-item-detail-sheet"));
    setAccessibleName(m_model->title());
    setFixedWidth(official_sheet::width);
    setMinimumHeight(Model::minimumHeight);
    setMaximumHeight(Model::maximumHeight);
    auto column = new QVBoxLayout(this);
    column->setContentsMargins(Model::padding, Model::padding, Model::padding, Model::padding);
    column->setSpacing(Model::spacing);

    // Header.
    auto header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(official_sheet::iconTile(this, OfficialItemIcon::systemImageName(m_model->entry().id), 52, 20), 0, Qt::AlignTop);
    auto texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(dictionary_view::text(
        this, QStringLiteral("official-detail-title"), m_model->title(), VenkalTextStyle::detailTitle, &TarvoPaletteValues::textPrimary));
    if (m_model->showsBeta()) {
        auto beta = new dictionary_view::ChipLabel(m_model->betaTitle(),
            [] { return TarvoPalette::shared().current().neutralFill; },
            [] { return TarvoPalette::shared().current().textSecondary; }, this);
        beta->setObjectName(QStringLiteral("official-detail-beta"));
        titleRow->addWidget(beta);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    texts->addWidget(dictionary_view::figtreeText(this, QStringLiteral("official-detail-summary"), m_model->summary(),
        QFont::Medium, 14, &TarvoPaletteValues::textSecondary));
    header->addLayout(texts, 1);
    auto close = new dictionary_view::SymbolButton(QStringLiteral("xmark"), 12, QFont::Bold, &TarvoPaletteValues::textSecondary, this);
    close->setObjectName(QStringLiteral("official-detail-close"));
    close->setSquare(30, &TarvoPaletteValues::neutralFill, 1.0);
    setPlainToolTip(*close, m_model->closeTitle());
    close->setAccessibleName(m_model->closeTitle());
    connect(close, &QAbstractButton::clicked, this, [this] { m_model->dismiss(); });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    // Body.
    QScrollArea* scroll = dictionary_view::scrollArea(this, QStringLiteral("official-detail-scroll"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto body = new QWidget(scroll);
    auto bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(Model::contentSpacing);
    auto divider = new dictionary_view::CardFrame(body);
    divider->setObjectName(QStringLiteral("official-detail-divider"));
    divider->setLook(&TarvoPaletteValues::textTertiary, [] { return QColor(Qt::transparent); }, 0, 0);
    divider->setFixedHeight(1);
    auto faded = new QGraphicsOpacityEffect(divider);
    faded->setOpacity(0.4);
    divider->setGraphicsEffect(faded);
    bodyColumn->addWidget(divider);
    if (const std::optional<OfficialCatalogCopy> copy = m_model->localized()) {
        if (!copy->exampleInput.isEmpty())
            bodyColumn->addWidget(detailSection(body, QStringLiteral("official-detail-example-input"),
                m_model->exampleInputTitle(), copy->exampleInput));
        if (!copy->exampleOutput.isEmpty())
            bodyColumn->addWidget(detailSection(body, QStringLiteral("official-detail-example-output"),
                m_model->exampleOutputTitle(), copy->exampleOutput));
    }
    if (m_model->showsPicker()) {
        OfficialParameterPickerModel::Inputs picker { m_model->visibleParameters(), m_model->selection(), m_model->language(), true };
        m_picker = new OfficialParameterPickerWidget(std::move(picker), body);
        m_picker->onChange = [this](const OfficialParameterSelectionMap& selection) { m_model->setSelection(selection); };
        bodyColumn->addWidget(m_picker);
    }
    if (m_model->showsShortcutField()) {
        OfficialAgentShortcutFieldModel::Inputs field = OfficialAgentShortcutFieldModel::boundTo(*m_model);
        m_shortcut = new OfficialAgentShortcutFieldWidget(std::move(field), m_model->services().keyboard, body);
        bodyColumn->addWidget(m_shortcut);
    }
    if (!m_model->notesLine().isEmpty())
        bodyColumn->addWidget(dictionary_view::text(body, QStringLiteral("official-detail-notes"), m_model->notesLine(),
            VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary));
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    // Footer.
    auto footer = new QHBoxLayout;
    footer->setSpacing(12);
    m_failure = dictionary_view::text(this, QStringLiteral("official-detail-failure"), QString(), VenkalTextStyle::caption,
        &TarvoPaletteValues::textSecondary);
    footer->addWidget(m_failure, 1);
    if (m_model->showsCancel())
        footer->addWidget(dictionary_view::button(this, QStringLiteral("official-detail-cancel"), m_model->cancelTitle(),
            VenkalButtonKind::outline, [this] { m_model->dismiss(); }));
    m_primary = dictionary_view::button(this, QStringLiteral("official-detail-primary"), m_model->primaryTitle(),
        VenkalButtonKind::filled, [this] { m_model->primary(); }, m_model->primarySymbol());
    footer->addWidget(m_primary);
    column->addLayout(footer);
    official_sheet::bindDefaultButton(this, m_primary);
    connect(m_model, &OfficialItemDetailSheetModel::changed, this, &OfficialItemDetailSheetWidget::refresh);
    refresh();
}

VenkalSheetWindow* OfficialItemDetailSheetWidget::present(QWidget* window, OfficialItemDetailSheetModel::Inputs inputs)
{
    OfficialItemDetailSheetModel* shown = nullptr;
    VenkalSheetWindow* sheet
        = official_sheet::present(window, QStringLiteral("official-item-detail-window"), [&](std::function<void()> dismiss) {
              inputs.dismiss = std::move(dismiss);
              auto* content = new OfficialItemDetailSheetWidget(std::move(inputs));
              shown = content->m_model;
              return content;
          });
    // Its Cancel is the person's own choice to drop the draft; every other way out asks first.
    sheet->askBeforeDroppingDraft({ [shown] { return shown->hasChanges(); },
        [shown] {
            if (shown->isPrimaryEnabled())
                shown->primary();
        },
        [shown] { return shown->language(); } });
    return sheet;
}

void OfficialItemDetailSheetWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_viewed)
        return;
    m_viewed = true;
    m_model->logViewed();
}

void OfficialItemDetailSheetWidget::refresh()
{
    m_failure->setText(m_model->failureText());
    m_primary->setTitle(m_model->primaryTitle());
    m_primary->setEnabled(m_model->isPrimaryEnabled());
    m_primary->setAccessibleName(m_model->primaryTitle());
    // The picker is enabled exactly while no add runs.
    if (m_picker)
        m_picker->setPickerEnabled(!m_model->isAdding());
    if (m_shortcut)
        m_shortcut->refresh();
}

} // namespace venkal

#include "moc_official_item_detail_sheet_widget.cpp"
