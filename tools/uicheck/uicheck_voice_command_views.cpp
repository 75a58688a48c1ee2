#include "tools/uicheck/uicheck_voice_command_views.h"

#include "app/workflows/voice_workflow_connector_kind.h"
#include "platform/session/url_opener.h"
#include "tools/uicheck/uicheck_shell_views.h"
#include "voice-command-panel/connect/vozudi_ridi_inline_connection_content.h"
#include "voice-command-panel/connect/vozudi_ridi_inline_connection_model.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"
#include "voice-command-panel/editors/voice_command_field_editor.h"
#include "voice-command-panel/editors/voice_command_partial_date_editor.h"
#include "voice-command-panel/hud/voice_command_hud_execution.h"
#include "voice-command-panel/result/voice_command_effect_result_panel.h"
#include "voice-command-panel/voice_command_preview_panel_widget.h"
#include "voice-commands/preview/voice_command_preview_store.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/layout/menu_rows.h"

#include <QApplication>
#include <QBoxLayout>

#include <algorithm>
#include <array>
#include <QDateTime>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <QCoreApplication>

#include <coroutine>

#include <memory>

namespace venkal::uicheck {

namespace {

// A desktop with no mail program: every open fails.
class RefusingUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl&) override { return false; }
};

VoiceCommandPreviewOutcome outcome(const QString& id, VoiceCommandOutcomeKind kind, const QString& field, const QString& text,
    const QString& connector, const QString& target)
{
    VoiceCommandPreviewOutcome made;
    made.outcomeID = id;
    made.kind = kind;
    made.canonicalFields.insert(field, { VoiceCommandFieldValue { VoiceCommandFieldValue::Text { text } },
                                           VoiceCommandFieldOrigin::explicitSource, {} });
    VoiceCommandAppCandidate app;
    app.profileID = connector + QStringLiteral(".default");
    app.connectorID = connector;
    app.displayNameKey = connector;
    app.targetToken = target;
    app.capabilityRevision = QStringLiteral("r1");
    app.routingSource = QStringLiteral("default");
    made.selectedApp = app;
    return made;
}


