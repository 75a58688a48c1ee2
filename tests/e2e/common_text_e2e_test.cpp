// The snippet palette with the real program on its private desktop: Alt+C over the target's
// field opens the palette (window role "venkal-common-text-palette") without taking the
// keyboard, a choice of the first row writes its body into that field and closes the palette,
// and Alt+C with the palette open closes it again.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/target_app.h"

namespace venkal::testing {
namespace {

const QByteArray kCommonTextPaletteRole = "venkal-common-text-palette";

class CommonTextEndToEnd : public E2eWindowTest {
protected:
    QString fieldText()
    {
        return session->target().lastFieldState(QStringLiteral("singleLine")).value_or(QJsonObject {}).value("text").toString();
    }

    // Presses the palette's row for this title as a screen reader does.
    bool chooseRow(const QString& title)
    {
        return waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree->findNamed(*venkal, title)) {
                    if (tree->doAction(node, { QStringLiteral("Press") }))
                        return true;
                }
                return false;
            },
            "the palette's row");
    }
};

TEST_F(CommonTextEndToEnd, AChosenSnippetIsWrittenIntoTheFieldThePaletteWasOpenedFrom)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.commonTexts = { { QStringLiteral("Greeting"), QStringLiteral("Hello from the palette.") },
        { QStringLiteral("Sign-off"), QStringLiteral("Best regards") } };
    const QString started = start(std::move(options));
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QString focused = session->focusTarget(QStringLiteral("singleLine"));
    ASSERT_TRUE(focused.isEmpty()) << focused.toStdString();

    ASSERT_GE(session->pressKey(QStringLiteral("alt+c")), 0);
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kCommonTextPaletteRole); }, "the palette on screen"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_FALSE(session->windowWithRoleFocused(kCommonTextPaletteRole)) << "the palette never takes the keyboard";
    ASSERT_TRUE(chooseRow(QStringLiteral("Greeting"))) << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(session->target().waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("Note: Hello from the palette.")))
        << fieldText().toStdString() << "\n"
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kCommonTextPaletteRole); }, "the palette gone"));

    // The shortcut closes a palette that is open.
    ASSERT_GE(session->pressKey(QStringLiteral("alt+c")), 0);
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kCommonTextPaletteRole); }, "the palette again"));
    ASSERT_GE(session->pressKey(QStringLiteral("alt+c")), 0);
    EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kCommonTextPaletteRole); }, "the palette closed by the shortcut"));
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace venkal::testing
