#pragma once

#include "app/hub/hub_panel_state.h"
#include "app/workflows/voice_command_preview_flow_host.h"
#include "voice-command-flow/voice_command_preview_flow.h"
#include "voice-command-flow/voice_command_preview_hud_controller.h"
#include "tests/voice-commands/preview/voice_command_preview_stand_in_service.h"
#include "voice-commands/preview/voice_command_preview_store.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace venkal::voice_command_flow_test {

// The hub as the flow sees it: plain fields the tests set and read.
class FakeFlowHost final : public VoiceCommandPreviewFlowHost {
public:
    struct Event {
        QString name;
        AnalyticsParameters parameters;
    };

    HubPanelState state;
    std::optional<QString> uid = QStringLiteral("acct");
    bool guest = false;
    std::optional<QString> dataNamespace = QStringLiteral("ns-1");
    bool testMode = false;
    InterfaceLanguage language = InterfaceLanguage::english;
    std::optional<ExpressionAgent> agent;
    QList<VoiceWorkflowConnectorConfig> connectors;
    QList<Event> events;
    std::optional<QString> status;
    int statusHUDHides = 0;
    QStringList notices;
    std::optional<PreviewPreparation> preparation;
    bool voiceTaskActive = false;
    QList<QString> completions;
    QList<HomeSavingsV1::Observation> savings;

    HubPanelState& panels() override { return state; }
    std::optional<QString> signedInUID() const override { return uid; }
    bool isGuestSignedIn() const override { return guest; }
    std::optional<QString> firebaseDataNamespace() const override { return dataNamespace; }
    bool isInternalTestMode() const override { return testMode; }
    InterfaceLanguage interfaceLanguage() const override { return language; }
    std::optional<ExpressionAgent> expressionAgent(const std::optional<QUuid>& id) const override
    {
        if (agent && id && agent->id == *id)
            return agent;
        return std::nullopt;
    }
    QList<VoiceWorkflowConnectorConfig> savedVoiceWorkflowConnectors() const override { return connectors; }
    void logEvent(const QString& name, const AnalyticsParameters& parameters) override { events.append({ name, parameters }); }
    void setStatusMessage(const QString& message) override { status = message; }
    void hideStatusHUD() override { ++statusHUDHides; }
    void showStatusNotice(const QString& message) override { notices.append(message); }
    bool isVoiceTaskActive() const override { return voiceTaskActive; }
    std::optional<PreviewPreparation> homeSavingsPreviewPreparation() const override { return preparation; }
    void setHomeSavingsPreviewPreparation(std::optional<PreviewPreparation> value) override { preparation = value; }
    bool recordPreviewCompletion(const QString& runID, const QList<VoiceCommandEffectState>&, const std::optional<QUuid>&,
        const QDateTime&) override
    {
        completions.append(runID);
        return true;
    }
    void recordHomeSavings(const HomeSavingsV1::Observation& observation, const HomeWorkflowActivityProjectionScope&) override
    {
        savings.append(observation);
    }

    QStringList eventNames() const
    {
        QStringList names;
        for (const Event& event : events)
            names.append(event.name);
        return names;
    }
    // The parameters of the last event of that name; fails the test when there is none.
    AnalyticsParameters last(const QString& name) const
    {
        for (qsizetype i = events.size() - 1; i >= 0; --i) {
            if (events[i].name == name)
                return events[i].parameters;
        }
        ADD_FAILURE() << "no event " << name.toStdString();
        return {};
    }
    QList<AnalyticsParameters> all(const QString& name) const
    {
        QList<AnalyticsParameters> found;
        for (const Event& event : events) {
            if (event.name == name)
                found.append(event.parameters);
        }
        return found;
    }
};

inline std::optional<QString> textOf(const AnalyticsParameters& parameters, const QString& key)
{
    const auto found = parameters.find(key);
    if (found == parameters.end() || !found->second || found->second->kind != AnalyticsValue::Kind::text)
        return std::nullopt;
    return found->second->text;
}

inline std::optional<qint64> integerOf(const AnalyticsParameters& parameters, const QString& key)
{
    const auto found = parameters.find(key);
    if (found == parameters.end() || !found->second || found->second->kind != AnalyticsValue::Kind::integer)
        return std::nullopt;
    return found->second->integer;
}

// The panel: remembers what it was asked to show and hands the callbacks to the test.
class FakePanel final : public VoiceCommandPreviewHUDController {
public:
    int shows = 0;
    int dismissals = 0;
    PreviewCallbacks callbacks;
    bool acceptsResult = true;
    int resultShows = 0;
    ResultHandlers handlers;
    QList<VoiceCommandEffectResult> applied;

