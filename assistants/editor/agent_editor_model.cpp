#include "assistants/editor/agent_editor_model.h"

#include "app/account/hub_account_state.h"
#include "app/analytics/analytics_service.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/analytics/analytics_values.h"
#include "app/home/custom_assistant_save.h"
#include "app/localization/venkal_copy.h"
#include "app/localization/vocabulary_titles.h"
#include "app/settings/dictation_mode_texts.h"
#include "app/settings/settings_model.h"
#include "app/settings/smart_translate_style.h"
#include "app/shell/runtime_status_model.h"
#include "app/shell/tarvo_palette.h"
#include "app/shortcuts/shortcut_validation_scope.h"
#include "account/backend/text/grapheme_text.h"
#include "catalog/learning_extension_settings_model.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace venkal {
namespace {

using AgentEditorKind = BuiltInExpressionAgentKind;
using AgentEditorMode = ExpressionAgentMode;
using AgentEditorTone = CustomVoiceTranslation::Tone;

constexpr std::array agentEditorTargetLanguages { TranslationTargetLanguage::english, TranslationTargetLanguage::spanish,
    TranslationTargetLanguage::german, TranslationTargetLanguage::french, TranslationTargetLanguage::portuguese,
    TranslationTargetLanguage::italian, TranslationTargetLanguage::dutch, TranslationTargetLanguage::polish,
    TranslationTargetLanguage::turkish, TranslationTargetLanguage::russian, TranslationTargetLanguage::swedish,
    TranslationTargetLanguage::chinese, TranslationTargetLanguage::japanese, TranslationTargetLanguage::korean,
    TranslationTargetLanguage::swissGerman };

constexpr std::array agentEditorOutputLanguages { ExpressionInputLanguage::automatic, ExpressionInputLanguage::english,
    ExpressionInputLanguage::spanish, ExpressionInputLanguage::german, ExpressionInputLanguage::french,
    ExpressionInputLanguage::portuguese, ExpressionInputLanguage::italian, ExpressionInputLanguage::dutch,
    ExpressionInputLanguage::polish, ExpressionInputLanguage::turkish, ExpressionInputLanguage::russian,
    ExpressionInputLanguage::swedish, ExpressionInputLanguage::chinese, ExpressionInputLanguage::japanese,
    ExpressionInputLanguage::korean };

constexpr std::array agentEditorConnectorKinds { VoiceWorkflowConnectorKind::flomoMCP,
    VoiceWorkflowConnectorKind::obsidianVault, VoiceWorkflowConnectorKind::appleMail,
    VoiceWorkflowConnectorKind::appleNotes, VoiceWorkflowConnectorKind::appleReminders,
    VoiceWorkflowConnectorKind::appleCalendar, VoiceWorkflowConnectorKind::thingsURLScheme,
    VoiceWorkflowConnectorKind::todoistAPI, VoiceWorkflowConnectorKind::notionAPI,
    VoiceWorkflowConnectorKind::gmailAPI, VoiceWorkflowConnectorKind::googleCalendarAPI,
    VoiceWorkflowConnectorKind::remoteMCP };

const QString agentEditorSurface = QStringLiteral("agent_editor_sheet");

QString agentEditorTrimmed(const QString& text) { return text.trimmed(); }

} // namespace

QString AgentEditorModel::WorkflowConnectorChoice::id() const { return rawValue(kind); }

