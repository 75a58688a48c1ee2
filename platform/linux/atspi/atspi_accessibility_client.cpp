#include "platform/linux/atspi/atspi_accessibility_client.h"

#include "platform/access/accessibility_attributed_string.h"

#include "platform/linux/atspi/atspi_focus_tracker.h"
#include "platform/linux/atspi/atspi_popup_stand_in.h"
#include "platform/linux/atspi/atspi_role_table.h"
#include "platform/linux/atspi/atspi_text_offsets.h"
#include "platform/linux/atspi_accessibility_probe.h"
#include "platform/linux/x_input_focus_process.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QScopeGuard>

#include <algorithm>
#include <limits>
#include <atomic>
#include <thread>

Q_LOGGING_CATEGORY(lcAtspiClient, "venkal.accessibility.atspi")

namespace venkal {
namespace {

const QString kAtspiAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kAtspiText = QStringLiteral("org.a11y.atspi.Text");
const QString kAtspiEditableText = QStringLiteral("org.a11y.atspi.EditableText");
const QString kAtspiComponent = QStringLiteral("org.a11y.atspi.Component");
const QString kAtspiValue = QStringLiteral("org.a11y.atspi.Value");
const QString kAtspiProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kAtspiRegistryRoot = QStringLiteral("/org/a11y/atspi/accessible/root");

constexpr uint32_t kAtspiScreenCoordinates = 0;
constexpr int kAtspiMaximumAncestors = 64;
constexpr int kAtspiMaximumHitDepth = 32;
constexpr int kAtspiInterfaceCacheSize = 4096;
// Elements whose window one focus keeps (a reader looks at a few).
constexpr int kAtspiFocusStayFactsSize = 64;

AccessibilityElement atspiElementFrom(const QDBusArgument& argument)
{
    QString busName;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> busName >> path;
    argument.endStructure();
    if (path.path() == AtspiAccessibilityClient::nullPath || path.path().isEmpty())
        return {};
    return { busName, path.path() };
}

std::optional<AccessibilityElement> atspiElementFrom(const QVariant& value)
{
    if (!value.canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("(so)"))
        return std::nullopt;
    return atspiElementFrom(argument);
}

std::optional<std::vector<AccessibilityElement>> atspiElementsFrom(const QVariant& value)
{
    if (!value.canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a(so)"))
        return std::nullopt;
    std::vector<AccessibilityElement> elements;
    argument.beginArray();
    while (!argument.atEnd())
        elements.push_back(atspiElementFrom(argument));
    argument.endArray();
    return elements;
}

} // namespace

// The answer to one bus message: a reply, "the element has no such thing", or no answer.
struct AtspiBusOutcome {
    enum class Kind { reply, unsupported, failure };
    Kind kind = Kind::failure;
    QList<QVariant> arguments;
    bool ok() const { return kind == Kind::reply && !arguments.isEmpty(); }
    QVariant first() const { return arguments.value(0); }
};

// One bus message to send.
struct AtspiBusRequest {
    AccessibilityElement element;
    QString interface;
    QString method;
    QList<QVariant> arguments;
};

// What one element's facts answered within a read memo on one thread, keyed by the message
// that asked. Only reads whose answer stays true for the span of one capture are kept: never
// a children list or a child count (a list that changes while it is read must show it), never
// a hit test, never a write.
struct AtspiReadMemoState {
    const AtspiAccessibilityClient* owner = nullptr;
    // Another client's memo on the same thread.
    AtspiReadMemoState* next = nullptr;
    int depth = 0;
    QHash<QString, AtspiBusOutcome> answers;
    // Each application's active window, once found.
    QHash<AccessibilityElement, AccessibilityElement> activeWindows;
};

namespace {

thread_local AtspiReadMemoState* t_atspiReadMemos = nullptr;

AtspiReadMemoState* atspiReadMemoOf(const AtspiAccessibilityClient* client)
{
    for (AtspiReadMemoState* memo = t_atspiReadMemos; memo; memo = memo->next) {
        if (memo->owner == client)
            return memo;
    }
    return nullptr;
}

class AtspiReadMemoHandle final : public AccessibilityReadMemo {
public:
    explicit AtspiReadMemoHandle(const AtspiAccessibilityClient* owner)
        : m_owner(owner), m_thread(std::this_thread::get_id())
    {
        if (AtspiReadMemoState* memo = atspiReadMemoOf(owner)) {
            ++memo->depth;
            return;
        }
        auto* memo = new AtspiReadMemoState;
        memo->owner = owner;
        memo->depth = 1;
        memo->next = t_atspiReadMemos;
        t_atspiReadMemos = memo;
    }
    ~AtspiReadMemoHandle() override
    {
        // A memo belongs to the thread that opened it; another thread's list is not ours to touch.
        Q_ASSERT(std::this_thread::get_id() == m_thread);
        for (AtspiReadMemoState** link = &t_atspiReadMemos; *link; link = &(*link)->next) {
            AtspiReadMemoState* memo = *link;
            if (memo->owner != m_owner)
                continue;
            if (--memo->depth == 0) {
                *link = memo->next;
                delete memo;
            }
            return;
        }
    }
    AtspiReadMemoHandle(const AtspiReadMemoHandle&) = delete;
    AtspiReadMemoHandle& operator=(const AtspiReadMemoHandle&) = delete;

private:
    const AtspiAccessibilityClient* m_owner;
    std::thread::id m_thread;
};

bool atspiMemoizable(const QString& interface, const QString& method, const QList<QVariant>& arguments)
{
    if (interface == kAtspiProperties) {
        if (method != QLatin1String("Get") || arguments.size() != 2)
            return false;
        static const QSet<QString> properties { QStringLiteral("org.a11y.atspi.Accessible.Name"),
            QStringLiteral("org.a11y.atspi.Accessible.Description"), QStringLiteral("org.a11y.atspi.Accessible.AccessibleId"),
            QStringLiteral("org.a11y.atspi.Accessible.Parent"), QStringLiteral("org.a11y.atspi.Text.CaretOffset"),
            QStringLiteral("org.a11y.atspi.Text.CharacterCount"),
            QStringLiteral("org.a11y.atspi.Value.CurrentValue") };
        return properties.contains(arguments[0].toString() + QLatin1Char('.') + arguments[1].toString());
    }
    static const QSet<QString> methods { QStringLiteral("org.a11y.atspi.Accessible.GetRole"),
        QStringLiteral("org.a11y.atspi.Accessible.GetState"), QStringLiteral("org.a11y.atspi.Accessible.GetAttributes"),
        QStringLiteral("org.a11y.atspi.Accessible.GetLocalizedRoleName"), QStringLiteral("org.a11y.atspi.Text.GetText"),
        QStringLiteral("org.a11y.atspi.Text.GetNSelections"), QStringLiteral("org.a11y.atspi.Text.GetSelection"),
        QStringLiteral("org.a11y.atspi.Component.GetExtents") };
    return methods.contains(interface + QLatin1Char('.') + method);
}

QString atspiMemoKey(const AtspiBusRequest& request)
{
    QString key = request.element.busName + QLatin1Char('\x1f') + request.element.path + QLatin1Char('\x1f')
        + request.interface + QLatin1Char('.') + request.method;
    for (const QVariant& argument : request.arguments)
        key += QLatin1Char('\x1f') + argument.toString();
    return key;
}

AtspiBusOutcome atspiOutcomeOf(const QDBusMessage& reply, const AtspiBusRequest& request)
{
    if (reply.type() == QDBusMessage::ReplyMessage)
        return { AtspiBusOutcome::Kind::reply, reply.arguments() };
    const QString error = reply.errorName();
    if (error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")
        || error == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface")
        || error == QLatin1String("org.freedesktop.DBus.Error.UnknownProperty")
        || error == QLatin1String("org.freedesktop.DBus.Error.NotSupported"))
        return { AtspiBusOutcome::Kind::unsupported, {} };
    qCDebug(lcAtspiClient) << "No answer from" << request.element.debugText() << request.interface << request.method << error;
    return {};
}

} // namespace

// One attribute read's bus messages, all under the read's one deadline. Within a read memo of
// the calling thread, a fact already read is answered from the memo; several messages whose
// questions do not depend on one another go out together and are waited for together, so
// the other application answers them in one turn of its event loop.
class AtspiBusCall {
public:
    using Kind = AtspiBusOutcome::Kind;
    using Outcome = AtspiBusOutcome;

