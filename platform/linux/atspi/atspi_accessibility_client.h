#pragma once

#include "platform/access/accessibility_client.h"
#include "platform/linux/x11/windows/x_client_window_states.h"
#include "platform/linux/x11/windows/x_open_popup_windows.h"

#include <QDBusConnection>
#include <QHash>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace venkal {

class AtspiBusCall;

// What the reads learnt while the focus notices' count was `generation`: an element's window
// (AXWindow) and a process's application element. The window of an element and the
// application of a process do not change while the focus stays where it is; a focus notice
// (another field, another window, another application) makes them be asked again, and so does
// age (`since`), for applications whose notices do not come.
struct AtspiFocusStayFacts {
    uint64_t generation = 0;
    std::chrono::steady_clock::time_point since;
    QHash<AccessibilityElement, AccessibilityElement> windows;
    QHash<qint64, AccessibilityElement> applications;
};
class AtspiFocusTracker;

// The accessibility client of this desktop: QtDBus messages on the accessibility bus (never
// the process-wide state of the toolkit library), so every message has its own time-out,
// from any thread. An attribute read may take several bus messages; all of them share the
// read's one time-out. The role table (AtspiRoleTable) maps roles, states and attributes;
// text offsets are converted between code points and UTF-16 units here.
//
// The system-wide element answers "AXFocusedUIElement" and "AXFocusedApplication" for the
// application holding the X input focus; an application element answers its own focused
// element (the focused descendant of its active window) and "AXFocusedWindow". Both focused
// element reads first try the element the focus notices last named, confirmed by its state,
// and walk the active window only when that fails. While the process has a popup open (a menu
// holding the keyboard), a focused element outside any menu is not where keys go: both reads
// then answer the menu, or a stand-in for it (AtspiPopupStandIn) where the bus shows none.
class AtspiAccessibilityClient final : public AccessibilityClient {
public:
    struct Options {
        std::chrono::milliseconds defaultTimeout { 250 };
        // The process holding the keyboard input; by default the X input focus's client.
        std::function<std::optional<qint64>()> focusedProcessId;
        // How many elements a search for the focused element may look at.
        int focusSearchLimit = 512;
        // Follow the bus's focus notices (a thread of the client's own), so the focused
        // element is confirmed with one message instead of found by a walk through the window.
        bool followFocusNotices = true;
        // While the notices name the same focus, how long an element's window and a process's
        // application are kept without asking again: an application that sends no notices, or
        // one that left the bus and came back under another name, is asked again after it.
        std::chrono::milliseconds focusStayLifetime { 2000 };
        // Told of every message sent to another application, from the sending thread (the
        // member is "interface.method"): for measuring what reads cost.
        std::function<void(const AccessibilityElement& element, const QString& member, const QList<QVariant>& arguments)>
            onBusMessage;
        // The window manager's states of a process's top-level window by its title, asked when
        // the toolkit does not say "minimized" or "modal" on the bus; by default the X server's.
        std::function<std::optional<XClientWindowStateFlags>(qint64 processId, const QString& title)> windowManagerStates;
        // The popup a process has open, asked with every focused-element read; by default the
        // X server's.
        std::function<std::optional<XOpenPopupWindow>(qint64 processId)> openPopupOf;
    };

    static const QString applicationRootPath;
    static const QString nullPath;
    static const QString registryBusName;

    AtspiAccessibilityClient(QDBusConnection accessibilityBus, Options options);
    ~AtspiAccessibilityClient() override;

    // Asks the session bus for the accessibility bus and connects to it; nullptr when there is
    // none or it is switched off. Blocks up to `timeout`: not for the GUI thread.
    static std::shared_ptr<AtspiAccessibilityClient> connectToDesktop(
        Options options, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000),
        QDBusConnection sessionBus = QDBusConnection::sessionBus());

    QDBusConnection bus() const { return m_bus; }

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
    // "AXStringForRange": the Text interface's text between the range's offsets, nothing more.
    // "AXAttributedStringForRange": that text with its runs (AccessibilityAttributedString),
    // read run by run (Text.GetAttributeRun without the defaults).
    AccessibilityReply copyParameterizedAttributeValue(const AccessibilityElement& element, const QString& attribute,
        const AccessibilityValue& parameter, Timeout timeout) override;
    // Within the memo, an element's role, states, text, selection, extents, names and parent
    // are asked once; children lists are asked every time.
    std::unique_ptr<AccessibilityReadMemo> openReadMemo() override;

    // How many messages this client has sent to other applications (memo answers are not
    // sent): what a read costs on the bus.
    quint64 busMessageCount() const { return m_busMessages.load(std::memory_order_relaxed); }
    // The element the focus notices (or the last walk) named focused, unconfirmed; null when
    // none is known or the client does not follow the notices. For diagnostics.
    AccessibilityElement noticedFocus() const;

