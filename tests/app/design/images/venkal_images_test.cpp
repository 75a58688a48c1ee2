#include "app/design/images/venkal_app_icon.h"
#include "app/design/images/venkal_profile_avatar_asset.h"
#include "app/design/images/venkal_profile_avatar_model.h"
#include "app/design/images/venkal_profile_avatar_style.h"
#include "app/design/images/venkal_profile_avatar_widget.h"
#include "app/design/images/venkal_sign_in_mark.h"
#include "app/design/images/venkal_sign_in_mark_widget.h"
#include "app/design/images/venkal_system_app_icon.h"
#include "app/design/venkal_brand_icon_asset.h"
#include "app/localization/interface_language.h"
#include "app/shell/chrome/tarvo_design_icon_asset.h"
#include "app/shell/tarvo_palette.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include <link.h>

namespace venkal {
namespace {

// A resource folder of the test's own, reached through the development asset folder.
class ImageAssetsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_assets.isValid());
        qputenv("VENKAL_DEV_ASSET_DIR", m_assets.path().toUtf8());
    }
    void TearDown() override { TarvoPalette::shared().apply(TarvoAppearanceMode::dark); }

    // A solid picture of the given size and colour at assets/<relative>.
    void writePicture(const QString& relative, QSize size, QColor colour)
    {
        QDir(m_assets.path()).mkpath(QFileInfo(relative).path());
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(m_assets.filePath(relative)));
    }
    void writeSvg(const QString& relative, QColor colour)
    {
        QDir(m_assets.path()).mkpath(QFileInfo(relative).path());
        QFile file(m_assets.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                                  "<rect width=\"16\" height=\"16\" fill=\"%1\"/></svg>")
                       .arg(colour.name())
                       .toUtf8());
    }
    QString path(const QString& relative) const { return m_assets.filePath(relative); }

    QTemporaryDir m_assets;
};

// The image plugins (an installed format's own library) loaded into this process, by file name.
std::string loadedImagePlugins()
{
    QStringList names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const QString name = QFile::decodeName(info->dlpi_name);
            if (name.contains(QLatin1String("/imageformats/")))
                static_cast<QStringList*>(found)->append(QFileInfo(name).fileName());
            return 0;
        },
        &names);
    names.sort();
    return names.join(QLatin1Char(' ')).toStdString();
}

// The bundle's pictures are read in the format their names give. A start reads several of them
// (the window icon, the sidebar's icons and avatar, the brand marks, the tray's mark): none may
// load an image plugin but the SVG one (the avatars are drawings), where Qt's reader first loads
// every installed plugin (GIF, ICO, JPEG and the libraries they link) to ask each about the
// format. The PNG files are written as bytes: Qt's image writer loads every plugin as well.
TEST_F(ImageAssetsFixture, TheBundlesPicturesLoadNoImagePluginButTheDrawingsOneOwnProcess)
{
    ASSERT_EQ(loadedImagePlugins(), "") << "an image plugin is in the process already: the test cannot tell";
    static constexpr char redSquare[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04"
                                        "\x00\x00\x00\x04\x08\x06\x00\x00\x00\xa9\xf1\x9e\x7e\x00\x00\x00\x12\x49\x44\x41"
                                        "\x54\x78\xda\x63\xf8\xcf\xc0\xf0\x1f\x19\x33\x90\x2e\x00\x00\x3c\x40\x1f\xe1\x1a"
                                        "\xf3\xa5\x48\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    const QByteArray png(redSquare, sizeof redSquare - 1);
    for (const QString& relative : { QStringLiteral("BrandMarks/VenkalMenuBarIcon.png"), QStringLiteral("BrandMarks/google_logo.png"),
             QStringLiteral("DesignAssets/TestGlyph.png"), VenkalAppIcon::resourceName(16) + QStringLiteral(".png") }) {
        QDir(path(QString())).mkpath(QFileInfo(relative).path());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(png), png.size());
    }
    writeSvg(QStringLiteral("ProfileAvatars/test_avatar.svg"), Qt::red);

    struct Case {
        const char* picture;
        std::function<QImage()> read;
        std::string pluginsAfter;
    };
    const std::string none;
    const std::string drawings = "libqsvg.so";
    const Case cases[] = {
        { "brand mark", [] { return VenkalBrandIconAsset::image({ QStringLiteral("VenkalMenuBarIcon") }, 16, false).value_or(VenkalBrandImage {}).picture; }, none },
        { "tray's mark", [] { return VenkalBrandIconAsset::rasterImage({ QStringLiteral("VenkalMenuBarIcon") }, 16, 1.0); }, none },
        { "sidebar icon", [] { return TarvoDesignIconAsset::templateImage(QStringLiteral("TestGlyph"), 8).value_or(QImage()); }, none },
        { "sign-in mark", [] { return VenkalSignInMarks::image(VenkalSignInMark::google); }, none },
        { "window icon", [] { return VenkalAppIcon::icon(QStringLiteral("venkal-test-no-such-theme-icon")).pixmap(QSize(16, 16)).toImage(); }, none },
        { "avatar", [] { return VenkalProfileAvatarAsset::image(QStringLiteral("test_avatar")); }, drawings },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        const QImage picture = c.read();
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::red));
        EXPECT_EQ(loadedImagePlugins(), c.pluginsAfter);
    }

    // What the check sees: a reader left to find its format loads the other installed plugins.
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats"));
    if (plugins.entryList({ QStringLiteral("*.so") }, QDir::Files).size() > 1) {
        EXPECT_FALSE(QImageReader(path(QStringLiteral("BrandMarks/google_logo.png"))).read().isNull());
        EXPECT_NE(loadedImagePlugins(), drawings);
    }
}

