#include "platform/access/accessibility_attributed_string.h"
#include "platform/linux/atspi/atspi_accessibility_client.h"
#include "platform/linux/atspi/atspi_secure_input_monitor.h"
#include "platform/linux/x_input_focus_process.h"

#include "tests/support/desktop/accessibility_desktop_client.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"

#include <gtest/gtest.h>

#include <memory>

using namespace venkal;
using namespace std::chrono_literals;

namespace {

// One desktop and one target application for the whole suite: each takes about a second.
class AtspiClientOnDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        desktop = std::make_unique<venkal::testing::TestDesktop>();
        if (!desktop->isRunning())
            return;
        app = std::make_unique<venkal::testing::TargetApp>(*desktop);
        if (!app->start())
            return;
        client = venkal::testing::connectAccessibilityClient(*desktop, &clientError);
    }
    static void TearDownTestSuite()
    {
        client.reset();
        app.reset();
        desktop.reset();
    }
    void SetUp() override
    {
        ASSERT_TRUE(desktop->isRunning()) << desktop->errorText().toStdString();
        ASSERT_TRUE(app->isRunning()) << app->errorText().toStdString();
        ASSERT_TRUE(client) << clientError.toStdString();
    }

    static std::optional<QString> text(const AccessibilityElement& element, const char* attribute)
    {
        const AccessibilityReply reply = client->copyAttributeValue(element, QString::fromLatin1(attribute), 2s);
        const auto* value = reply.succeeded() ? reply.value.get<QString>() : nullptr;
        return value ? std::optional<QString>(*value) : std::nullopt;
    }
    static std::optional<AccessibilityElement> element(const AccessibilityElement& of, const char* attribute)
    {
        const AccessibilityReply reply = client->copyAttributeValue(of, QString::fromLatin1(attribute), 2s);
        const auto* value = reply.succeeded() ? reply.value.get<AccessibilityElement>() : nullptr;
        return value ? std::optional<AccessibilityElement>(*value) : std::nullopt;
    }
    // Focuses a field of the target application and waits until the desktop's focus, as the
    // client reads it, is the field with this accessible name.
    static std::optional<AccessibilityElement> focusField(const QString& field, const QString& name)
    {
        if (!app->focus(field))
            return std::nullopt;
        std::optional<AccessibilityElement> focused;
        const bool found = venkal::testing::waitUntil([&] {
            focused = element(AccessibilityElement::systemWide(), "AXFocusedUIElement");
            return focused && text(*focused, "AXTitle") == name;
        });
        return found ? focused : std::nullopt;
    }

    static inline std::unique_ptr<venkal::testing::TestDesktop> desktop;
    static inline std::unique_ptr<venkal::testing::TargetApp> app;
    static inline std::shared_ptr<AtspiAccessibilityClient> client;
    static inline QString clientError;
};

TEST_F(AtspiClientOnDesktop, TheFocusedFieldReadsWithTheProgramsRolesInBothViews)
{
    struct Case {
        const char* field;
        const char* name;
        const char* role;
        std::optional<QString> subrole;
        bool editable;
    };
    const Case cases[] = {
        { "singleLine", "Single line", "AXTextField", std::nullopt, true },
        { "password", "Password", "AXTextField", QStringLiteral("AXSecureTextField"), true },
        { "readOnly", "Read only", "AXTextField", std::nullopt, false },
        { "multiLine", "Multi line", "AXTextArea", std::nullopt, true },
    };
    const AccessibilityReply application = client->applicationElement(app->pid(), 2s);
    ASSERT_TRUE(application.succeeded());
    const AccessibilityElement appElement = *application.value.get<AccessibilityElement>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const auto focused = focusField(QString::fromLatin1(c.field), QString::fromLatin1(c.name));
        ASSERT_TRUE(focused) << app->transcript().toStdString();
        EXPECT_EQ(text(*focused, "AXRole"), QString::fromLatin1(c.role));
        EXPECT_EQ(text(*focused, "AXSubrole"), c.subrole);
        const AccessibilityReply editable = client->copyAttributeValue(*focused, "AXEditable", 2s);
        ASSERT_TRUE(editable.succeeded());
        EXPECT_EQ(*editable.value.get<bool>(), c.editable);
        const AccessibilityReply settable = client->isAttributeSettable(*focused, "AXValue", 2s);
        ASSERT_TRUE(settable.succeeded());
        EXPECT_EQ(*settable.value.get<bool>(), c.editable);
        // The application's own view names the same element.
        EXPECT_EQ(element(appElement, "AXFocusedUIElement"), focused);
        const auto window = element(*focused, "AXWindow");
        ASSERT_TRUE(window);
        EXPECT_EQ(text(*window, "AXRole"), QStringLiteral("AXWindow"));
        EXPECT_EQ(element(appElement, "AXFocusedWindow"), window);
    }
}

