#pragma once

#include "connectors/apple-notes/apple_notes_document.h"
#include "connector-errors/connector_failure.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class AppleNotesScriptExecuting;

// The notes provider as the connector executor holds it: the default destination, one create
// proved by reading the note back, and the proof of an earlier create.
class AppleNotesAutomating {
public:
    template <class T> using Outcome = Result<T, ConnectorFailure>;
    virtual ~AppleNotesAutomating() = default;
    virtual QCoro::Task<Outcome<AppleNotesDestination>> defaultDestination(CancellationToken cancellation = {}) = 0;
    virtual QCoro::Task<Outcome<AppleNotesCreatedNote>> createNote(
        AppleNotesCanonicalDocument document, AppleNotesDestination destination, CancellationToken cancellation = {})
        = 0;
    virtual QCoro::Task<Outcome<AppleNotesCreatedNote>> verifyNote(QString id, AppleNotesCanonicalDocument document,
        AppleNotesDestination destination, CancellationToken cancellation = {})
        = 0;
};

// Every call runs on the caller's (GUI) thread; only the scripts run on the executor's worker.
// A note that was created but could not be proved within the read-back schedule is an unknown
// outcome carrying its identifier, never "not created", so no caller writes a second one.
class SystemAppleNotesAutomation final : public AppleNotesAutomating {
public:
    // Pauses between read-back attempts; false when the pause was cut short by a cancel.
    using Sleep = std::function<QCoro::Task<bool>(std::uint64_t nanoseconds, CancellationToken cancellation)>;
    // Seconds on a clock that only moves forward.
    using Clock = std::function<double()>;

    struct Options {
        int readbackAttemptLimit = 41;
        std::uint64_t readbackDelayNanoseconds = 250'000'000;
        double readbackDeadlineSeconds = 2.5;
        Sleep sleep;
        Clock now;
    };

    // Without an executor, one on its own worker over the desktop's notes host.
    explicit SystemAppleNotesAutomation(std::shared_ptr<AppleNotesScriptExecuting> scriptExecutor = {});
    SystemAppleNotesAutomation(std::shared_ptr<AppleNotesScriptExecuting> scriptExecutor, Options options);

    QCoro::Task<Outcome<AppleNotesDestination>> defaultDestination(CancellationToken cancellation = {}) override;
    QCoro::Task<Outcome<AppleNotesCreatedNote>> createNote(AppleNotesCanonicalDocument document,
        AppleNotesDestination destination, CancellationToken cancellation = {}) override;
    QCoro::Task<Outcome<AppleNotesCreatedNote>> verifyNote(QString id, AppleNotesCanonicalDocument document,
        AppleNotesDestination destination, CancellationToken cancellation = {}) override;

    // An expression that evaluates to exactly the text: quoted lines joined by linefeed.
    static QString appleScriptStringLiteral(const QString& text);
    // The script bodies, as handed to the executor.
    static QString defaultDestinationScript();
    static QString createNoteScript(const QString& htmlBody, const AppleNotesDestination& destination);
    static QString readNoteScript(const QString& id, const AppleNotesDestination& destination);
    // The opening and closing text of the scripts that may write: the host's unreachability is
    // -27001 until the write was issued, and passes through afterwards.
    static QString withErrorTrailer(const QString& body);

private:
    QCoro::Task<Outcome<std::optional<AppleNotesCreatedNote>>> readNote(
        QString id, AppleNotesDestination destination, double timeoutSeconds, CancellationToken cancellation);
    QCoro::Task<std::optional<AppleNotesCreatedNote>> readbackProof(
        QString id, AppleNotesCanonicalDocument document, AppleNotesDestination destination, CancellationToken cancellation);

    std::shared_ptr<AppleNotesScriptExecuting> m_executor;
    Options m_options;
};

} // namespace venkal