// The window icon reads its pictures from the resources when asked: each size from its own
// file, scaled down from the next larger one between them, never scaled up past the largest.
TEST_F(ImageAssetsFixture, WindowIconPicturesComeFromTheirOwnFiles)
{
    const std::pair<int, QColor> pictures[] = {
        { 16, Qt::red }, { 48, Qt::green }, { 256, Qt::blue }, { 512, Qt::yellow } };
    for (const auto& [side, colour] : pictures)
        writePicture(VenkalAppIcon::resourceName(side) + QStringLiteral(".png"), QSize(side, side), colour);

    const QIcon icon = VenkalAppIcon::icon(QStringLiteral("venkal-test-no-such-theme-icon"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), (QList<QSize> { QSize(16, 16), QSize(48, 48), QSize(256, 256) }));

    struct Case {
        int asked;
        int side;
        QColor colour;
    };
    const Case cases[] = {
        { 16, 16, Qt::red },
        { 12, 12, Qt::red },    // scaled down from 16
        { 17, 17, Qt::green },  // from the next larger picture, not up from 16
        { 48, 48, Qt::green },
        { 128, 128, Qt::blue },
        { 1024, 256, Qt::blue }, // the largest a window carries, not scaled up, not the 512 one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        const QImage picture = icon.pixmap(QSize(c.asked, c.asked)).toImage();
        EXPECT_EQ(picture.size(), QSize(c.side, c.side));
        EXPECT_EQ(picture.pixelColor(c.side / 2, c.side / 2), c.colour);
        EXPECT_EQ(icon.actualSize(QSize(c.asked, c.asked)), QSize(c.side, c.side));
    }
    // A copy (every window keeps one) reads the same files.
    const QIcon copy = icon;
    EXPECT_EQ(copy.pixmap(QSize(20, 20)).toImage().pixelColor(10, 10), QColor(Qt::green));
}

// A window being made asks for each size twice in a row: the second ask reads no file, and once
// the event loop has turned nothing of it is held (the file gone, the size has no picture).
TEST_F(ImageAssetsFixture, AWindowIconPictureIsReadOnceAsAWindowIsMadeAndNotHeldAfter)
{
    writePicture(VenkalAppIcon::resourceName(16) + QStringLiteral(".png"), QSize(16, 16), Qt::red);
    writePicture(VenkalAppIcon::resourceName(48) + QStringLiteral(".png"), QSize(48, 48), Qt::green);
    const QIcon icon = VenkalAppIcon::icon(QStringLiteral("venkal-test-no-such-theme-icon"));
    ASSERT_EQ(icon.pixmap(QSize(16, 16)).toImage().pixelColor(8, 8), QColor(Qt::red));
    ASSERT_TRUE(QFile::remove(path(VenkalAppIcon::resourceName(16) + QStringLiteral(".png"))));

    EXPECT_EQ(icon.pixmap(QSize(16, 16)).toImage().pixelColor(8, 8), QColor(Qt::red));
    // Another size, and a disabled look of the held one, are read as asked.
    EXPECT_EQ(icon.pixmap(QSize(48, 48)).toImage().pixelColor(24, 24), QColor(Qt::green));
    EXPECT_TRUE(icon.pixmap(QSize(16, 16), QIcon::Disabled).isNull());

    QCoreApplication::processEvents();
    EXPECT_TRUE(icon.pixmap(QSize(16, 16)).isNull());
}

