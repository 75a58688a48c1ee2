// venkal-fake-providers: the web providers' loopback fakes of the tests on 127.0.0.1 (Todoist,
// Flomo's incoming webhook and MCP endpoint, Notion, Gmail and Google Calendar), for a person to
// try the providers with venkal-connector-probe in internal test mode:
//
//     venkal-fake-providers
//
// prints the probe's --provider-origin arguments, the secrets each fake takes and the variable
// that puts the real program's web providers (in internal test mode, in the test build) at the
// Notion fake, then serves until interrupted. What the fakes keep lives as long as they run.

#include "tests/support/services/fake_flomo_server.h"
#include "tests/support/services/fake_google_apis.h"
#include "tests/support/services/fake_notion_server.h"
#include "tests/support/services/fake_todoist_server.h"
#include "tests/support/services/loopback_http_server.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace venkal::testing;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString flomoToken = QStringLiteral("fake-flomo-token");

    // Todoist and Flomo on one server: their paths differ.
    LoopbackHttpServer web;
    FakeTodoistServer todoist { web };
    todoist.token = QStringLiteral("fake-todoist-token");
    FakeFlomoServer flomo { web };
    flomo.setToken(flomoToken);

    FakeNotionServer notion;
    FakeGoogleAPIs google;

    const QString webOrigin = web.url(QString()).toString();
    QTextStream out(stdout);
    out << "--provider-origin todoist=" << webOrigin << " --provider-origin flomo=" << webOrigin
        << " --provider-origin notion=" << notion.server.url(QString()).toString()
        << " --provider-origin gmail=" << google.server.url(QString()).toString()
        << " --provider-origin google-calendar=" << google.server.url(QString()).toString() << "\n";
    out << "secrets: todoist " << todoist.token << ", flomo MCP " << flomoToken << " (with --endpoint "
        << flomo.mcp.endpoint().toString() << "), flomo webhook " << flomo.webhookURL().toString() << ", notion " << notion.token
        << "; Google access in internal test mode: " << google.acceptedTokens.value(0) << "\n";
    // The program takes one origin for all its web providers: Notion's, the one a content
    // action or a voice command writes to end to end.
    out << "Venkal: VENKAL_INTERNAL_TEST_MODE=1 VENKAL_TEST_PROVIDER_ORIGIN=" << notion.server.url(QString()).toString()
        << " (every web provider at the Notion fake)\n";
    out.flush();
    return QCoreApplication::exec();
}
