// venkal-voice-command-crash-probe: one confirmed voice-command plan of notes carried out with the
// real effect ledger (sealed, on disk), the real execution coordinator, the real connector adapter
// and the real connector executor, writing into an Obsidian-style vault under STATE. Its own
// decorators of the ledger and the adapter can stop the process dead at one point, so that a
// parent can kill it there (SIGKILL) and start it again on the same folder.
//
//     venkal-voice-command-crash-probe execute STATE [--outcomes N] [--pause after-begin|after-write --at I]
//     venkal-voice-command-crash-probe retry STATE [--outcomes N]
//     venkal-voice-command-crash-probe begin STATE KEY
//     venkal-voice-command-crash-probe check STATE [--outcomes N] [--paused after-begin|after-write --at I]
//     venkal-voice-command-crash-probe serve STATE [--outcomes N] [--hold-confirm]
//     venkal-voice-command-crash-probe confirm STATE --backend URL [--outcomes N] [--pause after-submission-snapshot]
//     venkal-voice-command-crash-probe check-confirm STATE [--outcomes N]
//     venkal-voice-command-crash-probe content-write|content-recover|content-check STATE [--pause POINT]
//
// With --cast, execute, retry, begin and check carry out a cast's confirmed plan instead: policy
// "content_cast_preview_v1", under the cast's own effect ledger and key, where a write killed
// after it was issued stays unknown rather than counting as accepted. A cast's execute and retry
// go the program's way: the confirmed snapshot saved once, then in every run the start-up's
// parking of the snapshot left current and the cast coordinator's resume of it (see castSide).
//
// The confirmation side: `serve` runs the test backend (its planning function confirms the
// preview with the vault's notes), prints "backend URL", keeps "confirm-calls" in STATE (one line
// per confirmation request: operation, client mutation id, status) and, with --hold-confirm,
// holds the first confirmation's reply and prints "held confirm_preview ID". `confirm` recovers
// the preview session from its sealed snapshot or starts one, confirms it through the real
// staged confirmation and executes the confirmed plan as `execute` does; it can stop right after
// the submission snapshot is saved (in its own ID-token source, which the confirmation asks
// next). `check-confirm` checks that every confirmation request carried one client mutation id
// and that every note exists exactly once.
//
// A paused probe prints "paused POINT EFFECT_KEY" and waits to be killed. `begin` prepares KEY
// and begins it once, printing "issued", "existing" or "unavailable". `check` exits 1, naming
// each fault, when a note exists twice, a created or accepted outcome has no note, an outcome
// never issued has one, an outcome other than the paused one has none, or the paused outcome's
// note is not what the point allows.

#include "app/storage/raw_value_enum.h"
#include "content-action-flows/write/content_action_write_execution.h"
#include "content-actions/ledger/content_action_effect_ledger.h"
#include "tests/support/fakes/forwarding_content_action_ledger.h"
#include "voice-command-flow/cast/cast_coordinator.h"
#include "voice-command-flow/voice_command_preview_hud_controller.h"
#include "tests/voice-commands/preview/voice_command_preview_stand_in_service.h"
#include "voice-commands/models/confirmation/voice_command_continuous_clock.h"
#include "content-actions/review/content_action_execution_gate.h"
#include "connectors/executor/mcp_client_manager.h"
#include "tests/connectors/providers/web/web_provider_fixture.h"
#include "voice-workflows/clarification/voice_workflow_presentation_surface.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"
#include "dictation/polish/clients/backend_function_client.h"
#include "tests/support/services/fake_voice_workflow_plan.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/support/fixtures/vault_note_outcome.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-command-adapter/voice_command_connector_adapter.h"
#include "voice-commands/preview/voice_command_preview_store.h"
#include "voice-commands/recovery/voice_command_preview_recovery_store.h"
#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"
#include "voice-commands/effects/voice_command_execution_coordinator.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QTimeZone>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace venkal;

namespace {

const QUuid kVaultConnectorID = QUuid::fromString(QStringLiteral("{5b0e7a52-3c1d-4f6e-9a2b-7c8d9e0f1a2b}"));

enum class PausePoint { none, afterBegin, afterWrite, afterSubmissionSnapshot };

PausePoint pausePointNamed(const QString& name)
{
    if (name == QLatin1String("after-begin"))
        return PausePoint::afterBegin;
    if (name == QLatin1String("after-write"))
        return PausePoint::afterWrite;
    if (name == QLatin1String("after-submission-snapshot"))
        return PausePoint::afterSubmissionSnapshot;
    return PausePoint::none;
}

QString effectKeyOf(int index) { return QStringLiteral("probe-effect-%1").arg(index); }
QString outcomeIDOf(int index) { return QStringLiteral("probe-outcome-%1").arg(index); }
QString titleOf(int index) { return QStringLiteral("Probe note %1").arg(index); }

struct Folders {
    QString state;
    // A cast's plan, under the cast's ledger and key.
    bool cast = false;
    QString vault() const { return state + QStringLiteral("/vault"); }
    QString ledger() const
    {
        return state + (cast ? QStringLiteral("/ledger/content-cast-effects-v1.enc") : QStringLiteral("/ledger/voice-command-preview-v1-effect-ledger.json"));
    }
    QString key() const { return state + (cast ? QStringLiteral("/cast-ledger.key") : QStringLiteral("/ledger.key")); }
    QString snapshot() const { return state + QStringLiteral("/preview/snapshot.enc"); }
    QString snapshotKey() const { return state + QStringLiteral("/preview.key"); }
    QString confirmCalls() const { return state + QStringLiteral("/confirm-calls"); }
};

const QString kAccount = QStringLiteral("probe-account");
const QString kEnvironment = QStringLiteral("live");
const QString kToken = QStringLiteral("probe-id-token");

// The ledger's key, kept in a file of the probe's folder (0600) so that a restarted probe opens
// the ledger its killed predecessor sealed; the first of several racing probes creates it.
class FolderKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    explicit FolderKeys(QString path) : m_path(std::move(path)) { }
    QCoro::Task<KeyResult> loadOrCreateKey() override
    {
        const QByteArray path = QFile::encodeName(m_path);
        const int created = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (created >= 0) {
            QByteArray key(32, Qt::Uninitialized);
            QRandomGenerator::system()->generate(key.begin(), key.end());
            // Written whole before anyone may read it: readers wait for 32 bytes below.
            const bool written = ::write(created, key.constData(), key.size()) == key.size();
            ::close(created);
            if (written)
                co_return key;
        }
        for (int attempt = 0; attempt < 200; ++attempt) {
            QFile file(m_path);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray key = file.readAll();
                if (key.size() == 32)
                    co_return key;
            }
            ::usleep(5000);
        }
        co_return Unexpected { VoiceCommandPreviewRecoveryError::keychain(-25300) };
    }

