// The Studio's card and grid as widgets: columns by width, a row's tallest height, the whole card
// as one button, and the two-line summary.
#include "app/localization/interface_language.h"
#include "studio/page/studio_card_widgets.h"
#include "tests/support/widgets/text_fit.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace venkal {
namespace {

StudioResourceCard* studioTestCard(const QString& title, const QString& summary, QWidget* parent)
{
    StudioResourceCard::Model model;
    model.title = title;
    model.summary = summary;
    model.language = InterfaceLanguage::english;
    model.symbol = QStringLiteral("pencil");
    return new StudioResourceCard(model, parent);
}

TEST(StudioCardWidgets, GridPlacesTwoColumnsFrom736AndOffersEachRowItsTallest)
{
    QWidget host;
    auto* grid = new StudioGridLayout(&host);
    StudioResourceCard* first = studioTestCard(QStringLiteral("One"), QStringLiteral("Short"), &host);
    StudioResourceCard* second = studioTestCard(QStringLiteral("Two with a title long enough to wrap onto more lines than one "
                                                               "in a narrow column of the grid, and then some more words"),
        QStringLiteral("Short"), &host);
    StudioResourceCard* third = studioTestCard(QStringLiteral("Three"), QStringLiteral("Short"), &host);
    grid->addWidget(first);
    grid->addWidget(second);
    grid->addWidget(third);

    grid->setGeometry(QRect(0, 0, 736, grid->heightForWidth(736)));
    EXPECT_EQ(first->geometry().width(), 359);
    EXPECT_EQ(second->geometry().x(), 359 + 18);
    EXPECT_EQ(first->geometry().height(), second->geometry().height()) << "a row offers its tallest height";
    EXPECT_EQ(third->geometry().x(), 0);
    EXPECT_EQ(third->geometry().y(), first->geometry().height() + 18);

    grid->setGeometry(QRect(0, 0, 735, grid->heightForWidth(735)));
    EXPECT_EQ(first->geometry().width(), 735);
    EXPECT_EQ(second->geometry().x(), 0);
    EXPECT_GE(first->geometry().height(), StudioResourceCard::minimumHeight);
}

TEST(StudioCardWidgets, WholeCardActivatesByClickReturnAndSpaceAndIsOneNamedButton)
{
    StudioResourceCard* card = studioTestCard(QStringLiteral("Writing check"), QStringLiteral("Checks."), nullptr);
    std::unique_ptr<StudioResourceCard> owner(card);
    int runs = 0;
    card->setActivation(QStringLiteral("Writing check"), [&] { ++runs; });
    card->resize(400, 200);
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::keyClick(card, Qt::Key_Return);
    QTest::keyClick(card, Qt::Key_Space);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QCoreApplication::sendEvent(card, &repeat);
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(card->focusPolicy(), Qt::StrongFocus);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(card);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Writing check"));
}

TEST(StudioCardWidgets, SummaryKeepsTwoLinesAndShowsTheWholeTextAsTooltip)
{
    const QString longText = QStringLiteral("word ").repeated(80).trimmed();
    std::unique_ptr<StudioResourceCard> shortCard(studioTestCard(QStringLiteral("A"), QStringLiteral("One line"), nullptr));
    std::unique_ptr<StudioResourceCard> longCard(studioTestCard(QStringLiteral("B"), longText, nullptr));
    shortCard->resize(360, 200);
    longCard->resize(360, 200);
    shortCard->show();
    longCard->show();
    EXPECT_EQ(shortCard->summaryLabel()->height(), longCard->summaryLabel()->height());
    EXPECT_TRUE(longCard->summaryLabel()->text().endsWith(QString::fromUtf8("…")));
    EXPECT_LT(longCard->summaryLabel()->text().size(), longText.size());
    EXPECT_EQ(longCard->summaryLabel()->toolTip(), longText);
    EXPECT_EQ(shortCard->summaryLabel()->text(), QStringLiteral("One line"));
}

// A name long enough for three lines in a card of the two-column grid (a catalog's name, a
// translation) is drawn whole: the title's room holds every line it wraps to, the card grows
// for it, and the program's own measure finds no text cut on the card.
TEST(StudioCardWidgets, ATitleOfThreeLinesOrMoreIsDrawnWholeInItsCard)
{
    QWidget host;
    host.setObjectName(QStringLiteral("studio.cards"));
    auto* grid = new StudioGridLayout(&host);
    const QStringList titles {
        QStringLiteral("Rechtschreib- und Grammatikprüfung für lange Geschäftsbriefe an Behörden und Versicherungen"),
        QStringLiteral("One"),
    };
    QList<StudioResourceCard*> cards;
    for (const QString& title : titles) {
        StudioResourceCard* card = studioTestCard(title, QStringLiteral("Short"), &host);
        // An accessory beside the title, as Discover's beta pill takes its room.
        auto* pill = new QLabel(QStringLiteral("Beta"), card);
        card->setAccessory(pill);
        grid->addWidget(card);
        cards.append(card);
    }
    host.resize(736, grid->heightForWidth(736));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QLabel* title = cards.first()->titleLabel();
    const QFontMetrics metrics(title->font());
    const int lines = title->heightForWidth(title->width()) / metrics.lineSpacing();
    ASSERT_GE(lines, 3) << "the fixture's title does not wrap to three lines at " << title->width() << " px";
    EXPECT_GE(title->height(), title->heightForWidth(title->width())) << "the title's room cuts its lines";
    EXPECT_GE(title->geometry().top(), 0);
    EXPECT_LE(title->geometry().bottom(), cards.first()->height());
    EXPECT_EQ(cards.first()->height(), cards.last()->height()) << "a row offers its tallest height";
    const QStringList cut = testing::cutTexts(host);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

// A name of one long word of wide letters ends in an ellipsis inside the title's room, never cut
// mid-letter, and an assistant's instructions cut on the card are whole to a screen reader and in
// the tip; a name that fits is drawn as it is.
TEST(StudioCardWidgets, ATitleOrSummaryCutOnTheCardEndsInAnEllipsisAndReadsWhole)
{
    const QString wide = QStringLiteral("W").repeated(20);
    const QString instructions = QStringLiteral("Answer every letter politely and briefly, ").repeated(4).trimmed();
    for (const QString& title : { wide, QStringLiteral("Letters") }) {
        QWidget host;
        auto* grid = new StudioGridLayout(&host);
        StudioResourceCard::Model model;
        model.title = title;
        model.summary = instructions.left(64) + QString::fromUtf8("…");
        model.wholeSummary = instructions;
        model.language = InterfaceLanguage::english;
        model.symbol = QStringLiteral("pencil");
        auto* card = new StudioResourceCard(model, &host);
        card->setAccessory(new QLabel(QStringLiteral("Edit"), card));
        grid->addWidget(card);
        host.resize(420, grid->heightForWidth(420));
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QLabel* shown = card->titleLabel();
        if (title == wide) {
            EXPECT_TRUE(shown->text().endsWith(QString::fromUtf8("…"))) << shown->text().toStdString();
            EXPECT_LT(shown->text().size(), wide.size() + 1);
            EXPECT_EQ(shown->toolTip(), wide);
        } else {
            EXPECT_EQ(shown->text(), title);
            EXPECT_TRUE(shown->toolTip().isEmpty());
        }
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(shown);
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->text(QAccessible::Name), title);
        const QStringList cut = testing::cutTexts(host);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();

        QAccessibleInterface* summary = QAccessible::queryAccessibleInterface(card->summaryLabel());
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->text(QAccessible::Name), instructions);
        EXPECT_EQ(card->summaryLabel()->toolTip(), instructions);
        EXPECT_TRUE(card->summaryLabel()->text().endsWith(QString::fromUtf8("…")));
    }
}


