#include "app/design/feedback/venkal_toast_widget.h"
#include "app/design/venkal_design.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/text/tracked_text.h"

#include <QAbstractButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// The toast placed in a page of the given width, laid out.
struct ToastHost {
    explicit ToastHost(VenkalToastModel model, int width)
    {
        page.setFixedWidth(width);
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        toast = new VenkalToastWidget(std::move(model), &page);
        layout->addWidget(toast, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch(1);
        page.resize(width, 400);
        page.show();
        layout->activate();
    }
    QWidget page;
    VenkalToastWidget* toast = nullptr;
};

class VenkalToastTest : public ::testing::Test {
protected:
    void TearDown() override { TarvoPalette::shared().apply(TarvoAppearanceMode::dark); }
};

TEST_F(VenkalToastTest, CloseButtonOnlyWithActionAndLabel)
{
    int dismissed = 0;
    const auto action = [&dismissed] { ++dismissed; };
    const struct {
        bool withAction;
        bool withLabel;
        bool shown;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const auto& c : cases) {
        VenkalToastModel model {VenkalToastModel::Kind::success, QStringLiteral("Saved"),
            c.withLabel ? std::optional<QString>(QStringLiteral("Close")) : std::nullopt,
            c.withAction ? std::function<void()>(action) : std::function<void()>()};
        EXPECT_EQ(model.showsCloseButton(), c.shown);
        ToastHost host(model, 600);
        ASSERT_EQ(host.toast->closeButton() != nullptr, c.shown) << c.withAction << c.withLabel;
        if (c.shown) {
            EXPECT_EQ(host.toast->closeButton()->accessibleName(), QStringLiteral("Close"));
            EXPECT_EQ(host.toast->closeButton()->toolTip(), QStringLiteral("Close"));
            host.toast->closeButton()->click();
            EXPECT_EQ(dismissed, 1);
        }
    }
}

TEST_F(VenkalToastTest, TakesTheOfferedWidthUpTo470AndGrowsOnlyInHeight)
{
    const auto make = [](const QString& message) {
        return VenkalToastModel {VenkalToastModel::Kind::error, message, QStringLiteral("Dismiss"), [] {}};
    };
    {
        ToastHost wide(make(QStringLiteral("Copied")), 800);
        EXPECT_EQ(wide.toast->width(), 470);
        EXPECT_EQ(wide.toast->height(), 48);
        // The flexible space pushes the close button to the trailing padding.
        const QRect close = wide.toast->closeButton()->geometry();
        EXPECT_EQ(close.right() + 1, 470 - 24);
        EXPECT_EQ(close.size(), QSize(32, 32));
        EXPECT_EQ(wide.toast->messageLabel()->geometry().left(), 24 + 24 + 12);
    }
    {
        ToastHost narrow(make(QStringLiteral("Copied")), 320);
        EXPECT_EQ(narrow.toast->width(), 320);
        EXPECT_EQ(narrow.toast->height(), 48);
    }
    {
        ToastHost wrapped(make(QStringLiteral("Could not connect to the server. Check your network connection "
                                              "and try again in a few moments, or contact support.")),
            800);
        EXPECT_EQ(wrapped.toast->width(), 470);
        EXPECT_GT(wrapped.toast->height(), 48);
        const auto shown = wrapped.toast->messageLabel()->currentLayout();
        EXPECT_GT(shown.lineCount, 1);
        EXPECT_FALSE(shown.elided) << "the message is never cut";
    }
}

TEST_F(VenkalToastTest, ColoursFollowKindAndPalette)
{
    const struct {
        TarvoAppearanceMode mode;
        QColor foreground;
    } cases[] = {
        {TarvoAppearanceMode::light, QColor(255, 255, 255)},
        {TarvoAppearanceMode::dark, QColor(255, 255, 255)},
        {TarvoAppearanceMode::creative, VenkalDesign::Palette::ink()},
    };
    for (const auto& c : cases) {
        TarvoPalette::shared().apply(c.mode);
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        EXPECT_EQ(VenkalToastModel::foreground(), c.foreground) << int(c.mode);
        VenkalToastModel success {VenkalToastModel::Kind::success, QStringLiteral("Saved"), std::nullopt, {}};
        VenkalToastModel error {VenkalToastModel::Kind::error, QStringLiteral("Failed"), std::nullopt, {}};
        EXPECT_EQ(success.fill(), palette.success);
        EXPECT_EQ(error.fill(), palette.danger);
        EXPECT_EQ(success.glyphName(), QStringLiteral("checkmark.circle"));
        EXPECT_EQ(error.glyphName(), QStringLiteral("xmark.circle"));

        // Drawn with the fill read at paint time.
        ToastHost host(error, 400);
        const QImage drawn = host.toast->grab().toImage();
        EXPECT_EQ(drawn.pixelColor(host.toast->width() - 8, host.toast->height() / 2).rgb(), palette.danger.rgb());
    }
}

}  // namespace
}  // namespace venkal
