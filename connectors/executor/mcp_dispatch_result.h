#pragma once

#include "app/storage/raw_value_enum.h"

#include <QString>

#include <optional>

namespace venkal {

// The proof of one write: what the provider calls the created item and where it lives.
struct MCPDispatchCreatedEvidence {
    enum class Kind { providerObjectID, localPath, verifiedURL };
    Kind kind = Kind::providerObjectID;
    QString objectID;
    QString targetContainerID;

    bool operator==(const MCPDispatchCreatedEvidence&) const = default;
};

template <> struct RawValueTable<MCPDispatchCreatedEvidence::Kind> {
    static constexpr std::array<const char*, 3> names { "provider_object_id", "local_path", "verified_url" };
};

// One write that returned normally.
struct MCPDispatchResult {
    enum class Outcome { createdVerified, acceptedUnverified };
    // The connector's display name.
    QString destinationName;
    QString toolName;
    std::optional<QString> responsePreview;
    std::optional<MCPDispatchCreatedEvidence> createdEvidence;
    Outcome outcome = Outcome::createdVerified;

    bool operator==(const MCPDispatchResult&) const = default;
};

template <> struct RawValueTable<MCPDispatchResult::Outcome> {
    static constexpr std::array<const char*, 2> names { "created_verified", "accepted_unverified" };
};

// Shared by one dispatch and its provider path: set once the caller's authorize-write step
// returned, immediately before the provider request, and never set back. A failure read with it
// tells an error raised before the write from one raised after it.
class MCPDispatchWritePhase {
public:
    bool authorizationGranted() const { return m_authorizationGranted; }
    void markAuthorizationGranted() { m_authorizationGranted = true; }

private:
    bool m_authorizationGranted = false;
};

} // namespace venkal