AgentEditorModel::AgentEditorModel(AppState& state, ExpressionAgent draft, std::function<void()> dismiss, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_draft(std::move(draft))
    , m_dismiss(std::move(dismiss))
    , m_shownLanguage(language())
{
    relocalize();
    m_openedDraft = m_draft;
    m_structure = structure();
    connect(&state.settingsModel(), &SettingsModel::valueChanged, this, [this] {
        if (language() != m_shownLanguage) {
            m_shownLanguage = language();
            relocalize();
            if (m_openedDraft.isBuiltIn)
                m_openedDraft = m_openedDraft.applyingBuiltInDefinition(language());
            // Every title of the sheet is in the new language at once.
            m_structure = structure();
            emit structureChanged();
        }
        publish();
    });
    connect(&state.userData(), &HubUserDataState::workspaceChanged, this, &AgentEditorModel::publish);
    connect(&state.panels(), &HubPanelState::voiceWorkflowConnectorsChanged, this, &AgentEditorModel::publish);
    connect(&state.account(), &HubAccountState::firebaseAgentDebugMessageChanged, this, &AgentEditorModel::publish);
}

InterfaceLanguage AgentEditorModel::language() const { return m_state.settingsModel().value().interfaceLanguage; }

QString AgentEditorModel::text(const QString& chinese, const QString& english) const
{
    return VenkalCopy(language()).text(chinese, english);
}

bool AgentEditorModel::isLightMode() const
{
    return TarvoPalette::folded(m_state.settingsModel().value().appearanceMode) == TarvoAppearanceMode::light;
}

bool AgentEditorModel::isCreativeMode() const
{
    return TarvoPalette::folded(m_state.settingsModel().value().appearanceMode) == TarvoAppearanceMode::creative;
}

void AgentEditorModel::setDraft(const ExpressionAgent& draft)
{
    const bool otherAgent = draft.id != m_draft.id;
    m_draft = draft;
    if (otherAgent)
        relocalize();
    publish();
}

void AgentEditorModel::update(const std::function<void(ExpressionAgent&)>& change)
{
    change(m_draft);
    publish();
}

void AgentEditorModel::publish()
{
    const Structure now = structure();
    if (!(now == m_structure)) {
        m_structure = now;
        emit structureChanged();
    }
    emit changed();
}

void AgentEditorModel::relocalize()
{
    if (m_draft.isBuiltIn)
        m_draft = m_draft.applyingBuiltInDefinition(language());
}

AgentEditorModel::Structure AgentEditorModel::structure() const
{
    return { route(), m_draft.mode, showsWorkflowAppsPanel(), showsDebugPanel(),
        currentBuiltInKind() == AgentEditorKind::crossLanguage && learningExtensionAvailable()
            ? std::optional(learningExtensionTargetLanguage())
            : std::nullopt,
        currentBuiltInKind() };
}

void AgentEditorModel::dismiss()
{
    emit dismissed();
    if (m_dismiss)
        m_dismiss();
}

// ---- The sheet

AgentEditorModel::Route AgentEditorModel::route() const
{
    if (m_draft.isBuiltIn)
        return Route::builtIn;
    return m_draft.origin == ExpressionAgentOrigin::officialMarket ? Route::officialMarket : Route::pinnedBuilder;
}

qreal AgentEditorModel::idealWidth() const { return m_draft.isBuiltIn ? 780 : 860; }

qreal AgentEditorModel::minimumHeight() const
{
    if (!m_draft.isBuiltIn)
        return 760;
    return currentBuiltInKind() == AgentEditorKind::voiceWorkflow ? 720 : 640;
}

QList<ExpressionAgentMode> AgentEditorModel::availableCustomModes() const
{
    QList<AgentEditorMode> modes { AgentEditorMode::write, AgentEditorMode::workflow, AgentEditorMode::polish, AgentEditorMode::translate };
    if (m_draft.mode == AgentEditorMode::reply)
        modes << AgentEditorMode::reply;
    return modes;
}

QList<ExpressionAgentMode> AgentEditorModel::inputFlowCustomModes() const
{
    QList<AgentEditorMode> modes;
    for (AgentEditorMode mode : availableCustomModes())
        if (mode == AgentEditorMode::polish || mode == AgentEditorMode::reply || mode == AgentEditorMode::translate)
            modes << mode;
    return modes;
}

QList<ExpressionAgentMode> AgentEditorModel::workflowCustomModes() const
{
    QList<AgentEditorMode> modes;
    for (AgentEditorMode mode : availableCustomModes())
        if (mode == AgentEditorMode::smartProcessing || mode == AgentEditorMode::write || mode == AgentEditorMode::workflow)
            modes << mode;
    return modes;
}

QString AgentEditorModel::closeLabel() const { return text(QStringLiteral("关闭"), QStringLiteral("Close")); }
QString AgentEditorModel::unsavedChangesTitle() const { return text(QStringLiteral("保存更改？"), QStringLiteral("Save changes?")); }
QString AgentEditorModel::discardChangesTitle() const { return text(QStringLiteral("放弃更改"), QStringLiteral("Discard")); }

void AgentEditorModel::appeared()
{
    if (m_appeared)
        return;
    m_appeared = true;
    const QString entry = m_draft.isBuiltIn ? QStringLiteral("built_in_agent") : QStringLiteral("custom_agent");
    m_state.analytics().logScreenView(agentEditorSurface, agentEditorSurface, entry);
    m_state.analyticsTrackers().trackModalOpened(agentEditorSurface, entry);
}

void AgentEditorModel::disappeared()
{
    if (!m_appeared || m_closed)
        return;
    m_closed = true;
    m_state.analyticsTrackers().trackModalClosed(agentEditorSurface, QStringLiteral("dismiss"));
}

// ---- Built-in header, workflow and panels

std::optional<BuiltInExpressionAgentKind> AgentEditorModel::currentBuiltInKind() const
{
    if (!m_draft.isBuiltIn)
        return std::nullopt;
    return built_in_expression_agent_kind::fromAgentID(m_draft.id);
}

BuiltInExpressionAgentKind AgentEditorModel::displayKind() const { return currentBuiltInKind().value_or(AgentEditorKind::messagePolish); }

QString AgentEditorModel::builtInSymbol(BuiltInExpressionAgentKind kind)
{
    switch (kind) {
    case AgentEditorKind::crossLanguage:
        return QStringLiteral("globe.badge.chevron.backward");
    case AgentEditorKind::smartTranslate:
        return QStringLiteral("wand.and.sparkles.inverse");
    case AgentEditorKind::voiceWorkflow:
        return QStringLiteral("bolt.circle.fill");
    case AgentEditorKind::messagePolish:
    case AgentEditorKind::smartReply:
        break;
    }
    return QStringLiteral("text.badge.checkmark");
}

QString AgentEditorModel::builtInDisplayName(BuiltInExpressionAgentKind kind) const
{
    const InterfaceLanguage lang = language();
    const auto pick = [lang](std::array<const char*, 8> names) {
        switch (lang) {
        case InterfaceLanguage::english: return QString::fromUtf8(names[0]);
        case InterfaceLanguage::spanish: return QString::fromUtf8(names[1]);
        case InterfaceLanguage::german: return QString::fromUtf8(names[2]);
        case InterfaceLanguage::french: return QString::fromUtf8(names[3]);
        case InterfaceLanguage::portuguese: return QString::fromUtf8(names[4]);
        case InterfaceLanguage::chinese: return QString::fromUtf8(names[5]);
        case InterfaceLanguage::japanese: return QString::fromUtf8(names[6]);
        case InterfaceLanguage::korean: return QString::fromUtf8(names[7]);
        }
        return QString::fromUtf8(names[0]);
    };
    switch (kind) {
    case AgentEditorKind::crossLanguage:
        return text(QStringLiteral("语音翻译"), QStringLiteral("Voice Translation"));
    case AgentEditorKind::smartTranslate:
        return pick({ "Smart Actions", "Acciones IA", "KI-Aktionen", "Actions IA", "Ações IA", "智能操作",
            "AIアクション", "스마트 액션" });
    case AgentEditorKind::voiceWorkflow:
        return pick({ "Vozudi Ridi", "Comandos de voz", "Sprachbefehle", "Commande vocale", "Comandos de voz",
            "语音指令", "音声コマンド", "음성 명령" });
    case AgentEditorKind::messagePolish:
    case AgentEditorKind::smartReply:
        break;
    }
    return text(QStringLiteral("语音输入"), QStringLiteral("AI Dictation"));
}

QString AgentEditorModel::defaultBadge() const { return text(QStringLiteral("默认"), QStringLiteral("Default")); }

QString AgentEditorModel::builtInCapabilitySummary() const
{
    const std::optional<AgentEditorKind> kind = currentBuiltInKind();
    const QString smartActions = text(QStringLiteral("针对选中、输入、粘贴或导入内容执行可自定义的一步操作。"),
        QStringLiteral("Runs customizable one-step actions on selected, typed, pasted, or imported content."));
    if (kind == AgentEditorKind::messagePolish)
        return dictation_mode::summary(m_draft.dictationMode, language());
    if (kind == AgentEditorKind::smartTranslate)
        return smartActions;
    const QString summary = agentEditorTrimmed(m_draft.summary);
    if (!summary.isEmpty())
        return summary;
    switch (m_draft.mode) {
    case AgentEditorMode::polish:
        return dictation_mode::summary(m_draft.dictationMode, language());
    case AgentEditorMode::reply:
        return text(QStringLiteral("根据当前消息，快速生成自然、得体、可直接发送的回复。"),
            QStringLiteral("Generates a natural, appropriate reply you can send right away."));
    case AgentEditorMode::translate:
        return text(QStringLiteral("把原文转成目标语言里自然、得体、可直接使用的表达。"),
            QStringLiteral("Rewrites the source into natural, appropriate text in the target language."));
    case AgentEditorMode::smartProcessing:
        return smartActions;
    case AgentEditorMode::write:
        return text(QStringLiteral("根据你的目的和要点，整理出完整、专业、可直接使用的内容。"),
            QStringLiteral("Turns your goals and notes into complete, professional material you can use directly."));
    case AgentEditorMode::workflow:
        break;
    }
    return text(QStringLiteral("把语音输入交给全局连接能力创建内容。"),
        QStringLiteral("Uses global connection capabilities to create content from voice input."));
}

QString AgentEditorModel::workflowTitle() const { return text(QStringLiteral("工作方式"), QStringLiteral("Workflow")); }

QList<AgentEditorModel::WorkflowStep> AgentEditorModel::builtInWorkflowSteps(BuiltInExpressionAgentKind kind) const
{
    const auto step = [this](const char* zhTitle, const char* enTitle, const char* zhDetail, const char* enDetail) {
        return WorkflowStep { text(QString::fromUtf8(zhTitle), QString::fromUtf8(enTitle)),
            text(QString::fromUtf8(zhDetail), QString::fromUtf8(enDetail)) };
    };
    switch (kind) {
    case AgentEditorKind::crossLanguage:
        return { step("还原原意", "Recover meaning", "先修源语言里的转写噪声。",
                     "Repairs source-language transcription noise first."),
            step("语义翻译", "Translate meaning", "保留事实、语气、礼貌和关系距离。",
                "Preserves facts, tone, politeness, and social distance."),
            step("目标润色", "Target polish", "让目标语言自然，但不改人设。",
                "Makes the target language natural without changing your stance.") };
    case AgentEditorKind::smartTranslate:
        return { step("读取内容", "Read content", "使用选中、输入、粘贴或本机导入的内容。",
                     "Uses selected, typed, pasted, or locally imported content."),
            step("选择操作", "Choose action", "执行一个内置或自定义操作；语音用于输入指令。",
                "Runs one built-in or custom action; voice supplies instructions."),
            step("返回或确认", "Return or review", "文本直接返回；写入前确认完整目标和内容。",
                "Returns text directly or reviews the exact create payload.") };
    case AgentEditorKind::voiceWorkflow:
        return { step("理解意图", "Read intent", "判断是记录、草稿、任务还是未知请求。",
                     "Classifies capture, draft, task, or unknown requests."),
            step("匹配目标", "Choose target", "按全局基础设定选择目标。", "Chooses the target from global settings."),
            step("安全写入", "Create safely", "只新建内容；不发送、不删除、不改已有内容。",
                "Creates only; never sends, deletes, or edits existing content.") };
    case AgentEditorKind::messagePolish:
    case AgentEditorKind::smartReply:
        break;
    }
    return { step("修正转写", "Repair transcript", "清理停顿、重复、断句和明显错词。",
                 "Cleans pauses, repeats, breaks, and obvious wrong words."),
        step("自动整理", "Polish automatically", "按内容意图决定是否需要结构化或深入重构。",
            "Uses content intent to decide whether structure or deeper rewriting is needed."),
        step("安全交付", "Deliver safely", "保留语言组成和关键语义，只输出最终文本。",
            "Preserves language composition and critical meaning, returning final text only.") };
}

QList<AgentEditorModel::BuiltInPanel> AgentEditorModel::builtInFocusedPanels() const
{
    switch (currentBuiltInKind().value_or(AgentEditorKind::smartReply)) {
    case AgentEditorKind::messagePolish:
        return { BuiltInPanel::messagePolish };
    case AgentEditorKind::crossLanguage:
        if (learningExtensionAvailable())
            return { BuiltInPanel::crossLanguage, BuiltInPanel::learningExtension };
        return { BuiltInPanel::crossLanguage };
    case AgentEditorKind::smartTranslate:
        return { BuiltInPanel::languageAndStyle, BuiltInPanel::contentActions };
    case AgentEditorKind::voiceWorkflow:
        return { BuiltInPanel::languageAndStyle };
    case AgentEditorKind::smartReply:
        break;
    }
    return {};
}

QString AgentEditorModel::shortcutPanelTitle() const { return text(QStringLiteral("快捷方式"), QStringLiteral("Shortcut")); }

QString AgentEditorModel::shortcutPanelDetail() const
{
    if (currentBuiltInKind() == AgentEditorKind::voiceWorkflow)
        return QString();
    return text(QStringLiteral("可选。只改变触发方式，不改变助手能力。"),
        QStringLiteral("Optional. This only changes the trigger, not the assistant behavior."));
}

QString AgentEditorModel::messagePolishTitle() const { return text(QStringLiteral("语音输入"), QStringLiteral("AI Dictation")); }
bool AgentEditorModel::isDictationEnhanced() const { return m_draft.dictationMode == DictationMode::enhanced; }

void AgentEditorModel::setDictationEnhanced(bool on)
{
    update([on](ExpressionAgent& draft) { draft.dictationMode = on ? DictationMode::enhanced : DictationMode::fast; });
}

QString AgentEditorModel::dictationEnhancementTitle() const { return dictation_mode::enhancementTitle(language()); }
QString AgentEditorModel::dictationModeTitle() const { return dictation_mode::title(m_draft.dictationMode, language()); }
QString AgentEditorModel::dictationModeSummary() const { return dictation_mode::summary(m_draft.dictationMode, language()); }

QString AgentEditorModel::dictationSwitchAccessibleName() const
{
    return dictationEnhancementTitle() + QStringLiteral(": ") + dictationModeTitle();
}

QString AgentEditorModel::crossLanguageTitle() const { return text(QStringLiteral("跨语言输出"), QStringLiteral("Language output")); }
QString AgentEditorModel::languageAndStyleTitle() const { return text(QStringLiteral("输出设置"), QStringLiteral("Output settings")); }

QString AgentEditorModel::languageAndStyleExplanation() const
{
    return text(QStringLiteral("翻译动作使用翻译目标语言；其他文本输出使用默认输出语言。保存后下一次触发会立即生效。"),
        QStringLiteral("Translate uses the translation target language; other text output uses the default output "
                       "language. After Save, the next run uses the new settings immediately."));
}

QString AgentEditorModel::extensionsTitle() const { return text(QStringLiteral("扩展"), QStringLiteral("Extensions")); }

bool AgentEditorModel::supportsBuiltInLanguageAndStyleSettings() const
{
    const std::optional<AgentEditorKind> kind = currentBuiltInKind();
    return kind == AgentEditorKind::crossLanguage || kind == AgentEditorKind::smartTranslate || kind == AgentEditorKind::voiceWorkflow;
}

bool AgentEditorModel::usesBuiltInDefaultOutputLanguageSettings() const
{
    const std::optional<AgentEditorKind> kind = currentBuiltInKind();
    return kind == AgentEditorKind::smartTranslate || kind == AgentEditorKind::voiceWorkflow;
}

QString AgentEditorModel::builtInLanguageSettingTitle() const
{
    return usesBuiltInDefaultOutputLanguageSettings()
        ? text(QStringLiteral("翻译目标语言"), QStringLiteral("Translation target language"))
        : text(QStringLiteral("目标语言"), QStringLiteral("Target language"));
}

SmartTranslateStyle AgentEditorModel::builtInTranslateStyle() const
{
    return m_draft.translateStyle.value_or(SmartTranslateStyle::colloquial);
}

void AgentEditorModel::setBuiltInTranslateStyle(SmartTranslateStyle style)
{
    update([style](ExpressionAgent& draft) { draft.translateStyle = style; });
}

AgentEditorModel::SelectionField AgentEditorModel::builtInTargetLanguageField() const
{
    SelectionField field = customTranslationTargetLanguageField();
    field.title = builtInLanguageSettingTitle();
    return field;
}

AgentEditorModel::SelectionField AgentEditorModel::builtInTranslationStyleField() const
{
    SelectionField field;
    field.title = text(QStringLiteral("翻译风格"), QStringLiteral("Translation style"));
    field.selectedText = title(builtInTranslateStyle(), language());
    for (SmartTranslateStyle style :
        { SmartTranslateStyle::internet, SmartTranslateStyle::colloquial, SmartTranslateStyle::formal }) {
        field.items << MenuItem { title(style, language()), style == builtInTranslateStyle(),
            [self = const_cast<AgentEditorModel*>(this), style] { self->setBuiltInTranslateStyle(style); } };
    }
    return field;
}

bool AgentEditorModel::learningExtensionAvailable() const
{
    return LearningExtensionSettingsModel::areaState(m_state.userData().workspace().discover)
        != LearningExtensionAreaState::unavailable;
}

TranslationTargetLanguage AgentEditorModel::learningExtensionTargetLanguage() const
{
    const ExpressionInputPreferences& preferences = m_state.userData().workspace().inputPreferences;
    return m_draft.resolvedTranslationTargetLanguage(
        QString(), preferences.preferredAgentOutputLanguage(), preferences.translationTargetLanguage);
}

// ---- Custom builder

QString AgentEditorModel::customEditorHeaderTitle() const
{
    return m_draft.origin == ExpressionAgentOrigin::officialMarket
        ? text(QStringLiteral("官方助手"), QStringLiteral("Official Assistant"))
        : text(QStringLiteral("自定义助手"), QStringLiteral("Custom Assistant"));
}

std::optional<QString> AgentEditorModel::customEditorHeaderSubtitle() const
{
    // The stored copy says whether the backend holds its last change; a new draft has none.
    if (m_draft.origin != ExpressionAgentOrigin::officialMarket) {
        const std::optional<ExpressionAgent> stored = m_state.expressionAgent(m_draft.id);
        if (!stored || stored->isBuiltIn)
            return std::nullopt;
        return custom_assistant_save::syncStateLabel(stored->remoteSyncState, language());
    }
    return text(QStringLiteral("配置已添加的官方助手。"), QStringLiteral("Configure the Official Assistant you added."));
}

void AgentEditorModel::selectCustomMode(ExpressionAgentMode mode)
{
    update([mode](ExpressionAgent& draft) {
        draft.mode = mode;
        if (mode == AgentEditorMode::workflow) {
            draft.workflowAppsEnabled = true;
        } else {
            draft.workflowAppsEnabled = false;
            draft.workflowAllowedConnectorKinds.clear();
        }
    });
}

QString AgentEditorModel::modeTitle(ExpressionAgentMode mode) const { return expression_agent_mode::title(mode, language()); }

ExpressionAgentAccent AgentEditorModel::customHeroAccent() const
{
    if (m_draft.origin == ExpressionAgentOrigin::officialMarket)
        return m_draft.accent;
    return customPresentationDefaults(m_draft.mode).accent;
}

QString AgentEditorModel::nameCardTitle() const { return text(QStringLiteral("名称"), QStringLiteral("Name")); }

QString AgentEditorModel::namePlaceholder() const
{
    return text(QStringLiteral("请输入助手名称"), QStringLiteral("Enter assistant name"));
}

void AgentEditorModel::setName(const QString& name)
{
    if (name == m_draft.name)
        return;
    update([&name](ExpressionAgent& draft) { draft.name = name; });
}

QString AgentEditorModel::nameCounter() const
{
    return QString::number(custom_assistant_save::keptLineCharacters(m_draft.name)) + QStringLiteral("/")
        + QString::number(nameCounterLimit);
}

bool AgentEditorModel::showsWorkflowAppsPanel() const
{
    return usesPinnedCustomBuilderLayout() && m_draft.supportsWorkflowAppAccess();
}

bool AgentEditorModel::showsDebugPanel() const
{
    return route() != Route::builtIn && VenkalRuntimeFeatures::showsInternalTestUI()
        && !m_state.account().firebaseAgentDebugMessage().isEmpty();
}

// ---- Presentation rules

AgentEditorModel::PresentationDefaults AgentEditorModel::customPresentationDefaults(ExpressionAgentMode mode)
{
    using Length = ExpressionOutputLength;
    using Accent = ExpressionAgentAccent;
    switch (mode) {
    case AgentEditorMode::polish:
        return { Length::balanced, Accent::violet, QStringLiteral("text.badge.checkmark") };
    case AgentEditorMode::reply:
        return { Length::concise, Accent::cyan, QStringLiteral("message.badge.waveform") };
    case AgentEditorMode::translate:
        return { Length::balanced, Accent::blue, QStringLiteral("globe.badge.chevron.backward") };
    case AgentEditorMode::smartProcessing:
        return { Length::balanced, Accent::blue, QStringLiteral("wand.and.sparkles.inverse") };
    case AgentEditorMode::write:
        return { Length::detailed, Accent::amber, QStringLiteral("doc.text.fill") };
    case AgentEditorMode::workflow:
        break;
    }
    return { Length::balanced, Accent::cyan, QStringLiteral("waveform.circle.fill") };
}

QString AgentEditorModel::modeCardIcon(ExpressionAgentMode mode)
{
    switch (mode) {
    case AgentEditorMode::polish:
        return QStringLiteral("ellipsis.message.fill");
    case AgentEditorMode::reply:
        return QStringLiteral("message.fill");
    case AgentEditorMode::translate:
        return QStringLiteral("globe");
    case AgentEditorMode::write:
        return QStringLiteral("graduationcap.fill");
    case AgentEditorMode::smartProcessing:
    case AgentEditorMode::workflow:
        break;
    }
    return customPresentationDefaults(mode).symbol;
}

QString AgentEditorModel::customExampleTemplate(ExpressionAgentMode mode) const
{
    switch (mode) {
    case AgentEditorMode::polish:
        return text(QStringLiteral("把我口述的内容整理成像我本人会发出去的表达；保留关键事实、语气和关系距离，自然一点，不要自嗨，也不要编造承诺。"),
            QStringLiteral("Turn my spoken draft into something I would actually send. Keep the facts, tone, and "
                           "relationship distance; make it natural without over-polishing or inventing commitments."));
    case AgentEditorMode::reply:
        return text(QStringLiteral("根据当前上下文写一条可直接发送的回复；适合客户沟通，保留关键事实，自然一点，不要冒进承诺。"),
            QStringLiteral("Write a send-ready reply from the current context. Make it suitable for customer "
                           "communication, keep key facts, sound natural, and avoid over-promising."));
    case AgentEditorMode::translate:
        return text(QStringLiteral("把内容转成目标语言里的自然表达；先理解原意，再翻译，保留事实、语气、礼貌程度和关系距离。"),
            QStringLiteral("Convert the content into natural target-language expression. Understand the intent "
                           "first, then translate while preserving facts, tone, politeness, and relationship distance."));
    case AgentEditorMode::smartProcessing:
        return text(QStringLiteral("基于选中文本或输入内容执行一个明确动作；文本动作返回结果，App 动作只新建内容。"),
            QStringLiteral("Run one clear action from selected text or typed input. Text actions return results; app "
                           "actions only create new content."));
    case AgentEditorMode::write:
        return text(QStringLiteral("根据我提供的要点整理成完整、专业、可直接使用的内容；结构清晰，信息准确，语气克制。"),
            QStringLiteral("Turn my notes into complete, professional, ready-to-use content with clear structure, "
                           "accurate information, and a restrained tone."));
    case AgentEditorMode::workflow:
        break;
    }
    return text(QStringLiteral("根据我说的话判断要交给哪个全局连接能力；只新建内容，不发送、不删除、不修改已有内容。"),
        QStringLiteral("Route what I say through the right global connection capability. Only create new content; "
                       "never send, delete, or modify existing content."));
}

QString AgentEditorModel::customSummary(const ExpressionAgent& agent) const
{
    const QString condensed = condensedSingleLine(agentEditorTrimmed(agent.instructions), summaryLimit);
    if (!condensed.isEmpty())
        return condensed;
    switch (agent.mode) {
    case AgentEditorMode::polish:
        return text(QStringLiteral("按你的要求把内容整理成更自然、可直接发送的表达。"),
            QStringLiteral("Shapes the draft into a more natural, send-ready expression."));
    case AgentEditorMode::reply:
        return text(QStringLiteral("按你的要求生成可直接发送的回复。"), QStringLiteral("Generates a reply you can send directly."));
    case AgentEditorMode::translate:
        return text(QStringLiteral("按你的要求转成另一种语言里的自然表达。"),
            QStringLiteral("Rewrites the content naturally in another language."));
    case AgentEditorMode::smartProcessing:
        return text(QStringLiteral("按你的要求执行一个明确的Smart Actions。"),
            QStringLiteral("Runs one clear Zuviz Arazer on your input."));
    case AgentEditorMode::write:
        return text(QStringLiteral("按你的要求整理成可直接使用的专业内容。"),
            QStringLiteral("Turns your notes into polished material you can use directly."));
    case AgentEditorMode::workflow:
        break;
    }
    return text(QStringLiteral("按你的要求把输入送达到合适的全局连接能力。"),
        QStringLiteral("Routes your input through the right global connection capability."));
}

QString AgentEditorModel::condensedSingleLine(const QString& text, int limit)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}\\x{0085}\\x{000B}\\x{000C}]"));
    QStringList kept;
    for (const QString& piece : text.split(lineBreaks)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            kept << trimmed;
    }
    const QString joined = kept.join(QLatin1Char(' '));
    if (joined.isEmpty() || GraphemeText::count(joined) <= limit)
        return joined;
    return GraphemeText::prefix(joined, std::max(1, limit - 1)) + QChar(0x2026);
}

