#include "smart-actions/reply/smart_reply_intent_panel_controller.h"
#include "smart-actions/reply/smart_reply_intent_window.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/access/shown_window_check.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>

namespace venkal {
namespace smart_reply_intent_test {

SmartReplyIntentModel model(SmartReplyFollowUpKind kind, int maximum)
{
    return SmartReplyIntentModel(InterfaceLanguage::english, maximum, kind, {}, {});
}

TEST(SmartReplyIntentModelTest, ValidityCountsUnicodeScalarsOfTheIntent)
{
    struct Row {
        const char* name;
        SmartReplyFollowUpKind kind;
        int maximum;
        std::optional<SmartReplyIntentDirection> direction;
        const char* text;
        bool valid;
    };
    using D = SmartReplyIntentDirection;
    const auto reply = SmartReplyFollowUpKind::reply;
    const auto email = SmartReplyFollowUpKind::email;
    const Row rows[] = {
        { "accept fits 6", reply, 6, D::accept, "", true },
        { "accept over 5", reply, 5, D::accept, "", false },
        { "decline fits 7", reply, 7, D::decline, "", true },
        { "decline over 6", reply, 6, D::decline, "", false },
        { "nothing chosen", reply, 100, std::nullopt, "", false },
        { "blank text, no direction", reply, 100, std::nullopt, " \n\t ", false },
        { "blank email", email, 100, std::nullopt, "  \n", false },
        { "email with purpose", email, 100, std::nullopt, "Ask for the invoice", true },
        { "text wins over direction", reply, 3, D::decline, " yes ", true },
        // A family emoji is five scalars (three people and two joiners).
        { "scalars, not characters", reply, 4, std::nullopt, "👨‍👩‍👦", false },
        { "scalars fit", reply, 5, std::nullopt, "👨‍👩‍👦", true },
    };
    for (const Row& row : rows) {
        SmartReplyIntentModel intent = model(row.kind, row.maximum);
        if (row.direction)
            intent.chooseDirection(*row.direction);
        intent.setExplanation(QString::fromUtf8(row.text));
        EXPECT_EQ(intent.isValid(), row.valid) << row.name;
    }
}

TEST(SmartReplyIntentModelTest, TextsFollowTheKind)
{
    const SmartReplyIntentModel reply = model(SmartReplyFollowUpKind::reply, 10);
    EXPECT_EQ(reply.title(), QStringLiteral("How would you like to reply?"));
    EXPECT_EQ(reply.prompt(), QStringLiteral("Describe your reply intent"));
    EXPECT_EQ(reply.primaryTitle(), QStringLiteral("Draft reply"));
    EXPECT_TRUE(reply.offersQuickIntents());
    const SmartReplyIntentModel email = model(SmartReplyFollowUpKind::email, 10);
    EXPECT_EQ(email.title(), QStringLiteral("What should this email accomplish?"));
    EXPECT_EQ(email.prompt(), QStringLiteral("Describe the purpose and relevant background"));
    EXPECT_EQ(email.primaryTitle(), QStringLiteral("Draft email"));
    EXPECT_FALSE(email.offersQuickIntents());
    EXPECT_EQ(SmartReplyIntentModel(InterfaceLanguage::chinese, 1, SmartReplyFollowUpKind::reply, {}, {}).title(),
        QStringLiteral("你想如何回复？"));
}

TEST(SmartReplyIntentPanelTest, SubmitCancelCloseAndHide)
{
    SmartReplyIntentPanelController controller;
    int cancels = 0;
    std::vector<std::pair<std::optional<SmartReplyIntentDirection>, QString>> submits;
    controller.show(
        InterfaceLanguage::english, 50, SmartReplyFollowUpKind::reply,
        [&](std::optional<SmartReplyIntentDirection> direction, const QString& text) {
            submits.emplace_back(direction, text);
        },
        [&] { ++cancels; });
    SmartReplyIntentWindow* window = controller.window();
    ASSERT_TRUE(window);
    auto* submit = window->findChild<QAbstractButton*>(QStringLiteral("smart-reply-intent-submit"));
    auto* accept = window->findChild<QAbstractButton*>(QStringLiteral("smart-reply-intent-accept"));
    auto* explain = window->findChild<QAbstractButton*>(QStringLiteral("smart-reply-intent-explain"));
    auto* field = window->findChild<QPlainTextEdit*>(QStringLiteral("smart-reply-intent-explanation"));
    auto* cancel = window->findChild<QAbstractButton*>(QStringLiteral("smart-reply-intent-cancel"));
    ASSERT_TRUE(submit && accept && explain && field && cancel);
    EXPECT_EQ(window->width(), 440);

    EXPECT_FALSE(submit->isEnabled());
    accept->click();
    EXPECT_TRUE(submit->isEnabled());
    explain->click();
    EXPECT_FALSE(submit->isEnabled());
    field->setPlainText(QStringLiteral("  Happy to help \n"));
    ASSERT_TRUE(submit->isEnabled());
    submit->click();
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_FALSE(submits[0].first);
    EXPECT_EQ(submits[0].second, QStringLiteral("  Happy to help \n"));

    // Cancel reports and leaves the window for the caller to hide.
    cancel->click();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(controller.isOpen());

    // hide() never reports.
    controller.hide();
    EXPECT_FALSE(controller.isOpen());
    EXPECT_EQ(cancels, 1);

    // The user closing the window reports once; a second show drops the first one's cancel.
    int firstCancels = 0;
    controller.show(InterfaceLanguage::english, 50, SmartReplyFollowUpKind::email, {}, [&] { ++firstCancels; });
    controller.show(InterfaceLanguage::english, 50, SmartReplyFollowUpKind::email, {}, [&] { ++cancels; });
    EXPECT_EQ(firstCancels, 0);
    EXPECT_FALSE(controller.window()->findChild<QAbstractButton*>(QStringLiteral("smart-reply-intent-accept")));
    controller.window()->close();
    EXPECT_EQ(cancels, 2);
    EXPECT_FALSE(controller.isOpen());
    controller.hide();
    EXPECT_EQ(cancels, 2);
}

// The window is drawn from the design controls on the palette's own surface: its heading reads
// in every palette (a stock label kept the dark application text on the dark card; the creative
// card is see-through, and over the platform's grey its white words vanished) and every button
// is a design button.
TEST(SmartReplyIntentPanelTest, ReadsInEveryPaletteWithTheDesignControls)
{
    for (const TarvoAppearanceMode mode :
        { TarvoAppearanceMode::light, TarvoAppearanceMode::dark, TarvoAppearanceMode::creative }) {
        TarvoPalette::shared().apply(mode);
        SmartReplyIntentWindow window(SmartReplyIntentModel(InterfaceLanguage::german, 50, SmartReplyFollowUpKind::reply, {}, {}));
        window.setWindowFlags(Qt::Widget);
        window.adjustSize();
        const QImage shot = window.grab().toImage();
        const QColor ground = shot.pixelColor(2, 2);
        auto* heading = window.findChild<QLabel*>(QStringLiteral("smart-reply-intent-title"));
        ASSERT_TRUE(heading);
        // The strongest contrast any of the heading's pixels has against the window's surface.
        double best = 1;
        const QRect area = heading->geometry();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                best = std::max(best, shown_window_check::contrastRatio(shot.pixelColor(x, y), ground));
        }
        EXPECT_GE(best, 4.5) << int(mode);
        const QList<QAbstractButton*> buttons = window.findChildren<QAbstractButton*>();
        EXPECT_EQ(buttons.size(), 5);
        for (QAbstractButton* button : buttons)
            EXPECT_TRUE(qobject_cast<VenkalButtonWidget*>(button)) << button->objectName().toStdString();
    }
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
}

} // namespace smart_reply_intent_test
} // namespace venkal
