#pragma once

#include "platform/access/accessibility_client.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

// The X client window that holds the keyboard focus, and its process.
struct FocusedClientWindow {
    std::uint32_t window = 0;
    std::int32_t processID = 0;
    friend bool operator==(const FocusedClientWindow&, const FocusedClientWindow&) = default;
};

// What the selection worker needs of accessibility, one synchronous call each.
class AXSelectionAccess {
public:
    virtual ~AXSelectionAccess();
    virtual bool isProcessTrusted() = 0;
    // The process holding the keyboard focus; none when unknown.
    virtual std::optional<std::int32_t> focusedProcessID() = 0;
    virtual std::optional<AccessibilityElement> applicationElement(std::int32_t processID) = 0;
    // An attribute whose value is an element; none otherwise.
    virtual std::optional<AccessibilityElement> elementAttribute(const QString& attribute, const AccessibilityElement& element) = 0;
    virtual std::optional<std::int32_t> processOfElement(const AccessibilityElement& element) = 0;
    virtual std::optional<QString> selectedText(const AccessibilityElement& element) = 0;
    virtual std::optional<AccessibilityRange> selectedRange(const AccessibilityElement& element) = 0;
    virtual bool isSameElement(const AccessibilityElement& a, const AccessibilityElement& b) { return a == b; }
    // The window of an application that is not on the accessibility bus: none when unknown.
    virtual std::optional<FocusedClientWindow> focusedClientWindow() { return std::nullopt; }
    // While the memo lives, facts read once on this thread are not asked again (see
    // AccessibilityClient::openReadMemo); null where nothing is kept.
    virtual std::unique_ptr<AccessibilityReadMemo> openReadMemo() { return nullptr; }
};

// Over the accessibility bus: an element belongs to the process whose application element has
// its bus connection (one connection per application on the bus).
class SystemAXSelectionAccess final : public AXSelectionAccess {
public:
    using FocusedProcessProvider = std::function<std::optional<std::int32_t>()>;
    using FocusedWindowProvider = std::function<std::optional<FocusedClientWindow>()>;
    // `focusedProcess` empty: the helper program's answer (ClipboardReadProcess::focusedProcessID).
    // `focusedWindow` empty: the X server's answer, read in process ($DISPLAY).
    SystemAXSelectionAccess(std::shared_ptr<AccessibilityClient> client, std::function<bool()> trusted,
        FocusedProcessProvider focusedProcess = {}, FocusedWindowProvider focusedWindow = {});

    bool isProcessTrusted() override;
    std::optional<std::int32_t> focusedProcessID() override;
    std::optional<AccessibilityElement> applicationElement(std::int32_t processID) override;
    std::optional<AccessibilityElement> elementAttribute(const QString& attribute, const AccessibilityElement& element) override;
    std::optional<std::int32_t> processOfElement(const AccessibilityElement& element) override;
    std::optional<QString> selectedText(const AccessibilityElement& element) override;
    std::optional<AccessibilityRange> selectedRange(const AccessibilityElement& element) override;
    std::optional<FocusedClientWindow> focusedClientWindow() override;
    std::unique_ptr<AccessibilityReadMemo> openReadMemo() override;

private:
    std::shared_ptr<AccessibilityClient> m_client;
    std::function<bool()> m_trusted;
    FocusedProcessProvider m_focusedProcess;
    FocusedWindowProvider m_focusedWindow;
    // Bus connection -> process, learnt from application elements.
    QHash<QString, std::int32_t> m_processOfBus;
};

} // namespace venkal
