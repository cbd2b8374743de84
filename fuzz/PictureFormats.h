#pragma once

// The names the picture target gives its inputs, chosen by an input's first byte: the formats
// its first seeds were made for, in a fixed order (so the regression inputs keep their
// meaning), then every other extension the picture container accepts (those Qt's image
// plugins add among them), then a name without an extension, read by its content.

#include "Picture.h"

#include <QString>
#include <QStringList>

namespace VorlaneFuzz {

inline const QStringList& PictureFormats()
{
    static const QStringList formats = [] {
        QStringList list = {"bmp", "png", "jpg", "gif", "ico", "svg", "svgz", "cur"};
        for (const QString& extension : Vorlane::TPicture::Extensions())
            if (!list.contains(extension))
                list += extension;
        list += QString();
        return list;
    }();
    return formats;
}

// The index of an extension among them ("" for none), or -1.
inline int PictureFormatIndex(const QString& extension)
{
    return int(PictureFormats().indexOf(extension));
}

} // namespace VorlaneFuzz
