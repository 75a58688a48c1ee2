#include "platform/linux/x11/x11_pasteboard.h"

#include "platform/linux/x11/owner_backed_mime_data.h"
#include "platform/linux/x11/x_fixes_clipboard_counter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>

#include <algorithm>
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
    const std::optional<std::int64_t> count = take(types, std::make_shared<FixedPasteboardItem>(item), plainTextAliasOf(item));
    if (count)
        m_currentWrite = outsideViewOfWrite(item);
    return count;
}

QString X11Pasteboard::plainTextAliasOf(const QList<QPair<QString, QByteArray>>& item)
{
    const auto has = [&item](const char* type) {
        return std::any_of(item.begin(), item.end(), [type](const auto& entry) { return entry.first == QLatin1String(type); });
    };
    if (has("text/plain"))
        return {};
    for (const char* type : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"}) {
        if (has(type))
            return QString::fromLatin1(type);
    }
    return {};
}

QList<QPair<QString, QByteArray>> X11Pasteboard::outsideViewOfWrite(const QList<QPair<QString, QByteArray>>& item)
{
    QHash<QString, QByteArray> data;
    QStringList types;
    for (const auto& [type, bytes] : item) {
        data.insert(type, bytes);
        if (!types.contains(type))
            types.append(type);
    }
    QStringList targets;
    for (const QString& type : types) {
        QStringList expanded {type};
        if (type == QLatin1String("text/plain"))
            expanded << QStringLiteral("UTF8_STRING") << QStringLiteral("STRING") << QStringLiteral("TEXT");
        for (const QString& target : expanded) {
            if (!targets.contains(target))
                targets.append(target);
        }
    }
    const QString alias = plainTextAliasOf(item);
    const QString plainSource = data.contains(QStringLiteral("text/plain")) ? QStringLiteral("text/plain") : alias;
    QList<QPair<QString, QByteArray>> view;
    for (const QString& target : targets) {
        const bool latinTarget = target == QLatin1String("STRING") || target == QLatin1String("TEXT");
        const bool plainTarget = latinTarget || target == QLatin1String("UTF8_STRING");
        if (!plainTarget || plainSource.isEmpty())
            view.append({target, data.value(target)});
        else if (latinTarget)
            view.append({target, QString::fromUtf8(data.value(plainSource)).toLatin1()});
        else
            view.append({target, data.value(plainSource)});
    }
    return view;
}

std::optional<QList<QPair<QString, QByteArray>>> X11Pasteboard::ownWrittenItem()
{
    if (!m_currentWrite || !ownsContents())
        return std::nullopt;
    return m_currentWrite;
}

std::optional<std::int64_t> X11Pasteboard::take(const QStringList& mimeTypes, std::shared_ptr<PasteboardOwner> owner, const QString& plainTextAlias)
{
    m_currentWrite.reset();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return std::nullopt;
    auto log = std::make_shared<PasteboardDeclarationLog>();
    auto* data = new OwnerBackedMimeData(mimeTypes, std::move(owner), log);
    if (!plainTextAlias.isEmpty())
        data->setPlainTextAlias(plainTextAlias);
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
    m_currentWrite.reset();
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