// A card that costs the fill's clock its showing, as polish and the first layout do.
class StudioCostlyShowCard : public QWidget {
public:
    StudioCostlyShowCard(qint64& clock, qint64 showCost, QWidget* parent)
        : QWidget(parent)
        , m_clock(clock)
        , m_showCost(showCost)
    {
    }

protected:
    void showEvent(QShowEvent*) override { m_clock += m_showCost; }

private:
    qint64& m_clock;
    qint64 m_showCost;
};

TEST(StudioFillPace, ATurnKeepsToItsBudgetWithTheShowingItsCardsCostAndMakesMoreWhenShowingIsCheap)
{
    struct Case {
        const char* name;
        qint64 makeMicroseconds;
        qint64 showMicroseconds;
        int leastCardsOfALaterTurn;
    };
    const Case cases[] = {
        { "showing twice the making", 1000, 2000, 1 },
        { "showing a tenth of the making", 1000, 100, 9 },
        { "showing five times the making", 500, 2500, 1 },
    };
    constexpr qint64 budgetMilliseconds = 12;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        qint64 clock = 0;
        StudioFillPace pace([&clock] { return clock; });
        QWidget host;
        auto* grid = new StudioGridLayout(&host);
        host.resize(800, 600);
        host.show();
        QList<int> counts;
        for (int made = 0; made < 120;) {
            const qint64 turnStart = clock;
            pace.begin();
            QList<QWidget*> batch;
            while (!pace.spent(int(batch.size()), budgetMilliseconds)) {
                auto* card = new StudioCostlyShowCard(clock, test.showMicroseconds, &host);
                clock += test.makeMicroseconds;
                card->hide();
                grid->addWidget(card);
                batch.append(card);
            }
            pace.show(*grid, batch);
            ASSERT_FALSE(batch.isEmpty());
            const qint64 oneCard = test.makeMicroseconds + test.showMicroseconds;
            // The first turn goes by what showing cost on the program; each later one by its last.
            if (!counts.isEmpty()) {
                EXPECT_LE(clock - turnStart, budgetMilliseconds * 1000 + oneCard) << "turn " << counts.size();
            }
            for (QWidget* card : std::as_const(batch))
                EXPECT_TRUE(card->isVisible());
            counts.append(int(batch.size()));
            made += int(batch.size());
        }
        ASSERT_GE(counts.size(), 3);
        EXPECT_GE(*std::min_element(counts.cbegin() + 1, counts.cend()), test.leastCardsOfALaterTurn);
    }
}

}  // namespace
}  // namespace venkal
