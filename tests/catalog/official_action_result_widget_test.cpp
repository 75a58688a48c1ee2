#include "catalog/views/official_action_result_widget.h"

#include "app/design/controls/venkal_button_widget.h"
#include "catalog/official_action_result_layout.h"

#include <gtest/gtest.h>

#include <QAbstractButton>

namespace venkal {
namespace {

// The copy button is the design system's button (its chrome follows the palette, where a stock
// push button stayed white on the dark panel), fits the row the layout reserves, and says
// "Copied" only once the copy succeeded; the Markdown result shares the view.
TEST(OfficialActionResultWidgetTest, CopyIsTheDesignButtonAndAcknowledgesOnlyASuccess)
{
    LocalContentActionResult converted;
    converted.original = QStringLiteral("Plan");
    converted.output = QStringLiteral("# Plan\n");
    const OfficialStructuredResult results[] = {
        OfficialStructuredResult { QStringLiteral("Pricing"), QStringLiteral("Hi Anna,\nThanks") },
        OfficialStructuredResult::fromLocal(converted),
    };
    for (const OfficialStructuredResult& result : results) {
        OfficialActionResultWidget view(result, InterfaceLanguage::german, Qt::white);
        std::function<void(bool)> answer;
        view.onCopy = [&](const QString&, std::function<void(bool)> done) { answer = std::move(done); };
        auto* copy = view.findChild<VenkalButtonWidget*>(QStringLiteral("official-action-result-copy"));
        ASSERT_TRUE(copy);
        ASSERT_TRUE(VenkalButtonChrome::of(copy));
        EXPECT_EQ(copy->model().title, QStringLiteral("Kopieren"));
        EXPECT_EQ(copy->height(), OfficialActionResultLayout::copyRowHeight);
        EXPECT_GE(OfficialActionResultLayout::copyRowHeight, copy->sizeHint().height());

        copy->click();
        ASSERT_TRUE(answer);
        answer(false);
        EXPECT_FALSE(view.isCopyAcknowledged());
        EXPECT_TRUE(copy->isEnabled());
        copy->click();
        answer(true);
        EXPECT_TRUE(view.isCopyAcknowledged());
        EXPECT_EQ(copy->model().title, QStringLiteral("Kopiert"));
        EXPECT_FALSE(copy->isEnabled());
    }
}

} // namespace
} // namespace venkal
