#include "platform/fake/scripted_accessibility_client.h"

#include <algorithm>

namespace venkal {

void ScriptedAccessibilityClient::setReply(
    const AccessibilityElement& element, const QString& attribute, AccessibilityReply reply)
{
    std::lock_guard lock(m_mutex);
    m_attributes[element][attribute] = std::move(reply);
}

void ScriptedAccessibilityClient::setValue(
    const AccessibilityElement& element, const QString& attribute, AccessibilityValue value)
{
    setReply(element, attribute, AccessibilityReply::of(std::move(value)));
}

void ScriptedAccessibilityClient::setChildren(
    const AccessibilityElement& parent, const std::vector<AccessibilityElement>& children)
{
    AccessibilityValue::List list;
    for (const AccessibilityElement& child : children) {
        list.emplace_back(child);
        setValue(child, QStringLiteral("AXParent"), parent);
    }
    setValue(parent, QStringLiteral("AXChildren"), std::move(list));
}

void ScriptedAccessibilityClient::setSettable(const AccessibilityElement& element, const QString& attribute, bool settable)
{
    std::lock_guard lock(m_mutex);
    m_settable[element][attribute] = settable;
}

void ScriptedAccessibilityClient::setElementAtPosition(const AccessibilityElement& asked, AccessibilityReply reply)
{
    std::lock_guard lock(m_mutex);
    m_hitTests[asked] = std::move(reply);
}

void ScriptedAccessibilityClient::setApplication(qint64 processId, const AccessibilityElement& application)
{
    std::lock_guard lock(m_mutex);
    m_applications[processId] = application;
}

void ScriptedAccessibilityClient::removeAttribute(const AccessibilityElement& element, const QString& attribute)
{
    std::lock_guard lock(m_mutex);
    m_attributes[element].remove(attribute);
}

void ScriptedAccessibilityClient::setProcess(const QString& busName, qint64 processId)
{
    std::lock_guard lock(m_mutex);
    m_processes[busName] = processId;
}

void ScriptedAccessibilityClient::publishField(const AccessibilityElement& element, const TextField& field)
{
    QHash<QString, AccessibilityReply>& attributes = m_attributes[element];
    attributes[QStringLiteral("AXValue")] = AccessibilityReply::of(field.text.text);
    attributes[QStringLiteral("AXNumberOfCharacters")] = AccessibilityReply::of(qint64(field.text.text.size()));
    attributes[QStringLiteral("AXSelectedTextRange")] = AccessibilityReply::of(field.selection);
    attributes[QStringLiteral("AXSelectedText")]
        = AccessibilityReply::of(field.text.text.mid(field.selection.location, field.selection.length));
}

void ScriptedAccessibilityClient::setTextField(
    const AccessibilityElement& element, AccessibilityAttributedString text, AccessibilityRange selection)
{
    std::lock_guard lock(m_mutex);
    text.normalize();
    const TextField field { std::move(text), selection };
    m_fields[element] = field;
    m_settable[element][QStringLiteral("AXSelectedTextRange")] = true;
    m_settable[element][QStringLiteral("AXSelectedText")] = true;
    publishField(element, field);
}

void ScriptedAccessibilityClient::replaceSelection(TextField& field, const QString& replacement)
{
    const qint64 size = field.text.text.size();
    const AccessibilityRange range = field.selection;
    const qint64 probe = range.length > 0 ? range.location : range.location - 1;
    const AccessibilityAttributedString::Run* run = field.text.runAt(std::clamp<qint64>(probe, 0, size - 1));
    field.text = field.text.replacing(range, replacement, run ? run->attributes : QMap<QString, QString> {});
    field.selection = { range.location + replacement.size(), 0 };
}

bool ScriptedAccessibilityClient::typeIntoField(const AccessibilityElement& element, const QString& typed)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_fields.find(element);
    if (found == m_fields.end())
        return false;
    replaceSelection(*found, typed);
    publishField(element, *found);
    return true;
}

std::optional<AccessibilityAttributedString> ScriptedAccessibilityClient::fieldText(const AccessibilityElement& element) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_fields.constFind(element);
    return found == m_fields.cend() ? std::nullopt : std::optional(found->text);
}

std::optional<AccessibilityRange> ScriptedAccessibilityClient::fieldSelection(const AccessibilityElement& element) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_fields.constFind(element);
    return found == m_fields.cend() ? std::nullopt : std::optional(found->selection);
}

