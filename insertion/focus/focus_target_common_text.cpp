// The focus reads of the paste path and of the polish source context.
#include "insertion/focus/focus_target_search.h"

#include "insertion/focus/focus_workspace.h"

namespace venkal {

QString rawText(SystemPasteFocusOwner owner)
{
    return writebackRawValue(owner);
}

SystemPasteFocusRead FocusTargetSearch::systemPasteFocusRead(qint64 frontmostProcessIdentifier)
{
    SystemPasteFocusRead read;
    read.element = focusedElement(ExpressionWritebackFocusReadPolicy::resultTimeCompatible);
    if (!read.element)
        return read;
    const AccessibilityReply reply = m_reader.withExpressionFocusObservationTimeout(
        [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) {
            return client.processIdentifier(*read.element, timeout);
        });
    const auto* process = reply.succeeded() ? reply.value.get<qint64>() : nullptr;
    if (!process || *process < 1)
        return read;
    if (*process == frontmostProcessIdentifier)
        read.owner = SystemPasteFocusOwner::frontmostProcess;
    else if (*process == m_workspace.ownProcessIdentifier())
        read.owner = SystemPasteFocusOwner::venkal;
    else
        read.owner = SystemPasteFocusOwner::otherProcess;
    return read;
}

std::optional<AccessibilityElement> FocusTargetSearch::readFocus(const AccessibilityElement& systemWide)
{
    return m_reader.uiElementAttribute(QStringLiteral("AXFocusedUIElement"), systemWide);
}

SubroleRead FocusTargetSearch::readSubrole(const AccessibilityElement& element)
{
    const AccessibilityReply reply = m_reader.withExpressionFocusObservationTimeout(
        [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) {
            return client.copyAttributeValue(element, QStringLiteral("AXSubrole"), timeout);
        });
    if (reply.status == AccessibilityStatus::noValue || reply.status == AccessibilityStatus::attributeUnsupported)
        return { true, std::nullopt };
    if (const auto* text = reply.succeeded() ? reply.value.get<QString>() : nullptr)
        return { true, *text };
    return { false, std::nullopt };
}

} // namespace venkal
