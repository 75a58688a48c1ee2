#include "app/design/venkal_typography.h"

#include "app/design/venkal_symbol_catalog.h"
#include "platform/linux/appearance/installed_font_files.h"

#include "tests/app/design/design_test_resources.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainterPath>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtEndian>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using namespace VenkalTypography;

// The PostScript name (name ID 6) in a font's naming table.
std::string postScriptName(const QRawFont& raw)
{
    const QByteArray table = raw.fontTable("name");
    if (table.size() < 6)
        return {};
    const auto u16 = [&table](qsizetype at) { return qFromBigEndian<quint16>(table.constData() + at); };
    const int count = u16(2);
    const int strings = u16(4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + 12 * i;
        if (record + 12 > table.size())
            break;
        const quint16 platform = u16(record);
        const quint16 nameId = u16(record + 6);
        const quint16 length = u16(record + 8);
        const quint16 offset = u16(record + 10);
        if (nameId != 6 || strings + offset + length > table.size())
            continue;
        const QByteArray bytes = table.mid(strings + offset, length);
        if (platform == 1)
            return bytes.toStdString();
        QString text;
        for (qsizetype c = 0; c + 1 < bytes.size(); c += 2)
            text.append(QChar(qFromBigEndian<quint16>(bytes.constData() + c)));
        return text.toStdString();
    }
    return {};
}

// The face a font resolves to, as the font file names it.
std::string resolvedFace(const QFont& font)
{
    return postScriptName(QRawFont::fromFont(font));
}

// The static files' own names for the faces the views ask for.
const std::pair<const char*, const char*> shippedFaces[] = {
    { "Figtree-Regular", "Figtree-Regular" },
    { "Figtree-Medium", "Figtree-Medium" },
    { "Figtree-SemiBold", "Figtree-SemiBold" },
    { "Figtree-Bold", "Figtree-Bold" },
    { "Figtree-Black", "Figtree-Black" },
    { "Figtree-Light", "Figtree-Light" },
    { "SourceSerif4Variable-Roman", "SourceSerif4-Regular" },
    { "SourceSerif4Variable-Light", "SourceSerif4-Light" },
    { "SourceSerif4Variable-Semibold", "SourceSerif4-Semibold" },
    { "SourceSerif4Variable-Bold", "SourceSerif4-Bold" },
    { "SourceSerif4Variable-Black", "SourceSerif4-Black" },
};

std::string shippedFace(const QString& faceName)
{
    for (const auto& [name, file] : shippedFaces) {
        if (faceName == QLatin1String(name))
            return file;
    }
    return "unknown face " + faceName.toStdString();
}

class VenkalTypographyFonts : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The checkout's fonts, whether or not this process found a resource bundle.
        ASSERT_EQ(registerFontFiles(testing::checkoutResourcesFolder() + QStringLiteral("/Fonts")), 11);
    }
};

TEST(VenkalTypeToken, TheScale)
{
    using R = VenkalTypefaceRole;
    struct Row {
        VenkalTypeToken token;
        qreal size;
        QFont::Weight weight;
        qreal lineHeight;
        qreal tracking;
        R role;
        qreal lineSpacing;
    };
    const Row rows[] = {
        { VenkalTypeToken::displayLarge, 48, QFont::Normal, 1.05, -1.0, R::serif, 2.4 },
        { VenkalTypeToken::display, 36, QFont::Normal, 1.10, -0.5, R::serif, 3.6 },
        { VenkalTypeToken::headlineLarge, 28, QFont::Normal, 1.15, -0.3, R::serif, 4.2 },
        { VenkalTypeToken::headline, 24, QFont::Normal, 1.33, 0, R::serif, 7.92 },
        { VenkalTypeToken::titleLarge, 20, QFont::Medium, 1.30, 0, R::serif, 6.0 },
        { VenkalTypeToken::title, 16, QFont::Medium, 1.40, 0, R::serif, 6.4 },
        { VenkalTypeToken::titleSmall, 14, QFont::Medium, 1.40, 0, R::serif, 5.6 },
        { VenkalTypeToken::bodyDefault, 14, QFont::Normal, 1.55, 0, R::sans, 7.7 },
        { VenkalTypeToken::bodySmall, 13, QFont::Normal, 1.55, 0, R::sans, 7.15 },
        { VenkalTypeToken::label, 12, QFont::Medium, 1.40, 0, R::sans, 4.8 },
        { VenkalTypeToken::overline, 12, QFont::Medium, 1.40, 1.5, R::sans, 4.8 },
        { VenkalTypeToken::bodyRelaxed, 13, QFont::Normal, 1.60, 0, R::sans, 7.8 },
        { VenkalTypeToken::control, 13, QFont::Medium, 1.00, 0, R::sans, 0 },
        { VenkalTypeToken::navigation, 16, QFont::Medium, 1.25, 0, R::sans, 4.0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.token));
        const VenkalTypeTokenSpec s = spec(row.token);
        EXPECT_EQ(s.size, row.size);
        EXPECT_EQ(s.weight, row.weight);
        EXPECT_DOUBLE_EQ(s.lineHeight, row.lineHeight);
        EXPECT_DOUBLE_EQ(s.tracking, row.tracking);
        EXPECT_EQ(s.role, row.role);
        EXPECT_NEAR(s.lineSpacing(), row.lineSpacing, 1e-9);
    }
    // Never below zero.
    EXPECT_EQ((VenkalTypeTokenSpec { 10, QFont::Normal, 0.8, 0, R::sans }).lineSpacing(), 0);
}

