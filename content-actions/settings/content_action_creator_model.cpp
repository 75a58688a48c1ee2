#include "content-actions/settings/content_action_creator_model.h"

#include "app/localization/venkal_copy.h"
#include "app/localization/text_characters.h"

#include <QUuid>

#include <algorithm>

namespace venkal {

namespace {

// The one fixed instruction of an action that creates an item.
const char* const creatorCreateInstruction = "Create a new item from the source content.";

} // namespace

ContentActionCreatorModel::ContentActionCreatorModel(Inputs inputs, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_draftActionID(QStringLiteral("custom.") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower())
{
    if (const std::optional<ContentActionDefinition>& initial = m_inputs.initialAction) {
        m_title = initial->title;
        // Only an action that returns text brings its instruction along.
        if (initial->kind == ContentActionKind::customText)
            m_instruction = initial->instruction;
        m_outputMode = initial->outputMode;
        m_connectorKind = initial->connectorKind.value_or(VoiceWorkflowConnectorKind::flomoMCP);
        m_editingActionID = initial->id;
    }
}

ContentActionCreatorModel::~ContentActionCreatorModel() = default;

QList<VoiceWorkflowConnectorKind> ContentActionCreatorModel::connectedNoteDestinationKinds(
    const QList<VoiceWorkflowConnectorConfig>& connectors)
{
    QList<VoiceWorkflowConnectorKind> kinds;
    for (const VoiceWorkflowConnectorConfig& connector : connectors) {
        if (connector.isEnabled && ContentActionDefinition::noteConnectorKinds().contains(connector.kind)
            && !kinds.contains(connector.kind))
            kinds.append(connector.kind);
    }
    std::sort(kinds.begin(), kinds.end(),
        [](VoiceWorkflowConnectorKind a, VoiceWorkflowConnectorKind b) { return rawValue(a) < rawValue(b); });
    return kinds;
}

QList<VoiceWorkflowConnectorKind> ContentActionCreatorModel::connectedNoteDestinations() const
{
    return connectedNoteDestinationKinds(m_inputs.connectors ? m_inputs.connectors() : QList<VoiceWorkflowConnectorConfig>());
}

int ContentActionCreatorModel::instructionLength() const
{
    return TextCharacters::count(m_instruction);
}

bool ContentActionCreatorModel::canSave() const
{
    if (m_title.trimmed().isEmpty())
        return false;
    if (m_outputMode == ContentActionOutputMode::create) {
        const QList<VoiceWorkflowConnectorKind> destinations = connectedNoteDestinations();
        if (destinations.isEmpty() || !destinations.contains(m_connectorKind))
            return false;
    }
    if (m_outputMode == ContentActionOutputMode::text && m_instruction.trimmed().isEmpty())
        return false;
    // Text left from an earlier choice of text counts in both modes.
    return !instructionExceedsLimit();
}

ContentActionDefinition ContentActionCreatorModel::definition() const
{
    ContentActionDefinition definition;
    definition.id = m_editingActionID.value_or(m_draftActionID);
    definition.version = 1;
    definition.title = m_title;
    definition.outputMode = m_outputMode;
    definition.isEnabled = true;
    if (m_outputMode == ContentActionOutputMode::text) {
        definition.origin = ContentActionOrigin::custom;
        definition.kind = ContentActionKind::customText;
        definition.systemImageName = QStringLiteral("sparkles");
        definition.instruction = m_instruction;
    } else {
        definition.origin = ContentActionOrigin::connector;
        definition.kind = ContentActionKind::createInApp;
        definition.systemImageName = QStringLiteral("square.and.arrow.down");
        definition.instruction = QString::fromLatin1(creatorCreateInstruction);
        definition.connectorKind = m_connectorKind;
    }
    return definition;
}

InterfaceLanguage ContentActionCreatorModel::language() const
{
    return m_inputs.language ? m_inputs.language() : InterfaceLanguage::english;
}

QString ContentActionCreatorModel::text(const QString& chinese, const QString& english) const
{
    return VenkalCopy(language()).text(chinese, english);
}

QString ContentActionCreatorModel::sheetTitle() const
{
    return isEditing() ? text(QStringLiteral("编辑智能操作"), QStringLiteral("Edit Zuviz Arazer"))
                       : text(QStringLiteral("新建智能操作"), QStringLiteral("New Zuviz Arazer"));
}

QString ContentActionCreatorModel::nameLabel() const
{
    return text(QStringLiteral("操作名称"), QStringLiteral("Action name"));
}

QString ContentActionCreatorModel::resultLabel() const
{
    return text(QStringLiteral("结果"), QStringLiteral("Result"));
}

QString ContentActionCreatorModel::resultTitle(ContentActionOutputMode mode) const
{
    return mode == ContentActionOutputMode::text ? text(QStringLiteral("返回文本"), QStringLiteral("Return text"))
                                                 : text(QStringLiteral("写入 App"), QStringLiteral("Create in app"));
}

QString ContentActionCreatorModel::destinationLabel() const
{
    return text(QStringLiteral("目标 App"), QStringLiteral("Destination"));
}

QString ContentActionCreatorModel::destinationTitle(VoiceWorkflowConnectorKind kind) const
{
    return voiceWorkflowTitle(kind, language());
}

QString ContentActionCreatorModel::destinationNote() const
{
    // This build writes notes into the desktop's Notes application.
    return text(QStringLiteral("Flomo、笔记和 Obsidian 可将点击视为原文写入确认；Notion 会审阅完整内容。所有操作都只新建，不编辑已有内容。"),
        QStringLiteral("Flomo, Notes, and Obsidian treat the click as approval for exact capture. Notion reviews the full "
                       "content. Every action is create-only."));
}

QString ContentActionCreatorModel::missingDestinationTitle() const
{
    return interface_language::textInRow(language(),
        { "No connected note app", "No hay ninguna app de notas conectada", "Keine verbundene Notiz-App",
            "Aucune application de notes connectée", "Nenhum app de notas conectado", "还没有已连接的笔记 App",
            "接続済みのメモアプリがありません", "연결된 메모 앱이 없습니다" });
}

QString ContentActionCreatorModel::missingDestinationDetail() const
{
    return interface_language::textInRow(language(),
        { "Connect a note app in Basic Settings before creating this action.",
            "Conecta una app de notas en Ajustes básicos antes de crear esta acción.",
            "Verbinde zuerst in den Grundeinstellungen eine Notiz-App, bevor du diese Aktion erstellst.",
            "Connectez une application de notes dans les réglages de base avant de créer cette action.",
            "Conecte um app de notas nos Ajustes básicos antes de criar esta ação.",
            "请先在基础设定中连接支持新建笔记的 App，再创建这个操作。",
            "この操作を作成する前に、基本設定でメモアプリを接続してください。",
            "이 작업을 만들기 전에 기본 설정에서 메모 앱을 연결하세요." });
}

QString ContentActionCreatorModel::instructionLabel() const
{
    return text(QStringLiteral("处理指令"), QStringLiteral("Instruction"));
}

QString ContentActionCreatorModel::instructionCounter() const
{
    return QStringLiteral("%1 / %2").arg(instructionLength()).arg(instructionLimit);
}

QString ContentActionCreatorModel::cancelTitle() const
{
    return text(QStringLiteral("取消"), QStringLiteral("Cancel"));
}

QString ContentActionCreatorModel::saveTitle() const
{
    return isEditing() ? text(QStringLiteral("保存"), QStringLiteral("Save")) : text(QStringLiteral("创建"), QStringLiteral("Create"));
}

void ContentActionCreatorModel::selectFirstConnectedNoteDestinationIfNeeded()
{
    const QList<VoiceWorkflowConnectorKind> destinations = connectedNoteDestinations();
    if (destinations.contains(m_connectorKind) || destinations.isEmpty())
        return;
    m_connectorKind = destinations.first();
    emit changed();
}

void ContentActionCreatorModel::appeared()
{
    if (!isEditing())
        selectFirstConnectedNoteDestinationIfNeeded();
}

void ContentActionCreatorModel::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit changed();
}

void ContentActionCreatorModel::setInstruction(const QString& instruction)
{
    if (m_instruction == instruction)
        return;
    m_instruction = instruction;
    emit changed();
}

void ContentActionCreatorModel::setOutputMode(ContentActionOutputMode mode)
{
    if (m_outputMode == mode)
        return;
    m_outputMode = mode;
    // Also while editing: a destination must be offered once the action creates an item.
    if (mode == ContentActionOutputMode::create)
        selectFirstConnectedNoteDestinationIfNeeded();
    emit changed();
}

void ContentActionCreatorModel::setConnectorKind(VoiceWorkflowConnectorKind kind)
{
    if (m_connectorKind == kind)
        return;
    m_connectorKind = kind;
    emit changed();
}

void ContentActionCreatorModel::moveResultSelection(Qt::ArrowType direction)
{
    if (direction == Qt::LeftArrow)
        setOutputMode(ContentActionOutputMode::text);
    else if (direction == Qt::RightArrow)
        setOutputMode(ContentActionOutputMode::create);
}

void ContentActionCreatorModel::connectorsChanged()
{
    // An edited action keeps its destination, connected or not, until the user picks one.
    if (!isEditing())
        selectFirstConnectedNoteDestinationIfNeeded();
    emit changed();
}

void ContentActionCreatorModel::save()
{
    if (!canSave() || m_isSaving || !m_inputs.save)
        return;
    // The definition is the one of this moment; later typing does not change what is saved.
    ContentActionDefinition built = definition();
    m_isSaving = true;
    m_saveFailureMessage.reset();
    emit changed();
    runSave(QPointer<ContentActionCreatorModel>(this), std::move(built));
}

QCoro::Task<void> ContentActionCreatorModel::runSave(QPointer<ContentActionCreatorModel> self, ContentActionDefinition definition)
{
    auto saving = self->m_inputs.save(std::move(definition));
    const std::optional<QString> failure = co_await saving;
    if (!self)
        co_return;
    self->m_isSaving = false;
    if (failure) {
        self->m_saveFailureMessage = failure;
        emit self->changed();
        emit self->saveFinished(false);
        co_return;
    }
    emit self->changed();
    emit self->saveFinished(true);
    if (self->m_inputs.dismiss)
        self->m_inputs.dismiss();
}

void ContentActionCreatorModel::cancel()
{
    if (m_isSaving)
        return;
    if (m_inputs.dismiss)
        m_inputs.dismiss();
}

} // namespace venkal

#include "moc_content_action_creator_model.cpp"
