#include "smart-actions/writing-check/writing_check_ax_reader.h"

#include "app/actions/writing_check_applier.h"
#include "insertion/selection/bounded_input_read_coordinator.h"
#include "platform/access/accessibility_client.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>

namespace venkal {

namespace {

constexpr QChar kObjectReplacementCharacter(0xFFFC);

// Marks a toolkit puts on and takes off while the text stays the same.
const QStringList& volatileMarks()
{
    static const QStringList marks { QStringLiteral("invalid"), QStringLiteral("AXMisspelled"),
        QStringLiteral("AXMarkedMisspelled"), QStringLiteral("AXAutocorrected"), QStringLiteral("AXReplacementString") };
    return marks;
}

void appendNumber(QByteArray& bytes, qint64 number)
{
    bytes += QByteArray::number(number);
}

} // namespace

WritingCheckAXReader::WritingCheckAXReader(qint64 processID, Dependencies dependencies)
    : m_processID(processID)
    , m_dependencies(std::move(dependencies))
{
}

BoundedInputReadCoordinator& WritingCheckAXReader::coordinator()
{
    static BoundedInputReadCoordinator shared(QStringLiteral("com.venkal.writing-check.ax"));
    return shared;
}

std::optional<AccessibilityElement> WritingCheckAXReader::application() const
{
    {
        std::lock_guard lock(m_mutex);
        if (m_application)
            return m_application;
    }
    const AccessibilityReply reply = client().applicationElement(m_processID, messagingTimeout);
    const auto* element = reply.succeeded() ? reply.value.get<AccessibilityElement>() : nullptr;
    if (!element || element->isNull())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    m_application = *element;
    return m_application;
}

std::optional<AccessibilityElement> WritingCheckAXReader::axElement(const AccessibilityElement& element, const QString& attribute) const
{
    const AccessibilityReply reply = client().copyAttributeValue(element, attribute, messagingTimeout);
    const auto* found = reply.succeeded() ? reply.value.get<AccessibilityElement>() : nullptr;
    if (!found || found->isNull())
        return std::nullopt;
    return *found;
}

std::optional<QString> WritingCheckAXReader::stringValue(const AccessibilityElement& element, const QString& attribute) const
{
    const AccessibilityReply reply = client().copyAttributeValue(element, attribute, messagingTimeout);
    const auto* text = reply.succeeded() ? reply.value.get<QString>() : nullptr;
    return text ? std::optional<QString>(*text) : std::nullopt;
}

bool WritingCheckAXReader::permitsInteraction(const AccessibilityElement& element) const
{
    const AccessibilityReply reply = client().copyAttributeValue(element, QStringLiteral("AXEnabled"), messagingTimeout);
    if (reply.status == AccessibilityStatus::attributeUnsupported)
        return true;
    const bool* enabled = reply.succeeded() ? reply.value.get<bool>() : nullptr;
    return enabled && *enabled;
}

std::optional<AccessibilityRange> WritingCheckAXReader::selection(const AccessibilityElement& element) const
{
    const AccessibilityReply reply = client().copyAttributeValue(element, QStringLiteral("AXSelectedTextRange"), messagingTimeout);
    const auto* range = reply.succeeded() ? reply.value.get<AccessibilityRange>() : nullptr;
    if (!range || range->location < 0 || range->length < 0)
        return std::nullopt;
    return *range;
}

std::optional<QString> WritingCheckAXReader::selectedText(const AccessibilityElement& element) const
{
    return stringValue(element, QStringLiteral("AXSelectedText"));
}

bool WritingCheckAXReader::settable(const AccessibilityElement& element, const QString& attribute) const
{
    const AccessibilityReply reply = client().isAttributeSettable(element, attribute, messagingTimeout);
    const bool* yes = reply.succeeded() ? reply.value.get<bool>() : nullptr;
    return yes && *yes;
}

bool WritingCheckAXReader::editsSelectedText(const AccessibilityElement& element) const
{
    return settable(element, QStringLiteral("AXSelectedText"));
}

bool WritingCheckAXReader::writable(const AccessibilityElement& element) const
{
    return settable(element, QStringLiteral("AXSelectedTextRange")) && (editsSelectedText(element) || m_dependencies.keyboard);
}

bool WritingCheckAXReader::validRange(AccessibilityRange range, const QString& text)
{
    if (range.location < 0 || range.length < 0 || range.location > text.size() || text.size() - range.location < range.length)
        return false;
    return WritingCheckApplier::liesOnWholeCharacters(text, range.location, range.length);
}

std::optional<WritingCheckIdentity> WritingCheckAXReader::captureIdentity(const std::optional<QString>& sourceText) const
{
    if (!m_dependencies.trusted || !m_dependencies.trusted())
        return std::nullopt;
    const std::optional<AccessibilityElement> app = application();
    if (!app)
        return std::nullopt;
    const std::optional<AccessibilityElement> element = axElement(*app, QStringLiteral("AXFocusedUIElement"));
    if (!element)
        return std::nullopt;
    const std::optional<AccessibilityElement> window = axElement(*app, QStringLiteral("AXFocusedWindow"));
    if (!window)
        return std::nullopt;
    // Every message below carries the messaging time-out of its own.
    if (axElement(*element, QStringLiteral("AXWindow")) != window || !permitsInteraction(*element))
        return std::nullopt;
    const std::optional<QString> role = stringValue(*element, QStringLiteral("AXRole"));
    if (!role || (*role != QLatin1String("AXTextArea") && *role != QLatin1String("AXTextField")))
        return std::nullopt;
    if (stringValue(*element, QStringLiteral("AXSubrole")) == QStringLiteral("AXSecureTextField"))
        return std::nullopt;
    if (!writable(*element))
        return std::nullopt;
    const std::optional<AccessibilityRange> selected = selection(*element);
    if (!selected || selected->length < 1)
        return std::nullopt;
    const std::optional<QString> text = selectedText(*element);
    if (!text || text->isEmpty() || text->size() != selected->length)
        return std::nullopt;
    if (sourceText && *sourceText != *text)
        return std::nullopt;
    return WritingCheckIdentity { *element, *window, *selected, *text };
}

bool WritingCheckAXReader::sameTarget(const AccessibilityElement& element, const AccessibilityElement& window) const
{
    const std::optional<qint64> focused = m_dependencies.focusedProcess ? m_dependencies.focusedProcess() : std::nullopt;
    if (!focused || *focused < 1 || *focused == m_dependencies.ownProcessID || *focused != m_processID)
        return false;
    const std::optional<AccessibilityElement> app = application();
    if (!app || axElement(*app, QStringLiteral("AXFocusedUIElement")) != element
        || axElement(*app, QStringLiteral("AXFocusedWindow")) != window || axElement(element, QStringLiteral("AXWindow")) != window)
        return false;
    return permitsInteraction(element) && writable(element);
}

std::optional<AccessibilityAttributedString> WritingCheckAXReader::snapshot(const AccessibilityElement& element) const
{
    const AccessibilityReply count = client().copyAttributeValue(element, QStringLiteral("AXNumberOfCharacters"), messagingTimeout);
    const qint64* length = count.succeeded() ? count.value.get<qint64>() : nullptr;
    if (!length || *length < 1 || *length > maximumLength)
        return std::nullopt;
    const std::optional<QString> value = stringValue(element, QStringLiteral("AXValue"));
    if (!value || value->size() != *length)
        return std::nullopt;
    const AccessibilityReply formatted = client().copyParameterizedAttributeValue(
        element, QStringLiteral("AXAttributedStringForRange"), AccessibilityRange { 0, *length }, messagingTimeout);
    std::optional<AccessibilityAttributedString> text
        = formatted.succeeded() ? AccessibilityAttributedString::from(formatted.value) : std::nullopt;
    if (!text || text->text != *value)
        return std::nullopt;
    return text->without(volatileMarks());
}

std::optional<QByteArray> WritingCheckAXReader::fingerprint(const AccessibilityAttributedString& text)
{
    if (text.text.contains(kObjectReplacementCharacter))
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(text.text.size() * 2 + qsizetype(text.runs.size()) * 24);
    for (const QChar unit : text.text) {
        bytes += char(unit.unicode() & 0xFF);
        bytes += char(unit.unicode() >> 8);
    }
    for (const AccessibilityAttributedString::Run& run : text.runs) {
        appendNumber(bytes, run.range.location);
        bytes += ':';
        appendNumber(bytes, run.range.length);
        bytes += ':';
        // The names in order (a map keeps them sorted); each name and value led by its length,
        // so no two different sets of attributes give the same bytes.
        for (auto it = run.attributes.cbegin(); it != run.attributes.cend(); ++it) {
            const QByteArray name = it.key().toUtf8();
            const QByteArray value = it.value().toUtf8();
            appendNumber(bytes, name.size());
            bytes += '=' + name;
            appendNumber(bytes, value.size());
            bytes += '=' + value;
        }
        bytes += ';';
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace venkal
