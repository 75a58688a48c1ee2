#include "tools/uicheck/uicheck_voice_workflow_views.h"

#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "tools/uicheck/uicheck_shell_views.h"
#include "voice-command-flow/voice_command_clarification_bundle.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_form_model.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_view_model.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_view_widget.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"
#include "voice-workflows/clarification/voice_workflow_candidate_hud_view_widget.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view_model.h"
#include "voice-workflows/hud/voice_workflow_hud_stage.h"
#include "app/analytics/analytics_service.h"
#include "app/design/hud/status_hud_panel.h"
#include "app/design/hud/status_hud_view_widget.h"
#include "app/hub/hub_panel_state.h"
#include "app/shell/runtime_status_model.h"
#include "insertion/hud/status_hud_panel_host.h"
#include "insertion/hud/status_hud_view_model.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/voice-workflows/session/session_test_plans.h"
#include "voice-workflows/clarification/voice_workflow_plan_attention.h"
#include "voice-workflows/clarification/voice_workflow_status_panel_questions.h"
#include "voice-workflows/execution/voice_workflow_execution_coordinator.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>

#include <functional>
#include <map>
#include <tuple>

namespace venkal::uicheck {

namespace {

QLabel* caption(QWidget* parent, const QString& text, qreal size, QFont::Weight weight)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(VenkalTypography::sans(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, TarvoPalette::shared().current().textPrimary);
    label->setPalette(palette);
    return label;
}

QWidget* iconSheet(QWidget* host)
{
    auto* sheet = new QWidget(host);
    auto* grid = new QGridLayout(sheet);
    grid->setSpacing(10);
    QStringList names = VoiceWorkflowAppIconAsset::resourceNames();
    // Placeholders: a missing icon, an empty fallback text, a name that is no icon.
    const QList<std::pair<std::optional<QString>, QString>> placeholders {
        { std::nullopt, QStringLiteral("workspace") }, { std::nullopt, QString() },
        { QStringLiteral("unknown_app"), QStringLiteral("日程") } };
    int index = 0;
    const auto add = [&](const std::optional<QString>& name, const QString& fallback, const QString& label) {
        auto* model = new VoiceWorkflowAppIconViewModel(name, fallback, 8, 15, sheet);
        auto* view = new VoiceWorkflowAppIconView(*model, sheet);
        view->setFixedSize(36, 36);
        const int row = (index / 4) * 2;
        const int column = index % 4;
        grid->addWidget(view, row, column, Qt::AlignHCenter);
        grid->addWidget(caption(sheet, label, 10, QFont::Normal), row + 1, column, Qt::AlignHCenter);
        ++index;
    };
    for (const QString& name : names)
        add(name, name, name);
    for (const auto& [name, fallback] : placeholders)
        add(name, fallback, QStringLiteral("“") + fallback + QStringLiteral("”"));
    return sheet;
}

QWidget* stageSheet(QWidget* host, InterfaceLanguage language)
{
    auto* sheet = new QWidget(host);
    auto* column = new QVBoxLayout(sheet);
    column->setSpacing(4);
    const QList<VoiceWorkflowHUDStage> stages { VoiceWorkflowHUDStage::writing(QStringLiteral("Notion")),
        VoiceWorkflowHUDStage::writingStep(2, 3, QStringLiteral("Google Calendar")),
        VoiceWorkflowHUDStage::transcribing(), VoiceWorkflowHUDStage::loadingApps(),
        VoiceWorkflowHUDStage::planningWorkflow() };
    for (const VoiceWorkflowHUDStage& stage : stages) {
        column->addWidget(caption(sheet, voiceWorkflowStageTitle(stage, language), 13, QFont::DemiBold));
        column->addWidget(caption(sheet,
            voiceWorkflowStageDetail(stage, language) + QStringLiteral("   [") + voiceWorkflowStageSymbol(stage)
                + QLatin1Char(']'),
            11, QFont::Normal));
        column->addSpacing(6);
    }
    return sheet;
}

// Keeps what the status HUD asks to render, for the view below.
class CapturingHUDHost final : public StatusHUDPanelHost {
public:
    std::optional<StatusHUDController::Presentation> presentation;
    StatusHUDRenderRequest request;
    std::optional<ScreenDescription> currentScreen(VenkalHUDScreenContext*) override
    {
        return ScreenDescription { QStringLiteral("uicheck"), QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900) };
    }
    double compactTitleWidth(const QString& title) override { return m_real.compactTitleWidth(title); }
    std::optional<double> toastHeight(const QString& message, int panelWidth) override
    {
        return m_real.toastHeight(message, panelWidth);
    }
    std::optional<double> expandedCardHeight(const StatusHUDController::Presentation& shown) override
    {
        return m_real.expandedCardHeight(shown);
    }
    void render(const StatusHUDController::Presentation& shown, const StatusHUDRenderRequest& asked,
        StatusHUDRecordingLevel&, StatusHUDLivePreview*) override
    {
        presentation = shown;
        request = asked;
    }
    void setOrigin(const QPoint&) override { }
    void hide() override { }
    bool isPanelVisible() const override { return false; }
    bool hasPanel() const override { return false; }

private:
    StatusHUDPanel m_real { nullptr };
};

class SilentAnalytics final : public AnalyticsService {
protected:
    void deliver(const QString&, const AnalyticsEventParameters&) override { }
};

// The recovery panel of a stopped run, drawn by the run's coordinator: a step whose app is not
// connected, with the text field for a new instruction and the plan's row.
QWidget* recoverySheet(QWidget* host, InterfaceLanguage language)
{
    auto* sheet = new QWidget(host);
    auto* column = new QVBoxLayout(sheet);
    auto* controller = new StatusHUDController({}, sheet);
    auto owned = std::make_unique<CapturingHUDHost>();
    CapturingHUDHost* capture = owned.get();
    controller->setPanelHost(std::move(owned));

    HubPanelState panels;
    VoiceWorkflowRunStore store(std::make_shared<InMemoryUserDefaults>());
    SilentAnalytics analytics;
    RuntimeStatusModel status;
    VoiceWorkflowExecutionHost hub;
    hub.panels = &panels;
    hub.runStore = &store;
    hub.statusHUD = controller;
    hub.analytics = &analytics;
    hub.runtimeStatus = &status;
    hub.interfaceLanguage = [language] { return language; };
    hub.enabledConnectors = [](const std::optional<QUuid>&) { return session_test::connectors(); };
    VoiceWorkflowExecutionCoordinator coordinator(std::move(hub));

    VoiceWorkflowExecutionSession session = session_test::legacySession(
        { session_test::readyStep(QStringLiteral("a"), 0), session_test::readyStep(QStringLiteral("b"), 1) });
    session.setRecovery(VoiceWorkflowExecutionRecoveryKind::connectorUnavailable, QStringLiteral("b"),
        QStringLiteral("No destination app is currently available. Connect or enable it and retry, or enter a complete new instruction."));
    session.recovery->input = QStringLiteral("Add it to my notes instead");
    coordinator.storeSession(session);
    coordinator.renderVoiceWorkflowExecutionRecoveryHUD();
    if (!capture->presentation)
        return sheet;

    StatusHUDViewModel model;
    model.presentation = *capture->presentation;
    model.panelSize = capture->request.panelSize;
    model.basePanelHeight = capture->request.basePanelHeight;
    model.livePreviewHeight = capture->request.livePreviewHeight;
    auto* view = new StatusHUDViewWidget(model, controller->recordingLevel(), nullptr, sheet);
    view->setFixedSize(model.panelSize);
    column->addWidget(view, 0, Qt::AlignHCenter);
    return sheet;
}

// A voice-command plan of a task and an event that asks two details at once: the task's list
// (two lists to choose from) and the event's place (typed), as the bundle panel shows them.
std::optional<VoiceWorkflowClarificationHUDPresentation> bundlePresentation(InterfaceLanguage language)
{
    const auto request = [](const char* id, const char* stepID, const char* field) {
        VoiceWorkflowResolutionRequest made;
        made.id = QString::fromLatin1(id);
        made.runID = QStringLiteral("uicheck-run");
        made.planID = QStringLiteral("uicheck-plan");
        made.planVersion = 1;
        made.catalogFingerprint = QStringLiteral("uicheck");
        made.resolutionMode = QStringLiteral("resolution_event");
        made.kind = QStringLiteral("field_value");
        made.field = QString::fromLatin1(field);
        made.stepID = QString::fromLatin1(stepID);
        return made;
    };
    const auto option = [](const char* id, const char* label, const char* subtitle) {
        VoiceWorkflowResolutionOption made;
        made.optionID = QString::fromLatin1(id);
        made.label = QString::fromUtf8(label);
        made.subtitle = QString::fromUtf8(subtitle);
        made.bindingToken = made.optionID + QStringLiteral("-binding");
        made.writeSignature = made.optionID + QStringLiteral("-signature");
        return made;
    };
    const auto step = [](const char* id, const char* outcome, const char* kind) {
        VoiceWorkflowPlanStep made;
        made.id = QString::fromLatin1(id);
        made.outcomeID = QString::fromLatin1(outcome);
        made.kind = QString::fromLatin1(kind);
        return made;
    };
    const auto item = [](const char* id, const char* outcome, const char* field, const char* mode) {
        VoiceCommandV2ClarificationItem made;
        made.itemID = QString::fromLatin1(id);
        made.outcomeIDs = { QString::fromLatin1(outcome) };
        made.fieldName = QString::fromLatin1(field);
        made.reasonCode = QStringLiteral("missing_value");
        made.answerMode = QString::fromLatin1(mode);
        return made;
    };
    VoiceWorkflowWorkflow workflow;
    workflow.outcomeContractVersion = QStringLiteral("venkal.voice-command.v2");
    workflow.steps = { step("task", "o-task", "create_task"), step("event", "o-event", "create_event") };
    VoiceWorkflowResolutionRequest list = request("list", "task", "list_target_token");
    list.options = { option("groceries", "Groceries", "Personal"), option("errands", "Errands", "") };
    list.allowCustom = false;
    VoiceWorkflowResolutionRequest place = request("place", "event", "location");
    place.allowCustom = true;
    workflow.resolutionRequests = { list, place };
    VoiceCommandV2ClarificationBundle asked;
    asked.bundleID = QStringLiteral("uicheck");
    asked.planRevision = 1;
    asked.items = { item("list", "o-task", "list", "choice"), item("place", "o-event", "location", "text") };
    workflow.clarificationBundle = asked;

    const auto prepared = VoiceCommandClarificationBundle::prepare(workflow, language);
    const auto* bundle = std::get_if<VoiceCommandClarificationBundle::Prepared>(&prepared);
    if (!bundle)
        return std::nullopt;
    const VoiceCommandClarificationBundle::PanelTexts texts = VoiceCommandClarificationBundle::panelTexts(language);
    VoiceWorkflowClarificationHUDPresentation presentation;
    presentation.interfaceLanguage = language;
    presentation.surface = VoiceWorkflowPresentationSurface::voiceCommand;
    presentation.surfaceTitle = texts.surfaceTitle;
    presentation.question = bundle->heading;
    presentation.bundleItems = bundle->cards;
    presentation.cancelTitle = texts.cancelTitle;
    presentation.continueTitle = texts.continueTitle;
    presentation.lifecycleID = bundle->lifecycleID;
    return presentation;
}

// The clarification panel in one state: "options" (three options, the second highlighted and the
// third under the pointer, a free-text field below), "text" (a refused typed answer in the field
// alone) or "bundle" (two questions answered together, the refusal shown).
QWidget* clarificationSheet(QWidget* host, InterfaceLanguage language, const QString& state)
{
    using Presentation = VoiceWorkflowClarificationHUDPresentation;
    const bool chinese = language == InterfaceLanguage::chinese;
    Presentation presentation;
    presentation.interfaceLanguage = language;
    presentation.cancelTitle = chinese ? QStringLiteral("取消") : QStringLiteral("Cancel");
    presentation.continueTitle = chinese ? QStringLiteral("继续") : QStringLiteral("Continue");
    presentation.lifecycleID = QStringLiteral("uicheck-") + state;
    presentation.onSkip = [] {};
    presentation.onRemove = [] {};
    if (state == QLatin1String("options")) {
        presentation.question = chinese ? QStringLiteral("要添加到哪个列表？") : QStringLiteral("Which list should this go to?");
        presentation.options = { { QStringLiteral("a"), QStringLiteral("Groceries"), QStringLiteral("Personal") },
            { QStringLiteral("b"), QStringLiteral("Errands"), QString() },
            { QStringLiteral("c"), QStringLiteral("Work projects"), QStringLiteral("Shared with the team") } };
        presentation.selectedIndex = 1;
        presentation.allowsCustomInput = true;
        presentation.inputPlaceholder = chinese ? QStringLiteral("其他内容…") : QStringLiteral("Something else…");
        presentation.skipTitle = chinese ? QStringLiteral("跳过此项") : QStringLiteral("Skip this field");
    } else if (state == QLatin1String("text")) {
        presentation.question = chinese ? QStringLiteral("会议在哪一天？") : QStringLiteral("Which day is the meeting?");
        presentation.validationMessage = chinese ? QStringLiteral("请输入有效日期，例如“今天”“明天”或 YYYY-MM-DD。")
                                                 : QStringLiteral("Enter a valid date such as today, tomorrow, or YYYY-MM-DD.");
        presentation.allowsCustomInput = true;
        presentation.inputText = QStringLiteral("next blursday");
        presentation.inputPlaceholder = QStringLiteral("For example: today, tomorrow, or YYYY-MM-DD");
        presentation.removeTitle = chinese ? QStringLiteral("移除这项") : QStringLiteral("Remove this");
    } else {
        // Worded as the program words a bundle: the plan's two missing details through the
        // bundle's own preparation, in the interface language.
        const std::optional<Presentation> bundle = bundlePresentation(language);
        if (!bundle)
            return new QWidget(host);
        presentation = *bundle;
        presentation.onBundleSubmit = [](const QList<Presentation::BundleAnswer>&) {};
        // The refusal shown below: the panel at the size it grows to for the refusal's line.
        presentation.reservesValidationLine = true;
    }
    auto* form = new VoiceWorkflowClarificationFormModel(presentation, host);
    auto* model = new VoiceWorkflowClarificationHUDViewModel(presentation, *form);
    if (state == QLatin1String("options"))
        model->pointerEntered(2);
    auto* view = new VoiceWorkflowClarificationHUDViewWidget(host);
    view->setModel(model);
    if (state == QLatin1String("bundle"))
        model->submit();
    return view;
}

// The destination chooser in the status panel: six destinations, the sixth highlighted, so the
// list is scrolled to it.
QWidget* candidateSheet(QWidget* host)
{
    StatusHUDViewWidget::setCandidateListFactory(
        [](const QList<StatusHUDController::CandidateRow>& rows, int selectedIndex, QWidget* parent) -> QWidget* {
            auto* list = new VoiceWorkflowCandidateHUDViewWidget(VoiceWorkflowCandidateHUDViewModel(rows, selectedIndex), parent);
            list->resize(300, list->sizeHint().height());
            list->startAt(list->verticalScrollBar()->maximum());
            return list;
        });
    auto* controller = new StatusHUDController({}, host);
    StatusHUDViewModel model;
    model.presentation.kind = StatusHUDController::Kind::candidateSelection;
    model.presentation.title = QStringLiteral("Where should this go?");
    const QList<std::tuple<QString, QString, QString, QString, std::optional<QString>>> destinations {
        { QStringLiteral("Notes"), QStringLiteral("Gnote"), QStringLiteral("Buy oat milk and coffee filters"), QString(), QStringLiteral("apple_notes") },
        { QStringLiteral("Tasks"), QStringLiteral("Evolution Data Server"), QString(), QStringLiteral("Default"), QStringLiteral("apple_reminders") },
        { QStringLiteral("Calendar"), QStringLiteral("Evolution Data Server"), QStringLiteral("Dentist, Friday 3 pm"), QString(), QStringLiteral("apple_calendar") },
        { QStringLiteral("Notion"), QStringLiteral("Workspace"), QString(), QStringLiteral("Remembered"), QStringLiteral("notion") },
        { QStringLiteral("Todoist"), QString(), QString(), QString(), std::nullopt },
        { QStringLiteral("Mail drafts"), QStringLiteral("The Drafts folder"),
            QStringLiteral("A long preview of the message body that wraps onto a second line and is cut after it"),
            QStringLiteral("Draft"), QStringLiteral("apple_mail") } };
    int index = 0;
    for (const auto& [title, subtitle, preview, badge, icon] : destinations) {
        StatusHUDController::CandidateRow row;
        row.id = QStringLiteral("row-%1").arg(index++);
        row.title = title;
        row.subtitle = subtitle;
        row.preview = preview;
        row.badge = badge;
        row.iconResourceName = icon;
        model.presentation.candidateRows.append(row);
    }
    model.presentation.selectedCandidateIndex = 5;
    model.panelSize = QSize(348, 420);
    model.basePanelHeight = 420;
    auto* view = new StatusHUDViewWidget(model, controller->recordingLevel(), nullptr, host);
    view->setFixedSize(model.panelSize);
    StatusHUDViewWidget::setCandidateListFactory(nullptr);
    return view;
}

// A workflow question of the status panel as its own flow presents it: `present` is handed the
// run's coordinator over in-memory stores, the status panel's presentation is captured and drawn.
QWidget* statusQuestionSheet(QWidget* host, InterfaceLanguage language,
    const std::function<void(VoiceWorkflowExecutionCoordinator&)>& present)
{
    auto* sheet = new QWidget(host);
    auto* column = new QVBoxLayout(sheet);
    auto* controller = new StatusHUDController({}, sheet);
    auto owned = std::make_unique<CapturingHUDHost>();
    CapturingHUDHost* capture = owned.get();
    controller->setPanelHost(std::move(owned));
    HubPanelState panels;
    VoiceWorkflowRunStore store(std::make_shared<InMemoryUserDefaults>());
    SilentAnalytics analytics;
    RuntimeStatusModel status;
    VoiceWorkflowExecutionHost hub;
    hub.panels = &panels;
    hub.runStore = &store;
    hub.statusHUD = controller;
    hub.analytics = &analytics;
    hub.runtimeStatus = &status;
    hub.interfaceLanguage = [language] { return language; };
    hub.enabledConnectors = [](const std::optional<QUuid>&) { return session_test::connectors(); };
    VoiceWorkflowExecutionCoordinator coordinator(std::move(hub));
    present(coordinator);
    if (!capture->presentation)
        return sheet;
    StatusHUDViewWidget::setCandidateListFactory(
        [](const QList<StatusHUDController::CandidateRow>& rows, int selectedIndex, QWidget* parent) -> QWidget* {
            return VoiceWorkflowCandidateHUDViewWidget::forStatusPanel(rows, selectedIndex, parent);
        });
    StatusHUDViewModel model;
    model.presentation = *capture->presentation;
    model.panelSize = capture->request.panelSize;
    model.basePanelHeight = capture->request.basePanelHeight;
    auto* view = new StatusHUDViewWidget(model, controller->recordingLevel(), nullptr, sheet);
    view->setFixedSize(model.panelSize);
    StatusHUDViewWidget::setCandidateListFactory(nullptr);
    panels.setVoiceWorkflowSelectionKeyMonitor(std::nullopt);
    column->addWidget(view, 0, Qt::AlignHCenter);
    return sheet;
}

VoiceWorkflowPlanStep namedStep(const QString& id, qint64 index, const QString& reason)
{
    VoiceWorkflowPlanStep step = session_test::readyStep(id, index);
    step.reason = reason;
    step.fields.insert(QStringLiteral("title"), reason);
    return step;
}

// "confirmation": three steps to run and one that still needs the user; "attention": a plan of
// which one step was written and one is blocked; "chooser": three apps for one step, the second
// highlighted.
QWidget* statusQuestionView(QWidget* host, InterfaceLanguage language, const QString& state)
{
    return statusQuestionSheet(host, language, [&](VoiceWorkflowExecutionCoordinator& coordinator) {
        const QList<VoiceWorkflowPlanStep> ready { namedStep(QStringLiteral("a"), 0, QStringLiteral("Buy oat milk")),
            namedStep(QStringLiteral("b"), 1, QStringLiteral("Call the dentist")),
            namedStep(QStringLiteral("c"), 3, QStringLiteral("Book the train")) };
        VoiceWorkflowPlanStep blocked = namedStep(QStringLiteral("d"), 2, QStringLiteral("Share the album"));
        blocked.missingCapability = QStringLiteral("Connect a photo app first");
        blocked.reason.reset();
        const VoiceWorkflowPlanResponse plan = session_test::contractPlan(ready + QList { blocked });
        if (state == QLatin1String("attention")) {
            VoiceWorkflowPlanAttention attention({ &coordinator, nullptr, {}, {} });
            attention.presentVoiceWorkflowPlanNeedsAttention(
                QUuid::createUuid(), plan, { blocked }, session_test::now, std::nullopt, 1, false);
            return;
        }
        VoiceWorkflowStatusPanelQuestionsHost questionsHost;
        questionsHost.coordinator = &coordinator;
        VoiceWorkflowStatusPanelQuestions questions(std::move(questionsHost));
        if (state == QLatin1String("confirmation")) {
            questions.presentVoiceWorkflowPlanConfirmation(QUuid::createUuid(), plan, ready, { blocked }, session_test::now, std::nullopt);
            return;
        }
        QList<VoiceWorkflowCandidate> apps;
        for (const auto& [tool, policy, preview] :
            QList<std::tuple<QString, VoiceWorkflowActionSafetyPolicy, QString>> {
                { QStringLiteral("create_task"), VoiceWorkflowActionSafetyPolicy::workspaceCreate, QStringLiteral("Buy oat milk") },
                { QStringLiteral("create_note"), VoiceWorkflowActionSafetyPolicy::personalCapture, QStringLiteral("Buy oat milk\nand filters") },
                { QStringLiteral("create_draft"), VoiceWorkflowActionSafetyPolicy::communicationDraft, QString() } }) {
            VoiceWorkflowCandidate app;
            app.serverID = session_test::serverID;
            app.serverName = QStringLiteral("Todoist");
            app.toolName = tool;
            app.displayName = QStringLiteral("Todoist · ") + tool;
            app.safetyPolicy = policy;
            app.reason = QStringLiteral("Your inbox");
            if (!preview.isEmpty())
                app.contentPreview = preview;
            apps.append(app);
        }
        VoiceWorkflowPlanStep step = ready.first();
        step.routeCandidates = apps;
        questions.presentVoiceWorkflowCandidateSelection(
            QUuid::createUuid(), plan.classificationResponse(step), apps, session_test::now, std::nullopt, plan, step.id);
        questions.moveVoiceWorkflowCandidateSelection(1);
        questions.removeVoiceWorkflowSelectionHotkeys();
    });
}

} // namespace