    using Observer = std::function<void(const AccessibilityElement&, const QString&, const QList<QVariant>&)>;

    AtspiBusCall(QDBusConnection bus, std::chrono::steady_clock::time_point deadline, AtspiReadMemoState* memo,
        std::atomic<quint64>* sent, const Observer* observer)
        : m_bus(std::move(bus)), m_deadline(deadline), m_memo(memo), m_sent(sent), m_observer(observer)
    { }

    bool memoActive() const { return m_memo != nullptr; }
    // Drops what the memo kept: the other application's text or selection may have changed.
    void forgetMemo()
    {
        if (m_memo) {
            m_memo->answers.clear();
            m_memo->activeWindows.clear();
        }
    }

    std::optional<AccessibilityElement> rememberedActiveWindow(const AccessibilityElement& application) const
    {
        if (!m_memo)
            return std::nullopt;
        const auto kept = m_memo->activeWindows.constFind(application);
        return kept == m_memo->activeWindows.cend() ? std::nullopt : std::optional<AccessibilityElement>(*kept);
    }
    void rememberActiveWindow(const AccessibilityElement& application, const AccessibilityElement& window)
    {
        if (m_memo)
            m_memo->activeWindows.insert(application, window);
    }

    Outcome call(const AccessibilityElement& element, const QString& interface, const QString& method,
        const QList<QVariant>& arguments = {})
    {
        return callAll({ AtspiBusRequest { element, interface, method, arguments } }).front();
    }

    // The answers of several messages, in order; what the memo holds is not sent again.
    std::vector<Outcome> callAll(const std::vector<AtspiBusRequest>& requests)
    {
        std::vector<Outcome> outcomes(requests.size());
        std::vector<std::optional<QDBusPendingCall>> pending(requests.size());
        std::vector<QString> keys(requests.size());
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
        if (left.count() < 1)
            return outcomes;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const AtspiBusRequest& request = requests[i];
            if (request.element.isNull())
                continue;
            if (m_memo && atspiMemoizable(request.interface, request.method, request.arguments)) {
                keys[i] = atspiMemoKey(request);
                if (const auto kept = m_memo->answers.constFind(keys[i]); kept != m_memo->answers.cend()) {
                    outcomes[i] = *kept;
                    continue;
                }
            }
            QDBusMessage message = QDBusMessage::createMethodCall(
                request.element.busName, request.element.path, request.interface, request.method);
            message.setArguments(request.arguments);
            if (m_sent)
                m_sent->fetch_add(1, std::memory_order_relaxed);
            if (m_observer && *m_observer)
                (*m_observer)(request.element, request.interface + QLatin1Char('.') + request.method, request.arguments);
            if (requests.size() == 1) {
                outcomes[i] = atspiOutcomeOf(m_bus.call(message, QDBus::Block, int(left.count())), request);
            } else {
                pending[i] = m_bus.asyncCall(message, int(left.count()));
                continue;
            }
            remember(keys[i], outcomes[i]);
        }
        for (std::size_t i = 0; i < requests.size(); ++i) {
            if (!pending[i])
                continue;
            pending[i]->waitForFinished();
            outcomes[i] = atspiOutcomeOf(pending[i]->reply(), requests[i]);
            remember(keys[i], outcomes[i]);
        }
        return outcomes;
    }

    // Sends the messages now, within a memo only, so the reads that follow find their answers.
    void prefetch(const std::vector<AtspiBusRequest>& requests)
    {
        if (m_memo)
            callAll(requests);
    }

    static Outcome propertyValue(Outcome outcome)
    {
        if (outcome.ok())
            outcome.arguments = { outcome.first().value<QDBusVariant>().variant() };
        return outcome;
    }

    Outcome property(const AccessibilityElement& element, const QString& interface, const QString& name)
    {
        return propertyValue(call(element, kAtspiProperties, QStringLiteral("Get"), { interface, name }));
    }

    static std::optional<uint32_t> roleOf(const Outcome& outcome)
    {
        if (!outcome.ok() || outcome.first().metaType().id() != QMetaType::UInt)
            return std::nullopt;
        return outcome.first().toUInt();
    }

    std::optional<uint32_t> role(const AccessibilityElement& element)
    {
        // Whoever asks what an element is usually asks its states next.
        prefetch({ roleRequest(element), statesRequest(element) });
        return roleOf(call(element, kAtspiAccessible, QStringLiteral("GetRole")));
    }

    static AtspiBusRequest roleRequest(const AccessibilityElement& element)
    {
        return { element, kAtspiAccessible, QStringLiteral("GetRole"), {} };
    }
    static AtspiBusRequest statesRequest(const AccessibilityElement& element)
    {
        return { element, kAtspiAccessible, QStringLiteral("GetState"), {} };
    }
    static AtspiBusRequest childrenRequest(const AccessibilityElement& element)
    {
        return { element, kAtspiAccessible, QStringLiteral("GetChildren"), {} };
    }
    static AtspiBusRequest parentRequest(const AccessibilityElement& element)
    {
        return { element, kAtspiProperties, QStringLiteral("Get"), { kAtspiAccessible, QStringLiteral("Parent") } };
    }

    static std::optional<AtspiStateSet> statesOf(const Outcome& outcome)
    {
        if (!outcome.ok())
            return std::nullopt;
        const QList<uint> words = qdbus_cast<QList<uint>>(outcome.first());
        if (words.size() < 2)
            return std::nullopt;
        return AtspiStateSet { words[0], words[1] };
    }

    std::optional<AtspiStateSet> states(const AccessibilityElement& element)
    {
        return statesOf(call(element, kAtspiAccessible, QStringLiteral("GetState")));
    }

    // The states of several elements, asked together.
    std::vector<std::optional<AtspiStateSet>> statesOfAll(const std::vector<AccessibilityElement>& elements)
    {
        std::vector<AtspiBusRequest> requests;
        requests.reserve(elements.size());
        for (const AccessibilityElement& element : elements)
            requests.push_back(statesRequest(element));
        std::vector<std::optional<AtspiStateSet>> states;
        states.reserve(elements.size());
        for (const Outcome& outcome : callAll(requests))
            states.push_back(statesOf(outcome));
        return states;
    }

    static std::optional<std::vector<AccessibilityElement>> childrenOf(const Outcome& outcome)
    {
        return outcome.ok() ? atspiElementsFrom(outcome.first()) : std::nullopt;
    }

    std::optional<std::vector<AccessibilityElement>> children(const AccessibilityElement& element)
    {
        return childrenOf(call(element, kAtspiAccessible, QStringLiteral("GetChildren")));
    }

    std::optional<QString> text(const AccessibilityElement& element)
    {
        const Outcome outcome = call(element, kAtspiText, QStringLiteral("GetText"), { 0, -1 });
        if (!outcome.ok() || outcome.first().metaType().id() != QMetaType::QString)
            return std::nullopt;
        return outcome.first().toString();
    }

    // Within a memo, a text element's text and selection count are asked together: one read of
    // either is followed by the other. The caret is asked only where there is no selection.
    void prefetchTextAndSelection(const AccessibilityElement& element)
    {
        prefetch({ { element, kAtspiText, QStringLiteral("GetText"), { 0, -1 } },
            { element, kAtspiText, QStringLiteral("GetNSelections"), {} } });
    }

