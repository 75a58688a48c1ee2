#include "insertion/selection/ax_selection_access.h"

#include "clipboard-support/core/xcb_selection_pasteboard.h"
#include "insertion/selection/clipboard_read_process.h"

#include <limits>

namespace venkal {

AXSelectionAccess::~AXSelectionAccess() = default;

namespace {

// The focused client as the X server tells it; a process id that does not fit is no process.
std::optional<FocusedClientWindow> serverFocusedClientWindow()
{
    const std::optional<XcbFocusedClient> client = xcbFocusedClient();
    if (!client || !client->processID || *client->processID < 1 || *client->processID > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return FocusedClientWindow {client->window, std::int32_t(*client->processID)};
}

} // namespace

SystemAXSelectionAccess::SystemAXSelectionAccess(std::shared_ptr<AccessibilityClient> client, std::function<bool()> trusted,
    FocusedProcessProvider focusedProcess, FocusedWindowProvider focusedWindow)
    : m_client(std::move(client))
    , m_trusted(std::move(trusted))
    , m_focusedProcess(focusedProcess ? std::move(focusedProcess) : FocusedProcessProvider(&ClipboardReadProcess::focusedProcessID))
    , m_focusedWindow(focusedWindow ? std::move(focusedWindow) : FocusedWindowProvider(&serverFocusedClientWindow))
{
}

std::optional<FocusedClientWindow> SystemAXSelectionAccess::focusedClientWindow()
{
    return m_focusedWindow();
}

std::unique_ptr<AccessibilityReadMemo> SystemAXSelectionAccess::openReadMemo()
{
    return m_client ? m_client->openReadMemo() : nullptr;
}

bool SystemAXSelectionAccess::isProcessTrusted()
{
    return m_client && m_trusted && m_trusted();
}

std::optional<std::int32_t> SystemAXSelectionAccess::focusedProcessID()
{
    return m_focusedProcess();
}

std::optional<AccessibilityElement> SystemAXSelectionAccess::applicationElement(std::int32_t processID)
{
    const AccessibilityReply reply = m_client->applicationElement(processID, std::nullopt);
    const AccessibilityElement* element = reply.succeeded() ? reply.value.get<AccessibilityElement>() : nullptr;
    if (!element || element->isNull())
        return std::nullopt;
    m_processOfBus.insert(element->busName, processID);
    return *element;
}

std::optional<AccessibilityElement> SystemAXSelectionAccess::elementAttribute(const QString& attribute, const AccessibilityElement& element)
{
    const AccessibilityReply reply = m_client->copyAttributeValue(element, attribute, std::nullopt);
    const AccessibilityElement* value = reply.succeeded() ? reply.value.get<AccessibilityElement>() : nullptr;
    if (!value || value->isNull())
        return std::nullopt;
    return *value;
}

std::optional<std::int32_t> SystemAXSelectionAccess::processOfElement(const AccessibilityElement& element)
{
    const auto found = m_processOfBus.constFind(element.busName);
    if (found == m_processOfBus.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QString> SystemAXSelectionAccess::selectedText(const AccessibilityElement& element)
{
    const AccessibilityReply reply = m_client->copyAttributeValue(element, QStringLiteral("AXSelectedText"), std::nullopt);
    const QString* text = reply.succeeded() ? reply.value.get<QString>() : nullptr;
    if (!text)
        return std::nullopt;
    return *text;
}

std::optional<AccessibilityRange> SystemAXSelectionAccess::selectedRange(const AccessibilityElement& element)
{
    const AccessibilityReply reply = m_client->copyAttributeValue(element, QStringLiteral("AXSelectedTextRange"), std::nullopt);
    const AccessibilityRange* range = reply.succeeded() ? reply.value.get<AccessibilityRange>() : nullptr;
    if (!range)
        return std::nullopt;
    return *range;
}

} // namespace venkal
