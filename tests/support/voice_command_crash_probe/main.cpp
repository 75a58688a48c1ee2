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
//
// A paused probe prints "paused POINT EFFECT_KEY" and waits to be killed. `begin` prepares KEY
// and begins it once, printing "issued", "existing" or "unavailable". `check` exits 1, naming
// each fault, when a note exists twice, a created or accepted outcome has no note, an outcome
// never issued has one, or the paused outcome's note is not what the point allows.

#include "app/storage/raw_value_enum.h"
#include "connectors/executor/mcp_client_manager.h"
#include "tests/connectors/providers/web/web_provider_fixture.h"
#include "voice-workflows/clarification/voice_workflow_presentation_surface.h"
#include "voice-workflows/connectors/voice_workflow_tool_catalog.h"
#include "voice-commands/connector-adapter/voice_command_connector_adapter.h"
#include "voice-commands/effects/file_voice_command_preview_effect_ledger.h"
#include "voice-commands/effects/voice_command_execution_coordinator.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRandomGenerator>

#include <qcoro/qcorotask.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace venkal;

namespace {

const QUuid kVaultConnectorID = QUuid::fromString(QStringLiteral("{5b0e7a52-3c1d-4f6e-9a2b-7c8d9e0f1a2b}"));

enum class PausePoint { none, afterBegin, afterWrite };

PausePoint pausePointNamed(const QString& name)
{
    if (name == QLatin1String("after-begin"))
        return PausePoint::afterBegin;
    if (name == QLatin1String("after-write"))
        return PausePoint::afterWrite;
    return PausePoint::none;
}

QString effectKeyOf(int index) { return QStringLiteral("probe-effect-%1").arg(index); }
QString outcomeIDOf(int index) { return QStringLiteral("probe-outcome-%1").arg(index); }
QString titleOf(int index) { return QStringLiteral("Probe note %1").arg(index); }

struct Folders {
    QString state;
    QString vault() const { return state + QStringLiteral("/vault"); }
    QString ledger() const { return state + QStringLiteral("/ledger/voice-command-preview-v1-effect-ledger.json"); }
    QString key() const { return state + QStringLiteral("/ledger.key"); }
};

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
    QCoro::Task<std::optional<VoiceCommandEffectReceipt>> prepare(QString effectKey, QString outcomeID) override
    {
        return m_ledger->prepare(std::move(effectKey), std::move(outcomeID));
    }
    QCoro::Task<VoiceCommandPreviewEffectBeginResult> begin(QString effectKey, bool allowFailedRetry) override
    {
        const std::shared_ptr<VoiceCommandPreviewEffectLedger> ledger = m_ledger;
        const std::optional<QString> pauseKey = m_pauseKey;
        QCoro::Task<VoiceCommandPreviewEffectBeginResult> beginning = ledger->begin(effectKey, allowFailedRetry);
        VoiceCommandPreviewEffectBeginResult answer = co_await std::move(beginning);
        if (pauseKey == effectKey && std::holds_alternative<VoiceCommandPreviewEffectBeginResult::Issued>(answer.answer))
            holdForKill("after-begin", effectKey);
        co_return answer;
    }
    QCoro::Task<bool> complete(VoiceCommandEffectReceipt receipt) override { return m_ledger->complete(std::move(receipt)); }
    QCoro::Task<bool> reconcile(VoiceCommandEffectReceipt receipt) override { return m_ledger->reconcile(std::move(receipt)); }
    QCoro::Task<std::optional<VoiceCommandEffectReceipt>> receipt(QString effectKey) override
    {
        return m_ledger->receipt(std::move(effectKey));
    }
    QCoro::Task<QMap<QString, VoiceCommandEffectReceipt>> receipts(QStringList effectKeys) override
    {
        return m_ledger->receipts(std::move(effectKeys));
    }
    QCoro::Task<QMap<QString, VoiceCommandEffectReceipt>> cancelPrepared(QList<Pending> outcomes, QString evidence) override
    {
        return m_ledger->cancelPrepared(std::move(outcomes), std::move(evidence));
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
QCoro::Task<std::optional<VoiceCommandConfirmedPlan>> confirmedPlan(const MCPClientManager& manager, VoiceWorkflowConnectorConfig connector, int count)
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
    for (int index = 0; index < count; ++index) {
        VoiceCommandConfirmedOutcome outcome;
        outcome.outcomeID = outcomeIDOf(index);
        outcome.kind = VoiceCommandOutcomeKind::note;
        outcome.profileID = QStringLiteral("obsidian.create_note.v1");
        outcome.connectorID = tool->providerID.value_or(QString());
        outcome.connectorKind = VoiceWorkflowConnectorKind::obsidianVault;
        outcome.connectorInstanceID = connector.id.toString(QUuid::WithoutBraces);
        outcome.toolName = tool->toolName;
        outcome.schemaFingerprint = QStringLiteral("probe-schema");
        outcome.destinationRevision = *tool->localDestinationRevision;
        outcome.targetToken = tool->deviceDefaultTarget;
        outcome.capabilityRevision = QStringLiteral("probe-capability");
        outcome.executionLocation = VoiceCommandConnectorAdapter::executionLocation();
        outcome.projectedFields.insert(QStringLiteral("title"), VoiceCommandFieldValue { VoiceCommandFieldValue::Text { titleOf(index) } });
        outcome.projectedFields.insert(
            QStringLiteral("body"), VoiceCommandFieldValue { VoiceCommandFieldValue::Text { QStringLiteral("Written by the crash probe.") } });
        outcome.effectKey = effectKeyOf(index);
        plan.outcomes.append(outcome);
    }
    co_return plan;
}

struct Rig {
    Folders folders;
    QNetworkAccessManager network;
    std::shared_ptr<venkal::testing::MemoryCredentials> credentials = std::make_shared<venkal::testing::MemoryCredentials>();
    MCPClientManager manager { &network, credentials, {} };
    std::shared_ptr<FileVoiceCommandPreviewEffectLedger> ledger;