// Waits until the object goes (the drawn view at the tool's end), so nothing is left suspended.
struct UntilConnectionCardGone {
    QObject* gone;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        QObject::connect(gone, &QObject::destroyed, QCoreApplication::instance(), [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept { }
};

// The connect card of an outcome whose application is not connected: one choice, two, a
// connection under way, a failed one and one whose access was denied.
void connectionCardView(QWidget* host, const QString& name, InterfaceLanguage language)
{
    using Option = VozudiRidiConnectionSettingsFocus::Option;
    const auto option = [](VoiceWorkflowConnectorKind kind) {
        Option made;
        made.kind = kind;
        return made;
    };
    QList<Option> options { option(VoiceWorkflowConnectorKind::appleReminders) };
    if (name.endsWith(QLatin1String("-two")))
        options.append(option(VoiceWorkflowConnectorKind::notionAPI));
    auto* model = new VozudiRidiInlineConnectionModel(options, host);
    auto* content = new VozudiRidiInlineConnectionContent(*model, {}, host);
    VozudiRidiInlineConnectionContent::Values values;
    values.language = language;
    values.outcomeID = QStringLiteral("o3");
    values.canConnect = true;
    values.denied = name.endsWith(QLatin1String("-denied"));
    values.optionName = [language](const Option& shown) { return voiceWorkflowTitle(shown.kind, language); };
    content->setValues(values);
    host->layout()->addWidget(content);
    const bool busy = name.endsWith(QLatin1String("-busy"));
    if (busy || name.endsWith(QLatin1String("-failed")) || values.denied) {
        // A save that fails at once, or one that waits until the card is gone.
        auto* gone = new QObject(model);
        QCoro::connect(model->connect(
                           false, [] { return true; },
                           [busy, gone](Option) -> QCoro::Task<bool> {
                               if (busy)
                                   co_await UntilConnectionCardGone { gone };
                               co_return false;
                           },
                           []() -> QCoro::Task<bool> { co_return true; }),
            host, [] {});
    }
}

QStringList connectionCardViewNames()
{
    return { QStringLiteral("vozudi-ridi-connection-card-one"), QStringLiteral("vozudi-ridi-connection-card-two"),
        QStringLiteral("vozudi-ridi-connection-card-busy"), QStringLiteral("vozudi-ridi-connection-card-failed"),
        QStringLiteral("vozudi-ridi-connection-card-denied") };
}

} // namespace

VoiceCommandPreviewPlan uicheckSamplePreviewPlan()
{
    VoiceCommandPreviewPlan plan;
    plan.contract = VoiceCommandPreviewPlan::contractName;
    plan.runID = QStringLiteral("run-uicheck");
    plan.planID = QStringLiteral("plan-uicheck");
    plan.state = QStringLiteral("ready_for_confirmation");
    plan.outcomes = { outcome(QStringLiteral("o1"), VoiceCommandOutcomeKind::note, QStringLiteral("body"),
                          QStringLiteral("Ideas for the garden party"), QStringLiteral("Obsidian"), QStringLiteral("vault")),
        outcome(QStringLiteral("o2"), VoiceCommandOutcomeKind::task, QStringLiteral("item"), QStringLiteral("Buy lanterns"),
            QStringLiteral("Tasks"), QStringLiteral("errands")),
        outcome(QStringLiteral("o3"), VoiceCommandOutcomeKind::calendarEvent, QStringLiteral("subject"),
            QStringLiteral("Garden party"), QStringLiteral("Calendar"), QStringLiteral("home")) };
    plan.outcomes[2].availability.state = VoiceCommandCapabilityAvailability::connectRequired;
    // Editors of every kind: the note's tags and its second vault, the task's due time and
    // priority, an event whose day is open, a draft's addresses, and a note with no app yet.
    const auto place = [](VoiceCommandAppCandidate app, const QString& token) {
        app.targetToken = token;
        return app;
    };
    plan.outcomes[0].canonicalFields.insert(QStringLiteral("tags"),
        { VoiceCommandFieldValue { VoiceCommandFieldValue::TextList { { QStringLiteral("garden"), QStringLiteral("party") } } },
            VoiceCommandFieldOrigin::explicitSource, {} });
    plan.outcomes[0].appAlternatives = { place(*plan.outcomes[0].selectedApp, QStringLiteral("archive")) };
    plan.outcomes[1].canonicalFields.insert(QStringLiteral("due"),
        { VoiceCommandFieldValue { VoiceCommandFieldValue::Instant { QStringLiteral("2026-06-12T17:00:00Z") } },
            VoiceCommandFieldOrigin::explicitSource, {} });
    plan.outcomes[1].canonicalFields.insert(QStringLiteral("priority"),
        { VoiceCommandFieldValue { VoiceCommandFieldValue::Priority { QStringLiteral("high") } }, VoiceCommandFieldOrigin::explicitSource, {} });
    plan.outcomes[1].appAlternatives = { place(*plan.outcomes[1].selectedApp, QStringLiteral("home-list")) };

    VoiceCommandPreviewOutcome open = outcome(QStringLiteral("o4"), VoiceCommandOutcomeKind::calendarEvent, QStringLiteral("subject"),
        QStringLiteral("Lantern shopping"), QStringLiteral("Calendar"), QStringLiteral("home"));
    open.canonicalFields.insert(QStringLiteral("timezone"),
        { VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("Europe/Berlin") } }, VoiceCommandFieldOrigin::explicitSource, {} });
    open.validation = { VoiceCommandValidationState::needsInput, { QStringLiteral("start"), QStringLiteral("end") }, {}, QList<VoiceCommandValidationIssue> {} };
    VoiceCommandTemporalClarification day;
    day.start = VoiceCommandTemporalClarification::Clock { 10, 0, QStringLiteral("Europe/Berlin"), {} };
    day.durationSeconds = 3600;
    day.referenceNow = QStringLiteral("2026-06-10T08:00:00Z");
    day.dateChoices = { QStringLiteral("2026-06-11"), QStringLiteral("2026-06-12") };
    open.temporalClarification = day;
    VoiceCommandPreviewOutcome mail = outcome(QStringLiteral("o5"), VoiceCommandOutcomeKind::draft, QStringLiteral("body"),
        QStringLiteral("Can you bring the lanterns?"), QStringLiteral("Drafts"), QStringLiteral("outbox"));
    mail.canonicalFields.insert(QStringLiteral("recipients"),
        { VoiceCommandFieldValue { VoiceCommandFieldValue::TextList { { QStringLiteral("ann@example.org") } } },
            VoiceCommandFieldOrigin::explicitSource, {} });
    VoiceCommandPreviewOutcome homeless = outcome(QStringLiteral("o6"), VoiceCommandOutcomeKind::note, QStringLiteral("body"),
        QStringLiteral("Playlist for the party"), QStringLiteral("Obsidian"), QStringLiteral("vault"));
    homeless.appAlternatives = { *homeless.selectedApp, place(*plan.outcomes[1].selectedApp, QStringLiteral("errands")) };
    homeless.selectedApp.reset();
    homeless.availability.state = VoiceCommandCapabilityAvailability::chooseTarget;
    plan.outcomes << open << mail << homeless;
    // The note's words, so that its request can be rewritten (Edit request).
    plan.outcomes[0].sourceRefs = { { { QStringLiteral("seg-1") }, QStringLiteral("Note ideas for the garden party"),
        QStringLiteral("content") } };
    plan.summary = { 6, 3, 3 };
    plan.confirmationAllowed = true;
    plan.sourceInputs = { { QStringLiteral("in-1"), VoiceCommandSourceInputOrigin::original,
        QStringLiteral("Note ideas for the garden party, remind me to buy lanterns, put the party in my calendar") } };
    return plan;
}