private:
    AccessibilityReply readAttribute(AtspiBusCall& call, const AccessibilityElement& element, const QString& attribute);
    AccessibilityReply readSystemWide(AtspiBusCall& call, const QString& attribute);
    // The answer for a ranged read of an element whose text cannot be read (no Text interface,
    // a password field, no answer); none when it can.
    std::optional<AccessibilityReply> refusedTextRead(AtspiBusCall& call, const AccessibilityElement& element);
    AccessibilityReply attributedStringForRange(const AccessibilityElement& element, AccessibilityRange range, Timeout timeout);
    AccessibilityReply readTextAttribute(AtspiBusCall& call, const AccessibilityElement& element, const QString& attribute);
    AccessibilityReply focusedElementOf(AtspiBusCall& call, const AccessibilityElement& application);
    // `found`, the focused element of `process` (bus name `busName`), unless the process has a
    // popup open and `found` is no menu: then the popup's stand-in.
    AccessibilityReply keyboardHolder(AtspiBusCall& call, qint64 process, const QString& busName, AccessibilityReply found);
    // The element the focus notices last named, when it belongs to `busName` and still says it
    // is focused.
    std::optional<AccessibilityElement> trackedFocus(AtspiBusCall& call, const QString& busName);
    // Breadth first through the showing part of the application's active window.
    AccessibilityReply walkToFocusedElement(AtspiBusCall& call, const AccessibilityElement& application);
    AccessibilityReply activeWindowOf(AtspiBusCall& call, const AccessibilityElement& application);
    AccessibilityReply windowOf(AtspiBusCall& call, const AccessibilityElement& element);
    // Up the element's ancestors to its window.
    AccessibilityReply walkToWindow(AtspiBusCall& call, const AccessibilityElement& element);
    AccessibilityReply applicationOfProcess(AtspiBusCall& call, qint64 processId);
    // "AXMinimized" or "AXModal" of a window whose toolkit left the state off: the window
    // manager's word, when it knows the window.
    std::optional<bool> windowManagerState(AtspiBusCall& call, const AccessibilityElement& element, const QString& attribute);
    // The process of the connection that owns a bus name, asked once per name.
    std::optional<qint64> processOfBusName(AtspiBusCall& call, const QString& busName);
    // Whether the element's application counts text offsets in UTF-16 units instead of the
    // bus's code points (a toolkit that does not convert), asked once per application.
    bool countsUtf16Units(AtspiBusCall& call, const AccessibilityElement& element);
    // The element's bus interfaces, asked once per element.
    std::optional<QStringList> interfaces(AtspiBusCall& call, const AccessibilityElement& element);
    AtspiBusCall startCall(Timeout timeout);
    // The focus notices' count now; none without a tracker (nothing is then kept across reads).
    std::optional<uint64_t> focusGeneration() const;
    // Keeps `fact` for the reads made while the focus notices' count stays `generation` (the
    // count read before the fact was asked: a notice meanwhile makes it stale at once).
    template <class Fact, class Key>
    void keepWhileFocusStays(std::optional<uint64_t> generation, QHash<Key, Fact> AtspiFocusStayFacts::*facts, const Key& key, const Fact& fact);
    template <class Fact, class Key>
    std::optional<Fact> keptWhileFocusStays(std::optional<uint64_t> generation, QHash<Key, Fact> AtspiFocusStayFacts::*facts, const Key& key);

    QDBusConnection m_bus;
    // The connection that connectToDesktop opened for this client, closed with it.
    QString m_ownedConnectionName;
    Options m_options;
    std::mutex m_cacheMutex;
    QHash<AccessibilityElement, QStringList> m_interfaces;
    QHash<QString, qint64> m_processOfBusName;
    QHash<QString, bool> m_utf16Applications;
    // Facts that hold while no focus notice comes: an open panel reads the same field's
    // selection four times a second, and its window and application are asked once.
    AtspiFocusStayFacts m_focusStayFacts;
    std::atomic<quint64> m_busMessages { 0 };
    std::unique_ptr<AtspiFocusTracker> m_focusTracker;
};

} // namespace venkal
