#pragma once

#include <QDBusConnection>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace venkal::testing {

class TestDesktop;

// A program's widgets as assistive technology sees them on a test desktop: its accessibility
// objects found by name on the desktop's accessibility bus, and their actions done the way a
// screen reader does them. Each call asks the bus afresh; nothing is cached.
class AccessibleTree {
public:
    struct Node {
        QString bus;
        QString path;
    };

    explicit AccessibleTree(const TestDesktop& desktop);
    ~AccessibleTree();
    AccessibleTree(const AccessibleTree&) = delete;
    AccessibleTree& operator=(const AccessibleTree&) = delete;

    // Empty when the accessibility bus was reached, else why not.
    QString error() const { return m_error; }
    // The accessibility bus itself, for what listens on it beside the tree.
    QDBusConnection bus() const { return m_bus; }

    // The application objects the desktop's registry lists.
    QList<Node> applications();
    // The application object of the process, once it registered.
    std::optional<Node> application(qint64 processId);
    QString name(const Node& node);
    // What the object says of itself beside its name (a tile's state, say).
    QString description(const Node& node);
    // The object's AT-SPI role number (ATSPI_ROLE_*).
    quint32 role(const Node& node);
    bool isChecked(const Node& node);
    // The object's state set as the bus gives it (bit n is ATSPI_STATE n); 0 when the call failed.
    quint64 states(const Node& node);
    // Where the object is on the screen; none when it has no place there or the call failed.
    std::optional<QRect> extents(const Node& node);
    QList<Node> children(const Node& node);
    // Every object below `root` (at most `limit` visited, breadth first) whose name matches.
    QList<Node> findNamed(const Node& root, const std::function<bool(const QString& name)>& matches, int limit = 4000);
    QList<Node> findNamed(const Node& root, const QString& name, int limit = 4000);
    // The first object findNamed would list, the walk ending there: for whether one is shown.
    std::optional<Node> firstNamed(const Node& root, const std::function<bool(const QString& name)>& matches, int limit = 4000);
    std::optional<Node> firstNamed(const Node& root, const QString& name, int limit = 4000);

    // What read() asks of each object.
    enum Read : unsigned { ReadName = 1, ReadDescription = 2, ReadStates = 4, ReadRole = 8, ReadExtents = 16, ReadChildren = 32 };
    using Reads = unsigned;
    // What read() found of one object; a part that was not asked for, or whose call failed,
    // stays empty (0 for the states and the role).
    struct Reading {
        QString name;
        QString description;
        quint64 states = 0;
        quint32 role = 0;
        std::optional<QRect> extents;
        QList<Node> children;
    };
    // The same reads of many objects, every call sent before any reply is waited for (a walk
    // asks a level of the tree this way); the readings in the order of `nodes`.
    QList<Reading> read(const QList<Node>& nodes, Reads what);

    // Does the object's action whose name is one of `names` (case is ignored); false when it
    // has none of them or the call failed.
    bool doAction(const Node& node, const QStringList& names);

    // The object's text (its Text interface); none when it has none or the call failed.
    std::optional<QString> text(const Node& node);
    // How many characters the object's text holds, also where its text is not given out (a
    // password field's); none when it has no Text interface or the call failed.
    std::optional<int> characterCount(const Node& node);
    // The object's first text selection as character offsets [start, end); an empty range when
    // nothing is selected; none when it has no Text interface or the call failed.
    std::optional<std::pair<int, int>> textSelection(const Node& node);
    // Where a character of the object's text is on the screen.
    std::optional<QRect> characterExtents(const Node& node, int offset);

private:
    // A string property of the object's Accessible interface, empty when it has none.
    QString textProperty(const Node& node, const QString& property);
    QList<Node> walkNamed(const Node& root, const std::function<bool(const QString& name)>& matches, int limit, bool firstOnly);
    QString m_connectionName;
    QDBusConnection m_bus;
    QString m_error;
};

} // namespace venkal::testing