TEST_F(ImageAssetsFixture, WindowIconWithoutPicturesIsNull)
{
    EXPECT_TRUE(VenkalAppIcon::icon(QStringLiteral("venkal-test-no-such-theme-icon")).isNull());
}

// The themes hold the program's icon only for a copy installed with its desktop entry: the theme's
// icon is taken where the entry is installed, and the themes are not searched where it is not.
TEST_F(ImageAssetsFixture, TheThemesIconIsTakenOnlyWhereTheDesktopEntryIsInstalled)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString id = QStringLiteral("com.example.venkal-test-themed");
    ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("icons/hicolor/48x48/apps")));
    {
        QFile index(data.filePath(QStringLiteral("icons/hicolor/index.theme")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    }
    QImage picture(48, 48, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(data.filePath(QStringLiteral("icons/hicolor/48x48/apps/") + id + QStringLiteral(".png"))));

    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qputenv("XDG_DATA_DIRS", data.filePath(QStringLiteral("none")).toUtf8());
    QIcon::setThemeSearchPaths({ data.filePath(QStringLiteral("icons")) });
    QIcon::setThemeName(QStringLiteral("hicolor"));

    const struct {
        const char* installed;
        bool entry;
    } cases[] = { { "no desktop entry", false }, { "the desktop entry installed", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installed);
        if (c.entry) {
            ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("applications")));
            QFile entry(data.filePath(QStringLiteral("applications/") + id + QStringLiteral(".desktop")));
            ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
            entry.write("[Desktop Entry]\nType=Application\nName=Test\nExec=true\n");
        }
        const std::optional<QIcon> themed = VenkalAppIcon::themed(id);
        EXPECT_EQ(themed.has_value(), c.entry);
        if (themed) {
            EXPECT_EQ(themed->pixmap(QSize(48, 48)).toImage().pixelColor(24, 24), QColor(Qt::green));
        }
    }

    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
    for (const auto& [name, value] : { std::pair { "XDG_DATA_HOME", dataHome }, std::pair { "XDG_DATA_DIRS", dataDirs } }) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}

