#include "tests/support/runner/build_tree.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view_model.h"
#include "voice-workflows/clarification/voice_workflow_presentation_surface.h"
#include "app/localization/venkal_localization_catalog.h"
#include "app/shortcuts/shortcut_owner_names.h"

#include "app/shell/tarvo_palette.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <QDir>
#include <QFile>
#include <QJsonValue>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using ConnectorKind = VoiceWorkflowConnectorKind;

std::optional<QString> named(const char* text) { return VoiceWorkflowAppIconAsset::resourceName(QString::fromUtf8(text)); }

TEST(VoiceWorkflowAppIconAssetTest, ATextGetsTheIconOfTheFirstRowWhoseAliasItContains)
{
    const struct {
        const char* text;
        const char* icon; // null: none
    } cases[] = {
        { "Google Calendar", "google_calendar" },
        { "My Calendar", "apple_calendar" },
        { "Apple Notes", "apple_notes" },
        { "Google Mail", "gmail" },
        { "Obsidian notes", "obsidian" },
        { "日历", "apple_calendar" },
        { "提醒事项", "apple_reminders" },
        { "미리 알림 목록", "apple_reminders" },
        { "GCAL events", "google_calendar" },
        { "FLOWMODE inbox", "flomo" },
        { "Linear Workspace", "linear" },
        { "Remote MCP", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases)
        EXPECT_EQ(named(c.text), c.icon ? std::optional<QString>(QString::fromUtf8(c.icon)) : std::nullopt) << c.text;
}

TEST(VoiceWorkflowAppIconAssetTest, KindsConnectorsAndCandidatesFindTheirIcons)
{
    const std::pair<ConnectorKind, const char*> kinds[] = { { ConnectorKind::flomoMCP, "flomo" }, { ConnectorKind::gmailAPI, "gmail" },
        { ConnectorKind::appleMail, "apple_mail" }, { ConnectorKind::notionAPI, "notion" }, { ConnectorKind::obsidianVault, "obsidian" },
        { ConnectorKind::appleNotes, "apple_notes" }, { ConnectorKind::googleCalendarAPI, "google_calendar" },
        { ConnectorKind::appleCalendar, "apple_calendar" }, { ConnectorKind::appleReminders, "apple_reminders" },
        { ConnectorKind::thingsURLScheme, "things" }, { ConnectorKind::todoistAPI, "todoist" } };
    for (const auto& [kind, icon] : kinds)
        EXPECT_EQ(VoiceWorkflowAppIconAsset::resourceName(kind), QString::fromUtf8(icon)) << icon;
    EXPECT_EQ(VoiceWorkflowAppIconAsset::resourceName(ConnectorKind::remoteMCP), std::nullopt);

    VoiceWorkflowConnectorConfig linear;
    linear.id = QUuid::createUuid();
    linear.kind = ConnectorKind::remoteMCP;
    linear.displayName = QStringLiteral("Linear Workspace");
    VoiceWorkflowConnectorConfig remote = linear;
    remote.id = QUuid::createUuid();
    remote.displayName = QStringLiteral("Remote MCP");
    VoiceWorkflowConnectorConfig notion;
    notion.id = QUuid::createUuid();
    notion.kind = ConnectorKind::notionAPI;
    notion.displayName = QStringLiteral("Slack notes"); // the kind decides, not the name
    EXPECT_EQ(VoiceWorkflowAppIconAsset::resourceName(linear), QStringLiteral("linear"));
    EXPECT_EQ(VoiceWorkflowAppIconAsset::resourceName(remote), std::nullopt);
    EXPECT_EQ(VoiceWorkflowAppIconAsset::resourceName(notion), QStringLiteral("notion"));

    const QList<VoiceWorkflowConnectorConfig> connectors { remote, notion, linear };
    VoiceWorkflowCandidate candidate;
    candidate.serverID = QStringLiteral("  ") + linear.id.toString(QUuid::WithoutBraces) + QStringLiteral("\n");
    candidate.serverName = QStringLiteral("slack");
    EXPECT_EQ(VoiceWorkflowAppIconAsset::resourceName(candidate, connectors), QStringLiteral("linear"))
        << "the connector the candidate names decides before its names";
    QList<VoiceWorkflowConnectorConfig> disabled = connectors;
    disabled.back().isEnabled = false;
    EXPECT_EQ(VoiceWorkflowAppIconAsset::resourceName(candidate, disabled), QStringLiteral("slack"));

    VoiceWorkflowCandidate unmatched;
    unmatched.serverID = QStringLiteral("server-7");
    unmatched.serverName = QStringLiteral("Work");
    unmatched.toolName = QStringLiteral("todoist.create_task");
    EXPECT_EQ(VoiceWorkflowAppIconAsset::resourceName(unmatched, connectors), QStringLiteral("todoist"));
    unmatched.toolName = QStringLiteral("create_task");
    EXPECT_EQ(VoiceWorkflowAppIconAsset::resourceName(unmatched, connectors), std::nullopt);
}

// The shipped pictures, reached as a developer's asset folder.
QString shippedResources()
{
    return QDir(venkal::testing::checkoutPath(QStringLiteral(VENKAL_VOICE_WORKFLOW_FIXTURES "/../../../resources"))).canonicalPath();
}

class VoiceWorkflowAppIconImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(assets.isValid() && desktop.isValid());
        // Only this test's folders name handlers and applications.
        qputenv("XDG_CONFIG_DIRS", (desktop.path() + QStringLiteral("/etc")).toUtf8());
        qputenv("XDG_DATA_DIRS", (desktop.path() + QStringLiteral("/share")).toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", "Example:GNOME");
        config = qEnvironmentVariable("XDG_CONFIG_HOME");
        data = qEnvironmentVariable("XDG_DATA_HOME");
        ASSERT_FALSE(config.isEmpty() || data.isEmpty());
        QDir(data).mkpath(QStringLiteral("applications"));
        QDir(config).mkpath(QStringLiteral("."));
    }

    void write(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir assets;
    QTemporaryDir desktop;
    QString config;
    QString data;
};

TEST_F(VoiceWorkflowAppIconImageTest, EveryDrawnIconShipsAndLoadsAtTheAskedSize)
{
    qputenv("VENKAL_DEV_ASSET_DIR", shippedResources().toUtf8());
    for (const QString& name : VoiceWorkflowAppIconAsset::resourceNames()) {
        if (name == QLatin1String(VoiceWorkflowAppIconAsset::mailIconName))
            continue;
        const std::optional<QImage> image = VoiceWorkflowAppIconAsset::image(name);
        ASSERT_TRUE(image && !image->isNull()) << name.toStdString();
        const std::optional<QImage> small = VoiceWorkflowAppIconAsset::image(name, 20);
        ASSERT_TRUE(small);
        EXPECT_EQ(small->size(), QSize(20, 20));
    }
    EXPECT_FALSE(VoiceWorkflowAppIconAsset::image(QStringLiteral("unknown_app")));
    EXPECT_FALSE(VoiceWorkflowAppIconAsset::image(QStringLiteral("../AppIcon/venkal_16")));
}

TEST_F(VoiceWorkflowAppIconImageTest, AFileThatIsNoImageGivesNone)
{
    QDir(assets.path()).mkpath(QStringLiteral("VoiceWorkflowAppIcons"));
    write(assets.path() + QStringLiteral("/VoiceWorkflowAppIcons/broken.png"), "not a picture");
    qputenv("VENKAL_DEV_ASSET_DIR", assets.path().toUtf8());
    EXPECT_FALSE(VoiceWorkflowAppIconAsset::image(QStringLiteral("broken")));
}

TEST_F(VoiceWorkflowAppIconImageTest, TheMailIconIsTheDesktopMailtoHandlersOrNone)
{
    // A mail picture among the resources is never used for it.
    QDir(assets.path()).mkpath(QStringLiteral("VoiceWorkflowAppIcons"));
    QImage stray(8, 8, QImage::Format_ARGB32);
    stray.fill(Qt::blue);
    ASSERT_TRUE(stray.save(assets.path() + QStringLiteral("/VoiceWorkflowAppIcons/apple_mail.png")));
    qputenv("VENKAL_DEV_ASSET_DIR", assets.path().toUtf8());
    EXPECT_EQ(VoiceWorkflowAppIconAsset::mailtoHandlerDesktopID(), QString());
    EXPECT_FALSE(VoiceWorkflowAppIconAsset::image(QStringLiteral("apple_mail")));

    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QString art = data + QStringLiteral("/mail.png");
    ASSERT_TRUE(picture.save(art));
    write(data + QStringLiteral("/applications/org.example.Mail.desktop"),
        "[Desktop Entry]\nType=Application\nName=Mail\nIcon=" + art.toUtf8() + "\n");
    write(data + QStringLiteral("/applications/org.example.Other.desktop"),
        "[Desktop Entry]\nType=Application\nName=Other\nIcon=" + art.toUtf8() + "\n");
    // Uninstalled and path-like handlers are passed over; the desktop's own list comes first.
    write(config + QStringLiteral("/mimeapps.list"),
        "[Default Applications]\nx-scheme-handler/mailto=org.example.Other.desktop\n");
    write(config + QStringLiteral("/gnome-mimeapps.list"),
        "[Added Associations]\nx-scheme-handler/mailto=org.example.Other.desktop\n\n[Default Applications]\n"
        "text/plain=org.example.Other.desktop\nx-scheme-handler/mailto=org.example.Gone.desktop;"
        "../applications/org.example.Other.desktop;org.example.Mail.desktop;\n");
    EXPECT_EQ(VoiceWorkflowAppIconAsset::mailtoHandlerDesktopID(), QStringLiteral("org.example.Mail.desktop"));
    const std::optional<QImage> mail = VoiceWorkflowAppIconAsset::image(QStringLiteral("apple_mail"), 24);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->size(), QSize(24, 24));
    EXPECT_EQ(QColor(mail->pixel(12, 12)), QColor(Qt::red));
}

