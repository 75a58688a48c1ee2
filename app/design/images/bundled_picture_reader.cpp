#include "app/design/images/bundled_picture_reader.h"

#include <QFileInfo>

namespace venkal {

BundledPictureReader::BundledPictureReader(const QString& path)
    : QImageReader(path, QFileInfo(path).suffix().toLower().toLatin1())
{
    setAutoDetectImageFormat(false);
}

}  // namespace venkal