    // Every selection as bus offsets (start, end), or the caret as an empty one.
    std::optional<std::vector<std::pair<qint64, qint64>>> selections(const AccessibilityElement& element, bool firstOnly)
    {
        const Outcome count = call(element, kAtspiText, QStringLiteral("GetNSelections"));
        if (!count.ok())
            return std::nullopt;
        std::vector<std::pair<qint64, qint64>> ranges;
        const int selections = count.first().toInt();
        std::vector<AtspiBusRequest> requests;
        for (int i = 0; i < selections && !(firstOnly && i > 0); ++i)
            requests.push_back({ element, kAtspiText, QStringLiteral("GetSelection"), { i } });
        for (const Outcome& range : callAll(requests)) {
            if (range.kind != Kind::reply || range.arguments.size() < 2)
                return std::nullopt;
            ranges.emplace_back(range.arguments[0].toLongLong(), range.arguments[1].toLongLong());
        }
        if (!ranges.empty())
            return ranges;
        const Outcome caret = property(element, kAtspiText, QStringLiteral("CaretOffset"));
        if (!caret.ok())
            return std::nullopt;
        const qint64 offset = caret.first().toLongLong();
        if (offset >= 0)
            ranges.emplace_back(offset, offset);
        return ranges;
    }

    bool boolReply(const Outcome& outcome) const { return outcome.ok() && outcome.first().toBool(); }

private:
    void remember(const QString& key, const Outcome& outcome)
    {
        // A failure (no answer in time, an application gone) is asked again, as without a memo.
        if (m_memo && !key.isEmpty() && outcome.kind != Kind::failure)
            m_memo->answers.insert(key, outcome);
    }

