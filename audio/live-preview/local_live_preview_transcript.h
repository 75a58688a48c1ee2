#pragma once

#include <QString>

namespace venkal {

// The live transcript of a recording so far: the text of every final result, joined without
// separators, and the latest hypothesis that may still change (empty right after a final).
struct LocalLivePreviewTranscript {
    QString finalized;
    QString volatileText;

    bool operator==(const LocalLivePreviewTranscript&) const = default;
};

} // namespace venkal
