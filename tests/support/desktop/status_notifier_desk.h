#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace venkal::testing {

// One entry of an exported dbusmenu, as a desktop reads it with GetLayout.
struct DbusMenuNode {
    int id = 0;
    QVariantMap properties;
    QList<DbusMenuNode> children;

    // The raw "label"; what a host shows of it ("__" is "_", "_x" marks x as the access key).
    QString label() const { return properties.value(QStringLiteral("label")).toString(); }
    QString shownLabel() const;
    bool isEnabled() const { return properties.value(QStringLiteral("enabled"), true).toBool(); }
    bool isVisible() const { return properties.value(QStringLiteral("visible"), true).toBool(); }
    bool isSeparator() const { return properties.value(QStringLiteral("type")).toString() == QLatin1String("separator"); }
    // Depth first, visible entries only; null when none has that shown label.
    const DbusMenuNode* find(const QString& shown) const;
    // The visible tree as indented lines: "  Settings...", "  (disabled) Venkal", "  ----".
    QStringList describe(int depth = 0) const;
};

class StatusNotifierWatcherObject;

// The desktop's side of a tray on a D-Bus connection: the StatusNotifierWatcher that items
// register with (with a host always present, so Qt exports its tray item over D-Bus), and a
// reader of a registered item's menu at /MenuBar (com.canonical.dbusmenu). The watcher answers
// on a thread of its own: a program asks it on its main thread and waits for the answer, and a
// test that meanwhile waits on a call to that program (its accessibility objects) would
// otherwise hold both until a call's timeout.
class StatusNotifierDesk : public QObject {
    Q_OBJECT
public:
    explicit StatusNotifierDesk(QDBusConnection connection, QObject* parent = nullptr);
    ~StatusNotifierDesk() override;

    // Owns org.kde.StatusNotifierWatcher and serves it; false (see errorText) when it cannot.
    bool start();
    QString errorText() const { return m_error; }
    // The services that registered an item, in order.
    QStringList registeredItems() const;

    // Asks for the item's whole menu; the answer arrives through layoutRead (none with an
    // error text when the call failed).
    void readLayout(const QString& service);
    const std::optional<DbusMenuNode>& lastLayout() const { return m_lastLayout; }
    QString lastError() const { return m_lastError; }
    int layoutsRead() const { return m_layoutsRead; }
    // A click on an entry, as the desktop sends it.
    void click(const QString& service, int id);
    // A primary click on the tray icon (StatusNotifierItem.Activate).
    void activate(const QString& service);

    static std::optional<DbusMenuNode> parseLayout(const QVariant& layout);

signals:
    void layoutRead();

private:
    QDBusConnection m_connection;
    QThread m_watcherThread;
    std::unique_ptr<StatusNotifierWatcherObject> m_watcher;
    std::optional<DbusMenuNode> m_lastLayout;
    QString m_lastError;
    QString m_error;
    int m_layoutsRead = 0;
};

// The watcher object itself (exported; its slots are D-Bus methods).
class StatusNotifierWatcherObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)
public:
    bool isStatusNotifierHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredStatusNotifierItems() const;

public slots:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    // Written on the watcher's thread, read by the test's.
    mutable QMutex m_itemsLock;
    QStringList m_items;
};

}  // namespace venkal::testing
