#include "platform/linux/atspi/atspi_role_table.h"

#include <QHash>

namespace venkal {
namespace {

const QString kInterfaceAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kInterfaceText = QStringLiteral("org.a11y.atspi.Text");
const QString kInterfaceComponent = QStringLiteral("org.a11y.atspi.Component");
const QString kInterfaceValue = QStringLiteral("org.a11y.atspi.Value");

struct RoleRow {
    uint32_t role;
    const char* name;
    const char* subrole;
};

// Bus role number -> role and subrole texts. Roles not listed read as "AXUnknown".
constexpr RoleRow kRoleRows[] = {
    { 2, "AXWindow", "AXDialog" },            // alert
    { 6, "AXGroup", nullptr },                // canvas
    { 7, "AXCheckBox", nullptr },             // check box
    { 8, "AXMenuItem", nullptr },             // check menu item
    { 10, "AXCell", nullptr },                // column header
    { 11, "AXComboBox", nullptr },            // combo box
    { 12, "AXGroup", nullptr },               // date editor
    { 16, "AXWindow", "AXDialog" },           // dialog
    { 19, "AXWindow", "AXDialog" },           // file chooser
    { 20, "AXGroup", nullptr },               // filler
    { 23, "AXWindow", "AXStandardWindow" },   // frame
    { 25, "AXGroup", nullptr },               // html container
    { 26, "AXImage", nullptr },               // icon
    { 27, "AXImage", nullptr },               // image
    { 28, "AXWindow", nullptr },              // internal frame
    { 29, "AXStaticText", nullptr },          // label
    { 31, "AXList", nullptr },                // list
    { 32, "AXStaticText", nullptr },          // list item
    { 33, "AXMenu", nullptr },                // menu
    { 34, "AXMenuBar", nullptr },             // menu bar
    { 35, "AXMenuItem", nullptr },            // menu item
    { 37, "AXRadioButton", "AXTabButton" },   // page tab
    { 38, "AXTabGroup", nullptr },            // page tab list
    { 39, "AXGroup", nullptr },               // panel
    { 40, "AXTextField", "AXSecureTextField" }, // password text
    { 41, "AXMenu", nullptr },                // popup menu
    { 42, "AXProgressIndicator", nullptr },   // progress bar
    { 43, "AXButton", nullptr },              // push button
    { 44, "AXRadioButton", nullptr },         // radio button
    { 45, "AXMenuItem", nullptr },            // radio menu item
    { 46, "AXGroup", nullptr },               // root pane
    { 47, "AXCell", nullptr },                // row header
    { 48, "AXScrollBar", nullptr },           // scroll bar
    { 49, "AXScrollArea", nullptr },          // scroll pane
    { 50, "AXSplitter", nullptr },            // separator
    { 51, "AXSlider", nullptr },              // slider
    { 52, "AXIncrementor", nullptr },         // spin button
    { 53, "AXSplitGroup", nullptr },          // split pane
    { 54, "AXGroup", nullptr },               // status bar
    { 55, "AXTable", nullptr },               // table
    { 56, "AXCell", nullptr },                // table cell
    { 57, "AXCell", nullptr },                // table column header
    { 58, "AXCell", nullptr },                // table row header
    { 60, "AXTextArea", nullptr },            // terminal
    { 62, "AXCheckBox", "AXToggle" },         // toggle button
    { 63, "AXToolbar", nullptr },             // tool bar
    { 64, "AXHelpTag", nullptr },             // tool tip
    { 65, "AXOutline", nullptr },             // tree
    { 66, "AXTable", nullptr },               // tree table
    { 68, "AXGroup", nullptr },               // viewport
    { 69, "AXWindow", nullptr },              // window
    { 73, "AXGroup", nullptr },               // paragraph
    { 75, "AXApplication", nullptr },         // application
    { 76, "AXList", nullptr },                // autocomplete
    { 77, "AXTextField", nullptr },           // edit bar
    { 79, "AXTextField", nullptr },           // entry
    { 81, "AXStaticText", nullptr },          // caption
    { 82, "AXWebArea", nullptr },             // document frame
    { 83, "AXHeading", nullptr },             // heading
    { 84, "AXGroup", nullptr },               // page
    { 85, "AXGroup", nullptr },               // section
    { 87, "AXGroup", nullptr },               // form
    { 88, "AXLink", nullptr },                // link
    { 90, "AXRow", nullptr },                 // table row
    { 91, "AXRow", "AXOutlineRow" },          // tree item
    { 92, "AXTable", nullptr },               // spreadsheet document
    { 93, "AXGroup", nullptr },               // presentation document
    { 94, "AXTextArea", nullptr },            // text document
    { 95, "AXWebArea", nullptr },             // web document
    { 96, "AXWebArea", nullptr },             // email document
    { 98, "AXList", nullptr },                // list box
    { 99, "AXGroup", nullptr },               // grouping
    { 101, "AXGroup", nullptr },              // notification
    { 102, "AXGroup", nullptr },              // info bar
    { 103, "AXLevelIndicator", nullptr },     // level bar
    { 116, "AXStaticText", nullptr },         // static
};

const QHash<uint32_t, const RoleRow*>& roleRowIndex()
{
    static const QHash<uint32_t, const RoleRow*> index = [] {
        QHash<uint32_t, const RoleRow*> rows;
        for (const RoleRow& row : kRoleRows)
            rows.insert(row.role, &row);
        return rows;
    }();
    return index;
}

struct StateAttributeRow {
    const char* attribute;
    int state;
};

constexpr StateAttributeRow kStateAttributes[] = {
    { "AXFocused", AtspiRoleTable::stateFocused },
    { "AXSelected", AtspiRoleTable::stateSelected },
    { "AXExpanded", AtspiRoleTable::stateExpanded },
    { "AXModal", AtspiRoleTable::stateModal },
    // a minimized window is iconified on this desktop
    { "AXMinimized", AtspiRoleTable::stateIconified },
    { "AXMain", AtspiRoleTable::stateActive },
};

const QStringList kAccessibleAttributes { QStringLiteral("AXRole"), QStringLiteral("AXSubrole"),
    QStringLiteral("AXRoleDescription"), QStringLiteral("AXTitle"), QStringLiteral("AXDescription"),
    QStringLiteral("AXIdentifier"), QStringLiteral("AXParent"), QStringLiteral("AXChildren"), QStringLiteral("AXVisibleChildren"),
    QStringLiteral("AXWindow"), QStringLiteral("AXTopLevelUIElement"), QStringLiteral("AXPlaceholderValue"),
    QStringLiteral("AXFocused"), QStringLiteral("AXEnabled"), QStringLiteral("AXEditable"),
    QStringLiteral("AXSelected"), QStringLiteral("AXExpanded"), QStringLiteral("AXModal"), QStringLiteral("AXMain"),
    QStringLiteral("AXMinimized") };
const QStringList kTextAttributes { QStringLiteral("AXValue"), QStringLiteral("AXNumberOfCharacters"),
    QStringLiteral("AXSelectedText"), QStringLiteral("AXSelectedTextRange"), QStringLiteral("AXSelectedTextRanges") };
const QStringList kComponentAttributes { QStringLiteral("AXPosition"), QStringLiteral("AXSize") };
const QStringList kApplicationAttributes { QStringLiteral("AXFocusedUIElement"), QStringLiteral("AXFocusedWindow"),
    QStringLiteral("AXMainWindow"), QStringLiteral("AXWindows") };

} // namespace

AtspiRoleTable::RoleNames AtspiRoleTable::roleNames(uint32_t role, AtspiStateSet states)
{
    if (role == roleText)
        return { states.has(stateMultiLine) ? QStringLiteral("AXTextArea") : QStringLiteral("AXTextField"), {} };
    const RoleRow* row = roleRowIndex().value(role, nullptr);
    if (!row)
        return { QStringLiteral("AXUnknown"), {} };
    return { QString::fromLatin1(row->name), row->subrole ? QString::fromLatin1(row->subrole) : QString() };
}

bool AtspiRoleTable::isWindowRole(uint32_t role)
{
    return role == roleFrame || role == roleDialog || role == roleWindow || role == roleAlert || role == roleFileChooser;
}

bool AtspiRoleTable::isMenuRole(uint32_t role)
{
    return role == roleCheckMenuItem || role == roleMenu || role == roleMenuBar || role == roleMenuItem
        || role == rolePopupMenu || role == roleRadioMenuItem;
}

QString AtspiRoleTable::interfaceOf(const QString& attribute)
{
    if (kTextAttributes.contains(attribute))
        return kInterfaceText;
    if (kComponentAttributes.contains(attribute))
        return kInterfaceComponent;
    if (kAccessibleAttributes.contains(attribute) || kApplicationAttributes.contains(attribute))
        return kInterfaceAccessible;
    return {};
}

std::optional<bool> AtspiRoleTable::stateAttribute(const QString& attribute, AtspiStateSet states)
{
    if (attribute == QLatin1String("AXEnabled"))
        return states.has(stateEnabled) || states.has(stateSensitive);
    if (attribute == QLatin1String("AXEditable"))
        return states.has(stateEditable) && !states.has(stateReadOnly);
    for (const StateAttributeRow& row : kStateAttributes) {
        if (attribute == QLatin1String(row.attribute))
            return states.has(row.state);
    }
    return std::nullopt;
}

QStringList AtspiRoleTable::attributeNames(const QStringList& interfaces)
{
    QStringList names = kAccessibleAttributes;
    if (interfaces.contains(kInterfaceText))
        names += kTextAttributes;
    else if (interfaces.contains(kInterfaceValue))
        names += QStringLiteral("AXValue");
    if (interfaces.contains(kInterfaceComponent))
        names += kComponentAttributes;
    if (interfaces.contains(QStringLiteral("org.a11y.atspi.Application")))
        names += kApplicationAttributes;
    return names;
}

} // namespace venkal
