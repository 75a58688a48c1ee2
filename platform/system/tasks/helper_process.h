#pragma once

#include "platform/system/tasks/cancellation_token.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>

namespace venkal {

// A small helper program of our own, run for one answer: found beside this program's
// executable, run with the arguments of one question, its standard output collected under a
// byte limit and a time-out, ended when it overstays or the question is cancelled (SIGTERM, then
// SIGKILL after a short grace: a helper that ignores the first must not keep its caller busy
// for ever) and always reaped. Every failure is none. Blocks the calling thread: never run it
// on the GUI thread.
class HelperProcess {
public:
    HelperProcess() = delete;

    // How long a helper has to leave after SIGTERM before it gets SIGKILL.
    static constexpr std::chrono::milliseconds terminationGrace {250};

    // The helper `fileName` beside this program's executable; none when that cannot be found.
    // Whether a file is there is not checked (a missing one fails to launch).
    static std::optional<QString> besideProgram(const char* fileName);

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
};

} // namespace venkal
