#pragma once

#include "platform/access/accessibility_attributed_string.h"
#include "platform/access/accessibility_value.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace venkal {

class AccessibilityClient;
class BoundedInputReadCoordinator;
class SyntheticKeyboard;

// The field a writing-check target was captured on: the focused text element, its window
// (the application's active one), and its selection and selected text at that moment.
struct WritingCheckIdentity {
    AccessibilityElement element;
    AccessibilityElement window;
    AccessibilityRange selection;
    QString selectedText;
};

// The accessibility reads of a writing-check target: who the field is, whether it is still the
// focused one, and its whole text with its formatting. Every read is synchronous and bounded
// by the messaging time-out; nothing here writes. The reads of capture, match and prepare go
// through the one shared coordinator; a replace reads on the target's own worker.
class WritingCheckAXReader {
public:
    static constexpr std::chrono::milliseconds messagingTimeout { 500 };
    // The longest field ever snapshotted or written, in UTF-16 units.
    static constexpr qint64 maximumLength = 65536;

    struct Dependencies {
        std::shared_ptr<AccessibilityClient> accessibility;
        // The process holding the keyboard focus (the X input focus's client).
        std::function<std::optional<qint64>()> focusedProcess;
        // Whether the desktop's assistive technologies are on, so the bus can be trusted.
        std::function<bool()> trusted;
        qint64 ownProcessID = 0;
        // The insertion layer's keyboard: a field whose selection can be set but whose text has
        // no editing of its own is written by typing over the selection; none: such a field is
        // not written.
        std::shared_ptr<SyntheticKeyboard> keyboard;
    };

    WritingCheckAXReader(qint64 processID, Dependencies dependencies);

    qint64 processID() const { return m_processID; }

    // Refused (none): not trusted, no focused text area or field of the process's active window,
    // disabled, a password field, a selection or text that cannot be written, an empty
    // selection, a selected text of another length, or not `sourceText`.
    std::optional<WritingCheckIdentity> captureIdentity(const std::optional<QString>& sourceText) const;
    // The captured element is still the focused, enabled, writable element of the captured
    // window of the process, and that process holds the keyboard focus.
    bool sameTarget(const AccessibilityElement& element, const AccessibilityElement& window) const;
    // The field's whole text (1 to 65,536 units) with its formatting, the marks a field changes
    // without its text changing (spelling and grammar underlines) taken off.
    std::optional<AccessibilityAttributedString> snapshot(const AccessibilityElement& element) const;
    std::optional<AccessibilityElement> axElement(const AccessibilityElement& element, const QString& attribute) const;
    // "AXEnabled", where the element says it: an element that does not counts as enabled.
    bool permitsInteraction(const AccessibilityElement& element) const;
    std::optional<AccessibilityRange> selection(const AccessibilityElement& element) const;
    std::optional<QString> selectedText(const AccessibilityElement& element) const;
    bool settable(const AccessibilityElement& element, const QString& attribute) const;
    // The selection can be set, and one road writes over it: the field's own text editing, or
    // the keyboard.
    bool writable(const AccessibilityElement& element) const;
    // The field edits its selected text itself; else a replacement is typed.
    bool editsSelectedText(const AccessibilityElement& element) const;
    const std::shared_ptr<SyntheticKeyboard>& keyboard() const { return m_dependencies.keyboard; }
    AccessibilityClient& client() const { return *m_dependencies.accessibility; }

    // SHA-256 over the text (UTF-16, low byte first), every run's bounds and every attribute's
    // name and value; none for a text holding an embedded object (U+FFFC), whose content the
    // runs cannot show.
    static std::optional<QByteArray> fingerprint(const AccessibilityAttributedString& text);
    // Inside the text, on whole characters.
    static bool validRange(AccessibilityRange range, const QString& text);

    // The coordinator of capture, match and prepare for the whole process.
    static BoundedInputReadCoordinator& coordinator();

private:
    // The application element of the process, asked once.
    std::optional<AccessibilityElement> application() const;
    std::optional<QString> stringValue(const AccessibilityElement& element, const QString& attribute) const;

    qint64 m_processID;
    Dependencies m_dependencies;
    mutable std::mutex m_mutex;
    mutable std::optional<AccessibilityElement> m_application;
};

} // namespace venkal
