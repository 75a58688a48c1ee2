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

// A voice command's connection settings window focused on a saved remote server whose preview
// has expired: the settings blocked, "Preview expired", Return still offered.
void connectionSettingsWindowView(QWidget* host, const QString& language);

} // namespace venkal::uicheck
