#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/chrome/venkal_modal_header_widget.h"
#include "app/design/venkal_typography.h"
#include "tests/app/design/design_test_resources.h"
#include "ui-kit/text/tracked_text.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <cmath>

namespace venkal {
namespace {

// The checkout's theme fonts, so the measures below are those of the faces the design names.
void pinThemeFonts() {
    static const int registered =
        VenkalTypography::registerFontFiles(testing::checkoutResourcesFolder() + QStringLiteral("/Fonts"));
    ASSERT_GT(registered, 0) << "the theme fonts are missing from the checkout";
}

qreal figtreeWidth(const QString& text, int pixelSize) {
    TrackedTextStyle style;
    style.font = VenkalTypography::faceFont(QStringLiteral("Figtree-Regular"), pixelSize);
    return TrackedTextLayout(text, style).idealSize().width();
}

TEST(VenkalControlsRender, ButtonWidthIsTheTitleInFigtreePlusThePaddingOfItsKind) {
    pinThemeFonts();
    const QString title = QStringLiteral("Download update");
    struct Case {
        VenkalButtonKind kind;
        VenkalButtonSize size;
        int labelPixels;
        qreal padding;
    };
    for (const Case& c : {Case{VenkalButtonKind::filled, VenkalButtonSize::large, 16, 16},
                          Case{VenkalButtonKind::onMedia, VenkalButtonSize::medium, 16, 16},
                          Case{VenkalButtonKind::outline, VenkalButtonSize::small, 14, 8},
                          Case{VenkalButtonKind::gray, VenkalButtonSize::small, 14, 8}}) {
        VenkalButtonWidget button(VenkalButtonModel{title, QString(), c.kind, c.size});
        EXPECT_EQ(button.sizeHint().width(), static_cast<int>(std::ceil(figtreeWidth(title, c.labelPixels) + 2 * c.padding)));
    }
    // Large and medium labels are the same 16-point face; small is 14.
    EXPECT_GT(figtreeWidth(title, 16), figtreeWidth(title, 14) + 5);
}

TEST(VenkalControlsRender, ModalHeaderFaces) {
    pinThemeFonts();
    VenkalModalHeaderWidget header(
        VenkalModalHeaderModel{QStringLiteral("Shortcuts"), QStringLiteral("Second line"), QStringLiteral("Close")}, [] {});
    const TrackedTextStyle& title = header.titleLabel()->textStyle();
    EXPECT_EQ(QFontInfo(title.font).family(), QStringLiteral("Source Serif 4"));
    EXPECT_EQ(title.font.pixelSize(), 24);
    EXPECT_EQ(title.font.weight(), QFont::DemiBold);
    EXPECT_EQ(title.tracking, -1.0);
    EXPECT_EQ(title.maxLines, 1);
    const TrackedTextStyle& subtitle = header.subtitleLabel()->textStyle();
    EXPECT_EQ(QFontInfo(subtitle.font).family(), QStringLiteral("Figtree"));
    EXPECT_EQ(subtitle.font.pixelSize(), 14);
    EXPECT_EQ(subtitle.maxLines, 0);
    // The row is 32 high, then 4, then the subtitle's wrapped height.
    EXPECT_EQ(header.heightForWidth(600), 32 + 4 + header.subtitleLabel()->heightForWidth(600));
}

}  // namespace
}  // namespace venkal