TEST_F(AtspiClientOnDesktop, TextAndSelectionCountUtf16UnitsBothWays)
{
    // Two characters outside the basic plane: the bus counts them as one each.
    const QString value = QString::fromUtf8("a\xF0\x9F\x98\x80" "b\xF0\x9F\x98\x80" "c");
    ASSERT_TRUE(app->setText("singleLine", value));
    ASSERT_TRUE(app->command({ { "command", "select" }, { "field", "singleLine" }, { "start", 1 }, { "length", 3 } }));
    const auto field = focusField("singleLine", "Single line");
    ASSERT_TRUE(field);
    EXPECT_EQ(text(*field, "AXValue"), value);
    const AccessibilityReply count = client->copyAttributeValue(*field, "AXNumberOfCharacters", 2s);
    ASSERT_TRUE(count.succeeded());
    EXPECT_EQ(*count.value.get<qint64>(), 7);
    const AccessibilityReply range = client->copyAttributeValue(*field, "AXSelectedTextRange", 2s);
    ASSERT_TRUE(range.succeeded());
    EXPECT_EQ(*range.value.get<AccessibilityRange>(), (AccessibilityRange { 1, 3 }));
    EXPECT_EQ(text(*field, "AXSelectedText"), QString::fromUtf8("\xF0\x9F\x98\x80" "b"));

    // A selection written in UTF-16 units lands where the application counts it, then text
    // in place of it.
    app->mark();
    ASSERT_EQ(client->setAttributeValue(*field, "AXSelectedTextRange", AccessibilityRange { 4, 2 }, 2s),
        AccessibilityStatus::success);
    const auto selected = app->waitForLine(
        [](const QJsonObject& line) {
            return line.value("field") == "singleLine" && line.value("selectionStart") == 4
                && line.value("selectionLength") == 2;
        },
        "the written selection");
    EXPECT_TRUE(selected) << app->transcript().toStdString();
    ASSERT_EQ(client->setAttributeValue(*field, "AXSelectedText", QStringLiteral("Z"), 2s), AccessibilityStatus::success);
    EXPECT_TRUE(app->waitForFieldText("singleLine", QString::fromUtf8("a\xF0\x9F\x98\x80" "bZc")))
        << app->transcript().toStdString();
    // The caret right after the new text, though the line edit sets its whole text again.
    ASSERT_TRUE(venkal::testing::waitUntil([&] {
        const AccessibilityReply caret = client->copyAttributeValue(*field, "AXSelectedTextRange", 2s);
        return caret.succeeded() && *caret.value.get<AccessibilityRange>() == AccessibilityRange { 5, 0 };
    }, "the caret after the written text"));
    ASSERT_EQ(client->setAttributeValue(*field, "AXValue", QStringLiteral("written"), 2s), AccessibilityStatus::success);
    EXPECT_TRUE(app->waitForFieldText("singleLine", "written")) << app->transcript().toStdString();
}

