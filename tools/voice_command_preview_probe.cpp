// Drives a real preview snapshot store from a plan and an edit script and prints what the user
// would see and what lies sealed on disk, to check a backend answer and a sequence of edits by
// hand.
//
//   venkal-voice-command-preview-probe PLAN EDITS --folder DIR [--account SCOPE]
//           [--environment NAME] [--park] [--memory-keys]
//       PLAN is a preview plan as the backend sends it, EDITS a JSON array of mutations. Prints
//       the rendered plan (the plan with the edits folded in), the decrypted draft snapshot
//       written to DIR/preview-v1.enc and, with --park, the parked entries after the draft is
//       parked. The key comes from the desktop's secret store (service
//       "com.venkal.voice-command-preview-recovery"), or with --memory-keys from memory.
//
// Exit status: 0 when every step succeeds, 1 when one fails (its reason is printed), 2 for a
// usage error.

#include "platform/fake/in_memory_secret_store.h"
#include "platform/system/files/secret_store.h"
#include "voice-commands/preview/voice_command_preview_reducer.h"
#include "voice-commands/recovery/voice_command_preview_cipher_envelope.h"
#include "voice-commands/recovery/voice_command_preview_recovery_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>

#include <qcoro/qcorotask.h>

using namespace venkal;

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err() << "cannot read " << path << ": " << file.errorString() << Qt::endl;
        return std::nullopt;
    }
    return file.readAll();
}

QString describe(const VoiceCommandPreviewRecoveryStoreError& error)
{
    switch (error.kind) {
    case VoiceCommandPreviewRecoveryStoreError::Kind::cancelled:
        return QStringLiteral("cancelled");
    case VoiceCommandPreviewRecoveryStoreError::Kind::recovery:
        return error.recovery.errorCase == VoiceCommandPreviewRecoveryError::Case::keychain
            ? QStringLiteral("keychain(%1)").arg(error.recovery.status)
            : QStringLiteral("invalidCiphertext");
    case VoiceCommandPreviewRecoveryStoreError::Kind::fileSystem:
        break;
    }
    return QStringLiteral("file system: ") + error.reason;
}

// The task's result, the event loop running meanwhile (the results have no empty state, so
// QCoro's waitFor cannot hold them).
template <class T> T finish(QCoro::Task<T>& task)
{
    std::optional<T> result;
    QEventLoop loop;
    const auto keep = [&]() -> QCoro::Task<void> {
        result.emplace(co_await task);
        loop.quit();
    };
    auto running = keep();
    if (!result)
        loop.exec();
    return std::move(*result);
}

QString pretty(const QByteArray& json)
{
    return QString::fromUtf8(QJsonDocument::fromJson(json).toJson(QJsonDocument::Indented));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("plan", "A preview plan as the backend sends it.");
    parser.addPositionalArgument("edits", "A JSON array of mutations.");
    const QCommandLineOption folderOption("folder", "Where the snapshot is written.", "dir");
    const QCommandLineOption accountOption("account", "The account scope.", "scope", "probe-account");
    const QCommandLineOption environmentOption("environment", "The backend environment.", "name", "test");
    const QCommandLineOption parkOption("park", "Park the draft and list the parked entries.");
    const QCommandLineOption memoryKeysOption("memory-keys", "Keep the key in memory, not in the secret store.");
    parser.addOptions({ folderOption, accountOption, environmentOption, parkOption, memoryKeysOption });
    parser.addHelpOption();
    parser.process(application);
    if (parser.positionalArguments().size() != 2 || !parser.isSet(folderOption)) {
        err() << parser.helpText();
        return 2;
    }

    const auto planBytes = readFile(parser.positionalArguments().at(0));
    const auto editBytes = readFile(parser.positionalArguments().at(1));
    if (!planBytes || !editBytes)
        return 1;
    const auto plan = VoiceCommandPreviewPlan::decode(*planBytes);
    if (!plan) {
        err() << "plan: " << plan.error().codingPath << ": " << plan.error().message << Qt::endl;
        return 1;
    }
    const QJsonDocument editDocument = QJsonDocument::fromJson(*editBytes);
    const auto edits = decodeVoiceCommandPreviewMutations(QJsonValue(editDocument.array()), QString());
    if (!editDocument.isArray() || !edits) {
        err() << "edits: not an array of mutations" << (edits ? QString() : QStringLiteral(" (%1: %2)").arg(edits.error().codingPath, edits.error().message))
              << Qt::endl;
        return 1;
    }

    const VoiceCommandPreviewPlan rendered = VoiceCommandPreviewReducer::reduce(*plan, *edits);
    out() << "== rendered plan\n" << pretty(rendered.encode().toJson()) << Qt::flush;

    std::shared_ptr<SecretStore> secrets = parser.isSet(memoryKeysOption) ? std::make_shared<InMemorySecretStore>() : SecretStore::system();
    auto keys = std::make_shared<KeychainVoiceCommandPreviewRecoveryKeyProvider>(secrets,
        KeychainVoiceCommandPreviewRecoveryKeyProvider::previewRecoveryService(), KeychainVoiceCommandPreviewRecoveryKeyProvider::account());
    FileVoiceCommandPreviewRecoveryStore store(parser.value(folderOption) + QStringLiteral("/preview-v1.enc"), keys);
    const QString account = parser.value(accountOption);
    const QString environment = parser.value(environmentOption);
    const QDateTime now = QDateTime::currentDateTimeUtc();

    VoiceCommandPreviewDraftSnapshot draft { *plan, *edits, account, environment, std::nullopt, std::nullopt, now, std::nullopt, std::nullopt, std::nullopt };
    auto saving = store.savePreviewAsync(draft, store.reserveStorageGeneration());
    const auto saved = finish(saving);
    if (!saved) {
        err() << "save: " << describe(saved.error()) << Qt::endl;
        return 1;
    }
    auto keying = keys->loadOrCreateKey();
    const auto key = finish(keying);
    const auto sealed = readFile(store.snapshotPath());
    const auto plaintext = key && sealed ? VoiceCommandPreviewCipherEnvelope::open(*sealed, *key) : std::nullopt;
    if (!plaintext) {
        err() << "the written draft does not open" << Qt::endl;
        return 1;
    }
    out() << "== decrypted draft (" << store.snapshotPath() << ")\n" << pretty(*plaintext) << Qt::flush;

    if (parser.isSet(parkOption)) {
        const VoiceCommandPreviewRecoveryScope scope { account, environment, now };
        auto parking = store.suspendCurrent(scope);
        const auto parked = finish(parking);
        if (!parked) {
            err() << "park: " << describe(parked.error()) << Qt::endl;
            return 1;
        }
        auto listing = store.pendingEntries(scope);
        const auto entries = finish(listing);
        if (!entries) {
            err() << "list: " << describe(entries.error()) << Qt::endl;
            return 1;
        }
        out() << "== parked entries\n";
        for (const auto& entry : *entries)
            out() << entry.id.toString(QUuid::WithoutBraces).toUpper() << ' ' << entry.createdAt.toString(Qt::ISODateWithMs) << '\n';
        out() << Qt::flush;
    }
    return 0;
}
