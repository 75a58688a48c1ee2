#include "platform/linux/x11/x11_pasteboard.h"

#include "platform/linux/x11/owner_backed_mime_data.h"
#include "platform/linux/x11/x_fixes_clipboard_counter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QSocketNotifier>

namespace venkal {

Q_LOGGING_CATEGORY(lcPasteboard, "venkal.pasteboard")

namespace {

// The data of a write: fixed bytes per type, handed out on each read like a declaration's.
class FixedPasteboardItem final : public PasteboardOwner {
public:
    explicit FixedPasteboardItem(const QList<QPair<QString, QByteArray>>& item)
    {
        for (const auto& [type, data] : item)
            m_data.insert(type, data);
    }
    QByteArray dataForType(const QString& mimeType) override { return m_data.value(mimeType); }
    void pasteboardChangedOwner() override { }

private:
    QHash<QString, QByteArray> m_data;
};

} // namespace

X11Pasteboard::X11Pasteboard(const QByteArray& displayName)
    : m_counter(std::make_unique<XFixesClipboardCounter>(displayName))
{
    if (!m_counter->isAvailable()) {
        qCWarning(lcPasteboard) << "No XFixes selection events on this display: clipboard changes cannot be counted";
        return;
    }
    // Events are counted as they come too, so the connection's queue never grows while
    // nobody asks for the count.
    m_arrivals = std::make_unique<QSocketNotifier>(m_counter->socketDescriptor(), QSocketNotifier::Read);
    QObject::connect(m_arrivals.get(), &QSocketNotifier::activated, m_arrivals.get(), [counter = m_counter.get()] {
        counter->drainArrivedEvents();
    });
}

X11Pasteboard::~X11Pasteboard() = default;

std::int64_t X11Pasteboard::changeCount()
{
    const std::int64_t count = m_counter->changeCount();
    return count < 0 ? kUnavailableChangeCount : count;
}

std::optional<std::int64_t> X11Pasteboard::declareTypes(const QStringList& mimeTypes, std::shared_ptr<PasteboardOwner> owner)
{
    if (!owner)
        return std::nullopt;
    return take(mimeTypes, std::move(owner));
}

std::optional<std::int64_t> X11Pasteboard::writeItem(const QList<QPair<QString, QByteArray>>& item)
{
    QStringList types;
    for (const auto& entry : item) {
        if (!types.contains(entry.first))
            types.append(entry.first);
    }
    return take(types, std::make_shared<FixedPasteboardItem>(item));
}

std::optional<std::int64_t> X11Pasteboard::take(const QStringList& mimeTypes, std::shared_ptr<PasteboardOwner> owner)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return std::nullopt;
    auto log = std::make_shared<PasteboardDeclarationLog>();
    auto* data = new OwnerBackedMimeData(mimeTypes, std::move(owner), log);
    // Qt sets the owner and reads it back before it returns, so the change has reached the
    // server when the count below makes its round trip.
    clipboard->setMimeData(data, QClipboard::Clipboard);
    if (!clipboard->ownsClipboard()) {
        // The server refused (another client took it with a later time stamp): the data stays
        // with Qt until replaced (no event is handled in between, so it is still alive), but
        // must never answer for us.
        data->disown();
        qCWarning(lcPasteboard) << "The clipboard could not be taken";
        return std::nullopt;
    }
    m_current = std::move(log);
    return changeCount();
}

std::optional<std::int64_t> X11Pasteboard::clear()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return std::nullopt;
    if (!clipboard->ownsClipboard())
        return std::nullopt;
    clipboard->clear(QClipboard::Clipboard);
    m_current.reset();
    if (clipboard->ownsClipboard())
        return std::nullopt;
    return changeCount();
}

bool X11Pasteboard::ownsContents()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && m_current && !m_current->replaced && clipboard->ownsClipboard();
}

QList<PasteboardRead> X11Pasteboard::readsOfOwnContents() const
{
    if (!m_current || m_current->replaced)
        return {};
    return m_current->reads;
}

} // namespace venkal
