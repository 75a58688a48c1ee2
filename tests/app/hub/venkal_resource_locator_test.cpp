#include "app/hub/venkal_resource_locator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// A fake installation inside a temporary folder: the program at
// <root>/tree/a/b/c/bin/Venkal, so the installed resource folder is <root>/tree/a/b/c/share/venkal
// and the executable's ancestors reach up to <root>/tree.
class ResourceLocatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_exeDir = m_root.path() + QStringLiteral("/tree/a/b/c/bin");
        ASSERT_TRUE(QDir().mkpath(m_exeDir));
        VenkalResourceLocator::setExecutablePathForTesting(m_exeDir + QStringLiteral("/Venkal"));
        qunsetenv("VENKAL_DEV_ASSET_DIR");
    }

    void TearDown() override
    {
        VenkalResourceLocator::setExecutablePathForTesting(std::nullopt);
        qunsetenv("VENKAL_DEV_ASSET_DIR");
    }

    QString path(const QString& relative) const { return QDir::cleanPath(m_exeDir + QLatin1Char('/') + relative); }
    QString installedResources() const { return path(QStringLiteral("../share/venkal")); }

    static void touch(const QString& file)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    static void mkdir(const QString& folder) { ASSERT_TRUE(QDir().mkpath(folder)); }

    static QString found(const std::optional<QUrl>& url) { return url ? url->toLocalFile() : QStringLiteral("<none>"); }

    QTemporaryDir m_root;
    QString m_exeDir;
};

TEST_F(ResourceLocatorTest, SearchesApplicationFolderThenFirstBundleThenDevelopmentFolder)
{
    const QString main = installedResources();
    const QString mainBundle = main + QStringLiteral("/Venkal_Venkal.bundle");
    const QString besideExe = m_exeDir + QStringLiteral("/Venkal_Venkal.bundle");
    const QString dev = m_root.path() + QStringLiteral("/checkout/assets");

    touch(main + QStringLiteral("/BrandMarks/logo.png"));
    touch(mainBundle + QStringLiteral("/BrandMarks/logo.png"));
    touch(mainBundle + QStringLiteral("/OfficialAgentCatalog.json"));
    touch(besideExe + QStringLiteral("/Fonts/Figtree.ttf"));
    touch(dev + QStringLiteral("/BrandMarks/logo.png"));
    touch(dev + QStringLiteral("/OfficialAgentCatalog.json"));
    touch(dev + QStringLiteral("/ProfileAvatars/fox.png"));
    qputenv("VENKAL_DEV_ASSET_DIR", dev.toUtf8());

    EXPECT_EQ(found(VenkalResourceLocator::url(QStringLiteral("BrandMarks/logo"), QStringLiteral("png"))),
        main + QStringLiteral("/BrandMarks/logo.png"));
    EXPECT_EQ(found(VenkalResourceLocator::url(QStringLiteral("OfficialAgentCatalog"), QStringLiteral("json"))),
        mainBundle + QStringLiteral("/OfficialAgentCatalog.json"));
    EXPECT_EQ(found(VenkalResourceLocator::url(QStringLiteral("ProfileAvatars/fox"), QStringLiteral("png"))),
        dev + QStringLiteral("/ProfileAvatars/fox.png"));
    // The bundle in the application folder decides: the second bundle beside the program is
    // never consulted, even for what the first one lacks.
    EXPECT_EQ(VenkalResourceLocator::url(QStringLiteral("Fonts/Figtree"), QStringLiteral("ttf")), std::nullopt);
    EXPECT_EQ(VenkalResourceLocator::directoryURL(QStringLiteral("Fonts")), std::nullopt);
    EXPECT_EQ(VenkalResourceLocator::url(QStringLiteral("Missing"), QStringLiteral("png")), std::nullopt);
}

TEST_F(ResourceLocatorTest, BundleIsFoundThroughTheExecutablesFiveNearestFolders)
{
    struct Case {
        const char* bundleParent; // relative to the executable's folder
        bool found;
    };
    const Case cases[] = {
        { ".", true }, { "../..", true }, { "../../../..", true },
        { "../../../../..", false }, // sixth folder up: out of reach
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundleParent);
        const QString bundle = path(QString::fromLatin1(c.bundleParent) + QStringLiteral("/Venkal_Venkal.bundle"));
        touch(bundle + QStringLiteral("/DesignAssets/wallpaper.jpg"));
        EXPECT_EQ(found(VenkalResourceLocator::url(QStringLiteral("DesignAssets/wallpaper"), QStringLiteral("jpg"))),
            c.found ? bundle + QStringLiteral("/DesignAssets/wallpaper.jpg") : QStringLiteral("<none>"));
        EXPECT_EQ(VenkalResourceLocator::directoryURL(QStringLiteral("DesignAssets")).has_value(), c.found);
        ASSERT_TRUE(QDir(bundle).removeRecursively());
    }
}

TEST_F(ResourceLocatorTest, ApplicationFolderIsTheInstalledOneElseTheOneBesideTheProgram)
{
    const QString beside = m_exeDir + QStringLiteral("/resources");
    touch(beside + QStringLiteral("/OfficialAgentCatalog.json"));
    EXPECT_EQ(found(VenkalResourceLocator::url(QStringLiteral("OfficialAgentCatalog"), QStringLiteral("json"))),
        beside + QStringLiteral("/OfficialAgentCatalog.json"));

    // Once an installed folder exists it is the application's folder, even without the file.
    mkdir(installedResources());
    EXPECT_EQ(VenkalResourceLocator::url(QStringLiteral("OfficialAgentCatalog"), QStringLiteral("json")), std::nullopt);
}

