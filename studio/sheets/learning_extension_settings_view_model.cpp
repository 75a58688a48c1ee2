#include "studio/sheets/learning_extension_settings_view_model.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/history/expression_history_entry.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/home/history_model.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/learning/cards/learning_card_copy.h"
#include "app/localization/venkal_copy.h"
#include "app/localization/vocabulary_titles.h"
#include "catalog/official_parameter_selection.h"
#include "discover/discover_flow_host.h"

#include <QPointer>

namespace venkal {

namespace {
const QString learningSettingsID = QString::fromLatin1(discover_items::learningExtensionID);
} // namespace

LearningExtensionSettingsViewModel::LearningExtensionSettingsViewModel(Inputs inputs, QObject* parent)
    : QObject(parent)
    , m_inputs(inputs)
{
}

InterfaceLanguage LearningExtensionSettingsViewModel::language() const
{
    return official_sheet::language(*m_inputs.services.hub);
}

LearningExtensionAreaState LearningExtensionSettingsViewModel::areaState() const
{
    return LearningExtensionSettingsModel::areaState(official_sheet::discover(*m_inputs.services.hub));
}

const OfficialCatalogEntry* LearningExtensionSettingsViewModel::catalogEntry() const
{
    return LearningExtensionSettingsModel::catalogEntry(official_sheet::discover(*m_inputs.services.hub));
}

const AddedOfficialItem* LearningExtensionSettingsViewModel::item() const
{
    const DiscoverState& discover = official_sheet::discover(*m_inputs.services.hub);
    const auto found = discover.added.constFind(learningSettingsID);
    return found == discover.added.cend() ? nullptr : &*found;
}

QString LearningExtensionSettingsViewModel::cardTitle() const
{
    const OfficialCatalogEntry* entry = catalogEntry();
    return entry ? official_sheet::title(*entry, language()) : learningSettingsID;
}

QString LearningExtensionSettingsViewModel::cardSummary() const
{
    const OfficialCatalogEntry* entry = catalogEntry();
    const std::optional<OfficialCatalogCopy> copy = entry ? official_sheet::localizedCopy(*entry, language()) : std::nullopt;
    return copy ? copy->summary : QString();
}

QString LearningExtensionSettingsViewModel::addTitle() const
{
    const VenkalCopy copy(language());
    return m_isAdding ? copy.text(QStringLiteral("添加中…"), QStringLiteral("Adding…")) : copy.text(QStringLiteral("添加"), QStringLiteral("Add"));
}

bool LearningExtensionSettingsViewModel::isAddEnabled() const
{
    return areaState() == LearningExtensionAreaState::addable && !m_isAdding && catalogEntry();
}

std::optional<QString> LearningExtensionSettingsViewModel::addFeedbackMessage() const
{
    if (!m_addFeedback)
        return std::nullopt;
    return discover_add_copy::failureMessage(StudioDiscoverViewModel::result(*m_addFeedback), language());
}

void LearningExtensionSettingsViewModel::add()
{
    if (m_isAdding)
        return;
    const OfficialCatalogEntry* entry = catalogEntry();
    if (!entry)
        return;
    m_isAdding = true;
    m_addFeedback.reset();
    emit changed();
    const AddedOfficialItem* added = item();
    const QMap<QString, OfficialParameterValue> parameters
        = official_sheet::preparedSelection(*entry, added ? added->parameters : QMap<QString, OfficialParameterValue>());
    QPointer<LearningExtensionSettingsViewModel> self(this);
    QCoro::connect(m_inputs.services.host->addOfficialItem(*entry, parameters, std::nullopt, m_inputs.surface),
        m_inputs.services.hub, [self](DiscoverAddResult result) {
            if (!self)
                return;
            self->m_isAdding = false;
            self->m_addFeedback = StudioDiscoverViewModel::feedback(result);
            emit self->changed();
        });
}

QString LearningExtensionSettingsViewModel::switchTitle() const
{
    return VenkalCopy(language()).text(QStringLiteral("学习卡片"), QStringLiteral("Learning cards"));
}

bool LearningExtensionSettingsViewModel::isSwitchOn() const
{
    const AddedOfficialItem* added = item();
    return added && added->isEnabled;
}

void LearningExtensionSettingsViewModel::setSwitch(bool on)
{
    m_inputs.services.host->setOfficialItemEnabled(learningSettingsID, on, m_inputs.surface);
}

bool LearningExtensionSettingsViewModel::showsPicker() const
{
    const OfficialCatalogEntry* entry = catalogEntry();
    return entry && !entry->parameters.isEmpty();
}

QList<OfficialCatalogParameter> LearningExtensionSettingsViewModel::visibleParameters() const
{
    const OfficialCatalogEntry* entry = catalogEntry();
    return entry ? OfficialParameterSelection::visibleParameters(*entry) : QList<OfficialCatalogParameter>();
}

QMap<QString, OfficialParameterValue> LearningExtensionSettingsViewModel::selection() const
{
    const OfficialCatalogEntry* entry = catalogEntry();
    if (!entry)
        return {};
    const AddedOfficialItem* added = item();
    return official_sheet::preparedSelection(*entry, added ? added->parameters : QMap<QString, OfficialParameterValue>());
}

void LearningExtensionSettingsViewModel::setSelection(const QMap<QString, OfficialParameterValue>& selection)
{
    if (const OfficialCatalogEntry* entry = catalogEntry())
        m_inputs.services.host->updateOfficialItemParameters(entry->id, selection, m_inputs.surface);
}

QString LearningExtensionSettingsViewModel::levelHeading() const
{
    return VenkalCopy(language()).text(QStringLiteral("学习阶段"), QStringLiteral("Learning level"));
}

QString LearningExtensionSettingsViewModel::levelExplanation() const
{
    return VenkalCopy(language()).text(
        QStringLiteral("为你翻译的每种目标语言选择学习阶段。"), QStringLiteral("Choose a level for each language you translate into."));
}

QList<TranslationTargetLanguage> LearningExtensionSettingsViewModel::listedLanguages() const
{
    return LearningExtensionSettingsModel::listedLanguages(m_inputs.currentTargetLanguage, official_sheet::discover(*m_inputs.services.hub));
}

QString LearningExtensionSettingsViewModel::languageTitle(TranslationTargetLanguage target) const
{
    return title(target, language());
}

QList<LearningExtensionSettingsViewModel::LevelChip> LearningExtensionSettingsViewModel::levelChips(
    TranslationTargetLanguage target) const
{
    const LearningExtensionLevelChoice choice
        = LearningExtensionSettingsModel::levelChoice(target, official_sheet::discover(*m_inputs.services.hub));
    const LearningExtensionSettingsCopy copy { language() };
    QList<LevelChip> chips;
    for (const QString& level : LearningExtensionSettingsModel::levels)
        chips.append({ level, copy.levelTitle(level, choice.isDefault && level == choice.level), level == choice.level });
    return chips;
}

void LearningExtensionSettingsViewModel::chooseLevel(const QString& level, TranslationTargetLanguage target)
{
    m_inputs.services.host->setLearningLevel(level, target);
}

std::optional<QString> LearningExtensionSettingsViewModel::sessionStatus() const
{
    const QUuid voiceTranslation = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::crossLanguage);
    const ExpressionHistoryEntry* latest = nullptr;
    for (const ExpressionHistoryEntry& entry : m_inputs.services.hub->historyModel().entries()) {
        if (entry.agentID != voiceTranslation)
            continue;
        if (!latest || entry.createdAt > latest->createdAt)
            latest = &entry;
    }
    if (!latest)
        return std::nullopt;
    const HubUserDataState& userData = m_inputs.services.hub->userData();
    if (userData.pendingLearningCardEntryIDs().contains(latest->id))
        return VenkalCopy(language()).text(QStringLiteral("正在准备学习提示。"), QStringLiteral("Your learning tip is being prepared."));
    const auto outcome = userData.learningCardOutcomes().constFind(latest->id);
    if (outcome == userData.learningCardOutcomes().cend())
        return std::nullopt;
    return LearningCardCopy(language()).statusMessage(outcome->status);
}

QString LearningExtensionSettingsViewModel::sessionStatusTitle() const
{
    return VenkalCopy(language()).text(QStringLiteral("最近一次翻译的学习提示"), QStringLiteral("Learning tip for the latest translation"));
}

QString LearningExtensionSettingsViewModel::historyTitle() const
{
    return VenkalCopy(language()).text(QStringLiteral("在历史中查看卡片"), QStringLiteral("View cards in History"));
}

} // namespace venkal

#include "moc_learning_extension_settings_view_model.cpp"
