#include "content-actions/settings/content_action_settings_list_model.h"

#include "app/localization/venkal_copy.h"

namespace venkal {

QString ContentActionEditorRequest::identity() const
{
    return edit ? QStringLiteral("edit-") + edit->id : QStringLiteral("create");
}

ContentActionSettingsListModel::ContentActionSettingsListModel(Inputs inputs, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
{ }

ContentActionConfiguration ContentActionSettingsListModel::configuration() const
{
    return (m_inputs.configuration ? m_inputs.configuration() : ContentActionConfiguration::defaultConfiguration()).normalized();
}

InterfaceLanguage ContentActionSettingsListModel::language() const
{
    return m_inputs.language ? m_inputs.language() : InterfaceLanguage::english;
}

QString ContentActionSettingsListModel::text(const QString& chinese, const QString& english) const
{
    return VenkalCopy(language()).text(chinese, english);
}

QString ContentActionSettingsListModel::detail(
    const ContentActionDefinition& definition, const ActionRowModel& model, const DiscoverState& discover) const
{
    const InterfaceLanguage lang = language();
    if (definition.origin == ContentActionOrigin::official) {
        if (model.parameterSummary)
            return *model.parameterSummary;
        return m_viewModel.catalogSummary(definition.id, discover, lang).value_or(QString());
    }
    const VenkalCopy copy(lang);
    if (!definition.connectorKind) {
        return definition.origin == ContentActionOrigin::builtIn
            ? copy.text(QStringLiteral("Venkal 内置文本操作"), QStringLiteral("Built-in text action"))
            : definition.instruction;
    }
    const VoiceWorkflowConnectorKind kind = *definition.connectorKind;
    const QStringList app { voiceWorkflowTitle(kind, lang) };
    if (ContentActionDefinition::exactCaptureConnectorKinds().contains(kind))
        return copy.templateText(QStringLiteral("点击后将原文直接新建到 {0}"), QStringLiteral("Click to create the exact source in {0}"), app);
    if (ContentActionDefinition::reviewedDocumentConnectorKinds().contains(kind)) {
        return copy.templateText(QStringLiteral("审阅目标和完整内容后在 {0} 新建"),
            QStringLiteral("Review destination and content before creating in {0}"), app);
    }
    if (ContentActionDefinition::structuredConnectorKinds().contains(kind)) {
        return copy.templateText(QStringLiteral("提取并审阅日程字段后在 {0} 新建"),
            QStringLiteral("Extract and review event fields before creating in {0}"), app);
    }
    return copy.text(QStringLiteral("当前不支持该目标"), QStringLiteral("Destination not currently supported"));
}

QList<ContentActionSettingsListModel::Row> ContentActionSettingsListModel::rows() const
{
    const ContentActionConfiguration shown = configuration();
    const DiscoverState discover = m_inputs.discover ? m_inputs.discover() : DiscoverState::empty();
    const InterfaceLanguage lang = language();
    const QList<ContentActionDefinition> actions = shown.allActions();
    QList<Row> rows;
    rows.reserve(actions.size());
    for (int index = 0; index < actions.size(); ++index) {
        Row row;
        row.definition = actions.at(index);
        row.index = index;
        row.model = m_viewModel.rowModel(row.definition, discover, lang);
        row.isHidden = shown.hiddenActionIDs.contains(row.definition.id);
        const std::optional<QString> builtIn
            = m_inputs.builtInTitle ? m_inputs.builtInTitle(row.definition.kind, lang) : std::nullopt;
        row.title = builtIn.value_or(row.definition.title);
        row.badge = m_viewModel.sourceBadge(row.model.source, lang);
        row.detail = detail(row.definition, row.model, discover);
        row.opacity = row.isHidden ? hiddenOpacity : 1.0;
        row.canMoveUp = index > 0;
        row.canMoveDown = index + 1 < actions.size();
        row.showsEdit = row.model.canRemove && row.model.canEditInstruction;
        row.showsDelete = row.model.canRemove;
        row.showsDuplicate = !row.model.canRemove && row.model.canDuplicate;
        row.createsItem = row.definition.outputMode == ContentActionOutputMode::create;
        rows.append(row);
    }
    return rows;
}

QString ContentActionSettingsListModel::title() const
{
    return text(QStringLiteral("操作与顺序"), QStringLiteral("Actions and order"));
}

QString ContentActionSettingsListModel::explanation() const
{
    return text(QStringLiteral("HUD 按这里的顺序显示，用箭头调整顺序。语音用于输入操作指令。"),
        QStringLiteral("The HUD shows actions in this order. Use the arrows to reorder. Voice supplies an action instruction."));
}

QString ContentActionSettingsListModel::resetTitle() const
{
    return text(QStringLiteral("恢复内置动作默认"), QStringLiteral("Reset built-in actions"));
}

QString ContentActionSettingsListModel::addMenuTitle() const
{
    return text(QStringLiteral("添加动作"), QStringLiteral("Add action"));
}

QString ContentActionSettingsListModel::addFromCatalogTitle() const
{
    return text(QStringLiteral("从官方目录添加"), QStringLiteral("Add from catalog"));
}

QString ContentActionSettingsListModel::createOwnTitle() const
{
    return text(QStringLiteral("自己创建"), QStringLiteral("Create your own"));
}

QString ContentActionSettingsListModel::columnActionTitle() const
{
    return text(QStringLiteral("操作"), QStringLiteral("Action"));
}

QString ContentActionSettingsListModel::columnShowTitle() const
{
    return text(QStringLiteral("显示"), QStringLiteral("Show"));
}

QString ContentActionSettingsListModel::moveUpLabel() const
{
    return text(QStringLiteral("上移"), QStringLiteral("Move up"));
}

QString ContentActionSettingsListModel::moveDownLabel() const
{
    return text(QStringLiteral("下移"), QStringLiteral("Move down"));
}

QString ContentActionSettingsListModel::editLabel() const
{
    return text(QStringLiteral("编辑操作"), QStringLiteral("Edit action"));
}

QString ContentActionSettingsListModel::deleteLabel() const
{
    return text(QStringLiteral("删除操作"), QStringLiteral("Delete action"));
}

QString ContentActionSettingsListModel::duplicateLabel() const
{
    return text(QStringLiteral("复制为自定义操作"), QStringLiteral("Copy as custom action"));
}

QString ContentActionSettingsListModel::editParametersLabel() const
{
    return text(QStringLiteral("编辑参数"), QStringLiteral("Edit parameters"));
}

bool ContentActionSettingsListModel::offersAddFromCatalog() const
{
    const DiscoverState discover = m_inputs.discover ? m_inputs.discover() : DiscoverState::empty();
    return discover.cachedCatalog && discover.cachedCatalog->discoverEnabled;
}

bool ContentActionSettingsListModel::canCreateOwn() const
{
    return configuration().userAuthoredActionCount() < userAuthoredLimit;
}

std::optional<ContentActionDefinition> ContentActionSettingsListModel::action(const QString& id) const
{
    for (const ContentActionDefinition& definition : configuration().allActions()) {
        if (definition.id == id)
            return definition;
    }
    return std::nullopt;
}

void ContentActionSettingsListModel::reset()
{
    if (m_inputs.operations.reset)
        m_inputs.operations.reset();
}

void ContentActionSettingsListModel::addFromCatalog()
{
    if (!offersAddFromCatalog())
        return;
    m_showsCatalogPicker = true;
    emit presentationChanged();
}

void ContentActionSettingsListModel::createOwn()
{
    if (!canCreateOwn())
        return;
    m_editorRequest = ContentActionEditorRequest {};
    emit presentationChanged();
}

void ContentActionSettingsListModel::tapInformation(const QString& id)
{
    const std::optional<ContentActionDefinition> definition = action(id);
    if (!definition)
        return;
    const DiscoverState discover = m_inputs.discover ? m_inputs.discover() : DiscoverState::empty();
    if (!m_viewModel.rowModel(*definition, discover, language()).canEditParameters)
        return;
    const std::optional<OfficialCatalogEntry> entry = m_viewModel.catalogEntry(id, discover);
    if (!entry)
        return;
    m_parameterEditEntry = entry;
    emit presentationChanged();
}

void ContentActionSettingsListModel::moveUp(const QString& id)
{
    if (m_inputs.operations.move)
        m_inputs.operations.move(id, -1);
}

void ContentActionSettingsListModel::moveDown(const QString& id)
{
    if (m_inputs.operations.move)
        m_inputs.operations.move(id, 1);
}

void ContentActionSettingsListModel::setShown(const QString& id, bool shown)
{
    if (m_inputs.operations.setHidden)
        m_inputs.operations.setHidden(!shown, id);
}

void ContentActionSettingsListModel::edit(const QString& id)
{
    const std::optional<ContentActionDefinition> definition = action(id);
    if (!definition)
        return;
    m_editorRequest = ContentActionEditorRequest { definition };
    emit presentationChanged();
}

void ContentActionSettingsListModel::remove(const QString& id)
{
    if (m_inputs.operations.remove)
        m_inputs.operations.remove(id);
}

void ContentActionSettingsListModel::duplicate(const QString& id)
{
    if (m_inputs.operations.duplicate)
        m_inputs.operations.duplicate(id);
}

void ContentActionSettingsListModel::editorDismissed()
{
    if (!m_editorRequest)
        return;
    m_editorRequest.reset();
    emit presentationChanged();
}

void ContentActionSettingsListModel::catalogPickerDismissed()
{
    if (!m_showsCatalogPicker)
        return;
    m_showsCatalogPicker = false;
    emit presentationChanged();
}

void ContentActionSettingsListModel::parameterSheetDismissed()
{
    if (!m_parameterEditEntry)
        return;
    m_parameterEditEntry.reset();
    emit presentationChanged();
}

} // namespace venkal

#include "moc_content_action_settings_list_model.cpp"