QString AgentEditorModel::sourceLabel() const { return text(QStringLiteral("来源"), QStringLiteral("Source")); }

// ---- Output languages

QString AgentEditorModel::outputCardTitle() const { return text(QStringLiteral("输出设置"), QStringLiteral("Output")); }

AgentEditorModel::OutputLayout AgentEditorModel::customOutputLayout() const
{
    if (m_draft.mode == AgentEditorMode::translate && !m_draft.isBuiltIn)
        return OutputLayout::translate;
    if (m_draft.mode == AgentEditorMode::polish || m_draft.mode == AgentEditorMode::reply)
        return OutputLayout::defaultOutputOnly;
    return OutputLayout::targetAndDefaultOutput;
}

TranslationTargetLanguage AgentEditorModel::customTranslationTarget() const
{
    const ExpressionInputPreferences& preferences = m_state.userData().workspace().inputPreferences;
    const std::optional<TranslationTargetLanguage> preferred = preferences.preferredAgentOutputLanguage();
    return m_draft.resolvedTranslationTargetLanguage(
        QString(), preferred, preferred.value_or(preferences.translationTargetLanguage));
}

QList<CustomVoiceTranslation::Tone> AgentEditorModel::customTranslationTones() const
{
    QList<AgentEditorTone> tones { AgentEditorTone::preserve, AgentEditorTone::natural, AgentEditorTone::formal };
    if (m_draft.translateStyle == SmartTranslateStyle::colloquial)
        tones << AgentEditorTone::legacyConcise;
    return tones;
}

