#include "platform/linux/atspi/atspi_role_table.h"
#include "platform/linux/atspi/atspi_text_offsets.h"

#include <gtest/gtest.h>

using namespace venkal;

namespace {

AtspiStateSet atspiStates(std::initializer_list<int> states)
{
    AtspiStateSet set;
    for (const int state : states)
        (state < 32 ? set.low : set.high) |= 1U << (state % 32);
    return set;
}

TEST(AtspiRoleTable, RolesAndStatesReadAsTheProgramsRoleTexts)
{
    struct Case {
        uint32_t role;
        AtspiStateSet states;
        const char* name;
        const char* subrole;
    };
    const Case cases[] = {
        { AtspiRoleTable::rolePasswordText, {}, "AXTextField", "AXSecureTextField" },
        { AtspiRoleTable::roleDialog, {}, "AXWindow", "AXDialog" },
        { AtspiRoleTable::roleFrame, {}, "AXWindow", "AXStandardWindow" },
        { AtspiRoleTable::roleText, atspiStates({ AtspiRoleTable::stateMultiLine }), "AXTextArea", "" },
        { AtspiRoleTable::roleText, atspiStates({ AtspiRoleTable::stateEditable }), "AXTextField", "" },
        { AtspiRoleTable::roleEntry, {}, "AXTextField", "" },
        { AtspiRoleTable::roleComboBox, {}, "AXComboBox", "" },
        { AtspiRoleTable::roleApplication, {}, "AXApplication", "" },
        { AtspiRoleTable::roleDocumentWeb, {}, "AXWebArea", "" },
        { 43, {}, "AXButton", "" },
        { 9999, {}, "AXUnknown", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role);
        const auto names = AtspiRoleTable::roleNames(c.role, c.states);
        EXPECT_EQ(names.role, QString::fromLatin1(c.name));
        EXPECT_EQ(names.subrole, QString::fromLatin1(c.subrole));
    }
}

TEST(AtspiRoleTable, StatesAnswerBooleanAttributesAndAttributesTheirInterface)
{
    const AtspiStateSet editableFocused = atspiStates({ AtspiRoleTable::stateEditable, AtspiRoleTable::stateFocused,
        AtspiRoleTable::stateSensitive });
    EXPECT_EQ(AtspiRoleTable::stateAttribute("AXFocused", editableFocused), true);
    EXPECT_EQ(AtspiRoleTable::stateAttribute("AXEditable", editableFocused), true);
    EXPECT_EQ(AtspiRoleTable::stateAttribute("AXEnabled", editableFocused), true);
    EXPECT_EQ(AtspiRoleTable::stateAttribute("AXSelected", editableFocused), false);
    // Read-only is in the second word of states; it takes editing away.
    const AtspiStateSet readOnly = atspiStates({ AtspiRoleTable::stateEditable, AtspiRoleTable::stateReadOnly });
    EXPECT_EQ(AtspiRoleTable::stateAttribute("AXEditable", readOnly), false);
    EXPECT_FALSE(AtspiRoleTable::stateAttribute("AXTitle", readOnly).has_value());

    EXPECT_EQ(AtspiRoleTable::interfaceOf("AXValue"), "org.a11y.atspi.Text");
    EXPECT_EQ(AtspiRoleTable::interfaceOf("AXSelectedTextRange"), "org.a11y.atspi.Text");
    EXPECT_EQ(AtspiRoleTable::interfaceOf("AXPosition"), "org.a11y.atspi.Component");
    EXPECT_EQ(AtspiRoleTable::interfaceOf("AXRole"), "org.a11y.atspi.Accessible");
    EXPECT_TRUE(AtspiRoleTable::interfaceOf("AXNoSuchThing").isEmpty());
    const QStringList plain = AtspiRoleTable::attributeNames({ "org.a11y.atspi.Accessible" });
    EXPECT_TRUE(plain.contains("AXRole"));
    EXPECT_FALSE(plain.contains("AXValue"));
    EXPECT_TRUE(AtspiRoleTable::attributeNames({ "org.a11y.atspi.Accessible", "org.a11y.atspi.Text" }).contains("AXValue"));
}

TEST(AtspiTextOffsets, CodePointsAndUtf16UnitsConvertAroundSurrogatePairs)
{
    // "a😀b😀" : code points a=0 😀=1 b=2 😀=3 end=4; UTF-16 a=0 😀=1..2 b=3 😀=4..5 end=6.
    const QString text = QString::fromUtf8("a\xF0\x9F\x98\x80" "b\xF0\x9F\x98\x80");
    ASSERT_EQ(text.size(), 6);
    const std::pair<qint64, qint64> toUtf16[] = { { 0, 0 }, { 1, 1 }, { 2, 3 }, { 3, 4 }, { 4, 6 }, { 9, 6 } };
    for (const auto& [points, units] : toUtf16)
        EXPECT_EQ(AtspiTextOffsets::toUtf16(text, points), units) << points;
    const std::pair<qint64, qint64> toPoints[] = { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 2 }, { 6, 4 }, { 60, 4 }, { -3, 0 } };
    for (const auto& [units, points] : toPoints)
        EXPECT_EQ(AtspiTextOffsets::toCodePoints(text, units), points) << units;
    EXPECT_EQ(AtspiTextOffsets::rangeToUtf16(text, 3, 1), (AccessibilityRange { 1, 3 }));
    // A lone surrogate counts as one code point of its own.
    const QString broken = QString(QChar(0xD83D)) + QLatin1Char('x');
    EXPECT_EQ(AtspiTextOffsets::toUtf16(broken, 1), 1);
    EXPECT_EQ(AtspiTextOffsets::toCodePoints(broken, 2), 2);
}

TEST(AccessibilityElement, IsComparedAndHashedByItsNamesOnly)
{
    const AccessibilityElement field { ":1.42", "/org/a11y/atspi/accessible/7" };
    const AccessibilityElement copy { QString(":1.4") + "2", QString("/org/a11y/atspi/accessible/") + "7" };
    EXPECT_EQ(field, copy);
    EXPECT_EQ(qHash(field), qHash(copy));
    EXPECT_NE(qHash(field), qHash(AccessibilityElement { ":1.43", field.path }));
    EXPECT_TRUE(AccessibilityElement::systemWide().isSystemWide());
    EXPECT_FALSE(field.isSystemWide());
    EXPECT_TRUE(AccessibilityElement {}.isNull());
}

} // namespace