std::vector<ScriptedAccessibilityClient::SentMessage> ScriptedAccessibilityClient::sentMessages() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

int ScriptedAccessibilityClient::messageCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_sent.size());
}

void ScriptedAccessibilityClient::clearMessages()
{
    std::lock_guard lock(m_mutex);
    m_sent.clear();
}

std::vector<std::pair<QString, AccessibilityValue>> ScriptedAccessibilityClient::writes() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

bool ScriptedAccessibilityClient::record(
    MessageKind kind, const AccessibilityElement& element, const QString& attribute, Timeout timeout)
{
    const SentMessage message { kind, element, attribute, timeout };
    {
        std::lock_guard lock(m_mutex);
        m_sent.push_back(message);
    }
    if (onMessage)
        onMessage(message);
    // A real client never sends a message whose time-out has already run out.
    return !timeout || timeout->count() > 0;
}

AccessibilityReply ScriptedAccessibilityClient::lookup(const AccessibilityElement& element, const QString& attribute) const
{
    std::lock_guard lock(m_mutex);
    const auto attributes = m_attributes.constFind(element);
    if (attributes == m_attributes.cend())
        return AccessibilityReply::failed(); // an element that is not in the tree
    const auto reply = attributes->constFind(attribute);
    return reply == attributes->cend() ? AccessibilityReply::unsupported() : *reply;
}

AccessibilityReply ScriptedAccessibilityClient::copyAttributeValue(
    const AccessibilityElement& element, const QString& attribute, Timeout timeout)
{
    if (!record(MessageKind::copyValue, element, attribute, timeout))
        return AccessibilityReply::failed();
    return lookup(element, attribute);
}

AccessibilityReply ScriptedAccessibilityClient::copyParameterizedAttributeValue(
    const AccessibilityElement& element, const QString& attribute, const AccessibilityValue& parameter, Timeout timeout)
{
    if (!record(MessageKind::parameterized, element, attribute, timeout))
        return AccessibilityReply::failed();
    const AccessibilityRange* range = parameter.get<AccessibilityRange>();
    if (attribute == QLatin1String("AXAttributedStringForRange") && range) {
        std::optional<AccessibilityAttributedString> whole;
        {
            std::lock_guard lock(m_mutex);
            if (const auto field = m_fields.constFind(element); field != m_fields.cend())
                whole = field->text;
        }
        if (!whole) {
            const AccessibilityReply scripted = lookup(element, attribute);
            if (!scripted.succeeded())
                return scripted;
            whole = AccessibilityAttributedString::from(scripted.value);
        }
        if (!whole || range->location < 0 || range->length < 0 || range->location + range->length > whole->text.size())
            return AccessibilityReply::failed();
        return AccessibilityReply::of(whole->slice(*range).toValue());
    }
    if (attribute != QLatin1String("AXStringForRange") || !range)
        return AccessibilityReply::unsupported();
    const AccessibilityReply value = lookup(element, QStringLiteral("AXValue"));
    const QString* text = value.succeeded() ? value.value.get<QString>() : nullptr;
    if (!text)
        return value.succeeded() ? AccessibilityReply::failed() : value;
    if (range->location < 0 || range->length < 0 || range->location + range->length > text->size())
        return AccessibilityReply::failed();
    return AccessibilityReply::of(text->mid(range->location, range->length));
}

AccessibilityReply ScriptedAccessibilityClient::attributeValueCount(
    const AccessibilityElement& element, const QString& attribute, Timeout timeout)
{
    if (!record(MessageKind::count, element, attribute, timeout))
        return AccessibilityReply::failed();
    const AccessibilityReply reply = lookup(element, attribute);
    if (!reply.succeeded())
        return reply;
    const auto* list = reply.value.get<AccessibilityValue::List>();
    return AccessibilityReply::of(qint64(list ? list->size() : 1));
}

AccessibilityReply ScriptedAccessibilityClient::copyAttributeValues(const AccessibilityElement& element,
    const QString& attribute, qint64 index, qint64 maximumCount, Timeout timeout)
{
    if (!record(MessageKind::copyValues, element, attribute, timeout))
        return AccessibilityReply::failed();
    const AccessibilityReply reply = lookup(element, attribute);
    const auto* list = reply.succeeded() ? reply.value.get<AccessibilityValue::List>() : nullptr;
    if (!list)
        return reply.succeeded() ? AccessibilityReply::failed() : reply;
    if (index < 0 || maximumCount < 0 || index > qint64(list->size()))
        return AccessibilityReply::failed();
    const qint64 end = std::min<qint64>(qint64(list->size()), index + maximumCount);
    return AccessibilityReply::of(AccessibilityValue::List(list->begin() + index, list->begin() + end));
}