CustomVoiceTranslation::Tone AgentEditorModel::currentTone() const
{
    if (!m_draft.translateStyle)
        return AgentEditorTone::preserve;
    switch (*m_draft.translateStyle) {
    case SmartTranslateStyle::internet:
        return AgentEditorTone::natural;
    case SmartTranslateStyle::formal:
        return AgentEditorTone::formal;
    case SmartTranslateStyle::colloquial:
        break;
    }
    return AgentEditorTone::legacyConcise;
}

void AgentEditorModel::chooseTone(CustomVoiceTranslation::Tone tone)
{
    std::optional<SmartTranslateStyle> style;
    switch (tone) {
    case AgentEditorTone::preserve:
        break;
    case AgentEditorTone::natural:
        style = SmartTranslateStyle::internet;
        break;
    case AgentEditorTone::formal:
        style = SmartTranslateStyle::formal;
        break;
    case AgentEditorTone::legacyConcise:
        style = SmartTranslateStyle::colloquial;
        break;
    }
    update([style](ExpressionAgent& draft) { draft.translateStyle = style; });
}

QString AgentEditorModel::visibleTranslationLanguageLabel() const
{
    if (m_draft.translationTargetLanguage)
        return title(*m_draft.translationTargetLanguage, language());
    const std::optional<AgentEditorKind> kind = currentBuiltInKind();
    if (kind == AgentEditorKind::crossLanguage || kind == AgentEditorKind::smartTranslate)
        return title(customTranslationTarget(), language());
    return followGlobalLanguageLabel();
}

