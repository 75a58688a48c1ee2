#include "platform/linux/x11/clipboard/x11_pasteboard.h"

#include "platform/linux/x11/clipboard/owner_backed_mime_data.h"
#include "platform/linux/x11/clipboard/x_fixes_clipboard_counter.h"
#include "platform/linux/x11/clipboard/x_selection_owner.h"
#include "platform/linux/x11/prepared_for_display.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace venkal {

Q_LOGGING_CATEGORY(lcPasteboard, "venkal.pasteboard")

namespace {

// The end of the program waits for a clipboard manager at most this long in all, and at most
// the second of these between two of its reads: a quit never hangs on a manager that stalls.
constexpr std::chrono::milliseconds kClipboardManagerLimit {3000};
constexpr std::chrono::milliseconds kClipboardManagerIdleLimit {1000};

// The pasteboards alive, for the application object's end, and whether the application has
// begun to quit (its event loop ended).
std::mutex x11PasteboardsLock;
std::vector<X11Pasteboard*> x11Pasteboards;
std::atomic<bool> x11PasteboardQuitBegun {false};
QPointer<QCoreApplication> x11PasteboardHookedApplication;

bool x11PasteboardApplicationEnding()
{
    return x11PasteboardQuitBegun || !QCoreApplication::instance() || QCoreApplication::closingDown();
}

} // namespace

X11Pasteboard::X11Pasteboard(const QByteArray& displayName)
    : m_counter(PreparedForDisplay<XFixesClipboardCounter>::takeOr(
          displayName, [&displayName] { return std::make_shared<XFixesClipboardCounter>(displayName); }))
    , m_owner(std::make_unique<XSelectionOwner>(QByteArrayLiteral("CLIPBOARD"), displayName))
{
    {
        std::lock_guard guard(x11PasteboardsLock);
        x11Pasteboards.push_back(this);
        QCoreApplication* application = QCoreApplication::instance();
        if (application && x11PasteboardHookedApplication != application) {
            x11PasteboardHookedApplication = application;
            x11PasteboardQuitBegun = false;
            QObject::connect(application, &QCoreApplication::aboutToQuit, application, [] { x11PasteboardQuitBegun = true; });
            qAddPostRoutine(&X11Pasteboard::handOverAllAtApplicationEnd);
        }
    }
    if (!m_counter->isAvailable()) {
        qCWarning(lcPasteboard) << "No XFixes selection events on this display: clipboard changes cannot be counted";
        return;
    }
    // Events are counted as they come too, so the connection's queue never grows while
    // nobody asks for the count.
    m_arrivals = std::make_unique<QSocketNotifier>(m_counter->socketDescriptor(), QSocketNotifier::Read);
    QObject::connect(m_arrivals.get(), &QSocketNotifier::activated, m_arrivals.get(), [counter = m_counter.get()] {
        counter->arrivedChangeCount();
    });
}

X11Pasteboard::~X11Pasteboard()
{
    {
        std::lock_guard guard(x11PasteboardsLock);
        std::erase(x11Pasteboards, this);
    }
    if (!m_currentWrite)
        return;
    if (x11PasteboardApplicationEnding()) {
        handOverToClipboardManager();
        return;
    }
    // Gone while the program runs on: what our own owner holds (a restored clipboard) would
    // end with its connection, so Qt takes it over (and offers it to a clipboard manager when
    // the program ends).
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !m_owner->ownsSelection())
        return;
    // Qt answers X's text targets from its own text: they become that text, the rest stays.
    auto* kept = new QMimeData;
    std::optional<QString> text;
    for (const auto& [type, data] : *m_currentWrite) {
        if (type == QLatin1String("UTF8_STRING"))
            text = QString::fromUtf8(data);
        else if (type == QLatin1String("STRING") && !text)
            text = QString::fromLatin1(data);
        else if (type != QLatin1String("TEXT") && type != QLatin1String("STRING"))
            kept->setData(type, data);
    }
    if (text)
        kept->setText(*text);
    clipboard->setMimeData(kept, QClipboard::Clipboard);
}

void X11Pasteboard::handOverToClipboardManager()
{
    if (!std::exchange(m_currentWrite, std::nullopt))
        return;
    switch (m_owner->handToClipboardManager(kClipboardManagerLimit, kClipboardManagerIdleLimit)) {
    case XSelectionOwner::HandOver::notHolding:
        return;
    case XSelectionOwner::HandOver::saved:
        qCInfo(lcPasteboard) << "The clipboard Venkal held went to the clipboard manager";
        return;
    case XSelectionOwner::HandOver::noManager:
        qCInfo(lcPasteboard) << "No clipboard manager runs: the clipboard Venkal held ends with it";
        return;
    case XSelectionOwner::HandOver::refused:
        qCWarning(lcPasteboard) << "The clipboard manager did not take the clipboard Venkal held; it ends with Venkal";
        return;
    case XSelectionOwner::HandOver::timedOut:
        qCWarning(lcPasteboard) << "The clipboard manager did not answer within" << kClipboardManagerLimit.count()
                                << "ms; the clipboard Venkal held ends with Venkal";
        return;
    }
}

void X11Pasteboard::handOverAllAtApplicationEnd()
{
    std::vector<X11Pasteboard*> living;
    {
        std::lock_guard guard(x11PasteboardsLock);
        living = x11Pasteboards;
    }
    for (X11Pasteboard* pasteboard : living)
        pasteboard->handOverToClipboardManager();
}

std::int64_t X11Pasteboard::changeCount()
{
    const std::int64_t count = m_counter->changeCount();
    return count < 0 ? kUnavailableChangeCount : count;
}

std::int64_t X11Pasteboard::arrivedChangeCount()
{
    const std::int64_t count = m_counter->arrivedChangeCount();
    return count < 0 ? kUnavailableChangeCount : count;
}