QStringList voiceWorkflowViewNames()
{
    return { QStringLiteral("voice-workflow-app-icons"), QStringLiteral("voice-workflow-hud-stages"),
        QStringLiteral("voice-workflow-recovery-panel"), QStringLiteral("voice-workflow-clarification-options"),
        QStringLiteral("voice-workflow-clarification-text"), QStringLiteral("voice-workflow-clarification-bundle"),
        QStringLiteral("voice-workflow-candidate-list"), QStringLiteral("voice-workflow-plan-confirmation"),
        QStringLiteral("voice-workflow-needs-attention"), QStringLiteral("voice-workflow-destination-chooser") };
}

void voiceWorkflowView(QWidget* host, const QString& name, const QString& language)
{
    const QString clarification = QStringLiteral("voice-workflow-clarification-");
    if (name.startsWith(clarification)) {
        QWidget* panel = clarificationSheet(host, uicheckLanguage(language), name.mid(clarification.size()));
        static_cast<QBoxLayout*>(host->layout())->addWidget(panel, 0, Qt::AlignHCenter | Qt::AlignTop);
        return;
    }
    if (name == QLatin1String("voice-workflow-candidate-list")) {
        static_cast<QBoxLayout*>(host->layout())->addWidget(candidateSheet(host), 0, Qt::AlignHCenter | Qt::AlignTop);
        return;
    }
    const std::map<QString, QString> statusQuestions { { QStringLiteral("voice-workflow-plan-confirmation"), QStringLiteral("confirmation") },
        { QStringLiteral("voice-workflow-needs-attention"), QStringLiteral("attention") },
        { QStringLiteral("voice-workflow-destination-chooser"), QStringLiteral("chooser") } };
    if (const auto found = statusQuestions.find(name); found != statusQuestions.end()) {
        static_cast<QBoxLayout*>(host->layout())
            ->addWidget(statusQuestionView(host, uicheckLanguage(language), found->second), 0, Qt::AlignHCenter | Qt::AlignTop);
        return;
    }
    QWidget* view = name == QLatin1String("voice-workflow-app-icons") ? iconSheet(host)
        : name == QLatin1String("voice-workflow-recovery-panel")      ? recoverySheet(host, uicheckLanguage(language))
                                                                        : stageSheet(host, uicheckLanguage(language));
    static_cast<QBoxLayout*>(host->layout())->addWidget(view, 0, Qt::AlignHCenter | Qt::AlignTop);
}

} // namespace venkal::uicheck