QString AgentEditorModel::followGlobalLanguageLabel() const
{
    const std::optional<AgentEditorKind> kind = currentBuiltInKind();
    if (kind == AgentEditorKind::crossLanguage || kind == AgentEditorKind::smartTranslate)
        return text(QStringLiteral("系统预设"), QStringLiteral("System preset"));
    const ExpressionInputPreferences& preferences = m_state.userData().workspace().inputPreferences;
    if (const std::optional<TranslationTargetLanguage> preferred = preferences.preferredAgentOutputLanguage()) {
        const QString name = title(*preferred, language());
        return text(QStringLiteral("跟随全局（当前：") + name + QStringLiteral("）"),
            QStringLiteral("Follow global (current: ") + name + QStringLiteral(")"));
    }
    if (m_draft.mode != AgentEditorMode::translate)
        return text(QStringLiteral("跟随全局（自动检测）"), QStringLiteral("Follow global (auto detect)"));
    const QString fallback = title(preferences.translationTargetLanguage, language());
    return text(QStringLiteral("跟随全局（自动时默认：") + fallback + QStringLiteral("）"),
        QStringLiteral("Follow global (auto falls back to ") + fallback + QStringLiteral(")"));
}

AgentEditorModel::SelectionField AgentEditorModel::customTranslateTargetField() const
{
    SelectionField field;
    field.title = CustomVoiceTranslation::title(CustomVoiceTranslation::Copy::translateTo, language());
    const TranslationTargetLanguage target = customTranslationTarget();
    field.selectedText = title(target, language());
    for (TranslationTargetLanguage option : agentEditorTargetLanguages) {
        field.items << MenuItem { title(option, language()), option == target,
            [self = const_cast<AgentEditorModel*>(this), option] {
                self->update([option](ExpressionAgent& draft) { draft.translationTargetLanguage = option; });
            } };
    }
    return field;
}