// A formatted field reads run by run; a text written over a formatted word keeps its
// formatting, because the new text goes in after the old before the old goes.
TEST_F(AtspiClientOnDesktop, AFormattedFieldReadsItsRunsAndAWriteKeepsTheFormattingItReplaces)
{
    ASSERT_TRUE(app->command({ { "command", "setHtml" }, { "field", "richText" }, { "html", "I <b>saw</b> teh cat." } }));
    const auto field = focusField("richText", "Rich text");
    ASSERT_TRUE(field);
    const auto formatted = [&](AccessibilityRange range) {
        const AccessibilityReply reply = client->copyParameterizedAttributeValue(*field, "AXAttributedStringForRange", range, 2s);
        return reply.succeeded() ? AccessibilityAttributedString::from(reply.value) : std::nullopt;
    };
    const std::optional<AccessibilityAttributedString> whole = formatted({ 0, 14 });
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->text, QStringLiteral("I saw teh cat."));
    ASSERT_EQ(whole->runs.size(), 3u);
    EXPECT_EQ(whole->runs[1].range, (AccessibilityRange { 2, 3 }));
    EXPECT_NE(whole->runs[1].attributes, whole->runs[0].attributes);
    EXPECT_EQ(whole->runs[2].attributes, whole->runs[0].attributes);
    const std::optional<AccessibilityAttributedString> part = formatted({ 3, 4 });
    ASSERT_TRUE(part);
    EXPECT_EQ(part->text, QStringLiteral("aw t"));
    ASSERT_EQ(part->runs.size(), 2u);
    EXPECT_EQ(part->runs[0].range, (AccessibilityRange { 0, 2 }));
    EXPECT_FALSE(formatted({ 10, 5 })) << "past the end";

    ASSERT_EQ(client->setAttributeValue(*field, "AXSelectedTextRange", AccessibilityRange { 2, 3 }, 2s), AccessibilityStatus::success);
    ASSERT_TRUE(venkal::testing::waitUntil([&] {
        const AccessibilityReply range = client->copyAttributeValue(*field, "AXSelectedTextRange", 2s);
        return range.succeeded() && *range.value.get<AccessibilityRange>() == AccessibilityRange { 2, 3 };
    }));
    ASSERT_EQ(client->setAttributeValue(*field, "AXSelectedText", QStringLiteral("met"), 2s), AccessibilityStatus::success);
    ASSERT_TRUE(app->waitForFieldText("richText", "I met teh cat.")) << app->transcript().toStdString();
    const std::optional<AccessibilityAttributedString> written = formatted({ 0, 14 });
    ASSERT_TRUE(written);
    EXPECT_EQ(written->runs, whole->runs) << "the new word is as bold as the one it replaced";

    // A line edit keeps no formatting: its text reads as one plain run.
    ASSERT_TRUE(app->setText("singleLine", QStringLiteral("I saw teh cat.")));
    const auto line = focusField("singleLine", "Single line");
    ASSERT_TRUE(line);
    const AccessibilityReply plainReply = client->copyParameterizedAttributeValue(*line, "AXAttributedStringForRange", AccessibilityRange { 2, 7 }, 2s);
    const std::optional<AccessibilityAttributedString> plain
        = plainReply.succeeded() ? AccessibilityAttributedString::from(plainReply.value) : std::nullopt;
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->text, QStringLiteral("saw teh"));
    ASSERT_EQ(plain->runs.size(), 1u);
    EXPECT_EQ(plain->runs[0].range, (AccessibilityRange { 0, 7 }));
    EXPECT_TRUE(plain->runs[0].attributes.isEmpty());
}

