#include "studio/sheets/learning_extension_settings_view_widget.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/buttons/venkal_switch_widget.h"
#include "app/home/history_model.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/chrome/venkal_design_chip_widget.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/venkal_sheet_window.h"
#include "catalog/views/official_parameter_picker_widget.h"
#include "catalog/discover_presentation.h"
#include "home/history/home_activity_detail_sheet_widget.h"
#include "learning/views/dictionary_view_parts.h"
#include "studio/sheets/official_item_remove_button_widget.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QScrollArea>

namespace venkal {

LearningExtensionSettingsView::LearningExtensionSettingsView(LearningExtensionSettingsViewModel::Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_model(new LearningExtensionSettingsViewModel(inputs, this))
{
    setObjectName(QStringLiteral("learning-extension-settings"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    AppState& hub = *inputs.services.hub;
    connect(m_model, &LearningExtensionSettingsViewModel::changed, this, &LearningExtensionSettingsView::rebuild);
    connect(&hub.userData(), &HubUserDataState::workspaceChanged, this, &LearningExtensionSettingsView::rebuild);
    connect(&hub.userData(), &HubUserDataState::learningCardOutcomesChanged, this, &LearningExtensionSettingsView::rebuild);
    connect(&hub.userData(), &HubUserDataState::pendingLearningCardEntryIDsChanged, this, &LearningExtensionSettingsView::rebuild);
    connect(&hub.historyModel(), &HistoryModel::entriesChanged, this, &LearningExtensionSettingsView::rebuild);
    rebuild();
}

void LearningExtensionSettingsView::rebuild()
{
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    LearningExtensionSettingsViewModel& model = *m_model;
    const LearningExtensionAreaState area = model.areaState();
    if (area == LearningExtensionAreaState::unavailable)
        return;
    if (area == LearningExtensionAreaState::addable) {
        auto card = new dictionary_view::CardFrame(this);
        card->setObjectName(QStringLiteral("learning-extension-add-card"));
        card->setLook(&TarvoPaletteValues::card, [] { return TarvoPalette::shared().outline(); }, 1, 12);
        auto stack = new QVBoxLayout(card);
        stack->setContentsMargins(16, 16, 16, 16);
        stack->setSpacing(12);
        auto header = new QHBoxLayout;
        header->setSpacing(12);
        header->addWidget(official_sheet::iconTile(card, OfficialItemIcon::systemImageName(QString::fromLatin1(discover_items::learningExtensionID)), 36, 18), 0, Qt::AlignTop);
        auto texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(dictionary_view::text(card, QStringLiteral("learning-extension-title"), model.cardTitle(),
            VenkalTextStyle::cardTitle, &TarvoPaletteValues::textPrimary));
        texts->addWidget(dictionary_view::text(card, QStringLiteral("learning-extension-summary"), model.cardSummary(),
            VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary));
        header->addLayout(texts, 1);
        stack->addLayout(header);
        if (const std::optional<QString> feedback = model.addFeedbackMessage())
            stack->addWidget(dictionary_view::text(card, QStringLiteral("learning-extension-add-feedback"), *feedback,
                VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary));
        auto row = new QHBoxLayout;
        row->addStretch(1);
        VenkalButtonWidget* add = dictionary_view::button(card, QStringLiteral("learning-extension-add"), model.addTitle(),
            VenkalButtonKind::filled, [this] { m_model->add(); }, QStringLiteral("plus"), VenkalButtonSize::small);
        add->setEnabled(model.isAddEnabled());
        row->addWidget(add);
        stack->addLayout(row);
        m_column->addWidget(card);
        return;
    }

    auto settings = new QWidget(this);
    settings->setObjectName(QStringLiteral("learning-extension-added"));
    auto stack = new QVBoxLayout(settings);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);
    auto switchRow = new QHBoxLayout;
    switchRow->addWidget(dictionary_view::text(settings, QStringLiteral("learning-extension-enabled-title"), model.switchTitle(),
        VenkalTextStyle::agentTitle, &TarvoPaletteValues::textPrimary), 1);
    auto toggle = new VenkalSwitchWidget(settings);
    toggle->setObjectName(QStringLiteral("learning-extension-enabled"));
    toggle->setAccessibleName(model.switchTitle());
    toggle->setChecked(model.isSwitchOn());
    connect(toggle, &QAbstractButton::toggled, this, [this](bool on) { m_model->setSwitch(on); });
    switchRow->addWidget(toggle);
    stack->addLayout(switchRow);
    if (model.showsPicker()) {
        OfficialParameterPickerModel::Inputs picker { model.visibleParameters(), model.selection(), model.language(), true };
        auto pickerWidget = new OfficialParameterPickerWidget(std::move(picker), settings);
        pickerWidget->onChange = [this](const OfficialParameterSelectionMap& selection) { m_model->setSelection(selection); };
        stack->addWidget(pickerWidget);
    }
    auto levels = new QVBoxLayout;
    levels->setSpacing(10);
    auto heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading->addWidget(dictionary_view::text(settings, QStringLiteral("learning-extension-level-heading"), model.levelHeading(),
        VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary));
    heading->addWidget(dictionary_view::text(settings, QStringLiteral("learning-extension-level-explanation"),
        model.levelExplanation(), VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary));
    levels->addLayout(heading);
    for (const TranslationTargetLanguage language : model.listedLanguages()) {
        auto row = new QWidget(settings);
        row->setObjectName(QStringLiteral("learning-extension-level-") + discover_items::learningLevelKey(language));
        auto rowStack = new QVBoxLayout(row);
        rowStack->setContentsMargins(0, 0, 0, 0);
        rowStack->setSpacing(6);
        rowStack->addWidget(dictionary_view::text(row, QStringLiteral("learning-extension-level-title"), model.languageTitle(language),
            VenkalTextStyle::body, &TarvoPaletteValues::textPrimary));
        auto chips = new QHBoxLayout;
        chips->setSpacing(8);
        for (const LearningExtensionSettingsViewModel::LevelChip& chip : model.levelChips(language)) {
            auto widget = new VenkalDesignChipWidget(chip.title, chip.isSelected, 36, VenkalTextStyle::chip, row);
            widget->setObjectName(QStringLiteral("learning-extension-level-chip-") + chip.level);
            widget->setAccessibleName(chip.title);
            const QString level = chip.level;
            connect(widget, &QAbstractButton::clicked, this, [this, level, language] { m_model->chooseLevel(level, language); });
            chips->addWidget(widget);
        }
        chips->addStretch(1);
        rowStack->addLayout(chips);
        levels->addWidget(row);
    }
    stack->addLayout(levels);
    if (const std::optional<QString> status = model.sessionStatus()) {
        auto block = new dictionary_view::Group(model.sessionStatusTitle() + QStringLiteral(" ") + *status, settings);
        block->setObjectName(QStringLiteral("learning-extension-session-status"));
        auto lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        lines->addWidget(dictionary_view::text(block, QStringLiteral("learning-extension-session-title"), model.sessionStatusTitle(),
            VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary));
        lines->addWidget(dictionary_view::text(block, QStringLiteral("learning-extension-session-text"), *status,
            VenkalTextStyle::body, &TarvoPaletteValues::textPrimary));
        stack->addWidget(block);
    }
    auto actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addWidget(dictionary_view::button(settings, QStringLiteral("learning-extension-history"), model.historyTitle(),
        VenkalButtonKind::outline, [this] { openHistory(); }, QStringLiteral("clock.arrow.circlepath"), VenkalButtonSize::small));
    actions->addStretch(1);
    if (model.inputs().showsRemoveButton)
        actions->addWidget(new OfficialItemRemoveButtonWidget(OfficialItemRemoveModel(QString::fromLatin1(discover_items::learningExtensionID),
                                                                  model.inputs().services, model.inputs().surface, {}),
            settings));
    stack->addLayout(actions);
    m_column->addWidget(settings);
}

void LearningExtensionSettingsView::openHistory()
{
    if (m_history)
        return;
    m_history = home_activity_detail_sheet::present(*m_model->inputs().services.hub, window(), HomeHistoryCategory::translation,
        HomeHistoryTranslationSubcategory::learningCards);
}

TranslationTargetLanguage LearningExtensionEditSheetWidget::currentTargetLanguage(const AppState& hub)
{
    const ExpressionWorkspace& workspace = hub.userData().workspace();
    const ExpressionInputPreferences& preferences = workspace.inputPreferences;
    for (const ExpressionAgent& agent : workspace.agents) {
        if (agent.isBuiltIn
            && built_in_expression_agent_kind::fromAgentID(agent.id) == BuiltInExpressionAgentKind::crossLanguage)
            return agent.resolvedTranslationTargetLanguage(
                QString(), preferences.preferredAgentOutputLanguage(), preferences.translationTargetLanguage);
    }
    return preferences.translationTargetLanguage;
}

LearningExtensionEditSheetWidget::LearningExtensionEditSheetWidget(
    OfficialSheetServices services, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("learning-extension-edit-sheet"));
    QBoxLayout* column = official_sheet::column(this);
    setMaximumHeight(official_sheet::maximumHeight);
    const DiscoverState& discover = official_sheet::discover(*services.hub);
    const QString id = QString::fromLatin1(discover_items::learningExtensionID);
    const InterfaceLanguage language = official_sheet::language(*services.hub);
    if (const OfficialCatalogEntry* entry = LearningExtensionSettingsModel::catalogEntry(discover))
        column->addWidget(new OfficialItemSheetHeaderWidget(*entry, language, this));
    QScrollArea* scroll = dictionary_view::scrollArea(this, QStringLiteral("learning-extension-edit-body"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(new LearningExtensionSettingsView(
        { services, currentTargetLanguage(*services.hub), DiscoverAnalytics::Surface::studioMine, false }, scroll));
    column->addWidget(scroll, 1);
    auto footerHolder = new QWidget(this);
    footerHolder->setObjectName(QStringLiteral("learning-extension-editor-footer"));
    auto footer = new QHBoxLayout(footerHolder);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(official_sheet::footerSpacing);
    if (discover.isAdded(id))
        footer->addWidget(new OfficialItemRemoveButtonWidget(
            OfficialItemRemoveModel(id, services, DiscoverAnalytics::Surface::studioMine, dismiss), footerHolder));
    footer->addStretch(1);
    VenkalButtonWidget* done = dictionary_view::button(footerHolder, QStringLiteral("learning-extension-done"),
        VenkalCopy(language).text(QStringLiteral("完成"), QStringLiteral("Done")), VenkalButtonKind::filled,
        [dismiss] { dismiss(); }, QString(), VenkalButtonSize::small);
    footer->addWidget(done);
    column->addWidget(footerHolder);
    official_sheet::bindDefaultButton(this, done);
}

VenkalSheetWindow* LearningExtensionEditSheetWidget::present(QWidget* window, OfficialSheetServices services)
{
    return official_sheet::present(window, QStringLiteral("learning-extension-edit-window"), [&](std::function<void()> dismiss) {
        return new LearningExtensionEditSheetWidget(services, std::move(dismiss));
    });
}

} // namespace venkal

#include "moc_learning_extension_settings_view_widget.cpp"
