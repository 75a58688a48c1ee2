#include "content-actions/content_action_output_delivery.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(ContentActionOutputDelivery, BlankOutputFailsExactOutputIsUntouchedOtherwiseTheTransformDecides)
{
    int transforms = 0;
    const ContentActionOutputDelivery::Transform upper = [&](const QString& text) -> std::optional<QString> {
        ++transforms;
        return text.toUpper();
    };
    const ContentActionOutputDelivery::Transform nothing = [&](const QString&) -> std::optional<QString> {
        ++transforms;
        return std::nullopt;
    };
    EXPECT_FALSE(ContentActionOutputDelivery::text(QStringLiteral(" \n\t "), true, upper));
    EXPECT_FALSE(ContentActionOutputDelivery::text(QString(), false, upper));
    EXPECT_EQ(transforms, 0) << "a blank answer never reaches the transform";

    const auto exact = ContentActionOutputDelivery::text(QStringLiteral("  keep me \n"), true, upper);
    ASSERT_TRUE(exact);
    EXPECT_EQ(*exact, QStringLiteral("  keep me \n")) << "exact means not even trimmed";

    const auto transformed = ContentActionOutputDelivery::text(QStringLiteral(" abc "), false, upper);
    ASSERT_TRUE(transformed);
    EXPECT_EQ(*transformed, QStringLiteral(" ABC ")) << "the transform sees the untrimmed text";

    const auto emptied = ContentActionOutputDelivery::text(QStringLiteral("abc"), false, nothing);
    ASSERT_FALSE(emptied);
    EXPECT_EQ(emptied.error(), ContentActionOutputDelivery::Failure::emptyOutput);
}

} // namespace
} // namespace venkal