AgentEditorModel::SelectionField AgentEditorModel::customToneField() const
{
    SelectionField field;
    field.title = CustomVoiceTranslation::title(CustomVoiceTranslation::Copy::tone, language());
    const AgentEditorTone current = currentTone();
    field.selectedText = CustomVoiceTranslation::title(current, language());
    for (AgentEditorTone tone : customTranslationTones())
        field.items << MenuItem { CustomVoiceTranslation::title(tone, language()), tone == current,
            [self = const_cast<AgentEditorModel*>(this), tone] { self->chooseTone(tone); } };
    return field;
}

AgentEditorModel::SelectionField AgentEditorModel::customTranslationTargetLanguageField() const
{
    SelectionField field;
    field.title = text(QStringLiteral("翻译目标语言"), QStringLiteral("Translation target language"));
    field.selectedText = visibleTranslationLanguageLabel();
    field.items << MenuItem { followGlobalLanguageLabel(), !m_draft.translationTargetLanguage,
        [self = const_cast<AgentEditorModel*>(this)] {
            self->update([](ExpressionAgent& draft) { draft.translationTargetLanguage.reset(); });
        } };
    for (TranslationTargetLanguage option : agentEditorTargetLanguages) {
        field.items << MenuItem { title(option, language()), m_draft.translationTargetLanguage == option,
            [self = const_cast<AgentEditorModel*>(this), option] {
                self->update([option](ExpressionAgent& draft) { draft.translationTargetLanguage = option; });
            } };
    }
    return field;
}

AgentEditorModel::SelectionField AgentEditorModel::defaultOutputLanguageField() const
{
    SelectionField field;
    field.title = text(QStringLiteral("默认输出语言"), QStringLiteral("Default output language"));
    field.selectedText = title(m_draft.inputLanguage, language());
    for (ExpressionInputLanguage option : agentEditorOutputLanguages) {
        field.items << MenuItem { title(option, language()), m_draft.inputLanguage == option,
            [self = const_cast<AgentEditorModel*>(this), option] {
                self->update([option](ExpressionAgent& draft) { draft.inputLanguage = option; });
            } };
    }
    return field;
}

// ---- Instructions

bool AgentEditorModel::usesAdvancedInstructionsBox() const { return m_draft.mode == AgentEditorMode::translate && !m_draft.isBuiltIn; }

void AgentEditorModel::setTranslationInstructionsExpanded(bool expanded)
{
    if (expanded == m_isTranslationInstructionsExpanded)
        return;
    m_isTranslationInstructionsExpanded = expanded;
    emit changed();
}

QString AgentEditorModel::advancedInstructionsTitle() const
{
    return CustomVoiceTranslation::title(CustomVoiceTranslation::Copy::advancedInstructions, language());
}

QString AgentEditorModel::advancedInstructionsBadge() const
{
    if (agentEditorTrimmed(m_draft.instructions).isEmpty() && agentEditorTrimmed(m_draft.guardrails).isEmpty())
        return QString();
    return CustomVoiceTranslation::title(CustomVoiceTranslation::Copy::configured, language());
}

QString AgentEditorModel::advancedInstructionsHint() const
{
    return CustomVoiceTranslation::title(CustomVoiceTranslation::Copy::advancedInstructionsHint, language());
}

QString AgentEditorModel::customInstructionsTitle() const
{
    switch (m_draft.mode) {
    case AgentEditorMode::polish:
    case AgentEditorMode::translate:
        return text(QStringLiteral("个人风格偏好"), QStringLiteral("Style preferences"));
    case AgentEditorMode::reply:
        return text(QStringLiteral("回复偏好"), QStringLiteral("Reply preferences"));
    case AgentEditorMode::smartProcessing:
    case AgentEditorMode::write:
    case AgentEditorMode::workflow:
        break;
    }
    return text(QStringLiteral("个人需求"), QStringLiteral("Personal needs"));
}

QString AgentEditorModel::customInstructionsPlaceholder() const
{
    switch (m_draft.mode) {
    case AgentEditorMode::polish:
        return text(QStringLiteral("写下语气、场景和禁忌。"), QStringLiteral("Tone, context, and boundaries."));
    case AgentEditorMode::reply:
        return text(QStringLiteral("写下回复偏好。"), QStringLiteral("Reply preferences."));
    case AgentEditorMode::translate:
        return text(QStringLiteral("写下目标语气和翻译边界。"), QStringLiteral("Tone and translation boundaries."));
    case AgentEditorMode::smartProcessing:
        return text(QStringLiteral("写下Smart Actions偏好和保守边界。"),
            QStringLiteral("Zuviz Arazer preferences and conservative boundaries."));
    case AgentEditorMode::write:
        return text(QStringLiteral("写下目标、场景和偏好。"), QStringLiteral("Goals, context, and preferences."));
    case AgentEditorMode::workflow:
        break;
    }
    return text(QStringLiteral("写下指令习惯和默认去向。"), QStringLiteral("Command habits and default targets."));
}

QString AgentEditorModel::exampleTitle() const { return text(QStringLiteral("示例"), QStringLiteral("Example")); }

void AgentEditorModel::setInstructions(const QString& instructions)
{
    if (instructions == m_draft.instructions)
        return;
    update([&instructions](ExpressionAgent& draft) { draft.instructions = instructions; });
}

void AgentEditorModel::applyExample()
{
    const QString example = customExampleTemplate(m_draft.mode);
    update([&example](ExpressionAgent& draft) { draft.instructions = example; });
}

int AgentEditorModel::instructionsCharacterCount() const
{
    return custom_assistant_save::keptTextCharacters(m_draft.instructions);
}

QString AgentEditorModel::instructionsCounter() const
{
    return QString::number(instructionsCharacterCount()) + QStringLiteral("/") + QString::number(instructionLimit);
}

AgentEditorModel::LimitLevel AgentEditorModel::instructionsLimitLevel() const
{
    const int characters = instructionsCharacterCount();
    if (characters > instructionLimit)
        return LimitLevel::over;
    return characters == instructionLimit ? LimitLevel::reached : LimitLevel::below;
}

std::optional<QString> AgentEditorModel::customInstructionsLimitMessage() const
{
    switch (instructionsLimitLevel()) {
    case LimitLevel::over:
        return text(QStringLiteral("已超过 1000 字，请删减后保存。"),
            QStringLiteral("Over the 1000-character limit. Shorten it before saving."));
    case LimitLevel::reached:
        return text(QStringLiteral("已达 1000 字上限，不能继续输入。"), QStringLiteral("Reached the 1000-character limit."));
    case LimitLevel::below:
        break;
    }
    return std::nullopt;
}

QString AgentEditorModel::mergedCustomInstructions(const ExpressionAgent& agent)
{
    const QString instructions = agentEditorTrimmed(agent.instructions);
    const QString guardrails = agentEditorTrimmed(agent.guardrails);
    if (guardrails.isEmpty())
        return instructions;
    if (instructions.isEmpty())
        return guardrails;
    if (instructions.toLower().contains(guardrails.toLower()))
        return instructions;
    return instructions + QStringLiteral("\n\n") + guardrails;
}

// ---- Workflow apps

