#pragma once

namespace venkal {

// The on-device live transcript of one recording. The hub only holds the running one and
// releases it when the recording ends; the live-preview feature derives the real session.
class LocalLivePreviewSession {
public:
    virtual ~LocalLivePreviewSession() = default;
};

} // namespace venkal