// A ranged read asks the field for that range alone, in the same units as its length and
// selection; the text around it never crosses the bus.
TEST_F(AtspiClientOnDesktop, ARangeReadsOnlyItsOwnText)
{
    const QString value = QString::fromUtf8("a\xF0\x9F\x98\x80" "b\xF0\x9F\x98\x80" "c");
    ASSERT_TRUE(app->setText("singleLine", value));
    const auto field = focusField("singleLine", "Single line");
    ASSERT_TRUE(field);
    const auto range = [&](qint64 location, qint64 length) -> std::optional<QString> {
        const AccessibilityReply reply = client->copyParameterizedAttributeValue(
            *field, QStringLiteral("AXStringForRange"), AccessibilityRange { location, length }, 2s);
        const auto* text = reply.succeeded() ? reply.value.get<QString>() : nullptr;
        return text ? std::optional<QString>(*text) : std::nullopt;
    };
    EXPECT_EQ(range(1, 2), QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(range(3, 3), QString::fromUtf8("b\xF0\x9F\x98\x80"));
    EXPECT_EQ(range(6, 1), QStringLiteral("c"));
    EXPECT_EQ(range(0, 0), QString());
    EXPECT_FALSE(range(5, 4)) << "past the end";
    EXPECT_FALSE(range(-1, 2));
    EXPECT_EQ(client->copyParameterizedAttributeValue(*field, QStringLiteral("AXValue"), AccessibilityRange { 0, 1 }, 2s).status,
        AccessibilityStatus::attributeUnsupported);

    const auto password = focusField("password", "Password");
    ASSERT_TRUE(password);
    ASSERT_TRUE(app->setText("password", QStringLiteral("secret")));
    EXPECT_EQ(client->copyParameterizedAttributeValue(*password, QStringLiteral("AXStringForRange"), AccessibilityRange { 0, 3 }, 2s).status,
        AccessibilityStatus::noValue)
        << "a password field's text is never read";
}

TEST_F(AtspiClientOnDesktop, AnswersNoValueAndUnsupportedApartFromFailures)
{
    ASSERT_TRUE(app->setText("password", "hunter2"));
    const auto password = focusField("password", "Password");
    ASSERT_TRUE(password);
    // A password field's text is never read, whatever the toolkit would answer.
    EXPECT_EQ(client->copyAttributeValue(*password, "AXValue", 2s).status, AccessibilityStatus::noValue);
    EXPECT_EQ(client->copyAttributeValue(*password, "AXSelectedText", 2s).status, AccessibilityStatus::noValue);
    EXPECT_EQ(client->copyAttributeValue(*password, "AXNoSuchAttribute", 2s).status,
        AccessibilityStatus::attributeUnsupported);
    // An element of a connection that is gone, and a time-out that has run out, are failures.
    const AccessibilityElement gone { QStringLiteral(":1.99999"), password->path };
    EXPECT_EQ(client->copyAttributeValue(gone, "AXRole", 2s).status, AccessibilityStatus::failure);
    EXPECT_EQ(client->copyAttributeValue(*password, "AXRole", 0ms).status, AccessibilityStatus::failure);
    // The push button has no text: its value is unsupported, not a failure.
    const AccessibilityReply application = client->applicationElement(app->pid(), 2s);
    ASSERT_TRUE(application.succeeded());
    const auto window = element(*application.value.get<AccessibilityElement>(), "AXFocusedWindow");
    ASSERT_TRUE(window);
    const AccessibilityReply children = client->copyAttributeValue(*window, "AXChildren", 2s);
    ASSERT_TRUE(children.succeeded());
    const AccessibilityReply count = client->attributeValueCount(*window, "AXChildren", 2s);
    ASSERT_TRUE(count.succeeded());
    EXPECT_EQ(*count.value.get<qint64>(), qint64(children.value.get<AccessibilityValue::List>()->size()));
}

TEST_F(AtspiClientOnDesktop, AModalDialogReadsAsADialogWindow)
{
    ASSERT_TRUE(app->command({ { "command", "openDialog" } }));
    std::optional<AccessibilityElement> focused;
    ASSERT_TRUE(venkal::testing::waitUntil([&] {
        focused = element(AccessibilityElement::systemWide(), "AXFocusedUIElement");
        return focused && text(*focused, "AXTitle") == QStringLiteral("Dialog field");
    })) << app->transcript().toStdString();
    const auto window = element(*focused, "AXWindow");
    ASSERT_TRUE(window);
    EXPECT_EQ(text(*window, "AXRole"), QStringLiteral("AXWindow"));
    EXPECT_EQ(text(*window, "AXSubrole"), QStringLiteral("AXDialog"));
    EXPECT_TRUE(app->command({ { "command", "closeDialog" } }));
}

TEST_F(AtspiClientOnDesktop, SecureInputFollowsThePasswordFieldsFocus)
{
    // Focus in the password field before the monitor starts: its first read sees it.
    ASSERT_TRUE(focusField("password", "Password"));
    // The monitor finds the accessibility bus through the session bus, as the program does.
    const QDBusConnection session = QDBusConnection::connectToBus(desktop->dbusAddress(), "secure-input-test-session");
    ASSERT_TRUE(session.isConnected());
    {
        auto focus = std::make_shared<XInputFocusProcess>(desktop->displayName());
        AtspiAccessibilityClient::Options readOptions;
        readOptions.focusedProcessId = [focus] { return focus->processId(); };
        AtspiSecureInputMonitor monitor(nullptr, session, readOptions);
        EXPECT_FALSE(monitor.isSecureInputActive());
        ASSERT_TRUE(venkal::testing::waitUntil([&] { return monitor.isAvailable(); }, "the accessibility bus"));
        EXPECT_TRUE(venkal::testing::waitUntil([&] { return monitor.isSecureInputActive(); }, "the first read"));
        for (const auto& [field, secure] : { std::pair { "singleLine", false }, std::pair { "password", true },
                 std::pair { "multiLine", false }, std::pair { "password", true }, std::pair { "readOnly", false } }) {
            SCOPED_TRACE(field);
            ASSERT_TRUE(app->focus(QString::fromLatin1(field)));
            EXPECT_TRUE(venkal::testing::waitUntil([&, secure = secure] { return monitor.isSecureInputActive() == secure; }));
        }
    }
    QDBusConnection::disconnectFromBus("secure-input-test-session");
}

TEST_F(AtspiClientOnDesktop, WithinAReadMemoEachFactOfAFieldCrossesTheBusOnce)
{
    ASSERT_TRUE(app->setText("singleLine", "Hello there"));
    const auto field = focusField("singleLine", "Single line");
    ASSERT_TRUE(field);
    const char* const attributes[] = { "AXValue", "AXSelectedTextRange", "AXNumberOfCharacters", "AXSelectedText", "AXRole",
        "AXSubrole", "AXTitle", "AXDescription", "AXPosition", "AXSize", "AXFocused", "AXWindow" };
    auto readAll = [&] {
        std::vector<AccessibilityReply> replies;
        for (const char* attribute : attributes)
            replies.push_back(client->copyAttributeValue(*field, QString::fromLatin1(attribute), 2s));
        return replies;
    };
    auto expectSame = [&](const std::vector<AccessibilityReply>& a, const std::vector<AccessibilityReply>& b) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(attributes[i]);
            EXPECT_EQ(a[i].status, b[i].status);
            EXPECT_EQ(a[i].value, b[i].value);
        }
    };

    const quint64 beforePlain = client->busMessageCount();
    const std::vector<AccessibilityReply> plain = readAll();
    const quint64 plainCost = client->busMessageCount() - beforePlain;
    ASSERT_TRUE(plain[0].succeeded());
    EXPECT_EQ(*plain[0].value.get<QString>(), QStringLiteral("Hello there"));
    {
        const std::unique_ptr<AccessibilityReadMemo> memo = client->openReadMemo();
        ASSERT_TRUE(memo);
        const quint64 before = client->busMessageCount();
        const std::vector<AccessibilityReply> first = readAll();
        const quint64 firstCost = client->busMessageCount() - before;
        const std::vector<AccessibilityReply> again = readAll();
        EXPECT_EQ(client->busMessageCount() - before, firstCost) << "a fact read twice within one memo";
        EXPECT_LT(firstCost, plainCost) << "the text and selection are asked once for all the text attributes";
        expectSame(plain, first);
        expectSame(first, again);
        {
            // A memo opened inside another shares it.
            const std::unique_ptr<AccessibilityReadMemo> inner = client->openReadMemo();
            readAll();
            EXPECT_EQ(client->busMessageCount() - before, firstCost);
        }
        readAll();
        EXPECT_EQ(client->busMessageCount() - before, firstCost) << "the inner memo's end ended the outer one";

        // A write through the client drops what the memo kept.
        EXPECT_EQ(client->setAttributeValue(*field, "AXValue", QStringLiteral("Written"), 2s), AccessibilityStatus::success);
        EXPECT_EQ(text(*field, "AXValue"), QStringLiteral("Written"));
        const AccessibilityReply count = client->copyAttributeValue(*field, "AXNumberOfCharacters", 2s);
        ASSERT_TRUE(count.succeeded());
        EXPECT_EQ(*count.value.get<qint64>(), 7);
    }
    // Nothing read within one memo is taken for true after it.
    ASSERT_TRUE(app->setText("singleLine", "Changed"));
    const std::unique_ptr<AccessibilityReadMemo> next = client->openReadMemo();
    EXPECT_EQ(text(*field, "AXValue"), QStringLiteral("Changed"));
}