private:
    QString m_path;
};

// Stops the process where it stands, for the parent to kill.
[[noreturn]] void holdForKill(const char* point, const QString& effectKey)
{
    std::printf("paused %s %s\n", point, qPrintable(effectKey));
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// The ledger as it is, stopping right after it issued the chosen effect.
class PausingLedger final : public VoiceCommandPreviewEffectLedger {
public:
    PausingLedger(std::shared_ptr<VoiceCommandPreviewEffectLedger> ledger, std::optional<QString> pauseKey)
        : m_ledger(std::move(ledger)), m_pauseKey(std::move(pauseKey))
    {
    }
    QCoro::Task<std::optional<VoiceCommandEffectReceipt>> prepare(
        QString effectKey, QString outcomeID, VoiceCommandPreviewLedgerWait wait, QString requestedAt) override
    {
        return m_ledger->prepare(std::move(effectKey), std::move(outcomeID), std::move(wait), std::move(requestedAt));
    }
    QCoro::Task<VoiceCommandPreviewEffectBeginResult> begin(
        QString effectKey, bool allowFailedRetry, VoiceCommandPreviewLedgerWait wait) override
    {
        const std::shared_ptr<VoiceCommandPreviewEffectLedger> ledger = m_ledger;
        const std::optional<QString> pauseKey = m_pauseKey;
        QCoro::Task<VoiceCommandPreviewEffectBeginResult> beginning
            = ledger->begin(effectKey, allowFailedRetry, std::move(wait));
        VoiceCommandPreviewEffectBeginResult answer = co_await std::move(beginning);
        if (pauseKey == effectKey && std::holds_alternative<VoiceCommandPreviewEffectBeginResult::Issued>(answer.answer))
            holdForKill("after-begin", effectKey);
        co_return answer;
    }
    QCoro::Task<bool> complete(VoiceCommandEffectReceipt receipt, VoiceCommandPreviewLedgerWait wait) override
    {
        return m_ledger->complete(std::move(receipt), std::move(wait));
    }
    QCoro::Task<bool> reconcile(VoiceCommandEffectReceipt receipt, VoiceCommandPreviewLedgerWait wait) override
    {
        return m_ledger->reconcile(std::move(receipt), std::move(wait));
    }
    QCoro::Task<std::optional<VoiceCommandEffectReceipt>> receipt(
        QString effectKey, VoiceCommandPreviewLedgerWait wait) override
    {
        return m_ledger->receipt(std::move(effectKey), std::move(wait));
    }
    QCoro::Task<QMap<QString, VoiceCommandEffectReceipt>> receipts(
        QStringList effectKeys, VoiceCommandPreviewLedgerWait wait) override
    {
        return m_ledger->receipts(std::move(effectKeys), std::move(wait));
    }
    QCoro::Task<QMap<QString, VoiceCommandEffectReceipt>> cancelPrepared(
        QList<Pending> outcomes, QString evidence, VoiceCommandPreviewLedgerWait wait, bool keepBehindUnknown) override
    {
        return m_ledger->cancelPrepared(std::move(outcomes), std::move(evidence), std::move(wait), keepBehindUnknown);
    }

private:
    std::shared_ptr<VoiceCommandPreviewEffectLedger> m_ledger;
    std::optional<QString> m_pauseKey;
};

// The adapter as it is, stopping right after the provider wrote the chosen outcome's note (before
// the ledger hears how the write ended).
class PausingAdapter final : public VoiceCommandEffectAdapting {
public:
    PausingAdapter(std::shared_ptr<VoiceCommandEffectAdapting> adapter, std::optional<QString> pauseKey)
        : m_adapter(std::move(adapter)), m_pauseKey(std::move(pauseKey))
    {
    }
    QCoro::Task<Answer> create(VoiceCommandConfirmedOutcome outcome, QString confirmedAt, CancellationToken cancellation) override
    {
        const std::shared_ptr<VoiceCommandEffectAdapting> adapter = m_adapter;
        const std::optional<QString> pauseKey = m_pauseKey;
        const QString effectKey = outcome.effectKey;
        QCoro::Task<Answer> creating = adapter->create(std::move(outcome), std::move(confirmedAt), cancellation);
        Answer answer = co_await std::move(creating);
        if (pauseKey == effectKey)
            holdForKill("after-write", effectKey);
        co_return answer;
    }
    QCoro::Task<Answer> reconcile(VoiceCommandConfirmedOutcome outcome, QString reference, QString confirmedAt,
        CancellationToken cancellation) override
    {
        return m_adapter->reconcile(std::move(outcome), std::move(reference), std::move(confirmedAt), cancellation);
    }

private:
    std::shared_ptr<VoiceCommandEffectAdapting> m_adapter;
    std::optional<QString> m_pauseKey;
};

VoiceWorkflowConnectorConfig vaultConnector(const Folders& folders)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = kVaultConnectorID;
    connector.kind = VoiceWorkflowConnectorKind::obsidianVault;
    connector.displayName = QStringLiteral("Probe vault");
    connector.endpointURLString = folders.vault();
    return connector;
}

// The plan a confirmation would have frozen: one note per outcome, bound to the vault's note tool
// as the executor's catalog describes it now.
QCoro::Task<std::optional<VoiceCommandConfirmedPlan>> confirmedPlan(
    const MCPClientManager& manager, VoiceWorkflowConnectorConfig connector, int count, bool cast = false)
{
    QCoro::Task<QList<VoiceWorkflowToolDescriptor>> listing = manager.toolCatalog({ connector }, true);
    const QList<VoiceWorkflowToolDescriptor> catalog = co_await std::move(listing);
    std::optional<VoiceWorkflowToolDescriptor> tool;
    for (const VoiceWorkflowToolDescriptor& descriptor : catalog) {
        if (descriptor.toolName == QLatin1String("obsidian.create_note"))
            tool = descriptor;
    }
    if (!tool || !tool->localDestinationRevision || !tool->deviceDefaultTarget)
        co_return std::nullopt;
    VoiceCommandConfirmedPlan plan;
    plan.contract = QStringLiteral("venkal.voice-command.confirmed-plan.v1");
    plan.runID = QStringLiteral("probe-run");
    plan.planID = QStringLiteral("probe-plan");
    plan.previewVersion = 1;
    plan.planDigest = QStringLiteral("probe-digest");
    plan.confirmedAt = QStringLiteral("2026-12-20T00:00:00Z");
    if (cast)
        plan.policyScope = VoiceCommandExecutionCoordinator::castPolicyScope;
    for (int index = 0; index < count; ++index) {
        plan.outcomes.append(venkal::testing::vaultNoteOutcome(*tool, connector, outcomeIDOf(index), effectKeyOf(index),
            { { QStringLiteral("title"), VoiceCommandFieldValue { VoiceCommandFieldValue::Text { titleOf(index) } } },
                { QStringLiteral("body"), VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("Written by the crash probe.") } } } }));
    }
    co_return plan;
}

