#include "platform/system/process/info_dictionary.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(InfoDictionary, CompiledValuesKeepTheirTypes)
{
    const InfoDictionary& info = InfoDictionary::main();
    EXPECT_EQ(info.bundleIdentifier().value_or(QString()), QStringLiteral("com.olvo.venkal.agent"));
    EXPECT_TRUE(info.string(QStringLiteral("CFBundleShortVersionString")).has_value());
    // A Boolean switch that the build leaves unset is absent, not false.
    EXPECT_FALSE(info.value(QStringLiteral("VenkalInternalTestMode")).isValid());
    EXPECT_EQ(info.boolean(QStringLiteral("VenkalSupportsAppleSignIn")), std::optional<bool>(false));
}

TEST(InfoDictionary, TypedReadersRefuseOtherTypes)
{
    InfoDictionary::setMainForTesting(QVariantMap{{QStringLiteral("Switch"), QStringLiteral("YES")},
                                                  {QStringLiteral("Name"), true}});
    const InfoDictionary& info = InfoDictionary::main();
    EXPECT_EQ(info.boolean(QStringLiteral("Switch")), std::nullopt);
    EXPECT_EQ(info.string(QStringLiteral("Name")), std::nullopt);
    EXPECT_EQ(info.bundleIdentifier(), std::nullopt);
    InfoDictionary::setMainForTesting(std::nullopt);
    EXPECT_TRUE(InfoDictionary::main().bundleIdentifier().has_value());
}

}  // namespace
}  // namespace venkal
