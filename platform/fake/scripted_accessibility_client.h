#pragma once

#include "platform/access/accessibility_attributed_string.h"
#include "platform/access/accessibility_client.h"

#include <QHash>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace venkal {

// A scripted accessibility tree for tests: attribute replies per element, children lists,
// settable flags and hit-test answers, with every message recorded in order (with the time-out
// it carried). An attribute never scripted is unsupported. `onMessage` runs before each
// answer, outside the lock, so a test can let time pass or change the tree mid-read.
class ScriptedAccessibilityClient final : public AccessibilityClient {
public:
    enum class MessageKind { copyValue, count, copyValues, settable, setValue, names, elementAtPosition, application, process, parameterized };
    struct SentMessage {
        MessageKind kind = MessageKind::copyValue;
        AccessibilityElement element;
        QString attribute;
        Timeout timeout;
    };

    void setReply(const AccessibilityElement& element, const QString& attribute, AccessibilityReply reply);
    void setValue(const AccessibilityElement& element, const QString& attribute, AccessibilityValue value);
    // "AXChildren" of `parent`, and "AXParent" of each child.
    void setChildren(const AccessibilityElement& parent, const std::vector<AccessibilityElement>& children);
    void setSettable(const AccessibilityElement& element, const QString& attribute, bool settable);
    void setElementAtPosition(const AccessibilityElement& asked, AccessibilityReply reply);
    void setApplication(qint64 processId, const AccessibilityElement& application);
    void removeAttribute(const AccessibilityElement& element, const QString& attribute);
    // The process that owns every element of a bus name.
    void setProcess(const QString& busName, qint64 processId);
    // Makes the element an editable text field holding `text` with `selection`: "AXValue",
    // "AXNumberOfCharacters", "AXSelectedText", "AXSelectedTextRange" and
    // "AXAttributedStringForRange" answer from it, and writes of "AXSelectedTextRange" and
    // "AXSelectedText" edit it as a field does (the new text takes the formatting of the first
    // character it replaces, or of the one before it; the caret lands after it). Both writes
    // are settable.
    void setTextField(const AccessibilityElement& element, AccessibilityAttributedString text, AccessibilityRange selection);
    // Keys typed into the field: its selection is replaced as a write of "AXSelectedText"
    // would, settable or not. False for an element that is no field.
    bool typeIntoField(const AccessibilityElement& element, const QString& typed);
    // The field's text and selection now.
    std::optional<AccessibilityAttributedString> fieldText(const AccessibilityElement& element) const;
    std::optional<AccessibilityRange> fieldSelection(const AccessibilityElement& element) const;

    std::function<void(const SentMessage&)> onMessage;
    // Runs for each write after `onMessage`, outside the lock; a status it returns answers the
    // write in place of the tree's own editing (the test may change the tree in it, as an
    // application that half-did the write would).
    std::function<std::optional<AccessibilityStatus>(const SentMessage&, const AccessibilityValue&)> onWrite;

    std::vector<SentMessage> sentMessages() const;
    int messageCount() const;
    void clearMessages();
    // The values written through setAttributeValue, in order.
    std::vector<std::pair<QString, AccessibilityValue>> writes() const;

    AccessibilityReply copyAttributeValue(
        const AccessibilityElement& element, const QString& attribute, Timeout timeout) override;
    AccessibilityReply attributeValueCount(
        const AccessibilityElement& element, const QString& attribute, Timeout timeout) override;
    AccessibilityReply copyAttributeValues(const AccessibilityElement& element, const QString& attribute, qint64 index,
        qint64 maximumCount, Timeout timeout) override;
    AccessibilityReply isAttributeSettable(
        const AccessibilityElement& element, const QString& attribute, Timeout timeout) override;
    AccessibilityStatus setAttributeValue(const AccessibilityElement& element, const QString& attribute,
        const AccessibilityValue& value, Timeout timeout) override;
    AccessibilityReply copyAttributeNames(const AccessibilityElement& element, Timeout timeout) override;
    AccessibilityReply elementAtPosition(
        const AccessibilityElement& element, QPointF screenPoint, Timeout timeout) override;
    AccessibilityReply applicationElement(qint64 processId, Timeout timeout) override;
    AccessibilityReply processIdentifier(const AccessibilityElement& element, Timeout timeout) override;
    // "AXStringForRange": the range of the element's scripted "AXValue" (failed past its end);
    // "AXAttributedStringForRange": the range of a text field's text, or of a scripted
    // "AXAttributedStringForRange" value (the whole text as AccessibilityAttributedString).
    AccessibilityReply copyParameterizedAttributeValue(const AccessibilityElement& element, const QString& attribute,
        const AccessibilityValue& parameter, Timeout timeout) override;

private:
    bool record(MessageKind kind, const AccessibilityElement& element, const QString& attribute, Timeout timeout);
    AccessibilityReply lookup(const AccessibilityElement& element, const QString& attribute) const;
    struct TextField {
        AccessibilityAttributedString text;
        AccessibilityRange selection;
    };
    void publishField(const AccessibilityElement& element, const TextField& field);
    // The field's selection replaced by `replacement`, as the field's own editing does.
    static void replaceSelection(TextField& field, const QString& replacement);

    mutable std::mutex m_mutex;
    QHash<AccessibilityElement, QHash<QString, AccessibilityReply>> m_attributes;
    QHash<AccessibilityElement, QHash<QString, bool>> m_settable;
    QHash<AccessibilityElement, AccessibilityReply> m_hitTests;
    QHash<qint64, AccessibilityElement> m_applications;
    QHash<QString, qint64> m_processes;
    QHash<AccessibilityElement, TextField> m_fields;
    std::vector<SentMessage> m_sent;
    std::vector<std::pair<QString, AccessibilityValue>> m_writes;
};

} // namespace venkal