TEST(VoiceWorkflowPresentationSurfaceTest, RawValuesNamesAndDefaultTitles)
{
    EXPECT_EQ(fromRawValue<VoiceWorkflowPresentationSurface>(u"quick_command"),
        VoiceWorkflowPresentationSurface::textQuickCommand);
    EXPECT_EQ(fromRawValue<VoiceWorkflowPresentationSurface>(u"quick-command"), std::nullopt);
    EXPECT_EQ(rawValue(VoiceWorkflowPresentationSurface::voiceCommand), QStringLiteral("voice_quick_command"));
    EXPECT_TRUE(decodeVoiceWorkflowPresentationSurface(QJsonValue(QStringLiteral("content_actions")), QStringLiteral("s")));
    EXPECT_FALSE(decodeVoiceWorkflowPresentationSurface(QJsonValue(QStringLiteral("content-actions")), QStringLiteral("s")));
    EXPECT_FALSE(decodeVoiceWorkflowPresentationSurface(QJsonValue(3), QStringLiteral("s")));

    using namespace VoiceWorkflowPresentationAssets;
    using S = VoiceWorkflowPresentationSurface;
    EXPECT_EQ(displayName(S::voiceCommand, InterfaceLanguage::english), QStringLiteral("Vozudi Ridi"));
    EXPECT_EQ(displayName(S::textQuickCommand, InterfaceLanguage::chinese), QStringLiteral("快捷指令"));
    EXPECT_EQ(displayName(S::contentActions, InterfaceLanguage::english), QStringLiteral("Smart Actions"));
    EXPECT_EQ(defaultArtifactTitle(S::voiceCommand, InterfaceLanguage::english), QStringLiteral("Venkal Vozudi Ridi"));
    EXPECT_EQ(defaultArtifactTitle(S::textQuickCommand, InterfaceLanguage::english), QStringLiteral("Venkal Daved Irodedo"));
    EXPECT_EQ(defaultArtifactTitle(S::contentActions, InterfaceLanguage::english), QStringLiteral("Venkal Zuviz Arazer"));
    EXPECT_EQ(defaultArtifactTitle(S::contentActions, InterfaceLanguage::chinese), QStringLiteral("Venkal 智能操作"));
    EXPECT_EQ(defaultArtifactTitle(S::contentActions, InterfaceLanguage::german),
        QStringLiteral("Venkal ") + displayName(S::contentActions, InterfaceLanguage::german));
}