std::uint64_t X11Pasteboard::changeCountRoundTrips() const
{
    return m_counter->roundTrips();
}

std::optional<std::int64_t> X11Pasteboard::declareTypes(const QStringList& mimeTypes, std::shared_ptr<PasteboardOwner> owner)
{
    if (!owner)
        return std::nullopt;
    return take(mimeTypes, std::move(owner));
}

std::optional<std::int64_t> X11Pasteboard::writeItem(const QList<QPair<QString, QByteArray>>& item)
{
    return write(outsideViewOfWrite(item));
}

std::optional<std::int64_t> X11Pasteboard::writeExactItem(const QList<QPair<QString, QByteArray>>& item)
{
    return write(XSelectionOwner::targetsOf(item));
}

std::optional<std::int64_t> X11Pasteboard::write(const QList<QPair<QString, QByteArray>>& targets)
{
    m_currentWrite.reset();
    m_clearedAtCount.reset();
    if (!m_owner->take(targets)) {
        qCWarning(lcPasteboard) << "The clipboard could not be taken";
        return std::nullopt;
    }
    retireDeclaration();
    m_currentWrite = targets;
    m_ownedAtCount = changeCount();
    return m_ownedAtCount;
}

void X11Pasteboard::retireDeclaration()
{
    if (m_current && !m_current->replaced) {
        m_current->replaced = true;
        if (!m_current->ownerTold) {
            m_current->ownerTold = true;
            if (m_currentOwner)
                m_currentOwner->pasteboardChangedOwner();
        }
    }
    m_current.reset();
    m_currentOwner.reset();
}

QList<QPair<QString, QByteArray>> X11Pasteboard::outsideViewOfWrite(const QList<QPair<QString, QByteArray>>& item)
{
    QList<QPair<QString, QByteArray>> view = XSelectionOwner::targetsOf(item);
    const auto has = [&view](const char* target) {
        return std::any_of(view.begin(), view.end(), [target](const auto& entry) { return entry.first == QLatin1String(target); });
    };
    const auto plain = std::find_if(view.begin(), view.end(), [](const auto& entry) { return entry.first == QLatin1String("text/plain"); });
    if (plain == view.end() || has("UTF8_STRING") || has("STRING") || has("TEXT"))
        return view;
    const QByteArray utf8 = plain->second;
    const QByteArray latin1 = QString::fromUtf8(utf8).toLatin1();
    const qsizetype after = plain - view.begin() + 1;
    view.insert(after, {QStringLiteral("TEXT"), latin1});
    view.insert(after, {QStringLiteral("STRING"), latin1});
    view.insert(after, {QStringLiteral("UTF8_STRING"), utf8});
    return view;
}

void X11Pasteboard::prepareForWrites()
{
    // The owner starts with its first use: this is that use, ahead of the first write.
    m_owner->isAvailable();
}

std::optional<QList<QPair<QString, QByteArray>>> X11Pasteboard::ownWrittenItem()
{
    // Emptied by us and nobody took it since: no item is what every reader finds.
    if (!m_currentWrite && m_clearedAtCount && changeCount() == *m_clearedAtCount)
        return QList<QPair<QString, QByteArray>> {};
    if (!m_currentWrite || !ownsContents())
        return std::nullopt;
    return m_currentWrite;
}

std::optional<std::int64_t> X11Pasteboard::take(const QStringList& mimeTypes, std::shared_ptr<PasteboardOwner> owner)
{
    m_currentWrite.reset();
    m_clearedAtCount.reset();
    // A write of ours that the declaration replaces answers nothing more.
    m_owner->forget();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return std::nullopt;
    retireDeclaration();
    auto log = std::make_shared<PasteboardDeclarationLog>();
    auto* data = new OwnerBackedMimeData(mimeTypes, owner, log);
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
    m_currentOwner = std::move(owner);
    m_ownedAtCount = changeCount();
    return m_ownedAtCount;
}

std::optional<std::int64_t> X11Pasteboard::clear()
{
    std::optional<std::int64_t> cleared;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (m_currentWrite) {
        m_currentWrite.reset();
        if (m_owner->release())
            cleared = changeCount();
    } else if (clipboard && m_current && !m_current->replaced && clipboard->ownsClipboard()) {
        clipboard->clear(QClipboard::Clipboard);
        m_current.reset();
        m_currentOwner.reset();
        if (clipboard->ownsClipboard())
            return std::nullopt;
        cleared = changeCount();
    }
    if (!cleared) {
        // Another client holds it (a copy made at our request since our last write): emptying
        // means no owner at all, never an owner of ours offering nothing, which readers and
        // clipboard managers take for contents.
        if (!m_owner->leaveWithoutOwner())
            return std::nullopt;
        retireDeclaration();
        cleared = changeCount();
    }
    m_clearedAtCount = cleared;
    return cleared;
}

bool X11Pasteboard::ownsContents()
{
    bool holding = false;
    if (m_currentWrite) {
        holding = m_owner->ownsSelection();
    } else {
        QClipboard* clipboard = QGuiApplication::clipboard();
        holding = clipboard && m_current && !m_current->replaced && clipboard->ownsClipboard();
    }
    // Both answers follow the selection events of their own connections, which may not have
    // been handled yet when another client has just taken the clipboard: any change since ours,
    // counted after a round trip, is another owner.
    return holding && m_ownedAtCount && changeCount() == *m_ownedAtCount;
}

QList<PasteboardRead> X11Pasteboard::readsOfOwnContents() const
{
    if (m_currentWrite)
        return m_owner->reads();
    if (!m_current || m_current->replaced)
        return {};
    return m_current->reads;
}

} // namespace venkal
