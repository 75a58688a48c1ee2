#include "tests/support/runner/build_tree.h"
#include "voice-lab/installer/install_preview_layout.h"
#include "voice-lab/installer/install_preview_sheet_model.h"
#include "voice-lab/installer/install_preview_sheet_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

// The preview's layout is what `cmake --install` really puts under a prefix: every entry is
// there after an install, every installed file belongs to an entry, and an empty prefix has none.
TEST(InstallPreviewLayout, IsWhatTheInstallPutsUnderThePrefix)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral("cmake"),
        { QStringLiteral("--install"), venkal::testing::buildTreePath(QStringLiteral(VENKAL_TEST_BUILD_DIR)), QStringLiteral("--prefix"), prefix.path() });
    ASSERT_TRUE(install.waitForFinished(240000)) << "cmake --install did not end";
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    QFile manifestFile(venkal::testing::buildTreePath(QStringLiteral(VENKAL_TEST_BUILD_DIR "/install_manifest.txt")));
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    QStringList installed;
    const QString root = QDir(prefix.path()).canonicalPath() + QLatin1Char('/');
    for (const QByteArray& line : manifestFile.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        QString path = QString::fromUtf8(line);
        path = QDir(QFileInfo(path).absolutePath()).canonicalPath() + QLatin1Char('/') + QFileInfo(path).fileName();
        ASSERT_TRUE(path.startsWith(root)) << path.toStdString();
        installed.append(path.mid(root.size()));
    }
    ASSERT_FALSE(installed.isEmpty());

    const QList<InstallPreviewEntry>& layout = InstallPreviewLayout::entries();
    for (const InstallPreviewEntry& entry : layout) {
        EXPECT_TRUE(InstallPreviewLayout::isPresent(entry, prefix.path())) << entry.relativePath.toStdString();
        const bool listed = entry.isFolder()
            ? std::any_of(installed.begin(), installed.end(), [&](const QString& path) { return path.startsWith(entry.relativePath); })
            : installed.contains(entry.relativePath);
        EXPECT_TRUE(listed) << entry.relativePath.toStdString() << " is not installed";
    }
    for (const QString& path : installed) {
        const bool covered = std::any_of(layout.begin(), layout.end(), [&](const InstallPreviewEntry& entry) {
            return entry.isFolder() ? path.startsWith(entry.relativePath) : path == entry.relativePath;
        });
        EXPECT_TRUE(covered) << path.toStdString() << " is installed but not in the preview's layout";
    }

    QTemporaryDir empty;
    for (const InstallPreviewEntry& entry : layout)
        EXPECT_FALSE(InstallPreviewLayout::isPresent(entry, empty.path())) << entry.relativePath.toStdString();
    EXPECT_EQ(std::count_if(layout.begin(), layout.end(),
                  [](const InstallPreviewEntry& e) { return e.kind == InstallPreviewEntry::Kind::icon; }),
        8);
}

TEST(InstallPreviewSheet, EnglishOnlyForEnglishAndTheBackgroundByFamily)
{
    const struct {
        InterfaceLanguage language;
        const char* title;
    } languages[] = { { InterfaceLanguage::english, "Installer UI preview" }, { InterfaceLanguage::chinese, "安装包 UI 预览" },
        { InterfaceLanguage::japanese, "安装包 UI 预览" }, { InterfaceLanguage::german, "安装包 UI 预览" } };
    for (const auto& c : languages)
        EXPECT_EQ(InstallPreviewSheetModel(c.language, TarvoAppearanceMode::light, QString()).title(), QString::fromUtf8(c.title));
    const struct {
        TarvoAppearanceMode mode;
        TarvoAppearanceMode background;
    } modes[] = { { TarvoAppearanceMode::sunset, TarvoAppearanceMode::dark }, { TarvoAppearanceMode::peach, TarvoAppearanceMode::light },
        { TarvoAppearanceMode::creative, TarvoAppearanceMode::creative }, { TarvoAppearanceMode::mosaic, TarvoAppearanceMode::light } };
    for (const auto& c : modes)
        EXPECT_EQ(InstallPreviewSheetModel(InterfaceLanguage::english, c.mode, QString()).backgroundMode(), c.background);
}

TEST(InstallPreviewSheet, TheCanvasKeepsItsSizeAndDoneEndsTheSheet)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    QFile program(prefix.filePath(QStringLiteral("bin/Venkal")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    int done = 0;
    InstallPreviewSheetWidget sheet(InstallPreviewSheetModel(InterfaceLanguage::english, TarvoAppearanceMode::dark, prefix.path()),
        [&done] { ++done; });
    EXPECT_EQ(sheet.model().presentCount(), 1) << "only the program stands under this prefix";
    sheet.resize(760, 720);
    sheet.show();
    EXPECT_EQ(sheet.canvasFrame().size(), QSizeF(560, 344));
    sheet.resize(1200, 900);
    EXPECT_EQ(sheet.canvasFrame().size(), QSizeF(560, 344));
    EXPECT_EQ(sheet.canvasFrame().center().x(), 600);
    EXPECT_GE(sheet.minimumWidth(), 760);
    EXPECT_GE(sheet.minimumHeight(), 520);
    EXPECT_FALSE(sheet.grab().isNull());
    sheet.doneButton()->click();
    EXPECT_EQ(done, 1);
}

} // namespace
} // namespace venkal
