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

} // namespace venkal::uicheck
