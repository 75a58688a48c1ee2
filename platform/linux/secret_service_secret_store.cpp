#include "platform/linux/secret_service_secret_store.h"

#include "platform/system/process/info_dictionary.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFuture>
#include <QMap>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <utility>
#include <atomic>
#include <coroutine>
#include <deque>
#include <functional>
#include <mutex>

namespace venkal {

SecretStore::~SecretStore() = default;

namespace {

using Kind = SecretStoreError::Kind;
using Paths = QList<QDBusObjectPath>;
using Attributes = QMap<QString, QString>;
template <class T>
using Step = Result<T, SecretStoreError>;

const QString serviceName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString collectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString promptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString sessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString noObject = QStringLiteral("/");
// What a wait of the store's own ends with when the store goes away.
const QString closedErrorName = QStringLiteral("venkal.SecretStore.Closed");
// What an unlock prompt's wait ends with when the keyring is seen open without its answer.
const QString unlockedElsewhereName = QStringLiteral("venkal.SecretStore.UnlockedElsewhere");
// What it ends with when the service no longer has the prompt and the keyring is still locked:
// the person's answer was lost by the service.
const QString promptLostName = QStringLiteral("venkal.SecretStore.PromptLost");
// How often an open prompt is looked for at the service: a service may drop a prompt without
// its Completed (the person answered, the signal never went out), and nothing else says so.
constexpr int promptLookInterval = 3'000;

// The names the D-Bus daemon and the Secret Service answer with, sorted by what they mean
// for the caller; anything else is a failure of the service.
Kind kindOf(const QString& errorName)
{
    static const QStringList denied { QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
        QStringLiteral("org.freedesktop.DBus.Error.AuthFailed"), QStringLiteral("org.freedesktop.Secret.Error.IsLocked") };
    static const QStringList unavailable { QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"), QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
        QStringLiteral("org.freedesktop.DBus.Error.FileNotFound"), QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
        QStringLiteral("org.freedesktop.DBus.Error.TimedOut"), QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected") };
    if (denied.contains(errorName))
        return Kind::denied;
    // Activation of a service that is not installed or does not start.
    if (unavailable.contains(errorName) || errorName.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")))
        return Kind::unavailable;
    return Kind::failed;
}

SecretStoreError closedError()
{
    return { Kind::unavailable, QStringLiteral("The secret store was closed before the secret service answered") };
}

SecretStoreError failure(Kind kind, const char* operation, const QString& why)
{
    return { kind, QStringLiteral("The secret service could not %1 the item: %2").arg(QLatin1String(operation), why) };
}

// The service's error text describes its failure; it never contains the secret.
SecretStoreError errorOf(const QDBusMessage& reply, const char* operation)
{
    if (reply.errorName() == closedErrorName)
        return closedError();
    const QString why = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return failure(kindOf(reply.errorName()), operation, why);
}

SecretStoreError malformed(const char* operation, const char* call)
{
    return failure(Kind::failed, operation, QStringLiteral("unexpected answer to %1").arg(QLatin1String(call)));
}

bool isError(const QDBusMessage& reply)
{
    return reply.type() != QDBusMessage::ReplyMessage;
}

// What is wrong with a method's answer: an error, or another number of arguments than the
// interface gives the method; nothing for a good answer.
std::optional<SecretStoreError> unexpectedAnswer(const QDBusMessage& reply, qsizetype count, const char* operation, const char* method)
{
    if (isError(reply))
        return errorOf(reply, operation);
    if (reply.arguments().size() != count)
        return malformed(operation, method);
    return std::nullopt;
}

bool isNone(const QDBusObjectPath& path)
{
    return path.path().isEmpty() || path.path() == noObject;
}

// The Secret Service places an item's object below its collection's.
bool within(const QDBusObjectPath& object, const QString& collection)
{
    return object.path() == collection || object.path().startsWith(collection + u'/');
}

QDBusMessage serviceCall(const QString& method)
{
    return QDBusMessage::createMethodCall(serviceName, servicePath, serviceInterface, method);
}

// libsecret's schema attributes: items it stored for this program are matched as they are.
Attributes attributesFor(const QByteArray& schemaName, const QString& service, const QString& account)
{
    return { { QStringLiteral("service"), service }, { QStringLiteral("account"), account },
        { QStringLiteral("xdg:schema"), QString::fromUtf8(schemaName) } };
}

template <class T>
QCoro::Task<> answerWith(QCoro::Task<T> operation, std::function<void(T)> answer)
{
    answer(co_await std::move(operation));
}

} // namespace

struct SecretServiceSecretStore::Queue {
    struct Job {
        // Runs on the client's thread and answers the caller.
        std::function<QCoro::Task<>(SecretServiceClient&)> run;
        // Answers the caller without calling the service.
        std::function<void()> abandon;
    };

    QByteArray schemaName;
    std::mutex lock;
    std::deque<Job> jobs;
    std::function<void()> abandonRunning;  // empty while no job runs
    bool closing = false;
};

// Makes the bus calls of one operation at a time on its thread. Each call is awaited by the
// operation's coroutine; at most one wait is outstanding, as operations do not overlap.
class SecretServiceClient final : public QObject {
    Q_OBJECT
public:
    using Queue = SecretServiceSecretStore::Queue;

    SecretServiceClient(std::optional<QDBusConnection> bus, std::shared_ptr<Queue> queue)
        : m_bus(std::move(bus))
        , m_queue(std::move(queue))
    {
        qDBusRegisterMetaType<Attributes>();
    }

    // Starts the next queued operation unless one is running.
    void pump();
    // Ends the operation in progress with `closedError` (dismissing a prompt it waits on);
    // every later call of it ends at once the same way.
    void close();

    QCoro::Task<SecretStore::ReadResult> read(QString service, QString account, bool mayPrompt);
    QCoro::Task<SecretStore::WriteResult> write(QString service, QString account, QByteArray secret, QString label);
    QCoro::Task<SecretStore::WriteResult> remove(QString service, QString account);

    // Follows the service's word of a collection's change; `changed` is told of each.
    void watchLockState(std::function<void()> changed)
    {
        m_lockStateChanged = std::move(changed);
        followLockState();
    }

private slots:
    void promptCompleted(const QDBusMessage& signal) { arrive(m_promptWait, signal); }
    void propertiesChanged(const QDBusMessage& signal)
    {
        const QList<QVariant> arguments = signal.arguments();
        if (arguments.size() < 2 || arguments.at(0).toString() != collectionInterface)
            return;
        const QVariantMap changed = qdbus_cast<QVariantMap>(arguments.at(1));
        const QStringList invalidated = arguments.size() > 2 ? arguments.at(2).toStringList() : QStringList();
        const auto locked = changed.constFind(QString::fromLatin1("Locked"));
        if (locked == changed.constEnd() && !invalidated.contains(QString::fromLatin1("Locked")))
            return;
        // Opened some other way: the refusal of the prompt is over.
        if (locked != changed.constEnd() && !locked->toBool())
            m_unlockRefused = false;
        seeWhetherUnlocked(signal.path(), locked != changed.constEnd() ? std::optional(locked->toBool()) : std::nullopt);
        if (m_lockStateChanged)
            m_lockStateChanged();
    }
    // The service leaving the bus (killed, crashed) takes its prompt with it: the wait for the
    // prompt ends as the service's failure. A service taking the name tells the observer, so a
    // wait for the keyring asks again at once.
    void serviceOwnerChanged(const QDBusMessage& signal)
    {
        const QList<QVariant> arguments = signal.arguments();
        if (arguments.size() != 3 || arguments.at(0).toString() != serviceName)
            return;
        if (arguments.at(2).toString().isEmpty() && !m_openPrompt.isEmpty())
            arrive(m_promptWait, QDBusMessage::createError(QDBusError::Disconnected,
                QString::fromLatin1("the secret service left the bus while its prompt was open")));
        if (m_lockStateChanged)
            m_lockStateChanged();
    }
    void collectionChanged(const QDBusMessage& signal)
    {
        if (!signal.arguments().isEmpty())
            seeWhetherUnlocked(qdbus_cast<QDBusObjectPath>(signal.arguments().at(0)).path(), std::nullopt);
        if (m_lockStateChanged)
            m_lockStateChanged();
    }

private:
    struct Arrival {
        SecretServiceClient* client;
        bool await_ready() const noexcept { return client->m_arrived.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { client->m_waiter = waiter; }
        QDBusMessage await_resume() { return *std::exchange(client->m_arrived, std::nullopt); }
    };

    // The session bus is looked up at each use, not held: Qt tears its connections down at
    // exit, before a store kept in a static goes.
    QDBusConnection bus() const { return m_bus ? *m_bus : QDBusConnection::sessionBus(); }

    quint64 beginWait()
    {
        m_arrived.reset();
        m_waiter = {};
        return ++m_wait;
    }
    // Ends wait `wait` with `message`; a late answer to an earlier wait is dropped.
    void arrive(quint64 wait, QDBusMessage message)
    {
        if (wait != m_wait || m_arrived)
            return;
        m_arrived = std::move(message);
        if (std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }

    // The service's change signals of its collections and of its owner on the bus, connected once.
    void followLockState();
    // Whether the open prompt still stands at the service; one gone unanswered ends its wait.
    void lookForPrompt(quint64 wait);
    // While an unlock prompt is open, `collection` seen open (`locked` false, or asked when the
    // signal does not say) ends its wait as an unlock: the keyring opened by its manager or
    // another application, or by the prompt whose answer never came.
    void seeWhetherUnlocked(const QString& collection, std::optional<bool> locked);

    QCoro::Task<> run(Queue::Job job);
    // Sends a call whose reply (with `withAnswer`, else only an error) ends wait `wait`.
    void send(const QDBusMessage& message, quint64 wait, bool withAnswer);
    QCoro::Task<QDBusMessage> call(QDBusMessage message);
    // The result the prompt completed with; `denied` when the user dismissed it. A prompt that
    // unlocks `unlocks` also ends once their collection is seen open, with `unlocks` as its result.
    QCoro::Task<Step<QVariant>> prompt(QDBusObjectPath path, const char* operation, Paths unlocks = {});
    void endPrompt();
    // The items and collections of `locked` that are unlocked now (a prompt may be shown).
    QCoro::Task<Step<Paths>> unlock(Paths locked, const char* operation);
    QCoro::Task<Step<QDBusObjectPath>> openSession(const char* operation);
    void closeSession(const QDBusObjectPath& session);
    QCoro::Task<Step<QDBusObjectPath>> defaultCollection(const char* operation);
    QCoro::Task<Step<std::pair<Paths, Paths>>> search(const QString& service, const QString& account, const char* operation);

    const std::optional<QDBusConnection> m_bus;  // none: the session bus
    const std::shared_ptr<Queue> m_queue;
    bool m_running = false;
    bool m_closed = false;
    quint64 m_wait = 0;
    quint64 m_promptWait = 0;
    std::optional<QDBusMessage> m_arrived;
    std::coroutine_handle<> m_waiter;
    QString m_openPrompt;  // the prompt shown and not completed yet
    // What the open prompt unlocks: a signal of their collection may end its wait (an unlock
    // prompt's Completed is not the only word of the unlock, and the service may never send it).
    Paths m_promptUnlocks;
    bool m_followingLockState = false;
    // The person dismissed an unlock prompt, and the keyring has not been seen open since: an
    // operation that needs it unlocked is refused at once instead of raising the prompt again
    // by itself (one waiting on a prompt holds every later operation back, the reads that would
    // see the keyring opened another way among them). Lifted once an answer shows the keyring
    // open, or when the person asks for the prompt (allowUnlockPrompt()).
    bool m_unlockRefused = false;
    std::function<void()> m_lockStateChanged;

public:
    void allowUnlockPrompt() { m_unlockRefused = false; }
};

void SecretServiceClient::pump()
{
    Queue::Job job;
    {
        std::lock_guard guard(m_queue->lock);
        if (m_running || m_closed || m_queue->closing || m_queue->jobs.empty())
            return;
        job = std::move(m_queue->jobs.front());
        m_queue->jobs.pop_front();
        m_queue->abandonRunning = job.abandon;
        m_running = true;
    }
    run(std::move(job));
}

QCoro::Task<> SecretServiceClient::run(Queue::Job job)
{
    co_await job.run(*this);
    {
        std::lock_guard guard(m_queue->lock);
        m_queue->abandonRunning = {};
    }
    m_running = false;
    // From the event loop: an operation that ended at once must not start the next one
    // inside this one's stack.
    QMetaObject::invokeMethod(this, &SecretServiceClient::pump, Qt::QueuedConnection);
}

void SecretServiceClient::close()
{
    m_closed = true;
    endPrompt();
    arrive(m_wait, QDBusMessage::createError(closedErrorName, QString()));
}

QCoro::Task<QDBusMessage> SecretServiceClient::call(QDBusMessage message)
{
    const quint64 wait = beginWait();
    if (m_closed)
        arrive(wait, QDBusMessage::createError(closedErrorName, QString()));
    else
        send(message, wait, true);
    co_return co_await Arrival { this };
}

void SecretServiceClient::send(const QDBusMessage& message, quint64 wait, bool withAnswer)
{
    const QDBusConnection connection = bus();
    if (!connection.isConnected()) {
        // Qt gives a call on a connection that is not up no reply at all.
        const QString why = connection.lastError().isValid() ? connection.lastError().message()
                                                             : QString::fromLatin1("no connection to the session bus");
        arrive(wait, QDBusMessage::createError(QDBusError::Disconnected, why));
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, wait, withAnswer](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        if (withAnswer || finished->isError())
            arrive(wait, finished->reply());
    });
}

void SecretServiceClient::followLockState()
{
    if (std::exchange(m_followingLockState, true))
        return;
    bus().connect(serviceName, QString(), QString::fromLatin1("org.freedesktop.DBus.Properties"),
        QString::fromLatin1("PropertiesChanged"), this, SLOT(propertiesChanged(QDBusMessage)));
    bus().connect(serviceName, servicePath, serviceInterface, QString::fromLatin1("CollectionChanged"), this,
        SLOT(collectionChanged(QDBusMessage)));
    bus().connect(QString::fromLatin1("org.freedesktop.DBus"), QString::fromLatin1("/org/freedesktop/DBus"),
        QString::fromLatin1("org.freedesktop.DBus"), QString::fromLatin1("NameOwnerChanged"), QStringList { serviceName },
        QString(), this, SLOT(serviceOwnerChanged(QDBusMessage)));
}

void SecretServiceClient::lookForPrompt(quint64 wait)
{
    QTimer::singleShot(promptLookInterval, this, [this, wait] {
        if (wait != m_promptWait || m_openPrompt.isEmpty() || m_arrived)
            return;
        QDBusMessage ask = QDBusMessage::createMethodCall(
            serviceName, m_openPrompt, QString::fromLatin1("org.freedesktop.DBus.Introspectable"), QString::fromLatin1("Introspect"));
        auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(ask), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, wait](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            if (wait != m_promptWait || m_openPrompt.isEmpty() || m_arrived)
                return;
            const QDBusMessage reply = finished->reply();
            // Only an answer that describes the path without the prompt counts as gone; a
            // service that cannot say is waited for as before.
            const bool gone = !isError(reply) && !reply.arguments().isEmpty()
                && !reply.arguments().at(0).toString().contains(promptInterface);
            if (!gone) {
                lookForPrompt(wait);
                return;
            }
            // Gone: opened by its answer (the collection says so), else the answer was lost.
            const Paths unlocks = m_promptUnlocks;
            if (unlocks.isEmpty()) {
                arrive(wait, QDBusMessage::createError(promptLostName, QString()));
                return;
            }
            const QString collection = unlocks.first().path().section(u'/', 0, 5);
            QDBusMessage locked = QDBusMessage::createMethodCall(
                serviceName, collection, QString::fromLatin1("org.freedesktop.DBus.Properties"), QString::fromLatin1("Get"));
            locked << collectionInterface << QString::fromLatin1("Locked");
            auto* state = new QDBusPendingCallWatcher(bus().asyncCall(locked), this);
            connect(state, &QDBusPendingCallWatcher::finished, this, [this, wait, collection](QDBusPendingCallWatcher* answered) {
                answered->deleteLater();
                const QDBusMessage reply = answered->reply();
                const bool open = !isError(reply) && !reply.arguments().isEmpty()
                    && !qdbus_cast<QDBusVariant>(reply.arguments().at(0)).variant().toBool();
                arrive(wait, open ? QDBusMessage::createError(unlockedElsewhereName, collection)
                                  : QDBusMessage::createError(promptLostName, QString()));
            });
        });
    });
}

void SecretServiceClient::seeWhetherUnlocked(const QString& collection, std::optional<bool> locked)
{
    if (m_openPrompt.isEmpty() || m_promptUnlocks.isEmpty() || collection.isEmpty())
        return;
    const bool holdsThem = std::any_of(m_promptUnlocks.cbegin(), m_promptUnlocks.cend(),
        [&](const QDBusObjectPath& object) { return within(object, collection); });
    if (!holdsThem)
        return;
    const quint64 wait = m_promptWait;
    // Names the collection seen open: only what it holds is unlocked by it.
    const QDBusMessage unlocked = QDBusMessage::createError(unlockedElsewhereName, collection);
    if (locked) {
        if (!*locked)
            arrive(wait, unlocked);
        return;
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(serviceName, collection, QString::fromLatin1("org.freedesktop.DBus.Properties"),
        QString::fromLatin1("Get"));
    ask << collectionInterface << QString::fromLatin1("Locked");
    auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, wait, unlocked](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusMessage reply = finished->reply();
        // A late answer finds its prompt's wait over and is dropped.
        if (!isError(reply) && !reply.arguments().isEmpty()
            && !qdbus_cast<QDBusVariant>(reply.arguments().at(0)).variant().toBool())
            arrive(wait, unlocked);
    });
}

QCoro::Task<Step<QVariant>> SecretServiceClient::prompt(QDBusObjectPath path, const char* operation, Paths unlocks)
{
    const quint64 wait = beginWait();
    m_promptWait = wait;
    if (m_closed) {
        arrive(wait, QDBusMessage::createError(closedErrorName, QString()));
    } else {
        // Followed before the prompt is shown, so that a quick answer is not missed.
        m_openPrompt = path.path();
        m_promptUnlocks = std::move(unlocks);
        followLockState();
        lookForPrompt(wait);
        bus().connect(serviceName, m_openPrompt, promptInterface, QString::fromLatin1("Completed"), this,
            SLOT(promptCompleted(QDBusMessage)));
        QDBusMessage show = QDBusMessage::createMethodCall(serviceName, m_openPrompt, promptInterface, QString::fromLatin1("Prompt"));
        // No parent window: the service places its dialog itself.
        show << QString();
        send(show, wait, false);
    }
    const QDBusMessage completed = co_await Arrival { this };
    const Paths unlocked = std::exchange(m_promptUnlocks, {});
    if (!m_closed) {
        bus().disconnect(serviceName, m_openPrompt, promptInterface, QString::fromLatin1("Completed"), this,
            SLOT(promptCompleted(QDBusMessage)));
        m_openPrompt.clear();
    }
    // Open without the prompt's answer. The prompt is left to the service, not dismissed: a
    // keyring daemon that had lost the prompt's answer ended itself on the Dismiss that followed
    // (seen under load), and one that unlocks elsewhere ends its own prompt.
    if (completed.errorName() == unlockedElsewhereName) {
        Paths opened;
        for (const QDBusObjectPath& object : unlocked) {
            if (within(object, completed.errorMessage()))
                opened.append(object);
        }
        co_return QVariant::fromValue(opened);
    }
    // The keyring stays locked: as a refusal, so that the person is told and offered the prompt
    // again rather than left waiting on one that is gone.
    if (completed.errorName() == promptLostName)
        co_return Unexpected { failure(Kind::denied, operation, QString::fromLatin1("the service lost the prompt's answer")) };
    if (completed.type() == QDBusMessage::ErrorMessage)
        co_return Unexpected { errorOf(completed, operation) };
    const QList<QVariant> arguments = completed.arguments();
    if (arguments.size() != 2)
        co_return Unexpected { malformed(operation, "Prompt") };
    if (arguments.at(0).toBool())
        co_return Unexpected { failure(Kind::denied, operation, QString::fromLatin1("the prompt was dismissed")) };
    co_return arguments.at(1).value<QDBusVariant>().variant();
}

void SecretServiceClient::endPrompt()
{
    if (m_openPrompt.isEmpty())
        return;
    bus().disconnect(serviceName, m_openPrompt, promptInterface, QString::fromLatin1("Completed"), this,
        SLOT(promptCompleted(QDBusMessage)));
    bus().send(QDBusMessage::createMethodCall(serviceName, m_openPrompt, promptInterface, QString::fromLatin1("Dismiss")));
    m_openPrompt.clear();
}

QCoro::Task<Step<Paths>> SecretServiceClient::unlock(Paths locked, const char* operation)
{
    QDBusMessage request = serviceCall(QString::fromLatin1("Unlock"));
    request << QVariant::fromValue(locked);
    auto replyTask = call(request);
    const QDBusMessage reply = co_await std::move(replyTask);
    if (const std::optional<SecretStoreError> wrong = unexpectedAnswer(reply, 2, operation, "Unlock"))
        co_return Unexpected { *wrong };
    Paths unlocked = qdbus_cast<Paths>(reply.arguments().at(0));
    const auto promptPath = qdbus_cast<QDBusObjectPath>(reply.arguments().at(1));
    if (isNone(promptPath)) {
        m_unlockRefused = false;
        co_return unlocked;
    }
    if (m_unlockRefused) {
        // The prompt the service made for this call is never shown.
        bus().send(QDBusMessage::createMethodCall(serviceName, promptPath.path(), promptInterface, QString::fromLatin1("Dismiss")));
        co_return Unexpected { failure(Kind::denied, operation, QString::fromLatin1("the unlock was refused and is not asked again by itself")) };
    }
    auto completedTask = prompt(promptPath, operation, locked);
    const Step<QVariant> completed = co_await std::move(completedTask);
    if (!completed) {
        if (completed.error().kind == Kind::denied)
            m_unlockRefused = true;
        co_return Unexpected { completed.error() };
    }
    unlocked += qdbus_cast<Paths>(*completed);
    co_return unlocked;
}

// The secret crosses the bus as it is ("plain"), not encrypted with a key agreed for the
// session as libsecret does: the session bus is the user's own (only the user's processes
// may connect, and the daemon passes a message only to its addressee), so those who could
// read it in transit could read it from the keyring too, and the exchange would need a
// big-number and cipher library loaded for it.
QCoro::Task<Step<QDBusObjectPath>> SecretServiceClient::openSession(const char* operation)
{
    QDBusMessage request = serviceCall(QString::fromLatin1("OpenSession"));
    request << QString::fromLatin1("plain") << QVariant::fromValue(QDBusVariant(QString()));
    auto replyTask = call(request);
    const QDBusMessage reply = co_await std::move(replyTask);
    if (const std::optional<SecretStoreError> wrong = unexpectedAnswer(reply, 2, operation, "OpenSession"))
        co_return Unexpected { *wrong };
    const auto session = qdbus_cast<QDBusObjectPath>(reply.arguments().at(1));
    if (isNone(session))
        co_return Unexpected { malformed(operation, "OpenSession") };
    co_return session;
}

void SecretServiceClient::closeSession(const QDBusObjectPath& session)
{
    if (!m_closed)
        bus().send(QDBusMessage::createMethodCall(serviceName, session.path(), sessionInterface, QString::fromLatin1("Close")));
}

QCoro::Task<Step<QDBusObjectPath>> SecretServiceClient::defaultCollection(const char* operation)
{
    QDBusMessage alias = serviceCall(QString::fromLatin1("ReadAlias"));
    alias << QString::fromLatin1("default");
    auto foundTask = call(alias);
    const QDBusMessage found = co_await std::move(foundTask);
    if (const std::optional<SecretStoreError> wrong = unexpectedAnswer(found, 1, operation, "ReadAlias"))
        co_return Unexpected { *wrong };
    const auto collection = qdbus_cast<QDBusObjectPath>(found.arguments().at(0));
    if (!isNone(collection))
        co_return collection;

    // No default keyring yet (a new account): one is made, as libsecret makes it.
    QDBusMessage create = serviceCall(QString::fromLatin1("CreateCollection"));
    create << QVariantMap { { QString::fromLatin1("org.freedesktop.Secret.Collection.Label"), QString::fromLatin1("Default keyring") } }
           << QString::fromLatin1("default");
    auto createdTask = call(create);
    const QDBusMessage created = co_await std::move(createdTask);
    if (const std::optional<SecretStoreError> wrong = unexpectedAnswer(created, 2, operation, "CreateCollection"))
        co_return Unexpected { *wrong };
    const auto made = qdbus_cast<QDBusObjectPath>(created.arguments().at(0));
    if (!isNone(made))
        co_return made;
    const auto promptPath = qdbus_cast<QDBusObjectPath>(created.arguments().at(1));
    if (isNone(promptPath))
        co_return Unexpected { malformed(operation, "CreateCollection") };
    auto completedTask = prompt(promptPath, operation);
    const Step<QVariant> completed = co_await std::move(completedTask);
    if (!completed)
        co_return Unexpected { completed.error() };
    const auto prompted = qdbus_cast<QDBusObjectPath>(*completed);
    if (isNone(prompted))
        co_return Unexpected { malformed(operation, "CreateCollection") };
    co_return prompted;
}

QCoro::Task<Step<std::pair<Paths, Paths>>> SecretServiceClient::search(
    const QString& service, const QString& account, const char* operation)
{
    // A keyring loaded from its file while locked shows only the hashes of an item's attributes,
    // and its schema as the generic one: gnome-keyring finds none of the items by their own
    // schema then (as after every start of the daemon before the unlock), and an item that is
    // there would be read as missing. None found, they are looked for by their service and
    // account alone, which name this program's own, and only the locked ones are taken: an open
    // one without the schema is another program's.
    for (const bool bySchema : { true, false }) {
        Attributes attributes = attributesFor(m_queue->schemaName, service, account);
        if (!bySchema)
            attributes.remove(QStringLiteral("xdg:schema"));
        QDBusMessage request = serviceCall(QString::fromLatin1("SearchItems"));
        request << QVariant::fromValue(attributes);
        auto replyTask = call(request);
        const QDBusMessage reply = co_await std::move(replyTask);
        if (const std::optional<SecretStoreError> wrong = unexpectedAnswer(reply, 2, operation, "SearchItems"))
            co_return Unexpected { *wrong };
        std::pair found { bySchema ? qdbus_cast<Paths>(reply.arguments().at(0)) : Paths(), qdbus_cast<Paths>(reply.arguments().at(1)) };
        if (!bySchema || !found.first.isEmpty() || !found.second.isEmpty())
            co_return found;
    }
    co_return std::pair { Paths(), Paths() };
}

QCoro::Task<SecretStore::ReadResult> SecretServiceClient::read(QString service, QString account, bool mayPrompt)
{
    const char* const operation = "read";
    const auto found = co_await search(service, account, operation);
    if (!found)
        co_return Unexpected { found.error() };
    auto [unlocked, locked] = *found;
    // Found open, the keyring was unlocked some other way (its manager, another application).
    if (!unlocked.isEmpty())
        m_unlockRefused = false;
    if (unlocked.isEmpty() && locked.isEmpty())
        co_return std::optional<QByteArray>();
    if (unlocked.isEmpty() && !mayPrompt)
        co_return Unexpected { failure(Kind::denied, operation, QString::fromLatin1("the keyring is locked")) };
    if (unlocked.isEmpty()) {
        auto openedTask = unlock(locked, operation);
        const Step<Paths> opened = co_await std::move(openedTask);
        if (!opened)
            co_return Unexpected { opened.error() };
        unlocked = *opened;
        // A keyring left locked is the user's refusal, not a missing item.
        if (unlocked.isEmpty())
            co_return Unexpected { failure(Kind::denied, operation, QString::fromLatin1("the keyring stayed locked")) };
    }
    const Step<QDBusObjectPath> session = co_await openSession(operation);
    if (!session)
        co_return Unexpected { session.error() };
    QDBusMessage request
        = QDBusMessage::createMethodCall(serviceName, unlocked.first().path(), itemInterface, QString::fromLatin1("GetSecret"));
    request << QVariant::fromValue(*session);
    auto replyTask = call(request);
    const QDBusMessage reply = co_await std::move(replyTask);
    closeSession(*session);
    if (const std::optional<SecretStoreError> wrong = unexpectedAnswer(reply, 1, operation, "GetSecret"))
        co_return Unexpected { *wrong };
    const QVariant answer = reply.arguments().at(0);
    if (answer.metaType() != QMetaType::fromType<QDBusArgument>()
        || answer.value<QDBusArgument>().currentSignature() != QLatin1String("(oayays)"))
        co_return Unexpected { malformed(operation, "GetSecret") };
    const auto secret = answer.value<QDBusArgument>();
    QDBusObjectPath secretSession;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
    secret.beginStructure();
    secret >> secretSession >> parameters >> value >> contentType;
    secret.endStructure();
    co_return std::optional<QByteArray>(std::move(value));
}

QCoro::Task<SecretStore::WriteResult> SecretServiceClient::write(QString service, QString account, QByteArray secret, QString label)
{
    const char* const operation = "write";
    const Step<QDBusObjectPath> collection = co_await defaultCollection(operation);
    if (!collection)
        co_return Unexpected { collection.error() };
    // A locked keyring asks for its password here; the service refuses the item after a
    // dismissed prompt.
    const Paths keyring { *collection };
    auto openedTask = unlock(keyring, operation);
    const Step<Paths> opened = co_await std::move(openedTask);
    if (!opened)
        co_return Unexpected { opened.error() };
    const Step<QDBusObjectPath> session = co_await openSession(operation);
    if (!session)
        co_return Unexpected { session.error() };

    const QVariantMap properties {
        { QString::fromLatin1("org.freedesktop.Secret.Item.Label"),
            label.isEmpty() ? QString::fromLatin1("Venkal: %1 (%2)").arg(service, account) : label },
        { QString::fromLatin1("org.freedesktop.Secret.Item.Attributes"),
            QVariant::fromValue(attributesFor(m_queue->schemaName, service, account)) },
    };
    QDBusArgument value;
    value.beginStructure();
    value << *session << QByteArray() << secret << QString::fromLatin1("application/octet-stream");
    value.endStructure();
    QDBusMessage request
        = QDBusMessage::createMethodCall(serviceName, collection->path(), collectionInterface, QString::fromLatin1("CreateItem"));
    // Replaces the item with the same attributes rather than adding a second one.
    request << properties << QVariant::fromValue(value) << true;
    auto replyTask = call(request);
    const QDBusMessage reply = co_await std::move(replyTask);
    closeSession(*session);
    if (const std::optional<SecretStoreError> wrong = unexpectedAnswer(reply, 2, operation, "CreateItem"))
        co_return Unexpected { *wrong };
    const auto item = qdbus_cast<QDBusObjectPath>(reply.arguments().at(0));
    const auto promptPath = qdbus_cast<QDBusObjectPath>(reply.arguments().at(1));
    if (isNone(item)) {
        if (isNone(promptPath))
            co_return Unexpected { failure(Kind::failed, operation, QString::fromLatin1("the service did not store it")) };
        auto completedTask = prompt(promptPath, operation);
        const Step<QVariant> completed = co_await std::move(completedTask);
        if (!completed)
            co_return Unexpected { completed.error() };
    }
    co_return Done {};
}

QCoro::Task<SecretStore::WriteResult> SecretServiceClient::remove(QString service, QString account)
{
    const char* const operation = "remove";
    const auto found = co_await search(service, account, operation);
    if (!found)
        co_return Unexpected { found.error() };
    auto [items, locked] = *found;
    if (!locked.isEmpty()) {
        auto openedTask = unlock(locked, operation);
        const Step<Paths> opened = co_await std::move(openedTask);
        if (!opened)
            co_return Unexpected { opened.error() };
        items += locked;
    }
    for (const QDBusObjectPath& item : std::as_const(items)) {
        auto replyTask = call(
            QDBusMessage::createMethodCall(serviceName, item.path(), itemInterface, QString::fromLatin1("Delete")));
        const QDBusMessage reply = co_await std::move(replyTask);
        if (isError(reply)) {
            // Gone meanwhile: what was asked for.
            if (reply.errorName() == QLatin1String("org.freedesktop.Secret.Error.NoSuchObject")
                || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownObject"))
                continue;
            co_return Unexpected { errorOf(reply, operation) };
        }
        const auto promptPath = reply.arguments().isEmpty() ? QDBusObjectPath()
                                                            : qdbus_cast<QDBusObjectPath>(reply.arguments().at(0));
        if (!isNone(promptPath)) {
            auto completedTask = prompt(promptPath, operation);
            const Step<QVariant> completed = co_await std::move(completedTask);
            if (!completed)
                co_return Unexpected { completed.error() };
        }
    }
    co_return Done {};
}

SecretServiceSecretStore::SecretServiceSecretStore()
    : SecretServiceSecretStore(std::optional<QDBusConnection>())
{
}

SecretServiceSecretStore::SecretServiceSecretStore(const QDBusConnection& bus)
    : SecretServiceSecretStore(std::optional<QDBusConnection>(bus))
{
}

SecretServiceSecretStore::SecretServiceSecretStore(std::optional<QDBusConnection> bus)
    : m_queue(std::make_shared<Queue>())
{
    m_queue->schemaName = InfoDictionary::main().bundleIdentifier().value_or(QString::fromLatin1("Venkal")).toUtf8();
    m_client = new SecretServiceClient(std::move(bus), m_queue);
    // The application's thread runs its event loop for as long as the program does.
    if (QCoreApplication* application = QCoreApplication::instance(); application && application->thread() != QThread::currentThread())
        m_client->moveToThread(application->thread());
}

SecretServiceSecretStore::~SecretServiceSecretStore()
{
    std::deque<Queue::Job> abandoned;
    std::function<void()> abandonRunning;
    {
        std::lock_guard guard(m_queue->lock);
        m_queue->closing = true;
        abandoned.swap(m_queue->jobs);
        abandonRunning = m_queue->abandonRunning;
    }
    for (Queue::Job& job : abandoned)
        job.abandon();
    if (abandonRunning)
        abandonRunning();
    SecretServiceClient* client = m_client;
    if (client->thread() == QThread::currentThread()) {
        client->close();
        delete client;
    } else {
        QMetaObject::invokeMethod(client, [client] {
            client->close();
            delete client;
        }, Qt::QueuedConnection);
    }
}

QString SecretServiceSecretStore::schemaName() const
{
    return QString::fromUtf8(m_queue->schemaName);
}

// Queued before the first suspension, so the operation happens whether or not it is awaited.
template <class T, class Call>
QCoro::Task<T> SecretServiceSecretStore::submit(Call call)
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    // The store's shutdown and the operation's end may both answer; the first one counts.
    auto answered = std::make_shared<std::atomic_bool>(false);
    std::function<void(T)> answer = [promise, answered](T value) {
        if (answered->exchange(true))
            return;
        promise->addResult(std::move(value));
        promise->finish();
    };
    Queue::Job job { [call = std::move(call), answer](SecretServiceClient& client) { return answerWith<T>(call(client), answer); },
        [answer] { answer(T(Unexpected { closedError() })); } };
    bool queued = false;
    {
        std::lock_guard guard(m_queue->lock);
        if (!m_queue->closing) {
            m_queue->jobs.push_back(std::move(job));
            queued = true;
        }
    }
    if (queued)
        QMetaObject::invokeMethod(m_client, &SecretServiceClient::pump, Qt::QueuedConnection);
    else
        job.abandon();
    co_return co_await future;
}

QCoro::Task<SecretStore::ReadResult> SecretServiceSecretStore::read(const QString& service, const QString& account)
{
    return submit<ReadResult>([service, account](SecretServiceClient& client) { return client.read(service, account, true); });
}

QCoro::Task<SecretStore::ReadResult> SecretServiceSecretStore::readIfUnlocked(const QString& service, const QString& account)
{
    return submit<ReadResult>([service, account](SecretServiceClient& client) { return client.read(service, account, false); });
}

QCoro::Task<SecretStore::WriteResult> SecretServiceSecretStore::write(
    const QString& service, const QString& account, const QByteArray& secret, const QString& label)
{
    return submit<WriteResult>([service, account, secret, label](SecretServiceClient& client) {
        return client.write(service, account, secret, label);
    });
}

QCoro::Task<SecretStore::WriteResult> SecretServiceSecretStore::remove(const QString& service, const QString& account)
{
    return submit<WriteResult>([service, account](SecretServiceClient& client) { return client.remove(service, account); });
}

void SecretServiceSecretStore::allowUnlockPrompt()
{
    // Queued as an operation: what was asked before it keeps the refusal, what comes after may ask.
    QCoro::connect(submit<WriteResult>([](SecretServiceClient& client) -> QCoro::Task<WriteResult> {
        client.allowUnlockPrompt();
        co_return Done {};
    }),
        m_client, [](const WriteResult&) { });
}

void SecretServiceSecretStore::setLockStateObserver(std::function<void()> changed)
{
    QMetaObject::invokeMethod(m_client, [client = m_client, changed = std::move(changed)]() mutable {
        client->watchLockState(std::move(changed));
    });
}

namespace {

std::mutex& systemLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<SecretStore>& systemStore()
{
    static std::shared_ptr<SecretStore> store;
    return store;
}

} // namespace

std::shared_ptr<SecretStore> SecretStore::system()
{
    std::lock_guard guard(systemLock());
    if (!systemStore())
        systemStore() = std::make_shared<SecretServiceSecretStore>();
    return systemStore();
}

void SecretStore::setSystemForTesting(std::shared_ptr<SecretStore> store)
{
    std::lock_guard guard(systemLock());
    systemStore() = std::move(store);
}

} // namespace venkal

#include "secret_service_secret_store.moc"