// One feature under one name per language: the name the tray, Home and the shortcut recorder
// give Smart Actions is the one a voice-workflow question is headed with, the catalog's own
// row for it, and the name inside every catalog text that speaks of it (or the English term
// itself, which the first run keeps untranslated).
TEST(VoiceWorkflowPresentationSurfaceTest, SmartActionsHaveOneNamePerLanguageEverywhere)
{
    const VenkalLocalizationCatalog& catalog = VenkalLocalizationCatalog::shared();
    const QString english = QStringLiteral("Smart Actions");
    ASSERT_TRUE(catalog.exactTexts().contains(english));
    int speaking = 0;
    for (int code = 0; code < int(RawValueTable<InterfaceLanguage>::names.size()); ++code) {
        const auto language = InterfaceLanguage(code);
        const QString name = shortcut_owner_names::smartActions(language);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(VoiceWorkflowPresentationAssets::displayName(VoiceWorkflowPresentationSurface::contentActions, language), name);
        if (const std::optional<QString> row = catalog.exactTexts().value(english).text(language)) {
            EXPECT_EQ(*row, name);
        }
        for (auto entry = catalog.exactTexts().cbegin(); entry != catalog.exactTexts().cend(); ++entry) {
            if (!entry.key().contains(english) || entry.key() == english)
                continue;
            const std::optional<QString> text = entry.value().text(language);
            if (!text || *text == entry.key())
                continue;
            ++speaking;
            // The first run keeps the product term as written, in every language; inside a
            // sentence the name may begin in lower case ("acciones IA oficiales").
            EXPECT_TRUE(text->contains(name, Qt::CaseInsensitive) || text->contains(english))
                << entry.key().toStdString() << ": " << text->toStdString();
        }
    }
    EXPECT_GE(speaking, 6 * 4) << "the catalog's texts that speak of the feature, in six languages";
}

