#pragma once

#include "app/workflows/voice_workflow_connector_settings_mutation.h"
#include "platform/system/tasks/result.h"

#include <QDateTime>
#include <QList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

namespace venkal {

// The staged pipeline every change of the saved connectors ends in: each change that asks for
// it is tested and its desktop permissions obtained, then stamped, and only when all passed
// does the whole batch reach the one persist step. Whether the commit is still wanted is asked
// before and after every wait, so a stale commit never reaches persist. GUI thread; each
// awaited step returns there.
struct VoiceWorkflowConnectorSettingsCommitBoundary {
    VoiceWorkflowConnectorSettingsCommitBoundary() = delete;

    // A failure is the failing step's error, or none when the commit went stale or was
    // cancelled (which callers take quietly).
    template <class Error> using Failure = std::optional<Error>;
    template <class Persisted, class Error> using Outcome = Result<Persisted, Failure<Error>>;

    template <class Error> struct Steps {
        // False once the commit is no longer wanted (the task cancelled, the account or the
        // request it serves changed).
        std::function<bool()> isCurrent;
        // None when the change works.
        std::function<QCoro::Task<std::optional<Error>>(VoiceWorkflowConnectorSettingsMutation)> validate;
        std::function<QCoro::Task<std::optional<Error>>(VoiceWorkflowConnectorKind)> prewarmPermissions;
        std::function<QDateTime()> now;
    };

    // Persist runs at most once, with every change in the order given, after the last check;
    // its answer is the commit's.
    template <class Persisted, class Error>
    static QCoro::Task<Outcome<Persisted, Error>> commit(QList<VoiceWorkflowConnectorSettingsMutation> mutations,
        Steps<Error> steps,
        std::function<QCoro::Task<Outcome<Persisted, Error>>(QList<VoiceWorkflowConnectorSettingsMutation>)> persist)
    {
        const auto stale = [&steps] { return !steps.isCurrent || !steps.isCurrent(); };
        const auto now = [&steps] { return steps.now ? steps.now() : QDateTime::currentDateTimeUtc(); };
        const auto cancelled = [] { return Unexpected { Failure<Error> {} }; };
        if (stale())
            co_return cancelled();
        QList<VoiceWorkflowConnectorSettingsMutation> committed;
        committed.reserve(mutations.size());
        for (VoiceWorkflowConnectorSettingsMutation mutation : std::as_const(mutations)) {
            if (mutation.requiresValidation) {
                if (stale())
                    co_return cancelled();
                auto validating = steps.validate(mutation);
                // A test that fails after the commit went stale is not this commit's to report.
                if (std::optional<Error> failed = co_await std::move(validating))
                    co_return stale() ? cancelled() : Unexpected { Failure<Error> { std::move(*failed) } };
                if (stale())
                    co_return cancelled();
                auto prewarming = steps.prewarmPermissions(mutation.connector.kind);
                if (std::optional<Error> failed = co_await std::move(prewarming))
                    co_return stale() ? cancelled() : Unexpected { Failure<Error> { std::move(*failed) } };
                if (stale())
                    co_return cancelled();
                mutation.connector.validatedAt = now();
                mutation.connector.validationError.reset();
            }
            mutation.connector.updatedAt = now();
            committed.append(std::move(mutation));
        }
        if (stale())
            co_return cancelled();
        auto persisting = persist(std::move(committed));
        co_return co_await std::move(persisting);
    }
};

} // namespace venkal