struct Rig {
    Folders folders;
    QNetworkAccessManager network;
    std::shared_ptr<venkal::testing::MemoryCredentials> credentials = std::make_shared<venkal::testing::MemoryCredentials>();
    MCPClientManager manager { &network, credentials, {} };
    std::shared_ptr<FileVoiceCommandPreviewEffectLedger> ledger;

    explicit Rig(QString state, bool cast = false) : folders { std::move(state), cast }
    {
        QDir().mkpath(folders.vault());
        QDir().mkpath(QFileInfo(folders.ledger()).absolutePath());
        QDir().mkpath(QFileInfo(folders.snapshot()).absolutePath());
        ledger = std::make_shared<FileVoiceCommandPreviewEffectLedger>(folders.ledger(), std::make_shared<FolderKeys>(folders.key()),
            std::function<QDateTime()> {}, [](const QString& cause, const QString& path) {
                std::fprintf(stderr, "ledger unavailable: %s (%s)\n", qPrintable(cause), qPrintable(path));
            });
    }

    std::shared_ptr<VoiceCommandExecutionCoordinator> coordinator(PausePoint point, const std::optional<QString>& pauseKey)
    {
        const MCPClientManager executor = manager;
        const QList<VoiceWorkflowConnectorConfig> connectors { vaultConnector(folders) };
        auto adapter = std::make_shared<VoiceCommandConnectorAdapter>(
            [executor, connectors](VoiceCommandConfirmedOutcome outcome, QString confirmedAt,
                VoiceCommandConnectorAdapter::FormattingContext formatting, CancellationToken cancellation) {
                return executor.dispatchVoiceCommandPreviewOutcome(std::move(outcome), connectors, InterfaceLanguage::english,
                    std::move(confirmedAt), std::move(formatting), VoiceWorkflowPresentationSurface::voiceCommand,
                    [] { return std::optional<ConnectorFailure> {}; }, cancellation);
            });
        return VoiceCommandExecutionCoordinator::make(
            std::make_shared<PausingAdapter>(adapter, point == PausePoint::afterWrite ? pauseKey : std::nullopt),
            std::make_shared<PausingLedger>(ledger, point == PausePoint::afterBegin ? pauseKey : std::nullopt), nullptr, nullptr,
            [](const VoiceCommandConfirmedOutcome&) { return VoiceCommandReadBack::none; });
    }

    // How many notes of the vault carry each outcome's title.
    QHash<int, int> notesByOutcome(int count) const
    {
        QHash<int, int> notes;
        QDirIterator it(folders.vault(), { QStringLiteral("*.md") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = file.readAll();
            for (int index = 0; index < count; ++index) {
                if (text.contains(QByteArray("title: \"") + titleOf(index).toUtf8() + '"'))
                    ++notes[index];
            }
        }
        return notes;
    }
};

template <class T> QCoro::Task<void> storeResult(QCoro::Task<T> task, std::optional<T>* out)
{
    T value = co_await std::move(task);
    *out = std::move(value);
}

// Runs the event loop until the task has finished; its result.
template <class T> T await(QCoro::Task<T> task)
{
    std::optional<T> value;
    QCoro::Task<void> keeping = storeResult(std::move(task), &value);
    while (!value)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return std::move(*value);
}

QCoro::Task<void> markFinished(QCoro::Task<void> task, bool* finished)
{
    co_await std::move(task);
    *finished = true;
}

// Runs the event loop until the task has finished.
void await(QCoro::Task<void> task)
{
    bool finished = false;
    QCoro::Task<void> keeping = markFinished(std::move(task), &finished);
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void printResult(const VoiceCommandEffectResult& result)
{
    for (const VoiceCommandEffectReceipt& receipt : result.receipts)
        std::printf("receipt %s %s\n", qPrintable(receipt.effectKey), qPrintable(rawValue(receipt.state)));
    std::fflush(stdout);
}

int usage()
{
    std::fputs("usage: venkal-voice-command-crash-probe execute|retry|begin|check STATE [options] [--cast]\n", stderr);
    return 2;
}


// --- The confirmation side ------------------------------------------------------------------

// The backend until killed: every confirmation request it sees written to the calls file.
int serve(Rig& rig, int count, bool holdConfirm)
{
    venkal::testing::VenkalFakeBackend backend;
    venkal::testing::FakeVoiceWorkflowPlan plans(backend);
    backend.acceptIDToken(kToken, kAccount);
    const std::optional<VoiceCommandConfirmedPlan> plan = await(confirmedPlan(rig.manager, vaultConnector(rig.folders), count));
    if (!plan) {
        std::fputs("the vault connector offers no note tool\n", stderr);
        return 1;
    }
    for (const VoiceCommandConfirmedOutcome& outcome : plan->outcomes)
        plans.confirmedOutcomes.append(QJsonDocument::fromJson(outcome.encode().toJson()).object());
    if (holdConfirm)
        plans.enqueue(QStringLiteral("confirm_preview"), venkal::testing::FakeVoiceWorkflowPlan::Script::held());
    std::printf("backend %s\n", qPrintable(backend.origin().toString()));
    std::fflush(stdout);
    QTimer poll;
    bool heldSaid = false;
    const QString callsPath = rig.folders.confirmCalls();
    // Every confirmation request as it arrived (a held one too), read from the request bodies.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QByteArray lines;
        for (const venkal::testing::VenkalFakeBackend::FunctionCall& call : backend.functionCalls()) {
            const QJsonObject body = QJsonDocument::fromJson(call.request.body).object();
            const QString operation = body.value(QStringLiteral("operation")).toString();
            if (operation != QLatin1String("confirm_preview") && operation != QLatin1String("confirmation_status"))
                continue;
            const QString mutation = body.value(QStringLiteral("client_mutation_id")).toString();
            lines += operation.toUtf8() + ' ' + (mutation.isEmpty() ? QByteArray("-") : mutation.toUtf8()) + ' '
                + QByteArray::number(call.status) + '\n';
        }
        if (holdConfirm && !heldSaid && backend.heldCount() > 0) {
            heldSaid = true;
            std::puts("held confirm_preview");
            std::fflush(stdout);
        }
        // Replaced whole, so that a reader never sees half of it.
        QSaveFile calls(callsPath);
        if (calls.open(QIODevice::WriteOnly) && calls.write(lines) == lines.size())
            calls.commit();
    });
    poll.start(20);
    return QCoreApplication::exec();
}

