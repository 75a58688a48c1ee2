#include "ui-kit/text/plain_text.h"

#include "tests/support/widgets/hovered_tool_tip.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::accessibleDescription;
using testing::hoveredToolTip;

// Names as servers and other applications send them: markup, entities, a link, and plain words.
struct OutsideText {
    const char* what;
    QString text;
};

const std::vector<OutsideText> outsideTexts = {
    { "a heading", QStringLiteral("<h1>Summary</h1> of it") },
    { "a red, large X", QStringLiteral("<font color=red size=40>X</font>") },
    { "an entity", QStringLiteral("Tom &amp; Jerry") },
    { "a link", QStringLiteral("<a href=\"https://example.com\">link</a>") },
    { "plain words", QStringLiteral("Notes & more") },
};

// The tip a person sees and the description a screen reader hears are the text as written.
TEST(PlainText, ATooltipShowsAndDescribesTheTextAsWritten)
{
    for (const OutsideText& sample : outsideTexts) {
        QPushButton button;
        setPlainToolTip(button, sample.text);
        button.show();
        EXPECT_EQ(hoveredToolTip(button), sample.text) << sample.what;
        EXPECT_EQ(accessibleDescription(button), sample.text) << sample.what;
    }
}

// A description the widget was given stays when a tooltip follows; the description a tooltip
// put in place goes with the next tooltip, and one read back from toolTip() is the words shown.
TEST(PlainText, ADescriptionOfItsOwnOutlivesTheTooltip)
{
    const QString markup = QStringLiteral("<b>Inbox</b>");
    QPushButton own;
    setPlainDescription(own, QStringLiteral("Opens the list"));
    setPlainToolTip(own, markup);
    EXPECT_EQ(accessibleDescription(own), QStringLiteral("Opens the list"));

    QPushButton followed;
    setPlainToolTip(followed, markup);
    setPlainToolTip(followed, QStringLiteral("Archive"));
    EXPECT_EQ(accessibleDescription(followed), QStringLiteral("Archive"));

    QPushButton readBack;
    setPlainToolTip(readBack, markup);
    setPlainDescription(readBack, readBack.toolTip());
    EXPECT_EQ(accessibleDescription(readBack), markup);
    setPlainToolTip(readBack, QStringLiteral("Archive"));
    EXPECT_EQ(accessibleDescription(readBack), markup) << "a description given through the kit is the widget's own";
}

TEST(PlainText, AMessageBoxShowsItsTextsAsWritten)
{
    for (const OutsideText& sample : outsideTexts) {
        PlainMessageBox box;
        box.setText(sample.text);
        box.setInformativeText(sample.text);
        const QList<QLabel*> labels = box.findChildren<QLabel*>();
        int shown = 0;
        for (const QLabel* label : labels) {
            if (label->text() != sample.text)
                continue;
            ++shown;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << sample.what << ": " << label->objectName().toStdString();
        }
        EXPECT_EQ(shown, 2) << sample.what << ": the text and the informative text";
    }
}

// "&" in a name is a character of it, not the mark of a shortcut letter.
TEST(PlainText, AMenuItemKeepsItsAmpersands)
{
    QMenu menu;
    for (const QString& name : { QStringLiteral("Q&A"), QStringLiteral("&Notes"), QStringLiteral("R&&D") }) {
        QAction* action = menu.addAction(plainMenuText(name));
        EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty()) << name.toStdString();
        // The text a menu draws: each "&&" one "&", no letter underlined.
        EXPECT_EQ(action->text().replace(QStringLiteral("&&"), QStringLiteral("&")), name);
    }
}

} // namespace
} // namespace venkal