QString AgentEditorModel::appsCardTitle() const { return text(QStringLiteral("Apps 权限"), QStringLiteral("Apps")); }
QString AgentEditorModel::allowAppsTitle() const { return text(QStringLiteral("允许调用 Apps"), QStringLiteral("Allow apps")); }

QString AgentEditorModel::noAppsMessage() const
{
    return text(QStringLiteral("暂无可用 App。请先在「基础设定」里连接。"),
        QStringLiteral("No apps yet. Connect one in Settings first."));
}

QList<AgentEditorModel::WorkflowConnectorChoice> AgentEditorModel::workflowConnectorChoices() const
{
    QList<VoiceWorkflowConnectorConfig> enabled;
    for (const VoiceWorkflowConnectorConfig& connector : m_state.panels().voiceWorkflowConnectors())
        if (connector.isEnabled)
            enabled << connector;
    std::stable_sort(enabled.begin(), enabled.end(), [](const auto& left, const auto& right) {
        return QString::localeAwareCompare(left.effectiveDisplayName().toLower(), right.effectiveDisplayName().toLower()) < 0;
    });
    QList<WorkflowConnectorChoice> choices;
    for (VoiceWorkflowConnectorKind kind : agentEditorConnectorKinds) {
        const auto found = std::find_if(
            enabled.cbegin(), enabled.cend(), [kind](const VoiceWorkflowConnectorConfig& c) { return c.kind == kind; });
        if (found != enabled.cend())
            choices << WorkflowConnectorChoice { kind, found->effectiveDisplayName(),
                VoiceWorkflowAppIconAsset::resourceName(*found) };
    }
    return choices;
}

QSet<VoiceWorkflowConnectorKind> AgentEditorModel::selectedWorkflowConnectorKinds() const
{
    QSet<VoiceWorkflowConnectorKind> available;
    for (const WorkflowConnectorChoice& choice : workflowConnectorChoices())
        available.insert(choice.kind);
    QSet<VoiceWorkflowConnectorKind> allowed;
    for (VoiceWorkflowConnectorKind kind :
        ExpressionAgent::normalizedWorkflowConnectorKinds(m_draft.workflowAllowedConnectorKinds))
        allowed.insert(kind);
    return allowed.isEmpty() ? available : available.intersect(allowed);
}

void AgentEditorModel::setWorkflowAppsEnabled(bool enabled)
{
    update([enabled](ExpressionAgent& draft) {
        draft.workflowAppsEnabled = enabled;
        if (!enabled)
            draft.workflowAllowedConnectorKinds.clear();
    });
}

void AgentEditorModel::toggleWorkflowConnectorKind(VoiceWorkflowConnectorKind kind)
{
    if (!m_draft.workflowAppsEnabled)
        return;
    QSet<VoiceWorkflowConnectorKind> available;
    for (const WorkflowConnectorChoice& choice : workflowConnectorChoices())
        available.insert(choice.kind);
    QSet<VoiceWorkflowConnectorKind> selection = selectedWorkflowConnectorKinds();
    if (selection.contains(kind))
        selection.remove(kind);
    else
        selection.insert(kind);
    update([&](ExpressionAgent& draft) {
        if (selection.isEmpty()) {
            draft.workflowAppsEnabled = false;
            draft.workflowAllowedConnectorKinds.clear();
        } else if (selection == available) {
            draft.workflowAllowedConnectorKinds.clear();
        } else {
            draft.workflowAllowedConnectorKinds = ExpressionAgent::normalizedWorkflowConnectorKinds(selection.values());
        }
    });
}

// ---- Shortcut

QString AgentEditorModel::shortcutChipText() const
{
    return hasShortcut() ? m_draft.shortcut.displayString() : text(QStringLiteral("未设置"), QStringLiteral("Not set"));
}

QString AgentEditorModel::recorderTitle() const
{
    return hasShortcut() ? text(QStringLiteral("重录"), QStringLiteral("Re-record")) : text(QStringLiteral("录制"), QStringLiteral("Record"));
}

QString AgentEditorModel::clearShortcutLabel() const { return text(QStringLiteral("清除快捷键"), QStringLiteral("Clear shortcut")); }
QString AgentEditorModel::dedicatedShortcutTitle() const { return text(QStringLiteral("专属快捷键"), QStringLiteral("Dedicated shortcut")); }

QString AgentEditorModel::dedicatedShortcutDetail() const
{
    return text(QStringLiteral("设置后，可通过快捷键快速调用该助手"), QStringLiteral("Set one to call this assistant directly."));
}

QString AgentEditorModel::globalHotkeyLabel() const { return text(QStringLiteral("全局快捷键"), QStringLiteral("Global hotkey")); }

void AgentEditorModel::setShortcut(const Hotkey& hotkey)
{
    update([&hotkey](ExpressionAgent& draft) { draft.shortcut = hotkey; });
}

void AgentEditorModel::clearShortcut() { setShortcut(Hotkey::off()); }

std::optional<HotkeyValidationFeedback> AgentEditorModel::validationFeedback(const Hotkey& hotkey) const
{
    return m_state.shortcutValidationFeedback(hotkey, ShortcutValidationScope::agent(m_draft.id));
}

std::optional<HotkeyValidationFeedback> AgentEditorModel::registrationFeedback(const Hotkey& hotkey) const
{
    return m_state.hotkeyRegistrationFeedback(hotkey, ShortcutValidationScope::agent(m_draft.id));
}

// ---- Debug log

QString AgentEditorModel::debugTitle() const { return text(QStringLiteral("Assistant 调试日志"), QStringLiteral("Assistant debug log")); }
QString AgentEditorModel::debugMessage() const { return m_state.account().firebaseAgentDebugMessage(); }
void AgentEditorModel::copyDebugMessage() { m_state.copyTextToPasteboard(debugMessage()); }
void AgentEditorModel::clearDebugMessage() { m_state.account().setFirebaseAgentDebugMessage(QString()); }

// ---- Footer

QList<AgentEditorModel::FooterItem> AgentEditorModel::footerItems() const
{
    QList<FooterItem> items;
    if (m_draft.isBuiltIn) {
        if (m_draft.differsFromBuiltInDefaults(language()))
            items << FooterItem::restore;
        items << FooterItem::duplicate;
    } else {
        items << FooterItem::remove;
    }
    if (isBusy())
        items << FooterItem::progress;
    items << FooterItem::save;
    return items;
}

QString AgentEditorModel::footerTitle(FooterItem item) const
{
    switch (item) {
    case FooterItem::restore:
        return text(QStringLiteral("恢复默认"), QStringLiteral("Restore"));
    case FooterItem::duplicate:
        return m_isDuplicating ? text(QStringLiteral("复制中"), QStringLiteral("Duplicating"))
                               : text(QStringLiteral("另存为副本"), QStringLiteral("Duplicate"));
    case FooterItem::remove:
        return m_isDeleting ? text(QStringLiteral("删除中"), QStringLiteral("Deleting"))
                            : text(QStringLiteral("删除"), QStringLiteral("Delete"));
    case FooterItem::progress:
        return QString();
    case FooterItem::save:
        break;
    }
    return m_isSaving ? text(QStringLiteral("保存中"), QStringLiteral("Saving")) : text(QStringLiteral("保存"), QStringLiteral("Save"));
}