// One preview session confirmed and its plan executed; a session left by a killed run is
// recovered from its snapshot first.
int confirmAndExecute(Rig& rig, int count, const QString& backendURL, bool pauseAfterSubmissionSnapshot)
{
    BackendFunctionClientOptions options;
    options.origins = BackendOrigins { backendURL, QString() };
    options.internalTestMode = [] { return false; };
    options.installationIdentifier = [] { return QStringLiteral("probe-installation"); };
    auto service = std::make_shared<FirebaseVoiceWorkflowService>(
        FirebaseVoiceWorkflowService::PreviewSurface::voice, &rig.network, nullptr, nullptr, options);
    auto recovery = std::make_shared<FileVoiceCommandPreviewRecoveryStore>(
        rig.folders.snapshot(), std::make_shared<FolderKeys>(rig.folders.snapshotKey()));
    VoiceCommandPreviewStore store(recovery);
    store.setService(service);
    // The confirmation asks for the token right after it saved the submission.
    store.setIDTokenProvider([&store, pauseAfterSubmissionSnapshot]() -> QCoro::Task<VoiceCommandPreviewStore::IDTokenResult> {
        if (pauseAfterSubmissionSnapshot && store.isConfirming())
            holdForKill("after-submission-snapshot", QStringLiteral("confirmation"));
        co_return VoiceCommandPreviewStore::IDTokenResult { QString(kToken) };
    });
    VoiceCommandPreviewFormattingContext formatting;
    formatting.timeZoneIdentifier = QStringLiteral("UTC");

    std::optional<VoiceCommandConfirmedPlan> confirmed;
    const std::optional<VoiceCommandPreviewStore::RecoveredState> recovered
        = await(store.recover(kAccount, kEnvironment, formatting, QDateTime::currentDateTimeUtc()));
    if (recovered && std::holds_alternative<VoiceCommandRecoveredPreview::Confirmed>(*recovered)) {
        confirmed = std::get<VoiceCommandRecoveredPreview::Confirmed>(*recovered).plan;
        std::puts("recovered confirmed");
    } else if (recovered) {
        std::puts("recovered preview");
    } else {
        // The preview shows the notes the backend confirms, each to the vault it confirms.
        const std::optional<VoiceCommandConfirmedPlan> frozen = await(confirmedPlan(rig.manager, vaultConnector(rig.folders), count));
        if (!frozen) {
            std::fputs("the vault connector offers no note tool\n", stderr);
            return 1;
        }
        QList<VoiceCommandPreviewOutcome> outcomes;
        for (const VoiceCommandConfirmedOutcome& note : frozen->outcomes) {
            VoiceCommandPreviewOutcome outcome = voice_command_test::readyOutcome(note.outcomeID);
            outcome.selectedApp->profileID = note.profileID;
            outcome.selectedApp->connectorID = note.connectorID;
            outcome.selectedApp->connectorInstanceID = note.connectorInstanceID;
            outcomes.append(outcome);
        }
        store.load(voice_command_test::planOf(outcomes), kAccount, kEnvironment, std::nullopt, formatting,
            QDateTime::currentDateTimeUtc().addSecs(-5));
        // The first draft is on disk before the confirmation starts.
        for (int attempt = 0; attempt < 400; ++attempt) {
            const auto saved = await(recovery->load({ kAccount, kEnvironment, QDateTime::currentDateTimeUtc() }));
            if (saved && *saved)
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        std::puts("started preview");
    }
    if (!confirmed) {
        const VoiceCommandPreviewStore::ConfirmationResult result = await(store.confirm());
        if (!result) {
            std::fprintf(stderr, "the confirmation failed (state %d)\n", int(store.confirmState()));
            return 1;
        }
        confirmed = result.value();
    }
    std::fflush(stdout);
    const std::shared_ptr<VoiceCommandExecutionCoordinator> coordinator = rig.coordinator(PausePoint::none, std::nullopt);
    printResult(await(coordinator->execute(*confirmed, kAccount, kEnvironment)));
    return 0;
}

int checkConfirmation(Rig& rig, int count)
{
    QFile calls(rig.folders.confirmCalls());
    QStringList faults;
    QSet<QString> mutations;
    int confirms = 0;
    if (calls.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : calls.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 3)
                continue;
            confirms += parts.at(0) == "confirm_preview";
            mutations.insert(QString::fromUtf8(parts.at(1)));
        }
    }
    if (confirms == 0)
        faults.append(QStringLiteral("no confirmation reached the backend"));
    if (mutations.size() != 1)
        faults.append(QStringLiteral("%1 client mutation ids for one submission").arg(mutations.size()));
    QStringList keys;
    for (int index = 0; index < count; ++index)
        keys.append(effectKeyOf(index));
    const QMap<QString, VoiceCommandEffectReceipt> receipts = await(rig.ledger->receipts(keys));
    const QHash<int, int> notes = rig.notesByOutcome(count);
    for (int index = 0; index < count; ++index) {
        const VoiceCommandEffectState state = receipts.value(effectKeyOf(index)).state;
        if (!receipts.contains(effectKeyOf(index)) || state != VoiceCommandEffectState::created || notes.value(index) != 1)
            faults.append(effectKeyOf(index) + QStringLiteral(": %1 notes, %2").arg(notes.value(index)).arg(rawValue(state)));
    }
    std::printf("confirmation requests %d, client mutation ids %lld\n", confirms, qint64(mutations.size()));
    for (const QString& fault : faults)
        std::fprintf(stderr, "FAULT %s\n", qPrintable(fault));
    std::fflush(stdout);
    return faults.isEmpty() ? 0 : 1;
}

int confirmationSide(const QString& mode, Rig& rig, int count, bool holdConfirm, const QString& backendURL, bool pauseAfterSnapshot)
{
    if (mode == QLatin1String("serve"))
        return serve(rig, count, holdConfirm);
    if (mode == QLatin1String("check-confirm"))
        return checkConfirmation(rig, count);
    if (backendURL.isEmpty())
        return usage();
    return confirmAndExecute(rig, count, backendURL, pauseAfterSnapshot);
}

} // namespace

// --- The content-action side -----------------------------------------------------------------