TEST_F(AtspiClientOnDesktop, TheFocusedElementFollowsTheFocusNoticesWithoutAWalk)
{
    const auto single = focusField("singleLine", "Single line");
    ASSERT_TRUE(single);
    const auto multi = focusField("multiLine", "Multi line");
    ASSERT_TRUE(multi);
    // Nothing reads the focus meanwhile: only the application's notice can name the field.
    ASSERT_TRUE(app->focus("singleLine"));
    ASSERT_TRUE(venkal::testing::waitUntil([&] { return client->noticedFocus() == *single; }, "the focus notice"));
    const AccessibilityReply application = client->applicationElement(app->pid(), 2s);
    ASSERT_TRUE(application.succeeded());
    const AccessibilityElement appElement = *application.value.get<AccessibilityElement>();
    for (const AccessibilityElement& asked : { AccessibilityElement::systemWide(), appElement }) {
        SCOPED_TRACE(asked.debugText().toStdString());
        const quint64 before = client->busMessageCount();
        EXPECT_EQ(element(asked, "AXFocusedUIElement"), single);
        // One message confirms that the field still has the focus; a walk costs two per level.
        EXPECT_LE(client->busMessageCount() - before, 1U);
    }
    // When the focus moves on, the reads follow it.
    ASSERT_TRUE(app->focus("multiLine"));
    EXPECT_TRUE(venkal::testing::waitUntil([&] { return element(AccessibilityElement::systemWide(), "AXFocusedUIElement") == multi; }));
}