TEST(VenkalTypography, FaceNameOfEachWeight)
{
    struct Row {
        QFont::Weight weight;
        const char* sans;
        const char* serif;
    };
    const Row rows[] = {
        { QFont::Black, "Figtree-Black", "SourceSerif4Variable-Black" },
        { QFont::ExtraBold, "Figtree-Black", "SourceSerif4Variable-Black" },
        { QFont::Bold, "Figtree-Bold", "SourceSerif4Variable-Bold" },
        { QFont::DemiBold, "Figtree-SemiBold", "SourceSerif4Variable-Semibold" },
        { QFont::Medium, "Figtree-Medium", "SourceSerif4Variable-Roman" },
        { QFont::Normal, "Figtree-Regular", "SourceSerif4Variable-Roman" },
        { QFont::Light, "Figtree-Light", "SourceSerif4Variable-Light" },
        { QFont::ExtraLight, "Figtree-Light", "SourceSerif4Variable-Light" },
        { QFont::Thin, "Figtree-Light", "SourceSerif4Variable-Light" },
        { QFont::Weight(450), "Figtree-Regular", "SourceSerif4Variable-Roman" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.weight));
        EXPECT_EQ(figtreeFaceName(row.weight).toStdString(), row.sans);
        EXPECT_EQ(sourceSerifFaceName(row.weight).toStdString(), row.serif);
    }
}

TEST(VenkalTypography, PlatformWeightConversion)
{
    namespace W = PlatformFontWeight;
    const std::pair<double, QFont::Weight> rows[] = {
        { W::black, QFont::Bold },
        { W::heavy, QFont::Bold },
        { W::bold, QFont::Bold },
        { W::semibold, QFont::DemiBold },
        { 0.35, QFont::DemiBold },
        { W::medium, QFont::Medium },
        { 0.1, QFont::Normal },
        { W::regular, QFont::Normal },
        { -0.2, QFont::Normal },
        { W::light, QFont::Light },
        { W::thin, QFont::Light },
        { W::ultraLight, QFont::Light },
    };
    for (const auto& [weight, expected] : rows) {
        SCOPED_TRACE(weight);
        EXPECT_EQ(fontWeight(weight), expected);
    }
}

struct StyleRow {
    VenkalTextStyle style;
    const char* face;
    int size;
    qreal tracking;
    qreal lineSpacing;
};