    QDBusConnection m_bus;
    std::chrono::steady_clock::time_point m_deadline;
    AtspiReadMemoState* m_memo;
    std::atomic<quint64>* m_sent;
    const Observer* m_observer;
};

const QString AtspiAccessibilityClient::applicationRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString AtspiAccessibilityClient::nullPath = QStringLiteral("/org/a11y/atspi/null");
const QString AtspiAccessibilityClient::registryBusName = QStringLiteral("org.a11y.atspi.Registry");

AtspiAccessibilityClient::AtspiAccessibilityClient(QDBusConnection accessibilityBus, Options options)
    : m_bus(std::move(accessibilityBus)), m_options(std::move(options))
{
    if (!m_options.focusedProcessId) {
        auto focus = std::make_shared<XInputFocusProcess>();
        m_options.focusedProcessId = [focus] { return focus->processId(); };
    }
    if (m_options.followFocusNotices)
        m_focusTracker = std::make_unique<AtspiFocusTracker>(m_bus);
    if (!m_options.openPopupOf) {
        auto popups = std::make_shared<XOpenPopupWindows>();
        m_options.openPopupOf = [popups](qint64 processId) { return popups->openPopupOf(processId); };
    }
    if (!m_options.windowManagerStates) {
        auto windows = std::make_shared<XClientWindowStates>();
        m_options.windowManagerStates = [windows](qint64 processId, const QString& title) { return windows->statesOf(processId, title); };
    }
}

AtspiAccessibilityClient::~AtspiAccessibilityClient()
{
    // The tracker listens on the connection: it goes first.
    m_focusTracker.reset();
    if (!m_ownedConnectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_ownedConnectionName);
}

std::shared_ptr<AtspiAccessibilityClient> AtspiAccessibilityClient::connectToDesktop(
    Options options, std::chrono::milliseconds timeout, QDBusConnection sessionBus)
{
    const std::optional<QString> address = AtspiAccessibilityProbe::fetchBusAddress(sessionBus, timeout);
    if (!address)
        return nullptr;
    static std::atomic<int> connections { 0 };
    const QString name = QStringLiteral("venkal-accessibility-%1").arg(connections.fetch_add(1));
    QDBusConnection bus = QDBusConnection::connectToBus(*address, name);
    if (!bus.isConnected()) {
        qCWarning(lcAtspiClient) << "Cannot connect to the accessibility bus:" << bus.lastError().name();
        QDBusConnection::disconnectFromBus(name);
        return nullptr;
    }
    auto client = std::make_shared<AtspiAccessibilityClient>(bus, std::move(options));
    client->m_ownedConnectionName = name;
    return client;
}

AtspiBusCall AtspiAccessibilityClient::startCall(Timeout timeout)
{
    const std::chrono::milliseconds allowed = timeout.value_or(m_options.defaultTimeout);
    return AtspiBusCall(m_bus, std::chrono::steady_clock::now() + allowed, atspiReadMemoOf(this), &m_busMessages, &m_options.onBusMessage);
}

AccessibilityElement AtspiAccessibilityClient::noticedFocus() const
{
    return m_focusTracker ? m_focusTracker->focus().element : AccessibilityElement {};
}

std::unique_ptr<AccessibilityReadMemo> AtspiAccessibilityClient::openReadMemo()
{
    return std::make_unique<AtspiReadMemoHandle>(this);
}

std::optional<uint64_t> AtspiAccessibilityClient::focusGeneration() const
{
    return m_focusTracker ? std::optional<uint64_t>(m_focusTracker->focus().generation) : std::nullopt;
}

template <class Fact, class Key>
void AtspiAccessibilityClient::keepWhileFocusStays(
    std::optional<uint64_t> generation, QHash<Key, Fact> AtspiFocusStayFacts::*facts, const Key& key, const Fact& fact)
{
    if (!generation)
        return;
    std::lock_guard lock(m_cacheMutex);
    if (*generation < m_focusStayFacts.generation)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (*generation > m_focusStayFacts.generation || now - m_focusStayFacts.since > m_options.focusStayLifetime)
        m_focusStayFacts = AtspiFocusStayFacts { *generation, now, {}, {} };
    QHash<Key, Fact>& kept = m_focusStayFacts.*facts;
    // A reader that asks after many elements within one focus keeps only the latest few.
    if (kept.size() >= kAtspiFocusStayFactsSize)
        kept.clear();
    kept.insert(key, fact);
}

template <class Fact, class Key>
std::optional<Fact> AtspiAccessibilityClient::keptWhileFocusStays(
    std::optional<uint64_t> generation, QHash<Key, Fact> AtspiFocusStayFacts::*facts, const Key& key)
{
    if (!generation)
        return std::nullopt;
    std::lock_guard lock(m_cacheMutex);
    if (m_focusStayFacts.generation != *generation
        || std::chrono::steady_clock::now() - m_focusStayFacts.since > m_options.focusStayLifetime)
        return std::nullopt;
    const QHash<Key, Fact>& kept = m_focusStayFacts.*facts;
    const auto found = kept.constFind(key);
    return found == kept.cend() ? std::nullopt : std::optional<Fact>(*found);
}

std::optional<QStringList> AtspiAccessibilityClient::interfaces(AtspiBusCall& call, const AccessibilityElement& element)
{
    {
        std::lock_guard lock(m_cacheMutex);
        const auto cached = m_interfaces.constFind(element);
        if (cached != m_interfaces.cend())
            return *cached;
    }
    const auto outcome = call.call(element, kAtspiAccessible, QStringLiteral("GetInterfaces"));
    if (!outcome.ok() || outcome.first().metaType().id() != QMetaType::QStringList)
        return std::nullopt;
    const QStringList names = outcome.first().toStringList();
    std::lock_guard lock(m_cacheMutex);
    if (m_interfaces.size() >= kAtspiInterfaceCacheSize)
        m_interfaces.clear();
    m_interfaces.insert(element, names);
    return names;
}

AccessibilityReply AtspiAccessibilityClient::copyAttributeValue(
    const AccessibilityElement& element, const QString& attribute, Timeout timeout)
{
    if (timeout && timeout->count() <= 0)
        return AccessibilityReply::failed();
    AtspiBusCall call = startCall(timeout);
    return readAttribute(call, element, attribute);
}

AccessibilityReply AtspiAccessibilityClient::readAttribute(
    AtspiBusCall& call, const AccessibilityElement& element, const QString& attribute)
{
    if (element.isSystemWide())
        return readSystemWide(call, attribute);
    if (element.isNull())
        return AccessibilityReply::failed();
    if (AtspiPopupStandIn::isStandIn(element))
        return AtspiPopupStandIn::read(element, attribute);
    const QString interface = AtspiRoleTable::interfaceOf(attribute);
    if (interface.isEmpty())
        return AccessibilityReply::unsupported();
    if (interface == kAtspiText)
        return readTextAttribute(call, element, attribute);
    if (interface == kAtspiComponent) {
        const auto names = interfaces(call, element);
        if (!names)
            return AccessibilityReply::failed();
        if (!names->contains(kAtspiComponent))
            return AccessibilityReply::unsupported();
        const auto extents = call.call(element, kAtspiComponent, QStringLiteral("GetExtents"), { kAtspiScreenCoordinates });
        if (!extents.ok())
            return AccessibilityReply::failed();
        int x = 0, y = 0, width = 0, height = 0;
        const QDBusArgument argument = extents.first().value<QDBusArgument>();
        argument.beginStructure();
        argument >> x >> y >> width >> height;
        argument.endStructure();
        if (attribute == QLatin1String("AXPosition"))
            return AccessibilityReply::of(QPointF(x, y));
        return AccessibilityReply::of(QSizeF(width, height));
    }

    const bool isApplication = element.path == applicationRootPath;
    if (attribute == QLatin1String("AXRole") || attribute == QLatin1String("AXSubrole")) {
        // A text role's names depend on its states: both are asked in one round trip.
        const auto answers = call.callAll({ AtspiBusCall::roleRequest(element), AtspiBusCall::statesRequest(element) });
        const auto role = AtspiBusCall::roleOf(answers[0]);
        if (!role)
            return AccessibilityReply::failed();
        AtspiStateSet states;
        if (*role == AtspiRoleTable::roleText) {
            const auto read = AtspiBusCall::statesOf(answers[1]);
            if (!read)
                return AccessibilityReply::failed();
            states = *read;
        }
        const auto names = AtspiRoleTable::roleNames(*role, states);
        if (attribute == QLatin1String("AXRole"))
            return AccessibilityReply::of(names.role);
        return names.subrole.isEmpty() ? AccessibilityReply::noValue() : AccessibilityReply::of(names.subrole);
    }
    if (attribute == QLatin1String("AXRoleDescription")) {
        const auto name = call.call(element, kAtspiAccessible, QStringLiteral("GetLocalizedRoleName"));
        return name.ok() ? AccessibilityReply::of(name.first().toString()) : AccessibilityReply::failed();
    }
    if (attribute == QLatin1String("AXTitle") || attribute == QLatin1String("AXDescription")
        || attribute == QLatin1String("AXIdentifier")) {
        const QString property = attribute == QLatin1String("AXTitle") ? QStringLiteral("Name")
            : attribute == QLatin1String("AXDescription")                ? QStringLiteral("Description")
                                                                         : QStringLiteral("AccessibleId");
        // A field's record reads all three names: within a memo they go out together.
        call.prefetch({ { element, kAtspiProperties, QStringLiteral("Get"), { kAtspiAccessible, QStringLiteral("Name") } },
            { element, kAtspiProperties, QStringLiteral("Get"), { kAtspiAccessible, QStringLiteral("Description") } },
            { element, kAtspiProperties, QStringLiteral("Get"), { kAtspiAccessible, QStringLiteral("AccessibleId") } } });
        const auto value = call.property(element, kAtspiAccessible, property);
        if (value.kind == AtspiBusCall::Kind::unsupported)
            return AccessibilityReply::unsupported();
        if (!value.ok() || value.first().metaType().id() != QMetaType::QString)
            return AccessibilityReply::failed();
        const QString text = value.first().toString();
        if (text.isEmpty() && attribute == QLatin1String("AXIdentifier"))
            return AccessibilityReply::noValue();
        return AccessibilityReply::of(text);
    }
    if (attribute == QLatin1String("AXParent")) {
        const auto parent = call.property(element, kAtspiAccessible, QStringLiteral("Parent"));
        const auto found = parent.ok() ? atspiElementFrom(parent.first()) : std::nullopt;
        if (!found)
            return AccessibilityReply::failed();
        return found->isNull() ? AccessibilityReply::noValue() : AccessibilityReply::of(*found);
    }
    if (attribute == QLatin1String("AXChildren") || attribute == QLatin1String("AXWindows")) {
        if (attribute == QLatin1String("AXWindows") && !isApplication)
            return AccessibilityReply::unsupported();
        const auto children = call.children(element);
        if (!children)
            return AccessibilityReply::failed();
        AccessibilityValue::List list;
        for (const auto& child : *children)
            list.emplace_back(child);
        return AccessibilityReply::of(std::move(list));
    }
    if (attribute == QLatin1String("AXVisibleChildren")) {
        // The children the bus says are showing; one whose states cannot be read voids the
        // list, since it might be showing.
        const auto children = call.children(element);
        if (!children)
            return AccessibilityReply::failed();
        AccessibilityValue::List list;
        const auto states = call.statesOfAll(*children);
        for (std::size_t i = 0; i < children->size(); ++i) {
            if (!states[i])
                return AccessibilityReply::failed();
            if (states[i]->has(AtspiRoleTable::stateShowing))
                list.emplace_back((*children)[i]);
        }
        return AccessibilityReply::of(std::move(list));
    }
    if (attribute == QLatin1String("AXWindow") || attribute == QLatin1String("AXTopLevelUIElement"))
        return windowOf(call, element);
    if (attribute == QLatin1String("AXPlaceholderValue")) {
        const auto attributes = call.call(element, kAtspiAccessible, QStringLiteral("GetAttributes"));
        if (!attributes.ok())
            return AccessibilityReply::failed();
        const auto map = qdbus_cast<QMap<QString, QString>>(attributes.first());
        const QString placeholder = map.value(QStringLiteral("placeholder-text"));
        return placeholder.isEmpty() ? AccessibilityReply::noValue() : AccessibilityReply::of(placeholder);
    }
    if (attribute == QLatin1String("AXFocusedUIElement")) {
        if (!isApplication)
            return AccessibilityReply::unsupported();
        AccessibilityReply found = focusedElementOf(call, element);
        const std::optional<qint64> process = processOfBusName(call, element.busName);
        return process ? keyboardHolder(call, *process, element.busName, std::move(found)) : found;
    }
    if (attribute == QLatin1String("AXFocusedWindow") || attribute == QLatin1String("AXMainWindow"))
        return isApplication ? activeWindowOf(call, element) : AccessibilityReply::unsupported();

    const auto states = call.states(element);
    if (!states)
        return AccessibilityReply::failed();
    if (const auto flag = AtspiRoleTable::stateAttribute(attribute, *states)) {
        if (!*flag && (attribute == QLatin1String("AXMinimized") || attribute == QLatin1String("AXModal"))) {
            if (const std::optional<bool> managed = windowManagerState(call, element, attribute))
                return AccessibilityReply::of(*managed);
        }
        return AccessibilityReply::of(*flag);
    }
    return AccessibilityReply::unsupported();
}

std::optional<bool> AtspiAccessibilityClient::windowManagerState(
    AtspiBusCall& call, const AccessibilityElement& element, const QString& attribute)
{
    // Only a window has a window manager's state; the bus's answer stands for everything else
    // and wherever the window cannot be told apart from its siblings.
    const auto role = call.role(element);
    if (!role || !AtspiRoleTable::isWindowRole(*role))
        return std::nullopt;
    const std::optional<qint64> process = processOfBusName(call, element.busName);
    if (!process)
        return std::nullopt;
    const auto name = call.property(element, kAtspiAccessible, QStringLiteral("Name"));
    if (!name.ok())
        return std::nullopt;
    const std::optional<XClientWindowStateFlags> states = m_options.windowManagerStates(*process, name.first().toString());
    if (!states)
        return std::nullopt;
    return attribute == QLatin1String("AXMinimized") ? states->hidden : states->modal;
}

AccessibilityReply AtspiAccessibilityClient::readTextAttribute(
    AtspiBusCall& call, const AccessibilityElement& element, const QString& attribute)
{
    const auto names = interfaces(call, element);
    if (!names)
        return AccessibilityReply::failed();
    if (!names->contains(kAtspiText)) {
        if (attribute == QLatin1String("AXValue") && names->contains(kAtspiValue)) {
            const auto value = call.property(element, kAtspiValue, QStringLiteral("CurrentValue"));
            return value.ok() ? AccessibilityReply::of(value.first().toDouble()) : AccessibilityReply::failed();
        }
        return AccessibilityReply::unsupported();
    }
    const auto role = call.role(element);
    if (!role)
        return AccessibilityReply::failed();
    // The text of a password field is never read, whatever its toolkit would give.
    if (AtspiRoleTable::isSecureTextRole(*role))
        return AccessibilityReply::noValue();
    // A toolkit that counts UTF-16 units answers the length and the selection without its
    // text: nothing of the field's value crosses the bus for them.
    const bool lengthOrSelection = attribute == QLatin1String("AXNumberOfCharacters") || attribute == QLatin1String("AXSelectedTextRange");
    if (lengthOrSelection && countsUtf16Units(call, element)) {
        const auto count = call.property(element, kAtspiText, QStringLiteral("CharacterCount"));
        if (!count.ok())
            return AccessibilityReply::failed();
        const qint64 length = count.first().toLongLong();
        if (length < 0)
            return AccessibilityReply::failed();
        if (attribute == QLatin1String("AXNumberOfCharacters"))
            return AccessibilityReply::of(length);
        const auto selections = call.selections(element, true);
        if (!selections)
            return AccessibilityReply::failed();
        if (selections->empty())
            return AccessibilityReply::noValue();
        const auto [start, end] = selections->front();
        const qint64 from = std::clamp<qint64>(std::min(start, end), 0, length);
        const qint64 to = std::clamp<qint64>(std::max(start, end), 0, length);
        return AccessibilityReply::of(AccessibilityRange { from, to - from });
    }
    call.prefetchTextAndSelection(element);
    const auto text = call.text(element);
    if (!text)
        return AccessibilityReply::failed();
    if (attribute == QLatin1String("AXValue"))
        return AccessibilityReply::of(*text);
    if (attribute == QLatin1String("AXNumberOfCharacters"))
        return AccessibilityReply::of(qint64(text->size()));
    const bool firstOnly = attribute != QLatin1String("AXSelectedTextRanges");
    const auto selections = call.selections(element, firstOnly);
    if (!selections)
        return AccessibilityReply::failed();
    if (selections->empty())
        return AccessibilityReply::noValue();
    const bool utf16 = countsUtf16Units(call, element);
    auto toRange = [&](qint64 start, qint64 end) {
        if (!utf16)
            return AtspiTextOffsets::rangeToUtf16(*text, start, end);
        const qint64 from = std::clamp<qint64>(std::min(start, end), 0, text->size());
        const qint64 to = std::clamp<qint64>(std::max(start, end), 0, text->size());
        return AccessibilityRange { from, to - from };
    };
    if (attribute == QLatin1String("AXSelectedTextRanges")) {
        AccessibilityValue::List list;
        for (const auto& [start, end] : *selections)
            list.emplace_back(toRange(start, end));
        return AccessibilityReply::of(std::move(list));
    }
    const AccessibilityRange range = toRange(selections->front().first, selections->front().second);
    if (attribute == QLatin1String("AXSelectedText"))
        return AccessibilityReply::of(text->mid(range.location, range.length));
    return AccessibilityReply::of(range);
}

bool AtspiAccessibilityClient::countsUtf16Units(AtspiBusCall& call, const AccessibilityElement& element)
{
    {
        std::lock_guard lock(m_cacheMutex);
        if (const auto known = m_utf16Applications.constFind(element.busName); known != m_utf16Applications.cend())
            return *known;
    }
    const auto toolkit = call.property(AccessibilityElement { element.busName, applicationRootPath },
        QStringLiteral("org.a11y.atspi.Application"), QStringLiteral("ToolkitName"));
    if (!toolkit.ok())
        return false; // unknown for now: the bus's own rule, asked again next time
    // Qt's bridge hands the bus's offsets to its widgets unconverted: UTF-16 units, both ways.
    const bool utf16 = toolkit.first().toString() == QLatin1String("Qt");
    std::lock_guard lock(m_cacheMutex);
    m_utf16Applications.insert(element.busName, utf16);
    return utf16;
}

AccessibilityReply AtspiAccessibilityClient::readSystemWide(AtspiBusCall& call, const QString& attribute)
{
    if (attribute != QLatin1String("AXFocusedUIElement") && attribute != QLatin1String("AXFocusedApplication"))
        return AccessibilityReply::unsupported();
    const std::optional<qint64> process = m_options.focusedProcessId();
    if (!process)
        return AccessibilityReply::noValue();
    if (attribute == QLatin1String("AXFocusedUIElement") && m_focusTracker) {
        const AtspiFocusTracker::Focus tracked = m_focusTracker->focus();
        if (!tracked.element.isNull() && processOfBusName(call, tracked.element.busName) == *process) {
            if (const auto focused = trackedFocus(call, tracked.element.busName))
                return keyboardHolder(call, *process, tracked.element.busName, AccessibilityReply::of(*focused));
        }
    }
    const AccessibilityReply application = applicationOfProcess(call, *process);
    if (!application.succeeded() || attribute == QLatin1String("AXFocusedApplication"))
        return application;
    const AccessibilityElement applicationElement = *application.value.get<AccessibilityElement>();
    return keyboardHolder(call, *process, applicationElement.busName, focusedElementOf(call, applicationElement));
}

AccessibilityReply AtspiAccessibilityClient::keyboardHolder(
    AtspiBusCall& call, qint64 process, const QString& busName, AccessibilityReply found)
{
    // The window server knows an open popup whatever the toolkit tells the bus; asked on every
    // read, since a menu can open between two of them.
    const std::optional<XOpenPopupWindow> popup = m_options.openPopupOf(process);
    if (!popup)
        return found;
    // A toolkit that names the menu (or its item) focused told the truth: keep its element.
    if (const auto* element = found.succeeded() ? found.value.get<AccessibilityElement>() : nullptr) {
        const auto role = call.role(*element);
        if (role && AtspiRoleTable::isMenuRole(*role))
            return found;
    }
    return AccessibilityReply::of(AtspiPopupStandIn::element(busName, popup->window));
}

AccessibilityReply AtspiAccessibilityClient::activeWindowOf(AtspiBusCall& call, const AccessibilityElement& application)
{
    if (const auto window = call.rememberedActiveWindow(application))
        return AccessibilityReply::of(*window);
    const auto windows = call.children(application);
    if (!windows)
        return AccessibilityReply::failed();
    bool incomplete = false;
    const auto states = call.statesOfAll(*windows);
    for (std::size_t i = 0; i < windows->size(); ++i) {
        if (states[i] && states[i]->has(AtspiRoleTable::stateActive)) {
            call.rememberActiveWindow(application, (*windows)[i]);
            return AccessibilityReply::of((*windows)[i]);
        }
        incomplete = incomplete || !states[i];
    }
    return incomplete ? AccessibilityReply::failed() : AccessibilityReply::noValue();
}

std::optional<AccessibilityElement> AtspiAccessibilityClient::trackedFocus(AtspiBusCall& call, const QString& busName)
{
    if (!m_focusTracker)
        return std::nullopt;
    const AccessibilityElement element = m_focusTracker->focus().element;
    if (element.isNull() || element.busName != busName)
        return std::nullopt;
    // A notice may be late or lost: the element must still say it has the focus.
    const auto states = call.states(element);
    if (!states || !states->has(AtspiRoleTable::stateFocused))
        return std::nullopt;
    return element;
}

AccessibilityReply AtspiAccessibilityClient::focusedElementOf(AtspiBusCall& call, const AccessibilityElement& application)
{
    if (const auto tracked = trackedFocus(call, application.busName))
        return AccessibilityReply::of(*tracked);
    const uint64_t noticesBefore = m_focusTracker ? m_focusTracker->focus().generation : 0;
    const AccessibilityReply found = walkToFocusedElement(call, application);
    // What the walk found serves the next reads until a notice says the focus moved.
    const auto* element = found.succeeded() ? found.value.get<AccessibilityElement>() : nullptr;
    if (element && m_focusTracker)
        m_focusTracker->recordFound(*element, noticesBefore);
    return found;
}

AccessibilityReply AtspiAccessibilityClient::walkToFocusedElement(AtspiBusCall& call, const AccessibilityElement& application)
{
    const AccessibilityReply window = activeWindowOf(call, application);
    if (!window.succeeded())
        return window;
    const AccessibilityElement frame = *window.value.get<AccessibilityElement>();
    // Breadth first through what is showing: the focused element is usually a few levels down,
    // and hidden subtrees (closed menus, other tabs) cannot hold the focus.
    const auto frameChildren = call.children(frame);
    if (!frameChildren)
        return AccessibilityReply::failed();
    int looked = 0;
    // A part of the tree that could not be read (gone meanwhile, or past the deadline) may hold
    // the focus: then "nothing is focused" would be a guess, and the answer is a failure.
    bool incomplete = false;
    // One level at a time: the states of a whole level are asked together, then the children
    // of its showing nodes, so a walk costs two round trips per level instead of per node, and
    // finds the same node as one node at a time would (the first focused one, breadth first).
    std::vector<AccessibilityElement> level = *frameChildren;
    while (!level.empty()) {
        const int allowed = std::max(0, m_options.focusSearchLimit - looked);
        const bool limited = qsizetype(level.size()) > allowed;
        if (limited) {
            level.resize(std::size_t(allowed));
            incomplete = true;
        }
        looked += int(level.size());
        const auto states = call.statesOfAll(level);
        std::vector<AccessibilityElement> parents;
        for (std::size_t i = 0; i < level.size(); ++i) {
            if (!states[i]) {
                incomplete = true;
                continue;
            }
            if (states[i]->has(AtspiRoleTable::stateFocused))
                return AccessibilityReply::of(level[i]);
            if (states[i]->has(AtspiRoleTable::stateShowing) && !states[i]->has(AtspiRoleTable::stateManagesDescendants))
                parents.push_back(level[i]);
        }
        if (limited)
            break;
        std::vector<AtspiBusRequest> requests;
        requests.reserve(parents.size());
        for (const AccessibilityElement& parent : parents)
            requests.push_back(AtspiBusCall::childrenRequest(parent));
        std::vector<AccessibilityElement> next;
        for (const AtspiBusOutcome& outcome : call.callAll(requests)) {
            if (const auto children = AtspiBusCall::childrenOf(outcome))
                next.insert(next.end(), children->begin(), children->end());
            else
                incomplete = true;
        }
        level = std::move(next);
    }
    if (incomplete)
        return AccessibilityReply::failed();
    const auto frameStates = call.states(frame);
    if (!frameStates)
        return AccessibilityReply::failed();
    return frameStates->has(AtspiRoleTable::stateFocused) ? AccessibilityReply::of(frame) : AccessibilityReply::noValue();
}

AccessibilityReply AtspiAccessibilityClient::windowOf(AtspiBusCall& call, const AccessibilityElement& element)
{
    const std::optional<uint64_t> generation = focusGeneration();
    if (const auto kept = keptWhileFocusStays(generation, &AtspiFocusStayFacts::windows, element))
        return AccessibilityReply::of(*kept);
    const auto found = walkToWindow(call, element);
    if (const auto* window = found.succeeded() ? found.value.get<AccessibilityElement>() : nullptr)
        keepWhileFocusStays(generation, &AtspiFocusStayFacts::windows, element, *window);
    return found;
}

AccessibilityReply AtspiAccessibilityClient::walkToWindow(AtspiBusCall& call, const AccessibilityElement& element)
{
    AccessibilityElement current = element;
    for (int i = 0; i < kAtspiMaximumAncestors; ++i) {
        // The parent is asked with the role: one round trip per level on the way up.
        const auto answers = call.callAll({ AtspiBusCall::roleRequest(current), AtspiBusCall::parentRequest(current) });
        const auto role = AtspiBusCall::roleOf(answers[0]);
        if (!role)
            return AccessibilityReply::failed();
        if (AtspiRoleTable::isWindowRole(*role))
            return AccessibilityReply::of(current);
        if (*role == AtspiRoleTable::roleApplication)
            return AccessibilityReply::noValue();
        const auto parent = AtspiBusCall::propertyValue(answers[1]);
        const auto found = parent.ok() ? atspiElementFrom(parent.first()) : std::nullopt;
        if (!found)
            return AccessibilityReply::failed();
        if (found->isNull())
            return AccessibilityReply::noValue();
        // A top-level of the application is its window, whatever role its toolkit gives it.
        if (found->path == applicationRootPath)
            return AccessibilityReply::of(current);
        current = *found;
    }
    return AccessibilityReply::noValue();
}

AccessibilityReply AtspiAccessibilityClient::applicationOfProcess(AtspiBusCall& call, qint64 processId)
{
    const std::optional<uint64_t> generation = focusGeneration();
    if (const auto kept = keptWhileFocusStays(generation, &AtspiFocusStayFacts::applications, processId))
        return AccessibilityReply::of(*kept);
    const auto applications = call.children(AccessibilityElement { registryBusName, kAtspiRegistryRoot });
    if (!applications)
        return AccessibilityReply::failed();
    for (const AccessibilityElement& application : *applications) {
        const std::optional<qint64> owner = processOfBusName(call, application.busName);
        if (!owner)
            continue;
        if (*owner == processId) {
            const AccessibilityElement found { application.busName, applicationRootPath };
            keepWhileFocusStays(generation, &AtspiFocusStayFacts::applications, processId, found);
            return AccessibilityReply::of(found);
        }
    }
    return AccessibilityReply::noValue();
}

std::optional<qint64> AtspiAccessibilityClient::processOfBusName(AtspiBusCall& call, const QString& busName)
{
    {
        std::lock_guard lock(m_cacheMutex);
        if (const auto cached = m_processOfBusName.constFind(busName); cached != m_processOfBusName.cend())
            return *cached;
    }
    const AccessibilityElement daemon { QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus") };
    const auto pid = call.call(daemon, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"), { busName });
    if (!pid.ok())
        return std::nullopt;
    // A unique bus name belongs to one connection for its lifetime: its process never changes.
    const qint64 owner = pid.first().toLongLong();
    std::lock_guard lock(m_cacheMutex);
    m_processOfBusName.insert(busName, owner);
    return owner;
}

AccessibilityReply AtspiAccessibilityClient::processIdentifier(const AccessibilityElement& element, Timeout timeout)
{
    if ((timeout && timeout->count() <= 0) || element.isNull() || element.isSystemWide())
        return AccessibilityReply::failed();
    AtspiBusCall call = startCall(timeout);
    const std::optional<qint64> owner = processOfBusName(call, element.busName);
    return owner ? AccessibilityReply::of(*owner) : AccessibilityReply::failed();
}

AccessibilityReply AtspiAccessibilityClient::copyParameterizedAttributeValue(
    const AccessibilityElement& element, const QString& attribute, const AccessibilityValue& parameter, Timeout timeout)
{
    if ((timeout && timeout->count() <= 0) || element.isNull() || element.isSystemWide() || AtspiPopupStandIn::isStandIn(element))
        return AccessibilityReply::failed();
    const AccessibilityRange* range = parameter.get<AccessibilityRange>();
    if (attribute == QLatin1String("AXAttributedStringForRange") && range)
        return attributedStringForRange(element, *range, timeout);
    if (attribute != QLatin1String("AXStringForRange") || !range)
        return AccessibilityReply::unsupported();
    if (range->location < 0 || range->length < 0 || range->location > std::numeric_limits<int>::max() - range->length)
        return AccessibilityReply::failed();
    AtspiBusCall call = startCall(timeout);
    if (std::optional<AccessibilityReply> refused = refusedTextRead(call, element))
        return *refused;
    // Only the range is asked for. A toolkit that counts code points is asked the same
    // offsets: they name the same text exactly when no character before or in the range lies
    // outside the Basic Multilingual Plane. One inside the range shows as a longer answer and
    // is refused; one before it moves the range, which the caller's comparison refuses.
    const qint64 end = range->location + range->length;
    const auto answer = call.call(element, kAtspiText, QStringLiteral("GetText"), { int(range->location), int(end) });
    if (!answer.ok() || answer.first().metaType().id() != QMetaType::QString)
        return AccessibilityReply::failed();
    const QString text = answer.first().toString();
    if (text.size() != range->length)
        return AccessibilityReply::failed();
    return AccessibilityReply::of(text);
}

std::optional<AccessibilityReply> AtspiAccessibilityClient::refusedTextRead(AtspiBusCall& call, const AccessibilityElement& element)
{
    const auto names = interfaces(call, element);
    if (!names)
        return AccessibilityReply::failed();
    if (!names->contains(kAtspiText))
        return AccessibilityReply::unsupported();
    const auto role = call.role(element);
    if (!role)
        return AccessibilityReply::failed();
    // The text of a password field is never read, whatever its toolkit would give.
    if (AtspiRoleTable::isSecureTextRole(*role))
        return AccessibilityReply::noValue();
    return std::nullopt;
}

AccessibilityReply AtspiAccessibilityClient::attributedStringForRange(
    const AccessibilityElement& element, AccessibilityRange range, Timeout timeout)
{
    if (range.location < 0 || range.length < 0)
        return AccessibilityReply::failed();
    AtspiBusCall call = startCall(timeout);
    if (std::optional<AccessibilityReply> refused = refusedTextRead(call, element))
        return *refused;
    const auto text = call.text(element);
    if (!text || range.location > text->size() || range.length > text->size() - range.location)
        return AccessibilityReply::failed();
    const qint64 end = range.location + range.length;
    // A range that splits a surrogate pair names no text of the bus's.
    const auto splitsPair = [&](qint64 at) { return at > 0 && at < text->size() && text->at(at).isLowSurrogate(); };
    if (splitsPair(range.location) || splitsPair(end))
        return AccessibilityReply::failed();
    const bool utf16 = countsUtf16Units(call, element);
    const auto toBus = [&](qint64 offset) { return utf16 ? offset : AtspiTextOffsets::toCodePoints(*text, offset); };
    const auto fromBus = [&](qint64 offset) { return utf16 ? std::min<qint64>(offset, text->size()) : AtspiTextOffsets::toUtf16(*text, offset); };
    AccessibilityAttributedString string;
    string.text = text->mid(range.location, range.length);
    // One run a message: each answers the stretch around an offset that shares its attributes
    // (without the toolkit's defaults, so a plain stretch has none).
    const qint64 busEnd = toBus(end);
    for (qint64 offset = toBus(range.location); offset < busEnd;) {
        const auto run = call.call(element, kAtspiText, QStringLiteral("GetAttributeRun"), { int(offset), false });
        if (!run.ok() || run.arguments.size() < 3)
            return AccessibilityReply::failed();
        const QMap<QString, QString> attributes = qdbus_cast<QMap<QString, QString>>(run.first());
        // A toolkit whose field keeps no formatting (Qt's line edit) answers an empty stretch
        // without attributes: the rest of the range is one plain run.
        if (run.arguments[1].toLongLong() == run.arguments[2].toLongLong() && attributes.isEmpty()) {
            string.runs.push_back({ { fromBus(offset) - range.location, end - fromBus(offset) }, {} });
            break;
        }
        const qint64 runEnd = std::min<qint64>(run.arguments[2].toLongLong(), busEnd);
        if (run.arguments[1].toLongLong() > offset || runEnd <= offset)
            return AccessibilityReply::failed();
        const qint64 from = fromBus(offset) - range.location;
        const qint64 to = fromBus(runEnd) - range.location;
        string.runs.push_back({ { from, to - from }, attributes });
        offset = runEnd;
    }
    string.normalize();
    return AccessibilityReply::of(string.toValue());
}

AccessibilityReply AtspiAccessibilityClient::attributeValueCount(
    const AccessibilityElement& element, const QString& attribute, Timeout timeout)
{
    if (timeout && timeout->count() <= 0)
        return AccessibilityReply::failed();
    AtspiBusCall call = startCall(timeout);
    if (attribute == QLatin1String("AXChildren") && !element.isSystemWide() && !AtspiPopupStandIn::isStandIn(element)) {
        const auto count = call.property(element, kAtspiAccessible, QStringLiteral("ChildCount"));
        if (!count.ok() || count.first().metaType().id() != QMetaType::Int)
            return AccessibilityReply::failed();
        return AccessibilityReply::of(qint64(count.first().toInt()));
    }
    const AccessibilityReply value = readAttribute(call, element, attribute);
    if (!value.succeeded())
        return value;
    const auto* list = value.value.get<AccessibilityValue::List>();
    return list ? AccessibilityReply::of(qint64(list->size())) : AccessibilityReply::failed();
}

AccessibilityReply AtspiAccessibilityClient::copyAttributeValues(const AccessibilityElement& element,
    const QString& attribute, qint64 index, qint64 maximumCount, Timeout timeout)
{
    if ((timeout && timeout->count() <= 0) || index < 0 || maximumCount < 0)
        return AccessibilityReply::failed();
    AtspiBusCall call = startCall(timeout);
    const AccessibilityReply value = readAttribute(call, element, attribute);
    if (!value.succeeded())
        return value;
    const auto* list = value.value.get<AccessibilityValue::List>();
    if (!list || index > qint64(list->size()))
        return AccessibilityReply::failed();
    const qint64 end = std::min<qint64>(qint64(list->size()), index + maximumCount);
    return AccessibilityReply::of(AccessibilityValue::List(list->begin() + index, list->begin() + end));
}

AccessibilityReply AtspiAccessibilityClient::isAttributeSettable(
    const AccessibilityElement& element, const QString& attribute, Timeout timeout)
{
    if ((timeout && timeout->count() <= 0) || element.isNull())
        return AccessibilityReply::failed();
    if (element.isSystemWide() || AtspiPopupStandIn::isStandIn(element))
        return AccessibilityReply::of(false);
    if (AtspiRoleTable::interfaceOf(attribute).isEmpty())
        return AccessibilityReply::unsupported();
    AtspiBusCall call = startCall(timeout);
    const auto names = interfaces(call, element);
    if (!names)
        return AccessibilityReply::failed();
    if (attribute == QLatin1String("AXSelectedTextRange"))
        return AccessibilityReply::of(names->contains(kAtspiText));
    const bool writesText = attribute == QLatin1String("AXValue") || attribute == QLatin1String("AXSelectedText");
    if (!writesText && attribute != QLatin1String("AXFocused"))
        return AccessibilityReply::of(false);
    if (writesText && !names->contains(kAtspiEditableText))
        return AccessibilityReply::of(false);
    const auto states = call.states(element);
    if (!states)
        return AccessibilityReply::failed();
    if (!writesText)
        return AccessibilityReply::of(states->has(AtspiRoleTable::stateFocusable));
    return AccessibilityReply::of(states->has(AtspiRoleTable::stateEditable) && !states->has(AtspiRoleTable::stateReadOnly));
}

AccessibilityStatus AtspiAccessibilityClient::setAttributeValue(
    const AccessibilityElement& element, const QString& attribute, const AccessibilityValue& value, Timeout timeout)
{
    if ((timeout && timeout->count() <= 0) || element.isNull() || element.isSystemWide() || AtspiPopupStandIn::isStandIn(element))
        return AccessibilityStatus::failure;
    AtspiBusCall call = startCall(timeout);
    // What the memo kept of this application may be changed by the write, and the offsets
    // below must come from the text as it is now.
    call.forgetMemo();
    const auto forgetAfterWrite = qScopeGuard([&call] { call.forgetMemo(); });
    const auto names = interfaces(call, element);
    if (!names)
        return AccessibilityStatus::failure;
    auto answered = [&](const AtspiBusCall::Outcome& outcome) {
        if (outcome.kind == AtspiBusCall::Kind::unsupported)
            return AccessibilityStatus::attributeUnsupported;
        return call.boolReply(outcome) ? AccessibilityStatus::success : AccessibilityStatus::failure;
    };
    if (attribute == QLatin1String("AXFocused")) {
        const bool* focus = value.get<bool>();
        if (!focus || !*focus || !names->contains(kAtspiComponent))
            return AccessibilityStatus::attributeUnsupported;
        return answered(call.call(element, kAtspiComponent, QStringLiteral("GrabFocus")));
    }
    if (attribute == QLatin1String("AXValue")) {
        const QString* text = value.get<QString>();
        if (!text || !names->contains(kAtspiEditableText))
            return AccessibilityStatus::attributeUnsupported;
        return answered(call.call(element, kAtspiEditableText, QStringLiteral("SetTextContents"), { *text }));
    }
    const bool selection = attribute == QLatin1String("AXSelectedTextRange");
    if ((!selection && attribute != QLatin1String("AXSelectedText")) || !names->contains(kAtspiText))
        return AccessibilityStatus::attributeUnsupported;
    const auto current = call.text(element);
    if (!current)
        return AccessibilityStatus::failure;
    if (selection) {
        const auto* range = value.get<AccessibilityRange>();
        if (!range || range->location < 0 || range->length < 0)
            return AccessibilityStatus::failure;
        const bool utf16 = countsUtf16Units(call, element);
        const qint64 last = range->location + range->length;
        const int start = int(utf16 ? std::min<qint64>(range->location, current->size())
                                    : AtspiTextOffsets::toCodePoints(*current, range->location));
        const int end = int(utf16 ? std::min<qint64>(last, current->size()) : AtspiTextOffsets::toCodePoints(*current, last));
        if (start == end)
            return answered(call.call(element, kAtspiText, QStringLiteral("SetCaretOffset"), { start }));
        const auto count = call.call(element, kAtspiText, QStringLiteral("GetNSelections"));
        if (!count.ok())
            return AccessibilityStatus::failure;
        if (count.first().toInt() > 0)
            return answered(call.call(element, kAtspiText, QStringLiteral("SetSelection"), { 0, start, end }));
        return answered(call.call(element, kAtspiText, QStringLiteral("AddSelection"), { start, end }));
    }
    const QString* replacement = value.get<QString>();
    if (!replacement || !names->contains(kAtspiEditableText))
        return AccessibilityStatus::attributeUnsupported;
    const auto selections = call.selections(element, true);
    if (!selections || selections->empty())
        return AccessibilityStatus::failure;
    const int start = int(std::min(selections->front().first, selections->front().second));
    const int end = int(std::max(selections->front().first, selections->front().second));
    // The new text goes in after the selection first, and the selection goes only once it is
    // in: a write that stops between the two leaves both texts, never neither, and the new
    // text takes the formatting of the text it replaces rather than of what stands before it.
    const int length = int(countsUtf16Units(call, element) ? replacement->size() : replacement->toUcs4().size());
    // The caret ends right after the new text, as a write of the selected text leaves it; a
    // toolkit that sets the whole text again for each edit (Qt's line edit) puts it at the end.
    const auto caretAfter = [&](AccessibilityStatus written) {
        if (written == AccessibilityStatus::success)
            call.call(element, kAtspiText, QStringLiteral("SetCaretOffset"), { start + length });
        return written;
    };
    if (length > 0) {
        const AccessibilityStatus inserted
            = answered(call.call(element, kAtspiEditableText, QStringLiteral("InsertText"), { end, *replacement, length }));
        if (inserted != AccessibilityStatus::success || end == start)
            return caretAfter(inserted);
    }
    if (end == start)
        return AccessibilityStatus::success;
    return caretAfter(answered(call.call(element, kAtspiEditableText, QStringLiteral("DeleteText"), { start, end })));
}

AccessibilityReply AtspiAccessibilityClient::copyAttributeNames(const AccessibilityElement& element, Timeout timeout)
{
    if ((timeout && timeout->count() <= 0) || element.isNull())
        return AccessibilityReply::failed();
    QStringList names { QStringLiteral("AXFocusedUIElement"), QStringLiteral("AXFocusedApplication") };
    if (AtspiPopupStandIn::isStandIn(element)) {
        names = AtspiRoleTable::attributeNames({});
    } else if (!element.isSystemWide()) {
        AtspiBusCall call = startCall(timeout);
        const auto interfaceNames = interfaces(call, element);
        if (!interfaceNames)
            return AccessibilityReply::failed();
        names = AtspiRoleTable::attributeNames(*interfaceNames);
    }
    AccessibilityValue::List list;
    for (const QString& name : names)
        list.emplace_back(name);
    return AccessibilityReply::of(std::move(list));
}

AccessibilityReply AtspiAccessibilityClient::elementAtPosition(
    const AccessibilityElement& element, QPointF screenPoint, Timeout timeout)
{
    if ((timeout && timeout->count() <= 0) || element.isNull() || AtspiPopupStandIn::isStandIn(element))
        return AccessibilityReply::failed();
    AtspiBusCall call = startCall(timeout);
    const QList<QVariant> point { int(screenPoint.x()), int(screenPoint.y()), kAtspiScreenCoordinates };
    auto childAt = [&](const AccessibilityElement& parent) -> std::optional<AccessibilityElement> {
        const auto found = call.call(parent, kAtspiComponent, QStringLiteral("GetAccessibleAtPoint"), point);
        return found.ok() ? atspiElementFrom(found.first()) : std::nullopt;
    };
    auto deepest = [&](AccessibilityElement current) {
        for (int depth = 0; depth < kAtspiMaximumHitDepth; ++depth) {
            const auto child = childAt(current);
            if (!child || child->isNull() || *child == current)
                break;
            current = *child;
        }
        return current;
    };

    AccessibilityElement start = element;
    if (element.isSystemWide()) {
        const std::optional<qint64> process = m_options.focusedProcessId();
        const AccessibilityReply application = process ? applicationOfProcess(call, *process) : AccessibilityReply::noValue();
        if (!application.succeeded())
            return application;
        start = *application.value.get<AccessibilityElement>();
    }
    if (start.path != applicationRootPath) {
        const auto child = childAt(start);
        if (!child)
            return AccessibilityReply::failed();
        return child->isNull() ? AccessibilityReply::noValue() : AccessibilityReply::of(deepest(*child));
    }
    // An application element has no geometry of its own: ask its windows, the active one first.
    auto windows = call.children(start);
    if (!windows)
        return AccessibilityReply::failed();
    const AccessibilityReply active = activeWindowOf(call, start);
    if (const auto* window = active.succeeded() ? active.value.get<AccessibilityElement>() : nullptr)
        windows->insert(windows->begin(), *window);
    for (const AccessibilityElement& window : *windows) {
        const auto child = childAt(window);
        if (child && !child->isNull())
            return AccessibilityReply::of(deepest(*child));
    }
    return AccessibilityReply::noValue();
}

AccessibilityReply AtspiAccessibilityClient::applicationElement(qint64 processId, Timeout timeout)
{
    if (timeout && timeout->count() <= 0)
        return AccessibilityReply::failed();
    AtspiBusCall call = startCall(timeout);
    return applicationOfProcess(call, processId);
}

} // namespace venkal
