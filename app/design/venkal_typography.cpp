#include "app/design/venkal_typography.h"

#include "app/hub/venkal_resource_locator.h"

#include <QDir>
#include <QFontDatabase>

namespace venkal::VenkalTypography {

int registerThemeFonts()
{
    static const int registered = [] {
        const auto folder = VenkalResourceLocator::directoryURL(QStringLiteral("Fonts"));
        if (!folder)
            return 0;
        int count = 0;
        const QDir directory(folder->toLocalFile());
        for (const QFileInfo& file : directory.entryInfoList(QDir::Files | QDir::Readable)) {
            const QString extension = file.suffix().toLower();
            if (extension != QLatin1String("ttf") && extension != QLatin1String("otf"))
                continue;
            if (QFontDatabase::addApplicationFont(file.absoluteFilePath()) >= 0)
                ++count;
        }
        return count;
    }();
    return registered;
}

}  // namespace venkal::VenkalTypography
