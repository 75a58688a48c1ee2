#include "tools/desktop-probe/desktop_probe_accessibility.h"

#include "insertion/focus/accessibility_reader.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/linux/atspi/atspi_secure_input_monitor.h"
#include "platform/linux/x_input_focus_process.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

namespace venkal {
namespace {

void accessibilityProbePrint(const QJsonObject& line)
{
    std::fputs(QJsonDocument(line).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QJsonObject describeElement(AccessibilityReader& reader, const AccessibilityElement& element)
{
    QJsonObject described { { "element", element.debugText() } };
    reader.withAccessibilityReadBudget([&] {
        for (const char* attribute : { "AXRole", "AXSubrole", "AXTitle", "AXValue", "AXPlaceholderValue" }) {
            if (const auto text = reader.stringAttribute(attribute, element))
                described.insert(attribute, *text);
        }
        for (const char* attribute : { "AXFocused", "AXEditable", "AXEnabled" }) {
            if (const auto flag = reader.boolAttribute(attribute, element))
                described.insert(attribute, *flag);
        }
        if (const auto range = reader.rangeAttribute("AXSelectedTextRange", element))
            described.insert("AXSelectedTextRange",
                QJsonObject { { "location", range->location }, { "length", range->length } });
        const auto position = reader.pointAttribute("AXPosition", element);
        const auto size = reader.sizeAttribute("AXSize", element);
        if (position && size)
            described.insert("frame", QJsonObject { { "x", position->x() }, { "y", position->y() },
                                          { "width", size->width() }, { "height", size->height() } });
        if (const auto window = reader.uiElementAttribute("AXWindow", element)) {
            QJsonObject windowLine { { "element", window->debugText() } };
            if (const auto title = reader.stringAttribute("AXTitle", *window))
                windowLine.insert("AXTitle", *title);
            if (const auto subrole = reader.stringAttribute("AXSubrole", *window))
                windowLine.insert("AXSubrole", *subrole);
            described.insert("window", windowLine);
        }
        described.insert("budgetLeft", reader.activeAccessibilityReadBudget->remaining);
        return true;
    });
    described.insert("secureInput", described.value("AXSubrole").toString() == QLatin1String("AXSecureTextField"));
    return described;
}

int printFocusedElement(const std::shared_ptr<AtspiAccessibilityClient>& client, std::optional<qint64> pid)
{
    AccessibilityReader reader(client);
    AccessibilityElement owner = AccessibilityElement::systemWide();
    if (pid) {
        const AccessibilityReply application = client->applicationElement(*pid, std::chrono::seconds(1));
        const auto* element = application.value.get<AccessibilityElement>();
        if (!element) {
            accessibilityProbePrint({ { "error", QStringLiteral("process %1 is not on the accessibility bus").arg(*pid) } });
            return 1;
        }
        owner = *element;
    }
    const auto focused = reader.withAccessibilityReadBudget(
        [&] { return reader.uiElementAttribute("AXFocusedUIElement", owner); });
    if (!focused) {
        accessibilityProbePrint({ { "focused", QJsonValue::Null } });
        return 0;
    }
    accessibilityProbePrint({ { "focused", describeElement(reader, *focused) } });
    return 0;
}

AtspiAccessibilityClient::Options accessibilityProbeOptions(const QByteArray& display)
{
    auto focus = std::make_shared<XInputFocusProcess>(display);
    AtspiAccessibilityClient::Options options;
    options.focusedProcessId = [focus] { return focus->processId(); };
    return options;
}

} // namespace

int probeFocusedElement(const QByteArray& display, const QStringList& arguments)
{
    const auto client = AtspiAccessibilityClient::connectToDesktop(accessibilityProbeOptions(display));
    if (!client) {
        accessibilityProbePrint({ { "error", "no accessibility bus on this desktop's session bus" } });
        return 1;
    }
    std::optional<qint64> pid;
    if (arguments.size() == 2 && arguments[0] == QLatin1String("--pid"))
        pid = arguments[1].toLongLong();
    return printFocusedElement(client, pid);
}

int probeSecureInput(const QByteArray& display, const QStringList& arguments)
{
    const int seconds = arguments.isEmpty() ? 10 : arguments[0].toInt();
    AtspiSecureInputMonitor monitor(nullptr, QDBusConnection::sessionBus(), accessibilityProbeOptions(display));
    QObject::connect(&monitor, &SecureInputMonitor::secureInputChanged, [&monitor](bool secure) {
        accessibilityProbePrint({ { "secureInput", secure }, { "element", monitor.focusedElement().debugText() } });
    });
    QTimer::singleShot(seconds * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    accessibilityProbePrint({ { "secureInput", monitor.isSecureInputActive() }, { "available", monitor.isAvailable() } });
    return monitor.isAvailable() ? 0 : 1;
}

} // namespace venkal