const StyleRow styleRows[] = {
    { VenkalTextStyle::hero, "SourceSerif4Variable-Roman", 36, -0.5, 3.6 },
    { VenkalTextStyle::pageTitle, "SourceSerif4Variable-Roman", 24, 0, 7.92 },
    { VenkalTextStyle::detailTitle, "SourceSerif4Variable-Roman", 24, 0, 7.92 },
    { VenkalTextStyle::emptyStateTitle, "SourceSerif4Variable-Roman", 20, 0, 6.0 },
    { VenkalTextStyle::sectionTitle, "SourceSerif4Variable-Roman", 14, 0, 5.6 },
    { VenkalTextStyle::homeSectionTitle, "SourceSerif4Variable-Roman", 24, 0, 7.92 },
    { VenkalTextStyle::activityTitle, "SourceSerif4Variable-Roman", 14, 0, 5.6 },
    { VenkalTextStyle::homeMetric, "SourceSerif4Variable-Roman", 28, -0.3, 4.2 },
    { VenkalTextStyle::cardTitle, "SourceSerif4Variable-Roman", 14, 0, 5.6 },
    { VenkalTextStyle::overlayTitle, "Figtree-SemiBold", 16, 0, 0 },
    { VenkalTextStyle::agentTitle, "SourceSerif4Variable-Roman", 16, 0, 6.4 },
    { VenkalTextStyle::dashboardCardTitle, "SourceSerif4Variable-Roman", 16, 0, 6.4 },
    { VenkalTextStyle::studioSectionTitle, "SourceSerif4Variable-Roman", 24, 0, 7.92 },
    { VenkalTextStyle::studioAgentTitle, "SourceSerif4Variable-Roman", 20, 0, 6.0 },
    { VenkalTextStyle::studioAgentTag, "Figtree-Medium", 12, 1.5, 4.8 },
    { VenkalTextStyle::studioAgentUsage, "Figtree-Medium", 12, 0, 4.8 },
    { VenkalTextStyle::studioAgentDescription, "Figtree-Regular", 13, 0, 7.15 },
    { VenkalTextStyle::studioAgentFooter, "Figtree-Medium", 12, 0, 4.8 },
    { VenkalTextStyle::body, "Figtree-Regular", 14, 0, 7.7 },
    { VenkalTextStyle::bodyStrong, "Figtree-Medium", 14, 0, 5.6 },
    { VenkalTextStyle::meta, "Figtree-Medium", 12, 0, 4.8 },
    { VenkalTextStyle::caption, "Figtree-Medium", 12, 0, 4.8 },
    { VenkalTextStyle::chip, "Figtree-Medium", 12, 1.5, 4.8 },
    { VenkalTextStyle::filterControl, "Figtree-Medium", 14, 0, 5.6 },
    { VenkalTextStyle::bannerDetail, "Figtree-Regular", 14, 0, 7.7 },
    { VenkalTextStyle::aboutRowDetail, "Figtree-Regular", 13, 0, 7.15 },
    { VenkalTextStyle::nav, "Figtree-Medium", 16, 0, 4.0 },
    { VenkalTextStyle::metric, "SourceSerif4Variable-Bold", 34, 0, 0 },
};

TEST_F(VenkalTypographyFonts, EveryTextStyleResolvesToItsShippedFace)
{
    static_assert(std::size(styleRows) == size_t(VenkalTextStyle::metric) + 1, "every style has a row");
    for (const StyleRow& row : styleRows) {
        SCOPED_TRACE(row.face);
        SCOPED_TRACE(int(row.style));
        EXPECT_EQ(faceName(row.style).toStdString(), row.face);
        const VenkalTextFormat format = venkalFont(row.style);
        EXPECT_DOUBLE_EQ(format.tracking, row.tracking);
        EXPECT_NEAR(format.lineSpacing, row.lineSpacing, 1e-9);
        EXPECT_EQ(format.font.letterSpacing(), 0) << "tracking stays out of the style's font";
        EXPECT_NEAR(format.trackedFont().letterSpacing(), row.tracking, 1.0 / 64); // Qt keeps 1/64 px
        const QFontInfo info(format.font);
        EXPECT_EQ(info.pixelSize(), row.size);
        EXPECT_EQ(resolvedFace(format.font), shippedFace(QString::fromLatin1(row.face)));
        EXPECT_EQ(resolvedFace(VenkalTypography::font(row.style)), shippedFace(QString::fromLatin1(row.face)));
    }
}

TEST_F(VenkalTypographyFonts, EveryFaceNameResolvesToItsStaticFile)
{
    for (const auto& [name, file] : shippedFaces) {
        SCOPED_TRACE(name);
        EXPECT_EQ(resolvedFace(faceFont(QString::fromLatin1(name), 20)), file);
    }
    EXPECT_EQ(resolvedFace(sans(15, QFont::DemiBold)), "Figtree-SemiBold");
    EXPECT_EQ(QFontInfo(sans(15, QFont::DemiBold)).pixelSize(), 15);
    EXPECT_EQ(resolvedFace(serif(30, QFont::Medium)), "SourceSerif4-Regular");
    EXPECT_EQ(resolvedFace(textViewFont(13, PlatformFontWeight::medium)), "Figtree-Medium");
}

