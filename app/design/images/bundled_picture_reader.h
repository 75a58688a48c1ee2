#pragma once

#include <QImageReader>
#include <QString>

namespace venkal {

// A reader of one of the program's own picture files (the bundle's PNG and SVG pictures), in the
// format its suffix names and nothing else. QImageReader would first load every installed image
// plugin (GIF, ICO, JPEG, ... and the libraries they link) to ask each whether it reads that
// format in place of Qt's own reader: a quarter of a megabyte of libraries that stays mapped for
// the process's life, for pictures none of them reads. A file whose content is not of its
// suffix's format reads as nothing: the bundle's files are what they are named.
class BundledPictureReader : public QImageReader {
public:
    explicit BundledPictureReader(const QString& path);
};

}  // namespace venkal