// One reviewed content action written into the vault through the real content-action write
// (ledger opened in the executor's authorize step, outcome recorded after), stoppable right after
// the ledger issued the write, right after the provider wrote, or right after the outcome was
// recorded. Its review is the same in every run on a folder, so a restarted probe meets the
// killed one's ledger record.
const QUuid kContentActionRunID = QUuid::fromString(QStringLiteral("{0c5e1f2a-7b3d-4e9c-8a61-2f4d5b6c7e80}"));
const QUuid kContentActionSession = QUuid::fromString(QStringLiteral("{9d2a4c6e-1f3b-4d5a-b7c9-e0f1a2b3c4d5}"));
const QString kContentActionTitle = QStringLiteral("Probe content action");

QString contentActionLedgerPath(const Folders& folders) { return folders.state + QStringLiteral("/content-action-effect-ledger-v1.json"); }

ContentActionPreparedReview contentActionReview(const VoiceWorkflowConnectorConfig& connector)
{
    return ContentActionPreparedReview::make(kContentActionRunID, QStringLiteral("save_to_notes"), connector.kind, connector.id,
        connector.updatedAt, connector.effectiveDisplayName(), kContentActionTitle, QStringLiteral("Written once by the crash probe."),
        std::nullopt, std::nullopt, kContentActionRunID, ContentActionSourceKind::selectedText,
        ContentActionExecutionScope { kAccount, kContentActionSession }, QDateTime::fromSecsSinceEpoch(1798000000, QTimeZone::utc()));
}

VoiceWorkflowConnectorConfig contentActionVault(const Folders& folders)
{
    VoiceWorkflowConnectorConfig connector = vaultConnector(folders);
    connector.updatedAt = QDateTime::fromSecsSinceEpoch(1797000000, QTimeZone::utc());
    return connector;
}

// The file ledger, stopping right after a terminal outcome was stored.
class PausingContentActionLedger final : public venkal::testing::ForwardingContentActionLedger {
public:
    PausingContentActionLedger(QString path, bool pauseAfterMark)
        : ForwardingContentActionLedger(std::move(path)), m_pauseAfterMark(pauseAfterMark)
    {
    }
    bool markTerminal(ContentActionEffectTerminal outcome, const std::optional<QString>& code, const ContentActionEffectKey& key) override
    {
        const bool marked = ForwardingContentActionLedger::markTerminal(outcome, code, key);
        if (marked && m_pauseAfterMark)
            holdForKill("after-mark", key.runID.toString(QUuid::WithoutBraces));
        return marked;
    }

private:
    bool m_pauseAfterMark;
};

const char* contentActionEndName(ContentActionWriteEnd end)
{
    switch (end) {
    case ContentActionWriteEnd::created: return "created";
    case ContentActionWriteEnd::accepted: return "accepted";
    case ContentActionWriteEnd::failedBeforeWrite: return "failed-before-write";
    case ContentActionWriteEnd::outcomeUnknown: return "outcome-unknown";
    case ContentActionWriteEnd::invalidIdentity: return "invalid-identity";
    case ContentActionWriteEnd::sessionChanged: return "session-changed";
    case ContentActionWriteEnd::cancelled: return "cancelled";
    }
    return "?";
}

ContentActionWriteEnd writeContentActionOnce(Rig& rig, const QString& pause)
{
    const VoiceWorkflowConnectorConfig connector = contentActionVault(rig.folders);
    auto ledger = std::make_shared<PausingContentActionLedger>(contentActionLedgerPath(rig.folders), pause == QLatin1String("after-mark"));
    ContentActionWriteHost host;
    const MCPClientManager executor = rig.manager;
    const bool pauseAfterBegin = pause == QLatin1String("after-begin");
    const bool pauseAfterWrite = pause == QLatin1String("after-write");
    host.dispatch = [executor, pauseAfterBegin, pauseAfterWrite](ContentActionPreparedReview review, VoiceWorkflowConnectorConfig target,
                        InterfaceLanguage language, MCPClientManager::AuthorizeWrite authorize)
        -> QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> {
        const QString run = review.id.toString(QUuid::WithoutBraces);
        MCPClientManager::AuthorizeWrite pausing = [authorize, pauseAfterBegin, run]() {
            std::optional<ConnectorFailure> refused = authorize();
            if (!refused && pauseAfterBegin)
                holdForKill("after-begin", run);
            return refused;
        };
        QCoro::Task<MCPClientManager::Outcome<MCPDispatchResult>> dispatching
            = executor.dispatchContentAction(std::move(review), std::move(target), language, std::move(pausing));
        MCPClientManager::Outcome<MCPDispatchResult> outcome = co_await std::move(dispatching);
        if (outcome && pauseAfterWrite)
            holdForKill("after-write", run);
        co_return outcome;
    };
    host.sessionGeneration = [] { return kContentActionSession; };
    host.interfaceLanguage = [] { return InterfaceLanguage::english; };
    host.environment = [] { return QStringLiteral("test"); };
    host.now = [] { return QDateTime::currentDateTimeUtc(); };
    host.beginCancellationScope = [] { return QUuid::createUuid(); };
    host.isCancelled = [](const QUuid&) { return false; };
    host.finishCancellationScope = [](const QUuid&) { };
    host.showProgress = [](const QString&) { };
    host.showSuccess = [](const QString& title, const QString&, const QString&) { std::printf("success %s\n", qPrintable(title)); };
    host.presentError = [](const QString& title, const QString& detail, const std::optional<CaughtError>&, const QHash<QString, QString>&) {
        std::printf("error %s: %s\n", qPrintable(title), qPrintable(detail));
    };
    host.setStatusMessage = [](const QString&) { };
    host.localizedErrorMessage = [](const CaughtError&) { return QStringLiteral("refused"); };
    host.logEvent = [](const QString&, const QVariantMap&) { };
    host.presentUnknownOutcome = [](const ContentActionUnknownOutcomeRecovery&) { std::puts("asked whether it was created"); };
    host.ledger = ledger;
    host.gate = std::make_shared<ContentActionExecutionGate>();
    const ContentActionPreparedReview review = contentActionReview(connector);
    host.gate->activate(review);
    if (host.gate->claim(review) != ContentActionExecutionGate::ClaimResult::claimed)
        return ContentActionWriteEnd::failedBeforeWrite;
    ContentActionWriteExecution write(std::move(host));
    return await(write.run(ExpressionAgent {}, review, connector, kContentActionSession,
        HomeWorkflowActivityProjectionScope { kAccount, std::nullopt }, false));
}

