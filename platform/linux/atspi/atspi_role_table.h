#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace venkal {

// The desktop accessibility bus's states of one element: two 32-bit words, state n in bit
// n % 32 of word n / 32.
struct AtspiStateSet {
    uint32_t low = 0;
    uint32_t high = 0;
    bool has(int state) const
    {
        return state < 32 ? (low >> state) & 1U : (high >> (state - 32)) & 1U;
    }
};

// The one translation between the desktop accessibility bus and the attribute vocabulary the
// rest of the program speaks: roles and states to role and subrole texts and Boolean
// attributes, and each attribute to the bus interface that answers it.
class AtspiRoleTable {
public:
    // Role numbers of the bus that the program looks at by name.
    enum Role : uint32_t {
        roleAlert = 2,
        roleCheckMenuItem = 8,
        roleComboBox = 11,
        roleDialog = 16,
        roleFileChooser = 19,
        roleFrame = 23,
        roleMenu = 33,
        roleMenuBar = 34,
        roleMenuItem = 35,
        rolePasswordText = 40,
        rolePopupMenu = 41,
        roleRadioMenuItem = 45,
        roleText = 61,
        roleWindow = 69,
        roleApplication = 75,
        roleEntry = 79,
        roleDocumentWeb = 95,
    };
    // State numbers.
    enum State : int {
        stateActive = 1,
        stateEditable = 7,
        stateEnabled = 8,
        stateExpanded = 10,
        stateFocusable = 11,
        stateFocused = 12,
        stateIconified = 15,
        stateModal = 16,
        stateMultiLine = 17,
        stateSelected = 23,
        stateSensitive = 24,
        stateShowing = 25,
        stateManagesDescendants = 31,
        stateReadOnly = 43,
    };

    struct RoleNames {
        QString role;    // "AXTextField"
        QString subrole; // "AXSecureTextField", or empty
    };

    // Role and subrole texts of a bus role; states decide between a one-line and a multi-line
    // text role. An unknown role is "AXUnknown".
    static RoleNames roleNames(uint32_t role, AtspiStateSet states);
    // Whether the role's text field is read only through its role: a password field.
    static bool isSecureTextRole(uint32_t role) { return role == rolePasswordText; }
    // Top-level window roles (a frame, a dialog, a window).
    static bool isWindowRole(uint32_t role);
    // A menu, a menu bar or one of their items: what a toolkit names focused while its menu is
    // open, when it says anything.
    static bool isMenuRole(uint32_t role);

    // The bus interface an attribute's value comes from: "org.a11y.atspi.Accessible",
    // "org.a11y.atspi.Text", "org.a11y.atspi.Component", ... Empty for an attribute the table
    // does not know.
    static QString interfaceOf(const QString& attribute);
    // The Boolean attributes that states answer ("AXFocused" -> focused), with their value.
    static std::optional<bool> stateAttribute(const QString& attribute, AtspiStateSet states);
    // The attributes an element with these bus interfaces has.
    static QStringList attributeNames(const QStringList& interfaces);
};

} // namespace venkal
