#pragma once

#include "insertion/focus/accessibility_reader.h"
#include "insertion/focus/text_injector_configuration.h"
#include "insertion/injector/text_injector_request_records.h"

#include <QDateTime>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class AccessibilityClient;
class FocusTargetSearch;
class FocusWorkspace;
class InputTransportTransactionCoordinator;
class PasteShortcutKeyResolving;

// The writer into other applications, and the keeper of what one writeback request has
// learned on its way: from the recording start (begin, the focus guard) through delivery
// (prepare, the core's write) to its end (finish).
//
// The application's instance lives on the GUI thread. The two recording-start captures each
// own an instance of their own, made with a shorter messaging time-out, used only on their
// worker thread: they never touch the per-request records of the application's instance.
class TextInjector {
public:
    using Clock = std::function<uint64_t()>;
    using WallClock = std::function<QDateTime()>;

    struct Dependencies {
        std::shared_ptr<AccessibilityClient> accessibilityClient;
        std::shared_ptr<FocusWorkspace> workspace;
        std::shared_ptr<InputTransportTransactionCoordinator> inputTransport;
        std::shared_ptr<PasteShortcutKeyResolving> pasteShortcutKeyResolver;
        // The application's injector: 0.25 s; the system-paste capture 0.08 s; the source
        // context 0.12 s. Absent: reads take the reader's default.
        std::optional<float> accessibilityMessagingTimeout = 0.25F;
        // Monotonic uptime in nanoseconds; CLOCK_MONOTONIC when empty.
        Clock uptime;
        // The wall clock; the current date when empty.
        WallClock now;
    };

    static constexpr float applicationMessagingTimeoutSeconds = 0.25F;
    static constexpr float systemPasteCaptureMessagingTimeoutSeconds = 0.08F;
    static constexpr float sourceContextCaptureMessagingTimeoutSeconds = 0.12F;
    // The diagnostic maps outlive finish; a recording start empties one that holds this many.
    static constexpr int diagnosticRecordLimit = 8;

    explicit TextInjector(Dependencies dependencies);
    ~TextInjector();
    TextInjector(const TextInjector&) = delete;
    TextInjector& operator=(const TextInjector&) = delete;

    const Dependencies& dependencies() const { return m_dependencies; }
    AccessibilityReader& reader() { return *m_reader; }
    FocusTargetSearch& search() { return *m_search; }
    FocusWorkspace& workspace() const { return *m_dependencies.workspace; }
    const TextInjectorConfiguration& configuration() const { return m_configuration; }
    std::optional<float> accessibilityMessagingTimeout() const { return m_reader->accessibilityMessagingTimeout; }
    uint64_t uptimeNanoseconds() const { return m_reader->uptimeNanoseconds(); }
    QDateTime currentDate() const;

    // The budget every read of this instance honours while it is set.
    std::optional<ExpressionFocusObservationBudget>& activeExpressionFocusObservationBudget()
    {
        return m_reader->activeExpressionFocusObservationBudget;
    }

    // The per-request records; the write core reads and writes them here, by request ID.
    TextInjectorRequestRecords& requestRecords() { return m_records; }
    const TextInjectorRequestRecords& requestRecords() const { return m_records; }

    // Request lifecycle.
    void beginExpressionWriteback(const QUuid& requestID, const std::optional<InteractionAnchorSnapshot>& interactionAnchor);
    void prepareExpressionWriteback(const QUuid& requestID, const std::optional<InteractionAnchorSnapshot>& interactionAnchor);
    void invalidateExpressionWritebackPrewarm(const QUuid& requestID, const QDateTime& interactionRecordedAt);
    void finishExpressionWriteback(const QUuid& requestID);

    // What the core recorded of the paste; still readable after finish.
    std::optional<SystemPasteFocusOwner> systemPasteFocusOwner(const QUuid& requestID) const;
    std::optional<PasteReceiptState> pasteReceiptState(const QUuid& requestID) const;

    // Passive paste witnesses: each is ended at most once, removed before it is ended.
    void discardPassivePasteWitness(const QUuid& requestID);
    void revokePassivePasteWitness(const QUuid& requestID, quint64 authorizationGeneration);
    void discardAllPassivePasteWitnesses();

private:
    Dependencies m_dependencies;
    TextInjectorConfiguration m_configuration;
    std::unique_ptr<AccessibilityReader> m_reader;
    std::unique_ptr<FocusTargetSearch> m_search;
    TextInjectorRequestRecords m_records;
};

} // namespace venkal
