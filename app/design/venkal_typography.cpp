#include "app/design/venkal_typography.h"

#include "app/design/venkal_symbol_catalog.h"
#include "app/hub/venkal_resource_locator.h"
#include "platform/linux/appearance/installed_font_files.h"
#include "platform/system/tasks/thread_name.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>

#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace venkal {

QFont VenkalTextFormat::trackedFont() const
{
    QFont tracked = font;
    tracked.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return tracked;
}

namespace VenkalTypography {

int registerFontFiles(const QString& folder)
{
    int count = 0;
    const QDir directory(folder);
    for (const QFileInfo& file : directory.entryInfoList(QDir::Files | QDir::Readable)) {
        const QString extension = file.suffix().toLower();
        if (extension != QLatin1String("ttf") && extension != QLatin1String("otf"))
            continue;
        if (QFontDatabase::addApplicationFont(file.absoluteFilePath()) >= 0)
            ++count;
    }
    return count;
}

namespace {

// The symbol font is installed in several formats (Debian ships Material Icons as .ttf, .woff
// and .woff2), and Qt's database keeps one file per family and style, the one registered last:
// of the system's files, the WOFF2 one. FreeType decompresses a WOFF2 font whole into the process's own
// memory (about 350 KB that stay while a symbol is on screen), where a TrueType file is mapped
// and shared from the page cache. Registered again once the system's fonts are in the
// database, the TrueType file is the one Qt opens.
void preferTrueTypeSymbolFont()
{
    const QString file = installedTrueTypeFontFile(QString::fromLatin1(VenkalSymbolCatalog::fontFamily));
    if (!file.isEmpty())
        QFontDatabase::addApplicationFont(file);
}

int registerThemeFontFolder()
{
    const auto folder = VenkalResourceLocator::directoryURL(QStringLiteral("Fonts"));
    const int registered = folder ? registerFontFiles(folder->toLocalFile()) : 0;
    // The system's fonts are read into the database here as well, off the GUI thread, rather
    // than at the window's first text.
    QFontDatabase::families();
    preferTrueTypeSymbolFont();
    return registered;
}

// The one registration of the process, made where it was first asked for.
std::mutex& themeFontRegistrationLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<std::shared_future<int>>& themeFontRegistration()
{
    static std::optional<std::shared_future<int>> registration;
    return registration;
}

}  // namespace

int registerThemeFonts()
{
    std::shared_future<int> registration;
    {
        std::lock_guard guard(themeFontRegistrationLock());
        if (!themeFontRegistration()) {
            std::promise<int> registered;
            registered.set_value(registerThemeFontFolder());
            themeFontRegistration() = registered.get_future().share();
        }
        registration = *themeFontRegistration();
    }
    return registration.get();
}

void registerThemeFontsInBackground()
{
    std::lock_guard guard(themeFontRegistrationLock());
    if (themeFontRegistration())
        return;
    auto registered = std::make_shared<std::promise<int>>();
    themeFontRegistration() = registered->get_future().share();
    std::thread([registered] {
        nameThisThread("theme-fonts");
        registered->set_value(registerThemeFontFolder());
    }).detach();
}

QString figtreeFaceName(QFont::Weight weight)
{
    switch (weight) {
    case QFont::Black:
    case QFont::ExtraBold:
        return QStringLiteral("Figtree-Black");
    case QFont::Bold:
        return QStringLiteral("Figtree-Bold");
    case QFont::DemiBold:
        return QStringLiteral("Figtree-SemiBold");
    case QFont::Medium:
        return QStringLiteral("Figtree-Medium");
    case QFont::Light:
    case QFont::ExtraLight:
    case QFont::Thin:
        return QStringLiteral("Figtree-Light");
    default:
        return QStringLiteral("Figtree-Regular");
    }
}

QString sourceSerifFaceName(QFont::Weight weight)
{
    // The serif family has no medium face: medium falls through to the roman.
    switch (weight) {
    case QFont::Black:
    case QFont::ExtraBold:
        return QStringLiteral("SourceSerif4Variable-Black");
    case QFont::Bold:
        return QStringLiteral("SourceSerif4Variable-Bold");
    case QFont::DemiBold:
        return QStringLiteral("SourceSerif4Variable-Semibold");
    case QFont::Light:
    case QFont::ExtraLight:
    case QFont::Thin:
        return QStringLiteral("SourceSerif4Variable-Light");
    default:
        return QStringLiteral("SourceSerif4Variable-Roman");
    }
}

QFont::Weight fontWeight(double platformWeight)
{
    if (platformWeight >= PlatformFontWeight::bold)
        return QFont::Bold;
    if (platformWeight >= PlatformFontWeight::semibold)
        return QFont::DemiBold;
    if (platformWeight >= PlatformFontWeight::medium)
        return QFont::Medium;
    if (platformWeight <= PlatformFontWeight::light)
        return QFont::Light;
    return QFont::Normal;
}

FaceFamilyWeight familyAndWeight(const QString& faceName)
{
    struct Face {
        const char* name;
        const char* family;
        QFont::Weight weight;
    };
    static constexpr Face faces[] = {
        { "Figtree-Light", sansFamily, QFont::Light },
        { "Figtree-Regular", sansFamily, QFont::Normal },
        { "Figtree-Medium", sansFamily, QFont::Medium },
        { "Figtree-SemiBold", sansFamily, QFont::DemiBold },
        { "Figtree-Bold", sansFamily, QFont::Bold },
        { "Figtree-Black", sansFamily, QFont::Black },
        { "SourceSerif4Variable-Light", serifFamily, QFont::Light },
        { "SourceSerif4Variable-Roman", serifFamily, QFont::Normal },
        { "SourceSerif4Variable-Semibold", serifFamily, QFont::DemiBold },
        { "SourceSerif4Variable-Bold", serifFamily, QFont::Bold },
        { "SourceSerif4Variable-Black", serifFamily, QFont::Black },
    };
    for (const Face& face : faces) {
        if (faceName == QLatin1String(face.name))
            return { QString::fromLatin1(face.family), face.weight };
    }
    return { QString::fromLatin1(sansFamily), QFont::Normal };
}

QFont faceFont(const QString& faceName, qreal size)
{
    registerThemeFonts();
    const FaceFamilyWeight face = familyAndWeight(faceName);
    QFont result;
    result.setFamilies({ face.family, QString::fromLatin1(cjkFallbackFamily) });
    result.setWeight(face.weight);
    result.setStyle(QFont::StyleNormal);
    result.setPixelSize(qMax(1, qRound(size)));
    return result;
}

QString faceName(VenkalTypefaceRole role, QFont::Weight weight)
{
    return role == VenkalTypefaceRole::sans ? figtreeFaceName(weight) : sourceSerifFaceName(weight);
}

QString faceName(VenkalTextStyle style)
{
    const VenkalTypefaceRole role = typefaceRole(style);
    if (const std::optional<VenkalTypeToken> token = scaleToken(style)) {
        const VenkalTypeTokenSpec tokenSpec = spec(*token);
        // A sans style stays sans even on a serif token.
        const VenkalTypefaceRole family = role == VenkalTypefaceRole::sans ? role : tokenSpec.role;
        return faceName(family, tokenSpec.weight);
    }
    const QFont::Weight weight = style == VenkalTextStyle::metric ? QFont::Bold : QFont::DemiBold;
    return faceName(role, weight);
}

QFont font(VenkalTextStyle style)
{
    qreal size = style == VenkalTextStyle::metric ? 34 : 16;
    if (const std::optional<VenkalTypeToken> token = scaleToken(style))
        size = spec(*token).size;
    return faceFont(faceName(style), size);
}

QFont sans(qreal size, QFont::Weight weight)
{
    return faceFont(figtreeFaceName(weight), size);
}

QFont serif(qreal size, QFont::Weight weight)
{
    return faceFont(sourceSerifFaceName(weight), size);
}

QFont textViewFont(qreal size, double platformWeight)
{
    const QFont::Weight weight = fontWeight(platformWeight);
    if (registerThemeFonts() > 0 || QFontDatabase::hasFamily(QString::fromLatin1(sansFamily)))
        return faceFont(figtreeFaceName(weight), size);
    QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    system.setPixelSize(qMax(1, qRound(size)));
    system.setWeight(weight);
    return system;
}

} // namespace VenkalTypography

VenkalTextFormat venkalFont(VenkalTextStyle style)
{
    VenkalTextFormat format { VenkalTypography::font(style) };
    if (const std::optional<VenkalTypeToken> token = scaleToken(style)) {
        const VenkalTypeTokenSpec tokenSpec = spec(*token);
        format.tracking = tokenSpec.tracking;
        format.lineSpacing = tokenSpec.lineSpacing();
    }
    return format;
}

VenkalTextFormat venkalType(VenkalTypeToken token)
{
    const VenkalTypeTokenSpec tokenSpec = spec(token);
    const QString face = VenkalTypography::faceName(tokenSpec.role, tokenSpec.weight);
    return { VenkalTypography::faceFont(face, tokenSpec.size), tokenSpec.tracking, tokenSpec.lineSpacing() };
}

} // namespace venkal
