#pragma once

#include "tests/support/services/fake_mcp_server.h"
#include "tests/support/services/loopback_http_server.h"

#include <QString>

namespace venkal::testing {

class E2eWindowTest;

// The demo profile's Studio, filled through the program's window as a person fills it: two
// snippets from the Dashboard's Snippets card, an official action added from Discover, an
// Obsidian vault and a remote MCP server connected in the App Connections sheet, and an
// assistant of the user's own made on the Studio's Mine page with a shortcut of its own.
class DemoProfileStudioSteps {
public:
    explicit DemoProfileStudioSteps(E2eWindowTest& test);

    // Adds each item through the window; a fatal failure ends the test. The remote server
    // answers the program for as long as this object lives.
    void run();
    // Expects the profile saved into `profile` (DictationSession::saveProfile) to hold each item
    // as the program stored it.
    void expectKeptIn(const QString& profile) const;

private:
    void addSnippets();
    void addOfficialAction();
    void connectApps();
    void makeAssistant();

    E2eWindowTest& m_test;
    LoopbackHttpServer m_server;
    FakeMCPServer m_mcp;
};

} // namespace venkal::testing