TEST_F(VenkalTypographyFonts, TokensAppliedDirectlyKeepTheirOwnRole)
{
    struct Row {
        VenkalTypeToken token;
        const char* file;
        int size;
        qreal tracking;
        qreal lineSpacing;
    };
    const Row rows[] = {
        // A text style set on titleSmall renders in Figtree; the token itself in the serif.
        { VenkalTypeToken::titleSmall, "SourceSerif4-Regular", 14, 0, 5.6 },
        { VenkalTypeToken::displayLarge, "SourceSerif4-Regular", 48, -1.0, 2.4 },
        { VenkalTypeToken::bodyRelaxed, "Figtree-Regular", 13, 0, 7.8 },
        { VenkalTypeToken::control, "Figtree-Medium", 13, 0, 0 },
        { VenkalTypeToken::overline, "Figtree-Medium", 12, 1.5, 4.8 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.token));
        const VenkalTextFormat format = venkalType(row.token);
        EXPECT_EQ(resolvedFace(format.font), row.file);
        EXPECT_EQ(QFontInfo(format.font).pixelSize(), row.size);
        EXPECT_DOUBLE_EQ(format.tracking, row.tracking);
        EXPECT_NEAR(format.lineSpacing, row.lineSpacing, 1e-9);
    }
}

TEST_F(VenkalTypographyFonts, ChineseFallsBackToWenQuanYi)
{
    ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromLatin1(cjkFallbackFamily)))
        << "install fonts-wqy-microhei (scripts/debian-packages.txt)";
    QTextLayout layout(QStringLiteral("Venkal 语音"), venkalFont(VenkalTextStyle::body).font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns())
        families << run.rawFont().familyName();
    EXPECT_TRUE(families.contains(QStringLiteral("Figtree"))) << families.join(u',').toStdString();
    EXPECT_TRUE(families.contains(QString::fromLatin1(cjkFallbackFamily))) << families.join(u',').toStdString();
}

TEST_F(VenkalTypographyFonts, RegistersFontFilesByExtensionIgnoringCase)
{
    const QString source = testing::checkoutResourcesFolder() + QStringLiteral("/Fonts/Figtree_400Regular.ttf");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The same font under three names: only the extension decides.
    ASSERT_TRUE(QFile::copy(source, folder.filePath(QStringLiteral("upper.TTF"))));
    ASSERT_TRUE(QFile::copy(source, folder.filePath(QStringLiteral("lower.otf"))));
    ASSERT_TRUE(QFile::copy(source, folder.filePath(QStringLiteral("notes.txt"))));
    EXPECT_EQ(registerFontFiles(folder.path()), 2);
    EXPECT_EQ(registerFontFiles(folder.filePath(QStringLiteral("missing"))), 0);
}

// Debian installs the symbol font as a TrueType file and as WOFF and WOFF2 copies of it. Qt took
// the WOFF2 one, which FreeType unpacks whole into the process's memory; the TrueType file is
// mapped from the page cache instead, which is what shows it was the file opened.
TEST_F(VenkalTypographyFonts, SymbolGlyphsAreDrawnFromTheSymbolFontsTrueTypeFile)
{
    const QString family = QString::fromLatin1(VenkalSymbolCatalog::fontFamily);
    const QString trueType = installedTrueTypeFontFile(family);
    if (trueType.isEmpty())
        GTEST_SKIP() << "no TrueType file of the symbol font is installed (fonts-material-design-icons-iconfont)";
    EXPECT_EQ(installedTrueTypeFontFile(QStringLiteral("No Such Family Anywhere")), QString());
    registerThemeFonts();

    QFont font(family);
    font.setPixelSize(22);
    QPainterPath path;
    path.addText(QPointF(), font, QString(QChar(0xe5ca))); // "check"
    EXPECT_FALSE(path.boundingRect().isEmpty());

    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_TRUE(maps.readAll().contains(trueType.toUtf8())) << trueType.toStdString() << " is not mapped";
}

} // namespace
} // namespace venkal
