#pragma once

#include "app/storage/raw_value_enum.h"

#include <QString>

#include <optional>

namespace venkal {

// What one connection test of a saved connector did. Analytics logs the case's name.
enum class MCPConnectionTestKind { createdAndCleaned, createdLeftBehind, acceptedUnverified, dryRun };

template <> struct RawValueTable<MCPConnectionTestKind> {
    static constexpr std::array<const char*, 4> names { "createdAndCleaned", "createdLeftBehind", "acceptedUnverified",
        "dryRun" };
};

struct MCPConnectionTestResult {
    MCPConnectionTestKind kind = MCPConnectionTestKind::dryRun;
    // The connector's display name.
    QString connectorName;
    // The label of the entry written, as the provider gave it back; none for dry runs.
    std::optional<QString> entryLabel;
    // The tools the connection offers, for dry runs of tool-based connections.
    std::optional<int> toolCount;
    // `createdLeftBehind` only: the service that was sent the entry's removal and never answered
    // (it may still carry it out, so whether the entry is still there is not known).
    std::optional<QString> removalUnansweredBy;

    // A dry run of a connector: nothing written, so no entry label.
    static MCPConnectionTestResult dryRun(QString connectorName, std::optional<int> toolCount = std::nullopt)
    {
        return { MCPConnectionTestKind::dryRun, std::move(connectorName), std::nullopt, toolCount };
    }
    // The connector's last known tool count after this test: the new count when the test has
    // one, else the old.
    std::optional<int> updatedToolCount(std::optional<int> lastKnown) const { return toolCount ? toolCount : lastKnown; }

    bool operator==(const MCPConnectionTestResult&) const = default;
};

} // namespace venkal