// The preview alone, then with one outcome's editors open: "-edit-" and the kind of editor.
QStringList voiceCommandViewNames()
{
    return QStringList { QStringLiteral("voice-command-preview"), QStringLiteral("voice-command-preview-edit-list"),
        QStringLiteral("voice-command-preview-edit-choice"), QStringLiteral("voice-command-preview-edit-day"),
        QStringLiteral("voice-command-preview-edit-day-months"), QStringLiteral("voice-command-preview-edit-day-year"),
        QStringLiteral("voice-command-preview-edit-addresses"), QStringLiteral("voice-command-preview-edit-app"),
        QStringLiteral("voice-command-preview-no-plan"), QStringLiteral("voice-command-preview-unsaved"),
        QStringLiteral("voice-command-preview-requests"), QStringLiteral("voice-command-result"),
        QStringLiteral("voice-command-preview-request-editor"), QStringLiteral("voice-command-preview-edit-date"),
        QStringLiteral("voice-command-preview-edit-body"), QStringLiteral("voice-command-result-executing"),
        QStringLiteral("voice-command-result-countdown"), QStringLiteral("voice-command-result-failed"),
        QStringLiteral("voice-command-result-unknown"), QStringLiteral("voice-command-result-mail"),
        QStringLiteral("voice-command-preview-cast-editor"), QStringLiteral("voice-command-result-panel"),
        QStringLiteral("voice-command-result-panel-mail"), QStringLiteral("voice-command-result-panel-mail-failed"),
        QStringLiteral("voice-command-preview-unbroken-titles") }
        + connectionCardViewNames();
}

