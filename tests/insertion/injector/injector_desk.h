#pragma once

#include "insertion/injector/text_injector.h"
#include "platform/fake/scripted_accessibility_client.h"
#include "tests/support/fakes/scripted_focus_workspace.h"

#include <QTimeZone>

#include <atomic>
#include <memory>

namespace venkal::testing {

// The desktop the injector tests script: a frontmost editor (pid 812) with a window and a
// focused text field, a manual uptime clock, and the GUI thread's injector over both.
struct InjectorDesk {
    std::shared_ptr<ScriptedAccessibilityClient> client = std::make_shared<ScriptedAccessibilityClient>();
    std::shared_ptr<ScriptedFocusWorkspace> workspace = std::make_shared<ScriptedFocusWorkspace>();
    std::shared_ptr<std::atomic<uint64_t>> clock = std::make_shared<std::atomic<uint64_t>>(1'000'000'000);
    QDateTime launch = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    RunningApplication editor { 812, QStringLiteral("org.example.Editor"), launch, QStringLiteral("Editor") };
    AccessibilityElement app { QStringLiteral(":1.30"), QStringLiteral("/root") };
    AccessibilityElement window { QStringLiteral(":1.30"), QStringLiteral("/window") };
    AccessibilityElement field { QStringLiteral(":1.30"), QStringLiteral("/field") };
    std::unique_ptr<TextInjector> injector;

    InjectorDesk()
    {
        workspace->setFrontmost(editor);
        client->setApplication(812, app);
        client->setProcess(QStringLiteral(":1.30"), 812);
        client->setValue(app, QStringLiteral("AXRole"), QStringLiteral("AXApplication"));
        client->setValue(app, QStringLiteral("AXFocusedWindow"), window);
        client->setValue(window, QStringLiteral("AXRole"), QStringLiteral("AXWindow"));
        client->setValue(window, QStringLiteral("AXSubrole"), QStringLiteral("AXStandardWindow"));
        client->setChildren(window, { field });
        client->setValue(field, QStringLiteral("AXRole"), QStringLiteral("AXTextField"));
        client->removeAttribute(field, QStringLiteral("AXSubrole"));
        client->setValue(AccessibilityElement::systemWide(), QStringLiteral("AXFocusedUIElement"), field);
        injector = makeInjector(0.25F);
    }

    std::unique_ptr<TextInjector> makeInjector(float messagingTimeout) const
    {
        TextInjectorDependencies dependencies;
        dependencies.accessibilityClient = client;
        dependencies.workspace = workspace;
        dependencies.accessibilityMessagingTimeout = messagingTimeout;
        dependencies.uptime = [clock = clock] { return clock->load(); };
        return std::make_unique<TextInjector>(std::move(dependencies));
    }

    void advanceMilliseconds(uint64_t milliseconds) { *clock += milliseconds * 1'000'000; }
    uint64_t now() const { return clock->load(); }
};

} // namespace venkal::testing
