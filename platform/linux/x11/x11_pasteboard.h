#pragma once

#include "platform/input/pasteboard.h"

#include <QByteArray>

#include <memory>

class QSocketNotifier;

namespace venkal {

class XFixesClipboardCounter;
struct PasteboardDeclarationLog;

// CLIPBOARD through Qt's X11 clipboard, counted by XFixes owner events on a connection of its
// own. Needs the xcb platform; made and written on the GUI thread.
class X11Pasteboard final : public SystemPasteboard {
public:
    // `displayName` empty: $DISPLAY, the display Qt uses.
    explicit X11Pasteboard(const QByteArray& displayName = {});
    ~X11Pasteboard() override;

    std::int64_t changeCount() override;
    std::optional<std::int64_t> declareTypes(const QStringList& mimeTypes, std::shared_ptr<PasteboardOwner> owner) override;
    std::optional<std::int64_t> writeItem(const QList<QPair<QString, QByteArray>>& item) override;
    std::optional<std::int64_t> clear() override;
    bool ownsContents() override;
    QList<PasteboardRead> readsOfOwnContents() const override;
    std::optional<QList<QPair<QString, QByteArray>>> ownWrittenItem() override;

    // What another X client finds for a write of `item` through Qt: Qt lists "text/plain" with
    // UTF8_STRING, STRING and TEXT after it, and answers those three from "text/plain" (or, for
    // an item without it, from the plain-text alias of OwnerBackedMimeData).
    static QList<QPair<QString, QByteArray>> outsideViewOfWrite(const QList<QPair<QString, QByteArray>>& item);
    // The declared type that answers for "text/plain" in a write of `item`; empty for none.
    static QString plainTextAliasOf(const QList<QPair<QString, QByteArray>>& item);

private:
    std::optional<std::int64_t> take(const QStringList& mimeTypes, std::shared_ptr<PasteboardOwner> owner, const QString& plainTextAlias = {});

    std::unique_ptr<XFixesClipboardCounter> m_counter;
    std::unique_ptr<QSocketNotifier> m_arrivals;
    std::shared_ptr<PasteboardDeclarationLog> m_current;
    std::optional<QList<QPair<QString, QByteArray>>> m_currentWrite;
};

} // namespace venkal
