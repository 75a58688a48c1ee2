#pragma once

#include <QString>
#include <QUrl>

namespace venkal {

// What one update check found.
struct VenkalUpdateCheckResult {
    enum class Outcome {
        upToDate,
        updateAvailable,
        // The build names no update feed: nothing was asked.
        noFeedConfigured,
        // The feed address is not https (plain http is accepted only on this machine's loopback).
        insecureFeed,
        // The feed could not be reached, or answered with an error status or too much data.
        feedUnavailable,
        // The feed answered, but not with a document this client understands.
        invalidFeed,
    };

    Outcome outcome = Outcome::noFeedConfigured;
    // The newest version the feed names; empty unless the feed was read.
    QString latestVersion;
    // Where the new version is offered; empty unless an update is available.
    QUrl downloadPage;

    bool operator==(const VenkalUpdateCheckResult&) const = default;
};

}  // namespace venkal