TEST(VoiceWorkflowAppIconViewTest, ThePlaceholderShowsTheFirstCharacterAsItIs)
{
    const struct {
        const char* fallback;
        const char* letter;
    } cases[] = { { "", "A" }, { "notion", "n" }, { "Éclair", "É" }, { "😀 Chat", "😀" }, { "e\u0301cole", "e\u0301" } };
    for (const auto& c : cases) {
        VoiceWorkflowAppIconViewModel model(std::nullopt, QString::fromUtf8(c.fallback), 6, 12);
        EXPECT_FALSE(model.icon());
        EXPECT_EQ(model.placeholderLetter(), QString::fromUtf8(c.letter)) << c.fallback;
    }
}

TEST(VoiceWorkflowAppIconViewTest, DrawsTheIconOrThePlaceholderInARoundedSquare)
{
    qputenv("VENKAL_DEV_ASSET_DIR", shippedResources().toUtf8());
    VoiceWorkflowAppIconViewModel iconModel(QStringLiteral("notion"), QStringLiteral("Notion"), 8, 14);
    VoiceWorkflowAppIconViewModel missing(QStringLiteral("unknown_app"), QStringLiteral("Work"), 8, 14);
    ASSERT_TRUE(iconModel.icon());
    EXPECT_FALSE(missing.icon());

    const auto render = [](VoiceWorkflowAppIconViewModel& model) {
        VoiceWorkflowAppIconView view(model);
        view.resize(40, 40);
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image);
        return image;
    };
    const QImage withIcon = render(iconModel);
    const QImage placeholder = render(missing);
    // Outside the rounded corner nothing is drawn.
    EXPECT_EQ(qAlpha(withIcon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(placeholder.pixel(0, 0)), 0);
    // Inside, near the edge: the icon's own colour, or the palette's strong neutral fill.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12
            && std::abs(a.blue() - b.blue()) <= 12 && std::abs(a.alpha() - b.alpha()) <= 12;
    };
    const QColor iconEdge = iconModel.icon()->scaled(40, 40).pixelColor(3, 20);
    EXPECT_TRUE(near(withIcon.pixelColor(3, 20), iconEdge));
    EXPECT_TRUE(near(placeholder.pixelColor(3, 20), TarvoPalette::shared().current().neutralStrongFill));
    EXPECT_FALSE(near(placeholder.pixelColor(3, 20), withIcon.pixelColor(3, 20))) << "the two must be told apart";
}

} // namespace
} // namespace venkal
