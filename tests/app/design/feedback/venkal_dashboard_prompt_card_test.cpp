#include "app/design/feedback/venkal_dashboard_prompt_card_widget.h"
#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/text/tracked_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace venkal {
namespace {

class PromptCardTest : public ::testing::Test {
protected:
    void TearDown() override { TarvoPalette::shared().apply(TarvoAppearanceMode::dark); }

    VenkalDashboardPromptCardModel cardModel(std::optional<QString> actionTitle)
    {
        VenkalDashboardPromptCardModel model;
        model.systemImage = QStringLiteral("sparkles");
        model.eyebrow = QStringLiteral("Voice walkthrough");
        model.title = QStringLiteral("Try your first dictation");
        model.detail = QStringLiteral("Two minutes, one shortcut.");
        model.actionTitle = std::move(actionTitle);
        model.accept = [this] { ++accepted; };
        model.dismiss = [this] { ++dismissed; };
        model.dismissLabel = QStringLiteral("Hide");
        model.acceptLabel = QStringLiteral("Start the walkthrough");
        return model;
    }

    // The card in a page of the given width, laid out.
    VenkalDashboardPromptCardWidget* place(VenkalDashboardPromptCardModel model, int width)
    {
        page = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(page.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* card = new VenkalDashboardPromptCardWidget(std::move(model), page.get());
        layout->addWidget(card);
        layout->addStretch(1);
        page->resize(width, 600);
        page->show();
        layout->activate();
        return card;
    }

    int accepted = 0;
    int dismissed = 0;
    std::unique_ptr<QWidget> page;
};

TEST_F(PromptCardTest, AcceptButtonIsTheTitleOrTheAnnouncedArrow)
{
    const struct {
        std::optional<QString> actionTitle;
        bool arrow;
        const char* announced;
    } cases[] = {{std::nullopt, true, "Start the walkthrough"}, {QStringLiteral("Try it"), false, "Try it"}};
    for (const auto& c : cases) {
        auto* card = place(cardModel(c.actionTitle), 640);
        EXPECT_EQ(card->model().acceptShowsArrow(), c.arrow);
        EXPECT_EQ(card->acceptButton()->accessibleName(), QLatin1String(c.announced));
        card->acceptButton()->click();
        card->closeButton()->click();
    }
    EXPECT_EQ(accepted, 2);
    EXPECT_EQ(dismissed, 2);
}

TEST_F(PromptCardTest, TakesTheOfferedWidthAndGrowsWithWrappedText)
{
    auto* card = place(cardModel(QStringLiteral("Try it")), 640);
    EXPECT_EQ(card->width(), 640);
    EXPECT_EQ(card->height(), 126);
    const QRect close = card->closeButton()->geometry();
    EXPECT_EQ(close, QRect(640 - 8 - 24, 8, 24, 24));

    VenkalDashboardPromptCardModel wordy = cardModel(QStringLiteral("Try it"));
    wordy.detail = QStringLiteral("A walk through the voice shortcut, the assistants and the places your words go, "
                                  "one step at a time, with a sample you can repeat as often as you like, and a note "
                                  "on what each step does, so that nothing comes as a surprise later on.");
    card = place(wordy, 420);
    EXPECT_GT(card->height(), 126);
    EXPECT_FALSE(card->detailLabel()->currentLayout().elided);
    EXPECT_GT(card->detailLabel()->currentLayout().lineCount, 2);
    // The accept button stays centred on the card's height.
    const QRect accept = card->acceptButton()->geometry();
    EXPECT_NEAR(accept.center().y(), card->height() / 2, 2);
}

TEST_F(PromptCardTest, HoverSwitchesTheCloseButtonsColours)
{
    auto* card = place(cardModel(std::nullopt), 640);
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    EXPECT_FALSE(card->model().isHoveringDismiss);
    EXPECT_EQ(card->model().closeGlyphColour(), palette.textSecondary);
    EXPECT_DOUBLE_EQ(card->model().closeBackdropOpacity(), 0.6);

    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(card->closeButton(), &enter);
    EXPECT_TRUE(card->model().isHoveringDismiss);
    EXPECT_EQ(card->model().closeGlyphColour(), palette.textPrimary);
    EXPECT_DOUBLE_EQ(card->model().closeBackdropOpacity(), 0.9);
    QColor expected = VenkalColorTokens::current().bgCanvasPanel;
    expected.setAlphaF(expected.alphaF() * 0.9f);
    EXPECT_EQ(card->model().closeBackdropColour(), expected);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card->closeButton(), &leave);
    EXPECT_FALSE(card->model().isHoveringDismiss);
    EXPECT_EQ(card->model().closeGlyphColour(), palette.textSecondary);
}

TEST_F(PromptCardTest, CreativePaletteUsesItsOwnTokensAndBackground)
{
    TarvoPalette::shared().apply(TarvoAppearanceMode::creative);
    QColor circle = VenkalColorTokens::creative().bgCanvasPanel;
    circle.setAlphaF(circle.alphaF() * 0.7f);
    EXPECT_EQ(VenkalDashboardPromptCardModel::iconCircleColour(), circle);
    EXPECT_EQ(VenkalDashboardPromptCardModel::background(), TarvoPalette::shared().tutorialCardBackground());
    TarvoPalette::shared().apply(TarvoAppearanceMode::light);
    EXPECT_NE(VenkalDashboardPromptCardModel::iconCircleColour(), circle);
}

}  // namespace
}  // namespace venkal
