#pragma once

#include "app/workflows/voice_workflow_connector_kind.h"

#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace venkal {

struct VoiceWorkflowCandidate;
struct VoiceWorkflowConnectorConfig;

// The application icons shown beside destinations: which icon a destination's name, kind,
// connector or candidate has, and the icon's picture. The name functions are pure and safe on
// any thread; nothing is cached.
namespace VoiceWorkflowAppIconAsset {

// The resource folder of the icons: one "<name>.png" per icon name.
inline constexpr const char* resourceFolder = "VoiceWorkflowAppIcons/";
// The icon that is the desktop's mail program rather than a picture of ours.
inline constexpr const char* mailIconName = "apple_mail";

// Every icon name, in the order texts are matched against them.
QList<QString> resourceNames();

// The first icon whose alias the lower-cased text contains; none when no alias is contained.
// The order decides overlaps: "google calendar" before "calendar", "obsidian" before "notes".
std::optional<QString> resourceName(const QString& text);
// None for remote MCP servers, which have no fixed icon.
std::optional<QString> resourceName(VoiceWorkflowConnectorKind kind);
// A remote MCP server's icon is found from its shown name.
std::optional<QString> resourceName(const VoiceWorkflowConnectorConfig& connector);
// The icon of the first connector the candidate's destination is; else found from the
// candidate's server id, server name, tool name and display name.
std::optional<QString> resourceName(
    const VoiceWorkflowCandidate& candidate, const QList<VoiceWorkflowConnectorConfig>& connectors);

// The icon's picture, scaled to size x size when a size is given. The mail icon is the icon of
// the desktop's handler of mailto links, none without one (never a resource). Others load the
// resource file; none when it is missing or is not an image.
std::optional<QImage> image(const QString& name, std::optional<int> size = std::nullopt);

// The desktop-file id of the desktop's default handler of mailto links (the first installed
// one that the mimeapps lists name), empty when there is none.
QString mailtoHandlerDesktopID();

} // namespace VoiceWorkflowAppIconAsset

} // namespace venkal
