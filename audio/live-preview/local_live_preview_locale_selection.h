#pragma once

#include "audio/live-preview/local_live_preview_asset_status.h"
#include "platform/system/tasks/cancellation_token.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace venkal {

// The walk over the locale candidates of one recording: the first whose assets are ready,
// starting at most one install and waiting for it at most once. Runs on a worker thread; the
// status and install operations may block.
namespace LocalLivePreviewLocaleSelection {

// Runs `operation` on a thread of its own and waits at most `duration` for its answer: the
// answer when it comes in time, false when the time runs out or `cancellation` fires first.
// The operation is never interrupted; a late answer is dropped.
bool boundedWait(std::chrono::milliseconds duration, std::function<bool()> operation,
    const CancellationToken& cancellation = CancellationToken());

template <class Candidate>
std::optional<Candidate> first(const QList<Candidate>& candidates,
    const std::function<LocalLivePreviewAssetStatus(const Candidate&)>& status,
    const std::function<bool(const Candidate&)>& install, std::chrono::milliseconds installWait,
    const std::function<void(const Candidate&, const QString& outcome)>& trace,
    const CancellationToken& cancellation = CancellationToken())
{
    bool installPending = false;
    for (const Candidate& candidate : candidates) {
        if (cancellation.isCancelled())
            return std::nullopt;
        switch (status(candidate)) {
        case LocalLivePreviewAssetStatus::installed:
            trace(candidate, QStringLiteral("installed"));
            return candidate;
        case LocalLivePreviewAssetStatus::downloading:
            trace(candidate, QStringLiteral("downloading"));
            continue;
        case LocalLivePreviewAssetStatus::unsupported:
            trace(candidate, QStringLiteral("unsupported_assets"));
            continue;
        case LocalLivePreviewAssetStatus::unknown:
            trace(candidate, QStringLiteral("unknown_status"));
            continue;
        case LocalLivePreviewAssetStatus::supported:
            break;
        }
        if (installPending) {
            trace(candidate, QStringLiteral("install_deferred"));
            continue;
        }
        // The install outlives the wait when it takes longer: it runs to its end in the
        // background, so a later recording finds the assets in place.
        if (boundedWait(installWait, [install, candidate] { return install(candidate); }, cancellation)) {
            trace(candidate, QStringLiteral("reserved"));
            return candidate;
        }
        if (cancellation.isCancelled())
            return std::nullopt;
        trace(candidate, QStringLiteral("install_pending"));
        installPending = true;
    }
    return std::nullopt;
}

} // namespace LocalLivePreviewLocaleSelection

} // namespace venkal
