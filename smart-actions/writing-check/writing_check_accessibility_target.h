#pragma once

#include "insertion/selection/pasteboard_snapshot.h"
#include "insertion/selection/writing_check_native_target.h"
#include "platform/session/running_application.h"
#include "platform/system/tasks/cancellation_token.h"
#include "smart-actions/writing-check/writing_check_ax_reader.h"

#include <QByteArray>
#include <QUuid>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace venkal {

class InputTransportTransactionCoordinator;
class LabelledSerialWorker;
class PasteShortcutKeyResolving;
class SystemPasteboard;

// The one switch that turns every write of a target off at once: shared by the target and its
// worker, read under its lock right before each of a replacement's two writes.
class WritingCheckAuthority {
public:
    bool isValid() const;
    void invalidate();
    // Runs `write` under the lock while the authority is valid; false (nothing run) otherwise.
    bool whileValid(const std::function<void()>& write);

private:
    mutable std::mutex m_lock;
    bool m_valid = true;
};

// What a target needs of the desktop.
struct WritingCheckTargetEnvironment {
    WritingCheckAXReader::Dependencies reading;
    // The workspace's frontmost application.
    std::function<QCoro::Task<std::optional<RunningApplication>>()> frontmostApplication;
    // Held from the first check of a replacement to its confirmation, so no other synthetic
    // input (a dictation's paste) runs into the field meanwhile; none: not held.
    std::shared_ptr<InputTransportTransactionCoordinator> transactions;
    // The insertion layer's paste road, for a field without text editing of its own: the
    // replacement goes onto this clipboard, the layout's paste chord is pressed with the
    // reader's keyboard, and the user's clipboard is given back once the field showed it.
    // Without a clipboard, a paste key or a snapshot of the user's clipboard that can be put
    // back, such a field is typed over instead, as the layer types a paste it cannot make.
    struct PasteRoad {
        std::shared_ptr<SystemPasteboard> pasteboard;
        std::shared_ptr<PasteShortcutKeyResolving> keyResolver;
        // The read of the user's clipboard; empty: the helper beside the program.
        PasteboardSnapshot::ReadOperation clipboardRead;
    };
    PasteRoad paste;
};

// The proof state of one captured field, and the reads and writes that prove and edit it.
// Its state is kept on the GUI thread, where every step after a wait checks again that the
// target is valid and nothing moved; a replacement's reads, writes and confirmation run as one
// job on the target's own worker thread, with nothing else of the target in between.
class WritingCheckAXTarget {
public:
    WritingCheckAXTarget(qint64 processID, std::shared_ptr<WritingCheckAuthority> authority, WritingCheckTargetEnvironment environment);
    ~WritingCheckAXTarget();

    QCoro::Task<bool> capture(std::optional<QString> sourceText, CancellationToken token = {});
    QCoro::Task<bool> matchesCapture(QString sourceText, CancellationToken token = {});
    QCoro::Task<bool> prepare(QString sourceText, CancellationToken token = {});
    QCoro::Task<WritingCheckMutationOutcome> replace(
        QString expectedSource, AccessibilityRange range, QString replacement, CancellationToken token = {});
    // Back to nothing for good: no identity, no text, no fingerprint.
    void invalidate();

    bool isValid() const { return m_valid; }
    qint64 processID() const { return m_reader->processID(); }
    const QByteArray& digest() const { return m_digest; }

private:
    // Whether the frontmost application is the target's; its identifier is kept in
    // `bundleIdentifier` where given.
    QCoro::Task<bool> frontmostIsTarget(std::optional<QString>* bundleIdentifier = nullptr);

    std::shared_ptr<WritingCheckAuthority> m_authority;
    std::shared_ptr<WritingCheckAXReader> m_reader;
    WritingCheckTargetEnvironment m_environment;
    std::unique_ptr<LabelledSerialWorker> m_worker;
    std::optional<WritingCheckIdentity> m_identity;
    QString m_source;
    AccessibilityRange m_sourceRange;
    AccessibilityRange m_expectedSelection;
    QByteArray m_digest;
    bool m_valid = true;
    // Keeps a continuation of a target that is gone from touching it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// A writing-check target over accessibility: the field the checked selection came from,
// written only while it is proven to be the same focused field holding exactly the text the
// check believes it holds. Never made while this application is frontmost.
class AccessibilityWritingCheckTarget final : public WritingCheckNativeTarget {
public:
    static QCoro::Task<std::shared_ptr<AccessibilityWritingCheckTarget>> capture(
        std::optional<QString> sourceText, WritingCheckTargetEnvironment environment, CancellationToken token = {});

    AccessibilityWritingCheckTarget(std::shared_ptr<WritingCheckAuthority> authority, std::shared_ptr<WritingCheckAXTarget> worker);

    const QUuid& id() const { return m_id; }
    bool isValid() const override;
    void invalidate() override;
    QCoro::Task<bool> matchesCapture(QString sourceText) override;
    QCoro::Task<bool> prepare(QString sourceText) override;
    QCoro::Task<WritingCheckMutationOutcome> replace(QString expectedSource, AccessibilityRange range, QString replacement) override;

private:
    QUuid m_id = QUuid::createUuid();
    std::shared_ptr<WritingCheckAuthority> m_authority;
    std::shared_ptr<WritingCheckAXTarget> m_worker;
};

} // namespace venkal
