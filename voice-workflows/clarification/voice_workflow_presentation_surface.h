#pragma once

#include "app/localization/interface_language.h"
#include "app/storage/json_decoding.h"
#include "app/storage/raw_value_enum.h"

#include <QString>

namespace venkal {

// Where a quick command was started: by voice, from a typed quick command, or from the actions
// on selected content. Questions, results and items are labelled with its name. Coded as its
// raw value; any other text is not a surface.
enum class VoiceWorkflowPresentationSurface { voiceCommand, textQuickCommand, contentActions };

template <> struct RawValueTable<VoiceWorkflowPresentationSurface> {
    static constexpr std::array<const char*, 3> names { "voice_quick_command", "quick_command", "content_actions" };
};

JsonResult<VoiceWorkflowPresentationSurface> decodeVoiceWorkflowPresentationSurface(
    const QJsonValue& value, const QString& path);

// The surfaces' names and the title of an item written without one of its own. Pure.
namespace VoiceWorkflowPresentationAssets {

QString displayName(VoiceWorkflowPresentationSurface surface, InterfaceLanguage language);
// "Venkal " and the surface's name; for content actions the name of one such action.
QString defaultArtifactTitle(VoiceWorkflowPresentationSurface surface, InterfaceLanguage language);

} // namespace VoiceWorkflowPresentationAssets

} // namespace venkal