TEST(VenkalProfileAvatarStyle, RawValuesPicturesAndNames)
{
    const struct {
        VenkalProfileAvatarStyle style;
        const char* raw;
        const char* picture;
        const char* english;
        const char* korean;
    } rows[] = {
        {VenkalProfileAvatarStyle::monogram, "monogram", "avatar_pixel_fox", "Fox", "여우"},
        {VenkalProfileAvatarStyle::person, "person", "avatar_pixel_cat", "Black Cat", "검은 고양이"},
        {VenkalProfileAvatarStyle::professional, "professional", "avatar_pixel_frog", "Frog", "개구리"},
        {VenkalProfileAvatarStyle::creator, "creator", "avatar_pixel_moon_rabbit", "Moon Rabbit", "달토끼"},
        {VenkalProfileAvatarStyle::writer, "writer", "avatar_pixel_alien", "Alien", "외계인"},
        {VenkalProfileAvatarStyle::explorer, "explorer", "avatar_pixel_robot", "Robot", "로봇"},
        {VenkalProfileAvatarStyle::blackcat, "ufo", "avatar_pixel_blackcat", "Black Cat", "검은 고양이"},
        {VenkalProfileAvatarStyle::starBlob, "starBlob", "avatar_pixel_star_blob", "Star Blob", "별 젤리"},
    };
    ASSERT_EQ(std::size(rows), VenkalProfileAvatarStyles::allCases.size());
    for (size_t index = 0; index < std::size(rows); ++index) {
        const auto& row = rows[index];
        EXPECT_EQ(VenkalProfileAvatarStyles::allCases[index], row.style) << row.raw;
        EXPECT_EQ(VenkalProfileAvatarStyles::rawValue(row.style), QLatin1String(row.raw));
        EXPECT_EQ(VenkalProfileAvatarStyles::fromRawValue(QLatin1String(row.raw)), row.style);
        EXPECT_EQ(VenkalProfileAvatarStyles::pictureName(row.style), QLatin1String(row.picture));
        EXPECT_EQ(VenkalProfileAvatarStyles::title(row.style, InterfaceLanguage::english), QString::fromUtf8(row.english));
        EXPECT_EQ(VenkalProfileAvatarStyles::title(row.style, InterfaceLanguage::korean), QString::fromUtf8(row.korean));
    }
    for (const char* refused : {"blackcat", "Monogram", "", " person", "starblob"})
        EXPECT_FALSE(VenkalProfileAvatarStyles::fromRawValue(QString::fromLatin1(refused)).has_value()) << refused;
    // Every language column is its own: a shifted column shows up here.
    EXPECT_EQ(VenkalProfileAvatarStyles::title(VenkalProfileAvatarStyle::starBlob, InterfaceLanguage::spanish),
              QStringLiteral("Estrellita"));
    EXPECT_EQ(VenkalProfileAvatarStyles::title(VenkalProfileAvatarStyle::starBlob, InterfaceLanguage::german),
              QStringLiteral("Sternchen"));
    EXPECT_EQ(VenkalProfileAvatarStyles::title(VenkalProfileAvatarStyle::starBlob, InterfaceLanguage::french),
              QStringLiteral("Étoile"));
    EXPECT_EQ(VenkalProfileAvatarStyles::title(VenkalProfileAvatarStyle::writer, InterfaceLanguage::portuguese),
              QStringLiteral("Alienígena"));
    EXPECT_EQ(VenkalProfileAvatarStyles::title(VenkalProfileAvatarStyle::monogram, InterfaceLanguage::chinese),
              QStringLiteral("橘狐"));
    EXPECT_EQ(VenkalProfileAvatarStyles::title(VenkalProfileAvatarStyle::creator, InterfaceLanguage::japanese),
              QStringLiteral("月うさぎ"));
}