AccessibilityReply ScriptedAccessibilityClient::isAttributeSettable(
    const AccessibilityElement& element, const QString& attribute, Timeout timeout)
{
    if (!record(MessageKind::settable, element, attribute, timeout))
        return AccessibilityReply::failed();
    std::lock_guard lock(m_mutex);
    if (!m_attributes.contains(element))
        return AccessibilityReply::failed();
    return AccessibilityReply::of(m_settable.value(element).value(attribute, false));
}

AccessibilityStatus ScriptedAccessibilityClient::setAttributeValue(
    const AccessibilityElement& element, const QString& attribute, const AccessibilityValue& value, Timeout timeout)
{
    if (!record(MessageKind::setValue, element, attribute, timeout))
        return AccessibilityStatus::failure;
    if (onWrite) {
        if (const std::optional<AccessibilityStatus> answered = onWrite({ MessageKind::setValue, element, attribute, timeout }, value)) {
            std::lock_guard lock(m_mutex);
            m_writes.emplace_back(attribute, value);
            return *answered;
        }
    }
    std::lock_guard lock(m_mutex);
    if (!m_attributes.contains(element))
        return AccessibilityStatus::failure;
    if (!m_settable.value(element).value(attribute, false))
        return AccessibilityStatus::attributeUnsupported;
    m_writes.emplace_back(attribute, value);
    if (const auto found = m_fields.find(element); found != m_fields.end()) {
        TextField& field = *found;
        const qint64 size = field.text.text.size();
        if (attribute == QLatin1String("AXSelectedTextRange")) {
            const auto* range = value.get<AccessibilityRange>();
            if (!range || range->location < 0 || range->length < 0 || range->location + range->length > size)
                return AccessibilityStatus::failure;
            field.selection = *range;
        } else if (attribute == QLatin1String("AXSelectedText")) {
            const auto* replacement = value.get<QString>();
            if (!replacement)
                return AccessibilityStatus::failure;
            replaceSelection(field, *replacement);
        } else {
            m_attributes[element][attribute] = AccessibilityReply::of(value);
            return AccessibilityStatus::success;
        }
        publishField(element, field);
        return AccessibilityStatus::success;
    }
    m_attributes[element][attribute] = AccessibilityReply::of(value);
    return AccessibilityStatus::success;
}

AccessibilityReply ScriptedAccessibilityClient::copyAttributeNames(const AccessibilityElement& element, Timeout timeout)
{
    if (!record(MessageKind::names, element, {}, timeout))
        return AccessibilityReply::failed();
    std::lock_guard lock(m_mutex);
    const auto attributes = m_attributes.constFind(element);
    if (attributes == m_attributes.cend())
        return AccessibilityReply::failed();
    QStringList names = attributes->keys();
    names.sort();
    AccessibilityValue::List list;
    for (const QString& name : names)
        list.emplace_back(name);
    return AccessibilityReply::of(std::move(list));
}

AccessibilityReply ScriptedAccessibilityClient::elementAtPosition(
    const AccessibilityElement& element, QPointF, Timeout timeout)
{
    if (!record(MessageKind::elementAtPosition, element, {}, timeout))
        return AccessibilityReply::failed();
    std::lock_guard lock(m_mutex);
    return m_hitTests.value(element, AccessibilityReply::noValue());
}

AccessibilityReply ScriptedAccessibilityClient::applicationElement(qint64 processId, Timeout timeout)
{
    if (!record(MessageKind::application, {}, {}, timeout))
        return AccessibilityReply::failed();
    std::lock_guard lock(m_mutex);
    const auto found = m_applications.constFind(processId);
    return found == m_applications.cend() ? AccessibilityReply::noValue() : AccessibilityReply::of(*found);
}

AccessibilityReply ScriptedAccessibilityClient::processIdentifier(const AccessibilityElement& element, Timeout timeout)
{
    if (!record(MessageKind::process, element, {}, timeout))
        return AccessibilityReply::failed();
    std::lock_guard lock(m_mutex);
    const auto found = m_processes.constFind(element.busName);
    return found == m_processes.cend() ? AccessibilityReply::failed() : AccessibilityReply::of(*found);
}

} // namespace venkal
