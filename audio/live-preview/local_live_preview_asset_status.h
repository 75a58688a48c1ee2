#pragma once

#include <QString>

namespace venkal {

// Whether the language assets of a live-preview locale are ready.
enum class LocalLivePreviewAssetStatus { installed, supported, downloading, unsupported, unknown };

// The case name, as diagnostic lines show it.
QString localLivePreviewAssetStatusName(LocalLivePreviewAssetStatus status);

} // namespace venkal
