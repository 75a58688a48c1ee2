// venkal-accessibility-probe: prints what the accessibility layer sees on this desktop, one
// JSON object a line, for a person to look at.
//   venkal-accessibility-probe [focused]        the focused element (system-wide view)
//   venkal-accessibility-probe focused --pid N  the focused element of one application
//   venkal-accessibility-probe watch SECONDS    secure-input changes as the focus moves
// Reads go through the same read gate and budgets as the program's own (one 750 ms scope per
// element). A password field's text is never printed: its value reads as no value.
#include "insertion/focus/accessibility_reader.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/linux/atspi/atspi_secure_input_monitor.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

using namespace venkal;

namespace {

void probePrint(const QJsonObject& line)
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

int printFocused(const std::shared_ptr<AtspiAccessibilityClient>& client, std::optional<qint64> pid)
{
    AccessibilityReader reader(client);
    AccessibilityElement owner = AccessibilityElement::systemWide();
    if (pid) {
        const AccessibilityReply application = client->applicationElement(*pid, std::chrono::seconds(1));
        const auto* element = application.value.get<AccessibilityElement>();
        if (!element) {
            probePrint({ { "error", QStringLiteral("process %1 is not on the accessibility bus").arg(*pid) } });
            return 1;
        }
        owner = *element;
    }
    const auto focused = reader.withAccessibilityReadBudget(
        [&] { return reader.uiElementAttribute("AXFocusedUIElement", owner); });
    if (!focused) {
        probePrint({ { "focused", QJsonValue::Null } });
        return 0;
    }
    probePrint({ { "focused", describeElement(reader, *focused) } });
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    const QString command = arguments.isEmpty() ? QStringLiteral("focused") : arguments.takeFirst();
    const auto client = AtspiAccessibilityClient::connectToDesktop({});
    if (!client) {
        probePrint({ { "error", "no accessibility bus on this desktop's session bus" } });
        return 1;
    }
    if (command == QLatin1String("focused")) {
        std::optional<qint64> pid;
        if (arguments.size() == 2 && arguments[0] == QLatin1String("--pid"))
            pid = arguments[1].toLongLong();
        return printFocused(client, pid);
    }
    if (command == QLatin1String("watch")) {
        const int seconds = arguments.isEmpty() ? 10 : arguments[0].toInt();
        AtspiSecureInputMonitor monitor(client->bus());
        QObject::connect(&monitor, &SecureInputMonitor::secureInputChanged, [&monitor](bool secure) {
            probePrint({ { "secureInput", secure }, { "element", monitor.focusedElement().debugText() } });
        });
        monitor.refresh(client);
        QTimer::singleShot(seconds * 1000, &application, &QCoreApplication::quit);
        return application.exec();
    }
    std::fprintf(stderr, "usage: venkal-accessibility-probe [focused [--pid N] | watch SECONDS]\n");
    return 2;
}