TEST(VenkalProfileAvatarModel, InitialOfTheDisplayName)
{
    const struct {
        const char* name;
        const char* initial;
    } cases[] = {
        {"", "A"},
        {"   \n\t ", "A"},
        {"  émile", "É"},
        {"\nbob smith", "B"},
        {"张三", "张"},
        // A combining accent stays with its letter.
        {"e\u0301lodie", "E\u0301"},
        {"1st", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VenkalProfileAvatarModel::initial(QString::fromUtf8(c.name)), QString::fromUtf8(c.initial)) << c.name;
    EXPECT_DOUBLE_EQ((VenkalProfileAvatarModel {VenkalProfileAvatarStyle::person, QString(), 40.0}).initialPixelSize(), 13.6);
}

TEST_F(ImageAssetsFixture, AvatarPicturesPreferSvgAndMissesAreLookedUpAgain)
{
    writeSvg(QStringLiteral("ProfileAvatars/avatar_pixel_fox.svg"), QColor(0, 0, 255));
    writePicture(QStringLiteral("ProfileAvatars/avatar_pixel_fox.png"), QSize(8, 8), QColor(255, 0, 0));
    const QImage fox = VenkalProfileAvatarAsset::image(QStringLiteral("avatar_pixel_fox"));
    ASSERT_FALSE(fox.isNull());
    EXPECT_EQ(fox.pixelColor(fox.width() / 2, fox.height() / 2).blue(), 255);
    EXPECT_GT(fox.width(), 16) << "a vector picture is rendered large";

    // Kept once loaded, even when the file goes.
    QFile::remove(path(QStringLiteral("ProfileAvatars/avatar_pixel_fox.svg")));
    EXPECT_EQ(VenkalProfileAvatarAsset::image(QStringLiteral("avatar_pixel_fox")).pixelColor(2, 2).blue(), 255);

    EXPECT_TRUE(VenkalProfileAvatarAsset::image(QStringLiteral("avatar_pixel_cat")).isNull());
    writePicture(QStringLiteral("ProfileAvatars/avatar_pixel_cat.png"), QSize(8, 8), QColor(255, 0, 0));
    EXPECT_FALSE(VenkalProfileAvatarAsset::image(QStringLiteral("avatar_pixel_cat")).isNull());

    // A file that is not a picture counts as missing.
    QDir(m_assets.path()).mkpath(QStringLiteral("ProfileAvatars"));
    QFile broken(path(QStringLiteral("ProfileAvatars/avatar_pixel_frog.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    EXPECT_TRUE(VenkalProfileAvatarAsset::image(QStringLiteral("avatar_pixel_frog")).isNull());
}

// The avatar drawn alone on transparent (no window background).
QImage renderedAvatar(QWidget& avatar)
{
    QImage image(avatar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    avatar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST_F(ImageAssetsFixture, AvatarDrawsThePictureInGreyOrElseTheInitial)
{
    writePicture(QStringLiteral("ProfileAvatars/avatar_pixel_frog.png"), QSize(32, 32), QColor(0, 200, 0));
    VenkalProfileAvatarWidget withPicture({VenkalProfileAvatarStyle::professional, QStringLiteral("Zoe"), 40.0});
    ASSERT_TRUE(withPicture.showsPicture());
    EXPECT_EQ(withPicture.size(), QSize(40, 40));
    const QImage drawn = renderedAvatar(withPicture);
    const QColor centre = drawn.pixelColor(20, 20);
    EXPECT_EQ(centre.red(), centre.green()) << "the picture is drawn in greyscale";
    EXPECT_EQ(centre.green(), centre.blue());
    EXPECT_LT(centre.green(), 200);
    // Outside the circle nothing is drawn.
    EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0);

    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
    VenkalProfileAvatarWidget withInitial({VenkalProfileAvatarStyle::explorer, QStringLiteral("  zoe"), 40.0});
    EXPECT_FALSE(withInitial.showsPicture());
    EXPECT_EQ(withInitial.model().initial(), QStringLiteral("Z"));
    const QImage initial = renderedAvatar(withInitial);
    int inked = 0;
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 30; ++x)
            inked += initial.pixelColor(x, y).lightness() < 200 ? 1 : 0;
    }
    EXPECT_GT(inked, 5) << "the initial stays visible on the white disc in the dark appearance";
}

// The picture is read when the avatar is first drawn, at the size it has then: what a file
// holds when the avatar is made or given a model (the sidebar gives it the account's after
// making it) is not what is drawn once the file has changed before the first paint.
TEST_F(ImageAssetsFixture, AvatarReadsItsPictureWhenFirstDrawn)
{
    const QString file = QStringLiteral("ProfileAvatars/avatar_pixel_frog.png");
    for (const double side : {24.0, 40.0, 56.0, 128.0}) {
        SCOPED_TRACE(side);
        VenkalProfileAvatarAsset::resetCacheForTesting();
        writePicture(file, QSize(32, 32), QColor(0, 200, 0));
        VenkalProfileAvatarWidget avatar(VenkalProfileAvatarModel {});
        avatar.setModel({VenkalProfileAvatarStyle::professional, QStringLiteral("Zoe"), side});
        writePicture(file, QSize(32, 32), QColor(200, 0, 0));
        const QImage drawn = renderedAvatar(avatar);
        ASSERT_EQ(drawn.size(), QSize(int(side), int(side)));
        const QColor centre = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
        EXPECT_NEAR(centre.green(), qGray(qRgb(200, 0, 0)), 1) << "the picture standing at the first paint is drawn";
        EXPECT_TRUE(avatar.showsPicture());

        // A model given after the first paint is read at the next one.
        writePicture(file, QSize(32, 32), QColor(0, 0, 200));
        VenkalProfileAvatarAsset::resetCacheForTesting();
        avatar.setModel({VenkalProfileAvatarStyle::professional, QStringLiteral("Zoe"), side});
        const QImage again = renderedAvatar(avatar);
        EXPECT_NEAR(again.pixelColor(again.width() / 2, again.height() / 2).green(), qGray(qRgb(0, 0, 200)), 1);

        // A model without a picture draws the initial, and says so before any paint.
        VenkalProfileAvatarWidget initial({VenkalProfileAvatarStyle::explorer, QStringLiteral("zoe"), side});
        EXPECT_FALSE(initial.showsPicture());
    }
}

TEST(VenkalBrandIconAsset, CacheKeysDoubleAndRoundTheSize)
{
    const struct {
        double size;
        bool isTemplate;
        const char* key;
    } cases[] = {
        {18.0, false, "fallback|36|false"},
        {18.2, false, "fallback|36|false"},
        {18.25, true, "fallback|37|true"},
        {-1.25, false, "fallback|-3|false"},
        {0.0, false, "fallback|0|false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VenkalBrandIconAsset::cacheKey(QStringLiteral("fallback"), c.size, c.isTemplate), QLatin1String(c.key))
            << c.size;
    EXPECT_FALSE(VenkalBrandIconAsset::cacheKey(QStringLiteral("x"), std::numeric_limits<double>::quiet_NaN(), false));
    EXPECT_FALSE(VenkalBrandIconAsset::cacheKey(QStringLiteral("x"), std::numeric_limits<double>::infinity(), false));
}

TEST_F(ImageAssetsFixture, BrandImagesFitTheirSquareAndAreCachedPerKey)
{
    writePicture(QStringLiteral("BrandMarks/Wide.png"), QSize(200, 100), Qt::red);
    writePicture(QStringLiteral("BrandMarks/Tall.png"), QSize(100, 200), Qt::blue);
    EXPECT_EQ(VenkalBrandIconAsset::image({QStringLiteral("Wide")}, 20, false)->size, QSizeF(20, 10));
    EXPECT_EQ(VenkalBrandIconAsset::image({QStringLiteral("Tall")}, 20, false)->size, QSizeF(10, 20));
    // The first candidate that loads wins; a missing one is skipped.
    const auto second = VenkalBrandIconAsset::image({QStringLiteral("Missing"), QStringLiteral("Tall")}, 30, true);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size, QSizeF(15, 30));
    EXPECT_TRUE(second->isTemplate);

    // 18 and 18.2 share a key: the second request gets the image of the first size.
    EXPECT_EQ(VenkalBrandIconAsset::image({QStringLiteral("Wide")}, 18, false)->size, QSizeF(18, 9));
    EXPECT_EQ(VenkalBrandIconAsset::image({QStringLiteral("Wide")}, 18.2, false)->size, QSizeF(18, 9));
    EXPECT_EQ(VenkalBrandIconAsset::image({QStringLiteral("Wide")}, 18.25, false)->size, QSizeF(18.25, 9.125));
    // With and without the template flag: two entries.
    const auto tinted = VenkalBrandIconAsset::image({QStringLiteral("Wide")}, 18.2, true);
    ASSERT_TRUE(tinted);
    EXPECT_TRUE(tinted->isTemplate);
    EXPECT_EQ(tinted->size, QSizeF(18.2, 9.1));

    // Misses are not remembered.
    EXPECT_FALSE(VenkalBrandIconAsset::image({QStringLiteral("Late")}, 20, false));
    writePicture(QStringLiteral("BrandMarks/Late.png"), QSize(10, 10), Qt::green);
    EXPECT_TRUE(VenkalBrandIconAsset::image({QStringLiteral("Late")}, 20, false));
    // A name is never a path out of the folder.
    writePicture(QStringLiteral("Outside.png"), QSize(10, 10), Qt::green);
    EXPECT_FALSE(VenkalBrandIconAsset::image({QStringLiteral("../Outside")}, 20, false));
}

TEST_F(ImageAssetsFixture, BrandImagesGiveNothingForUnusableSizes)
{
    writePicture(QStringLiteral("BrandMarks/VenkalMenuBarIcon.png"), QSize(64, 64), Qt::black);
    for (double size : {0.0, -4.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(VenkalBrandIconAsset::image({QStringLiteral("VenkalMenuBarIcon")}, size, false)) << size;
        EXPECT_FALSE(VenkalBrandIconAsset::fallbackImage(size, false)) << size;
        EXPECT_FALSE(VenkalBrandIconAsset::panelImage(VenkalBrandIconAsset::ColorScheme::light, size)) << size;
        EXPECT_FALSE(VenkalBrandIconAsset::panelWhiteImage(size)) << size;
        EXPECT_TRUE(VenkalBrandIconAsset::rasterImage({QStringLiteral("VenkalMenuBarIcon")}, size, 1.0).isNull()) << size;
        EXPECT_TRUE(VenkalBrandIconAsset::rasterFallbackImage(size, 2.0).isNull()) << size;
    }
}

TEST_F(ImageAssetsFixture, TheOwnMarkIsOnePictureForEverySizeAndLook)
{
    // The sidebar's template mark and the onboarding's plain one, at their sizes: one picture
    // held once, each shown at its own size.
    const auto sidebar = VenkalBrandIconAsset::fallbackImage(28, true);
    const auto onboarding = VenkalBrandIconAsset::fallbackImage(64, false);
    ASSERT_TRUE(sidebar && onboarding);
    EXPECT_EQ(sidebar->picture.cacheKey(), onboarding->picture.cacheKey());
    EXPECT_EQ(sidebar->size, QSizeF(28, 28));
    EXPECT_EQ(onboarding->size, QSizeF(64, 64));
    EXPECT_TRUE(sidebar->isTemplate);
    EXPECT_FALSE(onboarding->isTemplate);
}

TEST_F(ImageAssetsFixture, PanelImagesPreferTheSchemesLogoAndEndWithTheOwnMark)
{
    // Without any brand picture both end with the application's own mark.
    const auto fallbackLight = VenkalBrandIconAsset::panelImage(VenkalBrandIconAsset::ColorScheme::light, 24);
    ASSERT_TRUE(fallbackLight);
    EXPECT_EQ(fallbackLight->size, QSizeF(24, 24));
    EXPECT_FALSE(fallbackLight->picture.isNull());
    const auto fallbackWhite = VenkalBrandIconAsset::panelWhiteImage(30);
    ASSERT_TRUE(fallbackWhite);
    EXPECT_EQ(fallbackWhite->size, QSizeF(30, 30));
    EXPECT_FALSE(fallbackWhite->isTemplate);

    VenkalBrandIconAsset::resetCacheForTesting();
    // Told apart by their shapes.
    writePicture(QStringLiteral("BrandMarks/VenkalMenuBarIcon.png"), QSize(40, 20), Qt::black);
    writePicture(QStringLiteral("BrandMarks/VenkalMenuBarIconDark.png"), QSize(20, 40), Qt::white);
    EXPECT_EQ(VenkalBrandIconAsset::panelImage(VenkalBrandIconAsset::ColorScheme::light, 20)->size, QSizeF(20, 10));
    EXPECT_EQ(VenkalBrandIconAsset::panelImage(VenkalBrandIconAsset::ColorScheme::dark, 20)->size, QSizeF(10, 20));
    EXPECT_EQ(VenkalBrandIconAsset::panelWhiteImage(20)->size, QSizeF(10, 20));
    writePicture(QStringLiteral("BrandMarks/VenkalPanelLogoWhite.png"), QSize(30, 10), Qt::white);
    EXPECT_EQ(VenkalBrandIconAsset::panelWhiteImage(21)->size, QSizeF(21, 7));
}

TEST_F(ImageAssetsFixture, SignInMarksFollowThePaletteAndTakeNoSpaceWhenMissing)
{
    EXPECT_EQ(VenkalSignInMarks::pictureName(VenkalSignInMark::google, true), QStringLiteral("google_logo"));
    EXPECT_EQ(VenkalSignInMarks::pictureName(VenkalSignInMark::apple, true), QStringLiteral("apple_logo_white"));
    EXPECT_EQ(VenkalSignInMarks::pictureName(VenkalSignInMark::apple, false), QStringLiteral("apple_logo"));

    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* google = new VenkalSignInMarkWidget(VenkalSignInMark::google, 18, &row);
    layout->addWidget(google);
    row.show();
    EXPECT_TRUE(VenkalSignInMarks::image(VenkalSignInMark::google).isNull());
    EXPECT_FALSE(google->isVisible());
    EXPECT_EQ(layout->sizeHint().width(), 0);

    // Read again on every call: a mark that appears is found, and the palette picks the file.
    writePicture(QStringLiteral("BrandMarks/apple_logo.png"), QSize(8, 8), Qt::black);
    TarvoPalette::shared().apply(TarvoAppearanceMode::light);
    EXPECT_FALSE(VenkalSignInMarks::image(VenkalSignInMark::apple).isNull());
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
    EXPECT_TRUE(VenkalSignInMarks::image(VenkalSignInMark::apple).isNull());
    writePicture(QStringLiteral("BrandMarks/google_logo.png"), QSize(8, 8), Qt::black);
    google->refresh();
    EXPECT_TRUE(google->isVisible());
    EXPECT_EQ(layout->sizeHint().width(), 18);
}

TEST(VenkalSystemAppIcon, ReadsTheIconKeyOfTheMainGroup)
{
    const struct {
        const char* file;
        const char* icon;
    } cases[] = {
        {"[Desktop Entry]\nName=Notes\nIcon=notes\n", "notes"},
        {"[Desktop Entry]\nIcon[de]=notizen\nIcon = notes \n", "notes"},
        {"[Desktop Entry]\nIcon[de]=notizen\n", ""},
        {"# Icon=commented\n[Desktop Entry]\nName=x\n", ""},
        {"[Desktop Action new]\nIcon=action\n[Desktop Entry]\nName=x\n", ""},
        {"[Desktop Entry]\r\nIcon=/opt/notes/notes.png\r\n", "/opt/notes/notes.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VenkalSystemAppIcon::desktopFileIconName(QByteArray(c.file)), QLatin1String(c.icon)) << c.file;
}

TEST(VenkalSystemAppIcon, FindsInstalledApplicationsByDesktopFileId)
{
    // The fresh XDG data folder of this test holds the applications and the icon theme.
    const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    ASSERT_FALSE(data.isEmpty());
    QDir(data).mkpath(QStringLiteral("applications"));
    QDir(data).mkpath(QStringLiteral("icons/hicolor/32x32/apps"));
    QDir(data).mkpath(QStringLiteral("art"));
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(data + QStringLiteral("/icons/hicolor/32x32/apps/org.example.Themed.png")));
    ASSERT_TRUE(picture.save(data + QStringLiteral("/art/direct.png")));
    QFile index(data + QStringLiteral("/icons/hicolor/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n");
    index.close();
    const auto writeDesktop = [&](const QString& id, const QByteArray& text) {
        QFile file(data + QStringLiteral("/applications/") + id);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    writeDesktop(QStringLiteral("org.example.Themed.desktop"), "[Desktop Entry]\nType=Application\nIcon=org.example.Themed\n");
    writeDesktop(QStringLiteral("org.example.Direct.desktop"),
                 "[Desktop Entry]\nType=Application\nIcon=" + (data + QStringLiteral("/art/direct.png")).toUtf8() + "\n");
    writeDesktop(QStringLiteral("org.example.NoIcon.desktop"), "[Desktop Entry]\nType=Application\n");
    writeDesktop(QStringLiteral("org.example.Lost.desktop"), "[Desktop Entry]\nIcon=org.example.NotInTheTheme\n");

    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({data + QStringLiteral("/icons")});
    QIcon::setThemeName(QStringLiteral("hicolor"));

    const struct {
        const char* id;
        bool found;
    } cases[] = {
        {"org.example.Themed", true},
        {"org.example.Themed.desktop", true},
        {"org.example.Direct", true},
        {"org.example.NoIcon", false},
        {"org.example.Lost", false},
        {"org.example.NotInstalled", false},
        {"", false},
        {"../applications/org.example.Themed", false},
        {"applications/org.example.Themed", false},
    };
    for (const auto& c : cases) {
        const QIcon icon = VenkalSystemAppIcon::image(QString::fromLatin1(c.id));
        EXPECT_EQ(!icon.isNull() && !icon.pixmap(QSize(16, 16)).isNull(), c.found) << c.id;
    }
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);
}

}  // namespace
}  // namespace venkal
