#include "tools/uicheck/uicheck_smart_actions_views.h"

#include "app/actions/writing_check_states.h"
#include "app/design/hud/status_hud_panel.h"
#include "app/design/hud/status_hud_view_widget.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/menu-bar/menu_bar_menu_builder.h"
#include "app/shell/menu_bar_icon_renderer.h"
#include "app/shell/tarvo_palette.h"
#include "content-action-flows/cast/content_action_cast_wiring.h"
#include "content-action-flows/flow/content_action_flow.h"
#include "content-action-flows/flow/content_action_voice_plans.h"
#include "insertion/hud/status_hud_view_model.h"
#include "platform/session/screen_environment.h"
#include "smart-actions/panel/smart_processing_action.h"
#include "smart-actions/panel/smart_translate_hud_view_widget.h"
#include "smart-actions/reply/smart_reply_hud_view_widget.h"
#include "smart-actions/reply/smart_reply_intent_window.h"
#include "tools/uicheck/uicheck_shell_views.h"
#include "voice-command-flow/copy/cast_copy.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>

#include <functional>
#include <map>
#include <memory>

namespace venkal::uicheck {

namespace {

using Presentation = SmartTranslateHUDPresentation;

ContentActionPresentationItem item(const char* id, ContentActionKind kind, const QString& title, const char* symbol)
{
    ContentActionPresentationItem entry;
    entry.definition.id = QString::fromLatin1(id);
    entry.definition.kind = kind;
    entry.definition.systemImageName = QString::fromLatin1(symbol);
    entry.title = title;
    return entry;
}

ContentActionPresentationItem item(const char* id, ContentActionKind kind, const char* title, const char* symbol)
{
    return item(id, kind, QString::fromUtf8(title), symbol);
}

Presentation draft(InterfaceLanguage language)
{
    Presentation presentation;
    presentation.interfaceLanguage = language;
    presentation.messageText = QStringLiteral("The quarterly numbers are in: revenue grew 12% while costs held flat.");
    presentation.placeholder = QStringLiteral("Type or paste text");
    presentation.isMessagePreviewReadOnly = true;
    presentation.hasAutomaticSelection = true;
    presentation.actionOptions = {
        // The built-in actions carry their titles in the interface language, as the panel shows them.
        item("translate", ContentActionKind::translate, title(SmartProcessingAction::translate, language),
            "character.book.closed"),
        item("summarize", ContentActionKind::summarize, title(SmartProcessingAction::summarize, language),
            "text.alignleft"),
        item("rewrite", ContentActionKind::rewrite, title(SmartProcessingAction::rewrite, language), "pencil"),
        item("explain", ContentActionKind::explain, title(SmartProcessingAction::explain, language), "lightbulb"),
        // An official action is named by the catalog's copy in the interface language.
        item("official.email", ContentActionKind::official,
            VenkalCopy(language).text(QStringLiteral("邮件草稿"), QStringLiteral("Draft email")), "envelope"),
    };
    presentation.moreActionOptions = { item("custom.tone", ContentActionKind::customText, "Friendlier", "sparkles") };
    presentation.selectedActionID = QStringLiteral("translate");
    presentation.languageShortlist = { TranslationTargetLanguage::english, TranslationTargetLanguage::chinese,
        TranslationTargetLanguage::spanish, TranslationTargetLanguage::japanese };
    presentation.onClose = [] { };
    presentation.onVoiceInstruction = [] { };
    presentation.onUpload = [] { };
    presentation.onActionExecute = [](const ContentActionPresentationItem&) { };
    presentation.onToggleActionExpansion = [](const ContentActionPresentationItem&) { };
    presentation.onCopy = [](std::function<void(bool)> done) { done(true); };
    return presentation;
}

Presentation result(InterfaceLanguage language, QString text, SmartProcessingAction action)
{
    Presentation presentation = draft(language);
    presentation.mode = Presentation::Mode::result;
    presentation.translatedText = std::move(text);
    presentation.selectedAction = action;
    presentation.resultTitle = resultTitle(action, language);
    presentation.resultSubtitle = QStringLiteral("English → Chinese");
    presentation.resultPanelMaxHeight = 360;
    return presentation;
}

const QString longSummary = QStringLiteral(
    "Key points: - Revenue grew 12% on the quarter, led by the new subscription tier. - Costs held flat because the "
    "migration finished early. - Two enterprise customers renewed for three years. - Hiring stays paused until the "
    "next review. - The board asked for a pricing study before the summer.");

using PanelBuilder = std::function<QWidget*(InterfaceLanguage)>;

QWidget* smartActions(Presentation presentation, const std::function<void(SmartTranslateHUDViewWidget&)>& after = {})
{
    auto view = new SmartTranslateHUDViewWidget;
    view->setFixedAnimationTime(0.3);
    // Still pictures: nothing mid-fade.
    view->setReducesMotion(true);
    view->setPresentation(presentation);
    if (after)
        after(*view);
    return view;
}

// The writing check's panel in one of its states, reached through the delivery as the panel
// reaches it, over a field that answers every write at once.
enum class WritingCheckScene { copyOnly, inPlace, replaced, stale, unsupported, unknown, copied, copyFailed, preview, dropped,
    nothingToFix, emptyDropped };

class AnsweringField final : public WritingCheckTargetTransport {
public:
    QCoro::Task<WritingCheckMutationOutcome> replace(QString, AccessibilityRange, QString) override { co_return answer; }
    void invalidate() override { }
    WritingCheckMutationOutcome answer = WritingCheckMutationOutcome::confirmed;
};

QWidget* writingCheck(InterfaceLanguage language, WritingCheckScene scene)
{
    using Scene = WritingCheckScene;
    Presentation p = result(language, QString(), SmartProcessingAction::translate);
    WritingCheckResult content { QStringLiteral("official.writing_check"),
        QStringLiteral("Teh quarterly numbers is in, and revenue grew faster then expected."),
        { WritingSuggestion { QStringLiteral("Teh"), QStringLiteral("The"), QStringLiteral("spelling"),
              QStringLiteral("A common misspelling."), 0 },
            WritingSuggestion { QStringLiteral("numbers is"), QStringLiteral("numbers are"), QStringLiteral("grammar"),
                QStringLiteral("The verb agrees with a plural subject."), 14 },
            WritingSuggestion { QStringLiteral("then"), QStringLiteral("than"), QStringLiteral("grammar"),
                QStringLiteral("A comparison takes \u201cthan\u201d."), 53 } },
        0 };
    if (scene == Scene::dropped || scene == Scene::emptyDropped)
        content.droppedCount = 2;
    if (scene == Scene::nothingToFix || scene == Scene::emptyDropped)
        content.suggestions.clear();
    const bool inPlace = scene != Scene::copyOnly && scene != Scene::copied && scene != Scene::copyFailed && scene != Scene::preview;
    auto field = std::make_shared<AnsweringField>();
    auto delivery = std::make_shared<WritingCheckDelivery>(content, inPlace ? field : nullptr);
    const auto keep = [](QCoro::Task<> task) { QCoro::connect(std::move(task), qApp, [] { }); };
    if (scene == Scene::replaced || scene == Scene::stale || scene == Scene::unsupported || scene == Scene::unknown)
        keep(delivery->replace(content.suggestions[0]));
    if (scene == Scene::stale)
        field->answer = WritingCheckMutationOutcome::stale;
    if (scene == Scene::unsupported)
        field->answer = WritingCheckMutationOutcome::unsupported;
    if (scene == Scene::unknown)
        field->answer = WritingCheckMutationOutcome::unknown;
    if (scene == Scene::stale || scene == Scene::unsupported || scene == Scene::unknown)
        keep(delivery->replace(content.suggestions[1]));
    if (scene == Scene::copied || scene == Scene::copyFailed || scene == Scene::preview) {
        const bool copies = scene != Scene::copyFailed;
        keep(delivery->copy(content.suggestions[1], [copies](QString) -> QCoro::Task<bool> { co_return copies; }));
    }
    if (scene == Scene::preview)
        delivery->toggleIgnore(content.suggestions[2]);
    p.writingCheck = content;
    p.writingCheckDelivery = delivery;
    p.onWritingCheckCopy = [](const QString&, std::function<void(bool)> done) { done(true); };
    p.resultPanelMaxHeight = 620;
    return smartActions(p, [scene](SmartTranslateHUDViewWidget& view) {
        if (scene != Scene::preview)
            return;
        if (auto* toggle = view.findChild<QAbstractButton*>(QStringLiteral("writing-check-preview-toggle")))
            toggle->click();
    });
}

// A content action's review in the panel, and its questions and progress in the status panel.
const QDateTime kReviewedAt(QDate(2026, 12, 28), QTime(9, 30), QTimeZone::utc());

ContentActionPreparedReview sampleReview(VoiceWorkflowConnectorKind kind, const QString& destination, std::optional<QString> title,
    std::optional<ContentActionNotionParent> parent)
{
    return ContentActionPreparedReview::make(QUuid::fromString(QStringLiteral("{6f1c2d3e-4b5a-4c6d-8e7f-9a0b1c2d3e4f}")),
        QStringLiteral("custom.save"), kind, QUuid::createUuid(), kReviewedAt, destination, std::move(title),
        QStringLiteral("Revenue grew 12% on the quarter, led by the new subscription tier. Costs held flat because the "
                       "migration finished early. Two enterprise customers renewed for three years."),
        std::nullopt, std::move(parent), QUuid::createUuid(), ContentActionSourceKind::selectedText, std::nullopt, kReviewedAt);
}

QWidget* reviewPanel(const ContentActionPreparedReview& review, InterfaceLanguage language)
{
    SmartTranslateHUDPresentation presentation = ContentActionFlow::reviewPresentation(review, language);
    presentation.onPrimaryAction = [] { };
    presentation.onSecondaryAction = [] { };
    presentation.onClose = [] { };
    presentation.resultPanelMaxHeight = 420;
    return smartActions(presentation);
}

// A status-panel presentation drawn as the panel draws it; the controller only measures it.
QWidget* statusPanel(StatusHUDController::Presentation presentation)
{
    for (StatusHUDController::Action& action : presentation.actions)
        action.handler = [] { };
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* controller = new StatusHUDController({}, host);
    // Measured as the program's panel measures its titles: without it every compact panel would
    // be drawn at its narrowest, and a longer title shrunk or cut that the program shows whole.
    controller->setPanelHost(std::make_unique<StatusHUDPanel>(ScreenEnvironment::system()));
    StatusHUDViewModel model;
    model.presentation = presentation;
    model.livePreviewHeight = controller->livePreviewHeight(presentation);
    model.basePanelHeight = StatusHUDController::basePanelHeight(presentation);
    model.panelSize = controller->panelSize(presentation, model.livePreviewHeight);
    auto* view = new StatusHUDViewWidget(model, controller->recordingLevel(), nullptr, host);
    view->setFixedSize(model.panelSize);
    layout->addWidget(view);
    host->setFixedSize(model.panelSize);
    return host;
}

// The tray's menu with two parked casts, beside its "Pending Zoze" submenu opened, each drawn
// as the menu draws itself in a desktop of the appearance's scheme.
QWidget* castTrayRows(InterfaceLanguage language)
{
    MenuBarViewInputs inputs;
    inputs.language = language;
    inputs.castCanResume = true;
    inputs.pendingCastTasks = { { QUuid::createUuid(), QDateTime(QDate(2026, 12, 17), QTime(9, 5)) },
        { QUuid::createUuid(), QDateTime(QDate(2026, 12, 18), QTime(16, 40)) } };
    auto* host = new QWidget;
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    auto* menu = new QMenu(host);
    const QLocale locale = language == InterfaceLanguage::chinese ? QLocale(QLocale::Chinese, QLocale::China)
                                                                   : QLocale(QLocale::English, QLocale::UnitedStates);
    MenuBarMenuBuilder::apply(*menu, MenuBarViewModel::items(inputs, locale),
        MenuTextPath::widgets, [](MenuBarAction, std::optional<QUuid>) { });
    QMenu* pending = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->menu() && action->text() == MenuBarMenuBuilder::escapedTitle(MenuBarViewModel::pendingCastTitle(language), MenuTextPath::widgets))
            pending = action->menu();
    }
    const QPalette desktop = MenuBarIconRenderer::desktopTheme(QGuiApplication::palette(),
        TarvoPalette::shared().mode() == TarvoAppearanceMode::light ? DesktopColorScheme::light : DesktopColorScheme::dark);
    for (QMenu* shown : { menu, pending }) {
        if (!shown)
            continue;
        shown->setPalette(desktop);
        shown->setWindowFlags(Qt::Widget);
        shown->setObjectName(shown == menu ? QStringLiteral("tray-menu") : QStringLiteral("pending-cast-menu"));
        row->addWidget(shown, 0, Qt::AlignTop);
    }
    return host;
}

