#pragma once

#include "platform/system/cancellation_token.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>

namespace venkal {

// The application's side of the helper program: finds it, runs it with the arguments of one
// read, collects its standard output under a byte limit and a time-out, ends it when it
// overstays or the read is cancelled (SIGTERM, then SIGKILL after a short grace: a helper that
// ignores the first must not keep the caller's read coordinator busy for ever) and always reaps
// it. Every failure is none. Blocks the calling thread: run it inside a
// BoundedInputReadCoordinator read.
class ClipboardReadProcess {
public:
    ClipboardReadProcess() = delete;

    // The reply byte limits of the two reads.
    static constexpr std::int64_t clipboardReplyByteLimit = 135'266'304;
    static constexpr std::int64_t focusedApplicationReplyByteLimit = 1'024;
    static constexpr double focusedApplicationTimeoutSeconds = 0.75;
    // How long a helper has to leave after SIGTERM before it gets SIGKILL.
    static constexpr std::chrono::milliseconds terminationGrace {250};

    // The helper beside this program's executable; none when that cannot be found. Whether a
    // file is there is not checked (a missing one fails to launch).
    static std::optional<QString> helperExecutablePath();

    // The helper's whole standard output after exit status 0; none on a launch failure, a
    // time-out that is not a positive finite number, an output over `maximumReplyBytes`
    // (exactly at it is accepted), a read error, the time-out, a cancelled token (before or
    // during the run; the helper is ended then), or any other exit.
    static std::optional<QByteArray> run(const QStringList& arguments, const QString& executablePath,
        double timeoutSeconds, std::int64_t maximumReplyBytes,
        const CancellationToken& cancellation = CancellationToken());

    // run() decoded as the reply type R (R::decode); none when either fails.
    template <class R>
    static std::optional<R> read(const QStringList& arguments, const QString& executablePath, double timeoutSeconds,
        std::int64_t maximumReplyBytes, const CancellationToken& cancellation = CancellationToken())
    {
        const std::optional<QByteArray> bytes
            = run(arguments, executablePath, timeoutSeconds, maximumReplyBytes, cancellation);
        if (!bytes)
            return std::nullopt;
        return R::decode(*bytes);
    }

    // The process that holds the keyboard focus, read by the helper: none unless it answers
    // with an id of 1 or more.
    static std::optional<std::int32_t> focusedProcessID();
};

} // namespace venkal
