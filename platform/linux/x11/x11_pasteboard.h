#pragma once

#include "platform/pasteboard.h"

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

private:
    std::optional<std::int64_t> take(const QStringList& mimeTypes, std::shared_ptr<PasteboardOwner> owner);

    std::unique_ptr<XFixesClipboardCounter> m_counter;
    std::unique_ptr<QSocketNotifier> m_arrivals;
    std::shared_ptr<PasteboardDeclarationLog> m_current;
};

} // namespace venkal