const std::map<QString, PanelBuilder>& samples()
{
    static const std::map<QString, PanelBuilder> all {
        { QStringLiteral("content-action-review"),
            [](InterfaceLanguage l) {
                return reviewPanel(sampleReview(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Notes"),
                                       QStringLiteral("Quarterly numbers"), std::nullopt),
                    l);
            } },
        { QStringLiteral("content-action-review-notion"),
            [](InterfaceLanguage l) {
                return reviewPanel(sampleReview(VoiceWorkflowConnectorKind::notionAPI, QStringLiteral("Notion"),
                                       ContentActionFlow::notionTimestampTitle(l, kReviewedAt, QTimeZone::utc()),
                                       ContentActionNotionParent { QStringLiteral("page_id"), QStringLiteral("inbox"),
                                           QStringLiteral("Team inbox"), std::nullopt }),
                    l);
            } },
        { QStringLiteral("content-action-review-calendar"),
            [](InterfaceLanguage l) {
                ContentActionCalendarEventPayload event;
                event.title = QStringLiteral("Quarterly review");
                event.startDate = QDateTime(QDate(2027, 1, 5), QTime(9, 0), QTimeZone("Europe/Berlin"));
                event.endDate = event.startDate.addSecs(45 * 60);
                event.timeZoneIdentifier = QStringLiteral("Europe/Berlin");
                event.location = QStringLiteral("Room 4");
                ContentActionPreparedReview review = sampleReview(
                    VoiceWorkflowConnectorKind::appleCalendar, QStringLiteral("Calendar"), event.title, std::nullopt);
                review.calendarEvent = event;
                return reviewPanel(review, l);
            } },
        { QStringLiteral("content-action-blocked"),
            [](InterfaceLanguage l) {
                return statusPanel(*ContentActionVoicePlans::outcomePresentation(
                    { ContentActionVoiceReviewPreparationOutcome::Kind::policyBlocked, {},
                        ContentActionVoicePlans::noActionBlockedMessage(l), QStringLiteral("forbidden_existing_content_action") },
                    l));
            } },
        { QStringLiteral("content-action-all-day"),
            [](InterfaceLanguage l) {
                return statusPanel(*ContentActionVoicePlans::outcomePresentation(
                    { ContentActionVoiceReviewPreparationOutcome::Kind::unsupportedCalendarCapability, {}, {}, {} }, l));
            } },
        { QStringLiteral("cast-planning"),
            [](InterfaceLanguage l) {
                return statusPanel(ContentActionCastWiring::planningPresentation(l, QStringLiteral("uicheck-cast-planning"), [] { }));
            } },
        { QStringLiteral("cast-tray-rows"), [](InterfaceLanguage l) { return castTrayRows(l); } },
        { QStringLiteral("content-action-write-progress"),
            [](InterfaceLanguage l) {
                return statusPanel(ContentActionFlow::writeProgressPresentation(QStringLiteral("Notes"), l));
            } },
        { QStringLiteral("content-action-unknown-outcome"),
            [](InterfaceLanguage l) {
                return statusPanel(ContentActionFlow::unknownOutcomePresentation(
                                       sampleReview(VoiceWorkflowConnectorKind::appleNotes, QStringLiteral("Notes"), std::nullopt,
                                           std::nullopt),
                                       l));
            } },
        { QStringLiteral("content-action-restarted-outcome"),
            [](InterfaceLanguage l) {
                return statusPanel(
                    ContentActionFlow::restartedUnknownOutcomePresentation(QStringLiteral("Notion"), QUuid::createUuid(), l));
            } },
        { QStringLiteral("smart-actions-draft"), [](InterfaceLanguage l) { return smartActions(draft(l)); } },
        { QStringLiteral("smart-actions-draft-typeable"),
            [](InterfaceLanguage l) {
                Presentation p = draft(l);
                p.messageText.clear();
                p.isMessagePreviewReadOnly = false;
                p.allowsTextEditing = true;
                p.hasAutomaticSelection = false;
                p.hint = QStringLiteral("Type some text first, or select the text you want to process.");
                p.isWarning = true;
                return smartActions(p);
            } },
        { QStringLiteral("smart-actions-draft-input-expanded"),
            [](InterfaceLanguage l) {
                Presentation p = draft(l);
                p.isInputExpanded = true;
                p.hint = QStringLiteral("Selected in Notes");
                return smartActions(p);
            } },
        { QStringLiteral("smart-actions-draft-translate-options"),
            [](InterfaceLanguage l) {
                Presentation p = draft(l);
                p.expandedActionID = QStringLiteral("translate");
                p.expandedParameters.targetLanguage = TranslationTargetLanguage::chinese;
                p.expandedParameters.register_ = ContentActionRegister::formal;
                return smartActions(p);
            } },
        { QStringLiteral("smart-actions-draft-language-picker"),
            [](InterfaceLanguage l) {
                Presentation p = draft(l);
                p.expandedActionID = QStringLiteral("translate");
                p.expandedParameters.targetLanguage = TranslationTargetLanguage::chinese;
                // The popover is a window of its own: drawn here in place under its control,
                // with the pointer over its second row.
                auto host = new QWidget;
                QWidget* view = smartActions(p);
                view->setParent(host);
                host->setFixedSize(view->width(), view->height() + 320);
                host->show();
                auto* more = view->findChild<QAbstractButton*>(QStringLiteral("content-action-language-overflow"));
                more->click();
                QWidget* popover = more->findChild<QWidget*>(QStringLiteral("content-action-language-picker"));
                const QList<QAbstractButton*> rows = popover->findChildren<QAbstractButton*>();
                if (rows.size() > 1) {
                    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
                    QCoreApplication::sendEvent(rows.at(1), &enter);
                }
                const QPoint at = host->mapFromGlobal(popover->pos());
                popover->setWindowFlags(Qt::Widget);
                popover->setParent(host);
                popover->move(at);
                popover->show();
                return host;
            } },
        { QStringLiteral("smart-actions-draft-summarize-options"),
            [](InterfaceLanguage l) {
                Presentation p = draft(l);
                p.selectedActionID = QStringLiteral("summarize");
                p.expandedActionID = QStringLiteral("summarize");
                return smartActions(p);
            } },
        { QStringLiteral("smart-actions-draft-rewrite-options"),
            [](InterfaceLanguage l) {
                Presentation p = draft(l);
                p.selectedActionID = QStringLiteral("rewrite");
                p.expandedActionID = QStringLiteral("rewrite");
                return smartActions(p);
            } },
        { QStringLiteral("smart-actions-draft-official-options"),
            [](InterfaceLanguage l) {
                Presentation p = draft(l);
                p.selectedActionID = QStringLiteral("official.email");
                p.expandedActionID = QStringLiteral("official.email");
                OfficialCatalogParameter tone { QStringLiteral("tone"), OfficialCatalogParameter::ValueType::enumeration,
                    { QStringLiteral("professional"), QStringLiteral("friendly") }, QStringLiteral("professional") };
                OfficialCatalogParameter subject { QStringLiteral("include_subject"),
                    OfficialCatalogParameter::ValueType::boolean, { QStringLiteral("true"), QStringLiteral("false") }, true };
                p.officialParametersByActionID.insert(QStringLiteral("official.email"), { tone, subject });
                return smartActions(p);
            } },
        { QStringLiteral("smart-actions-draft-clamped"),
            [](InterfaceLanguage l) {
                Presentation p = draft(l);
                p.expandedActionID = QStringLiteral("rewrite");
                p.selectedActionID = QStringLiteral("rewrite");
                p.draftPanelMaxHeight = 200;
                return smartActions(p);
            } },
        // A cast's longest refusal, which says at its end what the person can do.
        { QStringLiteral("smart-actions-draft-cast-refusal"),
            [](InterfaceLanguage l) {
                Presentation p = draft(l);
                p.hint = CastCopy::text(CastCopy::Key::updateRequired, l);
                p.isWarning = true;
                return smartActions(p);
            } },
        { QStringLiteral("smart-actions-draft-recording"),
            [](InterfaceLanguage l) {
                Presentation p = draft(l);
                p.isRecordingCommand = true;
                return smartActions(p);
            } },
        { QStringLiteral("smart-actions-status-listening"),
            [](InterfaceLanguage l) {
                Presentation p = draft(l);
                p.commandPhase = SmartProcessingHUDPhase::Case::listeningCommand;
                return smartActions(p);
            } },
        { QStringLiteral("smart-actions-status-writing"),
            [](InterfaceLanguage l) {
                Presentation p = draft(l);
                p.commandPhase = SmartProcessingHUDPhase::writingCommand(QStringLiteral("Notes"));
                return smartActions(p);
            } },
        { QStringLiteral("smart-actions-status-completed"),
            [](InterfaceLanguage l) {
                Presentation p = draft(l);
                p.commandPhase = SmartProcessingHUDPhase::workflowSucceeded(1);
                return smartActions(p);
            } },
        { QStringLiteral("smart-actions-result"),
            [](InterfaceLanguage l) {
                return smartActions(result(l, QStringLiteral("季度数据已出：收入增长 12%，成本持平。"),
                    SmartProcessingAction::translate));
            } },
        // The text answer of a spoken instruction the planner found nothing to write for.
        { QStringLiteral("smart-actions-result-command"),
            [](InterfaceLanguage l) {
                Presentation p = result(l, QStringLiteral("The review moved to Friday at 10:00; bring the quarter's numbers."),
                    SmartProcessingAction::voiceCommand);
                p.resultSubtitle.reset();
                return smartActions(p);
            } },
        { QStringLiteral("smart-actions-result-long"),
            [](InterfaceLanguage l) { return smartActions(result(l, longSummary, SmartProcessingAction::summarize)); } },
        { QStringLiteral("smart-actions-result-expanded"),
            [](InterfaceLanguage l) {
                return smartActions(result(l, longSummary, SmartProcessingAction::summarize),
                    [](SmartTranslateHUDViewWidget& view) { view.toggleResultExpansion(); });
            } },
        { QStringLiteral("smart-actions-result-copied"),
            [](InterfaceLanguage l) {
                return smartActions(result(l, QStringLiteral("Revenue grew 12% while costs held flat."),
                                        SmartProcessingAction::rewrite),
                    [](SmartTranslateHUDViewWidget& view) { view.copyResult(); });
            } },
        { QStringLiteral("smart-actions-result-review"),
            [](InterfaceLanguage l) {
                Presentation p = result(l, QStringLiteral("Create the reminder “Send the pricing study” for Friday?"),
                    SmartProcessingAction::voiceCommand);
                p.chromeStyle = Presentation::ChromeStyle::contentActions;
                p.primaryActionLabel = QStringLiteral("Create");
                p.secondaryActionLabel = QStringLiteral("Discard");
                p.onPrimaryAction = [] { };
                p.onSecondaryAction = [] { };
                return smartActions(p);
            } },
        { QStringLiteral("smart-actions-result-official"),
            [](InterfaceLanguage l) {
                Presentation p = result(l, QString(), SmartProcessingAction::translate);
                p.officialResult = OfficialStructuredResult { QStringLiteral("Pricing study before summer"),
                    QStringLiteral("Hi Anna,\n\nCould we have the pricing study ready before the summer board "
                                   "meeting?\n\nThanks,\nSam") };
                return smartActions(p);
            } },
        { QStringLiteral("smart-actions-result-official-local"),
            [](InterfaceLanguage l) {
                Presentation p = result(l, QString(), SmartProcessingAction::voiceCommand);
                LocalContentActionResult converted;
                converted.original = QStringLiteral("Launch plan\nShip the beta on Monday\nCollect feedback");
                converted.output = QStringLiteral("# Launch plan\n\n- Ship the beta on Monday\n- Collect feedback\n");
                converted.warnings = { LocalContentActionResult::Warning::plainTextOnly };
                p.officialResult = OfficialStructuredResult::fromLocal(converted);
                return smartActions(p);
            } },
        { QStringLiteral("smart-actions-result-writing-check"),
            [](InterfaceLanguage l) { return writingCheck(l, WritingCheckScene::copyOnly); } },
        { QStringLiteral("smart-actions-writing-check-in-place"),
            [](InterfaceLanguage l) { return writingCheck(l, WritingCheckScene::inPlace); } },
        { QStringLiteral("smart-actions-writing-check-replaced"),
            [](InterfaceLanguage l) { return writingCheck(l, WritingCheckScene::replaced); } },
        { QStringLiteral("smart-actions-writing-check-stale"),
            [](InterfaceLanguage l) { return writingCheck(l, WritingCheckScene::stale); } },
        { QStringLiteral("smart-actions-writing-check-unsupported"),
            [](InterfaceLanguage l) { return writingCheck(l, WritingCheckScene::unsupported); } },
        { QStringLiteral("smart-actions-writing-check-unknown"),
            [](InterfaceLanguage l) { return writingCheck(l, WritingCheckScene::unknown); } },
        { QStringLiteral("smart-actions-writing-check-copied"),
            [](InterfaceLanguage l) { return writingCheck(l, WritingCheckScene::copied); } },
        { QStringLiteral("smart-actions-writing-check-copy-failed"),
            [](InterfaceLanguage l) { return writingCheck(l, WritingCheckScene::copyFailed); } },
        { QStringLiteral("smart-actions-writing-check-preview"),
            [](InterfaceLanguage l) { return writingCheck(l, WritingCheckScene::preview); } },
        { QStringLiteral("smart-actions-writing-check-dropped"),
            [](InterfaceLanguage l) { return writingCheck(l, WritingCheckScene::dropped); } },
        { QStringLiteral("smart-actions-writing-check-nothing-to-fix"),
            [](InterfaceLanguage l) { return writingCheck(l, WritingCheckScene::nothingToFix); } },
        { QStringLiteral("smart-actions-writing-check-empty-dropped"),
            [](InterfaceLanguage l) { return writingCheck(l, WritingCheckScene::emptyDropped); } },
        { QStringLiteral("smart-reply-draft"),
            [](InterfaceLanguage l) {
                SmartReplyHUDPresentation p;
                p.interfaceLanguage = l;
                p.placeholder = QStringLiteral("Paste the message to reply to");
                p.hint = QStringLiteral("Press Return to draft replies");
                p.onClose = [] { };
                auto view = new SmartReplyHUDViewWidget;
                view->setPresentation(p);
                return static_cast<QWidget*>(view);
            } },
        { QStringLiteral("smart-reply-draft-quoted"),
            [](InterfaceLanguage l) {
                SmartReplyHUDPresentation p;
                p.interfaceLanguage = l;
                p.messageText = QStringLiteral("Could you send me the pricing study by Friday? The board wants it.");
                p.isMessagePreviewReadOnly = true;
                p.hint = QStringLiteral("Drafting replies…");
                p.isWarning = true;
                p.onClose = [] { };
                auto view = new SmartReplyHUDViewWidget;
                view->setPresentation(p);
                return static_cast<QWidget*>(view);
            } },
        { QStringLiteral("smart-reply-result"),
            [](InterfaceLanguage l) {
                SmartReplyHUDPresentation p;
                p.interfaceLanguage = l;
                p.mode = SmartReplyHUDPresentation::Mode::result;
                p.replyCandidates = { QStringLiteral("Sure, I'll have it to you by Friday morning."),
                    QStringLiteral("Friday is tight. Could Monday work instead? I want the numbers from the last two "
                                   "weeks in it, and those close on Sunday night, so the study would be complete."),
                    QStringLiteral("Thanks for the reminder, on it.") };
                p.onCopy = [](int) { };
                p.onClose = [] { };
                auto view = new SmartReplyHUDViewWidget;
                view->setPresentation(p);
                return static_cast<QWidget*>(view);
            } },
        { QStringLiteral("reply-intent-reply"),
            [](InterfaceLanguage l) {
                auto window = new SmartReplyIntentWindow(SmartReplyIntentModel(l, 200, SmartReplyFollowUpKind::reply, {}, {}));
                if (auto accept = window->findChild<QPushButton*>(QStringLiteral("smart-reply-intent-accept")))
                    accept->click();
                return static_cast<QWidget*>(window);
            } },
        { QStringLiteral("reply-intent-email"),
            [](InterfaceLanguage l) {
                auto window = new SmartReplyIntentWindow(SmartReplyIntentModel(l, 200, SmartReplyFollowUpKind::email, {}, {}));
                if (auto field = window->findChild<QPlainTextEdit*>(QStringLiteral("smart-reply-intent-explanation")))
                    field->setPlainText(QStringLiteral("Ask Anna for the pricing study before the summer board meeting."));
                return static_cast<QWidget*>(window);
            } },
    };
    return all;
}

} // namespace

QStringList smartActionsViewNames()
{
    QStringList names;
    for (const auto& [name, builder] : samples())
        names << name;
    return names;
}

void smartActionsView(QWidget* host, const QString& name, const QString& language)
{
    QWidget* view = samples().at(name)(uicheckLanguage(language));
    if (view->isWindow())
        view->setWindowFlags(Qt::Widget);
    view->setParent(host);
    auto* layout = static_cast<QBoxLayout*>(host->layout());
    layout->addWidget(view, 0, Qt::AlignHCenter | Qt::AlignTop);
}

} // namespace venkal::uicheck
