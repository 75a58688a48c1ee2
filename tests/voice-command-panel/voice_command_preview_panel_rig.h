#pragma once

#include "tests/support/services/fake_voice_workflow_plan.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-command-flow/voice_command_preview_hud_controller.h"
#include "voice-command-panel/voice_command_preview_panel_model.h"
#include "voice-commands/preview/voice_command_preview_store.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace venkal::voice_command_panel_test {

// The snapshot key, as an unlocked keyring hands it over.
class PanelRecoveryKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override { co_return QByteArray(32, 'k'); }
};

// A preview store over its snapshot file in a temporary folder, the planning client and the test backend, which confirms the notes
// it is told to, and the callbacks of one presentation, which note what reached them (and
// what the panel's model showed at that moment).
struct PanelRig {
    static inline const QString token = QStringLiteral("panel-id-token");

    QNetworkAccessManager network;
    testing::VenkalFakeBackend backend;
    testing::FakeVoiceWorkflowPlan plans { backend };
    QTemporaryDir folder;
    std::shared_ptr<VoiceCommandPreviewStore> store = std::make_shared<VoiceCommandPreviewStore>(
        std::make_shared<FileVoiceCommandPreviewRecoveryStore>(folder.filePath("preview-v1.enc"), std::make_shared<PanelRecoveryKeys>()));
    QStringList calls;
    std::optional<VoiceCommandConfirmedPlan> confirmed;
    std::function<void()> onConfirmedSeen;

    PanelRig()
    {
        backend.acceptIDToken(token, QStringLiteral("account-a"));
        BackendFunctionClientOptions options;
        options.origins = BackendOrigins { backend.origin().toString(), QString() };
        options.internalTestMode = [] { return false; };
        store->setService(std::make_shared<FirebaseVoiceWorkflowService>(
            FirebaseVoiceWorkflowService::PreviewSurface::voice, &network, nullptr, nullptr, options));
        store->setIDTokenProvider([]() -> QCoro::Task<VoiceCommandPreviewStore::IDTokenResult> {
            co_return VoiceCommandPreviewStore::IDTokenResult { QString(token) };
        });
    }

    static QJsonObject encoded(const VoiceCommandConfirmedOutcome& outcome)
    {
        return QJsonDocument::fromJson(outcome.encode().toJson()).object();
    }

    // Loads `plan`; the backend confirms every ready outcome of it as shown, of its kind and to its app.
    void load(const VoiceCommandPreviewPlan& plan)
    {
        QJsonArray outcomes;
        for (const VoiceCommandPreviewOutcome& outcome : plan.outcomes) {
            if (outcome.availability.state != VoiceCommandCapabilityAvailability::ready
                || outcome.validation.state != VoiceCommandValidationState::ready)
                continue;
            VoiceCommandConfirmedOutcome confirmed = voice_command_test::confirmedNoteOutcome(outcome.outcomeID);
            confirmed.kind = outcome.kind;
            if (outcome.selectedApp) {
                confirmed.profileID = outcome.selectedApp->profileID;
                confirmed.connectorID = outcome.selectedApp->connectorID;
                confirmed.connectorInstanceID = outcome.selectedApp->connectorInstanceID;
            }
            outcomes.append(encoded(confirmed));
        }
        plans.confirmedOutcomes = outcomes;
        store->load(plan, QStringLiteral("account-a"), QStringLiteral("live"), std::nullopt, std::nullopt,
            QDateTime::currentDateTimeUtc().addSecs(-30));
    }

    // Loads `plan` with the context a correction is prepared in: the spoken request's time and
    // place, and an empty capability context.
    void loadCorrectable(const VoiceCommandPreviewPlan& plan)
    {
        store->setCorrectionContextProvider(
            []() -> QCoro::Task<Result<VoiceCommandPreviewStore::CorrectionContext, VoiceCommandPreviewBackendFailure>> {
                co_return VoiceCommandPreviewStore::CorrectionContext {};
            });
        VoiceCommandPreviewFormattingContext formatting;
        formatting.timeZoneIdentifier = QStringLiteral("Europe/Berlin");
        formatting.sourceContext = VoiceCommandPreviewSourceContext {
            QDateTime::currentDateTimeUtc(), QStringLiteral("Europe/Berlin"), QStringLiteral("en"), QStringLiteral("en_US") };
        store->load(plan, QStringLiteral("account-a"), QStringLiteral("live"), std::nullopt, formatting,
            QDateTime::currentDateTimeUtc().addSecs(-30));
    }

    VoiceCommandPreviewHUDController::PreviewCallbacks callbacks()
    {
        VoiceCommandPreviewHUDController::PreviewCallbacks given;
        given.onRecovery = [this](const VoiceCommandPreviewOutcome& outcome) { calls.append("recovery:" + outcome.outcomeID); };
        given.onPreference = [this](const VoiceCommandPreviewOutcome& outcome, VoiceCommandPreferenceContext context, bool forget) {
            calls.append((forget ? QStringLiteral("forget:") : QStringLiteral("remember:")) + outcome.outcomeID
                + (context == VoiceCommandPreferenceContext::default_ ? QStringLiteral(":default") : QStringLiteral(":other")));
        };
        given.onConfirmed = [this](const VoiceCommandConfirmedPlan& plan) {
            calls.append(QStringLiteral("confirmed"));
            confirmed = plan;
            if (onConfirmedSeen)
                onConfirmedSeen();
        };
        given.onCancel = [this] { calls.append(QStringLiteral("cancel")); };
        return given;
    }
};

// The row of an outcome as the model lists it now.
inline std::optional<VoiceCommandPreviewPanelModel::Row> rowOf(const VoiceCommandPreviewPanelModel& model, const QString& id)
{
    for (const VoiceCommandPreviewPanelModel::Row& row : model.rows()) {
        if (row.outcomeID == id)
            return row;
    }
    return std::nullopt;
}

// An event said for nine o'clock without its day: its row asks which day, offering two.
inline VoiceCommandPreviewOutcome dayOpenEvent(const char* outcomeID)
{
    VoiceCommandPreviewOutcome event = voice_command_test::readyOutcome(outcomeID, VoiceCommandOutcomeKind::calendarEvent);
    event.canonicalFields.remove("start");
    event.canonicalFields.remove("end");
    event.validation = { VoiceCommandValidationState::needsInput, { "start", "end" }, {}, QList<VoiceCommandValidationIssue> {} };
    VoiceCommandTemporalClarification open;
    open.start = VoiceCommandTemporalClarification::Clock { 9, 0, "Europe/Berlin", {} };
    open.durationSeconds = 3600;
    open.referenceNow = "2026-03-18T12:00:00Z";
    open.dateChoices = { "2026-03-20", "2026-03-21" };
    event.temporalClarification = open;
    return event;
}

} // namespace venkal::voice_command_panel_test