    void show(std::shared_ptr<VoiceCommandPreviewStore>, InterfaceLanguage, QMap<QString, QString>, PreviewCallbacks given) override
    {
        ++shows;
        callbacks = std::move(given);
    }
    bool showResult(const VoiceCommandConfirmedPlan&, const VoiceCommandEffectResult&, InterfaceLanguage, ResultContent,
        ResultHandlers given) override
    {
        ++resultShows;
        handlers = std::move(given);
        return acceptsResult;
    }
    void applyResult(const VoiceCommandEffectResult& result, const VoiceCommandConfirmedPlan&) override { applied.append(result); }
    void dismiss() override { ++dismissals; }
    // What the panel was asked while a connection recovery runs, by request id.
    QStringList steps;
    void suspendForConnectionAuthorization(const VozudiRidiConnectionRecoveryRequest& request) override
    {
        steps.append(QStringLiteral("suspend ") + request.request.toUuid().toString(QUuid::WithoutBraces));
    }
    void yieldConnectionToSettings() override { steps.append(QStringLiteral("yield")); }
    // What the panel calls when another panel takes the screen from it.
    std::function<void()> onYield;
    void setOnYield(std::function<void()> given) override { onYield = std::move(given); }
    void resumeAfterConnectionRecovery(const VozudiRidiConnectionRecoveryRequest& request) override
    {
        steps.append(QStringLiteral("resume ") + request.request.toUuid().toString(QUuid::WithoutBraces));
    }
    // The connect view under the rows now (owned); none when removed or never shown.
    std::unique_ptr<QWidget> connectionContent;
    void showConnectionContent(QWidget* content) override { connectionContent.reset(content); }
};

// A panel the code under test owns, telling everything to a panel the test keeps.
class ForwardingPanel final : public VoiceCommandPreviewHUDController {
public:
    explicit ForwardingPanel(FakePanel& target) : m_target(target) { }
    void show(std::shared_ptr<VoiceCommandPreviewStore> store, InterfaceLanguage language, QMap<QString, QString> labels,
        PreviewCallbacks callbacks) override
    {
        m_target.show(std::move(store), language, std::move(labels), std::move(callbacks));
    }
    bool showResult(const VoiceCommandConfirmedPlan& plan, const VoiceCommandEffectResult& result, InterfaceLanguage language,
        ResultContent content, ResultHandlers handlers) override
    {
        return m_target.showResult(plan, result, language, std::move(content), std::move(handlers));
    }
    void applyResult(const VoiceCommandEffectResult& result, const VoiceCommandConfirmedPlan& plan) override
    {
        m_target.applyResult(result, plan);
    }
    void dismiss() override { m_target.dismiss(); }
    void suspendForConnectionAuthorization(const VozudiRidiConnectionRecoveryRequest& request) override
    {
        m_target.suspendForConnectionAuthorization(request);
    }
    void yieldConnectionToSettings() override { m_target.yieldConnectionToSettings(); }
    void resumeAfterConnectionRecovery(const VozudiRidiConnectionRecoveryRequest& request) override
    {
        m_target.resumeAfterConnectionRecovery(request);
    }
    void setOnYield(std::function<void()> onYield) override { m_target.setOnYield(std::move(onYield)); }
    void showConnectionContent(QWidget* content) override { m_target.showConnectionContent(content); }

private:
    FakePanel& m_target;
};

// A confirmed plan of these outcomes whose receipt binds for "acct" in "live" from server time
// 1005 to 2805; the server's clock reads 1000 at continuous second 102, so the receipt holds
// while the continuous clock reads up to about second 1905. A cast's plan carries its policy
// scope in the plan and the receipt.
inline VoiceCommandConfirmedPlan receiptBoundPlan(
    const QList<VoiceCommandConfirmedOutcome>& outcomes, const std::optional<QString>& policyScope = std::nullopt)
{
    VoiceCommandConfirmedPlan plan;
    plan.contract = "venkal.voice-command.preview.v1";
    plan.runID = "run-1";
    plan.planID = "plan-1";
    plan.previewVersion = 2;
    plan.planDigest = QString(64, QLatin1Char('a'));
    plan.confirmedAt = "2026-12-19T12:00:00Z";
    plan.policyScope = policyScope;
    plan.outcomes = outcomes;
    voice_command_test::bindConfirmationReceipt(
        plan, "acct", "live", VoiceCommandServerTimeAnchor { 1000, { 100000000000 }, { 102000000000 } }, 1005);
    return plan;
}

// Holds an awaited step until the test lets it go, so that the state can change meanwhile.
struct Hold {
    bool held = false;
    bool reached = false;

    QCoro::Task<> wait()
    {
        reached = true;
        while (held) {
            auto sleeping = QCoro::sleepFor(std::chrono::milliseconds(1));
            co_await std::move(sleeping);
        }
    }
};

} // namespace venkal::voice_command_flow_test
