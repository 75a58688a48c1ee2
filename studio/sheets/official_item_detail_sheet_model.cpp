#include "studio/sheets/official_item_detail_sheet_model.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/venkal_copy.h"
#include "catalog/official_parameter_selection.h"
#include "discover/discover_flow_host.h"

#include <QPointer>

namespace venkal {

namespace {

const ExpressionAgent* detailSheetAgent(const AppState& hub, const QString& officialID)
{
    for (const ExpressionAgent& agent : hub.userData().workspace().agents)
        if (agent.origin == ExpressionAgentOrigin::officialAgent && agent.officialAgentID == officialID)
            return &agent;
    return nullptr;
}

Hotkey detailSheetDefaultShortcut(const QString& officialID)
{
    if (officialID == QLatin1String("official.agent.voice_prompt"))
        return Hotkey { 35, Hotkey::option };
    if (officialID == QLatin1String("official.agent.email_writer"))
        return Hotkey { 46, Hotkey::option };
    return Hotkey::off();
}

} // namespace

OfficialItemDetailSheetModel::OfficialItemDetailSheetModel(Inputs inputs, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
{
    const AppState& hub = *m_inputs.services.hub;
    const OfficialCatalogEntry& entry = m_inputs.entry;
    const ExpressionAgent* agent = detailSheetAgent(hub, entry.id);
    m_shortcut = agent ? agent->shortcut : detailSheetDefaultShortcut(entry.id);
    const DiscoverState& discover = official_sheet::discover(hub);
    const auto added = discover.added.constFind(entry.id);
    QMap<QString, OfficialParameterValue> start;
    if (added != discover.added.cend() && !added->needsReAdd) {
        start = added->parameters;
    } else if (m_inputs.draft) {
        start = m_inputs.draft->parameters;
        m_shortcut = m_inputs.draft->shortcut;
    } else if (added != discover.added.cend()) {
        start = added->parameters;
    }
    m_selection = official_sheet::preparedSelection(entry, start);
    m_openedSelection = m_selection;
    m_openedShortcut = m_shortcut;
}

bool OfficialItemDetailSheetModel::hasChanges() const
{
    if (m_dismissed || primaryForm() == PrimaryForm::add)
        return false;
    return m_selection != m_openedSelection || m_shortcut != m_openedShortcut;
}

InterfaceLanguage OfficialItemDetailSheetModel::language() const
{
    return official_sheet::language(*m_inputs.services.hub);
}

std::optional<OfficialCatalogCopy> OfficialItemDetailSheetModel::localized() const
{
    return official_sheet::localizedCopy(m_inputs.entry, language());
}

QString OfficialItemDetailSheetModel::title() const
{
    return official_sheet::title(m_inputs.entry, language());
}

QString OfficialItemDetailSheetModel::summary() const
{
    const std::optional<OfficialCatalogCopy> copy = localized();
    return copy ? copy->summary : QString();
}

DiscoverCardState OfficialItemDetailSheetModel::cardState() const
{
    return StudioDiscoverViewModel::cardState(m_inputs.entry.id, official_sheet::discover(*m_inputs.services.hub));
}

std::optional<QUuid> OfficialItemDetailSheetModel::existingAgentID() const
{
    const ExpressionAgent* agent = detailSheetAgent(*m_inputs.services.hub, m_inputs.entry.id);
    return agent ? std::optional(agent->id) : std::nullopt;
}

bool OfficialItemDetailSheetModel::isOfficialAgent() const
{
    return m_inputs.entry.slotKind == QLatin1String("official_agent");
}

QList<OfficialCatalogParameter> OfficialItemDetailSheetModel::visibleParameters() const
{
    return OfficialParameterSelection::visibleParameters(m_inputs.entry);
}

void OfficialItemDetailSheetModel::setSelection(QMap<QString, OfficialParameterValue> selection)
{
    m_selection = std::move(selection);
    emit changed();
}

void OfficialItemDetailSheetModel::setShortcut(const Hotkey& shortcut)
{
    m_shortcut = shortcut;
    emit changed();
}

std::optional<HotkeyValidationFeedback> OfficialItemDetailSheetModel::validate(const Hotkey& candidate) const
{
    return m_inputs.services.host->discoverShortcutFeedback(candidate, existingAgentID());
}

std::optional<HotkeyValidationFeedback> OfficialItemDetailSheetModel::shortcutFeedback() const
{
    if (!showsShortcutField())
        return std::nullopt;
    return validate(m_shortcut);
}

QString OfficialItemDetailSheetModel::failureText() const
{
    if (!m_feedback)
        return QString();
    return discover_add_copy::failureMessage(StudioDiscoverViewModel::result(*m_feedback), language()).value_or(QString());
}

bool OfficialItemDetailSheetModel::parameterTestPasses() const
{
    return OfficialParameterSelection::passesParameterTest(m_inputs.entry, m_selection);
}

OfficialItemDetailSheetModel::PrimaryForm OfficialItemDetailSheetModel::primaryForm() const
{
    if (m_inputs.onSaveDraft)
        return PrimaryForm::saveDraft;
    return cardState() == DiscoverCardState::added ? PrimaryForm::saveParameters : PrimaryForm::add;
}

QString OfficialItemDetailSheetModel::primaryTitle() const
{
    const VenkalCopy copy(language());
    if (primaryForm() != PrimaryForm::add)
        return copy.text(QStringLiteral("保存"), QStringLiteral("Save"));
    return m_isAdding ? copy.text(QStringLiteral("添加中…"), QStringLiteral("Adding…")) : copy.text(QStringLiteral("添加"), QStringLiteral("Add"));
}

QString OfficialItemDetailSheetModel::primarySymbol() const
{
    return primaryForm() == PrimaryForm::add ? QStringLiteral("plus") : QString();
}

bool OfficialItemDetailSheetModel::isPrimaryEnabled() const
{
    if (primaryForm() != PrimaryForm::add)
        return parameterTestPasses();
    return !m_isAdding && !(isOfficialAgent() && shortcutFeedback()) && parameterTestPasses();
}

void OfficialItemDetailSheetModel::primary()
{
    // A sheet on its way out takes no more presses (an add that ended at once closed it).
    if (m_dismissed || !isPrimaryEnabled())
        return;
    switch (primaryForm()) {
    case PrimaryForm::saveDraft:
        m_inputs.onSaveDraft(OfficialItemDraft { official_sheet::preparedSelection(m_inputs.entry, m_selection), m_shortcut });
        dismiss();
        return;
    case PrimaryForm::saveParameters:
        if (m_inputs.services.host->updateOfficialItemParameters(
                m_inputs.entry.id, m_selection, DiscoverAnalytics::Surface::extensionDetail))
            dismiss();
        return;
    case PrimaryForm::add: add(); return;
    }
}

void OfficialItemDetailSheetModel::add()
{
    if (m_isAdding)
        return;
    m_isAdding = true;
    m_feedback.reset();
    emit changed();
    const std::optional<Hotkey> shortcut = isOfficialAgent() ? std::optional(m_shortcut) : std::nullopt;
    QPointer<OfficialItemDetailSheetModel> self(this);
    // Copies: the add goes on (and its caller hears of a success) after the sheet is gone.
    const QString officialID = m_inputs.entry.id;
    const auto onAdded = m_inputs.onAdded;
    QCoro::connect(m_inputs.services.host->addOfficialItem(
                       m_inputs.entry, m_selection, shortcut, DiscoverAnalytics::Surface::extensionDetail),
        m_inputs.services.hub, [self, officialID, onAdded](DiscoverAddResult result) {
            if (self) {
                self->m_isAdding = false;
                self->m_feedback = StudioDiscoverViewModel::feedback(result);
                emit self->changed();
            }
            if (result != DiscoverAddResult::added)
                return;
            if (onAdded)
                onAdded(officialID);
            if (self)
                self->dismiss();
        });
}

QString OfficialItemDetailSheetModel::exampleInputTitle() const
{
    return VenkalCopy(language()).text(QStringLiteral("示例输入"), QStringLiteral("Example input"));
}

QString OfficialItemDetailSheetModel::exampleOutputTitle() const
{
    return VenkalCopy(language()).text(QStringLiteral("示例输出"), QStringLiteral("Example output"));
}

QString OfficialItemDetailSheetModel::notesLine() const
{
    if (!isOfficialAgent())
        return QString();
    return VenkalCopy(language()).text(QStringLiteral("结果插入光标处，不会发送"), QStringLiteral("Inserts at your cursor. Nothing is sent."));
}

QString OfficialItemDetailSheetModel::betaTitle() const
{
    return VenkalCopy(language()).text(QStringLiteral("Beta"), QStringLiteral("Beta"));
}

QString OfficialItemDetailSheetModel::closeTitle() const
{
    return VenkalCopy(language()).text(QStringLiteral("关闭"), QStringLiteral("Close"));
}

QString OfficialItemDetailSheetModel::cancelTitle() const
{
    return VenkalCopy(language()).text(QStringLiteral("取消"), QStringLiteral("Cancel"));
}

void OfficialItemDetailSheetModel::logViewed() const
{
    const DiscoverState& discover = official_sheet::discover(*m_inputs.services.hub);
    const std::optional<qint64> version
        = discover.cachedCatalog ? std::optional<qint64>(discover.cachedCatalog->catalogVersion) : std::nullopt;
    m_inputs.services.host->trackDiscoverEvent(DiscoverAnalytics::detailViewed(DiscoverAnalytics::itemKind(m_inputs.entry.slotKind),
        m_inputs.entry.id, version, cardState() == DiscoverCardState::added));
}

void OfficialItemDetailSheetModel::dismiss()
{
    m_dismissed = true;
    if (m_inputs.dismiss)
        m_inputs.dismiss();
}

} // namespace venkal

#include "moc_official_item_detail_sheet_model.cpp"