    explicit Rig(QString state) : folders { std::move(state) }
    {
        QDir().mkpath(folders.vault());
        QDir().mkpath(QFileInfo(folders.ledger()).absolutePath());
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
            [](const VoiceCommandConfirmedOutcome&) { return false; });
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

void printResult(const VoiceCommandEffectResult& result)
{
    for (const VoiceCommandEffectReceipt& receipt : result.receipts)
        std::printf("receipt %s %s\n", qPrintable(receipt.effectKey), qPrintable(rawValue(receipt.state)));
    std::fflush(stdout);
}

int usage()
{
    std::fputs("usage: venkal-voice-command-crash-probe execute|retry|begin|check STATE [options]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.size() < 2)
        return usage();
    const QString mode = arguments.takeFirst();
    Rig rig(arguments.takeFirst());
    int count = 3;
    PausePoint point = PausePoint::none;
    int at = 0;
    QString key;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QLatin1String("--outcomes") && !arguments.isEmpty())
            count = arguments.takeFirst().toInt();
        else if ((argument == QLatin1String("--pause") || argument == QLatin1String("--paused")) && !arguments.isEmpty())
            point = pausePointNamed(arguments.takeFirst());
        else if (argument == QLatin1String("--at") && !arguments.isEmpty())
            at = arguments.takeFirst().toInt();
        else if (mode == QLatin1String("begin") && key.isEmpty())
            key = argument;
        else
            return usage();
    }
    if (count < 1 || at < 0 || at >= count)
        return usage();
    const std::optional<QString> pauseKey = point == PausePoint::none ? std::nullopt : std::optional(effectKeyOf(at));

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

    const std::optional<VoiceCommandConfirmedPlan> plan = await(confirmedPlan(rig.manager, vaultConnector(rig.folders), count));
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
        if ((state == VoiceCommandEffectState::created || state == VoiceCommandEffectState::accepted) && written != 1)
            faults.append(name + QStringLiteral(": created without its note"));
        if ((!state || state == VoiceCommandEffectState::prepared || state == VoiceCommandEffectState::cancelled
                || state == VoiceCommandEffectState::failedBeforeWrite)
            && written != 0)
            faults.append(name + QStringLiteral(": a note without an issue"));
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