ExpressionAgent AgentEditorModel::preparedDraftForSave() const
{
    ExpressionAgent prepared = m_draft;
    if (prepared.isBuiltIn)
        return prepared;
    if (prepared.mode == AgentEditorMode::translate)
        prepared.translationTargetLanguage = customTranslationTarget();
    if (prepared.origin == ExpressionAgentOrigin::officialMarket) {
        for (QString* field : { &prepared.instructions, &prepared.summary, &prepared.scenarioHint,
                 &prepared.audienceHint, &prepared.guardrails, &prepared.signaturePhrases })
            *field = agentEditorTrimmed(*field);
        return prepared;
    }
    prepared.instructions = mergedCustomInstructions(prepared);
    prepared.guardrails.clear();
    const PresentationDefaults defaults = customPresentationDefaults(prepared.mode);
    prepared.summary = customSummary(prepared);
    prepared.outputLength = defaults.outputLength;
    prepared.accent = defaults.accent;
    prepared.symbol = defaults.symbol;
    return prepared;
}

// The hub's operations run on the next turn of the event loop, so the footer shows the work in
// progress; they hold the sheet weakly: a sheet closed meanwhile is never touched again.
void AgentEditorModel::saveCurrentDraft()
{
    if (isBusy())
        return;
    const ExpressionAgent prepared = preparedDraftForSave();
    std::optional<DictationMode> previous;
    for (const ExpressionAgent& agent : m_state.userData().workspace().agents)
        if (agent.id == prepared.id)
            previous = agent.dictationMode;
    m_isSaving = true;
    publish();
    AppState* state = &m_state;
    QPointer<AgentEditorModel> self(this);
    QTimer::singleShot(0, state, [state, self, prepared, previous] {
        const quint64 mark = state->runtimeStatus().writeMark();
        const std::optional<QUuid> saved = state->upsertExpressionAgent(prepared);
        if (saved && prepared.isBuiltIn && built_in_expression_agent_kind::fromAgentID(prepared.id) == AgentEditorKind::messagePolish
            && previous && *previous != prepared.dictationMode) {
            state->analytics().logEvent(QStringLiteral("dictation_mode_changed"),
                { { QStringLiteral("mode"), AnalyticsValue(rawValue(prepared.dictationMode)) },
                    { QStringLiteral("surface"), AnalyticsValue(QStringLiteral("agent_editor")) } });
        }
        if (!self)
            return;
        self->m_isSaving = false;
        self->publish();
        self->m_awaitedUpload = std::nullopt;
        if (saved && state->remoteCustomAgentSyncTask(*saved))
            self->m_awaitedUpload = *saved;
        self->answer(mark, saved.has_value());
        if (saved)
            self->dismiss();
        else
            emit self->mendRequested(self->controlToMend());
    });
}

QString AgentEditorModel::controlToMend() const
{
    // The save's own rules, in its order: the name, then the instructions (missing or too long).
    if (m_draft.name.trimmed().isEmpty())
        return QStringLiteral("name");
    return QStringLiteral("instructions");
}

void AgentEditorModel::answer(quint64 mark, bool succeeded)
{
    if (const std::optional<VenkalToastModel> shown
        = VenkalToastModel::statusAnswer(m_state.runtimeStatus(), mark, succeeded, language()))
        emit answered(*shown, succeeded);
}

void AgentEditorModel::duplicateCurrentDraft()
{
    if (isBusy())
        return;
    const ExpressionAgent source = m_draft;
    // A copy is an assistant of the person's own, whose instructions a save keeps within its
    // limit: a built-in whose written-out instructions are longer cannot become one, and the
    // person is told so in words that say what to do instead of the save's refusal of a text
    // this sheet neither shows nor lets them edit.
    if (source.isBuiltIn) {
        const QString written = source.normalized().applyingBuiltInDefinition(language()).instructions.trimmed();
        if (analyticsCharacterCount(written) > custom_assistant_save::maximumInstructionCharacters) {
            const quint64 mark = m_state.runtimeStatus().writeMark();
            m_state.runtimeStatus().setStatusMessage(VenkalCopy(language()).templateText(
                QStringLiteral("“{0}”的内置说明超过自定义助手的 1000 字上限，无法复制。请新建助手并写下它要做的事。"),
                QStringLiteral("“{0}” has built-in instructions longer than an assistant of your own may have (1000 "
                               "characters), so it cannot be copied. Create an assistant and describe what it should do."),
                { source.name.trimmed() }));
            answer(mark, false);
            emit mendRequested(QStringLiteral("duplicate"));
            return;
        }
    }
    m_isDuplicating = true;
    publish();
    AppState* state = &m_state;
    QPointer<AgentEditorModel> self(this);
    QTimer::singleShot(0, state, [state, self, source] {
        const quint64 mark = state->runtimeStatus().writeMark();
        const bool succeeded = state->duplicateExpressionAgent(source);
        if (!self)
            return;
        self->m_isDuplicating = false;
        self->publish();
        self->answer(mark, succeeded);
        if (succeeded)
            self->dismiss();
        else
            emit self->mendRequested(QStringLiteral("duplicate"));
    });
}

void AgentEditorModel::restoreDefaults()
{
    if (!m_draft.isBuiltIn)
        return;
    const InterfaceLanguage lang = language();
    update([lang](ExpressionAgent& draft) { draft = draft.restoredBuiltInDefaults(lang); });
}

void AgentEditorModel::setDeleteConfirmationPresented(bool presented)
{
    if (presented == m_isDeleteConfirmationPresented)
        return;
    m_isDeleteConfirmationPresented = presented;
    emit changed();
}

QString AgentEditorModel::deleteConfirmationTitle() const
{
    return m_draft.mode == AgentEditorMode::write ? text(QStringLiteral("删除专业写作工作流？"), QStringLiteral("Delete writing workflow?"))
                                       : text(QStringLiteral("删除这个助手？"), QStringLiteral("Delete this assistant?"));
}

QString AgentEditorModel::deleteConfirmationMessage() const
{
    return text(QStringLiteral("删除后不可恢复。"), QStringLiteral("This action cannot be undone."));
}

QString AgentEditorModel::cancelTitle() const { return text(QStringLiteral("取消"), QStringLiteral("Cancel")); }
QString AgentEditorModel::confirmDeleteTitle() const { return text(QStringLiteral("确认删除"), QStringLiteral("Delete")); }

void AgentEditorModel::confirmDeletion()
{
    m_isDeleteConfirmationPresented = false;
    if (isBusy()) {
        emit changed();
        return;
    }
    const QUuid id = m_draft.id;
    m_isDeleting = true;
    publish();
    AppState* state = &m_state;
    QPointer<AgentEditorModel> self(this);
    QTimer::singleShot(0, state, [state, self, id] {
        const bool succeeded = state->removeExpressionAgent(id);
        if (!self)
            return;
        self->m_isDeleting = false;
        self->publish();
        if (succeeded)
            self->dismiss();
    });
}

} // namespace venkal

#include "moc_agent_editor_model.cpp"