void voiceCommandView(QWidget* host, const QString& name, const QString& language)
{
    if (connectionCardViewNames().contains(name)) {
        connectionCardView(host, name, uicheckLanguage(language));
        return;
    }
    auto store = std::make_shared<VoiceCommandPreviewStore>(nullptr);
    VoiceCommandPreviewFormattingContext formatting;
    formatting.sourceContext = VoiceCommandPreviewSourceContext { QDateTime::currentDateTimeUtc(), QStringLiteral("UTC"),
        QStringLiteral("en"), QStringLiteral("en_US") };
    // Without a plan the panel says so; with an unsaved change its status line says that.
    VoiceCommandPreviewPlan plan = uicheckSamplePreviewPlan();
    // Parts of the request no outcome covers, at their places among the outcomes.
    if (name.endsWith(QLatin1String("-requests"))) {
        const auto part = [](const QString& id, const QString& code, std::optional<qint64> order, const QString& quote) {
            VoiceCommandPreviewAttentionItem item;
            item.attentionID = id;
            item.code = code;
            item.sourceOrder = order;
            item.sourceRefs = QList<VoiceCommandSourceReference> { { { QStringLiteral("seg-2") }, quote, QStringLiteral("content") } };
            return item;
        };
        plan.attentionItems = { part(QStringLiteral("a1"), QStringLiteral("unsupported_request"), 1,
                                    QStringLiteral("and book a table for twelve")),
            part(QStringLiteral("a2"), QStringLiteral("unclear"), std::nullopt, QStringLiteral("sort out the music somehow")) };
        plan.summary.attentionCount = 5;
    }
    // A cast's preview: its source and instruction can be edited and planned again.
    if (name.endsWith(QLatin1String("-cast-editor"))) {
        CastContext context;
        context.policy = QStringLiteral("standard");
        context.sourceText = QStringLiteral("Garden party on Saturday: buy lanterns, ask Ann to bring the speakers, book the tables.");
        context.userInstruction = QStringLiteral("Make tasks for each errand");
        plan.castContext = context;
    }
    // Titles with no break opportunity: a run of joined emoji and an address, each wrapped in
    // its card and cut with an ellipsis in its one-line field.
    if (name.endsWith(QLatin1String("-unbroken-titles"))) {
        QString family;
        for (int count = 0; count < 30; ++count)
            family += QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
        plan.outcomes[0].canonicalFields.insert(QStringLiteral("body"),
            { VoiceCommandFieldValue { VoiceCommandFieldValue::Text { family } }, VoiceCommandFieldOrigin::explicitSource, {} });
        plan.outcomes[1].canonicalFields.insert(QStringLiteral("item"),
            { VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("https://example.com/") + QString(160, QLatin1Char('a')) } },
                VoiceCommandFieldOrigin::explicitSource, {} });
    }
    if (!name.endsWith(QLatin1String("-no-plan")))
        store->load(plan, QStringLiteral("account"), QStringLiteral("live"), std::nullopt, formatting, QDateTime::currentDateTimeUtc());
    if (name.endsWith(QLatin1String("-unsaved")))
        store->setHasDraftPersistenceFailure(true);
    auto* model = new VoiceCommandPreviewPanelModel(store, uicheckLanguage(language),
        { { QStringLiteral("vault"), QStringLiteral("Garden") }, { QStringLiteral("errands"), QStringLiteral("Errands") },
            { QStringLiteral("archive"), QStringLiteral("Archive") }, { QStringLiteral("home-list"), QStringLiteral("Home") } },
        {}, host);
    // The run of the plan's first five outcomes: written, failed before its write (Retry), unknown
    // (Verify), still being written, and a Mail draft handed over.
    if (name.startsWith(QLatin1String("voice-command-result"))) {
        VoiceCommandConfirmedPlan confirmed;
        confirmed.runID = plan.runID;
        confirmed.planID = plan.planID;
        confirmed.previewVersion = plan.version;
        VoiceCommandEffectResult result;
        result.runID = plan.runID;
        result.planID = plan.planID;
        result.previewVersion = plan.version;
        using State = VoiceCommandEffectState;
        // The mixed run, else one state for every line (the Mail draft handed over, the rest
        // created, for "-mail").
        std::array<State, 5> states { State::created, State::failedBeforeWrite, State::outcomeUnknown, State::dispatching,
            State::accepted };
        const auto every = [&](State state) { states.fill(state); };
        // The result shown on its own: the mixed run without a write in flight, else the Mail
        // draft handed over and the rest created.
        const bool fullPanel = name.startsWith(QLatin1String("voice-command-result-panel"));
        if (fullPanel) {
            states[3] = State::created;
            if (name != QLatin1String("voice-command-result-panel")) {
                every(State::created);
                states[4] = State::accepted;
            }
        } else if (name.endsWith(QLatin1String("-executing")))
            every(State::dispatching);
        else if (name.endsWith(QLatin1String("-countdown")))
            every(State::created);
        else if (name.endsWith(QLatin1String("-failed")))
            every(State::failedBeforeWrite);
        else if (name.endsWith(QLatin1String("-unknown")))
            every(State::outcomeUnknown);
        else if (name.endsWith(QLatin1String("-mail"))) {
            every(State::created);
            states[4] = State::accepted;
        }
        for (int index = 0; index < 5; ++index) {
            const VoiceCommandPreviewOutcome& planned = plan.outcomes[index];
            VoiceCommandConfirmedOutcome outcome;
            outcome.outcomeID = planned.outcomeID;
            outcome.kind = planned.kind;
            outcome.connectorID = planned.kind == VoiceCommandOutcomeKind::draft ? QStringLiteral("apple_mail")
                                                                                 : planned.selectedApp->connectorID;
            outcome.effectKey = QStringLiteral("effect-") + planned.outcomeID;
            confirmed.outcomes.append(outcome);
            VoiceCommandEffectReceipt receipt;
            receipt.outcomeID = outcome.outcomeID;
            receipt.effectKey = outcome.effectKey;
            receipt.state = states[index];
            receipt.retryAllowed = states[index] == VoiceCommandEffectState::failedBeforeWrite;
            receipt.evidenceKind = QStringLiteral("provider_accepted");
            result.receipts.append(receipt);
        }
        result.aggregateState = voiceCommandAggregateEffectState(result.receipts);
        model->adoptConfirmedPlan(confirmed);
        VoiceCommandPreviewHUDController::ResultContent content;
        content.canonicalOutcomes = plan.outcomes.mid(0, 5);
        if (fullPanel) {
            // The first two outcomes as the flow's cards, the others as lines; the mixed run
            // beside a part of the request no outcome took.
            content.canonicalOutcomes = plan.outcomes.mid(0, 2);
            content.sourceInputs = plan.sourceInputs;
            if (name == QLatin1String("voice-command-result-panel")) {
                VoiceCommandPreviewAttentionItem part;
                part.attentionID = QStringLiteral("a1");
                part.code = QStringLiteral("unsupported_request");
                part.sourceRefs = QList<VoiceCommandSourceReference> {
                    { { QStringLiteral("seg-2") }, QStringLiteral("and book a table for twelve"), QStringLiteral("content") } };
                content.notCreatedAttentionItems = { part };
            } else {
                // The Mail draft's card (its words are what Open draft opens), the rest lines.
                content.canonicalOutcomes = { plan.outcomes[4] };
            }
        }
        VoiceCommandPreviewHUDController::ResultHandlers handlers;
        handlers.onRetry = [](QString) -> QCoro::Task<VoiceCommandEffectReceipt> { co_return VoiceCommandEffectReceipt {}; };
        handlers.onReconcile = [](QString) -> QCoro::Task<VoiceCommandEffectReceipt> { co_return VoiceCommandEffectReceipt {}; };
        model->showResult(confirmed, result, content, handlers);
        if (name.endsWith(QLatin1String("-countdown"))) {
            // Everything created: the button counts down to the panel closing itself.
            auto* execution = new VoiceCommandHUDExecution(model);
            execution->setRemainingSeconds(2);
            model->setExecution(execution);
        }
    }
    if (name.startsWith(QLatin1String("voice-command-result-panel"))) {
        auto* panel = new VoiceCommandEffectResultPanel(model, host);
        if (name.endsWith(QLatin1String("-failed"))) {
            // Open draft pressed on a desktop that could not open it: the alert over the panel.
            model->setUrlOpener(std::make_shared<RefusingUrlOpener>());
            model->openMailFromFooter();
        }
        panel->setFixedSize(VoiceCommandPreviewPanelWidget::panelWidth, panel->panelHeight());
        QObject::connect(panel, &VoiceCommandEffectResultPanel::preferredHeightChanged, panel,
            [panel](int height) { panel->setFixedSize(VoiceCommandPreviewPanelWidget::panelWidth, height); });
        static_cast<QBoxLayout*>(host->layout())->addWidget(panel, 0, Qt::AlignHCenter | Qt::AlignTop);
        return;
    }
    auto* view = new VoiceCommandPreviewPanelWidget(model, host);
    QWidget* dayPicker = nullptr;
    const auto edit = [view](const QString& outcomeID) {
        QWidget* line = view->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.") + outcomeID);
        if (auto* button = line ? line->findChild<QPushButton*>(QStringLiteral("voiceCommandPreview.outcomeEdit")) : nullptr)
            button->click();
        return line;
    };
    // A field row of an outcome's card in its editor, holding `typed` when given.
    const auto editRow = [view](const QString& outcomeID, const QString& field, const std::optional<QString>& typed = std::nullopt) {
        QWidget* line = view->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.") + outcomeID);
        auto* row = line ? line->findChild<VoiceCommandFieldEditor*>(QStringLiteral("voiceCommandPreview.field.") + field) : nullptr;
        if (!row)
            return;
        row->beginEditing();
        if (typed)
            row->setText(*typed);
        // Scrolled to once the list is laid out, so the picture shows the row being edited.
        QTimer::singleShot(0, row, [view, row] {
            if (auto* list = view->findChild<QScrollArea*>(QStringLiteral("voiceCommandPreview.outcomes")))
                list->ensureWidgetVisible(row, 0, 24);
        });
    };
    if (name.endsWith(QLatin1String("-edit-list"))) {
        // The note's tags in their line, and its second vault among its editors.
        edit(QStringLiteral("o1"));
        editRow(QStringLiteral("o1"), QStringLiteral("tags"));
    } else if (name.endsWith(QLatin1String("-edit-choice"))) {
        // The task's priority as its menu's button, its place among its editors.
        edit(QStringLiteral("o2"));
        editRow(QStringLiteral("o2"), QStringLiteral("priority"));
    } else if (name.endsWith(QLatin1String("-edit-date"))) {
        // The task's due time in the language's own date form, being typed.
        editRow(QStringLiteral("o2"), QStringLiteral("due"));
    } else if (name.endsWith(QLatin1String("-edit-body"))) {
        // The Mail draft's body in its editor with Done.
        editRow(QStringLiteral("o5"), QStringLiteral("body"), QStringLiteral("Hi Bob,\nthe lanterns are in.\nSee you Friday"));
    } else if (name.contains(QLatin1String("-edit-day"))) {
        // The event's day line, and its day picker opened from "Another date…" (drawn under
        // the panel: a picture holds no window of its own).
        QWidget* line = view->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.o4"));
        if (auto* days = line ? line->findChild<VoiceCommandPartialDateEditor*>() : nullptr) {
            days->openCustom();
            QTimer::singleShot(0, days, [view, days] {
                if (auto* list = view->findChild<QScrollArea*>(QStringLiteral("voiceCommandPreview.outcomes")))
                    list->ensureWidgetVisible(days, 0, 24);
            });
            if (QWidget* picker = days->popover()) {
                picker->setWindowFlags(Qt::Widget);
                picker->setParent(host);
                dayPicker = picker;
            }
        }
    } else if (name.endsWith(QLatin1String("-edit-addresses"))) {
        // One address a line.
        editRow(QStringLiteral("o5"), QStringLiteral("recipients"), QStringLiteral("bob@example.org\nana@example.org"));
    } else if (name.endsWith(QLatin1String("-edit-app"))) {
        // The app menu of an outcome's header, over the cards.
        model->togglePicker(QStringLiteral("o6:app"), 0);
        QTimer::singleShot(0, view, [view] {
            auto* list = view->findChild<QScrollArea*>(QStringLiteral("voiceCommandPreview.outcomes"));
            if (QWidget* pill = view->findChild<QWidget*>(QStringLiteral("vozudi-ridi-app-picker-o6")); list && pill)
                list->ensureWidgetVisible(pill, 0, 24);
        });
    } else if (name.endsWith(QLatin1String("-cast-editor"))) {
        model->openCastSourceEditor();
    } else if (name == QLatin1String("voice-command-result-mail")) {
        // The Mail footer with its Open draft, and the draft handed over in view.
        QTimer::singleShot(0, view, [view] {
            auto* list = view->findChild<QScrollArea*>(QStringLiteral("voiceCommandPreview.outcomes"));
            if (QWidget* line = view->findChild<QWidget*>(QStringLiteral("voiceCommandPreview.outcome.o5")); list && line)
                list->ensureWidgetVisible(line, 0, 24);
        });
    } else if (name.endsWith(QLatin1String("-request-editor"))) {
        // The note's words opened for rewriting, in the list's place.
        model->openRequestEditor(QStringLiteral("o1"), std::nullopt);
    }
    view->setFixedSize(VoiceCommandPreviewPanelWidget::panelWidth, view->contentHeight());
    // Opened editors are laid out once shown: the view follows its content as the panel's window does.
    QObject::connect(view, &VoiceCommandPreviewPanelWidget::contentResized, view,
        [view] { view->setFixedSize(VoiceCommandPreviewPanelWidget::panelWidth, view->contentHeight()); });
    static_cast<QBoxLayout*>(host->layout())->addWidget(view, 0, Qt::AlignHCenter | Qt::AlignTop);
    if (dayPicker) {
        static_cast<QBoxLayout*>(host->layout())->addWidget(dayPicker, 0, Qt::AlignHCenter | Qt::AlignTop);
        dayPicker->show();
        // The month bar's menu of months, or its year being typed, opened from the keyboard.
        auto* month = dayPicker->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        auto* year = dayPicker->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
        if (name.endsWith(QLatin1String("-year")) && year) {
            KeyboardFocus::giveFocus(*year, true);
            year->click();
        } else if (name.endsWith(QLatin1String("-months")) && month) {
            QTimer::singleShot(0, host, [host, month] {
                KeyboardFocus::giveFocus(*month, true);
                month->click();
                // Drawn in place under its button: a pop-up window would not be in the picture.
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    auto* menu = qobject_cast<MenuRowPopup*>(window);
                    if (!menu || menu->objectName() != QLatin1String("voiceCommandPartialDate.months"))
                        continue;
                    const QSize size = menu->size();
                    menu->setParent(host, Qt::Widget);
                    menu->resize(size);
                    // Under its button, or lifted as far as the picture needs to hold it whole.
                    const QPoint under = month->mapTo(host, QPoint(0, month->height() + 2));
                    menu->move(under.x(), std::max(0, std::min(under.y(), host->height() - size.height() - 8)));
                    menu->show();
                    menu->raise();
                    // The row holds the keyboard only in an active window, and draws its highlight so.
                    host->window()->activateWindow();
                    for (MenuRowButton* row : menu->rows()) {
                        if (row->isChecked())
                            KeyboardFocus::giveFocus(*row, true);
                    }
                }
            });
        }
    }
}

} // namespace venkal::uicheck