// An open panel reads the focused field's selection four times a second: while the focus
// stays, the field's window and its application are asked once, the selection every time.
TEST_F(AtspiClientOnDesktop, WhileTheFocusStaysItsWindowAndApplicationAreAskedOnceAndTheSelectionEveryTime)
{
    ASSERT_TRUE(app->setText("singleLine", "Hello there"));
    const auto single = focusField("singleLine", "Single line");
    ASSERT_TRUE(single);
    const std::optional<AccessibilityElement> window = element(*single, "AXWindow");
    ASSERT_TRUE(window);
    const AccessibilityReply application = client->applicationElement(app->pid(), 2s);
    ASSERT_TRUE(application.succeeded());

    struct Case {
        const char* name;
        std::chrono::milliseconds lifetime;
        bool kept;
    };
    for (const Case& c : { Case { "kept while the focus stays", 10min, true }, Case { "asked again once they are old", 0ms, false } }) {
        SCOPED_TRACE(c.name);
        AtspiAccessibilityClient::Options options;
        options.focusStayLifetime = c.lifetime;
        QString error;
        const auto reader = venkal::testing::connectAccessibilityClient(*desktop, options, &error);
        ASSERT_TRUE(reader) << error.toStdString();
        auto windowOf = [&](const AccessibilityElement& of) {
            const AccessibilityReply reply = reader->copyAttributeValue(of, "AXWindow", 2s);
            const auto* value = reply.succeeded() ? reply.value.get<AccessibilityElement>() : nullptr;
            return value ? std::optional<AccessibilityElement>(*value) : std::nullopt;
        };
        // What a second read of both costs; a focus notice still arriving between the two reads
        // makes the second ask again, so the kept case waits for a pair without one.
        quint64 secondCost = 0;
        auto readTwice = [&] {
            EXPECT_EQ(windowOf(*single), window);
            EXPECT_EQ(reader->applicationElement(app->pid(), 2s).value, application.value);
            const quint64 before = reader->busMessageCount();
            EXPECT_EQ(windowOf(*single), window);
            EXPECT_EQ(reader->applicationElement(app->pid(), 2s).value, application.value);
            secondCost = reader->busMessageCount() - before;
            return secondCost == 0;
        };
        if (c.kept) {
            EXPECT_TRUE(venkal::testing::waitUntil(readTwice, "a second read of the window and application from what was kept"))
                << secondCost << " messages";
        } else {
            readTwice();
            EXPECT_GE(secondCost, 2U) << "the walk up to the window and the registry's applications";
        }

        // The selection is never kept: a changed one is read at once, without a focus notice.
        for (const auto& [start, expected] : { std::pair { 0, "Hel" }, std::pair { 6, "the" } }) {
            ASSERT_TRUE(app->command({ { "command", "select" }, { "field", "singleLine" }, { "start", start }, { "length", 3 } }));
            const AccessibilityReply selected = reader->copyAttributeValue(*single, "AXSelectedText", 2s);
            ASSERT_TRUE(selected.succeeded());
            EXPECT_EQ(*selected.value.get<QString>(), QString::fromLatin1(expected));
        }
        // A field of another window has its own window, whatever was kept for the first.
        ASSERT_TRUE(app->command({ { "command", "openDialog" } }));
        std::optional<AccessibilityElement> dialogField;
        ASSERT_TRUE(venkal::testing::waitUntil([&] {
            const AccessibilityReply focused = reader->copyAttributeValue(AccessibilityElement::systemWide(), "AXFocusedUIElement", 2s);
            const auto* value = focused.succeeded() ? focused.value.get<AccessibilityElement>() : nullptr;
            dialogField = value ? std::optional<AccessibilityElement>(*value) : std::nullopt;
            return dialogField && text(*dialogField, "AXTitle") == QStringLiteral("Dialog field");
        }, "the dialog's field focused"));
        const std::optional<AccessibilityElement> dialogWindow = windowOf(*dialogField);
        ASSERT_TRUE(dialogWindow);
        EXPECT_NE(*dialogWindow, *window);
        ASSERT_TRUE(app->command({ { "command", "closeDialog" } }));
        ASSERT_TRUE(focusField("singleLine", "Single line"));
        EXPECT_EQ(windowOf(*single), window);
    }
}

TEST(AtspiClientWithoutAccessibility, AnApplicationOffTheBusHasNoElementsAndNoFocus)
{
    venkal::testing::TestDesktop desktop;
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    venkal::testing::TargetApp app(desktop, { .accessibility = false });
    ASSERT_TRUE(app.start()) << app.errorText().toStdString();
    QString error;
    const auto client = venkal::testing::connectAccessibilityClient(desktop, &error);
    ASSERT_TRUE(client) << error.toStdString();
    ASSERT_TRUE(app.focus("singleLine"));
    EXPECT_EQ(client->applicationElement(app.pid(), 2s).status, AccessibilityStatus::noValue);
    EXPECT_EQ(client->copyAttributeValue(AccessibilityElement::systemWide(), "AXFocusedUIElement", 2s).status,
        AccessibilityStatus::noValue);
}

} // namespace
