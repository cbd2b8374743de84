#include "PictureFile.h"

#include "PictureFilePrivate.h"

#include "Exception.h"
#include "Icon.h"

#include <QCoreApplication>

#include <exception>

namespace Vorlane {

PictureFile::PictureFile() = default;
PictureFile::~PictureFile() = default;
PictureFile::PictureFile(const PictureFile&) = default;
PictureFile& PictureFile::operator=(const PictureFile&) = default;
PictureFile::PictureFile(PictureFile&&) noexcept = default;
PictureFile& PictureFile::operator=(PictureFile&&) noexcept = default;

PictureFile PictureFile::read(const QString& fileName)
{
    auto read = std::make_shared<PictureFilePrivate>();
    read->fileName = fileName;
    PictureFile file;
    file.d = read;
    // Nothing named is nothing read: a failure, not a success that shows nothing.
    if (fileName.isEmpty()) {
        read->error = QCoreApplication::translate("Vorlane::PictureFile", "no file name was given");
        return file;
    }
    QString& error = read->error;
    // Whatever the name, the file is read by the picture container's own reader (a regular file
    // only, of a size within the budget) and its kind told from its content, never by Qt's
    // readers from the name: they would open a FIFO or a device and wait on it, or draw an SVG
    // document with none of the filters. An icon stays an icon and a vector picture a vector.
    try {
        auto picture = std::make_unique<TPicture>();
        picture->LoadFromFileByContent(fileName);
        read->picture = std::move(picture);
        return file;
    } catch (...) {
        error = ExceptionMessage(std::current_exception());
    }
    if (error.isEmpty())
        error = QStringLiteral("the picture could not be read");
    error = QStringLiteral("%1: %2").arg(fileName, error);
    return file;
}

QString PictureFile::fileName() const
{
    return d ? d->fileName : QString();
}

QString PictureFile::errorString() const
{
    return d ? d->error : QString();
}

QSize PictureFile::size() const
{
    if (!d)
        return QSize(0, 0);
    if (d->picture) {
        // An icon says 32 x 32 until it is drawn; its image is already decoded.
        if (const auto* icon = dynamic_cast<const TIcon*>(d->picture->Graphic()))
            return icon->Image().isNull() ? QSize(0, 0) : icon->Image().size();
        return QSize(d->picture->Width(), d->picture->Height());
    }
    return d->image.isNull() ? QSize(0, 0) : d->image.size();
}

} // namespace Vorlane