int contentActionNotes(const Folders& folders)
{
    int notes = 0;
    QDirIterator it(folders.vault(), { QStringLiteral("*.md") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // The vault names a note after its title; its text is the payload.
        if (QFileInfo(it.next()).fileName().contains(kContentActionTitle))
            ++notes;
    }
    return notes;
}

//     content-write STATE [--pause after-begin|after-write|after-mark]
//     content-recover STATE: the start-up's reconciliation, the user's answer (created when the
//         vault holds the note), then the same write once more, which the ledger must refuse
//     content-check STATE --paused POINT
int contentActionSide(const QString& mode, Rig& rig, const QString& pause)
{
    if (mode == QLatin1String("content-write")) {
        std::printf("write %s\n", contentActionEndName(writeContentActionOnce(rig, pause)));
        return 0;
    }
    FileContentActionEffectLedger ledger(contentActionLedgerPath(rig.folders));
    const ContentActionEffectKey key = *ContentActionWriteExecution::effectKey(
        contentActionReview(contentActionVault(rig.folders)), contentActionVault(rig.folders), QStringLiteral("test"));
    if (mode == QLatin1String("content-recover")) {
        ledger.reconcileInterrupted(kAccount, QStringLiteral("app_restarted_after_request"));
        for (const ContentActionEffectSnapshot& unknown : ledger.pendingUnknown(kAccount)) {
            const bool created = contentActionNotes(rig.folders) > 0;
            std::printf("answered %s %s\n", qPrintable(unknown.key.runID.toString(QUuid::WithoutBraces)), created ? "created" : "not-created");
            if (!ledger.resolveUnknown(unknown.key.runID, kAccount, created))
                return 1;
        }
        std::printf("again %s\n", contentActionEndName(writeContentActionOnce(rig, QString())));
        return 0;
    }
    if (mode != QLatin1String("content-check"))
        return usage();
    QStringList faults;
    const int notes = contentActionNotes(rig.folders);
    const ContentActionEffectLookup record = ledger.lookup(key);
    const QString terminal = record.terminal ? rawValue(*record.terminal) : QStringLiteral("none");
    if (notes > 1)
        faults << QStringLiteral("the note was written %1 times").arg(notes);
    if (record.kind != ContentActionEffectLookupKind::terminal)
        faults << QStringLiteral("the write is not settled in the ledger");
    if (record.terminal == ContentActionEffectTerminal::created && notes != 1)
        faults << QStringLiteral("recorded as created without its note");
    if (record.terminal == ContentActionEffectTerminal::notCreated && notes != 0)
        faults << QStringLiteral("recorded as not created beside its note");
    if ((pause == QLatin1String("after-write") || pause == QLatin1String("after-mark")) && notes != 1)
        faults << QStringLiteral("killed %1 with %2 notes").arg(pause).arg(notes);
    if (pause == QLatin1String("after-begin") && notes != 0)
        faults << QStringLiteral("killed before the request with %1 notes").arg(notes);
    std::printf("content action: %d notes, ledger %s\n", notes, qPrintable(terminal));
    for (const QString& fault : faults)
        std::fprintf(stderr, "FAULT %s\n", qPrintable(fault));
    std::fflush(stdout);
    return faults.isEmpty() ? 0 : 1;
}

// --- The cast side ------------------------------------------------------------------------------

namespace {

// A cast's confirmed plan goes the program's way: the confirmation's snapshot in the cast's own
// recovery store (sealed with a key of the folder), the start-up's parking of whatever snapshot
// an earlier run left current (`CastCoordinator::parkLeftOver`, which the program runs at start-up)
// and the coordinator's resume of the parked cast, which executes the confirmed plan under the
// cast ledger through the connector executor. Only the backend is a stand-in: it holds every
// confirmation it is shown valid.

const QString kCastEnvironment = QStringLiteral("test");

QString castSnapshotPath(const Folders& folders) { return folders.state + QStringLiteral("/ContentCast/preview-v1.enc"); }
QString castSnapshotKeyPath(const Folders& folders) { return folders.state + QStringLiteral("/cast-preview.key"); }
QString castSeededPath(const Folders& folders) { return folders.state + QStringLiteral("/cast-confirmed"); }

// What the cast's result panel was given: its actions, which the retry presses as a user would.
struct ProbeCastPanelSeen {
    std::optional<VoiceCommandPreviewHUDController::ResultHandlers> handlers;
};

// The cast's panel without a screen.
class ProbeCastPanel final : public VoiceCommandPreviewHUDController {
public:
    explicit ProbeCastPanel(std::shared_ptr<ProbeCastPanelSeen> seen) : m_seen(std::move(seen)) { }
    void show(std::shared_ptr<VoiceCommandPreviewStore>, InterfaceLanguage, QMap<QString, QString>, PreviewCallbacks) override { }
    bool showResult(const VoiceCommandConfirmedPlan&, const VoiceCommandEffectResult&, InterfaceLanguage, ResultContent,
        ResultHandlers handlers) override
    {
        m_seen->handlers = std::move(handlers);
        return true;
    }
    void applyResult(const VoiceCommandEffectResult&, const VoiceCommandConfirmedPlan&) override { }
    void dismiss() override { }
    void suspendForConnectionAuthorization(const VozudiRidiConnectionRecoveryRequest&) override { }
    void yieldConnectionToSettings() override { }
    void resumeAfterConnectionRecovery(const VozudiRidiConnectionRecoveryRequest&) override { }

private:
    std::shared_ptr<ProbeCastPanelSeen> m_seen;
};

// One item through the connector executor as the program's cast writes it (a content action's
// origin, so a read-back finds it by the cast's title), stopping right after the provider wrote
// the chosen item's note.
QCoro::Task<CastCoordinator::DispatchAnswer> castProbeWrite(MCPClientManager executor, QList<VoiceWorkflowConnectorConfig> connectors,
    std::optional<QString> writePause, VoiceCommandConfirmedOutcome outcome, QString confirmedAt,
    CastCoordinator::FormattingContext formatting, CastCoordinator::AuthorizeWrite authorize, CancellationToken cancellation)
{
    const QString effectKey = outcome.effectKey;
    auto writing = executor.dispatchVoiceCommandPreviewOutcome(std::move(outcome), std::move(connectors), InterfaceLanguage::english,
        confirmedAt.isEmpty() ? std::nullopt : std::optional<QString>(confirmedAt), std::move(formatting),
        VoiceWorkflowPresentationSurface::contentActions, std::move(authorize), std::move(cancellation));
    CastCoordinator::DispatchAnswer answer = co_await std::move(writing);
    if (writePause == effectKey)
        holdForKill("after-write", effectKey);
    co_return answer;
}

QCoro::Task<CastCoordinator::DispatchAnswer> castProbeReadBack(MCPClientManager executor, QList<VoiceWorkflowConnectorConfig> connectors,
    VoiceCommandConfirmedOutcome outcome, QString reference, QString confirmedAt, CastCoordinator::FormattingContext formatting,
    CancellationToken cancellation)
{
    auto reading = executor.reconcileVoiceCommandPreviewOutcome(std::move(outcome), std::move(reference), std::move(connectors),
        InterfaceLanguage::english, std::move(confirmedAt), std::move(formatting), VoiceWorkflowPresentationSurface::contentActions,
        std::move(cancellation));
    MCPClientManager::Outcome<MCPDispatchResult> read = co_await std::move(reading);
    if (!read)
        co_return Unexpected { VoiceCommandConnectorAdapter::Failure(read.error()) };
    co_return std::move(read).value();
}

// Runs the event loop until `done` holds; false once a minute passed without it.
bool awaitCondition(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

//     execute STATE --cast: the first run saves the confirmed snapshot; every run then parks
//         what it finds current as the program's start-up does, resumes the parked cast and
//         waits until its execution has ended, killable after an item's begin or its write
//     retry STATE --cast: the same restart, then Retry pressed on the result panel for each item
int castSide(const QString& mode, Rig& rig, int count, PausePoint point, const std::optional<QString>& pauseKey)
{
    const Folders& folders = rig.folders;
    QDir().mkpath(QFileInfo(castSnapshotPath(folders)).absolutePath());
    auto recovery = std::make_shared<FileVoiceCommandPreviewRecoveryStore>(
        castSnapshotPath(folders), std::make_shared<FolderKeys>(castSnapshotKeyPath(folders)));
    const CastScope scope { kAccount, kCastEnvironment, InterfaceLanguage::english };

    if (mode == QLatin1String("execute") && !QFileInfo::exists(castSeededPath(folders))) {
        std::optional<VoiceCommandConfirmedPlan> plan = await(confirmedPlan(rig.manager, vaultConnector(folders), count, true));
        if (!plan) {
            std::fputs("the vault connector offers no note tool\n", stderr);
            return 1;
        }
        // The receipt a confirmation would carry now: issued a moment ago on the continuous clock.
        plan->planDigest = QString(64, QLatin1Char('c'));
        const double serverNow = double(QDateTime::currentSecsSinceEpoch());
        const VoiceCommandContinuousInstant at = voiceCommandContinuousNow();
        voice_command_test::bindConfirmationReceipt(
            *plan, kAccount, kCastEnvironment, VoiceCommandServerTimeAnchor { serverNow, at, at }, qint64(serverNow) - 5);
        // What the confirmation keeps before anything is written.
        const auto saved = await(recovery->saveConfirmedSnapshot({ *plan, {}, {}, {}, {} }, kAccount, kCastEnvironment,
            std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc(), std::nullopt));
        if (!saved) {
            std::fputs("the confirmed cast could not be saved\n", stderr);
            return 1;
        }
        QFile seeded(castSeededPath(folders));
        if (!seeded.open(QIODevice::WriteOnly))
            return 1;
    }

    const MCPClientManager executor = rig.manager;
    const QList<VoiceWorkflowConnectorConfig> connectors { vaultConnector(folders) };
    const auto seen = std::make_shared<ProbeCastPanelSeen>();
    CastCoordinator::Parts parts;
    parts.recovery = recovery;
    parts.ledger = std::make_shared<PausingLedger>(rig.ledger, point == PausePoint::afterBegin ? pauseKey : std::nullopt);
    parts.makeHUD = [seen] { return std::make_unique<ProbeCastPanel>(seen); };
    auto backend = std::make_shared<voice_command_test::StandInPreviewService>();
    backend->holdsConfirmationsValid = true;
    backend->serverClock = [] {
        const VoiceCommandContinuousInstant at = voiceCommandContinuousNow();
        return VoiceCommandServerTimeAnchor { double(QDateTime::currentSecsSinceEpoch()), at, at };
    };
    parts.service = backend;
    parts.scope = [scope] { return std::optional(scope); };
    parts.token = []() -> QCoro::Task<VoiceCommandPreviewStore::IDTokenResult> { co_return VoiceCommandPreviewStore::IDTokenResult { QString(kToken) }; };
    const std::optional<QString> writePause = point == PausePoint::afterWrite ? pauseKey : std::nullopt;
    parts.dispatch = [executor, connectors, writePause](VoiceCommandConfirmedOutcome outcome, QString confirmedAt,
                         CastCoordinator::FormattingContext formatting, CastCoordinator::AuthorizeWrite authorize,
                         CancellationToken cancellation) {
        return castProbeWrite(executor, connectors, writePause, std::move(outcome), std::move(confirmedAt), std::move(formatting),
            std::move(authorize), std::move(cancellation));
    };
    parts.reconcile = [executor, connectors](VoiceCommandConfirmedOutcome outcome, QString reference, QString confirmedAt,
                          CastCoordinator::FormattingContext formatting, CancellationToken cancellation) {
        return castProbeReadBack(executor, connectors, std::move(outcome), std::move(reference), std::move(confirmedAt),
            std::move(formatting), std::move(cancellation));
    };
    CastCoordinator cast(std::move(parts));

    await(cast.parkLeftOver(scope));
    std::printf("parked %lld\n", static_cast<long long>(cast.pending().size()));
    std::fflush(stdout);
    if (cast.recoveryReadFailed()) {
        std::fputs("the parked casts could not be read\n", stderr);
        return 1;
    }
    if (cast.pending().isEmpty())
        return 0;
    await(cast.resume(cast.pending().first().id));
    if (!cast.confirmed()) {
        std::fputs("the parked cast did not resume its confirmed plan\n", stderr);
        return 1;
    }
    if (!awaitCondition([&cast] { return !cast.isExecuting(); })) {
        std::fputs("the resumed execution never ended\n", stderr);
        return 1;
    }
    const VoiceCommandConfirmedPlan plan = *cast.confirmed();
    if (mode == QLatin1String("retry")) {
        if (!seen->handlers || !seen->handlers->onRetry)
            return 1;
        for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes) {
            const VoiceCommandEffectReceipt receipt = await(seen->handlers->onRetry(outcome.outcomeID));
            std::printf("retried %s %s\n", qPrintable(outcome.effectKey), qPrintable(rawValue(receipt.state)));
        }
    }
    QStringList keys;
    for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes)
        keys.append(outcome.effectKey);
    const QMap<QString, VoiceCommandEffectReceipt> receipts = await(rig.ledger->receipts(keys));
    for (const auto& [key, receipt] : receipts.asKeyValueRange())
        std::printf("receipt %s %s\n", qPrintable(key), qPrintable(rawValue(receipt.state)));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.size() < 2)
        return usage();
    const QString mode = arguments.takeFirst();
    const QString state = arguments.takeFirst();
    const bool cast = arguments.removeAll(QStringLiteral("--cast")) > 0;
    if (cast && mode != QLatin1String("execute") && mode != QLatin1String("retry") && mode != QLatin1String("begin")
        && mode != QLatin1String("check"))
        return usage();
    Rig rig(state, cast);
    if (mode.startsWith(QLatin1String("content-"))) {
        QString pause;
        if (arguments.size() == 2 && (arguments[0] == QLatin1String("--pause") || arguments[0] == QLatin1String("--paused")))
            pause = arguments[1];
        else if (!arguments.isEmpty())
            return usage();
        return contentActionSide(mode, rig, pause);
    }
    int count = 3;
    PausePoint point = PausePoint::none;
    int at = 0;
    QString key;
    bool holdConfirm = false;
    QString backendURL;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QLatin1String("--outcomes") && !arguments.isEmpty())
            count = arguments.takeFirst().toInt();
        else if ((argument == QLatin1String("--pause") || argument == QLatin1String("--paused")) && !arguments.isEmpty())
            point = pausePointNamed(arguments.takeFirst());
        else if (argument == QLatin1String("--at") && !arguments.isEmpty())
            at = arguments.takeFirst().toInt();
        else if (argument == QLatin1String("--hold-confirm"))
            holdConfirm = true;
        else if (argument == QLatin1String("--backend") && !arguments.isEmpty())
            backendURL = arguments.takeFirst();
        else if (mode == QLatin1String("begin") && key.isEmpty())
            key = argument;
        else
            return usage();
    }
    if (count < 1 || at < 0 || at >= count)
        return usage();
    const std::optional<QString> pauseKey
        = point == PausePoint::afterBegin || point == PausePoint::afterWrite ? std::optional(effectKeyOf(at)) : std::nullopt;

    if (mode == QLatin1String("serve") || mode == QLatin1String("confirm") || mode == QLatin1String("check-confirm"))
        return confirmationSide(mode, rig, count, holdConfirm, backendURL, point == PausePoint::afterSubmissionSnapshot);

    if (mode == QLatin1String("begin")) {
        if (key.isEmpty())
            return usage();
        if (!await(rig.ledger->prepare(key, QStringLiteral("race-outcome")))) {
            std::puts("unavailable");
            return 0;
        }
        const VoiceCommandPreviewEffectBeginResult answer = await(rig.ledger->begin(key, false));
        std::puts(std::holds_alternative<VoiceCommandPreviewEffectBeginResult::Issued>(answer.answer) ? "issued"
                : std::holds_alternative<VoiceCommandPreviewEffectBeginResult::Existing>(answer.answer) ? "existing"
                                                                                                          : "unavailable");
        return 0;
    }

    if (cast && (mode == QLatin1String("execute") || mode == QLatin1String("retry")))
        return castSide(mode, rig, count, point, pauseKey);
    const std::optional<VoiceCommandConfirmedPlan> plan = await(confirmedPlan(rig.manager, vaultConnector(rig.folders), count, cast));
    if (!plan) {
        std::fputs("the vault connector offers no note tool\n", stderr);
        return 1;
    }
    if (mode == QLatin1String("execute")) {
        const std::shared_ptr<VoiceCommandExecutionCoordinator> coordinator = rig.coordinator(point, pauseKey);
        printResult(await(coordinator->execute(*plan, QStringLiteral("probe-account"), QStringLiteral("test"))));
        return 0;
    }
    if (mode == QLatin1String("retry")) {
        const std::shared_ptr<VoiceCommandExecutionCoordinator> coordinator = rig.coordinator(PausePoint::none, std::nullopt);
        for (const VoiceCommandConfirmedOutcome& outcome : plan->outcomes) {
            const VoiceCommandEffectReceipt receipt
                = await(coordinator->retry(outcome.outcomeID, *plan, QStringLiteral("probe-account"), QStringLiteral("test")));
            std::printf("retried %s %s\n", qPrintable(receipt.effectKey), qPrintable(rawValue(receipt.state)));
        }
        return 0;
    }
    if (mode != QLatin1String("check"))
        return usage();

    QStringList keys;
    for (int index = 0; index < count; ++index)
        keys.append(effectKeyOf(index));
    const QMap<QString, VoiceCommandEffectReceipt> receipts = await(rig.ledger->receipts(keys));
    const QHash<int, int> notes = rig.notesByOutcome(count);
    QStringList faults;
    for (int index = 0; index < count; ++index) {
        const int written = notes.value(index);
        const std::optional<VoiceCommandEffectState> state = receipts.contains(effectKeyOf(index))
            ? std::optional(receipts.value(effectKeyOf(index)).state)
            : std::nullopt;
        const QString name = effectKeyOf(index) + QStringLiteral(" (") + (state ? rawValue(*state) : QStringLiteral("no receipt"))
            + QStringLiteral(")");
        if (written > 1)
            faults.append(name + QStringLiteral(": written %1 times").arg(written));
        // A cast's write whose end nobody heard stays unknown: it is never taken as accepted.
        if (cast && state == VoiceCommandEffectState::accepted)
            faults.append(name + QStringLiteral(": a cast's write counted as accepted"));
        if ((state == VoiceCommandEffectState::created || state == VoiceCommandEffectState::accepted) && written != 1)
            faults.append(name + QStringLiteral(": created without its note"));
        if ((!state || state == VoiceCommandEffectState::prepared || state == VoiceCommandEffectState::cancelled
                || state == VoiceCommandEffectState::failedBeforeWrite)
            && written != 0)
            faults.append(name + QStringLiteral(": a note without an issue"));
        // Every other outcome either ended in the killed run or never started: the run after the
        // restart and the retry write those that never started, once.
        if (pauseKey != effectKeyOf(index) && written != 1)
            faults.append(name + QStringLiteral(": not killed in its write, %1 notes").arg(written));
        if (pauseKey == effectKeyOf(index)) {
            if (point == PausePoint::afterWrite && written != 1)
                faults.append(name + QStringLiteral(": killed after its write, %1 notes").arg(written));
            if (point == PausePoint::afterBegin && written != 0)
                faults.append(name + QStringLiteral(": killed before its write, %1 notes").arg(written));
        }
        std::printf("outcome %s notes %d\n", qPrintable(name), written);
    }
    for (const QString& fault : faults)
        std::fprintf(stderr, "FAULT %s\n", qPrintable(fault));
    std::fflush(stdout);
    return faults.isEmpty() ? 0 : 1;
}
