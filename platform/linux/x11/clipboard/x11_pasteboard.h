#pragma once

#include "platform/input/pasteboard.h"

#include <QByteArray>

#include <memory>

class QSocketNotifier;

namespace venkal {

class XFixesClipboardCounter;
class XSelectionOwner;
struct PasteboardDeclarationLog;

// CLIPBOARD, counted by XFixes owner events on a connection of its own. Declarations go
// through Qt's X11 clipboard (their owner is asked on the GUI thread); written items through
// a selection owner of ours that answers every target with exactly the written bytes on a
// thread of its own. Needs the xcb platform; made and written on the GUI thread.
//
// What our own owner holds when the program ends (the user's clipboard, put back after a
// paste) goes to the clipboard manager, byte for byte, within a bound: when the pasteboard
// goes during or after the quit, or at the application object's end for one still alive.
// Without a clipboard manager it ends with the program, as with any X client.
class X11Pasteboard final : public SystemPasteboard {
public:
    // `displayName` empty: $DISPLAY, the display Qt uses.
    explicit X11Pasteboard(const QByteArray& displayName = {});
    ~X11Pasteboard() override;

    std::int64_t changeCount() override;
    std::int64_t arrivedChangeCount() override;
    // Round trips the change count has made so far (a look at what arrived makes none).
    std::uint64_t changeCountRoundTrips() const;
    std::optional<std::int64_t> declareTypes(const QStringList& mimeTypes, std::shared_ptr<PasteboardOwner> owner) override;
    std::optional<std::int64_t> writeItem(const QList<QPair<QString, QByteArray>>& item) override;
    std::optional<std::int64_t> writeExactItem(const QList<QPair<QString, QByteArray>>& item) override;
    std::optional<std::int64_t> clear() override;
    bool ownsContents() override;
    QList<PasteboardRead> readsOfOwnContents() const override;
    std::optional<QList<QPair<QString, QByteArray>>> ownWrittenItem() override;
    // Starts the selection owner's connection, window and thread.
    void prepareForWrites() override;

    // What another X client finds for writeItem(item): the item's targets in order, each once
    // with its first bytes; "text/plain" brings UTF8_STRING (its bytes), STRING and TEXT (its
    // text in Latin-1) after it unless the item gives one of those three itself.
    static QList<QPair<QString, QByteArray>> outsideViewOfWrite(const QList<QPair<QString, QByteArray>>& item);

private:
    // Hands what our own owner holds to the clipboard manager, once; logs how it went.
    void handOverToClipboardManager();
    // The application object's end: every pasteboard still alive hands over what it holds.
    static void handOverAllAtApplicationEnd();
    std::optional<std::int64_t> take(const QStringList& mimeTypes, std::shared_ptr<PasteboardOwner> owner);
    std::optional<std::int64_t> write(const QList<QPair<QString, QByteArray>>& targets);
    // The last declaration leaves the clipboard (its owner hears of it now, not when Qt does).
    void retireDeclaration();

    std::shared_ptr<XFixesClipboardCounter> m_counter;
    std::unique_ptr<QSocketNotifier> m_arrivals;
    std::unique_ptr<XSelectionOwner> m_owner;
    std::shared_ptr<PasteboardDeclarationLog> m_current;
    std::shared_ptr<PasteboardOwner> m_currentOwner;
    std::optional<QList<QPair<QString, QByteArray>>> m_currentWrite;
    // The count right after our last declaration or write took the clipboard.
    std::optional<std::int64_t> m_ownedAtCount;
    // The count our last clear() left: while it holds, the clipboard has no owner.
    std::optional<std::int64_t> m_clearedAtCount;
};

} // namespace venkal