TEST_F(ResourceLocatorTest, DevelopmentFolderFromTheEnvironment)
{
    const QString dev = m_root.path() + QStringLiteral("/dev assets");
    touch(dev + QStringLiteral("/VoiceWorkflowAppIcons/notion.png"));
    mkdir(dev + QStringLiteral("/Fonts"));
    const auto icon = [] {
        return VenkalResourceLocator::url(QStringLiteral("VoiceWorkflowAppIcons/notion"), QStringLiteral("png"));
    };

    struct Case {
        QByteArray value;
        bool found;
    };
    const Case cases[] = {
        { " \t" + dev.toUtf8() + "\n", true }, // trimmed at both ends, inner blank kept
        { "   \n", false }, // blanks only: no folder (not the working directory)
        { "", false }, { (m_root.path() + QStringLiteral("/nowhere")).toUtf8(), false },
        { dev.toUtf8() + "\xff", false }, // not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        qputenv("VENKAL_DEV_ASSET_DIR", c.value);
        EXPECT_EQ(icon().has_value(), c.found);
        EXPECT_EQ(VenkalResourceLocator::directoryURL(QStringLiteral("Fonts")).has_value(), c.found);
    }
    qunsetenv("VENKAL_DEV_ASSET_DIR");
    EXPECT_EQ(icon(), std::nullopt);
}

TEST_F(ResourceLocatorTest, FilesAndFoldersAreToldApartPerOperation)
{
    const QString bundle = m_exeDir + QStringLiteral("/Venkal_Venkal.bundle");
    touch(bundle + QStringLiteral("/Fonts")); // a file, not a folder
    mkdir(bundle + QStringLiteral("/VoiceLab.pack"));

    EXPECT_EQ(VenkalResourceLocator::directoryURL(QStringLiteral("Fonts")), std::nullopt);
    // A file of that name is still a resource for url() with no extension.
    EXPECT_EQ(found(VenkalResourceLocator::url(QStringLiteral("Fonts"), QString())), bundle + QStringLiteral("/Fonts"));
    // An extension that names a folder: url() returns the folder.
    EXPECT_EQ(found(VenkalResourceLocator::url(QStringLiteral("VoiceLab"), QStringLiteral("pack"))),
        bundle + QStringLiteral("/VoiceLab.pack"));
}

TEST_F(ResourceLocatorTest, EveryLookupLooksAtTheDiskAgain)
{
    const QString dev = m_root.path() + QStringLiteral("/dev");
    qputenv("VENKAL_DEV_ASSET_DIR", dev.toUtf8());
    EXPECT_EQ(VenkalResourceLocator::url(QStringLiteral("BrandMarks/mark"), QStringLiteral("svg")), std::nullopt);

    touch(dev + QStringLiteral("/BrandMarks/mark.svg"));
    EXPECT_EQ(found(VenkalResourceLocator::url(QStringLiteral("BrandMarks/mark"), QStringLiteral("svg"))),
        dev + QStringLiteral("/BrandMarks/mark.svg"));

    // A bundle that appears later fills in ahead of the development folder.
    const QString bundle = m_exeDir + QStringLiteral("/Venkal_Venkal.bundle");
    touch(bundle + QStringLiteral("/BrandMarks/mark.svg"));
    EXPECT_EQ(found(VenkalResourceLocator::url(QStringLiteral("BrandMarks/mark"), QStringLiteral("svg"))),
        bundle + QStringLiteral("/BrandMarks/mark.svg"));
}

TEST_F(ResourceLocatorTest, NamesCannotClimbOutOfTheResourceFolders)
{
    const QString bundle = m_exeDir + QStringLiteral("/Venkal_Venkal.bundle");
    mkdir(bundle + QStringLiteral("/VoiceWorkflowAppIcons"));
    touch(m_exeDir + QStringLiteral("/secret.txt"));
    mkdir(m_exeDir + QStringLiteral("/private"));

    EXPECT_EQ(VenkalResourceLocator::url(QStringLiteral("VoiceWorkflowAppIcons/../../secret"), QStringLiteral("txt")),
        std::nullopt);
    EXPECT_EQ(VenkalResourceLocator::url(QStringLiteral("../secret"), QStringLiteral("txt")), std::nullopt);
    EXPECT_EQ(VenkalResourceLocator::directoryURL(QStringLiteral("../private")), std::nullopt);
    // An absolute-looking name stays inside the folder it is looked up in.
    touch(bundle + QStringLiteral("/etc/hosts"));
    EXPECT_EQ(found(VenkalResourceLocator::url(QStringLiteral("/etc/hosts"), QString())),
        bundle + QStringLiteral("/etc/hosts"));
}

// Made once per process: this is the only test here that asks for it.
TEST_F(ResourceLocatorTest, ModuleIsTheBundleBesideTheProgramAndStaysPut)
{
    const QString bundle = m_exeDir + QStringLiteral("/Venkal_Venkal.bundle");
    mkdir(bundle + QStringLiteral("/VoiceLab"));
    EXPECT_EQ(VenkalResourceLocator::module(), std::optional<QString>(bundle));

    ASSERT_TRUE(QDir(bundle).removeRecursively());
    EXPECT_EQ(VenkalResourceLocator::module(), std::optional<QString>(bundle));
}

} // namespace
} // namespace venkal
