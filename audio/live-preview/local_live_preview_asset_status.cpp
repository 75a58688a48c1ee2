#include "audio/live-preview/local_live_preview_asset_status.h"

namespace venkal {

QString localLivePreviewAssetStatusName(LocalLivePreviewAssetStatus status)
{
    switch (status) {
    case LocalLivePreviewAssetStatus::installed:
        return QStringLiteral("installed");
    case LocalLivePreviewAssetStatus::supported:
        return QStringLiteral("supported");
    case LocalLivePreviewAssetStatus::downloading:
        return QStringLiteral("downloading");
    case LocalLivePreviewAssetStatus::unsupported:
        return QStringLiteral("unsupported");
    case LocalLivePreviewAssetStatus::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace venkal
