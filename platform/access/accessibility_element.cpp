#include "platform/access/accessibility_element.h"

namespace venkal {
namespace {
// No bus connection can carry this name: unique names start with ':' and well-known names
// hold a dot between non-empty parts.
const QString kSystemWideBusName = QStringLiteral("system-wide");
const QString kSystemWidePath = QStringLiteral("/");
} // namespace

AccessibilityElement AccessibilityElement::systemWide()
{
    return AccessibilityElement { kSystemWideBusName, kSystemWidePath };
}

bool AccessibilityElement::isSystemWide() const
{
    return busName == kSystemWideBusName && path == kSystemWidePath;
}

QString AccessibilityElement::debugText() const
{
    if (isNull())
        return QStringLiteral("(none)");
    return busName + QLatin1Char(':') + path;
}

size_t qHash(const AccessibilityElement& element, size_t seed) noexcept
{
    // qHash of a string is seeded per process unless the seed is given: the fixed seed 0 keeps
    // an element's hash the same in every process and run.
    return qHashMulti(seed, element.busName, element.path);
}

} // namespace venkal
