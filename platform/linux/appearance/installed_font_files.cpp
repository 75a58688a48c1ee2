#include "platform/linux/appearance/installed_font_files.h"

#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace venkal {

void loadFontConfiguration()
{
    FcInit();
}

QString installedTrueTypeFontFile(const QString& family)
{
    FcPattern* pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* found = FcFontList(nullptr, pattern, objects);
    QStringList files;
    for (int i = 0; found && i < found->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files.append(QString::fromUtf8(reinterpret_cast<const char*>(file)));
    }
    if (found)
        FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // Sorted, so that among several installed copies the same one is taken at every start.
    files.sort();
    for (const QString& file : std::as_const(files)) {
        const QString suffix = file.section(QLatin1Char('.'), -1).toLower();
        if (suffix == QLatin1String("ttf") || suffix == QLatin1String("otf"))
            return file;
    }
    return {};
}

} // namespace venkal
