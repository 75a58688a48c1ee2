#pragma once

#include <QString>

class QWidget;

namespace venkal::uicheck {

// The connection settings view over sample connectors: the form section (direct mode, a paused
// connector, a learned preference and a status), the embedded view focused on a Notion
// recovery, the embedded view on a remote server with a pasted import (one server filled, one
// skipped), the Flomo editor with its webhook and MCP connections both saved, the guided Notion
// setup before a connection and once one is saved and a remote server's section closing on
// its notice.
enum class ConnectionSettingsSample { formSection, notionFocus, remoteImport, flomo, notionGuided, notionGuidedConnected, remoteNotice };
void connectionSettingsView(QWidget* host, const QString& language, ConnectionSettingsSample sample);

// The connection studio over sample connectors: the apps with a saved and a disabled
// connection, a test under way, the question before leaving unsaved changes, and the intent
// preferences (a remembered choice, one picker open on the offered destinations).
enum class ConnectionStudioSample { apps, testing, unsavedDialog, preferences };
void connectionStudioView(QWidget* host, const QString& language, ConnectionStudioSample sample);

// A voice command's connection settings window focused on a saved remote server: ready (the
// preview on screen still offers the recovery and the server's name was edited, so Save can be
// pressed), failed (that save refused: the window says so) and expired (no preview offers the
// request any more: the settings blocked, "Preview expired", Return still offered).
enum class ConnectionSettingsWindowSample { ready, failed, expired };
void connectionSettingsWindowView(QWidget* host, const QString& language, ConnectionSettingsWindowSample sample);

} // namespace venkal::uicheck
