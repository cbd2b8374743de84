#pragma once

#include "PictureFile.h"

#include "Picture.h"

#include <QImage>

namespace Vorlane {

// What a read gave: a picture of its own kind (an extension the picture container knows), or an
// image decoded by Qt's readers, or neither and why.
class PictureFilePrivate
{
public:
    // What a read gave, for the other face that takes pictures over (the QML item); nullptr for a
    // default-made PictureFile.
    static PictureFilePrivate* Of(const PictureFile& file) { return file.d.get(); }

    // True for a file that readUnlessStopped() gave after its stopped() said yes.
    bool stopped = false;

    QString fileName;
    std::unique_ptr<TPicture> picture;
    QImage image;
    QString error;
};

} // namespace Vorlane
