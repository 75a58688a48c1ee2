#include "tools/uicheck/uicheck_voice_command_views.h"

#include "tools/uicheck/uicheck_shell_views.h"
#include "voice-commands/panel/voice_command_preview_panel_model.h"
#include "voice-commands/panel/voice_command_preview_panel_widget.h"
#include "voice-commands/preview/voice_command_preview_store.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QWidget>

#include <memory>

namespace venkal::uicheck {

namespace {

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

VoiceCommandPreviewPlan samplePlan()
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
    // The note's words, so that its request can be rewritten (Edit request).
    plan.outcomes[0].sourceRefs = { { { QStringLiteral("seg-1") }, QStringLiteral("Note ideas for the garden party"),
        QStringLiteral("content") } };
    plan.summary = { 3, 2, 1 };
    plan.confirmationAllowed = true;
    plan.sourceInputs = { { QStringLiteral("in-1"), VoiceCommandSourceInputOrigin::original,
        QStringLiteral("Note ideas for the garden party, remind me to buy lanterns, put the party in my calendar") } };
    return plan;
}

} // namespace

QStringList voiceCommandViewNames() { return { QStringLiteral("voice-command-preview") }; }

void voiceCommandView(QWidget* host, const QString& name, const QString& language)
{
    Q_UNUSED(name);
    auto store = std::make_shared<VoiceCommandPreviewStore>(nullptr);
    VoiceCommandPreviewFormattingContext formatting;
    formatting.sourceContext = VoiceCommandPreviewSourceContext { QDateTime::currentDateTimeUtc(), QStringLiteral("UTC"),
        QStringLiteral("en"), QStringLiteral("en_US") };
    store->load(samplePlan(), QStringLiteral("account"), QStringLiteral("live"), std::nullopt, formatting,
        QDateTime::currentDateTimeUtc());
    auto* model = new VoiceCommandPreviewPanelModel(store, uicheckLanguage(language),
        { { QStringLiteral("vault"), QStringLiteral("Garden") }, { QStringLiteral("errands"), QStringLiteral("Errands") } }, {},
        host);
    auto* view = new VoiceCommandPreviewPanelWidget(model, host);
    view->setFixedSize(VoiceCommandPreviewPanelWidget::panelWidth, view->contentHeight());
    static_cast<QBoxLayout*>(host->layout())->addWidget(view, 0, Qt::AlignHCenter | Qt::AlignTop);
}

} // namespace venkal::uicheck
